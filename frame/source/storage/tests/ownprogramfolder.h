// A test helper: a program folder of a test's own. The program folder is the executable's, which
// the shards of a test program run side by side share, so files put there under the names the
// program reads would be seen by the other shards' tests. This helper links the test program into
// a new folder beside it and runs one test of it from there: that run's program folder holds only what the
// test put in it.
#pragma once

#include "storage/tests/filetesting.h"
#include "childprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

// Runs the one test of the test program at the path (disabled ones included), with a home and
// temporary folder of its own and the display of this run, and expects it to pass.
inline void expectTestPassesIn(const std::string& program, const std::string& test)
{
    ChildFolders folders;
    ASSERT_TRUE(folders.isReady());
    std::vector<std::string> extra;
    if (const char* display = std::getenv("DISPLAY"))
        extra.push_back(std::string("DISPLAY=") + display);
    const std::filesystem::path output = folders.root() / "output";
    const pid_t child =
        startChild({program, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, folders, extra, output, output);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream file(output);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
}

// The folder is made beside the test program, so that the link never crosses file systems.
class OwnProgramFolder
{
public:
    OwnProgramFolder() : self_(selfPath()), temp_(std::filesystem::path(self_).parent_path().string())
    {
        EXPECT_FALSE(self_.empty());
        if (self_.empty())
            return;
        temp_.makeFolder("program");
        program_ = temp_.native("program/tests");
        ready_ = ::link(self_.c_str(), program_.c_str()) == 0;
        EXPECT_TRUE(ready_) << "no link to the test program in " << program_ << ": " << std::strerror(errno);
    }
    OwnProgramFolder(const OwnProgramFolder&) = delete;
    OwnProgramFolder& operator=(const OwnProgramFolder&) = delete;

    bool isReady() const { return ready_; }
    // Puts a file into the program folder.
    void write(const std::string& name, const std::string& content) const { temp_.write("program/" + name, content); }
    std::string read(const std::string& name) const { return temp_.read("program/" + name); }

    // Runs the test (a disabled one, "Suite.DISABLED_Name", which the run proper leaves out) in
    // the linked program and expects it to pass (expectTestPassesIn).
    void runTest(const std::string& test) const
    {
        ASSERT_TRUE(ready_);
        expectTestPassesIn(program_, test);
    }

private:
    static std::string selfPath()
    {
        char self[PATH_MAX + 1];
        const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
        return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    }

    std::string self_;
    TempFolder temp_;
    std::string program_;
    bool ready_ = false;
};

} // namespace vorn
