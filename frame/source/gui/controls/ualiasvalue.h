// UAliasValue, a proxy that keeps its own controller binding while it shows and edits another
// value; UValueSelector, a proxy whose target is picked from its list by an index value.
#pragma once

#include "gui/controls/uvalueproxy.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UIntValue;

// The alias is bound to its own controller under its own tag; the target's controller and tag
// stay the target's. GUI thread only.
class UAliasValue : public UValueProxy
{
public:
    VORN_DECLARE_CMCLASS(UAliasValue, UValueProxy)

    // target may be null.
    explicit UAliasValue(UValue* target = nullptr);
    // The same target, the alias's own binding.
    UAliasValue(const UAliasValue& other);
    CmObject* clone() const override { return new UAliasValue(*this); }

    // Exchanges the target without touching either binding, then reports a change through the
    // value's own reporting (deferred unless immediate).
    void setTarget(UValue* target) override;
    // Only the target takes the controller and tag.
    void setControllerForBoth(CmObject* controller, int32_t tag) override;
    // The alias's own tag alone.
    void setTag(int32_t tag) override { UValue::setTag(tag); }
    // The target's reports reach the alias's dependents at once; its destruction drops it.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    // Drops the target with a change report.
    ~UAliasValue() override;
};

// The index value (0 to the last value's index) picks the target among the values added; an
// index outside the list leaves the selector without target. GUI thread only.
class UValueSelector : public UValueProxy
{
public:
    VORN_DECLARE_CMCLASS(UValueSelector, UValueProxy)

    UValueSelector();
    UValueSelector(const UValueSelector&) = delete;
    UValueSelector& operator=(const UValueSelector&) = delete;

    // Appends the value, taking over the caller's reference; the index's maximum becomes the
    // last index. Null does nothing.
    void addValue(UValue* value);
    int32_t countValues() const { return int32_t(values_.size()); }
    // Owned by the selector; controls bind to it to choose the target.
    UIntValue* getIndexValue() const { return index_; }
    // Changes of the index pick the target; the target's reports go as the proxy's.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    // Stops listening to the index and lets the index, the values and the target go.
    ~UValueSelector() override;

private:
    UIntValue* index_;
    std::vector<UValue*> values_;
};

} // namespace vorn
