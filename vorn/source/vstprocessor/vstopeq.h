// VstOpEQ, the operator that runs a mixer channel's four-band equaliser in the processing graph.
#pragma once

#include "vstprocessor/vstoperator.h"

#include "audio/eq/meqbandfilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

// Owned by the channel's equaliser controller. Two producers change the bands: the controller's
// thread (setParameter, setBand, recalculateBands, resetBands, the sample rate) and the thread that
// plays the automation (postParameter, applyPostedParameters). They are serialised by a producer
// token the processing thread never takes: the controller's thread waits for it, the automation
// never does (what it posts is applied by whichever producer holds the token). Arrangement changes
// happen while the owning unit is held; process runs on the unit's real-time thread, takes no lock
// and allocates nothing. A band's coefficients and its switch reach the block as one whole set
// handed over at each recalculation (and at a switch of a recalculated band): a block runs one set
// per band, never a mix of two. Filter memory is cleared on start, bypass, a band's switch, a type
// change, setBand, resetBands and an arrangement change. The clears the controller asks for are
// made by a block before it filters (a block holds a band's memory in registers while it filters
// and writes it back at the end, over a clear made meanwhile); those of a switch, a type change,
// setBand and resetBands go with the band's next handed set, so that the memory built under the
// old one never meets the new one. That of a bypass goes with the switch word: a block reads once
// whether it filters and whether a bypass came since the last block that filtered, so a block
// that still filters as the bypass lands never takes it, and the first one after it starts from
// zeros.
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

    // Stores only; the coefficients follow at recalculateBands, and so do the clear of a type
    // change and a switch of a band still waiting for its recalculation (the switch of a
    // recalculated band is handed over at once, with its clear). Unknown tags, and a type value
    // outside the int32 range or not a number, are ignored. Controller's thread.
    void setParameter(float value, int32_t tag);
    // Keeps the value of a tag setParameter understands for the next applyPostedParameters, over
    // one posted before for the same tag; other tags are ignored. The automation's thread: never
    // waits, allocates nothing.
    void postParameter(float value, int32_t tag);
    // The posted values as setParameter stores them, then all bands recalculated. When another
    // producer holds the token, that producer applies them once it lets go. The automation's
    // thread: never waits, allocates nothing.
    void applyPostedParameters();
    // Recomputes a changed band and hands its coefficients and switch to the next block, with the
    // clear the band waits for; a negative band recalculates all four. Others are ignored.
    // Controller's thread.
    void recalculateBands(int32_t band);
    // Sets all the band's values; its memory is cleared with the coefficients of the next
    // recalculateBands. Others are ignored. Controller's thread.
    void setBand(int32_t band, int32_t type, bool enabled, float gain, float frequency, float q);
    // Has the next block zero the band's memory on every channel before it filters; nothing for a
    // band outside 0 to 3. Any thread.
    void clearBandState(int32_t band);

    // Null outside 0 to 3. The band as the producers left it: read it while none is at work.
    const MEqBandFilter* getBand(int32_t band) const;
    // Not bypassed, and no band switched on or away from 0 dB, once what the automation posted is
    // applied. Waits for the producer token as the controller's edits do; controller's thread.
    bool isInDefaultState();
    // Any thread.
    bool isBypassed() const { return (switches_.load(std::memory_order_acquire) & kSwitchBypassed) != 0; }
    // Bypassed or no handed band set filters: a block only passes the samples on. Any thread; the
    // bands may change right after it.
    bool filtersNothing() const { return !filters(switches_.load(std::memory_order_acquire)); }
    // Starts loading the line filtersNothing reads.
    void prefetchSwitch() const { __builtin_prefetch(&switches_); }
    // Has every change of filtersNothing count one on the counter, after the switch word shows
    // it, so that a reader that reads the counter first and then finds the operator filtering
    // nothing knows it so while the counter holds; null counts on none. The counter's owner
    // binds it, and lets go of it before it goes. Waits for the producer token; a clone counts on
    // none.
    void countFilteringOn(std::atomic<uint32_t>* counter);
    // Counts on none if the bound counter is still the given one, else keeps the binding another
    // owner made since. Waits for the producer token.
    void stopCountingOn(const std::atomic<uint32_t>* counter);

