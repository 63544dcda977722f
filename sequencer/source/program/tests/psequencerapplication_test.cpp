// Tests of the program's application object with its projects: File Close closes the active
// project, Revert replaces it with the saved one, saving over a file another version wrote
// asks first, and quitting asks to save every modified project.
#include "psequencerapplication.h"
#include "sessiontesting.h"
#include "startwindow.h"

#include "base/ipluginbase.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "collect/fmemorystream.h"
#include "collect/fmessenger.h"
#include "collect/fnode.h"
#include "collect/tests/testlanguage.h"
#include "collect/uilanguagetable.h"
#include "devices/paliasport.h"
#include "devices/paliasportcontroller.h"
#include "devices/pdevice.h"
#include "devices/pport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "gui/controls/uvaluebox.h"
#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditor.h"
#include "graphed/grecentdocuments.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uloadreport.h"
#include "gui/app/utooltiphandler.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/graphics/ubitmap.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/osdisplay.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/uaboutdialog.h"
#include "gui/skin/fskinmanager.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/ulabel.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "midi/pcapturebuffer.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "storage/applicationfolders.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpresetpool.h"
#include "storage/friffarchive.h"
#include "storage/tests/scriptedservice.h"
#include "transport/irecord.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesstimer.h"

#include "filesizelimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// For its scope, a death test's child is a new start of the test program rather than a fork of
// this one, which is unsafe once threads run; the style before comes back however the test ends.
class ThreadsafeDeathTests
{
public:
    ThreadsafeDeathTests() : style_(GTEST_FLAG_GET(death_test_style))
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    ~ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, style_); }
    ThreadsafeDeathTests(const ThreadsafeDeathTests&) = delete;
    ThreadsafeDeathTests& operator=(const ThreadsafeDeathTests&) = delete;

private:
    const std::string style_;
};

// A studio device that notes, when it stores its settings, stops and goes, whether the global
// transport is there.
class OrderProbe : public PDevice
{
public:
    explicit OrderProbe(std::vector<std::string>& log) : PDevice("Order Probe", "Order Probe"), log_(log) {}
    void storeSettings() override { note("stored"); }
    bool deactivate() override
    {
        note("stopped");
        return true;
    }

protected:
    ~OrderProbe() override { note("released"); }

private:
    void note(const char* what)
    {
        log_.push_back(std::string(what) + (TGTransport::instance() ? " with the transport" : " without a transport"));
    }
    std::vector<std::string>& log_;
};

class ProgramProjects : public DialogTest
{
protected:
    ~ProgramProjects() override { EXPECT_FALSE(display().exhausted) << "a question went unanswered"; }

    int32_t run(const char* name) { return run("File", name); }
    int32_t run(const char* category, const char* name)
    {
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction(category, name));
        FMessage message("Interpret");
        message.setObject("Action", request, false);
        return int32_t(application->notify(&message));
    }
    // Whether the File command is offered: 1 when it is, -1 when it is unavailable.
    int32_t query(const char* name)
    {
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("File", name));
        FMessage message("CanInterpret");
        message.setObject("Action", request, false);
        return int32_t(application->notify(&message));
    }
    // Closes every open project, each as the active one.
    void closeAll()
    {
        for (int32_t open = MProject::getInstance()->countRoots(); open > 0; --open) {
            if (MRoot* root = MProject::getInstance()->getRoot(0))
                MProject::getInstance()->setActiveRoot(root);
            EXPECT_EQ(run("Close"), 1);
        }
        EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    }
    // What the File command answers asked and carried out while the project becomes the active
    // one, and what it said then.
    struct DuringChange
    {
        int32_t offered = 0;
        int32_t carriedOut = 0;
        std::string said;
    };
    DuringChange runWhileActivating(PArrangement& project, const char* name);
    IPtr<FNPath> pathOf(const std::string& name)
    {
        return IPtr<FNPath>::adopt(new FNPath(ConstString(temp_.native(name).c_str()), kFile));
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(temp_.native(name)); }
    // A new project, the active one; the application holds it.
    PArrangement* newProject()
    {
        IPtr<GDocument> document = IPtr<GDocument>::adopt(application->newDocument(nullptr));
        EXPECT_TRUE(document && document->isTypeOf("PArrangement"));
        return static_cast<PArrangement*>(document.get());
    }
    // The modified project written to the file of the name as a copy, which gives it no file,
    // then closed without saving it. Call through ASSERT_NO_FATAL_FAILURE.
    void writeCopyAndClose(PArrangement& project, const std::string& name)
    {
        project.setModified();
        ASSERT_TRUE(application->saveDocument(&project, pathOf(name)));
        answer('D', U'd');
        EXPECT_EQ(run("Close"), 1);
        EXPECT_TRUE(asked) << "the project keeps no file of its own";
    }
    // The global transport, started and playing. Call through ASSERT_NO_FATAL_FAILURE.
    static void startTransport(TGTransport*& transport)
    {
        transport = TGTransport::instance();
        ASSERT_NE(transport, nullptr);
        ASSERT_TRUE(transport->start());
        ASSERT_TRUE(transport->waitForCommands());
        ASSERT_TRUE(transport->isPlaying());
    }
    // A new project, the active one, with a file of the name it was not saved to yet, modified.
    PArrangement* modifiedProject(const std::string& name)
    {
        PArrangement* project = newProject();
        project->setPath(pathOf(name));
        project->setModified();
        return project;
    }
    // The two projects are the open ones, the first active: File Close closes it, and then the
    // second.
    void expectBothOpenAndClose(PArrangement* first, PArrangement* second)
    {
        EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
        EXPECT_EQ(application->getDocuments().size(), 2u);
        EXPECT_EQ(application->getActiveDocument(), first);
        EXPECT_EQ(run("Close"), 1);
        EXPECT_EQ(application->getActiveDocument(), second);
        EXPECT_EQ(run("Close"), 1);
        EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    }
    // A new project, the active one, with the author, saved to the file of that name.
    PArrangement* savedProject(const std::string& name, const char* author)
    {
        PArrangement* project = newProject();
        project->setPath(pathOf(name));
        project->setAuthor(ConstString(author));
        project->setModified();
        EXPECT_TRUE(application->saveDocument(project, nullptr));
        return project;
    }
    // The default skin pack copied beside the program, where the skin manager finds it.
    static bool loadProgramSkin(UIWizard& wizard)
    {
        const std::string pack =
            (std::filesystem::path(VORN_PROGRAM_PATH).parent_path() / "Skins" / "skin" / "skin.xml").string();
        return wizard.loadSkin(FNPath(String().assignUtf8(pack.c_str()), kFile));
    }
    // A window of no project in front, as the start window is, opened.
    static void openStartWindow(IPtr<desktoptest::TestWindow>& start)
    {
        start = IPtr<desktoptest::TestWindow>::adopt(new desktoptest::TestWindow(URect(0, 0, 100, 80), 0));
        ASSERT_TRUE(start->open());
    }
    void answer(uint8_t virtualKey, char32_t character = 0)
    {
        then([this, virtualKey, character] {
            asked = dialogtest::ScriptedDisplay::frontModal() != nullptr;
            display().typeKey(virtualKey, character);
        });
    }

    // The step's answer, with the disk full after 200 bytes of a file while it runs: a file-size
    // limit stands in for it. For a process of its own.
    template <class Step>
    static auto withFullDisk(Step step)
    {
        const testing::FileSizeLimit fullDisk(200);
        return step();
    }

    IPtr<PSequencerApplication> application =
        IPtr<PSequencerApplication>::adopt(new PSequencerApplication(temp_.native("start.png")));
    bool asked = false;
};

TEST_F(ProgramProjects, FileCloseClosesTheActiveProjectAndReleasesIt)
{
    IPtr<desktoptest::TestWindow> start;
    ASSERT_NO_FATAL_FAILURE(openStartWindow(start));
    IPtr<PArrangement> project(newProject());
    ASSERT_EQ(MProject::getInstance()->countRoots(), 1);
    ASSERT_EQ(application->getActiveDocument(), project.get());
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0) << "the project left the list";
    EXPECT_EQ(application->getActiveDocument(), nullptr);
    EXPECT_EQ(project->getRefCount(), 1) << "only the test holds it";
    EXPECT_TRUE(start->isOpen());
}

TEST_F(ProgramProjects, ClosingTheActiveProjectMakesTheOneActiveBeforeItTheActiveOne)
{
    // The start window in front, as in the program: the File commands reach only the active
    // project, which no window of its own could bring forward.
    IPtr<desktoptest::TestWindow> start;
    ASSERT_NO_FATAL_FAILURE(openStartWindow(start));
    IPtr<PArrangement> first(newProject());
    IPtr<PArrangement> second(newProject());
    IPtr<PArrangement> third(newProject());
    ASSERT_TRUE(MProject::getInstance()->setActiveRoot(second->getRoot()));
    ASSERT_EQ(application->getActiveDocument(), second.get());
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(application->getActiveDocument(), third.get()) << "the one active before the closed one";
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(application->getActiveDocument(), first.get());
    first->setPath(pathOf("Left.vpr"));
    first->setModified();
    EXPECT_EQ(run("Save"), 1) << "the project left open can still be saved";
    EXPECT_TRUE(exists("Left.vpr"));
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(application->getActiveDocument(), nullptr);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    EXPECT_TRUE(start->isOpen());
}

// A recorder of the transport that counts the takes it was told to end.
struct TakeCounter : IRecord
{
    void startRecord() override {}
    void stopRecord() override { ++stopped; }
    int32_t stopped = 0;
};

// A project closed while the transport plays or records stops it first: the project active next
// does not go on playing in its place, nor does the take go on.
TEST_F(ProgramProjects, ClosingTheActiveProjectWhileItRecordsStopsTheTransport)
{
    IPtr<desktoptest::TestWindow> start;
    ASSERT_NO_FATAL_FAILURE(openStartWindow(start));
    IPtr<PArrangement> first(newProject());
    IPtr<PArrangement> second(newProject());
    TGTransport* transport = nullptr;
    ASSERT_NO_FATAL_FAILURE(startTransport(transport));
    TakeCounter takes;
    ASSERT_TRUE(transport->addRecord(&takes));
    ASSERT_TRUE(transport->startRecording());
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(application->getActiveDocument(), first.get());
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_FALSE(transport->isPlaying()) << "the project left open does not play";
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 1) << "the take ended with its project";
    EXPECT_TRUE(transport->removeRecord(&takes));
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

// A recorder that ends its take as the audio recorder does: the transport's thread posts the
// end, and the take reaches its project, which it modifies, when the GUI thread takes the message.
class PostedTake : public CmObject, public IRecord
{
public:
    explicit PostedTake(GDocument& project) : project_(project) {}
    void startRecord() override {}
    void stopRecord() override
    {
        FMessenger::instance()->postMessage(static_cast<CmObject*>(this), new FMessage("Take Ended"));
    }
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Take Ended"))
            return CmObject::notify(message);
        project_.setModified();
        return 1;
    }

private:
    GDocument& project_;
};

