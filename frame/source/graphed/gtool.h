// GTool, one tool of an editor: what a mouse-down in a viewer turns into, with its options
// (alternative modes of the tool). Units own their tools and hand each viewer a copy of the
// current one. GSelectTool and GSizeTool, the graphic editor's selection and sizing tools.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GEditController;
class GManipulator;
class GToolPanel;
class GViewer;

class GTool : public CmObject
{
public:
    VORN_DECLARE_TYPE(GTool, CmObject)

    enum Flags : int32_t
    {
        kHidden = 0x2,
        // The options can be opened as a palette.
        kOffersPalette = 0x20,
    };
    static constexpr int32_t kNoOption = -1;

    explicit GTool(const ConstString& name = ConstString()) : name_(name) {}
    // Keeps name, flags, selection mask, options and the current option; no viewer, no
    // modifiers.
    GTool(const GTool& other);

    CmObject* clone() const override { return new GTool(*this); }
    const FString& getName() const { return name_; }
    // The title the tool menus and tool boxes show: the name here.
    virtual FString getTitle() const { return name_; }
    // The tool's icon, not retained; none here.
    virtual UBitmap* getIcon() const { return nullptr; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    // Left out of the tool menu, the toolbox and the tool switches.
    bool isHidden() const { return (flags_ & kHidden) != 0; }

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
    // The viewer the tool works in; not referenced. A viewer is told the current option
    // ("ToolConfigure").
    GViewer* getViewer() const { return viewer_; }
    void setViewer(GViewer* viewer);

    // The first option added becomes the current one. The icon (may be null) is held with a
    // reference.
    void addOption(const ConstString& title, int32_t tag, UBitmap* icon = nullptr);
    int32_t countOptions() const { return int32_t(options_.size()); }
    // The tag of the current option; kNoOption for none.
    int32_t getOption() const { return currentOption_; }
    // Makes the tag current, announces the change and tells the viewer.
    virtual void setOption(int32_t tag);
    // Nothing for an index without option.
    void setOptionByIndex(int32_t index);
    // The index of the current option, -1 when none.
    int32_t getOptionIndex() const;
    // The title of the option at the index; empty out of range.
    FString getOptionTitle(int32_t index) const;
    // The icon of the option at the index, not retained; null out of range or without one.
    UBitmap* getOptionIcon(int32_t index) const;

    // Opens the options as a palette (GToolPanel) that tells the edit controller (may be null) of
    // option changes; nothing when one is open or the tool has no options. True when a palette
    // is open afterwards.
    bool openPalette(GEditController* editor);
    // The open palette marks the current option (showCurrent) or none; nothing without one.
    void updatePalette(bool showCurrent);
    // Null while no palette is open; not referenced for the caller.
    GToolPanel* getPalette() const { return palette_; }
    // The palette closed: the tool lets go of it.
    void paletteClosed(GToolPanel* palette);

protected:
    // An open palette is told that the tool goes and closes.
    ~GTool() override;

private:
    struct Option
    {
        FString title;
        int32_t tag;
        IPtr<UBitmap> icon;
    };
    void tellViewer();

    FString name_;
    int32_t flags_ = 0;
    int32_t selectionMask_ = 0;
    uint32_t modifiers_ = 0;
    GViewer* viewer_ = nullptr;
    std::vector<Option> options_;
    int32_t currentOption_ = 0;
    GToolPanel* palette_ = nullptr; // one reference while open
};

// The graphic editor's selection tool, titled "Object Selection".
class GSelectTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GSelectTool, GTool)

    GSelectTool() : GTool(ConstString("Object Selection")) {}
    CmObject* clone() const override { return new GSelectTool(*this); }
    // The translated "Object Selection".
    FString getTitle() const override;

protected:
    ~GSelectTool() override = default;
};

// The graphic editor's sizing tool, titled "Size Objects", with the skin picture "bmTrimIcon".
class GSizeTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GSizeTool, GTool)

    GSizeTool() : GTool(ConstString("Size Objects")) {}
    CmObject* clone() const override { return new GSizeTool(*this); }
    // The translated "Size Objects".
    FString getTitle() const override;
    // The loaded skin's "bmTrimIcon"; null without it.
    UBitmap* getIcon() const override;

protected:
    ~GSizeTool() override = default;
};

} // namespace vorn
