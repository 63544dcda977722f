// AudioAlgorithmStreamInput, the input of an algorithm or analyser over a stretch of an audio
// stream, delivered as float channels.
#pragma once

#include "audio/algorithms/iaudioalgorithm.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class AudioAccessor;
class AudioStream;

// Reads in the thread that pulls the algorithm's output (not the real-time thread: a larger read
// grows the scratch block). One reader at a time.
class AudioAlgorithmStreamInput : public CmObject, public IAudioAlgorithmInput
{
public:
    VORN_DECLARE_CMCLASS(AudioAlgorithmStreamInput, CmObject)

    // Without a stream: no channels, nothing to read.
    AudioAlgorithmStreamInput();
    // The frames from start on, length of them (negative: to the stream's end); holds a reference
    // to the stream and reads it through an accessor of its own.
    AudioAlgorithmStreamInput(AudioStream* stream, int64_t start, int64_t length);
    AudioAlgorithmStreamInput(const AudioAlgorithmStreamInput&) = delete;
    AudioAlgorithmStreamInput& operator=(const AudioAlgorithmStreamInput&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Up to frames frames from the position into the channels; 0 when at least one was read
    // and no read of the stream failed, else 1 (framesRead counts what was delivered).
    tresult read(int64_t frames, float** channels, int64_t& framesRead) override;
    // Moves to the frame, held within 0 ... length; 0 when the actual position is the request.
    tresult seek(int64_t frame, int64_t& actual) override;
    int64_t getPosition() override { return position_; }
    int32_t getChannelCount() override { return channels_; }
    int64_t getStartOffset() override { return start_; }
    double getSampleRate() override { return sampleRate_; }
    int64_t getLength() override { return length_; }

protected:
    ~AudioAlgorithmStreamInput() override;

private:
    AudioStream* stream_ = nullptr;
    AudioAccessor* accessor_ = nullptr;
    int32_t channels_ = 0;
    double sampleRate_ = 44100.0;
    int64_t start_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
    std::vector<float> scratch_;
};

} // namespace vorn
