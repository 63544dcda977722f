// VstOpEQ: parameter hand-over, band defaults, filter memory and the per-block band cascade.
#include "vstprocessor/vstopeq.h"

#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"
#include "base/flock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

namespace vorn {

namespace {

FUnknown* createEQ()
{
    return new VstOpEQ();
}

struct BandDefault
{
    int32_t type;
    float frequency;
    float q;
};

constexpr BandDefault kBandDefaults[VstOpEQ::kBandCount] = {
    {12, 100.0f, 0.5871503f},
    {8, 800.0f, 0.018783292f},
    {8, 2000.0f, 0.018783292f},
    {9, 12000.0f, 0.5871503f},
};

// The slot of a tag setParameter understands, else -1.
int32_t postedSlotOf(int32_t tag)
{
    if (tag == VstOpEQ::kTagBypass)
        return 0;
    if (tag < VstOpEQ::kTagBandOn || tag >= VstOpEQ::kTagBandQ + VstOpEQ::kBandCount)
        return -1;
    return 1 + tag - VstOpEQ::kTagBandOn;
}

int32_t tagOfPostedSlot(int32_t slot)
{
    return slot == 0 ? VstOpEQ::kTagBypass : VstOpEQ::kTagBandOn + slot - 1;
}

} // namespace

class VstOpEQ::Producing
{
public:
    explicit Producing(VstOpEQ& eq) : eq_(eq)
    {
        // The holder is in one operation: the computation of four bands at most.
        while (!eq_.tryEnterProducing()) {
            cpuPauseHint();
            std::this_thread::yield();
        }
    }
    ~Producing()
    {
        eq_.leaveProducing();
        eq_.applyPostedParameters();
    }
    Producing(const Producing&) = delete;
    Producing& operator=(const Producing&) = delete;

private:
    VstOpEQ& eq_;
};

MetaClass VstOpEQ::metaClass("VstOpEQ", &createEQ, nullptr, &VstOperator::metaClass);

VstOpEQ::VstOpEQ() = default;

VstOpEQ::VstOpEQ(const VstOpEQ& other)
    : VstOperator(other), bandState_(other.bandState_.size(), State{}), silencePending_(other.silencePending_)
{
    // The source's producers wait meanwhile; what its automation posts stays the source's.
    Producing source(const_cast<VstOpEQ&>(other));
    frequencies_ = other.frequencies_;
    switches_.store(other.switches_.load() & kSwitchBypassed);
    for (int32_t b = 0; b < kBandCount; ++b) {
        const MEqBandFilter& from = other.bands_[static_cast<size_t>(b)];
        MEqBandFilter& to = bands_[static_cast<size_t>(b)];
        to.setSampleRate(from.getSampleRate());
        to.setType(from.getType());
        to.setEnabled(from.isEnabled());
        to.setGain(from.getGain());
        to.setFrequency(from.getFrequency());
        to.setQ(from.getQ());
        // The same values give the same coefficients; a band still waiting stays waiting.
        if (!from.isDirty())
            to.update();
        publishSection(b);
    }
}

void VstOpEQ::resume()
{
    VstOperator::resume();
    Producing producing(*this);
    applySampleRate();
}

void VstOpEQ::setSampleRate(double rate)
{
    VstOperator::setSampleRate(rate);
    Producing producing(*this);
    applySampleRate();
}

bool VstOpEQ::tryEnterProducing()
{
    // Sequentially consistent with postedMask_: a poster that finds the token taken has posted
    // before the holder looks again after letting go.
    return !producing_.exchange(true, std::memory_order_seq_cst);
}

void VstOpEQ::leaveProducing()
{
    producing_.store(false, std::memory_order_seq_cst);
}

void VstOpEQ::postParameter(float value, int32_t tag)
{
    const int32_t slot = postedSlotOf(tag);
    if (slot < 0)
        return;
    posted_[static_cast<size_t>(slot)].store(kPosted | std::bit_cast<uint32_t>(value), std::memory_order_release);
    postedMask_.fetch_or(1u << slot, std::memory_order_seq_cst);
}

void VstOpEQ::applyPostedParameters()
{
    while (postedMask_.load(std::memory_order_seq_cst) != 0 && tryEnterProducing()) {
        applyPostedWithToken();
        leaveProducing();
    }
}

void VstOpEQ::applyPostedWithToken()
{
    const uint32_t slots = postedMask_.exchange(0, std::memory_order_acquire);
    if (slots == 0)
        return;
    for (int32_t slot = 0; slot < kPostedSlots; ++slot) {
        if (!(slots & (1u << slot)))
            continue;
        // A value posted again since the mask was taken is applied now, and its bit finds the
        // slot empty next time.
        const uint64_t posted = posted_[static_cast<size_t>(slot)].exchange(0, std::memory_order_acquire);
        if (posted & kPosted)
            storeParameter(std::bit_cast<float>(static_cast<uint32_t>(posted)), tagOfPostedSlot(slot));
    }
    recalculate(-1);
}

void VstOpEQ::applySampleRate()
{
    if (sampleRate_ <= 0.0)
        return;
    for (int32_t b = 0; b < kBandCount; ++b) {
        MEqBandFilter& band = bands_[static_cast<size_t>(b)];
        band.setSampleRate(sampleRate_);
        // A band clamps its frequency when it is set and recomputes only after a setter: set
        // anew through a frequency no band keeps, it clamps below the new rate's limit and
        // takes new coefficients.
        band.setFrequency(-1.0);
        band.setFrequency(frequencies_[static_cast<size_t>(b)]);
        band.update();
        publishSection(b);
    }
}

void VstOpEQ::start()
{
    if (!enabled_)
        return;
    clearAllState();
    VstOperator::start();
}

bool VstOpEQ::checkSilent(int32_t bus)
{
    const bool pending = silencePending_;
    silencePending_ = false;
    return pending;
}

bool VstOpEQ::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    if (!takeUnitedArrangement(input, output, true))
        return true;
    bandState_.assign(static_cast<size_t>(getInputChannels()) * kBandCount, State{});
    return true;
}

