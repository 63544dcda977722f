// Every command the program registers (the framework's, the workspaces', the transport's, the
// mixer's, the solo manager's and two macros), run as a menu pick or a key runs it, each from the
// same state, in the states a user meets it in: no project, an empty project, a project with
// tracks, parts, notes, markers, a folder and a selection, the same while the transport plays,
// the same with the cycle on while it records, with its recording locked, with an edit to undo
// and one to redo, with unsaved changes, and saved to a file of its own; and run by their keys
// while it plays. No command may crash or leave a modal window its close box cannot close; one
// shown as disabled changes nothing of the project; one shown as enabled is carried out or
// refused, never left unhandled; none closes the project a take goes on recording into; a change
// of the project's stored form is an edit that Undo takes back and Redo makes again, or else
// leaves the project modified.
#include "psequencerapplication.h"

#include "devices/psolohandler.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/tests/testmiditracks.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "graphed/gdocument.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/os/oswindow.h"
#include "gui/workspace/uwindowmanager.h"
#include "marker/mmarkerevent.h"
#include "midi/mmidievents.h"
#include "project/parrange.h"
#include "storage/fnpath.h"
#include "tests/commandsweeptesting.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using commandsweep::Command;
using commandsweep::CommandSweepTest;

// Commands the sweep leaves to their own tests.
struct Excluded
{
    const char* category;
    const char* name;
    const char* reason;
};

constexpr Excluded kExcluded[] = {
    {"File", "Quit", "an agreed quit leaves the controller quitting for the rest of the process"},
    {"File", "Open", "waits for a file chosen in the file chooser"},
    {"File", "Save As", "waits for a file named in the file chooser"},
};

// Commands left out while the active project has no file of its own.
constexpr Excluded kExcludedWithoutFile[] = {
    {"File", "Save", "asks for a file in the file chooser"},
    {"File", "Save New Version", "asks for a file in the file chooser"},
};

template <size_t count>
bool isListed(const Excluded (&list)[count], const std::string& category, const std::string& name)
{
    for (const Excluded& excluded : list)
        if (category == excluded.category && name == excluded.name)
            return true;
    return false;
}

