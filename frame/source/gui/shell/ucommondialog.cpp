// The prompt dialog and the small modal questions built on it or beside it.
#include "gui/shell/ucommondialog.h"

#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ucombobox.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/graphics/ucolor.h"
#include "collect/fattributelist.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/ubaseview.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include <algorithm>
#include <string_view>

namespace vorn {

namespace {

constexpr uint32_t kOwnStyleBits = 0x800420F0;
constexpr uint32_t kTransparentStyles = 0x8200;
constexpr uint32_t kFieldStyle = 0x80001;
constexpr uint32_t kTextFieldStyle = 0x80011;
constexpr int32_t kNumberLabelWidth = 45;
constexpr int32_t kFloatLabelWidth = 60;
constexpr int32_t kFloatValueWidth = 60;
constexpr int32_t kTextLabelWidth = 150;
constexpr int32_t kTextMaxWidth = 1000;
constexpr int32_t kFloatPrecision = 3;

const FTemplateNode* commonDialogTemplate()
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* found = description ? description->findTemplate(UCommonDialog::kTemplateName) : nullptr;
    return found && found->getKind() == kTagTemplate ? static_cast<const FTemplateNode*>(found) : nullptr;
}

// The scheme metrics every prompt is laid out by: margin, button row, edit field height.
struct PromptMetrics
{
    int32_t margin;
    int32_t buttonRow;
    int32_t field;
};

PromptMetrics metricsOf(UWindow& dialog)
{
    const UScheme* scheme = dialog.getScheme();
    return {scheme ? scheme->getMetric(UScheme::kMargin) : 8, scheme ? scheme->getMetric(UScheme::kButtonHeight) : 22,
            scheme ? scheme->getMetric(UScheme::kDataFieldHeight) : 18};
}

// A group frame filling the dialog inset by the margin, above the button row.
UFrame* addContentFrame(UWindow& dialog, const PromptMetrics& metrics)
{
    const int32_t m = metrics.margin;
    auto* frame = new UFrame(URect(m, m, dialog.getWidth() - m, dialog.getHeight() - metrics.buttonRow - 2 * m),
                             UFrame::kGroupFrameStyle, ConstString());
    frame->setAttachment(UView::kAttachAll);
    dialog.addView(frame);
    return frame;
}

// The top of one control centred in the frame.
int32_t centredTop(const UFrame& frame, const PromptMetrics& metrics)
{
    return std::max((frame.getSizeRect().getHeight() - metrics.field) / 2, 0);
}

// Shows the dialog with the keyboard focus in its first control (the action button stays the
// one Return presses) and runs it modally.
void focusAndRun(UModalDialog& dialog, UView* firstControl)
{
    if (dialog.show() && firstControl) {
        dialog.UWindow::setFocusView(firstControl);
        UDesktop::instance()->focusView(firstControl);
    }
    dialog.runModal();
}

// The standard buttons, then the run: true when accepted.
bool runPrompt(UModalDialog& dialog, UView* firstControl)
{
    dialog.makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, nullptr);
    focusAndRun(dialog, firstControl);
    return !dialog.isCancelled();
}

String translated(const char16_t* text)
{
    return String(UTranslator::translateText(text ? text : u""));
}

// The prompt dialog's values; the dialog hears of each view its template makes.
class PromptDialogValues : public UValueContainer
{
public:
    explicit PromptDialogValues(UCommonDialog* dialog) : dialog_(dialog) {}

    UView* verifyView(UView* view, FTagNode* element) override
    {
        dialog_->templateViewVerified(view, element ? element->getName().text8() : "");
        return view;
    }

private:
    UCommonDialog* dialog_;
};

} // namespace

UCommonDialog::UCommonDialog(const URect& frame, const ConstString& title, uint32_t style, int32_t type,
                             const ConstString& prompt)
    : UModalDialog(frame, dialogStyle(style), title)
{
    values_ = new PromptDialogValues(this);
    values_->newStringValue(nullptr, kTitleTag, "title")->setString(title);
    values_->newIntValue(0, 6, nullptr, kTypeTag, "type")->setInt(type);
    values_->newStringValue(nullptr, kPromptTag, "prompt")->setString(prompt);
    values_->addValue(new UValueProxy, nullptr, kUserInputTag, "userinput");

    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard || !commonDialogTemplate())
        return;
    UView* content = wizard->createView(kTemplateName, values_->asController(), nullptr);
    if (!content)
        return;
    if (content->isTypeOf("UBaseView", true) && (static_cast<UBaseView*>(content)->getWindowStyle() & kTransparentStyles))
        setTransparencyColorByName("windowTransparency");
    if (IPlatformRegion* shape = commonDialogTemplate()->getWindowShape())
        setShape(shape);
    templateContent_ = content;
    addView(content);
    sizeToSubViews(0, 0);
    center();
}

