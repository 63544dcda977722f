// AudioMemoryStream and AudioManipStream.
#include "audio/streams/audiomemorystream.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmbuffer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// Keeps audio frames in memory in two ways. One stream holds them in a single block behind a word
// of this many bytes, so frame n begins at byte 4 + n * frameSize(), and serves as its own access
// stream with one position for reading and writing. The other leaves its source unwritten: written
// frames go to an overlay covering first_ to last_ without holes, and reads put overlay and source
// together. It has no position of its own but uses that of the source's access, so openAccess()
// must come before reading or writing.
constexpr int64_t kHeader = 4;

FUnknown* createMemoryStream() { return static_cast<CmObject*>(new AudioMemoryStream); }

} // namespace

MetaClass AudioMemoryStream::metaClass("AudioMemoryStream", &createMemoryStream, nullptr, &AudioStream::metaClass);

AudioMemoryStream::AudioMemoryStream() : data_(new CmBuffer) {}

// The destructor releases data_, so the copy gets a block of its own. The position is carried over
// too.
AudioMemoryStream::AudioMemoryStream(const AudioMemoryStream& other)
    : AudioStream(), AudioAccessStream(), data_(static_cast<CmBuffer*>(other.data_->clone())),
      frameCount_(other.frameCount_), position_(other.position_), sampleRate_(other.sampleRate_),
      sampleSize_(other.sampleSize_), sampleFormat_(other.sampleFormat_), channels_(other.channels_)
{
}

AudioMemoryStream::~AudioMemoryStream()
{
    data_->release();
}

// Frames already held are not converted: a new channel count or sample size only changes how the
// block's bytes are divided into frames.
bool AudioMemoryStream::setChannelCount(int16_t count)
{
    channels_ = count;
    return true;
}

bool AudioMemoryStream::setSampleRate(float rate)
{
    sampleRate_ = rate;
    return true;
}

bool AudioMemoryStream::setSampleSize(int16_t bits)
{
    sampleSize_ = bits;
    return true;
}

// The format helps decide the silence byte, and growBlock() fills bytes once, when they are added.
// It therefore has to be set before frames are, or the fill is that of the former format.
bool AudioMemoryStream::setSampleFormat(int32_t format)
{
    sampleFormat_ = format;
    return true;
}

bool AudioMemoryStream::setFrameCount(int64_t count)
{
    const int64_t frames = std::max<int64_t>(count, 0);
    // Keeps the byte count below within the 32 bits growBlock() hands to the block.
    if (frames > maxFramesInBlock())
        return false;
    if (!growBlock(frames * frameSize() + kHeader))
        return false;
    frameCount_ = count;
    return true;
}

// The count may claim more than the block has once the frame size has changed; the smaller number
// keeps read() inside the block.
int64_t AudioMemoryStream::framesHeld() const
{
    return std::min(frameCount_, framesHeldInBlock());
}

// Delivers the full count whenever it is positive, with silence around the frames held. At
// position -3 with 5 frames held, a read of 10 gives 3 silent frames, the 5 held and 2 silent
// ones, and the position becomes 7.
int32_t AudioMemoryStream::read(int32_t frames, void* buffer)
{
    if (frames <= 0)
        return 0;
    const uint8_t silence = silenceByte();
    const int64_t size = frameSize();
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t p = position_;
    // The position stops at the largest int64 instead of overflowing.
    position_ = p > std::numeric_limits<int64_t>::max() - frames ? std::numeric_limits<int64_t>::max() : p + frames;
    int64_t done = 0;
    if (p < 0) {
        // Comparing first means -p is only formed when it is smaller than frames, so the lowest
        // int64 is never negated.
        done = p <= -int64_t(frames) ? frames : -p;
        std::memset(out, silence, size_t(done * size));
    }
    const int64_t held = framesHeld();
    const int64_t from = p + done;
    if (done < frames && from < held) {
        const int64_t n = std::min<int64_t>(frames - done, held - from);
        std::memcpy(out + done * size, data_->getData() + kHeader + from * size, size_t(n * size));
        done += n;
    }
    if (done < frames)
        std::memset(out + done * size, silence, size_t((frames - done) * size));
    return frames;
}

