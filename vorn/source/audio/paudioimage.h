// PAudioImage, the waveform image of an audio clip: peak pairs per block of frames and their
// drawing into a port; PWaveDrawStyle, how a waveform is drawn.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/ucolor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace vorn {

class AudioStream;
class FMessage;
class UDrawPort;
class URect;

// The default style: full height (scale 1.0), a dark wave on whatever lies beneath.
struct PWaveDrawStyle
{
    float scale = 1.0f;
    UColor waveColor = UColor(uint32_t(0x202020));
};

// The peaks of each channel over blocks of kSamplesPerPeak frames: the largest sample at or
// above 0 and the largest magnitude below 0, on the scale of full-scale 1.0. GUI thread; an image
// made in the background computes its peaks on a worker thread of its own and announces a change
// (message 1) in the GUI thread when they are ready.
class PAudioImage : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PAudioImage, CmObject)

    static constexpr int32_t kSamplesPerPeak = 256;
    // The flag a user sets when it keeps the image for later drawings.
    static constexpr uint16_t kKept = 4;

    // The image of the stream's frames; one reference for the caller, null when the stream
    // cannot be read, a read of it fails or it holds no frames.
    static PAudioImage* create(AudioStream* audio);
    // The same, its peaks computed on a worker thread: not ready until the change is announced.
    // Releasing the image stops the worker and waits for it. Keeps a reference to the stream.
    // Null also when the system refuses the worker thread.
    static PAudioImage* createInBackground(AudioStream* audio);

    PAudioImage(const PAudioImage&) = delete;
    PAudioImage& operator=(const PAudioImage&) = delete;
    // The image is made from its audio only.
    CmObject* clone() const override { return nullptr; }

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    int32_t getChannelCount() const { return channels_; }
    int64_t getFrameCount() const { return frames_; }
    int64_t countPeaks() const { return isReady() ? peakCount_ : 0; }
    // The peaks are computed (and were read to the end or as far as the stream went).
    bool isReady() const { return ready_.load(std::memory_order_acquire); }
    // Bytes per pixel column of the getters: channels x 8.
    int32_t getPeakBytes() const { return channels_ * 8; }

    // For columns [first, first + count) at framesPerPixel (at least 1), per column and
    // channel the positive peak and the negative magnitude over the peaks of the blocks the
    // column's frames lie in; columns whose frames begin beyond the audio get 0 and 0. out holds
    // count x channels pairs. False before the image is ready, for fewer than 1 frame per pixel
    // or a count below 0.
    bool getPeaks(float* out, int64_t first, int32_t count, double framesPerPixel) const;

    // Draws the channels one above the other across rect, column by column from startFrame,
    // each column filled from its positive peak to its negative one around the lane's middle.
    // Columns stay within rect; only those inside the port's clip are read and drawn. Nothing
    // before the image is ready, for fewer than 1 frame per pixel, an empty rect or a scale that
    // is no finite number.
    void draw(UDrawPort& port, const URect& rect, int64_t startFrame, double framesPerPixel,
              const PWaveDrawStyle& style) const;

    // "ImageReady" (posted by the worker): announces the change. Answers 1; 0 for others.
    int64_t notify(FMessage* message) override;

protected:
    ~PAudioImage() override;

private:
    PAudioImage(int32_t channels, int64_t frames);
    // An image over the stream with its peak memory, not computed; null as create says.
    static PAudioImage* prepare(AudioStream* audio);
    // Reads the stream from its start into the peaks until the end or cancel; true when
    // anything was read and no read failed.
    bool compute(AudioStream* audio);

    const int32_t channels_;
    const int64_t frames_;
    int64_t peakCount_ = 0;
    // peakCount_ x channels_ pairs.
    std::unique_ptr<float[]> peaks_;
    uint16_t flags_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> cancel_{false};
    AudioStream* audio_ = nullptr;
    std::thread worker_;
};

} // namespace vorn
