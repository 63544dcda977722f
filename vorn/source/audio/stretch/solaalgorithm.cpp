// SolaAlgorithm: preparation, the grain plan, the correlation search and grain rendering.
#include "audio/stretch/solaalgorithm.h"

#include "base/clampedint.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Changes the length and pitch of audio by overlapping and adding grains taken from the source.
// The setters work only until an input is set; prepare then fixes grain, overlap and hop sizes,
// the fade window and the positions of the last grains. Each render reads a block around the
// wanted output, resamples it when the pitch changes, and has search place the grains by
// correlating each candidate with the end of its predecessor. The grains are then crossfaded into
// the output. Grain positions are kept between renders and count frames after pitch conversion, so
// blockStart links them to the current block.
FUnknown* createSola()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new SolaAlgorithm));
}

// These limits hold for the settings; prepare may go below the minimum when source or target is
// short.
constexpr int32_t kMinGrain = 444;
constexpr int32_t kMaxGrain = 15000;
// Sources of up to this many frames are not cut into grains but repeated by renderShortInput.
constexpr int64_t kShortInput = 100;

} // namespace

MetaClass SolaAlgorithm::metaClass("SolaAlgorithm", createSola, nullptr, &AudioAlgorithmBase::metaClass);

SolaAlgorithm::SolaAlgorithm(int32_t grainSize, double overlap, double variance, int32_t precision)
    : grainSize(std::clamp(grainSize, kMinGrain, kMaxGrain)),
      precision(std::clamp(precision, 1, 30)),
      overlap(std::clamp(overlap, 0.0, 0.5)),
      variance(std::clamp(variance, 0.0, 1.0))
{
}

SolaAlgorithm::~SolaAlgorithm()
{
    reset();
    if (stretchCurve)
        stretchCurve->release();
}

tresult SolaAlgorithm::queryInterface(const uint8_t* iid, void** obj)
{
    // A null obj skips both interface tests and is left to the base class.
    if (obj && answerInterface<ITimeStretchAlgorithm>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IPitchAlgorithm>(this, iid, obj))
        return kResultOk;
    return AudioAlgorithmBase::queryInterface(iid, obj);
}

bool SolaAlgorithm::setStretchFactor(double factor)
{
    if (hasInput())
        return false;
    stretchFactor = factor;
    return true;
}

bool SolaAlgorithm::setStretchCurve(ICurve* curve)
{
    if (hasInput())
        return false;
    // The new curve is referenced before the old one is released, so setting the same curve again
    // cannot destroy it in between. A null curve removes the current one.
    if (curve)
        curve->addRef();
    if (stretchCurve)
        stretchCurve->release();
    stretchCurve = curve;
    return true;
}

bool SolaAlgorithm::setPitchFactor(double factor)
{
    if (hasInput())
        return false;
    pitchFactor = factor;
    return true;
}

bool SolaAlgorithm::setGrainSize(int32_t value)
{
    if (hasInput())
        return false;
    grainSize = std::clamp(value, kMinGrain, kMaxGrain);
    return true;
}

bool SolaAlgorithm::setPrecision(int32_t value)
{
    if (hasInput())
        return false;
    precision = std::clamp(value, 1, 30);
    return true;
}

bool SolaAlgorithm::setOverlap(double value)
{
    if (hasInput())
        return false;
    overlap = std::clamp(value, 0.0, 0.5);
    return true;
}

bool SolaAlgorithm::setVariance(double value)
{
    if (hasInput())
        return false;
    variance = std::clamp(value, 0.0, 1.0);
    return true;
}

// Answers kNotPlaced both for an index outside the plan and for a grain that search has not
// reached yet or whose place was withdrawn.
int64_t SolaAlgorithm::getGrainPosition(int32_t index) const
{
    if (index < 0 || index >= grainCount)
        return kNotPlaced;
    return grainPositions[index];
}

tresult SolaAlgorithm::checkSettings(bool* changesAudio)
{
    bool changes = false;
    if (!checkStretchRange(stretchFactor, stretchCurve, getMinStretchFactor(), getMaxStretchFactor(),
                           double(kDefaultGrainSize), changes))
        return kOutOfRange;
    // Written as a negated range test so that a NaN factor is refused as well.
    if (!(pitchFactor >= getMinPitchFactor() && pitchFactor <= getMaxPitchFactor()))
        return kOutOfRange;
    // Written only when all settings are accepted; on kOutOfRange the caller's value is left
    // alone.
    if (changesAudio)
        *changesAudio = pitchFactor != 1.0 || changes;
    return kOk;
}

