// The finder's document window and modal dialog.
#include "gui/dialogs/ufinderwindow.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/dialogs/ufinder.h"
#include "gui/dialogs/ufinderview.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

// Hosts one finder view in either a document window or a modal dialog with Accept and Close. Both
// build the view first, grow to the size it came out with and then add it. In the dialog, button
// values arrive through onChanged and posted messages through notify, and both lead to press,
// which has a running search end before the dialog closes. Start being disabled serves as the sign
// that a search is running.
const URect kFinderFrame(150, 150, 500, 400);

UScheme* finderScheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}


// Grows the window's client area to the size when it is smaller.
void growTo(UWindow& window, int32_t width, int32_t height)
{
    // One short side is enough to resize, and the maximum keeps the other from shrinking: a 350 by
    // 250 client asked for 400 by 200 becomes 400 by 250.
    if (width > window.getWidth() || height > window.getHeight())
        window.setSize(UPoint(std::max(width, window.getWidth()), std::max(height, window.getHeight())));
}

} // namespace

// ---- UFinderWindow

UFinderWindow::UFinderWindow(UFinder* finder, const ConstString& title, int32_t openFlags)
    : UDocWindow(kFinderFrame, kStyle | kStoreSize | kStoreLocation, title)
{
    // The grip's width is kept free at the right and added back when growing. With a grip of 15, a
    // client 350 wide offers the view 335; a view that comes out 400 wide makes the client 415.
    const int32_t grip = (getStyleFlags() & kSizeGrip) ? finderScheme()->getMetric(6) : 0;
    view_ = new UFinderView(URect(0, 0, getWidth() - grip, getHeight()), finder, openFlags);
    growTo(*this, view_->getFrameRect().getWidth() + grip, view_->getFrameRect().getHeight());
    addView(view_);
    setSizeLimits(URect(getWidth(), getHeight() - 100, 1000, 1000));
    if (finder)
        setDefaultsName(ConstString(finder->className()), 0);
}

bool UFinderWindow::close(bool byUser)
{
    // Waiting for the search processes events, and closing may release references, so this one
    // keeps the window alive until cancelOnceClosed has run.
    IPtr<UFinderWindow> self(this);
    if (view_)
        view_->stopAndWait();
    if (!UDocWindow::close(byUser))
        return false;
    cancelOnceClosed();
    return true;
}

bool UFinderWindow::keyDown(const UKeyCode& key)
{
    // The key is consumed even while Start is off, so Return during a search neither starts
    // another nor reaches the base class.
    if ((key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) && view_) {
        if (view_->getStartButton() && view_->getStartButton()->isEnabled())
            view_->pressStart();
        return true;
    }
    return UDocWindow::keyDown(key);
}

int64_t UFinderWindow::notify(FMessage* message)
{
    if (message && (message->isId("Interpret") || message->isId("CanInterpret"))) {
        UObjectFilter* filter = view_ ? view_->getCurrentFilter() : nullptr;
        return filter ? filter->notify(message) : 0;
    }
    return UDocWindow::notify(message);
}

// ---- UFinderDialog

