// URelationSliderView, a slider that splits 100 percent between two shares shown beside it; the
// left share is written into a double the caller owns.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class USlider;
class UTextDisplay;

// GUI thread only. A 220 x 65 view; the share must outlive it. The slider sets the right share.
class URelationSliderView : public UView
{
public:
    VORN_DECLARE_CMCLASS(URelationSliderView, UView)

    // share: the left share, 0..1 (not null). Null labels: no left or right label, and the
    // translated "Relation" in the middle.
    URelationSliderView(const UPoint& position, double* share, const char16_t* leftLabel, const char16_t* rightLabel,
                        const char16_t* middleLabel);

    // The slider's edits (tag 1000): the share and both displays follow, and the view announces
    // a change.
    void onChanged(CmObject* changedObject, int32_t message) override;

    USlider* getSlider() const { return slider_; }
    UTextDisplay* getLeftDisplay() const { return leftDisplay_; }
    UTextDisplay* getRightDisplay() const { return rightDisplay_; }

    static constexpr int32_t kSliderTag = 1000;

protected:
    // Detaches the slider's value from the view.
    ~URelationSliderView() override;

private:
    USlider* slider_ = nullptr;
    UTextDisplay* leftDisplay_ = nullptr;
    UTextDisplay* rightDisplay_ = nullptr;
    double* share_;
};

} // namespace vorn
