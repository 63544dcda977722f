// The Soloist description and preset.
#include "audio/stretch/soloistpreset.h"

#include "audio/stretch/soloistalgorithm.h"
#include "base/classfactory.h"
#include "base/stringtable.h"
#include "collect/fattributes.h"

#include <new>

namespace vorn::Tarvolund::AudioAlgorithm {

namespace {

// Registers the description and preset classes and turns a preset into an algorithm. The
// description checks the class of the object it is given and hands over to that preset, which
// builds the algorithm and passes on its tape style. The preset in turn answers capability
// questions through the description it holds, narrowed by the same flag.
FUnknown* createDescription()
{
    // The casts name one path to FUnknown, through CmObject and its FObject base.
    return static_cast<FObject*>(static_cast<CmObject*>(new SoloistDescription));
}

FUnknown* createPreset()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new SoloistPreset));
}

} // namespace

MetaClass SoloistDescription::metaClass("SoloistDescription", createDescription, nullptr, &CmObject::metaClass);
// The record name is not the type name: the class checks below ask for "SoloistPreset".
MetaClass SoloistPreset::metaClass("SoloistAlgoDescription", createPreset, nullptr, &AudioAlgorithmPreset::metaClass);

const char16_t* SoloistDescription::getName()
{
    return StringTable::instance().getString("ZPlane");
}

const char16_t* SoloistDescription::getVendor()
{
    return StringTable::instance().getString("ZPlane GmbH");
}

const char16_t* SoloistDescription::getVersion()
{
    return StringTable::instance().getString("2.0");
}

bool SoloistDescription::hasCapability(int32_t capability)
{
    switch (capability) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
        return true;
    default:
        return false;
    }
}

bool SoloistDescription::getRange(int32_t capability, double* min, double* max)
{
    if (capability != kCapabilityTimeStretch && capability != kCapabilityPitchShift)
        return false;
    if (min)
        *min = 0.001;
    if (max)
        *max = 1000.0;
    return true;
}

IAudioAlgorithm* SoloistDescription::createAlgorithm(FUnknown* preset)
{
    // Without a preset the algorithm keeps its default, tape style off.
    if (!preset)
        return new (std::nothrow) SoloistAlgorithm;
    // An object of another class gives null, not a default algorithm.
    auto* soloist = static_cast<SoloistPreset*>(objectOfClass(preset, "SoloistPreset"));
    return soloist ? soloist->createAlgorithm() : nullptr;
}

bool SoloistPreset::hasCapability(int32_t capability)
{
    // With tape style, 7 is refused here while 10 still reaches the description and is granted.
    if (tapeStyle && (capability == 7 || capability == 8 || capability == 9))
        return false;
    return description.hasCapability(capability);
}

IAudioAlgorithm* SoloistPreset::createAlgorithm()
{
    auto* algorithm = new (std::nothrow) SoloistAlgorithm;
    if (algorithm)
        algorithm->setTapeStyle(tapeStyle);
    return algorithm;
}

bool SoloistPreset::isEqual(FUnknown* other)
{
    auto* preset = static_cast<SoloistPreset*>(objectOfClass(other, "SoloistPreset"));
    return preset && preset->tapeStyle == tapeStyle;
}

bool SoloistPreset::store(FAttributes& attributes) const
{
    return attributes.setInt("tapeStyle", tapeStyle ? 1 : 0);
}

bool SoloistPreset::restore(const FAttributes& attributes)
{
    tapeStyle = attributes.getIntValue("tapeStyle") == 1;
    return true;
}

} // namespace vorn::Tarvolund::AudioAlgorithm
