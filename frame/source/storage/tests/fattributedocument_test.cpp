// Tests of attribute document files: safe saving beside the previous version, also where a call
// on the files fails, and loading.
#include "storage/fattributedocument.h"

#include "collect/fattributes.h"
#include "filesizelimit.h"
#include "failingcalls.h"
#include "freshprocess.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/settingssandbox.h"
#include "storage/tests/unreadableuserfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorn {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Stores one integer, or fails to store.
class Stored : public CmObject
{
public:
    explicit Stored(int64_t value, bool fail = false) : value_(value), fail_(fail) {}
    bool store(FAttributes& set) const override
    {
        if (fail_)
            return false;
        set.setInt("v", value_);
        return true;
    }
    bool restore(const FAttributes& set) override { return set.getInt64("v", value_); }
    int64_t value() const { return value_; }

private:
    int64_t value_;
    bool fail_;
};

bool gAnswer = false;
int gAsked = 0;
String gQuestion, gReplaceTitle, gCancelTitle;
bool answerQuestion(const String& question, const String& replaceButton, const String& cancelButton)
{
    ++gAsked;
    gQuestion = question;
    gReplaceTitle = replaceButton;
    gCancelTitle = cancelButton;
    return gAnswer;
}

TEST(FAttributesDocument, SavesWithTheExtensionOnceAndLoadsBack)
{
    SettingsSandbox sandbox;
    auto saved = IPtr<Stored>::adopt(new Stored(42));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *saved, false));
    EXPECT_TRUE(fileExists(sandbox.settingsFile("Prefs.xml")));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Other.xml", "Root", *saved, false));
    EXPECT_TRUE(fileExists(sandbox.settingsFile("Other.xml")));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Other.xml.xml")));

    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 42);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(FAttributes::loadFromXmlFile("Prefs", "WrongRoot", *set));
    EXPECT_FALSE(FAttributes::loadFromXmlFile("Missing", "Root", *set));
}

TEST(FAttributesDocument, FailedSaveLeavesThePreviousFileAndNoCopy)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    const std::string before = readFile(sandbox.settingsFile("Prefs.xml"));
    ASSERT_FALSE(before.empty());

    auto failing = IPtr<Stored>::adopt(new Stored(2, true));
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *failing, false));
    EXPECT_EQ(readFile(sandbox.settingsFile("Prefs.xml")), before);
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));

    EXPECT_FALSE(FAttributes::saveObjectAsXml("New", "Root", *failing, false));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("New.xml")));
}

TEST(FAttributesDocument, ReplacingAsksAndADeclineChangesNothing)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    auto second = IPtr<Stored>::adopt(new Stored(2));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, true));
    const std::string before = readFile(sandbox.settingsFile("Prefs.xml"));

    setReplaceQuestion(nullptr);
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    setReplaceQuestion(&answerQuestion);
    gAnswer = false;
    gAsked = 0;
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(gQuestion.compare(ConstString("Do you want to replace Prefs?")), 0);
    EXPECT_EQ(gReplaceTitle.compare(ConstString("Replace")), 0);
    EXPECT_EQ(gCancelTitle.compare(ConstString("Cancel")), 0);
    EXPECT_EQ(readFile(sandbox.settingsFile("Prefs.xml")), before);
    gAnswer = true;
    EXPECT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    setReplaceQuestion(nullptr);
    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 2);
}

TEST(FAttributesDocument, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    const std::string file = sandbox.settingsFile("Prefs.xml");
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string before = readFile(file);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    auto second = IPtr<Stored>::adopt(new Stored(2));
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, false));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));
}

TEST(FAttributesDocument, AnInterruptedSaveIsReadFromTheCopy)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(5));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    // What a save cut off between keeping the copy and putting the new file in place leaves.
    ASSERT_EQ(::rename(sandbox.settingsFile("Prefs.xml").c_str(), sandbox.settingsFile("Prefs_old.xml").c_str()), 0);
    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 5);
}

