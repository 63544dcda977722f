// TSyncDialog: the values built from the stored synchronisation settings, the reactions that
// act at once, apply on OK, and the snapshot put back when the dialog is not confirmed.
#include "transport/tsyncdialog.h"

#include "devices/pdevicenode.h"
#include "devices/pmididevice.h"
#include "devices/pport.h"
#include "devices/pportlist.h"
#include "devices/pportquery.h"
#include "devices/pstudio.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "midi/pmidiportselector.h"
#include "project/parrange.h"
#include "project/parrsetupcontroller.h"
#include "transport/tmclgenerator.h"
#include "transport/tmtcgenerator.h"
#include "transport/transportdevice.h"
#include "transport/tgtransport.h"
#include "transport/ttimevalue.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmlinkedlist.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/uvalue.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace vorn {

namespace {

// Runs the synchronisation dialog over the settings stored in the Transport section. The
// constructor copies the stored and live state into a snapshot before it builds its values, and
// from then on a change to a value arrives in onChanged, which writes most choices to the section,
// the transport device or the generators at once. The modal apply message stores the rest and
// marks the dialog as applied. If that mark is missing, the destructor puts the snapshot back, so
// whatever a reaction changes early must also be held in the snapshot. The start procedure has to
// give the defaults before a dialog is opened.
constexpr const char* kSection = "Transport";

// The stored texts of the source, machine control and slave choices.
constexpr const char* kStoredChoices[] = {"TimecodeSource", "MachineControl", "MachineSlave"};

// The radio values and the device names stored for them, by tag.
struct Choice
{
    // Tag of the radio value. Within each table the tags are consecutive, so onChanged can test a
    // range and the type values can be a plain difference from the first tag.
    int32_t tag;
    const char* name;
    // Text compared with the stored setting and also used as the device name. It is null only in
    // the first slave row, where there is nothing to activate.
    const char* device;
};
const Choice kSources[] = {{1000, "syncnone", "None"},           {1001, "syncmtc", "MTC Reader"},
                           {1002, "sync9pin1", "9-Pin Device 1"}, {1003, "sync9pin2", "9-Pin Device 2"},
                           {1004, "syncasio", "VER Ovirizuzuz"},  {1005, "syncferrane", "VST Ferrane"}};
const Choice kMachines[] = {{1008, "machnone", "None"},
                            {1009, "machmidi", "MMC Master"},
                            {1010, "mach9pin1", "9-Pin Device 1"},
                            {1011, "mach9pin2", "9-Pin Device 2"}};
const Choice kSlaves[] = {{1014, "mcslavenone", nullptr},
                          {1015, "mcslavemidi", "MIDI Machine Control Slave"},
                          {1016, "mcslaveorvelle", "Orvelle Slave"},
                          {1017, "mcslavequellstar", "Quellstar Slave"}};

struct MachineOption
{
    int32_t tag;
    const char* name;
    // A single bit of the device's machine flags. The dialog tests it with a mask and sets it
    // through setMachineFlag, so the other bits stay as they are.
    int32_t flag;
};
const MachineOption kMachineOptions[] = {
    {TSyncDialog::kMachAllowCycleTag, "machallowcycle", TransportDevice::kMachineAllowsCycle},
    {TSyncDialog::kMachFollowsJogTag, "machfollowsjog", TransportDevice::kMachineFollowsJog},
    {TSyncDialog::kMachFollowsMouseTag, "machfollowsmouse", TransportDevice::kMachineFollowsMouse},
    {TSyncDialog::kMachSendStillTag, "machsendstill", TransportDevice::kMachineSendsStill},
    {TSyncDialog::kMachSendShuttleTag, "machsendshuttle", TransportDevice::kMachineSendsShuttle},
};

// The generators' switches: tag, stored key, global flag.
struct GeneratorSwitch
{
    int32_t tag;
    const char* name;
    const char* key;
    // Refers to the live flag itself, not to a copy. Code that changes a switch writes both the
    // stored key and this flag; writing only one would leave the stored setting and the running
    // generators apart.
    std::atomic<bool>& flag;
};
GeneratorSwitch kSwitches[] = {
    {TSyncDialog::kMtcFollowsTag, "mtcfollows", "MTC follows Song", TMtcFlags::followsSong},
    {TSyncDialog::kMclFollowsTag, "mclfollows", "MCL follows Song", TMidiClockFlags::followsSong},
    {TSyncDialog::kMclAlwaysStartTag, "mclalwaysstart", "Use MIDI Clock Start Always", TMidiClockFlags::useStartAlways},
    {TSyncDialog::kMclInStopTag, "mclinstopmode", "MCL in Stop", TMidiClockFlags::clockInStop},
};

// The slaves that are told to deactivate before one is activated. A slave added to kSlaves belongs
// here too, or it would stay active when another is chosen.
const char* const kSlaveDevices[] = {"MIDI Machine Control Slave", "Orvelle Slave", "Quellstar Slave"};

constexpr const char* kMtcGenerator = "MTC Generator";
constexpr const char* kMclGenerator = "MIDI Clock Generator";

// The devices whose pages the dialog shows and whose settings it puts back when not confirmed.
const char* const kSyncDevices[] = {"MTC Reader",  "9-Pin Device 1", "9-Pin Device 2", "VER Ovirizuzuz",
                                    "VST Ferrane", "MMC Master",     "MIDI Machine Control Slave",
                                    kMtcGenerator, kMclGenerator};

// Compares from the second row on and falls back to the first, so a missing or unknown text gives
// the "none" tag. With kSources, "MTC Reader" gives 1001, while null or an unlisted name gives
// 1000. Starting at 1 also keeps the comparison away from row 0, whose device may be null.
int32_t tagOfStored(const Choice* choices, size_t count, const char* stored)
{
    for (size_t i = 1; stored && i < count; ++i)
        if (std::strcmp(choices[i].device, stored) == 0)
            return choices[i].tag;
    return choices[0].tag;
}

// The reverse of tagOfStored. Null means either an unlisted tag or a row without a device;
// tellDevice takes null as nothing to do.
const char* deviceOfTag(const Choice* choices, size_t count, int32_t tag)
{
    for (size_t i = 0; i < count; ++i)
        if (choices[i].tag == tag)
            return choices[i].device;
    return nullptr;
}

// Sends a message that carries nothing but its id. A null name, a missing studio or a device that
// is not there ends it silently, so callers can go through fixed lists of names without asking
// first.
void tellDevice(const char* name, const char* id)
{
    PStudio* studio = PStudio::instance();
    PDevice* device = studio && name ? studio->findDeviceByName(name) : nullptr;
    if (!device)
        return;
    // Lives on the stack, so it is valid only for the duration of the notify call.
    FMessage message(id);
    device->notify(&message);
}

// Activates the one slave of the tag (none for 1014) after deactivating every slave there is.
void activateSlave(int32_t tag)
{
    for (const char* slave : kSlaveDevices)
        tellDevice(slave, "MmcSlaveDeactivate");
    tellDevice(deviceOfTag(kSlaves, std::size(kSlaves), tag), "MmcSlaveActivate");
}

// The class name is checked before the cast because a device is found by its name alone. Template
// argument and className must describe the same class; the compiler cannot check that they agree.
template <class Device>
Device* studioDevice(const char* name, const char* className)
{
    PStudio* studio = PStudio::instance();
    PDevice* device = studio ? studio->findDeviceByName(name) : nullptr;
    return device && device->isTypeOf(className, true) ? static_cast<Device*>(device) : nullptr;
}

// Returns a copy that the caller has to release, or null if nothing is stored. The copy stays as
// it was when the section later gets a new object under the same key.
CmObject* cloneStored(FDefaults* section, const char* key)
{
    CmObject* stored = section->getObject(key);
    return stored ? stored->clone() : nullptr;
}

// Factory given to the component registry for the "SyncDialog" view. Both arguments are ignored,
// since the dialog finds its device and project by itself.
CmObject* createDialog(CmObject*, CmObject*)
{
    return new TSyncDialog();
}

bool initialise()
{
    return TSyncDialog::initialiseSettings();
}

// After the transport device's own start procedure of the same priority.
const OneTimeProcedure gStart(true, &initialise, "TSyncDialog", 50);

} // namespace

