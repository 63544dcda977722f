// Fuzz harness of the audio memory stream's stored forms: the first byte chooses the binary
// record of an object archive or the attribute set (in its binary form) that restore reads;
// a stream read whole is then played through and stored again.
#include "fuzzinput.h"
#include "audio/streams/audiomemorystream.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "storage/cmobjectarchive.h"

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
    return 0;
}