std::vector<std::pair<std::string, std::string>> gSetAside;
void noteSetAside(const String& name, const String& keptAs) { gSetAside.emplace_back(name.text8(), keptAs.text8()); }

// A file of the user's that is there but does not open (no read permission, a failing device)
// fails the load, as a damaged file does, rather than its older copy being read in its place:
// the caller sets it aside and the user is told, and the next save writes nothing over it.
TEST(FAttributesDocument, AFileThatDoesNotOpenIsNotReplacedByItsOlderCopy)
{
    for (const int error : {EACCES, EIO}) {
        SCOPED_TRACE(error);
        SettingsSandbox sandbox;
        auto older = IPtr<Stored>::adopt(new Stored(1));
        auto newer = IPtr<Stored>::adopt(new Stored(2));
        ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs_old", "Root", *older, false));
        ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *newer, false));
        const std::string file = sandbox.settingsFile("Prefs.xml");
        const std::string before = readFile(file);
        auto loaded = IPtr<Stored>::adopt(new Stored(99));
        bool read = false;
        {
            FailingCalls calls(file.substr(0, file.rfind('/')));
            calls.setError(FileCall::kOpen, error);
            calls.failCall(1);
            read = FAttributes::loadObjectFromXml("Prefs", "Root", *loaded);
            ASSERT_EQ(calls.kindOf(1), FileCall::kOpen);
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(loaded->value(), 99);
        EXPECT_EQ(readFile(file), before) << "reading changes no file";

        // What the program's readers do with a file they could not read, then the session's save.
        gSetAside.clear();
        setSetAsideNotice(&noteSetAside);
        if (!read)
            setAsideUnreadableDocument("Prefs");
        setSetAsideNotice(nullptr);
        auto session = IPtr<Stored>::adopt(new Stored(3));
        ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *session, false));
        EXPECT_EQ(readFile(sandbox.settingsFile("Prefs (unreadable).xml")), before);
        ASSERT_EQ(gSetAside.size(), 1u);
        EXPECT_EQ(gSetAside[0].first, "Prefs.xml");
        EXPECT_EQ(gSetAside[0].second, "Prefs (unreadable).xml");
    }
}