IAudioAlgorithm* SolaAlgorithm::createConfiguredCopy()
{
    auto* copy = new (std::nothrow) SolaAlgorithm;
    if (!copy)
        return nullptr;
    // The setters refuse to work once an input is set, so the input has to be handed over last.
    copy->setStretchCurve(stretchCurve);
    copy->setStretchFactor(stretchFactor);
    copy->setPitchFactor(pitchFactor);
    // Assigned directly instead of through the setter, which would raise a grain size that prepare
    // has brought below 444.
    copy->grainSize = grainSize;
    copy->precision = precision;
    copy->overlap = overlap;
    copy->variance = variance;
    copy->setInput(getInput());
    return copy;
}

int64_t SolaAlgorithm::getTargetLength(IAudioAlgorithmInput* source)
{
    if (!source)
        return 0;
    // With a curve that has points, the x of its last point stands in for the source length.
    // Without one, 100000 source frames at a factor of 1.5 give 150000.
    if (stretchCurve && stretchCurve->countPoints() != 0) {
        double x = 0.0, y = 0.0;
        stretchCurve->getPoint(stretchCurve->countPoints() - 1, x, y);
        return truncateToInt64(x * stretchFactor);
    }
    return truncateToInt64(double(source->getLength()) * stretchFactor);
}

double SolaAlgorithm::targetToSource(int64_t target)
{
    // Positions past the end are held at the target length. Without a curve, target 10000 at a
    // factor of 2 maps to source 5000.
    double x = double(std::min(target, getTargetLength(getInput())));
    if (stretchCurve)
        x = stretchCurve->evaluate(x);
    return x / stretchFactor;
}

// The first 30 percent of the overlap, rounded, which search leaves out of the comparison because
// the new grain is still faint there. An overlap of 1000 gives 300, leaving 700 frames to
// correlate.
int32_t SolaAlgorithm::lead() const
{
    return int32_t(truncateToInt64(overlapLength * 0.3 + 0.5));
}

// The farthest a grain may move from its nominal place, in frames each way. Grain 5000 with
// variance 0.5 gives 2500 * 0.5 = 1250, and a fifth of that is 250. A variance of 0 switches the
// search off.
int32_t SolaAlgorithm::searchRange() const
{
    return int32_t(truncateToInt64(double(truncateToInt64((grainSize / 2) * variance)) * 0.2 + 0.5));
}