// The numbered marker commands that address a marker the project does not have, which are left
// to other handlers.
bool addressesAbsentMarker(const std::string& name)
{
    for (const char* prefix : {"To Marker ", "To Cycle Marker ", "Recall Cycle Marker ", "Set Marker "})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class ProgramCommandStates : public CommandSweepTest
{
protected:
    void SetUp() override
    {
        CommandSweepTest::SetUp();
        GCommandManager* manager = GCommandManager::instance();
        ASSERT_NE(manager, nullptr);
        VSTMixerDevice::registerCommands(*manager);
        ASSERT_TRUE(PSoloManager::registerCommands());
        freshTransportDevice();
        ASSERT_NE(TransportDevice::instance(), nullptr);
        // Macros of the user's: two marker edits as one, and a start and a stop.
        macrosWereEnabled_ = manager->areMacrosEnabled();
        manager->setMacrosEnabled(true);
        GMacroCommand* markers = manager->createMacro(kMacros[0], ConstString(kMacros[0]));
        ASSERT_NE(markers, nullptr);
        ASSERT_NE(markers->addCommand(*manager, "Transport", "Insert Marker", ConstString()), nullptr);
        ASSERT_NE(markers->addCommand(*manager, "Transport", "Insert Cycle Marker", ConstString()), nullptr);
        GMacroCommand* round = manager->createMacro(kMacros[1], ConstString(kMacros[1]));
        ASSERT_NE(round, nullptr);
        ASSERT_NE(round->addCommand(*manager, "Transport", "Start", ConstString()), nullptr);
        ASSERT_NE(round->addCommand(*manager, "Transport", "Stop", ConstString()), nullptr);
    }
    // The device's modes (external sync, metronome, punch) as at a start, for every command.
    static void freshTransportDevice()
    {
        TransportDevice::shutDown();
        if (TGTransport* transport = TGTransport::instance())
            transport->setState(kTransportOwnClock);
        TransportDevice::startUp();
        PStudio::instance()->activateDevices();
    }
    void TearDown() override
    {
        leaveState();
        TransportDevice::shutDown();
        PSoloManager::unregisterCommands();
        if (GCommandManager* manager = GCommandManager::instance()) {
            for (const char* macro : kMacros)
                manager->removeCommand("Macro", macro);
            manager->setMacrosEnabled(macrosWereEnabled_);
        }
    }
    void leaveState()
    {
        display().steps.clear();
        // A record lock would make the stops below ask whether to stop recording.
        interpret({"Transport", "Unlock Record"}, true);
        if (TGTransport* transport = TGTransport::instance()) {
            transport->setRecordLock(false);
            transport->stopRecording();
            transport->stop();
            transport->setCycleOn(false);
            transport->waitForCommands();
        }
        CmTypeFilter popups("UPopupWindow");
        UDesktop::instance()->cancelWindows(popups);
        closeProjectsAndWindows();
        controller_->idle(false);
        freshTransportDevice();
    }

    static std::vector<Command> registeredCommands()
    {
        return CommandSweepTest::registeredCommands(
            [](const std::string& category, const std::string& name) { return isListed(kExcluded, category, name); });
    }
    // Two MIDI tracks with parts and notes, the second inside a folder, two markers and a cycle
    // marker; the second track is muted, a note and a part are selected.
    void fillProject()
    {
        PArrangement* project = newProject();
        ASSERT_NE(project, nullptr);
        MRoot* root = project->getRoot();
        test::TwoMidiTracks tracks;
        ASSERT_NO_FATAL_FAILURE(test::addTwoMidiTracks(*root, tracks));
        MMidiNote* note = tracks.note;
        MMidiPartEvent* violinPart = tracks.violinPart;
        ASSERT_TRUE(violinPart->getListNode()->addEvent(new MMidiNote(0.5, 1.0, 67)));
        MMarkerTrackEvent* markers = root->getMarkerTrackEvent();
        ASSERT_NE(markers, nullptr);
        for (int32_t id : {1, 2}) {
            auto* marker = new MMarkerEvent;
            marker->setName(ConstString(id == 1 ? "Verse" : "Bridge"));
            marker->setID(id);
            marker->setStart(4.0 * id);
            ASSERT_TRUE(markers->getListNode()->addEvent(marker));
        }
        auto* chorus = new MRangeMarkerEvent;
        chorus->setID(1);
        chorus->setRange(8.0, 12.0);
        ASSERT_TRUE(markers->getListNode()->addEvent(chorus));
        note->setSelected(true);
        violinPart->setSelected(true);
        TGTransport* transport = TGTransport::instance();
        ASSERT_NE(transport, nullptr);
        transport->setLocators(seconds(2.0), seconds(6.0));
        transport->locate(seconds(1.0));
        ASSERT_TRUE(transport->waitForCommands());
    }
    // The filled project, its transport started, with the cycle on if asked.
    void startFilledProject(bool cycleOn)
    {
        fillProject();
        TGTransport* transport = TGTransport::instance();
        if (cycleOn)
            transport->setCycleOn(true);
        ASSERT_TRUE(transport->start());
        ASSERT_TRUE(transport->waitForCommands());
    }
    static TTime seconds(double value) { return TTime(TTimeDomain::secondsDomain(), value); }
    // The active project's stored form, its setup with the transport's state among it; empty
    // without one. The project stays modified when it was.
    std::string storedForm()
    {
        GDocument* document = application->getActiveDocument();
        if (!document || !document->isTypeOf("PArrangement"))
            return {};
        const bool modified = document->isModified();
        const std::vector<uint8_t> bytes = archived(document);
        if (modified)
            document->setModified();
        return std::string(bytes.begin(), bytes.end());
    }
    // Whether the active project's stored form is the one given; where it first differs is
    // printed when it is not.
    bool sameForm(const std::string& expected)
    {
        const std::string now = storedForm();
        if (now == expected)
            return true;
        size_t at = 0;
        while (at < now.size() && at < expected.size() && now[at] == expected[at])
            ++at;
        std::printf("the stored form of %zu bytes differs from the one of %zu bytes at byte %zu\n", now.size(),
                    expected.size(), at);
        return false;
    }
    GAction* undoAction()
    {
        GActionProcessor* history = application->getCurrentProcessor();
        return history ? history->getUndoAction() : nullptr;
    }
    GAction* redoAction()
    {
        GActionProcessor* history = application->getCurrentProcessor();
        return history ? history->getRedoAction() : nullptr;
    }
    int32_t interpret(const Command& command, bool perform)
    {
        GCommand* registered = GCommandManager::instance()->findCommand(command.category.c_str(), command.name.c_str());
        if (!registered)
            return 0;
        if (!perform)
            return registered->canExecute() ? 1 : -1;
        const bool withKey = byKey && registered->countDefaultKeys() > 0;
        return registered->execute(withKey ? int32_t(registered->getDefaultKey(0).pack()) : 0);
    }
    void sweep(const char* state, const std::function<void()>& enter);

    static constexpr const char* kMacros[] = {"Mark Here", "Start and Stop"};

    // Whether the commands run with their first default key rather than as a menu pick.
    bool byKey = false;
    // Whether the state's unsaved changes stay, rather than the project counting as just saved.
    bool keepModified = false;
    bool macrosWereEnabled_ = false;
};

void ProgramCommandStates::sweep(const char* state, const std::function<void()>& enter)
{
    const std::vector<Command> commands = registeredCommands();
    ASSERT_GT(commands.size(), 100u) << "the transport's commands are registered";
    ASSERT_NE(GCommandManager::instance()->findCommand("Macro", kMacros[0]), nullptr);
    int32_t enabledCount = 0;
    for (const Command& command : commands) {
        leaveState();
        enter();
        if (::testing::Test::HasFatalFailure())
            return;
        const std::string what = std::string(state) + ": \"" + command.category + "/" + command.name + "\"";
        GDocument* active = application->getActiveDocument();
        if ((!active || !active->getPath()) && isListed(kExcludedWithoutFile, command.category, command.name))
            continue;
        // As just saved, so that a change the command makes shows as one.
        if (!keepModified && active && active->isTypeOf("PArrangement"))
            static_cast<PArrangement*>(active)->resetModified();
        const std::string before = storedForm();
        GAction* undoBefore = undoAction();
        const bool wasRecording = TGTransport::instance()->isRecording();
        const bool enabled = interpret(command, false) > 0;
        EXPECT_TRUE(sameForm(before)) << what << ": asking whether it may run changed the project";
        // At whichever idle turn of the command's own waits a modal window opens.
        closeModalsAsTheyOpen(200);
        const int32_t done = interpret(command, true);
        EXPECT_FALSE(display().exhausted) << what << " left a modal window open that its close box did not close";
        display().exhausted = false;
        display().steps.clear();
        if (TGTransport* transport = TGTransport::instance())
            transport->waitForCommands();
        controller_->idle(false);
        const bool modifiedAfter = active && application->getActiveDocument() == active && active->isModified();
        const std::vector<GDocument*> open = application->getDocuments();
        if (wasRecording && TGTransport::instance()->isRecording()) {
            EXPECT_NE(std::find(open.begin(), open.end(), active), open.end())
                << what << " closed the project it is recording into and left the take going";
        }
        if (!enabled) {
            EXPECT_LE(done, 0) << what << " is disabled but reported done";
            if (application->getActiveDocument() == active) {
                EXPECT_TRUE(sameForm(before)) << what << " is disabled but changed the project";
            }
            continue;
        }
        ++enabledCount;
        if (!addressesAbsentMarker(command.name) && command.name != "StartStop Preview") {
            EXPECT_NE(done, 0) << what << " is enabled but nobody carried it out";
        }
        if (application->getActiveDocument() != active || !active)
            continue;
        const bool undoOrRedo = command.category == "Edit" && (command.name == "Undo" || command.name == "Redo");
        if (undoOrRedo) {
            // The opposite step gives the project back as it was before.
            GActionProcessor* history = application->getCurrentProcessor();
            ASSERT_NE(history, nullptr);
            EXPECT_TRUE(command.name == "Undo" ? history->redo() : history->undo()) << what;
            EXPECT_TRUE(sameForm(before)) << what << ": the opposite step did not give the project back";
            continue;
        }
        GAction* undoAfter = undoAction();
        const bool recorded = undoAfter && undoAfter != undoBefore;
        if (!recorded) {
            // A change of a setting kept with the project need not be undoable, but closing the
            // project must ask to save it.
            if (storedForm() != before) {
                EXPECT_TRUE(modifiedAfter) << what << " changed the project, recorded no edit and left it unmodified";
            }
            continue;
        }
        GActionProcessor* history = application->getCurrentProcessor();
        ASSERT_NE(history, nullptr);
        const std::string after = storedForm();
        EXPECT_TRUE(history->undo()) << what;
        EXPECT_TRUE(sameForm(before)) << what << ": Undo did not give the project back";
        EXPECT_EQ(undoAction(), undoBefore) << what << ": Undo did not give the history back";
        EXPECT_TRUE(history->redo()) << what;
        EXPECT_TRUE(sameForm(after)) << what << ": Redo did not make the edit again";
    }
    EXPECT_GT(enabledCount, 0) << state;
}

TEST_F(ProgramCommandStates, EveryCommandWithNoProjectOpen)
{
    sweep("no project", [] {});
}

TEST_F(ProgramCommandStates, EveryCommandInAnEmptyProject)
{
    sweep("empty project", [this] { newProject(); });
}

TEST_F(ProgramCommandStates, EveryCommandInAProjectWithTracksMarkersAndASelection)
{
    sweep("filled project", [this] { fillProject(); });
}

TEST_F(ProgramCommandStates, EveryCommandWhileTheFilledProjectPlays)
{
    sweep("playing", [this] {
        startFilledProject(false);
        ASSERT_TRUE(TGTransport::instance()->isPlaying());
    });
}

TEST_F(ProgramCommandStates, EveryCommandWhileTheFilledProjectRecordsInACycle)
{
    sweep("recording in a cycle", [this] {
        startFilledProject(true);
        TGTransport* transport = TGTransport::instance();
        ASSERT_TRUE(transport->startRecording());
        ASSERT_TRUE(transport->isRecording());
    });
}

// An edit to undo and, below it, one undone to redo: Undo and Redo themselves are offered.
TEST_F(ProgramCommandStates, EveryCommandInAFilledProjectWithAnEditToUndoAndOneToRedo)
{
    sweep("with history", [this] {
        fillProject();
        ASSERT_EQ(interpret({"Transport", "Insert Marker"}, true), 1);
        ASSERT_EQ(interpret({"Transport", "Insert Cycle Marker"}, true), 1);
        ASSERT_EQ(interpret({"Edit", "Undo"}, true), 1);
        ASSERT_NE(undoAction(), nullptr);
        ASSERT_NE(redoAction(), nullptr);
    });
}

// Changes not saved yet: closing the project asks first, and the close box keeps it open.
TEST_F(ProgramCommandStates, EveryCommandInAFilledProjectWithUnsavedChanges)
{
    keepModified = true;
    sweep("unsaved changes", [this] {
        fillProject();
        application->getActiveDocument()->setModified();
    });
}

// The project has a file of its own: Save, Save New Version and Revert work on it.
TEST_F(ProgramCommandStates, EveryCommandInAFilledProjectSavedToItsFile)
{
    sweep("saved", [this] {
        fillProject();
        GDocument* project = application->getActiveDocument();
        project->setPath(IPtr<FNPath>::adopt(new FNPath(ConstString(temp_.native("Song.vpr").c_str()), kFile)));
        project->setModified();
        ASSERT_TRUE(application->saveDocument(project, nullptr));
    });
}

// The take pinned by the record lock: stopping asks first, and the close box keeps it going.
TEST_F(ProgramCommandStates, EveryCommandWhileTheFilledProjectsRecordingIsLocked)
{
    sweep("record locked", [this] {
        fillProject();
        ASSERT_EQ(interpret({"Transport", "Record"}, true), 1);
        ASSERT_TRUE(TGTransport::instance()->waitForCommands());
        controller_->idle(false);
        ASSERT_TRUE(TGTransport::instance()->isRecording());
        ASSERT_EQ(interpret({"Transport", "Lock Record"}, true), 1);
        ASSERT_TRUE(TGTransport::instance()->isRecordLocked());
    });
}

// Each command carried out with its first default key, as the key pressed runs it: the held
// transport commands watch that key.
TEST_F(ProgramCommandStates, EveryCommandByItsKeyWhileTheFilledProjectPlays)
{
    byKey = true;
    sweep("by key, playing", [this] { startFilledProject(false); });
}

} // namespace
} // namespace vorn
