// GViewer, the view that shows editable objects of an edit unit: it holds the current tool and
// the selection, and turns a mouse-down into a tracked gesture of its tool.
#pragma once

#include "gui/view/uview.h"

#include <vector>

namespace vorn {

class UDragPack;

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
    // Shift, Control or Alt pressed (released) alone while the window is active and a tool is
    // set: the tool's modifier word takes (drops) the bit, and a pointer over the viewer is
    // moved there again so that the tool can change the cursor. Then the view's own handling.
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;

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
    // Snaps a cross-hair position; context as for snapPoint (null from hover handling).
    virtual bool snapCrossHair(UPoint& point, CmObject* context, bool mirrored);
    // Whether a drag's feedback moves the cross-hair.
    virtual bool followsDragWithCrossHair() const { return false; }
    virtual CmObject* objectAt(const UPoint& point) { return nullptr; }
    // Appends the objects inside the rectangle.
    virtual bool collectObjectsInRect(const URect& rect, std::vector<CmObject*>& objects) { return false; }
    virtual bool getObjectRect(CmObject* object, URect& rect) { return false; }
    // The bounding rectangle of the selection; false when the viewer cannot tell.
    virtual bool getSelectionRect(GSelection* selection, URect& rect) { return false; }
    // A text to show beside the drag feedback at the position; false for none.
    virtual bool getDragFeedbackText(const UPoint& position, UDragPack* pack, String& text) { return false; }
    // An offset of the dragged rectangle's origin for drags inside the viewer; false for none.
    virtual bool getDragOffset(const UPoint& origin, UDragPack* pack, UPoint& offset) { return false; }
    // The object a drag of the selection carries instead of its items (one reference for the
    // caller); null for none.
    virtual CmObject* createDragObject(GSelection* selection) { return nullptr; }
    // Whether a drop of the object at the point would be taken.
    virtual bool acceptsDropObject(const UPoint& point, CmObject* object) { return false; }

    // A drag from this viewer, or one whose text or rectangle the viewer can show, gets a
    // drag feedback; others are taken when acceptsDrag says so. Inside another viewer only
    // drags from this one are taken.
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    // Drags from this viewer always; otherwise when an object the drag carries (the selection's
    // drag object or items) is accepted by acceptsDropObject; an empty drag is accepted.
    virtual bool acceptsDrag(const UPoint& point, UDragPack* pack);
    // A drop of a drag from this viewer becomes an "Edit" "Move" action (answer 1), or
    // "Duplicate" (answer 2) with the copy modifiers of "Drag & Drop", sent to the viewer as
    // "Interpret"; 0 for other drags and for a refused action.
    int32_t drop(const UPoint& point, UDragPack* pack) override;
    virtual bool setCurrentObject(CmObject* object, int32_t flag) { return false; }

    GViewer* findParentViewer() const;
    // True without a context, when the context has no focus viewer, or when this is it.
    bool isFocusViewer() const;
    // For a drag from another viewer that carries its selection: the pack's objects become
    // that selection's objects (its viewer's drag object, the objects in a range selection's
    // rectangle, else its items). False for internal drags, packs with flag bit 0, and packs
    // without a non-empty selection that has a viewer.
    bool expandDraggedSelection(UDragPack* pack);
    // Scrolls the nearest enclosing scroll view so that the object's top-left corner shows,
    // 20 pixels in from the edge, on the axes asked for; a horizontal scroll also tells the
    // edit controller "SuspendAutoScroll". Nothing when the object has no rectangle or its
    // corner shows already.
    void autoScroll(CmObject* object, bool horizontal, bool vertical);

    // A viewer that shows the cross-hair makes it on first use with the options (bit 0 no
    // horizontal line, bit 1 no vertical line); it follows the mouse while the cross-hair
    // setting is on.
    void setShowsCrossHair(bool shows, uint32_t options = 0);
    bool showsCrossHair() const { return showsCrossHair_; }
    // Null before first use; owned by the viewer.
    UCrossHairCursor* getCrossHair() const { return crossHair_; }
    // The application's cross-hair preference.
    static bool isCrossHairEnabled();
    // A cross-hair follows the mouse over the viewer: its own switch is on, or its tool wants
    // one.
    bool wantsCrossHair() const;
    // Shows the cross-hair at the point, made with the options when the viewer has none yet;
    // nothing for a nested viewer (its parent shows the cross-hair). Unless mirrored (asked by
    // the unit), the unit mirrors it into its other viewers.
    void startCrossHair(const UPoint& point, uint32_t options, bool mirrored = false);
    // Moves a shown cross-hair to the point.
    void moveCrossHair(const UPoint& point, bool mirrored = false);
    void endCrossHair(bool mirrored = false);
    bool isCrossHairShown() const;
    // The shown cross-hair's point; false when none is shown.
    bool getCrossHairPosition(UPoint& point) const;
    // The tool hears the pointer over the outermost viewer (hover); the cross-hair follows it
    // while the viewer or its tool wants one, with the lines the tool asks for.
    bool mouseMoved(const UPoint& point) override;
    // The outermost viewer gives its tool the modifiers held now and shows the tool's cursor
    // for the point; leaving, the tool's modifiers and temporary cross-hair are cleared, it
    // hears that the pointer left, and the cursor is the arrow.
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // The child views, then the cross-hair over them.
    bool drawSubViews(const URect& rect) override;

protected:
    ~GViewer() override;

private:
    // The viewer's own cross-hair options while its switch is on, else the lines its tool wants.
    uint32_t crossHairOptions() const;
    // A modifier key alone changes the tool's modifier word; see keyDown.
    void modifierKeyChanged(const UKeyCode& key, bool down);

    GEditUnitController* context_ = nullptr;
    GTool* tool_ = nullptr;
    GSelection* selection_ = nullptr;
    uint32_t options_;
    UCrossHairCursor* crossHair_ = nullptr;
    uint32_t crossHairOptions_ = 0;
    bool showsCrossHair_ = false;
};

} // namespace vorn
