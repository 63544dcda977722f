// TransportDevice: its values, persistence and settings, the follow-up of the global transport,
// the idle step and locating.
#include "transport/transportdevice.h"

#include "base/fstreamer.h"
#include "base/fuid.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"
#include "midi/pmidiport.h"
#include "remote/itransportcontrolmaster.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/itempotrack.h"
#include "transport/tgtransport.h"
#include "transport/itransportdisplay.h"
#include "transport/tmetronome.h"
#include "transport/transportcommands.h"
#include "transport/transportpopup.h"
#include "transport/transportvaluetable.h"
#include "transport/tsyncdialog.h"
#include "transport/ttempovalue.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttimevalue.h"
#include "transport/tvudslave.h"
#include "transport/ualphavalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {

// Translation keys with a context marker, which the translation table turns into the shown text.
const char16_t* const kAudioRecordModes[] = {u"Keep History[RM]", u"Cycle History + Replace[RM]", u"Replace[RM]",
                                             nullptr};
// makeValue walks these lists up to the null pointer, so it has to stay the last entry. The order
// matters as well: the record modes are stored as integers, and a text moved within the list would
// give stored numbers another meaning.
const char16_t* const kMidiRecordModes[] = {u"New[RM]", u"Merge[RM]", u"Replace[RM]", nullptr};
const char16_t* const kMidiCycleRecordModes[] = {u"Mix[RM]", u"Overwrite[RM]", u"Keep Last[RM]", nullptr};

// Set by startUp and cleared by shutDown or the destructor. Clones and other devices made through
// the class never take this place, and the publishing methods test against it.
TransportDevice* gInstance = nullptr;
// What the MIDI input and transport clock threads read of the one device: written by its GUI
// thread, so that they never reach into a device that may be going away.
std::atomic<bool> gShuttling{false};
std::atomic<bool> gWinding{false};
// Record is pressed while synchronisation is on: recording waits for the source to start.
std::atomic<bool> gRecordWaitsForSync{false};
// The one device's timecode start in seconds, for the MIDI input, task and driver threads.
std::atomic<double> gTimecodeStartSeconds{0.0};

// Clears what the one device published, when it goes.
void withdrawPublished()
{
    // Relaxed order is enough here and in the readers: each value is used by itself, and no other
    // data is handed over with it.
    gShuttling.store(false, std::memory_order_relaxed);
    gWinding.store(false, std::memory_order_relaxed);
    gRecordWaitsForSync.store(false, std::memory_order_relaxed);
    gTimecodeStartSeconds.store(0.0, std::memory_order_relaxed);
}

// These four switches belong to the program, not to a device: they are reached through static
// accessors, keep their state when the device goes, and are not among the settings that
// storeSettings writes.
bool gReturnToStartOnStop = false;
bool gDeactivatePunchInOnStop = true;
bool gStopAfterAutoPunchOut = false;
bool gStopPlaybackWhileWinding = true;

// The cast picks the CmObject base as the way to FUnknown, since the device also has an interface
// base that leads there. A failed allocation comes back as null.
FUnknown* createTransportDevice()
{
    return static_cast<CmObject*>(new (std::nothrow) TransportDevice());
}

bool startTransportDevice()
{
    return TransportDevice::startUp();
}

// Nothing uses this object by name. Its construction, together with the file's other static
// objects, is what passes the start function on, so it must not be removed as unused.
const OneTimeProcedure gStart(true, &startTransportDevice, "TransportDevice", 50);

TTime seconds(double value)
{
    return TTime(TTimeDomain::secondsDomain(), value);
}

// writeBinary writes the second version; readBinary takes both and refuses any other number before
// it reads a value.
constexpr int32_t kBinaryVersion0 = 0x54320000;
constexpr int32_t kBinaryVersion1 = 0x54320001;
// The values of the binary form in their order; the first version ends after "syncActive".
const char* const kBinaryValues[] = {"time",     "cycle",       "cycleLeftTime", "cycleRightTime", "punchIn",
                                     "punchOut", "preRoll",     "postRoll",      "metronomeOn",    "syncActive",
                                     "precountOn", "usePreRoll", "usePostRoll"};
// Covers the entries "time" to "syncActive", indexes 0 to 9. The second version goes on with three
// more values and then the two MIDI record modes. An entry put in among the first ten would shift
// what older streams are read into.
constexpr int32_t kVersion0ValueCount = 10;

// Switches of the attribute form, written only when on.
constexpr struct
{
    // The name in the stored attributes, used by both store and restore. It differs from the
    // value's own name, so a change on one side alone loses the switch.
    const char* key;
    const char* value;
} kStoredSwitches[] = {
    {"UsePreRoll", "usePreRoll"}, {"UsePostRoll", "usePostRoll"}, {"MetronomeOn", "metronomeOn"},
    {"AyncActive", "syncActive"}, {"PrecountOn", "precountOn"},
};

constexpr const char* kSettingsSection = "Transport";
// Pairs a key of the settings section with the name of the value it belongs to; the two often
// differ, as in "RecordMode" for "midiRecordMode".
struct SettingKey
{
    const char* key;
    const char* value;
};
// Read at activation as edits, each only when the section has it.
constexpr SettingKey kEditedSettings[] = {
    {"EditMode", "editMode"},
    {"UsePreRoll", "usePreRoll"},
    {"UsePostRoll", "usePostRoll"},
    {"RecordMode", "midiRecordMode"},
    {"CycleRecordMode", "midiCycleRecordMode"},
    {"AudioRecordMode", "audioRecordMode"},
    {"RecordFromLeftLoc", "recordFromLeftLocator"},
    {"TimeType", "timeFormat"},
    {"TimeType2", "timeFormat2"},
    {"SetCycleOnLocateMarker", "setCycleOnLocateMarker"},
};
// Read at activation without notification.
constexpr SettingKey kShownSettings[] = {
    {"MetronomeOn", "metronomeOn"},
    {"PrecountOn", "precountOn"},
};
// Holds what the two lists above read, and "SyncActive" besides. That one is written but not read
// back by readSettings: activate starts with synchronisation shown as off.
constexpr SettingKey kStoredSettings[] = {
    {"SyncActive", "syncActive"},
    {"MetronomeOn", "metronomeOn"},
    {"PrecountOn", "precountOn"},
    {"EditMode", "editMode"},
    {"UsePreRoll", "usePreRoll"},
    {"UsePostRoll", "usePostRoll"},
    {"RecordMode", "midiRecordMode"},
    {"CycleRecordMode", "midiCycleRecordMode"},
    {"AudioRecordMode", "audioRecordMode"},
    {"RecordFromLeftLoc", "recordFromLeftLocator"},
    {"TimeType", "timeFormat"},
    {"TimeType2", "timeFormat2"},
    {"SetCycleOnLocateMarker", "setCycleOnLocateMarker"},
};

} // namespace

// A static inside the function is made at the first call. The class entries further down ask for
// the identifier while static objects are still being set up, so a plain global could be read
// before it was ready.
const FUID& ITransportDevice::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99));
    return id;
}

const FUID& ITransportDevice::iid2()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x83BC6171, 0x49704695, 0x9122F1C5, 0xB31AC4FA));
    return id;
}

MetaClass TransportDevice::metaClass("TransportDevice", &createTransportDevice, nullptr, &PDevice::metaClass);

namespace {

// What the class registry makes under the device's identifiers: the one device's face with a
// reference for the caller, nothing while there is none.
FUnknown* oneDeviceFace()
{
    TransportDevice* device = TransportDevice::instance();
    if (!device)
        return nullptr;
    device->addRef();
    return static_cast<ITransportDevice2*>(device);
}

MetaClass gDeviceByFirstId(nullptr, &oneDeviceFace, ITransportDevice::iid().data(), nullptr);
MetaClass gDeviceBySecondId(nullptr, &oneDeviceFace, ITransportDevice::iid2().data(), nullptr);

} // namespace

