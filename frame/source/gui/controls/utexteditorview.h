// The plain-text editor: UTextEditorBuffer (a text with its caret, stored in documents),
// UTextEditorValue (a value whose content is such a buffer) and UTextEditorView (the multi-line
// editor control whose face is the platform's native text editor).
#pragma once

#include "base/fstring.h"
#include "collect/cmbuffer.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/values/uvalue.h"

#include <cstdint>

namespace vorn {

class FStream;
class UTextEditorView;

// {39775E18-4AF3-4ED7-AF85-ADDF4C4739A4}: a target that text can be appended to. GUI thread.
class ITextAppendTarget : public FUnknown
{
public:
    static const FUID& iid();

    virtual void appendText(const char16_t* text, bool scrollToEnd) = 0;
};

// A text held contiguously in the buffer's memory, 16-bit (wide) or 8-bit, with its caret
// position in characters. The used size may or may not count a terminating zero code unit (see
// the operations); the reading operations never look beyond it. A buffer is shown by at most one
// view, which sets and clears the pointer; the buffer does not own it. GUI thread only.
class UTextEditorBuffer : public CmBuffer
{
public:
    VORN_DECLARE_CMCLASS(UTextEditorBuffer, CmBuffer)

    explicit UTextEditorBuffer(bool wide = true);
    // The bytes, the cursor and the width; the copy is shown by no view.
    UTextEditorBuffer(const UTextEditorBuffer& other);

    CmObject* clone() const override { return new UTextEditorBuffer(*this); }

    // Convert only when the text has the other width, then switch it; false when the conversion
    // fails (the buffer then keeps its text and width).
    bool toWideString(uint32_t codePage) override;
    bool toMultibyteString(uint32_t codePage) override;

    // Five int32 zeros, then the attribute form as an attribute tree. Reading a version-0 record
    // takes the legacy 8-bit text in the system code page; an unreadable attribute tree keeps
    // the previous text and still counts as read. An attached view then shows the text.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "Cursor" and "Text" (what an attached view shows); restore also reads the legacy binary
    // "Data". Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // Sets the width and empties the text.
    void reset(bool wide);
    // True when the text holds a letter or a digit.
    bool hasVisibleText() const;
    // Up to n leading code units with line breaks and tabs as blanks, trimmed; false when the
    // buffer is empty or nothing remains.
    bool getPreview(String& out, int32_t n) const;
    // An 8-bit text with a UTF-8 byte-order mark (dropped) or an encoding="utf-8" marker in its
    // first 128 bytes is decoded as UTF-8 and becomes wide; other texts stay as they are.
    void detectEncoding();
    // The text with CR LF line ends and a terminator, in its width (wideOut equal to it) or
    // converted: wide to UTF-8, 8-bit from the system code page to UTF-16 (then without
    // terminator). False when the conversion or a write fails (nothing is written on a failed
    // conversion).
    bool writeTo(FStream& stream, bool wideOut) const;
    // An attached view shows the buffer (after detectEncoding); nothing without one.
    void pushToView();
    // The attached view's text and caret into the buffer; nothing without one or while the
    // view has no native editor (hidden or not yet shown): the buffer keeps its text.
    void pullFromView();

    bool isWide() const { return wide_; }
    int32_t getCursor() const { return cursor_; }
    void setCursor(int32_t cursor) { cursor_ = cursor; }
    // Null when no view shows the buffer. Not retained.
    UTextEditorView* getEditorView() const { return view_; }
    void setEditorView(UTextEditorView* view) { view_ = view; }

    // The number of code units before the first zero unit within the used size.
    int32_t textLength() const;
    // Makes sure a zero code unit follows the used size (outside it), so that the memory reads
    // as a terminated text; false when the memory cannot grow.
    bool terminate();
    // Replaces the text by length code units of the given width, terminated outside the used
    // size; false (nothing changed) when the memory cannot be had.
    bool assignText(const void* text, int32_t length, bool wide);

protected:
    ~UTextEditorBuffer() override;

private:
    int32_t unitSize() const { return wide_ ? 2 : 1; }
    // The view shows the text, when there is one.
    void showInView();

    UTextEditorView* view_ = nullptr;
    int32_t cursor_ = 0;
    bool wide_ = true;
};

// A value whose content is a text buffer; the buffer is never null and is shared by clones.
// GUI thread only.
class UTextEditorValue : public UValue, public ITextAppendTarget
{
public:
    VORN_DECLARE_CMCLASS(UTextEditorValue, UValue)

    // Takes a reference to the buffer; null makes a new wide buffer.
    explicit UTextEditorValue(UTextEditorBuffer* buffer = nullptr);
    // Shares the buffer.
    UTextEditorValue(const UTextEditorValue& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    CmObject* clone() const override { return new UTextEditorValue(*this); }

    // The buffer's text up to its terminator, in the buffer's width.
    void toString(String& out) override;
    // The buffer becomes the wide, terminated text; the attached view reloads.
    void fromString(const char16_t* text) override;
    // Appends to the buffer (in its width; 8-bit texts as UTF-8) and to the attached view, then
    // with scrollToEnd puts the view's caret at the end. A null text does nothing.
    void appendText(const char16_t* text, bool scrollToEnd) override;

    // No reference added.
    UTextEditorBuffer* getBuffer() const { return buffer_; }
    // Takes a reference to the buffer and releases the previous one; null is refused.
    void setBuffer(UTextEditorBuffer* buffer);

protected:
    ~UTextEditorValue() override;

private:
    UTextEditorBuffer* buffer_ = nullptr;
};

// The multi-line editor control. Every editing operation goes to the native editor's
// IPlatformTextEditor and does nothing (answering the failure value) while the view has no
// native editor. The text moves between the value and the native editor only on attach, on a
// change report of the value, on commit (removal, focus loss, explicit) and when the buffer is
// stored. GUI thread only.
class UTextEditorView : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UTextEditorView, UPlatformControl)

