// Tests of the temporary files saves write beside their targets: their permissions from the
// start, and their writers' locks seen from another process-number space.
#include "storage/temporaryfile.h"

#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

// A temporary has its mode, less the process's mask, from its making: none is wider for a moment.
TEST(TemporaryFile, ATemporaryIsMadeWithItsModeLessTheMask)
{
    TempFolder temp;
    const struct
    {
        mode_t mode;
        mode_t mask;
        mode_t made;
    } cases[] = {{0644, 0, 0644}, {0644, 077, 0600}, {0666, 022, 0644}, {0600, 0, 0600}};
    for (const auto& c : cases) {
        const mode_t previous = ::umask(c.mask);
        std::string temporary;
        const int fd = createTemporaryBeside(temp.native("store.xml"), temporary, c.mode);
        ::umask(previous);
        ASSERT_GE(fd, 0) << std::oct << c.mode;
        struct stat info;
        ASSERT_EQ(::fstat(fd, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.made) << std::oct << c.mode << " " << c.mask;
        ::close(fd);
        ::unlink(temporary.c_str());
    }
}

// The temporary of a long name holds the name's start, cut before a character, never inside one:
// a temporary a crash leaves behind shows its target's name in the folder.
TEST(TemporaryFile, ALongNameIsCutBeforeACharacter)
{
    TempFolder temp;
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\xc3\xa9";
    const struct
    {
        std::string name;
        std::string kept;
    } cases[] = {
        {"a" + accents, "a" + accents.substr(0, 198)},
        {accents, accents.substr(0, 200)},
        {"ab" + accents, "ab" + accents.substr(0, 198)},
        {"ab\xe2\x82\xac" + std::string(250, 'x'), "ab\xe2\x82\xac" + std::string(195, 'x')},
        {std::string(199, 'x') + "\xe2\x82\xac", std::string(199, 'x')},
        // Not UTF-8: no character starts near the limit, and the cut keeps the name's start.
        {std::string(250, '\x80'), std::string(197, '\x80')},
    };
    for (const auto& c : cases) {
        std::string temporary;
        const int fd = createTemporaryBeside(temp.native(c.name), temporary);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ::unlink(temporary.c_str());
        const std::string made = temporary.substr(temp.native().size() + 1);
        EXPECT_EQ(made.substr(0, c.kept.size() + 2), "." + c.kept + ".") << made;
    }
}

// A process that always has the same number (a container's first process) finds the temporaries
// a crashed process of that number left before it started; those its own writers hold stay.
TEST(TemporaryFile, TheTemporariesAnEarlierProcessOfThisNumberLeftGoAndThoseThisOneWritesStay)
{
    TempFolder temp;
    char name[48];
    std::snprintf(name, sizeof(name), ".song.txt.%x-0-1.tmp", unsigned(::getpid()));
    const std::string left = name;
    std::snprintf(name, sizeof(name), ".song.txt.%x-1-1.tmp", unsigned(::getpid()));
    const std::string fresh = name;
    // Two days: before this process started.
    constexpr int kBeforeThisProcess = 2 * 24 * 3600;
    temp.write(left, "left by a crash");
    temp.write(fresh, "left by a crash");
    ASSERT_TRUE(makeOlder(temp.native(left), kBeforeThisProcess));
    ASSERT_TRUE(makeOlder(temp.native(fresh), 30));
    std::string written;
    const int writing = createTemporaryBeside(temp.native("song.txt"), written);
    ASSERT_GE(writing, 0);
    ASSERT_TRUE(makeOlder(written, kBeforeThisProcess));

    removeStaleTemporaries(temp.native("song.txt"));
    EXPECT_FALSE(temp.exists(left)) << "left before this process started";
    EXPECT_TRUE(temp.exists(fresh)) << "modified in the last minute";
    struct stat info;
    EXPECT_EQ(::lstat(written.c_str(), &info), 0) << "this process's writer holds it";
    ::close(writing);
    ::unlink(written.c_str());
}

// Cleaning a folder takes the temporaries of every target by the same rule, and only names of
// the form the temporaries are given: a dot in a target's name, or a target that has none of its
// own beside it, changes nothing.
TEST(TemporaryFile, CleaningAFolderRemovesTheLeftTemporariesOfEveryTargetAndNothingElse)
{
    TempFolder temp;
    constexpr int kBeforeThisProcess = 2 * 24 * 3600;
    const auto place = [&](const std::string& name) {
        temp.write(name, "left by a crash");
        EXPECT_TRUE(makeOlder(temp.native(name), kBeforeThisProcess));
    };
    char name[64];
    const struct
    {
        const char* form;
        bool kept;
    } cases[] = {
        {".take.01.wav.%x-0-1.tmp", false}, {".song.%x-2-ab.tmp", false},   {".take.wav.%x-0-1.tmp.bak", true},
        {"take.wav.%x-0-1.tmp", true},      {".take.wav.%x-0-1.TMP", true}, {"..%x-0-1.tmp", true},
        {".take.wav.tmp%x", true},
    };
    for (const auto& c : cases) {
        std::snprintf(name, sizeof(name), c.form, unsigned(::getpid()));
        place(name);
    }
    std::string written;
    const int writing = createTemporaryBeside(temp.native("take.wav"), written);
    ASSERT_GE(writing, 0);
    ASSERT_TRUE(makeOlder(written, kBeforeThisProcess));

    removeStaleTemporariesIn(temp.native(""));
    for (const auto& c : cases) {
        std::snprintf(name, sizeof(name), c.form, unsigned(::getpid()));
        EXPECT_EQ(temp.exists(name), c.kept) << name;
    }
    struct stat info;
    EXPECT_EQ(::lstat(written.c_str(), &info), 0) << "this process's writer holds it";
    ::close(writing);
    ::unlink(written.c_str());
}

// On a network file system a writer's lock may not reach this machine: a temporary another
// machine is writing would look left, so a folder there keeps every temporary. The folders of
// the tests lie on a local file system, whose left temporaries go.
TEST(TemporaryFile, CleaningAFolderOnANetworkFileSystemKeepsEveryTemporary)
{
    const struct
    {
        const char* kind;
        std::optional<bool> onNetwork;
        bool kept;
    } cases[] = {{"the folder's own kind", std::nullopt, false}, {"local", false, false}, {"network", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder temp;
        char name[48];
        std::snprintf(name, sizeof(name), ".take.wav.%x-0-1.tmp", unsigned(::getpid()));
        temp.write(name, "left by a crash, or another machine's take");
        ASSERT_TRUE(makeOlder(temp.native(name), 2 * 24 * 3600));
        ASSERT_FALSE(isOnNetworkFileSystem(temp.native(""))) << "the test folder lies on a network file system";
        if (c.onNetwork)
            removeStaleTemporariesIn(temp.native(""), *c.onNetwork);
        else
            removeStaleTemporariesIn(temp.native(""));
        EXPECT_EQ(temp.exists(name), c.kept);
    }
}

// Past the minute, the start of this process decides for a temporary of its number: one modified
// before the start goes, one modified since stays (this process may be writing it), and without
// a known start every one stays.
TEST(TemporaryFile, ATemporaryOfThisNumberGoesOnlyWhenModifiedBeforeThisProcessStarted)
{
    constexpr int kStartedAgo = 3600;
    const struct
    {
        int modifiedAgo;
        bool startKnown;
        bool kept;
    } cases[] = {{2 * kStartedAgo, true, false}, {kStartedAgo / 2, true, true}, {2 * kStartedAgo, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiedAgo);
        SCOPED_TRACE(c.startKnown);
        TempFolder temp;
        char name[48];
        std::snprintf(name, sizeof(name), ".song.txt.%x-0-1.tmp", unsigned(::getpid()));
        temp.write(name, "left by a crash");
        ASSERT_TRUE(makeOlder(temp.native(name), c.modifiedAgo));
        timespec now{};
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
        const std::optional<time_t> started =
            c.startKnown ? std::optional<time_t>(now.tv_sec - kStartedAgo) : std::nullopt;
        removeStaleTemporaries(temp.native("song.txt"), TemporaryNames::kOwn, started);
        EXPECT_EQ(temp.exists(name), c.kept);
    }
}

// Writes the text to a file of the process's own /proc entry; false on any failure.
bool writeProcFile(const char* name, const char* text)
{
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    return ::close(fd) == 0 && written;
}

// In a new user and process-number space, a writer numbered there as the number: it makes a
// temporary of the target, made older than a minute, tells 'L' through ready and keeps it open
// until end is closed. 'S' when the system gives no such space. Runs in a child process.
[[noreturn]] void runWriterInOtherSpace(const std::string& target, pid_t number, int ready, int end)
{
    char uidMap[32];
    char gidMap[32];
    std::snprintf(uidMap, sizeof(uidMap), "0 %u 1", unsigned(::getuid()));
    std::snprintf(gidMap, sizeof(gidMap), "0 %u 1", unsigned(::getgid()));
    const char skipped = 'S';
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", uidMap) || !writeProcFile("/proc/self/gid_map", gidMap)) {
        ssize_t told = ::write(ready, &skipped, 1);
        ::_exit(told == 1 ? 0 : 1);
    }
    // The first process of the new space is its number 1; the writer is its child of the number.
    const pid_t first = ::fork();
    if (first == 0) {
        pid_t numbers[1] = {number};
        clone_args args{};
        args.exit_signal = SIGCHLD;
        args.set_tid = uint64_t(uintptr_t(numbers));
        args.set_tid_size = 1;
        const long writer = ::syscall(SYS_clone3, &args, sizeof(args));
        if (writer == 0) {
            std::string temporary;
            const int fd = createTemporaryBeside(target, temporary);
            const char locked = 'L';
            char ignored = 0;
            if (fd >= 0 && makeOlder(temporary, 120) && ::write(ready, &locked, 1) == 1 && ::read(end, &ignored, 1) >= 0)
                ::_exit(0);
            ::_exit(1);
        }
        int status = 0;
        if (writer > 0 && ::waitpid(pid_t(writer), &status, 0) == writer)
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        ssize_t told = ::write(ready, &skipped, 1);
        ::_exit(told == 1 ? 0 : 1);
    }
    int status = 0;
    ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The names in the folder that begin with the prefix.
std::vector<std::string> namesBeginning(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                names.push_back(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

// A writer in a container sharing the folder has a number that names no process here (or
// another one); its lock keeps its temporary from the cleaning.
TEST(TemporaryFile, TheTemporaryOfAWriterInAnotherProcessNumberSpaceIsKeptWhileItWrites)
{
    TempFolder temp;
    const std::string target = temp.native("song.txt");
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    int ready[2] = {-1, -1};
    int end[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(end), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(end[1]);
        runWriterInOtherSpace(target, ended, ready[1], end[0]);
    }
    ::close(ready[1]);
    ::close(end[0]);
    char told = 0;
    const bool heard = ::read(ready[0], &told, 1) == 1;
    ::close(ready[0]);
    if (heard && told == 'L') {
        char name[48];
        std::snprintf(name, sizeof(name), ".song.txt.%x-", unsigned(ended));
        const std::vector<std::string> written = namesBeginning(temp.native(), name);
        EXPECT_EQ(written.size(), 1u) << "the writer's temporary carries its number there";
        removeStaleTemporaries(target);
        EXPECT_EQ(namesBeginning(temp.native(), name), written) << "kept while its writer runs";
        ::close(end[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        removeStaleTemporaries(target);
        EXPECT_TRUE(namesBeginning(temp.native(), name).empty()) << "once its writer is gone, it goes";
        return;
    }
    ::close(end[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(heard) << "the writer ended without a word";
    ASSERT_EQ(told, 'S');
    GTEST_SKIP() << "this system makes no user and process-number space for an ordinary process";
}

} // namespace
} // namespace vorn
