// GTool, one tool of an editor: what a mouse-down in a viewer turns into, with its options
// (alternative modes of the tool) and its cursor. Units own their tools and hand each viewer a
// copy of the current one. The framework's own tools: GSelectTool (click, toggle, rubber-band
// selection, opening and dragging objects), GSizeTool (sizing the object under the mouse),
// GDrawTool (direct drawing) and GLineTool (drawing a line).
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"
#include "gui/app/ucursor.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GEditController;
class GManipulator;
class GToolPanel;
class GViewer;

// One option of a tool: an alternative mode with its title, tag, icon and cursor.
class GToolOption : public CmObject
{
public:
    VORN_DECLARE_TYPE(GToolOption, CmObject)

    // The icon and cursor (may be null) are held with a reference.
    GToolOption(const ConstString& title, int32_t tag, UBitmap* icon, UCursor* cursor)
        : title_(title), tag_(tag), icon_(icon), cursor_(cursor)
    {
    }
    // The same title and tag, with references of its own on the icon and cursor.
    GToolOption(const GToolOption& other) = default;
    CmObject* clone() const override { return new GToolOption(*this); }

    const FString& getTitle() const { return title_; }
    int32_t getTag() const { return tag_; }
    // Not retained for the caller.
    UBitmap* getIcon() const { return icon_.get(); }
    UCursor* getCursor() const { return cursor_.get(); }

protected:
    ~GToolOption() override = default;

private:
    FString title_;
    int32_t tag_;
    IPtr<UBitmap> icon_;
    IPtr<UCursor> cursor_;
};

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
    // What getCursor shows: the current option's cursor, or a named one.
    enum CursorKind : int32_t
    {
        kOptionCursor = 0,
        kSizeHorizontalCursor = 1,
        kSizeVerticalCursor = 2,
        kSizeSwNeCursor = 3,
        kSizeNwSeCursor = 4,
        kPencilCursor = 5,
    };

    explicit GTool(const ConstString& name = ConstString()) : name_(name) {}
    // Keeps name, flags, selection mask, options, the current option, the cursor kind and the
    // cross-hair switches; no viewer, no modifiers.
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

    // The cursor over the viewer's point, not retained: the named cursor of the cursor kind,
    // else the current option's cursor (null without one).
    virtual UCursor* getCursor(const UPoint& point);
    // True when the kind changed.
    bool setCursorKind(int32_t kind);
    int32_t getCursorKind() const { return cursorKind_; }
    // Told by the viewer when the mouse moves over it (inside) and when it leaves; nothing here.
    virtual void hover(const UPoint& point, bool inside) {}
    // Whether the tool wants the viewer's cross-hair: always, or for the moment (the viewer
    // clears the temporary wish when the mouse leaves).
    bool wantsCrossHair() const { return crossHair_ || temporaryCrossHair_; }
    void setCrossHair(bool wants) { crossHair_ = wants; }
    bool getTemporaryCrossHair() const { return temporaryCrossHair_; }
    void setTemporaryCrossHair(bool wants) { temporaryCrossHair_ = wants; }
    // The lines of the cross-hair the tool wants; both at first.
    bool getVerticalLine() const { return verticalLine_; }
    void setVerticalLine(bool shown) { verticalLine_ = shown; }
    bool getHorizontalLine() const { return horizontalLine_; }
    void setHorizontalLine(bool shown) { horizontalLine_ = shown; }

    // The first option added becomes the current one. The icon and cursor (may be null) are
    // held with a reference.
    void addOption(const ConstString& title, int32_t tag, UBitmap* icon = nullptr, UCursor* cursor = nullptr);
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
    // The option at the index, not retained; null out of range.
    GToolOption* getOptionAt(int32_t index) const;

    // Two yes/no properties that the editors test and give their meaning: every framework tool
    // is a generic tool, and only the draw tool a drawing one.
    virtual bool isGenericTool() const { return true; }
    virtual bool isDrawingTool() const { return false; }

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
    void tellViewer();

    FString name_;
    int32_t flags_ = 0;
    int32_t selectionMask_ = 0;
    uint32_t modifiers_ = 0;
    GViewer* viewer_ = nullptr;
    // Owned; a copy of the tool holds clones.
    std::vector<IPtr<GToolOption>> options_;
    int32_t currentOption_ = 0;
    int32_t cursorKind_ = kOptionCursor;
    bool crossHair_ = false;
    bool temporaryCrossHair_ = false;
    bool verticalLine_ = true;
    bool horizontalLine_ = true;
    GToolPanel* palette_ = nullptr; // one reference while open
};