// A file in the program folder, under a name of this process's own, removed at the end.
class ProgramFolderFile
{
public:
    ProgramFolderFile(const std::string& name, const std::string& content)
    {
        char folder[FNFileSystem::kNativeTextSize];
        EXPECT_TRUE(FNFileSystem::getNativeText(getProgramFolder(), folder));
        path_ = std::string(folder) + "/" + name;
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    }
    ~ProgramFolderFile() { ::unlink(path_.c_str()); }
    ProgramFolderFile(const ProgramFolderFile&) = delete;
    ProgramFolderFile& operator=(const ProgramFolderFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// With the user's file missing its copy is read in its place; a copy that is there but cannot be
// read (damaged, or not opening) fails the load, as the user's file would. Setting the document
// aside then moves the copy, which is what the read found, and the user is told; the next load
// reads the program folder's file, as for a user who has none.
TEST(FAttributesDocument, ACopyReadInPlaceOfAMissingFileIsSetAsideAndTheProgramFoldersFileIsRead)
{
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "damaged copy" : "copy that does not open");
        SettingsSandbox sandbox;
        const std::string name = "Shipped Prefs " + std::to_string(::getpid());
        auto shipped = IPtr<Stored>::adopt(new Stored(7));
        ASSERT_TRUE(FAttributes::saveObjectAsXml(ConstString(name.c_str()), "Root", *shipped, false));
        const std::string user = sandbox.settingsFile(name + ".xml");
        ProgramFolderFile program(name + ".xml", readFile(user));
        ASSERT_EQ(::unlink(user.c_str()), 0);
        auto older = IPtr<Stored>::adopt(new Stored(1));
        ASSERT_TRUE(FAttributes::saveObjectAsXml(ConstString((name + "_old").c_str()), "Root", *older, false));
        const std::string copy = sandbox.settingsFile(name + "_old.xml");
        if (opens)
            std::ofstream(copy, std::ios::binary | std::ios::trunc) << readFile(copy).substr(0, 20);
        const std::string before = readFile(copy);

        auto loaded = IPtr<Stored>::adopt(new Stored(99));
        bool read = false;
        {
            FailingCalls calls(copy.substr(0, copy.rfind('/')));
            calls.failCall(opens ? 0 : 1);
            read = FAttributes::loadObjectFromXml(ConstString(name.c_str()), "Root", *loaded);
            if (!opens) {
                ASSERT_EQ(calls.kindOf(1), FileCall::kOpen);
            }
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(loaded->value(), 99);

        gSetAside.clear();
        setSetAsideNotice(&noteSetAside);
        EXPECT_TRUE(setAsideUnreadableDocument(ConstString(name.c_str())));
        setSetAsideNotice(nullptr);
        EXPECT_EQ(readFile(sandbox.settingsFile(name + "_old (unreadable).xml")), before);
        ASSERT_EQ(gSetAside.size(), 1u);
        EXPECT_EQ(gSetAside[0].first, name + "_old.xml");
        EXPECT_EQ(gSetAside[0].second, name + "_old (unreadable).xml");
        EXPECT_TRUE(FAttributes::loadObjectFromXml(ConstString(name.c_str()), "Root", *loaded));
        EXPECT_EQ(loaded->value(), 7);
    }
}

// The load of a settings document reads on past each file of the user's that it cannot read, and
// stops at the program folder's: that file is no user's, and is neither moved nor read again.
TEST(FAttributesDocument, ALoadOfASettingsDocumentSetsAsideOnlyTheUsersFilesItCannotRead)
{
    for (const UnreadableUserFiles& files : kUnreadableUserFiles) {
        SCOPED_TRACE(files.what);
        SettingsSandbox sandbox;
        const std::string name = "Shipped Document " + std::to_string(::getpid());
        const std::string shipped = "<?xml version=\"1.0\"?>\n<Root><Damaged";
        ProgramFolderFile program(name + ".xml", shipped);
        const DamagedUserFiles damaged(sandbox, name, files);
        auto loaded = IPtr<Stored>::adopt(new Stored(99));
        int32_t reads = 0;
        EXPECT_FALSE(loadSettingsDocument(ConstString(name.c_str()), [&] {
            ++reads;
            return FAttributes::loadObjectFromXml(ConstString(name.c_str()), "Root", *loaded);
        }));
        EXPECT_EQ(reads, 1 + int32_t(files.file) + int32_t(files.copy));
        EXPECT_EQ(loaded->value(), 99);
        EXPECT_EQ(readFile(program.path()), shipped);
        damaged.expectKeptAside();
    }
}

// A set of several entries, nested, so that a cut can fall between two complete entries.
IPtr<FAttributes> richSet()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("v", 5);
    for (int i = 0; i < 8; ++i)
        set->setInt(ConstString(("Entry" + std::to_string(i)).c_str()), 1000 + i);
    auto inner = IPtr<FAttributes>::adopt(new FAttributes);
    inner->setString8("Name", "inner text", true);
    set->setObject("Inner", inner.detach(), true);
    set->setInt("Last", 7);
    return set;
}

