// Tests of the process-wide folders: the user settings folder under the "AppData" shell folder,
// its fallback to the program folder, copies of standard folders and the user and computer names.
#include "storage/applicationfolders.h"

#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "environmentsetting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using testing::EnvironmentSetting;

// Refills the folders from the restored environment when a test is over.
class ApplicationFolders : public ::testing::Test
{
protected:
    // A test's local EnvironmentSetting objects end with the test body, before this destructor
    // runs, so the folders are worked out from the environment as it was. temp_ is a member and
    // still exists while this body runs.
    ~ApplicationFolders() override
    {
        // The maker name comes first because initApplicationFolders builds the settings path from
        // it; the other way round, the name a test had set would stay in the path. The application
        // name is not put back, so a test that depends on it sets its own.
        setMakerFolderName(ConstString(u"Tarvolund"));
        initApplicationFolders();
    }

    TempFolder temp_;
};

// The expected path shows the three steps of building it: the maker folder, the application name
// with "/" turned into "_", and the ending "_64", so "Mix/Desk" gives "Mix_Desk_64". With the
// slash kept, the name would be two folder levels.
TEST_F(ApplicationFolders, SettingsFolderIsMakerAndApplicationUnderAppData)
{
    temp_.makeFolder("appdata");
    // The variable has to be set before initApplicationFolders, which reads it, and has to live
    // until the checks are done.
    EnvironmentSetting appData("XDG_CONFIG_HOME", temp_.native("appdata").c_str());
    setApplicationName(ConstString(u"Mix/Desk"));
    ASSERT_TRUE(initApplicationFolders());

    EXPECT_TRUE(temp_.exists("appdata/Tarvolund"));
    EXPECT_EQ(getUserSettingsFolder().compare(temp_.folder("appdata/Tarvolund/Mix_Desk_64")), 0)
        << "the application name is made a legal file name";
    EXPECT_TRUE(temp_.exists("appdata/Tarvolund/Mix_Desk_64"));
}

TEST_F(ApplicationFolders, MakerFolderNameIsTheSettingsParent)
{
    temp_.makeFolder("appdata");
    EnvironmentSetting appData("XDG_CONFIG_HOME", temp_.native("appdata").c_str());
    setApplicationName(ConstString(u"Vorn"));
    // This name is process-wide and outlasts the test, which is why the fixture's destructor sets
    // the usual one again.
    setMakerFolderName(ConstString(u"Other Maker"));
    initApplicationFolders();

    EXPECT_EQ(getUserSettingsFolder().compare(temp_.folder("appdata/Other Maker/Vorn_64")), 0);
    EXPECT_TRUE(temp_.exists("appdata/Other Maker/Vorn_64"));
}

TEST_F(ApplicationFolders, WithoutAppDataTheProgramFolderHoldsTheSettings)
{
    EnvironmentSetting noConfig("XDG_CONFIG_HOME", nullptr);
    // Both variables have to go: with HOME alone left, the shell folder would still be found as
    // ".config" below it.
    EnvironmentSetting noHome("HOME", nullptr);
    EXPECT_EQ(readShellFolder(ConstString(u"AppData")), nullptr);
    initApplicationFolders();

    // The settings path is then the program folder itself, with no maker or application folder
    // below it.
    EXPECT_EQ(getUserSettingsFolder().compare(&getProgramFolder()), 0);
    EXPECT_FALSE(getProgramFolder().getName().isEmpty());
}

TEST_F(ApplicationFolders, AppDataFallsBackToTheHomeConfigurationFolder)
{
    EnvironmentSetting noConfig("XDG_CONFIG_HOME", nullptr);
    EnvironmentSetting home("HOME", temp_.native("home").c_str());
    // The caller owns the path that readShellFolder returns; adopt takes over that reference and
    // releases it at the end of the scope.
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(readShellFolder(ConstString(u"AppData")));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->compare(temp_.folder("home/.config")), 0);
}

TEST_F(ApplicationFolders, RelativeFolderTextsInTheEnvironmentAreIgnored)
{
    // A relative text would name a folder below whatever the working folder happens to be.
    const std::string home = temp_.native("home");
    // In the first two rows the relative config text is passed over and the absolute HOME answers
    // with its ".config". In the last two neither text is absolute, so the answer is null.
    const struct
    {
        const char* config;
        const char* home;
        bool found;
    } cases[] = {{"relative/config", home.c_str(), true}, {"config", home.c_str(), true},
                 {nullptr, "relative/home", false}, {"./config", "home", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config ? c.config : "(none)") + " " + c.home);
        EnvironmentSetting config("XDG_CONFIG_HOME", c.config);
        EnvironmentSetting homeSetting("HOME", c.home);
        IPtr<FNPath> folder = IPtr<FNPath>::adopt(readShellFolder(ConstString(u"AppData")));
        EXPECT_EQ(bool(folder), c.found);
        if (folder) {
            EXPECT_EQ(folder->compare(temp_.folder("home/.config")), 0);
        }
    }
    // The same rule holds for the temporary folder: a relative TMPDIR is passed over and "/tmp" is
    // used.
    EnvironmentSetting temporary("TMPDIR", "relative/tmp");
    initApplicationFolders();
    String expected;
    expected.assignUtf8("/tmp");
    const FNPath wanted(expected, kFolder);
    EXPECT_EQ(getTemporaryFolder().compare(&wanted), 0);
}

