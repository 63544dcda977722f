// VstOpOutputPatcher: destination, buffer record and the stamped block ring.
#include "vstprocessor/vstopoutputpatcher.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createOutputPatcher()
{
    return new VstOpOutputPatcher();
}

} // namespace

MetaClass VstOpOutputPatcher::metaClass("VstOpOutputPatcher", &createOutputPatcher, nullptr, &VstOperator::metaClass);

VstOpOutputPatcher::VstOpOutputPatcher(const char* name)
{
    setName(name);
}

VstOpOutputPatcher::VstOpOutputPatcher(const VstOpOutputPatcher& other)
    : VstOperator(other), destination_(other.destination_), stampRing_(other.stampRing_),
      slotQueue_(other.slotQueue_), writeCount_(other.writeCount_.load()), readCount_(other.readCount_.load()),
      readerRun_(other.readerRun_.load()), lastSeenRun_(other.lastSeenRun_.load()), foundSlot_(other.foundSlot_)
{
}

VstOpOutputPatcher::~VstOpOutputPatcher()
{
    if (destination_)
        destination_->removeSource(this);
    destination_ = nullptr;
}

void VstOpOutputPatcher::setDestination(VstOpBus* bus)
{
    if (destination_)
        destination_->removeSource(this);
    destination_ = bus;
    if (bus) {
        bus->addSource(this);
        ASpeakerArrangement* arrangement = bus->getInputArrangement(0);
        setInputArrangement(0, arrangement);
        setOutputArrangement(0, arrangement);
        allocateBuffers();
    }
    writeCount_.store(0);
    readCount_.store(0);
    readerRun_.store(0);
    lastSeenRun_.store(0);
}

void VstOpOutputPatcher::forgetDestination(VstOpBus* bus)
{
    if (destination_ == bus)
        destination_ = nullptr;
}

bool VstOpOutputPatcher::process()
{
    if (getInputChannels() > 0 && (lastSeenRun_.load(std::memory_order_relaxed) & 1) && !stampRing_.empty() &&
        currentSlot_ >= 0 && static_cast<size_t>(currentSlot_) < stampRing_.size()) {
        int32_t count = writeCount_.load(std::memory_order_relaxed);
        stampRing_[static_cast<size_t>(currentSlot_)] = root_ ? root_->getPosition() : 0;
        slotQueue_[static_cast<uint32_t>(count) % slotQueue_.size()] = currentSlot_;
        writeCount_.store(count + 1, std::memory_order_release);
    }
    return true;
}

bool VstOpOutputPatcher::isReadyForStamp(int64_t stamp)
{
    int32_t written = writeCount_.load(std::memory_order_acquire);
    if (readerRun_.load(std::memory_order_relaxed) != lastSeenRun_.load(std::memory_order_relaxed) ||
        slotQueue_.empty())
        return false;
    int32_t read = readCount_.load(std::memory_order_relaxed);
    while (read != written) {
        int32_t slot = slotQueue_[static_cast<uint32_t>(read) % slotQueue_.size()];
        foundSlot_ = slot;
        int64_t entry = stampRing_[static_cast<size_t>(slot)];
        if (entry == stamp)
            return true;
        if (entry > stamp)
            return false;
        // An older block nobody took: dropped for good.
        ++read;
        readCount_.store(read, std::memory_order_release);
    }
    return false;
}

float* const* VstOpOutputPatcher::getFoundOutputs() const
{
    if (foundSlot_ < 0 || static_cast<size_t>(foundSlot_) >= out_.slots.size())
        return nullptr;
    const ChannelTable& row = out_.slots[static_cast<size_t>(foundSlot_)];
    if (row.empty() || row[0].empty())
        return nullptr;
    return row[0].data();
}

void VstOpOutputPatcher::markReaderStarted()
{
    if ((readerRun_.load() & 1) == 0)
        readerRun_.fetch_add(1);
}

void VstOpOutputPatcher::markReaderStopped()
{
    if (readerRun_.load() & 1)
        readerRun_.fetch_add(1);
}

void VstOpOutputPatcher::refreshRing()
{
    int32_t run = readerRun_.load();
    if (run == lastSeenRun_.load())
        return;
    if ((run & 1) == 0)
        readCount_.store(writeCount_.load());
    lastSeenRun_.store(run);
}

bool VstOpOutputPatcher::isRingDrained()
{
    refreshRing();
    return writeCount_.load() == readCount_.load();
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
    VstOperator::prepareBuffers(pool);
    if (!out_.current || out_.current->empty() || in_.active.empty() || out_.active.empty())
        return true;
    std::vector<float*>& outputs = (*out_.current)[0];
    float* const* inputs = getInputs(0);
    for (size_t p = 0; p < outputs.size(); ++p) {
        bool known = inputs && p < in_.active[0].size() && static_cast<int32_t>(p) < getInputChannels();
        outputs[p] = known ? inputs[p] : VstProcessRoot::getSilenceBuffer();
        out_.active[0][p] = known ? in_.active[0][p] : 0;
    }
    return true;
}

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
    VstOperator::releaseBuffers();
    stampRing_.clear();
    slotQueue_.clear();
}

void VstOpOutputPatcher::allocateBuffers()
{
    VstOperator::allocateBuffers();
    size_t count = static_cast<size_t>(slotCount_ > 0 ? slotCount_ : 1);
    if (stampRing_.empty())
        stampRing_.assign(count, 0);
    if (slotQueue_.empty())
        slotQueue_.assign(count, 0);
}

} // namespace vorn
