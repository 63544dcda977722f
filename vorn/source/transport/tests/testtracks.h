// Tempo and signature tracks for the time tests: tempo segments that hold or ramp linearly in
// ticks, and signature changes at bar positions, with their class records for the archives.
#pragma once

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "tempobeat/itempotrack.h"
#include "transport/ttime.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::testing {

// Tempo points by tick; a ramping point moves linearly in ticks to the next point's tempo.
// Before the first point and after the last the tempo holds.
class TestTempoTrack : public CmObject, public ITempoTrack
{
public:
    VORN_DECLARE_CMCLASS(TestTempoTrack, CmObject)

    struct Point
    {
        double tick;
        double bpm;
        bool ramp;
    };

    // The points must not be empty and must ascend by tick: the methods read points_[0] unchecked
    // and search forward.
    explicit TestTempoTrack(std::vector<Point> points = {{0.0, 120.0, false}}) : points_(std::move(points)) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<ITempoTrack>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both bases declare the counting methods; forwarding them keeps one count, in CmObject,
    // whichever interface a caller holds.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    float getTempoAt(double ticks) override
    {
        const size_t i = segmentAtTick(ticks);
        return static_cast<float>(tempoIn(i, ticks));
    }
    float getTempoAtSeconds(double seconds) override { return getTempoAt(secondsToTicks(seconds)); }

    // Adds up the whole segments before the tick, then the part of its own. Second 0 lies at the
    // first point, not at tick 0. With 120 from tick 0 and 60 from tick 960, both held, tick 1440
    // gives 1 s + 1 s = 2 s.
    double ticksToSeconds(double ticks) override
    {
        double seconds = 0.0;
        if (ticks < points_[0].tick)
            return (ticks - points_[0].tick) * perTick(points_[0].bpm);
        for (size_t i = 0; i < points_.size(); i++) {
            // The last segment has no end of its own, so the asked tick stands in for it and the
            // loop returns there.
            const double end = i + 1 < points_.size() ? points_[i + 1].tick : ticks;
            if (ticks <= end)
                return seconds + segmentSeconds(i, ticks - points_[i].tick);
            seconds += segmentSeconds(i, end - points_[i].tick);
        }
        return seconds;
    }

    // The inverse of ticksToSeconds, taking off whole segments until the rest fits. With 120 from
    // tick 0 and 60 from tick 960, 1.5 s leaves 0.5 s for the second segment: 960 + 240 = tick
    // 1200.
    double secondsToTicks(double seconds) override
    {
        // Before the first point its tempo holds backwards, as in ticksToSeconds: at 120, -1 s
        // lies 960 ticks before it.
        if (seconds < 0.0)
            return points_[0].tick + seconds / perTick(points_[0].bpm);
        double start = 0.0;
        for (size_t i = 0; i < points_.size(); i++) {
            const bool lastSegment = i + 1 == points_.size();
            const double length = lastSegment ? 0.0 : points_[i + 1].tick - points_[i].tick;
            const double span = lastSegment ? 0.0 : segmentSeconds(i, length);
            if (lastSegment || seconds <= start + span)
                return points_[i].tick + segmentTicks(i, seconds - start);
            start += span;
        }
        return 0.0;
    }

    // The fixed tempo and its mode are only kept and handed back; the tempo and the conversions
    // come from points_ alone.
    void setFixedTempo(float bpm) override { fixed_ = bpm; }
    float getFixedTempo() override { return fixed_; }
    void setFixedTempoMode(bool fixed) override { fixedMode_ = fixed; }
    bool isFixedTempo() override { return fixedMode_; }
    bool testTrackFlags() override { return false; }

