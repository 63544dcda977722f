// VstProcessRoot, and the engine's start-up and shut-down procedures "VstProcessRoot": the
// sample primitives are chosen before any audio is processed and released when the engine has
// gone.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/vstrecorder.h"

#include "velkor/pvelkormanager.h"

#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopexportbus.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocessor.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/intfloatconverter.h"
#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include "base/classfactory.h"
#include "base/fbarrier.h"
#include "base/fthread.h"
#include "base/onetimeprocedure.h"
#include "storage/fpowermanager.h"
#include "transport/tgtransport.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include <unistd.h>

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

VstProcessRoot* gProcessRoot = nullptr;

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

bool isBarrier(const VstProcessUnit* unit)
{
    return unit->isTypeOf("VstMpBarrierProcess", false);
}

// Puts the units of each level of the order (the runs between barrier groups) in the order they
// joined the root: units made one after the other have their buffers side by side, and a thread
// that runs a level's units, or its share of them, then reads forward through memory, where the
// processor's prefetch serves it. A unit that never joined the root (a bus's partial sum) takes
// the place of its first source, so that the share dealt to a thread in its level reads the
// buffers of the sources that thread was dealt in theirs.
void sortLevelsByJoining(std::vector<VstProcessUnit*>& order, const VstProcessNode& root)
{
    std::unordered_map<const VstProcessNode*, int32_t> joined;
    for (int32_t i = 0; i < root.countChildren(); ++i)
        joined.emplace(root.getChild(i), i);
    const auto rank = [&joined](VstProcessUnit* unit) {
        auto found = joined.find(unit);
        if (found == joined.end() && unit->countSources() > 0)
            found = joined.find(unit->getSource(0));
        return found == joined.end() ? INT32_MAX : found->second;
    };
    const auto earlier = [&rank](VstProcessUnit* a, VstProcessUnit* b) { return rank(a) < rank(b); };
    auto begin = order.begin();
    while (begin != order.end()) {
        const auto end = std::find_if(begin, order.end(), isBarrier);
        std::stable_sort(begin, end, earlier);
        begin = std::find_if_not(end, order.end(), isBarrier);
    }
}

bool startEngine()
{
    installOptAudioprimitives();
    installOptChannelSplitter();
    installOptAudioDSP();
    installIntFloatConverter();
    if (!gProcessRoot) {
        gProcessRoot = new VstProcessRoot();
        gProcessRoot->setName("processing root");
    }
    return true;
}

