// AudioProcessingStreamBase, the base of the streams that change another stream's frames on
// their way out; AudioProcessingStream, a window of one source read as floats; and its fades:
// AudioCurveStream (a gain curve) and ASimpleFadeStream (linear fades at both ends).
#pragma once

#include "audio/streams/audiostream.h"

#include <cstdint>

namespace vorn {

class AudioAccessor;
class MInterpolator;

// A stream of 32-bit float frames that is its own access stream. Writing is refused.
class AudioProcessingStreamBase : public AudioStream, public AudioAccessStream
{
public:
    VORN_DECLARE_TYPE(AudioProcessingStreamBase, AudioStream)

    int32_t getFrameFormat() override { return 0; }
    int32_t getFrameSize() override { return getChannelCount() * 4; }
    int32_t getByteOrder() override { return 0; }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }

    AudioAccessStream* openWriteAccess(int32_t mode) override { return nullptr; }
    // The stream processed; null in the base.
    virtual AudioStream* getSource() const { return nullptr; }

    int32_t write(int32_t frames, const void* buffer) override { return kStreamNotSupported; }
    bool close() override { return true; }
    // The access stream is the stream itself: nothing to delete.
    void dispose() override {}

protected:
    ~AudioProcessingStreamBase() override = default;
};

// The window [offset, offset + length) of a source, read through an accessor that converts it
// to floats; positions are window positions. Subclasses change each block in process. Opens
// nest: each openAccess after the first adds an open, each close removes one.
class AudioProcessingStream : public AudioProcessingStreamBase
{
public:
    VORN_DECLARE_TYPE(AudioProcessingStream, AudioProcessingStreamBase)

    // Holds a reference to the source.
    AudioProcessingStream(AudioStream* source, int64_t offset, int64_t length);

    int32_t getChannelCount() override;
    float getSampleRate() override;
    int64_t getFrameCount() override { return length_; }
    bool isValid() override { return source_ && offset_ >= 0; }
    AudioStream* getSource() const override { return source_; }
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;

    // This stream as its own access stream; null for a write mode or a source that cannot be
    // opened.
    AudioAccessStream* openAccess(int32_t mode) override;

    // 0x80000000 while closed or when process fails; an accessor's error passes unchanged.
    int32_t read(int32_t frames, void* buffer) override;
    // -1 while closed.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override;
    bool close() override;

    int64_t getOffset() const { return offset_; }

protected:
    // Deletes an open accessor and releases the source.
    ~AudioProcessingStream() override;

    // Changes count interleaved frames whose first lies at window position position.
    virtual bool process(float* frames, int32_t count, int32_t channels, int64_t position) = 0;
    // Called when an open made the accessor.
    virtual void opened() {}

    AudioStream* source_;
    int64_t offset_;
    int64_t length_;
    AudioAccessor* accessor_ = nullptr;
    int32_t opens_ = 0;
};

// Multiplies the window by a gain curve over [0, length] with values in [0, 1].
class AudioCurveStream : public AudioProcessingStream
{
public:
    VORN_DECLARE_TYPE(AudioCurveStream, AudioProcessingStream)

    // Owns a copy of the curve (none: the frames pass unchanged).
    AudioCurveStream(AudioStream* source, int64_t offset, const MInterpolator* curve, int64_t length);

    CmObject* clone() const override;

    // The gain evaluated at 100-frame knots and interpolated between them, exactly at every
    // frame of a block's last 100 frames near the end, and 0 at and after the end.
    static constexpr int32_t kKnotSpacing = 100;

protected:
    ~AudioCurveStream() override;
    bool process(float* frames, int32_t count, int32_t channels, int64_t position) override;
    // Rescales the curve to the window's time range and to the gain range 0 to 1.
    void opened() override;

private:
    MInterpolator* curve_ = nullptr;
};

// Linear fades: fade-in frames scaled by x / fadeIn, fade-out frames by (length - x) / fadeOut,
// and with a fade-out every frame at or after the end silenced. Lengths of 0 or less are none.
class ASimpleFadeStream : public AudioProcessingStream
{
public:
    VORN_DECLARE_TYPE(ASimpleFadeStream, AudioProcessingStream)

    ASimpleFadeStream(AudioStream* source, int64_t offset, int64_t length, int64_t fadeIn, int64_t fadeOut);

    CmObject* clone() const override;

protected:
    ~ASimpleFadeStream() override = default;
    bool process(float* frames, int32_t count, int32_t channels, int64_t position) override;

private:
    int64_t fadeIn_;
    int64_t fadeOut_;
};

} // namespace vorn
