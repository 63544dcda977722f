// AudioAlgorithmBase, the interface identifiers of the framework and its range checks.
#include "audio/algorithms/audioalgorithmbase.h"

#include "base/clampedint.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vorn {

// Runs pull-driven rendering through a ring that holds one run of frames per channel. setInput
// attaches a source, has the derived class prepare and sizes the ring; setPosition moves the
// target; process renders whenever the ring is empty and copies frames out. rendered and delivered
// are absolute target frame counts, and a count modulo ringFrames gives the place in the ring. An
// attached input comes first, since setPosition and process answer kNoInput without one. The free
// range checks stand apart and test a factor, with or without a curve, against given limits.
const FUID& ICurve::iid()
{
    static const FUID id = FUID::fromInts(0x95F02706, 0x16914157, 0x84169312, 0x33FB8C6D);
    return id;
}

const FUID& IAudioAlgorithmInput::iid()
{
    static const FUID id = FUID::fromInts(0xC7258147, 0xA28D41B6, 0xA73BB028, 0xC5A3F90F);
    return id;
}

const FUID& IAudioAlgorithm::iid()
{
    static const FUID id = FUID::fromInts(0x5FB7E585, 0x6BFE4D01, 0x9F45C222, 0x331F1AFC);
    return id;
}

const FUID& ITimeStretchAlgorithm::iid()
{
    static const FUID id = FUID::fromInts(0x3984D920, 0x8F1E4F9A, 0x989305F4, 0xCB1FC6C6);
    return id;
}

const FUID& IPitchAlgorithm::iid()
{
    static const FUID id = FUID::fromInts(0xED96A8AB, 0xFC684268, 0xBE6F90A4, 0x1D771783);
    return id;
}

// Takes the slope between neighbouring curve points, target span over source span, times factor,
// and compares the extremes with the limits. Points (0, 0) and (200, 100) with factor 1.5 give 200
// / 100 * 1.5 = 3.0. changes tells whether the extremes differ from exactly 1.0.
bool checkStretchRange(double factor, ICurve* curve, double minimum, double maximum, double smallestSpan,
                       bool& changes)
{
    if (!curve) {
        changes = factor != 1.0;
        return factor >= minimum && factor <= maximum;
    }
    // The extremes start crossed over, so smallest > largest after the loop means that no pair of
    // points counted.
    double smallest = std::numeric_limits<double>::max();
    double largest = -std::numeric_limits<double>::max();
    const int32_t n = curve->countPoints();
    // A point that is no number, or beyond any 64-bit frame position, is out of range wherever
    // it lies: comparisons with no number are false and would leave the extremes as they were,
    // and a pair whose span is skipped would let it through.
    constexpr double kFrameLimit = 9223372036854775808.0; // 2^63
    for (int32_t i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        curve->getPoint(i, x, y);
        if (!(std::fabs(x) < kFrameLimit) || !(std::fabs(y) < kFrameLimit)) {
            changes = true;
            return false;
        }
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        curve->getPoint(i, x0, y0);
        curve->getPoint(i + 1, x1, y1);
        const double sourceSpan = y1 - y0;
        // Skipping short spans keeps nearly coincident points from producing huge ratios; with a
        // positive smallestSpan it also drops zero and backward spans, and so a division by zero.
        if (sourceSpan < smallestSpan)
            continue;
        const double ratio = (x1 - x0) / sourceSpan * factor;
        if (!std::isfinite(ratio)) {
            changes = true;
            return false;
        }
        smallest = std::min(smallest, ratio);
        largest = std::max(largest, ratio);
    }
    // With no points, a single point or only skipped spans, the factor alone decides, as without a
    // curve.
    if (smallest > largest) {
        changes = factor != 1.0;
        return factor >= minimum && factor <= maximum;
    }
    changes = smallest != 1.0 || largest != 1.0;
    return smallest >= minimum && largest <= maximum;
}

// Limits that are zero, negative or no number give false before changes is written, so the
// caller's value stays in it.
bool checkTapePitchRange(double factor, ICurve* curve, double minimum, double maximum, double smallestSpan,
                         bool& changes)
{
    // The ratios' reciprocals lie within minimum ... maximum exactly when the ratios lie within
    // 1 / maximum ... 1 / minimum.
    if (!(minimum > 0.0) || !(maximum > 0.0))
        return false;
    // The limits swap places as they are inverted: 0.25 ... 2 for the pitch becomes 0.5 ... 4 for
    // the ratio.
    return checkStretchRange(factor, curve, 1.0 / maximum, 1.0 / minimum, smallestSpan, changes);
}