    bool store(FAttributes& attributes) const override
    {
        attributes.setFloat("BPM", points_[0].bpm);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        double bpm = 120.0;
        attributes.getDouble("BPM", bpm);
        points_ = {{0.0, bpm, false}};
        return true;
    }
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    // Seconds per tick at 480 ticks a quarter note: 1/960 at 120. The tempo must not be 0.
    static double perTick(double bpm) { return 60.0 / (480.0 * bpm); }

private:
    // Private, so a track cannot live on the stack or be deleted from outside; it goes through
    // release.
    ~TestTempoTrack() override = default;

    // A tick exactly on a point belongs to the segment that starts there; one before the first
    // point gives segment 0.
    size_t segmentAtTick(double ticks) const
    {
        size_t i = 0;
        while (i + 1 < points_.size() && ticks >= points_[i + 1].tick)
            i++;
        return i;
    }
    // Equal tempos count as held even with the ramp flag set: their slope would be 0, and the ramp
    // formulas divide by it.
    bool ramps(size_t i) const { return points_[i].ramp && i + 1 < points_.size() && points_[i + 1].bpm != points_[i].bpm; }
    double tempoIn(size_t i, double ticks) const
    {
        if (!ramps(i) || ticks <= points_[i].tick)
            return points_[i].bpm;
        const double length = points_[i + 1].tick - points_[i].tick;
        // From 120 at tick 0 to 60 at tick 960, tick 480 gives 120 - 60 × 480 / 960 = 90.
        return points_[i].bpm + (points_[i + 1].bpm - points_[i].bpm) * (ticks - points_[i].tick) / length;
    }
    // Seconds from the segment's start to d ticks into it: for a ramp the integral of
    // 60 / (480 × tempo) over a tempo linear in ticks.
    double segmentSeconds(size_t i, double d) const
    {
        if (!ramps(i))
            return d * perTick(points_[i].bpm);
        const double b0 = points_[i].bpm;
        const double slope = (points_[i + 1].bpm - b0) / (points_[i + 1].tick - points_[i].tick);
        // From 120 to 60 over 960 ticks the slope is -0.0625, so the whole ramp takes 0.125 /
        // -0.0625 × ln(0.5), about 1.386 s: between the 1 s of a held 120 and the 2 s of a held
        // 60.
        return 60.0 / 480.0 / slope * std::log((b0 + slope * d) / b0);
    }
    // Solves segmentSeconds for d, so the two must change together or the conversions no longer
    // undo each other.
    double segmentTicks(size_t i, double s) const
    {
        if (!ramps(i))
            return s / perTick(points_[i].bpm);
        const double b0 = points_[i].bpm;
        const double slope = (points_[i + 1].bpm - b0) / (points_[i + 1].tick - points_[i].tick);
        return b0 * (std::exp(s * slope * 480.0 / 60.0) - 1.0) / slope;
    }

    std::vector<Point> points_;
    float fixed_ = 120.0f;
    bool fixedMode_ = false;
};

// Signature changes at bar indexes; the first signature also holds before its bar.
class TestSignatureTrack : public CmObject, public ISignatureTrack
{
public:
    VORN_DECLARE_CMCLASS(TestSignatureTrack, CmObject)

    struct Change
    {
        int64_t bar;
        int16_t numerator;
        int16_t denominator;
    };

