// Tests of the File commands of the application base that need no file dialog: New, Close of
// the front document window or of the active document, Save New Version beside the saved file,
// and Revert after its question, the save questions before quitting, and saves whose calls
// on files fail.
#include "graphed/gapp.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "graphed/gdocument.h"
#include "graphed/grecentdocuments.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/menus/gaction.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "failingcalls.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;

// Drives the File commands of GApplication by sending them as action messages and checks the
// answer together with what is left on disk, in the document and in the application.
// FileApplication stands in for a real program: a test hands it the active document, and it
// records what is made and discarded. CountDocument's content is one number, so a file can be told
// by the number in it. Keys that answer a question are queued before the command runs, because the
// command returns only once the question is answered.
class CountDocument : public GDocument
{
public:
    VORN_DECLARE_CMCLASS(CountDocument, GDocument)
    // With a stall pipe, the writer tells it once the count is written and waits there for
    // good: a save the test kills part way.
    bool writeBinary(CmStreamContext& archive) const override
    {
        const bool written = archive.getStreamer().writeInt32(count);
        // Only a forked child sets the pipe, so saves in the test process pass by here.
        if (stallPipe >= 0) {
            const char told = 'W';
            if (::write(stallPipe, &told, 1) == 1)
                for (;;)
                    ::pause();
            // Reached only when the byte could not be sent. The child must end here, without
            // returning into the test code it shares with its parent.
            std::_Exit(2);
        }
        return written;
    }
    bool readBinary(CmStreamContext& archive) override
    {
        // Counted before the read, so a read that fails counts too.
        ++reads;
        return archive.getStreamer().readInt32(count);
    }
    int32_t count = 0;
    // Shared by all instances because Revert reads into a new document: a counter in the old one
    // would miss that.
    static int reads;
    // -1 means no stall. 0 would be a valid descriptor, hence the test for >= 0.
    static int stallPipe;
};

int CountDocument::reads = 0;
int CountDocument::stallPipe = -1;

// The cast settles that the FUnknown handed out is the one of the FObject base.
FUnknown* createCountDocument() { return static_cast<FObject*>(new CountDocument()); }
MetaClass CountDocument::metaClass("CountDocument", &createCountDocument, nullptr, &GDocument::metaClass);

// An application whose active document the test sets and that counts new documents.
class FileApplication : public GApplication
{
public:
    GDocument* newDocument(CmObject*) override
    {
        ++made;
        return new CountDocument();
    }
    // The pointer owns nothing: the test holds the document, and sets active back to null before
    // its own reference goes, since the application outlives the test body.
    GDocument* getActiveDocument() override { return active; }
    // With a file to save meanwhile, another copy of the program saves a file of that name (as
    // the program saves, beside it and renamed over it) after the path to save to was picked.
    bool saveDocument(GDocument* document, FPath* path) override
    {
        // An empty name means no interference, which is the case for a plain save.
        if (!savedMeanwhile.empty()) {
            const std::string beside = savedMeanwhile + ".other";
            // The stream is a temporary, closed at the end of this statement, so the text is
            // complete in the file before the rename puts it under the final name.
            std::ofstream(beside, std::ios::binary) << kOtherCopysFile;
            std::filesystem::rename(beside, savedMeanwhile);
            // Makes the interference happen once: a further save under another name goes through.
            // The test also reads the empty name as proof that this override ran.
            savedMeanwhile.clear();
        }
        return GApplication::saveDocument(document, path);
    }
    static constexpr const char* kOtherCopysFile = "the other copy's version";
    std::string savedMeanwhile;
    // Only records the call and does not pass it on to the base class, so the test can still look
    // at the document afterwards. Clearing active keeps a discarded document from being the target
    // of the next command.
    void discardDocument(GDocument& document) override
    {
        discarded.push_back(&document);
        if (active == &document)
            active = nullptr;
    }
    GDocument* active = nullptr;
    int made = 0;
    // Kept for counting and for comparing addresses; the entries hold no reference.
    std::vector<GDocument*> discarded;
};

