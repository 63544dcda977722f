// A test helper: a temporary folder made with mkdtemp and removed with everything inside,
// plus small helpers to make and read real files in it, and a process number that no process
// has.
#pragma once

#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

// The number of a child process that ended and was reaped: no running process has it until
// the system gives it again, which takes as many new processes as the number range holds.
inline pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : -1;
}

class TempFolder
{
public:
    // Made in $TMPDIR (else /tmp).
    TempFolder()
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vorn-files-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "";
    }
    ~TempFolder()
    {
        if (!root_.empty())
            ::nftw(root_.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The UTF-8 native text of an entry below the folder.
    std::string native(const std::string& relative = "") const
    {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    // A path object of the entry.
    IPtr<FNPath> path(const std::string& relative = "", uint16_t kind = kFile) const
    {
        String text;
        text.assignUtf8(native(relative).c_str());
        return IPtr<FNPath>::adopt(new FNPath(text, kind));
    }
    IPtr<FNPath> folder(const std::string& relative = "") const { return path(relative, kFolder); }

    void write(const std::string& relative, const std::string& content) const
    {
        std::ofstream out(native(relative), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& relative) const
    {
        struct stat info;
        return ::lstat(native(relative).c_str(), &info) == 0;
    }
    void makeFolder(const std::string& relative) const { ::mkdir(native(relative).c_str(), 0777); }

private:
    static int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_DP)
            ::rmdir(path);
        else
            ::unlink(path);
        return 0;
    }

    std::string root_;
};

} // namespace vorn
