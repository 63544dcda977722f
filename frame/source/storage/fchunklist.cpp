// The chunk list: best-fit reuse of free chunks, freeing, merging, moving and truncating.
#include "storage/fchunklist.h"

#include "collect/fmemorystream.h"
#include "collect/fstream.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

bool writeAll(FStream& stream, const void* bytes, int64_t n) { return stream.writeRaw(bytes, n) == n; }

bool writeSizeBytes(FStream& stream, uint64_t size, int32_t width, bool bigEndian)
{
    uint8_t bytes[8];
    for (int32_t i = 0; i < width; ++i) {
        const int32_t shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes[i] = static_cast<uint8_t>(size >> shift);
    }
    return writeAll(stream, bytes, width);
}

} // namespace

WaveChunkID::WaveChunkID(const char* id)
{
    std::memset(id_, ' ', 4);
    for (int i = 0; i < 4 && id && id[i]; ++i)
        id_[i] = id[i];
}

bool WaveChunkID::isEqual(const IChunkHeader& other) const
{
    const auto* same = dynamic_cast<const WaveChunkID*>(&other);
    return same && same->bigEndian() == bigEndian() && std::memcmp(same->id_, id_, 4) == 0;
}

bool AiffChunkID::isEqual(const IChunkHeader& other) const { return WaveChunkID::isEqual(other); }

bool WaveChunkID::writeId(FStream& stream) const { return writeAll(stream, id_, 4); }

bool WaveChunkID::writeSize(FStream& stream, int64_t size) const
{
    if (size < 0 || size > 0xFFFFFFFFll)
        return false;
    return writeSizeBytes(stream, static_cast<uint64_t>(size), 4, bigEndian());
}

AUID::AUID(const uint8_t (&bytes)[16]) { std::memcpy(bytes_, bytes, 16); }

bool AUID::isEqual(const IChunkHeader& other) const
{
    const auto* same = dynamic_cast<const AUID*>(&other);
    return same && std::memcmp(same->bytes_, bytes_, 16) == 0;
}

bool AUID::writeId(FStream& stream) const { return writeAll(stream, bytes_, 16); }

bool AUID::writeSize(FStream& stream, int64_t size) const
{
    return size >= 0 && writeSizeBytes(stream, static_cast<uint64_t>(size), 8, false);
}

ChunkList::ChunkList(const IChunkHeader& freeId, uint16_t alignment)
    : freeId_(freeId), alignment_(alignment < 1 ? 1 : alignment)
{
}

FChunkInfo* ChunkList::add(const IChunkHeader& header, int64_t offset, int64_t size)
{
    chunks_.push_back(IPtr<FChunkInfo>::adopt(new FChunkInfo(&header, offset, size)));
    return chunks_.back();
}

FChunkInfo* ChunkList::find(const IChunkHeader& header) const
{
    for (const IPtr<FChunkInfo>& chunk : chunks_) {
        if (chunk->id->isEqual(header))
            return chunk;
    }
    return nullptr;
}

