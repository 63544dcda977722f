// The engine's start-up and shut-down procedures "VstProcessRoot": the sample primitives are
// chosen before any audio is processed and released when the engine has gone.
#include "audio/primitives/optaudioprimitives.h"

#include "base/onetimeprocedure.h"

namespace vorn {

namespace {

bool startEngine()
{
    installOptAudioprimitives();
    return true;
}

bool stopEngine()
{
    releaseOptAudioprimitives();
    return true;
}

OneTimeProcedure gStartEngine(true, &startEngine, "VstProcessRoot", 0);
OneTimeProcedure gStopEngine(false, &stopEngine, "VstProcessRoot", 50);

} // namespace

} // namespace vorn
