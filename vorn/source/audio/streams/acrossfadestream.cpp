// ACrossfadeStream: opening both streams as float frames of one width, and the read that sums
// the faded first stream into the faded second one.
#include "audio/streams/acrossfadestream.h"

#include "audio/curves/minterpolator.h"
#include "audiofile/audioaccessor.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// Cloning gives the stream a curve of its own, so the ranges set by rescale() never alter the
// caller's curve. The result is owned by the stream and released in the destructor; a null curve
// stays null.
MInterpolator* copyOf(const MInterpolator* curve)
{
    return curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr;
}

// Stretches a curve so that its x axis counts frames from 0 to length, which lets the gain methods
// pass a frame index directly. The y range is reset to 0..1 unless the curve's own values are to
// be kept.
void rescale(MInterpolator* curve, int32_t length, bool keepValues)
{
    if (!curve)
        return;
    curve->setXRange(0.0, double(length));
    if (!keepValues)
        curve->setYRange(0.0, 1.0);
    curve->update();
}

// Reads frames of one stream from position q (frames before its start are silence) into
// buffer; n when all were read, else the failure.
int32_t readStream(AudioAccessor& accessor, int64_t q, int32_t frames, int32_t channels, float* buffer)
{
    int32_t silent = 0;
    if (q < 0) {
        // With q = -100 and 256 frames, 100 frames are silence and 156 are read from frame 0. With
        // q = -1000 the minimum caps the silence at 256, and the accessor is not touched at all.
        silent = int32_t(std::min<int64_t>(frames, -q));
        std::memset(buffer, 0, size_t(silent) * size_t(channels) * sizeof(float));
        q = 0;
    }
    const int32_t rest = frames - silent;
    if (rest == 0)
        return frames;
    const int64_t reached = accessor.seek(q);
    // The clamp keeps a large negative 64-bit result negative; plain narrowing could turn it into
    // zero or a positive number.
    if (reached < 0)
        return int32_t(std::max<int64_t>(reached, INT32_MIN));
    float* into = buffer + int64_t(silent) * channels;
    int32_t got = accessor.read(rest, into);
    // One more try goes to the same place in the buffer when the data is not reachable yet; a
    // second refusal is handed to the caller.
    if (got == kStreamNotReachableNow)
        got = accessor.read(rest, into);
    // A short read counts as a failure too, since the caller mixes whole blocks only. Negative
    // codes pass through unchanged.
    if (got != rest)
        return got < 0 ? got : kStreamFailure;
    return frames;
}

} // namespace

ACrossfadeStream::ACrossfadeStream(AudioStream* first, int64_t firstOffset, const MInterpolator* fadeOut,
                                   int32_t fadeOutLength, AudioStream* second, int64_t secondOffset,
                                   const MInterpolator* fadeIn, int32_t fadeInLength, int32_t shift,
                                   float secondGain)
    : first_(first), firstOffset_(firstOffset), fadeOut_(copyOf(fadeOut)), fadeOutLength_(fadeOutLength),
      second_(second), secondOffset_(secondOffset), fadeIn_(copyOf(fadeIn)), fadeInLength_(fadeInLength),
      shift_(shift), secondGain_(secondGain)
{
    if (first_)
        first_->addRef();
    if (second_)
        second_->addRef();
}

ACrossfadeStream::~ACrossfadeStream()
{
    // The accessors were opened on the streams, so they go before the stream references are
    // dropped.
    releaseAccessors();
    for (AudioStream* s : {first_, second_})
        if (s)
            s->release();
    for (MInterpolator* c : {fadeOut_, fadeIn_})
        if (c)
            c->release();
}

CmObject* ACrossfadeStream::clone() const
{
    auto* copy = new ACrossfadeStream(first_, firstOffset_, fadeOut_, fadeOutLength_, second_, secondOffset_, fadeIn_,
                                      fadeInLength_, shift_, secondGain_);
    // The constructor has no parameter for this flag, so it is carried over separately. Open
    // accessors and the read position are not passed on.
    copy->keepCurveValues_ = keepCurveValues_;
    return copy;
}

