// A test helper: an audio stream of 32-bit float frames read through the audio file reader from
// a stream that fails from a frame on, as a file on a disk that fails there.
#pragma once

#include "audio/streams/audiostream.h"
#include "audiofile/audiofilehandler.h"
#include "collect/tests/streamprobe.h"

#include <cstring>
#include <string>

namespace vorn {

class FailingAudioFile : public AudioStream
{
public:
    // Frames of the channels, each sample the value; reads fail from frame failFrom on.
    FailingAudioFile(int32_t channels, int64_t frames, int64_t failFrom, float value = 0.5f)
        : channels_(channels), frames_(frames), failFrom_(failFrom), value_(value)
    {
    }

    int32_t getFrameSize() override { return 4 * channels_; }
    int32_t getChannelCount() override { return channels_; }
    int64_t getFrameCount() override { return frames_; }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }
    bool isAvailable() override { return true; }
    // A reader over a fresh failing stream; null for writing.
    AudioAccessStream* openAccess(int32_t mode) override
    {
        if (mode & kWriteMode)
            return nullptr;
        std::string bytes(size_t(frames_ * channels_) * 4, '\0');
        for (size_t at = 0; at < bytes.size(); at += 4)
            std::memcpy(&bytes[at], &value_, 4);
        const auto stream = newFailingFromStream(bytes, failFrom_ * getFrameSize());
        if (!stream)
            return nullptr;
        AudioFileFormat format;
        format.channels = channels_;
        format.sampleRate = getSampleRate();
        format.sampleFormat = kSampleFloat;
        format.sampleSize = 32;
        format.frames = frames_;
        return new AudioFileReader(stream.get(), 0, format);
    }

protected:
    ~FailingAudioFile() override = default;

private:
    int32_t channels_;
    int64_t frames_;
    int64_t failFrom_;
    float value_;
};

} // namespace vorn