MetaClass ULockFrameValue::metaClass("ULockFrameValue", nullptr, nullptr, &UIntValue::metaClass);
MetaClass TSyncDialog::metaClass("TSyncDialog", nullptr, nullptr, &UValueContainer::metaClass);

// Clears the lowest bit, so the value is always even: 9 becomes 8 and 8 stays 8. This lets the
// stored setting hold half the number without losing anything.
void ULockFrameValue::setInt(int32_t value)
{
    UIntValue::setInt(value & ~1);
}

// Steps by two, because a step of one would be undone by the rounding in setInt on the way up: 8 +
// 1 gives 9, which becomes 8 again.
void ULockFrameValue::decrement()
{
    setInt(getInt() - 2);
}

void ULockFrameValue::increment()
{
    setInt(getInt() + 2);
}

// May return null, which is why the constructor, onChanged, notify and applySettings test it
// first. The choose methods and storeSwitch rely on the test in onChanged and use the result
// directly.
FDefaults* TSyncDialog::section()
{
    return FDefaultPool::instance().getSection(kSection, 0, false);
}

// Registers the view, fills in defaults and brings the live switch flags in line with the stored
// ones. It returns true even without a section, so the missing section is not reported as a failed
// start.
bool TSyncDialog::initialiseSettings()
{
    // The static local runs the registration once, however often this method is called.
    static const bool registered = [] {
        FComponentRegistry::instance().registerViewComponent("TransportDevice", "SyncDialog", &createDialog);
        return true;
    }();
    (void)registered;
    FDefaults* stored = FDefaultPool::instance().getSection(kSection, 0, true);
    if (!stored)
        return true;
    stored->initString8("TimecodeSource", "None");
    stored->initString8("MachineControl", "None");
    stored->initInt("LockFrames", 8);
    stored->initInt("DropOutFrames", 10);
    stored->initInt("InhibitMilliseconds", 500);
    stored->initInt("TimecodeFlags", 0);
    for (GeneratorSwitch& each : kSwitches) {
        // The flag is then taken from what the section holds and not from the 0 given here,
        // because a value from an earlier session may already be there.
        stored->initInt(each.key, 0);
        each.flag.store(stored->getInt(each.key) != 0);
    }
    // A transport device started before these values were given (on the very first start) took
    // its fallbacks for the missing keys: it works with the values now stored.
    if (TransportDevice* device = TransportDevice::instance())
        device->readSyncSettings();
    return true;
}

