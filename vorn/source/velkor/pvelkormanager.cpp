// PVelkorManager: the choice of driver, the component's messages and the pass-throughs.
#include "velkor/pvelkormanager.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "velkor/pvelkorunpluggeddialogcontroller.h"

#include "devices/pportregistry.h"
#include "devices/pstudio.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/shell/umodaldialog.h"
#include "storage/fapplicationlink.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {

// Set at the end of the constructor and cleared by the destructor, which leaves it alone when it
// already points to another manager. Not an owner: the studio holds the manager that startUp adds.
PVelkorManager* gManager = nullptr;

constexpr const char* kStoredSection = "VELKOR";
// Consulted by applyStoredDriver when the pool has no "VELKOR" section; its two keys are removed
// once they have been read.
constexpr const char* kLegacySection = "VER Ovirizuzuz";
constexpr const char* kGenericDriver = "Generic Low Latency ASIO Driver";
constexpr double kDefaultRate = 44100.0;

// The test is written as "greater than zero" so that 0, a negative rate and also a NaN end at
// 44100. selectDriver relies on this too: a component without a rate before and after the change
// compares as unchanged.
double rateOrDefault(double rate)
{
    return rate > 0.0 ? rate : kDefaultRate;
}

// The translated title in UTF-8, the form device node names take.
std::string utf8Title()
{
    String title(UTranslator::translateText(u"VST Audio System"));
    title.toMultiByte(kCodePageUtf8);
    return title.text8();
}

void showSplash(const char16_t* text)
{
    if (FApplicationLink* application = FApplicationLink::current())
        application->setSplashText(text);
}

// In the second start batch: after the component modules were registered, before the menus.
OneTimeProcedure gStartUp(true, &PVelkorManager::startUp, "PVelkorManager", 25);

} // namespace

MetaClass PVelkorManager::metaClass("PVelkorManager", nullptr, nullptr, &PDevice::metaClass);

// Turns the component's messages, which arrive on its threads, into messages posted to the
// manager; the messenger delivers them in the GUI thread.
class PVelkorManager::Receiver final : public IVelkorMessageReceiver
{
public:
    explicit Receiver(PVelkorManager& owner) : owner_(owner) {}

    // Both accepted identifiers answer the same pointer. No reference is added for it, because the
    // count is a constant: the manager alone decides when the receiver dies.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (iid && (std::memcmp(iid, kIVelkorMessageReceiverId.bytes, 16) == 0 ||
                    std::memcmp(iid, kFUnknownId.bytes, 16) == 0)) {
            *obj = static_cast<IVelkorMessageReceiver*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    // Lives as long as its manager.
    uint32_t addRef() override { return 1; }
    // A constant 1 tells the component that the object is still alive; nothing is deleted here, so
    // surplus or missing releases have no effect on its lifetime.
    uint32_t release() override { return 1; }

    // Runs on the component's thread, so it touches nothing of the manager but its address. A
    // negative index is left out of the message, and notify reads the missing attribute as -1
    // again. Without a messenger or an identifier the message is dropped.
    void receiveVelkorMessage(const char* id, int64_t deviceIndex, IVelkorDevice* device) override
    {
        FMessenger* messenger = FMessenger::instance();
        if (!messenger || !id)
            return;
        auto* message = new FMessage(id);
        if (deviceIndex >= 0)
            message->setInt("deviceIndex", deviceIndex);
        if (device)
            message->setPointer("devicePointer", device);
        messenger->postMessage(&owner_, message);
    }

private:
    PVelkorManager& owner_;
};

// The receiver is connected before the component is initialised, so that messages raised during
// initialisation already have a destination. The manager is published last, so instance() does not
// answer it while the component is still initialising.
PVelkorManager::PVelkorManager(IVelkorDeviceManager* component, FUnknown* componentObject)
    : PDevice("Velkor Manager", utf8Title().c_str()), component_(component), componentObject_(componentObject),
      receiver_(new Receiver(*this))
{
    setNodeFlag(kChildrenInSetup, true);
    if (component_) {
        component_->addRef();
        component_->setMessageReceiver(receiver_);
        component_->initialize(nullptr);
    }
    gManager = this;
}

