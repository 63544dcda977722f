// Tests of a user's session with markers through the program's own paths: position and cycle
// markers added with the transport's commands, named, moved and sized in the info line, given
// attribute values, located to and cycled between while playing, each step undone and redone,
// saved and opened again; the markers' places across a tempo change and a change of the marker
// track's time domain; markers at the project's end, at one position, of no length, with a name
// longer than the file holds or a time that is no number, and stored projects whose markers are
// damaged.
#include "sessiontesting.h"

#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/meventcontroller.h"
#include "engine/mmacrocommand.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrackcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/gcommand.h"
#include "gui/values/ustringvalue.h"
#include "marker/mmarkerattributecommands.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/ttimevalue.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::Rows;
using testing::differences;
using testing::number;
using testing::text;

TTime seconds(double value) { return TTime(TTimeDomain::secondsDomain(), value); }

// Every marker of the track, under its kind and number: its name and its place in seconds, and
// its attribute values.
Rows describeMarkers(MMarkerTrackEvent& track)
{
    Rows rows;
    MListNode* node = track.getListNode();
    for (int32_t i = 0; node && i < node->countEvents(); ++i) {
        MEvent* event = node->eventAt(i);
        if (!event->isTypeOf("MMarkerEvent", true))
            continue;
        auto* marker = static_cast<MMarkerEvent*>(event);
        const bool cycle = !marker->hasNoLength();
        std::string at = std::string(cycle ? "cycle " : "position ") + std::to_string(marker->getID());
        while (rows.count(at + " name"))
            at += "'";
        rows[at + " name"] = text(marker->getName());
        if (cycle) {
            double start = 0.0;
            double end = 0.0;
            track.getCycleMarker(marker->getID(), start, end);
            rows[at + " range"] = number(start) + " to " + number(end);
        } else {
            double start = 0.0;
            track.getMarker(marker->getID(), start);
            rows[at + " start"] = number(start);
        }
        if (FAttributes* set = marker->getAttributeSet())
            for (int32_t a = 0; a < set->countAttributes(); ++a) {
                const std::string id = text(set->attributeAt(a)->getName());
                String value;
                marker->getUserValue(id.c_str(), value);
                rows[at + " " + id] = text(value);
            }
    }
    return rows;
}

// The program with its engine over no device, its transport device and its commands.
class MarkerSession : public testing::SessionTest
{
protected:
    MarkerSession()
    {
        GApplication::registerCommands();
        TransportDevice::shutDown();
        TransportDevice::startUp();
        PStudio::instance()->activateDevices();
        EXPECT_TRUE(engine->activate());
    }
    ~MarkerSession() override
    {
        if (TGTransport* transport = TGTransport::instance()) {
            transport->stop();
            transport->setCycleOn(false);
            transport->waitForCommands();
        }
        while (active() && run("Close") == 1) {
        }
        engine->deactivate();
        TransportDevice::shutDown();
    }

    // The transport's command, as the user picks it.
    int32_t command(const char* name)
    {
        GCommand* registered = GCommandManager::instance()->findCommand("Transport", name);
        EXPECT_NE(registered, nullptr) << name;
        const int32_t done = registered ? registered->execute(0) : 0;
        transport()->waitForCommands();
        controller_->idle(false);
        return done;
    }
    // The transport at the position, shown in its display.
    void locate(double at)
    {
        transport()->locate(seconds(at));
        transport()->waitForCommands();
        controller_->idle(false);
    }
    static TGTransport* transport() { return TGTransport::instance(); }
    static TransportDevice* device() { return TransportDevice::instance(); }
    double position()
    {
        controller_->idle(false);
        return device()->getDisplayPosition();
    }

    MRoot* root() { return active() ? active()->getRoot() : nullptr; }
    MMarkerTrackEvent* markers() { return root() ? root()->getMarkerTrackEvent() : nullptr; }
    GActionProcessor* history() { return application->getCurrentProcessor(); }