// Turns the settings into the working sizes, buffers and grain plan. It needs an input with at
// least one channel and one frame, and reset undoes its allocations.
bool SolaAlgorithm::prepare()
{
    IAudioAlgorithmInput* source = getInput();
    if (!source)
        return false;
    channelCount = source->getChannelCount();
    if (channelCount <= 0)
        return false;
    const int64_t length = source->getLength();
    const int64_t target = getTargetLength(source);
    // The negated comparisons also catch NaN factors, and ratio below relies on both lengths being
    // positive.
    if (length <= 0 || target <= 0 || !(pitchFactor > 0.0) || !(stretchFactor > 0.0))
        return false;

    // Grains grow or shrink with the overall change. Doubling 100000 frames at pitch 1 turns a
    // grain of 2000 into 4000; a scaled grain above 40 percent of the source is not adopted.
    const double ratio = double(target) / double(length) * pitchFactor;
    if (ratio != 1.0) {
        const double m = std::trunc(grainSize * ratio + 0.5);
        if (m <= 0.4 * double(length))
            grainSize = int32_t(std::clamp(m, double(kMinGrain), double(kMaxGrain)));
    }
    // Whatever was chosen is capped at 40 percent of the pitch-converted source and of the target,
    // even below the usual minimum: 500 source frames at pitch 1 allow 200.
    grainSize = int32_t(std::min<int64_t>(grainSize, truncateToInt64(double(length) * 0.4 / pitchFactor)));
    grainSize = int32_t(std::min<int64_t>(grainSize, truncateToInt64(double(target) * 0.4)));
    grainSize = std::max(grainSize, 1);
    // The overlap stays below the grain size so that hopSize is at least 1, as render divides by
    // it. Since the overlap setting ends at 0.5, a grain's fade-in also ends before its fade-out
    // begins. Grain 4000 with overlap 0.2 gives 800 and a hop of 3200.
    overlapLength = int32_t(std::min<int64_t>(truncateToInt64(grainSize * overlap), grainSize - 1));
    hopSize = grainSize - overlapLength;

    // Resampling to rate / pitchFactor changes the frame count while playback keeps the original
    // rate: at 48000 and pitch 2 the source shrinks to half its frames and sounds an octave
    // higher.
    if (pitchFactor != 1.0 && !converter) {
        const double rate = source->getSampleRate();
        converter = IPtr<ALSampleRateConverter>::adopt(
            new (std::nothrow) ALSampleRateConverter(channelCount, rate, rate / pitchFactor, 0));
    }
    if (!inputChannels)
        inputChannels.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!resampledChannels)
        resampledChannels.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!inputChannels || !resampledChannels)
        return false;

    // A short source is loaded whole and just once; renderShortInput depends on inputChannels
    // still pointing into this block.
    if (length <= kShortInput) {
        const int64_t bytes = length * channelCount * int64_t(sizeof(float));
        AudioBufferPool::obtain(inputBlock, bytes);
        // A failed allocation shows as too small a capacity, which is how every block from the
        // pool is checked.
        if (inputBlock.capacity < bytes)
            return false;
        int64_t actual = -1;
        if (source->seek(0, actual) != 0 || actual != 0)
            return false;
        for (int32_t c = 0; c < channelCount; ++c)
            inputChannels[c] = inputBlock.floats() + int64_t(c) * length;
        int64_t read = 0;
        if (source->read(length, inputChannels.get(), read) != 0 || read != length)
            return false;
    }
    buildFadeWindow();
    return buildGrainPlan();
}

void SolaAlgorithm::buildFadeWindow()
{
    fadeWindow.reset();
    const int32_t n = overlapLength;
    if (n <= 0)
        return;
    // A failure here leaves the window null, and buildGrainPlan turns that into a failed prepare.
    fadeWindow.reset(new (std::nothrow) float[size_t(n) + 1]);
    if (!fadeWindow)
        return;
    // Rising half of a raised cosine. For an overlap of 4 the weights at 0 to 3 are about 0, 0.19,
    // 0.61 and 0.95; the outgoing grain gets one minus the weight, so the two always add up to 1.
    const float c = float(2.0 * 3.141592653589793 / double(2 * n - 1));
    for (int32_t j = 0; j <= n; ++j)
        fadeWindow[j] = 0.5f - 0.5f * cosf(float(j) * c);
}

bool SolaAlgorithm::buildGrainPlan()
{
    if (overlapLength > 0 && !fadeWindow)
        return false;
    const int64_t length = getInput()->getLength();
    const int64_t target = getTargetLength(getInput());
    // One grain per hop plus one for the remainder. A target of 200000 with hop 3200 needs 62 + 1
    // = 63 grains.
    const int64_t count = target / hopSize + 1;
    if (count > INT32_MAX)
        return false;
    grainCount = int32_t(count);
    grainPositions.reset(new (std::nothrow) int64_t[size_t(grainCount)]);
    if (!grainPositions)
        return false;
    // The last usable frame of the pitch-converted source, from which the end of the plan is laid
    // out backwards.
    const double g = std::trunc(double(length) / pitchFactor - 0.5);
    int32_t k = grainCount - 1;
    // The last grain is placed so that the target's end meets the source's end. With length
    // 100000, pitch 1 and the 63 grains above, grain 62 starts at 198400 and has 1600 frames to
    // play, so it is set to 99999 - 1600 - 0.5, cut to 98398.
    grainPositions[k] = truncateToInt64((g - double(target - int64_t(k) * hopSize)) - 0.5);
    // The latest start from which a full grain still fits: 99999 - 4000 - 0.5 gives 95998.
    lastGrainStart = truncateToInt64((g - grainSize) - 0.5);
    k = grainCount - 2;
    // Grains that would start beyond that limit are pinned to it. They are fixed from here on, and
    // search places only those before firstFixedGrain.
    while (k >= 0 && double(lastGrainStart) < sourceAt(int64_t(k) * hopSize)) {
        grainPositions[k] = lastGrainStart;
        --k;
    }
    firstFixedGrain = k + 1;
    for (int32_t i = 0; i < firstFixedGrain; ++i)
        grainPositions[i] = kNotPlaced;
    return true;
}

