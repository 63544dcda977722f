// PAutomationCurveList: the playback curves of one automation track.
#include "automation/pautomationcurvelist.h"

#include "automation/pautomationcurve.h"

namespace vorn {

// Keeps counted references to curves and hands them out as parameters to play. The items hold bare
// pointers, so add, take, refill and the destructor do the reference counting by hand.
// collectParameters gives out addresses of the items themselves; these stay valid until a refill
// or the list's end, because the storage is reserved up front and neither add nor take goes past
// it.
PAutomationCurveList::PAutomationCurveList(int32_t capacity) : capacity_(capacity > 0 ? size_t(capacity) : 0)
{
    items_.reserve(capacity_);
}

PAutomationCurveList::~PAutomationCurveList()
{
    for (const Played& item : items_)
        item.curve()->release();
}

bool PAutomationCurveList::add(PAutomationCurve* curve)
{
    if (!curve || items_.size() >= capacity_)
        return false;
    curve->addRef();
    items_.emplace_back(curve);
    return true;
}

bool PAutomationCurveList::take(PAutomationCurve* curve)
{
    if (!curve)
        return false;
    if (items_.size() >= capacity_) {
        curve->release();
        return false;
    }
    items_.emplace_back(curve);
    return true;
}

void PAutomationCurveList::refill(int32_t capacity)
{
    // Must come before the clear, which drops the pointers without releasing the curves.
    for (const Played& item : items_)
        item.curve()->release();
    items_.clear();
    capacity_ = capacity > 0 ? size_t(capacity) : 0;
    items_.reserve(capacity_);
    started_ = false;
}

PAutomationCurve* PAutomationCurveList::getCurve(int32_t index) const
{
    return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)].curve() : nullptr;
}

int32_t PAutomationCurveList::collectParameters(IAutomationParameter** list, int32_t capacity)
{
    if (!started_) {
        // Set before the reset so that later calls keep the sent values and only changes go out.
        started_ = true;
        for (const Played& item : items_)
            item.curve()->resetSentValue();
    }
    int32_t count = 0;
    for (Played& item : items_) {
        if (count >= capacity)
            break;
        // Empty curves take no slot: of three curves with the middle one empty, the answer is 2.
        if (item.curve()->countPoints() > 0)
            list[count++] = &item;
    }
    return count;
}

int32_t PAutomationCurveList::Played::getTag() const { return curve_->getTag(); }

bool PAutomationCurveList::Played::readValue(double time, int32_t mode, float& value)
{
    double read = 0.0;
    // On false the caller's value stays as it was.
    if (curve_->getValue(time, mode, read) != kResultOk)
        return false;
    value = float(read);
    return true;
}

} // namespace vorn
