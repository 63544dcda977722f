// FPowerManager, which switches the machine to the audio power scheme "Tarvolund Audio Power"
// and back through the power-profile functions, where the system has them.
#pragma once

#include "base/fobject.h"

namespace vorn {

// One instance, made on first use and released at exit. GUI thread.
class FPowerManager : public FObject
{
public:
    VORN_DECLARE_TYPE(FPowerManager, FObject)

    static constexpr const char* kSchemeName = "Tarvolund Audio Power";

    // Null once the process shuts down.
    static FPowerManager* instance();

    // Turns the audio power scheme on or off. False when the system offers no power-profile
    // library: nothing is changed then. This platform has no power schemes, so the answer is
    // always false and the machine's power settings stay as they are.
    bool enableAudioPowerScheme(bool on);
    // True when the power-profile library was loaded.
    bool isAvailable() const { return available_; }

private:
    FPowerManager();
    ~FPowerManager() override;

    bool available_ = false;
};

} // namespace vorn
