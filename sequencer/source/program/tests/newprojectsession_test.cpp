// Tests of a new project as the user makes it with File New, before it was ever saved: the folder
// it is made in, where its takes and freeze files go, and what closing it leaves behind.
#include "sessiontesting.h"

#include "collect/fmessage.h"
#include "engine/mroot.h"
#include "failingcalls.h"
#include "project/pappversion.h"
#include "project/tests/projectsessiontesting.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Every test of this binary makes its new projects below a documents folder of its own, never
// in the user's.
class OwnDocumentsFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-documents-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ::setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DOCUMENTS_DIR");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

const ::testing::Environment* const gOwnDocumentsFolder = ::testing::AddGlobalTestEnvironment(new OwnDocumentsFolder);

using testing::nativeOf;

// The engine over no device, active, so that it hears which project becomes the active one; the
// default project location in a folder of the test's own.
class NewProjectSession : public testing::SessionTest
{
protected:
    NewProjectSession()
    {
        fs::create_directories(temp_.native("Documents"));
        if (FDefaults* section = FDefaultPool::instance().getSection("GApplication", 0, true))
            section->setString("Default Project Location", fs::path(temp_.native("Documents")).u16string().c_str());
        EXPECT_TRUE(engine->activate());
    }
    ~NewProjectSession() override
    {
        for (int32_t open = MProject::getInstance()->countRoots(); open > 0; --open) {
            if (MRoot* root = MProject::getInstance()->getRoot(0))
                MProject::getInstance()->setActiveRoot(root);
            EXPECT_EQ(run("Close"), 1);
        }
        EXPECT_TRUE(engine->deactivate());
        if (FDefaults* section = FDefaultPool::instance().getSection("GApplication", 0, false))
            section->removeKey("Default Project Location");
    }

    fs::path activeFolder()
    {
        PArrangement* project = active();
        return project ? nativeOf(project->getRoot()->findProjectFolder().get()) : fs::path();
    }
    fs::path documents() { return temp_.native("Documents"); }
    // File New, then Save As "Song.vpr" into the folder of the name in the test's folder, made
    // first, which becomes the record folder's place; the folder is answered.
    fs::path newProjectSavedIn(const std::string& name)
    {
        EXPECT_EQ(run("New"), 1);
        const fs::path folder = temp_.native(name);
        fs::create_directories(folder);
        EXPECT_EQ(runWithFile("Save As", name + "/Song.vpr"), 1);
        EXPECT_EQ(nativeOf(engine->getRecordFolder()), folder / "Audio");
        return folder;
    }
    // File New, and a take recorded into the Audio folder of the folder made for the project,
    // which is answered.
    fs::path newProjectWithATake()
    {
        EXPECT_EQ(run("New"), 1);
        const fs::path made = activeFolder();
        std::ofstream(made / "Audio" / "Take.wav") << "take";
        return made;
    }
    // The global transport started recording, and stopped again. Call through
    // ASSERT_NO_FATAL_FAILURE.
    static void startRecording()
    {
        TGTransport* transport = TGTransport::instance();
        ASSERT_NE(transport, nullptr);
        transport->start();
        ASSERT_TRUE(transport->waitForCommands());
        ASSERT_TRUE(transport->startRecording());
    }
    static void stopRecording()
    {
        TGTransport* transport = TGTransport::instance();
        ASSERT_NE(transport, nullptr);
        ASSERT_TRUE(transport->stopRecording());
        transport->stop();
        ASSERT_TRUE(transport->waitForCommands());
    }
    // Quit, and the run of the program it ends.
    void quit()
    {
        ASSERT_TRUE(controller_->requestQuit(false));
        application->run();
    }

    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
};

