// VstProcessRoot, and the engine's start-up and shut-down procedures "VstProcessRoot": the
// sample primitives are chosen before any audio is processed and released when the engine has
// gone.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/intfloatconverter.h"
#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include "base/classfactory.h"
#include "base/fbarrier.h"
#include "base/onetimeprocedure.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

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

int32_t VstProcessRoot::computeRampFrames(int32_t blockFrames, double sampleRate)
{
    auto fiveMs = static_cast<int32_t>(sampleRate * 0.005);
    return std::min(blockFrames, fiveMs) / 4 * 4;
}

void VstProcessRoot::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    blockInverse_ = blockFrames > 0 ? 1.0 / blockFrames : 0.0;
    VstProcessNode::setBlockSize(blockFrames, rampFrames);
}

void VstProcessRoot::setSampleRate(double rate)
{
    VstProcessNode::setSampleRate(rate);
    VstProcessTimer::getInstance()->setSampleRate(rate);
}

int32_t VstProcessRoot::processBuffer(int64_t systemTimeNs, int64_t driverSamplePosition)
{
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    if (stopAcknowledged_.load() || stalled_.load()) {
        if (!offline_.load())
            timer->advance(systemTimeNs, driverSamplePosition, blockFrames_);
        return 0;
    }
    if (offline_.load())
        return 0;
    timer->advance(systemTimeNs, driverSamplePosition, blockFrames_);
    if (fadeInPending_.load()) {
        fadeIn();
        process();
        fadeInPending_.store(false);
    } else if (stopRequested_.load()) {
        fadeOut();
        process();
        fadeInPending_.store(true);
        stopAcknowledged_.store(true);
    } else {
        process();
    }
    return 0;
}

bool VstProcessRoot::process()
{
    inProcess_.store(true);
    for (VstProcessUnit* unit : singleOrder_) {
        unit->setThreadIndex(0);
        unit->process();
    }
    inProcess_.store(false);
    position_.fetch_add(blockFrames_);
    return true;
}

int64_t VstProcessRoot::getProjectSamplePosition(bool timerPosition) const
{
    if (offline_.load())
        return offlinePosition_;
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    return timer->isRunning() || timerPosition ? timer->getSamplePosition() : timer->getStartPosition();
}

bool VstProcessRoot::isClockRunning() const
{
    return offline_.load() || VstProcessTimer::getInstance()->isRunning();
}

void VstProcessRoot::stopProcessing()
{
    if (stopNesting_ > 0) {
        ++stopNesting_;
        return;
    }
    constexpr int64_t kAcknowledgeLimitNs = 5000LL * 1000 * 1000;
    if (driverProcessing_.load() && !offline_.load() && !stalled_.load()) {
        stopRequested_.store(true);
        int64_t begin = getNanosecondClock();
        while (!stopAcknowledged_.load()) {
            if (getNanosecondClock() - begin > kAcknowledgeLimitNs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    stopAcknowledged_.store(true);
    stopRequested_.store(false);
    stop();
    ++stopNesting_;
    stopped_.store(true);
}

void VstProcessRoot::processPendingRestarts()
{
    int32_t pending = pendingRestarts_.load();
    for (int32_t i = 0; i < pending; ++i)
        restart();
    pendingRestarts_.fetch_sub(pending);
}

void VstProcessRoot::restart()
{
    if (stopNesting_ != 1) {
        stopNesting_ = std::max(stopNesting_ - 1, 0);
        return;
    }
    releaseBarriers();
    singleOrder_.clear();
    std::vector<VstProcessUnit*> topUnits;
    for (int32_t i = 0; i < countChildren(); ++i) {
        VstProcessNode* child = getChild(i);
        if (child->isTypeOf("VstProcessUnit") && static_cast<VstProcessUnit*>(child)->countTargets() == 0)
            topUnits.push_back(static_cast<VstProcessUnit*>(child));
    }
    if (graphChanged_)
        runLatencyPass(topUnits);
    std::vector<VstProcessUnit*> secondary;
    for (VstProcessUnit* unit : topUnits)
        unit->collectProcessOrder(singleOrder_, secondary);
    singleOrder_.insert(singleOrder_.begin(), secondary.begin(), secondary.end());

    stopped_.store(false);
    start();
    position_.store(0);
    --stopNesting_;
    stopRequested_.store(false);
    stopAcknowledged_.store(false);
    stalled_.store(false);
}

void VstProcessRoot::runLatencyPass(const std::vector<VstProcessUnit*>& topUnits)
{
    totalLatency_ = 0;
    for (int32_t i = 0; i < countChildren(); ++i) {
        VstProcessNode* child = getChild(i);
        if (child->isTypeOf("VstProcessUnit"))
            static_cast<VstProcessUnit*>(child)->endLatencyPass();
    }
    for (VstProcessUnit* unit : topUnits)
        unit->beginLatencyPass(latencyContext_, nullptr);
    for (VstProcessUnit* unit : topUnits) {
        int32_t value = 0;
        unit->getUnitLatency(value, nullptr);
        totalLatency_ = std::max(totalLatency_, value);
    }
    graphChanged_ = false;
}

void VstProcessRoot::setOfflineMode(bool on)
{
    if (on == offline_.load())
        return;
    stopProcessing();
    offline_.store(on);
    setProcessMode(on ? kVstProcessOffline : kVstProcessRealtime);
    requestRestart();
}

void VstProcessRoot::processOffline()
{
    int32_t frames = blockFrames_ > 0 ? blockFrames_ : 1024;
    process();
    offlinePosition_ += frames;
}

void VstProcessRoot::requestRebuild()
{
    graphChanged_ = true;
    if (!isStopped()) {
        stopProcessing();
        requestRestart();
    }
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
