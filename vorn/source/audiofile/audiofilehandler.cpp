// The common part of the audio file handlers and the frame reader behind a header.
#include "audiofile/audiofilehandler.h"

#include "collect/fstream.h"
#include "storage/ffilestream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {

// Builds audio file headers in memory, patches their sizes once the sample data is written, and
// reads stored frames back. A header is collected in a HeaderBuilder and written by putHeader,
// which sets dataOffset_; finishHeader then relies on that offset, so it fails until a header was
// read or written. The broadcast chunk links both ends: addBroadcastChunk notes its place and
// length, and closeHeader rewrites the body there without moving the data. AudioFileReader works
// apart from this, with its own frame position and the sizes it copied from the format.
const uint8_t AudioFileHandler::kWaveSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Leaves room for the header bytes behind the size field and for one pad byte, so that the outer
// size still fits 32 bits. With the data at 44 and frames of 4 bytes this gives (4294967295 - 36 -
// 1) / 4 = 1073741814 frames.
int64_t AudioFileHandler::getMaxFrames() const
{
    const int32_t frameSize = format_.getFrameSize();
    if (dataOffset_ < 8 || frameSize <= 0)
        return 0;
    // The outer size counts everything after its own field, one pad byte included.
    return (kMaxDataBytes - (dataOffset_ - 8) - 1) / frameSize;
}

// Bounds the count only so that the data offset plus the data bytes stays within a signed 64-bit
// position.
int64_t AudioFileHandler::getMaxFramesOfAnyLength() const
{
    const int32_t frameSize = format_.getFrameSize();
    if (dataOffset_ == 0 || frameSize <= 0)
        return 0;
    return (std::numeric_limits<int64_t>::max() - dataOffset_) / frameSize;
}

bool AudioFileHandler::finishHeader(FStream& stream, int64_t frames)
{
    // The limit is checked before the multiplication below; under the base limit the outer size
    // also survives its cast to 32 bits.
    if (dataOffset_ == 0 || frames < 0 || frames > getMaxFrames())
        return false;
    const int64_t dataBytes = frames * format_.getFrameSize();
    // Three frames of 3 bytes make 9 bytes and need one pad byte. With the data at 44 the end is
    // 54 and the outer size 46, while writeSizes still gets 9 as the data bytes.
    const int64_t pad = dataBytes & 1;
    const uint8_t zero = 0;
    if (pad != 0 && !writeAt(stream, dataOffset_ + dataBytes, &zero, 1))
        return false;
    const int64_t end = dataOffset_ + dataBytes + pad;
    return closeHeader(stream, uint32_t(end - 8), frames, dataBytes, end);
}

bool AudioFileHandler::closeHeader(FStream& stream, uint32_t outerSize, int64_t frames, int64_t dataBytes,
                                   int64_t end)
{
    // The seek to the end must come last, since each write before it moves the stream into the
    // header. The first failure skips the remaining steps, so a false result can leave the header
    // partly updated.
    return writeWordAt(stream, 4, outerSize) && writeSizes(stream, frames, dataBytes) &&
           rewriteBroadcastChunk(stream) && stream.seek(end, FStreamer::kSeekSet) == end;
}

void AudioFileHandler::setBroadcast(const BroadcastInfo& info)
{
    // Room exists only after addBroadcastChunk has run, so values set before the header is built,
    // or for a header without the chunk, are dropped. Kept values reach the stream when the header
    // is finished.
    if (broadcastRoom_ > 0)
        format_.broadcast = info;
}

bool AudioFileHandler::putHeader(FStream& stream, HeaderBuilder& header)
{
    // The outer size can be filled in only now, when all chunks ahead of the data have been
    // appended.
    header.putOuterSize();
    if (!header.writeTo(stream))
        return false;
    // Set only after a successful write: if the first header fails, the offset stays 0 and
    // finishHeader refuses to run.
    dataOffset_ = header.size();
    return true;
}