// The take a close ends is in the project before it is asked to save: the question comes up for
// the take alone, and Cancel keeps the project open with it.
TEST_F(ProgramProjects, ATakeEndedByTheCloseIsInTheProjectWhenItIsAskedToSave)
{
    IPtr<PArrangement> project(newProject());
    project->setPath(pathOf("Take.vpr"));
    ASSERT_FALSE(project->isModified());
    TGTransport* transport = TGTransport::instance();
    ASSERT_NE(transport, nullptr);
    auto take = IPtr<PostedTake>::adopt(new PostedTake(*project));
    ASSERT_TRUE(transport->addRecord(take.get()));
    ASSERT_TRUE(transport->start());
    ASSERT_TRUE(transport->waitForCommands());
    ASSERT_TRUE(transport->startRecording());
    answer(key::kEscape);
    EXPECT_EQ(run("Close"), -1) << "cancelled";
    EXPECT_TRUE(asked) << "the take made the project one to save";
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "the project stays open with its take";
    EXPECT_FALSE(transport->isRecording());
    EXPECT_TRUE(transport->removeRecord(take.get()));
    answer('D', U'd');
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

// Under the record lock the transport takes no stop: a project that records then stays open, so
// that the take does not go on into a closed project's files, and that is said. Once the lock is
// off it closes and the transport stops.
TEST_F(ProgramProjects, AProjectRecordingUnderTheRecordLockStaysOpenAndThatIsSaid)
{
    IPtr<PArrangement> project(newProject());
    TGTransport* transport = TGTransport::instance();
    ASSERT_NE(transport, nullptr);
    TakeCounter takes;
    ASSERT_TRUE(transport->addRecord(&takes));
    ASSERT_TRUE(transport->start());
    ASSERT_TRUE(transport->waitForCommands());
    ASSERT_TRUE(transport->startRecording());
    transport->setRecordLock(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("Close"), -1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The project could not be closed while the record lock holds its recording."),
              std::string::npos)
        << said;
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1);
    EXPECT_EQ(application->getActiveDocument(), project.get());
    EXPECT_TRUE(transport->isRecording()) << "the locked take goes on";
    EXPECT_EQ(takes.stopped, 0);
    transport->setRecordLock(false);
    EXPECT_EQ(run("Close"), 1);
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_FALSE(transport->isPlaying());
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_TRUE(transport->removeRecord(&takes));
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

// With the transport device, closing asks whether to stop the locked recording: Cancel keeps the
// project open and recording, Stop ends the take and closes it.
TEST_F(ProgramProjects, ClosingTheActiveProjectWhileItsRecordingIsLockedAsksWhetherToStopIt)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->activate());
    IPtr<PArrangement> project(newProject());
    TGTransport* transport = TGTransport::instance();
    TakeCounter takes;
    ASSERT_TRUE(transport->addRecord(&takes));
    device->setRecord(true);
    ASSERT_TRUE(transport->waitForCommands());
    ASSERT_TRUE(transport->isRecording());
    GCommand* lock = GCommandManager::instance()->findCommand("Transport", "Lock Record");
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(lock->execute(), 1);
    ASSERT_TRUE(transport->isRecordLocked());
    answer('C', U'c');
    EXPECT_EQ(run("Close"), -1) << "Cancel keeps the project";
    EXPECT_TRUE(asked) << "the user was asked";
    EXPECT_EQ(application->getActiveDocument(), project.get());
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_TRUE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 0);
    asked = false;
    answer('S', U's');
    EXPECT_EQ(run("Close"), 1) << "Stop lets the project close";
    EXPECT_TRUE(asked);
    EXPECT_EQ(application->getActiveDocument(), nullptr);
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_TRUE(transport->removeRecord(&takes));
    TransportDevice::shutDown();
}

TEST_F(ProgramProjects, OpeningTheFileOfAnOpenProjectMakesThatProjectTheActiveOne)
{
    IPtr<PArrangement> saved(newProject());
    saved->setPath(pathOf("Open Already.vpr"));
    saved->setModified();
    ASSERT_TRUE(application->saveDocument(saved, nullptr));
    saved->setAuthor(ConstString("Unsaved edit"));
    saved->setModified();
    IPtr<PArrangement> other(newProject());
    ASSERT_EQ(application->getActiveDocument(), other.get());
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Open Already.vpr"), false));
    EXPECT_EQ(opened.get(), saved.get()) << "the open project, not a second copy of its file";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
    EXPECT_EQ(application->getActiveDocument(), saved.get());
    EXPECT_TRUE(saved->isModified()) << "its unsaved edit is kept";
}

TEST_F(ProgramProjects, TheFileOfAnOpenProjectNamedAnotherWayIsThatProjectNotASecondCopy)
{
    // Two copies of one file would each save over the other's edits.
    IPtr<PArrangement> saved(newProject());
    saved->setPath(pathOf("Same.vpr"));
    saved->setModified();
    ASSERT_TRUE(application->saveDocument(saved, nullptr));
    temp_.makeFolder("Sub");
    std::filesystem::create_symlink(temp_.native("Same.vpr"), temp_.native("Link.vpr"));
    for (const char* spelling : {"./Same.vpr", "Sub/../Same.vpr", "Link.vpr"}) {
        SCOPED_TRACE(spelling);
        IPtr<PArrangement> other(newProject());
        String path;
        path.assignUtf8(temp_.native(spelling).c_str());
        EXPECT_TRUE(application->openDocument(path.text16(), 0));
        EXPECT_EQ(MProject::getInstance()->countRoots(), 2) << "no second copy of the file";
        EXPECT_EQ(application->getActiveDocument(), saved.get());
        EXPECT_EQ(run("Close"), 1);
        ASSERT_TRUE(MProject::getInstance()->setActiveRoot(other->getRoot()));
        EXPECT_EQ(run("Close"), 1);
        ASSERT_EQ(MProject::getInstance()->countRoots(), 0);
        IPtr<GDocument> again = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Same.vpr"), false));
        ASSERT_TRUE(again);
        saved = IPtr<PArrangement>(static_cast<PArrangement*>(again.get()));
    }
}

TEST_F(ProgramProjects, AProjectIsNotSavedOverTheFileOfAnotherOpenProject)
{
    // Two projects on one file would each save over the other's edits.
    IPtr<PArrangement> saved(savedProject("Taken.vpr", "First"));
    ASSERT_TRUE(exists("Taken.vpr"));
    const std::string before = temp_.read("Taken.vpr");
    std::filesystem::create_symlink(temp_.native("Taken.vpr"), temp_.native("Other Name.vpr"));
    IPtr<PArrangement> other(newProject());
    other->setAuthor(ConstString("Second"));
    other->setModified();
    for (const char* spelling : {"Taken.vpr", "./Taken.vpr", "Other Name.vpr"}) {
        SCOPED_TRACE(spelling);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(application->saveDocument(other, pathOf(spelling)));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("The file belongs to another open project."), std::string::npos) << said;
        EXPECT_TRUE(temp_.read("Taken.vpr") == before) << "the open project's file is as it saved it";
        EXPECT_TRUE(other->isModified());
        EXPECT_EQ(other->getPath(), nullptr);
    }
    // Given the file as its own first, as Save As does: refused as well, whether the project
    // was opened after the file's project or before it.
    IPtr<PArrangement> later(newProject());
    for (PArrangement* asked : {later.get(), saved.get()}) {
        SCOPED_TRACE(asked == later.get() ? "opened after" : "opened before");
        PArrangement* owner = asked == later.get() ? saved.get() : later.get();
        FPath* kept = asked->getPath();
        IPtr<FPath> own(kept);
        if (owner == later.get()) {
            later->setPath(pathOf("Later.vpr"));
            later->setModified();
            ASSERT_TRUE(application->saveDocument(later, nullptr));
        }
        const std::string held = temp_.read(owner == saved.get() ? "Taken.vpr" : "Later.vpr");
        asked->setPath(owner->getPath());
        asked->setModified();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(application->saveDocument(asked, nullptr));
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(temp_.read(owner == saved.get() ? "Taken.vpr" : "Later.vpr") == held);
        asked->setPath(own);
    }
    // Its own file the project saves onto, under any name.
    saved->setModified();
    EXPECT_TRUE(application->saveDocument(saved, pathOf("./Taken.vpr")));
    EXPECT_TRUE(application->saveDocument(other, pathOf("Free.vpr")));
    EXPECT_TRUE(exists("Free.vpr"));
}

TEST_F(ProgramProjects, AnotherFileWhoseNameDiffersOnlyInCaseIsReadNotTakenForTheOpenProject)
{
    // The file system tells "Song.vpr" from "song.vpr", also when the open project's own file
    // is gone: the other file is a project of its own.
    for (const bool ownFileGone : {false, true}) {
        SCOPED_TRACE(ownFileGone ? "own file gone" : "own file there");
        IPtr<PArrangement> saved(newProject());
        saved->setPath(pathOf("Song.vpr"));
        saved->setModified();
        ASSERT_TRUE(application->saveDocument(saved, nullptr));
        std::filesystem::copy_file(temp_.native("Song.vpr"), temp_.native("song.vpr"));
        if (ownFileGone)
            std::filesystem::remove(temp_.native("Song.vpr"));
        IPtr<GDocument> other = IPtr<GDocument>::adopt(application->loadDocument(pathOf("song.vpr"), false));
        ASSERT_TRUE(other);
        EXPECT_NE(other.get(), saved.get()) << "a second file, not the open project";
        EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
        EXPECT_EQ(application->getActiveDocument(), other.get());
        EXPECT_EQ(run("Close"), 1);
        ASSERT_TRUE(MProject::getInstance()->setActiveRoot(saved->getRoot()));
        EXPECT_EQ(run("Close"), 1);
        ASSERT_EQ(MProject::getInstance()->countRoots(), 0);
        std::filesystem::remove(temp_.native("song.vpr"));
        std::filesystem::remove(temp_.native("Song.vpr"));
    }
}

TEST_F(ProgramProjects, AFileChosenInTheOpenDialogThatCannotBeOpenedIsReportedWithTheReason)
{
    // A link whose file is gone: the dialog takes the name, the file cannot be opened.
    std::filesystem::create_symlink(temp_.native("gone/Song.vpr"), temp_.native("Gone.vpr"));
    IPtr<PArrangement> open(newProject());
    then([&] { display().typeText(temp_.native("Gone.vpr")); });
    then([&] { display().typeKey(key::kReturn); });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("Open"), -1) << "the command failed";
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(display().steps.empty()) << "the dialog took the name";
    EXPECT_NE(said.find("The project file could not be opened.\nThe file/folder could not be found at this location.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(application->getActiveDocument(), open.get()) << "the open project stays the active one";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1);

    // A cancelled dialog is no failure: nothing is said.
    then([&] { display().typeKey(key::kEscape); });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("Open"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
        paths->removeKey("Project");
}

// A component's request to open a file goes the way of a file handed to the program: a file
// that is no project file is said to be one, not dropped without a word.
TEST_F(ProgramProjects, AFileAComponentAsksToOpenThatIsNoProjectFileIsReported)
{
    std::ofstream(temp_.native("Notes.txt")) << "some notes";
    FMessage service("ServiceAction");
    service.setString("Command", u"OpenFile");
    service.setObject("Path", new FNPath(ConstString(temp_.native("Notes.txt").c_str()), kFile), true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(application->notify(&service), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The file is not a project file: only files whose name ends in \".vpr\" are opened."),
              std::string::npos)
        << said;
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

TEST_F(ProgramProjects, UndoAfterAnEditorWindowWasActivatedStillUndoesTheProjectsEdit)
{
    PArrangement* project = newProject();
    GActionProcessor* history = project->getRoot()->getActionProcessor();
    ASSERT_EQ(application->getCurrentProcessor(), history);
    actiontest::Document cells{};
    IPtr<GAction> edit = IPtr<GAction>::adopt(actiontest::newCellAction(cells, 0, 7));
    ASSERT_TRUE(history->performAction(edit, u"Set"));

    // An editor of the project without a history of its own comes to the front.
    auto controller = IPtr<GEditController>::adopt(new GEditController());
    auto editor = IPtr<UWindow>::adopt(new UWindow(URect(40, 40, 240, 200), ConstString("Editor")));
    editor->setController(static_cast<CmObject*>(controller.get()));
    ASSERT_TRUE(editor->open());
    ASSERT_TRUE(editor->isActive());
    EXPECT_EQ(application->getCurrentProcessor(), history);
    EXPECT_EQ(run("Edit", "Undo"), 1);
    EXPECT_EQ(cells[0], 0) << "the project's edit was undone";

    editor->close();
    EXPECT_EQ(application->getCurrentProcessor(), history) << "and after the editor went";
    EXPECT_EQ(run("Edit", "Redo"), 1);
    EXPECT_EQ(cells[0], 7);
    answer('D', U'd');
    EXPECT_EQ(run("File", "Close"), 1) << "closed without saving its edit";
    EXPECT_EQ(application->getCurrentProcessor(), application->getGlobalProcessor())
        << "a closed project's history is neither current nor the default";
    EXPECT_EQ(application->getDefaultProcessor(), application->getGlobalProcessor());
}

// The File menu lists the projects opened or saved last in a submenu of its own, set off by
// separators just above Quit; choosing an entry opens that project.
TEST_F(ProgramProjects, TheFileMenuListsTheRecentProjectsAboveQuitAndOpensOneChosen)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    ASSERT_NE(bar, nullptr);
    UMenu* file = application->getFileMenu();
    ASSERT_NE(file, nullptr);
    UMenuItem* quit = file->findItemByTag(UApplication::kQuitItem);
    ASSERT_NE(quit, nullptr);
    const int32_t at = file->indexOfItem(quit);
    ASSERT_GE(at, 3);
    UMenuItem* recent = file->getItem(at - 2);
    EXPECT_EQ(std::string(String(recent->getTitle()).text8()), "Recent Projects");
    EXPECT_TRUE(file->getItem(at - 3)->isSeparator());
    EXPECT_TRUE(file->getItem(at - 1)->isSeparator());
    auto* submenu = dynamic_cast<UMenu*>(recent);
    ASSERT_NE(submenu, nullptr);

    IPtr<PArrangement> saved(newProject());
    saved->setPath(pathOf("Recent Song.vpr"));
    saved->setModified();
    ASSERT_TRUE(application->saveDocument(saved, nullptr));
    ASSERT_GE(submenu->countItems(), 1);
    EXPECT_NE(std::string(String(submenu->getItem(0)->getTitle()).text8()).find("Recent Song.vpr"), std::string::npos);
    EXPECT_EQ(run("Close"), 1);
    ASSERT_EQ(MProject::getInstance()->countRoots(), 0);
    EXPECT_TRUE(submenu->getItem(0)->select());
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "the chosen project is open again";
    EXPECT_EQ(run("Close"), 1);
}

TEST_F(ProgramProjects, ARecentProjectWhoseFileWentIsNamedAsTheSystemWritesItsPath)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    UMenu* file = bar ? application->getFileMenu() : nullptr;
    ASSERT_NE(file, nullptr);
    UMenu* submenu = nullptr;
    for (int32_t i = 0; i < file->countItems() && !submenu; ++i)
        if (std::string(String(file->getItem(i)->getTitle()).text8()) == "Recent Projects")
            submenu = dynamic_cast<UMenu*>(file->getItem(i));
    ASSERT_NE(submenu, nullptr);
    const std::string gone = temp_.native("Gone Song.vpr");
    ASSERT_EQ(gone.front(), '/');
    application->addRecentDocument(pathOf("Gone Song.vpr"));
    // The list is the process's: earlier tests' entries stay in it, more than the menu shows
    // when tests run again in the same process, and one of them fills the place that Remove
    // frees. What Remove does shows in the list and in the titles the menu shows.
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    const int32_t listed = recent.count();
    ASSERT_GE(submenu->countItems(), 1);
    EXPECT_EQ(std::string(String(submenu->getItem(0)->getTitle()).text8()), "1 " + gone) << "the newest comes first";

    std::string question;
    then([&] { question = dialogtest::answerAlert(display()); });
    EXPECT_TRUE(submenu->getItem(0)->select());
    EXPECT_NE(question.find("\"" + gone + "\""), std::string::npos) << question;
    EXPECT_EQ(recent.count(), listed - 1) << "Remove dropped the entry";
    EXPECT_FALSE(recent.contains(pathOf("Gone Song.vpr")));
    for (int32_t i = 0; i < submenu->countItems(); ++i)
        EXPECT_EQ(std::string(String(submenu->getItem(i)->getTitle()).text8()).find(gone), std::string::npos)
            << "the menu still shows the entry at " << i;
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0) << "nothing was opened";
}

