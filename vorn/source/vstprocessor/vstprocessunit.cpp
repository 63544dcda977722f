// VstProcessUnit: preparation, start and stop, the hold for changes and the processing order.
#include "vstprocessor/vstprocessunit.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/classfactory.h"
#include "base/fbarrier.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

constexpr int64_t kChangeWaitLimitNs = 1000LL * 1000 * 1000;
constexpr int32_t kChangePollMs = 50;

FUnknown* createProcessUnit()
{
    return new VstProcessUnit();
}

bool contains(const std::vector<VstProcessUnit*>& list, const VstProcessUnit* unit)
{
    return std::find(list.begin(), list.end(), unit) != list.end();
}

} // namespace

MetaClass VstProcessUnit::metaClass("VstProcessUnit", &createProcessUnit, nullptr, &VstProcessNode::metaClass);

VstProcessUnit::VstProcessUnit()
    : bufferPool_(new ABufferPool()),
      performanceHandle_(VstUnitPerformanceAnalyser::instance().registerRecord(&performanceRecord_))
{
}

// The copy registers a record of its own, holding the original's label.
VstProcessUnit::VstProcessUnit(const VstProcessUnit& other)
    : VstProcessNode(other),
      bufferPool_(new ABufferPool()),
      performanceRecord_(other.performanceRecord_),
      performanceHandle_(VstUnitPerformanceAnalyser::instance().registerRecord(&performanceRecord_)),
      latencySamples_(other.latencySamples_),
      stopped_(other.stopped_),
      preparePending_(other.preparePending_),
      threadIndex_(other.threadIndex_),
      threadPrefetches_(other.threadPrefetches_),
      busy_(other.busy_.load()),
      stopRequested_(other.stopRequested_.load())
{
}

VstProcessUnit::~VstProcessUnit()
{
    VstUnitPerformanceAnalyser::instance().unregisterRecord(performanceHandle_);
    bufferPool_->release();
}

void VstProcessUnit::setName(const char* text)
{
    VstProcessNode::setName(text);
    performanceRecord_.setLabel(text);
}

CmObject* VstProcessUnit::clone() const
{
    return new VstProcessUnit(*this);
}

