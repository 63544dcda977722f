// ALSampleRateConverter: the Kaiser-windowed sinc table, the band-limited and linear kernels
// over float, 16-bit and unsigned 8-bit samples, and the block-wise plain conversion.
#include "audio/buffers/alsamplerateconverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <xmmintrin.h>

namespace vorn {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (term < sum * 1e-21)
            break;
    }
    return sum;
}

template <class Sample>
struct SampleOf;

template <>
struct SampleOf<float>
{
    static float in(float v) { return v; }
    static float out(float v) { return v; }
};

template <>
struct SampleOf<int16_t>
{
    static float in(int16_t v) { return float(v); }
    // Clipped, then rounded half away from zero; NaN gives silence.
    static int16_t out(float v)
    {
        if (!(v == v))
            return 0;
        if (v >= 32767.0f)
            return 32767;
        if (v <= -32768.0f)
            return -32768;
        return int16_t(v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f));
    }
};

template <>
struct SampleOf<uint8_t>
{
    static float in(uint8_t v) { return float(v); }
    // Truncated toward zero within 0 to 255.
    static uint8_t out(float v)
    {
        if (!(v == v) || v <= 0.0f)
            return 0;
        if (v >= 255.0f)
            return 255;
        return uint8_t(v);
    }
};

// Both wings of one output: the taps of the left wing weigh x[0], x[-1], ... and those of the
// right wing x[1], x[2], ...; each tap is interpolated in the table by the fraction. Four taps
// per step (taps is a multiple of 4).
float wingSum(const float* leftTaps, const float* leftSteps, float leftFraction, const float* rightTaps,
              const float* rightSteps, float rightFraction, const float* x, int32_t taps)
{
    const __m128 fl = _mm_set1_ps(leftFraction), fr = _mm_set1_ps(rightFraction);
    __m128 sum = _mm_setzero_ps();
    for (int32_t j = 0; j < taps; j += 4) {
        const __m128 wl = _mm_add_ps(_mm_loadu_ps(leftTaps + j), _mm_mul_ps(fl, _mm_loadu_ps(leftSteps + j)));
        // x[-j - 3] to x[-j], reversed to x[-j] to x[-j - 3].
        const __m128 older = _mm_shuffle_ps(_mm_loadu_ps(x - j - 3), _mm_loadu_ps(x - j - 3), 0x1B);
        sum = _mm_add_ps(sum, _mm_mul_ps(wl, older));
        const __m128 wr = _mm_add_ps(_mm_loadu_ps(rightTaps + j), _mm_mul_ps(fr, _mm_loadu_ps(rightSteps + j)));
        sum = _mm_add_ps(sum, _mm_mul_ps(wr, _mm_loadu_ps(x + 1 + j)));
    }
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
    return _mm_cvtss_f32(sum);
}

} // namespace

ALSampleRateConverter::ALSampleRateConverter(int32_t channelCount, double sourceRate, double destinationRate,
                                             int32_t quality)
    : sourceRate_(sourceRate), destinationRate_(destinationRate), channelCount_(channelCount)
{
    updateRatio();
    allocateChannels();
    setQuality(quality > 0 ? kHighestQuality : 0);
}

ALSampleRateConverter::ALSampleRateConverter(const ALSampleRateConverter& other)
    : ALSampleRateConverter(other.channelCount_, other.sourceRate_, other.destinationRate_, 0)
{
    setQuality(other.quality_);
}

void ALSampleRateConverter::updateRatio()
{
    double ratio = sourceRate_ > 0.0 && destinationRate_ > 0.0 ? sourceRate_ / destinationRate_ : 0.0;
    if (!std::isfinite(ratio) || ratio < 0.01 || ratio > 100.0)
        ratio = 0.0;
    ratio_ = ratio;
}

void ALSampleRateConverter::setSampleRates(double sourceRate, double destinationRate)
{
    sourceRate_ = sourceRate;
    destinationRate_ = destinationRate;
    const double before = ratio_;
    // The linear position so far stays where it is; the new ratio applies from here on.
    origin_ += double(outputFrames_ - originOutputs_) * before;
    originOutputs_ = outputFrames_;
    updateRatio();
    if (ratio_ != before && ratio_ != 0.0 && bandLimited()) {
        phaseStep_ = kResolution * ratio_;
        if (!buildFilter())
            ratio_ = 0.0;
    }
}