int32_t AudioMemoryStream::write(int32_t frames, const void* buffer)
{
    if (position_ < 0 || frames <= 0)
        return 0;
    // Written as a subtraction because position_ + frames could overflow for a position far out.
    if (position_ > maxFramesInBlock() - frames)
        return 0;
    const int64_t size = frameSize();
    const int64_t end = position_ + frames;
    // A write that starts beyond the block's end leaves a gap, which reads as silence because
    // growBlock() fills the bytes it adds.
    if (!growBlock(end * size + kHeader))
        return 0;
    std::memcpy(data_->getData() + kHeader + position_ * size, buffer, size_t(int64_t(frames) * size));
    std::memset(data_->getData(), 0, kHeader);
    // Overwriting frames in the middle must not lower the count.
    frameCount_ = std::max(frameCount_, end);
    position_ = end;
    return frames;
}

bool AudioMemoryStream::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("AudioMemoryStream"))
        return false;
    return data_->equals(*static_cast<const AudioMemoryStream*>(other)->data_);
}

bool AudioMemoryStream::store(FAttributes& attributes) const
{
    // The binary value counts its bytes in 32 bits: a larger block cannot be stored whole.
    const auto size = data_->getSize();
    // The whole block goes out, leading word included, so restore() can pass it to take() as it
    // is.
    if (size > uint64_t(INT32_MAX) || !attributes.setBinary("Data", data_->getData(), int32_t(size), true))
        return false;
    attributes.setInt("FrameCount", frameCount_);
    attributes.setInt("Sample Size", sampleSize_);
    attributes.setInt("Channels", channels_);
    attributes.setInt("Format", sampleFormat_);
    attributes.setFloat("Rate", sampleRate_);
    return true;
}

bool AudioMemoryStream::restore(const FAttributes& attributes)
{
    const uint32_t size = attributes.getBinarySize("Data");
    auto data = IPtr<CmBuffer>::adopt(new CmBuffer);
    if (size == 0 || !data->setSize(size) || !attributes.getBinary("Data", data->getData(), size))
        return false;
    // Read into locals so that a failure leaves the stream unchanged; take() assigns them
    // together.
    float rate = sampleRate_;
    int64_t frameCount = frameCount_;
    int16_t sampleSize = sampleSize_;
    int16_t channels = channels_;
    int32_t format = sampleFormat_;
    attributes.getFloat("Rate", rate);
    attributes.getInt64("FrameCount", frameCount);
    attributes.getInt16("Sample Size", sampleSize);
    attributes.getInt16("Channels", channels);
    attributes.getInt32("Format", format);
    return take(data, frameCount, rate, sampleSize, channels, format);
}

bool AudioMemoryStream::writeBinary(CmStreamContext& archive) const
{
    if (!data_->writeBinary(archive))
        return false;
    FStreamer& s = archive.getStreamer();
    // readBinary() reads these in the same order and widths, the closing 0 included, so a change
    // here needs the same change there.
    return s.writeInt64(frameCount_) && s.writeFloat(sampleRate_) && s.writeInt16(sampleSize_) &&
           s.writeInt16(channels_) && s.writeInt32(sampleFormat_) && s.writeInt32(0);
}

bool AudioMemoryStream::readBinary(CmStreamContext& archive)
{
    auto data = IPtr<CmBuffer>::adopt(new CmBuffer);
    if (!data->readBinary(archive))
        return false;
    FStreamer& s = archive.getStreamer();
    float rate = sampleRate_;
    int64_t frameCount = frameCount_;
    int16_t sampleSize = sampleSize_;
    int16_t channels = channels_;
    int32_t format = sampleFormat_;
    int32_t ignored = 0;
    s.readInt64(frameCount);
    s.readFloat(rate);
    s.readInt16(sampleSize);
    s.readInt16(channels);
    s.readInt32(format);
    s.readInt32(ignored);
    // The reads above are not checked one by one; the archive's result decides for them before
    // take() changes the stream.
    if (archive.getResult() != 0)
        return false;
    return take(data, frameCount, rate, sampleSize, channels, format);
}

// Shared end of restore() and readBinary(). On success the block passes from data to this stream;
// on refusal data still owns it and the stream is as before.
bool AudioMemoryStream::take(IPtr<CmBuffer>& data, int64_t frameCount, float rate, int16_t sampleSize,
                             int16_t channels, int32_t format)
{
    // A negative channel count or sample size is damage: its frame size would be negative.
    if (sampleSize < 0 || channels < 0)
        return false;
    data_->release();
    data_ = data.detach();
    sampleRate_ = rate;
    sampleSize_ = sampleSize;
    channels_ = channels;
    sampleFormat_ = format;
    // Needs the new block and format in place, since framesHeldInBlock() uses both. A block of
    // 4004 bytes with 4-byte frames holds 1000, so a stored count of 1200 becomes 1000.
    frameCount_ = std::max<int64_t>(0, std::min(frameCount, framesHeldInBlock()));
    // An older program left its memory in the block beyond the frames, and the word before them
    // need not be 0: held as the block's grown bytes are, that reads and stores as silence.
    // An empty block has no memory to set.
    const int64_t size = data_->getSize();
    if (size == 0)
        return true;
    // With 900 such frames in 4004 bytes, used is 3604 and the last 400 bytes are silenced. The
    // minimum covers a block shorter than the leading word.
    const int64_t used = std::min(size, kHeader + frameCount_ * frameSize());
    std::memset(data_->getData(), 0, size_t(std::min(size, kHeader)));
    if (used < size)
        std::memset(data_->getData() + used, silenceByte(), size_t(size - used));
    return true;
}

