// VstCtrlEQ's stored form: the bypass and the four bands as attributes, their restore into the
// values and the engine, the equaliser presets made of it, and the old presets' conversion.
#include "vstmixer/vstctrleq.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "vstmixer/storednumbers.h"
#include "vstmixer/vsteqvalues.h"
#include "vstprocessor/vstopeq.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {

namespace {

// How many floats to each side of hzToValue's number a restore tries: the law's inverse,
// computed in float, lands at most three away from a number with the stored frequency.
constexpr int kFrequencyNeighbours = 4;

// The number of a band frequency whose frequency is the stored one, so that a band reads back
// as it was stored. hzToValue's number alone can give a frequency some floats away (the stored
// 99.99999 Hz came back as 99.99997 Hz), which every save and open would move on. Of that
// number and its neighbours the one whose frequency comes closest is taken, the first on a tie.
float valueOfStoredHz(float hz)
{
    const float guess = VSTFreqValue::hzToValue(hz);
    IPtr<VSTFreqValue> probe = IPtr<VSTFreqValue>::adopt(new VSTFreqValue);
    float best = guess;
    float bestError = std::numeric_limits<float>::infinity();
    float below = guess;
    float above = guess;
    for (int step = 0; step <= kFrequencyNeighbours && bestError > 0.0f; ++step) {
        for (const float candidate : {below, above}) {
            probe->setFloat(candidate);
            const float error = std::fabs(probe->getHz() - hz);
            if (error < bestError) {
                best = probe->getFloat();
                bestError = error;
            }
        }
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
    }
    return best;
}

} // namespace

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
                frequency_[size_t(b)]->setFloat(valueOfStoredHz(static_cast<float>(real)));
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

bool VstCtrlEQ::isRestorable(const FAttributes& attributes)
{
    if (!isIntegerIn(attributes, "Bypass", 0, 1) || (attributes.hasAttribute("Band") && attributes.getListCount("Band") == 0))
        return false;
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    bool restorable = true;
    for (FAttributes* band = copy->getNextSubAttributes("Band"); band; band = copy->getNextSubAttributes("Band")) {
        restorable = restorable && isIntegerIn(*band, "Enable", 0, 1) && isIntegerIn(*band, "Type", 0, 7) &&
                     isFiniteIn(*band, "Gain") && isFiniteIn(*band, "Freq") && isFiniteIn(*band, "Q");
        band->release();
    }
    copy->release();
    return restorable;
}

bool VstCtrlEQ::readBinary(CmStreamContext& archive)
{
    FStreamer& in = archive.getStreamer();
    int32_t version = 0;
    int32_t blockSize = 0;
    if (!in.readInt32(version) || version > 1000 || !in.readInt32(blockSize))
        return false;
    const int64_t start = in.tell();
    const int64_t end = in.seek(0, FStreamer::kSeekEnd);
    if (start < 0 || end < start || in.seek(start, FStreamer::kSeekSet) != start || blockSize < 0 ||
        blockSize > end - start)
        return false;
    int32_t bands = 0;
    bool read = in.readInt32(bands);
    for (int32_t b = 0; read && b < std::min(bands, int32_t(kBandCount)); ++b) {
        int32_t code = 0;
        read = on_[size_t(b)]->readBinary(archive) && in.readInt32(code);
        if (read)
            type_[size_t(b)]->setInt(VSTEqPreset::typeIndexOfCode(code));
        read = read && gain_[size_t(b)]->readBinary(archive) && frequency_[size_t(b)]->readBinary(archive) &&
               q_[size_t(b)]->readBinary(archive);
        pushBand(b);
    }
    read = read && volume_->readBinary(archive) && bypass_->readBinary(archive);
    // What the reader does not know, at the block's end, is skipped.
    in.seek(start + blockSize, FStreamer::kSeekSet);
    setEngineParameter(float(bypass_->getInt()), kTagBypass);
    operator_->recalculateBands(-1);
    updateActive();
    return read && archive.getResult() == 0;
}

bool VstCtrlEQ::writeBinary(CmStreamContext& archive) const { return archive.getResult() == 0; }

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
    if (!store(*preset) || !preset->detachObjects()) {
        preset->release();
        return nullptr;
    }
    return preset;
}

