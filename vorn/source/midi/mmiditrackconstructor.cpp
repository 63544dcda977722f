// The MIDI track class, its track constructor, the default MIDI output and the preference of
// record enable following the selection, with the start-up procedure that sets them up.
#include "midi/mmiditrackconstructor.h"

#include "base/onetimeprocedure.h"
#include "collect/utranslator.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "engine/mroot.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "storage/fcomponentregistry.h"
#include "transport/ttime.h"

#include <vector>

namespace vorn {

namespace {

// The one state behind the preference: the check box callback and the two accessors further down
// read or write this same variable.
bool gRecordFollowsSelection = true;

CmObject* createMidiTrackComponent(CmObject* context, FComponentDescription*)
{
    // The cast relies on the type test before it, so a null context or one of another class gives
    // null.
    return context && context->isTypeOf("MRoot", true) ? createMidiTrack(static_cast<MRoot*>(context)) : nullptr;
}

// Works in two directions, chosen by the reason. On kShowSetting the flag goes into the value as 1
// or 0; for every other reason the value is taken into the flag, any number but 0 counting as on.
void recordFollowsSelectionChanged(UValue* value, int32_t reason)
{
    if (!value)
        return;
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(gRecordFollowsSelection ? 1 : 0);
    else
        gRecordFollowsSelection = value->getInt() != 0;
}

// Answers true whatever the registrations return. Without a preference manager only the check box
// is left out; tracks can still be created.
bool setUpMidiTrackCreation()
{
    registerMidiTrackClass();
    registerTrackEventConstructor(new MMIDITrackConstructor);
    if (GPreferenceManager* manager = GPreferenceManager::global())
        addRecordFollowsSelectionPreference(*manager);
    return true;
}

const OneTimeProcedure gMidiTrackCreation(true, &setUpMidiTrackCreation, "MMidiTrack", 50);

} // namespace

bool registerMidiTrackClass()
{
    return FComponentRegistry::instance().registerClassOnce("Track Class", "MIDI", 0x7FFFFFFF,
                                                            &createMidiTrackComponent, nullptr);
}

PPortID& lastMidiOutputPort()
{
    // Made at the first call and handed out by reference, so findDefaultMidiOutput can assign a
    // new identifier through it.
    static PPortID id;
    return id;
}

bool findDefaultMidiOutput(MTrackConnection& connection)
{
    PPortRegistry& registry = PPortRegistry::instance();
    // An empty identifier is not looked up at all. A remembered port that the registry no longer
    // finds also ends as null, and both cases go on to the query.
    PPort* port = lastMidiOutputPort().isEmpty() ? nullptr : registry.findPortByID(lastMidiOutputPort().text().c_str());
    if (!port) {
        PPortQuery query(PPortQuery::kOutputs, "midi");
        query.setVisibility(PPortQuery::kAnyVisibility);
        std::vector<PPort*> ports;
        if (!registry.findPorts(query, ports))
            return false;
        // Taking the front needs a list that is not empty, so this relies on findPorts answering
        // false when nothing matches.
        port = ports.front();
        PPortID id;
        id.fromPort(*port);
        // The next call looks this port up by its identifier and skips the query for as long as
        // the registry finds it.
        lastMidiOutputPort() = id;
    }
    return connection.setPort(*port);
}

MMidiTrackEvent* createMidiTrack(MRoot* root)
{
    if (!root || !root->isTypeOf("MRoot", true))
        return nullptr;
    auto* event = new MMidiTrackEvent(ConstString(u"MIDI"));
    MTrackConnection connection;
    connection.type = MTrackConnection::kPort;
    // The connection is set only when a port was found; otherwise the track keeps the one it was
    // made with.
    if (findDefaultMidiOutput(connection) && event->getTrack())
        event->getTrack()->setConnection(connection);
    return event;
}

bool MMIDITrackConstructor::canCreate(FUnknown* source, MRoot*)
{
    CmObject* object = source ? toCmObject(source) : nullptr;
    if (!object)
        return false;
    // The score event exclusion belongs to the second test only; a MIDI part passes by the first.
    return object->isTypeOf("MMidiPartEvent", true) ||
           (object->isTypeOf("MMidiEvent", true) && !object->isTypeOf("MScoreEvent", true));
}

// Does not repeat the test of canCreate: the source only decides the time domain, and a null
// source still gives a track.
MTrackEvent* MMIDITrackConstructor::create(FUnknown* source, MRoot* root)
{
    MMidiTrackEvent* event = createMidiTrack(root);
    if (!event)
        return nullptr;
    event->requestAutoChannel();
    CmObject* object = source ? toCmObject(source) : nullptr;
    if (object && object->isTypeOf("MMidiPartEvent", true)) {
        const TTimeDomain& domain = static_cast<MEvent*>(object)->getDomain();
        // Only seconds are carried over; a part of any other kind leaves the track's domain as
        // createMidiTrack made it.
        if (domain.getKind() == kTimeSeconds)
            event->setDomain(domain);
    }
    return event;
}

bool recordFollowsMidiSelection() { return gRecordFollowsSelection; }

void setRecordFollowsMidiSelection(bool on) { gRecordFollowsSelection = on; }

bool addRecordFollowsSelectionPreference(GPreferenceManager& manager)
{
    auto* preference = new GPreferenceValue(GPreferenceValue::kCheckBox,
                                            UTranslator::translateText(u"Enable Record on Selected MIDI Track"),
                                            &recordFollowsSelectionChanged, 0, nullptr);
    // This key is not translated, unlike the label, and differs from it in wording ("Select", not
    // "Selected"). Changing it would cut the preference off from values already stored.
    preference->bind("Record", "Enable Record on Select MIDI Track");
    // The null ends the list of page names.
    const char16_t* page[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Project & Mixer"), nullptr};
    return manager.addPreference(preference, page, "Edit Tracks", false);
}

} // namespace vorn
