// The engine's start-up and shut-down procedures "VstProcessRoot": the sample primitives are
// chosen before any audio is processed and released when the engine has gone.
#include "audio/primitives/intfloatconverter.h"
#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include "base/onetimeprocedure.h"

namespace vorn {

namespace {

bool startEngine()
{
    installOptAudioprimitives();
    installOptChannelSplitter();
    installOptAudioDSP();
    installIntFloatConverter();
    return true;
}

bool stopEngine()
{
    releaseOptAudioprimitives();
    releaseOptChannelSplitter();
    releaseOptAudioDSP();
    releaseIntFloatConverter();
    return true;
}

OneTimeProcedure gStartEngine(true, &startEngine, "VstProcessRoot", 0);
OneTimeProcedure gStopEngine(false, &stopEngine, "VstProcessRoot", 50);

} // namespace

} // namespace vorn
