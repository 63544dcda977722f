// PVelkorDeviceValue: the driver entries and the selection of the device's driver.
#include "velkor/pvelkordevicevalue.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"

#include "base/classfactory.h"
#include "collect/utranslator.h"
#include "gui/menus/umenu.h"

#include <cstring>

namespace vorn {

MetaClass PVelkorDeviceValue::metaClass("PVelkorDeviceValue", nullptr, nullptr, &UMenuValue::metaClass);

namespace {

// The device's title is the driver's display name as the manager keeps it: each character
// beyond ASCII stands there as '?'.
bool sameTitle(const char16_t* driverTitle, const char* deviceTitle)
{
    return driverTitle && deviceTitle && PVelkorDevice::asciiTitle(driverTitle) == deviceTitle;
}

} // namespace

PVelkorDeviceValue::PVelkorDeviceValue(int32_t deviceIndex) : UMenuValue(nullptr, true), deviceIndex_(deviceIndex)
{
    rebuild();
}

void PVelkorDeviceValue::setDeviceIndex(int32_t index)
{
    if (index == deviceIndex_)
        return;
    deviceIndex_ = index;
    rebuild();
}

void PVelkorDeviceValue::rebuild()
{
    PVelkorManager* manager = PVelkorManager::instance();
    if (!manager) {
        setInt(kNoDriverTag);
        return;
    }
    const int32_t drivers = manager->countDrivers();
    UMenu* menu = getMenu();
    if (menu->countItems() != drivers + 2) {
        menu->removeAll();
        menu->appendItem(UTranslator::translateText(u"No Driver"), kNoDriverTag, nullptr);
        menu->appendItem(UMenuItem::kSeparatorTitle, kSeparatorTag, nullptr);
        for (int32_t i = 0; i < drivers; ++i)
            menu->appendItem(manager->getDriverTitle(i), i, nullptr);
        updateRange();
    }
    showDriverInUse();
}

void PVelkorDeviceValue::showDriverInUse()
{
    PVelkorManager* manager = PVelkorManager::instance();
    if (!manager) {
        setInt(kNoDriverTag);
        return;
    }
    FNode* child = deviceIndex_ >= 0 ? manager->childAt(deviceIndex_) : nullptr;
    PDevice* device = child && child->isTypeOf("PDevice") ? static_cast<PDevice*>(child) : nullptr;
    // The drivers the entries list, which keep their indexes while the component lives.
    const int32_t drivers = getMenu()->countItems() - 2;
    if (device) {
        for (int32_t i = 0; i < drivers; ++i)
            if (sameTitle(manager->getDriverTitle(i), device->getDeviceNodeName())) {
                setInt(i);
                return;
            }
    } else if (deviceIndex_ >= 0) {
        setInt(kNoDriverTag);
    }
}

} // namespace vorn
