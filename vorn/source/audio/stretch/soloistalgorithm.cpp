// SoloistAlgorithm: planning source and target segments along the pitch marks, and rendering
// the cross-faded grains between them.
#include "audio/stretch/soloistalgorithm.h"

#include "audio/algorithms/curve.h"
#include "audio/curves/minterpolator.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/pitch/zplanepitchanalyzer.h"
#include "base/clampedint.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vorn::Tarvolund::AudioAlgorithm {

namespace {

// Stretches time and shifts pitch by repeating or skipping stretches of sound between pitch marks.
// Once prepare has copied the curves and built the fade table, render asks planSegments to place
// target segments up to the end of the request, finds the one under the current position, and lets
// renderGrain cross-fade the source around two marks for the gap between two targets. The plan
// grows from call to call and its cursors persist until reset. Settings and marks are refused
// while an input is attached, because the plan depends on them and points into the mark list.
FUnknown* createSoloist()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new SoloistAlgorithm));
}

constexpr int32_t kFadeEntries = 8192;
// Below this factor the targets lie nearly two periods or more apart, so renderGrain fades over
// one source period at either end instead of across the whole gap.
constexpr double kLowPitchFactor = 0.52;
// Mark positions come from stored analysis data and may be damaged. A planned mark lies within
// this many frames of the input's start, so that the difference of any two planned positions,
// and of one and the start, stays within 64 bits.
constexpr int64_t kMarkReach = int64_t(1) << 61;

// The mark's position counted from the input's start s0; false when it lies beyond the reach.
bool markOffset(const PitchMark* mark, int64_t s0, int64_t& offset)
{
    // On overflow the builtin still writes a wrapped number, so offset may be used only after a
    // true answer. Two offsets within the reach differ by at most 2 to the power 62.
    return !__builtin_sub_overflow(mark->position, s0, &offset) && offset >= -kMarkReach && offset <= kMarkReach;
}

// The analyser whose settings pitch marks must have been made with.
IPtr<ZPlanePitchAnalyzer> soloistAnalyzer()
{
    // createAnalyzer passes the same three arguments; keep the two alike, since setAnalysisData
    // holds incoming marks against this analyser.
    return IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
}

void retainCurve(ICurve*& slot, ICurve* curve)
{
    // The new curve is retained before the old one is released, so that setting the same curve
    // again cannot destroy it in between. A null curve just empties the slot.
    if (curve)
        curve->addRef();
    if (slot)
        slot->release();
    slot = curve;
}

// A copy that the owner's later edits leave alone and that evaluates as the curve does now: the
// framework's curve over a copy of its interpolator. Null for a curve of another kind, whose
// values cannot be copied.
IPtr<ICurve> copyCurve(ICurve* curve)
{
    CmObject* object = toCmObject(curve);
    if (!object || !object->isTypeOf("Curve"))
        return {};
    IPtr<MInterpolator> points;
    if (MInterpolator* interpolator = static_cast<Curve*>(object)->getInterpolator())
        points = IPtr<MInterpolator>::adopt(static_cast<MInterpolator*>(interpolator->clone()));
    return IPtr<ICurve>::adopt(new Curve(points));
}

} // namespace

MetaClass SoloistAlgorithm::metaClass("SoloistAlgorithm", createSoloist, nullptr, &AudioAlgorithmBase::metaClass);

SoloistAlgorithm::SoloistAlgorithm() = default;

// Shares the curves and marks by reference and copies the factors. The plan, the buffers and the
// attached curve copies stay at their initial state, so the copy has to be prepared for itself.
SoloistAlgorithm::SoloistAlgorithm(const SoloistAlgorithm& other)
    : AudioAlgorithmBase(), stretchFactor(other.stretchFactor), pitchFactor(other.pitchFactor),
      tapeStyle(other.tapeStyle)
{
    retainCurve(stretchCurve, other.stretchCurve);
    retainCurve(pitchCurve, other.pitchCurve);
    if (other.pitchMarks) {
        other.pitchMarks->addRef();
        pitchMarks = other.pitchMarks;
    }
}

SoloistAlgorithm::~SoloistAlgorithm()
{
    reset();
    retainCurve(stretchCurve, nullptr);
    retainCurve(pitchCurve, nullptr);
    if (pitchMarks)
        pitchMarks->release();
}

