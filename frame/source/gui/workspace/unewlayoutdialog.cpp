// The dialog that names a new workspace or layout preset.
#include "gui/workspace/unewlayoutdialog.h"

#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/controls/utextedit.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uframe.h"
#include "gui/workspace/uwindowlayout.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr uint32_t kDialogWindowStyle = 0x80002000;
constexpr uint32_t kFieldStyle = 0x80001;
constexpr int32_t kLabelWidth = 150;

} // namespace

UNewLayoutDialog::UNewLayoutDialog(UWindowLayout* layout, const ConstString& title)
    : UModalDialog(URect(150, 150, 500, 240), kDialogWindowStyle, title), layout_(layout)
{
    UScheme* scheme = getScheme();
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 8;
    const int32_t buttonHeight = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 22;
    const int32_t fieldHeight = scheme ? scheme->getMetric(UScheme::kDataFieldHeight) : 18;
    const URect area(margin, margin, getWidth() - margin, getHeight() - buttonHeight - margin - margin);
    auto* frame = new UFrame(area, UFrame::kGroupFrameStyle, ConstString());
    addView(frame);
    const int32_t width = frame->getSizeRect().getWidth();
    const int32_t top = std::max((frame->getSizeRect().getHeight() - fieldHeight) / 2, 0);
    const bool workspace = layout_ && (layout_->getFlags() & UWindowLayout::kWorkspace);
    IPtr<UValue> name = IPtr<UValue>::adopt(new UStringValue(layout_ ? layout_->getName().text16() : u""));
    const String label(UTranslator::translateText(workspace ? u"Workspace Name" : u"Layout Name"));
    field_ = new UTextEdit(URect(margin, top, width - margin, top + fieldHeight), kFieldStyle, name.get(), label,
                           std::max(width - 2 * margin - kLabelWidth, 0));
    frame->addView(field_);
    makeStandardLayout(kActionTag, kCancelTag, nullptr);
}

bool UNewLayoutDialog::show()
{
    IPtr<UNewLayoutDialog> self(this);
    if (!UModalDialog::show())
        return false;
    // The field can edit only once the window is on screen.
    UDesktop::instance()->focusView(field_);
    return true;
}

void UNewLayoutDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        if (value->getTag() == kActionTag && value->getInt() > 0 && value->getControllerObject() == this) {
            accepted_ = true;
            if (layout_) {
                String text;
                field_->getValue()->toString(text);
                layout_->setName(text);
            }
        }
    }
    UModalDialog::onChanged(changedObject, message);
}

bool UNewLayoutDialog::askName(UWindowLayout* layout, const char16_t* title)
{
    auto* dialog = new UNewLayoutDialog(layout, String(UTranslator::translateText(title)));
    IPtr<UNewLayoutDialog> held(dialog);
    dialog->runModal();
    return dialog->isAccepted();
}

} // namespace vorn
