// The path selector view.
#include "gui/dialogs/upathselectorview.h"

#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

UPathSelectorView::UPathSelectorView(const URect& frame, int32_t style, const FPath* path, const ConstString& title,
                                     const ConstString& buttonText, UValue* value)
    : UView(frame, title), path_(kFolder), style_(style), value_(value)
{
    if (path)
        path_.assign(*path);
    if (value_)
        value_->addRef();
    UScheme& scheme = *UDelegatingScheme::getDialogScheme();
    const int32_t line = std::max(getHeight() / 2, 1);
    const int32_t buttonWidth = scheme.getMetric(UScheme::kButtonWidth);
    IPtr<UValue> titleText = IPtr<UValue>::adopt(new UStringValue(String(title).text16()));
    auto* label = new UTextDisplay(URect(0, 0, getWidth(), line), UTextDisplay::kNoTitle | UTextDisplay::kTransparent,
                                   titleText.get(), ConstString(), -1);
    label->setAttachment(uint16_t(kAttachLeft | kAttachTop | kAttachRight));
    addView(label);
    const int32_t fieldRight = std::max(getWidth() - buttonWidth - 4, 0);
    IPtr<UValue> pathText = IPtr<UValue>::adopt(new UStringValue(u""));
    field_ = new UTextDisplay(URect(0, line, fieldRight, 2 * line), UTextDisplay::kBorder | UTextDisplay::kNoTitle,
                              pathText.get(), ConstString(), -1);
    field_->setAttachment(uint16_t(kAttachLeft | kAttachTop | kAttachRight));
    addView(field_);
    browseValue_ = new UValue;
    browseValue_->setController(this, 0, false);
    auto* button = new UTextButton(URect(fieldRight + 4, line, getWidth(), 2 * line), browseValue_, buttonText, 0);
    button->setAttachment(uint16_t(kAttachTop | kAttachRight));
    addView(button);
    refresh();
}

UPathSelectorView::~UPathSelectorView()
{
    browseValue_->setController(nullptr, 0, false);
    browseValue_->release();
    if (value_)
        value_->release();
}

void UPathSelectorView::refresh()
{
    String text;
    path_.getFullPath(text);
    field_->getValue()->fromString(text.text16());
    field_->invalidate();
}

bool UPathSelectorView::browse()
{
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, getName(), &path_));
    selector->setOwnerWindow(getWindow());
    if (selector->run() <= 0 || !selector->getResult(0))
        return false;
    path_.assign(*selector->getResult(0));
    refresh();
    if (value_)
        value_->edited();
    return true;
}

void UPathSelectorView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == browseValue_ && message == kMsgChanged && browseValue_->getInt() > 0) {
        browseValue_->setInt(browseValue_->getMin());
        browse();
        return;
    }
    UView::onChanged(changedObject, message);
}

} // namespace vorn