// The teardown order matters: the devices close while the component can still be asked to close
// them, then the receiver is disconnected before the component terminates, and the registry gets
// its object back after the component's own reference is gone.
PVelkorManager::~PVelkorManager()
{
    // Child 0 is taken each time instead of counting an index up, since each removal shifts the
    // remaining children down.
    while (countChildren() > 0) {
        FNode* child = childAt(0);
        if (child->isTypeOf("PVelkorDevice")) {
            static_cast<PVelkorDevice*>(child)->disconnectAll();
            removeDevice(static_cast<PVelkorDevice*>(child));
        } else if (removeChild(child)) {
            child->release();
        }
    }
    if (component_) {
        component_->setMessageReceiver(nullptr);
        component_->terminate();
        component_->release();
    }
    if (componentObject_)
        FComponentRegistry::instance().releaseInstance(componentObject_);
    // Messages posted earlier may still wait for the GUI thread; they are withdrawn so that none
    // is delivered to a destroyed manager.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    delete receiver_;
    if (gManager == this)
        gManager = nullptr;
}

PVelkorManager* PVelkorManager::instance()
{
    return gManager;
}

// The manager is created whether or not the component was found, because the rest of the program
// asks it for its defaults. An object that lacks the wanted interface is still handed over, so
// that the destructor gives it back to the registry.
bool PVelkorManager::startUp()
{
    showSplash(u"VELKOR");
    FUnknown* object = FComponentRegistry::instance().createInstance(kVelkorCategory, kVelkorDeviceManagerName);
    void* component = nullptr;
    if (!object)
        showSplash(u"VELKOR-Failed (is the velkor.dll present?)");
    else if (object->queryInterface(kIVelkorDeviceManagerId.bytes, &component) != kResultOk)
        component = nullptr;
    auto* manager = new PVelkorManager(static_cast<IVelkorDeviceManager*>(component), object);
    // queryInterface brought a reference of its own and the constructor took another; this gives
    // the first one back and leaves the manager as the holder.
    if (component)
        static_cast<IVelkorDeviceManager*>(component)->release();
    PStudio* studio = PStudio::instance();
    if (!studio || !studio->addDevice(manager, PDeviceNode::kBuiltIn))
        manager->release();
    return true;
}

// The answer can be a device whose driver device is null, as after unplugging. Callers that need a
// running driver must also test getDriverDevice().
PVelkorDevice* PVelkorManager::getCurrentDevice() const
{
    FNode* child = childAt(0);
    return child && child->isTypeOf("PVelkorDevice") ? static_cast<PVelkorDevice*>(child) : nullptr;
}

PDevice* PVelkorManager::findDevice(const char* name) const
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        if (child->isTypeOf("PDevice") && std::strcmp(child->getName(), name) == 0)
            return static_cast<PDevice*>(child);
    }
    return nullptr;
}

int32_t PVelkorManager::countDrivers() const
{
    return component_ ? component_->countDrivers() : 0;
}

const char16_t* PVelkorManager::getDriverTitle(int32_t index) const
{
    return component_ ? component_->getDriverTitle(index) : nullptr;
}

const char* PVelkorManager::getDriverName(int32_t index) const
{
    return component_ ? component_->getDriverName(index) : nullptr;
}

bool PVelkorManager::isKnownDriver(const char* name) const
{
    if (!name)
        return false;
    const int32_t drivers = countDrivers();
    for (int32_t i = 0; i < drivers; ++i) {
        const char* driver = getDriverName(i);
        if (driver && std::strcmp(driver, name) == 0)
            return true;
    }
    return false;
}