// The order matters: the snapshot is taken first, then the values are created and filled from the
// section and the device, then the dialog becomes a dependent of the device's sync switch. Without
// a section it stops early, with no snapshot and no values.
TSyncDialog::TSyncDialog() : device_(TransportDevice::instance())
{
    if (MRoot* root = MProject::getActiveRoot())
        if (CmObject* document = root->getDocument(); document && document->isTypeOf("PArrangement")) {
            auto* project = static_cast<PArrangement*>(document);
            // Done before the setup controller is created on the project, so the controller starts
            // from the current transport state.
            project->captureTransportState();
            projectSetup_ = new PArrangeSetupController(project);
        }
    FDefaults* stored = section();
    if (!stored)
        return;
    // Has to come before anything that can write to the section or the device; otherwise a
    // cancelled dialog would put back values it had changed itself.
    storeSnapshot();
    source_ = tagOfStored(kSources, std::size(kSources), stored->getString8("TimecodeSource"));
    machine_ = tagOfStored(kMachines, std::size(kMachines), stored->getString8("MachineControl"));
    const char* slave = stored->getString8("MachineSlave");
    // The slave choice is stored as "MIDI" or "None" and not as a device name, so tagOfStored
    // cannot be used here.
    slave_ = slave && std::strcmp(slave, "MIDI") == 0 ? 1015 : 1014;

    for (const Choice& choice : kSources)
        newIntValue(0, 1, this, choice.tag, choice.name)->setInt(choice.tag == source_);
    for (const Choice& choice : kMachines)
        newIntValue(0, 1, this, choice.tag, choice.name)->setInt(choice.tag == machine_);
    for (const Choice& choice : kSlaves)
        newIntValue(0, 1, this, choice.tag, choice.name)->setInt(choice.tag == slave_);
    // The choice as an index counted from its first tag, next to the radio values. The choose
    // methods must keep the two in step.
    newIntValue(0, 100, this, kSyncTypeTag, "synctype")->setInt(source_ - kSourceFirst);
    newIntValue(0, 100, this, kMachineTypeTag, "machtype")->setInt(machine_ - kMachineFirst);
    newIntValue(0, 100, this, kSlaveTypeTag, "slavetype")->setInt(slave_ - kSlaveFirst);
    // A plain on/off view of the same choice: on stands for MMC Master, tag 1009. In onChanged it
    // leads back to 1009 or 1008.
    newIntValue(0, 1, this, kMachineSimpleTag, "machsimple")->setInt(machine_ == 1009);
    newIntValue(0, 1, this, kSlaveSimpleTag, "slavesimple")->setInt(slave_ == 1015);
    const int32_t machineFlags = device_ ? device_->getMachineFlags() : 0;
    for (const MachineOption& option : kMachineOptions)
        newIntValue(0, 1, this, option.tag, option.name)->setInt((machineFlags & option.flag) != 0);
    UValue* lock = addValue(new ULockFrameValue(), this, kLockFramesTag, "synclockframes");
    newIntValue(3, 1000, this, kDropOutFramesTag, "syncdropoutframes");
    newIntValue(0, 2000, this, kInhibitTag, "syncinhibitmsecs");
    newIntValue(0, 1, this, kAutoDetectTag, "syncautodetectframerate");
    if (device_) {
        lock->setInt(device_->getLockFrames());
        setInt(kDropOutFramesTag, device_->getDropOutFrames());
        setInt(kInhibitTag, device_->getInhibitMilliseconds());
        // Bit 0 of the timecode flags is the auto-detect switch; the other bits are not shown here
        // and must survive a change.
        setInt(kAutoDetectTag, device_->getTimecodeFlags() & 1);
    }
    // A plain length in the project's timecode, without the display offset.
    TGTransport* transport = TGTransport::instance();
    // Without a transport the offset field still needs a time base, so it takes 25 frames and
    // 44100 Hz.
    const TTimeDomain timecode(transport ? transport->getFrameRateKind() : kTime25,
                               transport ? transport->getSampleRate() : 44100.0);
    auto* offset = new TTimeValue(timecode, true);
    offset->setRelative(true);
    offset->setLength(true);
    // The same limit applies on both sides, so the offset can be negative as well as positive.
    offset->setMinimum(TTime(TTimeDomain::secondsDomain(), -TMTCGenerator::kOffsetLimitSeconds));
    offset->setMaximum(TTime(TTimeDomain::secondsDomain(), TMTCGenerator::kOffsetLimitSeconds));
    offset->setSeconds(TMTCGenerator::offsetOfStored(stored->getFloat("MtcTimecodeOffset")), false);
    addValue(offset, this, kOffsetTag, "MtcTimecodeOffset");
    for (const GeneratorSwitch& each : kSwitches)
        newIntValue(0, 1, this, each.tag, each.name)->setInt(stored->getInt(each.key) != 0);
    newIntValue(0, 1, this, kStartTag, "syncDialogStart");
    newIntValue(0, 1, this, kSyncActiveTag, "syncDialogSyncActive")
        ->setInt(device_ && device_->getValue("syncActive") && device_->getValue("syncActive")->getInt() != 0);
    // No audio driver here reports the positioning protocol.
    enableValue(1004, false);
    if (device_)
        if (UValue* sync = device_->getValue("syncActive"))
            FObject::addDependent(static_cast<CmObject*>(sync), this);
    // Until this point onChanged returns early, so filling in the values above does not store
    // settings or switch devices.
    building_ = false;
}