FChunkInfo* ChunkList::at(int32_t index) const
{
    return index >= 0 && index < count() ? chunks_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t ChunkList::headerSize() const { return freeId_.idSize() + freeId_.sizeFieldSize(); }

int64_t ChunkList::dataSize(const FChunkInfo& chunk) const
{
    int64_t n = chunk.size;
    if (chunk.id->sizeIncludesHeader())
        n -= headerSize();
    // A size field below the header of its kind is damage: no data.
    return n < 0 ? 0 : n;
}

int64_t ChunkList::dataEnd(const FChunkInfo& chunk) const { return chunk.offset + headerSize() + dataSize(chunk); }

int64_t ChunkList::alignedEnd(const FChunkInfo& chunk) const
{
    const int64_t end = dataEnd(chunk);
    const int64_t rest = end % alignment_;
    return rest == 0 ? end : end + alignment_ - rest;
}

int64_t ChunkList::capacity(const FChunkInfo& chunk) const { return alignedEnd(chunk) - chunk.offset - headerSize(); }

bool ChunkList::isFree(const FChunkInfo& chunk) const { return chunk.id->isEqual(freeId_); }

int64_t ChunkList::sizeFieldFor(const IChunkHeader& id, int64_t dataSize) const
{
    return id.sizeIncludesHeader() ? dataSize + headerSize() : dataSize;
}

bool ChunkList::seekTo(FStream& stream, int64_t position)
{
    return position >= 0 && stream.seek(position, FStreamer::kSeekSet) == position;
}

bool ChunkList::fill(FStream& stream, uint8_t value, int64_t n)
{
    uint8_t bytes[1024];
    std::memset(bytes, value, sizeof(bytes));
    while (n > 0) {
        const int64_t piece = n < static_cast<int64_t>(sizeof(bytes)) ? n : static_cast<int64_t>(sizeof(bytes));
        if (!writeAll(stream, bytes, piece))
            return false;
        n -= piece;
    }
    return true;
}

bool ChunkList::pad(FStream& stream) const
{
    const int64_t position = stream.tell();
    if (position < 0)
        return false;
    const int64_t rest = position % alignment_;
    return rest == 0 || fill(stream, 0, alignment_ - rest);
}

bool ChunkList::writeSizeField(FStream& stream, int64_t offset, const IChunkHeader& id, int64_t dataSize) const
{
    return seekTo(stream, offset + id.idSize()) && id.writeSize(stream, sizeFieldFor(id, dataSize));
}

// The size field goes first and the id last: until the id is written the chunk keeps its old
// kind, so a failure in between leaves a chunk chain that still reads.
bool ChunkList::writeHeader(FStream& stream, int64_t offset, const IChunkHeader& id, int64_t dataSize) const
{
    return writeSizeField(stream, offset, id, dataSize) && seekTo(stream, offset) && id.writeId(stream);
}

FChunkInfo* ChunkList::writeChunk(FStream& stream, const IChunkHeader& header, FMemoryStream& data)
{
    const int64_t n = data.getSize();
    const int32_t h = headerSize();

    size_t best = chunks_.size();
    for (size_t i = 0; i < chunks_.size(); ++i) {
        const FChunkInfo& chunk = *chunks_[i];
        if (isFree(chunk) && capacity(chunk) >= n && (best == chunks_.size() || capacity(chunk) < capacity(*chunks_[best])))
            best = i;
    }

    if (best < chunks_.size()) {
        FChunkInfo& found = *chunks_[best];
        const int64_t end = alignedEnd(found);
        // A chunk kept whole keeps its size, unless the data reaches into its pad bytes: then
        // the size must cover all the data, which ends within the same aligned end.
        const int64_t keptSize = std::max(dataSize(found), n);
        if (!seekTo(stream, found.offset + h) || !writeAll(stream, data.getData(), n) || !pad(stream))
            return nullptr;
        const int64_t position = stream.tell();
        if (position < 0)
            return nullptr;
        if (end - position < h) {
            // Too little is left for a free chunk: it stays inside this one as zero bytes.
            if (!fill(stream, 0, end - position) || !writeHeader(stream, found.offset, header, keptSize))
                return nullptr;
            found.id = &header;
            found.size = sizeFieldFor(header, keptSize);
            return &found;
        }
        // The free rest is written before the chunk shrinks, so the chain reads at every step.
        const int64_t restSize = end - position - h;
        if (!writeSizeField(stream, position, freeId_, restSize) || !seekTo(stream, position) || !freeId_.writeId(stream) ||
            !seekTo(stream, position + h) || !fill(stream, ' ', restSize))
            return nullptr;
        if (!writeHeader(stream, found.offset, header, n))
            return nullptr;
        found.id = &header;
        found.size = sizeFieldFor(header, n);
        auto rest = IPtr<FChunkInfo>::adopt(new FChunkInfo(&freeId_, position, sizeFieldFor(freeId_, restSize)));
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(best) + 1, rest);
        return &found;
    }

    const bool reuseLast = !chunks_.empty() && isFree(*chunks_.back());
    int64_t offset = 0;
    if (reuseLast) {
        offset = chunks_.back()->offset;
    } else {
        const int64_t start = chunks_.empty() ? stream.seek(0, FStreamer::kSeekEnd) : dataEnd(*chunks_.back());
        if (!seekTo(stream, start) || !pad(stream))
            return nullptr;
        offset = stream.tell();
        if (offset < 0)
            return nullptr;
    }
    if (!seekTo(stream, offset + h) || !writeAll(stream, data.getData(), n) || !pad(stream) ||
        !writeHeader(stream, offset, header, n))
        return nullptr;
    if (reuseLast) {
        chunks_.back()->id = &header;
        chunks_.back()->size = sizeFieldFor(header, n);
        return chunks_.back();
    }
    chunks_.push_back(IPtr<FChunkInfo>::adopt(new FChunkInfo(&header, offset, sizeFieldFor(header, n))));
    return chunks_.back();
}