void VstOpEQ::resetBands()
{
    Producing producing(*this);
    countFilteringChange(switches_.fetch_and(~kSwitchBypassed, std::memory_order_release));
    for (int32_t b = 0; b < kBandCount; ++b) {
        MEqBandFilter& band = bands_[static_cast<size_t>(b)];
        // The band's Q and gain limits are fixed at 0.33 to 36 and -24 to 24 dB.
        band.setType(kBandDefaults[b].type);
        clearsWithNextSet_ |= 1u << b;
        band.setEnabled(false);
        band.setGain(0.0f);
        // Before the engine gives a rate the band keeps its own.
        if (sampleRate_ > 0.0)
            band.setSampleRate(sampleRate_);
        frequencies_[static_cast<size_t>(b)] = kBandDefaults[b].frequency;
        band.setFrequency(kBandDefaults[b].frequency);
        band.setQ(kBandDefaults[b].q);
    }
    recalculate(-1);
}

void VstOpEQ::setParameter(float value, int32_t tag)
{
    Producing producing(*this);
    storeParameter(value, tag);
}

void VstOpEQ::storeParameter(float value, int32_t tag)
{
    if (tag == kTagBypass) {
        // Only producers write the word, one at a time: the bit and the count change in one step.
        if (value <= 0.0f) {
            countFilteringChange(switches_.fetch_and(~kSwitchBypassed, std::memory_order_release));
        } else if (!isBypassed()) {
            bypassLanding();
            countFilteringChange(switches_.fetch_add(kSwitchBypassed + kBypassStep, std::memory_order_release));
        }
        return;
    }
    if (tag < kTagBandOn || tag >= kTagBandQ + kBandCount)
        return;
    const int32_t band = (tag - kTagBandOn) % kBandCount;
    const int32_t group = tag - (tag - kTagBandOn) % kBandCount;
    MEqBandFilter& target = bands_[static_cast<size_t>(band)];
    switch (group) {
    case kTagBandOn:
        if ((value > 0.0f) == target.isEnabled())
            return;
        clearsWithNextSet_ |= 1u << band;
        target.setEnabled(value > 0.0f);
        // The coefficients do not depend on the switch; those of a band still waiting for its
        // recalculation would not match the values its switch is judged by.
        if (!target.isDirty())
            publishSection(band);
        return;
    case kTagBandType:
        // A value no int32 holds (or not a number) would make the conversion undefined.
        if (!(value >= -2147483648.0f && value < 2147483648.0f))
            return;
        target.setType(static_cast<int32_t>(value));
        clearsWithNextSet_ |= 1u << band;
        return;
    case kTagBandGain:
        target.setGain(value);
        return;
    case kTagBandFrequency:
        frequencies_[static_cast<size_t>(band)] = value;
        target.setFrequency(value);
        return;
    default:
        target.setQ(value);
        return;
    }
}