bool ALSampleRateConverter::allocateChannels()
{
    lastFrame_.reset();
    if (channelCount_ <= 0)
        return false;
    lastFrame_.reset(new (std::nothrow) float[size_t(channelCount_)]());
    return lastFrame_ != nullptr;
}

bool ALSampleRateConverter::allocateHistories(int32_t capacity)
{
    histories_.reset();
    historyLength_ = 0;
    if (channelCount_ <= 0)
        return false;
    // The context of 2 x taps, a block, and the taps of look-ahead appended by the last block.
    const int64_t length = int64_t(capacity) + 3 * int64_t(taps_) + 1;
    histories_.reset(new (std::nothrow) float[size_t(length) * size_t(channelCount_)]());
    if (!histories_)
        return false;
    historyLength_ = int32_t(length);
    capacity_ = capacity;
    return true;
}

void ALSampleRateConverter::setChannelCount(int32_t count)
{
    if (count != channelCount_) {
        channelCount_ = count;
        allocateChannels();
        if (bandLimited())
            allocateHistories(capacity_);
    }
    reset();
}

void ALSampleRateConverter::setQuality(int32_t quality)
{
    if (quality <= 0) {
        quality_ = 0;
        taps_ = 16;
        histories_.reset();
        table_.reset();
        deltas_.reset();
        tableRows_.reset();
        deltaRows_.reset();
        reset();
        return;
    }
    quality_ = std::min(quality, kHighestQuality);
    taps_ = 16 << (quality_ - 1);
    allocateHistories(capacity_);
    phaseStep_ = kResolution * ratio_;
    if (ratio_ != 0.0 && !buildFilter())
        ratio_ = 0.0;
    reset();
}

void ALSampleRateConverter::reset()
{
    if (lastFrame_)
        std::fill(lastFrame_.get(), lastFrame_.get() + channelCount_, 0.0f);
    origin_ = 1.0;
    originOutputs_ = 0;
    inputFrames_ = 0;
    outputFrames_ = 0;
    phase_ = 0.0;
    primed_ = true;
    historyFill_ = 0;
    current_ = 0;
}

bool ALSampleRateConverter::buildFilter()
{
    const int32_t length = taps_ * kResolution + 1;
    table_.reset(new (std::nothrow) float[size_t(length)]);
    deltas_.reset(new (std::nothrow) float[size_t(length)]);
    if (!table_ || !deltas_) {
        table_.reset();
        deltas_.reset();
        return false;
    }
    const double cutoff = ratio_ > 1.0 ? 0.5 / ratio_ : 0.5;
    std::unique_ptr<double[]> wing(new (std::nothrow) double[size_t(length)]);
    if (!wing)
        return false;
    const double windowScale = 1.0 / besselI0(kKaiserBeta);
    const double span = double(taps_) * kResolution;
    wing[0] = 1.0;
    for (int32_t i = 1; i < length; ++i) {
        const double g = i * 2.0 * kPi * cutoff / kResolution;
        const double t = i / span;
        wing[i] = std::sin(g) / g * besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - t * t))) * windowScale;
    }
    // Unity gain at DC: the taps one input sample apart sum to 1.
    double sum = 0.0;
    for (int32_t k = kResolution; k < length; k += kResolution)
        sum += wing[k];
    const double scale = 1.0 / (wing[0] + 2.0 * sum);
    for (int32_t i = 0; i < length; ++i)
        table_[i] = float(wing[i] * scale);
    for (int32_t i = 0; i + 1 < length; ++i)
        deltas_[i] = table_[i + 1] - table_[i];
    deltas_[length - 1] = -table_[length - 1];
    // Row r holds the entries r, r + 512, r + 1024, ... so that one output reads its taps in a
    // row; rows 0 to 512 cover both wings.
    const size_t rowsSize = size_t(kResolution + 1) * size_t(taps_);
    tableRows_.reset(new (std::nothrow) float[rowsSize]);
    deltaRows_.reset(new (std::nothrow) float[rowsSize]);
    if (!tableRows_ || !deltaRows_) {
        tableRows_.reset();
        deltaRows_.reset();
        return false;
    }
    for (int32_t r = 0; r <= kResolution; ++r)
        for (int32_t j = 0; j < taps_; ++j) {
            tableRows_[size_t(r) * size_t(taps_) + size_t(j)] = table_[r + kResolution * j];
            deltaRows_[size_t(r) * size_t(taps_) + size_t(j)] = deltas_[r + kResolution * j];
        }
    return true;
}