TEST_F(ProgramProjects, TheEditMenuOpensTheEditHistoryOfTheActiveProjectBelowRedo)
{
    // The window is built from the program's skin, as at run time.
    UIWizard* wizard = UIWizard::getGlobal();
    IPtr<UIDescription> previous(wizard->getDescription());
    const std::filesystem::path skins = std::filesystem::path(VORN_PROGRAM_PATH).parent_path() / "Skins";
    const std::string pack = (skins / "skin" / "skin.xml").string();
    ASSERT_TRUE(wizard->loadSkin(FNPath(String().assignUtf8(pack.c_str()), kFile)));
    PArrangement* project = newProject();
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    ASSERT_NE(bar, nullptr);
    UMenu* edit = application->getEditMenu();
    ASSERT_NE(edit, nullptr);
    UMenuItem* redo = edit->findItemByTag(UApplication::kRedoItem);
    ASSERT_NE(redo, nullptr);
    UMenuItem* history = edit->getItem(edit->indexOfItem(redo) + 1);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(std::string(String(history->getTitle()).text8()), "History...");
    const auto editHistory = []() -> UWindow* {
        for (UWindow* open : UDesktop::instance()->getWindows())
            if (String(open->getTitle()).compare(ConstString("Edit History")) == 0)
                return open;
        return nullptr;
    };
    EXPECT_EQ(editHistory(), nullptr);
    EXPECT_TRUE(history->select());
    UWindow* window = editHistory();
    ASSERT_NE(window, nullptr) << "the item opens the window";
    IPtr<UWindow> held(window);
    const size_t windows = UDesktop::instance()->getWindows().size();
    ASSERT_TRUE(openEditHistory(project->getRoot()->getActionProcessor(), nullptr));
    EXPECT_EQ(UDesktop::instance()->getWindows().size(), windows) << "the window of the project's history was open";
    window->close();
    // The closed window is let go in the idle pass after its close, while this test's display
    // lives.
    controller_->idle(false);
    EXPECT_EQ(run("Close"), 1);
    wizard->setDescription(previous.get());
}

// The count of references to the object, the caller's among them.
uint32_t referencesOf(FUnknown* object)
{
    object->addRef();
    return object->release();
}

TEST_F(ProgramProjects, ClosingAProjectClosesItsEditHistoryAndLetsTheHistoryGo)
{
    UIWizard* wizard = UIWizard::getGlobal();
    IPtr<UIDescription> previous(wizard->getDescription());
    const std::filesystem::path skins = std::filesystem::path(VORN_PROGRAM_PATH).parent_path() / "Skins";
    const std::string pack = (skins / "skin" / "skin.xml").string();
    ASSERT_TRUE(wizard->loadSkin(FNPath(String().assignUtf8(pack.c_str()), kFile)));
    const size_t windows = UDesktop::instance()->getWindows().size();
    for (int round = 0; round < 3; ++round) {
        PArrangement* project = newProject();
        IPtr<GActionProcessor> history(project->getRoot()->getActionProcessor());
        ASSERT_TRUE(openEditHistory(history, nullptr));
        ASSERT_NE(UDesktop::instance()->findWindowByModel("UWindow", history), nullptr);
        EXPECT_EQ(run("Close"), 1);
        controller_->idle(false);
        EXPECT_EQ(UDesktop::instance()->findWindowByModel("UWindow", history), nullptr) << "round " << round;
        EXPECT_EQ(UDesktop::instance()->getWindows().size(), windows) << "round " << round;
        EXPECT_EQ(referencesOf(history.get()), 1u) << "only the test holds the history, round " << round;
    }
    wizard->setDescription(previous.get());
}

TEST_F(ProgramProjects, DeviceRequestsGoToTheActiveProject)
{
    FMessage noProject("GetFreezeParams");
    EXPECT_EQ(application->notify(&noProject), -1);
    FMessage noAutomation("CreateAutomation");
    EXPECT_EQ(application->notify(&noAutomation), -1);

    IPtr<PArrangement> project(newProject());
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(ConstString(temp_.native("song").c_str()), kFolder));
    project->getRoot()->setWorkingDirectory(folder.get());
    FMessage freeze("GetFreezeParams");
    EXPECT_EQ(application->notify(&freeze), 1);
    EXPECT_EQ(freeze.getObject("Path"), folder.get());
    EXPECT_EQ(freeze.getFloat("MaxEnd"), project->getRoot()->getLength());
    EXPECT_EQ(run("Close"), 1);
}

TEST_F(ProgramProjects, FileCloseOfAModifiedProjectAsksToSaveIt)
{
    PArrangement* project = newProject();
    project->setPath(pathOf("Asked.vpr"));
    project->setModified();
    answer(key::kEscape);
    EXPECT_EQ(run("Close"), -1) << "cancelled";
    EXPECT_TRUE(asked);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "the project stays open";
    answer(key::kReturn);
    EXPECT_EQ(run("Close"), 1) << "saved and closed";
    EXPECT_TRUE(exists("Asked.vpr"));
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

TEST_F(ProgramProjects, QuitAsksToSaveEveryModifiedProjectAndCancelKeepsThemOpen)
{
    PArrangement* first = modifiedProject("First.vpr");
    PArrangement* second = modifiedProject("Second.vpr");
    // The request the start window's close box posts.
    FMessage quit("Quit");
    answer('D', U'd');
    answer(key::kEscape);
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_TRUE(display().steps.empty()) << "both projects were asked";
    EXPECT_FALSE(controller_->isQuitting()) << "Cancel on the second keeps the program running";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2) << "both projects stay open";
    EXPECT_TRUE(first->isModified());
    EXPECT_TRUE(second->isModified());

    answer(key::kReturn);
    answer('D', U'd');
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_TRUE(display().steps.empty());
    EXPECT_TRUE(controller_->isQuitting());
    EXPECT_TRUE(exists("First.vpr")) << "Save saved the first";
    EXPECT_FALSE(exists("Second.vpr")) << "Don't Save left the second unsaved";
}

// Only the project that plays stops playing when it closes: closing another one leaves the
// playback going in the active project.
TEST_F(ProgramProjects, ClosingAProjectThatIsNotTheActiveOneLeavesTheActiveOnePlaying)
{
    IPtr<PArrangement> other(newProject());
    IPtr<PArrangement> playing(newProject());
    TGTransport* transport = nullptr;
    ASSERT_NO_FATAL_FAILURE(startTransport(transport));
    EXPECT_TRUE(application->closeDocument(*other));
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1);
    EXPECT_EQ(application->getActiveDocument(), playing.get());
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_TRUE(transport->isPlaying()) << "the active project plays on";
    EXPECT_EQ(run("Close"), 1);
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_FALSE(transport->isPlaying()) << "the project that played closed";
}

// Quit asks the projects that do not play first and the one that plays last: a Cancel before its
// question leaves it playing; its own question comes once the playback stopped, and Cancel there
// keeps both open with nothing saved.
TEST_F(ProgramProjects, QuitAsksTheProjectThatPlaysLastAndACancelBeforeItLeavesItPlaying)
{
    PArrangement* playing = modifiedProject("Playing.vpr");
    PArrangement* other = modifiedProject("Other.vpr");
    ASSERT_TRUE(MProject::getInstance()->setActiveRoot(playing->getRoot()));
    TGTransport* transport = nullptr;
    ASSERT_NO_FATAL_FAILURE(startTransport(transport));
    const std::string askOther = "Do you want to save the project \"Other.vpr\"?";
    const std::string askPlaying = "Do you want to save the project \"Playing.vpr\"?";
    std::vector<std::string> asked;
    bool playingWhenAsked = false;
    auto answerWith = [this, &asked, &playingWhenAsked, transport](uint8_t virtualKey, char32_t character) {
        then([this, &asked, &playingWhenAsked, transport, virtualKey, character] {
            playingWhenAsked = transport->isPlaying();
            asked.push_back(testing::answerAlertWith(display(), virtualKey, character));
        });
    };
    FMessage quit("Quit");

    answerWith(key::kEscape, 0);
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_EQ(asked, std::vector<std::string>{askOther}) << "Cancel at the first question ends the quit";
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_TRUE(transport->isPlaying()) << "the project that plays was not asked";
    EXPECT_FALSE(controller_->isQuitting());

    asked.clear();
    answerWith('D', U'd');
    answerWith(key::kEscape, 0);
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{askOther, askPlaying}));
    EXPECT_FALSE(playingWhenAsked) << "the playback stopped before its project was asked";
    EXPECT_FALSE(controller_->isQuitting());
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2) << "both stay open";
    EXPECT_EQ(application->getActiveDocument(), playing);
    EXPECT_TRUE(playing->isModified());
    EXPECT_TRUE(other->isModified());
    EXPECT_FALSE(exists("Playing.vpr"));
    EXPECT_FALSE(exists("Other.vpr"));

    asked.clear();
    answerWith(key::kReturn, 0);
    answerWith(key::kReturn, 0);
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{askOther, askPlaying}));
    EXPECT_TRUE(controller_->isQuitting());
    EXPECT_TRUE(exists("Playing.vpr"));
    EXPECT_TRUE(exists("Other.vpr"));
}

TEST_F(ProgramProjects, RevertReplacesTheProjectWithTheSavedOne)
{
    IPtr<PArrangement> project(savedProject("Revert.vpr", "Saved"));
    ASSERT_TRUE(exists("Revert.vpr"));
    project->setAuthor(ConstString("Changed"));
    project->setModified();
    std::string question;
    then([this, &question] { question = dialogtest::answerAlert(display()); });
    EXPECT_EQ(run("Revert"), 1);
    EXPECT_EQ(question, "Revert to the previously saved version?");
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "one project of the file";
    EXPECT_EQ(application->getDocuments().size(), 1u);
    GDocument* active = application->getActiveDocument();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, project.get());
    ASSERT_TRUE(active->isTypeOf("PArrangement"));
    EXPECT_EQ(std::string(String(static_cast<PArrangement*>(active)->getAuthor()).text8()), "Saved");
    EXPECT_EQ(project->getRefCount(), 1) << "the old project is let go";
}

