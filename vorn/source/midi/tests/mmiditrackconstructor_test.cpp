// Tests of MIDI track creation: the default MIDI output, the track class "MIDI", the track
// constructor for MIDI parts and events, and the record-follows-selection preference.
#include "midi/mmiditrackconstructor.h"

#include "devices/pmididevice.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "engine/mroot.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidiport.h"
#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// A MIDI device with two registered output sockets (the ports that take what tracks send); no
// other MIDI output is registered, and no port is remembered.
struct MidiTrackCreation : ::testing::Test
{
    void SetUp() override
    {
        // The registry is shared by the whole process, so a port registered elsewhere would be
        // found ahead of the fixture's own and break the expectations about the first port. The
        // fatal assertion then keeps the test body from running.
        std::vector<PPort*> before;
        PPortQuery query(PPortQuery::kOutputs, "midi");
        query.setVisibility(PPortQuery::kAnyVisibility);
        ASSERT_FALSE(PPortRegistry::instance().findPorts(query, before));
        // The remembered port is reached by reference and lives outside the fixture. An id kept
        // from an earlier test could be taken in place of the first port.
        lastMidiOutputPort() = PPortID();
        // The order counts: A is registered before B, and the tests expect A wherever the first
        // output is meant.
        first = addOutput("Creation Out A");
        second = addOutput("Creation Out B");
    }
    // The remembered id outlives the fixture's device, so it is emptied again rather than left
    // naming a port that is gone.
    void TearDown() override { lastMidiOutputPort() = PPortID(); }
    PMidiInput* addOutput(const char* name)
    {
        auto* port = new PMidiInput(synth.get(), name);
        port->setSubType("system");
        // A fatal assertion cannot stand in a function that returns a value, so a failed
        // registration is only reported here and the port is still returned.
        EXPECT_TRUE(synth->addOutput(port, true));
        return port;
    }
    static PPortID idOf(const PPort& port)
    {
        PPortID id;
        id.fromPort(port);
        return id;
    }
    // Takes over the reference the creating call hands out, without adding one; a null result
    // stays null for the test to check.
    IPtr<MTrackEvent> made(MTrackEvent* event) { return IPtr<MTrackEvent>::adopt(event); }

    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Creation Synth"));
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    PMidiInput* first = nullptr;
    PMidiInput* second = nullptr;
};

TEST_F(MidiTrackCreation, ANewTrackTakesTheFirstMidiOutputWhichBecomesTheRememberedOne)
{
    IPtr<MTrackEvent> track = made(createMidiTrack(root.get()));
    ASSERT_TRUE(track && track->isA("MMidiTrackEvent"));
    EXPECT_EQ(track->getName(), FString("MIDI"));
    ASSERT_TRUE(track->getTrack()->isTypeOf("MMidiTrack"));
    // A reference into the track, good only as long as the adopted track event lives.
    const MTrackConnection& output = track->getTrack()->getConnection();
    EXPECT_EQ(output.type, MTrackConnection::kPort);
    EXPECT_EQ(output.deviceName, FString("Creation Synth"));
    EXPECT_EQ(output.portName, FString("Creation Out A"));
    // Nothing was remembered before, so the id found here was written by the creation itself.
    EXPECT_EQ(lastMidiOutputPort(), idOf(*first));
}

TEST_F(MidiTrackCreation, TheRememberedPortIsTakenWhileItExistsAndTheFirstOneOtherwise)
{
    // B is not the first port, so getting it back can only come from the remembered id.
    lastMidiOutputPort() = idOf(*second);
    MTrackConnection connection;
    ASSERT_TRUE(findDefaultMidiOutput(connection));
    EXPECT_EQ(connection.portName, FString("Creation Out B"));

    // The remembered id now names a port the device no longer has. The same connection is filled
    // again, with A in place of B, and the remembered id moves on to A.
    ASSERT_TRUE(synth->removeOutput(second));
    second = nullptr;
    ASSERT_TRUE(findDefaultMidiOutput(connection));
    EXPECT_EQ(connection.portName, FString("Creation Out A"));
    EXPECT_EQ(lastMidiOutputPort(), idOf(*first));
}

