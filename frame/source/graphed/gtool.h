// GTool, one tool of an editor: what a mouse-down in a viewer turns into. Units own their tools
// and hand each viewer a copy of the current one.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class GManipulator;
class GViewer;

class GTool : public CmObject
{
public:
    VORN_DECLARE_TYPE(GTool, CmObject)

    explicit GTool(const ConstString& name = ConstString()) : name_(name) {}
    GTool(const GTool& other) : CmObject(), name_(other.name_), selectionMask_(other.selectionMask_) {}

    CmObject* clone() const override { return new GTool(*this); }
    const FString& getName() const { return name_; }

    // A new manipulator for a mouse-down at the viewer's point, owned by the caller; null when
    // the tool does nothing there.
    virtual GManipulator* createManipulator(GViewer* viewer, const UPoint& point) { return nullptr; }
    // Finishes a tracked gesture: the manipulator's own finish.
    virtual bool finishManipulation(GManipulator* manipulator);
    // The selection kinds the tool works on; 0 for any.
    int32_t getSelectionMask() const { return selectionMask_; }
    void setSelectionMask(int32_t mask) { selectionMask_ = mask; }
    // The keyboard modifiers held while the pointer is over the tool's viewer (Shift 1, Alt 2,
    // Control 4).
    uint32_t getModifiers() const { return modifiers_; }
    void setModifiers(uint32_t modifiers) { modifiers_ = modifiers; }
    // The viewer the tool works in; not referenced.
    GViewer* getViewer() const { return viewer_; }
    void setViewer(GViewer* viewer) { viewer_ = viewer; }

protected:
    ~GTool() override = default;

private:
    FString name_;
    int32_t selectionMask_ = 0;
    uint32_t modifiers_ = 0;
    GViewer* viewer_ = nullptr;
};

} // namespace vorn
