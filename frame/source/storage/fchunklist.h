// ChunkList, the in-place chunk layout of an audio file (reuse, freeing, merging and moving of
// chunks), FChunkInfo, one chunk, and IChunkHeader with the audio formats' id kinds.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FMemoryStream;
class FStream;

// One chunk id value with the byte layout of its id and size fields. The writers answer false
// when the stream took fewer bytes than the field needs.
class IChunkHeader
{
public:
    virtual bool isEqual(const IChunkHeader& other) const = 0;
    virtual int32_t idSize() const = 0;
    virtual bool writeId(FStream& stream) const = 0;
    virtual int32_t sizeFieldSize() const = 0;
    // False also for a size the field cannot hold.
    virtual bool writeSize(FStream& stream, int64_t size) const = 0;
    // True when the size field counts the id and size fields too.
    virtual bool sizeIncludesHeader() const = 0;

protected:
    ~IChunkHeader() = default;
};

// A 4-character id with a 4-byte little-endian size of the data alone (RIFF-style files).
class WaveChunkID : public IChunkHeader
{
public:
    // The first four characters of the text (missing ones are spaces).
    explicit WaveChunkID(const char* id);
    virtual ~WaveChunkID() = default;

    bool isEqual(const IChunkHeader& other) const override;
    int32_t idSize() const override { return 4; }
    bool writeId(FStream& stream) const override;
    int32_t sizeFieldSize() const override { return 4; }
    bool writeSize(FStream& stream, int64_t size) const override;
    bool sizeIncludesHeader() const override { return false; }

    const char* getId() const { return id_; }

protected:
    virtual bool bigEndian() const { return false; }

private:
    char id_[5] = {};
};

// A 4-character id with a 4-byte big-endian size of the data alone (files with big-endian ids).
class AiffChunkID : public WaveChunkID
{
public:
    using WaveChunkID::WaveChunkID;

    bool isEqual(const IChunkHeader& other) const override;

protected:
    bool bigEndian() const override { return true; }
};

// A 16-byte id with an 8-byte little-endian size that counts the 24 header bytes too.
class AUID : public IChunkHeader
{
public:
    explicit AUID(const uint8_t (&bytes)[16]);
    virtual ~AUID() = default;

    bool isEqual(const IChunkHeader& other) const override;
    int32_t idSize() const override { return 16; }
    bool writeId(FStream& stream) const override;
    int32_t sizeFieldSize() const override { return 8; }
    bool writeSize(FStream& stream, int64_t size) const override;
    bool sizeIncludesHeader() const override { return true; }

private:
    uint8_t bytes_[16];
};

// One chunk: its id kind (not owned), the offset of its id field, the value of its size field
// and whether compaction may move it.
class FChunkInfo : public CmObject
{
public:
    VORN_DECLARE_TYPE(FChunkInfo, CmObject)

    FChunkInfo(const IChunkHeader* id, int64_t offset, int64_t size, bool fixed = false)
        : id(id), offset(offset), size(size), fixed(fixed)
    {
    }

    CmObject* clone() const override { return new FChunkInfo(id, offset, size, fixed); }

    const IChunkHeader* id;
    int64_t offset;
    int64_t size;
    bool fixed;

protected:
    ~FChunkInfo() override = default;
};

// The chunks of one file in file order, owned by the list. All kinds of one list share the
// field widths of the free id. The operations write through the file's read-write stream; a
// failed seek, read or write ends an operation with its failure value. writeChunk and
// freeChunks order their writes so that the file stays a valid chain of chunks at every step
// and change the list only when the writes went through; a failure while defragment moves
// bytes can leave the file and the list apart, and the caller then discards the list. One
// thread at a time.
class ChunkList
{
public:
    // The ids of the list are not owned and must outlive it. An alignment below 1 counts as 1.
    ChunkList(const IChunkHeader& freeId, uint16_t alignment);
    ChunkList(const ChunkList&) = delete;
    ChunkList& operator=(const ChunkList&) = delete;

    // Appends a chunk (not fixed) and answers it; the list owns it.
    FChunkInfo* add(const IChunkHeader& header, int64_t offset, int64_t size);
    // The first chunk of that id, or null.
    FChunkInfo* find(const IChunkHeader& header) const;
    // Writes the data as a chunk of the header's id, into the best-fitting free chunk or at the
    // end; the chunk now holding it, or null when a seek or write failed (the list unchanged).
    FChunkInfo* writeChunk(FStream& stream, const IChunkHeader& header, FMemoryStream& data);
    // Turns every chunk of the id into a free chunk, on disk and in the list; false when one
    // could not be written (that one stays as it was).
    bool freeChunks(FStream& stream, const IChunkHeader& header);
    // Merges neighbouring free chunks and moves movable chunks down into free space until
    // nothing more changes (true), or until a seek, read or write failed (false).
    bool defragment(FStream& stream);
    // Drops the chunks beyond the file length and shortens the one that contains it.
    void truncate(int64_t length);
    // Writes zero bytes until the stream position is a multiple of the alignment; false when a
    // write failed.
    bool pad(FStream& stream) const;

    int32_t count() const { return static_cast<int32_t>(chunks_.size()); }
    // The chunk at the index in file order, or null.
    FChunkInfo* at(int32_t index) const;

    // The header size of the list's chunks (id and size fields).
    int32_t headerSize() const;
    int64_t dataSize(const FChunkInfo& chunk) const;
    int64_t dataEnd(const FChunkInfo& chunk) const;
    // The data end rounded up to the alignment: where the next chunk starts.
    int64_t alignedEnd(const FChunkInfo& chunk) const;
    int64_t capacity(const FChunkInfo& chunk) const;
    bool isFree(const FChunkInfo& chunk) const;

private:
    int64_t sizeFieldFor(const IChunkHeader& id, int64_t dataSize) const;
    bool writeHeader(FStream& stream, int64_t offset, const IChunkHeader& id, int64_t dataSize) const;
    bool writeSizeField(FStream& stream, int64_t offset, const IChunkHeader& id, int64_t dataSize) const;
    static bool seekTo(FStream& stream, int64_t position);
    static bool fill(FStream& stream, uint8_t value, int64_t n);
    int32_t mergeOnce(FStream& stream);
    int32_t moveOnce(FStream& stream);

    std::vector<IPtr<FChunkInfo>> chunks_;
    const IChunkHeader& freeId_;
    uint16_t alignment_;
};

} // namespace vorn
