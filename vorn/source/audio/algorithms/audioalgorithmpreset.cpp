// The description and preset interfaces and the preset base.
#include "audio/algorithms/audioalgorithmpreset.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

namespace vorn {

// Gives descriptions and presets their common behaviour: answering their interface, comparing
// kinds by class name and archiving. A preset is saved by filling a temporary attribute tree
// through store and writing that tree; loading reads the tree and hands it to restore. Questions
// about capabilities and ranges pass from the preset to its description.
const FUID& IAudioAlgorithmDescription::iid()
{
    static const FUID id = FUID::fromInts(0x21654DFF, 0x73494047, 0xB7E4D125, 0x5A9589CD);
    return id;
}

const FUID& IAudioAlgorithmPreset::iid()
{
    static const FUID id = FUID::fromInts(0x39BF70AA, 0xD2C94CF0, 0x8AB3EA19, 0xE9A680D2);
    return id;
}

MetaClass AudioAlgorithmPreset::metaClass("AudioAlgorithmPreset", nullptr, nullptr, &CmObject::metaClass);

CmObject* objectOfClass(FUnknown* unknown, const char* className)
{
    CmObject* object = toCmObject(unknown);
    return object && object->isTypeOf(className, true) ? object : nullptr;
}

tresult AudioAlgorithmDescription::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioAlgorithmDescription>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// The test runs one way: a base description accepts one of a derived class, but the derived one
// does not accept the base.
bool AudioAlgorithmDescription::isSameKind(FUnknown* other)
{
    return objectOfClass(other, className()) != nullptr;
}

tresult AudioAlgorithmPreset::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioAlgorithmPreset>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool AudioAlgorithmPreset::readBinary(CmStreamContext& archive)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    // restore runs only after the whole tree was read, so a failed read leaves the preset's
    // parameters alone.
    return attributes->readBinary(archive) && restore(*attributes);
}

bool AudioAlgorithmPreset::writeBinary(CmStreamContext& archive) const
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    // When store fails, nothing is written to the archive.
    return store(*attributes) && attributes->writeBinary(archive);
}

bool AudioAlgorithmPreset::hasCapability(int32_t capability)
{
    IAudioAlgorithmDescription* description = getDescription();
    return description && description->hasCapability(capability);
}

bool AudioAlgorithmPreset::getRange(int32_t capability, double* min, double* max)
{
    IAudioAlgorithmDescription* description = getDescription();
    // Without a description the answer is false, and min and max keep their values.
    return description && description->getRange(capability, min, max);
}

} // namespace vorn