// The old driver closes before the new one opens, but the old device node stays a child until the
// new driver has opened. A failed opening can therefore bring the old driver back under the same
// node. Without replace the current device is neither closed nor removed, and the new one goes in
// front of it as child 0.
PVelkorDevice* PVelkorManager::selectDriver(const char* name, bool replace, std::string* error)
{
    if (!component_)
        return nullptr;
    // Rate and factor must be read before anything closes: afterwards the component may answer
    // another rate, and getRateFactor falls back to 1 for a device without a driver.
    const double oldRate = rateOrDefault(component_->getSampleRate());
    const double oldFactor = getRateFactor();
    PVelkorDevice* current = replace ? getCurrentDevice() : nullptr;
    const bool hadDevice = current != nullptr;
    bool closedOld = false;
    // Evaluated afresh at each call, against whichever device is child 0 by then. If the old
    // driver ran at 48000 with factor 1 and the new one opens at 44100, the answer is false and
    // the engine is told to set its rate.
    const auto rateKept = [&] {
        return rateOrDefault(component_->getSampleRate()) == oldRate && getRateFactor() == oldFactor;
    };
    // An unplugged current device skips this block, even when its own name is asked for: there is
    // nothing to close, and the new device takes its place below. As closedOld stays false, a
    // failed opening leaves it unplugged.
    if (current && current->getDriverDevice()) {
        if (name && std::strcmp(current->getName(), name) == 0)
            return current;
        // Both stores come before the close, because storeBlockSize does nothing once the driver
        // device is null.
        current->storeSettings();
        storeBlockSize(*current);
        if (component_->closeDevice(current->getDriverDevice()) != kResultOk) {
            onDevicesChanged();
            return nullptr;
        }
        current->setDriverDevice(nullptr);
        closedOld = true;
    }
    PVelkorDevice* created = nullptr;
    if (name) {
        // Zeroed, so that the caller gets an empty text rather than stray bytes when the component
        // writes no reason.
        char reason[512] = {};
        IVelkorDevice* driverDevice = component_->openDevice(name, reason, sizeof(reason));
        if (!driverDevice) {
            if (error)
                *error = reason;
            if (closedOld) {
                // The reopening may fail as well. The node then stays a child without a driver
                // device, and both the rate request and restoreBlockSize skip it.
                current->setDriverDevice(component_->openDevice(current->getName(), nullptr, 0));
                current->resynchronize();
                // Opened afresh at the driver's defaults: the rate it ran at, which the engine's
                // graph still plays at, and the size kept for it are asked again; a rate it no
                // longer takes is the engine's to handle.
                if (current->getDriverDevice() && !rateKept())
                    setSampleRate(oldRate, oldFactor);
                restoreBlockSize(*current);
                if (!rateKept())
                    tellEngine("Sample Rate to be set");
            }
            onDevicesChanged();
            return nullptr;
        }
        std::string title;
        const int32_t drivers = countDrivers();
        for (int32_t i = 0; i < drivers; ++i)
            if (std::strcmp(getDriverName(i), name) == 0) {
                // The title must pass through the same ASCII conversion that PVelkorDeviceValue
                // applies when it looks for the driver in use; otherwise a title with a character
                // beyond ASCII would never match its menu entry. A name not in the list leaves the
                // title empty.
                title = PVelkorDevice::asciiTitle(getDriverTitle(i));
                break;
            }
        created = new PVelkorDevice(name, title.c_str(), driverDevice);
        restoreBlockSize(*created);
        if (current) {
            // The connections move while the old device still exists; removeDevice then drops the
            // manager's reference to it. Its driver was closed above or was already gone, so this
            // removal closes nothing.
            created->takeOverConnections(*current);
            removeDevice(current);
        }
        insertChild(created, 0);
        PPortRegistry::instance().checkMissingPorts(false, "audio");
    } else if (current) {
        current->parkConnections();
        removeDevice(current);
    }
    // The engine also needs the rate when no device was replaced, even if the number happens to be
    // the same as before.
    if (!hadDevice || !rateKept())
        tellEngine("Sample Rate to be set");
    onDevicesChanged();
    return created;
}