// Each test gets a fixture of its own, and with it a new application whose counter is 0 and whose
// list of discarded documents is empty.
class FileCommands : public shelltest::ShellTest
{
protected:
    // Answers what the application's notify returns: in these tests 1 for done or possible, -1 for
    // refused or failed. With perform false the command is only asked whether it could run.
    int32_t run(const char* name, bool perform = true)
    {
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("File", name));
        FMessage message(perform ? "Interpret" : "CanInterpret");
        message.setObject("Action", request, false);
        return int32_t(application->notify(&message));
    }
    // The file need not exist yet, and the name may lead through a subfolder, as
    // "projects/song.doc" does.
    IPtr<FNPath> pathOf(const std::string& name)
    {
        return IPtr<FNPath>::adopt(new FNPath(ConstString(sandbox_.temp().native(name).c_str()), kFile));
    }

    IPtr<FileApplication> application = IPtr<FileApplication>::adopt(new FileApplication());
};

TEST_F(FileCommands, NewMakesADocument)
{
    EXPECT_EQ(run("New", false), 1);
    EXPECT_EQ(run("New"), 1);
    // Exactly one, although the command was sent twice: asking whether New can run must not make a
    // document.
    EXPECT_EQ(application->made, 1);
}

TEST_F(FileCommands, SaveNeedsAModifiedDocumentAndNewVersionSavesBesideIt)
{
    EXPECT_EQ(run("Save", false), -1) << "no active document";
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    application->active = document;
    // With a path set, Save has a file to write to and needs no dialog.
    document->setPath(pathOf("song.doc"));
    EXPECT_EQ(run("Save", false), -1) << "nothing changed";
    document->setModified();
    EXPECT_EQ(run("Save"), 1);
    ASSERT_TRUE(std::filesystem::exists(sandbox_.temp().native("song.doc")));
    document->setModified();
    EXPECT_EQ(run("Save New Version"), 1);
    String saved;
    document->getPath()->getFullPath(saved);
    EXPECT_NE(std::string(saved.text8()).find("song-"), std::string::npos) << saved.text8();
    EXPECT_TRUE(std::filesystem::exists(sandbox_.temp().native("song.doc")));
    EXPECT_FALSE(document->isModified());
    application->active = nullptr;
}

