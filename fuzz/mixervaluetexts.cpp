// Fuzz harness of the texts typed into the mixer's values: the fader levels (plain, relative to
// the middle of the range, and the stretched top), the pan positions in each mode and as the
// joint left-right and front-rear text, the input gain and the equaliser's gain, frequency and
// quality. Each value reads the text, shows itself again, steps once each way and shows the
// result.
#include "fuzzinput.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstvolumevalue.h"

using namespace vorn;

namespace {

// Takes over the value.
void typeInto(UValue* value, const char16_t* text)
{
    auto held = IPtr<UValue>::adopt(value);
    String shown;
    held->fromString(text);
    held->toString(shown);
    held->increment();
    held->decrement();
    held->toString(shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string typed = fuzz::text16Of(data, size);
    const char16_t* text = typed.c_str();
    typeInto(new VSTVolumeValue, text);
    auto* relative = new VSTVolumeValue;
    relative->setFlagBits(VSTVolumeValue::kRelativeDisplay, true);
    typeInto(relative, text);
    typeInto(new VSTVolumeValue2, text);
    for (const int32_t mode : {VSTPanValue::kLeftRight, VSTPanValue::kFrontRear, VSTPanValue::kTopBottom,
                               VSTPanValue::kSideLevels}) {
        auto* pan = new VSTPanValue;
        pan->setMode(mode);
        typeInto(pan, text);
    }
    auto leftRight = IPtr<VSTPanValue>::adopt(new VSTPanValue);
    auto frontRear = IPtr<VSTPanValue>::adopt(new VSTPanValue);
    leftRight->setMode(VSTPanValue::kLeftRight);
    frontRear->setMode(VSTPanValue::kFrontRear);
    typeInto(new VSTPanVolumeValue(leftRight.get(), frontRear.get()), text);
    typeInto(new VSTPanVolumeValue(leftRight.get(), nullptr), text);
    typeInto(new VSTInputGainValue, text);
    typeInto(new VSTGainValue, text);
    typeInto(new VSTFreqValue, text);
    typeInto(new VSTQValue, text);
    return 0;
}
