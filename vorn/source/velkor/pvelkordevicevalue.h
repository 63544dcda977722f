// PVelkorDeviceValue, the option-menu value that lists the installed audio drivers: "No Driver",
// a separator, then each driver; its integer is the driver index, -1 for no driver.
#pragma once

#include "gui/values/umenuvalue.h"

#include <cstdint>

namespace vorn {

// Shows the driver of the front end's child device at the device index. GUI thread.
class PVelkorDeviceValue : public UMenuValue
{
public:
    VORN_DECLARE_CMCLASS(PVelkorDeviceValue, UMenuValue)

    static constexpr int32_t kNoDriverTag = -1;
    static constexpr int32_t kSeparatorTag = -1000;

    // Builds the entries at once.
    explicit PVelkorDeviceValue(int32_t deviceIndex);

    CmObject* clone() const override { return new PVelkorDeviceValue(*this); }

    int32_t getDeviceIndex() const { return deviceIndex_; }
    // Rebuilds only when the index changes.
    void setDeviceIndex(int32_t index);
    // Rebuilds the entries when the number of drivers changed and selects the device's driver
    // (by its title); -1 without a device, or without the front end.
    void rebuild();
    // Selects the device's driver among the entries as rebuild does, without counting the
    // drivers: a count asks the back ends that had no device again, too slow for every idle.
    void showDriverInUse();

protected:
    PVelkorDeviceValue(const PVelkorDeviceValue& other) = default;
    ~PVelkorDeviceValue() override = default;

private:
    int32_t deviceIndex_;
};

} // namespace vorn