protected:
    VstOpEQ(const VstOpEQ& other);
    ~VstOpEQ() override = default;

    using State = std::array<float, 4>;

    // The bits of switches_, and above them the count of bypasses switched on (one step each,
    // wrapping: a block compares it for equality only).
    static constexpr uint32_t kSwitchBypassed = 1;
    static constexpr uint32_t kSwitchAnyActive = 2;
    static constexpr uint32_t kBypassStep = 4;
    static constexpr bool filters(uint32_t switches)
    {
        return (switches & (kSwitchBypassed | kSwitchAnyActive)) == kSwitchAnyActive;
    }
    // bypass and the 20 band tags, one posted value each.
    static constexpr int32_t kPostedSlots = 1 + 5 * kBandCount;

    // One band's section as a block runs it (designed: false while the band has no coefficient
    // arrays; active: the band filters, as its switch, type and gain stood when the coefficients
    // were made), and the count of clears asked with it so far: a block taking a set whose count
    // differs from the last one it took clears the band first.
    struct Section
    {
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        bool designed = false;
        bool active = false;
        uint32_t clears = 0;
    };
    // Three sets of a band between the producer holding the token and the block, no lock: the
    // producer fills the set it holds and swaps it for the handed one; the block, when a newer one
    // is handed, swaps the set it runs for it. Each side touches only the set it holds.
    struct SectionExchange
    {
        static constexpr uint32_t kFresh = 4;
        std::array<Section, 3> sets{};
        // The handed set's index, with kFresh until the block takes it.
        std::atomic<uint32_t> handed{1};
        // The producer's.
        uint32_t filled = 2;
        uint32_t asked = 0;
        // The block's.
        uint32_t running = 0;
        uint32_t taken = 0;
    };

    // Holds the producer token for its life, waiting for it; once it lets go, applies what the
    // automation posted meanwhile.
    class Producing;

    // The producer token: true while a producer is at work. Never waited for by the automation.
    bool tryEnterProducing();
    void leaveProducing();
    // With the token: what was posted, as setParameter stores it, then all bands recalculated.
    void applyPostedWithToken();
    // With the token, the operations of the same names.
    void storeParameter(float value, int32_t tag);
    void recalculate(int32_t band);
    // Called with the token as the bypass goes on, just before the switch word shows it; does
    // nothing. A test runs a block here, as the processing thread may while a producer switches.
    virtual void bypassLanding() {}
    // Zeroes every band's memory at once: only while no block runs, or by the block itself before
    // it filters.
    void clearAllState();
    // The clears asked for since the last block (bit b: band b), made on the processing thread.
    void takePendingClears();
    // The newest handed set of every band, with the clear that came with it; processing thread.
    void takeSections();
    // After a producer's change of the switch word from before: one more on the bound counter
    // when whether a block filters changed.
    void countFilteringChange(uint32_t before);
    // Hands the band's coefficients and switch over, with the clear it waits for, and refreshes
    // whether any handed set filters; with the token.
    void publishSection(int32_t band);
    // Zeroes the band's memory on every channel.
    void clearBand(int32_t band);
    void applySampleRate();
    // The first active band reads the input, every further one filters the output in place.
    void filterChannel(int32_t channel, const float* input, float* output);
    void passThrough();

    std::array<MEqBandFilter, kBandCount> bands_{{{2, 2}, {2, 2}, {2, 2}, {2, 2}}};
    // The frequencies as set: a band keeps its own clamped below its sample rate's limit.
    std::array<float, kBandCount> frequencies_{};
    std::vector<State> bandState_;
    std::array<SectionExchange, kBandCount> sections_{};
    // The bands whose memory is cleared with their next handed set (bit b: band b); producer's.
    uint32_t clearsWithNextSet_ = 0;
    // The bands whose last handed set filters (bit b: band b); producer's.
    uint32_t activeSets_ = 0;
    // kSwitchBypassed, kSwitchAnyActive (some handed set filters) and the bypass count: what every
    // block asks instead of reading the bands. Written by the producers.
    std::atomic<uint32_t> switches_{0};
    // Where changes of filtersNothing count; producer's.
    std::atomic<uint32_t>* filteringCounter_ = nullptr;
    // The bypass count of the last block that filtered; processing thread.
    uint32_t bypassesTaken_ = 0;
    // The bands whose memory the next block clears (bit b: band b); set by the producers, taken
    // by the block.
    std::atomic<uint32_t> pendingClears_{0};
    std::atomic<bool> producing_{false};
    // A posted value's float bits with kPosted; 0 once applied. The slots postedMask_ names
    // (bit i: slot i) may hold one.
    static constexpr uint64_t kPosted = uint64_t(1) << 32;
    std::array<std::atomic<uint64_t>, kPostedSlots> posted_{};
    std::atomic<uint32_t> postedMask_{0};
    bool silencePending_ = false;
};

} // namespace vorn