void VstProcessUnit::addHotMemory(const void* begin, size_t bytes)
{
    if (!begin || bytes == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~kRunLengthMask;
    const uintptr_t end = reinterpret_cast<uintptr_t>(begin) + bytes;
    int32_t runs = hotList_.runCount.load(std::memory_order_relaxed);
    int32_t lines = hotList_.lineCount.load(std::memory_order_relaxed);
    const auto listed = [this, &runs](uintptr_t line) {
        for (int32_t r = 0; r < runs; ++r) {
            const uintptr_t run = hotList_.runs[static_cast<size_t>(r)].load(std::memory_order_relaxed);
            const uintptr_t start = run & ~kRunLengthMask;
            if (line >= start && line <= start + (run & kRunLengthMask) * kHotLineBytes)
                return true;
        }
        return false;
    };
    for (uintptr_t line = first; line < end && lines < kMaxHotLines; line += kHotLineBytes) {
        if (listed(line))
            continue;
        // A line right behind the last run lengthens it while it has room.
        if (runs > 0) {
            std::atomic<uintptr_t>& last = hotList_.runs[static_cast<size_t>(runs - 1)];
            const uintptr_t run = last.load(std::memory_order_relaxed);
            const uintptr_t length = run & kRunLengthMask;
            if (length < kRunLengthMask && (run & ~kRunLengthMask) + (length + 1) * kHotLineBytes == line) {
                last.store(run + 1, std::memory_order_relaxed);
                hotList_.lineCount.store(++lines, std::memory_order_relaxed);
                continue;
            }
        }
        if (runs == kMaxHotRuns)
            return;
        hotList_.runs[static_cast<size_t>(runs)].store(line, std::memory_order_relaxed);
        hotList_.runCount.store(++runs, std::memory_order_relaxed);
        hotList_.lineCount.store(++lines, std::memory_order_relaxed);
    }
}

void VstProcessUnit::prepareBuffers()
{
    preparePending_ = true;
    VstProcessRoot* root = getRoot();
    if (!root || root->isStopped())
        return;
    setSlotCount(slotCount_);
    bufferPool_->recycle();
    for (int32_t slot = 0; slot < slotCount_; ++slot) {
        setCurrentSlot(slot);
        prepareSlotBuffers(bufferPool_);
    }
    setCurrentSlot(0);
    slotsPrepared();
    preparePending_ = false;
}

void VstProcessUnit::resume()
{
    VstProcessNode::resume();
    prepareBuffers();
    int32_t latency = getLatencySamples();
    if (latency != latencySamples_) {
        latencySamples_ = latency;
        requestReplan();
    }
}

void VstProcessUnit::requestReplan()
{
    VstProcessRoot* root = getRoot();
    if (!root)
        return;
    // Only marked for the restart, which rebuilds the order once no thread runs it: a stopped
    // root's own restart does, so nothing waits for a thread still inside it; a running one is
    // stopped and restarted, its thread not waited for past the leave limit.
    if (root->isStopped()) {
        root->requestRebuild();
        return;
    }
    VstScopedRootStop change(root, VstScopedRootStop::Wait::kLeaveLimit);
    root->requestRebuild();
}

void VstProcessUnit::start()
{
    if (!stopped_ || heldForChange_)
        return;
    if (preparePending_)
        prepareBuffers();
    if (enabled_) {
        VstProcessNode::start();
        stopped_ = false;
    }
}

void VstProcessUnit::stop()
{
    if (stopped_)
        return;
    if (enabled_)
        VstProcessNode::stop();
    stopped_ = true;
}

void VstProcessUnit::fadeIn()
{
    if (beginFadeWalk())
        VstProcessNode::fadeIn();
    else
        skippedFadeIn_.store(true);
    fading_.store(false);
}

void VstProcessUnit::fadeOut()
{
    if (beginFadeWalk())
        VstProcessNode::fadeOut();
    else
        skippedFadeIn_.store(false);
    fading_.store(false);
}

bool VstProcessUnit::beginFadeWalk()
{
    // Raised before the request is read, as a hold stores its request before it reads this:
    // either the walk sees the hold and leaves the children alone, or the hold waits for it.
    fading_.store(true);
    return !stopRequested_.load();
}

bool VstProcessUnit::suspendForChange()
{
    stopRequested_.store(true);
    // The root's fade walk runs outside the blocks' processing; one that entered the unit before
    // the request leaves it within a few calls.
    while (fading_.load())
        std::this_thread::yield();
    int64_t begin = getNanosecondClock();
    if (VstProcessRoot* root = getRoot()) {
        while (busy_.load()) {
            if (root->isBetweenBlocks() && isInSync())
                break;
            if (getNanosecondClock() - begin > kChangeWaitLimitNs) {
                stopRequested_.store(false);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kChangePollMs));
        }
    }
    if (!stopped_)
        stop();
    heldForChange_ = true;
    return true;
}

void VstProcessUnit::resumeAfterChange()
{
    VstProcessRoot* root = getRoot();
    heldForChange_ = false;
    if (stopped_ && root && !root->isStopped())
        start();
    // The root's fade-in passed the unit while the change held it: the unit takes it now, still
    // held, so that its first block after the change starts from silence.
    if (skippedFadeIn_.exchange(false) && !stopped_)
        VstProcessNode::fadeIn();
    stopRequested_.store(false);
}

bool VstProcessUnit::isInProcessOrder() const
{
    const VstProcessRoot* root = getRoot();
    return root && !root->isStopped() && orderBuild_ == root->countOrderBuilds();
}