TEST(FAttributesDocument, TruncatedOrDamagedFilesAreRefusedAndTheObjectStays)
{
    SettingsSandbox sandbox;
    ASSERT_TRUE(FAttributes::saveToXmlFile("Prefs", "Root", *richSet(), false));
    const std::string file = sandbox.settingsFile("Prefs.xml");
    const std::string whole = readFile(file);
    const size_t lastClose = whole.rfind('>');
    ASSERT_NE(lastClose, std::string::npos);
    auto wholeRead = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *wholeRead));
    ASSERT_EQ(wholeRead->value(), 5);

    std::vector<std::pair<std::string, std::string>> copies;
    for (size_t cut : {size_t(0), whole.size() / 8, whole.size() / 3, whole.size() / 2, whole.size() * 4 / 5,
                       whole.rfind("</"), lastClose})
        copies.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    // Damage the reader can tell: a tag whose name no longer matches its pair. (A changed byte
    // inside a value gives another value: a text without checksum cannot tell it.)
    std::string renamed = whole;
    size_t name = whole.find('<', whole.size() / 2) + 1;
    if (renamed[name] == '/')
        ++name;
    renamed[name] = renamed[name] == 'Z' ? 'Y' : 'Z';
    copies.emplace_back("a tag renamed in the middle", renamed);
    for (const auto& [what, copy] : copies) {
        SCOPED_TRACE(what);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << copy;
        }
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_FALSE(FAttributes::loadFromXmlFile("Prefs", "Root", *set));
        auto object = IPtr<Stored>::adopt(new Stored(99));
        EXPECT_FALSE(FAttributes::loadObjectFromXml("Prefs", "Root", *object));
        EXPECT_EQ(object->value(), 99);
        EXPECT_EQ(readFile(file), copy) << "reading changes no file";
    }
}

TEST(FAttributesDocument, ASaveCutOffByAFullDiskLeavesThePreviousFile)
{
    runInFreshProcess([] {
        SettingsSandbox sandbox;
        ASSERT_TRUE(FAttributes::saveToXmlFile("Prefs", "Root", *richSet(), false));
        const std::string file = sandbox.settingsFile("Prefs.xml");
        const std::string before = readFile(file);
        ASSERT_GT(before.size(), 64u);
        auto bigger = richSet();
        bigger->setString8("Padding", std::string(4096, 'x').c_str(), true);
        for (rlim_t limit : {rlim_t(0), rlim_t(16), rlim_t(before.size() / 2), rlim_t(before.size())}) {
            SCOPED_TRACE(limit);
            bool saved = false;
            {
                testing::FileSizeLimit full(limit);
                ASSERT_TRUE(full.isSet());
                saved = FAttributes::saveToXmlFile("Prefs", "Root", *bigger, false);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(readFile(file), before);
            EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));
        }
    });
}

// A save over an earlier file with each call in the settings folder failing in turn: a save that
// answers done left the new file, one that failed the earlier file as it was; the copy kept while
// it was written is gone but where its removal was the call that failed, and the file loads back
// with what is on the disk.
TEST(FAttributesDocument, EachFailingCallOfASaveLeavesTheEarlierFileOrTheNewOne)
{
    SettingsSandbox sandbox;
    const std::string file = sandbox.settingsFile("Prefs.xml");
    const std::string folder = file.substr(0, file.rfind('/'));
    auto first = IPtr<Stored>::adopt(new Stored(1));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    const std::string before = readFile(file);
    auto second = IPtr<Stored>::adopt(new Stored(2));
    const auto prepare = [&] {
        ::unlink(sandbox.settingsFile("Prefs_old.xml").c_str());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    };
    const auto save = [&] { return FAttributes::saveObjectAsXml("Prefs", "Root", *second, false); };
    const auto check = [&](bool done, int32_t n, FileCall kind) {
        EXPECT_TRUE(done || n > 0);
        EXPECT_EQ(readFile(file) == before, !done);
        auto loaded = IPtr<Stored>::adopt(new Stored(0));
        EXPECT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
        EXPECT_EQ(loaded->value(), done ? 2 : 1);
        EXPECT_TRUE(kind == FileCall::kUnlink || !fileExists(sandbox.settingsFile("Prefs_old.xml")));
    };
    EXPECT_GT(walkFailingCalls(folder, prepare, save, check), 4);
}

} // namespace
} // namespace vorn
