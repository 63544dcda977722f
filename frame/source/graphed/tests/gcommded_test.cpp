// Tests of the start-up copy of the factory key sets into the user settings folder.
#include "graphed/gcommded.h"

#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorn {
namespace {

std::string programFolder()
{
    char native[FNFileSystem::kNativeTextSize];
    FNFileSystem::getNativeText(getProgramFolder(), native);
    return native;
}

TEST(FactoryKeySets, AreCopiedOnlyToAUserWithoutTheFolder)
{
    SettingsSandbox sandbox;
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

} // namespace
} // namespace vorn
