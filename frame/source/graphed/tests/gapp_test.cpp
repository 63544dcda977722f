// Tests of the document and application base: the document list, paths, saving through the
// safe save (a failed save keeps the old file), loading, the current and default undo
// histories, the Undo and Redo commands run through the command table, and the Undo and Redo
// menu entries.
#include "graphed/gapp.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gdocument.h"
#include "graphed/geditor.h"
#include "graphed/gfilteredactionprocessor.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "storage/fnpath.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {
namespace {

// A document with one number as content; its writing can be told to fail.
class NumberDocument : public GDocument
{
public:
    VORN_DECLARE_CMCLASS(NumberDocument, GDocument)

    bool writeBinary(CmStreamContext& archive) const override
    {
        // When told to fail, it answers false without writing the number, which the save has to
        // take as a failed write.
        return !failWrite && archive.getStreamer().writeInt32(number);
    }
    // Must read what writeBinary writes, in the same form and order: one 32-bit integer.
    bool readBinary(CmStreamContext& archive) override { return archive.getStreamer().readInt32(number); }

    int32_t number = 0;
    // Shared by every document of this class, so it has to be put back after use; TearDown does
    // this even when a test stops early.
    static bool failWrite;
};

bool NumberDocument::failWrite = false;
FUnknown* createNumberDocument() { return static_cast<FObject*>(new NumberDocument()); }
// Ties the class name to the function that creates an empty document and to the base class.
// Loading relies on this to build a NumberDocument from a file.
MetaClass NumberDocument::metaClass("NumberDocument", &createNumberDocument, nullptr, &GDocument::metaClass);

// Reads the raw bytes, so two saves can be compared exactly. A file that is missing gives an empty
// string, so a check for content also proves that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DocumentFramework : public ::testing::Test
{
protected:
    void TearDown() override
    {
        NumberDocument::failWrite = false;
        // Messages still waiting are addressed to the application, so they are cancelled while it
        // is alive.
        FMessenger::instance()->cancelMessages(application);
    }
    IPtr<FNPath> pathOf(const std::string& name)
    {
        return IPtr<FNPath>::adopt(new FNPath(ConstString(sandbox.temp().native(name).c_str()), kFile));
    }

    // Declared before the application, so the application is built and destroyed while the sandbox
    // is in place.
    SettingsSandbox sandbox;
    actiontest::InstalledClock clock;
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
};

TEST_F(DocumentFramework, DocumentsJoinTheListOnlyWhileAnApplicationExists)
{
    {
        // The constructor alone puts the document on the application's list; no call to add it is
        // needed.
        IPtr<NumberDocument> document = IPtr<NumberDocument>::adopt(new NumberDocument());
        ASSERT_EQ(application->getDocuments().size(), 1u);
        EXPECT_EQ(application->getDocuments()[0], document.get());
        IPtr<GDocument> copy = IPtr<GDocument>::adopt(static_cast<GDocument*>(document->clone()));
        EXPECT_EQ(application->getDocuments().size(), 1u) << "a copy is not listed";
    }
    // Both references ended with the scope. A destroyed document takes itself off the list, which
    // would otherwise keep a dangling pointer.
    EXPECT_TRUE(application->getDocuments().empty());
    EXPECT_TRUE(application->isA("GApplication"));
    EXPECT_TRUE(application->isTypeOf("UApplication"));
}

TEST_F(DocumentFramework, PathIsHeldOnceAndTheDefaultPathNeedsARememberedFolder)
{
    IPtr<NumberDocument> document = IPtr<NumberDocument>::adopt(new NumberDocument());
    IPtr<FNPath> path = pathOf("song.doc");
    document->setPath(path);
    // One reference belongs to the test and one to the document. Setting the same path again must
    // leave the count at 2.
    EXPECT_EQ(path->getRefCount(), 2);
    document->setPath(path);
    EXPECT_EQ(path->getRefCount(), 2);
    // The copy shares the path object instead of making its own, which brings the count to 3.
    IPtr<GDocument> copy = IPtr<GDocument>::adopt(static_cast<GDocument*>(document->clone()));
    EXPECT_EQ(path->getRefCount(), 3);
    document->setPath(nullptr);
    EXPECT_EQ(path->getRefCount(), 2);

    FNPath start(ConstString("/nowhere/start.doc"), kFile);
    String before;
    start.getFullPath(before);
    // No folder has been remembered in this sandbox, so the path passed in comes back unchanged.
    document->getDefaultPath(start);
    String after;
    start.getFullPath(after);
    // Compared as strings, since the bare pointers would only compare addresses.
    EXPECT_EQ(std::u16string(after.text16()), std::u16string(before.text16()));
}

TEST_F(DocumentFramework, SavedDocumentLoadsBackAndAFailedSaveKeepsTheOldFile)
{
    IPtr<NumberDocument> document = IPtr<NumberDocument>::adopt(new NumberDocument());
    IPtr<FNPath> path = pathOf("song.doc");
    document->number = 41;
    document->setPath(path);
    document->setModified();
    // Without a path argument the document is saved to its own path.
    ASSERT_TRUE(application->saveDocument(document, nullptr));
    EXPECT_FALSE(document->isModified());
    const std::string saved = readFile(sandbox.temp().native("song.doc"));
    ASSERT_FALSE(saved.empty());

    NumberDocument::failWrite = true;
    // A save that wrote straight into the file would damage the 41 stored there. The bytes must
    // stay equal to those of the first save.
    document->number = 99;
    document->setModified();
    EXPECT_FALSE(application->saveDocument(document, nullptr));
    EXPECT_TRUE(document->isModified()) << "a failed save leaves the changes unsaved";
    EXPECT_EQ(readFile(sandbox.temp().native("song.doc")), saved);
    NumberDocument::failWrite = false;

    // The answer carries a reference for the caller even when the document was already open, so it
    // is adopted here as well.
    IPtr<GDocument> same = IPtr<GDocument>::adopt(application->loadDocument(path, false));
    EXPECT_EQ(same.get(), document.get()) << "an open document is not read again";
    IPtr<GDocument> loaded = IPtr<GDocument>::adopt(application->loadDocument(path, true));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isA("NumberDocument"));
    // The second argument asks for a fresh document read from the file. It holds the saved 41,
    // while the open document still holds 99.
    EXPECT_EQ(static_cast<NumberDocument*>(loaded.get())->number, 41);
    EXPECT_EQ(loaded->getPath(), path.get());