// The project read again takes the place of the one that recorded: the take ends with it rather
// than go on into the files of a project no longer open, and a take the record lock keeps keeps
// the project.
TEST_F(ProgramProjects, RevertWhileTheProjectRecordsEndsTheTakeOrKeepsTheProjectForALockedOne)
{
    IPtr<PArrangement> project(savedProject("Take.vpr", "Saved"));
    TGTransport* transport = TGTransport::instance();
    ASSERT_TRUE(transport->start());
    ASSERT_TRUE(transport->waitForCommands());
    TakeCounter takes;
    ASSERT_TRUE(transport->addRecord(&takes));
    ASSERT_TRUE(transport->startRecording());
    transport->setRecordLock(true);
    answer(key::kReturn);
    EXPECT_EQ(run("Revert"), 1);
    EXPECT_EQ(application->getActiveDocument(), project.get()) << "the locked take keeps its project";
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_TRUE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 0);
    transport->setRecordLock(false);
    asked = false;
    answer(key::kReturn);
    EXPECT_EQ(run("Revert"), 1);
    EXPECT_TRUE(asked);
    EXPECT_NE(application->getActiveDocument(), project.get()) << "the project was read again";
    ASSERT_TRUE(transport->waitForCommands());
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(takes.stopped, 1) << "the take ended with the project it recorded into";
    EXPECT_TRUE(transport->removeRecord(&takes));
}

TEST_F(ProgramProjects, AProjectIsSavedAndReopenedUnderAPathLongerThan259Characters)
{
    const std::string name = std::string(150, 'a') + "/" + std::string(150, 'b') + "/Deep.vpr";
    IPtr<FNPath> path = pathOf(name);
    ASSERT_GT(path->fullLength(), 259);
    PArrangement* project = newProject();
    project->setPath(path);
    project->setAuthor(ConstString("Deep down"));
    project->setModified();
    ASSERT_TRUE(application->saveDocument(project, nullptr));
    EXPECT_TRUE(exists(name));
    EXPECT_FALSE(project->isModified());
    IPtr<GDocument> reopened = IPtr<GDocument>::adopt(application->loadDocument(pathOf(name), true));
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->isTypeOf("PArrangement"));
    EXPECT_EQ(std::string(String(static_cast<PArrangement*>(reopened.get())->getAuthor()).text8()), "Deep down");
}

TEST_F(ProgramProjects, TheSplashSaysTheGuiResourcesAreLoadingWhileTheStartWindowIsBuilt)
{
    IPtr<UAboutDialog> splash =
        IPtr<UAboutDialog>::adopt(new UAboutDialog(true, ConstString("Vorn"), static_cast<UBitmap*>(nullptr), false));
    ASSERT_NE(splash->getStatusLabel(), nullptr);
    application->setSplashWindow(splash.get());
    IPtr<FSkinManager> skins = IPtr<FSkinManager>::adopt(new FSkinManager);
    IPtr<UIntValue> volume = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    IPtr<FController> controller = IPtr<FController>::adopt(new FController);
    IPtr<UWindow> window = IPtr<UWindow>::adopt(buildStartWindow(*application, *skins, volume.get(), *controller));
    application->setSplashWindow(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(String(splash->getStatusLabel()->getName()).text8()), "Initializing: Loading GUI Resources ...");
}

// A port of a type no other test uses, sink or source by its base.
template <class Base>
class StudioPort : public Base
{
public:
    using Base::Base;
    const char* getType() const override { return "programbus"; }
    const char* getSubType() const override { return "extern"; }
};

// A studio device kept with the project, in the place of a track: its one output is connected
// to the port its stored state names, found through the port registry as the project's ports
// are when it is read.
class PortUser : public PDevice
{
public:
    PortUser() : PDevice("Port User", "Port User") { addOutput(new StudioPort<POutput>(this, "track"), false); }
    bool store(FAttributes& attributes) const override
    {
        PPort* port = getOutput(0)->getConnection(0);
        PPortID id;
        if (port && port->getPortID(id))
            attributes.setString8("PortId", id.text().c_str(), true);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        const char* id = attributes.getString8("PortId");
        if (PPort* port = id ? PPortRegistry::instance().findAlias(id) : nullptr)
            getOutput(0)->connect(port);
        return true;
    }

protected:
    ~PortUser() override = default;
};

// The program's skin, which holds the missing-ports dialog, and a project saved while its track
// was connected to "Out 1" of a box that was unplugged after the project was closed.
class ProgramMissingPorts : public ProgramProjects
{
protected:
    ProgramMissingPorts()
    {
        skinLoaded_ = loadProgramSkin(*wizard_);
        PPortRegistry& registry = PPortRegistry::instance();
        registry.registerPort(unplugged_);
        auto* user = new PortUser();
        track = user->getOutput(0);
        if (!PStudio::instance()->addDevice(user, PDeviceNode::kStoredWithProject)) {
            user->release();
            track = nullptr;
            return;
        }
        track->connect(unplugged_);
        IPtr<PArrangement> project(newProject());
        saved_ = application->saveDocument(project, pathOf("Ports.vpr"));
        run("Close");
        unplugged_->disconnectAll();
        registry.unregisterPort(unplugged_);
    }
    ~ProgramMissingPorts() override
    {
        if (track)
            track->disconnectAll();
        if (present) {
            present->disconnectAll();
            PPortRegistry::instance().unregisterPort(present);
        }
        PStudio::instance()->releaseDevices();
        PPortRegistry::instance().clearDescriptors();
        FMessenger::instance()->deliverPostedMessages();
        wizard_->setDescription(previous_.get());
    }

    // The stand-in the opened project's track is connected to; null when it is not.
    PAliasPort* standIn() const
    {
        PPort* port = track ? track->getConnection(0) : nullptr;
        return port && port->isTypeOf("PAliasPort") ? static_cast<PAliasPort*>(port) : nullptr;
    }

    UIWizard* wizard_ = UIWizard::getGlobal();
    IPtr<UIDescription> previous_ = IPtr<UIDescription>(wizard_->getDescription());
    bool skinLoaded_ = false;
    bool saved_ = false;
    IPtr<FNode> unpluggedBox_ = IPtr<FNode>::adopt(new FNode("Unplugged Box", nullptr));
    IPtr<PPort> unplugged_ = IPtr<PPort>::adopt(new StudioPort<PMultiInput>(unpluggedBox_.get(), "Out 1"));
    // The track's port; the device holds it.
    PPort* track = nullptr;
    IPtr<FNode> presentBox = IPtr<FNode>::adopt(new FNode("Present Box", nullptr));
    IPtr<PPort> present = IPtr<PPort>::adopt(new StudioPort<PMultiInput>(presentBox.get(), "Out 1"));
};

TEST_F(ProgramMissingPorts, AnOpenedProjectAsksForTheMissingPortsItsTracksStillUse)
{
    ASSERT_TRUE(skinLoaded_) << wizard_->getValidationMessage().text8();
    ASSERT_TRUE(saved_);
    ASSERT_EQ(track->countConnections(), 0) << "the box was unplugged";
    display().screen = true;
    std::vector<std::string> rows;
    then([&] {
        UWindow* window = dialogtest::ScriptedDisplay::frontModal();
        CmObject* controller = window ? toCmObject(window->getController()) : nullptr;
        CmArray viewers;
        if (window)
            window->collectSubViewsOfType("GTreeViewerBase", viewers, true);
        GTreeInformer* informer = viewers.count() == 1 ? static_cast<GTreeViewerBase*>(viewers.at(0))->getInformer() : nullptr;
        if (informer && controller && controller->isTypeOf("PAliasPortController")) {
            auto* dialog = static_cast<PAliasPortController*>(controller);
            // Each missing port's row, then the rows of the ports that use it.
            for (int32_t i = 0; i < dialog->countMappings(); ++i) {
                rows.push_back(String(informer->getTitle(dialog->getMapping(i))).text8());
                std::vector<CmObject*> users;
                int32_t options = 0;
                informer->getChildren(dialog->getMapping(i), users, options);
                for (CmObject* user : users)
                    rows.push_back("  " + std::string(String(informer->getTitle(user)).text8()));
            }
        }
        display().typeKey(key::kEscape);
    });
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Ports.vpr"), false));
    display().screen = false;
    EXPECT_TRUE(opened);
    EXPECT_EQ(rows, (std::vector<std::string>{"Missing: Out 1", "  Port User"}));
    EXPECT_NE(standIn(), nullptr) << "cancelled: the track still names the missing port";
    EXPECT_EQ(run("Close"), 1);
}

// Without a display nobody could answer the dialog, which would wait for ever: the missing port
// goes to the present port that matches its description, as when the audio driver resolves its
// ports.
TEST_F(ProgramMissingPorts, AProjectOpenedWithoutADisplayGivesItsMissingPortsToMatchingPortsWithoutAsking)
{
    ASSERT_TRUE(skinLoaded_) << wizard_->getValidationMessage().text8();
    ASSERT_TRUE(saved_);
    ASSERT_EQ(track->countConnections(), 0) << "the box was unplugged";
    ASSERT_TRUE(PPortRegistry::instance().registerPort(present));
    ASSERT_TRUE(OsDisplay::instance().isHeadless());
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Ports.vpr"), false));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(display().exhausted) << "a dialog waited for an answer";
    EXPECT_TRUE(track->isConnectedTo(present));
    EXPECT_EQ(standIn(), nullptr);
    EXPECT_EQ(run("Close"), 1);
}

TEST_F(ProgramProjects, AFailedSaveSaysWhyAndKeepsTheProjectModified)
{
    std::string tooDeep;
    while (temp_.native(tooDeep).size() <= size_t(FNPath::kMaxNativeLength))
        tooDeep += std::string(200, 'n') + "/";
    temp_.makeFolder("Taken.vpr");
    temp_.write("plain.txt", "a file, not a folder");
    const std::pair<std::string, std::string> cases[] = {
        {tooDeep + "Long.vpr", "This name is too long."},
        {"Taken.vpr", "An unexpected error occurred. The system's description is: " + std::string(std::strerror(EISDIR))},
        {"plain.txt/Inside.vpr", "The file/folder could not be found at this location."},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(reason);
        PArrangement* project = newProject();
        project->setPath(pathOf(name));
        project->setModified();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(application->saveDocument(project, nullptr));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("The project could not be saved.\n" + reason + "\n"), std::string::npos) << said;
        EXPECT_TRUE(project->isModified());
        answer('D', U'd');
        EXPECT_EQ(run("Close"), 1);
    }
    EXPECT_EQ(temp_.read("plain.txt"), "a file, not a folder");
}

// A disk that fills while the project is written: the save fails after the project's own part
// went into the file, and the project stays modified. A file-size limit stands in for the full
// disk, in a process of its own.
TEST_F(ProgramProjects, ASaveThatFailsWhileWritingKeepsTheProjectModified)
{
    const ThreadsafeDeathTests threadsafe;
    auto saveUnderTheLimit = [this] {
        PArrangement* project = newProject();
        project->setPath(pathOf("Full.vpr"));
        project->setModified();
        const bool saved = withFullDisk([this, project] { return application->saveDocument(project, nullptr); });
        int code = 0;
        if (saved)
            code = 1;
        else if (!project->isModified())
            code = 2;
        else if (exists("Full.vpr"))
            code = 3;
        // No destructor runs at this end: the run's own temporary folders go here.
        std::filesystem::remove_all(temp_.native());
        std::filesystem::remove_all(sandbox_.temp().native());
        std::_Exit(code);
    };
    EXPECT_EXIT(saveUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

// A disk that fills while a project is saved over its earlier file: the failure is said, the
// earlier file stays whole and no part-written file is left beside it.
TEST_F(ProgramProjects, ASaveThatFailsWhileWritingLeavesTheEarlierFileWholeAndSaysSo)
{
    PArrangement* project = savedProject("Kept.vpr", "First");
    const std::string earlier = temp_.read("Kept.vpr");
    ASSERT_GT(earlier.size(), 200u);
    project->setAuthor(ConstString("Second"));
    project->setModified();
    const ThreadsafeDeathTests threadsafe;
    auto saveUnderTheLimit = [this, project, &earlier] {
        const bool saved = withFullDisk([this, project] { return application->saveDocument(project, nullptr); });
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp_.native()))
            files += entry.path().filename().string().find("Kept") != std::string::npos ? 1 : 0;
        int code = 0;
        if (saved)
            code = 1;
        else if (!project->isModified())
            code = 2;
        else if (temp_.read("Kept.vpr") != earlier)
            code = 3;
        else if (files != 1)
            code = 4;
        std::filesystem::remove_all(temp_.native());
        std::filesystem::remove_all(sandbox_.temp().native());
        std::_Exit(code);
    };
    EXPECT_EXIT(saveUnderTheLimit(), ::testing::ExitedWithCode(0), "The project could not be written");
    EXPECT_EQ(temp_.read("Kept.vpr"), earlier);
}

