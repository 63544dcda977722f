// VstCtrlEQ's stored form: the bypass and the four bands as attributes, their restore into the
// values and the engine, and the equaliser presets made of it.
#include "vstmixer/vstctrleq.h"

#include "collect/fattributes.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "vstmixer/vsteqvalues.h"
#include "vstprocessor/vstopeq.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

bool VstCtrlEQ::store(FAttributes& attributes) const
{
    attributes.setInt("Bypass", bypass_->getInt());
    for (size_t b = 0; b < size_t(kBandCount); ++b) {
        auto* band = new FAttributes();
        band->setInt("Enable", on_[b]->getInt());
        band->setInt("Type", type_[b]->getInt());
        band->setFloat("Gain", gain_[b]->getDecibels());
        band->setFloat("Freq", frequency_[b]->getHz());
        band->setFloat("Q", q_[b]->getEngineForm());
        attributes.addSubAttributes("Band", band);
    }
    return true;
}

bool VstCtrlEQ::restore(const FAttributes& attributes)
{
    int64_t number = 0;
    bypass_->setInt(attributes.getInt64("Bypass", number) && number != 0 ? 1 : 0);
    setEngineParameter(float(bypass_->getInt()), kTagBypass);
    // The band list has a read position; a copy keeps the caller's set as it was.
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    int32_t b = 0;
    for (FAttributes* band = copy->getNextSubAttributes("Band"); band; band = copy->getNextSubAttributes("Band")) {
        if (b < kBandCount) {
            double real = 0.0;
            if (band->getInt64("Enable", number))
                on_[size_t(b)]->setInt(number != 0 ? 1 : 0);
            if (band->getInt64("Type", number))
                type_[size_t(b)]->setInt(static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX)));
            if (band->getDouble("Gain", real))
                gain_[size_t(b)]->setNormalized(static_cast<float>((real + 24.0) / 48.0));
            if (band->getDouble("Freq", real))
                frequency_[size_t(b)]->setFloat(VSTFreqValue::hzToValue(static_cast<float>(real)));
            if (band->getDouble("Q", real))
                q_[size_t(b)]->setNormalized(VSTQValue::normalizedOf(static_cast<float>(real)));
            pushBand(b);
        }
        ++b;
        band->release();
    }
    copy->release();
    operator_->recalculateBands(-1);
    selectPresetQuietly(-1);
    updateActive();
    return true;
}

UPresetListValue* VstCtrlEQ::getPresetValue()
{
    if (preset_)
        return preset_;
    FPresetPool* pool = FPresetPool::instance();
    FPresetList* list = pool ? pool->getPresetList(u"VstEqPreset", kPresetListOwnFile, nullptr) : nullptr;
    if (!list)
        return nullptr;
    preset_ = new UPresetListValue(this, list, this);
    preset_->setController(this, 0, false);
    preset_->addHook(new UPresetControllerHook(preset_, true));
    return preset_;
}

void VstCtrlEQ::selectPresetQuietly(int32_t index)
{
    if (!preset_)
        return;
    preset_->setNotify(false);
    preset_->setInt(index);
    preset_->setNotify(true);
}

CmObject* VstCtrlEQ::createPresetObject(CmObject* context)
{
    auto* preset = new FAttributes();
    store(*preset);
    preset->detachObjects();
    return preset;
}

bool VstCtrlEQ::applyPresetObject(CmObject* context, CmObject* object)
{
    if (!object || !object->isTypeOf("FAttributes", true))
        return false;
    IPtr<FAttributes> preset(static_cast<FAttributes*>(object));
    const int32_t selection = preset_ ? preset_->getInt() : -1;
    preset->resetReadPositions();
    restore(*preset);
    selectPresetQuietly(selection);
    return true;
}

} // namespace vorn