    EXPECT_EQ(application->loadDocument(pathOf("missing.doc"), false), nullptr);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the load below tries to read it.
    std::ofstream(sandbox.temp().native("junk.doc")) << "not an archive";
    EXPECT_EQ(application->loadDocument(pathOf("junk.doc"), false), nullptr);
    IPtr<NumberDocument> pathless = IPtr<NumberDocument>::adopt(new NumberDocument());
    EXPECT_FALSE(application->saveDocument(pathless, nullptr));
    // Nothing can be created under /proc, so this save fails on the target path and not on the
    // content.
    IPtr<FNPath> unwritable = IPtr<FNPath>::adopt(new FNPath(ConstString("/proc/vorn-cannot/song.doc"), kFile));
    EXPECT_FALSE(application->saveDocument(document, unwritable));
}

// A copy written to another path is no save of the document's own file: a modified document
// stays modified, so that closing it still asks; its own path given as the path is a save.
TEST_F(DocumentFramework, OnlyASaveOfItsOwnFileClearsTheModifiedState)
{
    const struct
    {
        const char* target;
        bool staysModified;
    } cases[] = {{"copy.doc", true}, {"song.doc", false}};
    for (const auto& each : cases) {
        IPtr<NumberDocument> document = IPtr<NumberDocument>::adopt(new NumberDocument());
        document->number = 5;
        document->setPath(pathOf("song.doc"));
        document->setModified();
        // Each call of pathOf makes a new path object. The document's own file is therefore
        // recognised by where the path leads and not by the object.
        ASSERT_TRUE(application->saveDocument(document, pathOf(each.target))) << each.target;
        EXPECT_FALSE(readFile(sandbox.temp().native(each.target)).empty()) << each.target;
        EXPECT_EQ(document->isModified(), each.staysModified) << each.target;
    }
}