TransportDevice::TransportDevice() : PDevice("Transport"), values_(IPtr<UValueContainer>::adopt(new UValueContainer()))
{
    // The values come first: the methods called from here on look them up by tag or name.
    buildValues();
    readSyncSettings();
    locateTarget_ = TGTransport::instance();
    // There is a clock from the start, and setShuttleClockProvider falls back to the default one
    // for null, so idle, locate and deactivate use the pointer without a test.
    shuttleClock_ = &DefaultShuttleClockProvider::instance();
}

TransportDevice::~TransportDevice()
{
    // Posted messages carry this object's address, so they go before anything is taken down. The
    // cast has to match the one used for posting in locateDisplays and displayMessage.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    deactivate();
    setMarkerSource(nullptr);
    // After shutDown the pointer is already null and this is skipped. It serves the one device
    // when it is destroyed by another way; a clone that dies leaves the published state and the
    // metronome alone.
    if (gInstance == this) {
        gInstance = nullptr;
        withdrawPublished();
        removeMetronome(metronome_);
    }
}

CmObject* TransportDevice::clone() const
{
    auto* copy = new (std::nothrow) TransportDevice();
    if (!copy)
        return nullptr;
    // Values are matched by index, which works because both containers were filled by buildValues
    // in the same order.
    for (int32_t i = 0; i < values_->countValues(); ++i) {
        UValue* from = values_->valueAt(i);
        UValue* to = copy->values_->valueAt(i);
        if (!from || !to)
            continue;
        // The controller that sets the enabled states follows no copy (see below).
        to->enable(from->isEnabled());
        // A time copied as an integer would lose its fraction; one copied into the copy's initial
        // range would be cut at its end.
        if (from->isTypeOf("TTimeValue")) {
            auto* source = static_cast<TTimeValue*>(from);
            auto* target = static_cast<TTimeValue*>(to);
            target->setDomain(source->getTime().getDomain());
            TTime minimum, maximum;
            source->getMinimum(minimum);
            source->getMaximum(maximum);
            target->setMinimum(minimum);
            target->setMaximum(maximum);
            target->setTime(source->getTime());
            continue;
        }
        // The copy is an edit of the value: with the copy as its controller it would be handled
        // as the user's, on the one transport and the project's tempo track.
        CmObject* controller = to->getControllerObject();
        const int32_t tag = to->getTag();
        to->setController(nullptr, tag, false);
        to->copyFrom(*from);
        to->setController(controller, tag, false);
    }
    return copy;
}

// Both identifiers lead to the same face. The reference is added before the pointer is handed out,
// so the caller owns one and has to release it; other identifiers go to the base class.
tresult TransportDevice::queryInterface(const uint8_t* iid, void** obj)
{
    if (ITransportDevice::iid().equals(iid) || ITransportDevice::iid2().equals(iid)) {
        addRef();
        *obj = static_cast<ITransportDevice2*>(this);
        return kResultOk;
    }
    return PDevice::queryInterface(iid, obj);
}

TransportDevice* TransportDevice::instance()
{
    return gInstance;
}

// Reads the published copy and not the device, so a thread other than the GUI thread can ask even
// while the device is being replaced. Without a device the answer is false.
bool TransportDevice::isShuttlingPublished()
{
    return gShuttling.load(std::memory_order_relaxed);
}

bool TransportDevice::isWindingPublished()
{
    return gWinding.load(std::memory_order_relaxed);
}

bool TransportDevice::isRecordUnderSyncPublished()
{
    return gRecordWaitsForSync.load(std::memory_order_relaxed);
}

void TransportDevice::publishMotion() const
{
    // Only the one device publishes: a copy or another device leaves the published state as
    // it is, and shutDown and the destructor clear it when the one goes.
    if (gInstance != this)
        return;
    // The three flags are stored one after the other, so a reader may briefly see a new one beside
    // an old one. Code that needs two of them to agree must not rely on this.
    gShuttling.store(isShuttling(), std::memory_order_relaxed);
    gWinding.store(isWinding(), std::memory_order_relaxed);
    gRecordWaitsForSync.store(intOf(kRecord) != 0 && intOf(kSyncActive) != 0, std::memory_order_relaxed);
}

// Has to run after each change of the project start or the display offset, since other threads see
// the stored seconds and not the two times they come from.
void TransportDevice::publishTimecodeStart() const
{
    if (gInstance == this)
        gTimecodeStartSeconds.store(getTimecodeStart().getSeconds(), std::memory_order_relaxed);
}

double TransportDevice::getPublishedTimecodeStartSeconds()
{
    return gTimecodeStartSeconds.load(std::memory_order_relaxed);
}

bool TransportDevice::startUp()
{
    if (gInstance)
        return true;
    if (FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, true))
        section->initInt("RecordFromLeftLoc", 0);
    // While the constructor runs gInstance is still null, so nothing the constructor does can
    // publish. That is why the timecode start is published separately below.
    gInstance = new (std::nothrow) TransportDevice();
    if (!gInstance)
        return false;
    addSingleton(&gInstance);
    gInstance->publishTimecodeStart();
    if (GCommandManager* manager = GCommandManager::instance())
        TransportCommands::registerCommands(*manager);
    // The studio activates its devices with the others; without one the start activates it, so
    // that the "Transport" keys reach it.
    PStudio* studio = PStudio::instance();
    // Two references are in play: the one from new, which belongs to gInstance, and this one for
    // the studio. When the studio does not take the device, the second is given back and the
    // device is activated here. shutDown releases along the same lines.
    gInstance->addRef();
    if (!studio || !studio->addDevice(gInstance, PDeviceNode::kBuiltIn)) {
        gInstance->release();
        gInstance->activate();
    }
    return true;
}

IController* TransportDevice::getValueController() const
{
    return values_.get();
}

void TransportDevice::shutDown()
{
    TransportDevice* device = gInstance;
    if (!device)
        return;
    // Cleared before the device is taken down, so that instance() no longer returns it, and
    // publishMotion, should the steps below reach it, cannot set the withdrawn flags again.
    gInstance = nullptr;
    withdrawPublished();
    device->removeMetronome(device->metronome_);
    device->deactivate();
    // The holder's reference is released only when the holder really let the device go. The
    // release after it gives up the reference that gInstance held and may destroy the device.
    if (FNode* holder = device->getParent()) {
        if (holder->removeChild(device))
            device->release();
    }
    device->release();
}

// ---- values ----

UValue* TransportDevice::makeValue(int32_t index)
{
    // The row is used without a test, so the index must lie within the table, as in buildValues.
    const TransportValueRow* row = TransportValueTable::getRow(index);
    switch (row->kind) {
    case TransportValueKind::kWheel:
        return new (std::nothrow) UAlphaValue(row->minimum, row->maximum, row->initial);
    case TransportValueKind::kSwitch:
    case TransportValueKind::kInteger: {
        auto* value = new (std::nothrow) UIntDefValue(row->minimum, row->maximum, row->initial);
        if (value)
            value->setInt(row->initial);
        return value;
    }
    case TransportValueKind::kTime: {
        auto* value = new (std::nothrow) TTimeValue(seconds(0.0));
        if (value)
            value->setFollowDisplayFormat(true);
        return value;
    }
    // The proxy is built around the position value, which is looked up in the container at this
    // moment. The table therefore has to list the kTime row ahead of this one.
    case TransportValueKind::kTimeProxy:
        return new (std::nothrow) TTimeProxyValue(timeValue(kTime));
    case TransportValueKind::kPreroll:
        return new (std::nothrow) TPrerollValue();
    case TransportValueKind::kTimeFormat:
        return new (std::nothrow) TTimeFormatValue(TTimeDomain::secondsDomain());
    case TransportValueKind::kTimeDomain:
        return new (std::nothrow) TTimeDomainValue(TTimeDomain::secondsDomain());
    case TransportValueKind::kTempo:
        return new (std::nothrow) TTempoValue();
    case TransportValueKind::kSignature:
        return new (std::nothrow) TSignatureValue();
    case TransportValueKind::kText:
        return new (std::nothrow) UStringValue(row->tag == kMessage ? UTranslator::translateText(u"Offline") : nullptr);
    case TransportValueKind::kTextList: {
        // A text list with any tag other than the two named here gets the MIDI cycle modes, so a
        // new list in the table needs its own case.
        const char16_t* const* keys = row->tag == kAudioRecordMode ? kAudioRecordModes
                                      : row->tag == kMidiRecordMode ? kMidiRecordModes
                                                                    : kMidiCycleRecordModes;
        auto* value = new (std::nothrow) UStringListValue();
        if (!value)
            return nullptr;
        for (const char16_t* const* key = keys; *key; ++key)
            value->add(UTranslator::translateText(*key));
        value->setInt(0);
        return value;
    }
    }
    return nullptr;
}

