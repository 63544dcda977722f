// VstOpOutputPatcher and VstOpDownmixPatcher: destination, output delay, buffer record and the
// stamped block ring.
#include "vstprocessor/vstopoutputpatcher.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/classfactory.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

namespace vorn {

namespace {

FUnknown* createOutputPatcher()
{
    return new VstOpOutputPatcher();
}

FUnknown* createOutputSplitterPatcher()
{
    return new VstOpOutputSplitterPatcher();
}

FUnknown* createDownmixPatcher()
{
    return new VstOpDownmixPatcher();
}

} // namespace

// The address of this object is also an identity: onlyPublishes compares getMetaClass with it, so
// a class derived from the output patcher never takes the publish-only path.
MetaClass VstOpOutputPatcher::metaClass("VstOpOutputPatcher", &createOutputPatcher, nullptr, &VstOpPatcher::metaClass);
MetaClass VstOpOutputSplitterPatcher::metaClass("VstOpOutputSplitterPatcher", &createOutputSplitterPatcher, nullptr,
                                                &VstOpOutputPatcher::metaClass);
MetaClass VstOpDownmixPatcher::metaClass("VstOpDownmixPatcher", &createDownmixPatcher, nullptr,
                                         &VstOpPatcher::metaClass);

// Sizes one allocation for three tables and leaves the spans pointing into it. With 8-byte
// pointers an entry takes 24 bytes, so one slot of two channels needs 24 + 16 + 2 = 42 bytes and
// fits in one 64-byte line.
VstOpOutputPatcher::Tables::Tables(size_t ringSize, size_t bufferCount, size_t activityCount)
{
    const size_t ringBytes = ringSize * sizeof(RingEntry);
    const size_t bufferBytes = bufferCount * sizeof(float*);
    static_assert(sizeof(RingEntry) % alignof(float*) == 0, "the buffers follow the ring entries unpadded");
    // A set with nothing in it allocates nothing, and its spans stay empty.
    if (ringBytes + bufferBytes + activityCount == 0)
        return;
    block_.reset(static_cast<std::byte*>(
        ::operator new(ringBytes + bufferBytes + activityCount, std::align_val_t{kTablesAlignment})));
    auto* entries = reinterpret_cast<RingEntry*>(block_.get());
    auto* held = reinterpret_cast<float**>(block_.get() + ringBytes);
    auto* bytes = reinterpret_cast<uint8_t*>(block_.get() + ringBytes + bufferBytes);
    // Default construction still runs the entries' member initialisers. The buffers and activity
    // bytes have none and are value-constructed to become null and zero, which renewTables relies
    // on for slots it copies no buffers into.
    std::uninitialized_default_construct_n(entries, ringSize);
    std::uninitialized_value_construct_n(held, bufferCount);
    std::uninitialized_value_construct_n(bytes, activityCount);
    // An empty table keeps its null start: the hand-over reads null activity as a source with
    // nothing to mix.
    if (ringSize > 0)
        ring = {entries, ringSize};
    if (bufferCount > 0)
        buffers = {held, bufferCount};
    if (activityCount > 0)
        activity = {bytes, activityCount};
}

VstOpOutputPatcher::VstOpOutputPatcher(const char* name) : VstOpPatcher(name)
{
    // The base's changes of the input side were made before the override could hear them.
    inputTablesRenewed();
    // From here on tables_ is never null, so tablesAreCurrent and renewTables can dereference it
    // without a check.
    publishTables(std::make_unique<Tables>());
    // Gives the reading side a valid found set before a bus exists; the found-entry queries then
    // answer from the empty set.
    resetReaderTables();
}

// Copies the latency state, slot count and counters. The destination and output delay keep their
// null defaults, because the bus lists only the original and the delay is the original's child.
VstOpOutputPatcher::VstOpOutputPatcher(const VstOpOutputPatcher& other)
    : VstOpPatcher(other), pathLatency_(other.pathLatency_), compensationBase_(other.compensationBase_),
      ringSlots_(other.ringSlots_)
{
    handOver_.writeCount.store(other.handOver_.writeCount.load());
    handOver_.readCount.store(other.handOver_.readCount.load());
    handOver_.readerRun.store(other.handOver_.readerRun.load());
    handOver_.lastSeenRun.store(other.handOver_.lastSeenRun.load());
    handOver_.foundSlot = other.handOver_.foundSlot;
    writer_.root = root_;
    inputTablesRenewed();
    // Tables of its own buffer tables, holding the original's ring entries.
    publishTables(std::make_unique<Tables>());
    // Builds a ring of the copied slot count over the copy's own buffers; with a slot count of 0
    // the empty set stays.
    renewTables();
    std::span<RingEntry> ring = tables_->ring;
    std::span<const RingEntry> theirs = other.tables_->ring;
    // Only the stamp and queue position are taken over. The entries' buffers pointers lead into
    // the original's block, which may be freed before the copy goes. Both sizes bound the loop, as
    // the two rings may differ.
    for (size_t i = 0; i < ring.size() && i < theirs.size(); ++i) {
        ring[i].stamp = theirs[i].stamp;
        ring[i].queuedSlot = theirs[i].queuedSlot;
    }
    resetReaderTables();
}

// The bus holds this patcher as a source, so it must be told before the members go.
VstOpOutputPatcher::~VstOpOutputPatcher()
{
    if (destination_)
        destination_->removeSource(this);
    destination_ = nullptr;
    releaseOutputDelay();
}

void VstOpOutputPatcher::setDestination(VstOpBus* bus)
{
    // The ring's counters start again and the bus learns of its new source: not while the
    // patcher's unit or the bus runs a block. A patcher not yet under a unit has no root of
    // its own; the bus's is the one that runs.
    VstScopedRootStop change(root_ ? root_ : bus ? bus->getProcessRoot() : nullptr, VstScopedRootStop::Wait::kUntilLeft);
    // The old bus is left and the pointer cleared before the arrangement changes, so the buffers
    // are not bound to the old bus's inputs and replaced tables are retired under the rule for no
    // destination.
    if (destination_)
        destination_->removeSource(this);
    destination_ = nullptr;
    // The bus's input 0 decides the arrangement, then the previous link's; with neither it stays
    // as default-constructed.
    ASpeakerArrangement arrangement;
    if (bus && bus->getInputArrangement(0))
        arrangement.assign(*bus->getInputArrangement(0));
    else if (VstOpPatcher* previous = previousLink())
        arrangement.assign(previous->getArrangement());
    // Bypasses setArrangement, whose answer depends on whether there is a destination.
    setOwnArrangement(&arrangement);
    // Both units are held here, so the reading side can move to the current set and every retired
    // one can go at once.
    resetReaderTables();
    readerStopped_ = false;
    // With both runs at 0, an even value, publishBlock writes nothing until the bus has been
    // marked started and the owning unit has seen it through refreshRing.
    handOver_.writeCount.store(0);
    handOver_.readCount.store(0);
    handOver_.readerRun.store(0);
    handOver_.lastSeenRun.store(0);
    // Last: a running bus marks its new source started, which the reset would undo.
    destination_ = bus;
    if (bus)
        bus->addSource(this);
}

// A call from a bus that is no longer the destination is ignored, so a late notice cannot cut the
// link to a newer one.
void VstOpOutputPatcher::forgetDestination(VstOpBus* bus)
{
    if (destination_ == bus)
        destination_ = nullptr;
}

// Returns true even when the proposal is ignored because a destination dictates the arrangement.
bool VstOpOutputPatcher::setArrangement(const ASpeakerArrangement* arrangement, bool propagate)
{
    if (!destination_)
        takeArrangement(arrangement);
    return true;
}

// Names the base version explicitly, which skips the destination check of the override and passes
// nothing on. The buffers are then allocated for the new channel count.
void VstOpOutputPatcher::takeArrangement(const ASpeakerArrangement* arrangement)
{
    VstOpPatcher::setArrangement(arrangement, false);
    allocateBuffers();
}

bool VstOpOutputPatcher::setOwnArrangement(const ASpeakerArrangement* arrangement)
{
    // Copied by value because takeArrangement overwrites the arrangement that getArrangement
    // refers to, and autoRoute needs the one before the change.
    ASpeakerArrangement old;
    old.assign(getArrangement());
    takeArrangement(arrangement);
    if (VstOpPatcher* previous = previousLink()) {
        ASpeakerArrangement previousOutput;
        previousOutput.assign(previous->getArrangement());
        autoRoute(&previousOutput, &old, true);
    }
    return true;
}

// The flag is cleared because the new previous link may have splitters, which this link's block
// would then have to run.
void VstOpOutputPatcher::setPrevious(VstOperator* link)
{
    onlyPublishing_ = false;
    VstOpPatcher::setPrevious(link);
}

void VstOpOutputPatcher::detach()
{
    VstOpPatcher::detach();
    setDestination(nullptr);
}

void VstOpOutputPatcher::rebuild()
{
    // The link's order may run something again: the next preparation finds out.
    onlyPublishing_ = false;
    VstOpPatcher::rebuild();
    insertOutputDelay();
}

// Drops the child and the patcher's reference but does not reconnect the inputs. A caller that
// keeps using the patcher must call rebuild afterwards, as setOutputDelay and
// resetDelayCompensation do.
void VstOpOutputPatcher::releaseOutputDelay()
{
    if (!outputDelay_)
        return;
    removeChild(outputDelay_);
    outputDelay_->release();
    outputDelay_ = nullptr;
    onlyPublishing_ = false;
}

// Going from 0 to 128 creates the delay and rebuilds, 128 to 64 only changes its length, and 64 to
// 0 removes it and rebuilds. Buffers are not prepared here; setCompensatingDelay does that after
// the call.
void VstOpOutputPatcher::setOutputDelay(int32_t samples)
{
    if (outputDelay_) {
        if (samples < 1) {
            releaseOutputDelay();
            rebuild();
        } else {
            outputDelay_->setDelay(samples);
        }
        return;
    }
    if (samples < 1)
        return;
    onlyPublishing_ = false;
    outputDelay_ = new VstOpDelay("patcher output delay", &getArrangement(), samples, blockFrames_);
    addChild(outputDelay_);
    // The delay needs as many slots as the patcher before rebuild wires it in, since both are used
    // with the same current slot.
    outputDelay_->setSlotCount(slotCount_);
    rebuild();
}

int32_t VstOpOutputPatcher::getOutputDelay() const
{
    return outputDelay_ ? outputDelay_->getDelay() : 0;
}

// Turns producer to patcher into producer to op to patcher, speaker by speaker. Calling it again
// for a second operator puts that one nearest the patcher: first a splitter, then a delay gives
// producer, splitter, delay, patcher.
void VstOpOutputPatcher::insertInFront(VstOperator* op)
{
    ASpeakerArrangement arrangement;
    arrangement.assign(getArrangement());
    op->setArrangements(&arrangement, &arrangement);
    op->setSlotCount(slotCount_);
    for (int32_t i = 0; i < arrangement.countSpeakers(); ++i) {
        const int32_t speaker = arrangement.getSpeakerType(i);
        VstSpeakerConnection* input = getInputConnection(0, speaker);
        VstOperator* producer = input ? input->getPeer() : nullptr;
        // Unconnected speakers stay so, and a speaker already fed by op is skipped, as it would
        // otherwise be connected to itself.
        if (!producer || producer == op)
            continue;
        // The peer's bus and speaker are read before disconnectInput, which ends the connection
        // they describe. The producer's speaker may differ from the patcher's and is kept.
        const int32_t bus = input->getPeerBus();
        const int32_t from = input->getPeerSpeakerType();
        disconnectInput(0, speaker);
        op->connectInput(producer, bus, from, 0, speaker);
        connectInput(op, 0, speaker, 0, speaker);
    }
}

void VstOpOutputPatcher::insertOutputDelay()
{
    if (outputDelay_)
        insertInFront(outputDelay_);
}

// Clears what an earlier latency pass left, so that the next one measures paths without the old
// compensation. The rebuild and preparation happen only if a delay was really removed.
void VstOpOutputPatcher::resetDelayCompensation()
{
    pathLatency_ = kNotComputed;
    compensationBase_ = 0;
    if (outputDelay_ && outputDelay_->getDelay() > 0) {
        releaseOutputDelay();
        rebuild();
        if (VstProcessUnit* unit = getOwnerUnit())
            unit->prepareBuffers();
    }
}

// The result is remembered until resetDelayCompensation, including the 0 given when there is no
// owning unit.
int32_t VstOpOutputPatcher::getPathLatency()
{
    if (pathLatency_ == kNotComputed) {
        int32_t latency = 0;
        if (VstProcessUnit* unit = getOwnerUnit())
            unit->computeLatency(latency, this);
        pathLatency_ = latency;
    }
    return pathLatency_;
}

void VstOpOutputPatcher::setCompensatingDelay(int32_t startOffset)
{
    VstProcessUnit* unit = getOwnerUnit();
    if (!unit)
        return;
    // With a start offset of 512 and a base of 200 the delay becomes 312; an offset below the base
    // gives 0, as a path cannot be made earlier here.
    const int32_t delay = std::max(startOffset - compensationBase_, 0);
    // An unchanged delay skips the rebuild and the preparation of the whole unit.
    if (delay != getOutputDelay()) {
        setOutputDelay(delay);
        unit->prepareBuffers();
    }
}

int32_t VstOpOutputPatcher::getDestinationDelay() const
{
    return destination_ ? destination_->getDelayValue() : 0;
}

// With path latency 100, bus delay 64, context value 300 and no source latency, the base becomes
// 164 and the start offset 364. If setCompensatingDelay then receives 364, the delay is 200, the
// same as 300 - 100: the bus delay shifts the start but not the delay.
void VstOpOutputPatcher::applyBusCompensation(VstLatencyPassContext& context)
{
    VstProcessUnit* unit = getOwnerUnit();
    if (!unit)
        return;
    // The bus's blocks stand its delay value ahead of the engine's position (a device output
    // bus's include the port's latency, by which its click plays ahead too): a source starts that
    // much earlier as well, and its output delay keeps only what the slower paths need.
    const int32_t busDelay = getDestinationDelay();
    compensationBase_ = addLatencies(getPathLatency(), busDelay);
    // Changes the caller's context in place, before the unit starts its pass with it.
    context.startOffset = std::max(addLatencies(context.startOffset, busDelay) - getSourceLatency(), 0);
    unit->beginLatencyPass(context, this);
}

bool VstOpOutputPatcher::process()
{
    // A link with nothing to run reads none of the lines of the link's order.
    if (!onlyPublishing_) {
        // The order follows the wiring of rebuild: the link's operators, then the inserted ones,
        // then the delay that reads their output.
        VstOpPatcher::process();
        processInserted();
        if (outputDelay_)
            outputDelay_->process();
    }
    // Must come last: the release store of the write count is what makes the block's finished
    // samples visible to a bus on another thread.
    publishBlock();
    return true;
}

void VstOpOutputPatcher::setRoot(VstProcessNode* root)
{
    VstOpPatcher::setRoot(root);
    // publishBlock reads the root only from the writer's record, and stamps 0 while that is null.
    writer_.root = root_;
}

bool VstOpOutputPatcher::onlyPublishes() const
{
    VstOperator* previous = getPrevious();
    return getMetaClass() == &VstOpOutputPatcher::metaClass && !getOperator() && !getInputDelay() &&
           countMergers() == 0 && !outputDelay_ &&
           !(isPatcher(previous) && static_cast<VstOpPatcher*>(previous)->countSplitters() > 0);
}

// The lowest bit tells running from stopped, so 0 becomes 1 on a start, 2 on the stop and 3 on the
// next start. A second start in a row leaves the count alone and the parity intact.
void VstOpOutputPatcher::markReaderStarted()
{
    readerStopped_ = false;
    if ((handOver_.readerRun.load() & 1) == 0)
        handOver_.readerRun.fetch_add(1);
}

void VstOpOutputPatcher::markReaderStopped()
{
    if ((handOver_.readerRun.load() & 1) == 0)
        return;
    handOver_.readerRun.fetch_add(1);
    // Set before the call below, which then takes its stopped branch and frees every retired set.
    readerStopped_ = true;
    freeRetiredTables();
}

void VstOpOutputPatcher::followReaderRun(int32_t run)
{
    HandOver& h = handOver_;
    // With 9 blocks written and 6 read, the three unread are dropped by moving the read count to
    // 9. The owning unit may write the bus's counter here because the bus is stopped, and
    // isReadyForStamp returns before touching it while the two runs differ.
    if ((run & 1) == 0)
        h.readCount.store(h.writeCount.load());
    h.lastSeenRun.store(run);
}

int32_t VstOpOutputPatcher::getSourceLatency()
{
    int32_t latency = 0;
    if (VstProcessUnit* unit = getOwnerUnit())
        unit->getUnitLatency(latency, nullptr);
    return latency;
}

bool VstOpOutputPatcher::prepareBuffers(ABufferPool* pool)
{
    VstOpPatcher::prepareBuffers(pool);
    prepareInserted(pool);
    if (outputDelay_)
        outputDelay_->prepareBuffers(pool);
    // The position p indexes the output channel while the speaker type selects the buffer, so the
    // bindings follow the arrangement's order.
    const ASpeakerArrangement& own = getArrangement();
    for (int32_t p = 0; p < own.countSpeakers(); ++p) {
        const int32_t speaker = own.getSpeakerType(p);
        setOutputBinding(0, p, getOutputBuffer(0, speaker), isOutputActive(0, speaker) ? 1 : 0);
    }
    // Comes after the bindings, whose buffers and activity it compares and copies.
    renewTables();
    onlyPublishing_ = onlyPublishes();
    return true;
}

// The bus argument is not used: the patcher feeds input bus 0 of its destination.
bool VstOpOutputPatcher::isInputActive(int32_t bus, int32_t speaker)
{
    return destination_ && destination_->isInputActive(0, speaker);
}

float* VstOpOutputPatcher::getInputBuffer(int32_t bus, int32_t speaker)
{
    return destination_ ? destination_->getInputBuffer(0, speaker) : nullptr;
}

void VstOpOutputPatcher::releaseBuffers()
{
    // Zeroed first, so that a renewal from here on publishes a set without a ring. publishBlock
    // then finds no slots and isReadyForStamp no ring, and both do nothing.
    ringSlots_ = 0;
    VstOpPatcher::releaseBuffers();
}

void VstOpOutputPatcher::allocateBuffers()
{
    // The count is fixed at the first allocation, at least 1, and a later change of slotCount_
    // takes effect only after releaseBuffers has reset it.
    if (ringSlots_ == 0)
        ringSlots_ = slotCount_ > 0 ? slotCount_ : 1;
    VstOperator::allocateBuffers();
}

const std::vector<float*>* VstOpOutputPatcher::slotOutputs(size_t slot, size_t channels) const
{
    // The size check keeps callers, which read exactly channels pointers, inside the vector.
    if (channels == 0 || slot >= out_.slots.size() || out_.slots[slot].empty() || out_.slots[slot][0].size() < channels)
        return nullptr;
    return &out_.slots[slot][0];
}

bool VstOpOutputPatcher::tablesAreCurrent(int32_t slots, int32_t channels) const
{
    const Tables& current = *tables_;
    const auto count = static_cast<size_t>(channels);
    if (slots != current.slots || channels != current.channels ||
        current.buffers.size() != static_cast<size_t>(slots) * count)
        return false;
    // The form with both end iterators compares lengths too, so a set made without activity bytes
    // differs from one that now has them.
    if (first_.outActive ? !std::equal(first_.outActive, first_.outActive + count, current.activity.begin(),
                                       current.activity.end())
                         : !current.activity.empty())
        return false;
    for (size_t s = 0; s < static_cast<size_t>(slots); ++s) {
        const std::vector<float*>* outputs = slotOutputs(s, count);
        const auto held = current.buffers.begin() + static_cast<std::ptrdiff_t>(s * count);
        // A slot without outputs matches only if the published set holds nothing but null for it;
        // otherwise the bus would keep buffers that are gone.
        if (outputs ? !std::equal(outputs->begin(), outputs->begin() + static_cast<std::ptrdiff_t>(count), held)
                    : std::any_of(held, held + static_cast<std::ptrdiff_t>(count), [](float* b) { return b != nullptr; }))
            return false;
    }
    return true;
}

void VstOpOutputPatcher::renewTables()
{
    // Most preparations leave the tables as they are: they are compared in place, and a new
    // set is made only for a change.
    const int32_t slots = ringSlots_;
    const int32_t channelCount = ringSlots_ > 0 ? first_.outChannels : 0;
    if (tablesAreCurrent(slots, channelCount))
        return;
    const Tables& current = *tables_;
    const bool sameSlots = slots == current.slots;
    // Three slots give a ring of 4 and a mask of 3, so write count 5 lands at position 1. Slot
    // numbers index the same entries, which works because the ring is never smaller than the slot
    // count.
    const size_t ringSize = sameSlots ? current.ring.size() : slots > 0 ? std::bit_ceil(static_cast<size_t>(slots)) : 0;
    const auto channels = static_cast<size_t>(channelCount);
    auto next =
        std::make_unique<Tables>(ringSize, static_cast<size_t>(slots) * channels, first_.outActive ? channels : 0);
    next->slots = slots;
    next->channels = channelCount;
    if (first_.outActive)
        std::copy_n(first_.outActive, channels, next->activity.begin());
    for (size_t s = 0; s < static_cast<size_t>(slots); ++s) {
        if (const std::vector<float*>* outputs = slotOutputs(s, channels))
            std::copy_n(outputs->begin(), channels, next->buffers.begin() + static_cast<std::ptrdiff_t>(s * channels));
    }
    // With the same slot count, blocks published but not yet read keep their stamps and queue
    // positions, so a change of buffers or activity does not lose them.
    if (sameSlots)
        std::copy(current.ring.begin(), current.ring.end(), next->ring.begin());
    next->mask = next->ring.empty() ? 0 : static_cast<uint32_t>(next->ring.size() - 1);
    // A slot without buffers (no channels, or none allocated) has no buffers entry: the bus
    // takes its blocks and mixes nothing.
    for (size_t s = 0; s < next->ring.size(); ++s) {
        const bool held = s < static_cast<size_t>(next->slots) && channels > 0 && next->buffers[s * channels];
        next->ring[s].buffers = held ? next->buffers.data() + s * channels : nullptr;
    }
    next->serial = current.serial + 1;
    publishTables(std::move(next));
}

// Takes ownership of the set. The writer's record is written without atomics, so the owning unit
// must not be running a block.
void VstOpOutputPatcher::publishTables(std::unique_ptr<Tables> tables)
{
    writer_.entries = tables->ring.empty() ? nullptr : tables->ring.data();
    writer_.mask = tables->mask;
    writer_.slots = writer_.entries ? tables->slots : 0;
    // The release store pairs with the acquire load in isReadyForStamp: a bus that sees the
    // pointer also sees the filled tables.
    handOver_.tables.store(tables.get(), std::memory_order_release);
    if (tables_)
        retired_.push_back(std::move(tables_));
    tables_ = std::move(tables);
    freeRetiredTables();
}

void VstOpOutputPatcher::freeRetiredTables()
{
    // A stopped bus was stopped between its unit's blocks and is started before the next one it
    // processes: no block of it reads a set now, and it starts from the current one.
    if (readerStopped_) {
        resetReaderTables();
        return;
    }
    // The bus loads the tables at the start of each block: once it has loaded a set, its blocks
    // that read the sets before it have ended. The set its last block found stays for the
    // found-entry queries, which may follow the block.
    const uint32_t seen = handOver_.seenSerial.load(std::memory_order_acquire);
    // The found pointer belongs to the bus's thread, so it is read here only without a
    // destination.
    const Tables* found = destination_ ? nullptr : handOver_.found;
    std::erase_if(retired_, [this, seen, found](const std::unique_ptr<Tables>& retired) {
        // The signed difference survives the wrap of the serial: seen 0 against retired 0xffffffff
        // gives 1, and the set goes. With seen 5, serial 4 is freed but 5 stays, as the bus may
        // still be reading it.
        return destination_ ? static_cast<int32_t>(seen - retired->serial) > 0 : retired.get() != found;
    });
}

void VstOpOutputPatcher::resetReaderTables()
{
    // The reading side moves to the current set first, because clearing the list may free the one
    // it pointed to.
    takeTables(tables_.get());
    retired_.clear();
}

// ---------------------------------------------------------------------------------------------
// Output-splitter patcher

VstOpOutputSplitterPatcher::VstOpOutputSplitterPatcher(const VstOpOutputSplitterPatcher& other)
    : VstOpOutputPatcher(other), splitter_(other.splitter_)
{
    // Original and copy each hold a reference of their own, since each gives one back in
    // releaseSplitter.
    if (splitter_)
        splitter_->addRef();
}

VstOpOutputSplitterPatcher::~VstOpOutputSplitterPatcher()
{
    releaseSplitter();
}

void VstOpOutputSplitterPatcher::releaseSplitter()
{
    if (!splitter_)
        return;
    removeChild(splitter_);
    splitter_->release();
    splitter_ = nullptr;
}

void VstOpOutputSplitterPatcher::attachSplitter(VstOpChannelSplitter* splitter)
{
    // The new reference is taken before the old one is released, so attaching the splitter already
    // held cannot destroy it.
    if (splitter)
        splitter->addRef();
    releaseSplitter();
    splitter_ = splitter;
    if (splitter)
        addChild(splitter);
    rebuild();
    changed(kMsgChanged);
}

int32_t VstOpOutputSplitterPatcher::getLatencySamples()
{
    return addLatencies(VstOpOutputPatcher::getLatencySamples(), splitter_ ? splitter_->getLatencySamples() : 0);
}

void VstOpOutputSplitterPatcher::setTimeOffset(int32_t samples)
{
    VstOpOutputPatcher::setTimeOffset(samples);
    // The splitter stands behind the link's operator, so an offset of 100 and an operator latency
    // of 32 give it 132.
    if (splitter_)
        splitter_->setTimeOffset(addLatencies(samples, operator_ ? operator_->getLatencySamples() : 0));
}

void VstOpOutputSplitterPatcher::detach()
{
    // Released first, so that the rest of the detaching no longer finds a splitter.
    releaseSplitter();
    VstOpOutputPatcher::detach();
}

void VstOpOutputSplitterPatcher::rebuild()
{
    // Calls the link's rebuild and not the output patcher's, which would insert the delay before
    // the splitter and reverse the order that process runs them in. The publish-only flag needs no
    // reset, as onlyPublishes is false for this class.
    VstOpPatcher::rebuild();
    if (splitter_)
        insertInFront(splitter_);
    insertOutputDelay();
}

void VstOpOutputSplitterPatcher::processInserted()
{
    if (splitter_)
        splitter_->process();
}

void VstOpOutputSplitterPatcher::prepareInserted(ABufferPool* pool)
{
    if (splitter_)
        splitter_->prepareBuffers(pool);
}

// Compares the counters as they stand, without refreshRing, so it has no effect on the rings and
// can stop at the first difference. No outputs count as in sync.
bool areRingsInSync(std::span<VstOpOutputPatcher* const> outputs)
{
    for (VstOpOutputPatcher* output : outputs)
        if (output->getWriteCount() != output->getReadCount())
            return false;
    return true;
}

} // namespace vorn