int32_t ALSampleRateConverter::trimLast(int32_t produced, bool lastBlock)
{
    if (lastBlock) {
        const int64_t before = outputFrames_ - produced;
        const int64_t total = outputFramesFor(inputFrames_, sourceRate_, destinationRate_);
        const int64_t allowed = std::max<int64_t>(0, total - before);
        if (produced > allowed) {
            produced = int32_t(allowed);
            outputFrames_ = before + produced;
        }
    }
    return produced;
}

template <class Sample>
int32_t ALSampleRateConverter::processBandLimited(const Sample* input, Sample* output, int32_t frames, bool lastBlock)
{
    const int32_t channels = channelCount_;
    const int32_t taps = taps_;
    if (!tableRows_ || frames < 0)
        return 0;
    if (!histories_ || capacity_ < frames) {
        if (!allocateHistories(std::max(frames + 1024, capacity_)))
            return 0;
        // The context is lost: the stream goes on from silence.
        if (!primed_) {
            historyFill_ = 2 * taps;
            current_ = taps;
        }
    }
    inputFrames_ += frames;
    if (primed_) {
        primed_ = false;
        for (int32_t c = 0; c < channels; ++c) {
            const float first = frames > 0 ? SampleOf<Sample>::in(input[c]) : 0.0f;
            std::fill(histories_.get() + int64_t(c) * historyLength_,
                      histories_.get() + int64_t(c) * historyLength_ + taps, first);
        }
        historyFill_ = taps;
        current_ = taps;
    }
    for (int32_t c = 0; c < channels; ++c) {
        float* h = histories_.get() + int64_t(c) * historyLength_ + historyFill_;
        for (int32_t i = 0; i < frames; ++i)
            h[i] = SampleOf<Sample>::in(input[int64_t(i) * channels + c]);
        if (lastBlock) {
            const float last = frames > 0 ? h[frames - 1] : 0.0f;
            std::fill(h + frames, h + frames + taps, last);
        }
    }
    historyFill_ += frames + (lastBlock ? taps : 0);

    while (phase_ >= kResolution && current_ + taps < historyFill_) {
        phase_ -= kResolution;
        ++current_;
    }
    int32_t produced = 0;
    bool inputLeft = current_ + taps < historyFill_;
    while (inputLeft) {
        const int32_t left = int32_t(phase_);
        const float leftFraction = float(phase_ - left);
        const double mirrored = kResolution - phase_;
        const int32_t right = int32_t(mirrored);
        const float rightFraction = float(mirrored - right);
        const float* leftTaps = tableRows_.get() + size_t(left) * size_t(taps);
        const float* leftSteps = deltaRows_.get() + size_t(left) * size_t(taps);
        const float* rightTaps = tableRows_.get() + size_t(right) * size_t(taps);
        const float* rightSteps = deltaRows_.get() + size_t(right) * size_t(taps);
        for (int32_t c = 0; c < channels; ++c) {
            const float* x = histories_.get() + int64_t(c) * historyLength_ + current_;
            const float y = wingSum(leftTaps, leftSteps, leftFraction, rightTaps, rightSteps, rightFraction, x, taps);
            output[int64_t(produced) * channels + c] = SampleOf<Sample>::out(y);
        }
        ++produced;
        phase_ += phaseStep_;
        while (int32_t(phase_) >= kResolution) {
            if (current_ + taps >= historyFill_) {
                inputLeft = false;
                break;
            }
            phase_ -= kResolution;
            ++current_;
        }
        inputLeft = inputLeft && current_ + taps < historyFill_;
    }
    // Keep the context around the current sample for the next block.
    const int32_t from = current_ - taps;
    const int32_t kept = historyFill_ - from;
    for (int32_t c = 0; c < channels; ++c) {
        float* h = histories_.get() + int64_t(c) * historyLength_;
        std::memmove(h, h + from, size_t(kept) * sizeof(float));
    }
    historyFill_ = kept;
    current_ = taps;
    outputFrames_ += produced;
    return trimLast(produced, lastBlock);
}