void TransportDevice::buildValues()
{
    for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i) {
        const TransportValueRow* row = TransportValueTable::getRow(i);
        values_->addValue(makeValue(i), this, row->tag, row->name);
    }
    // Values outside the table have a tag but no name, so findValue reaches them through the
    // container's search by tag. They are switches from 0 to 1.
    const auto addSwitch = [this](int32_t tag) { values_->addValue(new (std::nothrow) UIntValue(0, 1), this, tag, nullptr); };
    for (int32_t tag = kToMarkerFirst; tag < kToMarkerFirst + kNumberedMarkers; ++tag)
        addSwitch(tag);
    for (int32_t tag = kSetMarkerFirst; tag < kSetMarkerFirst + kNumberedMarkers; ++tag)
        addSwitch(tag);
    // Runs over the tags from one name to the other, both included. The locator tags must stay
    // consecutive, and a tag put between them gets a switch as well.
    for (int32_t tag = kToLeftLocator; tag <= kSetRightLocator; ++tag)
        addSwitch(tag);
    addSwitch(kNoteExpressionRecord);
    // Made with tag 0, so it is meant to be found by its name.
    values_->addValue(new (std::nothrow) UIntValue(0, 1), this, 0, kPrerollingName);

    // Position and displayed position share one maximum, and setEnd later moves them together. If
    // they differed, a time shown could not be taken over as the position.
    const TTime end = seconds(kInitialEndSeconds);
    timeValue(kTime)->setMaximum(end);
    timeValue(kDisplayTime)->setMaximum(end);
    onRecordModes(true);
    // A roll time can be changed only while its switch is on; applySettings sets this again after
    // a load.
    values_->enableValue(kPreRoll, intOf(kUsePreRoll) != 0);
    values_->enableValue(kPostRoll, intOf(kUsePostRoll) != 0);
}

// Looks in the device's own values first, then makes the prerolling value if it is asked for and
// not there, then asks the clients in the order they were added. The first match wins, so a client
// cannot replace a value of the device. Null, empty and unknown names give null.
UValue* TransportDevice::getValue(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (UValue* value = values_->getValueByName(name))
        return value;
    if (std::strcmp(name, kPrerollingName) == 0)
        return values_->addValue(new (std::nothrow) UIntValue(0, 1), this, 0, kPrerollingName);
    for (UValueContainer* client : clients_)
        if (UValue* value = client->getValueByName(name))
            return value;
    return nullptr;
}

// A tag of the table is turned into its row's name and searched by that; other tags are searched
// as they are. The result is null for an unknown tag, which show, press, toggle and intOf allow
// for.
UValue* TransportDevice::findValue(int32_t tag) const
{
    if (const TransportValueRow* row = TransportValueTable::findByTag(tag))
        return values_->getValueByName(row->name);
    return values_->findValue(tag);
}

// The change is made as an edit, so it acts like one by the user. The time domain is refused
// because it is chosen by kind, through setDisplayKind, and not by a plain number.
bool TransportDevice::setValueByTag(int32_t tag, int32_t value)
{
    UValue* found = tag == kTimeDomain ? nullptr : findValue(tag);
    if (!found)
        return false;
    found->editInt(value);
    return true;
}

// Query 0 returns the number of rows and leaves the name alone. Any other query describes the row
// at the index: its name goes out, its tag is returned, and -1 marks an index outside the table.
int32_t TransportDevice::describeValue(int32_t query, int32_t index, String& name) const
{
    if (query == 0)
        return TransportValueTable::getRowCount();
    const TransportValueRow* row = TransportValueTable::getRow(index);
    if (!row)
        return -1;
    name = ConstString(row->name);
    return row->tag;
}

// The container is not owned. It has to be removed before it is destroyed, since getValue walks
// this list. Null and a container already in the list are refused.
bool TransportDevice::addClient(UValueContainer* client)
{
    if (!client || std::find(clients_.begin(), clients_.end(), client) != clients_.end())
        return false;
    clients_.push_back(client);
    return true;
}

bool TransportDevice::removeClient(UValueContainer* client)
{
    auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found == clients_.end())
        return false;
    clients_.erase(found);
    return true;
}

// The cast is not checked: pass only tags whose value is a TTimeValue. Most callers use the result
// at once, so the tag must exist too.
TTimeValue* TransportDevice::timeValue(int32_t tag) const
{
    return static_cast<TTimeValue*>(findValue(tag));
}

// A missing value reads as 0, the same as a switch that is off.
int32_t TransportDevice::intOf(int32_t tag) const
{
    UValue* value = findValue(tag);
    return value ? value->getInt() : 0;
}

// The rolls go first, so the metronome already has them when tellMetronome sends it "Activate".
void TransportDevice::setMetronome(TMetronome* metronome)
{
    metronome_ = metronome;
    publishRolls();
    tellMetronome();
}

void TransportDevice::publishRolls()
{
    if (metronome_)
        metronome_->setRolls(getPreRoll(), isPostRollOn(), getPostRoll());
}

void TransportDevice::removeMetronome(TMetronome* metronome)
{
    // Without the device there is no pre- or post-roll.
    if (metronome)
        metronome->setRolls(0.0, false, 0.0);
    // Another metronome than the attached one loses its rolls above but does not detach the one in
    // use.
    if (metronome_ == metronome)
        metronome_ = nullptr;
}

void TransportDevice::tellMetronome()
{
    if (!metronome_)
        return;
    // Either switch keeps the metronome active: click off with precount on still sends "Activate",
    // and "Deactivate" goes out when both are off. The two switches are set before the message, so
    // they are current when it is handled.
    const bool click = intOf(kMetronomeOn) != 0;
    const bool precount = intOf(kPrecountOn) != 0;
    metronome_->setClickSwitch(click);
    metronome_->setPrecountSwitch(precount);
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(click || precount ? "Activate" : "Deactivate"));
    metronome_->notify(message.get());
}

// Sets the state to be seen without making it an edit. Use it to report what the transport does;
// press and toggle are for changes that should act like the user's, and mixing them up would send
// the transport's own report back as a command.
void TransportDevice::show(int32_t tag, int32_t state)
{
    if (UValue* value = findValue(tag))
        value->setInt(state);
}

void TransportDevice::press(int32_t tag)
{
    if (UValue* value = findValue(tag))
        value->editInt(1);
}

void TransportDevice::toggle(int32_t tag)
{
    if (UValue* value = findValue(tag))
        value->editInt(value->getInt() ? 0 : 1);
}

// ---- persistence ----

bool TransportDevice::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The version leads, as readBinary decides by it how many values follow.
    if (!streamer.writeInt32(kBinaryVersion1))
        return false;
    // No names are written, so the order of kBinaryValues is the format itself. The values are
    // used without a test: each name in that list has to exist in the container.
    for (const char* name : kBinaryValues)
        if (!values_->getValueByName(name)->writeBinary(archive))
            return false;
    if (!streamer.writeInt32(intOf(kMidiRecordMode)) || !streamer.writeInt32(intOf(kMidiCycleRecordMode)))
        return false;
    return archive.getResult() == 0;
}