int32_t ACrossfadeStream::getChannelCount()
{
    // A missing stream counts as mono, so the wider of the two decides and the result is at least
    // 1.
    const int32_t a = first_ ? first_->getChannelCount() : 1;
    const int32_t b = second_ ? second_->getChannelCount() : 1;
    return std::max(a, b);
}

float ACrossfadeStream::getSampleRate()
{
    return first_ ? first_->getSampleRate() : AudioStream::getSampleRate();
}

int64_t ACrossfadeStream::getFrameCount()
{
    const int64_t s1 = firstLead(), s2 = secondLead();
    // Each fade ends at its lead plus its length, and the later end decides. Leads of 0 and 100
    // with two fades of 1000 frames give max(1000, 1100) + 1 = 1101.
    return std::max(int64_t(fadeOutLength_) + s1, int64_t(fadeInLength_) + s2) + 1;
}

int64_t ACrossfadeStream::getSecondStreamEnd() const
{
    // With a shift of 200, a fade-out of 1000 and a fade-in of 500, the second stream is needed
    // for max(800, 500) = 800 frames past its offset.
    return secondOffset_ + std::max<int64_t>(int64_t(fadeOutLength_) - shift_, fadeInLength_);
}

bool ACrossfadeStream::getSpeakerArrangement(ASpeakerArrangement& arrangement)
{
    if (!first_ && !second_)
        return AudioStream::getSpeakerArrangement(arrangement);
    // Equal channel counts go to the first stream. As at least one stream exists here, the chosen
    // pointer is never null.
    AudioStream* wider = !second_ || (first_ && first_->getChannelCount() >= second_->getChannelCount()) ? first_
                                                                                                         : second_;
    return wider->getSpeakerArrangement(arrangement);
}

AudioAccessStream* ACrossfadeStream::openAccess(int32_t mode)
{
    if ((mode & kWriteMode) || !first_ || !second_)
        return nullptr;
    // A repeated open shares the accessors and only raises the count, so each successful
    // openAccess() needs its own close(). The mode of the later call has no effect.
    if (firstAccessor_) {
        ++opens_;
        return this;
    }
    const int32_t channels = getChannelCount();
    auto* a = new AudioAccessor(first_, mode);
    auto* b = new AudioAccessor(second_, mode);
    // Both accessors deliver 32-bit floats with the same channel count, so read() can add them
    // sample by sample without converting.
    for (AudioAccessor* accessor : {a, b}) {
        accessor->setByteOrder(0);
        accessor->setFrameFormat(0);
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        accessor->setChannelCount(channels);
    }
    // The members are set only after both have opened, so a failure leaves the stream closed.
    if (!a->isOpen() || !b->isOpen()) {
        a->release();
        b->release();
        return nullptr;
    }
    firstAccessor_ = a;
    secondAccessor_ = b;
    opens_ = 1;
    rescale(fadeOut_, fadeOutLength_, keepCurveValues_);
    rescale(fadeIn_, fadeInLength_, keepCurveValues_);
    return this;
}

void ACrossfadeStream::releaseAccessors()
{
    if (firstAccessor_)
        firstAccessor_->release();
    if (secondAccessor_)
        secondAccessor_->release();
    // Clearing the pointers makes a second call harmless, as when the destructor runs after the
    // last close().
    firstAccessor_ = nullptr;
    secondAccessor_ = nullptr;
    opens_ = 0;
}

bool ACrossfadeStream::close()
{
    if (!firstAccessor_)
        return false;
    if (--opens_ <= 0)
        releaseAccessors();
    return true;
}

int64_t ACrossfadeStream::setPosition(int64_t frame)
{
    if (!firstAccessor_ || !secondAccessor_)
        return -1;
    // Only the number is stored; the accessors are moved by the seek inside the next read().
    position_ = frame;
    return position_;
}

