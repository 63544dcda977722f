// UTextEditorDialog, the modal dialog that edits a piece of text in a large field with OK and
// Cancel.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ufont.h"
#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class UTextEditorView;

// The caller sets the font and the text, runs the dialog modally and, when it was not cancelled,
// takes its text. GUI thread only.
class UTextEditorDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UTextEditorDialog, UModalDialog)

    // The frame in screen coordinates; sizable and remembering its size. The editor (with a
    // border and its own value) fills it within the scheme's margin, above the OK and Cancel
    // buttons; the dialog is at least 200 by 150.
    UTextEditorDialog(const URect& frame, const ConstString& title, uint32_t editorStyle);

    // Kept, and given to the editor while it is shown.
    void setText(const char16_t* text);
    // While the editor is shown its whole text, else the text kept.
    const String& getText();
    void setFont(const UFont& font);

    UTextEditorView* getEditor() const { return editor_; }

    // The editor gets the kept font and text as the dialog shows.
    bool show() override;
    // The editor's text is kept as the dialog closes, since its native field goes with the
    // window: the caller reads it after the run.
    bool close(bool byUser = false) override;
    void cancel() override;

protected:
    ~UTextEditorDialog() override = default;

private:
    void keepEditorText();

    UTextEditorView* editor_ = nullptr;
    UFont font_;
    String text_;
};

} // namespace vorn