// Makes at most two attempts to open a driver: the stored one, or its substitute, and then one
// fallback. The text "null" is what storeSettings writes when there is no device; it counts as the
// user's choice of no driver and ends the search.
void PVelkorManager::applyStoredDriver()
{
    if (!component_ || component_->isSelectionBlocked() != 0 || countDrivers() <= 0)
        return;
    // The engine device applies the choice before its graph starts, and the studio activates the
    // front end after it: a driver already open is the choice applied, and a stored driver that
    // failed once is not tried again (nor the open fallback closed for it).
    if (PVelkorDevice* current = getCurrentDevice(); current && current->getDriverDevice())
        return;
    FDefaultPool& pool = FDefaultPool::instance();
    std::string name;
    if (FDefaults* section = pool.getSection(kStoredSection, 0, false)) {
        if (const char* stored = section->getString8("DeviceName"))
            name = stored;
    } else if (FDefaults* legacy = pool.getSection(kLegacySection, 0, false)) {
        if (const char* stored = legacy->getString8("AsioDriver"))
            name = stored;
        legacy->removeKey("AsioDriver");
        legacy->removeKey("AudioPriority");
    }
    if (name == "null")
        return;
    const std::string first = getDriverName(0);
    // A stored driver that is no longer installed is replaced by the generic one when that is
    // installed, else by driver 0.
    if (!isKnownDriver(name.c_str())) {
        name = first;
        if (isKnownDriver(kGenericDriver))
            name = kGenericDriver;
    }
    if (selectDriver(name.c_str(), true))
        return;
    // The fallback is a driver other than the one that just failed. With drivers A, B and C, a
    // failed C leads to A and a failed A leads to B; if that fails too, no third one is tried.
    if (name != first)
        selectDriver(first.c_str(), true);
    else if (countDrivers() > 1)
        selectDriver(getDriverName(1), true);
}

// The device leaves the list even when the component refuses the close; the answer reports just
// the close. The manager's reference is released here, so a caller that uses the device afterwards
// must hold its own, as askForUnpluggedDevice does.
bool PVelkorManager::removeDevice(PVelkorDevice* device)
{
    if (!device)
        return false;
    bool closed = true;
    if (device->getDriverDevice() && component_)
        closed = component_->closeDevice(device->getDriverDevice()) == kResultOk;
    device->setDriverDevice(nullptr);
    if (removeChild(device))
        device->release();
    return closed;
}

// A negative index visits all children, another one just that child. The driver is opened by the
// node's name, and the kept block size is asked for after the node has been matched to the new
// driver device. Ports and engine hear of it once, after the loop, and only if something opened.
bool PVelkorManager::attachDevices(int32_t index)
{
    if (!component_)
        return false;
    bool attached = false;
    for (int32_t i = 0; i < countChildren(); ++i) {
        if (index >= 0 && i != index)
            continue;
        FNode* child = childAt(i);
        if (!child->isTypeOf("PVelkorDevice"))
            continue;
        auto* device = static_cast<PVelkorDevice*>(child);
        if (!device->getDriverDevice()) {
            if (IVelkorDevice* driverDevice = component_->openDevice(device->getName(), nullptr, 0)) {
                device->setDriverDevice(driverDevice);
                device->resynchronize();
                restoreBlockSize(*device);
                attached = true;
            }
        }
        device->loadSettings();
    }
    if (attached) {
        PPortRegistry::instance().checkMissingPorts(false, "audio");
        onDevicesChanged();
    }
    return attached;
}

