// VstOpBus and VstOpChildBus: sources and their snapshot, summing per block, child busses, UIDs
// and the stored set-up.
#include "vstprocessor/vstopbus.h"

#include "devices/pdevicenode.h"

#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fstream.h"
#include "collect/fattributes.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vorn {

namespace {

constexpr int32_t kUidCategory = 1000000;

// From 1: a bus value reads the identifier 0 as "No Bus", so no bus may have it.
std::atomic<int32_t> gBusUidCounter{1};
// A bus value's mark of a route refused as a feedback loop: no bus may have it either.
constexpr int32_t kRefusedRouteUid = 10000;

int32_t nextBusUid()
{
    int32_t uid = gBusUidCounter.fetch_add(1);
    while (uid == kRefusedRouteUid)
        uid = gBusUidCounter.fetch_add(1);
    return uid;
}

FUnknown* createBus()
{
    return new VstOpBus();
}

FUnknown* createChildBusObject()
{
    return new VstOpChildBus();
}

} // namespace

MetaClass VstOpBus::metaClass("VstOpBus", &createBus, nullptr, &VstOperator::metaClass);
MetaClass VstOpChildBus::metaClass("VstOpChildBus", &createChildBusObject, nullptr, &VstOpBus::metaClass);

VstOpBus::VstOpBus(const char* name, int32_t busType) : busType_(busType), busUid_(nextBusUid())
{
    setName(name);
    allocateMixTables();
}

VstOpBus::VstOpBus(const VstOpBus& other)
    : VstOperator(other), busType_(other.busType_), sources_(other.sources_), delayValue_(other.delayValue_),
      busUid_(other.busUid_), tag_(other.tag_), flags_(other.flags_), sumsInGroups_(other.sumsInGroups_)
{
    children_.clear();
    rebuildSourceTable();
}

VstOpBus::~VstOpBus()
{
    removeAllChildBusses();
    releaseMixTables();
    // A patcher that outlived its bus would read a destroyed bus at its next change.
    for (VstOperator* source : sources_) {
        if (source && source->isTypeOf("VstOpOutputPatcher"))
            static_cast<VstOpOutputPatcher*>(source)->forgetDestination(this);
    }
    sources_.clear();
}

int32_t VstOpBus::getUidCounter()
{
    return gBusUidCounter.load();
}

void VstOpBus::setUidCounter(int32_t value)
{
    gBusUidCounter.store(value);
}

void VstOpBus::noteRestoredUid(int32_t uid)
{
    int32_t remainder = uid % kUidCategory;
    if (remainder < 0)
        remainder = -remainder;
    if (remainder >= gBusUidCounter.load())
        gBusUidCounter.store(remainder + 1);
}

void VstOpBus::takeRestoredUid(int32_t uid)
{
    noteRestoredUid(uid);
    // A project written before new busses passed over the refused-route mark may give a bus that
    // id, which every route to it would read as refused: it takes a fresh one. The mixer routes
    // to the bus by the bus itself, never by the id it was stored with.
    busUid_ = uid == kRefusedRouteUid ? nextBusUid() : uid;
}

int64_t VstOpBus::currentStamp() const
{
    return root_ ? root_->getPosition() : 0;
}

