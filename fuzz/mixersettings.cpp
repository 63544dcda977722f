// Fuzz harness of mixer settings files: the file loaded into a mixer of two audio channels and
// a stereo output, as the mixer's "Load" does; and the same bytes as the binary mixer archive of
// an older project, read by a mixer with a stereo input, output and effect return as a
// project's device states hand it over.
#include "fuzzinput.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "storage/cmobjectarchive.h"
#include "vstmixer/vstmixerdevice.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("vorn-fuzz-mixer-" + std::to_string(getpid()) + ".vmx")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    String message;
    mixer->loadMixerSettings(ConstString(path.c_str()), false, message);
    mixer->release();
    std::filesystem::remove(path);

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
    return 0;
}