// The dependency is removed before the snapshot goes back, so that changes made to the device
// while restoring do not reach a dialog that is being destroyed. The snapshot's objects are
// released only afterwards, because restoring clones them.
TSyncDialog::~TSyncDialog()
{
    if (projectSetup_)
        projectSetup_->release();
    // The device is touched only while it is still the current instance; after it has shut down
    // the pointer may no longer be used.
    if (device_ && TransportDevice::instance() == device_)
        if (UValue* sync = device_->getValue("syncActive"))
            FObject::removeDependent(static_cast<CmObject*>(sync), this);
    // An apply caused by the Start or Sync switch does not set applied_, so closing without OK
    // after using them still restores everything in the snapshot.
    if (snapshot_.taken && !applied_)
        restoreSnapshot();
    for (CmObject* object : {snapshot_.mtcPorts, snapshot_.mclPorts, static_cast<CmObject*>(mtcPorts_),
                             static_cast<CmObject*>(mclPorts_)})
        if (object)
            object->release();
    for (const auto& [name, settings] : snapshot_.deviceSettings)
        if (settings)
            settings->release();
    for (UView* page : pages_)
        page->release();
}

// Builds the list on first use from the current connections of the generator's first output, then
// returns the same object each time. That identity counts: notify recognises an edit by comparing
// the list pointer. Without the device or its output the list is empty, not null.
CmLinkedList* TSyncDialog::portList(CmLinkedList*& list, const char* generator)
{
    if (list)
        return list;
    list = new CmLinkedList();
    // The list holds its own references to the ports, so they stay valid as long as the list does.
    list->setOwnership(CmContainer::kAddsReference);
    PStudio* studio = PStudio::instance();
    PDevice* device = studio ? studio->findDeviceByName(generator) : nullptr;
    if (PPort* output = device ? device->getOutput(0) : nullptr)
        for (int32_t i = 0; i < output->countConnections(); i++)
            if (PPort* connected = output->getConnection(i))
                list->add(connected);
    return list;
}

// Asks the device for the page of the wanted kind and, if it has none, for its general page 100.
// Null means that the device is missing or offers neither.
UView* TSyncDialog::createDevicePage(const char* deviceName, int32_t kind, const URect& frame)
{
    PStudio* studio = PStudio::instance();
    PDevice* device = studio && deviceName ? studio->findDeviceByName(deviceName) : nullptr;
    if (!device)
        return nullptr;
    UView* page = device->createSetupView(kind);
    if (!page)
        page = device->createSetupView(100);
    if (!page)
        return nullptr;
    page->setFrame(frame, false);
    // The dialog's own reference, released in the destructor. applySettings notifies these pages
    // later, so they must outlive their place in the view.
    page->addRef();
    pages_.push_back(page);
    return page;
}

