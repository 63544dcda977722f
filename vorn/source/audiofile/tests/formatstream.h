// FormatStream, the format of a stream to be written as an audio file, for the tests and
// benchmarks that write files.
#pragma once

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostream.h"
#include "audiofile/audiofilehandler.h"

namespace vorn::test {

// The format answers of a stream to be written; it has no frames of its own.
class FormatStream : public AudioStream
{
public:
    explicit FormatStream(const AudioFileFormat& format) : format_(format) {}
    int32_t getFrameSize() override { return format_.getFrameSize(); }
    int32_t getByteOrder() override { return format_.byteOrder; }
    int32_t getChannelCount() override { return format_.channels; }
    float getSampleRate() override { return float(format_.sampleRate); }
    int32_t getSampleFormat() override { return format_.sampleFormat; }
    int32_t getSampleSize() override { return format_.sampleSize; }
    // The speakers of the format's channel mask where it has one.
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override
    {
        if (format_.channelMask == 0)
            return AudioStream::getSpeakerArrangement(arrangement);
        arrangement.setChannelMask(format_.channelMask);
        return true;
    }
    AudioAccessStream* openAccess(int32_t mode) override { return nullptr; }

private:
    AudioFileFormat format_;
};

} // namespace vorn::test
