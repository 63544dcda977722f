// The stream input: a float accessor over the stream, seeking within its stretch and splitting
// the interleaved frames into the caller's channels.
#include "audio/algorithms/audioalgorithmstreaminput.h"

#include "audio/streams/audiostream.h"
#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

// Delivers a stretch of an audio stream as separate float channels. The constructor opens an
// accessor and fits the stretch into the stream; read then fetches interleaved frames in chunks
// and splits them, and seek moves within the stretch. Positions seen by callers count from start_,
// while the accessor counts from the stream's beginning. read does not seek, so position_ and the
// accessor have to move together.
FUnknown* createInput() { return static_cast<FObject*>(new AudioAlgorithmStreamInput); }

// Frames read from the accessor at a time.
constexpr int64_t kChunk = 4096;

} // namespace

MetaClass AudioAlgorithmStreamInput::metaClass("AudioAlgorithmStreamInput", createInput, nullptr,
                                               &CmObject::metaClass);

AudioAlgorithmStreamInput::AudioAlgorithmStreamInput() = default;

AudioAlgorithmStreamInput::AudioAlgorithmStreamInput(AudioStream* stream, int64_t start, int64_t length)
    : stream_(stream)
{
    if (!stream_)
        return;
    stream_->addRef();
    auto* accessor = new AudioAccessor(stream_, 0);
    // If the accessor cannot be opened, channels and length stay 0 and read returns 1; the stream
    // reference is kept until destruction.
    if (!accessor->isOpen()) {
        accessor->release();
        return;
    }
    // read takes the samples straight into a float vector, so the accessor must deliver 32-bit
    // floats.
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    accessor_ = accessor;
    channels_ = stream_->getChannelCount();
    sampleRate_ = stream_->getSampleRate();
    const int64_t total = stream_->getFrameCount();
    start_ = std::clamp<int64_t>(start, 0, total);
    // With 1000 frames in the stream, start 900 and length 300 leave 100 frames, as does length
    // -1. A start of 1200 is held at 1000 and leaves none.
    length_ = length < 0 ? total - start_ : std::min(length, total - start_);
    accessor_->seek(start_);
}

AudioAlgorithmStreamInput::~AudioAlgorithmStreamInput()
{
    // The accessor reads through the stream, so it is released first.
    if (accessor_)
        accessor_->release();
    if (stream_)
        stream_->release();
}

tresult AudioAlgorithmStreamInput::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IAudioAlgorithmInput>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

tresult AudioAlgorithmStreamInput::read(int64_t frames, float** channels, int64_t& framesRead)
{
    framesRead = 0;
    if (!accessor_ || !channels || frames <= 0)
        return 1;
    // At the end of the stretch wanted is 0, the loop is skipped and the result is 1 with no
    // frames read.
    int64_t wanted = std::min(frames, length_ - position_);
    while (wanted > 0) {
        const int64_t chunk = std::min(wanted, kChunk);
        scratch_.resize(size_t(chunk * channels_));
        const int32_t got = accessor_->read(int32_t(chunk), scratch_.data());
        // A failed read (a read error of the file) is no end of the stretch: the read fails,
        // whatever it delivered before.
        if (got < 0)
            return 1;
        if (got == 0)
            break;
        for (int32_t c = 0; c < channels_; ++c) {
            float* out = channels[c] + framesRead;
            // Frames lie interleaved in the scratch block: with two channels, frame 3 of channel 1
            // is at 3 * 2 + 1 = 7.
            for (int32_t i = 0; i < got; ++i)
                out[i] = scratch_[size_t(i) * size_t(channels_) + size_t(c)];
        }
        framesRead += got;
        position_ += got;
        wanted -= got;
        // A short chunk is taken as the end of the stream's data; the frames delivered so far
        // still count.
        if (got < chunk)
            break;
    }
    return framesRead > 0 ? 0 : 1;
}

tresult AudioAlgorithmStreamInput::seek(int64_t frame, int64_t& actual)
{
    const int64_t target = std::clamp<int64_t>(frame, 0, length_);
    if (accessor_) {
        const int64_t reached = accessor_->seek(start_ + target);
        // A negative result is a failed seek, and the old position is kept.
        position_ = reached < 0 ? position_ : reached - start_;
    } else {
        position_ = 0;
    }
    actual = position_;
    // A request outside the stretch is moved to its edge and reported as 1: in a stretch of 100
    // frames, seeking 150 ends at 100.
    return actual == frame ? 0 : 1;
}

} // namespace vorn