// Unsigned 8-bit samples rest at their midpoint, 0x80; the other formats rest at 0.
uint8_t AudioMemoryStream::silenceByte() const
{
    return sampleFormat_ == kSampleUnsigned8 && sampleSize_ == 8 ? 0x80 : 0;
}

// Callers keep bytes within 32 bits, by way of maxFramesInBlock(), as the cast would cut off the
// rest.
bool AudioMemoryStream::growBlock(int64_t bytes)
{
    const uint32_t before = data_->getSize();
    if (!data_->tryGrow(uint32_t(bytes)))
        return false;
    // The size is asked again so that the fill covers what the block really gained, not just what
    // was requested.
    const uint32_t after = data_->getSize();
    if (after > before) {
        std::memset(data_->getData() + before, silenceByte(), after - before);
        // The fill may have put 0x80 into the leading word, which has to be 0: growing from 0 to
        // 104 bytes fills all 104, then clears the first 4.
        if (before < kHeader)
            std::memset(data_->getData() + before, 0, size_t(kHeader - before));
    }
    return true;
}

// With 4-byte frames the limit is 1073741822. A frame size of 0 takes no bytes, so no limit
// applies and the division is avoided.
int64_t AudioMemoryStream::maxFramesInBlock() const
{
    const int64_t size = frameSize();
    return size > 0 ? (int64_t(UINT32_MAX) - kHeader) / size : std::numeric_limits<int64_t>::max();
}

int64_t AudioMemoryStream::framesHeldInBlock() const
{
    const int32_t size = frameSize();
    // A block without its full leading word would give a negative count. The division below drops
    // an incomplete last frame.
    if (size <= 0 || data_->getSize() < kHeader)
        return 0;
    return (int64_t(data_->getSize()) - kHeader) / size;
}

// AudioManipStream

AudioManipStream::AudioManipStream(AudioStream* source) : source_(source), overlay_(new CmBuffer)
{
    if (source_)
        source_->addRef();
}

// Both share the source, each with its own reference, but not the overlay. The source's access is
// not carried over, so the copy must be opened itself.
AudioManipStream::AudioManipStream(const AudioManipStream& other)
    : AudioStream(), AudioAccessStream(), source_(other.source_),
      overlay_(static_cast<CmBuffer*>(other.overlay_->clone())), first_(other.first_), last_(other.last_)
{
    if (source_)
        source_->addRef();
}

AudioManipStream::~AudioManipStream()
{
    // The access was made by the source, so it goes before the reference to the source does.
    if (sourceAccess_) {
        sourceAccess_->close();
        sourceAccess_->dispose();
    }
    overlay_->release();
    if (source_)
        source_->release();
}

// Every opener gets this same object, and with it one shared position. The mode counts only for
// the open that creates the source's access; each success needs its own close().
AudioAccessStream* AudioManipStream::openAccess(int32_t mode)
{
    if (!source_)
        return nullptr;
    if (!sourceAccess_) {
        sourceAccess_ = source_->openAccess(mode);
        if (!sourceAccess_)
            return nullptr;
        opens_ = 0;
    }
    ++opens_;
    return this;
}

bool AudioManipStream::close()
{
    // After two opens the first close only lowers opens_ to 1; the second ends the source's
    // access.
    if (sourceAccess_ && --opens_ <= 0) {
        sourceAccess_->close();
        sourceAccess_->dispose();
        sourceAccess_ = nullptr;
        opens_ = 0;
    }
    return true;
}

int64_t AudioManipStream::setPosition(int64_t frame)
{
    return sourceAccess_ ? sourceAccess_->setPosition(frame) : -1;
}

int64_t AudioManipStream::getPosition()
{
    return sourceAccess_ ? sourceAccess_->getPosition() : 0;
}