    // The style bits.
    static constexpr uint32_t kClientEdge = 0x1;     // a sunken edge
    static constexpr uint32_t kWrap = 0x2;           // wrapped lines, no horizontal scrolling
    static constexpr uint32_t kCommitOnRemove = 0x4; // the text goes into the value on removal
    static constexpr uint32_t kCommitOnFocusLoss = 0x8; // ... and on focus loss, with a change report
    static constexpr uint32_t kTypingMessages = 0x40;   // "TextEditTyping" to the controller per key

    UTextEditorView();
    // Shows the buffer (after detectEncoding) through a new value of its own; null: a new wide
    // buffer.
    UTextEditorView(const URect& frame, UTextEditorBuffer* buffer, uint32_t style);
    // Binds the value (a reference of its own); null: a new value on a new wide buffer.
    UTextEditorView(const URect& frame, UValue* value, uint32_t style);
    UTextEditorView(const URect& frame, uint32_t style);
    // Shares the value; the copy has no native editor and is not the buffer's view.
    UTextEditorView(const UTextEditorView& other);

    CmObject* clone() const override { return new UTextEditorView(*this); }

    // Null when the value is not a UTextEditorValue. No reference added.
    UTextEditorBuffer* getBuffer() const;
    // Shows another buffer (taken with a reference), committing the text into the old one first
    // with commitFirst; false (nothing changed) when the value is not a UTextEditorValue or the
    // buffer is null.
    bool setBuffer(UTextEditorBuffer* buffer, bool commitFirst);

    // Also kept for the next attach.
    void setBackgroundColor(const UColor& color);
    void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    const UColor& getBackgroundColor() const { return background_; }

    // text: UTF-16 when wide, else terminated 8-bit text of the system code page; null empties.
    void setText(const void* text, bool wide);
    void setText(const char16_t* text) { setText(text, true); }
    void appendText(const char16_t* text);
    // Empties the buffer, then fills it with the whole text in the width asked, line breaks as
    // line feeds; the used size counts one terminating zero code unit. Without a native editor
    // the buffer stays empty.
    void getText(Buffer& buffer, bool wide);
    // In the buffer's own width.
    void getText(UTextEditorBuffer& buffer) { getText(buffer, buffer.isWide()); }
    // The whole text as UTF-16; empty without a native editor.
    void getText(String& out);
    // 0 without a native editor.
    int32_t getLength();
    // end -1 is the end of the text; start -1 removes the selection.
    void setSelection(int32_t start, int32_t end);
    // False without a native editor.
    bool getSelection(int32_t& start, int32_t& end);
    // The selected UTF-16 text (used size without terminator); false when nothing is selected.
    bool getSelectedText(Buffer& buffer);
    void selectLine(int32_t line);
    // 0 without a native editor.
    int32_t lineFromChar(int32_t index);
    void setCaret(int32_t position);
    // 0 without a native editor.
    int32_t getCaret();
    // True while the view has its native editor (it is shown in an open window).
    bool hasPlatformEditor() const;
    void selectCaretLine();
    // "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Select None"; false otherwise.
    bool doCommand(const char* name);

    // Remembers the text and flags (bit 0 match case, bit 1 whole words), then searches forward
    // from the selection, wrapping once, and selects the hit. False for an empty text; false
    // after the alert "Text not found." when there is no hit.
    bool findText(const ConstString& text, int32_t flags);
    const String& getFindText() const { return findText_; }
    int32_t getFindFlags() const { return findFlags_; }

    // The value's text into the native editor (with the buffer's caret).
    void loadFromValue();
    // The native editor's text into the value, announced as a user edit; nothing without a
    // native editor.
    void commitToValue();

    // A command whose keys the editor leaves to the application; kept until exit. Call during
    // start-up registration.
    static void addPassThroughCommand(const char* category, const char* name);
    // Sets the font of the view's first child when that is a text editor view.
    static void setFontOfFirstChild(UView* view, const UFont& font);

    // The application's commands on their keys first (Find, Find Next, Save, the pass-through
    // commands), then the typing message, then the editing commands on their keys through the
    // native editor; false leaves the key to the native editor.
    bool keyDown(const UKeyCode& key) override;
    // With kCommitOnFocusLoss: commits and reports the view's change, then the native focus goes.
    void onFocusLost() override;
    // Change report 1 of the value reloads the editor.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // With kCommitOnRemove: commits before the native editor goes.
    bool removed(UView* parent) override;
    // After the native editor is made: font, background, then the value's text. False when the
    // base fails or no native editor exists.
    bool attached(UView* parent) override;

protected:
    // The buffer no longer points at the view.
    ~UTextEditorView() override;

private:
    void init();

    String findText_;
    int32_t findFlags_ = 0;
    UFont font_;
    UColor background_;
};

} // namespace vorn