// Index i counts from the start of the fade-out: full level before it, silence from fadeOutLength_
// on. Without a curve the level stays at 1 and drops to 0 at the end.
float ACrossfadeStream::fadeOutGain(int64_t i)
{
    if (i < 0)
        return 1.0f;
    if (i >= fadeOutLength_)
        return 0.0f;
    return fadeOut_ ? float(fadeOut_->getValue(double(i))) : 1.0f;
}

// The mirror of fadeOutGain(): silent before the fade-in, then the curve times secondGain_, and
// secondGain_ alone once the fade is over.
float ACrossfadeStream::fadeInGain(int64_t k)
{
    if (k < 0)
        return 0.0f;
    if (k >= fadeInLength_)
        return secondGain_;
    return fadeIn_ ? float(fadeIn_->getValue(double(k)) * secondGain_) : secondGain_;
}

int32_t ACrossfadeStream::read(int32_t frames, void* buffer)
{
    if (!firstAccessor_ || !secondAccessor_)
        return -1;
    if (frames <= 0)
        return 0;
    const int32_t channels = getChannelCount();
    const int64_t bytes = int64_t(frames) * channels * int64_t(sizeof(float));
    AudioBufferPool::obtain(scratch_, bytes);
    if (int64_t(scratch_.capacity) < bytes)
        return kStreamFailure;
    auto* out = static_cast<float*>(buffer);
    const int64_t s1 = firstLead(), s2 = secondLead();
    const int64_t p = position_;
    // Output frame s1 falls on firstOffset_, and earlier frames reach back before it. A failure
    // returns before position_ moves, so a repeated call asks for the same frames.
    const int32_t a = readStream(*firstAccessor_, firstOffset_ - s1 + p, frames, channels, scratch_.floats());
    if (a != frames)
        return a;
    // The second stream is read straight into the caller's buffer and mixed there, so only the
    // first one needs scratch space.
    const int32_t b = readStream(*secondAccessor_, secondOffset_ - s2 + p, frames, channels, out);
    if (b != frames)
        return b;

    // The gains at knots from the block's first frame, exact over the last knot spacing near the
    // end.
    const int32_t exactFrom = p + frames + kKnotSpacing > getFrameCount() ? std::max(0, frames - kKnotSpacing) : frames;
    const float* faded = scratch_.floats();
    float out0 = 0, out1 = 0, in0 = 0, in1 = 0;
    int32_t segment = -1;
    for (int32_t f = 0; f < frames; ++f) {
        const int64_t frame = p + f;
        float g1, g2;
        if (f >= exactFrom) {
            g1 = fadeOutGain(frame - s1);
            g2 = fadeInGain(frame - s2);
        } else {
            const int32_t k = f / kKnotSpacing;
            // Frames run upwards, so the curves are evaluated once per segment; the start value -1
            // forces this for the first one.
            if (k != segment) {
                segment = k;
                const int64_t knot = p + int64_t(k) * kKnotSpacing;
                out0 = fadeOutGain(knot - s1);
                // The closing knot may lie beyond the block or the fade, which is fine because the
                // gain methods accept any index.
                out1 = fadeOutGain(knot + kKnotSpacing - s1);
                in0 = fadeInGain(knot - s2);
                in1 = fadeInGain(knot + kKnotSpacing - s2);
            }
            // If the spacing were 64, frame 80 would lie in segment 1 at t = 16 / 64 = 0.25, a
            // quarter of the way between its two knots.
            const float t = float(f - k * kKnotSpacing) / float(kKnotSpacing);
            g1 = out0 + (out1 - out0) * t;
            g2 = in0 + (in1 - in0) * t;
        }
        for (int32_t c = 0; c < channels; ++c) {
            const int64_t at = int64_t(f) * channels + c;
            out[at] = g2 * out[at] + g1 * faded[at];
        }
    }
    AudioBufferPool::giveBack(scratch_);
    position_ += frames;
    return frames;
}

} // namespace vorn
