// VstOpFreezePlayer, the bus that plays a frozen channel's or instrument output's file in place of
// its plug-ins, streamed from disk into a time buffer along the playback slices.
#pragma once

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vsttimebuffer.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class ASpeakerArrangement;
class AudioAccessor;
class AudioStream;
class FNPath;

// process runs on the real-time thread of the unit that holds the player and only copies from the
// time buffer; the loader side runs on the disk preloader's threads (or the offline render's
// thread) under the time buffer's lock. setStream, startStreaming, relocate and the file helpers
// run in the GUI thread while the player is not streaming or the engine is stopped.
class VstOpFreezePlayer : public VstOpBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpFreezePlayer, VstOpBus)

    VstOpFreezePlayer();
    // Keeps a reference to the stream (may be null: nothing to play).
    VstOpFreezePlayer(const char* name, AudioStream* stream);

    CmObject* clone() const override { return new VstOpFreezePlayer(*this); }

    // A different stream releases the accessor and the old stream and keeps the new one.
    void setStream(AudioStream* stream);
    AudioStream* getStream() const { return stream_; }
    // Closes the file; the next load opens it again.
    void releaseAccessor();
    bool hasAccessor() const { return accessor_ != nullptr; }
    // With a valid stream and a disk recorder: the time buffer takes the stream's channel count
    // and the preload time's frames and joins the recorder's streamed buffers (once). False,
    // doing nothing, otherwise.
    bool startStreaming();
    // The recorder forgets the player's time buffer; null does nothing.
    static void stopStreaming(VstOpFreezePlayer* player);
    // The stream's file path; null when the stream is no audio file.
    const FNPath* getFilePath() const;
    // Whether the file is deleted with its audio-file object; nothing for a stream that is no
    // audio file.
    void setTemporaryFileFlag(bool temporary);
    // Finds a file missing at its old place in the folder "Freeze" of the folder: true when the
    // stream is valid already, or when a file of the same name there became the stream's (and
    // streaming started); false without a stream or such a file.
    bool relocate(const FNPath* folder);

    VSTTimeBuffer& getTimeBuffer() { return buffer_; }

    // Loader side. Fills frames from the playback position start into one buffer per channel,
    // reading the file along the playback slices; 0, or a negative error with the frames zeroed
    // (no stream, another channel count, a file that cannot be read, a rate too far from the
    // engine's to convert). A file of another rate is converted to the engine's, so that it plays
    // at its own speed and pitch. Frames before the file's start or past its end are silence.
    int32_t load(int64_t start, int32_t frames, int32_t channels, float** buffers);
    // Reloads the time buffer for [from, to) when it holds data and the playback slices changed
    // since the last refresh; the reload's answer, else false.
    bool refresh(int64_t from, int64_t to, bool fromEnd);
    // The time offset in samples, as the loader side reads it.
    int64_t getDelaySamples() const { return loaderDelay_.load(std::memory_order_relaxed); }

    // The operator's behaviour, then the time buffer is sized again for a streamed stream.
    void setSampleRate(double rate) override;
    // The operator's behaviour, then the offset is handed to the loader side.
    void setTimeOffset(int32_t samples) override;
    // Input and output bus 0 both take the union of the two; true.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The operator's own buffer assignment; true.
    bool prepareBuffers(ABufferPool* pool) override;
    // Copies the block at the play position from the time buffer into output bus 0 (true), or
    // silences the active outputs (false) when the clock stands, the block is not loaded or the
    // buffer's channel count is not the bus's.
    bool process() override;
    // The delay the context carries becomes the delay value, with no latency added and nothing
    // passed on; the time offset follows.
    void compensateDelay(VstLatencyPassContext& context) override;
    int32_t getInputLatency() override { return delayValue_; }
    // The bus's reading, then an "AudioStream" object that becomes the stream; false without it.
    bool readBinary(CmStreamContext& archive) override;
    bool store(FAttributes& attributes) const override;
    // The bus's, then the stream's file from "Stream"; false without it.
    bool restore(const FAttributes& attributes) override;

protected:
    VstOpFreezePlayer(const VstOpFreezePlayer& other);
    // The recorder forgets the time buffer, then the accessor and the stream are released.
    ~VstOpFreezePlayer() override;

private:
    // Releases the accessor; under the time buffer's lock, or where no preloader streams.
    void dropAccessor();
    // The time buffer's source: the player's loader side.
    class Loader : public IVSTTimeBufferSource
    {
    public:
        explicit Loader(VstOpFreezePlayer& player) : player_(player) {}
        int32_t read(int64_t position, int32_t frames, int32_t channelCount, float** buffers) override
        {
            return player_.load(position, frames, channelCount, buffers);
        }
        bool isRangeReady(int64_t start, int64_t end, bool backwards) override { return true; }
        int64_t getDelay() override { return player_.getDelaySamples(); }
        bool refresh(int64_t from, int64_t to, bool fromEnd) override { return player_.refresh(from, to, fromEnd); }

    private:
        VstOpFreezePlayer& player_;
    };

    // Reads the file's frames [fileStart, fileEnd), counted in engine samples, into the buffers; 0
    // or a negative error. A file of another rate than the engine's is read converted to it
    // through the accessor, once the player has that rate; a rate too far from it to convert
    // fails the read.
    int32_t readFile(int64_t fileStart, int64_t fileEnd, int32_t channels, float** buffers);
    // Sizes the time buffer for the stream; false without a valid stream or a recorder.
    bool configureBuffer();
    // Copies the sample rate and the time offset for the loader side.
    void publishLoaderTiming();

    AudioStream* stream_ = nullptr;
    AudioAccessor* accessor_ = nullptr;
    int32_t sliceGeneration_ = -1;
    // The sample rate and the time offset in samples: set on the control thread, read by the
    // preloader while it streams, which may already run when the player joins its channel.
    std::atomic<double> loaderRate_{0.0};
    std::atomic<int64_t> loaderDelay_{0};
    Loader loader_{*this};
    VSTTimeBuffer buffer_{&loader_};
};

} // namespace vorn
