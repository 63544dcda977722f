// VstProcessRoot, the single root of the processing tree: its run state, its thread count and
// the level barriers of the processing order.
#pragma once

#include "vstprocessor/vstprocessnode.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class VstMpBarrierProcess;

// The units under the root read its run state from control threads; the driver thread writes
// inProcess around each block.
class VstProcessRoot : public VstProcessNode
{
public:
    VORN_DECLARE_CMCLASS(VstProcessRoot, VstProcessNode)

    VstProcessRoot();
    VstProcessRoot(const VstProcessRoot&) = delete;

    // True while processing is stopped; true at construction.
    bool isStopped() const { return stopped_.load(); }
    // Not inside a block's processing.
    bool isBetweenBlocks() const { return !inProcess_.load(); }
    bool isMultiprocessing() const { return multiprocessing_; }
    // The real-time workers and the driver thread.
    int32_t getThreadCount() const { return workerCount_ + 1; }

    // Marks the order for a rebuild with a latency pass; while processing runs also asks for a
    // restart.
    void requestRebuild();
    void requestRestart() { pendingRestarts_.fetch_add(1); }
    bool isGraphChanged() const { return graphChanged_; }
    int32_t getPendingRestarts() const { return pendingRestarts_.load(); }

    // A level barrier for the participants, named "barrier %d" after the number of barriers
    // made since the last release, added as a child; owned by the root. Control thread.
    VstMpBarrierProcess* createBarrier(int32_t participants);
    int32_t countBarriers() const { return static_cast<int32_t>(barriers_.size()); }
    // Detaches and releases every barrier (and its clones).
    void releaseBarriers();

    // The engine's shared block buffers, 16-byte aligned: the silence buffer (zeros, never
    // written), the scratch buffer (output nobody reads) and the spare buffer. Null until they
    // are allocated; replaced, not resized, so only while no block is processed.
    static bool allocateSharedBuffers(int32_t frames);
    static void releaseSharedBuffers();
    static float* getSilenceBuffer();
    static float* getScratchBuffer();
    static float* getSpareBuffer();
    static int32_t getSharedBufferFrames();

protected:
    ~VstProcessRoot() override;

    void setStopped(bool stopped) { stopped_.store(stopped); }
    void setInProcess(bool inProcess) { inProcess_.store(inProcess); }
    void setMultiprocessing(bool on, int32_t workerCount);

    std::vector<VstMpBarrierProcess*> barriers_;
    int32_t workerCount_ = 0;
    std::atomic<int32_t> pendingRestarts_{0};
    std::atomic<bool> stopped_{true};
    std::atomic<bool> inProcess_{false};
    bool graphChanged_ = false;
    bool multiprocessing_ = false;
};

} // namespace vorn