TEST_F(ApplicationFolders, FolderNamesWithBytesOutsideUtf8KeepTheirBytes)
{
    // A name of an older system's 8-bit character set: "J\xF6rg" in Latin-1.
    const std::string home = temp_.native("J\xF6rg");
    // The byte E9 followed by "m" is not valid UTF-8, so a plain conversion to text and back would
    // lose it. In both literals the hex escape ends where it should because the next letter, "r"
    // or "m", is no hex digit.
    const std::string temporary = temp_.native("t\xE9mp");
    temp_.makeFolder("J\xF6rg");
    temp_.makeFolder("t\xE9mp");
    EnvironmentSetting noConfig("XDG_CONFIG_HOME", nullptr);
    EnvironmentSetting homeSetting("HOME", home.c_str());
    EnvironmentSetting temporarySetting("TMPDIR", temporary.c_str());
    setApplicationName(ConstString(u"Vorn"));
    ASSERT_TRUE(initApplicationFolders());

    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(getTemporaryFolder(), native));
    EXPECT_EQ(std::string(native), temporary);
    ASSERT_TRUE(FNFileSystem::getNativeText(getUserSettingsFolder(), native));
    EXPECT_EQ(std::string(native), home + "/.config/Tarvolund/Vorn_64");
    EXPECT_TRUE(temp_.exists("J\xF6rg/.config/Tarvolund/Vorn_64")) << "the settings folder is made where HOME is";
}

TEST_F(ApplicationFolders, OnlyKnownShellFoldersAreAnswered)
{
    // With this folder set, "AppData" has an answer, so the null results below come from the value
    // names and not from a lacking folder.
    EnvironmentSetting appData("XDG_CONFIG_HOME", temp_.native().c_str());
    EXPECT_EQ(readShellFolder(ConstString(u"Personal")), nullptr);
    EXPECT_EQ(readShellFolder(ConstString(u"appdata")), nullptr) << "value names compare exactly";
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(readShellFolder(ConstString(u"AppData")));
    EXPECT_TRUE(folder);
}

TEST_F(ApplicationFolders, StandardFolderPathsAreCopiesOfKnownKinds)
{
    initApplicationFolders();
    // The known kinds are 1 to 4; 0 and 5 are the first values outside on either side.
    for (int32_t kind : {0, 5, -1, 100})
        EXPECT_EQ(newStandardFolderPath(kind), nullptr) << kind;

    // The order is that of the kinds, which start at 1, so kind 2, the system folder, stands at
    // index 1.
    const FNPath* expected[] = {&getProgramFolder(), &getSystemFolder(), &getTemporaryFolder(),
                                &getUserSettingsFolder()};
    for (int32_t kind = 1; kind <= 4; ++kind) {
        IPtr<FNPath> copy = IPtr<FNPath>::adopt(newStandardFolderPath(kind));
        ASSERT_TRUE(copy) << kind;
        EXPECT_EQ(copy->compare(expected[kind - 1]), 0) << kind;
    }

    IPtr<FNPath> system = IPtr<FNPath>::adopt(newStandardFolderPath(2));
    String before;
    getSystemFolder().getFullPath(before);
    // Moving the copy down a level must leave the process-wide path as it was, since other callers
    // share that one.
    system->descend(ConstString(u"changed"), kFolder);
    String after;
    getSystemFolder().getFullPath(after);
    EXPECT_EQ(after.compare(before), 0);
}

TEST_F(ApplicationFolders, CommonMakerFolderStaysEmptyWithoutCommonProgramFiles)
{
    initApplicationFolders();
    String text;
    getCommonMakerFolder().getFullPath(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ApplicationFolders, ModuleHandleIsKept)
{
    int module = 0;
    setModuleHandle(&module);
    EXPECT_EQ(getModuleHandle(), &module);
    // The handle is the address of a local variable, so it is taken back before the variable goes.
    setModuleHandle(nullptr);
    EXPECT_EQ(getModuleHandle(), nullptr);
}

TEST(ApplicationFolderNames, NamesComeFromTheInstalledQueriesOnly)
{
    String user(u"user:");
    String computer(u"host:");
    setNameQueries(nullptr, nullptr);
    EXPECT_FALSE(getUserName(user));
    EXPECT_FALSE(getComputerName(computer));
    EXPECT_EQ(user.compare(ConstString(u"user:")), 0) << "unchanged without a query";
    // The queries append to the text they are given, so the prefix stays in front: "user:" becomes
    // "user:ann".
    setNameQueries(
        [](String& out) {
            out.append16(u"ann");
            return true;
        },
        [](String& out) {
            out.append16(u"box");
            return true;
        });
    EXPECT_TRUE(getUserName(user));
    EXPECT_TRUE(getComputerName(computer));
    EXPECT_EQ(user.compare(ConstString(u"user:ann")), 0);
    EXPECT_EQ(computer.compare(ConstString(u"host:box")), 0);
    // The queries are process-wide too and would otherwise answer in later tests.
    setNameQueries(nullptr, nullptr);
}

} // namespace

} // namespace vorn