void AudioFileHandler::addWaveFormatBody(HeaderBuilder& header, uint32_t tag, uint32_t rate) const
{
    const auto blockAlign = uint32_t(format_.getFrameSize());
    header.half(tag);
    header.half(uint32_t(format_.channels));
    header.word(rate);
    // Bytes per second: 48000 frames of 4 bytes give 192000.
    header.word(uint32_t(double(rate) * blockAlign));
    header.half(blockAlign);
    header.half(uint32_t(format_.sampleSize));
    // The body is 16 bytes long for integer samples, 18 for other tags with an empty extension and
    // 40 for the extensible format (18 + 22). A caller that writes the chunk's size has to match
    // these lengths.
    if (tag != kWaveFormatPcm)
        header.half(tag == kWaveFormatExtensible ? 22 : 0);
    if (tag == kWaveFormatExtensible) {
        header.half(uint32_t(format_.sampleSize));
        header.word(format_.channelMask);
        // The sub-format is 16 bytes: the plain tag here, then the fixed tail.
        header.half(format_.sampleFormat == kSampleFloat ? kWaveFormatFloat : kWaveFormatPcm);
        header.bytes(kWaveSubFormatTail, 14);
    }
}

void AudioFileHandler::addBroadcastChunk(HeaderBuilder& header)
{
    if (!format_.broadcast)
        return;
    // With -1 the handler picks the body's length itself; from here on that length is fixed for
    // the file.
    const std::vector<uint8_t> body = ABroadcastChunkHandler(*format_.broadcast).makeBody(-1);
    header.identifier("bext");
    header.word(uint32_t(body.size()));
    // Taken after the identifier and the size field, so that the later rewrite starts at the body
    // and leaves both untouched.
    broadcastAt_ = header.size();
    broadcastRoom_ = int64_t(body.size());
    header.bytes(body.data(), int32_t(body.size()));
}

void AudioFileHandler::readBroadcastChunk(FStream& stream, int64_t body, int64_t size)
{
    // Read into a local record, so that a body refused halfway leaves the format without broadcast
    // values. Where a file has several such chunks, the first one read successfully wins.
    BroadcastInfo info;
    if (!format_.broadcast && stream.seek(body, FStreamer::kSeekSet) == body && ABroadcastChunkHandler(info).read(stream, size))
        format_.broadcast = std::move(info);
}

bool AudioFileHandler::rewriteBroadcastChunk(FStream& stream) const
{
    if (broadcastRoom_ == 0 || !format_.broadcast)
        return true;
    // Asking for exactly the reserved length keeps the rewrite inside the chunk; a longer body
    // would run over whatever follows it.
    const std::vector<uint8_t> body = ABroadcastChunkHandler(*format_.broadcast).makeBody(broadcastRoom_);
    return writeAt(stream, broadcastAt_, body.data(), int32_t(body.size()));
}

bool AudioFileHandler::writeWordAt(FStream& stream, int64_t position, uint32_t value) const
{
    uint8_t field[4];
    put32(field, value, bigEndian_);
    return writeAt(stream, position, field, 4);
}

void AudioFileHandler::HeaderBuilder::word64(uint64_t value)
{
    // The vector grows first and the address is taken afterwards, because growing may move the
    // bytes.
    bytes_.resize(bytes_.size() + 8);
    put64(bytes_.data() + bytes_.size() - 8, value, bigEndian_);
}

void AudioFileHandler::HeaderBuilder::word(uint32_t value)
{
    bytes_.resize(bytes_.size() + 4);
    put32(bytes_.data() + bytes_.size() - 4, value, bigEndian_);
}

void AudioFileHandler::HeaderBuilder::half(uint32_t value)
{
    bytes_.resize(bytes_.size() + 2);
    put16(bytes_.data() + bytes_.size() - 2, value, bigEndian_);
}

void AudioFileHandler::HeaderBuilder::bytes(const void* data, int32_t size)
{
    const auto* from = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + size);
}

void AudioFileHandler::HeaderBuilder::zeros(int32_t size)
{
    bytes_.resize(bytes_.size() + size_t(size), 0);
}