// Another copy of the program, with the same file open, saves a new version of it at the same
// time: both picked the first free version name, and the other copy's file came to it before
// this one's. That file stays, and this version is saved under the next free name.
TEST_F(FileCommands, ANewVersionWhoseNameAnotherCopyTookMeanwhileIsSavedUnderTheNextFreeName)
{
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    application->active = document;
    document->setPath(pathOf("song.doc"));
    document->setModified();
    ASSERT_EQ(run("Save"), 1);
    const std::filesystem::path taken = sandbox_.temp().native("song-01.doc");
    ASSERT_FALSE(std::filesystem::exists(taken));
    // The first save wrote 0, so a 7 read back at the end can only come from the new version.
    document->count = 7;
    document->setModified();
    // Set after the first Save, which would otherwise have used it up.
    application->savedMeanwhile = taken.string();
    EXPECT_EQ(run("Save New Version"), 1);
    ASSERT_TRUE(application->savedMeanwhile.empty()) << "the document was not saved";
    std::ifstream other(taken, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, FileApplication::kOtherCopysFile) << "the other copy's version was replaced";
    // From song.doc the first free name was song-01.doc; with that taken during the save, the next
    // is song-02.doc.
    EXPECT_STREQ(String(document->getPath()->getName()).text8(), "song-02.doc");
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(document->getPath(), kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    IPtr<GDocument> read = IPtr<GDocument>::adopt(application->readDocumentFile(*stream));
    // Closed before the checks below, as a failing ASSERT leaves the test at once.
    files.closeStream(stream);
    ASSERT_TRUE(read && read->isTypeOf("CountDocument"));
    EXPECT_EQ(static_cast<CountDocument*>(read.get())->count, 7);
    application->active = nullptr;
}

// The program killed while it writes a new version (by the system, a crash in a plug-in)
// leaves no part of that version under its name, where it would be found and opened as the
// project; the file it was made from stays whole.
TEST_F(FileCommands, ANewVersionKilledWhileItIsWrittenLeavesNoPartOfItUnderItsName)
{
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    application->active = document;
    document->setPath(pathOf("song.doc"));
    document->count = 5;
    document->setModified();
    ASSERT_EQ(run("Save"), 1);
    const std::filesystem::path own = sandbox_.temp().native("song.doc");
    const std::filesystem::path version = sandbox_.temp().native("song-01.doc");
    const uintmax_t ownSize = std::filesystem::file_size(own);
    document->setModified();
    int told[2] = {-1, -1};
    ASSERT_EQ(::pipe(told), 0);
    // The child works on its own copy of the application and the document, so neither its stall
    // pipe nor its save changes the objects checked here. The disk is all they share.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(told[0]);
        CountDocument::stallPipe = told[1];
        run("Save New Version");
        // The save came back without stalling. Leaving with _Exit keeps the child from running the
        // remaining tests a second time.
        std::_Exit(3);
    }
    ::close(told[1]);
    char word = 0;
    // Blocks until the child has written its count. The parent closed its own writing end first,
    // so a child that ends early gives end of file, and read answers 0 instead of waiting for
    // good.
    const bool stalled = ::read(told[0], &word, 1) == 1;
    ::close(told[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits for the child to be gone before the files are looked at, so nothing can still change
    // them.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(stalled) << "the child ended before it wrote the version, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::error_code error;
    // A missing file sets the error and an empty one gives 0. Both pass below, since neither holds
    // a part of the version.
    const uintmax_t left = std::filesystem::file_size(version, error);
    EXPECT_TRUE(error || left == 0) << "a part of the version, " << left << " bytes, stands under its name";
    EXPECT_EQ(std::filesystem::file_size(own), ownSize);
    application->active = nullptr;
}

// Save and Save New Version with each call on the project's folder failing in turn: a save that
// answers done left the document's new file whole, unmodified and in the recent documents; one
// that failed left the saved file as it was, no part of a version under its name, and the
// document modified and on the file it had.
TEST_F(FileCommands, EachFailingCallOfASaveLeavesTheDocumentOnTheFileThatIsOnTheDisk)
{
    const std::string folder = sandbox_.temp().native("projects");
    const std::string own = folder + "/song.doc";
    const std::string version = folder + "/song-01.doc";
    // A missing file reads as empty text, just like an empty one, so the check below asks for the
    // version's existence separately.
    const auto contentOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    application->active = document;
    for (const char* command : {"Save", "Save New Version"}) {
        SCOPED_TRACE(command);
        const bool newVersion = std::string(command) != "Save";
        std::string saved;
        std::string changed;
        // Puts back the same start before a save: 1 in the file, 2 in the modified document. The
        // path is set again because a new version that succeeded has moved the document to
        // song-01.doc.
        const auto prepare = [&] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            document->setPath(pathOf("projects/song.doc"));
            document->count = 1;
            document->setModified();
            ASSERT_EQ(run("Save"), 1);
            saved = contentOf(own);
            // The list is a single shared instance, so an entry from an earlier successful round
            // would still be there.
            GRecentDocumentPaths::instance().remove(pathOf("projects/song-01.doc"));
            document->count = 2;
            document->setModified();
        };
        const auto save = [&] { return run(command) == 1; };
        // Goes by the save's own answer, not by n: a save may get over a failing call and still be
        // done. Only at n 0 is success demanded.
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            EXPECT_STREQ(String(document->getPath()->getName()).text8(), done && newVersion ? "song-01.doc" : "song.doc");
            EXPECT_NE(document->isModified(), done);
            EXPECT_EQ(GRecentDocumentPaths::instance().contains(pathOf("projects/song-01.doc")), done && newVersion);
            // The file the document should now be on. After a done Save that is song.doc holding
            // 2, which differs from the saved 1; after a failed one it is song.doc still holding
            // 1.
            const std::string written = contentOf(done && newVersion ? version : own);
            EXPECT_EQ(written == saved, !done);
            EXPECT_EQ(std::filesystem::exists(version), done && newVersion);
            // Only a plain Save that succeeded may change the original file; a new version leaves
            // it alone even when done.
            EXPECT_EQ(contentOf(own) == saved, !done || newVersion);
        };
        // Guards against a walk that meets hardly any calls and so would pass without testing
        // much.
        EXPECT_GT(walkFailingCalls(folder, prepare, save, check), 4);
    }
    application->active = nullptr;
}

