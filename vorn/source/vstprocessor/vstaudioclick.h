// VstAudioClick, the metronome's audio click: clicks queued by sample position, synthesized as a
// decaying square wave or played from a loaded sound, added into the busses that carry it.
#pragma once

#include "transport/itransport.h"

#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class AudioStream;

class String;

// The metronome writes the queues and settings from its thread; every bus that carries the click
// renders it in its own real-time thread. Each queue has one writer and hands entries over
// through its write count; each bus reads the queues with a reader of its own, so that every bus
// hears every click whatever the others have read. The transport's stop, on another thread, marks
// how far the readers drop entries at their next block. A queue holds at most 63 pending clicks:
// readers drop the oldest of 64, whose slot the next push writes. A reader that lags while the
// metronome pushes may find its entry's slot taken by a newer click as it copies it; each slot
// carries the count of the entry it holds, so that the reader sees this and drops that entry too.
class VstAudioClick : public CmObject, public ITransport
{
public:
    VORN_DECLARE_CMCLASS(VstAudioClick, CmObject)

    static constexpr int32_t kQueueSize = 64;

    // One bus's read counts in the two queues of one click instance; only that bus's real-time
    // thread uses them. A reader brought to another instance starts again from its first kept
    // entries.
    struct Reader
    {
        int64_t play = 0;
        int64_t free = 0;
        // The serial of the instance the counts belong to; 0 for none.
        uint64_t click = 0;
    };

    // What loading a click sound came to.
    enum LoadResult : int32_t
    {
        kSoundLoaded = 0,
        // No file at the path, none the audio files read (a damaged header among them), or a
        // read of its frames that failed.
        kSoundNotReadable = 1,
        // The file opened but delivered no frames.
        kSoundEmpty = 2,
    };

    // Registers with the global transport when there is one.
    VstAudioClick();
    VstAudioClick(const VstAudioClick&) = delete;

    // The settings; no loaded sounds, empty queues.
    CmObject* clone() const override;

    // The process-wide click made by the start-up callback; null before it and after shut-down.
    static VstAudioClick* getInstance();
    // Holds a reference to the click as the process-wide one (null releases the one held).
    // Start-up and shut-down thread, while no bus renders.
    static void setInstance(VstAudioClick* click);

    // Pitch from x in 0..1: normal 250 to 1000 Hz, accent 500 to 2000 Hz, exactly 500 and 1000
    // Hz at 0.5.
    void setNormalPitch(float x);
    void setAccentPitch(float x);
    double getNormalFrequency() const { return normalFrequency_.load(std::memory_order_relaxed); }
    double getAccentFrequency() const { return accentFrequency_.load(std::memory_order_relaxed); }
    void setUseSamples(bool use) { useSamples_.store(use, std::memory_order_relaxed); }
    bool getUseSamples() const { return useSamples_.load(std::memory_order_relaxed); }
    // Beep levels from x in 0..1, a fader position of x × 32767 (truncated, held in 0..32767):
    // the level is the engine's volume curve there (2.0, full scale, at the top); answer the
    // position. Sound gains in 0..1, as they are. The settings are set on the GUI or the
    // metronome's thread while busses render: each is an atomic a block reads on its own.
    int32_t setNormalLevel(float x);
    int32_t setAccentLevel(float x);
    // The beep level that setNormalLevel and setAccentLevel give x. Any thread.
    static float levelOf(float x);
    void setNormalSampleGain(float x) { normalSampleGain_.store(x, std::memory_order_relaxed); }
    void setAccentSampleGain(float x) { accentSampleGain_.store(x, std::memory_order_relaxed); }
    float getNormalLevel() const { return normalLevel_.load(std::memory_order_relaxed); }
    float getAccentLevel() const { return accentLevel_.load(std::memory_order_relaxed); }
    float getNormalSampleGain() const { return normalSampleGain_.load(std::memory_order_relaxed); }
    float getAccentSampleGain() const { return accentSampleGain_.load(std::memory_order_relaxed); }

    // Loads the first second of the file as the accented or the normal sound, its channels
    // taken as one (the accessor's mean of them), converted to floats and resampled to the
    // engine's sample rate. The file is read on the calling thread (not the real-time one) and
    // the sound swapped in without stopping the busses; the sound it replaces is freed once no
    // bus renders with it. On failure that sound is empty and the synthesized click sounds in
    // its place. GUI or metronome thread.
    LoadResult loadAccentSample(const String& path);
    LoadResult loadNormalSample(const String& path);
    // Frames of the loaded sound, 0 when none. Same thread as the loads.
    int64_t getAccentSampleLength() const;
    int64_t getNormalSampleLength() const;

    // Metronome thread.
    void queuePlayClick(bool accent, int64_t samplePosition);
    void queueFreeClick(bool accent, int64_t samplePosition);
    // Adds the clicks of [blockStart, blockStart + frames) into both buffers with their gains;
    // without a running clock only the free queue sounds, and a click stops where the next one of
    // its queue starts. Real-time thread of the bus that owns the reader; writes nothing but the
    // buffers and the reader.
    void render(Reader& reader, bool clockRunning, int32_t frames, int64_t blockStart, float gainLeft,
                float gainRight, float* left, float* right);

