// Fuzz harness of the audio file headers: the bytes are read as a Wave, an AIFF and a Wave64 file;
// a header read is played through to the end of its data, and its format (rate included, with
// the broadcast values a Wave header carries), written again, must read back the same. The
// content detection of the file types looks at the same bytes first.
#include "fuzzinput.h"
#include "audiofile/aifffilehandler.h"
#include "audiofile/audiofiletypes.h"
#include "audiofile/wave64filehandler.h"
#include "audiofile/wavefilehandler.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace vorn;

namespace {

enum class Kind
{
    kWave,
    kAiff,
    kWave64,
};

std::unique_ptr<AudioFileHandler> handlerOf(Kind kind, AudioFileFormat& format)
{
    if (kind == Kind::kWave)
        return std::make_unique<WaveFileHandler>(format);
    if (kind == Kind::kWave64)
        return std::make_unique<Wave64FileHandler>(format);
    return std::make_unique<AIFFFileHandler>(format);
}

void readThrough(FMemoryStream& stream, const AudioFileHandler& handler)
{
    const AudioFileFormat& format = handler.getFormat();
    AudioFileReader reader(&stream, handler.getDataOffset(), format);
    std::vector<uint8_t> block(size_t(64) * size_t(format.getFrameSize()));
    int64_t total = 0;
    for (int32_t got = 0; (got = reader.read(64, block.data())) > 0;)
        total += got;
    // Every frame announced lies inside the input, so all of them are read.
    if (total != format.frames)
        std::abort();
}

void writeAgain(Kind kind, const AudioFileFormat& read)
{
    AudioFileFormat format = read;
    std::unique_ptr<AudioFileHandler> writer = handlerOf(kind, format);
    if (!writer->canWrite())
        return;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!writer->writeHeader(*out) || !writer->finishHeader(*out, 0))
        std::abort();
    AudioFileFormat again;
    std::unique_ptr<AudioFileHandler> reader = handlerOf(kind, again);
    if (!reader->parseHeader(*out) || again.channels != read.channels || again.sampleRate != read.sampleRate ||
        again.sampleFormat != read.sampleFormat || again.sampleSize != read.sampleSize ||
        again.byteOrder != read.byteOrder || again.frames != 0)
        std::abort();
    // Only Wave headers are written with broadcast values: those read.
    const std::optional<BroadcastInfo> written = kind == Kind::kWave ? read.broadcast : std::nullopt;
    if (again.broadcast != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioFileTypes::detect(data, int32_t(std::min<size_t>(size, size_t(std::numeric_limits<int32_t>::max()))));
    for (Kind kind : {Kind::kWave, Kind::kAiff, Kind::kWave64}) {
        IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
        AudioFileFormat format;
        std::unique_ptr<AudioFileHandler> handler = handlerOf(kind, format);
        if (!handler->parseHeader(*stream))
            continue;
        readThrough(*stream, *handler);
        writeAgain(kind, format);
    }
    return 0;
}