bool VstOpBus::collectSources(SourceGroup& group, int64_t stamp)
{
    const int32_t channels = std::min(getOutputChannels(), static_cast<int32_t>(group.counts.size()));
    // The tables in locals: the stores into the lists could alias the bus's members, which the
    // loop would then read again for every source.
    VstOpOutputPatcher** ready = group.ready.data();
    int32_t taken = 0;
    // Each source's hand-over line, its tables and its samples are loads that wait for the one
    // before: the lines of the sources ahead are asked for early, the hand-over of a source
    // before its tables, so that the misses of many sources are under way at once.
    constexpr size_t kAhead = 8;
    VstOpOutputPatcher* const* table = sourceTable_.data() + group.first;
    const auto count = static_cast<size_t>(group.count);
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count && table[i + 2 * kAhead])
            table[i + 2 * kAhead]->prefetchHandOver();
        if (i + kAhead < count && table[i + kAhead])
            table[i + kAhead]->prefetchFoundTables();
        VstOpOutputPatcher* source = table[i];
        if (source && source->isReadyForStamp(stamp))
            ready[taken++] = source;
    }
    group.readyCount = taken;
    // Channel by channel over the sources found, whose hand-over lines are in the cache now: the
    // channel's list and count stay in registers, where a count kept in the table for every
    // channel at once made each source's store wait for the one before.
    if (channels == 2)
        return listStereo(group);
    bool result = false;
    for (int32_t k = 0; k < channels; ++k) {
        float** list = group.lists[static_cast<size_t>(k)].data();
        int32_t listed = 0;
        for (int32_t i = 0; i < taken; ++i) {
            const VstOpOutputPatcher* source = ready[i];
            float* const* buffers = source->getFoundOutputs();
            const uint8_t* activity = source->getFoundActivity();
            if (buffers && activity && k < source->getFoundChannels() && activity[k])
                list[listed++] = buffers[k];
        }
        group.counts[static_cast<size_t>(k)] = listed;
        result = result || listed > 0;
    }
    return result;
}

bool VstOpBus::listStereo(SourceGroup& group)
{
    // Both sides in one pass: each source's tables are read once, and the two counts stay in
    // registers.
    float** left = group.lists[0].data();
    float** right = group.lists[1].data();
    VstOpOutputPatcher* const* ready = group.ready.data();
    const int32_t taken = group.readyCount;
    int32_t listedLeft = 0;
    int32_t listedRight = 0;
    for (int32_t i = 0; i < taken; ++i) {
        const VstOpOutputPatcher* source = ready[i];
        float* const* buffers = source->getFoundOutputs();
        const uint8_t* activity = source->getFoundActivity();
        if (!buffers || !activity)
            continue;
        const int32_t sourceChannels = source->getFoundChannels();
        if (sourceChannels > 0 && activity[0])
            left[listedLeft++] = buffers[0];
        if (sourceChannels > 1 && activity[1])
            right[listedRight++] = buffers[1];
    }
    group.counts[0] = listedLeft;
    group.counts[1] = listedRight;
    return listedLeft > 0 || listedRight > 0;
}

void VstOpBus::consumeReady(SourceGroup& group)
{
    for (int32_t i = 0; i < group.readyCount; ++i)
        group.ready[static_cast<size_t>(i)]->consumeBlock();
    group.readyCount = 0;
}

void VstOpBus::sumGroup(SourceGroup& group, int64_t stamp)
{
    group.delivered = collectSources(group, stamp);
    const int32_t channels = std::min(getOutputChannels(), static_cast<int32_t>(group.counts.size()));
    for (int32_t k = 0; k < static_cast<int32_t>(group.sums.size()); ++k) {
        const auto c = static_cast<size_t>(k);
        const int32_t listed = k < channels ? group.counts[c] : 0;
        float** list = group.lists[c].data();
        // One buffer is its own sum: the mix of one source would copy it, and add nothing.
        if (listed > 1) {
            float* partial = group.partials + c * static_cast<size_t>(partialStride_);
            gOptAudioprimitives->mixToOne(blockFrames_, list, partial, listed, 1.0f);
            group.sums[c] = partial;
        } else {
            group.sums[c] = listed == 1 ? list[0] : nullptr;
        }
    }
    // A group that delivered nothing keeps its entries for the bus's block, which takes them
    // only when another source or a child bus made the block.
    if (group.delivered)
        consumeReady(group);
}

int32_t VstOpBus::getSourceGroupStart(int32_t group) const
{
    if (group < 0 || group >= countSourceGroups())
        return -1;
    return groups_[static_cast<size_t>(group)].first;
}

void VstOpBus::sumSourceGroup(int32_t group)
{
    if (groups_.size() < 2 || group < 0 || group >= countSourceGroups())
        return;
    SourceGroup& summed = groups_[static_cast<size_t>(group)];
    const int64_t stamp = currentStamp();
    sumGroup(summed, stamp);
    summed.summedAt = stamp;
    summed.summed = true;
}