// File New makes the project in a folder of its own in the default project location, each new
// project in another: the engine records its takes into the Audio folder there, and a freeze
// finds the folder to write into.
TEST_F(NewProjectSession, FileNewMakesEachProjectInAFolderOfItsOwnThatTakesAndFreezesGoInto)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path first = activeFolder();
    EXPECT_EQ(first, documents() / "Untitled");
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), first / "Audio");
    EXPECT_TRUE(fs::is_directory(first / "Audio"));
    FMessage freeze("GetFreezeParams");
    EXPECT_EQ(active()->notify(&freeze), 1) << "a freeze of the new project finds a folder";
    CmObject* path = freeze.getObject("Path");
    EXPECT_EQ(nativeOf(path), first);

    ASSERT_EQ(run("New"), 1);
    const fs::path second = activeFolder();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), documents());
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), second / "Audio") << "not into the other new project's folder";
}

// Another copy of the program made the folder File New chose the moment this one makes it (the
// making answers that the name is taken): the new project takes the next name, not no folder.
TEST_F(NewProjectSession, FileNewTakesTheNextNameWhenAnotherCopyMadeTheChosenFolderFirst)
{
    {
        FailingCalls calls(fs::path(documents() / "Untitled").string());
        calls.setError(FileCall::kMakeFolder, EEXIST);
        calls.failCall(1);
        ASSERT_EQ(run("New"), 1);
        ASSERT_TRUE(calls.hasFailed());
        ASSERT_EQ(calls.kindOf(1), FileCall::kMakeFolder);
    }
    EXPECT_EQ(activeFolder(), documents() / "Untitled 2");
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), documents() / "Untitled 2" / "Audio");
}

// File New while a saved project is the active one: the new project's takes go into its own
// folder, never into the Audio folder of the project before it, which stays as it was.
TEST_F(NewProjectSession, ANewProjectMadeAfterASavedOneRecordsIntoItsOwnFolderNotTheOther)
{
    const fs::path song = newProjectSavedIn("Song");

    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    EXPECT_NE(made, fs::path());
    EXPECT_NE(made, song);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), made / "Audio") << "not into the saved project's folder";
}

// Save As onto the file of another open project is refused before the project takes the path:
// neither the project nor the engine's record folder moves into that project's folder meanwhile.
TEST_F(NewProjectSession, SaveAsOntoAnotherOpenProjectsFileIsRefusedBeforeThePathIsTaken)
{
    newProjectSavedIn("Held");
    ASSERT_EQ(run("New"), 1);
    PArrangement* asked = active();
    const fs::path own = activeFolder() / "Audio";
    ASSERT_EQ(nativeOf(engine->getRecordFolder()), own);
    // Each record folder the engine takes sets its check of the room left there.
    engine->setEngineFlag(VstDeck::kCheckRecordSpace, false);
    typePath("Held/Song.vpr");
    std::string replace;
    then([&] { replace = dialogtest::answerAlert(display()); });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("Save As"), -1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(replace, "Do you want to replace Song.vpr?");
    EXPECT_NE(said.find("The file belongs to another open project."), std::string::npos) << said;
    EXPECT_EQ(asked->getPath(), nullptr);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), own);
    EXPECT_FALSE(engine->hasEngineFlag(VstDeck::kCheckRecordSpace)) << "the engine took another record folder meanwhile";
}

// Save As into a folder where a file named "Audio" stands: the user is told that nothing can be
// recorded, and no take goes into the folder of the file the project was saved as before.
TEST_F(NewProjectSession, SaveAsIntoAFolderWhoseAudioIsAFileSaysSoAndRecordsIntoNoOtherFolder)
{
    const fs::path song = newProjectSavedIn("Song");
    const fs::path blocked = temp_.native("Blocked");
    fs::create_directories(blocked);
    std::ofstream(blocked / "Audio") << "a file, not a folder";
    typePath("Blocked/Song.vpr");
    std::string said = "no alert";
    then([&] { said = testing::answerAlertWith(display(), dialogtest::key::kReturn, 0); });
    EXPECT_EQ(run("Save As"), 1);
    EXPECT_EQ(said, "The folder \"Audio\" for the project's recordings could not be made in its folder: nothing "
                    "can be recorded into this project.");
    EXPECT_TRUE(fs::exists(blocked / "Song.vpr"));
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), fs::path()) << "not the folder of the file saved before";
    EXPECT_TRUE(fs::is_regular_file(blocked / "Audio"));
}