bool VstCtrlEQ::applyPresetObject(CmObject* context, CmObject* object)
{
    IPtr<FAttributes> preset;
    if (object && object->isTypeOf("VSTEqPreset", true)) {
        preset = IPtr<FAttributes>::adopt(new FAttributes());
        object->store(*preset);
    } else if (object && object->isTypeOf("FAttributes", true)) {
        preset = static_cast<FAttributes*>(object);
    } else {
        return false;
    }
    // A preset file holds what its reader found: a value the bands cannot take would come in
    // clamped to an end or constrained to another type, another sound than the one stored. The
    // menu, which chose the preset before asking for it, then shows none chosen.
    if (!isRestorable(*preset)) {
        selectPresetQuietly(-1);
        return false;
    }
    const int32_t selection = preset_ ? preset_->getInt() : -1;
    preset->resetReadPositions();
    restore(*preset);
    selectPresetQuietly(selection);
    // A preset the user chose changes the settings kept with the project.
    markModified();
    return true;
}

namespace {

FUnknown* createLegacyPreset()
{
    return static_cast<CmObject*>(new VSTEqPreset());
}

OneTimeProcedure gConvertLegacyPresets(true, &VSTEqPreset::convertLegacyPresets, "VstCtrlEQPost", 100);

} // namespace

MetaClass VSTEqPreset::metaClass("VSTEqPreset", &createLegacyPreset, nullptr, &CmObject::metaClass);

int32_t VSTEqPreset::typeIndexOfCode(int64_t code)
{
    if (code == 1)
        return 0;
    return code == 2 || code == 3 ? 1 : 2;
}

bool VSTEqPreset::store(FAttributes& attributes) const
{
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
        auto* band = new FAttributes();
        band->setInt("Enable", enable[b]);
        band->setInt("Type", type[b]);
        band->setFloat("Gain", gain[b]);
        band->setFloat("Freq", frequency[b]);
        band->setFloat("Q", quality[b]);
        attributes.addSubAttributes("Band", band);
    }
    return true;
}

bool VSTEqPreset::restore(const FAttributes& attributes)
{
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    int32_t b = 0;
    for (FAttributes* band = copy->getNextSubAttributes("Band"); band; band = copy->getNextSubAttributes("Band")) {
        int64_t number = 0;
        if (b < VstCtrlEQ::kBandCount) {
            if (band->getInt64("Enable", number))
                enable[b] = number != 0 ? 1 : 0;
            if (band->getInt64("Type", number))
                type[b] = typeIndexOfCode(number);
            if (band->getInt64("Gain", number))
                gain[b] = VSTGainValue::decibelsOf(float(std::clamp<int64_t>(number, 0, 32767)) / 32767.0f);
            if (band->getInt64("Freq", number))
                frequency[b] = float(std::clamp<int64_t>(number, 0, INT32_MAX));
            if (band->getInt64("Q", number))
                quality[b] = VSTQValue::engineFormOf(float(std::clamp<int64_t>(number, 0, 32767)) / 32767.0f);
        }
        ++b;
        band->release();
    }
    copy->release();
    return true;
}

bool VSTEqPreset::convertLegacyPresets()
{
    FPresetPool* pool = FPresetPool::instance();
    if (!pool)
        return true;
    FPresetList* old = pool->getPresetList(u"VSTEqPreset", kPresetListInMemory, nullptr);
    const int32_t count = old->countPresets();
    if (count > 0) {
        FPresetList* converted = pool->getPresetList(u"VstEqPreset", kPresetListOwnFile, nullptr);
        auto device = IPtr<VstCtrlEQ>::adopt(new VstCtrlEQ());
        device->resetToDefaults();
        auto working = IPtr<FAttributes>::adopt(new FAttributes());
        for (int32_t i = 0; i < count; ++i) {
            CmObject* preset = old->getPresetObject(i);
            if (!preset)
                continue;
            working->removeAll();
            preset->store(*working);
            working->resetReadPositions();
            device->restore(*working);
            if (CmObject* made = device->createPresetObject(nullptr))
                converted->addPreset(made, old->getPresetName(i), true, -1);
        }
    }
    old->clear();
    return true;
}

} // namespace vorn