// A new version that cannot be written leaves the project with the file it has, as a failed
// Save As does: closing, reverting and saving go on naming that file, not the one never written.
TEST_F(ProgramProjects, ASaveNewVersionThatFailsKeepsTheProjectsOwnFile)
{
    PArrangement* project = newProject();
    project->setPath(pathOf("Song.vpr"));
    project->setModified();
    ASSERT_TRUE(application->saveDocument(project, nullptr));
    project->setModified();
    const ThreadsafeDeathTests threadsafe;
    auto saveUnderTheLimit = [this, project] {
        const int32_t answer = withFullDisk([this] { return run("Save New Version"); });
        FPath* path = project->getPath();
        int code = 0;
        if (answer != -1)
            code = 1;
        else if (exists("Song-01.vpr"))
            code = 2;
        else if (!path || std::string(String(path->getName()).text8()) != "Song.vpr")
            code = 3;
        else if (!project->isModified())
            code = 4;
        std::filesystem::remove_all(temp_.native());
        std::filesystem::remove_all(sandbox_.temp().native());
        std::_Exit(code);
    };
    EXPECT_EXIT(saveUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

// The views of the tree whose frames, in the coordinates of the tree's top view, pass its right
// or bottom edge: their titles are clipped there.
void collectOverhangs(const UView& view, int32_t left, int32_t top, const URect& bounds, std::vector<std::string>& out)
{
    for (int32_t i = 0; i < view.countSubViews(); ++i) {
        const UView* child = static_cast<const UView*>(view.getSubViews().at(i));
        const URect& frame = child->getFrameRect();
        const URect placed(left + frame.left, top + frame.top, left + frame.right, top + frame.bottom);
        if (child->isVisible() && (placed.right > bounds.right || placed.bottom > bounds.bottom))
            out.push_back(std::string(String(child->getName()).text8()) + " ends at " + std::to_string(placed.right) + ","
                          + std::to_string(placed.bottom));
        collectOverhangs(*child, placed.left, placed.top, bounds, out);
    }
}

TEST_F(ProgramProjects, EveryViewOfTheDefaultSkinsTemplatesLiesInsideItsTemplate)
{
    UIWizard* wizard = UIWizard::getGlobal();
    IPtr<UIDescription> previous(wizard->getDescription());
    ASSERT_TRUE(loadProgramSkin(*wizard)) << wizard->getValidationMessage().text8();
    FTagNode* templates = wizard->getDescription()->getRootSection(34);
    ASSERT_NE(templates, nullptr);
    int32_t built = 0;
    for (int32_t i = 0; i < templates->countChildren(); ++i) {
        const String name(templates->getChild(i)->getName());
        SCOPED_TRACE(name.text8());
        IPtr<UView> view = IPtr<UView>::adopt(wizard->createView(name.text8(), nullptr));
        if (!view)
            continue;
        ++built;
        std::vector<std::string> overhangs;
        collectOverhangs(*view, 0, 0, URect(0, 0, view->getWidth(), view->getHeight()), overhangs);
        EXPECT_EQ(overhangs, std::vector<std::string>{}) << "in " << view->getWidth() << " x " << view->getHeight();
    }
    EXPECT_GT(built, 10);
    wizard->setDescription(previous.get());
}

TEST_F(ProgramProjects, SavingOverAFileOfAnotherVersionAsksFirst)
{
    struct Case
    {
        const char* version;
        uint8_t key; // 0: nothing is asked
        char32_t character;
        bool saved;
    };
    const Case cases[] = {
        {"0.9", 'N', U'n', false},
        {"0.9", 'Y', U'y', true},
        {"1.0", 0, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "Other" + std::to_string(n++) + ".vpr";
        PArrangement* project = newProject();
        project->setPath(pathOf(name));
        project->setModified();
        ASSERT_TRUE(application->saveDocument(project, nullptr)) << "a new project asks nothing";
        // Dated back, so that a save shows in the file's time.
        const auto old = std::filesystem::last_write_time(temp_.native(name)) - std::chrono::hours(1);
        std::filesystem::last_write_time(temp_.native(name), old);
        IPtr<PAppVersion> writer =
            IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString(c.version), 250));
        project->setSavedByVersion(writer);
        project->setModified();
        asked = false;
        if (c.key)
            answer(c.key, c.character);
        EXPECT_EQ(application->saveDocument(project, nullptr), c.saved);
        EXPECT_EQ(asked, c.key != 0);
        EXPECT_EQ(std::filesystem::last_write_time(temp_.native(name)) > old, c.saved);
        EXPECT_EQ(project->isModified(), !c.saved);
        EXPECT_EQ(project->getSavedByVersionRecord() != nullptr, !c.saved) << "a saved file is this version's";
        if (!c.saved)
            answer('D', U'd');
        EXPECT_EQ(run("Close"), 1);
    }
}

// Save As onto a file asks about that file: over one another version wrote the question names its
// writer, whichever version wrote the project's own file; over a file of this version, or where no
// file is, nothing is asked.
TEST_F(ProgramProjects, SaveAsOntoAFileAsksByTheWriterOfThatFile)
{
    struct Case
    {
        const char* ownWriter;
        const char* targetWriter; // null: no file there
        const char* question;     // null: nothing asked
    };
    const Case cases[] = {
        {"0.9", "1.0", nullptr},
        {"0.9", nullptr, nullptr},
        {"1.0", "0.8", "This project was saved by Vorn 0.8. Do you want to overwrite it?"},
        {"0.9", "0.8", "This project was saved by Vorn 0.8. Do you want to overwrite it?"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string own = "Own" + std::to_string(n) + ".vpr";
        const std::string target = "Target" + std::to_string(n++) + ".vpr";
        ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy(temp_.native(own), c.ownWriter));
        if (c.targetWriter) {
            ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy(temp_.native(target), c.targetWriter));
        }
        IPtr<GDocument> project = IPtr<GDocument>::adopt(application->loadDocument(pathOf(own), false));
        ASSERT_NE(project, nullptr);
        const std::string before = testing::contentOf(temp_.native(target));
        then([this, target] { display().typeText(temp_.native(target)); });
        then([this] { display().typeKey(key::kReturn); });
        if (c.targetWriter)
            then([this] { display().typeKey(key::kReturn); }); // the dialog's replace question
        std::string question = "no question";
        if (c.question)
            then([this, &question] { question = testing::answerAlertWith(display(), 'N', U'n'); });
        EXPECT_EQ(run("Save As"), c.question ? -1 : 1);
        EXPECT_TRUE(display().steps.empty());
        EXPECT_EQ(question, c.question ? c.question : "no question");
        EXPECT_EQ(testing::contentOf(temp_.native(target)) == before, c.question != nullptr) << "saved where nobody said no";
        EXPECT_EQ(run("Close"), 1);
    }
}

// A copy of a project written to another path leaves the project's own file as it was: a later
// Save over that file, which another version wrote, still asks first.
TEST_F(ProgramProjects, ACopyWrittenElsewhereLeavesTheQuestionOverTheProjectsOwnFile)
{
    ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy(temp_.native("Own.vpr"), "0.9"));
    IPtr<GDocument> project = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Own.vpr"), false));
    ASSERT_NE(project, nullptr);
    const std::string before = testing::contentOf(temp_.native("Own.vpr"));
    ASSERT_TRUE(application->saveDocument(project, pathOf("Copy.vpr")));
    ASSERT_TRUE(std::filesystem::exists(temp_.native("Copy.vpr")));
    project->setModified();
    std::string question = "no question";
    then([this, &question] { question = testing::answerAlertWith(display(), 'N', U'n'); });
    EXPECT_EQ(run("Save"), -1);
    EXPECT_EQ(question, "This project was saved by Vorn 0.9. Do you want to overwrite it?");
    EXPECT_TRUE(testing::contentOf(temp_.native("Own.vpr")) == before) << "the file the older version wrote";
    answer('D', U'd');
    EXPECT_EQ(run("Close"), 1);
}

// A copy of a modified project written to another path leaves the project's own file unsaved:
// the project stays modified and closing it asks to save it.
TEST_F(ProgramProjects, ACopyWrittenElsewhereLeavesTheProjectModifiedAndClosingAsks)
{
    ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy(temp_.native("Own.vpr"), "1.0"));
    IPtr<GDocument> project = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Own.vpr"), false));
    ASSERT_NE(project, nullptr);
    project->setModified();
    ASSERT_TRUE(application->saveDocument(project, pathOf("Copy.vpr")));
    ASSERT_TRUE(std::filesystem::exists(temp_.native("Copy.vpr")));
    EXPECT_TRUE(project->isModified());
    std::string question = "no question";
    then([this, &question] { question = testing::answerAlertWith(display(), 'D', U'd'); });
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(question, "Do you want to save the project \"Own.vpr\"?");
}

// A window of the project that records its corner.
class PlacedWindow : public desktoptest::TestWindow
{
public:
    explicit PlacedWindow(const UPoint& corner)
        : TestWindow(URect(corner.x, corner.y, corner.x + 100, corner.y + 80), 0), corner(corner)
    {
    }
    bool store(FAttributes& attributes) const override { return attributes.storeObject("Position", corner); }
    bool restore(const FAttributes& attributes) override { return attributes.restoreObject("Position", corner); }
    UPoint corner;
};

// The factory of the project's windows, as every run of the program registers its own.
class PlacedFactory : public UWindowFactory
{
public:
    const char* getFactoryID() const override { return "ProgramTestPlaced"; }
    bool ownsWindow(UWindow* window) const override { return dynamic_cast<PlacedWindow*>(window) != nullptr; }
    bool belongsToContext(UWindow*, CmObject*) const override { return true; }
    UWindow* createWindow(CmObject*) override { return open(UPoint(0, 0)); }
    PlacedWindow* open(const UPoint& corner)
    {
        windows.push_back(IPtr<PlacedWindow>::adopt(new PlacedWindow(corner)));
        return windows.back()->open() ? windows.back().get() : nullptr;
    }
    // The corners of the factory's windows that are open.
    std::vector<std::pair<int32_t, int32_t>> openCorners() const
    {
        std::vector<std::pair<int32_t, int32_t>> corners;
        for (const IPtr<PlacedWindow>& window : windows)
            if (UDesktop::instance()->containsWindow(window.get()))
                corners.emplace_back(window->corner.x, window->corner.y);
        return corners;
    }
    std::vector<IPtr<PlacedWindow>> windows;
};