TEST_F(FileCommands, RevertAsksAndReadsTheSavedDocumentAgain)
{
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    application->active = document;
    EXPECT_EQ(run("Revert", false), -1) << "no path";
    document->setPath(pathOf("take.doc"));
    document->count = 3;
    // Called directly because the document was never marked modified, and the Save command would
    // refuse it.
    ASSERT_TRUE(application->saveDocument(document, nullptr));
    EXPECT_EQ(run("Revert", false), 1);
    const int readsBefore = CountDocument::reads;
    pressKey(kVkEscape);
    // A cancelled question still counts as a command carried out, hence 1; only the read count
    // shows that nothing happened.
    EXPECT_EQ(run("Revert"), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was asked";
    EXPECT_EQ(CountDocument::reads, readsBefore) << "Cancel reads nothing";
    pressKey(kVkReturn);
    EXPECT_EQ(run("Revert"), 1);
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(CountDocument::reads, readsBefore + 1) << "Revert reads the saved file again";
    // One entry after two runs: the cancelled Revert discarded nothing.
    ASSERT_EQ(application->discarded.size(), 1u) << "the document read again replaces the old one";
    EXPECT_EQ(application->discarded.front(), document.get());
    application->active = nullptr;
}

TEST_F(FileCommands, CloseWithoutADocumentWindowClosesTheActiveDocumentAfterAskingToSave)
{
    struct Case
    {
        bool modified;
        uint8_t key; // 0: nothing is asked
        int32_t answer;
        bool closed;
        bool saved;
    };
    const Case cases[] = {
        {false, 0, 1, true, false},
        {true, kVkEscape, -1, false, false},
        {true, 'D', 1, true, false},
        {true, kVkReturn, 1, true, true},
    };
    EXPECT_EQ(run("Close"), 1) << "no document, nothing to close";
    EXPECT_TRUE(application->discarded.empty());
    // A window that is not the document's stays open.
    IPtr<desktoptest::TestWindow> other =
        IPtr<desktoptest::TestWindow>::adopt(new desktoptest::TestWindow(URect(0, 0, 100, 80), 0));
    ASSERT_TRUE(other->open());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A name for each case, so a file saved by one cannot be taken for another's.
        const std::string name = "close" + std::to_string(n++) + ".doc";
        IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
        document->setPath(pathOf(name));
        application->active = document;
        application->discarded.clear();
        if (c.modified)
            document->setModified();
        if (c.key)
            pressKey(c.key, c.key == 'D' ? U'd' : 0);
        EXPECT_EQ(run("Close"), c.answer);
        EXPECT_EQ(display().countPendingEvents(), 0) << "the question was answered";
        EXPECT_EQ(application->discarded.size(), c.closed ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(sandbox_.temp().native(name)), c.saved);
        // Don't Save closes the document without clearing its mark: modified and not saved gives
        // true in that row, though it was discarded.
        EXPECT_EQ(document->isModified(), c.modified && !c.saved);
        EXPECT_TRUE(other->isOpen());
        // After Cancel nothing was discarded, so active still points to the document this round is
        // about to release.
        application->active = nullptr;
    }
}

// No active document is set here, so the answers come from the windows alone.
TEST_F(FileCommands, CloseAsksTheFrontDocumentWindow)
{
    EXPECT_EQ(run("Close", false), 1) << "no window open";
    IPtr<desktoptest::TestWindow> window =
        IPtr<desktoptest::TestWindow>::adopt(new desktoptest::TestWindow(URect(0, 0, 100, 80), 0));
    ASSERT_TRUE(window->open());
    window->refuseClose = true;
    EXPECT_EQ(run("Close"), -1);
    EXPECT_TRUE(window->isOpen());
    window->refuseClose = false;
    EXPECT_EQ(run("Close"), 1);
    EXPECT_FALSE(window->isOpen());
}

