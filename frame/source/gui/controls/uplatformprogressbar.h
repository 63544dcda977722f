// UPlatformProgressBar, the progress bar shown by a native control of the platform layer.
#pragma once

#include "gui/controls/uplatformcontrol.h"

#include <cstdint>

namespace vorn {

class UTimer;

// Style kIndeterminate: value changes are dropped and a 50-ms timer advances the native moving
// display instead (an update from the value each period). Without a native control the timer
// ticks do nothing. GUI thread only.
class UPlatformProgressBar : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UPlatformProgressBar, UPlatformControl)

    enum Style : uint32_t
    {
        kIndeterminate = 0x4,
    };
    static constexpr int32_t kTimerPeriod = 50;

    UPlatformProgressBar();
    UPlatformProgressBar(const URect& frame, UValue* value, uint32_t style);
    // The same frame, value and style, with a timer of its own; no native control.
    UPlatformProgressBar(const UPlatformProgressBar& other);

    CmObject* clone() const override { return new UPlatformProgressBar(*this); }
    // Changes of the own value are dropped while indeterminate; the rest goes to the base.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Timer": the native control is updated from the value; 1. The rest goes to the base.
    int64_t notify(FMessage* message) override;
    // Stores the style, tells the native control, and makes or releases the timer.
    void setStyle(uint32_t style) override;

    // Null unless indeterminate; no reference added.
    UTimer* getTimer() const { return timer_; }

protected:
    // Releases the timer.
    ~UPlatformProgressBar() override;

private:
    void setUpTimer();

    UTimer* timer_ = nullptr;
};

} // namespace vorn