// The folder of the project file, shared by a test with the runs it starts: each run is the
// test program started anew, which finds the folder in the environment it inherits.
class SharedFolder
{
public:
    explicit SharedFolder(const std::string& folder)
    {
        if (!std::getenv(kVariable)) {
            ::setenv(kVariable, folder.c_str(), 1);
            owner_ = true;
        }
        path = std::getenv(kVariable);
    }
    ~SharedFolder()
    {
        if (owner_)
            ::unsetenv(kVariable);
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    std::string path;

private:
    static constexpr const char* kVariable = "VORN_PROGRAM_TEST_SHARED_FOLDER";
    bool owner_ = false;
};

// One run of the program in a process of its own: the workspace functions switched on as its
// start does, and its window kind registered. The run's checks print what failed; the process
// ends with status 0 when none did, after removing the folders given (its own temporary ones,
// which no destructor removes at that end).
template <class Body>
void runProgram(const std::vector<std::string>& ownFolders, Body body)
{
    UWindowManager::instance().initialize();
    auto* factory = new PlacedFactory;
    factory->release();
    int failures = 0;
    const auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    body(*factory, check);
    for (const std::string& folder : ownFolders)
        std::filesystem::remove_all(folder);
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST_F(ProgramProjects, AProjectsWorkspacesComeBackWithTheActiveOneInTheNextRunOfTheProgram)
{
    SharedFolder shared(temp_.native(""));
    const std::string file = shared.path + "/Workspaces.vpr";
    const auto pathOfFile = [&file] { return IPtr<FNPath>::adopt(new FNPath(ConstString(file.c_str()), kFile)); };
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;

    // The first run: a window in the workspace "Main", another in a second workspace "Mixing",
    // which is active when the project is saved.
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory& factory, const auto& check) {
                    UWindowManager& manager = UWindowManager::instance();
                    PArrangement* project = newProject();
                    check(manager.countWorkspaces() == 1, "a new project has one workspace");
                    check(factory.open(UPoint(40, 30)) != nullptr, "the first window opens");
                    check(manager.newWorkspace(false) == 1, "the second workspace is made");
                    manager.renameWorkspace(1, ConstString("Mixing"));
                    factory.windows.front()->close();
                    check(factory.open(UPoint(300, 150)) != nullptr, "the second window opens");
                    check(manager.activateWorkspace(0) && manager.activateWorkspace(1), "the workspaces switch");
                    check(factory.openCorners() == std::vector<std::pair<int32_t, int32_t>>{{300, 150}},
                          "the second workspace shows its window");
                    project->setModified();
                    check(application->saveDocument(project, pathOfFile()), "the project is saved");
                }),
                ::testing::ExitedWithCode(0), "");

    // What the file holds: the workspaces after the project layout, as their own part.
    {
        IPtr<FNPath> path = pathOfFile();
        FStream* stream = FNFileSystem::instance().openStream(path, kStreamRead, nullptr);
        ASSERT_NE(stream, nullptr) << "the first run saved the project";
        stream->setByteOrder(FStreamer::kBigEndian);
        std::vector<std::string> parts;
        {
            FRiffArchive archive(*stream);
            ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
            for (int32_t i = 0; i < archive.getEntryCount(); ++i)
                parts.push_back(String(archive.getEntryName(i)).text8());
        }
        FNFileSystem::instance().closeStream(stream);
        const std::vector<std::string> expected = {PProjectFile::kVersionPart,    PProjectFile::kDocumentPart,
                                                   PProjectFile::kDevicesPart,    PProjectFile::kLayoutPart,
                                                   PProjectFile::kWorkspacesPart, PProjectFile::kMetadataPart};
        EXPECT_EQ(parts, expected);
    }

    // The next run opens the file: both workspaces, "Mixing" active with its window open, and
    // switching to "Main" brings the first window back.
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory& factory, const auto& check) {
                    UWindowManager& manager = UWindowManager::instance();
                    check(factory.openCorners().empty(), "the run starts without windows");
                    IPtr<FNPath> path = pathOfFile();
                    IPtr<GDocument> document = IPtr<GDocument>::adopt(application->loadDocument(path, false));
                    check(document && application->getActiveDocument() == document.get(), "the project opens");
                    check(manager.countWorkspaces() == 2, "both workspaces are back");
                    check(manager.getActiveWorkspaceIndex() == 1, "the second workspace is the active one");
                    const auto nameOf = [&manager](int32_t index) {
                        UWindowLayout* workspace = manager.getWorkspace(index);
                        return workspace ? std::string(String(workspace->getName()).text8()) : std::string();
                    };
                    check(nameOf(0) == "Main", "the first is Main");
                    check(nameOf(1) == "Mixing", "the second is Mixing");
                    check(factory.openCorners() == std::vector<std::pair<int32_t, int32_t>>{{300, 150}},
                          "the project's windows are where they were saved");
                    check(manager.activateWorkspace(0), "the first workspace activates");
                    check(factory.openCorners() == std::vector<std::pair<int32_t, int32_t>>{{40, 30}},
                          "the first workspace brings its window back");
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, AProjectWhoseWorkspacesAreDamagedOpensWithTheDefaultWorkspaceAndSaysSo)
{
    SharedFolder shared(temp_.native(""));
    const std::string file = shared.path + "/Workspaces.vpr";
    const auto pathOfFile = [&file] { return IPtr<FNPath>::adopt(new FNPath(ConstString(file.c_str()), kFile)); };
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    PArrangement* project = newProject();
                    check(UWindowManager::instance().newWorkspace(false) == 1, "the second workspace is made");
                    project->setModified();
                    check(application->saveDocument(project, pathOfFile()), "the project is saved");
                }),
                ::testing::ExitedWithCode(0), "");
    // The workspaces' attribute record: its first entry's sizes say far more than there is.
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t part = bytes.find(PProjectFile::kWorkspacesPart);
    ASSERT_NE(part, std::string::npos) << "the first run saved the project with its workspaces";
    const size_t archived = bytes.find("Attributes", bytes.find("ARCH", part));
    ASSERT_NE(archived, std::string::npos);
    for (size_t i = archived + 10; i < archived + 18 && i < bytes.size(); ++i)
        bytes[i] = '\x7f';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    ::testing::internal::CaptureStderr();
                    IPtr<GDocument> document = IPtr<GDocument>::adopt(application->loadDocument(pathOfFile(), false));
                    const std::string said = ::testing::internal::GetCapturedStderr();
                    check(document && application->getActiveDocument() == document.get(), "the project opens");
                    check(said.find("The workspaces stored in the project are damaged and were left out.\n"
                                    "The project opens with the default layout.\n") != std::string::npos,
                          "the user is told");
                    check(UWindowManager::instance().countWorkspaces() == 1, "the project has the default workspace");
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, AProjectSavedWhileAnotherIsActiveKeepsItsOwnWorkspaces)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    UWindowManager& manager = UWindowManager::instance();
                    PArrangement* first = newProject();
                    check(manager.newWorkspace(false) == 1, "the first project gets a second workspace");
                    manager.renameWorkspace(1, ConstString("Mixing"));
                    newProject();
                    check(manager.countWorkspaces() == 1, "the second project has its own one workspace");
                    first->setModified();
                    IPtr<FNPath> path = pathOf("First.vpr");
                    check(application->saveDocument(first, path), "the first project is saved");
                    IPtr<GDocument> reopened = IPtr<GDocument>::adopt(application->loadDocument(path, false));
                    check(reopened && application->getActiveDocument() == reopened.get(), "its file opens");
                    UWindowLayout* second = manager.getWorkspace(1);
                    check(manager.countWorkspaces() == 2 && second && String(second->getName()) == ConstString("Mixing"),
                          "the file holds the first project's workspaces");
                }),
                ::testing::ExitedWithCode(0), "");
}

// Loads a project file when a project has become the active one, once: while that activation
// is still going on, the loaded project cannot become the active one.
class LoadWhenActivated : public IProjectNotification
{
public:
    void projectActivated(IProject*) override
    {
        std::function<void()> once = std::move(load);
        load = nullptr;
        if (once)
            once();
    }
    std::function<void()> load;
};

ProgramProjects::DuringChange ProgramProjects::runWhileActivating(PArrangement& project, const char* name)
{
    DuringChange answers;
    LoadWhenActivated during;
    during.load = [&] {
        answers.offered = query(name);
        ::testing::internal::CaptureStderr();
        answers.carriedOut = run(name);
        answers.said = ::testing::internal::GetCapturedStderr();
    };
    MProject::getInstance()->addProjectNotification(&during);
    EXPECT_TRUE(MProject::getInstance()->setActiveRoot(project.getRoot()));
    MProject::getInstance()->removeProjectNotification(&during);
    return answers;
}

// The warnings queued while a project loads are told together once it opened, and the report
// starts empty for the next load.
TEST_F(ProgramProjects, TheWarningsQueuedWhileAProjectLoadsAreToldOnceItOpened)
{
    PArrangement* project = newProject();
    ASSERT_NO_FATAL_FAILURE(writeCopyAndClose(*project, "Warned.vpr"));

    LoadWhenActivated warner;
    warner.load = [] {
        ULoadReport::instance().addLine(String("The first warning."));
        ULoadReport::instance().addLine(String("The second warning."));
    };
    MProject::getInstance()->addProjectNotification(&warner);
    ::testing::internal::CaptureStderr();
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Warned.vpr"), false));
    const std::string said = ::testing::internal::GetCapturedStderr();
    MProject::getInstance()->removeProjectNotification(&warner);
    ASSERT_TRUE(opened && application->getActiveDocument() == opened.get()) << "the project opens";
    EXPECT_NE(said.find("The first warning.\nThe second warning.\n"), std::string::npos) << said;
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    EXPECT_FALSE(ULoadReport::instance().isCollecting());
    // A line given outside a load is not collected, so nothing is told of it later.
    ULoadReport::instance().addLine(String("Outside a load."));
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    EXPECT_EQ(run("Close"), 1);
}

// A connection to this start's socket file over which a later start sent the document and then
// confirmed the answer, this start's frame timer reading meanwhile; -1 when it was not answered.
// The socket file is reached through its folder, whose path may be too long for an address.
int handOver(const std::string& document)
{
    const std::string address = MsEventHandler::instanceAddress();
    const size_t slash = address.rfind('/');
    const int folder = ::open(address.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string reach = "/proc/self/fd/" + std::to_string(folder) + address.substr(slash);
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    if (folder < 0 || reach.size() >= sizeof(place.sun_path)) {
        if (folder >= 0)
            ::close(folder);
        return -1;
    }
    std::memcpy(place.sun_path, reach.c_str(), reach.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&place), sizeof(place)) == 0;
    ::close(folder);
    const std::string text = document + '\0';
    if (!connected || ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    MsEventHandler::instance().receiveHandedOver();
    char answer = 0;
    const char confirmed = 1;
    if (::recv(fd, &answer, 1, MSG_DONTWAIT) != 1 || ::send(fd, &confirmed, 1, MSG_NOSIGNAL) != 1) {
        ::close(fd);
        return -1;
    }
    MsEventHandler::instance().receiveHandedOver();
    return fd;
}

// A project a later start hands over while the File Open dialog is up (the program started a
// second time with it) opens once the dialog is gone, in a load of its own: the warnings of its
// load are told, though the user cancels the dialog, and nothing of them is left in the report.
TEST_F(ProgramProjects, TheWarningsOfAProjectHandedOverWhileTheOpenDialogIsUpAreToldOnceItOpened)
{
    PArrangement* project = newProject();
    ASSERT_NO_FATAL_FAILURE(writeCopyAndClose(*project, "Handed.vpr"));
    ASSERT_TRUE(MsEventHandler::instance().createMainWindow(1)) << "this start listens";

    LoadWhenActivated warner;
    warner.load = [] { ULoadReport::instance().addLine(String("The handed-over project's warning.")); };
    MProject::getInstance()->addProjectNotification(&warner);
    int later = -1;
    bool inDialog = false;
    then([&] {
        inDialog = dialogtest::ScriptedDisplay::frontModal() != nullptr;
        later = handOver(temp_.native("Handed.vpr"));
        display().typeKey(key::kEscape);
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("Open"), 1);
    // The frame timer's next tick, the dialog gone.
    MsEventHandler::instance().receiveHandedOver();
    const std::string said = ::testing::internal::GetCapturedStderr();
    MProject::getInstance()->removeProjectNotification(&warner);
    EXPECT_TRUE(inDialog) << "handed over while the dialog was up";
    EXPECT_GE(later, 0) << "answered and confirmed";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1) << "the handed-over project opened";
    EXPECT_NE(application->getActiveDocument(), nullptr);
    EXPECT_NE(said.find("The handed-over project's warning.\n"), std::string::npos) << said;
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    EXPECT_FALSE(ULoadReport::instance().isCollecting());
    EXPECT_EQ(run("Close"), 1);
    MsEventHandler::instance().closeMainWindow(true);
    if (later >= 0)
        ::close(later);
}

TEST_F(ProgramProjects, AProjectWhoseWindowLayoutIsDamagedOpensWithTheDefaultLayoutAndSaysSoWhenItOpens)
{
    auto* factory = new PlacedFactory;
    factory->release();
    PArrangement* project = newProject();
    ASSERT_NE(factory->open(UPoint(40, 30)), nullptr);
    ASSERT_NO_FATAL_FAILURE(writeCopyAndClose(*project, "Layout.vpr"));
    for (IPtr<PlacedWindow>& window : factory->windows)
        if (UDesktop::instance()->containsWindow(window.get()))
            window->close();
    // The layout's archive names a class that no longer reads.
    std::string bytes = temp_.read("Layout.vpr");
    const size_t indexed = bytes.find("UWindowLayout", bytes.find(PProjectFile::kLayoutPart));
    const size_t archived = bytes.find("UWindowLayout", indexed + 1);
    ASSERT_NE(archived, std::string::npos);
    bytes[archived + 12] = 'X';
    temp_.write("Layout.vpr", bytes);

    ::testing::internal::CaptureStderr();
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Layout.vpr"), false));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened && application->getActiveDocument() == opened.get()) << "the project opens";
    EXPECT_NE(said.find("The window layout stored in the project is damaged and was left out.\n"
                        "The project opens with the default layout.\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(factory->openCorners().empty()) << "no window of the damaged layout";
    EXPECT_EQ(run("Close"), 1);

    // Asked for while another project's activation goes on, the project does not open: that is
    // said, and nothing of its layout.
    PArrangement* first = newProject();
    newProject();
    LoadWhenActivated loader;
    IPtr<GDocument> loaded;
    bool activeWhenLoaded = true;
    std::string saidWhenLoaded;
    loader.load = [&] {
        ::testing::internal::CaptureStderr();
        loaded = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Layout.vpr"), false));
        saidWhenLoaded = ::testing::internal::GetCapturedStderr();
        activeWhenLoaded = loaded && application->getActiveDocument() == loaded.get();
    };
    MProject::getInstance()->addProjectNotification(&loader);
    EXPECT_TRUE(MProject::getInstance()->setActiveRoot(first->getRoot()));
    MProject::getInstance()->removeProjectNotification(&loader);
    EXPECT_FALSE(loaded) << "no document is left of it";
    EXPECT_FALSE(activeWhenLoaded) << "the project did not open";
    EXPECT_NE(saidWhenLoaded.find("The project file could not be opened.\n"), std::string::npos) << saidWhenLoaded;
    EXPECT_EQ(saidWhenLoaded.find("The window layout stored in the project is damaged"), std::string::npos)
        << saidWhenLoaded;
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2) << "the two projects of before";
    for (int32_t open = MProject::getInstance()->countRoots(); open > 0; --open) {
        if (MRoot* root = MProject::getInstance()->getRoot(0))
            MProject::getInstance()->setActiveRoot(root);
        EXPECT_EQ(run("Close"), 1);
    }
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    UWindowManager::instance().removeFactory(factory);
}

// While projects change places (one becomes the active one) File Open is unavailable: asked,
// it says so, and carried out it shows no dialog and says nothing of a file nobody chose. Once
// the change is done it opens the dialog again.
TEST_F(ProgramProjects, FileOpenIsUnavailableWhileProjectsChangePlaces)
{
    PArrangement* first = newProject();
    newProject();
    bool dialogShown = false;
    then([&] {
        dialogShown = dialogtest::ScriptedDisplay::frontModal() != nullptr;
        display().typeKey(key::kEscape);
    });
    const DuringChange during = runWhileActivating(*first, "Open");
    EXPECT_EQ(during.offered, -1);
    EXPECT_EQ(during.carriedOut, -1);
    EXPECT_EQ(during.said, "");
    EXPECT_EQ(display().steps.size(), 1u) << "no dialog was shown";

    EXPECT_EQ(query("Open"), 1);
    EXPECT_EQ(run("Open"), 1);
    EXPECT_TRUE(dialogShown) << "the dialog shows once the change is done";
    EXPECT_TRUE(display().steps.empty());
    closeAll();
}

// Revert is unavailable while projects change places as well: it asks nothing and reads no
// file, and once the change is done it is offered again.
TEST_F(ProgramProjects, FileRevertIsUnavailableWhileProjectsChangePlaces)
{
    PArrangement* first = savedProject("Reverted.vpr", "Someone");
    newProject();
    const DuringChange during = runWhileActivating(*first, "Revert");
    EXPECT_EQ(during.offered, -1);
    EXPECT_EQ(during.carriedOut, -1);
    EXPECT_EQ(during.said, "");
    EXPECT_EQ(query("Revert"), 1) << "offered again once the change is done";
    closeAll();
}

// While projects change places no project opens: the application says so (a document a later
// start hands over waits meanwhile rather than be refused) and the Recent Projects are
// unavailable, so that choosing one shows no alert that its file could not be opened. Both are
// offered again once the change is done.
TEST_F(ProgramProjects, NoProjectOpensFromAHandOverOrTheRecentProjectsWhileProjectsChangePlaces)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    UMenu* file = bar ? application->getFileMenu() : nullptr;
    ASSERT_NE(file, nullptr);
    UMenuItem* quit = file->findItemByTag(UApplication::kQuitItem);
    ASSERT_NE(quit, nullptr);
    auto* submenu = dynamic_cast<UMenu*>(file->getItem(file->indexOfItem(quit) - 2));
    ASSERT_NE(submenu, nullptr);
    PArrangement* first = savedProject("Listed.vpr", "Someone");
    newProject();
    ASSERT_GE(submenu->countItems(), 1);
    UMenuItem* listed = submenu->getItem(0);
    bool opens = true;
    bool offered = true;
    LoadWhenActivated during;
    during.load = [&] {
        opens = UApplication::getApplication()->canOpenDocuments();
        offered = listed->canSelect();
    };
    MProject::getInstance()->addProjectNotification(&during);
    EXPECT_TRUE(MProject::getInstance()->setActiveRoot(first->getRoot()));
    MProject::getInstance()->removeProjectNotification(&during);
    EXPECT_FALSE(opens);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(UApplication::getApplication()->canOpenDocuments()) << "opens again once the change is done";
    EXPECT_TRUE(listed->canSelect()) << "offered again once the change is done";
    closeAll();
}

// A quit asked while projects change places refuses nothing: it is held for the main loop,
// which asks it as usual once the change is done, and no project is closed meanwhile.
TEST_F(ProgramProjects, AQuitAskedWhileProjectsChangePlacesWaitsForTheChange)
{
    PArrangement* first = newProject();
    newProject();
    EXPECT_EQ(runWhileActivating(*first, "Quit").said, "") << "nothing is refused";
    bool logonEnding = true;
    EXPECT_TRUE(UEventLoop::instance().takeHeldQuit(logonEnding)) << "the quit waits for the main loop";
    EXPECT_FALSE(logonEnding);
    EXPECT_FALSE(UController::instance()->isQuitting());
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
    closeAll();
}

// While projects change places (one becomes the active one) File New is unavailable and no
// project is made: one made then could not become the active one. Once the change is done File
// New makes one.
TEST_F(ProgramProjects, FileNewMakesNoProjectWhileProjectsChangePlaces)
{
    PArrangement* first = newProject();
    newProject();
    const size_t documents = application->getDocuments().size();
    LoadWhenActivated during;
    int32_t carriedOut = 0;
    IPtr<GDocument> made;
    during.load = [&] {
        carriedOut = run("New");
        made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    };
    MProject::getInstance()->addProjectNotification(&during);
    EXPECT_TRUE(MProject::getInstance()->setActiveRoot(first->getRoot()));
    MProject::getInstance()->removeProjectNotification(&during);
    EXPECT_EQ(carriedOut, -1);
    EXPECT_EQ(made.get(), nullptr);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
    EXPECT_EQ(application->getDocuments().size(), documents);
    EXPECT_EQ(application->getActiveDocument(), first);

    EXPECT_EQ(run("New"), 1);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 3);
    EXPECT_NE(application->getActiveDocument(), first) << "the new project is the active one";
    for (int32_t open = MProject::getInstance()->countRoots(); open > 0; --open) {
        if (MRoot* root = MProject::getInstance()->getRoot(0))
            MProject::getInstance()->setActiveRoot(root);
        EXPECT_EQ(run("Close"), 1);
    }
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
}

