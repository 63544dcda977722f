// Tests of the application's File commands that ask for a file, driven as a user answers the
// dialogs: Open, Save of a new document, Save As (cancelled, failing, and where it starts), the save questions
// before quitting, and documents opened from outside by their file type.
#include "graphed/gapp.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "graphed/gdocument.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "environmentsetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// A document holding one number.
class CounterDocument : public GDocument
{
public:
    VORN_DECLARE_CMCLASS(CounterDocument, GDocument)

    bool writeBinary(CmStreamContext& archive) const override { return archive.getStreamer().writeInt32(number); }
    bool readBinary(CmStreamContext& archive) override { return archive.getStreamer().readInt32(number); }
    // Its window would hold an opened document: the test's list stands in.
    UWindow* openMainWindow(int32_t) override
    {
        opened.push_back(IPtr<GDocument>(this));
        return nullptr;
    }

    int32_t number = 0;
    static std::vector<IPtr<GDocument>> opened;
};

std::vector<IPtr<GDocument>> CounterDocument::opened;

FUnknown* createCounterDocument() { return static_cast<FObject*>(new CounterDocument()); }
MetaClass CounterDocument::metaClass("CounterDocument", &createCounterDocument, nullptr, &GDocument::metaClass);

// The native text of a file path; empty for none or another kind of path.
std::string nativeTextOf(FPath* path)
{
    char native[FNFileSystem::kNativeTextSize] = {};
    if (path && path->isTypeOf("FNPath"))
        FNFileSystem::getNativeText(*static_cast<FNPath*>(path), native);
    return native;
}

// Its documents are ".cnt" files; the active document is the one the test gives it.
class CounterApplication : public GApplication
{
public:
    const FFileType& getDocumentFileType() override
    {
        static const FFileType type(u"Counter", u"CNTR", u"cnt", u"cnt", u"application/x-counter");
        return type;
    }
    GDocument* getActiveDocument() override { return active; }
    // Answers refuseSaveTo's opposite, noting the chosen path and the path the document had then.
    bool canSaveTo(GDocument& document, FPath& path) override
    {
        const std::string over = nativeTextOf(document.getPath());
        asked.push_back(nativeTextOf(&path) + " over " + (over.empty() ? "none" : over));
        return !refuseSaveTo;
    }

    GDocument* active = nullptr;
    bool refuseSaveTo = false;
    std::vector<std::string> asked;
};

class ApplicationFiles : public DialogTest
{
protected:
    ~ApplicationFiles() override
    {
        CounterDocument::opened.clear();
        if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
            paths->removeKey("Project");
    }
    int32_t command(const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("File", name));
        FMessage message("Interpret");
        message.setObject("Action", action, false);
        return int32_t(application->notify(&message));
    }
    // The user types the path into the file dialog and presses Return.
    void answer(const std::string& path)
    {
        then([this, path] {
            display().typeText(path);
            display().typeKey(key::kReturn);
        });
    }
    void cancelDialog()
    {
        then([this] { display().typeKey(key::kEscape); });
    }
    // The document's path as a native path text; empty without one.
    static std::string pathText(GDocument& document) { return nativeTextOf(document.getPath()); }
    IPtr<CounterDocument> counter(int32_t number)
    {
        IPtr<CounterDocument> document = IPtr<CounterDocument>::adopt(new CounterDocument());
        document->number = number;
        document->setModified();
        return document;
    }

    IPtr<CounterApplication> application = IPtr<CounterApplication>::adopt(new CounterApplication());
};