template <class Sample>
int32_t ALSampleRateConverter::processLinear(const Sample* input, Sample* output, int32_t frames, bool lastBlock)
{
    const int32_t channels = channelCount_;
    if (!lastFrame_ || frames < 0)
        return 0;
    inputFrames_ += frames;
    // Position p reads the sequence of the previous block's last frame (index 0) and this
    // block's frames (1 to frames); on the last block the final frame holds beyond its end.
    auto frameAt = [&](int64_t k, int32_t c) {
        if (k <= 0)
            return lastFrame_[c];
        if (k > frames)
            return frames > 0 ? SampleOf<Sample>::in(input[int64_t(frames - 1) * channels + c]) : lastFrame_[c];
        return SampleOf<Sample>::in(input[(k - 1) * channels + c]);
    };
    const double end = lastBlock ? double(frames) + 1.0 : double(frames);
    // Positions come from the output count, not from a running sum, so that the block sizes
    // cannot change their rounding.
    const double consumed = double(inputFrames_ - frames);
    int32_t produced = 0;
    while (true) {
        const double position = origin_ + double(outputFrames_ + produced - originOutputs_) * ratio_ - consumed;
        if (!(position < end))
            break;
        const auto k = int64_t(position);
        const float fraction = float(position - double(k));
        for (int32_t c = 0; c < channels; ++c) {
            const float a = frameAt(k, c), b = frameAt(k + 1, c);
            output[int64_t(produced) * channels + c] = SampleOf<Sample>::out(a + fraction * (b - a));
        }
        ++produced;
    }
    if (frames > 0)
        for (int32_t c = 0; c < channels; ++c)
            lastFrame_[c] = SampleOf<Sample>::in(input[int64_t(frames - 1) * channels + c]);
    outputFrames_ += produced;
    return trimLast(produced, lastBlock);
}

int32_t ALSampleRateConverter::processFloat(const float* input, float* output, int32_t frames, int32_t channels,
                                            bool lastBlock)
{
    if (ratio_ == 0.0 || channels <= 0 || (frames > 0 && (!input || !output)))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    return bandLimited() ? processBandLimited(input, output, frames, lastBlock)
                         : processLinear(input, output, frames, lastBlock);
}

int32_t ALSampleRateConverter::process16Bit(const int16_t* input, int16_t* output, int32_t frames, int32_t channels,
                                            bool lastBlock)
{
    if (ratio_ == 0.0 || channels <= 0 || (frames > 0 && (!input || !output)))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    if (!bandLimited() && channels > 2)
        setQuality(1);
    if (ratio_ == 0.0)
        return 0;
    return bandLimited() ? processBandLimited(input, output, frames, lastBlock)
                         : processLinear(input, output, frames, lastBlock);
}

int32_t ALSampleRateConverter::process8Bit(const uint8_t* input, uint8_t* output, int32_t frames, int32_t channels)
{
    if (ratio_ == 0.0 || (channels != 1 && channels != 2) || (frames > 0 && (!input || !output)))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    return processLinear(input, output, frames, false);
}

int64_t ALSampleRateConverter::outputFramesFor(int64_t frames, double sourceRate, double destinationRate)
{
    return sourceRate > 0.0 ? int64_t(destinationRate / sourceRate * double(frames)) : 0;
}

int64_t ALSampleRateConverter::inputFramesFor(int64_t frames, double sourceRate, double destinationRate)
{
    return destinationRate > 0.0 ? int64_t(sourceRate / destinationRate * double(frames)) : 0;
}

int64_t ALSampleRateConverter::maxOutputFrames(int64_t frames, double sourceRate, double destinationRate,
                                               bool bandLimited)
{
    if (sourceRate <= 0.0)
        return 0;
    if (bandLimited)
        return int64_t(double(frames + 64) * destinationRate / sourceRate + 20.0);
    return int64_t(destinationRate / sourceRate * double(frames + 10));
}

int64_t ALSampleRateConverter::convert(const void* input, void* output, int64_t inputFrames, int32_t sampleType,
                                       int32_t flags)
{
    if (!isUsable() || !input || !output || inputFrames <= 0 || sampleType != kFloat32)
        return 0;
    const auto* in = static_cast<const float*>(input);
    auto* out = static_cast<float*>(output);
    // Output frame j reads the input at j * ratio; every position below inputFrames is produced.
    const int64_t produced = int64_t(std::ceil(double(inputFrames) / ratio_));
    for (int64_t j = 0; j < produced; ++j) {
        const double position = double(j) * ratio_;
        const int64_t i = int64_t(position);
        if (i >= inputFrames - 1) {
            out[j] = in[inputFrames - 1];
            continue;
        }
        const double fraction = position - double(i);
        out[j] = float(double(in[i]) + (double(in[i + 1]) - double(in[i])) * fraction);
    }
    return produced;
}

} // namespace vorn
