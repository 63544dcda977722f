// Tests of the program started while one file of its settings folder is damaged: it comes up
// and runs its engine, keeps the damaged file aside, reads the other files as stored, tells the
// user which file it could not read, and at the next start reads the file it wrote anew.
#include "childprocess.h"
#include "programwaiting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Empty for what is no file.
std::string readFile(const fs::path& path)
{
    if (!fs::is_regular_file(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The text with its first occurrence of what replaced by with; the text as it was when it lacks it.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// A port's user name, the one setting a port set-up holds while no port is present.
std::string portSetup(const char* userName)
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PortSetup>\n"
                       "   <list name=\"Settings\" type=\"list\">\n      <item>\n"
                       "         <string name=\"ID\" value=\"O:Loop Device:Loop Out 1\"/>\n"
                       "         <string name=\"UserName\" value=\"") +
           userName + "\"/>\n      </item>\n   </list>\n</PortSetup>\n";
}

// One file of the settings folder: its path in the folder, and one of its settings as it is
// stored and as the user changed it (both empty for a file without a setting of the user's).
struct SettingsFile
{
    const char* path;
    std::string stored;
    std::string changed;
};

void PrintTo(const SettingsFile& file, std::ostream* out) { *out << file.path; }

const SettingsFile kSettingsFiles[] = {
    {"Defaults.xml", "name=\"Mouse Mode\" value=\"2\"", "name=\"Mouse Mode\" value=\"0\""},
    {"Key Commands.xml", "<string name=\"Name\" value=\"Organize\"/>\r\n               <string name=\"Key\" value=\"W\"",
     "<string name=\"Name\" value=\"Organize\"/>\r\n               <string name=\"Key\" value=\"Shift+W\""},
    {"Window Layouts.xml", "<int name=\"UseLayoutIDs\" value=\"0\"/>", "<int name=\"UseLayoutIDs\" value=\"1\"/>"},
    {"Edit Modifiers.xml", "name=\"Reset to Default Value\" value=\"Ctrl\"",
     "name=\"Reset to Default Value\" value=\"Shift\""},
    {"Port Setup.xml", "name=\"UserName\" value=\"Synth\"", "name=\"UserName\" value=\"Keys\""},
    {"Presets/RAMPresets.xml", {}, {}},
};

// The file's bytes in one of the ways a file is found damaged; a folder in the file's place is
// made by the case itself.
struct Damage
{
    const char* name;
    std::function<std::string(const std::string& whole)> bytes;
    bool folder = false;
    bool unreadable = false;
};

// The whole document with its root element renamed.
std::string withOtherRoot(const std::string& whole)
{
    const size_t open = whole.find('<', whole.find("?>"));
    const size_t end = whole.find_first_of(" >", open);
    if (open == std::string::npos || end == std::string::npos)
        return whole;
    const std::string root = whole.substr(open + 1, end - open - 1);
    return replaced(replaced(whole, "<" + root, "<Other"), "</" + root + ">", "</Other>");
}

// The splash picture beside the program: a valid file of another kind.
std::string picture()
{
    return readFile(fs::path(VORN_PROGRAM_PATH).parent_path() / "Skins" / "skin" / "bitmaps" / "splash.png");
}

const Damage kDamages[] = {
    {"no permission to read it", [](const std::string& whole) { return whole; }, false, true},
    {"truncated halfway", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
    {"garbage", [](const std::string&) { return std::string("\x00\xff\x13\x37garbage\x80\xfe\x01", 14); }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"a picture", [](const std::string&) { return picture(); }},
    {"a wrong root element", withOtherRoot},
    {"a folder", [](const std::string&) { return std::string(); }, true},
};

fs::path settings(const ChildFolders& folders) { return folders.home() / ".config" / "Tarvolund" / "Vorn 1_64"; }

// How the program is started: as the test's user, or without root's right to read and write
// files whatever their modes, so that a file of mode 000 is unreadable to it as to any other
// user (through the system's setpriv, which gives up that right for what it starts).
enum class Rights
{
    kTheTestsUsers,
    kHeedFileModes,
};

// One headless start of the program to its end, its error output in errors; a failure when it
// did not end by itself with status 0, or did not come up with its main window and engine.
::testing::AssertionResult startAndEnd(const ChildFolders& folders, std::string& errors,
                                       Rights rights = Rights::kTheTestsUsers)
{
    const fs::path output = folders.root() / "output";
    const fs::path errorFile = folders.root() / "errors";
    const fs::path window = folders.temporary() / "vorn-start-window.png";
    fs::remove(window);
    std::vector<std::string> command{VORN_PROGRAM_PATH};
    if (rights == Rights::kHeedFileModes && ::geteuid() == 0)
        command.insert(command.begin(), {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search"});
    const pid_t pid = startChild(command, folders, {}, output, errorFile);
    if (pid <= 0)
        return ::testing::AssertionFailure() << "not started";
    int status = 0;
    if (!eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return ::testing::AssertionFailure() << "it did not end";
    }
    errors = readFile(errorFile);
    const std::string said = readFile(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "it ended with status " << status << "\n" << said << errors;
    if (!fs::exists(window))
        return ::testing::AssertionFailure() << "its main window did not come up\n" << said << errors;
    if (said.find("The audio engine runs") == std::string::npos)
        return ::testing::AssertionFailure() << "its engine did not run\n" << said << errors;
    return ::testing::AssertionSuccess();
}

class DamagedSettingsFile : public ::testing::TestWithParam<SettingsFile>
{
protected:
    // From the settings of the first run, with every setting as the user changed it: the file
    // damaged, a start, then the setting changed in the file that start wrote, and one more.
    void startWithDamagedFile(const ChildFolders& first, const Damage& damage)
    {
        const SettingsFile& damaged = GetParam();
        const fs::path path(damaged.path);
        const std::string shown = "\"" + path.filename().string() + "\"";
        const fs::path aside = path.parent_path() / (path.stem().string() + " (unreadable).xml");
        ChildFolders folders;
        ASSERT_TRUE(folders.isReady());
        fs::copy(first.home(), folders.home(), fs::copy_options::recursive);
        const fs::path folder = settings(folders);
        for (const SettingsFile& file : kSettingsFiles)
            writeFile(folder / file.path, replaced(readFile(folder / file.path), file.stored, file.changed));
        const std::string bytes = damage.bytes(readFile(folder / path));
        fs::remove(folder / path);
        if (damage.folder) {
            ASSERT_TRUE(fs::create_directory(folder / path));
        } else {
            writeFile(folder / path, bytes);
        }
        if (damage.unreadable) {
            ASSERT_EQ(::chmod((folder / path).c_str(), 0), 0);
        }
        const Rights rights = damage.unreadable ? Rights::kHeedFileModes : Rights::kTheTestsUsers;

        std::string errors;
        ASSERT_TRUE(startAndEnd(folders, errors, rights));
        if (damage.folder) {
            EXPECT_TRUE(fs::is_directory(folder / aside)) << "the folder kept aside";
        } else {
            EXPECT_EQ(readFile(folder / aside), bytes) << "the file kept aside";
        }
        EXPECT_NE(errors.find(shown), std::string::npos) << "the user told\n" << errors;
        for (const SettingsFile& file : kSettingsFiles) {
            if (file.path == damaged.path)
                continue;
            EXPECT_NE(readFile(folder / file.path).find(file.changed), std::string::npos)
                << file.path << " read and kept as stored";
        }

        // The user changes the setting in the program's new file (or makes the file anew where
        // the program had nothing to write), and the next start reads it.
        const std::string written = readFile(folder / path);
        if (written.find(damaged.stored) != std::string::npos)
            writeFile(folder / path, replaced(written, damaged.stored, damaged.changed));
        else if (path.filename() == "Port Setup.xml")
            writeFile(folder / path, portSetup("Keys"));
        ASSERT_TRUE(startAndEnd(folders, errors, rights));
        EXPECT_NE(readFile(folder / path).find(damaged.changed), std::string::npos) << readFile(folder / path);
        EXPECT_EQ(errors.find(shown), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(folder / path.parent_path() / (path.stem().string() + " (unreadable 2).xml")));
    }
};

TEST_P(DamagedSettingsFile, IsKeptAsideAndNamedWhileTheProgramStartsWithTheOthersAndReadsTheNewOneNextTime)
{
    // The settings as a first run writes them, a port set-up of the user's among them.
    ChildFolders first;
    ASSERT_TRUE(first.isReady());
    fs::create_directories(settings(first));
    writeFile(settings(first) / "Port Setup.xml", portSetup("Synth"));
    std::string errors;
    ASSERT_TRUE(startAndEnd(first, errors));
    for (const SettingsFile& file : kSettingsFiles)
        ASSERT_NE(readFile(settings(first) / file.path).find(file.stored), std::string::npos) << file.path;

    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        startWithDamagedFile(first, damage);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFileTheProgramReadsAtStart, DamagedSettingsFile, ::testing::ValuesIn(kSettingsFiles),
                         [](const ::testing::TestParamInfo<SettingsFile>& info) {
                             std::string name = fs::path(info.param.path).stem().string();
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace vorn