TEST_F(ApplicationFiles, SavingANewDocumentAsksForItsPathAndOpenReadsItBack)
{
    IPtr<CounterDocument> document = counter(42);
    application->active = document;
    const std::string file = temp_.native("first.cnt");
    answer(file);
    EXPECT_EQ(command("Save"), 1);
    EXPECT_FALSE(display().exhausted) << "the save dialog was shown";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(pathText(*document), file);
    EXPECT_FALSE(document->isModified());

    application->active = nullptr;
    document = nullptr;
    answer(file);
    EXPECT_EQ(command("Open"), 1);
    ASSERT_EQ(application->getDocuments().size(), 1u);
    auto* opened = static_cast<CounterDocument*>(application->getDocuments().front());
    EXPECT_EQ(opened->number, 42);

    // The same file chosen again answers the open document.
    answer(file);
    EXPECT_EQ(command("Open"), 1);
    EXPECT_EQ(application->getDocuments().size(), 1u);
}

// Open answers that it failed when the chosen file does not open, as gone, as no document or
// as a damaged one, and opens nothing; a cancelled dialog is no failure.
TEST_F(ApplicationFiles, OpenAnswersThatItFailedWhenTheChosenFileDoesNotOpen)
{
    IPtr<CounterDocument> document = counter(5);
    application->active = document;
    const std::string good = temp_.native("good.cnt");
    answer(good);
    ASSERT_EQ(command("Save As"), 1);
    application->active = nullptr;
    document = nullptr;
    const std::string bytes = temp_.read("good.cnt");
    ASSERT_GT(bytes.size(), 4u);
    temp_.write("cut.cnt", bytes.substr(0, bytes.size() - 2));
    temp_.write("noise.cnt", "no document here");
    // A link whose file is gone: the dialog takes the name, the file cannot be opened.
    std::filesystem::create_symlink(temp_.native("gone/lost.cnt"), temp_.native("gone.cnt"));

    for (const char* name : {"gone.cnt", "cut.cnt", "noise.cnt"}) {
        answer(temp_.native(name));
        EXPECT_EQ(command("Open"), -1) << name;
        EXPECT_TRUE(application->getDocuments().empty()) << name;
    }
    cancelDialog();
    EXPECT_EQ(command("Open"), 1) << "cancelled";
    EXPECT_TRUE(application->getDocuments().empty());
    answer(good);
    EXPECT_EQ(command("Open"), 1);
    EXPECT_EQ(application->getDocuments().size(), 1u);
}

TEST_F(ApplicationFiles, SaveAsWritesANewFileAndKeepsThePathWhenCancelledOrFailing)
{
    IPtr<CounterDocument> document = counter(7);
    application->active = document;
    const std::string first = temp_.native("one.cnt");
    answer(first);
    ASSERT_EQ(command("Save As"), 1);
    ASSERT_EQ(pathText(*document), first);

    cancelDialog();
    EXPECT_EQ(command("Save As"), -1);
    EXPECT_EQ(pathText(*document), first) << "a cancelled dialog changes nothing";

    const std::string second = temp_.native("two.cnt");
    answer(second);
    EXPECT_EQ(command("Save As"), 1);
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(pathText(*document), second);

    // A file that cannot be created (no file can be made in /proc): the document keeps its
    // previous path.
    answer("/proc/three.cnt");
    EXPECT_EQ(command("Save As"), -1);
    EXPECT_EQ(pathText(*document), second);

    application->active = nullptr;
    EXPECT_EQ(command("Save As"), -1) << "no document to save";
}

TEST_F(ApplicationFiles, AFailedFirstSaveOfANewDocumentLeavesItWithoutAPath)
{
    // A file that cannot be created (no file can be made in /proc, whoever runs the test),
    // chosen from the command and from the question at quit: the document stays a new one,
    // without the path of a file that was never written.
    for (const bool atQuit : {false, true}) {
        SCOPED_TRACE(atQuit);
        IPtr<CounterDocument> document = counter(3);
        application->active = atQuit ? nullptr : document.get();
        const std::string file = atQuit ? "/proc/at-quit.cnt" : "/proc/first.cnt";
        if (atQuit)
            then([this] { display().typeKey(key::kReturn); });
        answer(file);
        if (atQuit)
            EXPECT_FALSE(application->canQuit(false));
        else
            EXPECT_EQ(command("Save"), -1);
        EXPECT_FALSE(display().exhausted) << "the save dialog was answered";
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(document->getPath(), nullptr);
        EXPECT_TRUE(document->isModified());
        display().exhausted = false;
        display().steps.clear();
    }
}

