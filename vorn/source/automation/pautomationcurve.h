// PAutomationCurve, the read-only time-sorted curve of one automated parameter that playback,
// the recorder and the editors read, with its point record, its face IAutomationCurve and the
// playback parameter event PParamEvent that its sampling queues.
#pragma once

#include "base/fobject.h"
#include "engine/pevent.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

class PEventQueue;

// One point of a curve: 24 bytes, the same layout wherever points are passed.
struct AutomationPoint
{
    enum Type : int16_t
    {
        // The value holds until the next point.
        kStep = 0,
        // A straight line to the next point's value.
        kLinear = 1,
        // The last value of a stretch: no value from here up to the next point.
        kCurveEnd = 2,
    };
    // The translator made the point (a boundary), it was no parameter event.
    static constexpr uint16_t kInserted = 0x1;

    double time = 0.0;
    double value = 0.0;
    int16_t type = kStep;
    uint16_t flags = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(AutomationPoint) == 24, "the point record is 24 bytes");

// A parameter change of a device node at a time, for the players.
class PParamEvent : public PEvent
{
public:
    VORN_DECLARE_TYPE(PParamEvent, PEvent)

    // The device node is not held.
    PParamEvent(FUnknown* deviceNode, int32_t tag, double time, double value)
        : deviceNode_(deviceNode), tag_(tag), value_(value)
    {
        setTime(time);
    }
    PParamEvent(const PParamEvent& other) = default;
    CmObject* clone() const override { return new PParamEvent(*this); }

    FUnknown* getDeviceNode() const { return deviceNode_; }
    int32_t getTag() const { return tag_; }
    double getValue() const { return value_; }
    int32_t getPointType() const { return pointType_; }
    void setPointType(int32_t type) { pointType_ = type; }

protected:
    ~PParamEvent() override = default;

private:
    FUnknown* deviceNode_;
    int32_t tag_;
    double value_;
    int32_t pointType_ = 0;
};

// The curve as the sequencer's players read it. Results: 0 success, 1 false, 0x8007000E when a
// caller's array is too small.
class IAutomationCurve : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getTag() = 0;
    // The points of [from, to] (to negative: up to the end), with boundary points at from and
    // to carrying the values there, into points (capacity in count; null: only counted).
    // resolution is not used. Moves the engine cursor.
    virtual tresult getPoints(double from, double to, double resolution, AutomationPoint* points, int32_t& count) = 0;
    // The changes of [from, to] sampled every step seconds from a grid anchored at from when
    // reset (or nothing was sent yet), skipping changes below threshold, queued as PParamEvent
    // for the device node in time order. 1 for a curve without points, 0x80070057 without
    // queue or for a step that is not above 0. Makes one event per change: for the thread that
    // prepares playback slices, not for the audio callback.
    virtual tresult addParameterEvents(double from, double to, bool reset, double step, double threshold,
                                       FUnknown* deviceNode, PEventQueue* queue) = 0;
    // The value at the time by the mode (see PAutomationCurve::Mode): 0 when there is one to
    // use, 1 otherwise (also: nothing to send).
    virtual tresult getValue(double time, int32_t mode, double& value) = 0;
};

// Built from its points and not changed while anyone but its maker holds it: any thread given
// the curve may read the points. The reading state is two cursors and the last value sent: the
// engine's sending reads and the display's reads each own one cursor, and each belongs to one
// reader at a time. Reads neither allocate nor lock.
class PAutomationCurve : public CmObject, public IAutomationCurve
{
public:
    VORN_DECLARE_TYPE(PAutomationCurve, CmObject)

    enum Mode : int32_t
    {
        // A plain query that moves no cursor.
        kQuery = 0,
        kDisplay = 1,
        // Sending reads: only changes, every value, and across curve ends.
        kSendChanges = 2,
        kSendAll = 3,
        kSendAcrossEnds = 4,
    };
    // Answers of lookupValue.
    enum Lookup : int32_t
    {
        kFound = 0,
        kNoValue = 1,
        kNoPoints = 2,
    };

    // The points must be sorted by time (equal times allowed); the curve keeps them. GUI thread.
    PAutomationCurve(int32_t tag, std::vector<AutomationPoint> points);
    PAutomationCurve(const PAutomationCurve&) = delete;
    PAutomationCurve& operator=(const PAutomationCurve&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getTag() override { return tag_; }
    tresult getPoints(double from, double to, double resolution, AutomationPoint* points, int32_t& count) override;
    tresult addParameterEvents(double from, double to, bool reset, double step, double threshold,
                               FUnknown* deviceNode, PEventQueue* queue) override;
    tresult getValue(double time, int32_t mode, double& value) override;

    // A plain query: kFound, kNoValue, or kNoPoints for an empty curve.
    int32_t lookupValue(double time, double& value);
    // The next sending read of changes sends even an unchanged value.
    void resetSentValue() { lastSentValue_ = -1.0; }
    int32_t countPoints() const { return int32_t(points_.size()); }
    const std::vector<AutomationPoint>& getPointList() const { return points_; }
    // The index of the first point after the time; the count when none is.
    int32_t firstAfter(double time) const;
    // Whether some point is a curve end, some point inserted.
    bool hasCurveEnds() const { return curveEnds_ > 0; }
    bool hasInsertedPoints() const { return inserted_ > 0; }

    // Replaces the count points from index on with the points of the pieces one after another,
    // which must keep the curve sorted and lie outside it, and starts the reading state afresh,
    // as in a new curve; the points after the range move once. False (nothing changed) for a
    // range outside the points. Only for a curve that no one but its maker holds, so that no
    // reader sees it change. GUI thread.
    bool replacePoints(int32_t index, int32_t count, std::span<const std::span<const AutomationPoint>> pieces);

protected:
    ~PAutomationCurve() override = default;

private:
    // Counts the curve ends and inserted points of [begin, end) into the totals, by sign.
    void tally(const AutomationPoint* begin, const AutomationPoint* end, int32_t sign);

    // The last point at or before the time (the last of several at one time; point 0 before
    // all), searched from the cursor; -1 without points.
    int32_t findPoint(double time, int32_t& cursor) const;
    // The value of the point found at index for the time, without offset; false (value 0)
    // where a curve end gives none. crossed: the search has just moved the cursor forward onto
    // the point; across: every curve end gives its value.
    bool valueOf(int32_t index, double time, bool crossed, bool across, double& value) const;
    // The value at the time by the mode, offset added in the modes that add it.
    bool valueAt(double time, int32_t mode, double& value);

    int32_t tag_;
    double valueOffset_ = 0.0;
    std::vector<AutomationPoint> points_;
    int32_t engineCursor_ = 0;
    int32_t displayCursor_ = 0;
    double lastSentValue_ = -1.0;
    double gridOrigin_ = -1.0;
    int32_t curveEnds_ = 0;
    int32_t inserted_ = 0;
};

} // namespace vorn
