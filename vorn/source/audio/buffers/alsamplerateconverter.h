// ALSampleRateConverter, the sample-rate converter of interleaved audio: a linear interpolator
// and a band-limited one (Kaiser-windowed sinc table), continuous over any number of blocks.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <memory>

namespace vorn {

// The band-limited sums run on the widest vector unit the processor has, so results agree across
// machines to float rounding, not bit for bit.
// One stream at a time: the converter keeps the context between blocks until reset. A block
// larger than the histories goes through them in pieces, so that a process call allocates
// nothing unless its channel count differs from the last call's (or 16 bits of more than two
// channels switch the linear mode to the band-limited one); setting the rates, the channel count
// or the quality allocates. The ratio of source to destination rate must lie within 0.01 to 100,
// and the band-limited histories of every channel must fit within kMaxHistorySamples; otherwise
// the converter is disabled and every process call answers 0 (for the histories, until a call
// with a channel count they hold).
class ALSampleRateConverter : public CmObject
{
public:
    VORN_DECLARE_TYPE(ALSampleRateConverter, CmObject)

    enum SampleType : int32_t
    {
        kFloat32 = 1,
    };

    static constexpr int32_t kResolution = 512;
    static constexpr double kKaiserBeta = 8.96;
    // The frames the histories take at a time.
    static constexpr int32_t kInitialCapacity = 65536;
    // The histories of all channels together hold at most this many samples: with many channels
    // they take fewer frames than kInitialCapacity at a time, and a wing that leaves no room for
    // one frame (a damaged header's channel count and rate) disables the converter.
    static constexpr int64_t kMaxHistorySamples = int64_t(1) << 23;
    // Qualities above this would need more look-ahead than the buffer sizing allows for.
    static constexpr int32_t kHighestQuality = 3;

    // Sixteen successive taps of one phase row of the filter: their weights at the row's whole
    // phase, and how much each weight changes from there to the next whole phase.
    struct alignas(64) TapBlock
    {
        float weights[16];
        float slopes[16];
    };

    // One band-limited output: its phase row and fraction, and its current sample.
    struct PlannedOutput
    {
        int32_t row;
        float fraction;
        int32_t current;
    };
    // Band-limited outputs planned at a time going down or at equal rates, then made by their rows
    // and fractions. A stream that has planned this many outputs in a row without finding a
    // period makes its outputs in order, without plans, until its rates change or it is reset.
    static constexpr int32_t kPlanLength = 2048;
    // Going up, the plans are this long, so that a period's outputs made together are many: the
    // period of 22.05 kHz to 192 kHz is 1280 outputs.
    static constexpr int32_t kRisingPlanLength = 16384;

    // The instruction sets the band-limited sums can run on.
    enum Kernel : int32_t
    {
        kSseKernel = 0,
        kAvx2Kernel = 1,
        kAvx512Kernel = 2,
    };

    // Quality 0 or less: linear; any higher quality is taken as kHighestQuality (64 zero crossings
    // a wing).
    ALSampleRateConverter(int32_t channelCount, double sourceRate, double destinationRate, int32_t quality);
    ALSampleRateConverter(const ALSampleRateConverter& other);

    CmObject* clone() const override { return new ALSampleRateConverter(*this); }

    void setSampleRates(double sourceRate, double destinationRate);
    // Re-allocates the per-channel state when the count changes; resets in every case.
    void setChannelCount(int32_t count);
    // 0 or less: linear with 16 taps; 1 to kHighestQuality: band-limited with 16 x 2^(quality - 1)
    // zero crossings a wing (higher qualities are held to kHighestQuality); then resets. Going
    // up, a wing is that many input samples; going down, the ratio times as many (in blocks of
    // 16), the cut-off falling with the ratio: the stop band is 90 dB down at any ratio.
    void setQuality(int32_t quality);
    // Starts a new stream.
    void reset();
    // Starts a new stream whose first output lies fraction (0 to below 1) of an input frame after
    // its first input frame, so that a stream taken up again at a later input frame, with the
    // fraction of the output time there, goes on with the outputs of one converted from its start
    // (once the wing no longer reaches before the frame it was taken up at). Band-limited mode
    // only: the linear mode starts as after reset.
    void resetToPhase(double fraction);

    // Each converts frames interleaved frames and answers the output frames written (0 when the
    // converter is disabled, the channel count is not usable, memory ran out, or the block's
    // outputs could pass the range of the answer, which leaves the stream as it was). A block of
    // more frames than getCapacity goes through the histories in pieces and makes what one call
    // through larger histories would. With lastBlock the held-back look-ahead is drained and the
    // total output is cut to destination / source x the total input (each part of it at the rates
    // it had, where they changed). The output must hold maxOutputFrames(frames, ...) frames, and
    // no block makes more. The band-limited output never runs ahead of what the input so far is
    // due: after rates that shorten its wing, the look-ahead held for the old one would, and goes
    // out over the next blocks instead.
    int32_t processFloat(const float* input, float* output, int32_t frames, int32_t channels, bool lastBlock);
    // 16-bit values, filtered as integers, clipped and rounded half away from zero; more than two
    // channels in linear mode switch the converter to quality 1 for good.
    int32_t process16Bit(const int16_t* input, int16_t* output, int32_t frames, int32_t channels, bool lastBlock);
    // Unsigned 8-bit, one or two channels, always linear; results truncated toward zero.
    int32_t process8Bit(const uint8_t* input, uint8_t* output, int32_t frames, int32_t channels);

    static int64_t outputFramesFor(int64_t frames, double sourceRate, double destinationRate);
    static int64_t inputFramesFor(int64_t frames, double sourceRate, double destinationRate);
    static int64_t maxOutputFrames(int64_t frames, double sourceRate, double destinationRate, bool bandLimited);