TEST(MidiTrackCreationWithoutPorts, WithoutAnyMidiOutputTheTrackKeepsAnEmptyPortConnection)
{
    // These tests run without the fixture, so each that depends on the remembered port empties it
    // itself.
    lastMidiOutputPort() = PPortID();
    MTrackConnection connection;
    // A marker value: if the search wrote to the connection before failing, the name would not
    // survive.
    connection.deviceName = FString("Untouched");
    EXPECT_FALSE(findDefaultMidiOutput(connection));
    EXPECT_EQ(connection.deviceName, FString("Untouched"));
    EXPECT_EQ(connection.type, MTrackConnection::kUnconnected);

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(createMidiTrack(root.get()));
    ASSERT_TRUE(track);
    // The failed search leaves a connection unconnected, but the created track still gets one of
    // the port type, with an empty device name. A maintainer must not take the type alone as proof
    // of a port.
    EXPECT_EQ(track->getTrack()->getConnection().type, MTrackConnection::kPort);
    EXPECT_TRUE(track->getTrack()->getConnection().deviceName.isEmpty());
    EXPECT_TRUE(lastMidiOutputPort().isEmpty());
}

TEST(MidiTrackCreationWithoutPorts, NoRootGivesNoTrack)
{
    EXPECT_EQ(createMidiTrack(nullptr), nullptr);
    MMIDITrackConstructor constructor;
    // The part is one the constructor can use, so the missing root is the sole reason for the null
    // result.
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    EXPECT_EQ(constructor.create(part.get(), nullptr), nullptr);
}

TEST(MidiTrackCreationWithoutPorts, TheConstructorTakesMidiPartsAndEventsAndAsksForAnAutomaticChannel)
{
    MMIDITrackConstructor constructor;
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    // A MIDI track event is an event too, but neither a part nor a MIDI event, so it shows that
    // the constructor does not take just any event.
    IPtr<MMidiTrackEvent> otherTrack = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Other")));
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_TRUE(constructor.canCreate(part.get(), root.get()));
    EXPECT_TRUE(constructor.canCreate(static_cast<MEvent*>(note.get()), root.get()));
    EXPECT_FALSE(constructor.canCreate(static_cast<MEvent*>(otherTrack.get()), root.get()));
    EXPECT_FALSE(constructor.canCreate(nullptr, root.get()));

    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(constructor.create(part.get(), root.get()));
    ASSERT_TRUE(track && track->isA("MMidiTrackEvent"));
    // Starts at 0, so the 1 expected below must have been read from the attribute.
    int64_t value = 0;
    EXPECT_TRUE(track->getIntAttribute(MMidiTrackEvent::kIdAutoChannel, value));
    EXPECT_EQ(value, 1);
}

TEST(MidiTrackCreationWithoutPorts, TheTrackClassMidiMakesAMidiTrackForTheRootItIsGiven)
{
    ASSERT_TRUE(registerMidiTrackClass());
    // Registering again must succeed as well, since the class registry is shared and the caller
    // need not know whether the class is already there.
    ASSERT_TRUE(registerMidiTrackClass());
    FComponentDescription* description = FComponentRegistry::instance().findClass("Track Class", "MIDI");
    ASSERT_NE(description, nullptr);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    // The root is handed over as the argument of the creation; with null in its place, as below,
    // no object comes back.
    IPtr<CmObject> made = IPtr<CmObject>::adopt(description->createComponent(root.get()));
    ASSERT_TRUE(made && made->isA("MMidiTrackEvent"));
    IPtr<CmObject> none = IPtr<CmObject>::adopt(description->createComponent(nullptr));
    EXPECT_FALSE(none);
}

TEST(MidiTrackCreationWithoutPorts, ThePreferenceShowsAndSetsWhetherRecordFollowsTheSelection)
{
    // The setting is shared by all tracks, so the test needs it on at the start and puts it back
    // on its last line.
    ASSERT_TRUE(recordFollowsMidiSelection());
    // Made before the setting changes: the expectations after the step show that the track follows
    // the current setting and keeps no copy from its creation.
    IPtr<MMidiTrackEvent> track = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Keys")));
    EXPECT_TRUE(track->recordFollowsSelection());
    EXPECT_TRUE(track->enableRecordOnSelect());
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addRecordFollowsSelectionPreference(*manager));
    // The null entry ends the path, as the array is passed without a count.
    const char16_t* path[] = {u"Editing", u"Project & Mixer", u"Enable Record on Selected MIDI Track", nullptr};
    // The cast checks no type, but it keeps a null null, so the assertion after it still catches a
    // path that leads nowhere.
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    ASSERT_NE(preference->getValue(), nullptr);
    EXPECT_EQ(preference->getValue()->getInt(), 1);
    // One step takes the value from 1 to 0, and the return value is the new one. The shared
    // setting and the existing track must both follow at once.
    EXPECT_EQ(preference->stepForCommand(), 0);
    EXPECT_FALSE(recordFollowsMidiSelection());
    EXPECT_FALSE(track->recordFollowsSelection());
    EXPECT_FALSE(track->enableRecordOnSelect());
    // Only non-fatal expectations stand between the step and this line, so the setting is restored
    // even when one of them fails.
    setRecordFollowsMidiSelection(true);
}

} // namespace
} // namespace vorn
