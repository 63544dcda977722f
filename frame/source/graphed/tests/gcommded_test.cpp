// Tests of the start-up copy of the factory key sets into the user settings folder, and of a
// copy the disk cuts short.
#include "graphed/gcommded.h"

#include "filerights.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

std::string programFolder()
{
    char native[FNFileSystem::kNativeTextSize];
    FNFileSystem::getNativeText(getProgramFolder(), native);
    return native;
}

// The factory folder these tests make lies in the program folder, which the shards of this
// program, run side by side, share: a test holds the program folder locked while it makes one.
class FactoryFolderTurn
{
public:
    FactoryFolderTurn() : handle_(::open(programFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        held_ = handle_ >= 0 && ::flock(handle_, LOCK_EX) == 0;
    }
    ~FactoryFolderTurn()
    {
        if (handle_ >= 0)
            ::close(handle_);
    }
    FactoryFolderTurn(const FactoryFolderTurn&) = delete;
    FactoryFolderTurn& operator=(const FactoryFolderTurn&) = delete;

    bool isHeld() const { return held_; }

private:
    int handle_;
    bool held_ = false;
};

TEST(FactoryKeySets, AreCopiedOnlyToAUserWithoutTheFolder)
{
    SettingsSandbox sandbox;
    const FactoryFolderTurn turn;
    ASSERT_TRUE(turn.isHeld());
    const std::string factory = programFolder() + "/Alt_Keycommands";
    const bool madeFactory = !std::filesystem::exists(factory);
    ASSERT_TRUE(madeFactory) << "the test folder holds no factory key sets of its own";
    std::filesystem::create_directories(factory);
    std::ofstream(factory + "/Studio.xml") << "<KeyCommands/>";

    const std::string user = sandbox.settingsFile("Alt_Keycommands");
    EXPECT_TRUE(copyFactoryKeySets());
    EXPECT_TRUE(std::filesystem::exists(user + "/Studio.xml"));

    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user);
    EXPECT_TRUE(copyFactoryKeySets());
    EXPECT_FALSE(std::filesystem::exists(user + "/Studio.xml")) << "an empty folder of the user's own stays empty";
    std::filesystem::remove_all(factory);
}

// A copy the disk cut short (a file-size limit stands in for the full disk: the second set does
// not fit) leaves no folder of key sets behind, where the folder of the first set stood for the
// factory's sets for good and the others were never copied; the next start copies them all.
TEST(FactoryKeySets, ACopyCutShortLeavesNoFolderAndTheNextStartCopiesEverySet)
{
    runInFreshProcess([] {
        SettingsSandbox sandbox;
        const FactoryFolderTurn turn;
        ASSERT_TRUE(turn.isHeld());
        const std::string factory = programFolder() + "/Alt_Keycommands";
        ASSERT_FALSE(std::filesystem::exists(factory)) << "the test folder holds no factory key sets of its own";
        std::filesystem::create_directories(factory);
        std::ofstream(factory + "/A Small.xml") << "<KeyCommands/>";
        std::ofstream(factory + "/B Large.xml") << "<KeyCommands>" << std::string(8000, ' ') << "</KeyCommands>";
        const std::string user = sandbox.settingsFile("Alt_Keycommands");
        {
            testing::FileSizeLimit limit{4000};
            ASSERT_TRUE(limit.isSet());
            EXPECT_TRUE(copyFactoryKeySets());
        }
        EXPECT_FALSE(std::filesystem::exists(user));
        EXPECT_TRUE(copyFactoryKeySets());
        EXPECT_TRUE(std::filesystem::exists(user + "/A Small.xml"));
        EXPECT_TRUE(std::filesystem::exists(user + "/B Large.xml"));
        std::filesystem::remove_all(factory);
    });
}

// A factory folder the user cannot list (its mode taken away) makes the copy fail as a full disk
// does, where it was copied as an empty folder and the sets it holds never reached the user; the
// next start, which can list it, copies every set.
TEST(FactoryKeySets, AFolderThatCannotBeListedLeavesNoCopyAndALaterStartCopiesItsSets)
{
    runInFreshProcess([] {
        ASSERT_TRUE(testing::heedFileModes());
        SettingsSandbox sandbox;
        const FactoryFolderTurn turn;
        ASSERT_TRUE(turn.isHeld());
        const std::string factory = programFolder() + "/Alt_Keycommands";
        ASSERT_FALSE(std::filesystem::exists(factory)) << "the test folder holds no factory key sets of its own";
        std::filesystem::create_directories(factory + "/Studio");
        std::ofstream(factory + "/Plain.xml") << "<KeyCommands/>";
        std::ofstream(factory + "/Studio/Mixing.xml") << "<KeyCommands/>";
        ASSERT_EQ(::chmod((factory + "/Studio").c_str(), 0), 0);
        const std::string user = sandbox.settingsFile("Alt_Keycommands");

        EXPECT_TRUE(copyFactoryKeySets());
        EXPECT_FALSE(std::filesystem::exists(user));

        ASSERT_EQ(::chmod((factory + "/Studio").c_str(), 0755), 0);
        EXPECT_TRUE(copyFactoryKeySets());
        EXPECT_TRUE(std::filesystem::exists(user + "/Plain.xml"));
        EXPECT_TRUE(std::filesystem::exists(user + "/Studio/Mixing.xml"));
        std::filesystem::remove_all(factory);
    });
}

} // namespace
} // namespace vorn