// Closing a new project removes the folder made for it while nothing was put there; a folder that
// holds a take is kept with it.
TEST_F(NewProjectSession, ClosingANewProjectRemovesItsFolderOnlyWhileNothingWasPutThere)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path empty = activeFolder();
    ASSERT_TRUE(fs::is_directory(empty / "Audio"));
    ASSERT_EQ(run("Close"), 1);
    EXPECT_FALSE(fs::exists(empty)) << "the folder of a project closed with nothing in it";

    ASSERT_EQ(run("New"), 1);
    const fs::path recorded = activeFolder();
    std::ofstream(recorded / "Audio" / "Take.wav") << "take";
    ASSERT_EQ(run("Close"), 1);
    EXPECT_TRUE(fs::exists(recorded / "Audio" / "Take.wav")) << "a take of a project closed unsaved";
}

// A new project saved into the folder made for it and read again with Revert: the project read
// again records into the Audio folder beside its file, which the close of the project it replaces
// leaves where it is.
TEST_F(NewProjectSession, RevertOfANewProjectSavedInItsOwnFolderKeepsTheFolderItRecordsInto)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    ASSERT_EQ(runWithFile("Save As", (fs::path("Documents") / made.filename() / "Song.vpr").string()), 1);
    ASSERT_TRUE(fs::is_directory(made / "Audio"));
    then([this] { display().typeKey(dialogtest::key::kReturn); });
    ASSERT_EQ(run("Revert"), 1);
    EXPECT_TRUE(display().steps.empty()) << "the revert was asked";
    EXPECT_EQ(activeFolder(), made);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), made / "Audio");
    EXPECT_TRUE(fs::is_directory(made / "Audio")) << "the folder the reverted project records into";
    EXPECT_TRUE(fs::exists(made / "Song.vpr"));
}

// A new project closed while another open project was saved into the folder made for it, at its
// top or in a folder within: the other project's folder and the Audio folder it records into stay.
TEST_F(NewProjectSession, ClosingANewProjectKeepsItsFolderWhereAnotherOpenProjectWasSaved)
{
    for (const char* within : {"", "Within"}) {
        SCOPED_TRACE(within);
        ASSERT_EQ(run("New"), 1);
        const fs::path made = activeFolder();
        IPtr<PArrangement> unsaved(active());
        ASSERT_EQ(run("New"), 1);
        const fs::path saved = *within ? made / within : made;
        fs::create_directories(saved);
        ASSERT_EQ(runWithFile("Save As", fs::relative(saved / "Other.vpr", temp_.native("")).string()), 1);
        ASSERT_EQ(activeFolder(), saved);
        ASSERT_TRUE(fs::is_directory(saved / "Audio"));
        ASSERT_TRUE(application->closeDocument(*unsaved));
        EXPECT_EQ(nativeOf(engine->getRecordFolder()), saved / "Audio");
        EXPECT_TRUE(fs::is_directory(saved / "Audio")) << "the other project records there";
        EXPECT_TRUE(fs::exists(saved / "Other.vpr"));
        ASSERT_EQ(run("Close"), 1);
    }
}

using testing::contentOf;