    // Converts inputFrames frames of one channel on their own (every call starts at the block's
    // first frame), linearly; the output holds at least trunc(inputFrames / ratio + 1) frames.
    // Answers the frames produced, 0 for an unsupported ratio, sample type or argument.
    int64_t convert(const void* input, void* output, int64_t inputFrames, int32_t sampleType, int32_t flags);

    // The widest kernel the processor has is used unless another is chosen. For tests and
    // measurements: answers false, and keeps the kernel, when the processor lacks that one.
    static bool supportsKernel(Kernel kernel);
    bool useKernel(Kernel kernel);
    Kernel getKernel() const { return kernel_; }

    double getRatio() const { return ratio_; }
    bool isUsable() const { return ratio_ != 0.0 && channelCount_ > 0; }
    int32_t getQuality() const { return quality_; }
    // The input samples a wing of the band-limited filter weighs.
    int32_t getTaps() const { return taps_; }
    // The frames the band-limited histories take at a time: a larger block goes through them in
    // pieces of this many frames.
    int32_t getCapacity() const { return capacity_; }
    int64_t getInputFrames() const { return inputFrames_; }
    int64_t getOutputFrames() const { return outputFrames_; }

protected:
    ~ALSampleRateConverter() override = default;

private:
    bool bandLimited() const { return quality_ > 0; }
    // Whether every output a block of that many frames can make is counted by a process call's
    // answer: far up, a block of millions of frames makes more.
    bool answersInACount(int32_t frames, bool bandLimited) const;
    void updateRatio();
    bool buildFilter();
    bool allocateChannels();
    // Room for a block of kInitialCapacity frames, the context of the wing and its drain, or the
    // same with reach in place of the wing's taps when that is longer; the block is cut down to
    // what kMaxHistorySamples leaves (false when that is not one frame, or memory ran out).
    bool allocateHistories(int32_t reach = 0);
    // Sets the wing's input samples for new rates, keeping the context of the stream.
    bool resizeWing(int32_t taps);

    template <class Sample>
    int32_t processBandLimited(const Sample* input, Sample* output, int32_t frames, bool lastBlock);
    // One piece of a block, of at most capacity_ frames: makes at most room outputs, the first of
    // them output index of the stream; answers their number.
    template <class Sample>
    int32_t convertPiece(const Sample* input, Sample* output, int32_t frames, bool lastBlock, int64_t room,
                         int64_t index);
    template <class Sample>
    int32_t processLinear(const Sample* input, Sample* output, int32_t frames, bool lastBlock);
    // The output the input so far is due: destination / source x the input frames at each pair of
    // rates the stream had.
    double dueOutputs() const;
    int32_t trimLast(int32_t produced, bool lastBlock);

    double sourceRate_;
    double destinationRate_;
    double ratio_ = 0.0;
    // Linear mode: the input position (1.0 is the first frame) at output originOutputs_.
    double origin_ = 1.0;
    int64_t originOutputs_ = 0;
    int32_t channelCount_;
    int32_t quality_ = 0;
    // Zero crossings a wing, and the input samples it weighs.
    int32_t crossings_ = 16;
    int32_t taps_ = 16;
    double phase_ = 0.0;
    double phaseStep_ = 0.0;
    bool primed_ = true;
    int64_t inputFrames_ = 0;
    int64_t outputFrames_ = 0;
    // The input frames at the last change of rates and the output due for them.
    int64_t trimInputs_ = 0;
    double trimOutputs_ = 0.0;
    int32_t capacity_ = kInitialCapacity;
    // Per channel: the last input frame of the previous block (linear mode).
    std::unique_ptr<float[]> lastFrame_;
    // The filter by phase: row r (0 to kResolution - 1) weighs the 2 x taps inputs from
    // current - taps + 1 to current + taps for a phase of r plus a fraction f, each weight being
    // weights + f x slopes; taps / 8 blocks a row.
    std::unique_ptr<TapBlock[]> rows_;
    // The weights of the current output, shared by its channels: weights_ points into
    // weightStore_ at a cache line, so that the vector loads and stores of the list never split.
    std::unique_ptr<float[]> weightStore_;
    float* weights_ = nullptr;
    // The outputs planned (planLength_: kPlanLength, or kRisingPlanLength going up).
    std::unique_ptr<PlannedOutput[]> plan_;
    int32_t planLength_ = kPlanLength;
    // Outputs a cycle_ apart repeat their phase when the ratio is one of small whole numbers (0:
    // no such cycle within kPlanLength, or its weights would pass kWeightCacheBytes). Slot s of
    // the cache holds the weights of the last output whose index in the stream was s modulo the
    // cycle, with its row and fraction in cacheKeys_ (row -1: empty), so that a phase's weights
    // are made once per stream, not once per plan; cache_ points into cacheStore_ at a cache line.
    static constexpr int64_t kWeightCacheBytes = 1 << 20;
    int32_t cycle_ = 0;
    std::unique_ptr<float[]> cacheStore_;
    float* cache_ = nullptr;
    std::unique_ptr<PlannedOutput[]> cacheKeys_;
    // Per channel one history of historyLength_ samples, channel c at c x historyLength_.
    std::unique_ptr<float[]> histories_;
    int32_t historyLength_ = 0;
    // The history's valid samples and the current sample's index (band-limited mode).
    int32_t historyFill_ = 0;
    int32_t current_ = 0;
    // False once kPlanLength outputs in a row were planned without a period: the outputs are
    // made in order. The outputs planned so far without a period.
    bool periodic_ = true;
    int32_t aperiodic_ = 0;
    Kernel kernel_;
};

} // namespace vorn