tresult SoloistAlgorithm::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<ITimeStretchAlgorithm>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IPitchAlgorithm>(this, iid, obj))
        return kResultOk;
    return AudioAlgorithmBase::queryInterface(iid, obj);
}

bool SoloistAlgorithm::setStretchFactor(double factor)
{
    if (hasInput())
        return false;
    stretchFactor = factor;
    return true;
}

bool SoloistAlgorithm::setStretchCurve(ICurve* curve)
{
    if (hasInput())
        return false;
    retainCurve(stretchCurve, curve);
    return true;
}

bool SoloistAlgorithm::setPitchFactor(double factor)
{
    if (hasInput())
        return false;
    pitchFactor = factor;
    return true;
}

bool SoloistAlgorithm::setPitchCurve(ICurve* curve)
{
    if (hasInput())
        return false;
    retainCurve(pitchCurve, curve);
    return true;
}

tresult SoloistAlgorithm::checkSettings(bool* changesAudio)
{
    bool stretchChanges = false;
    if (!checkStretchRange(stretchFactor, stretchCurve, getMinStretchFactor(), getMaxStretchFactor(), 8192.0,
                           stretchChanges))
        return kOutOfRange;
    bool pitchChanges = false;
    // In tape style the pitch follows from the stretch, so the stretch factor and curve are
    // checked against the pitch limits and the separate pitch settings are left out of the check.
    if (tapeStyle) {
        if (!checkTapePitchRange(stretchFactor, stretchCurve, getMinPitchFactor(), getMaxPitchFactor(), 8192.0,
                                 pitchChanges))
            return kOutOfRange;
    } else {
        if (!checkPitchRange(pitchFactor, pitchCurve, getMinPitchFactor(), getMaxPitchFactor()))
            return kOutOfRange;
        pitchChanges = pitchFactor != 1.0 || pitchCurve;
    }
    if (changesAudio)
        *changesAudio = stretchChanges || pitchChanges;
    return kOk;
}

const char* SoloistAlgorithm::getAnalysisDataType()
{
    return soloistAnalyzer()->getDataType();
}

tresult SoloistAlgorithm::setAnalysisData(FUnknown* data)
{
    if (hasInput() || !data)
        return kBadArgument;
    auto analysis = vorn::queryInterface<IAnalysisData>(data);
    if (!analysis || !soloistAnalyzer()->isCompatible(analysis->getAnalyzerInfo()))
        return kBadArgument;
    auto marks = vorn::queryInterface<IPitchMarks>(data);
    if (!marks)
        return kBadArgument;
    // The query has already taken a reference to the new marks, so releasing the old ones first is
    // harmless even when both are the same object. detach then hands that reference to the member.
    if (pitchMarks)
        pitchMarks->release();
    pitchMarks = marks.detach();
    return kOk;
}

FUnknown* SoloistAlgorithm::getAnalysisData()
{
    auto analysis = vorn::queryInterface<IAnalysisData>(pitchMarks);
    // The marks keep the object alive while the algorithm holds them.
    return analysis.get();
}

FUnknown* SoloistAlgorithm::createAnalyzer()
{
    return static_cast<IAudioAnalyzer*>(new ZPlanePitchAnalyzer(1, 2048, 0));
}

tresult SoloistAlgorithm::setPosition(int64_t target, int64_t* actual)
{
    const tresult result = AudioAlgorithmBase::setPosition(target, actual);
    if (result == kOk)
        currentIndex = 0;
    return result;
}

int64_t SoloistAlgorithm::getTargetLength(IAudioAlgorithmInput* input)
{
    if (!input)
        return 0;
    // With a curve the length comes from its last point's x, not from the input: an x of 1000 at
    // factor 1.5 gives 1500 frames.
    ICurve* stretch = stretchInUse();
    if (stretch && stretch->countPoints() > 0) {
        double x = 0.0, y = 0.0;
        stretch->getPoint(stretch->countPoints() - 1, x, y);
        return truncateToInt64(x * stretchFactor);
    }
    return truncateToInt64(double(input->getLength()) * stretchFactor);
}