// Drops everything prepare and render have built but keeps the settings and the curve. As hopSize
// becomes 0, rendering needs a new prepare.
bool SolaAlgorithm::reset()
{
    converter.reset();
    fadeWindow.reset();
    grainPositions.reset();
    inputChannels.reset();
    resampledChannels.reset();
    AudioBufferPool::giveBack(inputBlock);
    AudioBufferPool::giveBack(resampledBlock);
    AudioBufferPool::giveBack(analysisBlock);
    grainCount = 0;
    hopSize = 0;
    overlapLength = 0;
    lastGrainStart = 0;
    channelCount = 0;
    blockFrames = 0;
    return true;
}

bool SolaAlgorithm::renderShortInput(int64_t count)
{
    const int64_t length = getInput()->getLength();
    float** out = outputChannels();
    for (int32_t c = 0; c < channelCount; ++c) {
        const float* in = inputChannels[c];
        // The source repeats without a fade. With 100 frames and a render position of 250, copying
        // starts at 50, takes 50 frames and then goes on from 0.
        int64_t phase = renderPosition() % length;
        int64_t written = 0;
        while (written < count) {
            const int64_t n = std::min(count - written, length - phase);
            std::memcpy(out[c] + written, in + phase, size_t(n) * sizeof(float));
            written += n;
            phase = 0;
        }
    }
    return true;
}

bool SolaAlgorithm::readBlock(int64_t start, int64_t frames, bool interleave)
{
    IAudioAlgorithmInput* source = getInput();
    const int64_t bytes = frames * channelCount * int64_t(sizeof(float));
    AudioBufferPool::obtain(inputBlock, bytes);
    if (inputBlock.capacity < bytes)
        return false;
    // At pitch 1 the analysis copy is as long as the input block and is obtained here; otherwise
    // render sizes it by the resampled length.
    if (interleave && pitchFactor == 1.0) {
        AudioBufferPool::obtain(analysisBlock, bytes);
        if (analysisBlock.capacity < bytes)
            return false;
    }
    int64_t actual = -1;
    if (source->seek(start, actual) != 0 || actual != start)
        return false;
    // The channels lie one after the other in a single block. The pointers are set on each read
    // because obtain may have replaced the block and frames varies.
    for (int32_t c = 0; c < channelCount; ++c)
        inputChannels[c] = inputBlock.floats() + int64_t(c) * frames;
    int64_t read = 0;
    // A short read counts as a failure, so the grains never work on frames left from an earlier
    // block.
    return source->read(frames, inputChannels.get(), read) == 0 && read == frames;
}

