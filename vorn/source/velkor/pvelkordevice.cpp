// PVelkorDevice and PVelkorDevicePort: ports in step with the driver's channels, activity by
// connections, the hand-over of connections between drivers, and the device's settings.
#include "velkor/pvelkordevice.h"

#include "velkor/ivelkor.h"

#include "devices/paliasport.h"
#include "devices/pportregistry.h"

#include "audio/speakers/aspeakerarrangement.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

// Mirrors the channels of an opened driver device as ports of the studio's connection graph.
// synchronizePorts compares the driver's channels with the ports by name, so ports are rebound,
// made or removed while the connections survive. Each port holds a counted reference to its
// channel and derives from its connections whether the driver has to serve it, while the device
// keeps a plain pointer to the driver device. When one driver replaces another,
// takeOverConnections pairs old and new ports, and when none follows, parkConnections leaves the
// connections with alias ports.
MetaClass PVelkorDevicePort::metaClass("PVelkorDevicePort", nullptr, nullptr, &PPort::metaClass);
MetaClass PVelkorDevice::metaClass("PVelkorDevice", nullptr, nullptr, &PDevice::metaClass);

std::string PVelkorDevice::asciiTitle(const char16_t* text)
{
    // Works per UTF-16 unit, so a character outside the basic plane yields two question marks;
    // "Ü1" becomes "?1". Null gives an empty title.
    std::string result;
    for (; text && *text; ++text)
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    return result;
}

namespace {

// A port that goes away leaves its connections with the registry's hidden alias port for it.
void parkPort(PPort* port)
{
    // An unconnected port has nothing to keep, so no alias is requested for it.
    if (port->countConnections() == 0)
        return;
    if (PAliasPort* alias = PPortRegistry::instance().getAliasFor(port, true))
        alias->setVisible(false);
}

} // namespace

PVelkorDevicePort::PVelkorDevicePort(int32_t direction, PDevice* owner, IVelkorChannel* channel)
    : PPort(owner, channel ? channel->getName() : nullptr)
{
    // A port starts disabled because it has no connection yet; updateActivity clears the flag once
    // an enabled peer is connected.
    setFlags(kSeveralConnections | kNoPassThrough | kDisabled | (direction == IVelkorDevice::kOutputs ? uint32_t(kSink) : 0u));
    if (channel) {
        channel->addRef();
        channel_ = channel;
        if (const char16_t* title = channel->getTitle()) {
            driverTitle_ = title;
            const std::string shown = PVelkorDevice::asciiTitle(title);
            // The title becomes the user name only where it differs from the channel name;
            // driverTitle_ keeps the full UTF-16 text either way.
            if (shown != getName())
                setUserName(shown.c_str());
        }
        // Brings the channel in line with the kDisabled flag set above.
        channel_->setActive(false);
    }
}

PVelkorDevicePort::PVelkorDevicePort(const PVelkorDevicePort& other)
    : PPort(other), channel_(other.channel_), role_(other.role_), driverTitle_(other.driverTitle_)
{
    // The copy shares the channel and needs its own reference, since each destructor releases one.
    // roleName_ is not copied; getSpeakerName rebuilds it on demand.
    if (channel_)
        channel_->addRef();
}

PVelkorDevicePort::~PVelkorDevicePort()
{
    if (channel_)
        channel_->release();
}

bool PVelkorDevicePort::addConnection(PPort* other)
{
    // The base class changes the connection list first, because updateActivity judges the list as
    // it then stands.
    const bool added = PPort::addConnection(other);
    updateActivity();
    return added;
}

bool PVelkorDevicePort::removeConnection(PPort* other)
{
    const bool removed = PPort::removeConnection(other);
    updateActivity();
    return removed;
}

bool PVelkorDevicePort::bindChannel(IVelkorChannel* channel)
{
    if (channel == channel_)
        return true;
    // The check precedes every change, so a refused channel leaves the old binding intact. A
    // missing channel name compares as empty.
    if (channel && std::strcmp(channel->getName() ? channel->getName() : "", getName()) != 0)
        return false;
    if (channel_)
        channel_->release();
    channel_ = channel;
    if (channel_) {
        // A newly bound channel knows nothing of the port's connections, so its active state is
        // set from them here. Unbinding skips this, and the port's kDisabled flag keeps its last
        // value.
        channel_->addRef();
        updateActivity();
    }
    return true;
}

tresult PVelkorDevicePort::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioPort>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IPortDirectMonitoring>(this, iid, obj))
        return kResultOk;
    return PPort::queryInterface(iid, obj);
}

const char16_t* PVelkorDevicePort::getSpeakerName()
{
    if (role_ == kNoRole)
        return nullptr;
    String name;
    IPtr<ASpeakerProperty>::adopt(new ASpeakerProperty(role_))->getName(name);
    // The text is held in a member so that the returned pointer outlives this call; the next call
    // overwrites it.
    roleName_ = name.text16();
    return roleName_.c_str();
}