bool VstOpBus::processGroups()
{
    const int64_t stamp = currentStamp();
    bool result = false;
    // A group its unit did not sum for this block (none runs it, or the unit's block was passed
    // over under a hold) is summed here, from the same sources in the same order.
    for (SourceGroup& group : groups_) {
        if (!group.summed || group.summedAt != stamp)
            sumGroup(group, stamp);
        group.summed = false;
        result = result || group.delivered;
    }
    if (!result && childBusses_.empty()) {
        for (SourceGroup& group : groups_)
            group.readyCount = 0;
        return false;
    }
    float* const* outputs = getOutputs(0);
    const int32_t channels = outputs ? getOutputChannels() : 0;
    for (int32_t k = 0; k < static_cast<int32_t>(sumLists_.size()) && k < channels; ++k) {
        const auto c = static_cast<size_t>(k);
        const float** list = sumLists_[c].data();
        int32_t listed = 0;
        for (const SourceGroup& group : groups_) {
            if (const float* sum = group.sums[c])
                list[listed++] = sum;
        }
        if (listed >= 1)
            gOptAudioprimitives->mixToOne(blockFrames_, list, outputs[k], listed, 1.0f);
        else
            gOptAudioprimitives->fill(blockFrames_, outputs[k], 0.0f);
    }
    // The ready sources of groups that delivered nothing are taken with the block, as in one
    // pass.
    for (SourceGroup& group : groups_) {
        if (group.readyCount > 0)
            consumeReady(group);
    }
    for (VstOpBus* child : childBusses_) {
        if (child->process())
            result = true;
    }
    return result;
}

bool VstOpBus::process()
{
    if (groups_.size() != 1)
        return processGroups();
    SourceGroup& all = groups_.front();
    bool result = collectSources(all, currentStamp());
    if (!result && childBusses_.empty()) {
        all.readyCount = 0;
        return false;
    }
    float* const* outputs = getOutputs(0);
    int32_t channels = outputs ? getOutputChannels() : 0;
    // Every count starts the next block at 0, also where the bus has no buffer to mix into.
    for (int32_t k = 0; k < static_cast<int32_t>(all.counts.size()); ++k) {
        int32_t& count = all.counts[static_cast<size_t>(k)];
        if (k < channels) {
            if (count >= 1)
                gOptAudioprimitives->mixToOne(blockFrames_, all.lists[static_cast<size_t>(k)].data(), outputs[k], count, 1.0f);
            else
                gOptAudioprimitives->fill(blockFrames_, outputs[k], 0.0f);
        }
        count = 0;
    }
    consumeReady(all);
    for (VstOpBus* child : childBusses_) {
        if (child->process())
            result = true;
    }
    return result;
}

bool VstOpChildBus::process()
{
    if (sources_.empty())
        return false;
    SourceGroup& all = groups_.front();
    if (!collectSources(all, currentStamp())) {
        all.readyCount = 0;
        return false;
    }
    float* const* outputs = getOutputs(0);
    for (size_t k = 0; k < all.counts.size(); ++k) {
        int32_t& count = all.counts[k];
        if (count > 0 && outputs)
            gOptAudioprimitives->addMixToOne(blockFrames_, all.lists[k].data(), outputs[k], count, 1.0f);
        count = 0;
    }
    consumeReady(all);
    return true;
}

bool VstOpBus::prepareBuffers(ABufferPool* pool)
{
    if (out_.current && !out_.current->empty() && !out_.active.empty()) {
        std::vector<float*>& outputs = (*out_.current)[0];
        for (size_t i = 0; i < outputs.size(); ++i) {
            out_.active[0][i] = 1;
            outputs[i] = poolBuffer(pool);
        }
        renewFirstBus(out_);
    }
    for (VstOpBus* child : childBusses_)
        child->prepareBuffers(pool);
    return true;
}