// The first save of a new project into a folder of the user's choice brings the takes recorded
// before it into the Audio folder there, where the project finds them, also once opened again;
// a take whose name is taken there stays where it was, as does the user's file of that name.
TEST_F(NewProjectSession, TheFirstSaveIntoAChosenFolderBringsTheTakesRecordedBeforeIntoItsAudioFolder)
{
    const fs::path chosen = temp_.native("Chosen");
    fs::create_directories(chosen / "Audio");
    std::ofstream(chosen / "Audio" / "Clash.wav") << "the user's";
    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    std::ofstream(made / "Audio" / "Take.wav") << "take";
    std::ofstream(made / "Audio" / "Clash.wav") << "clashing take";

    ASSERT_EQ(runWithFile("Save As", "Chosen/Song.vpr"), 1);
    EXPECT_EQ(activeFolder(), chosen);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), chosen / "Audio");
    EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take") << "the take recorded before the first save";
    EXPECT_FALSE(fs::exists(made / "Audio" / "Take.wav"));
    EXPECT_EQ(contentOf(chosen / "Audio" / "Clash.wav"), "the user's");
    EXPECT_EQ(contentOf(made / "Audio" / "Clash.wav"), "clashing take");
    ASSERT_EQ(run("Close"), 1);

    ASSERT_EQ(runWithFile("Open", "Chosen/Song.vpr"), 1);
    EXPECT_EQ(activeFolder(), chosen);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), chosen / "Audio");
    EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take");
    EXPECT_EQ(contentOf(made / "Audio" / "Clash.wav"), "clashing take") << "after the project closed";
}

// A Save As the user refuses at the question over a file another version wrote: nothing of the
// chosen folder changes, not even the prepared take a crashed copy of the program left in its
// Audio folder, and the project keeps its file, its folder, the folder its takes go into and the
// one its freezes go into.
TEST_F(NewProjectSession, ASaveAsRefusedOverAFileOfAnotherVersionChangesNothingThereNorInTheProject)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path song = temp_.native("Song");
    fs::create_directories(song);
    ASSERT_EQ(runWithFile("Save As", "Song/Song.vpr"), 1);
    const fs::path chosen = temp_.native("Chosen");
    for (const bool audioThere : {false, true}) {
        SCOPED_TRACE(audioThere ? "with an Audio folder" : "without an Audio folder");
        fs::remove_all(chosen);
        fs::create_directories(chosen);
        ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy((chosen / "Song.vpr").string(), "0.9"));
        const std::string theirs = contentOf(chosen / "Song.vpr");
        std::vector<fs::path> placed = {"Song.vpr"};
        char crashed[64];
        std::snprintf(crashed, sizeof(crashed), ".Take.wav.%x-3-5.tmp", unsigned(::getpid()));
        if (audioThere) {
            fs::create_directories(chosen / "Audio");
            std::ofstream(chosen / "Audio" / crashed) << "left";
            // Two days ago: before this process started and past any writer's first minute.
            fs::last_write_time(chosen / "Audio" / crashed, fs::file_time_type::clock::now() - std::chrono::hours(48));
            placed.insert(placed.begin(), "Audio");
        }

        typePath("Chosen/Song.vpr");
        then([this] { display().typeKey(dialogtest::key::kReturn); });
        then([this] { display().typeKey('N', U'n'); });
        EXPECT_EQ(run("Save As"), -1);
        EXPECT_TRUE(display().steps.empty()) << "the user was asked";
        EXPECT_EQ(contentOf(chosen / "Song.vpr"), theirs);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(chosen))
            left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, placed) << "only what was in the chosen folder";
        if (audioThere) {
            EXPECT_EQ(contentOf(chosen / "Audio" / crashed), "left") << "the crashed copy's take, before a yes";
        }
        FPath* file = active()->getPath();
        EXPECT_EQ(nativeOf(file), song / "Song.vpr");
        EXPECT_EQ(activeFolder(), song);
        EXPECT_EQ(nativeOf(engine->getRecordFolder()), song / "Audio");
        FMessage freeze("GetFreezeParams");
        ASSERT_EQ(active()->notify(&freeze), 1);
        CmObject* path = freeze.getObject("Path");
        EXPECT_EQ(nativeOf(path), song);
    }
}

// A new project saved into the folder it was made in keeps its takes beside its file.
TEST_F(NewProjectSession, ANewProjectSavedInTheFolderItWasMadeInKeepsItsTakesThere)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    std::ofstream(made / "Audio" / "Take.wav") << "take";
    ASSERT_EQ(runWithFile("Save As", (fs::path("Documents") / made.filename() / "Song.vpr").string()), 1);
    EXPECT_EQ(activeFolder(), made);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), made / "Audio");
    ASSERT_EQ(run("Close"), 1);
    EXPECT_EQ(contentOf(made / "Audio" / "Take.wav"), "take");
    EXPECT_TRUE(fs::exists(made / "Song.vpr"));
}