bool TransportDevice::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t version = 0;
    if (!streamer.readInt32(version) || (version != kBinaryVersion0 && version != kBinaryVersion1))
        return false;
    const int32_t count = version == kBinaryVersion0 ? kVersion0ValueCount : int32_t(std::size(kBinaryValues));
    // Read into copies first, so that a short stream leaves the device as it was.
    std::vector<IPtr<UValue>> read;
    for (int32_t i = 0; i < count; ++i) {
        // A clone has the type of its original, so each value is read in its own binary form.
        auto* copy = static_cast<UValue*>(values_->getValueByName(kBinaryValues[i])->clone());
        if (!copy)
            return false;
        read.push_back(IPtr<UValue>::adopt(copy));
        if (!copy->readBinary(archive))
            return false;
    }
    // The present modes are the fallback: a stream of the first version has none, and the two are
    // then set to what they already were.
    int32_t recordMode = intOf(kMidiRecordMode);
    int32_t cycleMode = intOf(kMidiCycleRecordMode);
    if (version == kBinaryVersion1 && (!streamer.readInt32(recordMode) || !streamer.readInt32(cycleMode)))
        return false;
    // The stored position (the first value) is dropped.
    for (int32_t i = 1; i < count; ++i) {
        UValue* target = values_->getValueByName(kBinaryValues[i]);
        // Times are taken over as times, since an integer would drop their fraction; the others
        // are switches.
        if (target->isTypeOf("TTimeValue"))
            static_cast<TTimeValue*>(target)->setTime(static_cast<TTimeValue*>(read[size_t(i)].get())->getTime());
        else
            target->setInt(read[size_t(i)]->getInt());
    }
    findValue(kMidiRecordMode)->setInt(recordMode);
    findValue(kMidiCycleRecordMode)->setInt(cycleMode);
    onRecordModes(true);
    // Up to here just the device's values have changed. This passes them on to the global
    // transport.
    applySettings();
    return true;
}

bool TransportDevice::store(FAttributes& attributes) const
{
    // Switches that are off and rolls of length zero are left out, and restore reads a missing one
    // as off or zero. The three record modes are written in any case, because restore keeps the
    // present mode when its key is missing.
    if (intOf(kCycle))
        attributes.setInt(ConstString("CycleOn"), 1);
    attributes.storeObject(ConstString("Cycle Left"), *timeValue(kCycleLeftTime));
    attributes.storeObject(ConstString("Cycle Right"), *timeValue(kCycleRightTime));
    if (const double preRoll = timeValue(kPreRoll)->getTime().getSeconds(); preRoll != 0.0)
        attributes.setFloat(ConstString("PreRollTime"), preRoll);
    if (const double postRoll = timeValue(kPostRoll)->getTime().getSeconds(); postRoll != 0.0)
        attributes.setFloat(ConstString("PostRollTime"), postRoll);
    for (const auto& entry : kStoredSwitches)
        if (values_->getValueByName(entry.value)->getInt())
            attributes.setInt(ConstString(entry.key), 1);
    attributes.setInt(ConstString("RecordMode"), intOf(kMidiRecordMode));
    attributes.setInt(ConstString("CycleRecordMode"), intOf(kMidiCycleRecordMode));
    attributes.setInt(ConstString("AudioRecordMode"), intOf(kAudioRecordMode));
    return true;
}

bool TransportDevice::restore(const FAttributes& attributes)
{
    show(kCycle, attributes.getIntValue(ConstString("CycleOn")) != 0 ? 1 : 0);
    attributes.restoreObject(ConstString("Cycle Left"), *timeValue(kCycleLeftTime));
    attributes.restoreObject(ConstString("Cycle Right"), *timeValue(kCycleRightTime));
    timeValue(kPreRoll)->setTime(seconds(finiteStoredValue(attributes.getDoubleValue(ConstString("PreRollTime")))));
    timeValue(kPostRoll)->setTime(seconds(finiteStoredValue(attributes.getDoubleValue(ConstString("PostRollTime")))));
    for (const auto& entry : kStoredSwitches)
        values_->getValueByName(entry.value)->setInt(attributes.getIntValue(ConstString(entry.key)) != 0 ? 1 : 0);
    // One variable serves the three modes. It is used only after a read that succeeded, so a
    // missing key neither passes on the mode read before it nor resets the present one.
    int32_t mode = 0;
    if (attributes.getInt32(ConstString("RecordMode"), mode))
        findValue(kMidiRecordMode)->setInt(mode);
    if (attributes.getInt32(ConstString("CycleRecordMode"), mode))
        findValue(kMidiCycleRecordMode)->setInt(mode);
    if (attributes.getInt32(ConstString("AudioRecordMode"), mode))
        findValue(kAudioRecordMode)->setInt(mode);
    attributes.restoreObject(ConstString("Time"), *timeValue(kTime));
    onRecordModes(true);
    applySettings();
    return true;
}

void TransportDevice::applySettings()
{
    // Copies are taken before the steps below. Those change the global transport, whose report
    // makes followTransport write the transport's own locators into the same values.
    TTime left, right, position;
    getLeftLocator(left);
    getRightLocator(right);
    getPosition(position);
    // Sets the punch times to the locators too, and does nothing while recording is engaged.
    setLocators(left, right, false);
    if (intOf(kCycle))
        setCycle(true);
    values_->enableValue(kPreRoll, intOf(kUsePreRoll) != 0);
    values_->enableValue(kPostRoll, intOf(kUsePostRoll) != 0);
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, false);
    const char16_t* machineControl = section ? section->getString("MachineControl") : nullptr;
    // No entry, an empty one and "None" all mean no machine control. Synchronisation then keeps
    // the state just loaded, remembered while the devices are read again; with machine control it
    // is switched off.
    if (!machineControl || !*machineControl || String(machineControl) == ConstString(u"None")) {
        const bool synchronised = intOf(kSyncActive) != 0;
        readSyncDevices(false);
        setSyncActive(synchronised);
    } else {
        setSyncActive(false);
    }
    if (TGTransport* global = transport()) {
        global->setPunchInOn(intOf(kPunchIn) != 0);
        global->setPunchOutOn(intOf(kPunchOut) != 0);
    }
    // An external machine keeps its own position.
    if (externalMachine_) {
        externalMachine_->jogEnded();
        return;
    }
    // Shows the position and sets a deadline for a delayed locate. The target is then located at
    // once, without waiting for that deadline.
    setPosition(position);
    if (locateTarget_)
        locateTarget_->locate(position);
}

// ---- lifecycle ----

TGTransport* TransportDevice::transport() const
{
    return TGTransport::instance();
}

// Goes by the state requested, so it is true as soon as a start has been asked for.
bool TransportDevice::transportRunsOrStarts() const
{
    TGTransport* global = transport();
    return global && global->getRequestedState() == TGTransport::kRequestStart;
}

bool TransportDevice::activate()
{
    // A second call does nothing, so the device is not entered twice as dependent, command handler
    // or idle client.
    if (active_)
        return true;
    active_ = true;
    locateTarget_ = transport();
    // Kept apart from transport(), which may later return another object or none: stopFollowing
    // must remove the pair from the very object it was made with.
    followed_ = transport();
    if (followed_)
        FObject::addDependent(followed_, this);
    if (GCommandManager* manager = GCommandManager::instance())
        manager->addCommandHandler(this);
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
    show(kSyncActive, 0);
    readSyncDevices(false);
    if (followed_) {
        // The formats start from the transport's display domain. readSettings runs afterwards, so
        // a stored "TimeType" takes precedence over this.
        const int32_t kind = followed_->getDisplayDomain().getKind();
        static_cast<TTimeDomainValue*>(findValue(kTimeFormat))->selectKind(kind);
        static_cast<TTimeDomainValue*>(findValue(kTimeDomain))->selectKind(kind);
        // Noted now, so that the first report from the transport is not taken for a change of the
        // engine rate.
        followedRate_ = followed_->getSampleRate();
        followedRateFactor_ = followed_->getSampleRateFactor();
    }
    readSettings();
    // A metronome active since before a shut-down attached itself to the device that went: the
    // one device takes it, and tells it the switches just read.
    if (gInstance == this && !metronome_)
        if (TMetronome* metronome = TMetronome::instance(); metronome && metronome->isActive())
            setMetronome(metronome);
    return true;
}

void TransportDevice::readSettings()
{
    // The section is not created just for reading. Without one the values keep their initial
    // state.
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, false);
    if (!section)
        return;
    for (const SettingKey& setting : kShownSettings) {
        int32_t state = 0;
        // A key that is not there leaves the value as it is, so a default from the value table
        // survives.
        if (section->getIntChecked(setting.key, state))
            values_->getValueByName(setting.value)->setInt(state);
    }
    for (const SettingKey& setting : kEditedSettings)
        values_->restoreValue(setting.value, section, setting.key);
    onRecordModes(true);
}