    // The marker's info line, as the user opens it on the marker in its track.
    IPtr<MEventInfoController> infoLineOf(MMarkerEvent* marker)
    {
        IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController(marker));
        MContext project(root());
        info->setContext(MContext(project, markers()));
        return info;
    }

    // One step of the user's: the markers after it differ from those before as told, undo gives
    // back those before, redo those after.
    void step(const char* what, const std::function<void()>& edit, const std::vector<std::string>& changed)
    {
        const Rows before = describeMarkers(*markers());
        edit();
        const Rows after = describeMarkers(*markers());
        EXPECT_EQ(differences(before, after), changed) << what;
        ASSERT_NE(history(), nullptr);
        EXPECT_TRUE(history()->undo()) << what;
        EXPECT_EQ(differences(before, describeMarkers(*markers())), std::vector<std::string>()) << what << ": undo";
        EXPECT_TRUE(history()->redo()) << what;
        EXPECT_EQ(differences(after, describeMarkers(*markers())), std::vector<std::string>()) << what << ": redo";
    }

    void fillSession();
    // The text attribute "Prise" added to the project's marker attributes as one undoable step;
    // its ID.
    void addTakeAttribute(const char*& id)
    {
        PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(root());
        ASSERT_NE(settings, nullptr);
        IPtr<MAddUserAttributeCommand> add = IPtr<MAddUserAttributeCommand>::adopt(
            new MAddUserAttributeCommand(ConstString(u"Prise"), PMarkerAttributeDef::kText, settings));
        ASSERT_TRUE(add->executeAsAction(u"Add Attribute", root()));
        id = settings->findAttributeID(u"Prise", PMarkerAttributeDef::kText, true);
        ASSERT_NE(id, nullptr);
    }
    // The marker's value of the attribute set as one undoable step, as the marker list's cell does.
    bool giveValue(MMarkerEvent* marker, const char* id, const char16_t* text)
    {
        FVariant value;
        value.setString16(text);
        IPtr<MChangeAttributeCommand> set = IPtr<MChangeAttributeCommand>::adopt(
            new MChangeAttributeCommand(marker, id, value, PMarkerAttributeSettings::getForRoot(root())));
        return set->executeAsAction(u"Edit Marker Attribute", root());
    }
    // The project saved as the file, closed and opened from it again.
    void saveAndOpenAgain(const char* file)
    {
        ASSERT_EQ(runWithFile("Save As", file), 1);
        ASSERT_EQ(run("Close"), 1);
        ASSERT_EQ(active(), nullptr);
        ASSERT_EQ(runWithFile("Open", file), 1);
        ASSERT_NE(markers(), nullptr);
    }
    // A marker track of the track list, as the user adds one: the project's marker track from
    // then on.
    void addMarkerTrack()
    {
        MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
        IPtr<MInsertTrackCommand> insert =
            IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(track, root()->getListNode(), -1));
        ASSERT_TRUE(insert->executeAsAction(u"Add Track", root()));
        ASSERT_EQ(markers(), track);
        ASSERT_NE(track->getParentNode(), nullptr);
    }

    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
};