double SoloistAlgorithm::targetToSource(int64_t target)
{
    // Positions past the target's end map to the source of the end itself. Without a curve, target
    // 1000 at factor 2 gives source 500; a curve is evaluated at the undivided target and its
    // value divided afterwards.
    const double x = double(std::min(target, getTargetLength(getInput())));
    ICurve* stretch = stretchInUse();
    return (stretch ? stretch->evaluate(x) : x) / stretchFactor;
}

bool SoloistAlgorithm::prepare()
{
    if (!pitchMarks || pitchMarks->countMarks() < 1 || !getInput())
        return false;
    channelCount = getInput()->getChannelCount();
    // A factor beyond the range would plan without end (a source cursor that never moves), also
    // with a curve whose ratios bring it back within the range; a curve beyond its range is
    // refused as the settings check refuses it.
    if (channelCount <= 0 || !(stretchFactor >= getMinStretchFactor() && stretchFactor <= getMaxStretchFactor()) ||
        checkSettings(nullptr) != kOk)
        return false;
    // Processing reads the curves as the check saw them.
    attachedStretch = copyCurve(stretchCurve);
    attachedPitch = copyCurve(pitchCurve);
    // A curve that could not be copied stops the preparation; going on would render as if no curve
    // had been set.
    if ((stretchCurve && !attachedStretch) || (pitchCurve && !attachedPitch))
        return false;
    if (!fadeTable) {
        fadeTable.reset(new (std::nothrow) float[kFadeEntries]);
        if (!fadeTable)
            return false;
        // A rising sine-squared quarter: entry 0 is 0, entry 4096 is 0.5 and the last is just
        // below 1. With its complement as the other weight, a cross-fade sums to 1 throughout.
        for (int32_t i = 0; i < kFadeEntries; ++i) {
            const double s = std::sin(3.141592653589793 * double(i) / 16384.0);
            fadeTable[i] = float(s * s);
        }
    }
    // Arrays that exist are kept at their old size, so reset must come between inputs with
    // different channel counts.
    if (!grainA)
        grainA.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!grainB)
        grainB.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!grainOutput)
        grainOutput.reset(new (std::nothrow) float*[size_t(channelCount)]);
    return grainA && grainB && grainOutput;
}

bool SoloistAlgorithm::reset()
{
    fadeTable.reset();
    grainA.reset();
    grainB.reset();
    grainOutput.reset();
    AudioBufferPool::giveBack(grainBuffer);
    AudioBufferPool::giveBack(spanBuffer);
    // No segment has index -1, so the next renderGrain cannot mistake a stale buffer for its own
    // grain.
    lastPair[0] = lastPair[1] = -1;
    planned = false;
    firstMark = markCount = markCounter = 0;
    targetPosition = sourceCursor = step = 0;
    currentIndex = 0;
    // The source segments hold bare pointers into the mark list, so they have to go before the
    // marks may be replaced.
    sources.removeAll();
    targets.removeAll();
    attachedStretch.reset();
    attachedPitch.reset();
    return true;
}

