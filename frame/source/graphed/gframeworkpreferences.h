// The framework's global settings as preferences: the knob and slider modes (the controls' own,
// UKnob's and USlider's), the maximum number of undo steps and the undo branches;
// GMaxUndoValue, the undo count that shows unlimited as "oo".
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

// 1 to 100000; the maximum stands for unlimited and shows as "oo".
class GMaxUndoValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(GMaxUndoValue, UIntValue)

    static constexpr int32_t kUnlimited = 100000;

    GMaxUndoValue() : UIntValue(1, kUnlimited) {}
    GMaxUndoValue(const GMaxUndoValue& other) = default;

    CmObject* clone() const override { return new GMaxUndoValue(*this); }

    void toString(String& out) override;
    // A text that does not start with a digit means unlimited.
    void fromString(const char16_t* text) override;

protected:
    ~GMaxUndoValue() override = default;
};

// The preference flags of registerGlobalPreferences.
namespace GlobalPreference {
constexpr int32_t kKnobMode = 0x01;
constexpr int32_t kShowTips = 0x02;
constexpr int32_t kUndoCount = 0x04;
constexpr int32_t kUndoBranches = 0x08;
constexpr int32_t kDragDelay = 0x10;
constexpr int32_t kSliderMode = 0x20;
} // namespace GlobalPreference

} // namespace vorn