// Called for the elements of the template: a view named SyncParams, MachParams or SlaveParams
// becomes a page of the device named in the node's data, and the two Send names become port
// selectors. Null is returned for other elements.
UView* TSyncDialog::createView(FTagNode* element, UIDescription*)
{
    if (!element || !element->isKind(kTagView))
        return nullptr;
    auto* node = static_cast<FViewNode*>(element);
    const String name(node->getName());
    const struct
    {
        const char* name;
        int32_t kind;
    } pages[] = {{"SyncParams", 101}, {"MachParams", 102}, {"SlaveParams", 103}};
    for (const auto& page : pages)
        if (name.compare(ConstString(page.name)) == 0)
            return createDevicePage(String(node->getData()).text8(), page.kind, URect(node->getRect()));
    const bool mtc = name.compare(ConstString("SendMtcParams")) == 0;
    if (!mtc && name.compare(ConstString("SendMclParams")) != 0)
        return nullptr;
    // The selector works on the dialog's own list, so the ports the user picks are in mtcPorts_ or
    // mclPorts_ when the EditCell message arrives.
    CmLinkedList* list = mtc ? portList(mtcPorts_, kMtcGenerator) : portList(mclPorts_, kMclGenerator);
    // The system's MIDI outputs.
    PPortQuery query(PPortQuery::kOutputs, "midi");
    query.includeSubType("system");
    auto* selector = new PMidiPortSelector(URect(node->getRect()), 0, query, list, true, this);
    selector->setName(ConstString(mtc ? u"SendMtcParams" : u"SendMclParams"));
    return selector;
}

// Writes the list under the key and then makes the matching generator reconfigure, in that order,
// so that the generator finds the new ports. An empty list is stored as well, meaning no ports; a
// null list changes nothing.
void TSyncDialog::storePorts(CmLinkedList* list, const char* key, const char* generator)
{
    if (!list)
        return;
    std::vector<PPort*> ports;
    for (int32_t i = 0; i < list->total(); i++)
        if (CmObject* port = list->at(i); port && port->isTypeOf("PPort", true))
            ports.push_back(static_cast<PPort*>(port));
    writeChosenPortList(ports, kSection, key);
    if (std::strcmp(generator, kMtcGenerator) == 0) {
        if (auto* mtc = studioDevice<TMTCGenerator>(kMtcGenerator, "TMTCGenerator"))
            mtc->reconfigure();
    } else if (auto* mcl = studioDevice<TMCLGenerator>(kMclGenerator, "TMCLGenerator")) {
        mcl->reconfigure();
    }
}

bool TSyncDialog::runModal()
{
    return UModalDialog::runTemplate("SyncDialog", static_cast<IController*>(this), 0, u"Project Synchronization Setup",
                                     nullptr, nullptr, 0);
}

// Records what the dialog may change, and also what was absent, so that restoreSnapshot can remove
// keys instead of leaving defaults behind. The caller must have checked that the section exists.
void TSyncDialog::storeSnapshot()
{
    FDefaults* stored = section();
    snapshot_.taken = true;
    // "MCL in Stop" as well: its switch and a machine choice store it at once, and the clock it
    // runs while stopped would go on after a Cancel.
    for (const GeneratorSwitch& each : kSwitches) {
        // A checked read tells a stored 0 from a missing key. In the missing case the live flag is
        // kept instead.
        if (int32_t value = 0; stored->getIntChecked(each.key, value))
            snapshot_.ints.emplace_back(each.key, value);
        else
            snapshot_.absentSwitches.emplace_back(each.key, each.flag.load());
    }
    for (const char* key : kStoredChoices)
        if (const char* text = stored->getString8(key))
            snapshot_.texts.emplace_back(key, text);
    snapshot_.hasOffset = stored->getFloatChecked("MtcTimecodeOffset", snapshot_.offset);
    if (device_) {
        snapshot_.lockValue = device_->getLockFrames();
        snapshot_.dropOutFrames = device_->getDropOutFrames();
        snapshot_.inhibitMilliseconds = device_->getInhibitMilliseconds();
        snapshot_.timecodeFlags = device_->getTimecodeFlags();
        snapshot_.machineFlags = device_->getMachineFlags();
    }
    snapshot_.mtcPorts = cloneStored(stored, "MTCSendPorts");
    snapshot_.mclPorts = cloneStored(stored, "MCLSendPorts");
    // A device page applies what it shows into its device's own settings (with the dialog's
    // Apply, also by the Start and Sync switches).
    PStudio* studio = PStudio::instance();
    for (const char* name : kSyncDevices) {
        if (!studio || !studio->findDeviceByName(name))
            continue;
        const FDefaults* settings = PStudio::getDeviceSettings(name, false);
        const FAttributes* values = settings ? settings->getValues() : nullptr;
        // A device without settings is still entered, with null, so that settings it gains while
        // the dialog is open are cleared again on restoring.
        snapshot_.deviceSettings.emplace_back(name, values ? values->clone() : nullptr);
    }
}