// Markers added at the transport's position, named, moved and sized in the info line and given
// an attribute value: each step changes just what it says and undoes and redoes.
TEST_F(MarkerSession, EachMarkerEditChangesWhatItSaysAndUndoesAndRedoes)
{
    ASSERT_EQ(run("New"), 1);
    ASSERT_NE(markers(), nullptr);
    step("insert at 4 s", [&] { locate(4.0); EXPECT_EQ(command("Insert Marker"), 1); },
         {"position 1 name: is , was nothing", "position 1 start: is 4, was nothing"});
    step("insert at 10 s", [&] { locate(10.0); EXPECT_EQ(command("Insert Marker"), 1); },
         {"position 2 name: is , was nothing", "position 2 start: is 10, was nothing"});
    step("insert the cycle 8 s to 16 s", [&] {
        device()->setLocators(seconds(8.0), seconds(16.0), false);
        EXPECT_EQ(command("Insert Cycle Marker"), 1);
    }, {"cycle 1 name: is , was nothing", "cycle 1 range: is 8 to 16, was nothing"});
    step("name marker 1", [&] {
        IPtr<MEventInfoController> info = infoLineOf(markers()->findMarker(1));
        static_cast<UStringValue*>(info->getValue("name"))->setStringAndEdit(ConstString(u"Strophe"));
    }, {"position 1 name: was , is Strophe"});
    step("name the cycle", [&] {
        IPtr<MEventInfoController> info = infoLineOf(markers()->findCycleMarker(1));
        static_cast<UStringValue*>(info->getValue("name"))->setStringAndEdit(ConstString(u"Refrain"));
    }, {"cycle 1 name: was , is Refrain"});
    step("move marker 2 to 12 s", [&] {
        IPtr<MEventInfoController> info = infoLineOf(markers()->findMarker(2));
        static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(12.0, true);
    }, {"position 2 start: was 10, is 12"});
    step("move marker 1 with the transport", [&] { locate(6.0); EXPECT_EQ(command("Set Marker 1"), 1); },
         {"position 1 start: was 4, is 6"});
    step("end the cycle at 20 s", [&] {
        IPtr<MEventInfoController> info = infoLineOf(markers()->findCycleMarker(1));
        static_cast<TTimeValue*>(info->getValue("end"))->setSeconds(20.0, true);
    }, {"cycle 1 range: was 8 to 16, is 8 to 20"});
    step("move the cycle to 9 s", [&] {
        IPtr<MEventInfoController> info = infoLineOf(markers()->findCycleMarker(1));
        static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(9.0, true);
    }, {"cycle 1 range: was 8 to 20, is 9 to 21"});
    const char* take = nullptr;
    ASSERT_NO_FATAL_FAILURE(addTakeAttribute(take));
    step("give marker 2 a take", [&] { EXPECT_TRUE(giveValue(markers()->findMarker(2), take, u"n° 3")); },
         {std::string("position 2 ") + take + ": is n° 3, was nothing"});
}


// The project of the session: two named position markers, a named cycle marker with an attribute
// value, in the project's own marker track.
void MarkerSession::fillSession()
{
    ASSERT_EQ(run("New"), 1);
    ASSERT_NO_FATAL_FAILURE(addMarkerTrack());
    locate(4.0);
    ASSERT_EQ(command("Insert Marker"), 1);
    locate(12.0);
    ASSERT_EQ(command("Insert Marker"), 1);
    device()->setLocators(seconds(8.0), seconds(16.0), false);
    ASSERT_EQ(command("Insert Cycle Marker"), 1);
    ASSERT_NE(markers()->findMarker(2), nullptr);
    ASSERT_NE(markers()->findCycleMarker(1), nullptr);
    for (MMarkerEvent* marker : {markers()->findMarker(1), markers()->findMarker(2), markers()->findCycleMarker(1)}) {
        IPtr<MEventInfoController> info = infoLineOf(marker);
        static_cast<UStringValue*>(info->getValue("name"))
            ->setStringAndEdit(ConstString(marker->getID() == 1 && marker->hasNoLength() ? u"Strophe"
                                           : marker->hasNoLength()                      ? u"Brücke"
                                                                                        : u"Refrain"));
    }
    const char* take = nullptr;
    ASSERT_NO_FATAL_FAILURE(addTakeAttribute(take));
    ASSERT_TRUE(giveValue(markers()->findCycleMarker(1), take, u"n° 3"));
}

