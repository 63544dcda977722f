// The text editor dialog: its layout, and the text and font handed to the editor while shown.
#include "gui/dialogs/utexteditordialog.h"

#include "base/classfactory.h"
#include "gui/controls/utexteditorview.h"
#include "gui/skin/uscheme.h"

#include <climits>

namespace vorn {

namespace {

// Sizable and remembering its size; the dialog adds its own bits.
constexpr uint32_t kEditorDialogStyle = 0x1001;
// Added to whatever style the caller passes, so the editor has its border in every case.
constexpr uint32_t kEditorBorder = 0x01;
constexpr int32_t kMinimumWidth = 200;
constexpr int32_t kMinimumHeight = 150;

} // namespace

MetaClass UTextEditorDialog::metaClass("UTextEditorDialog", nullptr, nullptr, &UModalDialog::metaClass);

UTextEditorDialog::UTextEditorDialog(const URect& frame, const ConstString& title, uint32_t editorStyle)
    : UModalDialog(frame, kEditorDialogStyle, title)
{
    // Without a scheme both metrics are 0 and the editor fills the whole frame.
    UScheme* scheme = getScheme();
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    const int32_t buttonHeight = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 0;
    URect area(0, 0, frame.getWidth(), frame.getHeight());
    area.insetUniform(margin);
    editor_ = new UTextEditorView(area, editorStyle | kEditorBorder);
    editor_->setAttachment(UView::kAttachAll);
    addView(editor_);
    // The editor has to be a subview by now, as the dialog is sized around it. With a margin of 10
    // and a button height of 20, the second argument is 40: the button row with a margin above and
    // below it.
    sizeToSubViews(margin, buttonHeight + 2 * margin);
    makeStandardLayout(kActionTag, kCancelTag, nullptr);
    // The rectangle carries limits, not a position: least width and height first, then the
    // greatest, which INT_MAX leaves open.
    setSizeLimits(URect(kMinimumWidth, kMinimumHeight, INT_MAX, INT_MAX));
}

void UTextEditorDialog::setText(const char16_t* text)
{
    // Null counts as empty text. The copy in text_ is made first, so text set before the dialog
    // shows waits there for show.
    text_.assign16(text ? text : u"");
    if (editor_->hasPlatformEditor())
        editor_->setText(text_.text16());
}

const String& UTextEditorDialog::getText()
{
    // The returned reference is to text_ itself, so a later setText, getText or close changes what
    // the caller sees through it.
    keepEditorText();
    return text_;
}

void UTextEditorDialog::keepEditorText()
{
    // Without a native field text_ is left alone, which is why the last text taken survives the
    // closing of the window.
    if (editor_->hasPlatformEditor())
        editor_->getText(text_);
}

bool UTextEditorDialog::close(bool byUser)
{
    keepEditorText();
    return UModalDialog::close(byUser);
}

void UTextEditorDialog::cancel()
{
    // Cancelling keeps the edited text too, so the text alone does not tell a caller whether the
    // dialog was confirmed.
    keepEditorText();
    UModalDialog::cancel();
}

void UTextEditorDialog::setFont(const UFont& font)
{
    font_ = font;
    if (editor_->hasPlatformEditor())
        editor_->setFont(font_);
}

bool UTextEditorDialog::show()
{
    // Holds the dialog through the base call, as the members are used again after it.
    IPtr<UTextEditorDialog> self(this);
    const bool shown = UModalDialog::show();
    // The font and text can go in only after the base call, once the native field exists; if there
    // is still none, both stay kept here.
    if (editor_->hasPlatformEditor()) {
        editor_->setFont(font_);
        editor_->setText(text_.text16());
    }
    return shown;
}

} // namespace vorn