// The graphic editor's selection tool, titled "Object Selection": a click selects the object
// under the mouse (Shift toggles it, Control adds or toggles it), a press on empty space or a
// Shift drag starts a rubber band, a drag from a selected object drags the selection and a
// double click asks to open the object. Its helpers keep the named modifier sets "Select Tool"
// and "Drag & Drop".
class GSelectTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GSelectTool, GTool)

    // Works on object selections; offers its options as a palette when allowed.
    explicit GSelectTool(bool paletteAllowed = false);
    CmObject* clone() const override { return new GSelectTool(*this); }
    // The translated "Object Selection".
    FString getTitle() const override;
    // The loaded skin's "bmArrowIcon"; null without it.
    UBitmap* getIcon() const override;
    // Null without a selection; else what the press on the object under the point (or on
    // empty space) makes of it, as the class comment says.
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override;
    // Makes the object the only selected one: nothing when it is selected already, unless
    // collapse is set and others are selected too. Answers whether anything changed.
    bool selectObject(CmObject* object, bool collapse);

    // The set "Drag & Drop" with "Copy", "Shared Copy" and "Constraint Direction".
    static void registerDragModifiers(uint32_t copy, uint32_t sharedCopy, uint32_t constraint);
    // Sets the entry of the set "Select Tool", making the set when missing.
    static void setSelectToolModifier(const char* name, uint32_t mask);
    // True when the entry's mask is not 0 and exactly the modifiers held now.
    static bool isSelectToolModifier(const char* name);
    // The masks of "Drag & Drop"; 3, 2 and 4 without the set.
    static uint32_t getSharedCopyModifier();
    static uint32_t getCopyModifier();
    static uint32_t getConstraintModifier();

protected:
    ~GSelectTool() override = default;

private:
    GManipulator* clickObject(CmObject* object, bool toggle);
    void toggleSelection(CmObject* object);
    void dragSelection();
};

// The graphic editor's sizing tool, titled "Size Objects", with the skin picture "bmTrimIcon":
// a press on an object sizes its edges (1 left, 2 top, 4 right, 8 bottom).
class GSizeTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GSizeTool, GTool)

    static constexpr int32_t kAllEdges = 0xF;

    explicit GSizeTool(int32_t edges = kAllEdges);
    CmObject* clone() const override { return new GSizeTool(*this); }
    // The translated "Size Objects".
    FString getTitle() const override;
    // The loaded skin's "bmTrimIcon"; null without it.
    UBitmap* getIcon() const override;
    // A size manipulator for the object under the point, which becomes the only selected one
    // when it was not selected; null without selection, object or object rectangle.
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override;
    // "size-horizontal" or "size-vertical" when the point picks exactly one edge of the object
    // under it (the nearer of two opposite edges), else "arrow".
    UCursor* getCursor(const UPoint& point) override;
    int32_t getEdges() const { return edges_; }

protected:
    ~GSizeTool() override = default;

private:
    int32_t edgesAt(const UPoint& point, const URect& rect) const;

    int32_t edges_;
};

// The direct drawing tool, titled "Draw", with the pencil cursor and the skin picture
// "bmDrawIcon"; it wants the cross-hair.
class GDrawTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GDrawTool, GTool)

    GDrawTool();
    CmObject* clone() const override { return new GDrawTool(*this); }
    FString getTitle() const override;
    UBitmap* getIcon() const override;
    UCursor* getCursor(const UPoint& point) override;
    // A direct manipulation from the point; with the cross-hair preference on, the viewer's
    // cross-hair follows it.
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override;
    bool isDrawingTool() const override { return true; }

protected:
    ~GDrawTool() override = default;
};

// The line tool, named "Curve Tool" and titled "Line", with the cross cursor and the skin
// picture "bmLineIcon".
class GLineTool : public GTool
{
public:
    VORN_DECLARE_TYPE(GLineTool, GTool)

    GLineTool() : GTool(ConstString("Curve Tool")) {}
    CmObject* clone() const override { return new GLineTool(*this); }
    FString getTitle() const override;
    UBitmap* getIcon() const override;
    UCursor* getCursor(const UPoint& point) override;
    // A line from the point.
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override;

protected:
    ~GLineTool() override = default;
};

} // namespace vorn