bool VstOpChildBus::prepareBuffers(ABufferPool* pool)
{
    if (!out_.current || out_.current->empty() || out_.active.empty())
        return true;
    std::vector<float*>& outputs = (*out_.current)[0];
    VstOpBus* parent = parent_ && parent_->isTypeOf("VstOpBus") ? static_cast<VstOpBus*>(parent_) : nullptr;
    ASpeakerArrangement* own = getOutputArrangement(0);
    ASpeakerArrangement* theirs = parent ? parent->getOutputArrangement(0) : nullptr;
    float* const* parentOutputs = parent ? parent->getOutputs(0) : nullptr;
    const uint8_t* parentActive = parent ? parent->getOutputActivity(0) : nullptr;
    for (size_t c = 0; c < outputs.size(); ++c) {
        int32_t p = theirs ? theirs->indexOfSpeaker(own->getSpeakerType(static_cast<int32_t>(c))) : -1;
        bool mapped = p >= 0 && parentOutputs && parentActive;
        outputs[c] = mapped ? parentOutputs[p] : VstProcessRoot::getScratchBuffer();
        out_.active[0][c] = mapped ? parentActive[p] : 0;
    }
    renewFirstBus(out_);
    return true;
}

bool VstOpBus::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getOutputArrangement(0);
    if (current && united.hasSameSpeakers(*current))
        return true;
    releaseMixTables();
    setInputArrangement(0, &united);
    setOutputArrangement(0, &united);
    allocateBuffers();
    allocateMixTables();
    return true;
}

void VstOpBus::start()
{
    // No group's sum of an earlier run stands for a block of this one.
    for (SourceGroup& group : groups_)
        group.summed = false;
    if (isEnabled()) {
        for (VstOpOutputPatcher* source : sourceTable_) {
            if (source)
                source->markReaderStarted();
        }
        running_ = true;
    }
    VstOperator::start();
}

void VstOpBus::stop()
{
    if (isEnabled()) {
        for (VstOpOutputPatcher* source : sourceTable_) {
            if (source)
                source->markReaderStopped();
        }
        running_ = false;
    }
    VstOperator::stop();
}

void VstOpBus::clearOutputs()
{
    float* const* outputs = getOutputs(0);
    if (!outputs)
        return;
    for (int32_t k = 0; k < getOutputChannels(); ++k)
        gOptAudioprimitives->fill(blockFrames_, outputs[k], 0.0f);
}

bool VstOpBus::hasSignalAbove(float threshold)
{
    float* const* outputs = getOutputs(0);
    if (!outputs)
        return false;
    const float* scratch = VstProcessRoot::getScratchBuffer();
    for (int32_t k = 0; k < getOutputChannels(); ++k) {
        // A sounding channel's first sample most often answers: no call for it.
        if (outputs[k] != scratch && blockFrames_ > 0 &&
            (std::fabs(outputs[k][0]) > threshold || gOptAudioprimitives->exceeds(blockFrames_, outputs[k], threshold)))
            return true;
    }
    return false;
}

void VstOpBus::addSource(VstOperator* patcher)
{
    if (!patcher || std::find(sources_.begin(), sources_.end(), patcher) != sources_.end())
        return;
    // The tables the bus's blocks read are made again, and the bus's unit now follows the
    // source's: not while blocks run. The restart starts the new source with the others.
    VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
    sources_.push_back(patcher);
    rebuildSourceTable();
    // A bus that runs without a root to restart it reads the new source from its next block.
    if (running_ && sourceTable_.back())
        sourceTable_.back()->markReaderStarted();
}

void VstOpBus::removeSource(VstOperator* patcher)
{
    auto found = std::find(sources_.begin(), sources_.end(), patcher);
    if (found == sources_.end())
        return;
    VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
    sources_.erase(found);
    rebuildSourceTable();
}

int32_t VstOpBus::countSources() const
{
    int32_t count = static_cast<int32_t>(sources_.size());
    for (VstOpBus* child : childBusses_)
        count += child->countSources();
    return count;
}

VstOpBus* VstOpBus::getChildBus(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(childBusses_.size()))
        return nullptr;
    return childBusses_[static_cast<size_t>(index)];
}

VstOpBus* VstOpBus::createChildBus(const char* name, ASpeakerArrangement* speakers)
{
    auto* child = new VstOpChildBus(name, busType_);
    ASpeakerArrangement empty;
    ASpeakerArrangement common;
    ASpeakerArrangement* own = getInputArrangement(0);
    (speakers ? *speakers : empty).intersect(own ? *own : empty, common);
    child->setArrangements(&common, &common);
    appendChildBus(child);
    child->release();
    return child;
}