void TransportDevice::storeSettings()
{
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, true);
    if (!section)
        return;
    for (const SettingKey& setting : kStoredSettings)
        values_->storeValue(setting.value, section, setting.key);
}

bool TransportDevice::deactivate()
{
    // Both shutDown and the destructor come here, and the second call returns at once.
    if (!active_)
        return true;
    active_ = false;
    setSyncActive(false);
    timecodeSource_ = nullptr;
    shuttleClock_->detach();
    if (GCommandManager* manager = GCommandManager::instance())
        manager->removeCommandHandler(this);
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    stopFollowing();
    // An external target set earlier is dropped. Locates go to the global transport again, or
    // nowhere if there is none.
    locateTarget_ = transport();
    return true;
}

void TransportDevice::stopFollowing()
{
    // A pair left with a transport that went would call this device from a later object at the
    // transport's address.
    if (followed_)
        FObject::removeDependent(followed_, this);
    followed_ = nullptr;
}

// ---- notifications ----

void TransportDevice::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    // Reports of the followed transport end in this branch, whatever their message, and are not
    // tried as value changes.
    if (changedObject == followed_) {
        if (message == kMsgChanged)
            followTransport();
        else if (message == kMsgDestroyed)
            stopFollowing();
        return;
    }
    // Only values controlled by this device are handled; a clone's values have the clone as their
    // controller.
    if (changedObject->isTypeOf("UValue") && static_cast<UValue*>(changedObject)->getControllerObject() == this)
        handleValueChange(static_cast<UValue*>(changedObject));
}

void TransportDevice::followTransport()
{
    TGTransport* global = transport();
    if (!global)
        return;
    // Read before running_ is updated below: the old and the new state together show the moment
    // the transport stops.
    const bool wasRunning = running_;
    // While the transport runs, idle moves the displayed position; here it is taken over for a
    // transport that stands.
    if (!transportRunsOrStarts())
        timeValue(kDisplayTime)->setTime(global->getPositionSnapshot());
    // No shown position equals -1, as idle raises negative ones to 0. The next idle therefore
    // treats the position as moved and tells the displays again.
    lastShownDisplaySeconds_ = -1.0;
    // While a machine decides the cycle, "cycle" shows the user's request, not the transport's.
    if (!machineControlsCycle())
        show(kCycle, global->isCycleOn() ? 1 : 0);
    running_ = transportRunsOrStarts();
    // The metronome starts the transport when its count-in ends: that ends the count-in here.
    if (countingIn_ && running_)
        countingIn_ = false;
    // A count-in counts as recording although the transport is not recording yet, so that
    // setLocators already refuses to move the locators.
    recordingEngaged_ = global->isRecording() || countingIn_;
    timeValue(kCycleLeftTime)->setTime(global->getLeftLocator());
    timeValue(kCycleRightTime)->setTime(global->getRightLocator());
    if (recordingEngaged_)
        setPunchOutStop();
    // Applies at the step from running to standing, not while the transport stands. The button is
    // shown as off and the transport told directly, so no edit is raised for it.
    if (wasRunning && !running_ && gDeactivatePunchInOnStop && intOf(kPunchIn)) {
        show(kPunchIn, 0);
        global->setPunchInOn(false);
    }
    // The switch is the reverse of the track's state: fixed tempo shows as 0, a followed tempo
    // track as 1.
    if (ITempoTrack* tempo = global->getTempoTrack())
        show(kMasterOn, tempo->isFixedTempo() ? 0 : 1);
    static_cast<TTempoValue*>(findValue(kTempo))->setFloat(global->getTempo(global->getPositionSeconds()));
    showSignatureAt(global->getPositionSnapshot());
    // A new engine rate: the format values' domains take it up, and the times that follow
    // them (pre- and post-roll, the second position) with them.
    if (global->getSampleRate() != followedRate_ || global->getSampleRateFactor() != followedRateFactor_) {
        followedRate_ = global->getSampleRate();
        followedRateFactor_ = global->getSampleRateFactor();
        onTimeFormat();
        onTimeFormat2();
    }
    // Comes last, because the buttons show the running and recording flags worked out above.
    updateButtonStates();
}

void TransportDevice::showSignatureAt(const TTime& position)
{
    TGTransport* global = transport();
    ISignatureTrack* signatures = global ? global->getSignatureTrack() : nullptr;
    BarInfo bar;
    // The position is converted to the musical domain before the bar is looked up. Without a
    // signature track or a bar the signature shown before stays.
    if (signatures && signatures->barInfo(position.getValueIn(global->getMusicalDomain()), bar))
        static_cast<TSignatureValue*>(findValue(kSignature))->setRational(bar.numerator, bar.denominator);
}

void TransportDevice::idle()
{
    // Repeated at each idle, so a roll that was changed by any route reaches the metronome without
    // a call of its own.
    publishRolls();
    TGTransport* global = transport();
    TTimeValue* shown = timeValue(kDisplayTime);
    TTimeValue* position = timeValue(kTime);
    // An edit of the position left without its last step (cancelled) is over all the same.
    if (timeEditBegun_ && !position->isEditing()) {
        timeEditBegun_ = false;
        timeEditWhileRunning_ = false;
    }
    if (machineControlsCycle() && intOf(kCycle))
        runMachineCycle();
    // Outside jog mode one of four cases moves the display, and the first that applies wins:
    // winding back, winding forward, a running transport, or a delayed locate that has come due. A
    // wind thus takes precedence over playback.
    if (global && global->state != kTransportJog) {
        if (rewinding_) {
            // Winding back ends at zero. Both rewind buttons are released as edits, so the release
            // is handled like the user letting go.
            if (shown->getTime().getSeconds() == 0.0) {
                findValue(kRewind)->editInt(0);
                findValue(kFastRewind)->editInt(0);
            } else {
                shown->setTime(seconds(shuttleClock_->getPosition()));
            }
        } else if (forwarding_) {
            shown->setTime(seconds(shuttleClock_->getPosition()));
        } else if (transportRunsOrStarts()) {
            // While the user edits one of the two times, the transport's position must not
            // overwrite what is being entered.
            if (!shown->isEditing() && !position->isEditing())
                shown->setTime(global->getPositionSnapshot());
        } else if (pendingLocateDeadline_ > 0.0 && global->getClockTime() >= pendingLocateDeadline_) {
            // Cleared before the locate, so that it is carried out once and not again at the next
            // idle.
            pendingLocateDeadline_ = 0.0;
            // Remembered here because setJogMode(false) ends the state that the branches below
            // still ask about.
            const bool wasJog = isShuttling();
            if (wasJog)
                setJogMode(false);
            if (externalMachine_ && wasJog) {
                updateButtonStates();
                externalMachine_->jogEnded();
            }
            // Compared with where the transport stands, not with the last delayed locate: the
            // transport may have moved since (played and stopped) to a place the panel no
            // longer shows. An external machine is not located here: one that follows the mouse
            // was located when the position was shown, one that does not stays where it is.
            if (shown->getTime().getSeconds() != global->getPositionSeconds()) {
                if (externalMachine_)
                    global->locate(shown->getTime());
                else if (!wasJog)
                    locate(shown->getTime());
            }
        }
    }
    if (global && global->state == kTransportJog) {
        const TTime at = seconds(shuttleClock_->getPosition());
        shown->setTime(at);
        // The start position moves along with the jog, so it stands where the jog ends.
        startPosition_ = at;
        if (shuttleClock_->getState() == 1)
            endJogAt(at);
    }
    if (global) {
        // A deadline of 0 means that none is set. Each one is cleared when it passes, and the
        // clock is then released from holding.
        const double now = global->getClockTime();
        if (startWaiting_ && deferredStartDeadline_ > 0.0 && now > deferredStartDeadline_) {
            startWaiting_ = false;
            deferredStartDeadline_ = 0.0;
            shuttleClock_->setHolding(false);
        }
        if (deferredStopDeadline_ > 0.0 && now > deferredStopDeadline_) {
            deferredStopDeadline_ = 0.0;
            shuttleClock_->setHolding(false);
        }
    }
    // A wind or jog can carry the clock below zero; the display stops at the start.
    if (shown->getTime().getSeconds() < 0.0)
        shown->setTime(seconds(0.0));
    const double now = shown->getTime().getSeconds();
    // What follows runs only when the shown position differs from the one handled last, so a
    // standing transport does not tell the displays again and again.
    if (now != lastShownDisplaySeconds_) {
        lastShownDisplaySeconds_ = now;
        position->setTime(shown->getTime());
        TTime end;
        getEnd(end);
        // Playback ends when it passes the project's end; recording is allowed to run on beyond
        // it.
        if (global && !global->isRecording() && end.isLess(global->getPositionSnapshot()) && running_)
            stop();
        // A display may remove itself while it is told.
        const std::vector<ITransportDisplay*> displays = displays_;
        for (ITransportDisplay* display : displays)
            if (std::find(displays_.begin(), displays_.end(), display) != displays_.end())
                display->showPosition(now);
        if (externalMachine_ && locateTarget_) {
            // The machine follows a wind the device runs itself, and a jog when it is set to.
            const bool jog = isShuttling();
            if ((!jog || isWinding() || externalShuttling_) && shuttlingWithoutExternal_)
                locateTarget_->locate(shown->getTime());
            else if (jog && !isWinding() && (machineFlags_ & kMachineFollowsJog))
                locateTarget_->locate(shown->getTime());
        }
    }
    // Also where the position stands: an edit, an undo or a redo of the tempo or signature track
    // changes what is there without the transport reporting anything. Unchanged values stay
    // silent.
    if (global) {
        static_cast<TTempoValue*>(findValue(kTempo))->setFloat(global->getTempo(now));
        showSignatureAt(shown->getTime());
    }
    // The meters fall by 3 at each idle and stop at 0: 100 becomes 97, and 2 becomes 0. This comes
    // before the new levels are added, so a fresh level is shown in full for one round.
    for (int32_t tag : {int32_t(kMidiInActivity), int32_t(kMidiOutActivity)})
        if (const int32_t level = intOf(tag); level > 0)
            show(tag, std::max(0, level - 3));
    // The levels of the MIDI that arrived and went out since the last idle.
    if (const int32_t level = PMidiInputActivity::take(); level > 0)
        signalMidiIn(level);
    if (const int32_t level = PMidiOutputActivity::take(); level > 0)
        signalMidiOut(level);
    askFrameRate();
}