// Opening retries a name not found as spelt in its precomposed form, so the decomposed spelling
// of an open document's file name is that document; a file of the decomposed name of its own
// is read as it is.
TEST_F(DocumentFramework, TheDecomposedSpellingOfAnOpenDocumentsFileIsThatDocument)
{
    // The same visible name in two UTF-8 spellings: one code point for the A with diaeresis, or a
    // plain A followed by a combining diaeresis.
    const std::string composed = "\xC3\x84rger.doc";
    const std::string decomposed = "A\xCC\x88rger.doc";
    auto utf8Path = [&](const std::string& name) {
        String text;
        // The names hold bytes outside ASCII, so they are read explicitly as UTF-8.
        text.assignUtf8(sandbox.temp().native(name).c_str());
        return IPtr<FNPath>::adopt(new FNPath(text, kFile));
    };
    IPtr<NumberDocument> document = IPtr<NumberDocument>::adopt(new NumberDocument());
    document->number = 7;
    document->setPath(utf8Path(composed));
    document->setModified();
    ASSERT_TRUE(application->saveDocument(document, nullptr));

    IPtr<GDocument> same = IPtr<GDocument>::adopt(application->loadDocument(utf8Path(decomposed), false));
    EXPECT_EQ(same.get(), document.get()) << "no second document of the file";
    // A second document of the same file could overwrite the changes of the first, so the list
    // must not grow.
    EXPECT_EQ(application->getDocuments().size(), 1u);
    same = nullptr;

    IPtr<NumberDocument> other = IPtr<NumberDocument>::adopt(new NumberDocument());
    other->number = 8;
    other->setPath(utf8Path(decomposed));
    other->setModified();
    ASSERT_TRUE(application->saveDocument(other, nullptr));
    // Closes the second document, so that the load below has to read its file and cannot find it
    // among the open ones.
    other = nullptr;
    IPtr<GDocument> own = IPtr<GDocument>::adopt(application->loadDocument(utf8Path(decomposed), false));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own.get(), document.get()) << "the decomposed name is a file of its own now";
    // The 8 comes from the file with the decomposed name. The precomposed one holds 7, so the two
    // files are told apart.
    EXPECT_EQ(static_cast<NumberDocument*>(own.get())->number, 8);
}

TEST_F(DocumentFramework, UndoAndRedoRunThroughTheCommandTableOnTheCurrentHistory)
{
    GCommandManager* manager = GCommandManager::instance();
    GCommand* undo = manager->addCommand("Edit", "Undo", ConstString(), UKeyCode());
    GCommand* redo = manager->addCommand("Edit", "Redo", ConstString(), UKeyCode());
    // The history is still empty, so the command is there but cannot run.
    EXPECT_FALSE(undo->canExecute());
    actiontest::Document cells{};
    IPtr<GAction> edit = IPtr<GAction>::adopt(actiontest::newCellAction(cells, 0, 7));
    ASSERT_TRUE(application->getCurrentProcessor()->performAction(edit, u"Set"));
    EXPECT_TRUE(undo->canExecute());
    // The command answers 1 when it was carried out. It is given no history and finds the
    // application's current one itself.
    EXPECT_EQ(undo->execute(), 1);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(redo->execute(), 1);
    EXPECT_EQ(cells[0], 7);
    application->getCurrentProcessor()->suspend(true);
    // There is an action to undo, but a suspended history refuses it, and the command has to say
    // so beforehand.
    EXPECT_FALSE(undo->canExecute());
    application->getCurrentProcessor()->suspend(false);
}

TEST_F(DocumentFramework, CurrentHistoryFollowsTheDefaultAndFallsBackWhenItGoes)
{
    GActionProcessor* global = application->getGlobalProcessor();
    ASSERT_EQ(application->getCurrentProcessor(), global);
    EXPECT_EQ(getGlobalProcessor(), global);
    IPtr<GActionProcessor> project = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    // Clears earlier messages, so that the update found below comes from the change of the default
    // history.
    FMessenger::instance()->cancelMessages(application);
    application->setDefaultProcessor(project);
    EXPECT_EQ(application->getCurrentProcessor(), project.get());
    EXPECT_TRUE(FMessenger::instance()->hasMessages(application, "UpdateEditMenus"));
    application->setDefaultProcessor(nullptr);
    // With neither a current nor a default history set, the global one is used, so there is still
    // a history to record into.
    EXPECT_EQ(application->getCurrentProcessor(), global);

    {
        IPtr<GActionProcessor> window = IPtr<GActionProcessor>::adopt(new GActionProcessor());
        application->setCurrentProcessor(window);
        EXPECT_EQ(application->getCurrentProcessor(), window.get());
        // The application holds a reference: it lets go when told, and the history can go.
        application->setCurrentProcessor(nullptr);
    }
    EXPECT_EQ(application->getCurrentProcessor(), global);
}

