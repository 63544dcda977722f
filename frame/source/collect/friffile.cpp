// RIFF-style chunk headers: writing with size patching, reading with size checks.
#include "collect/friffile.h"

#include "collect/fstream.h"

#include <cstdint>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Writes nested chunk headers with provisional sizes, patches the real sizes once the data is
// written, and reads such headers back with their sizes checked against the stream. Writing runs
// from beginForm through nested begin and end calls to endForm. A successful begin pushes its
// start onto open_; the matching end pops it and seeks back to fill in the size. Chunks and lists
// share this path and are told apart by header length alone.
constexpr int64_t kRiffHeaderBytes = 12;
constexpr int64_t kChunkHeaderBytes = 8;
constexpr int64_t kListHeaderBytes = 12;
constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

} // namespace

bool FRiffFile::beginForm(int32_t form, int32_t size)
{
    open_.clear();
    stream_.rewind();
    return stream_.writeInt32(kRiffIdentifier) && stream_.writeInt32(size) && stream_.writeInt32(form);
}

bool FRiffFile::endForm()
{
    const int64_t length = stream_.tell();
    if (length < kRiffHeaderBytes || length - kRiffHeaderBytes > kMaxSize)
        return false;
    stream_.rewind();
    // Offset 4 skips the identifier and lands on the size word.
    if (stream_.seek(4, FStreamer::kSeekSet) != 4)
        return false;
    // At a position of 112 the size stored is 100, the bytes behind the 12-byte header.
    const bool written = stream_.writeInt32(int32_t(length - kRiffHeaderBytes));
    return stream_.seek(length, FStreamer::kSeekSet) == length && written;
}

bool FRiffFile::beginChunk(int32_t identifier, int32_t size) { return beginSection(identifier, size, nullptr); }

bool FRiffFile::endChunk() { return endSection(int32_t(kChunkHeaderBytes)); }

bool FRiffFile::beginList(int32_t identifier, int32_t type, int32_t size)
{
    return beginSection(identifier, size, &type);
}

bool FRiffFile::endList() { return endSection(int32_t(kListHeaderBytes)); }

bool FRiffFile::beginSection(int32_t identifier, int32_t size, const int32_t* type)
{
    const int64_t start = stream_.tell();
    if (start < 0)
        return false;
    if (!stream_.writeInt32(identifier) || !stream_.writeInt32(size) || (type && !stream_.writeInt32(*type)))
        return false;
    // The header is already in the stream here; without a record the section could not be closed,
    // so the caller must see a failure.
    try {
        open_.push_back({start, int32_t(type ? kListHeaderBytes : kChunkHeaderBytes)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool FRiffFile::endSection(int32_t headerBytes)
{
    // An end of the wrong kind returns before the pop, so the innermost section stays open for its
    // own end call.
    if (open_.empty() || open_.back().headerBytes != headerBytes)
        return false;
    const OpenChunk chunk = open_.back();
    open_.pop_back();
    const int64_t end = stream_.tell();
    // A chunk begun at 12 and ended at 30 has 30 - 12 - 8 = 10 bytes of data; a list with the same
    // start and data ends at 34.
    const int64_t size = end - chunk.start - chunk.headerBytes;
    if (size < 0 || size > kMaxSize)
        return false;
    if (stream_.seek(chunk.start + 4, FStreamer::kSeekSet) != chunk.start + 4)
        return false;
    const bool written = stream_.writeInt32(int32_t(size));
    // The seek stands first in the condition so that the position returns to the end even after a
    // failed write.
    return stream_.seek(end, FStreamer::kSeekSet) == end && written;
}

bool FRiffFile::readForm(int32_t& form, int32_t& size)
{
    form = 0;
    size = 0;
    stream_.rewind();
    int32_t identifier = 0;
    int32_t readSize = 0;
    int32_t readForm = 0;
    if (!stream_.readInt32(identifier) || identifier != kRiffIdentifier || !stream_.readInt32(readSize)
        || !stream_.readInt32(readForm))
        return false;
    const int64_t length = streamLength();
    if (length < kRiffHeaderBytes || readSize < 0 || readSize > length - kRiffHeaderBytes)
        return false;
    form = readForm;
    size = readSize;
    return true;
}

bool FRiffFile::readChunkHeader(int32_t& identifier, int32_t& size)
{
    identifier = 0;
    size = 0;
    int32_t readIdentifier = 0;
    int32_t readSize = 0;
    if (!stream_.readInt32(readIdentifier) || !stream_.readInt32(readSize))
        return false;
    const int64_t position = stream_.tell();
    const int64_t length = streamLength();
    // Behind a header ending at 20 in a stream of 100 bytes, the largest size accepted is 80.
    // Comparing with the difference avoids adding an unchecked size to the position.
    if (position < 0 || length < position || readSize < 0 || readSize > length - position)
        return false;
    identifier = readIdentifier;
    size = readSize;
    return true;
}

int64_t FRiffFile::seek(int64_t offset, int32_t mode) { return stream_.seek(offset, mode); }

int64_t FRiffFile::streamLength()
{
    const int64_t here = stream_.tell();
    const int64_t end = stream_.seek(0, FStreamer::kSeekEnd);
    // A position that cannot be restored counts as failure; the -1 makes both header readers
    // answer false.
    if (stream_.seek(here, FStreamer::kSeekSet) != here)
        return -1;
    return end;
}

} // namespace vorn