// The program is asked about the path chosen for a save before the document takes it: a Save As
// or a first save it refuses leaves the document with its path, and writes no file.
TEST_F(ApplicationFiles, ASaveToAChosenPathIsAskedBeforeTheDocumentTakesItAndARefusalKeepsItsPath)
{
    IPtr<CounterDocument> document = counter(5);
    application->active = document;
    const std::string first = temp_.native("first.cnt");
    const std::string second = temp_.native("second.cnt");
    application->refuseSaveTo = true;
    answer(first);
    EXPECT_EQ(command("Save"), -1);
    EXPECT_EQ(document->getPath(), nullptr);
    application->refuseSaveTo = false;
    answer(first);
    ASSERT_EQ(command("Save As"), 1);
    application->refuseSaveTo = true;
    answer(second);
    EXPECT_EQ(command("Save As"), -1);
    EXPECT_EQ(pathText(*document), first);
    EXPECT_FALSE(std::filesystem::exists(second));
    const std::vector<std::string> asked = {first + " over none", first + " over none", second + " over " + first};
    EXPECT_EQ(application->asked, asked);
}

// Proposes a folder of its own for saving, whatever its path.
class ProposingDocument : public CounterDocument
{
public:
    void getDefaultPath(FPath& out) const override { out.assign(*proposal); }

    IPtr<FNPath> proposal;
};

TEST_F(ApplicationFiles, SaveAsOfADocumentWithAFileStartsInThatFilesFolder)
{
    IPtr<ProposingDocument> document = IPtr<ProposingDocument>::adopt(new ProposingDocument());
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("proposed")));
    document->proposal = temp_.folder("proposed");
    application->active = document;
    const std::string first = temp_.native("one.cnt");
    answer(first);
    ASSERT_EQ(command("Save As"), 1);

    // A bare name typed into the dialog lands in the folder the dialog started in.
    answer("two.cnt");
    EXPECT_EQ(command("Save As"), 1);
    EXPECT_EQ(pathText(*document), temp_.native("two.cnt"));
    EXPECT_TRUE(std::filesystem::exists(temp_.native("two.cnt")));
    EXPECT_FALSE(std::filesystem::exists(temp_.native("proposed/two.cnt")));
}

// Proposes a name but no folder, as a new project without a project folder does.
class NamingDocument : public CounterDocument
{
public:
    void getDefaultPath(FPath& out) const override { out.setPath(ConstString(u"Song.cnt"), kFile); }
};

TEST_F(ApplicationFiles, ANewDocumentWithoutAFolderStartsWhereDocumentsWentLastElseAtHome)
{
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("home")));
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("songs")));
    // The home folder is the test's until the test ends, also when it ends early.
    struct HomeFolder
    {
        explicit HomeFolder(const std::string& folder)
        {
            if (const char* home = std::getenv("HOME"))
                kept = home;
            ::setenv("HOME", folder.c_str(), 1);
        }
        ~HomeFolder()
        {
            if (kept)
                ::setenv("HOME", kept->c_str(), 1);
            else
                ::unsetenv("HOME");
        }
        std::optional<std::string> kept;
    } home(temp_.native("home"));

    // Nothing remembered: the home folder, with the name the document proposes (Return takes it).
    IPtr<NamingDocument> first = IPtr<NamingDocument>::adopt(new NamingDocument());
    application->active = first;
    then([this] { display().typeKey(key::kReturn); });
    EXPECT_EQ(command("Save As"), 1);
    EXPECT_EQ(pathText(*first), temp_.native("home/Song.cnt"));

    // Saved elsewhere: the next new document starts in that folder.
    answer(temp_.native("songs/one.cnt"));
    ASSERT_EQ(command("Save As"), 1);
    IPtr<NamingDocument> second = IPtr<NamingDocument>::adopt(new NamingDocument());
    second->setModified();
    application->active = second;
    answer("two.cnt");
    EXPECT_EQ(command("Save"), 1);
    EXPECT_EQ(pathText(*second), temp_.native("songs/two.cnt"));
}

