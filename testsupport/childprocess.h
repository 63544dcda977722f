// Test helpers for tests that start a program: an empty home and temporary folder of its own,
// and its start with only the environment the test gives it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vorn {

// The folders "home" and "tmp" in a new folder of the run's temporary folder, removed with
// everything in them at destruction. Check isReady after construction.
class ChildFolders
{
public:
    ChildFolders();
    ~ChildFolders();
    ChildFolders(const ChildFolders&) = delete;
    ChildFolders& operator=(const ChildFolders&) = delete;

    bool isReady() const { return ready_; }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path temporary() const { return root_ / "tmp"; }

private:
    std::filesystem::path root_;
    bool ready_ = false;
};

// Starts the program of arguments[0] with the arguments, in an environment of HOME and TMPDIR
// naming the folders, the PATH and TSAN_OPTIONS of this process (when set) and the extra
// "NAME=value" entries, each in place of one of those of its name. Its standard output goes to
// output and its errors to errors (the same file when they are the same path); an empty path
// starts it with that descriptor closed. SIGTERM, SIGINT and SIGHUP start at their default
// action.
// Answers the process id, 0 when it could not be started.
pid_t startChild(const std::vector<std::string>& arguments, const ChildFolders& folders,
                 const std::vector<std::string>& extraEnvironment, const std::filesystem::path& output,
                 const std::filesystem::path& errors);

} // namespace vorn