void VstOpBus::removeChildBus(VstOpBus* child)
{
    if (!child || std::find(childBusses_.begin(), childBusses_.end(), child) == childBusses_.end())
        return;
    dropChildBus(child);
    child->release();
}

void VstOpBus::appendChildBus(VstOpBus* child)
{
    child->addRef();
    childBusses_.push_back(child);
    addChild(child);
}

void VstOpBus::dropChildBus(VstOpBus* child)
{
    auto found = std::find(childBusses_.begin(), childBusses_.end(), child);
    if (found != childBusses_.end())
        childBusses_.erase(found);
    removeChild(child);
}

void VstOpBus::removeAllChildBusses()
{
    std::vector<VstOpBus*> children;
    children.swap(childBusses_);
    for (VstOpBus* child : children) {
        removeChild(child);
        child->release();
    }
}

VstOperator* VstOpBus::getSourceAt(int32_t index) const
{
    if (index < 0)
        return nullptr;
    if (index < static_cast<int32_t>(sourceTable_.size()))
        return sourceTable_[static_cast<size_t>(index)];
    index -= static_cast<int32_t>(sources_.size());
    for (VstOpBus* child : childBusses_) {
        if (VstOperator* found = child->getSourceAt(index))
            return found;
        index -= child->countSources();
        if (index < 0)
            return nullptr;
    }
    return nullptr;
}

VstProcessRoot* VstOpBus::findSourcesRoot() const
{
    if (root_)
        return root_;
    for (VstOperator* source : sources_) {
        VstProcessUnit* unit = source ? source->getOwnerUnit() : nullptr;
        if (VstProcessRoot* root = unit ? unit->getRoot() : nullptr)
            return root;
    }
    return nullptr;
}

void VstOpBus::reattachSources()
{
    // setDestination takes the patcher out of the list and appends it again: a copy is walked.
    for (VstOperator* source : std::vector<VstOperator*>(sources_)) {
        if (!source || !source->isTypeOf("VstOpOutputPatcher"))
            continue;
        auto* patcher = static_cast<VstOpOutputPatcher*>(source);
        patcher->setDestination(this);
        patcher->rebuild();
        patcher->changed(kMsgChanged);
        if (VstProcessUnit* unit = patcher->getOwnerUnit())
            unit->prepareBuffers();
    }
}

void VstOpBus::rebuildSourceTable()
{
    releaseMixTables();
    sourceTable_.clear();
    for (VstOperator* source : sources_)
        sourceTable_.push_back(source && source->isTypeOf("VstOpOutputPatcher") ? static_cast<VstOpOutputPatcher*>(source)
                                                                                : nullptr);
    allocateMixTables();
}

void VstOpBus::allocateMixTables()
{
    const auto channels = static_cast<size_t>(std::max(getOutputChannels(), 0));
    const auto sources = static_cast<int32_t>(sourceTable_.size());
    const int32_t size = sumsInGroups_ && sources > kSourceGroupSize ? kSourceGroupSize : std::max(sources, 1);
    const int32_t count = (std::max(sources, 1) + size - 1) / size;
    // Group by group, so that the tables of one group lie together and apart from the others'.
    groups_.clear();
    groups_.reserve(static_cast<size_t>(count));
    for (int32_t g = 0; g < count; ++g) {
        SourceGroup& group = groups_.emplace_back();
        group.first = g * size;
        group.count = std::min(size, sources - group.first);
        const auto members = static_cast<size_t>(std::max(group.count, 0));
        group.ready.assign(members, nullptr);
        group.counts.assign(channels, 0);
        group.lists.assign(channels, std::vector<float*>(members, nullptr));
        group.sums.assign(count > 1 ? channels : 0, nullptr);
    }
    sumLists_.assign(count > 1 ? channels : 0, std::vector<const float*>(static_cast<size_t>(count), nullptr));
    allocatePartials();
}