void VstOpEQ::recalculateBands(int32_t band)
{
    Producing producing(*this);
    recalculate(band);
}

void VstOpEQ::recalculate(int32_t band)
{
    for (int32_t b = band < 0 ? 0 : band; b < kBandCount && (band < 0 || b == band); ++b) {
        bands_[static_cast<size_t>(b)].update();
        publishSection(b);
    }
}

void VstOpEQ::publishSection(int32_t band)
{
    SectionExchange& exchange = sections_[static_cast<size_t>(band)];
    Section& set = exchange.sets[exchange.filled];
    const MEqBandFilter& filter = bands_[static_cast<size_t>(band)];
    const double* num = filter.getNumerator();
    const double* den = filter.getDenominator();
    set.designed = num && den;
    if (set.designed) {
        set.b0 = float(num[0]);
        set.b1 = float(num[1]);
        set.b2 = float(num[2]);
        set.a1 = float(den[1]);
        set.a2 = float(den[2]);
    }
    set.active = filter.isActive();
    activeSets_ = set.active ? activeSets_ | (1u << band) : activeSets_ & ~(1u << band);
    if (clearsWithNextSet_ & (1u << band)) {
        clearsWithNextSet_ &= ~(1u << band);
        ++exchange.asked;
    }
    set.clears = exchange.asked;
    exchange.filled = exchange.handed.exchange(exchange.filled | SectionExchange::kFresh, std::memory_order_acq_rel) &
                      ~SectionExchange::kFresh;
    // After the set: a block that finds a set filtering finds it handed.
    if (activeSets_ != 0)
        countFilteringChange(switches_.fetch_or(kSwitchAnyActive, std::memory_order_release));
    else
        countFilteringChange(switches_.fetch_and(~kSwitchAnyActive, std::memory_order_release));
}

void VstOpEQ::countFilteringChange(uint32_t before)
{
    // Only producers write the word: it still holds what they left.
    if (filteringCounter_ && filters(before) != filters(switches_.load(std::memory_order_relaxed)))
        filteringCounter_->fetch_add(1, std::memory_order_release);
}

void VstOpEQ::countFilteringOn(std::atomic<uint32_t>* counter)
{
    Producing producing(*this);
    filteringCounter_ = counter;
}

void VstOpEQ::stopCountingOn(const std::atomic<uint32_t>* counter)
{
    Producing producing(*this);
    // Another owner may have bound its counter since: that binding stays.
    if (filteringCounter_ == counter)
        filteringCounter_ = nullptr;
}

void VstOpEQ::setBand(int32_t band, int32_t type, bool enabled, float gain, float frequency, float q)
{
    if (band < 0 || band >= kBandCount)
        return;
    Producing producing(*this);
    MEqBandFilter& target = bands_[static_cast<size_t>(band)];
    target.setType(type);
    target.setEnabled(enabled);
    target.setGain(gain);
    frequencies_[static_cast<size_t>(band)] = frequency;
    target.setFrequency(frequency);
    target.setQ(q);
    clearsWithNextSet_ |= 1u << band;
}

void VstOpEQ::clearBandState(int32_t band)
{
    if (band < 0 || band >= kBandCount)
        return;
    pendingClears_.fetch_or(1u << band, std::memory_order_release);
}

