// Fuzz harness of the audio memory stream's stored forms: the first byte chooses the binary
// record of an object archive or the attribute set (in its binary form) that restore reads;
// a stream read whole is then played through and stored again, and read through an accessor
// that converts it to another rate, with a seek, as clusters, frozen channels and the click read,
// whatever its channel count (the conversion's memory stays bounded).
#include "fuzzinput.h"
#include "audio/streams/audiomemorystream.h"
#include "audiofile/audioaccessor.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "storage/cmobjectarchive.h"

#include <cmath>
#include <vector>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool fromAttributes = (data[0] & 1) != 0;
    IPtr<FMemoryStream> stream = fuzz::streamOf(data + 1, size - 1);
    auto audio = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    bool read = false;
    if (fromAttributes) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesBinaryArchive reader(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        read = reader.readAttributes(*set) && audio->restore(*set);
    } else {
        CmObjectArchive reader(*stream, false);
        read = audio->readBinary(reader);
    }
    if (!read)
        return 0;
    // Reads are never short, so the block holds 64 whole frames.
    const int32_t frameSize = audio->getFrameSize();
    if (frameSize > 0 && frameSize <= 65536) {
        std::vector<uint8_t> block(size_t(64) * size_t(frameSize));
        audio->setPosition(0);
        for (int64_t at = 0; at < audio->getFrameCount() && at < 4096; at += 64)
            audio->read(64, block.data());
    }
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    audio->writeBinary(writer);

    // Only a stream with a finite rate is converted; another is read as stored, as above.
    const float rate = audio->getSampleRate();
    const int32_t channels = audio->getChannelCount();
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(audio, 1));
    if (std::isfinite(rate) && rate > 0.0f && accessor->isOpen() && channels > 0) {
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        accessor->setSampleRate(rate < 24000.0f ? 48000.0f : 22050.0f);
        std::vector<float> converted(size_t(64) * size_t(channels));
        int64_t delivered = 0;
        for (int32_t got = 0; delivered < 4096 && (got = accessor->read(64, converted.data())) > 0;)
            delivered += got;
        // Converted reads end at the length the accessor counts at that rate.
        if (delivered > accessor->getLength())
            std::abort();
        if (accessor->seek(accessor->getLength() / 2) >= 0)
            accessor->read(64, converted.data());
    }
    return 0;
}
