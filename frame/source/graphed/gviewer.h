// GViewer, the view that shows editable objects of an edit unit: it holds the current tool and
// the selection, and turns a mouse-down into a tracked gesture of its tool.
#pragma once

#include "gui/view/uview.h"

#include <vector>

namespace vorn {

class GEditController;
class GEditUnitController;
class GManipulator;
class GSelection;
class GTool;
class UCrossHairCursor;

class GViewer : public UView
{
public:
    VORN_DECLARE_TYPE(GViewer, UView)

    enum Options : uint32_t
    {
        kTakesUnitTool = 0x1,
        kVerticalDragging = 0x2,
    };

    GViewer(const URect& frame, const ConstString& name, uint32_t options = kTakesUnitTool);

    // The tool's manipulator tracks the mouse; the view, else the tool, finishes it; then
    // "ManipulatorFinished" goes to the view. False when there is no tool or no manipulator.
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override { return false; }
    void onFocusGained() override;

    // The unit the viewer belongs to; not referenced (the unit holds the viewer).
    GEditUnitController* getContext() const { return context_; }
    virtual void setContext(GEditUnitController* unit) { context_ = unit; }
    GEditController* getEditController() const;
    // The tool, or the tool of the nearest enclosing viewer.
    GTool* getTool() const;
    // Replaces a selection of a kind the tool does not work on by a fresh one; holds a
    // reference on the tool and becomes its viewer.
    virtual void setTool(GTool* tool);
    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options) { options_ = options; }

    // Created on first use; owned by the viewer.
    GSelection* getSelection();
    // Takes over the caller's reference.
    void setSelection(GSelection* selection);
    virtual GSelection* createSelection();
    virtual bool selectionWillChange(GSelection* selection) { return false; }
    virtual bool selectionChanged(GSelection* selection) { return false; }

    // The nested viewer under the point, with the fewest ancestors, supplies the manipulator.
    virtual GManipulator* findManipulator(GTool* tool, const UPoint& point);
    virtual bool manipulationFinished(GManipulator* manipulator) { return false; }
    virtual bool manipulationUpdate(GManipulator* manipulator, const UPoint& point) { return false; }
    virtual bool onDirectManipulation(GManipulator* manipulator, const UPoint& current, const UPoint& previous)
    {
        return false;
    }
    // May move the point to the editor's grid; context is the manipulator.
    virtual bool snapPoint(UPoint& point, CmObject* context) { return true; }
    virtual CmObject* objectAt(const UPoint& point) { return nullptr; }
    // Appends the objects inside the rectangle.
    virtual bool collectObjectsInRect(const URect& rect, std::vector<CmObject*>& objects) { return false; }
    virtual bool getObjectRect(CmObject* object, URect& rect) { return false; }
    virtual bool setCurrentObject(CmObject* object, int32_t flag) { return false; }

    GViewer* findParentViewer() const;

    // A viewer that shows the cross-hair makes it on first use with the options (bit 0 no
    // horizontal line, bit 1 no vertical line); it follows the mouse while the cross-hair
    // setting is on.
    void setShowsCrossHair(bool shows, uint32_t options = 0);
    bool showsCrossHair() const { return showsCrossHair_; }
    // Null before first use; owned by the viewer.
    UCrossHairCursor* getCrossHair() const { return crossHair_; }
    bool mouseMoved(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // The child views, then the cross-hair over them.
    bool drawSubViews(const URect& rect) override;

protected:
    ~GViewer() override;

private:
    GEditUnitController* context_ = nullptr;
    GTool* tool_ = nullptr;
    GSelection* selection_ = nullptr;
    uint32_t options_;
    UCrossHairCursor* crossHair_ = nullptr;
    uint32_t crossHairOptions_ = 0;
    bool showsCrossHair_ = false;
};

} // namespace vorn