// Extends the plan until a target lies beyond limit, then returns with the mark counter and
// cursors where they stand, so that a later call resumes there. A true answer promises at least
// one target, not that the limit was reached.
bool SoloistAlgorithm::planSegments(int64_t limit)
{
    if (limit <= 0)
        return false;
    IAudioAlgorithmInput* input = getInput();
    const int64_t s0 = input->getStartOffset();
    const int64_t length = input->getLength();
    const int64_t targetLength = getTargetLength(input);
    const int32_t lastIndex = pitchMarks->countMarks() - 1;
    ICurve* stretch = stretchInUse();
    ICurve* pitch = pitchInUse();
    if (!planned) {
        int32_t first = pitchMarks->findNearestMark(s0, 0);
        if (first < 0 || first > lastIndex)
            first = lastIndex;
        // The nearest mark may lie before the input's start; the following one is then taken,
        // unless there is none.
        if (pitchMarks->getMark(first)->position < s0 && first < lastIndex)
            ++first;
        int32_t last = pitchMarks->findNearestMark(s0 + length, 0);
        if (last < 0 || last > lastIndex)
            last = lastIndex;
        if (last < first)
            last = first;
        firstMark = first;
        markCount = last - first + 1;
        targets.setCapacity(std::max(markCount / 2, 1));
        targets.setGrowth(std::max(markCount / 8, 1));
        sources.setCapacity(markCount);
        planned = true;
    }
    // Planning stops at a damaged mark: what follows it cannot be placed.
    int64_t firstOffset = 0;
    if (!markOffset(pitchMarks->getMark(firstMark), s0, firstOffset))
        return false;
    for (; markCounter < markCount; ++markCounter) {
        if (targets.total() > 0 && targets[targets.total() - 1].targetPosition > limit)
            return true;
        const PitchMark* current = pitchMarks->getMark(firstMark + markCounter);
        const PitchMark* next = markCounter < markCount - 1 ? pitchMarks->getMark(firstMark + markCounter + 1) : nullptr;
        int64_t currentOffset = 0;
        int64_t nextOffset = 0;
        if (!markOffset(current, s0, currentOffset) || (next && !markOffset(next, s0, nextOffset)))
            return false;
        const double offset = double(currentOffset - firstOffset);
        double factor = 1.0;
        // Tape style derives the factor from the slope of the curve segment holding this mark's
        // source position. At stretch factor 1, points (0, 0) and (2000, 1000) give 1000 / 2000 =
        // 0.5, an octave down. Past the last point the slope counts as 1.
        if (tapeStyle) {
            double local = 1.0;
            if (stretch && stretch->countPoints() > 0) {
                double px = 0.0, py = 0.0;
                for (int32_t i = 0; i < stretch->countPoints(); ++i) {
                    double x = 0.0, y = 0.0;
                    stretch->getPoint(i, x, y);
                    if (y > offset / stretchFactor) {
                        local = x != px ? (y - py) / (x - px) : 1.0;
                        break;
                    }
                    px = x;
                    py = y;
                }
            }
            factor = local * (1.0 / stretchFactor);
        } else {
            factor = pitchFactor * (pitch ? pitch->evaluate(offset) : 1.0);
        }
        // Zero would be divided by below, so it is treated as no change of pitch.
        if (factor == 0.0)
            factor = 1.0;
        int32_t period = int32_t(current->length);
        // With a changed pitch the measured distance to the next mark replaces the stored length;
        // the last mark has no successor and keeps its length.
        if ((pitch || pitchFactor != 1.0) && next) {
            const int64_t distance = nextOffset - currentOffset;
            if (distance < INT32_MIN || distance > INT32_MAX)
                return false;
            period = int32_t(distance);
        }
        // A plan that stopped at the limit within this mark resumes with its source segment.
        if (sources.total() <= markCounter) {
            SourceSegment source;
            source.factor = factor;
            source.period = period;
            source.mark = current;
            if (!sources.add(source))
                return false;
        }
        // A factor near 0 (or no number) gives a step beyond any input, which no int64 holds:
        // the render fails, as at a damaged mark. A step of no frames would never advance the plan.
        const double frames = (1.0 / factor) * period;
        if (!std::isfinite(factor) || !(std::fabs(frames) <= double(kMarkReach)))
            return false;
        // The spacing of targets sets the pitch: a period of 480 frames at factor 2 gives a step
        // of 240, at factor 0.5 one of 960.
        step = std::max<int64_t>(int64_t(std::trunc(frames)), 1);
        // A mark serves the targets whose source position lies no further than half a step past
        // it. With marks at 1000 and 1400, step 400 and stretch 2, the cursor moves 200 a target:
        // 1000 and 1200 use the first mark, 1400 and 1600 the second. A fast cursor skips marks
        // instead. The last mark serves up to the input's end.
        const double reach = next ? double(currentOffset) + double(step) * 0.5 : double(length);
        while (reach >= double(sourceCursor)) {
            // A source that barely moves would add targets up to the target length at once.
            if (targets.total() > 0 && targets[targets.total() - 1].targetPosition > limit)
                return true;
            TargetSegment target;
            target.sourceIndex = markCounter;
            target.targetPosition = targetPosition;
            if (!targets.add(target))
                return false;
            // The target at or past the end is still added, because the final grain needs it as
            // its right-hand neighbour.
            if (targetPosition >= targetLength) {
                ++markCounter;
                return targets.total() > 0;
            }
            targetPosition += step;
            // A curve that is no number here places no further target: the plan ends, and a
            // render past its last target fails.
            const double source = targetToSource(targetPosition);
            if (!std::isfinite(source)) {
                markCounter = markCount;
                return targets.total() > 0;
            }
            sourceCursor = truncateToInt64(std::trunc(source + 0.5));
        }
    }
    return targets.total() > 0;
}

