// IPlatformTextEdit and MsTextEdit: the native one-line edit field of a text edit's in-place
// editing, with its caret, selection, typing, clipboard and the key filter that lets the
// framework see every key first; MsTextEditClient, what the field needs of its text edit.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"
#include "gui/os/osfont.h"
#include "gui/os/oswindow.h"

#include <memory>
#include <string>

namespace vorn {

class UControl;

// {1B1205F7-071F-4FC6-8A17-A52C1CF747A4}. The edit field of an in-place edit. GUI thread only.
class IPlatformTextEdit : public FUnknown
{
public:
    static const FUID& iid();

    // A null text empties the field.
    virtual void setText(const char16_t* text) = 0;
    // Replaces out with the field's text (empty when it has none).
    virtual void getText(String& out) = 0;
    // Selects from start to end (character offsets; end -1 is the end of the text); a start of -1
    // removes the selection and keeps the caret.
    virtual void setSelection(int32_t start, int32_t end) = 0;
    // The selection, start not after end; true.
    virtual bool getSelection(int32_t& start, int32_t& end) = 0;
};

// What the edit field asks of the text edit it edits for (the text edit implements it).
class MsTextEditClient
{
public:
    // The field's alignment and margins for the text edit: MsTextEdit::kAlignLeft, kAlignRight
    // (neither: centred), kMarginStyle (two-pixel margins, the field two pixels wider on each
    // side). By default the text edit's style word carries them in these bits.
    virtual uint32_t getEditOptions(const UControl& textEdit) const;
    // True for a password field: each character is shown as an asterisk, and nothing is copied
    // or cut to the clipboard.
    virtual bool masksText() const { return false; }
    // Whether typing, Backspace, Delete and pasting reach the field.
    virtual bool isEditable() const = 0;
    // Called after each edit of the field's text.
    virtual void textChanged() = 0;
    // The font of the text and its colour.
    virtual UFont getEditFont() const = 0;
    // The colour of the text edit's background brush.
    virtual UColor getEditBackground() const = 0;

protected:
    ~MsTextEditClient() = default;
};

// Made when in-place editing starts and released when it ends; destroying it destroys the
// field. The text edit and the client are not retained (the text edit owns the field). GUI
// thread only.
class MsTextEdit : public CmObject, public IPlatformTextEdit, private OsWindowListener
{
public:
    VORN_DECLARE_TYPE(MsTextEdit, CmObject)
    static const char* getClassName() { return "MsTextEdit"; }

    // The option bits of MsTextEditClient::getEditOptions.
    static constexpr uint32_t kAlignLeft = 0x1;
    static constexpr uint32_t kAlignRight = 0x2;
    static constexpr uint32_t kMarginStyle = 0x200;

    // The field over the rectangle (the text edit's window coordinates), showing the text of the
    // text edit's value with all of it selected, shown and focused; one reference for the
    // caller. Null without a text edit or client, without a window with a native window, or
    // when the field cannot be made.
    static IPlatformTextEdit* createFor(UControl* textEdit, MsTextEditClient* client, const URect& rect);
    // The number of edit fields open now: views that watch the mouse leave it to a field while
    // one is being typed into.
    static int32_t countOpenFields();

    ~MsTextEdit() override;
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // The copy points at the same field but does not own it: it goes with the original.
    CmObject* clone() const override { return new MsTextEdit(*this); }

    void setText(const char16_t* text) override;
    void getText(String& out) override;
    void setSelection(int32_t start, int32_t end) override;
    bool getSelection(int32_t& start, int32_t& end) override;

    // Null for a copy whose original is gone.
    OsWindow* getNativeWindow() const { return native_; }
    const std::u16string& getTextValue() const { return text_; }
    int32_t getCaret() const { return caret_; }
    // The colours the field paints with (0x00BBGGRR).
    OsColorRef getTextColor() const { return textColor_; }
    OsColorRef getBackgroundColor() const { return backgroundColor_; }
    // 0 or 2 pixels on each side.
    int32_t getMargin() const { return margin_; }

private:
    MsTextEdit(UControl* textEdit, MsTextEditClient* client);
    MsTextEdit(const MsTextEdit& other);

    bool create(const URect& rect);
    bool isKeyCodeEdit() const;

    // The key filter in front of the native field.
    void onKeyDown(const OsKeyEvent& event);
    void onKeyUp(const OsKeyEvent& event);
    void onCharacter(const std::u16string& units);
    void onPaste();

    // The native field's own handling.
    void nativeKeyDown(const OsKeyEvent& event);
    void nativeCharacter(const std::u16string& units);
    void nativeCopy();
    void nativePaste();
    void replaceSelection(const std::u16string& text);
    void moveCaret(int32_t position, bool extend);
    bool hasSelection() const { return anchor_ != caret_; }
    int32_t selectionStart() const;
    int32_t selectionEnd() const;

    // Layout: the x of a character offset in client coordinates, and the offset nearest to an x.
    int32_t textWidth(int32_t count);
    // count units from start as they are shown: in a password field one asterisk for each
    // character, whatever its units.
    std::u16string shownText(int32_t start, int32_t count) const;
    int32_t textOrigin();
    int32_t offsetAt(int32_t x);
    void scrollToCaret();

    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    void onFocus(OsWindow& window, bool gained) override;

    OsWindow* native_ = nullptr;
    std::unique_ptr<OsWindow> owned_;
    std::unique_ptr<OsFont> font_;
    OsColorRef textColor_ = 0;
    OsColorRef backgroundColor_ = 0xFFFFFF;
    UControl* textEdit_ = nullptr;
    MsTextEditClient* client_ = nullptr;

    std::u16string text_;
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    int32_t scroll_ = 0;
    int32_t margin_ = 0;
    uint32_t alignment_ = 0;
    bool selecting_ = false;
    bool masked_ = false;
};

} // namespace vorn
