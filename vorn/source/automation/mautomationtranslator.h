// MAutomationTranslator, which turns the points an automation track stores into the points of a
// PAutomationCurve, with AutomationPointBuffer, its output, and the sources it reads.
#pragma once

#include "automation/pautomationcurve.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MAccessor;
class MContext;
class MEvent;

// The points a translation makes, with room for a fixed number of them. GUI thread.
class AutomationPointBuffer
{
public:
    // Set when a curve-end point, an inserted point was added.
    static constexpr uint16_t kAddedCurveEnd = 0x1;
    static constexpr uint16_t kAddedInserted = 0x2;

    // Room for n points, rounded up to a multiple of 25; n 0 gives none.
    void init(int32_t n);
    // A step point repeating the value of a step point before it is not added (true); false
    // when the buffer is full.
    bool add(double time, double value, int16_t type, bool inserted);
    // Adds unless the last point is a step point of the value (or the buffer is full).
    void addUnlessRepeated(double time, double value, int16_t type, bool inserted);
    // The last point; null when there is none.
    AutomationPoint* last() { return points_.empty() ? nullptr : &points_.back(); }
    int32_t count() const { return int32_t(points_.size()); }
    int32_t capacity() const { return capacity_; }
    uint16_t getFlags() const { return flags_; }
    // The points, leaving the buffer empty and without room.
    std::vector<AutomationPoint> detach();

private:
    bool repeatsLastStep(double value) const;

    std::vector<AutomationPoint> points_;
    int32_t capacity_ = 0;
    uint16_t flags_ = 0;
};

class MAutomationTranslator
{
public:
    // Items (absolute time, value, curve end) in time order, read from a cursor.
    class DataSource
    {
    public:
        virtual ~DataSource() = default;
        // On the last item at or before the time; on the first when the time precedes all.
        virtual void seek(double time) = 0;
        virtual void seekLast() = 0;
        // Past the last item, or no items.
        virtual bool isDone() = 0;
        virtual void next() = 0;
        virtual bool isFirst() = 0;
        // False when there is no such item.
        virtual bool getCurrent(double& time, double& value, bool& curveEnd) = 0;
        virtual bool getNext(double& time, double& value, bool& curveEnd) = 0;
        virtual bool getPrevious(double& time, double& value, bool& curveEnd) = 0;
        virtual int32_t count() = 0;
    };

    // The points (MParamEvent) of a node through an accessor it owns, in the absolute time of
    // the context; a value that is no finite number reads 1.
    class AccessorSource : public DataSource
    {
    public:
        // The accessor is released with the source; the context must outlive it.
        AccessorSource(const MContext& context, MAccessor* accessor) : context_(context), accessor_(accessor) {}
        AccessorSource(const AccessorSource&) = delete;
        AccessorSource& operator=(const AccessorSource&) = delete;
        ~AccessorSource() override;

        void seek(double time) override;
        void seekLast() override;
        bool isDone() override;
        void next() override;
        bool isFirst() override;
        bool getCurrent(double& time, double& value, bool& curveEnd) override;
        bool getNext(double& time, double& value, bool& curveEnd) override;
        bool getPrevious(double& time, double& value, bool& curveEnd) override;
        int32_t count() override;

        // The item an event is: a point (MParamEvent) at its absolute time in the context;
        // false for any other event.
        static bool read(const MContext& context, const MEvent* event, double& time, double& value, bool& curveEnd);

    private:
        const MContext& context_;
        MAccessor* accessor_;
    };

    // Appends the points of the window [from, to) of the source (to at or below from: no end):
    // step points when stepped, else linear ones, curve ends as such; a bounded window gets
    // inserted points 0.0001 s inside its edges carrying the values there. mode is the merge
    // mode of the track's parameter (-1 for none; 2 lets the last value continue).
    static void translate(int16_t mode, double from, double to, bool stepped, DataSource& source,
                          AutomationPointBuffer& buffer);
    // The points that the translation of a whole track (from 0, no end, no merge mode) makes of
    // the count events from first on in list order, each a point at or after 0, into points
    // (emptied first, its storage kept);
    // before is the point it made just before them (null for none), which tells whether the
    // first of them repeats a step. False when one of them is no point.
    static bool translateRun(const MContext& context, const MEvent* first, int32_t count, bool stepped,
                             const AutomationPoint* before, std::vector<AutomationPoint>& points);
};

} // namespace vorn
