// PStudio: the device list, activation and deactivation in order, settings and messages.
#include "devices/pstudio.h"

#include "devices/pdevice.h"
#include "devices/pdevicenode.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "graphed/gactionprocessor.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace vorn {

namespace {

// Holds no reference: the constructor puts the studio here and the destructor takes it out, so the
// pointer is null before the first studio exists and after the published one is gone.
PStudio* gStudio = nullptr;

// Bounds the number search in addDevice. It lies below the int32_t maximum of 2147483647, so the
// counter cannot overflow before the search gives up.
constexpr int32_t kLastTitleNumber = 999999999;

// Answers null for a null node and for a plain device node, so callers can pass the result of
// getDevice straight in and test once.
PDevice* asDevice(FNode* node)
{
    return node && node->isTypeOf("PDevice") ? static_cast<PDevice*>(node) : nullptr;
}

} // namespace

MetaClass PStudio::metaClass("PStudio", nullptr, nullptr, &CmObject::metaClass);

// The devices are children of this root node. The reference that comes with creating it is the
// studio's own and is given back in the destructor.
PStudio::PStudio() : root_(new PDeviceNode("Device Root", "Device Root"))
{
    gStudio = this;
}

PStudio::~PStudio()
{
    // The devices go first, because releaseDevices works through root_ and needs it alive.
    releaseDevices();
    root_->release();
    setActionProcessor(nullptr);
    // Another studio may have published itself since; its pointer must then stay.
    if (gStudio == this)
        gStudio = nullptr;
}

FDefaults* PStudio::getDeviceSettings(const char* deviceName, bool create)
{
    if (!deviceName || !*deviceName)
        return nullptr;
    return FDefaultPool::instance().getSection(deviceName, 0, create);
}

PStudio* PStudio::instance()
{
    return gStudio;
}

bool PStudio::addDevice(PDeviceNode* node, uint32_t flags)
{
    if (!node || findDeviceByName(node->getName()))
        return false;
    const std::string title = node->getDeviceNodeName();
    PDeviceNode* holder = findDeviceByTitle(title.c_str());
    // The node can itself be the holder of the title when it is already in the list but the name
    // check, which answers PDevice nodes only, did not report it. It must not be inserted a second
    // time.
    if (holder == node)
        return false;
    if (holder) {
        // With "Synth" and "Synth 2" taken, a new "Synth" tries "Synth 2", finds it held, and
        // settles on "Synth 3".
        int32_t number = 2;
        String candidate;
        for (;; ++number) {
            // Gives up while the node still has its own title and flags.
            if (number > kLastTitleNumber)
                return false;
            candidate.assign8("");
            candidate.printf8("%s %d", title.c_str(), int(number));
            if (!findDeviceByTitle(candidate.text8()))
                break;
        }
        node->setDeviceNodeName(candidate.text8());
    }
    // The flags must be in place before activation: applyMissingState below looks at
    // kStoredWithProject to decide whether the node may receive a kept state.
    node->setNodeFlags(node->getNodeFlags() | flags);
    if (!root_->insertChild(node, -1))
        return false;
    // While the studio is inactive, activation is left to activateDevices. Here activation comes
    // before the kept state, so a state is handed to a device that is already running. After a
    // failure the state is not offered and its record stays in missing_; a plain node without a
    // PDevice goes straight to applyMissingState.
    if (active_) {
        PDevice* device = asDevice(node);
        if (device && !device->activate())
            node->setNodeFlag(PDeviceNode::kActivationFailed, true);
        else
            applyMissingState(node);
    }
    // Sent last, so that a receiver sees the final title, the activation mark and the restored
    // state.
    changed(kMsgChanged);
    return true;
}

PDevice* PStudio::findDeviceByName(const char* name) const
{
    return name ? asDevice(root_->findChild(name)) : nullptr;
}

PDeviceNode* PStudio::findDeviceNodeByPath(const char* path) const
{
    // A device's name wins over a path that reads the same.
    if (PDevice* device = findDeviceByName(path))
        return device;
    FNode* node = path ? root_->findNodeByPath(path) : nullptr;
    return node && node->isTypeOf("PDeviceNode", true) ? static_cast<PDeviceNode*>(node) : nullptr;
}