bool PVelkorDevicePort::supportsDirectMonitoring()
{
    return channel_ && channel_->supportsDirectMonitoring();
}

float* PVelkorDevicePort::getBuffer()
{
    return channel_ ? channel_->getBuffer() : nullptr;
}

int32_t PVelkorDevicePort::getLatency()
{
    FNode* owner = getOwner();
    if (!owner || !owner->isTypeOf("PVelkorDevice"))
        return 0;
    IVelkorDevice* device = static_cast<PVelkorDevice*>(owner)->getDriverDevice();
    int32_t input = 0;
    int32_t output = 0;
    if (!device || device->getLatencies(&input, &output) != kResultOk)
        return 0;
    return isInput() ? input : output;
}

void PVelkorDevicePort::updateActivity()
{
    if (!channel_)
        return;
    // One enabled peer is enough and ends the search: with peers disabled, enabled, disabled, the
    // loop stops after the second and the channel becomes active. Without connections it is
    // inactive.
    bool active = false;
    for (int32_t i = 0; i < countConnections() && !active; ++i)
        active = !getConnection(i)->hasFlag(kDisabled);
    setFlag(kDisabled, !active);
    channel_->setActive(active);
}

// ----------------------------------------------------------------------------------------------

PVelkorDevice::PVelkorDevice(const char* name, const char* title, IVelkorDevice* driverDevice)
    : PDevice(name, title), driverDevice_(driverDevice)
{
    if (!driverDevice_)
        return;
    resynchronize();
    loadSettings();
}

void PVelkorDevice::synchronizePorts(int32_t direction)
{
    if (!driverDevice_)
        return;
    const bool outputs = direction == IVelkorDevice::kOutputs;
    // Starts with all present ports of this direction; every match is taken out, so what remains
    // at the end has lost its channel. With ports A, B, C and channels B, D, port B is kept, D is
    // made, and A and C go.
    std::vector<PPort*> working;
    const int32_t existing = outputs ? countInputs() : countOutputs();
    for (int32_t i = 0; i < existing; ++i)
        working.push_back(outputs ? getInput(i) : getOutput(i));
    std::vector<PPort*> made;
    const int32_t count = driverDevice_->getChannelCount(direction);
    for (int32_t i = 0; i < count; ++i) {
        IVelkorChannel* channel = driverDevice_->getChannelAt(direction, i);
        if (!channel)
            continue;
        auto kept = std::find_if(working.begin(), working.end(), [channel](PPort* port) {
            auto* own = port->isTypeOf("PVelkorDevicePort") ? static_cast<PVelkorDevicePort*>(port) : nullptr;
            return own && (own->getChannel() == channel || std::strcmp(own->getName(), channel->getName()) == 0);
        });
        if (kept != working.end()) {
            static_cast<PVelkorDevicePort*>(*kept)->bindChannel(channel);
            // Taking the port out keeps a second channel of the same name from claiming it too.
            working.erase(kept);
        } else {
            made.push_back(new PVelkorDevicePort(direction, this, channel));
        }
    }
    // Hardware outputs are the device's sinks (its inputs in the graph sense).
    for (PPort* lost : working) {
        // Parking comes before removal, while the port is still part of the device and holds its
        // connections.
        parkPort(lost);
        outputs ? removeInput(lost) : removeOutput(lost);
    }
    // New ports are added only after the lost ones are gone, so the lists are not changed while
    // channels are being matched.
    for (PPort* port : made)
        outputs ? addInput(port) : addOutput(port);
}

void PVelkorDevice::resynchronize()
{
    synchronizePorts(IVelkorDevice::kOutputs);
    synchronizePorts(IVelkorDevice::kInputs);
}

PVelkorDevice::~PVelkorDevice()
{
    // Also covers aliases that synchronizePorts left for lost channels; after parkConnections they
    // must outlive the device, so they stay.
    if (!parked_)
        PPortRegistry::instance().removeDeviceAliases(getName());
}

void PVelkorDevice::parkConnections()
{
    for (int32_t i = 0; i < countInputs(); ++i)
        parkPort(getInput(i));
    for (int32_t i = 0; i < countOutputs(); ++i)
        parkPort(getOutput(i));
    parked_ = true;
}

void PVelkorDevice::releaseChannels()
{
    // The port objects remain in place without a channel. Because they keep their names, a later
    // resynchronize with a new driver device binds them again.
    for (int32_t i = 0; i < countInputs(); ++i)
        if (getInput(i)->isTypeOf("PVelkorDevicePort"))
            static_cast<PVelkorDevicePort*>(getInput(i))->bindChannel(nullptr);
    for (int32_t i = 0; i < countOutputs(); ++i)
        if (getOutput(i)->isTypeOf("PVelkorDevicePort"))
            static_cast<PVelkorDevicePort*>(getOutput(i))->bindChannel(nullptr);
}

