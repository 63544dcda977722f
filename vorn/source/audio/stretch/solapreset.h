// SolaDescription, what the framework knows of the SOLA stretcher, and SolaPreset, a named set of
// its parameters stored as an attribute set.
#pragma once

#include "audio/algorithms/audioalgorithmpreset.h"

namespace vorn {

class SolaDescription : public AudioAlgorithmDescription
{
public:
    VORN_DECLARE_CMCLASS(SolaDescription, AudioAlgorithmDescription)

    SolaDescription() = default;
    ~SolaDescription() override = default;

    CmObject* clone() const override { return new SolaDescription; }

    const char16_t* getName() override;
    const char16_t* getVendor() override;
    const char16_t* getVersion() override;
    // Capabilities 1, 2, 3, 5 and 7.
    bool hasCapability(int32_t capability) override;
    // 0.001 ... 1000 for the stretch and pitch factors.
    bool getRange(int32_t capability, double* min, double* max) override;
    IAudioAlgorithm* createAlgorithm(FUnknown* preset) override;
};

// Grain size 444 ... 15000, overlap 0 ... 0.5, variance 0 ... 1, precision 1 ... 30. Archived
// under the class record "TrvdAlgoDescription". The stored grain size holds half the grain.
class SolaPreset : public AudioAlgorithmPreset
{
public:
    VORN_DECLARE_TYPE(SolaPreset, AudioAlgorithmPreset)
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    SolaPreset(int32_t grainSize = 3480, double overlap = 0.2, double variance = 1.0, int32_t precision = 3);
    SolaPreset(const SolaPreset& other);
    ~SolaPreset() override = default;
    CmObject* clone() const override { return new SolaPreset(*this); }

    bool setGrainSize(int32_t value);
    bool setPrecision(int32_t value);
    bool setOverlap(double value);
    bool setVariance(double value);
    int32_t getGrainSize() const { return grainSize; }
    int32_t getPrecision() const { return precision; }
    double getOverlap() const { return overlap; }
    double getVariance() const { return variance; }

    IAudioAlgorithmDescription* getDescription() override { return &description; }
    IAudioAlgorithm* createAlgorithm() override;
    using CmObject::isEqual;
    bool isEqual(FUnknown* other) override;
    // "precision", "grainSize" (half the grain), "overlap" and "variance".
    bool store(FAttributes& attributes) const override;
    // Missing keys read as 0; nothing is clamped here (the algorithm's setters clamp). An overlap
    // or variance that is not a finite number keeps the preset's value.
    bool restore(const FAttributes& attributes) override;

private:
    // Held as a member: destroyed with the preset, never released on its own.
    SolaDescription description;
    int32_t precision;
    int32_t grainSize;
    double overlap;
    double variance;
};

} // namespace vorn
