// The power manager: the process-wide instance over the power-profile library.
#include "storage/fpowermanager.h"

#include "storage/fpowerscheme.h"

namespace vorn {

namespace {

FPowerManager* gManager = nullptr;

} // namespace

FPowerManager* FPowerManager::instance()
{
    static bool registered = false;
    if (!gManager && !isShuttingDown()) {
        gManager = new FPowerManager;
        if (!registered) {
            registered = true;
            addSingleton(&gManager);
        }
    }
    return gManager;
}

FPowerManager::FPowerManager()
{
    PowerFunctions::acquire();
    available_ = PowerFunctions::isLoaded();
}

FPowerManager::~FPowerManager() { PowerFunctions::release(); }

bool FPowerManager::enableAudioPowerScheme(bool on)
{
    // The schemes live in a system library this platform does not have (available_ stays
    // false), and without it the power settings are left alone.
    return false;
}

} // namespace vorn
