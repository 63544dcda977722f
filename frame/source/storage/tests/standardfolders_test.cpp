// Tests of standard folders, default paths, unique names and the remembered selection folder,
// with the settings and temporary folders pointed at a temporary folder.
#include "storage/standardfolders.h"

#include "collect/ffiletype.h"
#include "storage/applicationfolders.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorn {
namespace {

// These tests resolve paths against application folders that the fixture has moved into a
// temporary tree. The fixture sets the environment variables first and then has
// initApplicationFolders read them, so a test that changes a variable must call it again. Results
// are compared either as paths or as UTF-16 strings made by the two small helpers. Default paths,
// the global default path and the pool's sections are state shared by the process, so the tests
// use keys of their own or put the old value back.
std::u16string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text16();
}

std::u16string text(const ConstString& s) { return s.text16(); }

// Sets an environment variable for the test's lifetime and restores it afterwards. The
// application folders keep the test's values afterwards; no test relies on them outside.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const std::string& value) : name_(name)
    {
        // The value is copied into a string because the pointer from getenv may not survive the
        // setenv that follows.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentGuard()
    {
        // An unset variable and one set to an empty text are different states; the optional keeps
        // them apart, so each is restored as it was.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the fixture passes string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class StandardFolders : public ::testing::Test
{
protected:
    StandardFolders()
        : settings_("XDG_CONFIG_HOME", temp_.native("config")), temporary_("TMPDIR", temp_.native("tmp"))
    {
        temp_.makeFolder("tmp");
        // The name is set before the folders are read, because it becomes part of the settings
        // folder's name, here "Vorn Test_64".
        setApplicationName(ConstString(u"Vorn Test"));
        initApplicationFolders();
    }

    std::string settingsNative() const { return temp_.native("config/Tarvolund/Vorn Test_64"); }

    // The order of these members matters: the guards take their values from temp_, so it must be
    // built first, and it is destroyed last, after the environment is restored.
    TempFolder temp_;
    EnvironmentGuard settings_;
    EnvironmentGuard temporary_;
};

TEST_F(StandardFolders, PlacesPathsInTheSettingsFolderAndCreatesIt)
{
    // No path has been made yet, so the folder must come from initApplicationFolders in the
    // fixture.
    EXPECT_TRUE(temp_.exists("config/Tarvolund/Vorn Test_64"));
    FNPath panels(ConstString(u"Panels"), kUserSettingsFolder, kFolder, nullptr, true);
    EXPECT_TRUE(panels.isInside(getUserSettingsFolder()));
    EXPECT_EQ(text(panels.getName()), u"Panels");
    EXPECT_EQ(panels.compare(temp_.folder("config/Tarvolund/Vorn Test_64/Panels")), 0);

    // The last argument asks for the folder to be created: the subfolder Presets appears on disk
    // although only a path to a file in it was made.
    FNPath deeper(ConstString(u"x.xml"), kUserSettingsFolder, kFile, u"Presets", true);
    EXPECT_TRUE(temp_.exists("config/Tarvolund/Vorn Test_64/Presets"));
    EXPECT_EQ(deeper.compare(temp_.path("config/Tarvolund/Vorn Test_64/Presets/x.xml")), 0);

    FNPath temporary(ConstString(u"t.bin"), kTempFolder, kFile, nullptr, false);
    EXPECT_EQ(temporary.compare(temp_.path("tmp/t.bin")), 0);

    FNPath missing(ConstString(u"m"), kTempFolder, kFile, u"absent", false);
    EXPECT_TRUE(missing.setStandardFolder(kTempFolder, nullptr, false));
    // 99 names no standard folder, so the call must fail even when it may create folders.
    EXPECT_FALSE(missing.setStandardFolder(99, nullptr, true));
    FNPath program(ConstString(u"p"), kProgramFolder, kFile, nullptr, false);
    EXPECT_TRUE(program.isInside(getProgramFolder()));
}

TEST_F(StandardFolders, ATemporaryFolderPastThePathLimitGivesWayToTmp)
{
    // Cut to the limit, the text would name another folder.
    const struct
    {
        // The length of the whole text including the leading slash: 300 stands for a slash and 299
        // letters. The cases lie on both sides of the limit, one below and one above it.
        size_t length;
        bool kept;
    } cases[] = {{300, true}, {size_t(FNPath::kMaxNativeLength) - 1, true}, {size_t(FNPath::kMaxNativeLength) + 1, false},
                 {size_t(FNPath::kMaxNativeLength) + 900, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string given = "/" + std::string(c.length - 1, 'n');
        ::setenv("TMPDIR", given.c_str(), 1);
        // The fixture has already read TMPDIR once, so each new value takes effect only after
        // another read.
        initApplicationFolders();
        String expected;
        expected.assignUtf8(c.kept ? given.c_str() : "/tmp");
        const FNPath wanted(expected, kFolder);
        EXPECT_EQ(getTemporaryFolder().compare(&wanted), 0);
        EXPECT_LE(getTemporaryFolder().fullLength(), FNPath::kMaxNativeLength);
    }
}

TEST_F(StandardFolders, NewStandardFolderPathsAreCopies)
{
    // Numbers without a standard folder, here 0 and 5, give null instead of some default.
    EXPECT_EQ(newStandardFolderPath(0), nullptr);
    EXPECT_EQ(newStandardFolderPath(5), nullptr);
    IPtr<FNPath> copy = IPtr<FNPath>::adopt(newStandardFolderPath(3));
    ASSERT_TRUE(copy);
    // The path belongs to the caller: changing it must leave the shared temporary folder as it
    // was.
    copy->descend(ConstString(u"changed"), kFolder);
    EXPECT_EQ(getTemporaryFolder().compare(temp_.folder("tmp")), 0);
}

TEST_F(StandardFolders, MakesNamesUnique)
{
    temp_.write("take.wav", "");
    IPtr<FNPath> take = temp_.path("take.wav");
    ASSERT_TRUE(take->makeUnique());
    EXPECT_EQ(text(take->getName()), u"take-01.wav");

    temp_.write("take-01.wav", "");
    temp_.write("take-05.wav", "");
    // The next number follows the highest one in use, not the first gap: with 01 and 05 taken the
    // result is 06, although 02 is free.
    IPtr<FNPath> again = temp_.path("take.wav");
    ASSERT_TRUE(again->makeUnique());
    EXPECT_EQ(text(again->getName()), u"take-06.wav");

    temp_.write("take-99.wav", "");
    // A name that already ends in a number is counted on from it, rather than given a second
    // suffix, and the number may grow past two digits: 99 becomes 100.
    IPtr<FNPath> high = temp_.path("take-99.wav");
    ASSERT_TRUE(high->makeUnique());
    EXPECT_EQ(text(high->getName()), u"take-100.wav");

    // A name not yet taken stays as it is, without a number.
    IPtr<FNPath> fresh = temp_.path("fresh.wav");
    ASSERT_TRUE(fresh->makeUnique());
    EXPECT_EQ(text(fresh->getName()), u"fresh.wav");

    temp_.makeFolder("Loops");
    temp_.makeFolder("Loops-01");
    // Folders are numbered by the same rule, with the number at the end of the name.
    IPtr<FNPath> loops = temp_.path("Loops", kFolder);
    ASSERT_TRUE(loops->makeUnique());
    EXPECT_EQ(text(loops->getName()), u"Loops-02");

    IPtr<FNPath> untitled = temp_.path("placeholder");
    // An empty name is first replaced by "Untitled", which is then made unique like any other
    // name.
    untitled->setName(ConstString(u""));
    ASSERT_TRUE(untitled->makeUnique());
    EXPECT_EQ(text(untitled->getName()), u"Untitled");
    temp_.write("Untitled", "");
    // The call before filled in the name, so it is emptied again to take the same route now that
    // the file exists.
    untitled->setName(ConstString(u""));
    ASSERT_TRUE(untitled->makeUnique());
    EXPECT_EQ(text(untitled->getName()), u"Untitled-01");
}

TEST_F(StandardFolders, StoresAndLoadsDefaultPaths)
{
    IPtr<FNPath> file = temp_.path("Audio/take.wav");
    file->storeAsDefaultPath("Test Key");
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(kFolder));
    // The type is set only so that the load has something to clear.
    folder->setFileType(FFileType(u"x", nullptr, u"xyz", nullptr, nullptr));
    ASSERT_TRUE(folder->loadDefaultPath("Test Key"));
    EXPECT_EQ(full(*folder), full(*file));
    // Only the location is taken over: the path stays a folder path though a file path was stored,
    // and its earlier file type is gone.
    EXPECT_EQ(folder->getKind(), kFolder);
    EXPECT_FALSE(folder->peekFileType().hasContent());
    EXPECT_FALSE(folder->loadDefaultPath("Never Stored"));
    // An empty or null key has nothing to check afterwards; the calls must merely return.
    file->storeAsDefaultPath("");
    file->storeAsDefaultPath(nullptr);
}

TEST_F(StandardFolders, RemembersTheFolderOfASelection)
{
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    String key;
    getDefaultPathKey(wave, key);
    // The key is built from the type's extension, not from its name "Wave".
    EXPECT_EQ(std::string(key.text8()), "Default Path for \".wav\" Files");

    IPtr<FNPath> chosen = temp_.path("Audio/take.wav");
    IPtr<FNPath> start = temp_.folder("elsewhere");
    // What is remembered is the folder around the chosen file: Audio, not Audio/take.wav. The
    // start path is changed to it as well.
    rememberSelectedFolder(*chosen, start, key.text8());
    EXPECT_EQ(start->compare(temp_.folder("Audio")), 0);

    // The start path is optional; without one the folder can still be found under the key.
    rememberSelectedFolder(*chosen, nullptr, key.text8());
    FNPath* folder = startFolderForKey(key.text8());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->compare(temp_.folder("Audio")), 0);
    EXPECT_EQ(startFolderForKey("Default Path for \".none\" Files"), nullptr);
    setLastChosenTypeIndex(3);
    EXPECT_EQ(getLastChosenTypeIndex(), 3);
}

TEST_F(StandardFolders, TheGlobalDefaultPathTravelsThroughTheDefaults)
{
    FNPath& global = FNFileSystem::instance().getDefaultPath();
    // The reference leads to the path the whole process shares, so a copy is kept to restore it at
    // the end.
    const FNPath saved(global);
    global.parse(ConstString(u"/home/u/Projects"));
    storeGlobalDefaultPath();
    // A different value in between proves that the load brings the stored path back, rather than
    // finding it unchanged. The full text uses backslashes though the path was parsed with
    // slashes.
    global.parse(ConstString(u"/somewhere/else"));
    loadGlobalDefaultPath();
    EXPECT_EQ(full(global), u"\\home\\u\\Projects");
    global.assign(saved);
}

TEST(DefaultPool, SectionsHaveOneVersionAndCloseForGood)
{
    FDefaultPool& pool = FDefaultPool::instance();
    FDefaults* section = pool.getSection("Pool Test", 0, true);
    ASSERT_NE(section, nullptr);
    section->setString("k", u"v");
    // With false nothing is created, so the same pointer shows that the existing section was
    // found.
    EXPECT_EQ(pool.getSection("Pool Test", 0, false), section);
    EXPECT_EQ(std::u16string(pool.getSection("Pool Test", 0, false)->getString("k")), u"v");
    // Asking for version 1 with creation replaces version 0: the new section starts without the
    // key "k" and the old one can no longer be found. The pointer in section must not be used from
    // here on.
    FDefaults* newer = pool.getSection("Pool Test", 1, true);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->getString("k"), nullptr);
    EXPECT_EQ(pool.getSection("Pool Test", 0, false), nullptr);
    // An empty name gets no section even when creation is allowed.
    EXPECT_EQ(pool.getSection("", 0, true), nullptr);
    pool.removeSection("Pool Test", 1);
    // Creation is off here, so null shows that the section was really removed.
    EXPECT_EQ(pool.getSection("Pool Test", 1, false), nullptr);
}

} // namespace
} // namespace vorn