// Puts stored values and live state back together. Stored texts, ports and device settings come
// first; the generators and the transport device re-read them at the end, so moving those last
// calls up would make them pick up the discarded values.
void TSyncDialog::restoreSnapshot()
{
    FDefaults* stored = section();
    if (!stored || !snapshot_.taken)
        return;
    for (const auto& [key, value] : snapshot_.ints) {
        stored->setInt(key.c_str(), value);
        for (GeneratorSwitch& each : kSwitches)
            if (key == each.key)
                each.flag.store(value != 0);
    }
    // A switch stored where nothing was at the opening goes again, and its flag is as it was.
    for (const auto& [key, flag] : snapshot_.absentSwitches) {
        stored->removeKey(key.c_str());
        for (GeneratorSwitch& each : kSwitches)
            if (key == each.key)
                each.flag.store(flag);
    }
    if (device_) {
        device_->setLockFrames(snapshot_.lockValue);
        device_->setDropOutFrames(snapshot_.dropOutFrames);
        device_->setInhibitMilliseconds(snapshot_.inhibitMilliseconds);
        device_->setTimecodeFlags(snapshot_.timecodeFlags);
        // Flags are set one by one, so only the bits listed in kMachineOptions are touched.
        for (const MachineOption& option : kMachineOptions)
            device_->setMachineFlag(option.flag, (snapshot_.machineFlags & option.flag) != 0);
    }
    // The section holds half of the device's value: a lock value of 16 is stored as 8.
    stored->setInt("LockFrames", snapshot_.lockValue / 2);
    stored->setInt("DropOutFrames", snapshot_.dropOutFrames);
    stored->setInt("InhibitMilliseconds", snapshot_.inhibitMilliseconds);
    stored->setInt("TimecodeFlags", snapshot_.timecodeFlags);
    std::string slave;
    for (const auto& [key, text] : snapshot_.texts) {
        stored->setString8(key.c_str(), text.c_str());
        if (key == "MachineSlave")
            slave = text;
    }
    // A choice stored where nothing was at the opening goes again.
    for (const char* key : kStoredChoices)
        if (std::none_of(snapshot_.texts.begin(), snapshot_.texts.end(),
                         [key](const auto& entry) { return entry.first == key; }))
            stored->removeKey(key);
    // All slaves are stopped first, whatever was chosen in the dialog, and then the one stored at
    // the opening is started, if there was one.
    for (const char* device : kSlaveDevices)
        tellDevice(device, "MmcSlaveDeactivate");
    if (slave == "MIDI")
        tellDevice("MIDI Machine Control Slave", "MmcSlaveActivate");
    else if (slave == "Orvelle Slave" || slave == "Quellstar Slave")
        tellDevice(slave.c_str(), "MmcSlaveActivate");
    // An offset typed where none was stored goes again.
    if (snapshot_.hasOffset)
        stored->setFloat("MtcTimecodeOffset", snapshot_.offset);
    else
        stored->removeKey("MtcTimecodeOffset");
    // The offset in use is separate from the stored one, so it must be published after the key is
    // written or removed.
    TMTCGenerator::publishStoredOffset();
    for (auto [key, ports] : {std::pair{"MTCSendPorts", snapshot_.mtcPorts}, std::pair{"MCLSendPorts", snapshot_.mclPorts}}) {
        // The section gets its own copy, because the destructor releases the snapshot's object
        // right after this.
        if (ports)
            stored->setObject(key, ports->clone());
        else
            stored->removeKey(key);
    }
    PStudio* studio = PStudio::instance();
    for (const auto& [name, values] : snapshot_.deviceSettings) {
        if (FDefaults* settings = PStudio::getDeviceSettings(name.c_str(), values != nullptr))
            settings->takeValues(values ? static_cast<FAttributes*>(values->clone()) : nullptr);
        PDevice* device = studio ? studio->findDeviceByName(name.c_str()) : nullptr;
        // A MIDI device reconnects so that it works with the settings just put back.
        if (device && device->isTypeOf("PMidiDevice", true))
            static_cast<PMidiDevice*>(device)->reconnect();
    }
    reconfigureGenerators();
    if (device_)
        device_->readSyncDevices(false);
}

