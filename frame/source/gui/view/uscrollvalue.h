// UScrollValue, the integer value of a scroll position with its visible size, line step and page
// step, and IScrollSnapper, the grid an editor lays over the positions.
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

// Snaps a scroll position to the stops of an editor's grid.
class IScrollSnapper
{
public:
    enum Mode : int32_t
    {
        kNearest = 0, // the nearer of the stops around the position; the upper one on a tie
        kBelow = 1,   // the stop at or below the position
        kAbove = 2,   // the next stop above the position
    };

    // A snapper that does not snap answers the position for every mode.
    virtual int32_t snap(int32_t position, int32_t mode) = 0;

protected:
    virtual ~IScrollSnapper() = default;
};

// The position is the first visible unit, the maximum the content's size less the visible size;
// a new value has the range 0..0. GUI thread only.
class UScrollValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UScrollValue, UIntValue)

    UScrollValue();
    // Every field; the copy shares the snapper.
    UScrollValue(const UScrollValue& other) = default;

    CmObject* clone() const override { return new UScrollValue(*this); }
    using UIntValue::setInt;
    // A new position is snapped (nearest stop) first; setting the current one again is not.
    void setInt(int32_t value) override;

    // Announces message 1 when the size differs from the stored one.
    void setVisibleSize(int32_t size);
    // -1 until set.
    int32_t getVisibleSize() const { return visibleSize_; }
    // Steps below 1 are stored as 1.
    void setLineStep(int32_t step);
    void setPageStep(int32_t step);
    int32_t getPageStep() const { return pageStep_; }
    // The stored step; with a snapper, the distance between the stops around the position.
    int32_t getLineStep();

    // Not owned: it outlives its installation. Installing announces nothing and keeps the
    // position.
    void setSnapper(IScrollSnapper* snapper) { snapper_ = snapper; }
    IScrollSnapper* getSnapper() const { return snapper_; }

protected:
    ~UScrollValue() override = default;

private:
    int32_t visibleSize_ = -1;
    int32_t lineStep_ = 0;
    int32_t pageStep_ = 0;
    IScrollSnapper* snapper_ = nullptr;
};

} // namespace vorn
