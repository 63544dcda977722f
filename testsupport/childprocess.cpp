// Test helpers for starting a program in folders of its own.
#include "childprocess.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace vorn {

namespace fs = std::filesystem;

ChildFolders::ChildFolders()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/child-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    root_ = pattern;
    std::error_code error;
    ready_ = fs::create_directory(home(), error) && fs::create_directory(this->temporary(), error);
}

ChildFolders::~ChildFolders()
{
    if (!root_.empty()) {
        std::error_code error;
        fs::remove_all(root_, error);
    }
}

pid_t startChild(const std::vector<std::string>& arguments, const ChildFolders& folders,
                 const std::vector<std::string>& extraEnvironment, const fs::path& output, const fs::path& errors)
{
    if (arguments.empty())
        return 0;
    std::vector<std::string> environment = {"HOME=" + folders.home().string(),
                                            "TMPDIR=" + folders.temporary().string()};
    if (const char* path = std::getenv("PATH"))
        environment.push_back(std::string("PATH=") + path);
    // A run under the thread sanitizer gives the child its options too: its suppressions, and
    // where its reports go.
    if (const char* options = std::getenv("TSAN_OPTIONS"))
        environment.push_back(std::string("TSAN_OPTIONS=") + options);
    for (const std::string& extra : extraEnvironment) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(environment, [&name](const std::string& entry) { return entry.rfind(name, 0) == 0; });
        environment.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> texts(arguments);
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output.empty())
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors.empty())
        posix_spawn_file_actions_addclose(&actions, 2);
    else if (errors == output)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The signals that end a session reach the child at their default action, as in a start
    // from a terminal, also where this process runs with them ignored (under nohup, a background
    // job of a script).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    posix_spawnattr_setsigdefault(&attributes, &ending);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, texts[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

} // namespace vorn
