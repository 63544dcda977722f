// UDocWindow, UDialog and UPanel: construction, schemes and the dialog's message forwarding.
#include "gui/shell/udocwindow.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/skin/udelegatingscheme.h"

namespace vorn {

namespace {

FUnknown* createDocWindow() { return static_cast<CmObject*>(new UDocWindow(URect(), 0, ConstString(""))); }
FUnknown* createDialog() { return static_cast<CmObject*>(new UDialog()); }
FUnknown* createPanel() { return static_cast<CmObject*>(new UPanel(URect(), 0, ConstString(""))); }

URect documentFrame(const URect& frame)
{
    return frame.getWidth() <= 0 || frame.getHeight() <= 0 ? URect(50, 50, 500, 400) : frame;
}

} // namespace

MetaClass UDocWindow::metaClass("UDocWindow", createDocWindow, nullptr, &UWindow::metaClass);
MetaClass UDialog::metaClass("UDialog", createDialog, nullptr, &UWindow::metaClass);
MetaClass UPanel::metaClass("UPanel", createPanel, nullptr, &UWindow::metaClass);

UDocWindow::UDocWindow(const URect& frame, uint32_t style, const ConstString& title)
    : UWindow(documentFrame(frame), style, title)
{
}

UDialog::UDialog() = default;

UDialog::UDialog(const URect& frame, uint32_t style, const ConstString& title)
    : UWindow(frame, style | kDialogStyle, title)
{
}

UScheme* UDialog::getDefaultScheme() const
{
    return UDelegatingScheme::getDialogScheme();
}

int64_t UDialog::notify(FMessage* message)
{
    IPtr<UDialog> self(this);
    if (int64_t answer = UWindow::notify(message))
        return answer;
    UWindow* owner = getOwner();
    if (!message || !owner || owner->getWindowKind() == 5 || message->isId("ContextMenu"))
        return 0;
    IPtr<UWindow> holder(owner);
    return owner->notify(message);
}

UPanel::UPanel(const URect& frame, uint32_t style, const ConstString& title) : UWindow(frame, style, title)
{
}

UScheme* UPanel::getDefaultScheme() const
{
    UScheme* panel = UDelegatingScheme::getPanelScheme();
    return panel ? panel : UDelegatingScheme::getDefaultScheme();
}

const UBrush& UPanel::getBackgroundBrush() const
{
    if (hasOwnBackground())
        return UWindow::getBackgroundBrush();
    UScheme* scheme = getScheme();
    return scheme ? scheme->getBrush(UScheme::kPanelBack) : UWindow::getBackgroundBrush();
}

} // namespace vorn