bool ChunkList::freeChunks(FStream& stream, const IChunkHeader& header)
{
    bool allDone = true;
    for (IPtr<FChunkInfo>& chunk : chunks_) {
        if (!chunk->id->isEqual(header))
            continue;
        const int64_t n = dataSize(*chunk);
        // The id written first frees the chunk; its content no longer matters after that.
        if (!writeHeader(stream, chunk->offset, freeId_, n)) {
            allDone = false;
            continue;
        }
        chunk->id = &freeId_;
        chunk->size = sizeFieldFor(freeId_, n);
        if (!seekTo(stream, chunk->offset + headerSize()) || !fill(stream, ' ', n))
            allDone = false;
    }
    return allDone;
}

// 1 when something merged, 0 when nothing did, -1 on failure.
int32_t ChunkList::mergeOnce(FStream& stream)
{
    const int32_t h = headerSize();
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) {
        FChunkInfo& first = *chunks_[i];
        FChunkInfo& second = *chunks_[i + 1];
        if (!isFree(first) || !isFree(second) || second.offset != alignedEnd(first))
            continue;
        // The first chunk grows over the second before the second's header is blanked.
        const int64_t merged = dataEnd(second) - first.offset - h;
        if (!writeHeader(stream, first.offset, freeId_, merged) || !seekTo(stream, second.offset) || !fill(stream, ' ', h))
            return -1;
        second.size = sizeFieldFor(freeId_, merged);
        second.offset = first.offset;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
        return 1;
    }
    return 0;
}

// 1 when a run moved, 0 when nothing could move, -1 on failure.
int32_t ChunkList::moveOnce(FStream& stream)
{
    const int32_t h = headerSize();
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) {
        FChunkInfo& gap = *chunks_[i];
        if (!isFree(gap) || chunks_[i + 1]->offset != alignedEnd(gap))
            continue;
        size_t last = i + 1;
        while (last < chunks_.size() && !isFree(*chunks_[last]) && !chunks_[last]->fixed &&
               (last == i + 1 || chunks_[last]->offset == alignedEnd(*chunks_[last - 1])))
            ++last;
        if (last == i + 1)
            continue;
        const int64_t runStart = chunks_[i + 1]->offset;
        const int64_t runLength = alignedEnd(*chunks_[last - 1]) - runStart;
        const int64_t shift = runStart - gap.offset;
        const int64_t gapData = dataSize(gap);

        std::vector<uint8_t> run;
        uint8_t piece[1024];
        if (!seekTo(stream, runStart))
            return -1;
        for (int64_t done = 0; done < runLength;) {
            const int64_t want = runLength - done < 1024 ? runLength - done : 1024;
            if (stream.readRaw(piece, want) != want)
                return -1;
            run.insert(run.end(), piece, piece + want);
            done += want;
        }
        if (!seekTo(stream, gap.offset) || !writeAll(stream, run.data(), runLength) || !pad(stream))
            return -1;
        const int64_t newGap = stream.tell();
        if (newGap < 0 || !writeHeader(stream, newGap, freeId_, gapData) || !seekTo(stream, newGap + h) ||
            !fill(stream, ' ', gapData))
            return -1;

        for (size_t k = i + 1; k < last; ++k)
            chunks_[k]->offset -= shift;
        gap.offset = newGap;
        IPtr<FChunkInfo> moved = chunks_[i];
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(last - 1), moved);
        return 1;
    }
    return 0;
}

bool ChunkList::defragment(FStream& stream)
{
    for (;;) {
        int32_t merged = 0;
        int32_t step;
        while ((step = mergeOnce(stream)) > 0)
            merged = 1;
        if (step < 0)
            return false;
        const int32_t moved = moveOnce(stream);
        if (moved < 0)
            return false;
        if (merged == 0 && moved == 0)
            return true;
    }
}

void ChunkList::truncate(int64_t length)
{
    for (size_t i = 0; i < chunks_.size(); ++i) {
        FChunkInfo& chunk = *chunks_[i];
        if (dataEnd(chunk) <= length)
            continue;
        size_t keep = i;
        if (length - chunk.offset >= headerSize()) {
            chunk.size = sizeFieldFor(*chunk.id, length - chunk.offset - headerSize());
            keep = i + 1;
        }
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(keep), chunks_.end());
        return;
    }
}

} // namespace vorn