// The user locates to each marker and to the cycle marker, recalls its range as the cycle and
// plays in it; the cycle follows a located marker where a cycle marker starts, also while
// playing.
TEST_F(MarkerSession, LocatingGoesToEachMarkerAndTheCycleTakesTheCycleMarkersRangeWhilePlaying)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    EXPECT_EQ(command("To Marker 2"), 1);
    EXPECT_DOUBLE_EQ(position(), 12.0);
    EXPECT_EQ(command("To Marker 1"), 1);
    EXPECT_DOUBLE_EQ(position(), 4.0);
    EXPECT_EQ(command("Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 8.0) << "the cycle marker's start";
    EXPECT_EQ(command("Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 12.0);
    EXPECT_EQ(command("Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 16.0) << "the cycle marker's end";
    EXPECT_EQ(command("Locate Previous Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 12.0);
    EXPECT_EQ(command("Recall Cycle Marker 1"), 1);
    EXPECT_DOUBLE_EQ(transport()->getLeftLocator().getSeconds(), 8.0);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 16.0);
    EXPECT_DOUBLE_EQ(position(), 12.0) << "recalling does not locate";

    device()->setLocators(seconds(0.0), seconds(2.0), false);
    transport()->setCycleOn(true);
    ASSERT_TRUE(transport()->start());
    ASSERT_TRUE(transport()->waitForCommands());
    EXPECT_EQ(command("Toggle: Cycle follows when locating to Markers"), 1);
    EXPECT_EQ(command("To Cycle Marker 1"), 1);
    EXPECT_TRUE(transport()->isPlaying());
    EXPECT_TRUE(transport()->isCycleOn());
    EXPECT_DOUBLE_EQ(transport()->getLeftLocator().getSeconds(), 8.0);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 16.0);
    const double playedFrom = transport()->getLocateTarget().getSeconds();
    EXPECT_GE(playedFrom, 8.0);
    EXPECT_LT(playedFrom, 16.0);
    EXPECT_EQ(command("Toggle: Cycle follows when locating to Markers"), 1);
}

// Saved and opened again, the project has every marker with its number, name, place and
// attribute value, the attribute's definition, and the transport finds them.
TEST_F(MarkerSession, SavedAndOpenedAgainTheProjectHasEveryMarkerAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    const Rows made = describeMarkers(*markers());
    ASSERT_EQ(made.size(), 7u);
    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Markers.vpr"));
    EXPECT_EQ(differences(made, describeMarkers(*markers())), std::vector<std::string>());
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(root());
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->findAttributeID(u"Prise", PMarkerAttributeDef::kText, true), nullptr);
    EXPECT_EQ(command("To Marker 2"), 1);
    EXPECT_DOUBLE_EQ(position(), 12.0);
    EXPECT_EQ(command("Recall Cycle Marker 1"), 1);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 16.0);
}


// The marker track switched into the domain as one undoable step, as its track controller does.
bool switchMarkerTrack(MMarkerTrackEvent& track, const TTimeDomain& domain)
{
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    return MEditMethods::switchEventToDomain(macro.get(), &track, domain) &&
           macro->executeAsAction(u"Time Base", track.getRoot());
}

// Markers of a linear track stay at their seconds when the tempo changes; switched to musical
// time they keep their seconds, and then follow the bars: at half the tempo every place in
// seconds doubles. Undoing the tempo change gives their seconds back, undoing the switch the
// linear track.
TEST_F(MarkerSession, MarkersKeepTheirSecondsInLinearTimeAndTheirBarsInMusicalTimeAcrossATempoChange)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    const Rows linear = describeMarkers(*markers());
    ASSERT_FALSE(markers()->getListNode()->getDomain().isMusical());
    MTempoTrackEvent* tempo = root()->getTempoTrackEvent();
    ASSERT_NE(tempo, nullptr);
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    EXPECT_EQ(differences(linear, describeMarkers(*markers())), std::vector<std::string>()) << "linear at 60 BPM";
    ASSERT_TRUE(history()->undo());

    ASSERT_TRUE(switchMarkerTrack(*markers(), TTimeDomain(root()->getTempoTrack(), root()->getSignatureTrack())));
    ASSERT_TRUE(markers()->getListNode()->getDomain().isMusical());
    EXPECT_EQ(differences(linear, describeMarkers(*markers())), std::vector<std::string>()) << "switched to musical";
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    EXPECT_EQ(differences(linear, describeMarkers(*markers())),
              (std::vector<std::string>{"cycle 1 range: was 8 to 16, is 16 to 32", "position 1 start: was 4, is 8",
                                        "position 2 start: was 12, is 24"}))
        << "musical at 60 BPM";
    double at = 0.0;
    EXPECT_EQ(command("To Marker 2"), 1);
    EXPECT_DOUBLE_EQ(position(), 24.0);
    EXPECT_EQ(command("Recall Cycle Marker 1"), 1);
    EXPECT_DOUBLE_EQ(transport()->getLeftLocator().getSeconds(), 16.0);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 32.0);

    ASSERT_TRUE(switchMarkerTrack(*markers(), TTimeDomain::secondsDomain()));
    ASSERT_TRUE(markers()->getListNode()->getDomain().isSameUnit(TTimeDomain::secondsDomain()));
    ASSERT_TRUE(tempo->setTempoAt(0.0, 240.0f, MTempoEvent::kJump));
    ASSERT_TRUE(markers()->getMarker(2, at));
    EXPECT_DOUBLE_EQ(at, 24.0) << "linear again: the seconds stay";
    ASSERT_TRUE(history()->undo());
    ASSERT_TRUE(history()->undo());
    EXPECT_TRUE(markers()->getListNode()->getDomain().isMusical());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(differences(linear, describeMarkers(*markers())), std::vector<std::string>()) << "tempo back";
    ASSERT_TRUE(history()->undo());
    EXPECT_FALSE(markers()->getListNode()->getDomain().isMusical());
    EXPECT_EQ(differences(linear, describeMarkers(*markers())), std::vector<std::string>()) << "linear back";
}


// Two markers put at one position, and one at the project's end: each has a number of its own,
// each is found by it, the next-marker search stops once at the shared position, and all three
// come back from the file.
TEST_F(MarkerSession, TwoMarkersAtOnePositionAndOneAtTheProjectsEndAreEachFoundAndKept)
{
    ASSERT_EQ(run("New"), 1);
    ASSERT_NO_FATAL_FAILURE(addMarkerTrack());
    locate(10.0);
    ASSERT_EQ(command("Insert Marker"), 1);
    ASSERT_EQ(command("Insert Marker"), 1);
    locate(root()->getProjectEnd() + 30.0);
    ASSERT_DOUBLE_EQ(position(), root()->getProjectEnd()) << "the transport stops at the project's end";
    ASSERT_EQ(command("Insert Marker"), 1);
    const Rows made = describeMarkers(*markers());
    EXPECT_EQ(made, (Rows{{"position 1 name", ""}, {"position 1 start", "10"}, {"position 2 name", ""},
                          {"position 2 start", "10"}, {"position 3 name", ""}, {"position 3 start", "600"}}));
    for (const char* to : {"To Marker 1", "To Marker 2"}) {
        locate(2.0);
        EXPECT_EQ(command(to), 1);
        EXPECT_DOUBLE_EQ(position(), 10.0) << to;
    }
    locate(2.0);
    EXPECT_EQ(command("Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 10.0);
    EXPECT_EQ(command("Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 600.0) << "past both markers at 10 s";
    locate(2.0);
    EXPECT_EQ(command("To Marker 3"), 1);
    EXPECT_DOUBLE_EQ(position(), 600.0);

    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Markers.vpr"));
    EXPECT_EQ(differences(made, describeMarkers(*markers())), std::vector<std::string>());
}

// A cycle marker made from locators at one position is a cycle marker of no length: recalled,
// the cycle is that empty range, playing with the cycle on goes on, and the file keeps it a
// cycle marker.
TEST_F(MarkerSession, ACycleMarkerOfNoLengthStaysACycleMarkerAndPlayingInItGoesOn)
{
    ASSERT_EQ(run("New"), 1);
    ASSERT_NO_FATAL_FAILURE(addMarkerTrack());
    device()->setLocators(seconds(20.0), seconds(20.0), false);
    ASSERT_EQ(command("Insert Cycle Marker"), 1);
    const Rows made = describeMarkers(*markers());
    EXPECT_EQ(made, (Rows{{"cycle 1 name", ""}, {"cycle 1 range", "20 to 20"}}));
    EXPECT_EQ(markers()->countMarkers(), 0);
    device()->setLocators(seconds(0.0), seconds(4.0), false);
    EXPECT_EQ(command("Recall Cycle Marker 1"), 1);
    EXPECT_DOUBLE_EQ(transport()->getLeftLocator().getSeconds(), 20.0);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 20.0);
    transport()->setCycleOn(true);
    ASSERT_TRUE(transport()->start());
    ASSERT_TRUE(transport()->waitForCommands());
    EXPECT_TRUE(transport()->isPlaying());
    transport()->stop();
    ASSERT_TRUE(transport()->waitForCommands());

    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Markers.vpr"));
    EXPECT_EQ(differences(made, describeMarkers(*markers())), std::vector<std::string>());
    EXPECT_EQ(markers()->countCycleMarkers(), 1);
}

// A stored project whose position markers share a number (a damaged or an older file) opens with
// every marker numbered apart, the first of the two in the track's order given the next free
// number, so that the transport reaches each by its number.
TEST_F(MarkerSession, AStoredProjectWhoseMarkersShareANumberOpensWithEachNumberedApart)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    markers()->findMarker(1)->setID(2);
    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Damaged.vpr"));
    const Rows opened = describeMarkers(*markers());
    EXPECT_EQ(opened.count("position 1 start") ? opened.at("position 1 start") : "none", "4");
    EXPECT_EQ(opened.count("position 1 name") ? opened.at("position 1 name") : "none", "Strophe");
    EXPECT_EQ(opened.count("position 2 start") ? opened.at("position 2 start") : "none", "12");
    EXPECT_EQ(opened.count("position 2'' start"), 0u) << "no two markers share a number";
    EXPECT_EQ(opened.count("position 2' start"), 0u) << "no two markers share a number";
    for (const auto& [to, at] : {std::pair{"To Marker 1", 4.0}, std::pair{"To Marker 2", 12.0}}) {
        locate(30.0);
        EXPECT_EQ(command(to), 1);
        EXPECT_DOUBLE_EQ(position(), at) << to;
    }
}

// A time that is no number, given to the marker track by a component, makes no marker: a marker
// there would be saved into a file that no longer opens. The project saved after the refusals
// opens with its markers.
TEST_F(MarkerSession, AMarkerTimeThatIsNoNumberIsRefusedAndTheProjectStillOpensFromItsFile)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    const Rows made = describeMarkers(*markers());
    IMarkerTrack* face = root()->getMarkerTrack();
    ASSERT_NE(face, nullptr);
    const double nan = std::nan("");
    const double endless = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(face->setMarker(nan, -1));
    EXPECT_FALSE(face->setMarker(endless, -1));
    EXPECT_FALSE(face->setMarker(nan, 1)) << "moving a marker there";
    EXPECT_FALSE(face->setCycleMarker(nan, 4.0, -1));
    EXPECT_FALSE(face->setCycleMarker(2.0, -endless, -1));
    EXPECT_FALSE(face->setCycleMarker(2.0, nan, 1)) << "sizing a cycle marker there";
    EXPECT_EQ(differences(made, describeMarkers(*markers())), std::vector<std::string>());
    double from = nan;
    EXPECT_FALSE(face->findNeighbour(0, from));

    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Markers.vpr"));
    EXPECT_EQ(differences(made, describeMarkers(*markers())), std::vector<std::string>());
}


// A stored project whose cycle marker runs backwards (a damaged file: its end before its start)
// opens with the marker over the same range from its earlier end, so that recalling it gives a
// cycle whose left locator lies before the right one.
TEST_F(MarkerSession, AStoredCycleMarkerRunningBackwardsOpensOverItsRangeInOrder)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    auto* backwards = new MRangeMarkerEvent;
    backwards->setID(2);
    backwards->setStart(30.0);
    backwards->setLength(-5.0);
    ASSERT_TRUE(markers()->getListNode()->addEvent(backwards));
    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Damaged.vpr"));
    const Rows opened = describeMarkers(*markers());
    EXPECT_EQ(opened.count("cycle 2 range") ? opened.at("cycle 2 range") : "none", "25 to 30");
    EXPECT_EQ(opened.count("cycle 1 range") ? opened.at("cycle 1 range") : "none", "8 to 16");
    EXPECT_EQ(command("Recall Cycle Marker 2"), 1);
    EXPECT_DOUBLE_EQ(transport()->getLeftLocator().getSeconds(), 25.0);
    EXPECT_DOUBLE_EQ(transport()->getRightLocator().getSeconds(), 30.0);
}

// A name pasted into a marker's info line that is longer than the project file holds is kept to
// the longest beginning the file takes: the project is still saved, and the name comes back.
TEST_F(MarkerSession, AMarkerNameLongerThanTheFileHoldsIsKeptToWhatItTakesAndTheProjectIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    const std::u16string pasted = std::u16string(30000, u'é') + u"end";
    IPtr<MEventInfoController> info = infoLineOf(markers()->findMarker(1));
    static_cast<UStringValue*>(info->getValue("name"))->setStringAndEdit(ConstString(pasted.c_str()));
    const std::string kept = text(markers()->findMarker(1)->getName());
    EXPECT_GT(kept.size(), 40000u);
    EXPECT_LT(kept.size(), 50000u);
    EXPECT_EQ(kept, text(ConstString(pasted.substr(0, kept.size() / 2).c_str())));
    const Rows named = describeMarkers(*markers());
    ASSERT_NO_FATAL_FAILURE(saveAndOpenAgain("Markers.vpr"));
    EXPECT_EQ(differences(named, describeMarkers(*markers())), std::vector<std::string>());
}

// A project file whose marker's name claims more bytes than the file holds is refused as damaged
// when it is opened: the project open before stays as it was with its markers, and the file is
// left as it is.
TEST_F(MarkerSession, AProjectFileWithADamagedMarkerIsRefusedAndLeavesTheOpenProjectAndTheFileAlone)
{
    ASSERT_NO_FATAL_FAILURE(fillSession());
    ASSERT_EQ(runWithFile("Save As", "Damaged.vpr"), 1);
    std::string bytes = temp_.read("Damaged.vpr");
    const size_t name = bytes.find("Strophe");
    ASSERT_NE(name, std::string::npos);
    ASSERT_GE(name, 4u);
    for (size_t i = name - 4; i < name; ++i)
        bytes[i] = '\x7f';
    std::ofstream(temp_.native("Damaged.vpr"), std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(run("Close"), 1);
    ASSERT_NO_FATAL_FAILURE(fillSession());
    PArrangement* open = active();
    const Rows before = describeMarkers(*markers());

    runWithFile("Open", "Damaged.vpr");
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "no project made of the damaged file";
    EXPECT_EQ(active(), open);
    ASSERT_NE(markers(), nullptr);
    EXPECT_EQ(differences(before, describeMarkers(*markers())), std::vector<std::string>());
    EXPECT_EQ(temp_.read("Damaged.vpr"), bytes);
}

} // namespace
} // namespace vorn