bool stopEngine()
{
    if (gProcessRoot) {
        gProcessRoot->release();
        gProcessRoot = nullptr;
    }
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

bool VstBlockSpreadChoice::fitsAlone(int32_t threads, int64_t budgetNs) const
{
    if (spreadNs_ == 0.0)
        return false;
    if (budgetNs < 0)
        return true;
    const double half = 0.5 * static_cast<double>(budgetNs);
    return std::max(spreadWorkNs_ * threads, spreadThreadsWorkNs_) <= half && expectedAloneNs() <= half;
}

double VstBlockSpreadChoice::expectedAloneNs() const
{
    if (aloneFromOneBlock_)
        return 0.0;
    return aloneWorkNs_ > 0.0 ? aloneNs_ * spreadThreadsWorkNs_ / aloneWorkNs_ : aloneNs_;
}

double VstBlockSpreadChoice::keptWayNs() const
{
    const uint32_t count = std::min(latestCount_, kProbeRun);
    double quickest = count < kProbeRun ? (alone_ ? aloneNs_ : spreadNs_) : latestNs_[0];
    for (uint32_t i = 0; i < count; ++i)
        quickest = std::min(quickest, latestNs_[i]);
    return quickest;
}

void VstBlockSpreadChoice::beginProbeBlock(uint32_t run)
{
    if (run == 1)
        probeBestNs_ = 0.0;
    inProbe_ = true;
    endsProbe_ = run == kProbeRun;
    if (endsProbe_)
        blocks_ = 0;
}

bool VstBlockSpreadChoice::nextRunsAlone(int32_t threads, int64_t budgetNs)
{
    budgetNs_ = budgetNs;
    inProbe_ = false;
    endsProbe_ = false;
    timed_ = true;
    if (spreadNs_ == 0.0) {
        beginProbeBlock(++blocks_);
        return false;
    }
    const bool aloneFits = fitsAlone(threads, budgetNs);
    if (aloneNs_ == 0.0)
        return aloneFits;
    if (++blocks_ <= interval_) {
        const bool alone = alone_ && aloneFits;
        timed_ = !alone || blocks_ % kAloneTimingStride == 0;
        return alone;
    }
    beginProbeBlock(blocks_ - interval_);
    return !alone_ && aloneFits;
}

void VstBlockSpreadChoice::record(bool alone, int64_t ns, int64_t wakeNs, int64_t workersNs)
{
    // At least 1, so that a block measured at 0 still counts as measured, and a kept work of 0
    // does not cap every later one at twice 0.
    const auto time = static_cast<double>(std::max<int64_t>(ns, 1));
    const auto work = static_cast<double>(std::max<int64_t>(ns - wakeNs, 1));
    const double threadsWork = work + static_cast<double>(std::max<int64_t>(workersNs, 0));
    double& kept = alone ? aloneNs_ : spreadNs_;
    const bool firstAlone = alone && !inProbe_ && aloneNs_ == 0.0;
    const auto move = [](double& value, double measured) {
        value = value == 0.0 ? measured : value + (std::min(measured, 2.0 * value) - value) / 4.0;
    };
    // The time that says whether blocks alone fit the budget: the block's own, not the kept one,
    // which a graph that suddenly grows heavier moves only a little at a time.
    double counted = time;
    if (inProbe_) {
        if (probeBestNs_ == 0.0 || time < probeBestNs_) {
            probeBestNs_ = time;
            probeBestWorkNs_ = work;
            probeBestThreadsWorkNs_ = threadsWork;
        }
        if (!endsProbe_)
            return;
        // The way's time is that of its quickest block now: the one kept may be from far back.
        // Its work goes with it: of a block whose driver thread lost its processor while it woke
        // the workers, the workers did the work meanwhile, and the driver's seems small, but
        // theirs, measured on their own threads, does not.
        kept = probeBestNs_;
        if (!alone) {
            spreadWorkNs_ = probeBestWorkNs_;
            spreadThreadsWorkNs_ = probeBestThreadsWorkNs_;
        }
        counted = probeBestNs_;
    } else {
        move(kept, time);
        if (alone == alone_)
            latestNs_[latestCount_++ % kProbeRun] = time;
        if (!alone) {
            move(spreadWorkNs_, work);
            move(spreadThreadsWorkNs_, threadsWork);
        }
    }
    if (alone) {
        aloneWorkNs_ = spreadThreadsWorkNs_;
        aloneFromOneBlock_ = firstAlone;
    }
    if (aloneNs_ == 0.0 || spreadNs_ == 0.0)
        return;
    const bool aloneBefore = alone_;
    if (alone)
        aloneOverHalf_ = budgetNs_ >= 0 && counted > 0.5 * static_cast<double>(budgetNs_);
    if (aloneOverHalf_)
        alone_ = false;
    else if ((alone_ ? spreadNs_ : aloneNs_) < kSwitchShare * keptWayNs())
        alone_ = !alone_;
    if (alone_ != aloneBefore)
        latestCount_ = 0;
    if (endsProbe_) {
        interval_ = alone_ == aloneBefore ? std::min(2 * interval_, kLongestInterval) : kShortestInterval;
    } else if (aloneBefore && aloneOverHalf_) {
        // The next probe measures the time alone again soon, if the graph has grown lighter.
        interval_ = kShortestInterval;
        blocks_ = 0;
    }
}

MetaClass VstProcessRoot::metaClass("VstProcessRoot", nullptr, nullptr, &VstProcessNode::metaClass);

struct VstProcessRoot::DriverPin
{
    pthread_t thread{};
    cpu_set_t earlier{};
    bool pinned = false;
    // The processor of the pin, chosen with the workers: reading the process's processors
    // asks the system for their count, which the driver thread does not.
    int32_t processor = 0;
};

VstProcessRoot::VstProcessRoot() : driverPin_(std::make_unique<DriverPin>()) {}

VstProcessRoot* VstProcessRoot::instance()
{
    return gProcessRoot;
}

constexpr int32_t kRing = VstRealtimeThread::kRingSize;
constexpr int32_t kMaxWorkers = 31;

VstProcessRoot::~VstProcessRoot()
{
    setPowerScheme(false);
    // No block enters from here on, and the release of the order's barriers, which leave the
    // root as children, restarts nothing: a restart would start the workers again on the root
    // that is going.
    stopAcknowledged_.store(true);
    stopped_.store(true);
    // A thread still inside a block, or a worker that has not ended, runs on in the order, its
    // gates and the workers' own state: nothing of them is freed before it has left, however
    // long past the limit that takes. One asleep at a barrier whose wake-up was lost would never
    // leave: every barrier is opened, the order's output no longer counts.
    if (!waitUntilOrderLeft(leaveLimitMs_)) {
        std::fprintf(stderr,
                     "Vorn: a processing thread has not left the order %d ms after the stop; its barriers are opened.\n",
                     leaveLimitMs_);
        openOrder();
        while (blocksInside_.load() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const auto& worker : workers_)
            worker->waitForEnd(-1);
    }
    releaseOrder();
    releaseWorkers();
}

VstRealtimeThread* VstProcessRoot::getWorker(int32_t index) const
{
    if (index < 0 || index >= countWorkers())
        return nullptr;
    return workers_[static_cast<size_t>(index)].get();
}

bool VstProcessRoot::setMultiprocessing(bool on)
{
    // The workers chosen, not those whose threads the last restart could have.
    if (on == isMultiprocessingChosen())
        return true;
    // The workers and the driver thread's processor go: no block may still be running on them.
    // A thread that stays inside keeps them, and the stop stays owed as a restart, which runs
    // the order again once the thread has left.
    if (!stopUntilOrderLeft(leaveLimitMs_)) {
        std::fprintf(stderr,
                     "Vorn: a processing thread has not left the order %d ms after the stop; multiprocessing stays "
                     "as it was.\n",
                     leaveLimitMs_);
        requestRestart();
        return false;
    }
    std::vector<int32_t> indices;
    if (on && canUseMultiprocessing())
        indices = listWorkerProcessors(kMaxWorkers, reserveProcessor_);
    createWorkers(indices);
    updateWorkerPriority();
    requestRestart();
    return true;
}

void VstProcessRoot::updateWorkerPriority()
{
    PVelkorManager* driver = PVelkorManager::instance();
    const bool timeCritical = driver && driver->getProcessLevel() > 0;
    for (const auto& worker : workers_)
        worker->requestPriority(timeCritical);
}

int32_t VstProcessRoot::getUsableProcessorCount() const
{
    return ProcessorInfo().processorCount - (reserveProcessor_ ? 1 : 0);
}

bool VstProcessRoot::setReserveProcessor(bool on)
{
    if (on == reserveProcessor_)
        return true;
    reserveProcessor_ = on;
    if (!multiprocessing_)
        return true;
    stopProcessing();
    // The order left, the workers are made again at once.
    const bool changed = setMultiprocessing(false) && setMultiprocessing(true);
    if (!changed)
        reserveProcessor_ = !on;
    requestRestart();
    return changed;
}

void VstProcessRoot::setPowerScheme(bool on)
{
    if (on == powerScheme_)
        return;
    powerScheme_ = on;
    if (FPowerManager* manager = FPowerManager::instance())
        manager->enableAudioPowerScheme(on);
}

void VstProcessRoot::createWorkers(const std::vector<int32_t>& processorIndices)
{
    if (!releaseWorkers())
        return;
    const size_t count = std::min(processorIndices.size(), static_cast<size_t>(kMaxWorkers));
    chosenWorkers_.assign(processorIndices.begin(), processorIndices.begin() + static_cast<std::ptrdiff_t>(count));
    makeWorkers(chosenWorkers_);
}

void VstProcessRoot::makeWorkers(const std::vector<int32_t>& processorIndices)
{
    if (!releaseWorkers())
        return;
    for (int32_t index : processorIndices) {
        if (countWorkers() == kMaxWorkers)
            break;
        String name;
        name.printf8("VST Realtime Slave %d", index);
        workers_.push_back(std::make_unique<VstRealtimeThread>(name.text8(), index));
    }
    multiprocessing_ = !workers_.empty();
    if (!multiprocessing_) {
        // Without workers the driver thread has no reason to stay on its processor.
        pinDriverThread_.store(false);
        unpinDriverThread_.store(true);
        return;
    }
    unpinDriverThread_.store(false);
    driverPin_->processor = getDriverProcessor();
    mainProcessor_ = new VstProcessor(0);
    std::vector<VstProcessor*> processors{mainProcessor_};
    for (const auto& worker : workers_)
        processors.push_back(worker->getProcessor());
    // A thread steals from the places nearest its own first, the one before it first of each
    // pair: the back of that run neighbours the thief's front, so the deal after the steals
    // moves only the boundary between the two, and the stolen units stay with their thief. A
    // steal from a far place moves every boundary between, and the units of each thread there.
    const auto n = static_cast<int32_t>(processors.size());
    for (int32_t place = 0; place < n; ++place) {
        std::vector<CmObject*> peers;
        for (int32_t distance = 1; distance < n; ++distance) {
            if (place - distance >= 0)
                peers.push_back(processors[static_cast<size_t>(place - distance)]);
            if (place + distance < n)
                peers.push_back(processors[static_cast<size_t>(place + distance)]);
        }
        processors[static_cast<size_t>(place)]->setPeers(peers);
    }
}

bool VstProcessRoot::releaseWorkers()
{
    if (!endWorkers(getNanosecondClock() + int64_t(leaveLimitMs_) * 1000 * 1000))
        return false;
    workers_.clear();
    if (mainProcessor_) {
        mainProcessor_->release();
        mainProcessor_ = nullptr;
    }
    multiprocessing_ = false;
    return true;
}

bool VstProcessRoot::endWorkers(int64_t end)
{
    if (workers_.empty())
        return true;
    for (const auto& worker : workers_)
        worker->requestEnd();
    for (ArrivalGate* gate : gatePointers_) {
        if (gate)
            gate->open();
    }
    bool ended = true;
    for (const auto& worker : workers_) {
        const auto left = static_cast<int32_t>(std::max<int64_t>(end - getNanosecondClock(), 0) / (1000 * 1000));
        ended = worker->waitForEnd(left) && ended;
    }
    return ended;
}

bool VstProcessRoot::enterBlock(bool driver)
{
    // Raised before the stop flags are read, and a stop sets its flag before it reads the count:
    // either this block sees the stop or the stop sees the block and waits for it to leave.
    blocksInside_.fetch_add(1);
    if (stopAcknowledged_.load() || stalled_.load() || (driver && offline_.load())) {
        blocksInside_.fetch_sub(1);
        return false;
    }
    return true;
}

bool VstProcessRoot::waitUntilOrderLeft(int32_t limitMs)
{
    // The blocks and the workers share the one limit: a caller waits at most that long in all.
    const int64_t end = getNanosecondClock() + int64_t(limitMs) * 1000 * 1000;
    bool left = true;
    while (blocksInside_.load() != 0) {
        if (getNanosecondClock() >= end) {
            left = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const bool ended = endWorkers(end);
    orderLeft_.store(left && ended);
    if (limitMs > 0 && !(left && ended))
        leaveLimitsRunOut_.fetch_add(1, std::memory_order_relaxed);
    return left && ended;
}

bool VstProcessRoot::completeStop(int32_t limitMs)
{
    if (orderLeft_.load())
        return true;
    if (!waitUntilOrderLeft(limitMs))
        return false;
    if (childrenStopOwed_) {
        childrenStopOwed_ = false;
        stop();
    }
    tellOrderLeft();
    return true;
}

void VstProcessRoot::waitForOrderLeft()
{
    if (completeStop(leaveLimitMs_))
        return;
    std::fprintf(stderr, "Vorn: a processing thread has not left the order %d ms after the stop; the change waits for it.\n",
                 leaveLimitMs_);
    while (!completeStop(leaveLimitMs_))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool VstProcessRoot::waitForOrderLeftWithinLimit(bool justStopped)
{
    if (completeStop(justStopped ? 0 : leaveLimitMs_))
        return true;
    std::fprintf(stderr, "Vorn: a processing thread has not left the order %d ms after the stop; processing stays stopped until it has.\n",
                 leaveLimitMs_);
    return false;
}

void VstProcessRoot::openOrder()
{
    for (VstMpBarrierProcess* barrier : barriers_)
        barrier->open();
    if (endBarrier_)
        endBarrier_->open();
    for (ArrivalGate* gate : gatePointers_) {
        if (gate)
            gate->open();
    }
}

void VstProcessRoot::releaseOrder()
{
    if (mainProcessor_)
        mainProcessor_->clear();
    for (const auto& worker : workers_) {
        worker->getProcessor()->clear();
        worker->setGates(nullptr, nullptr, 0);
    }
    releaseBarriers();
    if (endBarrier_) {
        endBarrier_->release();
        endBarrier_ = nullptr;
    }
    for (int32_t i = 0; i < kRing; ++i) {
        slotGates_[i].reset();
        gatePointers_[i] = nullptr;
    }
    singleOrder_.clear();
    aloneOrder_.clear();
    levelUnits_.clear();
}

void VstProcessRoot::thinBarriers(std::vector<VstProcessUnit*>& order)
{
    struct Group
    {
        size_t first = 0; // index of the group's first reference in order
        int32_t references = 0;
        int32_t unitsAfter = 0; // units of the level the group leads into
    };
    std::vector<Group> groups;
    int32_t unitsBefore = 0;
    std::vector<int32_t> levelBefore; // units of the level each group ends
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->isTypeOf("VstMpBarrierProcess", false)) {
            if (i == 0 || order[i - 1] != order[i]) {
                groups.push_back({i, 0, 0});
                levelBefore.push_back(unitsBefore);
                unitsBefore = 0;
            }
            ++groups.back().references;
        } else {
            ++unitsBefore;
            if (!groups.empty() && groups.back().first + static_cast<size_t>(groups.back().references) <= i)
                ++groups.back().unitsAfter;
        }
    }
    const int32_t processors = getThreadCount();
    // From the last group back, so that the indexes of the groups before stay valid.
    for (size_t g = groups.size(); g-- > 1;) {
        auto* barrier = static_cast<VstMpBarrierProcess*>(order[groups[g].first]);
        if (barrier == endBarrier_)
            continue;
        const int32_t ending = std::min(levelBefore[g], processors);
        const int32_t next = std::min(groups[g].unitsAfter, processors);
        const int32_t kept = std::min(groups[g].references, std::max(ending, next));
        const int32_t sleepers = std::max(next - ending, 0);
        if (kept < groups[g].references) {
            const auto from = order.begin() + static_cast<std::ptrdiff_t>(groups[g].first);
            order.erase(from + kept, from + groups[g].references);
            barrier->setParticipants(kept);
        }
        barrier->setEarlySleepers(std::min(sleepers, kept));
    }
}

void VstProcessRoot::partition(const std::vector<VstProcessUnit*>& order)
{
    struct Level
    {
        std::vector<VstProcessUnit*> units;
        VstMpBarrierProcess* barrier = nullptr;
        int32_t references = 0;
    };
    std::vector<Level> levels(1);
    for (VstProcessUnit* entry : order) {
        if (entry->isTypeOf("VstMpBarrierProcess", false)) {
            levels.back().barrier = static_cast<VstMpBarrierProcess*>(entry);
            ++levels.back().references;
        } else {
            if (levels.back().barrier)
                levels.emplace_back();
            levels.back().units.push_back(entry);
        }
    }
    std::vector<VstProcessor*> processors{mainProcessor_};
    for (const auto& worker : workers_)
        processors.push_back(worker->getProcessor());
    const size_t n = processors.size();
    for (size_t place = 0; place < n; ++place) {
        processors[place]->setupLevels(static_cast<int32_t>(levels.size()));
        processors[place]->setArrivalPlace(static_cast<int32_t>(place));
    }
    levelUnits_.clear();
    stolenWhenDealt_ = 0;
    for (VstProcessor* processor : processors)
        stolenWhenDealt_ += processor->countStolen();
    for (size_t l = 0; l < levels.size(); ++l) {
        Level& level = levels[l];
        auto index = static_cast<int32_t>(l);
        auto count = static_cast<int32_t>(level.units.size());
        for (VstProcessor* processor : processors)
            processor->allocateStack(index, count);
        // Each processor gets the share dealing in turn would give it, the first ones one more
        // where the level does not divide evenly, but as one run of neighbouring units: units
        // made one after the other have their buffers side by side, and a thread that works
        // through a run of them does not reach into the lines its peers are writing.
        levelUnits_.push_back(level.units);
        const size_t base = level.units.size() / n;
        const size_t extra = level.units.size() % n;
        size_t next = 0;
        for (size_t place = 0; place < n; ++place) {
            for (size_t k = 0; k < base + (place < extra ? 1 : 0); ++k)
                processors[place]->pushUnit(index, level.units[next++]);
        }
        if (level.barrier) {
            level.barrier->setThreshold(count);
            level.barrier->makeClones(kRing - 1);
            for (int32_t r = 0; r < level.references; ++r)
                processors[static_cast<size_t>(r) % n]->setGridColumn(index, level.barrier);
        }
    }
}

void VstProcessRoot::regroupAfterSteals()
{
    int64_t stolen = mainProcessor_->countStolen();
    for (const auto& worker : workers_)
        stolen += worker->getProcessor()->countStolen();
    if (stolen == stolenWhenDealt_)
        return;
    // A worker still in the slot before runs its units and steals: the deal waits for a block
    // that finds every worker at the gate.
    const int32_t slot = ringSlot_.load(std::memory_order_relaxed);
    for (const auto& worker : workers_) {
        if (worker->getSlot() != slot)
            return;
    }
    stolenWhenDealt_ = stolen;
    for (size_t l = 0; l < levelUnits_.size(); ++l) {
        const auto level = static_cast<int32_t>(l);
        const std::vector<VstProcessUnit*>& units = levelUnits_[l];
        // Steals keep every unit in exactly one stack; a level whose stacks say otherwise is
        // left as it is rather than dealt with units missing or twice.
        int32_t held = mainProcessor_->countUnits(level);
        for (const auto& worker : workers_)
            held += worker->getProcessor()->countUnits(level);
        if (held != static_cast<int32_t>(units.size()))
            continue;
        int32_t next = 0;
        const auto deal = [&](VstProcessor* processor) {
            const int32_t count = processor->countUnits(level);
            processor->replaceUnits(level, units.data() + next, count);
            next += count;
        };
        deal(mainProcessor_);
        for (const auto& worker : workers_)
            deal(worker->getProcessor());
    }
}

bool VstProcessRoot::dispatch(int64_t* openedAt)
{
    const int32_t slot = ringSlot_.load(std::memory_order_relaxed);
    const int32_t next = (slot + 1) % kRing;
    for (size_t w = 0; w < workers_.size(); ++w) {
        if (ringWatch_.fills(w, next, [this, w] { return workers_[w]->getSlot(); })) {
            stalled_.store(true);
            stalls_.fetch_add(1, std::memory_order_relaxed);
            if (IVstBlockHook* hook = getBlockHook())
                hook->onProcessingStalled();
            return false;
        }
    }
    slotPositions_[slot] = position_.load();
    // The slot's one unit of work opens it for the workers; the driver thread goes on at once.
    gatePointers_[slot]->leave(0, 1);
    if (openedAt)
        *openedAt = getNanosecondClock();
    // Offline nothing is lost by waiting long, but a worker that does not come back must not
    // hold the rendering thread for ever.
    const bool ran = mainProcessor_->runSlot(slot, position_.load(), offline_.load() ? leaveLimitMs_ : -1);
    ringSlot_.store(next, std::memory_order_relaxed);
    return ran;
}

void VstProcessRoot::pinCallingThread()
{
    DriverPin& pin = *driverPin_;
    const pthread_t self = pthread_self();
    if (!pin.pinned || !pthread_equal(pin.thread, self)) {
        pin.pinned = pthread_getaffinity_np(self, sizeof pin.earlier, &pin.earlier) == 0;
        pin.thread = self;
    }
    FThread::setCallingThreadAffinity(pin.processor);
}

int32_t VstProcessRoot::getDriverProcessor(const ProcessorInfo& processors)
{
    return processors.available.empty() ? 0 : processors.available.front();
}

std::vector<int32_t> VstProcessRoot::listWorkerProcessors(int32_t most, bool reserve, const ProcessorInfo& processors)
{
    // From the process's set rather than 0 to the online count: with processors offline, those
    // the process may use go on above it.
    std::vector<int32_t> indices;
    if (!processors.available.empty())
        indices.assign(processors.available.begin() + 1, processors.available.end());
    // The machine's last processor may lie outside the process's set, which would keep none of
    // the process's own free.
    if (reserve && !indices.empty())
        indices.pop_back();
    if (static_cast<int32_t>(indices.size()) > most)
        indices.resize(static_cast<size_t>(std::max(most, 0)));
    return indices;
}

void VstProcessRoot::unpinCallingThread()
{
    DriverPin& pin = *driverPin_;
    // Another thread's processors are left alone: the pinned thread puts its own back, since it
    // may have ended, and its handle with it.
    if (pin.pinned && !pthread_equal(pin.thread, pthread_self()))
        return;
    if (pin.pinned)
        pthread_setaffinity_np(pin.thread, sizeof pin.earlier, &pin.earlier);
    pin.pinned = false;
    unpinDriverThread_.store(false, std::memory_order_relaxed);
}

int32_t VstProcessRoot::computeRampFrames(int32_t blockFrames, double sampleRate)
{
    auto fiveMs = static_cast<int32_t>(sampleRate * 0.005);
    return std::min(blockFrames, fiveMs) / 4 * 4;
}

int32_t VstProcessRoot::computeSlotSpinMicroseconds(int32_t blockFrames, double sampleRate)
{
    const int32_t barrierSpin = SpinningBarrierBase::getSpinLimit();
    if (blockFrames <= 0 || sampleRate <= 0.0)
        return barrierSpin;
    const double eighthPeriod = 1e6 / 8.0 * blockFrames / sampleRate;
    const auto spin = static_cast<int32_t>(std::min<double>(eighthPeriod, kLongestSlotSpinUs));
    return std::max(barrierSpin, spin);
}

void VstProcessRoot::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    blockInverse_ = blockFrames > 0 ? 1.0 / blockFrames : 0.0;
    timerBlockFrames_.store(blockFrames, std::memory_order_relaxed);
    VstProcessNode::setBlockSize(blockFrames, rampFrames);
}

void VstProcessRoot::addChild(VstProcessNode* child)
{
    if (!child || hasChild(child))
        return;
    VstScopedRootStop change(this, VstScopedRootStop::Wait::kUntilLeft);
    VstProcessNode::addChild(child);
}

void VstProcessRoot::removeChild(VstProcessNode* child)
{
    if (!hasChild(child))
        return;
    // The order holds the unit without a reference: it goes with the next restart only.
    VstScopedRootStop change(this, VstScopedRootStop::Wait::kUntilLeft);
    VstProcessNode::removeChild(child);
}

void VstProcessRoot::setSampleRate(double rate)
{
    VstProcessNode::setSampleRate(rate);
    VstProcessTimer::getInstance()->setSampleRate(rate);
}

int32_t VstProcessRoot::processBuffer(int64_t systemTimeNs, int64_t driverSamplePosition)
{
    driverBuffers_.fetch_add(1, std::memory_order_relaxed);
    if (!offline_.load())
        VstProcessTimer::getInstance()->advance(systemTimeNs, driverSamplePosition,
                                                timerBlockFrames_.load(std::memory_order_relaxed));
    if (!enterBlock(true))
        return 0;
    VstEngineLoadMeter& meter = VstEngineLoadMeter::instance();
    const int64_t start = meter.beginBlock();
    if (IVstBlockHook* hook = getBlockHook())
        hook->onProcessBlock(blockFrames_);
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
    const int64_t end = meter.endBlock(blockFrames_, sampleRate_);
    VstRootPerformanceAnalyser& analyser = VstRootPerformanceAnalyser::instance();
    if (analyser.isArmed())
        analyser.addMeasurement(start, end);
    leaveBlock();
    return 0;
}

bool VstProcessRoot::process()
{
    // Held before the block counts as in process, so that no one asking meanwhile gets the last
    // block's clock.
    const VstProcessContext::BlockClock clock = readLiveClock();
    context_.holdBlockClock(clock);
    inProcess_.store(true);
    const int64_t blockStart = clock.projectPosition(false);
    const int64_t blockRun = clock.timer.runCount;
    context_.update(sampleRate_, getSampleRateInverse(), clock.isRunning(), VstProcessTimer::nowNs(), blockStart);
    bool ran = true;
    if (multiprocessing_ && gatePointers_[0]) {
        if (pinDriverThread_.load(std::memory_order_relaxed)) {
            pinDriverThread_.store(false, std::memory_order_relaxed);
            pinCallingThread();
        }
        regroupAfterSteals();
        const bool alone = runsAlone();
        // Only the measured choice uses the times, and it asks for the blocks it wants timed.
        const bool timed = blockSpread_ == BlockSpread::kMeasured && spreadChoice_.timesChosenBlock();
        const int64_t begin = timed ? getNanosecondClock() : 0;
        int64_t opened = begin;
        if (alone) {
            runInOrder(aloneOrder_, prefetchInOrder_);
            // Only the thread that runs the blocks writes the count: no locked addition.
            blocksAlone_.store(blocksAlone_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        } else {
            ran = dispatch(timed ? &opened : nullptr);
        }
        if (ran && timed)
            spreadChoice_.record(alone, getNanosecondClock() - begin, opened - begin, alone ? 0 : sumWorkersBusyNs());
    } else {
        if (unpinDriverThread_.load(std::memory_order_relaxed))
            unpinCallingThread();
        runInOrder(singleOrder_, prefetchInOrder_);
    }
    inProcess_.store(false);
    position_.fetch_add(blockFrames_);
    // A block the full ring turned away did not run: the blocks stay behind the clock.
    if (ran) {
        processedSeq_.fetch_add(1);
        processedRun_.store(blockRun);
        processedUpTo_.store(blockStart + blockFrames_);
        processedSeq_.fetch_add(1);
    }
    return ran;
}

int64_t VstProcessRoot::sumWorkersBusyNs() const
{
    // The block's position moves on only after the block: it is still the slot's.
    const int64_t position = position_.load(std::memory_order_relaxed);
    int64_t sum = 0;
    for (const auto& worker : workers_)
        sum += worker->getProcessor()->getSlotBusyNs(position);
    return sum;
}

bool VstProcessRoot::runsAlone()
{
    switch (blockSpread_) {
    case BlockSpread::kAlways:
        return false;
    case BlockSpread::kNever:
        return true;
    case BlockSpread::kMeasured:
        break;
    }
    // Offline no buffer's deadline bounds a block.
    const int64_t budgetNs = offline_.load() ? -1 : static_cast<int64_t>(blockFrames_ * getSampleRateInverse() * 1e9);
    return spreadChoice_.nextRunsAlone(getThreadCount(), budgetNs);
}

void VstProcessRoot::runInOrder(const std::vector<VstProcessUnit*>& order, bool prefetching)
{
    // Each unit's memory is asked for while the unit before it runs, and its list of that
    // memory one unit earlier still.
    // The order's start in a local: a unit's block may store anywhere, so the vector's would be
    // loaded again after every unit.
    VstProcessUnit* const* units = order.data();
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        if (prefetching && i + 2 < count)
            units[i + 2]->prefetchHotList();
        if (prefetching && i + 1 < count)
            units[i + 1]->prefetchHotMemory();
        VstProcessUnit* unit = units[i];
        unit->setThreadIndex(0, prefetching);
        unit->process();
    }
}

void VstProcessRoot::choosePrefetching()
{
    constexpr long kAssumedCacheBytes = 512 * 1024;
    const long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const auto cacheBytes = static_cast<size_t>(reported > 0 ? reported : kAssumedCacheBytes);
    const std::vector<VstProcessUnit*>& order = multiprocessing_ ? aloneOrder_ : singleOrder_;
    size_t hotBytes = 0;
    for (const VstProcessUnit* unit : order)
        hotBytes += static_cast<size_t>(unit->countHotLines()) * VstProcessUnit::kHotLineBytes;
    prefetchInOrder_ = hotBytes > cacheBytes;
    const bool shareExceeds = hotBytes / static_cast<size_t>(getThreadCount()) > cacheBytes;
    if (mainProcessor_)
        mainProcessor_->setPrefetching(shareExceeds);
    for (const auto& worker : workers_)
        worker->getProcessor()->setPrefetching(shareExceeds);
}

VstProcessContext::BlockClock VstProcessRoot::readLiveClock() const
{
    VstProcessContext::BlockClock clock;
    clock.offline = offline_.load();
    clock.offlinePosition = offlinePosition_;
    clock.timer = VstProcessTimer::getInstance()->readState();
    return clock;
}

VstProcessContext::BlockClock VstProcessRoot::readClock() const
{
    return inProcess_.load() ? context_.getBlockClock() : readLiveClock();
}

int64_t VstProcessRoot::getProjectSamplePosition(bool timerPosition) const
{
    return readClock().projectPosition(timerPosition);
}

bool VstProcessRoot::isClockRunning() const
{
    return readClock().isRunning();
}

bool VstProcessRoot::lagsTimer() const
{
    VstProcessTimer::Run run{};
    if (offline_.load() || !VstProcessTimer::getInstance()->readRun(run))
        return false;
    // The clock first: while it runs, a block that ran ends at or past where the clock was when
    // it started, and both only grow, so a later read of the blocks' end is never behind it.
    const int64_t published = processedSeq_.load();
    if ((published & 1) != 0)
        return false; // A block is ending as this reads: taken as in step, the next read sees it.
    const int64_t blockRun = processedRun_.load();
    const int64_t upTo = processedUpTo_.load();
    if (processedSeq_.load() != published)
        return false;
    // A block of a later run than the one read (a locate between the two reads) is in step with
    // it. Blocks of an earlier run say nothing of this one, which lags once its clock has gone a
    // block past its start with no block of its own.
    if (blockRun > run.count)
        return false;
    if (blockRun != run.count)
        return run.position - run.start >= timerBlockFrames_.load(std::memory_order_relaxed);
    return upTo < run.position;
}

void VstProcessRoot::stopProcessing()
{
    // The restart starts the engine position again from 0, and a take is cut out of its record
    // input's ring by engine position: the running takes end first, while the engine still
    // runs, kept whole with what was recorded; those with a stop time too. A stop nested in a
    // standing one ends the takes punched in meanwhile: the change it is made for may free the
    // ring the preload thread reads them from.
    if (VSTRecorder* recorder = VSTRecorder::instance(); recorder && !offline_.load() && recorder->hasTakes())
        recorder->endTakesForEngineStop();
    if (stopNesting_ > 0) {
        ++stopNesting_;
        return;
    }
    constexpr int64_t kAcknowledgeLimitNs = 5000LL * 1000 * 1000;
    if (driverProcessing_.load() && !offline_.load() && !stalled_.load()) {
        stopRequested_.store(true);
        const int64_t begin = getNanosecondClock();
        // A driver that stopped calling back never answers: once it made no call for eight
        // buffers (at least 250 ms), it is treated as stopped without waiting out the limit.
        // Stopped early, a driver only misses the fade-out: a block it starts later sees the
        // acknowledgement and runs nothing.
        const double blockNs = sampleRate_ > 0.0 ? 1e9 * blockFrames_ / sampleRate_ : 0.0;
        const int64_t quietLimitNs = std::max<int64_t>(250LL * 1000 * 1000, static_cast<int64_t>(8 * blockNs));
        int64_t buffers = driverBuffers_.load(std::memory_order_relaxed);
        int64_t lastCall = begin;
        while (!stopAcknowledged_.load()) {
            const int64_t now = getNanosecondClock();
            if (now - begin > kAcknowledgeLimitNs) {
                acknowledgeLimitsRunOut_.fetch_add(1, std::memory_order_relaxed);
                break;
            }
            if (const int64_t seen = driverBuffers_.load(std::memory_order_relaxed); seen != buffers) {
                buffers = seen;
                lastCall = now;
            } else if (now - lastCall > quietLimitNs) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    stopAcknowledged_.store(true);
    stopRequested_.store(false);
    // A stop the driver did not fade out (it was not processing, or did not answer in time)
    // still fades in on the restart.
    fadeInPending_.store(true);
    // A child stopped while a thread is still inside it would change what that thread runs.
    if (waitUntilOrderLeft(leaveLimitMs_))
        stop();
    else
        childrenStopOwed_ = true;
    ++stopNesting_;
    stopped_.store(true);
    tellOrderLeft();
}

void VstProcessRoot::tellOrderLeft()
{
    if (VSTRecorder* recorder = VSTRecorder::instance(); recorder && orderLeft_.load())
        recorder->orderLeft(this);
}

bool VstProcessRoot::hasSeveralProcessors()
{
    return ProcessorInfo().processorCount > 1;
}

bool VstProcessRoot::closeGraph()
{
    if (graphClosed_ > 0) {
        ++graphClosed_;
        return true;
    }
    // The children are suspended and the buffers made anew under no block. A thread still
    // inside the order past the leave limit (a unit that does not return) leaves the graph
    // open, as a deactivation does: waiting for it would hang the calling thread for good, and
    // suspending would change what it runs. The stop stays and the reopening is owed: the driver
    // may already have replaced its buffers or its rate, so nothing restarts the old graph; a
    // later close, once the thread has left, takes over that stop. A stop made here has just
    // looked; one that nests in an earlier stop, or an owed close, looks again within the bounds.
    if (!reopenOwed_) {
        if (!stopUntilOrderLeft(leaveLimitMs_))
            return giveUpClose();
    } else if (!completeStop(leaveLimitMs_)) {
        return giveUpClose();
    }
    reopenOwed_ = false;
    ++graphClosed_;
    // An export cannot run on across the reopening: the export busses make their rings anew
    // for the new rate and block under the export thread, and the blocks would no longer
    // match the files. With processing stopped the thread ends first and the run fails; its
    // files are discarded.
    if (TGTransport* transport = TGTransport::instance(); transport && transport->isExporting())
        VstExportThread::failExport();
    VstProcessNode::suspend();
    return true;
}

bool VstProcessRoot::stopUntilOrderLeft(int32_t limitMs)
{
    const bool stopsHere = stopNesting_ == 0;
    stopProcessing();
    return stopsHere ? hasLeftOrder() : completeStop(limitMs);
}

bool VstProcessRoot::giveUpClose()
{
    std::fprintf(stderr, "Vorn: a processing thread has not left the order %d ms after the stop; the graph stays open.\n",
                 leaveLimitMs_);
    reopenOwed_ = true;
    return false;
}

bool VstProcessRoot::reopenGraph()
{
    if (graphClosed_ == 0 || --graphClosed_ > 0)
        return true;
    PVelkorManager* driver = PVelkorManager::instance();
    const double rate = driver ? driver->getSampleRate() : 44100.0;
    const int32_t frames = driver ? driver->getBlockSize() : 64;
    setSampleRate(rate);
    setBlockSize(frames, computeRampFrames(frames, rate));
    // The units prepare their buffers again with the restart: the pools' blocks are of the old
    // size, and the device busses still point at the ports' buffers the driver has replaced.
    VstProcessNode::resume();
    if (!allocateSharedBuffers(frames))
        return false;
    resumeProcessing();
    return true;
}

void VstProcessRoot::processPendingRestarts()
{
    runPendingRestarts(leaveLimitMs_);
}

void VstProcessRoot::resumeProcessingWithoutWait()
{
    requestRestart();
    runPendingRestarts(0);
}

bool VstProcessRoot::resetWhenOrderLeft()
{
    // The order left by the last stop says nothing of a running root's blocks, which run the
    // units now.
    if (stopNesting_ == 0)
        return false;
    if (!pollOrderLeft()) {
        resetOwed_ = true;
        return false;
    }
    resetOwed_ = false;
    reset();
    return true;
}

void VstProcessRoot::runPendingRestarts(int32_t waitMs)
{
    int32_t pending = pendingRestarts_.load();
    for (int32_t i = 0; i < pending; ++i)
        restart(waitMs);
    pendingRestarts_.fetch_sub(pending);
}

void VstProcessRoot::restart(int32_t waitMs)
{
    if (stopNesting_ != 1) {
        stopNesting_ = std::max(stopNesting_ - 1, 0);
        return;
    }
    // The order a thread may still be inside stays, and processing with it stopped; the restart
    // stays owed, so that the next round of restarts (a stalled engine's among them) tries again.
    // The stop completes only now: what waited for it is done before the order starts. A graph
    // whose reopening is owed does not run on buffers and a rate the driver may have replaced.
    if (reopenOwed_ || !completeStop(waitMs)) {
        restartOwed_ = !reopenOwed_;
        requestRestart();
        return;
    }
    restartOwed_ = false;
    if (realTimeOwed_) {
        realTimeOwed_ = false;
        applyOfflineMode(false);
    }
    // The units start from their initial state, not from what the last block of a thread the
    // stop found inside left in them.
    if (resetOwed_) {
        resetOwed_ = false;
        reset();
    }
    releaseOrder();
    std::vector<VstProcessUnit*> topUnits;
    for (int32_t i = 0; i < countChildren(); ++i) {
        VstProcessNode* child = getChild(i);
        if (child->isTypeOf("VstProcessUnit") && static_cast<VstProcessUnit*>(child)->countTargets() == 0)
            topUnits.push_back(static_cast<VstProcessUnit*>(child));
    }
    if (graphChanged_)
        runLatencyPass(topUnits);
    // Workers whose threads the system refused at an earlier restart are tried again.
    if (countWorkers() != static_cast<int32_t>(chosenWorkers_.size()))
        makeWorkers(chosenWorkers_);
    buildOrder(topUnits);
    // A worker whose thread the system refused would leave its share of every slot undone and
    // hold the driver thread at the barriers: the order is built again for the workers that
    // started, down to the driver thread alone.
    std::vector<int32_t> started;
    while (!startWorkers(started)) {
        if (!endWorkers(getNanosecondClock() + int64_t(leaveLimitMs_) * 1000 * 1000)) {
            std::fprintf(stderr,
                         "Vorn: a real-time worker has not ended %d ms after its order was given up; processing "
                         "stays stopped.\n",
                         leaveLimitMs_);
            orderLeft_.store(false);
            restartOwed_ = true;
            requestRestart();
            return;
        }
        releaseOrder();
        makeWorkers(started);
        buildOrder(topUnits);
    }
    stopped_.store(false);
    ++restarts_;
    start();
    choosePrefetching();
    position_.store(0);
    ringSlot_.store(0, std::memory_order_relaxed);
    // The first blocks map through slices of the position they start at, whether or not the
    // disk preloader has come round yet. Without a sample rate no position can be told in
    // seconds: the slices of the project's start stand in, rather than a wait for slices that
    // nothing would bring.
    const double firstSeconds = sampleRate_ > 0.0 ? double(getProjectSamplePosition(true)) / sampleRate_ : 0.0;
    context_.refreshAndWait(firstSeconds, kSliceWaitMs);
    --stopNesting_;
    stopRequested_.store(false);
    stopAcknowledged_.store(false);
    stalled_.store(false);
}

void VstProcessRoot::buildOrder(const std::vector<VstProcessUnit*>& topUnits)
{
    std::vector<VstProcessUnit*> main;
    std::vector<VstProcessUnit*> secondary;
    for (VstProcessUnit* unit : topUnits)
        unit->collectProcessOrder(main, secondary);
    if (multiprocessing_) {
        const int32_t participants = getThreadCount();
        const int32_t slotSpin = computeSlotSpinMicroseconds(blockFrames_, sampleRate_);
        ringWatch_.reset(workers_.size());
        for (int32_t i = 0; i < kRing; ++i) {
            // A worker spins briefly before it sleeps (see computeSlotSpinMicroseconds). A stop
            // ends and joins the workers before the gates go, so none is left inside one.
            slotGates_[i] = std::make_unique<ArrivalGate>(participants, 0);
            slotGates_[i]->setThreshold(1);
            slotGates_[i]->setSpinLimit(slotSpin);
            gatePointers_[i] = slotGates_[i].get();
        }
        for (size_t w = 0; w < workers_.size(); ++w)
            workers_[w]->setGates(gatePointers_, slotPositions_, static_cast<int32_t>(w) + 1);
        pinDriverThread_.store(true);
        sortLevelsByJoining(main, *this);
        for (VstProcessUnit* unit : main) {
            if (!isBarrier(unit))
                aloneOrder_.push_back(unit);
        }
        spreadChoice_.reset();
        endBarrier_ = new VstMpBarrierProcess("realtime end barrier", participants);
        VstProcessNode::addChild(endBarrier_);
        if (!main.empty())
            main.insert(main.end(), static_cast<size_t>(participants), endBarrier_);
        thinBarriers(main);
        partition(main);
    } else {
        singleOrder_ = secondary;
        singleOrder_.insert(singleOrder_.end(), main.begin(), main.end());
    }
    ++orderBuilds_;
    for (VstProcessUnit* unit : multiprocessing_ ? aloneOrder_ : singleOrder_)
        unit->setOrderBuild(orderBuilds_);
}

bool VstProcessRoot::startWorkers(std::vector<int32_t>& started)
{
    started.clear();
    std::vector<bool> running;
    for (const auto& worker : workers_) {
        worker->reset();
        running.push_back(worker->start());
        if (running.back())
            started.push_back(worker->getProcessorIndex());
    }
    constexpr int64_t kWorkerStartLimitNs = 2000LL * 1000 * 1000;
    int64_t begin = getNanosecondClock();
    for (size_t w = 0; w < workers_.size(); ++w) {
        while (running[w] && !workers_[w]->isRunning() && getNanosecondClock() - begin < kWorkerStartLimitNs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return started.size() == workers_.size();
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

bool VstProcessRoot::setOfflineMode(bool on, OrderWait wait)
{
    realTimeOwed_ = false;
    if (on == offline_.load())
        return true;
    // The plug-ins are set up again for the mode only once no block runs them and they have
    // stopped processing. A thread that stays inside keeps the mode as it is, and the stop stays
    // owed as a restart, which runs the order again once the thread has left. A way back to real
    // time that gave up is owed too: the restart takes it, or the driver's blocks stay turned away.
    if (!stopUntilOrderLeft(wait == OrderWait::kOneLook ? 0 : leaveLimitMs_)) {
        std::fprintf(stderr,
                     "Vorn: a processing thread has not left the order %d ms after the stop; the offline mode stays "
                     "as it was.\n",
                     leaveLimitMs_);
        realTimeOwed_ = !on;
        requestRestart();
        return false;
    }
    applyOfflineMode(on);
    requestRestart();
    return true;
}

void VstProcessRoot::applyOfflineMode(bool on)
{
    if (VSTRecorder* recorder = VSTRecorder::instance())
        recorder->setOfflineRendering(on);
    offline_.store(on);
    setProcessMode(on ? kVstProcessOffline : kVstProcessRealtime);
}

bool VstProcessRoot::processOffline()
{
    if (!enterBlock(false))
        return false;
    int32_t frames = blockFrames_ > 0 ? blockFrames_ : 1024;
    // Offline nothing waits for the disk in real time: the streamed buffers are loaded for the
    // block here, before it runs.
    if (VSTRecorder* recorder = VSTRecorder::instance())
        recorder->preload(offlinePosition_);
    bool rendered = process();
    // The workers finish the block before the position moves on: an offline block is never
    // skipped for a worker that lags, nor processed at a later block's position.
    if (rendered && multiprocessing_ && gatePointers_[0]) {
        const int64_t end = getNanosecondClock() + int64_t(leaveLimitMs_) * 1000 * 1000;
        for (size_t w = 0; w < workers_.size() && rendered; ++w) {
            while (workers_[w]->getSlot() != ringSlot_.load(std::memory_order_relaxed)) {
                if (getNanosecondClock() > end) {
                    rendered = false;
                    break;
                }
                std::this_thread::yield();
            }
        }
    }
    // A block that a worker did not finish in time is not reported as rendered, and no further
    // block runs on an order whose barriers a thread gave up on: processing stays stalled until
    // a stop and restart build the order again.
    if (!rendered)
        stalled_.store(true);
    else
        offlinePosition_ += frames;
    leaveBlock();
    return rendered;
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
    VstProcessNode::addChild(barrier);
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


} // namespace vorn