void VstOpEQ::takePendingClears()
{
    const uint32_t bands = pendingClears_.exchange(0, std::memory_order_acquire);
    if (bands == 0)
        return;
    for (int32_t band = 0; band < kBandCount; ++band)
        if (bands & (1u << band))
            clearBand(band);
}

void VstOpEQ::takeSections()
{
    for (int32_t b = 0; b < kBandCount; ++b) {
        SectionExchange& exchange = sections_[static_cast<size_t>(b)];
        if (exchange.handed.load(std::memory_order_relaxed) & SectionExchange::kFresh)
            exchange.running = exchange.handed.exchange(exchange.running, std::memory_order_acq_rel) &
                               ~SectionExchange::kFresh;
        const uint32_t clears = exchange.sets[exchange.running].clears;
        if (clears != exchange.taken) {
            exchange.taken = clears;
            clearBand(b);
        }
    }
}

void VstOpEQ::clearBand(int32_t band)
{
    for (size_t i = static_cast<size_t>(band); i < bandState_.size(); i += kBandCount)
        bandState_[i] = State{};
}

void VstOpEQ::clearAllState()
{
    std::fill(bandState_.begin(), bandState_.end(), State{});
}

const MEqBandFilter* VstOpEQ::getBand(int32_t band) const
{
    return band >= 0 && band < kBandCount ? &bands_[static_cast<size_t>(band)] : nullptr;
}

bool VstOpEQ::isInDefaultState()
{
    // The automation changes the bands under the token on its own thread.
    Producing producing(*this);
    applyPostedWithToken();
    if (isBypassed())
        return false;
    for (const MEqBandFilter& band : bands_)
        if (band.isEnabled() || band.getGain() != 0.0f)
            return false;
    return true;
}

void VstOpEQ::filterChannel(int32_t channel, const float* input, float* output)
{
    const float* source = input;
    for (int32_t b = 0; b < kBandCount; ++b) {
        const SectionExchange& exchange = sections_[static_cast<size_t>(b)];
        const Section& set = exchange.sets[exchange.running];
        if (!set.active || !set.designed)
            continue;
        State& s = bandState_[static_cast<size_t>(channel) * kBandCount + static_cast<size_t>(b)];
        gOptAudioDSP->biquad(blockFrames_, source, output, set.b0, set.b1, set.b2, set.a1, set.a2, s[0], s[1], s[2],
                             s[3]);
        // A sample that is not finite (from a plug-in or an input) would stay in the memory and
        // make every later output of the band NaN: the band starts the next block from zeros.
        if (!std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x); }))
            s = State{};
        source = output;
    }
    // An active band whose coefficients were never handed over passes the samples on.
    if (source == input && input != output)
        gOptAudioprimitives->copyWithGain(blockFrames_, input, output, 1.0f);
}

void VstOpEQ::passThrough()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return;
    const int32_t channels = std::min(getInputChannels(), getOutputChannels());
    for (int32_t c = 0; c < channels; ++c) {
        if (outputs[c] == inputs[c] || !outActive[c])
            continue;
        if (inActive[c])
            gOptAudioprimitives->copyWithGain(blockFrames_, inputs[c], outputs[c], 1.0f);
        else
            std::fill(outputs[c], outputs[c] + blockFrames_, 0.0f);
    }
}

bool VstOpEQ::process()
{
    // One load decides both whether the block filters and whether it clears for a bypass: a
    // bypass switched on after it waits for the first block that filters after it.
    const uint32_t switches = switches_.load(std::memory_order_acquire);
    if (!filters(switches) || !gOptAudioDSP) {
        passThrough();
        return true;
    }
    if (switches / kBypassStep != bypassesTaken_) {
        bypassesTaken_ = switches / kBypassStep;
        clearAllState();
    }
    takePendingClears();
    takeSections();
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const int32_t channels = std::min(getInputChannels(), static_cast<int32_t>(bandState_.size() / kBandCount));
    for (int32_t c = 0; c < channels; ++c) {
        if (!outActive[c])
            continue;
        if (!inActive[c])
            std::fill(outputs[c], outputs[c] + blockFrames_, 0.0f);
        else
            filterChannel(c, inputs[c], outputs[c]);
    }
    return true;
}

} // namespace vorn
