// UTextEditorView, the multi-line plain-text editor view whose face is the platform's native
// text editor.
#pragma once

#include "gui/controls/uplatformcontrol.h"

#include <cstdint>

namespace vorn {

class UColor;
class UFont;

// The style bits: kClientEdge a sunken edge, kWrap wrapped lines (no horizontal scrolling).
// Every editing operation goes to the native editor's IPlatformTextEditor and does nothing
// (answering the failure value) while the view has no native editor. GUI thread only.
class UTextEditorView : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UTextEditorView, UPlatformControl)

    static constexpr uint32_t kClientEdge = 0x1;
    static constexpr uint32_t kWrap = 0x2;

    UTextEditorView();
    UTextEditorView(const URect& frame, uint32_t style);
    // The copy has no native editor until it is attached.
    UTextEditorView(const UTextEditorView& other) = default;

    CmObject* clone() const override { return new UTextEditorView(*this); }

    void setBackgroundColor(const UColor& color);
    void setTextFont(const UFont& font);
    // A null text empties the editor.
    void setText(const char16_t* text);
    // The text with line feeds between lines; empty without a native editor.
    void getText(String& out);
    int32_t getTextLength();
    // end -1 is the end of the text; start -1 removes the selection.
    void setSelection(int32_t start, int32_t end);
    // False without a native editor.
    bool getSelection(int32_t& start, int32_t& end);
    void selectLine(int32_t line);
    // -1 without a native editor.
    int32_t lineFromChar(int32_t index);
    void setCaret(int32_t position);
    // -1 without a native editor.
    int32_t getCaret();
    // Flags: bit 0 match case, bit 1 whole words; forwards from the selection, wrapping once.
    bool find(const char16_t* text, int32_t flags);
    // "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Select None"; false otherwise.
    bool doCommand(const char* name);

protected:
    ~UTextEditorView() override = default;
};

} // namespace vorn