// Needs an open source access and moves its position, so read() and write() set the position
// afterwards. Fewer frames than asked count as failure.
bool AudioManipStream::readSource(int64_t at, int32_t frames, uint8_t* buffer)
{
    if (frames <= 0)
        return true;
    if (sourceAccess_->setPosition(at) != at)
        return false;
    return sourceAccess_->read(frames, buffer) == frames;
}

int32_t AudioManipStream::write(int32_t frames, const void* buffer)
{
    if (!sourceAccess_)
        return kStreamFailure;
    if (frames <= 0)
        return 0;
    const int64_t size = getFrameSize();
    const int64_t p = sourceAccess_->getPosition();
    if (size <= 0 || p < 0 || p > INT64_MAX - frames)
        return kStreamFailure;
    const int64_t end = p + frames - 1;
    // A negative first_ means the overlay is empty. Otherwise the span is stretched to take in the
    // write: overlay 100 to 199 and 50 frames at 250 give 100 to 299.
    const int64_t newFirst = first_ < 0 ? p : std::min(first_, p);
    const int64_t newLast = first_ < 0 ? end : std::max(last_, end);
    // The overlay is one buffer of at most 4 GB: a span past it is refused before its bytes are
    // counted, so a write far from the overlay cannot overflow the count.
    if (newLast - newFirst >= int64_t(UINT32_MAX) / size)
        return kStreamFailure;
    const int64_t bytes = (newLast - newFirst + 1) * size;
    // A write within the present span skips both branches and is copied over the overlay in place.
    if (first_ >= 0 && (newFirst != first_ || newLast != last_)) {
        auto* grown = new CmBuffer(uint32_t(bytes));
        // A failed allocation shows only in the size. The old overlay and its range are still
        // untouched, so returning here loses no earlier write.
        if (grown->getSize() < bytes) {
            grown->release();
            return kStreamFailure;
        }
        std::memcpy(grown->getData() + (first_ - newFirst) * size, overlay_->getData(),
                    size_t((last_ - first_ + 1) * size));
        // A write that leaves a gap to the overlay: the gap's frames come from the source.
        auto fillGap = [&](int64_t from, int64_t frames) {
            uint8_t* at = grown->getData() + (from - newFirst) * size;
            if (frames > 0 && !readSource(from, int32_t(frames), at))
                std::memset(at, 0, size_t(frames * size));
        };
        // At most one call has frames to fetch, as the write lies before or after the overlay; an
        // overlap gives a count of 0 or less. In the example above the second fetches 200 to 249.
        fillGap(end + 1, first_ - 1 - end);
        fillGap(last_ + 1, p - last_ - 1);
        overlay_->release();
        overlay_ = grown;
    } else if (first_ < 0) {
        if (!overlay_->setSize(uint32_t(bytes)))
            return kStreamFailure;
    }
    first_ = newFirst;
    last_ = newLast;
    std::memcpy(overlay_->getData() + (p - first_) * size, buffer, size_t(int64_t(frames) * size));
    // The source is not written, and filling a gap may have moved its position, so it is advanced
    // by hand.
    sourceAccess_->setPosition(p + frames);
    return frames;
}

int32_t AudioManipStream::read(int32_t frames, void* buffer)
{
    if (!sourceAccess_)
        return kStreamFailure;
    const int64_t p = sourceAccess_->getPosition();
    // Reads that miss the overlay go straight to the source. The overflow test stands before p +
    // frames - 1 so that the sum is only formed when it fits.
    if (frames <= 0 || first_ < 0 || p > last_ || p > INT64_MAX - frames || p + frames - 1 < first_)
        return sourceAccess_->read(frames, buffer);
    const int64_t end = p + frames - 1;
    const int64_t size = getFrameSize();
    auto* out = static_cast<uint8_t*>(buffer);
    // Up to three parts: with overlay 100 to 199, a read of 200 at 50 takes 50 to 99 from the
    // source, 100 frames from the overlay, and 200 to 249 from the source at output frame 150.
    if (p < first_ && !readSource(p, int32_t(first_ - p), out))
        return -1;
    const int64_t from = std::max(p, first_), to = std::min(end, last_);
    std::memcpy(out + (from - p) * size, overlay_->getData() + (from - first_) * size,
                size_t((to - from + 1) * size));
    if (end > last_ && !readSource(last_ + 1, int32_t(end - last_), out + (last_ + 1 - p) * size))
        return -1;
    // Overlay frames do not move the source's position, so it is set to the end of the whole read.
    sourceAccess_->setPosition(p + frames);
    return frames;
}

} // namespace vorn