TEST_F(DocumentFramework, AnActiveWindowsHistoryIsCurrentAndAnEditorWithoutOneKeepsTheDefault)
{
    IPtr<GActionProcessor> project = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    application->setDefaultProcessor(project);
    IPtr<GActionProcessor> own = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    // Held by a plain pointer with its first reference, which is released at the end of the test
    // after the last case has used it.
    auto* filtered = new GFilteredActionProcessor(own);
    struct Case
    {
        const char* name;
        GActionProcessorBase* history;
        uint32_t options;
        // The history the application should use while the window is active. Only the first case
        // expects the editor's own; a filtered processor leaves the default in use even though it
        // wraps that same history.
        GActionProcessor* currentWhileActive;
    };
    const Case cases[] = {
        {"its own history", own, 0, own},
        {"no history of its own: the default", nullptr, 0, project},
        {"no undo at all", own, GEditController::kNoActionProcessor, project},
        {"a filtered processor", filtered, 0, project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = IPtr<GEditController>::adopt(new GEditController());
        // setActionProcessor takes over a reference. One is added for it, since the table's
        // histories serve more than one case and must outlive the controller.
        if (c.history)
            c.history->addRef();
        controller->setActionProcessor(c.history);
        controller->setOptions(c.options);
        auto window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 80), ConstString("editor")));
        window->setController(static_cast<CmObject*>(controller.get()));
        window->setActive(true);
        EXPECT_EQ(application->getCurrentProcessor(), c.currentWhileActive);
        window->setActive(false);
        // Deactivating the window must bring back the default, or later edits would go into the
        // history of a window no longer in use.
        EXPECT_EQ(application->getCurrentProcessor(), project.get()) << "back to the default";
        window->setController(nullptr);
    }
    filtered->release();
    application->setDefaultProcessor(nullptr);
}

TEST(GApplicationLifetime, PostedEditMenuUpdatesDoNotOutliveTheApplication)
{
    // No fixture and no smart pointer here, so the release below is the last one and destroys the
    // application at a chosen point.
    auto* application = new GApplication();
    sendUpdateEditMenus();
    ASSERT_TRUE(FMessenger::instance()->hasMessages(application, "UpdateEditMenus"));
    // Only the address is compared once the application is gone.
    FUnknown* gone = UApplication::getApplication();
    application->release();
    // A null name asks for messages of any kind to the old address.
    EXPECT_FALSE(FMessenger::instance()->hasMessages(gone, nullptr));
    // A message left behind would be delivered to the destroyed application, so this call must
    // find nothing for it.
    FMessenger::instance()->deliverPostedMessages();
}

TEST_F(DocumentFramework, UndoAndRedoEntriesShowTheNextActions)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    auto* edit = new UMenu(ConstString("Edit"));
    edit->appendItem(u"Undo", 8, nullptr);
    edit->appendItem(u"Redo", 9, nullptr);
    // The bar keeps the menu from here on, and the test goes on using the plain pointer while the
    // bar is alive.
    ASSERT_TRUE(bar->addMenu(edit));
    GActionProcessor* history = application->getCurrentProcessor();
    actiontest::Document cells{};
    IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(cells, 1, 3));
    ASSERT_TRUE(history->performAction(action, u"Move Event"));
    // Called directly, so the test does not depend on the posted message being delivered.
    application->updateUndoItems(bar, history);
    EXPECT_EQ(std::string(String(edit->findItemByTag(8)->getTitle()).text8()), "Undo Move Event");
    EXPECT_TRUE(edit->findItemByTag(8)->isEnabled());
    // With nothing to redo the entry shows the bare word and is disabled.
    EXPECT_EQ(std::string(String(edit->findItemByTag(9)->getTitle()).text8()), "Redo");
    EXPECT_FALSE(edit->findItemByTag(9)->isEnabled());
    history->undo();
    // The undo changes the history but not the entries, so they are brought up to date again. The
    // title of the action then moves from the Undo entry to the Redo entry.
    application->updateUndoItems(bar, history);
    EXPECT_EQ(std::string(String(edit->findItemByTag(8)->getTitle()).text8()), "Undo");
    EXPECT_EQ(std::string(String(edit->findItemByTag(9)->getTitle()).text8()), "Redo Move Event");
}

} // namespace
} // namespace vorn