void AudioFileHandler::HeaderBuilder::putOuterSize()
{
    // Needs at least the first 8 bytes in place, an identifier and a placeholder for the size. A
    // header of 44 bytes stores 36.
    put32(bytes_.data() + 4, uint32_t(bytes_.size() - 8), bigEndian_);
}

bool AudioFileHandler::HeaderBuilder::writeTo(FStream& stream)
{
    return writeAt(stream, 0, bytes_.data(), int32_t(bytes_.size()));
}

int64_t AudioFileHandler::lengthOf(FStream& stream)
{
    const int64_t position = stream.tell();
    const int64_t length = stream.seek(0, FStreamer::kSeekEnd);
    // Going back is part of the result: a caller must not continue from the stream's end, so a
    // failed return counts as an unknown length.
    if (position < 0 || stream.seek(position, FStreamer::kSeekSet) != position)
        return -1;
    return length;
}

bool AudioFileHandler::readAt(FStream& stream, int64_t position, void* bytes, int32_t size)
{
    return stream.seek(position, FStreamer::kSeekSet) == position && stream.readRaw(bytes, size) == size;
}

bool AudioFileHandler::writeAt(FStream& stream, int64_t position, const void* bytes, int32_t size)
{
    return stream.seek(position, FStreamer::kSeekSet) == position && stream.writeRaw(bytes, size) == size;
}

bool AudioFileHandler::isChunkName(const uint8_t* bytes)
{
    return std::all_of(bytes, bytes + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7F; });
}

int64_t AudioFileHandler::framesHeld(int64_t length, int64_t dataOffset, int32_t frameSize, int64_t declared,
                                     bool followed)
{
    // With 1044 bytes, data at 44 and frames of 4 bytes, 250 frames are held. Declared 200 gives
    // 200 and declared 300 gives 250; declared 0 gives 250, or 0 when chunks follow the data.
    const int64_t held = frameSize > 0 && length > dataOffset ? (length - dataOffset) / frameSize : 0;
    return held >= declared && (declared > 0 || held < 1 || followed) ? declared : held;
}

bool AudioFileHandler::isPlausible(double sampleRate, int64_t channels)
{
    return std::isfinite(sampleRate) && sampleRate >= 1.0 && sampleRate <= kMaxSampleRate && channels >= 1 &&
           channels <= kMaxChannels;
}

uint32_t AudioFileHandler::get16(const uint8_t* bytes, bool bigEndian)
{
    // The bytes 12 34 (hex) read as 0x1234 in big-endian order and as 0x3412 otherwise.
    return bigEndian ? uint32_t(bytes[0]) << 8 | bytes[1] : uint32_t(bytes[1]) << 8 | bytes[0];
}

uint32_t AudioFileHandler::get32(const uint8_t* bytes, bool bigEndian)
{
    const uint32_t first = get16(bytes, bigEndian);
    const uint32_t second = get16(bytes + 2, bigEndian);
    // Both halves are already in the right order, so only their places are chosen: 01 02 03 04
    // gives 0x04030201 in little-endian order.
    return bigEndian ? first << 16 | second : second << 16 | first;
}

uint64_t AudioFileHandler::get64(const uint8_t* bytes, bool bigEndian)
{
    const uint64_t first = get32(bytes, bigEndian);
    const uint64_t second = get32(bytes + 4, bigEndian);
    return bigEndian ? first << 32 | second : second << 32 | first;
}

void AudioFileHandler::put16(uint8_t* bytes, uint32_t value, bool bigEndian)
{
    // Only the low 16 bits are stored; higher bits of the value are dropped.
    bytes[bigEndian ? 0 : 1] = uint8_t(value >> 8);
    bytes[bigEndian ? 1 : 0] = uint8_t(value);
}

void AudioFileHandler::put32(uint8_t* bytes, uint32_t value, bool bigEndian)
{
    put16(bytes + (bigEndian ? 0 : 2), value >> 16, bigEndian);
    put16(bytes + (bigEndian ? 2 : 0), value & 0xFFFF, bigEndian);
}

