// The SOLA description and preset.
#include "audio/stretch/solapreset.h"

#include "audio/stretch/solaalgorithm.h"
#include "base/classfactory.h"
#include "base/stringtable.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Registers the SOLA description and its preset with the class system and turns a preset's four
// numbers into a configured SolaAlgorithm. The description hands a SOLA preset's request on to
// that preset's createAlgorithm, which feeds the numbers through the algorithm's setters. The
// constructor from values and the preset's own setters hold the numbers to their ranges, whereas
// restore can leave them outside until an algorithm is made from them.
FUnknown* createDescription()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new SolaDescription));
}

FUnknown* createPreset()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new SolaPreset));
}

} // namespace

MetaClass SolaDescription::metaClass("SolaDescription", createDescription, nullptr, &CmObject::metaClass);
// The record carries another name than the class: objectOfClass asks for "SolaPreset", while
// archives go by this record, so renaming it would cut off presets already stored.
MetaClass SolaPreset::metaClass("TrvdAlgoDescription", createPreset, nullptr, &AudioAlgorithmPreset::metaClass);

const char16_t* SolaDescription::getName()
{
    return StringTable::instance().getString("SOLA");
}

const char16_t* SolaDescription::getVendor()
{
    return StringTable::instance().getString("Vorn");
}

const char16_t* SolaDescription::getVersion()
{
    return StringTable::instance().getString("2.0");
}

bool SolaDescription::hasCapability(int32_t capability)
{
    return capability == 1 || capability == 2 || capability == 3 || capability == 5 || capability == 7;
}

bool SolaDescription::getRange(int32_t capability, double* min, double* max)
{
    if (capability != kCapabilityTimeStretch && capability != kCapabilityPitchShift)
        return false;
    if (min)
        *min = 0.001;
    if (max)
        *max = 1000.0;
    return true;
}

IAudioAlgorithm* SolaDescription::createAlgorithm(FUnknown* preset)
{
    // A missing preset gives an algorithm with default settings; a preset of another class gives
    // null instead of silently falling back to those defaults.
    if (!preset)
        return new (std::nothrow) SolaAlgorithm;
    auto* sola = static_cast<SolaPreset*>(objectOfClass(preset, "SolaPreset"));
    return sola ? sola->createAlgorithm() : nullptr;
}

SolaPreset::SolaPreset(int32_t grainSize, double overlap, double variance, int32_t precision)
    : precision(std::clamp(precision, 1, 30)),
      grainSize(std::clamp(grainSize, 444, 15000)),
      overlap(std::clamp(overlap, 0.0, 0.5)),
      variance(std::clamp(variance, 0.0, 1.0))
{
}

// The base part and the description start fresh. The four numbers are taken over unclamped, so
// that a copy of a restored preset equals it even where a number lies out of range.
SolaPreset::SolaPreset(const SolaPreset& other)
    : AudioAlgorithmPreset(), precision(other.precision), grainSize(other.grainSize), overlap(other.overlap),
      variance(other.variance)
{
}

bool SolaPreset::setGrainSize(int32_t value)
{
    grainSize = value > 443 ? std::min(value, 15000) : 444;
    return true;
}

bool SolaPreset::setPrecision(int32_t value)
{
    precision = std::clamp(value, 1, 30);
    return true;
}

bool SolaPreset::setOverlap(double value)
{
    overlap = std::clamp(value, 0.0, 0.5);
    return true;
}

bool SolaPreset::setVariance(double value)
{
    variance = std::clamp(value, 0.0, 1.0);
    return true;
}

IAudioAlgorithm* SolaPreset::createAlgorithm()
{
    auto* algorithm = new (std::nothrow) SolaAlgorithm;
    if (!algorithm)
        return nullptr;
    // The setters refuse once an input is attached; a new algorithm has none, so their answers
    // need no check here.
    algorithm->setGrainSize(grainSize);
    algorithm->setVariance(variance);
    algorithm->setOverlap(overlap);
    algorithm->setPrecision(precision);
    return algorithm;
}

bool SolaPreset::isEqual(FUnknown* other)
{
    auto* preset = static_cast<SolaPreset*>(objectOfClass(other, "SolaPreset"));
    return preset && preset->precision == precision && preset->grainSize == grainSize &&
           preset->overlap == overlap && preset->variance == variance;
}

bool SolaPreset::store(FAttributes& attributes) const
{
    attributes.setInt("precision", precision);
    // Halved in whole numbers and doubled again by restore: 3480 is stored as 1740 and comes back
    // as 3480, and an odd 3481 comes back as 3480 too.
    attributes.setInt("grainSize", grainSize / 2);
    attributes.setFloat("overlap", overlap);
    attributes.setFloat("variance", variance);
    return true;
}

bool SolaPreset::restore(const FAttributes& attributes)
{
    // The numbers of a damaged preset can be any 64-bit ones: each is taken as far as its 32-bit
    // field reaches (the half grain doubled), so that none overflows or wraps round.
    constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
    precision = int32_t(std::clamp<int64_t>(attributes.getIntValue("precision"), kLowest, kHighest));
    // The clamp has to come before the doubling: the upper bound 1073741823 doubles to 2147483646,
    // which still fits the 32-bit field.
    grainSize = int32_t(2 * std::clamp<int64_t>(attributes.getIntValue("grainSize"), kLowest / 2, kHighest / 2));
    // A number that is no finite one keeps the value the preset had: no clamp can hold it.
    const double storedOverlap = attributes.getDoubleValue("overlap");
    const double storedVariance = attributes.getDoubleValue("variance");
    if (std::isfinite(storedOverlap))
        overlap = storedOverlap;
    if (std::isfinite(storedVariance))
        variance = storedVariance;
    return true;
}

} // namespace vorn
