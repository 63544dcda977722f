// AudioMemoryStream, frames kept in memory in the stream's own format and stored with it, and
// AudioManipStream, an editable overlay of written frames over another stream.
#pragma once

#include "audio/streams/audiostream.h"

#include <cstdint>

namespace vorn {

class CmBuffer;

// Its own access stream (openAccess answers it whatever the mode): one position, which may be
// negative; reads never fail and are never short (silence outside the frames). One thread at a
// time. The data block is a 4-byte zero word followed by the frames, growing in 4,096-byte steps.
class AudioMemoryStream : public AudioStream, public AudioAccessStream
{
public:
    VORN_DECLARE_CMCLASS(AudioMemoryStream, AudioStream)

    // Empty: 44.1 kHz, 16 bits, signed, mono.
    AudioMemoryStream();
    AudioMemoryStream(const AudioMemoryStream& other);

    CmObject* clone() const override { return new AudioMemoryStream(*this); }

    int32_t getFrameFormat() override { return 0; }
    int32_t getFrameSize() override { return frameSize(); }
    int32_t getByteOrder() override { return 0; }
    int32_t getChannelCount() override { return channels_; }
    float getSampleRate() override { return sampleRate_; }
    int64_t getFrameCount() override { return frameCount_; }
    int32_t getSampleFormat() override { return sampleFormat_; }
    int32_t getSampleSize() override { return sampleSize_; }

    // The format setters leave the data held as it is.
    bool setChannelCount(int16_t count);
    bool setSampleRate(float rate);
    bool setSampleSize(int16_t bits);
    bool setSampleFormat(int32_t format);
    // Grows the block (never shrinks it; the bytes it gains hold silence, so that the frames
    // counted read as silence until written); false, nothing changed, when it cannot grow or the
    // count is more than a block can hold.
    virtual bool setFrameCount(int64_t count);

    AudioAccessStream* openAccess(int32_t mode) override { return this; }

    int32_t read(int32_t frames, void* buffer) override;
    // 0, nothing changed, at a negative position or when the block cannot grow to the end.
    int32_t write(int32_t frames, const void* buffer) override;
    int64_t setPosition(int64_t frame) override { return position_ = frame; }
    int64_t getPosition() override { return position_; }
    void dispose() override {}

    // The same block capacity and bytes.
    bool isEqual(const CmObject* other) const override;
    // "Data", "FrameCount", "Sample Size", "Channels", "Format", "Rate". Restoring fails without
    // "Data" and with a negative channel count or sample size, leaving the stream as it was; a
    // frame count beyond the data restored is held to the frames there are.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~AudioMemoryStream() override;

private:
    int32_t frameSize() const { return int32_t(channels_) * (sampleSize_ / 8); }
    // The byte of a silent sample: 0x80 for unsigned 8-bit samples, else 0.
    uint8_t silenceByte() const;
    // Grows the block to at least that many bytes, the bytes it gains silent and the leading word
    // 0: the whole block is stored, and none of it may carry what the memory held before. False,
    // nothing changed, when it cannot grow.
    bool growBlock(int64_t bytes);
    // Takes a restored block and format unless the format is damaged; false then, nothing taken.
    bool take(IPtr<CmBuffer>& data, int64_t frameCount, float rate, int16_t sampleSize, int16_t channels,
              int32_t format);
    // The frames the block really holds, at most the frame count.
    int64_t framesHeld() const;
    // The most frames a block can hold: its size is a 32-bit count.
    int64_t maxFramesInBlock() const;
    // The frames the block has room for.
    int64_t framesHeldInBlock() const;

    CmBuffer* data_;
    int64_t frameCount_ = 0;
    int64_t position_ = 0;
    float sampleRate_ = 44100.0f;
    int16_t sampleSize_ = 16;
    int32_t sampleFormat_ = kSampleSigned;
    int16_t channels_ = 1;
};

// Frames written are kept in the overlay and replace the source's frames on reading; everything
// else comes from the source. Its format is the source's. Opens nest; one thread at a time.
class AudioManipStream : public AudioStream, public AudioAccessStream
{
public:
    VORN_DECLARE_TYPE(AudioManipStream, AudioStream)

    // Holds a reference to the source.
    explicit AudioManipStream(AudioStream* source);
    // Its own reference to the source and its own copy of the overlay; closed.
    AudioManipStream(const AudioManipStream& other);

    CmObject* clone() const override { return new AudioManipStream(*this); }

    int32_t getFrameFormat() override { return source_ ? source_->getFrameFormat() : AudioStream::getFrameFormat(); }
    int32_t getFrameSize() override { return source_ ? source_->getFrameSize() : AudioStream::getFrameSize(); }
    int32_t getByteOrder() override { return source_ ? source_->getByteOrder() : AudioStream::getByteOrder(); }
    int32_t getChannelCount() override { return source_ ? source_->getChannelCount() : AudioStream::getChannelCount(); }
    float getSampleRate() override { return source_ ? source_->getSampleRate() : AudioStream::getSampleRate(); }
    int64_t getFrameCount() override { return source_ ? source_->getFrameCount() : AudioStream::getFrameCount(); }
    int32_t getSampleFormat() override { return source_ ? source_->getSampleFormat() : AudioStream::getSampleFormat(); }
    int32_t getSampleSize() override { return source_ ? source_->getSampleSize() : AudioStream::getSampleSize(); }
    bool isMarked() override { return false; }

    // The first open opens the source; null when it refuses.
    AudioAccessStream* openAccess(int32_t mode) override;
    // This access stream, without opening the source.
    AudioAccessStream* openWriteAccess(int32_t mode) override { return this; }

    // -1 when a combined read gets fewer source frames than asked; 0x80000000 while closed.
    int32_t read(int32_t frames, void* buffer) override;
    // Into the overlay at the source position; a gap to the overlay is filled from the source.
    int32_t write(int32_t frames, const void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override;
    bool close() override;
    void dispose() override {}

    int64_t getOverlayFirst() const { return first_; }
    int64_t getOverlayLast() const { return last_; }

protected:
    ~AudioManipStream() override;

private:
    // Reads frames of the source at a position into buffer; true when all came.
    bool readSource(int64_t at, int32_t frames, uint8_t* buffer);

    AudioStream* source_;
    AudioAccessStream* sourceAccess_ = nullptr;
    CmBuffer* overlay_;
    int64_t first_ = -1;
    int64_t last_ = -1;
    int32_t opens_ = 0;
};

} // namespace vorn
