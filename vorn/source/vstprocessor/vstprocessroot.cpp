// VstProcessRoot, and the engine's start-up and shut-down procedures "VstProcessRoot": the
// sample primitives are chosen before any audio is processed and released when the engine has
// gone.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/vstmpbarrierprocess.h"

#include "audio/primitives/intfloatconverter.h"
#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include "base/classfactory.h"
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

MetaClass VstProcessRoot::metaClass("VstProcessRoot", nullptr, nullptr, &VstProcessNode::metaClass);

VstProcessRoot::VstProcessRoot() = default;

VstProcessRoot::~VstProcessRoot()
{
    releaseBarriers();
}

void VstProcessRoot::requestRebuild()
{
    graphChanged_ = true;
    if (!isStopped())
        requestRestart();
}

VstMpBarrierProcess* VstProcessRoot::createBarrier(int32_t participants)
{
    String barrierName;
    barrierName.printf8("barrier %d", countBarriers());
    auto* barrier = new VstMpBarrierProcess(barrierName.text8(), participants);
    addChild(barrier);
    barriers_.push_back(barrier);
    return barrier;
}

void VstProcessRoot::releaseBarriers()
{
    for (VstMpBarrierProcess* barrier : barriers_)
        barrier->release();
    barriers_.clear();
}

void VstProcessRoot::setMultiprocessing(bool on, int32_t workerCount)
{
    multiprocessing_ = on;
    workerCount_ = on && workerCount > 0 ? workerCount : 0;
}

} // namespace vorn