void TransportDevice::signalMidiIn(int32_t level)
{
    // A level that does not exceed the meter changes nothing; a higher one is added to it, up to
    // 127. Meter 10 and level 50 give 60, meter 40 and level 100 give 127, and meter 40 and level
    // 30 leave 40.
    if (const int32_t meter = intOf(kMidiInActivity); meter < level)
        show(kMidiInActivity, std::min(127, meter + level));
}

void TransportDevice::signalMidiOut(int32_t level)
{
    if (const int32_t meter = intOf(kMidiOutActivity); meter < level)
        show(kMidiOutActivity, std::min(127, meter + level));
}

void TransportDevice::updateButtonStates()
{
    TGTransport* global = transport();
    const bool jog = global && global->state == kTransportJog;
    // Stop and Start are not exact opposites: in jog mode with the transport standing, both are
    // shown as on.
    show(kStop, running_ ? 0 : 1);
    show(kStart, (running_ || jog) ? 1 : 0);
    show(kForward, forwarding_ ? 1 : 0);
    show(kRewind, rewinding_ ? 1 : 0);
    // After a press the record button is left as the user set it until recording is engaged.
    // Without this, a report arriving in between would show it as off again.
    if (!recordPressed_)
        show(kRecord, recordingEngaged_ ? 1 : 0);
    if (recordingEngaged_)
        recordPressed_ = false;
    if (running_)
        startedByDevice_ = false;
    // Other threads get the new state after the buttons have it, as the published record flag is
    // read from the button's value.
    publishMotion();
}

int64_t TransportDevice::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Idle")) {
        idle();
        return 1;
    }
    if (message->isId("EndEdit")) {
        // The displayed time was edited by the user. When that edit ends, its result becomes the
        // position by an edit that is reported, which is what makes the transport follow.
        if (message->getObject("Value") == findValue(kDisplayTime)) {
            TTime shown;
            getDisplayPosition(shown);
            timeValue(kTime)->setTimeAndReportEdit(shown);
        }
        return 1;
    }
    if (message->isId("LocateDisplays")) {
        // Direct, so an external machine is not sent to the position that is merely to be shown.
        if (TGTransport* global = transport())
            setPosition(global->getPositionSnapshot(), true);
        return 1;
    }
    if (message->isId("DisplayMessage")) {
        const char16_t* text = message->getString16("Text");
        static_cast<UStringValue*>(findValue(kMessage))->setString(ConstString(text ? text : u""));
        return 1;
    }
    if (message->isId("TD Mouse Down")) {
        CmObject* control = message->getObject("Control");
        // If no popup was opened the message is not used up, and it goes on to the base class at
        // the end.
        if (TransportPopup::openRecordModePopup(this, int32_t(message->getInt("Tag")),
                                                control && control->isTypeOf("UView") ? static_cast<UView*>(control) : nullptr))
            return 1;
    }
    if (message->isId("Interpret") || message->isId("CanInterpret")) {
        CmObject* object = message->getObject("Action");
        if (!object || !object->isTypeOf("GAction"))
            return 0;
        // The two messages share one path. The last argument tells them apart: it is true for
        // "Interpret" and false for "CanInterpret".
        return interpretCommand(static_cast<GAction*>(object), message->isId("Interpret"));
    }
    if (message->isId("UpdateValue")) {
        CmObject* object = message->getObject("Value");
        if (object && object->isTypeOf("UValue") && static_cast<UValue*>(object)->getControllerObject() == this)
            handleValueChange(static_cast<UValue*>(object));
        return 1;
    }
    return PDevice::notify(message);
}

// ---- transport operations ----

bool TransportDevice::start()
{
    if (!locateTarget_)
        return true;
    // The machine is started directly, without the start button; the button follows when the
    // transport reports that it runs.
    if (externalMachine_) {
        locateTarget_->start();
        return true;
    }
    press(kStart);
    return running_;
}

bool TransportDevice::stop()
{
    machineControlState_ = 0;
    // The display lags behind a wind by up to one idle, so the clock's present position is taken
    // before the stop.
    if (isWinding())
        timeValue(kDisplayTime)->setTime(seconds(shuttleClock_->getPosition()));
    // The stop value tells an external machine to stop, once the record lock's question has
    // let the stop go on.
    const bool wasRunning = running_;
    show(kStart, 0);
    press(kStop);
    // A delayed locate still waiting is dropped; otherwise idle would move the transport after the
    // stop.
    pendingLocateDeadline_ = 0.0;
    return externalMachine_ || !wasRunning;
}

void TransportDevice::setRecord(bool on)
{
    // The lock holds recording on: switching off is refused, switching on still passes.
    if (!on && intOf(kRecordLock))
        return;
    if (UValue* value = findValue(kRecord))
        value->editInt(on ? 1 : 0);
}

bool TransportDevice::isRecording()
{
    return intOf(kRecord) != 0;
}

// Switching on is refused while one-button recording is active; switching off is not.
void TransportDevice::setCycle(bool on)
{
    if (on && oneButtonRecord_)
        return;
    if (UValue* value = findValue(kCycle))
        value->editInt(on ? 1 : 0);
}

bool TransportDevice::isCycle()
{
    // While a machine controls the cycle, the value holds the user's request, so the answer is no
    // even if the button is lit.
    return !machineControlsCycle() && intOf(kCycle) != 0;
}

double TransportDevice::getPosition()
{
    return timeValue(kTime)->getTime().getSeconds();
}

void TransportDevice::locateSeconds(double value)
{
    locate(seconds(value));
}

double TransportDevice::getDisplayPosition()
{
    return timeValue(kDisplayTime)->getTime().getSeconds();
}

// Goes through setPosition, so the display moves now and a standing transport follows after the
// delay. locateSeconds moves it at once.
void TransportDevice::setDisplayPosition(double value)
{
    setPosition(seconds(value));
}

