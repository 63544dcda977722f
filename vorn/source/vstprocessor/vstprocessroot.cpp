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

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

struct SharedBuffers
{
    float* silence = nullptr;
    float* scratch = nullptr;
    float* spare = nullptr;
    int32_t frames = 0;
};

SharedBuffers gShared;

void freeShared()
{
    std::free(gShared.silence);
    std::free(gShared.scratch);
    std::free(gShared.spare);
    gShared = SharedBuffers();
}

float* zeroedBlock(int32_t frames)
{
    size_t bytes = (static_cast<size_t>(frames) * sizeof(float) + 15) & ~size_t(15);
    auto* block = static_cast<float*>(std::aligned_alloc(16, bytes));
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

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
    freeShared();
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

bool VstProcessRoot::allocateSharedBuffers(int32_t frames)
{
    freeShared();
    if (frames <= 0)
        return false;
    SharedBuffers fresh{zeroedBlock(frames), zeroedBlock(frames), zeroedBlock(frames), frames};
    if (!fresh.silence || !fresh.scratch || !fresh.spare) {
        std::free(fresh.silence);
        std::free(fresh.scratch);
        std::free(fresh.spare);
        return false;
    }
    gShared = fresh;
    return true;
}

void VstProcessRoot::releaseSharedBuffers()
{
    freeShared();
}

float* VstProcessRoot::getSilenceBuffer()
{
    return gShared.silence;
}

float* VstProcessRoot::getScratchBuffer()
{
    return gShared.scratch;
}

float* VstProcessRoot::getSpareBuffer()
{
    return gShared.spare;
}

int32_t VstProcessRoot::getSharedBufferFrames()
{
    return gShared.frames;
}

void VstProcessRoot::setMultiprocessing(bool on, int32_t workerCount)
{
    multiprocessing_ = on;
    workerCount_ = on && workerCount > 0 ? workerCount : 0;
}

} // namespace vorn
