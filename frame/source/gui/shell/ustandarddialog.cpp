// UStandardDialog: the content view, the standard buttons, the size limits and the button order.
#include "gui/shell/ustandarddialog.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrol.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/view/ubaseview.h"

#include <climits>

namespace vorn {

namespace {

FUnknown* createStandardDialog() { return static_cast<CmObject*>(new UStandardDialog()); }

// The title a dialog of the content gets: the given one, else the content view's name.
String dialogTitle(const UView* content, const char16_t* title)
{
    if (title && *title)
        return String(title);
    return content ? String(content->getName().text16()) : String();
}

// The scheme a base view was given for itself; null when it only inherits one.
UScheme* ownSchemeOf(UView* view)
{
    if (!view || !view->isTypeOf("UBaseView", true))
        return nullptr;
    UScheme* own = view->getScheme();
    return own != view->UView::getScheme() ? own : nullptr;
}

} // namespace

MetaClass UStandardDialog::metaClass("UStandardDialog", createStandardDialog, nullptr, &UModalDialog::metaClass);

UStandardDialog::UStandardDialog() = default;

UStandardDialog::UStandardDialog(UView* content, uint32_t style, bool hasCancelButton, const char16_t* title,
                                 const char* helpLocator, FUnknown* controller)
    : UModalDialog(content ? content->getFrameRect() : URect(), style, ConstString(dialogTitle(content, title))),
      content_(content), hasCancelButton_(hasCancelButton)
{
    if (controller)
        setController(controller);
    if (UScheme* own = ownSchemeOf(content))
        setScheme(own);
    UScheme* scheme = getScheme();
    const int32_t margin =
        scheme && scheme == UDelegatingScheme::getDialogScheme() ? scheme->getMetric(UScheme::kMargin) : 0;
    if (content) {
        const URect& frame = content->getFrameRect();
        content->setFrame(URect(margin, margin, margin + frame.getWidth(), margin + frame.getHeight()), false);
        addView(content);
        sizeToSubViews(margin, 0);
        content->setAttachment(uint16_t(kAttachAll));
    }
    const String help(helpLocator ? helpLocator : "");
    IPtr<IController> asked = vorn::queryInterface<IController>(getController());
    if (asked && asked->testCondition("skipAddStandardButtons")) {
        sizeToSubViews(margin, margin);
        if (!help.isEmpty())
            setHelpId(ConstString(help.text16()));
    } else {
        makeStandardLayout(kActionTag, hasCancelButton ? kCancelTag : kNoCancelButton,
                           help.isEmpty() ? nullptr : help.text16());
    }
    if (content)
        setName(ConstString(content->className()));
    setSizeLimits(URect(getWidth(), getHeight(), INT_MAX, INT_MAX));
}

bool UStandardDialog::attached(UView* parent)
{
    const bool result = UModalDialog::attached(parent);
    putFocusButtonFirst();
    return result;
}

} // namespace vorn