// Finds the last target at or before the position, or 0 if there is none: with targets at 0, 240
// and 480, position 300 gives index 1. The search goes on from the previous result and restarts
// from the front when the position lies before it.
int32_t SoloistAlgorithm::findTargetSegment(int64_t target)
{
    int32_t index = currentIndex;
    if (index >= targets.total() || target < targets[index].targetPosition)
        index = 0;
    while (index < targets.total() && targets[index].targetPosition <= target)
        ++index;
    currentIndex = std::max(index - 1, 0);
    return currentIndex;
}

float SoloistAlgorithm::fade(int64_t j, int64_t window) const
{
    const int64_t index = int64_t(std::trunc(double(j) * (8192.0 / double(window)) + 0.5));
    // The clamp matters for long windows: j = 19999 of 20000 rounds to 8192, one past the table.
    // Halfway, j = 200 of 400 gives entry 4096 and weight 0.5.
    return fadeTable[std::clamp<int64_t>(index, 0, kFadeEntries - 1)];
}

bool SoloistAlgorithm::readSpan(int64_t start, int64_t frames, float* const* channels)
{
    IAudioAlgorithmInput* input = getInput();
    int64_t actual = -1;
    // The input must land exactly on the requested frame; a shifted start would put the two grains
    // out of phase.
    if (input->seek(start, actual) != 0 || actual != start)
        return false;
    int64_t read = 0;
    if (input->read(frames, const_cast<float**>(channels), read) != 0 || read <= 0)
        return false;
    // A span that reaches past the input's end is completed with silence.
    for (int32_t c = 0; c < channelCount && read < frames; ++c)
        std::memset(channels[c] + read, 0, size_t(frames - read) * sizeof(float));
    return true;
}

