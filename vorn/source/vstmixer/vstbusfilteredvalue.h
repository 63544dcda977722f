// VSTBusFilteredValue and VSTBusProxyValue, views of a bus value: a menu of one kind of bus only
// over the same choice, and the input choices as a plain index for remote controls.
#pragma once

#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VSTBusValue;

// Filter types, in the order of their sub-value names.
enum VSTBusFilter : int32_t
{
    kFilterInputMixBus = 0,
    kFilterInputGroupBus = 1,
    kFilterInputFxBus = 2,
    kFilterInputOutputBus = 3,
    kFilterOutputMixBus = 4,
    kFilterOutputGroupBus = 5,
    kFilterOutputFxBus = 6,
    kFilterOutputSideChainBus = 7,
};

// Shares the number of its target and builds a menu of the filter's busses only. A dependent of
// the target, which it does not count; it forgets the target when told it is destroyed. GUI
// thread only.
class VSTBusFilteredValue : public UMenuValue
{
public:
    VORN_DECLARE_CMCLASS(VSTBusFilteredValue, UMenuValue)

    // Without a target: an empty value in position mode.
    VSTBusFilteredValue();
    // In tag mode, with the target's controller and tag.
    VSTBusFilteredValue(VSTBusValue* target, int32_t filterType);
    VSTBusFilteredValue(const VSTBusFilteredValue& other);

    CmObject* clone() const override { return new VSTBusFilteredValue(*this); }

    // The target's message 1 is announced as this value's own; message 2 forgets the target.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // To the target (its loop test applies).
    void setInt(int32_t value) override;
    using UMenuValue::setInt;
    // The target's number; 0 without a target.
    int32_t getInt() override;
    // The minimum becomes 0, whatever is asked.
    void setMin(int32_t value) override;
    void edited() override;
    // The target's text; empty without a target.
    void toString(String& out) override;
    // Refills the menu (created when missing) with the filter's busses and updates the range;
    // nothing without a target.
    void buildMenu();
    void clearMenu();

    VSTBusValue* getTarget() const { return target_; }
    int32_t getFilterType() const { return filterType_; }

protected:
    ~VSTBusFilteredValue() override;

private:
    VSTBusValue* target_ = nullptr;
    int32_t filterType_ = 0;
};

// The input choices of an input bus value as the index 0 to n - 1, in menu order, fixed when the
// proxy is made. A dependent of the target, which it does not count. GUI thread only.
class VSTBusProxyValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(VSTBusProxyValue, UIntValue)

    // Without a target: no choices.
    VSTBusProxyValue();
    explicit VSTBusProxyValue(VSTBusValue* target);
    VSTBusProxyValue(const VSTBusProxyValue& other);

    CmObject* clone() const override { return new VSTBusProxyValue(*this); }

    // Message 1 takes the index of the target's bus (nothing for a refused loop or a bus that is
    // not a choice); message 2 forgets the target; others are announced as message 1.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Sets the index, then the target to the bus of that index.
    void setInt(int32_t index) override;
    using UIntValue::setInt;
    void edited() override;
    // "[Disabled]" for a refused loop; while edited the bus of the own index, else the target's
    // text.
    void toString(String& out) override;

    VSTBusValue* getTarget() const { return target_; }
    const std::vector<int32_t>& getChoiceTags() const { return choiceTags_; }

protected:
    ~VSTBusProxyValue() override;

private:
    VSTBusValue* target_ = nullptr;
    std::vector<int32_t> choiceTags_;
};

} // namespace vorn
