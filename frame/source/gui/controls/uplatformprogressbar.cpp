// UPlatformProgressBar: a native progress bar with a timer for its indeterminate display.
#include "gui/controls/uplatformprogressbar.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/utimer.h"
#include "gui/os/win/mscontrol.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// Drives a native progress bar in one of two modes, chosen by a style bit. Without the bit, value
// changes reach the bar through the base class; with it, timer messages push the value instead.
// Constructors and setStyle call setUpTimer, which brings the timer into line with the stored
// style.
FUnknown* createPlatformProgressBar() { return static_cast<CmObject*>(new UPlatformProgressBar); }

} // namespace

MetaClass UPlatformProgressBar::metaClass("UPlatformProgressBar", createPlatformProgressBar, nullptr,
                                          &UPlatformControl::metaClass);

UPlatformProgressBar::UPlatformProgressBar() : UPlatformProgressBar(URect(), nullptr, 0) {}

UPlatformProgressBar::UPlatformProgressBar(const URect& frame, UValue* value, uint32_t style)
    : UPlatformControl(frame, ConstString(""), value, style)
{
    setUpTimer();
}

UPlatformProgressBar::UPlatformProgressBar(const UPlatformProgressBar& other) : UPlatformControl(other)
{
    // The copy's timer_ starts null, so this call makes a separate timer when the style asks for
    // one; a shared timer would be disposed by both destructors.
    setUpTimer();
}

UPlatformProgressBar::~UPlatformProgressBar()
{
    if (timer_)
        timer_->dispose();
}

void UPlatformProgressBar::setUpTimer()
{
    // Acts only when style and timer disagree, so repeating a style leaves a running timer
    // undisturbed.
    if ((style_ & kIndeterminate) && !timer_) {
        timer_ = new UTimer(this, 0, kTimerPeriod);
    } else if (!(style_ & kIndeterminate) && timer_) {
        timer_->dispose();
        timer_ = nullptr;
    }
}

void UPlatformProgressBar::setStyle(uint32_t style)
{
    // Must come first, since updateStyle and setUpTimer both depend on the stored style.
    UPlatformControl::setStyle(style);
    // The native bar reads the moving-display bit from the control's style.
    if (MsControl* native = dynamic_cast<MsControl*>(getPlatformControl()))
        native->updateStyle();
    setUpTimer();
}

int64_t UPlatformProgressBar::notify(FMessage* message)
{
    if (message && message->isId("Timer")) {
        if (IPlatformControl* platform = getPlatformControl())
            platform->setValue(value_);
        return 1;
    }
    return UPlatformControl::notify(message);
}

void UPlatformProgressBar::onChanged(CmObject* changedObject, int32_t message)
{
    // Passing these changes on would add updates between the timer's, making the display's pace
    // depend on how often the value changes.
    if ((style_ & kIndeterminate) && message == kMsgChanged && changedObject &&
        changedObject == static_cast<CmObject*>(value_))
        return;
    UPlatformControl::onChanged(changedObject, message);
}

} // namespace vorn