bool SolaAlgorithm::render(int64_t count)
{
    const int64_t length = getInput()->getLength();
    if (length <= kShortInput)
        return renderShortInput(count);
    const int64_t p = renderPosition();
    const int32_t range = searchRange();
    // An interleaved copy is needed only when search will really correlate several channels; mono
    // is compared directly in its own buffer.
    interleaved = range > 0 && std::max(overlapLength - lead(), 0) > 0 && channelCount > 1;

    const int64_t m = p / hopSize;
    int64_t start = 0;
    blockStart = 0;
    // From the third hop on the block need not begin at the source's start. It begins early enough
    // for the previous grain, its tail and the search range, taking the earlier of two estimates
    // because a curve can make source steps uneven.
    if (m > 1) {
        int64_t b = std::min(truncateToInt64(sourceAt((m - 1) * hopSize) - range - 0.5),
                             truncateToInt64(sourceAt((m - 2) * hopSize) + hopSize - range - 0.5));
        b = std::clamp<int64_t>(b, 0, std::max<int64_t>(lastGrainStart, 0));
        // The estimate counts converted frames while reading needs source frames, so it is scaled
        // by the pitch factor, and blockStart holds the way back. At pitch 2 an estimate of 1000
        // reads from source frame 2000.
        start = truncateToInt64(double(b) * pitchFactor);
        blockStart = pitchFactor == 1.0 ? start : truncateToInt64(double(start) / pitchFactor - 0.5);
    }
    const int64_t last = std::min<int64_t>((p + count) / hopSize, grainCount - 1);
    const double e1 = sourceAt((last + 1) * hopSize) + grainSize + range + lead() + 0.5;
    const double e2 = sourceAt((last + 2) * hopSize) + overlapLength + range + lead() + 0.5;
    int64_t end = std::min(truncateToInt64(std::trunc(std::max(e1, e2)) * pitchFactor), length);
    // The fixed grains lie at the source's end, and the last searched grain is also compared with
    // the first fixed one, so from here on the block has to reach the end.
    if (last >= firstFixedGrain - 2)
        end = length;
    const int64_t frames = end - start;
    if (frames <= 0 || !readBlock(start, frames, interleaved))
        return false;

    if (pitchFactor == 1.0) {
        if (interleaved) {
            float* a = analysisBlock.floats();
            for (int64_t j = 0; j < frames; ++j)
                for (int32_t c = 0; c < channelCount; ++c)
                    a[j * channelCount + c] = inputChannels[c][j];
        }
        blockFrames = frames;
        return renderGrains(count, inputChannels.get()) == count;
    }
    // Without a working converter only an empty request succeeds.
    if (!converter || !converter->isUsable())
        return count == 0;
    // One frame more than the exact quotient leaves room for rounding: 1001 frames at pitch 2 give
    // 501.
    const int64_t resampled = truncateToInt64(double(frames) / pitchFactor + 1.0);
    blockFrames = resampled;
    const int64_t bytes = resampled * channelCount * int64_t(sizeof(float));
    AudioBufferPool::obtain(resampledBlock, bytes);
    if (resampledBlock.capacity < bytes)
        return false;
    if (interleaved) {
        AudioBufferPool::obtain(analysisBlock, bytes);
        if (analysisBlock.capacity < bytes)
            return false;
    }
    int64_t produced = 0;
    for (int32_t c = 0; c < channelCount; ++c) {
        resampledChannels[c] = resampledBlock.floats() + int64_t(c) * resampled;
        produced = converter->convert(inputChannels[c], resampledChannels[c], frames, ALSampleRateConverter::kFloat32, 0);
    }
    // Frames the converter left unwritten stay from earlier blocks; the grains read only
    // produced frames because the block is planned with room to spare.
    if (interleaved) {
        float* a = analysisBlock.floats();
        for (int64_t j = 0; j < produced; ++j)
            for (int32_t c = 0; c < channelCount; ++c)
                a[j * channelCount + c] = resampledChannels[c][j];
    }
    return renderGrains(count, resampledChannels.get()) == count;
}

float SolaAlgorithm::crossFade(float weight, float previous, float current)
{
    return float((1.0 - double(weight)) * double(previous) + double(weight * current));
}

// Splits the request into the rest of a begun grain, whole hops and a beginning. With hop 3200,
// position 5000 and count 10000, grain 1 gives 1400 frames from offset 1800, grains 2 and 3 give
// 6400 and grain 4 the first 2200.
int64_t SolaAlgorithm::renderGrains(int64_t count, float* const* source)
{
    const int64_t p = renderPosition();
    const int32_t first = int32_t(p / hopSize);
    const int32_t last = int32_t(std::min<int64_t>((p + count) / hopSize, grainCount - 1));
    // One grain more on each side, because fades read the predecessor's tail and may read the
    // successor's start.
    ensurePlaced(first - 1, last + 1);
    int64_t produced = 0;
    int32_t k = first;
    const int64_t r = p % hopSize;
    if (r != 0) {
        const int64_t n = renderPartial(first, r, std::min<int64_t>(r + count, hopSize), source);
        if (n < 0)
            return 0;
        produced += n;
        k = first + 1;
    }
    if (k < last) {
        const int64_t n = renderWhole(k, last, source);
        if (n < 0)
            return 0;
        produced += n;
    }
    if (produced < count) {
        const int64_t n = renderPartial(last, 0, count - produced, source);
        if (n < 0)
            return 0;
        produced += n;
    }
    return produced;
}

