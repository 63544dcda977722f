// MsProgressBar: the native progress bar of a "UPlatformProgressBar": a bar over the range 0 to
// 100 following the value's normalised position, or a moving block while indeterminate.
#pragma once

#include "gui/os/win/mscontrol.h"

namespace vorn {

// Indeterminate while the framework control's style has bit 2 (0x4): each value update then
// advances the moving block one step instead of moving the bar. GUI thread only.
class MsProgressBar : public MsControl
{
public:
    VORN_DECLARE_TYPE(MsProgressBar, MsControl)
    static const char* getClassName() { return "MsProgressBar"; }

    // The style bit of the framework control that makes the bar indeterminate.
    static constexpr uint32_t kIndeterminateStyle = 0x4;
    // Steps of the moving block for one pass over the bar.
    static constexpr int32_t kMarqueeSteps = 30;

    explicit MsProgressBar(UPlatformControl* control);
    CmObject* clone() const override { return new MsProgressBar(*this); }

    // Indeterminate: one step of the moving block; else the position becomes the value's
    // normalised position x 100, rounded.
    void setValue(UValue* value) override;
    // Re-reads the indeterminate bit of the control's style.
    void updateStyle() override;

    bool isIndeterminate() const { return indeterminate_ != 0; }
    // 0 to 100.
    int32_t getPosition() const { return position_; }
    int32_t getMarqueeStep() const { return marqueeStep_; }
    // The filled part (the bar, or the moving block) in client coordinates.
    Rect filledRect() const;

protected:
    MsProgressBar(const MsProgressBar& other) = default;

    void paint(OsGraphics& g) override;

private:
    uint8_t indeterminate_ = 0;
    int32_t position_ = 0;
    int32_t marqueeStep_ = 0;
};

} // namespace vorn