PDeviceNode* PStudio::findDeviceByTitle(const char* title) const
{
    // A null title ends the loop before its first round, so it finds nothing.
    for (int32_t i = 0; title && i < countDevices(); ++i)
        if (PDeviceNode* node = getDevice(i); node && std::strcmp(node->getDeviceNodeName(), title) == 0)
            return node;
    return nullptr;
}

int32_t PStudio::countDevices() const
{
    return root_->countChildren();
}

PDeviceNode* PStudio::getDevice(int32_t index) const
{
    FNode* node = root_->childAt(index);
    // Null can also come from a valid index whose child is of another type, so loops over the
    // devices test the result instead of taking null for the end of the list.
    return node && node->isTypeOf("PDeviceNode") ? static_cast<PDeviceNode*>(node) : nullptr;
}

void PStudio::activateDevices()
{
    if (active_)
        return;
    // The count is read after each device: devices added meanwhile are reached too.
    for (int32_t i = 0; i < countDevices(); ++i) {
        PDevice* device = asDevice(getDevice(i));
        if (device && !device->activate())
            device->setNodeFlag(PDeviceNode::kActivationFailed, true);
    }
    // Set after the loop on purpose: a device added by another one's activation is then not
    // activated in addDevice but reached by the loop. If this were set earlier, that device would
    // be activated twice.
    active_ = true;
}

void PStudio::deactivateDevices()
{
    if (!active_)
        return;
    // Counting down undoes the activation order, and a device that removes itself here does not
    // shift the ones still to come.
    for (int32_t i = countDevices() - 1; i >= 0; --i) {
        PDevice* device = asDevice(getDevice(i));
        if (device && !(device->getNodeFlags() & PDeviceNode::kActivationFailed))
            device->deactivate();
    }
    active_ = false;
}

void PStudio::suspendDevices()
{
    if (suspended_)
        return;
    // Set before the first pass, so that a device calling suspendDevices from its own suspend
    // returns at once instead of starting a nested round.
    suspended_ = true;
    // A device may add or remove devices while it suspends: the pass starts again then, a few
    // times at most, so that a device that always does cannot hold the switch forever.
    for (int32_t pass = 0; pass < 4; ++pass) {
        // If one of 3 devices adds a fourth, the count is 4 against 3 and a second pass runs over
        // all 4. The first three are then suspended again, so a device's suspend has to bear
        // repeated calls, up to four.
        const int32_t count = countDevices();
        for (int32_t i = 0; i < count; ++i)
            if (PDevice* device = asDevice(getDevice(i)))
                device->suspend();
        if (countDevices() == count)
            return;
    }
}

void PStudio::resumeDevices()
{
    if (!suspended_)
        return;
    // A device gets one resume here, however many passes suspendDevices made over it.
    for (int32_t i = countDevices() - 1; i >= 0; --i)
        if (PDevice* device = asDevice(getDevice(i)))
            device->resume();
    suspended_ = false;
}

PDeviceNode* PStudio::projectDevice(int32_t index) const
{
    PDeviceNode* device = getDevice(index);
    // Either flag is enough. Unlike isStoredDevice this ignores kActivationFailed, so a failed
    // device still counts for the modified test.
    return device && (device->getNodeFlags() & (PDeviceNode::kStoredWithProject | PDeviceNode::kTracksModified))
               ? device
               : nullptr;
}

bool PStudio::isModified() const
{
    for (int32_t i = 0; i < countDevices(); ++i) {
        if (PDeviceNode* device = projectDevice(i); device && device->isModifiedDeep())
            return true;
    }
    return false;
}

// Besides the marks this resets markedAtRefusal. A device already marked when it refused its state
// tells nothing by that mark; after this call a new mark counts as a change in refusedStateOf.
void PStudio::clearModified()
{
    for (int32_t i = 0; i < countDevices(); ++i) {
        if (PDeviceNode* device = projectDevice(i))
            device->clearModifiedDeep();
    }
    // A mark set from now on is a change made after the refusal.
    for (MissingDevice& record : missing_)
        record.markedAtRefusal = false;
}

void PStudio::storeDeviceSettings()
{
    for (int32_t i = 0; i < countDevices(); ++i) {
        PDevice* device = asDevice(getDevice(i));
        // A device that failed to activate is passed over, so what it would store cannot replace
        // the settings kept from an earlier run.
        if (device && !(device->getNodeFlags() & PDeviceNode::kActivationFailed))
            device->storeSettings();
    }
}