UCommonDialog::~UCommonDialog()
{
    values_->release();
}

uint32_t UCommonDialog::dialogStyle(uint32_t style)
{
    const FTemplateNode* found = commonDialogTemplate();
    if (found && found->getWindowStyle() != 0)
        return found->getWindowStyle() | UModalDialog::kPassReturnToDialog;
    return style | kOwnStyleBits;
}

tresult UCommonDialog::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IController>(values_->asController(), iid, obj))
        return kResultOk;
    return UModalDialog::queryInterface(iid, obj);
}

void UCommonDialog::templateViewVerified(UView* view, const char* elementName)
{
    const std::string_view name(elementName ? elementName : "");
    if (name == "title")
        titleView_ = view;
    else if (name == "userinput")
        inputView_ = view;
}

void UCommonDialog::setInputValue(UStringValue* value)
{
    static_cast<UValueProxy*>(values_->findValue(kUserInputTag))->setTarget(value);
    if (inputView_)
        setFocusView(inputView_);
}

bool UCommonDialog::attached(UView* parent)
{
    const bool done = UModalDialog::attached(parent);
    if (titleView_) {
        const URect before = titleView_->getFrameRect();
        titleView_->sizeToSubViews(0, 0);
        const URect after = titleView_->getFrameRect();
        titleView_->setFrame(URect(before.left, before.top, before.left + after.getWidth(), before.top + after.getHeight()),
                             false);
        const int32_t grown = after.getWidth() - before.getWidth();
        if (grown > 0) {
            URect frame = getFrameRect();
            frame.left -= grown / 2;
            frame.right += grown / 2;
            setFrame(frame, false);
            center();
        }
    }
    return done;
}

void UCommonDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        if (value->getTag() == kActionTag && value->getInt() > 0)
            result_ = 1;
    }
    UModalDialog::onChanged(changedObject, message);
}

int32_t askNumber(const char16_t* title, const char16_t* label, int32_t value, int32_t minimum, int32_t maximum)
{
    IPtr<UModalDialog> dialog(new UModalDialog(URect(150, 150, 400, 250), kOwnStyleBits, translated(title)));
    const PromptMetrics metrics = metricsOf(*dialog);
    UFrame* frame = addContentFrame(*dialog, metrics);
    IPtr<UIntValue> number = IPtr<UIntValue>::adopt(new UIntValue(minimum, maximum));
    number->setInt(value);
    const int32_t m = metrics.margin;
    const int32_t width = frame->getSizeRect().getWidth() - 2 * m;
    const int32_t top = centredTop(*frame, metrics);
    auto* box = new UValueBox(URect(m, top, m + width, top + metrics.field), kFieldStyle, number.get(),
                              translated(label), std::max(width - kNumberLabelWidth, 0));
    frame->addView(box);
    // The box fits itself to its label: a label longer than the room beside the field widens the
    // dialog, whose frame follows, so that none of it lies past the frame's edge.
    const int32_t overflow = box->getFrameRect().right - (m + width);
    if (overflow > 0)
        dialog->setSize(UPoint(dialog->getWidth() + overflow, dialog->getHeight()));
    return runPrompt(*dialog, box) ? number->getInt() : 0;
}

float askFloat(const char16_t* title, const char16_t* label, float value, float minimum, float maximum)
{
    IPtr<UModalDialog> dialog(new UModalDialog(URect(150, 150, 400, 250), kOwnStyleBits, translated(title)));
    const PromptMetrics metrics = metricsOf(*dialog);
    UFrame* frame = addContentFrame(*dialog, metrics);
    IPtr<UFloatValue> number = IPtr<UFloatValue>::adopt(new UFloatValue(minimum, maximum));
    number->setFloat(value);
    number->setPrecision(kFloatPrecision);
    const int32_t m = metrics.margin;
    const int32_t top = centredTop(*frame, metrics);
    auto* box = new UValueBox(URect(m, top, m + kFloatLabelWidth + kFloatValueWidth, top + metrics.field), kFieldStyle,
                              number.get(), translated(label), kFloatValueWidth);
    frame->addView(box);
    frame->sizeToSubViews(m, m);
    dialog->sizeToSubViews(m, m);
    return runPrompt(*dialog, box) ? number->getFloat() : 0.0f;
}