void PVelkorManager::askForUnpluggedDevice(PVelkorDevice* device, int32_t index)
{
    // The device stays a child while the dialog runs: its ports keep their connections.
    IPtr<PVelkorDevice> kept(device);
    // Each round asks once. Choosing the same driver again tries to reopen it, and a failure shows
    // the dialog anew; another driver, or none, goes to selectDriver and ends the loop whatever
    // comes of it.
    for (;;) {
        IPtr<PVelkorUnpluggedDialogController> dialog =
            IPtr<PVelkorUnpluggedDialogController>::adopt(new PVelkorUnpluggedDialogController(device, index));
        const bool chosen = UModalDialog::runTemplate("UnpluggedVelkorDeviceDialog", static_cast<IController*>(dialog.get()),
                                                      0, nullptr, nullptr, nullptr, 0);
        // Plugged in again (the dialog closed itself), cancelled, or no dialog to ask with.
        if (device->getDriverDevice() || !chosen)
            return;
        const int32_t driver = dialog->getChosenDriver();
        const char* name = driver == PVelkorDeviceValue::kNoDriverTag ? nullptr : getDriverName(driver);
        if (!name || std::strcmp(name, device->getName()) != 0) {
            selectDriver(name, true);
            return;
        }
        if (attachDevices(index))
            return;
    }
}

// Before activate has set started_, a change of device neither reports a block size nor starts the
// stream; activate starts it itself after the stored driver was applied.
void PVelkorManager::onDevicesChanged()
{
    refresh();
    tellEngine("Update Monitoring Activation");
    if (started_) {
        tellEngine("blockSizeChanged");
        restartIfStopped();
    }
}

// The message lives on the stack, so the engine must be done with it when its notify returns.
void PVelkorManager::tellEngine(const char* id)
{
    if (!engine_)
        return;
    FMessage message(id);
    engine_->notify(&message);
}

void PVelkorManager::passOn(FMessage* message)
{
    if (engine_)
        engine_->notify(message);
}

bool PVelkorManager::setProcessor(IVelkorProcessor* processor)
{
    return !component_ || component_->setProcessor(processor) == kResultOk;
}

void PVelkorManager::setAudioBoost(bool on)
{
    if (component_)
        component_->setAudioBoost(on);
}

void PVelkorManager::setCallbackProcessor(int32_t processorIndex)
{
    if (component_)
        component_->setCallbackProcessor(processorIndex);
}

void PVelkorManager::refresh()
{
    if (component_)
        component_->refresh();
}

int32_t PVelkorManager::getProcessLevel() const
{
    return component_ ? component_->getProcessLevel() : 0;
}

bool PVelkorManager::isRunning() const
{
    return component_ && component_->isRunning();
}

bool PVelkorManager::restartIfStopped()
{
    if (!component_)
        return false;
    if (component_->isRunning())
        return true;
    return component_->start() == kResultOk;
}

// Success is judged by the state after the stop as well as by the stop's answer, since a component
// may accept the call and still be streaming.
bool PVelkorManager::stopStreaming()
{
    if (!component_ || !component_->isRunning())
        return true;
    return component_->stop(true) == kResultOk && !component_->isRunning();
}

int32_t PVelkorManager::getBlockSize() const
{
    const int32_t frames = component_ ? component_->getBlockSize() : 0;
    return frames > 0 ? frames : 64;
}

bool PVelkorManager::setBlockSize(int32_t frames)
{
    if (!component_)
        return false;
    const bool taken = component_->setBlockSize(frames) == kResultOk;
    // Kept at once, also a size the back end took near the one asked: an unplugged device
    // can no longer be asked for it when it comes back.
    if (PVelkorDevice* current = getCurrentDevice())
        storeBlockSize(*current);
    return taken;
}

double PVelkorManager::getSampleRate() const
{
    return rateOrDefault(component_ ? component_->getSampleRate() : 0.0);
}