// Nothing here deactivates a device, so deactivateDevices belongs before this while the studio is
// active.
void PStudio::releaseDevices()
{
    while (root_->countChildren() > 0) {
        FNode* node = root_->childAt(root_->countChildren() - 1);
        // Removal leaves the reference that addDevice took over with the studio; this gives it
        // back.
        if (root_->removeChild(node))
            node->release();
    }
}

void PStudio::setActionProcessor(GActionProcessor* processor)
{
    if (processor == processor_)
        return;
    // The new processor is referenced before the old one is released, so it survives even if the
    // old one held the last other reference to it.
    if (processor)
        processor->addRef();
    if (processor_)
        processor_->release();
    processor_ = processor;
}

bool PStudio::isStoredDevice(const PDeviceNode* node) const
{
    // Both bits are masked but one is expected: stored alone gives true, stored and failed gives
    // false and falls to isFailedStoredDevice, and neither gives false in both.
    return node && (node->getNodeFlags() & (PDeviceNode::kStoredWithProject | PDeviceNode::kActivationFailed)) ==
                       PDeviceNode::kStoredWithProject;
}

bool PStudio::isFailedStoredDevice(const PDeviceNode* node) const
{
    constexpr uint32_t kFailedStored = PDeviceNode::kStoredWithProject | PDeviceNode::kActivationFailed;
    // Comparing with the whole mask demands both bits; a plain non-zero test would accept either.
    return node && (node->getNodeFlags() & kFailedStored) == kFailedStored;
}

namespace {

// The state the device stores now, in the binary attribute form; none when it stores none.
std::optional<std::vector<uint8_t>> storedBytesOf(const PDeviceNode& node)
{
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
    if (!node.store(*state) || !state->detachObjects())
        return std::nullopt;
    IPtr<FMemoryStream> data = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The inner block ends the archive before the bytes are copied out of the stream.
        CmObjectArchive writer(*data, true);
        if (!state->writeBinary(writer) || writer.getResult() != 0 || !data->isOk())
            return std::nullopt;
    }
    // Copied, since the stream goes away with its pointer at the end of this function.
    return std::vector<uint8_t>(data->getData(), data->getData() + data->getSize());
}

} // namespace

PStudio::MissingDevice PStudio::refusedRecord(const PDeviceNode& node, IPtr<FAttributes> state)
{
    // Still the user's state, not the device's default: kept to be stored again. A device that
    // stores something else at every write tells no change by what it stores.
    std::optional<std::vector<uint8_t>> stored = storedBytesOf(node);
    // Two writes without a result compare equal as well, so a device that stores nothing counts as
    // steady and shows a change once it stores something. The comparison has to come before stored
    // is moved into the record below.
    const bool steady = stored == storedBytesOf(node);
    return {node.getName(), std::move(state), {}, true, std::move(stored), steady, node.isModifiedDeep()};
}

// The pointer returned is borrowed from the record; a caller that hands it on must add a reference
// first.
FAttributes* PStudio::refusedStateOf(const PDeviceNode& node)
{
    for (auto it = missing_.begin(); it != missing_.end(); ++it) {
        if (!it->refused || it->name != node.getName())
            continue;
        // If a steady device stored A right after the refusal, storing A again means no change and
        // the refused state is still returned; storing B means a change. For an unsteady device
        // the bytes say nothing, so a modified mark that was not there at the refusal decides.
        const bool changed =
            it->steady ? it->afterRefusal != storedBytesOf(node) : !it->markedAtRefusal && node.isModifiedDeep();
        if (!changed)
            return it->state.get();
        // The device took a new state: the refused one goes for good.
        missing_.erase(it);
        // The erased iterator cannot be advanced, so the search ends here.
        return nullptr;
    }
    return nullptr;
}