// Runs the request while the root becomes the active one and answers what it wrote on the
// error output.
std::string saidDuringActivation(MRoot* root, const std::function<void()>& request)
{
    LoadWhenActivated hook;
    std::string said;
    hook.load = [&] {
        ::testing::internal::CaptureStderr();
        request();
        said = ::testing::internal::GetCapturedStderr();
    };
    MProject::getInstance()->addProjectNotification(&hook);
    EXPECT_TRUE(MProject::getInstance()->setActiveRoot(root));
    MProject::getInstance()->removeProjectNotification(&hook);
    return said;
}

// Asked for while another project's activation goes on, no project closes, neither the one
// becoming active nor another: the project list could not let it go, and the project would be
// released while listed. That is said, and both close afterwards.
TEST_F(ProgramProjects, AProjectAskedToCloseWhileProjectsChangePlacesStaysOpenAndThatIsSaid)
{
    PArrangement* first = newProject();
    PArrangement* second = newProject();
    for (PArrangement* asked : {first, second}) {
        SCOPED_TRACE(asked == first ? "the one becoming active" : "another one");
        ASSERT_TRUE(MProject::getInstance()->setActiveRoot(second->getRoot()));
        bool closed = true;
        const std::string said =
            saidDuringActivation(first->getRoot(), [&] { closed = application->closeDocument(*asked); });
        EXPECT_FALSE(closed);
        EXPECT_NE(said.find("The project could not be closed.\n"), std::string::npos) << said;
        EXPECT_EQ(MProject::getInstance()->countRoots(), 2);
    }
    expectBothOpenAndClose(first, second);
}

// A studio device stored with the projects that takes a project's state back only while it
// accepts.
class RefusingDevice : public PDevice
{
public:
    RefusingDevice() : PDevice("Refusing Device", "Refusing Device") {}
    bool store(FAttributes& attributes) const override
    {
        attributes.setString8("State", "kept", true);
        return true;
    }
    bool restore(const FAttributes&) override { return accepts; }

    bool accepts = true;

protected:
    ~RefusingDevice() override = default;
};

// A project that cannot become the active one did not open: the user is told, and the open
// documents, the project list and the active project are those of before.
TEST_F(ProgramProjects, AProjectThatCannotBeActivatedIsReportedAndLeavesTheOpenProjectsAsTheyWere)
{
    auto* device = new RefusingDevice;
    ASSERT_TRUE(PStudio::instance()->addDevice(device, PDeviceNode::kStoredWithProject));
    PArrangement* refused = newProject();
    ASSERT_NO_FATAL_FAILURE(writeCopyAndClose(*refused, "Refused.vpr"));
    IPtr<PArrangement> kept(newProject());
    const size_t documents = application->getDocuments().size();
    device->accepts = false;
    ::testing::internal::CaptureStderr();
    IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Refused.vpr"), false));
    const std::string said = ::testing::internal::GetCapturedStderr();
    device->accepts = true;
    EXPECT_EQ(opened.get(), nullptr) << "the project did not open";
    EXPECT_NE(said.find("The project file could not be opened.\n"), std::string::npos) << said;
    EXPECT_EQ(application->getDocuments().size(), documents) << "no half-opened document stays listed";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1);
    EXPECT_EQ(application->getActiveDocument(), kept.get()) << "the project active before stays so";
    EXPECT_EQ(run("Close"), 1);
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    PStudio::instance()->releaseDevices();
}

// The full paths of the recent documents, newest first.
std::vector<std::string> recentPaths()
{
    std::vector<std::string> paths;
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    for (int32_t i = 0; i < recent.count(); ++i) {
        String text;
        recent.at(i)->getFullPath(text);
        paths.emplace_back(text.text8());
    }
    return paths;
}

// A project that cannot become the active one did not open: the recent documents are those of
// before, whether the file was among them (it opened before, and another opened after it) or
// not.
TEST_F(ProgramProjects, AProjectThatCannotBeActivatedLeavesTheRecentDocumentsAsTheyWere)
{
    auto* device = new RefusingDevice;
    ASSERT_TRUE(PStudio::instance()->addDevice(device, PDeviceNode::kStoredWithProject));
    PArrangement* refused = newProject();
    ASSERT_NO_FATAL_FAILURE(writeCopyAndClose(*refused, "Refused Recent.vpr"));
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "opened before" : "never opened");
        if (openedBefore) {
            IPtr<GDocument> first =
                IPtr<GDocument>::adopt(application->loadDocument(pathOf("Refused Recent.vpr"), false));
            ASSERT_NE(first.get(), nullptr);
            EXPECT_EQ(run("Close"), 1);
            application->addRecentDocument(pathOf("Opened After.vpr"));
        }
        const std::vector<std::string> before = recentPaths();
        ASSERT_EQ(GRecentDocumentPaths::instance().contains(pathOf("Refused Recent.vpr")), openedBefore);
        if (openedBefore) {
            ASSERT_NE(before.front().find("Opened After.vpr"), std::string::npos) << "the file is not the newest";
        }
        device->accepts = false;
        ::testing::internal::CaptureStderr();
        IPtr<GDocument> opened = IPtr<GDocument>::adopt(application->loadDocument(pathOf("Refused Recent.vpr"), false));
        ::testing::internal::GetCapturedStderr();
        device->accepts = true;
        EXPECT_EQ(opened.get(), nullptr) << "the project did not open";
        EXPECT_EQ(recentPaths(), before);
    }
    EXPECT_EQ(MProject::getInstance()->countRoots(), 0);
    PStudio::instance()->releaseDevices();
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The pixels of the rectangle whose red, green and blue are all above the level.
int32_t countBright(OsSurface& surface, const URect& rect, uint32_t level)
{
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint32_t pixel = surface.pixelAt(x, y);
            if (((pixel >> 16) & 0xFF) > level && ((pixel >> 8) & 0xFF) > level && (pixel & 0xFF) > level)
                ++count;
        }
    return count;
}

} // namespace

TEST_F(ProgramProjects, TheAudioEngineFollowsTheProgramIntoTheBackgroundAndBack)
{
    auto engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_EQ(VstDeck::getEngineDevice(), engine.get());
    ASSERT_TRUE(engine->hasEngineFlag(VstDeck::kApplicationActive));
    application->onActivate(false);
    EXPECT_FALSE(engine->hasEngineFlag(VstDeck::kApplicationActive));
    application->onActivate(true);
    EXPECT_TRUE(engine->hasEngineFlag(VstDeck::kApplicationActive));
}

TEST_F(ProgramProjects, AStartThatEndsAtOnceOpensNoMidiPortsAndReleasesTheDevicesBeforeTheTransport)
{
    std::vector<std::string> log;
    ASSERT_TRUE(PStudio::instance()->addDevice(new OrderProbe(log), 0));
    // A quit under way when the run begins, as after the document went to the program that
    // runs already.
    ASSERT_TRUE(controller_->requestQuit(false));
    application->run();
    EXPECT_EQ(TGTransport::instance(), nullptr) << "the transport ended";
    EXPECT_EQ(PCaptureBuffer::instance(), nullptr) << "no MIDI ports were opened";
    EXPECT_EQ(PStudio::instance()->countDevices(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"released with the transport"}) << "never started, never stopped";
    EXPECT_EQ(application->getExitCode(), 0);
}