// Without a device there is nobody to ask and the factor is 1, so 44100 is accepted and 48000 is
// not.
bool PVelkorManager::supportsSampleRate(double rate) const
{
    if (component_ && getCurrentDevice())
        return component_->supportsSampleRate(rate);
    return rate == kDefaultRate * getRateFactor();
}

double PVelkorManager::getRateFactor() const
{
    PVelkorDevice* device = getCurrentDevice();
    return device && device->getDriverDevice() ? device->getRateFactor() : 1.0;
}

// With a component rate of 48000 and a factor of 2 the answer is 96000.
double PVelkorManager::getEffectiveSampleRate() const
{
    return getRateFactor() * getSampleRate();
}

bool PVelkorManager::deviceSupportsSampleRate(double rate) const
{
    PVelkorDevice* device = getCurrentDevice();
    return !device || device->supportsSampleRate(rate);
}

// The component is asked for the rate even when the device refused the factor. False can therefore
// mean that one of the two has changed; callers should read both back.
bool PVelkorManager::setSampleRate(double rate, double factor)
{
    PVelkorDevice* device = getCurrentDevice();
    if (!component_ || !device || !device->getDriverDevice())
        return false;
    const bool factorTaken = device->setRateFactor(factor);
    return component_->setSampleRate(rate) == kResultOk && factorTaken;
}

bool PVelkorManager::isExternallyClocked() const
{
    PVelkorDevice* device = getCurrentDevice();
    return device && device->isExternallyClocked();
}

bool PVelkorManager::supportsDirectMonitoring() const
{
    IVelkorDevice* device = component_ ? component_->getOpenDevice(0) : nullptr;
    return device && device->isDirectMonitoring();
}

double PVelkorManager::getTime() const
{
    int64_t ns = 0;
    // For example, 3250000000 ns gives 3 whole seconds and a rest of 250000000 ns, thus 3.25.
    if (!component_ || component_->getTime(&ns) != kResultOk)
        return 0.0;
    // Whole seconds and the rest apart, so that the nanoseconds stay exact however long the
    // clock has run (a float lost about 8 ms after a day).
    return static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) * 1e-9;
}

void PVelkorManager::setPairGain(PPort* input, PPort* output, float gain)
{
    auto* in = input && input->isTypeOf("PVelkorDevicePort") ? static_cast<PVelkorDevicePort*>(input) : nullptr;
    auto* out = output && output->isTypeOf("PVelkorDevicePort") ? static_cast<PVelkorDevicePort*>(output) : nullptr;
    if (component_ && in && out && in->getChannel() && out->getChannel())
        component_->setDirectMonitorGain(in->getChannel(), out->getChannel(), gain);
}

double PVelkorManager::commit() const
{
    return getTime();
}

bool PVelkorManager::releaseHardware(bool release)
{
    const bool done = !component_ || component_->releaseHardware(release) == kResultOk;
    tellEngine("Update Monitoring Activation");
    return done;
}

void PVelkorManager::notifyMonitoringChanged()
{
    tellEngine("Update Monitoring Activation");
}

void PVelkorManager::notifyBlockSizeChanged()
{
    tellEngine("blockSizeChanged");
}

bool PVelkorManager::activate()
{
    if (!component_)
        return false;
    applyStoredDriver();
    restartIfStopped();
    started_ = true;
    return true;
}

bool PVelkorManager::deactivate()
{
    // Cleared first, so that a reset or a change of devices from here on does not start the stream
    // again.
    started_ = false;
    // The devices close all the same: their close ends a stream that did not stop (a stop that
    // failed shows in stopStreaming's answer).
    stopStreaming();
    while (PVelkorDevice* device = getCurrentDevice())
        removeDevice(device);
    return true;
}

bool PVelkorManager::reset()
{
    for (int32_t i = 0; i < countChildren(); ++i)
        if (childAt(i)->isTypeOf("PDevice"))
            static_cast<PDevice*>(childAt(i))->reset();
    if (started_)
        restartIfStopped();
    return true;
}

