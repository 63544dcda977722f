// SoloistDescription, what the framework knows of the Soloist algorithm, and SoloistPreset, its
// one stored setting: tape style.
#pragma once

#include "audio/algorithms/audioalgorithmpreset.h"

namespace vorn::Tarvolund::AudioAlgorithm {

class SoloistDescription : public AudioAlgorithmDescription
{
public:
    VORN_DECLARE_CMCLASS(SoloistDescription, AudioAlgorithmDescription)

    SoloistDescription() = default;
    ~SoloistDescription() override = default;

    CmObject* clone() const override { return new SoloistDescription; }

    const char16_t* getName() override;
    const char16_t* getVendor() override;
    const char16_t* getVersion() override;
    // Capabilities 1, 2, 3, 5, 7, 8, 9 and 10.
    bool hasCapability(int32_t capability) override;
    bool getRange(int32_t capability, double* min, double* max) override;
    IAudioAlgorithm* createAlgorithm(FUnknown* preset) override;
};

// Archived under the class record "SoloistAlgoDescription".
class SoloistPreset : public AudioAlgorithmPreset
{
public:
    VORN_DECLARE_TYPE(SoloistPreset, AudioAlgorithmPreset)
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    explicit SoloistPreset(bool tapeStyle = false) : tapeStyle(tapeStyle) {}
    SoloistPreset(const SoloistPreset& other) : AudioAlgorithmPreset(), tapeStyle(other.tapeStyle) {}
    ~SoloistPreset() override = default;
    CmObject* clone() const override { return new SoloistPreset(*this); }

    IAudioAlgorithmDescription* getDescription() override { return &description; }
    // With tape style, capabilities 7, 8 and 9 are not offered.
    bool hasCapability(int32_t capability) override;
    IAudioAlgorithm* createAlgorithm() override;
    using CmObject::isEqual;
    bool isEqual(FUnknown* other) override;
    // "tapeStyle" as 1 or 0; restore sets it only for a stored 1.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    bool isTapeStyle() const { return tapeStyle; }
    void setTapeStyle(bool value) { tapeStyle = value; }

private:
    // Held as a member: destroyed with the preset, never released on its own.
    SoloistDescription description;
    bool tapeStyle;
};

} // namespace vorn::Tarvolund::AudioAlgorithm