    // The transport's stop discards every pending click: they never sound, each bus drops them
    // at its next block. Any thread.
    bool start() override { return true; }
    bool stop() override;
    bool locate(const TTime& position) override { return true; }
    void setLocators(const TTime& left, const TTime& right) override {}

protected:
    // Leaves the transport and frees the sounds.
    ~VstAudioClick() override;

    // A reader's copy of a queued click.
    struct Entry
    {
        int64_t time = 0;
        int32_t accent = 0;
    };
    // A slot's stamp while the writer stores an entry in it.
    static constexpr int64_t kRewriting = -1;
    // A queued click as the writer stores it: the fields are atomics, as a reader may copy them
    // while the writer stores a newer click in their place.
    struct Slot
    {
        // The count of the entry held; kRewriting while the writer stores a newer one.
        std::atomic<int64_t> stamp{kRewriting};
        std::atomic<int64_t> time{0};
        std::atomic<int32_t> accent{0};
    };
    struct Queue
    {
        // The counts only grow: every entry pushed and the entries the last stop discarded. An
        // entry's slot is its count modulo the size, so a mark a reader passed stays behind it
        // across the ring's wraps.
        Slot slots[kQueueSize];
        std::atomic<int64_t> write{0};
        // The write count the last stop saw: each reader drops the entries before it.
        std::atomic<int64_t> discardTo{0};

        // Reader.
        bool isEmpty(int64_t read) const { return read >= write.load(std::memory_order_acquire); }
        // Reader, for a count below the write count: copies the entry whole, or answers false
        // when the writer took its slot for a newer entry before or during the copy.
        bool copy(int64_t count, Entry& entry) const { return copy(count, entry, [] {}); }
        // The same, running midway between the loads of the two fields: where a test stores
        // newer entries as the writer on its own thread could.
        template <typename Midway>
        bool copy(int64_t count, Entry& entry, Midway&& midway) const
        {
            const Slot& slot = slots[count % kQueueSize];
            if (slot.stamp.load(std::memory_order_acquire) != count)
                return false;
            entry.time = slot.time.load(std::memory_order_relaxed);
            midway();
            entry.accent = slot.accent.load(std::memory_order_relaxed);
            // A field loaded from a newer store makes the writer's mark before it visible to the
            // stamp's second load, through the writer's fence and this one.
            std::atomic_thread_fence(std::memory_order_acquire);
            return slot.stamp.load(std::memory_order_relaxed) == count;
        }
        // Writer.
        void push(bool accent, int64_t time);
        // Any thread: the entries queued so far are dropped at each reader's next look.
        void discard();
        // Any thread: the read count moved past the entries a stop discarded and the oldest
        // of 64 pending, whose slot the next push writes.
        int64_t firstKept(int64_t read) const;
    };
    // A loaded sound; never changed once a bus may see it.
    struct Sound
    {
        std::unique_ptr<float[]> samples;
        int64_t length = 0;
    };

    // Puts the sound (null for none) in place of the accented or the normal one. The one it
    // replaces is freed at once when no bus renders, else kept until a later swap or the
    // destruction finds none rendering. Not the real-time thread.
    void installSound(bool accent, std::unique_ptr<Sound> sound);
    LoadResult loadSample(bool accent, const String& path);
    // The same from an audio stream opened already; a read that fails is no empty sound.
    LoadResult loadSample(bool accent, AudioStream& file);
    // Frees the replaced sounds when no bus renders.
    void freeRetired();
    // Adds n samples of the entry's click from click sample c on, from the sound when there is
    // one to play.
    void addSegment(const Entry& entry, const Sound* sound, int64_t c, int32_t n, float gainLeft, float gainRight,
                    float* left, float* right) const;
    void registerWithTransport(bool on);

    std::atomic<double> normalFrequency_{500.0};
    std::atomic<double> accentFrequency_{1000.0};
    Queue playQueue_;
    Queue freeQueue_;
    std::atomic<float> normalLevel_{0.75f};
    std::atomic<float> accentLevel_{0.75f};
    std::atomic<float> accentSampleGain_{0.5f};
    std::atomic<float> normalSampleGain_{0.5f};
    // Swapped by the loads, read by the busses once per block; a bus counts itself into
    // renderers_ before it reads them, so a load knows when a replaced sound is no longer seen.
    std::atomic<Sound*> accentSample_{nullptr};
    std::atomic<Sound*> normalSample_{nullptr};
    std::atomic<int32_t> renderers_{0};
    // Tells the readers of this instance from those of an earlier one at the same address.
    const uint64_t serial_;
    std::vector<std::unique_ptr<Sound>> retired_;
    std::atomic<bool> useSamples_{true};
    bool registered_ = false;
};

} // namespace vorn