TEST_F(FileCommands, QuitWithoutModifiedDocumentsAsksNothing)
{
    // Not made the active document: quitting concerns the open documents, not just the one in
    // front.
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    document->setPath(pathOf("untouched.doc"));
    // Were a question asked, this key would cancel it and the quit.
    pressKey(kVkEscape);
    EXPECT_TRUE(application->canQuit(false));
    // One key press queues two events, and both are left.
    EXPECT_EQ(display().countPendingEvents(), 2) << "the key is still waiting";
    EXPECT_FALSE(std::filesystem::exists(sandbox_.temp().native("untouched.doc")));
}

TEST_F(FileCommands, FileQuitIsRefusedWhileAModifiedDocumentIsKept)
{
    IPtr<CountDocument> document = IPtr<CountDocument>::adopt(new CountDocument());
    document->setPath(pathOf("kept.doc"));
    document->setModified();
    pressKey(kVkEscape);
    // 1 says the command was handled, not that the program quits; that is asked of the controller.
    EXPECT_EQ(run("Quit"), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was answered";
    EXPECT_FALSE(controller().isQuitting()) << "Cancel keeps the program running";
    EXPECT_TRUE(document->isModified());
    // The document is still modified after Cancel, so the second Quit asks again.
    pressKey('D', U'd');
    EXPECT_EQ(run("Quit"), 1);
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_TRUE(controller().isQuitting()) << "Don't Save lets the program quit";
    EXPECT_FALSE(std::filesystem::exists(sandbox_.temp().native("kept.doc")));
}

TEST_F(FileCommands, MainMenuItemsRunTheirCommands)
{
    // Done before the menu is made, whose New item must then have a command as its target.
    GApplication::registerCommands();
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    ASSERT_NE(application->getFileMenu(), nullptr);
    UMenuItem* newItem = application->getFileMenu()->findItemByTag(UApplication::kNewItem);
    ASSERT_NE(newItem, nullptr);
    ASSERT_NE(newItem->getTarget(), nullptr);
    EXPECT_TRUE(newItem->getTarget()->isTypeOf("GCommand"));
    EXPECT_EQ(std::string(String(newItem->getName()).text8()), "kNewMenuItem");
    EXPECT_TRUE(newItem->select());
    EXPECT_EQ(application->made, 1) << "the menu item ran File/New";
    EXPECT_FALSE(application->getFileMenu()->findItemByTag(UApplication::kSaveItem)->canSelect())
        << "nothing to save";
    UKeyCode redoKey;
    ASSERT_TRUE(application->getEditMenu()->findItemByTag(UApplication::kRedoItem)->getShortcut(redoKey));
    EXPECT_EQ(redoKey, UKeyCode(u'Z', 0, UModifier::kShift | UModifier::kCtrl)) << "the command's own key";
}

TEST_F(FileCommands, MenusOfADiscardedBarAreNoLongerKept)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    UMenu* recent = application->addRecentDocumentsMenu(ConstString("Recent"));
    ASSERT_EQ(recent->getParentMenu(), application->getFileMenu()) << "it goes into the File menu";
    // A reference of the test's own, so the menu can still be counted once the bar is gone.
    IPtr<UMenu> watched(recent);
    application->addRecentDocument(pathOf("kept-while-shown.doc"));
    const int32_t shown = watched->countItems();
    // The menu must have been filled while shown, or the unchanged count at the end would prove
    // nothing.
    ASSERT_GT(shown, 0);
    bar.reset();
    EXPECT_EQ(application->getFileMenu(), nullptr);
    EXPECT_EQ(application->getEditMenu(), nullptr);
    application->addRecentDocument(pathOf("added-after-the-bar-went.doc"));
    EXPECT_EQ(watched->countItems(), shown) << "a menu no bar shows is not refilled";
}

} // namespace
} // namespace vorn
