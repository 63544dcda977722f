// A test helper: a UTF-8 locale compiled by localedef from the machine's locale sources into a
// folder of the test's own, which LOCPATH names while the helper lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorn::testing {

// glibc's newlocale keeps a copy of LOCPATH that it never frees; the test programs' main file
// tells the leak checker so, and every other leak is still reported while the helper lives.
class GeneratedLocale
{
public:
    // source names the locale's definition ("en_US"); the locale made is source + ".UTF-8".
    // Check isMade: a machine without localedef or without that definition makes none.
    explicit GeneratedLocale(const char* source) : name_(std::string(source) + ".UTF-8")
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/locale-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        const std::string output = folder_ + "/" + name_;
        const char* argv[] = {"localedef", "-i", source, "-f", "UTF-8", output.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
            return;
        // localedef answers 1 for warnings it still writes the locale after: the files tell.
        std::error_code error;
        if (!std::filesystem::exists(output + "/LC_CTYPE", error) || !std::filesystem::exists(output + "/LC_PAPER", error))
            return;
        if (const char* old = std::getenv("LOCPATH"))
            oldPath_ = old;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        made_ = true;
    }
    ~GeneratedLocale()
    {
        if (made_) {
            if (oldPath_)
                ::setenv("LOCPATH", oldPath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
        }
        if (!folder_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder_, error);
        }
    }
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    bool isMade() const { return made_; }
    // The locale's name, for LC_ALL or a category's variable.
    const char* name() const { return name_.c_str(); }

private:
    std::string name_;
    std::string folder_;
    std::optional<std::string> oldPath_;
    bool made_ = false;
};

} // namespace vorn::testing