TEST_F(ApplicationFiles, AHomeFolderWhoseNameHoldsAByteOutsideUtf8IsWhereANewDocumentStarts)
{
    // "J\xF6rg" in Latin-1, as an older system named the folder.
    const std::string home = temp_.native("J\xF6rg");
    ASSERT_TRUE(std::filesystem::create_directory(home));
    testing::EnvironmentSetting homeSetting("HOME", home.c_str());
    IPtr<NamingDocument> document = IPtr<NamingDocument>::adopt(new NamingDocument());
    application->active = document;
    then([this] { display().typeKey(key::kReturn); });
    EXPECT_EQ(command("Save As"), 1);
    EXPECT_EQ(pathText(*document), home + "/Song.cnt");
    EXPECT_TRUE(std::filesystem::exists(home + "/Song.cnt"));
}

TEST_F(ApplicationFiles, OpenWithNothingRememberedStartsAtHome)
{
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("home")));
    const char* kept = std::getenv("HOME");
    const std::string previousHome = kept ? kept : "";
    ::setenv("HOME", temp_.native("home").c_str(), 1);
    IPtr<CounterDocument> document = counter(9);
    application->active = document;
    answer(temp_.native("home/at-home.cnt"));
    const int32_t saved = command("Save As");
    application->active = nullptr;
    document = nullptr;
    if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
        paths->removeKey("Project");
    // A bare name typed into the dialog is a file of the folder it opened in.
    answer("at-home.cnt");
    const int32_t opened = command("Open");
    if (kept)
        ::setenv("HOME", previousHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(application->getDocuments().size(), 1u);
    EXPECT_EQ(static_cast<CounterDocument*>(application->getDocuments().front())->number, 9);
}

TEST_F(ApplicationFiles, OpenAndSaveAsRememberTheChosenFilesFolder)
{
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("saved")));
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("songs")));
    const auto remembered = [] {
        FNPath folder(kFolder);
        if (!folder.loadDefaultPath("Project"))
            return std::string();
        char native[FNFileSystem::kNativeTextSize] = {};
        FNFileSystem::getNativeText(folder, native);
        std::string text(native);
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    IPtr<CounterDocument> document = counter(3);
    application->active = document;
    answer(temp_.native("songs/one.cnt"));
    ASSERT_EQ(command("Save As"), 1);
    answer(temp_.native("saved/two.cnt"));
    ASSERT_EQ(command("Save As"), 1);
    EXPECT_EQ(remembered(), temp_.native("saved"));

    application->active = nullptr;
    document = nullptr;
    answer(temp_.native("songs/one.cnt"));
    ASSERT_EQ(command("Open"), 1);
    EXPECT_EQ(remembered(), temp_.native("songs"));
}