// The name stored is that of child 0 even while it is unplugged, so the choice survives a session
// that ends without the hardware.
void PVelkorManager::storeSettings()
{
    if (!component_)
        return;
    FDefaults* section = FDefaultPool::instance().getSection(kStoredSection, 0, true);
    if (!section)
        return;
    FNode* first = childAt(0);
    section->setString8("DeviceName", first && first->isTypeOf("PDevice") ? first->getName() : "null");
    section->setInt("ProcessLevel", getProcessLevel());
    for (int32_t i = 0; i < countChildren(); ++i)
        if (childAt(i)->isTypeOf("PDevice"))
            static_cast<PDevice*>(childAt(i))->storeSettings();
    if (PVelkorDevice* current = getCurrentDevice())
        storeBlockSize(*current);
}

void PVelkorManager::storeBlockSize(const PVelkorDevice& device)
{
    // The component answers for the device that streams, which is the current one.
    const int32_t frames = device.getDriverDevice() ? component_->getBlockSize() : 0;
    if (frames <= 0)
        return;
    if (FDefaults* section = FDefaultPool::instance().getSection(device.getName(), 0, true))
        section->setInt("BlockSize", frames);
}

// Talks to the component directly: the manager's setBlockSize would store a size for child 0, and
// in selectDriver the new device is not a child yet. With 256 kept and the driver at 512, 256 is
// asked for; with 512 kept, the driver is left undisturbed.
void PVelkorManager::restoreBlockSize(const PVelkorDevice& device)
{
    FDefaults* section = device.getDriverDevice() ? FDefaultPool::instance().getSection(device.getName(), 0, false)
                                                  : nullptr;
    int32_t frames = 0;
    // A size the driver refuses leaves it at its own.
    if (section && section->getIntChecked("BlockSize", frames) && frames > 0 && frames != component_->getBlockSize())
        component_->setBlockSize(frames);
}

// Removal and arrival are dealt with here and go no further. The other messages reach the engine
// through passOn, after the manager has done its own part for a stop or a reset.
int64_t PVelkorManager::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("deviceWasRemoved")) {
        // Used for comparison with the children's driver devices and not dereferenced, since the
        // message was queued and the component's device may be gone by now.
        auto* removed = static_cast<IVelkorDevice*>(message->getPointer("devicePointer"));
        for (int32_t i = 0; i < countChildren() && removed && component_; ++i) {
            FNode* child = childAt(i);
            if (!child->isTypeOf("PVelkorDevice") || static_cast<PVelkorDevice*>(child)->getDriverDevice() != removed)
                continue;
            auto* device = static_cast<PVelkorDevice*>(child);
            device->setDriverDevice(nullptr);
            device->releaseChannels();
            // The engine is told before the dialog opens, because that call does not come back
            // until the user has answered or the device has returned.
            tellEngine("blockSizeChanged");
            askForUnpluggedDevice(device, i);
            // The dialog may have replaced or removed children, so neither the index nor the child
            // pointer may be used for another round.
            break;
        }
        return 1;
    }
    if (message->isId("registeredDeviceArrived")) {
        attachDevices(-1);
        return 1;
    }
    if (message->isId("velkorStopped")) {
        restartIfStopped();
    } else if (message->isId("deviceWasReset")) {
        // The index is checked as a 64-bit value before it is narrowed. A missing, negative or too
        // large index finds no child; the message still goes on to the engine.
        const int64_t index = message->hasAttribute("deviceIndex") ? message->getInt("deviceIndex") : -1;
        FNode* child = index >= 0 && index < countChildren() ? childAt(static_cast<int32_t>(index)) : nullptr;
        if (child && child->isTypeOf("PVelkorDevice")) {
            static_cast<PVelkorDevice*>(child)->resynchronize();
            refresh();
            tellEngine("Update Monitoring Activation");
        }
    }
    passOn(message);
    return 1;
}

} // namespace vorn