// Renders a full hop for each grain from a up to but not including b. The fade between two of
// these grains is made in two passes: the earlier grain stores its falling tail, and the next one
// adds its rising start to it.
int64_t SolaAlgorithm::renderWhole(int32_t a, int32_t b, float* const* source)
{
    const int32_t o = overlapLength;
    const int32_t h = hopSize;
    const int32_t g = grainSize;
    const int64_t p = renderPosition();
    float** out = outputChannels();
    const float* w = fadeWindow.get();
    for (int32_t k = a; k < b; ++k) {
        const int64_t s = startOf(k);
        if (!readsInside(s, g))
            return -1;
        // Only the first grain mixes its predecessor in directly, as that one was rendered by an
        // earlier call or as a partial grain and left no tail here.
        const bool crossWithPrevious = k == a && k > 0;
        if (crossWithPrevious && (grainPositions[k - 1] == kNotPlaced || !readsInside(startOf(k - 1) + h, o)))
            return -1;
        const int64_t previous = crossWithPrevious ? startOf(k - 1) + h : 0;
        const int64_t base = int64_t(k) * h - p;
        for (int32_t c = 0; c < channelCount; ++c) {
            const float* in = source[c];
            float* dst = out[c] + base;
            for (int32_t f = 0; f < o; ++f) {
                // Grain 0 has no predecessor and starts at full level.
                if (k == 0)
                    dst[f] = in[s + f];
                else if (crossWithPrevious)
                    dst[f] = crossFade(w[f], in[previous + f], in[s + f]);
                else
                    dst[f] += w[f] * in[s + f];
            }
            for (int32_t f = o; f < g - o; ++f)
                dst[f] = in[s + f];
            // The last grain stores no tail, since it would lie past this call's frames; the
            // following renderPartial or render call reads it from the source again.
            if (k < b - 1)
                for (int32_t f = 0; f < o; ++f)
                    dst[h + f] = float((1.0 - double(w[f])) * double(in[s + h + f]));
        }
    }
    return int64_t(b - a) * h;
}

// Renders offsets a to b of grain k in up to three stretches: the fade-in up to the overlap, the
// plain middle up to the hop, and the tail beyond it. A negative answer means that a needed range
// is not in the block.
int64_t SolaAlgorithm::renderPartial(int32_t k, int64_t a, int64_t b, float* const* source)
{
    const int32_t o = overlapLength;
    const int32_t h = hopSize;
    const int32_t g = grainSize;
    const int64_t s = startOf(k);
    if (!readsInside(s, std::min<int64_t>(b, g)))
        return -1;
    const bool crossIn = k > 0 && a < o;
    if (crossIn && (grainPositions[k - 1] == kNotPlaced || !readsInside(startOf(k - 1) + h, o)))
        return -1;
    const bool crossOut = b > h && k + 1 < grainCount && grainPositions[k + 1] != kNotPlaced &&
                          readsInside(startOf(k + 1), o);
    const int64_t previous = crossIn ? startOf(k - 1) + h : 0;
    const int64_t next = crossOut ? startOf(k + 1) : 0;
    const int64_t base = int64_t(k) * h - renderPosition();
    float** out = outputChannels();
    const float* w = fadeWindow.get();
    for (int32_t c = 0; c < channelCount; ++c) {
        const float* in = source[c];
        float* dst = out[c] + base;
        for (int64_t f = a; f < std::min<int64_t>(b, o); ++f)
            dst[f] = crossIn ? crossFade(w[f], in[previous + f], in[s + f]) : in[s + f];
        for (int64_t f = std::max<int64_t>(a, o); f < std::min<int64_t>(b, h); ++f)
            dst[f] = in[s + f];
        // The tail is faded only when a placed successor can be read; the last grain plays its
        // tail at full level.
        for (int64_t f = std::max<int64_t>(a, h); f < std::min<int64_t>(b, g); ++f)
            dst[f] = crossOut ? float((1.0 - double(w[f - h])) * double(in[s + f]) + double(w[f - h] * in[next + f - h]))
                              : in[s + f];
    }
    return b - a;
}

void SolaAlgorithm::ensurePlaced(int32_t i, int32_t j)
{
    i = std::max(i, 0);
    j = std::min(j, firstFixedGrain - 1);
    if (i > j)
        return;
    // Grains already placed keep their positions, so rendering on does not move a grain that has
    // been heard.
    int32_t start = i;
    while (start <= j && grainPositions[start] != kNotPlaced)
        ++start;
    if (start > j)
        return;
    search(start, j);
    // Grain j was just placed anew, so a position its successor had was matched against an older
    // neighbour and has to be searched again.
    if (j < firstFixedGrain - 1)
        grainPositions[j + 1] = kNotPlaced;
}