void AudioFileHandler::put64(uint8_t* bytes, uint64_t value, bool bigEndian)
{
    put32(bytes + (bigEndian ? 0 : 4), uint32_t(value >> 32), bigEndian);
    put32(bytes + (bigEndian ? 4 : 0), uint32_t(value & 0xFFFFFFFFu), bigEndian);
}

bool AudioFileHandler::isIdentifier(const uint8_t* bytes, const char* identifier)
{
    return std::memcmp(bytes, identifier, 4) == 0;
}

// The file stream pointer is a second view of the same object and holds no reference of its own.
// Counts and sizes are copied, so later changes to the format do not reach the reader.
AudioFileReader::AudioFileReader(FStream* stream, int64_t dataOffset, const AudioFileFormat& format)
    : stream_(stream),
      fileStream_(stream && stream->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream) : nullptr),
      dataOffset_(dataOffset), frames_(format.frames), frameSize_(format.getFrameSize()),
      frameStride_(format.getFrameStride())
{
}

int32_t AudioFileReader::read(int32_t frames, void* buffer)
{
    if (!stream_ || frames < 0 || !buffer || frameSize_ <= 0)
        return kStreamFailure;
    const int64_t wanted = std::min<int64_t>(frames, frames_ - position_);
    auto* to = static_cast<uint8_t*>(buffer);
    int64_t got = 0;
    while (got < wanted) {
        // As many frames as their strides fit into the rest of the buffer, the last of them
        // without its padding, so that nothing past the data is read; then each frame moves down
        // over the padding before it (to a lower address only, so no frame not yet moved is hit);
        // unpadded frames are in place already.
        const int64_t left = wanted - got;
        // Frames of 6 bytes at a stride of 8 with 10 left: 1 + 54 / 8 = 7 frames, which read 54
        // bytes into the 60 still free. The next passes take 2 and 1. The minimum matters when the
        // stride is smaller than the frame.
        const int64_t count = std::min(left, 1 + (left - 1) * frameSize_ / frameStride_);
        const int64_t at = dataOffset_ + position_ * frameStride_;
        // A file stream keeps its first error; one kept from an earlier read is dropped, so
        // that only an error of this read fails it and a file readable again reads.
        if (fileStream_)
            fileStream_->clearError();
        // Each pass seeks anew, because the previous one stopped before the padding of its last
        // frame.
        if (stream_->seek(at, FStreamer::kSeekSet) != at)
            return got > 0 ? int32_t(got) : kStreamFailure;
        uint8_t* const run = to + got * frameSize_;
        const int64_t bytes = stream_->readRaw(run, (count - 1) * frameStride_ + frameSize_);
        if (bytes < 0)
            return got > 0 ? int32_t(got) : kStreamFailure;
        // A stream that failed (a read error on the disk) is no end of the data: the read
        // fails whole, so that no caller takes the frames before the error for a short end.
        if (!stream_->isOk()) {
            // Takes back the frames of earlier passes; those of this pass have not been added yet.
            position_ -= got;
            return kStreamFailure;
        }
        // A short read delivers its whole frames only; the next read starts behind them.
        const int64_t whole = bytes < frameSize_ ? 0 : std::min(count, 1 + (bytes - frameSize_) / frameStride_);
        // Starts at 1 because the first frame is already in place. Source and target can overlap
        // when the padding is shorter than a frame, hence memmove.
        for (int64_t i = 1; frameStride_ != frameSize_ && i < whole; ++i)
            std::memmove(run + i * frameSize_, run + i * frameStride_, size_t(frameSize_));
        position_ += whole;
        got += whole;
        if (whole < count)
            break;
    }
    return int32_t(got);
}

int64_t AudioFileReader::setPosition(int64_t frame)
{
    // The frame count itself is a valid position, the end, where a read delivers 0 frames. The
    // stream is not moved here; the next read seeks.
    if (!stream_ || frame < 0 || frame > frames_)
        return -1;
    position_ = frame;
    return position_;
}

bool AudioFileReader::close()
{
    // Cleared along with the reference, since the object may be gone once that is released. Later
    // reads fail on the null stream.
    fileStream_ = nullptr;
    stream_.reset();
    return true;
}

} // namespace vorn