void TSyncDialog::reconfigureGenerators()
{
    if (auto* mtc = studioDevice<TMTCGenerator>(kMtcGenerator, "TMTCGenerator"))
        mtc->reconfigure();
    if (auto* mcl = studioDevice<TMCLGenerator>(kMclGenerator, "TMCLGenerator"))
        mcl->reconfigure();
}

// Runs a change with synchronisation switched off, so the sync devices are not exchanged while
// running. The devices are re-read after the change and before sync goes on again; the other order
// would start sync on the old devices. If sync was off, it stays off.
template <class Change>
void TSyncDialog::withSyncOff(Change change)
{
    const bool wasOn = device_ && device_->isSyncActive();
    if (wasOn)
        device_->setSyncActive(false);
    change();
    if (device_)
        device_->readSyncDevices(false);
    if (wasOn)
        device_->setSyncActive(true);
}

void TSyncDialog::chooseSource(int32_t tag)
{
    source_ = tag;
    setInt(kSyncTypeTag, tag - kSourceFirst);
    withSyncOff([&] {
        section()->setString8("TimecodeSource", deviceOfTag(kSources, std::size(kSources), tag));
    });
}

// Besides the machine name this stores the switches as shown, except the one for always sending
// start, and refreshes the clock generator, all while sync is off.
void TSyncDialog::chooseMachine(int32_t tag)
{
    machine_ = tag;
    setInt(kMachineTypeTag, tag - kMachineFirst);
    withSyncOff([&] {
        FDefaults* stored = section();
        stored->setString8("MachineControl", deviceOfTag(kMachines, std::size(kMachines), tag));
        for (GeneratorSwitch& each : kSwitches)
            if (each.tag != kMclAlwaysStartTag) {
                stored->setInt(each.key, getInt(each.tag));
                each.flag.store(getInt(each.tag) != 0);
            }
        // The port list exists only if its selector was created. storePorts already reconfigures
        // the generator, so the direct call is needed only without a list.
        if (mclPorts_)
            storePorts(mclPorts_, "MCLSendPorts", kMclGenerator);
        else if (auto* mcl = studioDevice<TMCLGenerator>(kMclGenerator, "TMCLGenerator"))
            mcl->reconfigure();
    });
}

// Needs no withSyncOff: the slaves are switched by messages, and the old one is deactivated before
// the new one is activated.
void TSyncDialog::chooseSlave(int32_t tag)
{
    slave_ = tag;
    setInt(kSlaveTypeTag, tag - kSlaveFirst);
    activateSlave(tag);
    section()->setString8("MachineSlave", tag == 1015 ? "MIDI" : "None");
}

void TSyncDialog::storeSwitch(int32_t tag, const char* key)
{
    for (GeneratorSwitch& each : kSwitches)
        if (each.tag == tag) {
            section()->setInt(key, getInt(tag));
            each.flag.store(getInt(tag) != 0);
        }
}

// Answers the template's conditions. The fixed names are settled first; the rest goes to the
// project's controller, and without a project the answer is false.
bool TSyncDialog::testCondition(const char* name)
{
    if (!name)
        return false;
    for (const char* always : {"MMC_NONE", "MMC_SLAVE"})
        if (std::strcmp(name, always) == 0)
            return true;
    for (const char* never : {"NINE_PIN", "ORVELLE", "QUELLSTAR", "JAM_SYNC", "showProjectColumn"})
        if (std::strcmp(name, never) == 0)
            return false;
    if (std::strcmp(name, "ActiveProjectPresent") == 0)
        return projectSetup_ != nullptr;
    return projectSetup_ && projectSetup_->testCondition(name);
}

// "project" and "transport" may give null when there is no arrangement or no device; other names
// stay with the dialog itself.
IController* TSyncDialog::getSubController(const char* name)
{
    if (name && std::strcmp(name, "project") == 0)
        return projectSetup_;
    if (name && std::strcmp(name, "transport") == 0)
        return device_ ? device_->getValueController() : nullptr;
    return this;
}

int64_t TSyncDialog::notify(FMessage* message)
{
    if (message && message->isId("modal apply")) {
        // Set before applying, so that the destructor keeps the settings.
        applied_ = true;
        applySettings();
    }
    if (message && message->isId("EditCell") && section()) {
        CmObject* list = message->getObject("PortSelection");
        if (list && list == mtcPorts_)
            storePorts(mtcPorts_, "MTCSendPorts", kMtcGenerator);
        else if (list && list == mclPorts_)
            storePorts(mclPorts_, "MCLSendPorts", kMclGenerator);
    }
    return UValueContainer::notify(message);
}