// Fills grainOutput with the frames between two neighbouring targets and returns their number, or
// -1 on failure. Grain a starts at its mark and fades out; grain b ends at its mark and fades in,
// so the next gap, which starts at that mark, joins on smoothly.
int64_t SoloistAlgorithm::renderGrain(int32_t cur, int32_t next)
{
    const TargetSegment& from = targets[cur];
    const TargetSegment& to = targets[next];
    const SourceSegment& a = sources[from.sourceIndex];
    const SourceSegment& b = sources[to.sourceIndex];
    const int64_t l = to.targetPosition - from.targetPosition;
    if (l <= 0 || !a.mark || !b.mark)
        return -1;
    // The gap's length is the step of the first mark, so the same pair of sources gives the same
    // grain and the buffer still holds it. This spares work when a mark repeats or a request ends
    // inside a gap.
    if (from.sourceIndex == lastPair[0] && to.sourceIndex == lastPair[1])
        return l;
    // The pair is noted before the grain exists, so a failure exit from here on has to set it back
    // to -1.
    lastPair[0] = from.sourceIndex;
    lastPair[1] = to.sourceIndex;

    IAudioAlgorithmInput* input = getInput();
    const int64_t s0 = input->getStartOffset();
    const int64_t length = input->getLength();
    // Both marks were planned, so that their offsets and distance stay within 64 bits.
    const int64_t aOffset = a.mark->position - s0;
    const int64_t bOffset = b.mark->position - s0;
    const int64_t d = bOffset - aOffset;
    const bool lowPitch = a.factor < kLowPitchFactor;
    const int64_t w = lowPitch ? std::max<int64_t>(a.period, 1) : l;
    const int64_t bytes = int64_t(channelCount) * l * int64_t(sizeof(float));
    AudioBufferPool::obtain(grainBuffer, bytes);
    if (grainBuffer.capacity < bytes) {
        lastPair[0] = lastPair[1] = -1;
        return -1;
    }
    for (int32_t c = 0; c < channelCount; ++c)
        grainOutput[c] = grainBuffer.floats() + int64_t(c) * l;
    const int64_t a0 = std::clamp<int64_t>(aOffset, 0, std::max<int64_t>(length - w, 0));
    // Ends the window at mark b, held inside the input. For marks at 1000 and 1400 and a gap of
    // 200, grain a reads from 1000 and grain b from 1200.
    const int64_t b0 = std::clamp<int64_t>(bOffset - w, 0, std::max<int64_t>(length - w, 0));
    const int64_t start = std::min(a0, b0);
    // With the gap as long as the distance between the marks, both grains cover the same frames
    // and their cross-fade would be the source itself, so it is read straight into the output.
    if (l == d && !lowPitch) {
        if (!readSpan(start, d, grainOutput.get())) {
            lastPair[0] = lastPair[1] = -1;
            return -1;
        }
        return d;
    }
    // One read covers both grains: starts 1000 and 1200 with a gap of 200 need 400 frames from
    // 1000.
    const int64_t e = l + std::llabs(b0 - a0);
    const int64_t spanBytes = int64_t(channelCount) * e * int64_t(sizeof(float));
    AudioBufferPool::obtain(spanBuffer, spanBytes);
    if (e < w || spanBuffer.capacity < spanBytes) {
        lastPair[0] = lastPair[1] = -1;
        return -1;
    }
    std::unique_ptr<float*[]> span(new (std::nothrow) float*[size_t(channelCount)]);
    if (!span) {
        lastPair[0] = lastPair[1] = -1;
        return -1;
    }
    for (int32_t c = 0; c < channelCount; ++c)
        span[c] = spanBuffer.floats() + int64_t(c) * e;
    if (!readSpan(start, e, span.get())) {
        lastPair[0] = lastPair[1] = -1;
        return -1;
    }
    for (int32_t c = 0; c < channelCount; ++c) {
        grainA[c] = span[c] + (a0 - start);
        grainB[c] = span[c] + (b0 - start);
        float* out = grainOutput[c];
        const float* ga = grainA[c];
        const float* gb = grainB[c];
        if (!lowPitch) {
            for (int64_t j = 0; j < l; ++j) {
                const float f = fade(j, w);
                out[j] = (1.0f - f) * ga[j] + f * gb[j];
            }
            continue;
        }
        // At factor 0.25 a period of 400 gives a gap of 1600: a fades out over the first 400
        // frames, b fades in over the last 400, and 800 between stay silent.
        for (int64_t j = 0; j < l; ++j)
            out[j] = j < w ? (1.0f - fade(j, w)) * ga[j] : 0.0f;
        // Adds instead of assigning, because the fades overlap when the gap is shorter than two
        // windows: at factor 0.51 and period 400 the gap is 784, an overlap of 16 frames.
        for (int64_t j = 0; j < w && l - w + j >= 0; ++j)
            out[l - w + j] += fade(j, w) * gb[j];
    }
    return l;
}

bool SoloistAlgorithm::render(int64_t count)
{
    const int64_t r = renderPosition();
    // Planning runs past the end of the request first, since the last gap needs a target on its
    // far side.
    if (!planSegments(r + count))
        return false;
    if (count <= 0)
        return true;
    int32_t cur = findTargetSegment(r);
    int64_t written = 0;
    float** out = outputChannels();
    while (true) {
        const int32_t next = cur + 1;
        if (next >= targets.total())
            return false;
        if (renderGrain(cur, next) < 0)
            return false;
        const int64_t from = targets[cur].targetPosition;
        const int64_t to = targets[next].targetPosition;
        if (from <= r + written && r + written <= to - 1) {
            // Copies up to the end of the gap or of the request. For 500 frames from position 300
            // with targets at 240, 480, 720 and 960, the pieces are 180, 240 and 80.
            const int64_t m = std::min(to - r - written, count - written);
            for (int32_t c = 0; c < channelCount; ++c)
                std::memcpy(out[c] + written, grainOutput[c] + (r + written - from), size_t(m) * sizeof(float));
            written += m;
        }
        // Returning before the index advances leaves it on the gap just used, whose remaining
        // frames the next call may still need.
        if (written >= count)
            return true;
        currentIndex = next;
        cur = next;
    }
}

} // namespace vorn::Tarvolund::AudioAlgorithm