void VstOpBus::allocatePartials()
{
    constexpr size_t kLineFloats = 64 / sizeof(float);
    const size_t channels = sumLists_.size();
    if (groups_.size() < 2 || channels == 0) {
        partialStorage_.clear();
        partialStride_ = 0;
        for (SourceGroup& group : groups_)
            group.partials = nullptr;
        return;
    }
    const auto frames = static_cast<size_t>(std::max(blockFrames_, 1));
    const size_t stride = (frames + kLineFloats - 1) / kLineFloats * kLineFloats;
    partialStorage_.assign(groups_.size() * channels * stride + kLineFloats, 0.0f);
    // From the storage's first cache line on, so that every group's partial sums start one.
    const auto address = reinterpret_cast<uintptr_t>(partialStorage_.data());
    float* first = partialStorage_.data() + ((64 - address % 64) % 64) / sizeof(float);
    partialStride_ = static_cast<int32_t>(stride);
    for (size_t g = 0; g < groups_.size(); ++g)
        groups_[g].partials = first + g * channels * stride;
}

void VstOpBus::releaseMixTables()
{
    groups_.clear();
    sumLists_.clear();
    partialStorage_.clear();
    partialStride_ = 0;
}

void VstOpBus::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    VstOperator::setBlockSize(blockFrames, rampFrames);
    if (groups_.size() > 1 && partialStride_ < blockFrames)
        allocatePartials();
}

void VstOpBus::resetDelayCompensation()
{
    // A delay value left from the last pass would pass for an arrival latency in the next.
    delayValue_ = 0;
    setTimeOffset(0);
    for (VstOpBus* child : childBusses_)
        child->resetDelayCompensation();
}

int32_t VstOpBus::getInputLatency()
{
    int32_t latency = delayValue_;
    // A source's block arrives with its unit's input latency plus the latency of its path.
    for (VstOpOutputPatcher* source : sourceTable_) {
        if (source)
            latency = std::max(latency, addLatencies(source->getSourceLatency(), source->getPathLatency()));
    }
    for (VstOpBus* child : childBusses_)
        latency = std::max(latency, child->getInputLatency());
    return latency;
}

void VstOpBus::compensateDelay(VstLatencyPassContext& context)
{
    delayValue_ = addLatencies(context.startOffset, getLatencySamples());
    int32_t slowest = 0;
    for (VstOpOutputPatcher* source : sourceTable_) {
        if (source)
            slowest = std::max(slowest, addLatencies(source->getSourceLatency(), source->getPathLatency()));
    }
    for (VstOpOutputPatcher* source : sourceTable_) {
        if (source) {
            VstLatencyPassContext arrival{slowest};
            source->applyBusCompensation(arrival);
        }
    }
    for (VstOpBus* child : childBusses_)
        child->compensateDelay(context);
    setTimeOffset(delayValue_);
}

int32_t VstOpBus::negateBusUid()
{
    if (busUid_ > 0)
        busUid_ = -busUid_;
    return busUid_;
}

bool VstOpBus::store(FAttributes& attributes) const
{
    attributes.setString("Name", name_, true);
    attributes.setInt("Bus UID", busUid_);
    attributes.setInt("Bus Type", busType_);
    ASpeakerArrangement empty;
    ASpeakerArrangement* input = getInputBus(0) ? getInputBus(0)->getArrangement() : nullptr;
    ASpeakerArrangement* output = getOutputBus(0) ? getOutputBus(0)->getArrangement() : nullptr;
    attributes.storeObject("Input Arrangement", input ? *input : empty);
    attributes.storeObject("Output Arrangement", output ? *output : empty);
    for (VstOpBus* child : childBusses_) {
        auto* set = new FAttributes();
        child->store(*set);
        attributes.addSubAttributes("Child Bus", set);
    }
    return true;
}

void VstOpBus::restoreOwnSetup(const FAttributes& attributes)
{
    String name;
    if (attributes.getString("Name", name) || attributes.getString("DeviceNode Name", name))
        setName(deviceNameUtf8(name).c_str());
    int32_t uid = 0;
    attributes.getInt32("Bus UID", uid);
    takeRestoredUid(uid);
    int32_t type = kVstBusDefault;
    attributes.getInt32("Bus Type", type);
    busType_ = type;
    auto input = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
    auto output = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
    attributes.restoreObject("Input Arrangement", *input);
    attributes.restoreObject("Output Arrangement", *output);
    setArrangements(input, output);
}

