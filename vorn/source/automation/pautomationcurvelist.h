// PAutomationCurveList, the playback curves of one automation track as its device plays them.
#pragma once

#include "automation/idevicenodeautomation.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class PAutomationCurve;

// Filled on the GUI thread and not changed while published, so the thread that plays it reads
// it without a lock; it holds one reference to each curve. Only one thread plays a list. Once
// retired, no step reads it and nothing else holds it, the GUI thread may empty it (refill) and
// fill and publish it again.
class PAutomationCurveList : public CmObject
{
public:
    VORN_DECLARE_TYPE(PAutomationCurveList, CmObject)

    // Room for capacity curves. GUI thread.
    explicit PAutomationCurveList(int32_t capacity);
    PAutomationCurveList(const PAutomationCurveList&) = delete;
    PAutomationCurveList& operator=(const PAutomationCurveList&) = delete;

    // Appends the curve with a reference of its own; false (not listed) for null or when the
    // list is full. GUI thread, before the list is published.
    bool add(PAutomationCurve* curve);
    // As add, taking over the caller's reference instead; on false that reference is released.
    bool take(PAutomationCurve* curve);
    // Releases every curve and makes room for capacity curves: the list is as new, to be filled
    // and published again. GUI thread, while no thread plays it and nothing else holds it.
    void refill(int32_t capacity);
    int32_t countCurves() const { return int32_t(items_.size()); }
    // Null past the count; no reference for the caller.
    PAutomationCurve* getCurve(int32_t index) const;

    // The playing thread: puts up to capacity curves that have points into the list, as the
    // parameters they play (not counted); answers how many. The first call on a list resets
    // every curve's sent value, so a new list sends its values again. Allocates nothing.
    int32_t collectParameters(IAutomationParameter** list, int32_t capacity);
    // The playing thread: the next collectParameters resets the sent values again, as on a new
    // list, so that a new run sends every value.
    void restart() { started_ = false; }
    // The playing thread: the next collectParameters keeps the sent values, also on a new list,
    // so that only the curves whose value changed send.
    void keepSentValues() { started_ = true; }

protected:
    ~PAutomationCurveList() override;

private:
    // A curve as a played parameter: its tag and its sending reads.
    class Played final : public IAutomationParameter
    {
    public:
        explicit Played(PAutomationCurve* curve) : curve_(curve) {}
        int32_t getTag() const override;
        bool readValue(double time, int32_t mode, float& value) override;
        PAutomationCurve* curve() const { return curve_; }

    private:
        PAutomationCurve* curve_;
    };

    std::vector<Played> items_;
    size_t capacity_;
    bool started_ = false;
};

} // namespace vorn