bool askText(const char16_t* title, const char16_t* prompt, const ConstString* initial, String& text, bool hidden)
{
    const String ownTitle = translated(title);
    const String ownPrompt = translated(prompt);
    IPtr<UCommonDialog> dialog(new UCommonDialog(URect(0, 0, 350, 100), ownTitle, 0,
                          hidden ? UCommonDialog::kHiddenTextType : UCommonDialog::kTextType, ownPrompt));
    if (dialog->hasTemplateContent()) {
        IPtr<UStringValue> answer = IPtr<UStringValue>::adopt(new UStringValue(initial ? initial->text16() : u""));
        dialog->setInputValue(answer.get());
        dialog->runModal();
        if (dialog->getResult() != 1)
            return false;
        answer->toString(text);
        return true;
    }

    const PromptMetrics metrics = metricsOf(*dialog);
    UFrame* frame = addContentFrame(*dialog, metrics);
    const int32_t m = metrics.margin;
    const int32_t width = frame->getSizeRect().getWidth() - 2 * m;
    const int32_t top = centredTop(*frame, metrics);
    const URect field(m, top, m + width, top + metrics.field);
    const int32_t valueWidth = std::max(width - kTextLabelWidth, 0);
    UTextEdit* edit = hidden ? new UPasswordDisplay(field, kTextFieldStyle, "", ownPrompt, valueWidth)
                             : new UTextEdit(field, kTextFieldStyle, "", ownPrompt, valueWidth);
    edit->setAttachment(UView::kAttachAll);
    if (initial)
        edit->setText(*initial);
    frame->addView(edit);
    dialog->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, nullptr);
    dialog->setSizeLimits(URect(dialog->getWidth(), dialog->getHeight(), kTextMaxWidth, dialog->getHeight()));
    focusAndRun(*dialog, edit);
    if (dialog->getResult() != 1)
        return false;
    edit->getText(text);
    return true;
}

bool askPassword(const char16_t* title, const char16_t* prompt, const ConstString* initial, String& text)
{
    return askText(title, prompt, initial, text, true);
}

bool askChoice(const char16_t* title, const char16_t* label, const ConstString* initial, String& text,
               UStringListValue* choices)
{
    IPtr<UModalDialog> dialog(new UModalDialog(URect(150, 150, 500, 240), kOwnStyleBits, translated(title)));
    const PromptMetrics metrics = metricsOf(*dialog);
    UFrame* frame = addContentFrame(*dialog, metrics);
    IPtr<UStringValue> answer = IPtr<UStringValue>::adopt(new UStringValue(initial ? initial->text16() : u""));
    const int32_t m = metrics.margin;
    const int32_t width = frame->getSizeRect().getWidth() - 2 * m;
    const int32_t top = centredTop(*frame, metrics);
    auto* box = new UComboBox(URect(m, top, m + width, top + metrics.field), kTextFieldStyle, answer.get(), choices,
                              translated(label), UTextDisplay::kAlignLeft);
    frame->addView(box);
    if (!runPrompt(*dialog, box->getEditView()))
        return false;
    answer->toString(text);
    return true;
}

bool askNameAndPassword(const char16_t* title, const char16_t* message, const ConstString* initialName,
                        const ConstString* initialPassword, String& name, String& password)
{
    IPtr<UModalDialog> dialog(new UModalDialog(URect(150, 150, 500, 330), kOwnStyleBits, translated(title)));
    const PromptMetrics metrics = metricsOf(*dialog);
    UFrame* frame = addContentFrame(*dialog, metrics);
    const int32_t m = metrics.margin;
    const int32_t e = metrics.field;
    const int32_t width = frame->getSizeRect().getWidth() - 2 * m;
    int32_t top = m;
    if (message && *message) {
        frame->addView(new ULabel(URect(m, top, m + width, top + e), translated(message), 0, 0));
        top += m + e;
    }
    const int32_t valueWidth = std::max(width - kTextLabelWidth, 0);
    auto* nameEdit = new UTextEdit(URect(m, top, m + width, top + e), kTextFieldStyle, "", translated(u"Name"), valueWidth);
    top += m + e;
    auto* passwordEdit = new UPasswordDisplay(URect(m, top, m + width, top + e), kTextFieldStyle, "",
                                              translated(u"Password"), valueWidth);
    if (initialName)
        nameEdit->setText(*initialName);
    if (initialPassword)
        passwordEdit->setText(*initialPassword);
    frame->addView(nameEdit);
    frame->addView(passwordEdit);
    if (!runPrompt(*dialog, nameEdit))
        return false;
    nameEdit->getText(name);
    passwordEdit->getText(password);
    return true;
}

} // namespace vorn
