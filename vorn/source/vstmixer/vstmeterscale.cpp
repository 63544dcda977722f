// VstMeterScale and VstMeterBitmapScale: the bar layout of a channel meter, the meter-law
// positions and the peak-hold click.
#include "vstmixer/vstmeterscale.h"

#include "base/classfactory.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <string>

namespace vorn {

namespace {

constexpr int16_t kBitmapMode = 4;

float meterPositionOf(UValue* value)
{
    if (value && value->isTypeOf("UValueProxy"))
        value = static_cast<UValueProxy*>(value)->getTarget();
    if (!value || !value->isTypeOf("UFloatValue"))
        return 0.0f;
    return static_cast<float>(gGainCurve.meterPosition(static_cast<UFloatValue*>(value)->getFloat()));
}

} // namespace

MetaClass VstMeterScale::metaClass("VstMeterScale", nullptr, nullptr, &UControl::metaClass);

VstMeterBitmapScale::VstMeterBitmapScale(const URect& rect, UValue* level, UValue* peak, UBitmap* bar,
                                         UBitmap* background, const UPoint& offset)
    : UBarScale(rect, UBarScale::kVertical,
                [](int32_t part, UBarScale* scale, UDrawPort& port, const URect& area) {
                    static_cast<VstMeterBitmapScale*>(scale)->drawPart(part, port, area);
                },
                level, peak),
      bar_(bar), background_(background), offset_(offset)
{
}

float VstMeterBitmapScale::getNormalizedValue() const
{
    return meterPositionOf(value_);
}

float VstMeterBitmapScale::getNormalizedSecond() const
{
    return meterPositionOf(getSecondValue());
}

void VstMeterBitmapScale::drawPart(int32_t part, UDrawPort& port, const URect& rect)
{
    UBitmap* bitmap = part == kLit ? bar_ : background_;
    if (!bitmap)
        return;
    const URect source(offset_.x + rect.left, offset_.y + rect.top, offset_.x + rect.right, offset_.y + rect.bottom);
    port.drawBitmap(bitmap, source, rect, kBitmapMode);
}

VstMeterScale::VstMeterScale(const URect& rect, UValue* value, VSTChannel* channel, UBitmap* bar,
                             UBitmap* background, const UPoint& offset, bool small)
    : UControl(rect, ConstString(""), value, 0), bar_(bar), background_(background), offset_(offset), small_(small),
      channel_(channel)
{
    for (CmObject* held : {static_cast<CmObject*>(bar_), static_cast<CmObject*>(background_),
                           static_cast<CmObject*>(channel_)})
        if (held)
            held->addRef();
    layoutBars();
}

VstMeterScale::VstMeterScale(const VstMeterScale& other)
    : UControl(other), bar_(other.bar_), background_(other.background_), offset_(other.offset_), small_(other.small_),
      channel_(other.channel_)
{
    for (CmObject* held : {static_cast<CmObject*>(bar_), static_cast<CmObject*>(background_),
                           static_cast<CmObject*>(channel_)})
        if (held)
            held->addRef();
    layoutBars();
}

VstMeterScale::~VstMeterScale()
{
    for (CmObject* held : {static_cast<CmObject*>(bar_), static_cast<CmObject*>(background_),
                           static_cast<CmObject*>(channel_)})
        if (held)
            held->release();
}

void VstMeterScale::onChanged(CmObject* changedObject, int32_t message)
{
    UControl::onChanged(changedObject, message);
    if (changedObject == value_ && message == kMsgChanged)
        layoutBars();
}

void VstMeterScale::setValue(UValue* value)
{
    UControl::setValue(value);
    layoutBars();
}

bool VstMeterScale::mouseDown(const UPoint& point)
{
    if (VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice())
        mixer->setMeterHold(!mixer->isMeterHold());
    return true;
}

void VstMeterScale::layoutBars()
{
    int32_t n = value_->getInt();
    URect bounds(0, 0, getWidth(), getHeight());
    int32_t offsetX = offset_.x;
    UFloatValue* allLevel = nullptr;
    UFloatValue* allPeak = nullptr;
    if ((bounds.getWidth() < n || small_) && channel_) {
        allLevel = channel_->findMeterValue("allMeter");
        allPeak = channel_->findMeterValue("allMeterMax");
        if (allLevel)
            n = 1;
        else
            allPeak = nullptr;
    }
    removeAllViews();
    if (n <= 0)
        return;
    if (n == 1 && bounds.getWidth() >= 8) {
        bounds.left += 3;
        bounds.right -= 3;
        offsetX += 3;
    } else if (n == 2) {
        bounds.left += 2;
        bounds.right -= 2;
        offsetX += 2;
    }
    int32_t gap = 1;
    int32_t barWidth = 0;
    const int32_t width = bounds.getWidth();
    if (width > 20) {
        if (n == 1) {
            const int32_t margin = (width - (width - 3) / 2) / 2;
            bounds.left += margin;
            bounds.right -= margin;
            offsetX += margin;
        }
        const int32_t narrowed = bounds.getWidth();
        gap = 3;
        barWidth = (narrowed - 3 * (n - 1) - 1) / n;
        if (barWidth < 3) {
            gap = 2;
            barWidth = (narrowed - 2 * (n - 1)) / n;
        }
    } else {
        barWidth = (width - (n - 1)) / n;
        if (n > 2 && barWidth == 0) {
            gap = 0;
            barWidth = width / n;
        }
    }
    const int32_t block = (barWidth + gap) * (n - 1) + barWidth;
    const int32_t blockLeft = bounds.left + (bounds.getWidth() - block) / 2;
    for (int32_t i = 0; i < n; ++i) {
        UValue* level = allLevel;
        UValue* peak = allPeak;
        if (!allLevel) {
            if (!channel_)
                return;
            level = channel_->findMeterValue(("meter" + std::to_string(i)).c_str());
            peak = channel_->findMeterValue(("meterMax" + std::to_string(i)).c_str());
        }
        const int32_t left = blockLeft + i * (barWidth + gap);
        const URect rect(left, bounds.top, left + (barWidth == 0 ? 1 : barWidth), bounds.bottom);
        addView(new VstMeterBitmapScale(rect, level, peak, bar_, background_,
                                        UPoint(offsetX + left - bounds.left, offset_.y)));
    }
}

} // namespace vorn
