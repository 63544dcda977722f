// IPlatformTextEditor and MsTextEditorView: the native multi-line plain-text editor of a
// "UTextEditorView": text, lines, selection, caret, find, undo and redo, clipboard commands,
// typing and drawing.
#pragma once

#include "gui/os/win/mscontrol.h"

#include <algorithm>
#include <vector>

namespace vorn {

class Buffer;
class UColor;

// {F0B6D57D-22D0-4286-84FB-1D136212B7F1}. Character offsets count a line break as one
// character. GUI thread only.
class IPlatformTextEditor : public FUnknown
{
public:
    static const FUID& iid();

    virtual void setBackgroundColor(const UColor& color) = 0;
    virtual void setFont(const UFont& font) = 0;
    virtual int32_t getLength() = 0;
    // text: UTF-16 when wide, else 8-bit text of the system code page; null empties the editor.
    virtual void setText(const void* text, bool wide) = 0;
    // Appends at the end, line breaks of any kind as line feeds; the selection stays. Null
    // appends nothing.
    virtual void appendText(const char16_t* text) = 0;
    // Replaces the buffer with the text (carriage returns dropped), terminated, fill without
    // the terminator; nothing for an empty editor.
    virtual void getText(Buffer& buffer, bool wide) = 0;
    // end -1 is the end of the text; start -1 removes the selection.
    virtual void setSelection(int32_t start, int32_t end) = 0;
    // Selects the line with its line break (at least one character).
    virtual void selectLine(int32_t line) = 0;
    virtual int32_t lineFromChar(int32_t index) = 0;
    virtual bool getSelection(int32_t& start, int32_t& end) = 0;
    // False for an empty selection; else the buffer holds the selected text (fill in bytes).
    virtual bool getSelectedText(Buffer& buffer, bool wide) = 0;
    virtual void setCaret(int32_t position) = 0;
    // The selection start.
    virtual int32_t getCaret() = 0;
    // Flags: bit 0 match case, bit 1 whole words. Forward from the selection's end, then once from
    // the start of the text; a match is selected: true. False when nothing is found.
    virtual bool find(const char16_t* text, int32_t flags) = 0;
    // "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Select None"; false for any other name.
    virtual bool doCommand(const char* name) = 0;
};

// The style bits of the framework control that it reads: 0x1 a sunken client edge, 0x2 wrapped
// lines (no horizontal scrolling; line numbers then count rows on the screen). Keys go to the framework view first; a click gives the view the
// framework focus. Undo keeps the last 500 edits. GUI thread only.
class MsTextEditorView : public MsControl, public IPlatformTextEditor
{
public:
    VORN_DECLARE_TYPE(MsTextEditorView, MsControl)
    static const char* getClassName() { return "MsTextEditorView"; }

    static constexpr uint32_t kClientEdge = 0x1;
    static constexpr uint32_t kWrap = 0x2;
    static constexpr size_t kUndoLimit = 500;
    // Longer texts show the wait cursor while they are set.
    static constexpr size_t kWaitCursorLength = 10000;

    explicit MsTextEditorView(UPlatformControl* control);
    CmObject* clone() const override { return new MsTextEditorView(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MsControl::addRef(); }
    uint32_t release() override { return MsControl::release(); }

    using MsControl::setText;
    void setBackgroundColor(const UColor& color) override;
    void setFont(const UFont& font) override;
    int32_t getLength() override { return int32_t(text_.size()); }
    void setText(const void* text, bool wide) override;
    void appendText(const char16_t* text) override;
    void getText(Buffer& buffer, bool wide) override;
    void setSelection(int32_t start, int32_t end) override;
    void selectLine(int32_t line) override;
    int32_t lineFromChar(int32_t index) override;
    bool getSelection(int32_t& start, int32_t& end) override;
    bool getSelectedText(Buffer& buffer, bool wide) override;
    void setCaret(int32_t position) override;
    int32_t getCaret() override;
    bool find(const char16_t* text, int32_t flags) override;
    bool doCommand(const char* name) override;

    // The text, line breaks as line feeds.
    const std::u16string& getContent() const { return text_; }
    // The first row shown.
    int32_t getTopLine() const { return topLine_; }
    // The number of rows the text takes (lines, more when wrapped).
    int32_t getRowCount() { return int32_t(rows().size()); }

protected:
    MsTextEditorView(const MsTextEditorView& other);

    void paint(OsGraphics& g) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    void onFocus(OsWindow& window, bool gained) override;

private:
    struct Snapshot
    {
        std::u16string text;
        int32_t anchor;
        int32_t caret;
    };

    void nativeKeyDown(const OsKeyEvent& event);
    void replaceSelection(const std::u16string& text);
    void moveCaret(int32_t position, bool extend);
    void copySelection();
    void paste();
    void remember();
    void undo();
    void redo();
    // Scrolls to the caret and redraws after an edit; the dependents are not told.
    void showEdit();
    int32_t selectionStart() const { return std::min(anchor_, caret_); }
    int32_t selectionEnd() const { return std::max(anchor_, caret_); }

    // A row on the screen: a whole line, or with wrapping a part of one; end excludes the line
    // feed and, for a wrapped part, is where the next row starts.
    struct Row
    {
        int32_t start;
        int32_t end;
    };
    // The rows of the text: one per line, or with wrapping as many as the lines need to fit the
    // editor's width, broken after blanks (mid-word only when a word is wider than the editor).
    std::vector<Row> rows();
    // The row that shows the offset: a wrap point belongs to the row it starts.
    static int32_t rowOf(const std::vector<Row>& rows, int32_t offset);
    // The last offset the caret may take in the row (before the next row's start when wrapped).
    int32_t rowCaretEnd(const std::vector<Row>& rows, int32_t row) const;
    int32_t lineHeight();
    int32_t textWidth(int32_t start, int32_t count);
    int32_t offsetAt(const Point& point);
    void scrollToCaret();

    std::u16string text_;
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    int32_t topLine_ = 0;
    bool selecting_ = false;
    OsWheelSteps wheelSteps_;
    OsColorRef background_ = 0xFFFFFF;
    OsColorRef textColor_ = 0;
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
};

} // namespace vorn