UFinderDialog::UFinderDialog(UFinder* finder, const ConstString& title, int32_t openFlags)
    : UModalDialog(kFinderFrame, 1, title), finder_(finder)
{
    // The view gets what the button strip leaves: with buttons 20 high and margins of 10 the strip
    // is 40, so a client 250 high gives the view 210.
    UScheme* scheme = finderScheme();
    const int32_t margin = scheme->getMetric(0);
    const int32_t buttonHeight = scheme->getMetric(1);
    const int32_t buttonWidth = scheme->getMetric(2);
    const int32_t strip = buttonHeight + 2 * margin;

    view_ = new UFinderView(URect(0, 0, getWidth(), std::max(0, getHeight() - strip)), finder, openFlags);
    const int32_t viewWidth = view_->getFrameRect().getWidth();
    const int32_t viewHeight = view_->getFrameRect().getHeight();
    growTo(*this, viewWidth, viewHeight + strip);
    addView(view_);
    setSizeLimits(URect(viewWidth, viewHeight - 50, 1000, 1000));
    // Read only after growTo, because the separator and buttons are placed against the final size.
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    if (openFlags & UFinderView::kLocationLine) {
        auto* separator = new UFrame(URect(0, viewHeight, width, viewHeight + 2), 2, ConstString(""));
        separator->setAttachment(uint16_t(kAttachLeft | kAttachRight | kAttachBottom));
        addView(separator);
    }

    const int32_t grip = (getStyleFlags() & kSizeGrip) ? scheme->getMetric(6) : 0;
    // Close sits at the right and Accept one button and margin further left. At width 350, margin
    // 10, button width 80 and no grip, Close spans 260 to 340 and Accept 170 to 250.
    URect place(width - margin - buttonWidth - grip, height - margin - buttonHeight, width - margin - grip,
                height - margin);
    closeValue_ = IPtr<UValue>::adopt(new UValue());
    closeValue_->setController(this, kCloseTag, false);
    closeButton_ = scheme->createControl(UScheme::kTextButtonControl, place, 0, closeValue_.get(), UTranslator::translateText(u"Close"));
    place.left -= buttonWidth + margin;
    place.right -= buttonWidth + margin;
    acceptValue_ = IPtr<UValue>::adopt(new UValue());
    acceptValue_->setController(this, kAcceptTag, false);
    acceptButton_ = scheme->createControl(UScheme::kTextButtonControl, place, 0, acceptValue_.get(), UTranslator::translateText(u"Accept"));
    for (UControl* button : {closeButton_, acceptButton_}) {
        if (!button)
            continue;
        button->setAttachment(uint16_t(kAttachRight | kAttachBottom));
        addView(button);
    }
    // Accept stays off until update hears from the finder and counts at least one result.
    if (acceptButton_)
        acceptButton_->setEnabled(false);
    if (finder_)
        FObject::addDependent(finder_, this);
}

UFinderDialog::~UFinderDialog()
{
    // The finder must forget the dialog here, or its next change would call a destroyed object.
    if (finder_)
        FObject::removeDependent(finder_, this);
    // A value can outlive the dialog while something else holds a reference, so its link back to
    // the dialog is cut.
    for (UValue* value : {acceptValue_.get(), closeValue_.get()})
        if (value)
            value->setController(nullptr, 0, false);
}

void UFinderDialog::update(FUnknown* changedObject, int32_t message)
{
    if (finder_ && changedObject == static_cast<FUnknown*>(finder_) && acceptButton_)
        acceptButton_->setEnabled(finder_->countResults() > 0);
    UModalDialog::update(changedObject, message);
}

void UFinderDialog::press(bool accept)
{
    if (!finder_ || !view_)
        return;
    // stopAndWait processes events and close may drop references; this keeps the members below
    // valid until press returns.
    IPtr<UFinderDialog> self(this);
    if (finder_->isThreaded()) {
        view_->stopAndWait();
    } else if (view_->getStartButton() && !view_->getStartButton()->isEnabled()) {
        // A synchronous search runs inside the Start handler further down the stack: ask it to
        // stop and finish the press once it has returned.
        if (finder_->isStopRequested())
            return;
        // The request also marks a press as pending: while it is set, another press returns above
        // without posting a second message.
        finder_->setStopRequested(true);
        FMessenger::instance()->postMessage(this, new FMessage(accept ? "MsgAccept" : "MsgCancel"), true);
        return;
    }
    // Counted only once no search is running, so the number can't change between this test and the
    // closing. Accept without results leaves the dialog open.
    const bool hasResults = finder_->countResults() > 0;
    if (accept) {
        if (!hasResults)
            return;
        endModal(true);
        close();
        return;
    }
    // Closing without accepting empties the finder, so results left in it mean that the user
    // accepted.
    if (hasResults)
        finder_->clearResults();
    endModal(false);
    close();
}

void UFinderDialog::onChanged(CmObject* changedObject, int32_t message)
{
    // Only a UValue has the tag read below, so this check is what makes the static cast valid.
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case kAcceptTag:
    case kActionTag: press(true); break;
    case kCloseTag:
    case kCancelTag: press(false); break;
    default: break;
    }
}

int64_t UFinderDialog::notify(FMessage* message)
{
    // The press deferred by a synchronous search comes back here and goes through all of press's
    // checks again.
    if (message && message->isId("MsgAccept")) {
        press(true);
        return 1;
    }
    if (message && message->isId("MsgCancel")) {
        press(false);
        return 1;
    }
    return UModalDialog::notify(message);
}

bool UFinderDialog::canClose()
{
    if (!UModalDialog::canClose())
        return false;
    // The view turns Start off when a search begins and on when it ends. Without a view or Start
    // button nothing holds the dialog open.
    return !view_ || !view_->getStartButton() || view_->getStartButton()->isEnabled();
}

} // namespace vorn
