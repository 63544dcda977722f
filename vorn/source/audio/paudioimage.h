// PAudioImage, the waveform image of an audio clip: peak pairs per block of frames and their
// drawing into a port; PWaveDrawStyle, how a waveform is drawn.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>
#include <memory>

namespace vorn {

class AudioStream;
class UDrawPort;
class URect;

// The default style: full height (scale 1.0), a dark wave on whatever lies beneath.
struct PWaveDrawStyle
{
    float scale = 1.0f;
    UColor waveColor = UColor(uint32_t(0x202020));
};

// The peaks of each channel over blocks of kSamplesPerPeak frames: the largest sample at or
// above 0 and the largest magnitude below 0, on the scale of full-scale 1.0. Computed when the
// image is made, in the caller's thread, so it is meant for files of preview length. GUI thread.
class PAudioImage : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PAudioImage, CmObject)

    static constexpr int32_t kSamplesPerPeak = 256;
    // The flag a user sets when it keeps the image for later drawings.
    static constexpr uint16_t kKept = 4;

    // The image of the stream's frames; one reference for the caller, null when the stream
    // cannot be read or holds no frames.
    static PAudioImage* create(AudioStream* audio);

    PAudioImage(const PAudioImage&) = delete;
    PAudioImage& operator=(const PAudioImage&) = delete;
    // The image is made from its audio only.
    CmObject* clone() const override { return nullptr; }

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    int32_t getChannelCount() const { return channels_; }
    int64_t getFrameCount() const { return frames_; }
    int64_t countPeaks() const { return peakCount_; }
    // Bytes per pixel column of the getters: channels x 8.
    int32_t getPeakBytes() const { return channels_ * 8; }

    // For columns [first, first + count) at framesPerPixel (at least 1), per column and
    // channel the positive peak and the negative magnitude over the column's peaks; columns
    // beyond the audio get 0 and 0. out holds count x channels pairs. False for fewer than 1
    // frame per pixel or a count below 0.
    bool getPeaks(float* out, int64_t first, int32_t count, double framesPerPixel) const;

    // Draws the channels one above the other across rect, column by column from startFrame,
    // each column filled from its positive peak to its negative one around the lane's middle. Nothing for fewer than 1 frame per pixel or an empty rect.
    void draw(UDrawPort& port, const URect& rect, int64_t startFrame, double framesPerPixel,
              const PWaveDrawStyle& style) const;

protected:
    ~PAudioImage() override = default;

private:
    PAudioImage(int32_t channels, int64_t frames);

    const int32_t channels_;
    const int64_t frames_;
    int64_t peakCount_ = 0;
    // peakCount_ x channels_ pairs.
    std::unique_ptr<float[]> peaks_;
    uint16_t flags_ = 0;
};

} // namespace vorn
