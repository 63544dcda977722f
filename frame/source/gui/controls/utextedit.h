// UTextEdit, a text display that the user edits in place through the platform's one-line edit
// field.
#pragma once

#include "gui/controls/utextdisplay.h"
#include "gui/os/win/mstextedit.h"

namespace vorn {

// Idle, it draws as a text display. A click (or the keyboard focus) lays the edit field over its
// text; Return, Enter, Escape and the loss of the focus end the edit, and a committed text goes to
// the value's parser. GUI thread only.
class UTextEdit : public UTextDisplay, public MsTextEditClient
{
public:
    VORN_DECLARE_CMCLASS(UTextEdit, UTextDisplay)

    // Style bits beyond those of the text display.
    enum EditStyle : uint32_t
    {
        kImmediate = 0x20000,
        kAlwaysNotify = 0x40000,
        kCloseOnReturnEscape = 0x80000,
        kNoFocusRightClick = 0x200000,
    };

    // Why an edit is committed, readable by value parsers during the commit.
    enum CommitReason : int32_t
    {
        kCommitOther = 0,
        kCommitReturn = 1,
    };

    UTextEdit();
    // A UStringValue of its own holding the 8-bit initial text.
    UTextEdit(const URect& frame, uint32_t style, const char* initialText, const ConstString& title,
              int32_t valueWidth);
    // value null: an empty UStringValue of its own. Sized to fit unless "size-display".
    UTextEdit(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth);
    // The copy is not editing.
    UTextEdit(const UTextEdit& other);

    CmObject* clone() const override { return new UTextEdit(*this); }
    bool isOperable() const override { return true; }
    // "SyncValue" hands the field's text to the value; while editing, "MenuSelect" and the
    // edit commands' "MenuCanSelect" (tags 8 to 15) are answered 1; "Wheel" 0.
    int64_t notify(FMessage* message) override;
    // While editing, only the field is brought up to the value's text.
    bool updateRect(const URect& rect) override;
    bool mouseDown(const UPoint& point) override;
    bool keyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    // Ends the edit with commit.
    void onFocusLost() override;
    // Ends the edit without commit.
    bool removed(UView* parent) override;
    // Refused while editing.
    void setValue(UValue* value) override;
    void setStyle(uint32_t style) override;
    // While editing the field's text (precomposed), else the display's.
    void getText(String& out) const override;
    // While editing replaces the field's text, else commits it.
    void setText(const ConstString& text) override;

    // Opens the edit field over the text; false when editing already, without a window, or when
    // the field cannot be made.
    bool startEdit();
    // Closes the field; with commit (and a field) a changed text goes to the value.
    void endEdit(bool commit, int32_t reason);
    // Gives an accepted text to an enabled value (inside beginEdit/endEdit for an automatable
    // one).
    void commitText(const ConstString& text);
    bool isEditing() const { return field_ != nullptr; }
    // No reference added; null while not editing.
    IPlatformTextEdit* getEditField() const { return field_.get(); }
    // The reason of the commit under way; kCommitOther outside one.
    static int32_t getCommitReason() { return commitReason_; }

    // MsTextEditClient.
    uint32_t getEditOptions(const UControl& textEdit) const override;
    using UTextDisplay::isEditable;
    bool isEditable() const override { return field_ != nullptr; }
    void textChanged() override;
    UFont getEditFont() const override { return getTextFont(); }
    UColor getEditBackground() const override { return getFieldBrush().getColor(); }

protected:
    ~UTextEdit() override;
    // Whether a text may reach the value; a refused text leaves the value unchanged. All here.
    virtual bool acceptsText(const String& text) { return true; }

private:
    void applyEditStyle();
    // The client area in window coordinates.
    URect getWindowBoundsOfClient() const;
    // The field's text with combining sequences composed.
    void fieldText(String& out) const;

    IPtr<IPlatformTextEdit> field_;
    static int32_t commitReason_;
};

} // namespace vorn