int32_t VstOpBus::countParentBusses() const
{
    int32_t depth = 0;
    for (const VstProcessNode* node = this; node->getParent() && node->getParent()->isTypeOf("VstOpBus");
         node = node->getParent())
        ++depth;
    return depth;
}

bool VstOpBus::restore(const FAttributes& attributes)
{
    restoreOwnSetup(attributes);
    removeAllChildBusses();
    auto& readable = const_cast<FAttributes&>(attributes);
    const int32_t count = countParentBusses() < kMaxChildDepth ? readable.getListCount("Child Bus") : 0;
    readable.resetList("Child Bus");
    ASpeakerArrangement* own = getInputArrangement(0);
    for (int32_t i = 0; i < count; ++i) {
        ASpeakerArrangement empty;
        VstOpBus* child = createChildBus("", &empty);
        if (!child)
            break;
        IPtr<FAttributes> entry = IPtr<FAttributes>::adopt(readable.getNextSubAttributes("Child Bus"));
        if (!entry || !child->restore(*entry)) {
            removeChildBus(child);
            break;
        }
        ASpeakerArrangement* speakers = child->getInputArrangement(0);
        ASpeakerArrangement outside;
        if (speakers && own)
            speakers->subtract(*own, outside);
        if (outside.countSpeakers() > 0)
            removeChildBus(child);
    }
    readable.resetList("Child Bus");
    return true;
}

bool VstOpBus::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t uid = 0;
    int32_t type = 0;
    if (!streamer.readInt32(uid) || !streamer.readInt32(type))
        return false;
    takeRestoredUid(uid);
    busType_ = type;
    auto input = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
    auto output = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
    if (!input->readBinary(archive) || !output->readBinary(archive))
        return false;
    setArrangements(input, output);
    char* name = streamer.readString8();
    setName(name ? name : "");
    std::free(name);

    uint8_t marker = 0;
    if (!streamer.readInt8u(marker))
        return false;
    bool flagFollows = marker >= 2;
    if (marker == 1) {
        // The object is of no use to the bus. The object archive skips one it refuses to the end
        // of its record: that one is passed over, and its error with it, unless the stream failed
        // or lost its place in the records. Another archive keeps no record sizes and leaves the
        // stream inside the refused object's data: the record fails.
        if (CmObject* dropped = archive.readObject(nullptr))
            dropped->release();
        if (const int32_t result = archive.getResult(); result != 0) {
            if (!dynamic_cast<CmObjectArchive*>(&archive) || CmObjectArchive::lostPlace(result))
                return false;
            archive.clearResult();
        }
    } else if (marker == 0) {
        // Some writers left the flag byte out: only a 0 or 1 next belongs to this step.
        FStream& stream = archive.getStream();
        int64_t at = stream.tell();
        uint8_t next = 0;
        if (!streamer.readInt8u(next))
            return false;
        stream.seek(at, FStream::kSeekSet);
        flagFollows = next <= 1;
    }
    if (flagFollows) {
        uint8_t flag = 0;
        int32_t ignored = 0;
        if (!streamer.readInt8u(flag) || (flag && !streamer.readInt32(ignored)))
            return false;
    }

    removeAllChildBusses();
    int32_t count = 0;
    if (!streamer.readInt32(count) || (count > 0 && countParentBusses() >= kMaxChildDepth))
        return false;
    ASpeakerArrangement* own = getInputArrangement(0);
    for (int32_t i = 0; i < count; ++i) {
        ASpeakerArrangement empty;
        VstOpBus* child = createChildBus("", &empty);
        if (!child) {
            auto dummy = IPtr<VstOpBus>::adopt(new VstOpBus("Dummy", kVstBusDefault));
            if (!dummy->readBinary(archive))
                return false;
            continue;
        }
        if (!child->readBinary(archive)) {
            removeChildBus(child);
            return false;
        }
        ASpeakerArrangement outside;
        if (ASpeakerArrangement* speakers = child->getInputArrangement(0))
            speakers->subtract(own ? *own : empty, outside);
        if (outside.countSpeakers() > 0)
            removeChildBus(child);
    }
    return true;
}

} // namespace vorn