    // The changes must not be empty and must ascend by bar, which setSignature keeps up.
    explicit TestSignatureTrack(std::vector<Change> changes = {{0, 4, 4}}) : changes_(std::move(changes)) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<ISignatureTrack>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool barInfo(double ticks, BarInfo& info) override
    {
        size_t i = 0;
        while (i + 1 < changes_.size() && ticks >= startOf(i + 1))
            i++;
        const Change& c = changes_[i];
        const double barTicks = barLength(c);
        // A whole note has 1920 ticks, so a beat is 480 in x/4 and 240 in x/8.
        const double beatTicks = 1920.0 / c.denominator;
        // Floor rather than a plain cast, so that ticks before the first change count bars
        // downwards: in 4/4 from bar 0, tick -1 is bar -1, beat 3, with 479 ticks in the beat.
        const double barsIn = std::floor((ticks - startOf(i)) / barTicks);
        const int64_t bar = c.bar + static_cast<int64_t>(barsIn);
        const double barStart = startOf(i) + barsIn * barTicks;
        const double inBar = ticks - barStart;
        const int32_t beat = static_cast<int32_t>(std::floor(inBar / beatTicks));
        info.barStart = static_cast<int64_t>(barStart);
        info.barEnd = static_cast<int64_t>(barStart + barTicks);
        info.barIndex = bar;
        info.beatIndex = beat;
        info.ticksInBeat = inBar - beat * beatTicks;
        info.signatureStart = static_cast<int64_t>(startOf(i));
        // INT64_MAX stands for no later change.
        info.nextSignatureStart = i + 1 < changes_.size() ? static_cast<int64_t>(startOf(i + 1)) : INT64_MAX;
        info.numerator = c.numerator;
        info.denominator = c.denominator;
        return true;
    }

    double barToTicks(int64_t bar, int32_t beat, double ticks) override
    {
        size_t i = 0;
        while (i + 1 < changes_.size() && bar >= changes_[i + 1].bar)
            i++;
        const Change& c = changes_[i];
        // Beat and ticks are added without a range check, so too large a beat runs on into the
        // next bar. With 4/4 from bar 0 and 3/4 from bar 2, bar 3, beat 1, tick 10 is 3840 + 1440
        // + 480 + 10 = 5770.
        return startOf(i) + static_cast<double>(bar - c.bar) * barLength(c) + beat * (1920.0 / c.denominator) + ticks;
    }

    // The change at the bar of the position is replaced, or a new one is put in bar order.
    void setSignature(double ticks, int32_t numerator, int32_t denominator) override
    {
        BarInfo info;
        // A position inside a bar stands for the whole bar: tick 2000 in 4/4 sets bar 1. Later
        // changes keep their bar numbers, so their ticks move when this bar length changes.
        barInfo(ticks, info);
        const Change change{info.barIndex, static_cast<int16_t>(numerator), static_cast<int16_t>(denominator)};
        auto at = changes_.begin();
        while (at != changes_.end() && at->bar < change.bar)
            ++at;
        // Replacing keeps one change to a bar; a second at the same bar would leave the first with
        // no length.
        if (at != changes_.end() && at->bar == change.bar)
            *at = change;
        else
            changes_.insert(at, change);
    }

    bool store(FAttributes& attributes) const override
    {
        attributes.setInt("Numerator", changes_[0].numerator);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        int32_t numerator = 4;
        attributes.getInt32("Numerator", numerator);
        // Whatever changes the track had give way to one at bar 0, over 4.
        changes_ = {{0, static_cast<int16_t>(numerator), 4}};
        return true;
    }
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    // The index counts changes, not bars, and must be below their number.
    int16_t numeratorAt(size_t index) const { return changes_[index].numerator; }

protected:
    ~TestSignatureTrack() override = default;

private:

    static double barLength(const Change& c) { return c.numerator * 1920.0 / c.denominator; }
    // The tick of the change's bar.
    double startOf(size_t index) const
    {
        double ticks = 0.0;
        if (index == 0)
            return static_cast<double>(changes_[0].bar) * barLength(changes_[0]);
        // Starts from the first change's own tick, then adds each stretch of bars at the signature
        // in force over it: 4/4 from bar 0, 3/4 from bar 2 and a change at bar 4 give 3840 + 2880
        // = 6720.
        ticks = startOf(0);
        for (size_t i = 0; i < index; i++)
            ticks += static_cast<double>(changes_[i + 1].bar - changes_[i].bar) * barLength(changes_[i]);
        return ticks;
    }

    std::vector<Change> changes_;
};

// A musical time whose tracks a binary read left empty; null when the read fails.
IPtr<TTime> musicalTimeWithoutTracks(double ticks);

} // namespace vorn::testing
