// VSTRenderer, what the audio previewer hands the preview channel: a range of a source decoded
// into memory and played from there, looping or once.
#pragma once

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostreamplayer.h"
#include "vstprocessor/iaudioplaybackstream.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorn {

// Made and released in the GUI thread; the engine's thread only pulls. The whole range is read
// when the renderer is made, so the engine's thread never touches the file. The mixer's preview
// keeps the renderer as its player: a preview that takes the channel stops this one.
class VSTRenderer : public AudioStreamPlayer, public IAudioPlaybackStream
{
public:
    VORN_DECLARE_CMCLASS(VSTRenderer, AudioStreamPlayer)

    // Flags of a renderer.
    static constexpr uint32_t kFinished = 0x4;
    // The longest range a renderer holds: ten minutes of eight channels at 192 kHz.
    static constexpr int64_t kMaxSamples = int64_t(192000) * 600 * 8;

    // Reads frames [start, start + length) of the source as floats (length 0 or less: to the
    // end). With a rate above 0 that differs from the source's, the range is taken from the
    // source's band-limited conversion to that rate as the audio accessor makes it, from the
    // start counted at that rate (truncated) for the length so counted; getStartOffset and
    // getLength then count frames of that rate. One reference for the caller; null when the
    // source cannot be read or a read of the range fails, start lies outside it, its speaker
    // arrangement does not match its channel count, or the range is longer than kMaxSamples. A
    // range that reads short keeps what was read. GUI thread.
    static VSTRenderer* create(AudioStream* source, int64_t start, int64_t length, double rate = 0.0);

    VSTRenderer(const VSTRenderer&) = delete;
    VSTRenderer& operator=(const VSTRenderer&) = delete;

    // Renderers are made from their source only.
    CmObject* clone() const override { return nullptr; }

    float getSampleRate() override { return sampleRate_; }
    // A renderer is read by the engine only: no access stream.
    AudioAccessStream* openAccess(int32_t mode) override { return nullptr; }
    int32_t write(int32_t frames, const void* buffer) override { return 0; }
    bool close() override { return true; }

    // The speaker arrangement of the outputs the renderer plays to: the preview channel's, taken
    // when the renderer is attached to it. GUI thread, before the renderer is handed to the
    // engine; until then every pull is silent.
    void setArrangement(const ASpeakerArrangement& arrangement) { arrangement_.assign(arrangement); }

    // The source frame the range begins at, and its length in frames.
    int64_t getStartOffset() const { return start_; }
    int64_t getLength() const { return length_; }
    bool isLoop() const { return loop_.load(); }
    void setLoop(bool loop) { loop_.store(loop); }
    bool isPaused() const { return paused_.load(); }
    void setPaused(bool paused) { paused_.store(paused); }
    // Frames played since the start of the range (or the last setReadPosition), silence while
    // paused not counted; keeps growing while the renderer loops. Any thread.
    int64_t getPlayedFrames() const { return played_.load(); }
    // Moves playback to a frame of the range (clamped to it); ignored when externally
    // positioned. GUI thread.
    void setReadPosition(int64_t frame);
    // From now on the caller's sample times are frames of the source: a pull delivers exactly
    // that range, whatever was read before (scrubbing, where the channel's clock decides). Set
    // before the renderer is handed to a channel.
    void markExternallyPositioned() { external_.store(true); }
    // Set once a renderer that does not loop has played its range; also by markFinished.
    bool hasFinished() const { return finished_.load(); }
    void markFinished() { finished_.store(true); }

    // The engine's thread: the range's channels spread from the source's speaker arrangement
    // onto the outputs' (deinterleaveToArrangement), silence while paused, finished or past the
    // end. Externally positioned, the source frames [start, end) with silence where they lie
    // outside the range, paused or not: the preview channel's time buffer loads them so, in the
    // thread that loads it (the GUI thread while scrubbing). A channel count other than that of
    // the outputs' arrangement gets silence and false, and ends a renderer that is not
    // externally positioned.
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override;

protected:
    ~VSTRenderer() override = default;

private:
    VSTRenderer(int32_t channels, int64_t start, int64_t length, float sampleRate);
    void copyFrames(int64_t from, int32_t filled, int32_t frames, float* const* buffers) const;
    bool pullAt(int64_t start, int64_t end, float* const* buffers) const;

    // Interleaved: frame f's sample of channel c at f x channels + c, as the spreading takes it.
    std::unique_ptr<float[]> samples_;
    const int64_t start_;
    const int64_t length_;
    const float sampleRate_;
    ASpeakerArrangement sourceArrangement_;
    ASpeakerArrangement arrangement_;
    std::atomic<int64_t> readPosition_{0};
    std::atomic<int64_t> played_{0};
    std::atomic<bool> loop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> external_{false};
};

} // namespace vorn