namespace {

PVelkorDevicePort* asDevicePort(PPort* port)
{
    return port->isTypeOf("PVelkorDevicePort") ? static_cast<PVelkorDevicePort*>(port) : nullptr;
}

// Each new port, in order, that the key picks out is paired with the first remaining old port
// the key matches; paired ports leave both lists. Ends when no old port is left.
template <class Picked, class Matches>
void pairBy(std::vector<PPort*>& olds, std::vector<PPort*>& news, Picked picked, Matches matches)
{
    for (auto n = news.begin(); n != news.end() && !olds.empty();) {
        const auto match = picked(*n) ? std::find_if(olds.begin(), olds.end(), [&](PPort* o) { return matches(*n, o); })
                                      : olds.end();
        // A new port without a partner stays in the list for the next, weaker key.
        if (match == olds.end()) {
            ++n;
            continue;
        }
        (*n)->connectAllFrom(*match);
        olds.erase(match);
        // erase returns the following element, so the iterator is not advanced as well.
        n = news.erase(n);
    }
}

// By display name, then by speaker role, then by position.
void pairPorts(std::vector<PPort*> olds, std::vector<PPort*> news)
{
    // The lists are copies that shrink from pass to pass. With old ports L, R, X and new ports R,
    // Y, all without roles, R pairs by name, Y then gets L's connections by position, and X finds
    // no partner.
    pairBy(
        olds, news, [](PPort* n) { return *n->getUserName() != 0; },
        [](PPort* n, PPort* o) { return std::strcmp(n->getUserName(), o->getUserName()) == 0; });
    pairBy(
        olds, news,
        [](PPort* n) {
            PVelkorDevicePort* port = asDevicePort(n);
            // Ports without a role are left out; otherwise kNoRole would match kNoRole and pair
            // unrelated ports before the position pass.
            return port && port->getSpeaker() != PVelkorDevicePort::kNoRole;
        },
        [](PPort* n, PPort* o) {
            PVelkorDevicePort* old = asDevicePort(o);
            // The new port needs no null check here, because pairBy calls this only after the
            // first function has accepted it.
            return old && old->getSpeaker() == asDevicePort(n)->getSpeaker();
        });
    // Positions count among the ports still unpaired, not among the device's ports.
    for (size_t i = 0; i < std::min(olds.size(), news.size()); ++i)
        news[i]->connectAllFrom(olds[i]);
}

} // namespace

void PVelkorDevice::takeOverConnections(PVelkorDevice& old)
{
    // Outputs and inputs are paired in separate rounds, so a source never inherits the connections
    // of a sink.
    std::vector<PPort*> oldPorts;
    std::vector<PPort*> newPorts;
    for (int32_t i = 0; i < old.countOutputs(); ++i)
        oldPorts.push_back(old.getOutput(i));
    for (int32_t i = 0; i < countOutputs(); ++i)
        newPorts.push_back(getOutput(i));
    pairPorts(oldPorts, newPorts);
    oldPorts.clear();
    newPorts.clear();
    for (int32_t i = 0; i < old.countInputs(); ++i)
        oldPorts.push_back(old.getInput(i));
    for (int32_t i = 0; i < countInputs(); ++i)
        newPorts.push_back(getInput(i));
    pairPorts(oldPorts, newPorts);
}

void PVelkorDevice::loadSettings()
{
    if (!driverDevice_)
        return;
    FDefaults* section = FDefaultPool::instance().getSection(getName(), 0, false);
    if (!section)
        return;
    int32_t value = 0;
    // Each setting is applied only if its key can be read; otherwise the driver device keeps its
    // present state.
    if (section->getIntChecked("ClockSourceIndex", value))
        driverDevice_->setClockSource(value);
    if (section->getIntChecked("DirectMonitor", value))
        driverDevice_->setDirectMonitoring(value != 0);
    if (section->getIntChecked("ExternallyClocked", value))
        externallyClocked_ = value != 0;
}

void PVelkorDevice::storeSettings()
{
    if (!driverDevice_)
        return;
    FDefaults* section = FDefaultPool::instance().getSection(getName(), 0, true);
    if (!section)
        return;
    section->setInt("ClockSourceIndex", driverDevice_->getClockSource());
    section->setInt("DirectMonitor", driverDevice_->isDirectMonitoring() ? 1 : 0);
    // Stores the fallback value, not the driver's current answer, unlike the two settings above.
    section->setInt("ExternallyClocked", externallyClocked_ ? 1 : 0);
}

bool PVelkorDevice::isExternallyClocked() const
{
    if (!driverDevice_)
        return false;
    bool external = false;
    // The driver's own answer wins; the loaded setting counts only when the driver cannot tell.
    return driverDevice_->isExternallyClocked(&external) == kResultOk ? external : externallyClocked_;
}

double PVelkorDevice::getRateFactor() const
{
    return driverDevice_ ? driverDevice_->getRateFactor() : 1.0;
}

bool PVelkorDevice::setRateFactor(double factor)
{
    return driverDevice_ && driverDevice_->setRateFactor(factor);
}

bool PVelkorDevice::supportsSampleRate(double rate) const
{
    return driverDevice_ && driverDevice_->supportsSampleRate(rate);
}

} // namespace vorn
