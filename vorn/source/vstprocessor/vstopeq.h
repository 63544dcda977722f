// VstOpEQ, the operator that runs a mixer channel's four-band equaliser in the processing graph.
#pragma once

#include "vstprocessor/vstoperator.h"

#include "audio/eq/meqbandfilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

// Owned by the channel's equaliser controller. setParameter, setBand and recalculateBands come
// from the controller's thread without a lock; arrangement changes happen while the owning unit
// is held; process runs on the unit's real-time thread and allocates nothing. A band's
// coefficients reach the block as a whole set handed over at each recalculation: a block runs one
// set per band, never a mix of two. Filter memory is cleared on start, bypass, a band's switch,
// a type change, setBand, resetBands and an arrangement change. The clears the controller asks
// for are made by a block before it filters (a block holds a band's memory in registers while it
// filters and writes it back at the end, over a clear made meanwhile); those of a type change,
// setBand and resetBands go with the coefficients of the next recalculation, so that the memory
// built under the old ones never meets the new ones.
class VstOpEQ : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpEQ, VstOperator)

    static constexpr int32_t kBandCount = 4;
    // Parameter tags setParameter understands; values arrive in the band's units.
    enum Tag : int32_t
    {
        kTagBypass = 4099,
        kTagBandOn = 4119,
        kTagBandType = 4123,
        kTagBandGain = 4127,
        kTagBandFrequency = 4131,
        kTagBandQ = 4135,
    };

    VstOpEQ();

    // The operator state, copies of the bands, the bypass and silence flags; filter memory of
    // its own with as many entries, zeroed.
    CmObject* clone() const override { return new VstOpEQ(*this); }

    // The node behaviour, then every band takes the operator's sample rate (once it has one),
    // its frequency as last set (clamped below the new Nyquist frequency) and new coefficients.
    // With the processing stopped.
    void resume() override;
    void setSampleRate(double rate) override;
    // While enabled: clears all filter memory, then starts the children.
    void start() override;
    // Always true.
    bool process() override;
    void armSilenceCheck(int32_t bus) override { silencePending_ = true; }
    // True once after armSilenceCheck, whatever the bus.
    bool checkSilent(int32_t bus) override;
    // Input and output bus 0 become the union of both; new, zeroed memory when the speakers
    // change. Always true.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    bool isInputActive(int32_t bus, int32_t speaker) override { return askTargetInputActive(bus, speaker); }
    bool isOutputActive(int32_t bus, int32_t speaker) override { return askSourceOutputActive(bus, speaker); }
    // Bypass off, every band at its default (off, 0 dB), then all bands recalculated.
    virtual void resetBands();

    // Stores only; the coefficients follow at recalculateBands, and so does the clear of a type
    // change. Unknown tags, and a type value outside the int32 range or not a number, are ignored.
    void setParameter(float value, int32_t tag);
    // Recomputes a changed band and hands its coefficients to the next block, with the clear the
    // band waits for; a negative band recalculates all four. Others are ignored.
    void recalculateBands(int32_t band);
    // Sets all the band's values; its memory is cleared with the coefficients of the next
    // recalculateBands. Others are ignored.
    void setBand(int32_t band, int32_t type, bool enabled, float gain, float frequency, float q);
    // Has the next block zero the band's memory on every channel before it filters; nothing for a
    // band outside 0 to 3. Any thread.
    void clearBandState(int32_t band);

    // Null outside 0 to 3.
    const MEqBandFilter* getBand(int32_t band) const;
    bool isBypassed() const { return bypassed_; }
    // Bypassed or no band filters: a block only passes the samples on. A plain read from any
    // thread; the bands may change right after it.
    bool filtersNothing() const { return bypassed_ || !anyBandActive_; }
    // Starts loading the line filtersNothing reads.
    void prefetchSwitch() const { __builtin_prefetch(&bypassed_); }
    // The memory (x1, x2, y1, y2) of a channel's band that the next block starts from: zeros while
    // a clear is pending. Null when there is none. Only while no block runs.
    const std::array<float, 4>* getBandState(int32_t channel, int32_t band) const;

protected:
    VstOpEQ(const VstOpEQ& other);
    ~VstOpEQ() override = default;

    using State = std::array<float, 4>;

    // One band's section as a block runs it (designed: false while the band has no coefficient
    // arrays), and the count of clears asked with it so far: a block taking a set whose count
    // differs from the last one it took clears the band first.
    struct Section
    {
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        bool designed = false;
        uint32_t clears = 0;
    };
    // Three sets of a band between the controller and the block, no lock: the controller fills
    // the set it holds and swaps it for the handed one; the block, when a newer one is handed,
    // swaps the set it runs for it. Each side touches only the set it holds.
    struct SectionExchange
    {
        static constexpr uint32_t kFresh = 4;
        std::array<Section, 3> sets{};
        // The handed set's index, with kFresh until the block takes it.
        std::atomic<uint32_t> handed{1};
        // The controller's.
        uint32_t filled = 2;
        uint32_t asked = 0;
        // The block's.
        uint32_t running = 0;
        uint32_t taken = 0;
    };

    // Zeroes every band's memory at once: only while no block runs.
    void clearAllState();
    // The clears asked for since the last block (bit b: band b), made on the processing thread.
    void takePendingClears();
    // The newest handed set of every band, with the clear that came with it; processing thread.
    void takeSections();
    // Hands the band's coefficients over, with the clear it waits for; controller's thread.
    void publishSection(int32_t band);
    // Zeroes the band's memory on every channel.
    void clearBand(int32_t band);
    void applySampleRate();
    // The first active band reads the input, every further one filters the output in place.
    void filterChannel(int32_t channel, const float* input, float* output);
    void passThrough();
    // anyBandActive_ from the bands; after every change of a band's switch, type or gain.
    void refreshActiveBands();

    std::array<MEqBandFilter, kBandCount> bands_{{{2, 2}, {2, 2}, {2, 2}, {2, 2}}};
    // The frequencies as set: a band keeps its own clamped below its sample rate's limit.
    std::array<float, kBandCount> frequencies_{};
    std::vector<State> bandState_;
    std::array<SectionExchange, kBandCount> sections_{};
    // The bands whose memory is cleared with their next handed set (bit b: band b); controller's.
    uint32_t clearsWithNextSet_ = 0;
    bool bypassed_ = false;
    // The bands whose memory the next block clears (bit b: band b); set by the controller's
    // thread, taken by the block.
    std::atomic<uint32_t> pendingClears_{0};
    // Some band filters: what every block asks, beside the bypass, instead of reading the bands.
    bool anyBandActive_ = false;
    bool silencePending_ = false;
};

} // namespace vorn