// A new project saved first into the folder it was made in is a saved project there: a Save As
// into another folder leaves the takes with the file saved before, as for any saved project.
TEST_F(NewProjectSession, ASaveAsAfterTheFirstSaveLeavesTheTakesWithTheProjectSavedBefore)
{
    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    std::ofstream(made / "Audio" / "Take.wav") << "take";
    ASSERT_EQ(runWithFile("Save As", (fs::path("Documents") / made.filename() / "Song.vpr").string()), 1);
    const fs::path copy = temp_.native("Copy");
    fs::create_directories(copy);
    ASSERT_EQ(runWithFile("Save As", "Copy/Song.vpr"), 1);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), copy / "Audio");
    EXPECT_EQ(contentOf(made / "Audio" / "Take.wav"), "take") << "the take of the project saved before";
    EXPECT_FALSE(fs::exists(copy / "Audio" / "Take.wav"));
}

// File New twice, takes recorded into the second before it was saved, Save As into a folder
// whose Audio folder holds another project's take of the name one of them has, a take recorded
// there, then Save As into a third folder: no take is written over or lost, and each lies where
// the first save left it.
TEST_F(NewProjectSession, SavingANewProjectIntoAFolderWithATakeOfTheSameNameThenIntoAThirdLosesNoTake)
{
    ASSERT_EQ(run("New"), 1);
    ASSERT_EQ(run("New"), 1);
    const fs::path made = activeFolder();
    ASSERT_EQ(made, documents() / "Untitled 2");
    std::ofstream(made / "Audio" / "Audio 01_01.wav") << "first take";
    std::ofstream(made / "Audio" / "Audio 01_02.wav") << "second take";
    const fs::path other = temp_.native("Other");
    fs::create_directories(other / "Audio");
    std::ofstream(other / "Audio" / "Audio 01_01.wav") << "the other project's take";

    ASSERT_EQ(runWithFile("Save As", "Other/Song.vpr"), 1);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), other / "Audio");
    std::ofstream(other / "Audio" / "Audio 01_03.wav") << "take after the first save";
    const fs::path third = temp_.native("Third");
    fs::create_directories(third);
    ASSERT_EQ(runWithFile("Save As", "Third/Song.vpr"), 1);
    EXPECT_EQ(nativeOf(engine->getRecordFolder()), third / "Audio");

    EXPECT_EQ(contentOf(other / "Audio" / "Audio 01_01.wav"), "the other project's take");
    EXPECT_EQ(contentOf(made / "Audio" / "Audio 01_01.wav"), "first take") << "its name is taken where it was saved";
    EXPECT_EQ(contentOf(other / "Audio" / "Audio 01_02.wav"), "second take");
    EXPECT_EQ(contentOf(other / "Audio" / "Audio 01_03.wav"), "take after the first save");
    EXPECT_FALSE(fs::exists(third / "Audio" / "Audio 01_01.wav"));
    ASSERT_EQ(run("Close"), 1);
    EXPECT_EQ(contentOf(made / "Audio" / "Audio 01_01.wav"), "first take") << "after the project closed";
}

// A first save made while the transport plays and records moves no take; the save after the
// recording brings the takes recorded before the first save beside the file.
TEST_F(NewProjectSession, TheTakesOfANewProjectFirstSavedWhileRecordingComeWithTheNextSave)
{
    const fs::path made = newProjectWithATake();
    const fs::path chosen = temp_.native("Chosen");
    fs::create_directories(chosen);
    ASSERT_NO_FATAL_FAILURE(startRecording());
    ASSERT_EQ(runWithFile("Save As", "Chosen/Song.vpr"), 1);
    EXPECT_EQ(contentOf(made / "Audio" / "Take.wav"), "take") << "nothing moves while recording";
    ASSERT_NO_FATAL_FAILURE(stopRecording());
    ASSERT_EQ(run("Save"), 1);
    EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take") << "the save after the recording";
    EXPECT_FALSE(fs::exists(made / "Audio" / "Take.wav"));
}