void PStudio::applyMissingState(PDeviceNode* node)
{
    if (!isStoredDevice(node))
        return;
    for (auto it = missing_.begin(); it != missing_.end(); ++it) {
        if (it->name == node->getName()) {
            // A record holds either an attribute set or binary data, so data can be used without a
            // test when state is null.
            if (it->state) {
                // An earlier device of this name may have read part of the set before refusing it.
                it->state->resetReadPositions();
                // On refusal the record is replaced in place, keeping its position in missing_.
                // One that was already refused stays untouched.
                if (!node->restore(*it->state)) {
                    // A device of the name that refused it before keeps what it stored then, so
                    // that a change it took before it was taken out still tells.
                    if (!it->refused)
                        *it = refusedRecord(*node, it->state);
                    return;
                }
            } else {
                it->data->rewind();
                CmObjectArchive archive(*it->data, false);
                node->readBinary(archive);
            }
            missing_.erase(it);
            return;
        }
    }
}

namespace {
// One entry is added under this key per stored name, and restoreDeviceStates reads them back in
// turn.
constexpr const char* kStoredDevicesKey = "StoredDevices";
} // namespace

bool PStudio::storeDeviceStates(FAttributes& attributes)
{
    for (int32_t i = 0; i < countDevices(); ++i) {
        PDeviceNode* device = getDevice(i);
        if (!isStoredDevice(device))
            continue;
        // This may erase the record, in which case the device stores its own state below.
        if (FAttributes* refused = refusedStateOf(*device)) {
            attributes.addString8(kStoredDevicesKey, device->getName());
            // The attribute set takes over a reference, so one is added for it and the record
            // keeps its own for the next save.
            refused->addRef();
            attributes.setObject(ConstString(device->getName()), refused, true);
            continue;
        }
        IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
        if (!device->store(*state))
            continue;
        // Listed only after the device has stored itself, so a name in the list comes with a
        // state.
        attributes.addString8(kStoredDevicesKey, device->getName());
        attributes.setObject(ConstString(device->getName()), state.detach(), true);
    }
    // States in binary form stay kept but have no place in this form; a refused state is the
    // present device's to store and goes with a device that is gone; a device whose activation
    // failed holds no state of its own, so its refused one stays.
    for (const MissingDevice& record : missing_) {
        // Refused states of devices that are present and running were settled in the loop above:
        // written there, or dropped because the device changed.
        if (!record.state || (record.refused && !isFailedStoredDevice(findDeviceByName(record.name.c_str()))))
            continue;
        attributes.addString8(kStoredDevicesKey, record.name.c_str());
        record.state->addRef();
        attributes.setObject(ConstString(record.name.c_str()), record.state.get(), true);
    }
    PPortRegistry::instance().storeDescriptors(attributes);
    // Comes last, so that it covers the states and the port descriptions put in above.
    return attributes.detachObjects();
}

bool PStudio::restoreDeviceStates(FAttributes& attributes)
{
    attributes.resetReadPositions();
    // Before the devices: their ports find the ports they name, or stand-ins, by these.
    PPortRegistry::instance().restoreDescriptors(attributes);
    bool result = true;
    std::vector<std::string> present;
    for (int32_t i = 0; i < countDevices(); ++i) {
        PDeviceNode* device = getDevice(i);
        if (!isStoredDevice(device))
            continue;
        // Noted even if the set holds no state for the device, so that its name is not taken for a
        // missing device's below.
        present.emplace_back(device->getName());
        if (FAttributes* state = attributes.getAttributes(ConstString(device->getName()))) {
            state->resetReadPositions();
            // The state restored now replaces one kept for the name.
            std::erase_if(missing_, [device](const MissingDevice& record) { return record.name == device->getName(); });
            if (!device->restore(*state)) {
                // Recorded right after the refusal, because refusedRecord captures what the device
                // stores at this moment as the measure for later changes.
                missing_.push_back(refusedRecord(*device, IPtr<FAttributes>(state)));
                result = false;
            }
        }
    }
    String name;
    while (attributes.getNextString(kStoredDevicesKey, name)) {
        const std::string text = name.text8();
        // With device A here and the list A, B, A, the first A is matched and struck from present,
        // B is kept as missing, and the second A finds no match and is kept too.
        if (auto it = std::find(present.begin(), present.end(), text); it != present.end()) {
            present.erase(it);
            continue;
        }
        if (FAttributes* state = attributes.getAttributes(ConstString(text.c_str())))
            missing_.push_back({text, IPtr<FAttributes>(state), {}, false, {}, true, false});
    }
    return result;
}