bool checkPitchRange(double factor, ICurve* curve, double minimum, double maximum)
{
    if (!curve || curve->countPoints() == 0)
        return factor >= minimum && factor <= maximum;
    double smallest = std::numeric_limits<double>::max();
    double largest = -std::numeric_limits<double>::max();
    for (int32_t i = 0; i < curve->countPoints(); ++i) {
        double x = 0.0, y = 0.0;
        curve->getPoint(i, x, y);
        const double value = y * factor;
        // std::min and std::max would keep the old extremes when handed a NaN, so it has to be
        // refused here.
        if (!std::isfinite(value))
            return false;
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    return smallest >= minimum && largest <= maximum;
}

MetaClass AudioAlgorithmBase::metaClass("AudioAlgorithmBase", nullptr, nullptr, &CmObject::metaClass);

// The derived part is already destroyed here, so reset() cannot be called; a derived class has to
// free its work state in its own destructor.
AudioAlgorithmBase::~AudioAlgorithmBase()
{
    freeRing();
    if (input)
        input->release();
}

tresult AudioAlgorithmBase::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioAlgorithm>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void AudioAlgorithmBase::detachInput()
{
    if (input)
        input->release();
    input = nullptr;
}

// On success an attached input goes with a prepared algorithm and a ring; each failure path ends
// with no input. Passing the current input again changes nothing, not even the position.
tresult AudioAlgorithmBase::setInput(IAudioAlgorithmInput* newInput)
{
    if (newInput == input)
        return kOk;
    // The old work state is torn down while the old input is still attached, so reset() can still
    // reach it through getInput().
    if (prepared) {
        reset();
        freeRing();
        prepared = false;
    }
    detachInput();
    rendered = delivered = 0;
    if (!newInput)
        return kOk;
    newInput->addRef();
    input = newInput;
    // Analysis data has to be set before the input is, because it is asked for here, ahead of
    // prepare().
    if (needsAnalysis() && !getAnalysisData()) {
        detachInput();
        return kAnalysisMissing;
    }
    // prepare() must come first: setUpRing asks for the block size, which is 0 until then. As
    // reset() also runs after a failed prepare(), it has to cope with a half-built state.
    if (!prepare() || !setUpRing()) {
        reset();
        freeRing();
        detachInput();
        return kPrepareFailed;
    }
    prepared = true;
    return kOk;
}

bool AudioAlgorithmBase::setUpRing()
{
    const int32_t block = getBlockSize();
    const int32_t channels = input->getChannelCount();
    if (block <= 0 || channels <= 0)
        return false;
    // Widened to 64 bits before multiplying. A block of 1024 gives 12288 frames, and two channels
    // of floats then take 12288 * 2 * 4 = 98304 bytes.
    ringFrames = int64_t(block) * kRingBlocks;
    ringChannels = channels;
    AudioBufferPool::obtain(ring, ringFrames * channels * int64_t(sizeof(float)));
    outputs.reset(new (std::nothrow) float*[size_t(channels)]);
    return ring.capacity >= ringFrames * channels * int64_t(sizeof(float)) && outputs;
}

void AudioAlgorithmBase::freeRing()
{
    AudioBufferPool::giveBack(ring);
    outputs.reset();
    ringFrames = 0;
    ringChannels = 0;
}

tresult AudioAlgorithmBase::setPosition(int64_t target, int64_t* actual)
{
    if (!input)
        return kNoInput;
    // A target equal to the length is accepted; process then delivers no frames and still returns
    // kOk.
    if (!actual || target < 0 || target > getTargetLength(input))
        return kBadArgument;
    int64_t reached = 0;
    input->seek(truncateToInt64(targetToSource(target)), reached);
    // Equal counters mark the ring as empty, so frames rendered for the old position are dropped
    // and the next process call renders from target.
    rendered = delivered = target;
    *actual = target;
    return kOk;
}

tresult AudioAlgorithmBase::process(int32_t count, float** destination, int32_t& produced)
{
    produced = 0;
    if (!input)
        return kNoInput;
    if (!destination || count <= 0)
        return kBadArgument;
    // Every channel pointer is checked before the first copy, so a bad argument leaves the buffers
    // untouched.
    for (int32_t c = 0; c < ringChannels; ++c)
        if (!destination[c])
            return kBadArgument;
    const int64_t targetLength = getTargetLength(input);
    float* ringData = ring.floats();
    while (produced < count) {
        int64_t available = rendered - delivered;
        if (available <= 0) {
            // The ring is empty: render from the current position up to the ring's end.
            const int64_t remaining = targetLength - rendered;
            if (remaining <= 0)
                break;
            const int64_t writeIndex = rendered % ringFrames;
            // One render call never wraps round the ring. After setPosition(20000) with 12288 ring
            // frames, writeIndex is 7712 and at most 4576 frames are rendered; the next call
            // starts at index 0.
            const int64_t n = std::min(ringFrames - writeIndex, remaining);
            for (int32_t c = 0; c < ringChannels; ++c)
                outputs[c] = ringData + int64_t(c) * ringFrames + writeIndex;
            // On failure rendered stays as it was, and produced still counts the frames copied
            // earlier in this call.
            if (!render(n))
                return kRenderFailed;
            rendered += n;
            available = n;
        }
        const int64_t readIndex = delivered % ringFrames;
        // The copy is limited by what is rendered, what the caller still wants and the ring's end.
        // New frames are rendered only once delivered has caught up, so unread ones are not
        // overwritten.
        const int64_t n = std::min({available, int64_t(count - produced), ringFrames - readIndex});
        for (int32_t c = 0; c < ringChannels; ++c)
            std::memcpy(destination[c] + produced, ringData + int64_t(c) * ringFrames + readIndex,
                        size_t(n) * sizeof(float));
        delivered += n;
        produced += int32_t(n);
    }
    return kOk;
}

} // namespace vorn