// The program ends with new projects never saved: the folder made for each goes with it while
// only empty folders are inside, as when the project is closed; one that holds a take stays.
TEST_F(ProgramProjects, TheEndOfTheRunRemovesTheEmptyFoldersMadeForNewProjects)
{
    auto folderOf = [](PArrangement* project) {
        return testing::nativeOf(project ? project->getRoot()->getWorkingDirectory() : nullptr);
    };
    const std::filesystem::path recorded = folderOf(newProject());
    const std::filesystem::path empty = folderOf(newProject());
    ASSERT_FALSE(recorded.empty());
    ASSERT_FALSE(empty.empty());
    std::filesystem::create_directories(recorded / "Audio");
    std::ofstream(recorded / "Audio" / "Take.wav") << "take";
    std::filesystem::create_directories(empty / "Audio");
    ASSERT_TRUE(controller_->requestQuit(false));
    application->run();
    EXPECT_FALSE(std::filesystem::exists(empty)) << "the folder with nothing put there";
    EXPECT_TRUE(std::filesystem::exists(recorded / "Audio" / "Take.wav")) << "the take of a project never saved";
    std::filesystem::remove_all(recorded);
}

TEST_F(ProgramProjects, TheGlobalTransportTakesTheEnginesClockFollowsTheActiveProjectAndEndsLast)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    std::vector<std::string> log;
                    check(PStudio::instance()->addDevice(new OrderProbe(log), 0), "the probe joins the studio");
                    TGTransport* transport = TGTransport::instance();
                    check(transport != nullptr, "the program has its transport before the start");
                    application->initialize();
                    check(TGTransport::instance() == transport, "the start keeps it");
                    check(transport && transport->getClock() != nullptr, "its clock runs");
                    void* timerClock = nullptr;
                    VstProcessTimer::getInstance()->queryInterface(IRefClock::iid().data(), &timerClock);
                    check(transport && timerClock && transport->getReferenceClock() == timerClock,
                          "the engine's process timer is its reference clock");
                    PStudio::instance()->activateDevices();
                    PArrangement* project = newProject();
                    check(transport && project && transport->getTempoTrack() == project->getRoot()->getTempoTrack(),
                          "the transport follows the project's tempo track");
                    check(transport && project &&
                              transport->getSignatureTrack() == project->getRoot()->getSignatureTrack(),
                          "and its signature track");
                    run("Close");
                    check(controller_->requestQuit(false), "the quit is under way");
                    application->run();
                    check(log == std::vector<std::string>{"stored with the transport", "stopped with the transport",
                                                          "released with the transport"},
                          "the devices store, stop and go before the transport ends");
                    check(TGTransport::instance() == nullptr, "the transport ended");
                    check(application->getExitCode() == 0, "the run ends well");
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, AQuitThatCannotWriteTheDefaultsOrThePresetsSaysSo)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    application->initialize();
                    // From here on the defaults may be saved, as once the main window is ready.
                    check(FDefaultPool::instance().applyLoaded(), "the loaded defaults are applied");
                    FPresetPool* presets = FPresetPool::instance();
                    check(presets && presets->getMemoryList(u"QuitTest", false)->addPreset(
                                         new CmString("kept"), u"Kept", true, -1) >= 0,
                          "a preset is held in memory");
                    // Folders where the defaults file and the presets file go: the temporary
                    // files cannot replace them.
                    check(std::filesystem::create_directories(sandbox_.settingsFile("Defaults.xml")) &&
                              std::filesystem::create_directories(sandbox_.settingsFile("Presets/RAMPresets.xml")),
                          "the folders are in the way");
                    check(controller_->requestQuit(false), "the quit is under way");
                    ::testing::internal::CaptureStderr();
                    application->run();
                    const std::string said = ::testing::internal::GetCapturedStderr();
                    check(said.find("The preferences could not be saved.\n") != std::string::npos,
                          "the quit tells that the defaults were not saved");
                    check(said.find("The presets could not be saved.\n") != std::string::npos,
                          "and that the presets were not");
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, TheStartFilesTheCrossHairCursorUnderTheTranslatedEditingAndToolsFolders)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    const TestLanguage language({{u"Editing", u"Bearbeitung"}, {u"Tools", u"Werkzeuge"}});
                    check(language.foundNoStrings() && language.loaded(), "the test language is in place");
                    application->initialize();
                    GPreferenceManager* manager = GPreferenceManager::global();
                    check(manager != nullptr, "the program has its preferences");
                    const char16_t* translated[] = {u"Bearbeitung", u"Werkzeuge", u"Cross Hair Cursor", nullptr};
                    check(manager && manager->findObject(translated) != nullptr,
                          "the cross-hair cursor stands under the translated folders");
                    const char16_t* english[] = {u"Editing", nullptr};
                    check(manager && manager->findFolder(english, false) == nullptr, "no folder has the English title");
                    check(controller_->requestQuit(false), "the quit is under way");
                    application->run();
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, TheStartReadsTheExtendedToolTipsFromTheProgramsDocumentationFolder)
{
    char buffer[FNFileSystem::kNativeTextSize] = {};
    ASSERT_TRUE(FNFileSystem::getNativeText(getProgramFolder(), buffer));
    const std::filesystem::path documentation = std::filesystem::path(buffer) / "documentation";
    if (std::filesystem::exists(documentation))
        GTEST_SKIP() << "the program's folder has a documentation folder of its own";
    // Written beside it and renamed into place: the other tests' programs, which may start
    // meanwhile from the same folder, see the whole file or none.
    const std::filesystem::path staging = std::filesystem::path(documentation) += ".staging";
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native(), documentation.string()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    const std::filesystem::path language =
                        staging /
                        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
                    std::filesystem::create_directories(language);
                    std::ofstream(language / "tipex.xml")
                        << "<tips><tip ID=\"Transport/Start\"><title>Start</title><brief>Plays.</brief></tip></tips>";
                    std::filesystem::rename(staging, documentation);
                    application->initialize();
                    UToolTipHandler* tips = UToolTipHandler::getInstance(false);
                    UTipExItem* item = tips ? tips->findItem(ConstString(u"Transport/Start")) : nullptr;
                    check(item != nullptr, "the start read the tips of the user's language");
                    check(item && String(item->getBrief()) == ConstString(u"Plays."), "with their texts");
                    check(controller_->requestQuit(false), "the quit is under way");
                    application->run();
                }),
                ::testing::ExitedWithCode(0), "");
    // A run that crashed or was killed could not remove the folder it made; left there, it would
    // make every later run skip this test.
    std::error_code ignored;
    std::filesystem::remove_all(documentation, ignored);
    std::filesystem::remove_all(staging, ignored);
}

TEST_F(ProgramProjects, TheStartStartsTheServiceComponentsAndTheEndStopsThem)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    // Here, not in the run, so that it outlives the service wherever the end releases it.
    ServiceScript script;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    FUID id;
                    id.generate();
                    check(FComponentRegistry::instance().registerCompiledInClass(1, "Counted", "Service", &id,
                                                                                 &makeService, &script),
                          "the service class is registered");
                    application->initialize();
                    check(script.initialized == 1 && script.terminated == 0, "the start started the service");
                    check(controller_->requestQuit(false), "the quit is under way");
                    application->run();
                    check(script.terminated == 1, "the end stopped it");
                }),
                ::testing::ExitedWithCode(0), "");
}

// The factory of an old-style module: one class of the category it is given.
class OneClassFactory : public IPluginFactory
{
public:
    explicit OneClassFactory(const char* category) : category_(category) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        std::memset(info, 0, sizeof(*info));
        return kResultOk;
    }
    int32_t countClasses() override { return 1; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (index != 0)
            return kResultFalse;
        std::memset(info, 0, sizeof(*info));
        std::strncpy(info->category, category_, sizeof(info->category) - 1);
        std::strncpy(info->name, "One", sizeof(info->name) - 1);
        return kResultOk;
    }
    tresult createInstance(const uint8_t*, const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

private:
    const char* category_;
};

TEST_F(ProgramProjects, TheStartLetsOldStyleModulesOfferTheProgramsModuleCategories)
{
    const std::vector<std::string> ownFolders = {temp_.native(), sandbox_.temp().native()};
    const ThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(runProgram(ownFolders, [&](PlacedFactory&, const auto& check) {
                    application->initialize();
                    FComponentRegistry& registry = FComponentRegistry::instance();
                    for (const char* category : {"Remote Devices", "Device Detection", "Midi Module Class"}) {
                        OneClassFactory factory(category);
                        check(registry.checkModuleCategories(factory), category);
                    }
                    OneClassFactory other("Test Widget");
                    check(!registry.checkModuleCategories(other), "another category is refused");
                    check(registry.isUncachedClassName(ConstString("EuCon")), "the EuCon module loads at every start");
                    check(controller_->requestQuit(false), "the quit is under way");
                    application->run();
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramProjects, ValueBoxesStepOnAClickAndFollowADragFromTheStart)
{
    // The process starts in text-input mode; the program's start chose the mode.
    EXPECT_EQ(UValueBox::getMouseMode(), UValueBox::kStepOnDrag);
}

TEST_F(ProgramProjects, TheSplashShowsTheSkinsPictureWithTheVersionAndTheTitleBelowIt)
{
    for (bool asSplash : {true, false}) {
        IPtr<UAboutDialog> dialog = IPtr<UAboutDialog>::adopt(PSequencerApplication::makeAboutDialog(asSplash));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->isSplash(), asSplash);
        UImage* image = nullptr;
        std::vector<ULabel*> labels;
        for (UView* view = dialog->getFirstSubView(); view; view = dialog->getNextSubView(view)) {
            if (view->isTypeOf("UImage"))
                image = static_cast<UImage*>(view);
            else if (view->isTypeOf("ULabel"))
                labels.push_back(static_cast<ULabel*>(view));
        }
        ASSERT_NE(image, nullptr) << "the built-in splash picture loads";
        ASSERT_NE(image->getCurrentBitmap(), nullptr);
        EXPECT_EQ(dialog->getWidth(), image->getCurrentBitmap()->getWidth());
        EXPECT_EQ(dialog->getHeight(), image->getCurrentBitmap()->getHeight());
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(std::string(labels[0]->getName().text8()), std::string(UApplication::getVersionString().text8()));
        EXPECT_FALSE(UApplication::getVersionString().isEmpty());
        EXPECT_EQ(dialog->getStatusLabel(), labels[1]) << "the title below the version is the status label";
        const std::string title = labels[1]->getName().text8();
        EXPECT_NE(title.find(asSplash ? "Initializing" : "About"), std::string::npos) << title;
        EXPECT_LT(labels[0]->getFrameRect().bottom, labels[1]->getFrameRect().bottom);
    }

    UAboutDialog* splash = PSequencerApplication::makeAboutDialog(true);
    ASSERT_TRUE(splash->openDialog());
    splash->redraw();
    ASSERT_NE(splash->getNativeWindow(), nullptr);
    OsSurface& surface = splash->getNativeWindow()->surface();
    // The picture: its dark top-left corner and the light middle of its waveform.
    const uint32_t corner = surface.pixelAt(2, 2);
    EXPECT_LT((corner >> 16) & 0xFF, 0x40u);
    EXPECT_GT(countBright(surface, URect(20, 90, 460, 130), 0xC0), 100) << "the waveform shows";
    // The texts: light letters over the plain strip at the bottom.
    UView* version = splash->getFirstSubView();
    while (version && !version->isTypeOf("ULabel"))
        version = splash->getNextSubView(version);
    ASSERT_NE(version, nullptr);
    EXPECT_GT(countBright(surface, version->getFrameRect(), 0xC0), 5) << "the version text is drawn";
    EXPECT_GT(countBright(surface, splash->getStatusLabel()->getFrameRect(), 0xC0), 5) << "the title is drawn";
    splash->cancel();
}

} // namespace vorn

namespace vorn {
namespace {

TEST(ProgramDefines, TheProgramDefinesTheMixerCountsOfTheProduct)
{
    struct Define
    {
        const char* name;
        double value;
    };
    const Define defines[] = {{"kNumInsertsFx", 8},       {"kNumPreInsertsFx", 6},       {"kNumSendsSlotFx", 8},
                              {"kEqPosition", 0},         {"kNumMasterInsertsFx", 8},    {"kNumMasterPreInsertsFx", 6},
                              {"kMasterEqPosition", 0}};
    for (const Define& define : defines)
        UApplication::removeDefine(define.name);
    PSequencerApplication::defineProductCounts();
    for (const Define& define : defines) {
        double value = -1.0;
        EXPECT_EQ(UApplication::getDefine(define.name, value), 0) << define.name;
        EXPECT_EQ(value, define.value) << define.name;
    }
}

} // namespace
} // namespace vorn