// A new project first saved while it records, whose recording then stops, and which then ends
// without another save (closed, read again with Revert, or the program quit): the takes recorded
// before the first save still come beside its file as it goes.
TEST_F(NewProjectSession, TheTakesOfANewProjectFirstSavedWhileRecordingComeBesideItsFileWhenItGoesUnsavedAgain)
{
    for (const char* ending : {"Close", "Revert", "Quit"}) {
        SCOPED_TRACE(ending);
        const fs::path made = newProjectWithATake();
        const fs::path chosen = temp_.native(std::string("Chosen ") + ending);
        fs::create_directories(chosen);
        ASSERT_NO_FATAL_FAILURE(startRecording());
        ASSERT_EQ(runWithFile("Save As", fs::path(chosen.filename() / "Song.vpr").string()), 1);
        ASSERT_EQ(contentOf(made / "Audio" / "Take.wav"), "take") << "nothing moves while recording";
        ASSERT_NO_FATAL_FAILURE(stopRecording());
        if (std::string(ending) == "Quit") {
            ASSERT_NO_FATAL_FAILURE(quit());
        } else {
            if (std::string(ending) == "Revert")
                then([this] { display().typeKey(dialogtest::key::kReturn); });
            ASSERT_EQ(run(ending), 1);
            EXPECT_TRUE(display().steps.empty());
        }
        EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take") << "beside the file saved";
        EXPECT_FALSE(fs::exists(made)) << "the folder made for the project, left empty";
        if (std::string(ending) == "Revert") {
            ASSERT_EQ(run("Close"), 1);
        }
    }
}

// A copy of a new project written elsewhere before its first save is no first save: the takes
// recorded before come beside its file at the save that gives it its file.
TEST_F(NewProjectSession, ACopyWrittenBeforeTheFirstSaveLeavesTheTakesToTheFirstSave)
{
    const fs::path made = newProjectWithATake();
    fs::create_directories(temp_.native("Copy"));
    ASSERT_TRUE(application->saveDocument(active(), test::nativePath(temp_.native("Copy/Song.vpr"), kFile).get()));
    EXPECT_EQ(contentOf(made / "Audio" / "Take.wav"), "take") << "the copy takes no take";
    const fs::path chosen = temp_.native("Chosen");
    fs::create_directories(chosen);
    ASSERT_EQ(runWithFile("Save As", "Chosen/Song.vpr"), 1);
    EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take") << "the first save of its own file";
    EXPECT_FALSE(fs::exists(made / "Audio" / "Take.wav"));
}

// A new project first saved while it recorded, closed while another project records: its takes
// recorded before the first save come beside its file once the recording no longer holds them,
// at the latest when the program ends.
TEST_F(NewProjectSession, TheTakesOfANewProjectClosedWhileAnotherRecordsComeBesideItsFileAtTheEnd)
{
    const fs::path made = newProjectWithATake();
    IPtr<PArrangement> first(active());
    const fs::path chosen = temp_.native("Chosen");
    fs::create_directories(chosen);
    ASSERT_NO_FATAL_FAILURE(startRecording());
    ASSERT_EQ(runWithFile("Save As", "Chosen/Song.vpr"), 1);
    ASSERT_NO_FATAL_FAILURE(stopRecording());
    ASSERT_EQ(run("New"), 1);
    ASSERT_NE(active(), first.get());
    ASSERT_NO_FATAL_FAILURE(startRecording());
    ASSERT_TRUE(application->closeDocument(*first));
    EXPECT_EQ(contentOf(made / "Audio" / "Take.wav"), "take") << "nothing moves while recording";
    ASSERT_NO_FATAL_FAILURE(stopRecording());
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(contentOf(chosen / "Audio" / "Take.wav"), "take") << "beside the file saved";
    EXPECT_FALSE(fs::exists(made)) << "the folder made for the project, left empty";
}

} // namespace
} // namespace vorn
