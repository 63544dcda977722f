// UControl, the base of every control: a view bound to one value that it shows, edits, follows in
// its enabled state and redraws on change; IValueTriggerTarget, what a value's controller offers
// to hear keyboard activations.
#pragma once

#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class IValue2;
class UValue;
struct UKeyCode;

// {4D675C54-8A93-4D4C-A071-DF0584A61872}. Asked of a value's controller when a control is
// triggered from the keyboard.
class IValueTriggerTarget : public FUnknown
{
public:
    static const FUID& iid();

    // modifiers: the controller's modifier bits (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
    virtual void trigger(IValue2* value, uint32_t modifiers) = 0;
};

// A control always has a value: where none is given it binds a fresh UIntValue(0, 100) of its
// own. It holds one reference to the value and is one of its dependents; the value may be shared
// with other controls and controllers. The view is disabled exactly when the value is (at
// construction and on every change report). GUI thread only.
class UControl : public UView
{
public:
    VORN_DECLARE_CMCLASS(UControl, UView)

    // The view attribute that marks a dialog's default control (the Enter key's target).
    static constexpr const char* kDefaultControlAttribute = "StdDefControl";

    // Style 0 and a UIntValue(0, 100) of its own.
    UControl();
    // A null value is replaced by a UIntValue(0, 100); any other value gets a reference.
    UControl(const URect& frame, const ConstString& name, UValue* value, uint32_t style);
    // The view part and the style; shares the value with a reference of its own.
    UControl(const UControl& other);
    UControl& operator=(const UControl&) = delete;

    // Reports of the bound value: message 1 follows its enabled state (dropping the window's
    // focus from a control whose value became disabled) and redraws the control at once;
    // message 2 binds a fresh UIntValue(0, 100). Reports of other objects are ignored.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" ("Axis", "Distance") and "FocusHit": 1 when handled; other messages 0.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new UControl(*this); }
    // The view's own tooltip, or a bound command ("commandCategory", "commandName") with keys.
    bool hasTooltip() const override;
    // Asks the window's controller (else the value's) with "GetToolTip" first; then the bound
    // command's title and key text; then the view's own tooltip.
    void getTooltip(String& out, const UPoint& where) const override;
    // Appends the two command attributes; true when both are not empty.
    bool getCommand(String& category, String& name) const override;
    // The value this control edits (possibly mapped by the window's controller for plug-in
    // targets) and its name; false when hitTest is set and the point is not editable.
    bool getParameterAt(const UPoint& point, bool hitTest, UValue*& value, String& name) override;

    // Rebinds: the previous value is released; null binds a UIntValue(0, 100). An attached
    // control then hears a change report of the new value at once.
    virtual void setValue(UValue* value);
    // Shows or drops the look of a dialog's default control; the base only invalidates.
    virtual void setDefaultLook(bool on);
    virtual bool hasDefaultLook() const { return false; }
    // Whether the control can be a dialog's default control (push buttons).
    virtual bool canBeDefault() const { return false; }
    // The value's plain integer (constrained, a change report; no user edit).
    virtual void setInt(int32_t value);
    virtual int32_t getInt() const;
    virtual int32_t getMin() const;
    virtual void setMin(int32_t value);
    virtual int32_t getMax() const;
    virtual void setMax(int32_t value);
    virtual int32_t constrain(int32_t value) const;
    // Replaces the style word; subclasses react to their bits.
    virtual void setStyle(uint32_t style);
    virtual uint32_t getStyle() const { return style_; }
    // Makes the object the value's controller, reporting edits with the tag; not owned (the
    // controller outlives the binding).
    virtual void setController(CmObject* controller, int32_t tag);
    virtual void setTag(int32_t tag);
    virtual int32_t getTag() const;
    // Whether a click at the point (client coordinates) edits the value; true here.
    virtual bool isEditable(const UPoint& point) const;
    // Whether the user operates the control (displays answer false); a radio group adopts only
    // operable controls. True here.
    virtual bool isOperable() const { return true; }
    // The control's shortcut key for dialogs: none here (false, key untouched).
    virtual bool getShortcutKey(UKeyCode& key) const { return false; }
    virtual bool setShortcutKey(const UKeyCode& key) { return false; }
    // A modal dialog's mark on its focus control. The base passes these to the default-look
    // operations (setDefaultLook, hasDefaultLook, canBeDefault), so that a control implementing
    // either set carries the mark: a plain control invalidates and answers false.
    virtual void setDialogFocus(bool on) { setDefaultLook(on); }
    virtual bool hasDialogFocus() const { return hasDefaultLook(); }
    virtual bool acceptsDialogFocus() const { return canBeDefault(); }

    // The bound value, never null; no reference added.
    UValue* getValue() const { return value_; }
    // Enables or disables the value; the control follows through the value's change report.
    void callValueInterface(bool enable);
    bool isValueEnabled() const;
    // setStyle only when the style would change.
    void addStyle(uint32_t bits);
    void removeStyle(uint32_t bits);
    // For sliders, knobs and value boxes on a mouse-down: when the current modifiers are the
    // reset modifiers (Ctrl) and the click was made with the primary button alone, resets the
    // value to its default and answers whether it had one; otherwise false, nothing changes.
    bool checkResetToDefault();
    // Marks (only when acceptsDialogFocus) or unmarks the control as its dialog's default control.
    void setDefaultControl(bool on);
    bool isDefaultControl() const;
    // Calls the value controller's IValueTriggerTarget with the value and the current modifiers;
    // nothing when the controller has none.
    void triggerValueOwner();
    // The first enclosing top view that takes its window's controller focus (see
    // UBaseView::takeControllerFocus) ends the walk; nothing when none does.
    void activateEnclosingController();

protected:
    // Stops depending on the value and releases it.
    ~UControl() override;

    UValue* value_ = nullptr;
    uint32_t style_ = 0;

private:
    // Takes the value (with a reference) or a fresh UIntValue(0, 100) and depends on it.
    void bind(UValue* value);
    // Stops depending on the value; releases it unless it is being destroyed.
    void unbind();
    // The "Wheel" handling of the value; 1 when handled.
    int64_t onWheel(FMessage* message);
};

// The view's frame rectangle with the width, placed by its horizontal attach bits: attached left
// only it keeps the left edge, right only the right edge, otherwise it keeps the centre.
URect placeWidthByAttachment(const UView& view, int32_t width);
// Gives the view that width, placed as above, through its parent's layout when it has a parent.
void resizeWidthByAttachment(UView& view, int32_t width);

} // namespace vorn