void TransportDevice::setLocatorsSeconds(double left, double right)
{
    setLocators(seconds(left), seconds(right), false);
}

double TransportDevice::getLeftLocator()
{
    return timeValue(kCycleLeftTime)->getTime().getSeconds();
}

double TransportDevice::getRightLocator()
{
    return timeValue(kCycleRightTime)->getTime().getSeconds();
}

double TransportDevice::getPreRoll()
{
    return timeValue(kPreRoll)->getTime().getSeconds();
}

void TransportDevice::setPreRoll(double value)
{
    // Reported as an edit, unlike the loading in restore, so it is handled as if the user had
    // typed the time.
    timeValue(kPreRoll)->setTimeAndReportEdit(seconds(value));
}

bool TransportDevice::isPreRollOn()
{
    return intOf(kUsePreRoll) != 0;
}

void TransportDevice::setPreRollOn(bool on)
{
    findValue(kUsePreRoll)->editInt(on ? 1 : 0);
}

double TransportDevice::getPostRoll()
{
    return timeValue(kPostRoll)->getTime().getSeconds();
}

void TransportDevice::setPostRoll(double value)
{
    timeValue(kPostRoll)->setTimeAndReportEdit(seconds(value));
}

bool TransportDevice::isPostRollOn()
{
    return intOf(kUsePostRoll) != 0;
}

void TransportDevice::setPostRollOn(bool on)
{
    findValue(kUsePostRoll)->editInt(on ? 1 : 0);
}

bool TransportDevice::isPunchIn()
{
    return intOf(kPunchIn) != 0;
}

void TransportDevice::setPunchIn(bool on)
{
    findValue(kPunchIn)->editInt(on ? 1 : 0);
}

bool TransportDevice::isPunchOut()
{
    return intOf(kPunchOut) != 0;
}

void TransportDevice::setPunchOut(bool on)
{
    findValue(kPunchOut)->editInt(on ? 1 : 0);
}

bool TransportDevice::isSyncActive()
{
    return intOf(kSyncActive) != 0;
}


// Called for its side effect: getValue makes the prerolling value if it does not exist yet.
void TransportDevice::touchValue(const char* name)
{
    getValue(name);
}

// The display is not owned and must be removed before it goes. It may remove itself while being
// told, since idle walks a copy and checks that each display is still listed.
void TransportDevice::addTransportDisplay(ITransportDisplay* display)
{
    if (display && std::find(displays_.begin(), displays_.end(), display) == displays_.end())
        displays_.push_back(display);
}

void TransportDevice::removeTransportDisplay(ITransportDisplay* display)
{
    displays_.erase(std::remove(displays_.begin(), displays_.end(), display), displays_.end());
}

void TransportDevice::addVudSlave(IVudTransportClient* client)
{
    if (!client)
        return;
    if (auto* slave = new (std::nothrow) TVudSlave(client))
        vudSlaves_.push_back(IPtr<TVudSlave>::adopt(slave));
}

int32_t TransportDevice::removeVudSlave(IVudTransportClient* client)
{
    // Every wrapper of this client goes, as addVudSlave does not refuse a client added twice. The
    // number returned is what remains for other clients.
    std::erase_if(vudSlaves_, [client](const IPtr<TVudSlave>& slave) { return slave->getClient() == client; });
    return int32_t(vudSlaves_.size());
}

void TransportDevice::setProjectStart(const TTime& start)
{
    // The kind is compared too: the same moment given in another domain is still a change to take
    // over.
    if (projectStart_.isEqual(start) && projectStart_.getKind() == start.getKind())
        return;
    projectStart_ = start;
    publishTimecodeStart();
    refreshTimeValues();
}

void TransportDevice::setDisplayOffset(const TTime& offset)
{
    if (displayOffset_.isEqual(offset) && displayOffset_.getKind() == offset.getKind())
        return;
    displayOffset_ = offset;
    publishTimecodeStart();
    refreshTimeValues();
}

void TransportDevice::setBarOffset(int32_t bars)
{
    if (bars == barOffset_)
        return;
    barOffset_ = bars;
    refreshTimeValues();
}

TTime TransportDevice::getTimecodeStart() const
{
    // The display offset is taken off the project start: a start of 3600 s with an offset of 10 s
    // gives 3590 s.
    TTime start(projectStart_);
    start.subtract(displayOffset_);
    return start;
}

void TransportDevice::setDisplayKind(int32_t kind)
{
    auto* domain = static_cast<TTimeDomainValue*>(findValue(kTimeDomain));
    domain->selectKind(kind);
    auto* format = static_cast<TTimeDomainValue*>(findValue(kTimeFormat));
    // The domain chosen by kind is copied into the format value, so both agree before onTimeFormat
    // takes the change up.
    format->setDomain(domain->getDomain());
    onTimeFormat();
}

int32_t TransportDevice::getDisplayKind() const
{
    return static_cast<TTimeDomainValue*>(findValue(kTimeDomain))->getDomain().getKind();
}

int32_t TransportDevice::getMidiCycleRecordMode() const
{
    const int32_t mode = intOf(kMidiCycleRecordMode);
    // Mode 4 is reported as 3, and getMidiCycleStackMode tells the two apart: a stored 4 gives 3
    // and 4, a stored 3 gives 3 and 3.
    return mode == 4 ? 3 : mode;
}

int32_t TransportDevice::getMidiCycleStackMode() const
{
    return intOf(kMidiCycleRecordMode) == 4 ? 4 : 3;
}

void TransportDevice::storeMachineFlags() const
{
    static constexpr struct
    {
        const char* key;
        int32_t flag;
    } kKeys[] = {{"machallowcycle", kMachineAllowsCycle},
                 {"machfollowsjog", kMachineFollowsJog},
                 {"machfollowsmouse", kMachineFollowsMouse},
                 {"machsendstill", kMachineSendsStill},
                 {"machsendshuttle", kMachineSendsShuttle}};
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, true);
    if (!section)
        return;
    // Each flag is written as 0 or 1 under its own key, so a flag that was cleared replaces an
    // older 1.
    for (const auto& entry : kKeys)
        section->setInt(entry.key, (machineFlags_ & entry.flag) != 0 ? 1 : 0);
}

void TransportDevice::refreshTimeValues()
{
    if (!values_)
        return;
    // The offsets change how a time is written, not its value, so no value would report a change
    // by itself. Each time value is therefore made to say that it changed.
    for (int32_t i = 0; i < values_->countValues(); ++i)
        if (UValue* value = values_->valueAt(i); value && value->isTypeOf("TTimeValue"))
            value->changed(kMsgChanged);
}

double TransportDevice::timecodeToProjectSeconds(double timecodeSeconds, double daySeconds)
{
    // Timecode starts again each day, so the difference is brought to the nearer side by one day.
    // With a day of 86400 s, a start of 82800 s and timecode 3600 s, the difference is -79200 s
    // and the result 7200 s. It uses the published start, not the device.
    double project = timecodeSeconds - getPublishedTimecodeStartSeconds();
    if (project < -daySeconds / 2.0)
        project += daySeconds;
    else if (project >= daySeconds / 2.0)
        project -= daySeconds;
    return project;
}

bool TransportDevice::isShuttling() const
{
    return intOf(kJogActive) != 0;
}

void TransportDevice::locateDisplays()
{
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return;
    // Posted rather than done here: notify takes the transport's position when the message
    // arrives, so it shows the place current at that time.
    if (auto* message = new (std::nothrow) FMessage("LocateDisplays"))
        messenger->postMessage(static_cast<CmObject*>(this), message);
}

void TransportDevice::displayMessage(const char16_t* text)
{
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return;
    auto* message = new (std::nothrow) FMessage("DisplayMessage");
    if (!message)
        return;
    // Null is sent as an empty text, which clears the message shown.
    message->setString("Text", text ? text : u"");
    messenger->postMessage(static_cast<CmObject*>(this), message);
}

bool TransportDevice::askStopRecording()
{
    // The answer 2 is the second button, "Stop". Any other answer lets the recording go on.
    return showAlert(UTranslator::translateText(u"Do you want to stop recording?"), kAlertQuestion,
                     UTranslator::translateText(u"Cancel"), UTranslator::translateText(u"Stop")) == 2;
}