void VstProcessUnit::collectProcessOrder(std::vector<VstProcessUnit*>& list,
                                         std::vector<VstProcessUnit*>& secondary)
{
    // A unit met again while its own sources are collected closes a routing cycle: it is
    // placed once, where the walk first reached it, instead of recursing without end.
    if (collectingOrder_ || contains(list, this))
        return;
    collectingOrder_ = true;
    orderedSourceCount_ = countSources();
    for (int32_t i = 0; i < countSources(); ++i) {
        if (VstProcessUnit* source = getSource(i))
            source->collectProcessOrder(list, secondary);
    }
    collectingOrder_ = false;
    if (enabled_)
        placeInOrder(list);
}

void VstProcessUnit::placeInOrder(std::vector<VstProcessUnit*>& list)
{
    insertIntoOrderAfterSources(getRoot(), list);
}

void VstProcessUnit::insertIntoOrderAfterSources(VstProcessRoot* root, std::vector<VstProcessUnit*>& list)
{
    std::vector<VstProcessUnit*> sources;
    for (int32_t i = 0; i < countSources(); ++i)
        sources.push_back(getSource(i));
    insertIntoOrderAfter(root, list, sources);
}

void VstProcessUnit::insertIntoOrderAfter(VstProcessRoot* root, std::vector<VstProcessUnit*>& list,
                                          std::span<VstProcessUnit* const> sources)
{
    if (!root)
        return;
    if (!root->isMultiprocessing()) {
        list.push_back(this);
        return;
    }
    const size_t participants = static_cast<size_t>(root->getThreadCount());
    // The first barrier after the latest source; none found for a source means a new level.
    bool hasSource = false;
    bool needsNewLevel = false;
    size_t latestBarrier = 0;
    for (VstProcessUnit* source : sources) {
        if (!source || !source->isEnabled())
            continue;
        auto at = std::find(list.begin(), list.end(), source);
        if (at == list.end())
            continue;
        auto barrier = std::find_if(at + 1, list.end(), [](VstProcessUnit* unit) {
            return unit->isTypeOf("VstMpBarrierProcess", false);
        });
        if (barrier == list.end()) {
            needsNewLevel = true;
            break;
        }
        size_t index = static_cast<size_t>(barrier - list.begin());
        if (!hasSource || index > latestBarrier)
            latestBarrier = index;
        hasSource = true;
    }
    if (needsNewLevel) {
        VstMpBarrierProcess* barrier = root->createBarrier(static_cast<int32_t>(participants));
        list.insert(list.end(), participants, barrier);
        list.push_back(this);
    } else if (hasSource) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(latestBarrier + participants), this);
    } else {
        list.insert(list.begin(), this);
    }
}

VstProcessRoot* VstProcessUnit::getRoot() const
{
    if (parent_ && parent_->isTypeOf("VstProcessRoot", false))
        return static_cast<VstProcessRoot*>(parent_);
    return nullptr;
}

bool VstProcessUnit::dependsOn(VstProcessUnit* unit)
{
    // Each unit is asked once, so a routing cycle upstream ends the walk.
    std::vector<VstProcessUnit*> visited;
    std::vector<VstProcessUnit*> pending{this};
    while (!pending.empty()) {
        VstProcessUnit* next = pending.back();
        pending.pop_back();
        if (next == unit)
            return true;
        if (contains(visited, next))
            continue;
        visited.push_back(next);
        for (int32_t i = 0; i < next->countSources(); ++i)
            if (VstProcessUnit* source = next->getSource(i))
                pending.push_back(source);
    }
    return false;
}

void VstProcessUnit::collectUpstream(std::vector<VstProcessUnit*>& list)
{
    if (contains(list, this))
        return;
    list.push_back(this);
    for (int32_t i = 0; i < countSources(); ++i) {
        if (VstProcessUnit* source = getSource(i))
            source->collectUpstream(list);
    }
}

void VstProcessUnit::collectDownstream(std::vector<VstProcessUnit*>& list)
{
    if (contains(list, this))
        return;
    list.push_back(this);
    for (int32_t i = 0; i < countTargets(); ++i) {
        if (VstProcessUnit* target = getTarget(i))
            target->collectDownstream(list);
    }
}

} // namespace vorn
