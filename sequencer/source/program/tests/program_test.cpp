// Tests of the program as a user starts it: its settings folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool eventually(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// One start of the program in a home and temporary folder of its own, its output in files.
class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* temporary = std::getenv("TMPDIR");
        ASSERT_NE(temporary, nullptr);
        folder_ = fs::path(temporary) / ("program-" + std::to_string(::getpid()));
        ASSERT_TRUE(fs::create_directories(folder_ / "home"));
        ASSERT_TRUE(fs::create_directories(folder_ / "tmp"));
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(folder_);
    }

    // Starts the program with the display (none when empty).
    void start(const std::string& display)
    {
        std::vector<std::string> environment = {"HOME=" + (folder_ / "home").string(),
                                                "TMPDIR=" + (folder_ / "tmp").string()};
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        if (const char* path = std::getenv("PATH"))
            environment.push_back(std::string("PATH=") + path);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = VORN_PROGRAM_PATH;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            pid_ = 0;
        ASSERT_EQ(spawned, 0);
    }

    // Waits for the program's end: its exit status, -1 when a signal ended it or it runs on.
    int exitStatus()
    {
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended)
            return -1;
        pid_ = 0;
        if (WIFSIGNALED(status))
            ADD_FAILURE() << "ended by signal " << WTERMSIG(status) << "\n" << readFile(errors());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path output() const { return folder_ / "output"; }
    fs::path errors() const { return folder_ / "errors"; }
    fs::path settings() const { return folder_ / "home" / ".config" / "Tarvolund"; }

    fs::path folder_;
    pid_t pid_ = 0;
};

} // namespace

TEST_F(Program, NamesItsSettingsFolderAfterTheMakerTheProductAndItsVersion)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(settings()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Vorn 1_64"});
}

} // namespace vorn