bool TransportDevice::locate(const TTime& time, LocateReason reason)
{
    if (!locateTarget_)
        return false;
    TGTransport* global = transport();
    // This locate replaces a delayed one, which would otherwise move the transport back to the
    // older place at a later idle.
    pendingLocateDeadline_ = 0.0;
    if (externalMachine_) {
        locateTarget_->locate(time);
        // The machine is the target here. The global transport is moved along only when asked for,
        // and not twice if it is the target itself.
        if (global && reason == kLocateEverywhere && locateTarget_ != global)
            global->locate(time);
        return true;
    }
    // The default shuttle clock never lets a locate leave jog mode.
    if (global && global->state == kTransportJog) {
        return false;
    }
    if (global && global->state != kTransportOwnClock)
        global->setState(kTransportOwnClock);
    TTimeValue* position = timeValue(kTime);
    position->setTime(time);
    // The time is set first and then reported as an edit; the handling of that edit is what
    // carries it to the transport.
    position->reportEdit();
    // Read back from the position and not from the argument, as the value may have cut the time at
    // its maximum. Display and clock thus get the place really taken.
    timeValue(kDisplayTime)->setTime(position->getTime());
    shuttleClock_->locate(position->getTime(), false);
    show(kShuttleSpeed, kShuttleCentre);
    return true;
}

void TransportDevice::relocate(const TTime& time)
{
    if (!externalMachine_) {
        if (TGTransport* global = transport())
            global->locateNow(time);
        return;
    }
    // The machine does not follow the transport's clock: it is stopped, located and started.
    const bool wasRunning = transportRunsOrStarts();
    if (wasRunning)
        stop();
    locate(time);
    if (wasRunning)
        start();
}

void TransportDevice::setPosition(const TTime& time, bool direct)
{
    // With the flag set, a position chosen by the user goes straight to the machine, and the
    // display waits for what the machine reports. A wind and a direct call skip this.
    if (externalMachine_ && !direct && !isWinding() && (machineFlags_ & kMachineFollowsMouse)) {
        if (locateTarget_)
            locateTarget_->locate(time);
        return;
    }
    timeValue(kDisplayTime)->setTime(time);
    // Each call moves the deadline on, so while a position is being dragged the transport is left
    // alone; it is located once the changes have paused for kDelayedLocateSeconds.
    if (TGTransport* global = transport())
        pendingLocateDeadline_ = global->getClockTime() + kDelayedLocateSeconds;
}

void TransportDevice::setLocators(const TTime& left, const TTime& right, bool play)
{
    // The range must not move under a recording or a count-in, and the request is dropped, not
    // kept for later.
    if (recordingEngaged_)
        return;
    TGTransport* global = transport();
    if (global) {
        global->setLocators(left, right);
        // The punch points follow the locators here, on the transport and in the values below.
        global->setPunchInTime(left);
        global->setPunchOutTime(right);
    }
    timeValue(kCycleLeftTime)->setTime(left);
    timeValue(kCycleRightTime)->setTime(right);
    timeValue(kPunchInTime)->setTime(left);
    timeValue(kPunchOutTime)->setTime(right);
    if (!play)
        return;
    setCycle(true);
    TTime from(left);
    // The pre-roll is converted into the left locator's domain before it is subtracted, since the
    // two may count in different units. A locator at 10 s with a pre-roll of 2 s starts at 8 s.
    if (intOf(kUsePreRoll))
        from.setValue(from.getValue() - TTime(left.getDomain(), timeValue(kPreRoll)->getTime()).getValue());
    locate(from);
    press(kStart);
}

void TransportDevice::getPosition(TTime& out) const
{
    out = timeValue(kTime)->getTime();
}

void TransportDevice::getDisplayPosition(TTime& out) const
{
    out = timeValue(kDisplayTime)->getTime();
}

void TransportDevice::getLeftLocator(TTime& out) const
{
    out = timeValue(kCycleLeftTime)->getTime();
}

void TransportDevice::getRightLocator(TTime& out) const
{
    out = timeValue(kCycleRightTime)->getTime();
}

void TransportDevice::setEnd(const TTime& end)
{
    timeValue(kTime)->setMaximum(end);
    timeValue(kDisplayTime)->setMaximum(end);
}

void TransportDevice::getEnd(TTime& out) const
{
    timeValue(kTime)->getMaximum(out);
}

void TransportDevice::followExternalPosition(const TTime& time)
{
    // Reports of the machine are ignored while the device itself leads the movement; otherwise the
    // two positions would pull against each other.
    if (externalMachine_ && ((isShuttling() && !isWinding() && !externalShuttling_) || shuttlingWithoutExternal_))
        return;
    // Direct, so the position is shown and not sent back to the machine it came from.
    setPosition(time, true);
}

void TransportDevice::setLocateTarget(ITransport* target)
{
    // Null means the global transport, not no target at all.
    locateTarget_ = target ? target : transport();
}

void TransportDevice::setExternalTarget(ITransportControlMaster* machine)
{
    externalMachine_ = machine;
    // Runs with the new pointer already in place. The shuttle states below are reset only when the
    // machine is taken away.
    followMachineCycle();
    if (machine)
        return;
    externalShuttling_ = false;
    shuttlingWithoutExternal_ = false;
    machineControlState_ = 0;
}

void TransportDevice::getMessage(String& out)
{
    out = static_cast<UStringValue*>(findValue(kMessage))->getString();
}

void TransportDevice::setShuttleClockProvider(IShuttleClockProvider* provider)
{
    shuttleClock_ = provider ? provider : &DefaultShuttleClockProvider::instance();
    // Attached on each change of provider, so the new clock works with the "jog" value.
    shuttleClock_->attachJogValue(getValue("jog"));
}

void TransportDevice::setZoom(double secondsPerPixel)
{
    zoomSecondsPerPixel_.store(secondsPerPixel, std::memory_order_relaxed);
    // In this mode the wind speed follows the zoom and does not fall below 4: 0.1 seconds per
    // pixel gives 25, and 0.01 would give 2.5 and becomes 4.
    if (windMode_ == 1)
        fixWindSpeed_ = std::max(4.0, 250.0 * secondsPerPixel);
}

bool TransportDevice::isStopPlaybackWhileWinding()
{
    return gStopPlaybackWhileWinding;
}

void TransportDevice::setStopPlaybackWhileWinding(bool on)
{
    gStopPlaybackWhileWinding = on;
}

bool TransportDevice::isReturnToStartOnStop()
{
    return gReturnToStartOnStop;
}

void TransportDevice::setReturnToStartOnStop(bool on)
{
    gReturnToStartOnStop = on;
}

bool TransportDevice::isDeactivatePunchInOnStop()
{
    return gDeactivatePunchInOnStop;
}

// Takes effect in followTransport at the next stop; a punch-in already switched off does not come
// back.
void TransportDevice::setDeactivatePunchInOnStop(bool on)
{
    gDeactivatePunchInOnStop = on;
}

bool TransportDevice::isStopAfterAutoPunchOut()
{
    return gStopAfterAutoPunchOut;
}

void TransportDevice::setStopAfterAutoPunchOut(bool on)
{
    gStopAfterAutoPunchOut = on;
}

void TransportDevice::setPunchOutStop()
{
    TGTransport* global = transport();
    // A cycle comes back to the left locator, so no automatic stop is set while it is on.
    if (!global || !gStopAfterAutoPunchOut || !intOf(kPunchOut) || global->isCycleOn())
        return;
    TTime right;
    getRightLocator(right);
    // Recording that starts at or behind the right locator will not reach the punch-out, so there
    // is nothing to stop at.
    if (startPosition_.getSeconds() >= right.getSeconds())
        return;
    // The stop lies at the right locator, later by the post-roll if that is on: 20 s and a
    // post-roll of 4 s give 24 s. followTransport calls this at each report while recording is
    // engaged, so moved times are taken up.
    double stop = right.getSeconds();
    if (intOf(kUsePostRoll))
        stop += timeValue(kPostRoll)->getTime().getSeconds();
    global->setAutoStop(stop, true);
}

} // namespace vorn