TEST_F(ApplicationFiles, QuitAsksEveryModifiedDocumentInTurn)
{
    struct Case
    {
        bool modified[2];
        bool blocked; // a folder takes the place of the first document's file: its save fails
        std::vector<uint8_t> keys; // one per question, in turn; 0 closes the box
        bool quits;
        bool saved[2];
    };
    // 'D' answers "Don't Save", Return "Save", Escape "Cancel".
    const Case cases[] = {
        {{true, false}, false, {key::kReturn}, true, {true, false}},
        {{true, false}, false, {'D'}, true, {false, false}},
        {{true, false}, false, {key::kEscape}, false, {false, false}},
        {{true, true}, false, {0}, false, {false, false}},
        {{true, true}, false, {'D', key::kEscape}, false, {false, false}},
        {{true, true}, false, {key::kReturn, key::kReturn}, true, {true, true}},
        // A save that fails ends the questions and the quit; the second is not asked.
        {{true, true}, true, {key::kReturn}, false, {false, false}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string names[2];
        IPtr<CounterDocument> documents[2];
        for (int i = 0; i < 2; ++i) {
            names[i] = "quit" + std::to_string(n) + "-" + std::to_string(i) + ".cnt";
            documents[i] = IPtr<CounterDocument>::adopt(new CounterDocument());
            documents[i]->setPath(IPtr<FNPath>::adopt(new FNPath(ConstString(temp_.native(names[i]).c_str()), kFile)));
            if (c.modified[i])
                documents[i]->setModified();
        }
        ++n;
        if (c.blocked) {
            ASSERT_TRUE(std::filesystem::create_directory(temp_.native(names[0])));
        }
        int asked = 0;
        for (uint8_t pressed : c.keys)
            then([this, pressed, &asked] {
                UWindow* box = dialogtest::ScriptedDisplay::frontModal();
                asked += box != nullptr;
                if (pressed == 0 && box)
                    display().injectCloseRequest(*box->getNativeWindow());
                else if (pressed != 0)
                    display().typeKey(pressed, pressed == 'D' ? U'd' : 0);
            });
        EXPECT_EQ(application->canQuit(false), c.quits);
        EXPECT_TRUE(display().steps.empty()) << "fewer questions than answers";
        EXPECT_EQ(asked, int(c.keys.size())) << "every answer met a question";
        EXPECT_FALSE(display().exhausted) << "more questions than answers";
        display().exhausted = false;
        display().steps.clear();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(std::filesystem::is_regular_file(temp_.native(names[i])), c.saved[i]) << i;
            EXPECT_EQ(documents[i]->isModified(), c.modified[i] && !c.saved[i]) << i;
        }
    }
}

TEST_F(ApplicationFiles, QuitSavesANewDocumentThroughTheSaveDialogAndACancelledDialogKeepsIt)
{
    IPtr<CounterDocument> document = counter(5);
    // "Save", then the save dialog cancelled: the quit is cancelled too.
    then([this] { display().typeKey(key::kReturn); });
    cancelDialog();
    EXPECT_FALSE(application->canQuit(false));
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(document->getPath(), nullptr);

    const std::string file = temp_.native("at-quit.cnt");
    then([this] { display().typeKey(key::kReturn); });
    answer(file);
    EXPECT_TRUE(application->canQuit(false));
    EXPECT_FALSE(display().exhausted) << "the question and the save dialog were answered";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(pathText(*document), file);
    EXPECT_FALSE(document->isModified());
}

TEST_F(ApplicationFiles, DocumentsOpenedFromOutsideMustBeOfTheDocumentType)
{
    IPtr<CounterDocument> document = counter(5);
    const std::string file = temp_.native("outside.cnt");
    ASSERT_TRUE(application->saveDocument(document, IPtr<FNPath>::adopt(new FNPath(ConstString(file.c_str()), kFile))));
    std::ofstream(temp_.native("notes.txt")) << "5";

    const String text(file.c_str());
    EXPECT_FALSE(application->openDocument(String(temp_.native("notes.txt").c_str()).text16(), 0))
        << "not a document type";
    EXPECT_TRUE(CounterDocument::opened.empty());
    EXPECT_TRUE(application->openDocument(text.text16(), 0));
    ASSERT_EQ(CounterDocument::opened.size(), 1u);

    // A component asks to open it again through the service message: the open one answers.
    FMessage service("ServiceAction");
    service.setString("Command", u"OpenFile");
    service.setObject("Path", new FNPath(ConstString(file.c_str()), kFile), true);
    EXPECT_EQ(application->notify(&service), 1);
    EXPECT_EQ(CounterDocument::opened.size(), 1u) << "the open document answers";
}

} // namespace
} // namespace vorn