void SolaAlgorithm::search(int32_t a, int32_t b)
{
    const int32_t leadFrames = lead();
    const int32_t correlationLength = std::max(overlapLength - leadFrames, 0);
    const int32_t range = searchRange();
    const double rawStep = std::trunc(precision * 0.4 + 0.5);
    // The step between tried lags grows with the precision value: 1 tries every lag, 10 every
    // fourth and 30 every twelfth.
    const int32_t step = rawStep > 1.0 ? int32_t(rawStep) : 1;
    const int64_t n = int64_t(channelCount) * correlationLength;
    // A lag must score above this small floor to replace the nominal place, so near silence leaves
    // the grain unmoved. Overlap 1000 and grain 5000 give 1 / 1000 = 0.001.
    const float threshold = float((overlapLength * 0.001) / (grainSize * 0.2));
    const int32_t ch = channelCount;
    const float* signal = channelCount == 1 ? (pitchFactor == 1.0 ? inputChannels[0] : resampledChannels[0])
                                            : analysisBlock.floats();
    const bool correlate = range > 0 && n > 0 && (ch == 1 || interleaved);

    int32_t k = a;
    if (a == 0) {
        grainPositions[0] = 0;
        // After a jump the predecessor was never rendered, so it takes its nominal place without a
        // search and serves as the reference for grain a.
        k = 1;
    } else if (grainPositions[a - 1] == kNotPlaced) {
        const int64_t v = pitchFactor == 1.0 ? truncateToInt64(targetToSource(int64_t(a - 1) * hopSize))
                                             : truncateToInt64(sourceAt(int64_t(a - 1) * hopSize) + 0.5);
        grainPositions[a - 1] = std::min(lastGrainStart, v);
    }
    for (; k <= b; ++k) {
        // Near the source's start a large stretch puts the nominal position closer to the block's
        // start than the search range: the lags before the block are left out below rather than
        // the render failing for a factor the algorithm accepts.
        const int64_t nominal = truncateToInt64(sourceAt(int64_t(k) * hopSize) + 0.5) - blockStart;
        int32_t bestLag = 0;
        float bestScore = threshold;
        // The reference is what the previous grain would play next: its start plus one hop, past
        // the lead. Matching the candidate to it keeps the waveforms aligned where the two fade.
        const int64_t reference = startOf(k - 1) + hopSize + leadFrames;
        if (correlate && readsInside(reference, correlationLength)) {
            const bool beforeFixed = k == firstFixedGrain - 1;
            const int64_t fixedNext = beforeFixed ? startOf(k + 1) + leadFrames : 0;
            // The last searched grain has a fixed neighbour on its other side, so its own tail has
            // to match that one too, provided the neighbour's start lies in the block.
            const bool withNext = beforeFixed && correlationLength + startOf(k + 1) + leadFrames < blockFrames &&
                                  startOf(k + 1) + leadFrames >= 0;
            for (int32_t lag = -range; lag < range; lag += step) {
                const int64_t candidate = nominal + leadFrames + lag;
                // Lags that would start the grain before the block or read past it are not tried.
                if (nominal + lag < 0 || !readsInside(candidate, correlationLength))
                    continue;
                // A plain sum of products over every third value, not normalised, to save work. In
                // stereo the interleaved indices 0, 3, 6 still alternate between left and right.
                float score = 0.0f;
                for (int64_t i = 0; i < n; i += 3)
                    score += signal[candidate * ch + i] * signal[reference * ch + i];
                if (withNext) {
                    const int64_t own = nominal + lag + leadFrames + hopSize;
                    const int64_t samples = std::min(n, (blockFrames - hopSize - lag - nominal - leadFrames) * ch);
                    const int64_t limit = std::min(samples, (blockFrames - own) * ch);
                    float second = 0.0f;
                    for (int64_t i = 0; i < limit && own >= 0; i += 3)
                        second += signal[own * ch + i] * signal[fixedNext * ch + i];
                    // Both joins weigh the same, so a lag that suits only the predecessor can lose
                    // to one that fits both.
                    score = 0.5f * (score + second);
                }
                if (score > bestScore) {
                    bestScore = score;
                    bestLag = lag;
                }
            }
        }
        // Search works relative to the block; adding blockStart makes the position valid for later
        // blocks. The cap keeps a full grain inside the source.
        grainPositions[k] = std::min(lastGrainStart, nominal + bestLag + blockStart);
    }
}

} // namespace vorn