// Handles every reaction to a changed value, told apart by its tag. The checks run from the
// outside in: a destroyed object, the building phase, the device's own switch, then values that
// belong to this dialog.
void TSyncDialog::onChanged(CmObject* changedObject, int32_t message)
{
    // The device's sync switch goes with the device: drop the dependency, and the device too
    // when it has shut down, so that neither is asked again.
    if (message == kMsgDestroyed && changedObject) {
        // Only the address of the object is used here, since it is on its way out.
        FObject::removeDependent(changedObject, this);
        if (device_ && TransportDevice::instance() != device_)
            device_ = nullptr;
        return;
    }
    if (building_ || !changedObject || !section())
        return;
    if (device_ && changedObject == device_->getValue("syncActive")) {
        setInt(kSyncActiveTag, device_->getValue("syncActive")->getInt());
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    if (indexOfValue(value) < 0)
        return;
    const int32_t tag = value->getTag();
    if (tag >= kSourceFirst && tag <= kSourceLast) {
        chooseSource(tag);
    } else if (tag >= kMachineFirst && tag <= kMachineLast) {
        chooseMachine(tag);
    } else if (tag == kMachineSimpleTag) {
        chooseMachine(value->getInt() ? 1009 : 1008);
    } else if (tag >= kSlaveFirst && tag <= kSlaveLast) {
        chooseSlave(tag);
    } else if (tag == kSlaveSimpleTag) {
        chooseSlave(value->getInt() ? 1015 : 1014);
    } else if (tag == kLockFramesTag || tag == kDropOutFramesTag || tag == kInhibitTag || tag == kAutoDetectTag) {
        if (!device_)
            return;
        const int32_t number = value->getInt();
        if (tag == kLockFramesTag)
            device_->setLockFrames(number);
        else if (tag == kDropOutFramesTag)
            device_->setDropOutFrames(number);
        else if (tag == kInhibitTag)
            device_->setInhibitMilliseconds(number);
        else
            device_->setTimecodeFlags((device_->getTimecodeFlags() & ~1) | (number & 1));
    } else if (tag == kOffsetTag) {
        section()->setFloat("MtcTimecodeOffset", static_cast<TTimeValue*>(value)->getSeconds());
        TMTCGenerator::publishStoredOffset();
    } else if (tag == kMtcFollowsTag || tag == kMclFollowsTag || tag == kMclAlwaysStartTag || tag == kMclInStopTag) {
        for (const GeneratorSwitch& each : kSwitches)
            if (each.tag == tag)
                storeSwitch(tag, each.key);
    } else if (tag == kStartTag) {
        UValue* start = device_ ? device_->getValue("start") : nullptr;
        if (value->getInt() && start) {
            // The settings are applied before the transport starts, so it runs with what the
            // dialog shows. Turning the switch off does nothing here.
            applySettings();
            start->editInt(1);
        }
    } else if (tag == kSyncActiveTag) {
        UController* controller = UController::instance();
        // With the control key held the switch goes back to 0, and neither the settings nor the
        // device's sync state are touched.
        if (controller && (controller->getModifiers() & UModifier::kCtrl)) {
            value->setInt(0);
            return;
        }
        UValue* sync = device_ ? device_->getValue("syncActive") : nullptr;
        if (sync) {
            applySettings();
            sync->editInt(value->getInt());
        }
    } else {
        for (const MachineOption& option : kMachineOptions)
            if (option.tag == tag && device_) {
                device_->setMachineFlag(option.flag, value->getInt() != 0);
                // The cycle permission affects a cycle that is already set, so it is applied again
                // at once.
                if (option.flag == TransportDevice::kMachineAllowsCycle)
                    device_->reapplyCycle();
            }
    }
}

// Applies the project setup first, even without a section, then the device pages, then the
// dialog's numbers. readSyncDevices comes last so that it sees all of them. It leaves applied_
// alone, because the Start and Sync switches call it too.
void TSyncDialog::applySettings()
{
    if (projectSetup_) {
        FMessage message("apply");
        projectSetup_->notify(&message);
    }
    FDefaults* stored = section();
    if (!stored)
        return;
    for (UView* page : pages_) {
        FMessage message("Apply");
        page->notify(&message);
    }
    stored->setInt("DropOutFrames", getInt(kDropOutFramesTag));
    // Halved to match the stored form: 16 in the field is stored as 8. The field is always even,
    // so nothing is lost.
    stored->setInt("LockFrames", getInt(kLockFramesTag) / 2);
    stored->setInt("InhibitMilliseconds", getInt(kInhibitTag));
    if (device_) {
        stored->setInt("TimecodeFlags", device_->getTimecodeFlags());
        device_->storeMachineFlags();
        device_->readSyncDevices(false);
    }
}

} // namespace vorn