bool PStudio::readDeviceStates(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readInt32(count) || !archive.countFits(count, 8))
        return false;
    // Cleared once the count has been accepted, so a block that fails at its first field leaves
    // the kept states as they were.
    missing_.clear();
    for (int32_t i = 0; i < count; ++i) {
        String name;
        int32_t size = 0;
        if (!readArchivedString(streamer, name) || !streamer.readInt32(size) || !archive.countFits(size, 1))
            return false;
        // Name and size are already consumed, so the next record starts right here.
        if (size == 0)
            continue;
        // The whole record is taken into a stream of its own, so the archive stands at the next
        // record however much of it the device reads. The byte order matches the one
        // writeDeviceStates uses.
        IPtr<FMemoryStream> block = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        block->setByteOrder(FStreamer::kBigEndian);
        if (!block->setSize(size) || archive.getStream().readRaw(block->getData(), size) != size)
            return false;
        // A present device that is not stored with the project skips its bytes, a running stored
        // one reads them, and an absent or failed one falls through to be kept.
        if (PDevice* device = findDeviceByName(name.text8()); device && !isFailedStoredDevice(device)) {
            if (!isStoredDevice(device))
                continue;
            CmObjectArchive reader(*block, false);
            if (!device->readBinary(reader))
                return false;
            continue;
        }
        // A stored device whose activation failed cannot take its state: it is kept, as the
        // attribute form keeps it, so that saving the project again does not lose it.
        missing_.push_back({name.text8(), {}, block, false, {}, true, false});
    }
    return true;
}

namespace {

// A device's name and its binary state as the block holds them.
bool writeStateRecord(FStreamer& streamer, FStream& stream, const char* name, const FMemoryStream& data)
{
    const int64_t size = data.getSize();
    // Name, size, bytes: the order in which readDeviceStates expects them.
    return writeArchivedString(streamer, ConstString(name)) && streamer.writeInt32(int32_t(size)) &&
           stream.writeRaw(data.getData(), size) == size;
}

} // namespace

bool PStudio::writeDeviceStates(CmStreamContext& archive)
{
    // The block carries binary states only; a device present again answers for its own.
    std::erase_if(missing_, [this](const MissingDevice& record) {
        const PDevice* device = findDeviceByName(record.name.c_str());
        // Once these records are dropped, those left have binary data, which the last loop relies
        // on when it dereferences record.data.
        return record.state || (device && !isFailedStoredDevice(device));
    });
    // Gathered beforehand because the count precedes the records: 3 stored devices and 2 kept
    // states write 5.
    std::vector<PDeviceNode*> stored;
    for (int32_t i = 0; i < countDevices(); ++i)
        if (PDeviceNode* device = getDevice(i); isStoredDevice(device))
            stored.push_back(device);
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt32(int32_t(stored.size() + missing_.size())))
        return false;
    for (PDeviceNode* device : stored) {
        // A separate stream per device gives the size that has to stand before the bytes.
        IPtr<FMemoryStream> data = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        data->setByteOrder(FStreamer::kBigEndian);
        {
            CmObjectArchive writer(*data, true);
            if (!device->writeBinary(writer) || writer.getResult() != 0 || !data->isOk())
                return false;
        }
        if (!writeStateRecord(streamer, archive.getStream(), device->getName(), *data))
            return false;
    }
    for (const MissingDevice& record : missing_)
        if (!writeStateRecord(streamer, archive.getStream(), record.name.c_str(), *record.data))
            return false;
    return archive.getResult() == 0;
}

void PStudio::storedDevicesRestored()
{
    // Tests the flag directly rather than through isStoredDevice, so that devices whose activation
    // failed are reset too.
    for (int32_t i = 0; i < countDevices(); ++i)
        if (PDeviceNode* device = getDevice(i); device && (device->getNodeFlags() & PDeviceNode::kStoredWithProject))
            device->resetNode();
    // A device added later under one of these names then starts without the old project's state.
    missing_.clear();
    PPortRegistry::instance().clearDescriptors();
}

void PStudio::notifyDevices(FMessage* message)
{
    // The same message object goes to each device in turn, and no reference to it is added or
    // dropped here.
    for (int32_t i = 0; i < countDevices(); ++i)
        if (PDevice* device = asDevice(getDevice(i)))
            device->notify(message);
}

} // namespace vorn
