// Fuzz harness of mixer settings files: the file loaded into a mixer of two audio channels and
// a stereo output, as the mixer's "Load" does; and the same bytes as the binary mixer archive of
// an older project, read by a mixer with a stereo input, output and effect return as a
// project's device states hand it over; and the same bytes as the binary attribute set of a
// project's mixer state, restored as a project's load does, a damaged channel value left out.
#include "fuzzinput.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "storage/cmobjectarchive.h"
#include "vstmixer/vstmixerdevice.h"

#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz::processFolder() + "/mixer.vmx";
    fuzz::writeFile(path, data, size);
    auto* mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    String message;
    mixer->loadMixerSettings(ConstString(path.c_str()), false, message);
    mixer->release();

    auto* legacy = new VSTMixerDevice();
    legacy->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    legacy->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    legacy->createChannel(nullptr, kChannelFx);
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    stream->setByteOrder(FStreamer::kBigEndian);
    {
        CmObjectArchive archive(*stream, false);
        legacy->readBinary(archive);
    }
    legacy->release();

    auto* restored = new VSTMixerDevice();
    restored->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    restored->createChannel(nullptr, kChannelAudio);
    IPtr<FMemoryStream> state = fuzz::streamOf(data, size);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesBinaryArchive reader(*state, FAttributesBinaryArchive::kStandalone, nullptr);
    if (reader.readAttributes(*set))
        restored->restore(*set);
    restored->release();
    return 0;
}
