// AudioProcessingStream and its curve and linear fades.
#include "audio/streams/audioprocessingstream.h"

#include "audio/curves/minterpolator.h"
#include "audiofile/audioaccessor.h"

#include <algorithm>

namespace vorn {

// Reads a stretch of another stream as 32-bit floats and scales the frames in place on their way
// to the caller. The first openAccess makes an accessor on the source; read pulls a block through
// it and hands that block to the subclass's process with the window position of its first frame.
// Nested opens share the accessor and so one position, and the last close releases it.
AudioProcessingStream::AudioProcessingStream(AudioStream* source, int64_t offset, int64_t length)
    : source_(source), offset_(offset), length_(length)
{
    if (source_)
        source_->addRef();
}

AudioProcessingStream::~AudioProcessingStream()
{
    // The accessor was made on the source, so it goes first, while this stream's reference still
    // holds the source.
    if (accessor_)
        accessor_->release();
    if (source_)
        source_->release();
}

int32_t AudioProcessingStream::getChannelCount()
{
    return source_ ? source_->getChannelCount() : 1;
}

float AudioProcessingStream::getSampleRate()
{
    return source_ ? source_->getSampleRate() : 44100.0f;
}

bool AudioProcessingStream::getSpeakerArrangement(ASpeakerArrangement& arrangement)
{
    return source_ ? source_->getSpeakerArrangement(arrangement) : AudioStream::getSpeakerArrangement(arrangement);
}

AudioAccessStream* AudioProcessingStream::openAccess(int32_t mode)
{
    if ((mode & kWriteMode) || !source_)
        return nullptr;
    // A further open only counts: its mode is not applied and the position stays where it was.
    if (accessor_) {
        ++opens_;
        return this;
    }
    // read treats the caller's buffer as floats, so the accessor must deliver the format the base
    // class announces, whatever the source holds.
    auto* accessor = new AudioAccessor(source_, mode);
    accessor->setByteOrder(0);
    accessor->setFrameFormat(0);
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    if (!accessor->isOpen()) {
        accessor->release();
        return nullptr;
    }
    accessor_ = accessor;
    opens_ = 1;
    opened();
    return this;
}

int64_t AudioProcessingStream::setPosition(int64_t frame)
{
    if (!accessor_)
        return -1;
    // With an offset of 1000, window frame 10 seeks source frame 1010 and 10 is returned. A
    // negative result skips the subtraction, so an error code stays intact.
    const int64_t reached = accessor_->seek(frame + offset_);
    return reached < 0 ? reached : reached - offset_;
}

int64_t AudioProcessingStream::getPosition()
{
    return accessor_ ? accessor_->tell() - offset_ : 0;
}

int32_t AudioProcessingStream::read(int32_t frames, void* buffer)
{
    if (!accessor_)
        return kStreamFailure;
    // Taken before the read, which moves the accessor past the block.
    const int64_t position = getPosition();
    const int32_t got = accessor_->read(frames, buffer);
    if (got <= 0)
        return got;
    return process(static_cast<float*>(buffer), got, getChannelCount(), position) ? got : kStreamFailure;
}

bool AudioProcessingStream::close()
{
    if (accessor_ && --opens_ <= 0) {
        accessor_->release();
        accessor_ = nullptr;
        opens_ = 0;
    }
    return true;
}

AudioCurveStream::AudioCurveStream(AudioStream* source, int64_t offset, const MInterpolator* curve, int64_t length)
    : AudioProcessingStream(source, offset, length)
{
    // opened rescales the curve, so it works on a copy and leaves the caller's curve as it was.
    if (curve)
        curve_ = static_cast<MInterpolator*>(curve->clone());
}

AudioCurveStream::~AudioCurveStream()
{
    if (curve_)
        curve_->release();
}

CmObject* AudioCurveStream::clone() const
{
    return new AudioCurveStream(source_, offset_, curve_, length_);
}

void AudioCurveStream::opened()
{
    if (!curve_)
        return;
    // Both results are stored first: calling the setters inside the || would skip the second range
    // whenever the first answered true.
    const bool times = curve_->setXRange(0.0, double(length_));
    const bool gains = curve_->setYRange(0.0, 1.0);
    if (times || gains)
        curve_->update();
}

bool AudioCurveStream::process(float* frames, int32_t count, int32_t channels, int64_t position)
{
    if (!curve_)
        return true;
    // Example for a length of 1000 and a block of 512 frames at 512: 512 + 512 + 100 exceeds 1000,
    // so exactFrom is 412. Frames 512 to 923 are interpolated, 924 to 999 evaluated singly and the
    // rest silenced.
    const int64_t end = length_;
    // Near the end the last knot spacing of the block is evaluated at every frame.
    const int32_t exactFrom = position + count + kKnotSpacing > end ? std::max(0, count - kKnotSpacing) : count;
    float knotGain = 0.0f, nextGain = 0.0f;
    int64_t knot = 0, nextKnot = 0;
    int32_t segment = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t x = position + i;
        float gain;
        if (x >= end) {
            gain = 0.0f;
        } else if (i >= exactFrom) {
            gain = float(curve_->getValue(double(x)));
        } else {
            const int32_t k = i / kKnotSpacing;
            if (k != segment) {
                segment = k;
                knot = position + int64_t(k) * kKnotSpacing;
                nextKnot = knot + kKnotSpacing;
                // From the third knot on, a knot beyond the end sits at the end.
                if (k + 1 >= 2 && nextKnot > end)
                    nextKnot = end;
                knotGain = float(curve_->getValue(double(knot)));
                nextGain = float(curve_->getValue(double(nextKnot)));
            }
            // Knots count from the block's start, not the window's. Here knot <= x < end holds, so
            // the divisor stays positive even when nextKnot was moved to the end.
            const float t = float(x - knot) / float(nextKnot - knot);
            gain = knotGain + (nextGain - knotGain) * t;
        }
        float* frame = frames + int64_t(i) * channels;
        for (int32_t c = 0; c < channels; ++c)
            frame[c] *= gain;
    }
    return true;
}

ASimpleFadeStream::ASimpleFadeStream(AudioStream* source, int64_t offset, int64_t length, int64_t fadeIn,
                                     int64_t fadeOut)
    : AudioProcessingStream(source, offset, length), fadeIn_(fadeIn), fadeOut_(fadeOut)
{
}

CmObject* ASimpleFadeStream::clone() const
{
    return new ASimpleFadeStream(source_, offset_, length_, fadeIn_, fadeOut_);
}

bool ASimpleFadeStream::process(float* frames, int32_t count, int32_t channels, int64_t position)
{
    auto scale = [&](int64_t x, double gain) {
        float* frame = frames + (x - position) * channels;
        for (int32_t c = 0; c < channels; ++c)
            frame[c] = float(double(frame[c]) * gain);
    };
    const int64_t blockEnd = position + count;
    if (fadeIn_ > 0 && position >= 0 && position < fadeIn_)
        for (int64_t x = position; x < std::min(blockEnd, fadeIn_); ++x)
            scale(x, double(x) / double(fadeIn_));
    // With a length of 1000 and a fade-out of 200 the gain is 1 at frame 800, 0.5 at 900 and 0.005
    // at 999. Where both fades overlap, their gains multiply.
    if (fadeOut_ > 0) {
        // Frames at and after the end are silenced however the block lies.
        for (int64_t x = std::max(position, length_ - fadeOut_); x < blockEnd; ++x)
            scale(x, x < length_ ? double(length_ - x) / double(fadeOut_) : 0.0);
    }
    return true;
}

} // namespace vorn
