// A test helper: counts the calls a writer makes on the files and folders below one folder, and
// makes the chosen one of them fail as the system fails it (a full disk, an error at close, a
// refused rename), for tests that walk a save through every call it makes, or the write that
// reaches a chosen byte of what is written below that folder (a disk that fills).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The kinds of call watched.
enum class FileCall
{
    kOpen,       // open, openat, creat, mkstemp and its siblings; default error EACCES
    kWrite,      // write, pwrite, writev, sendfile and copy_file_range into a watched file; ENOSPC
    kSync,       // fsync, fdatasync; EIO
    kClose,      // close (the descriptor is closed all the same, as the system does); EIO
    kTruncate,   // ftruncate, truncate; EIO
    kRename,     // rename, renameat, renameat2; EACCES
    kLink,       // link, linkat, symlink; EACCES
    kUnlink,     // unlink, unlinkat, rmdir, remove; EACCES
    kMakeFolder, // mkdir, mkdirat; ENOSPC
    kReadLink,   // readlink; EIO
    kCount,
};

// Its name, for messages.
const char* fileCallName(FileCall call);

// While it lives, the test executable's definitions of the calls above (which take precedence
// over the C library's and the sanitizers' in the link) count those that name an entry below
// the folder (an absolute native path, the folder itself included) or act on a descriptor opened
// so, from any thread, and fail the chosen one (and, lastingly, every later one of its kind) with
// the error of its kind. A failed call does nothing, except close, which closes. Calls on other files are passed on unchanged. One at a
// time in a process; descriptors above 4095 are not followed.
class FailingCalls
{
public:
    explicit FailingCalls(const std::string& folder);
    ~FailingCalls();
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

    // How long a failure lasts.
    enum class Failure
    {
        // The chosen call alone fails (an error at one close, a rename refused once).
        kOnce,
        // Every later call of its kind fails too, as on a disk that stays full.
        kFromThenOn,
    };

    // Starts the count again; the nth watched call from now (1 the first) fails, none for 0.
    void failCall(int32_t n, Failure failure = Failure::kOnce);
    // The error the calls of the kind fail with.
    void setError(FileCall call, int error);
    // The watched calls since the count started.
    int32_t count() const;
    // The kind of the nth watched call since the count started (the first 4096 are kept).
    FileCall kindOf(int32_t n) const;
    // Whether the call chosen to fail came, or a write found no room.
    bool hasFailed() const;

    // From now on the watched writes together get bytes bytes of room, as on a disk with that
    // much space left, so that a write fails at a chosen byte: the write that reaches the end of
    // the room writes what fits and answers that count, and every write that finds no room left
    // fails with the error of writes. A vector write, a file copy or a file send that does not
    // fit whole writes nothing and fails. Overwritten bytes take room as new ones do. -1, as at
    // the start, for no limit. The count of calls is not changed.
    void setRoom(int64_t bytes);
    // The bytes the watched writes wrote since the helper was made.
    int64_t bytesWritten() const;
};

// For a test executable that watches these calls for a purpose of its own (the real-time guard
// counts file access): where it defines them, this helper's open and openat call beforeOpen first,
// and its write and pwrite beforeWrite with the descriptor. Weak: without a definition nothing is
// called. They may run before the sanitizers' start-up is done.
namespace failing_calls {

__attribute__((weak)) void beforeOpen();
__attribute__((weak)) void beforeWrite(int fd);

} // namespace failing_calls

// Whether calls of the kind go on failing once one failed: writes, syncs, closes, truncations and
// new folders on a full disk or a failing device, whose opens for reading, renames and removals
// still work.
inline bool failsLastingly(FileCall call)
{
    return call == FileCall::kWrite || call == FileCall::kSync || call == FileCall::kClose ||
           call == FileCall::kTruncate || call == FileCall::kMakeFolder;
}

// The descriptors this process has open, -1 when the system does not tell.
int32_t openDescriptorCount();

// The entries below the folder whose name holds ".tmp" (temporaries a writer left), as paths
// relative to it, sorted.
std::string temporariesBelow(const std::string& folder);

// Runs an operation on the files below the folder once with no call failing, counting its calls,
// then once for each of them with that call failing, and once more for each that fails lastingly
// with every later call of its kind failing too. Before each run prepare() sets the files up; after it
// check(done, n, kind) checks what the operation answered (done) and left, n being the failed
// call and kind its kind (0 and kCount for the run without a failure). Each run must also leave
// no temporary file below the folder (but where the failed call was a removal) and as many
// descriptors open as before it. The errors of the kinds are set on the calls before the runs;
// the kinds also lasting fail lastingly besides those failsLastingly names. Answers the count of
// calls the operation makes.
template <class Prepare, class Operation, class Check>
int32_t walkFailingCalls(const std::string& folder, Prepare prepare, Operation operation, Check check,
                         std::initializer_list<std::pair<FileCall, int>> errors = {},
                         const std::vector<FileCall>& alsoLasting = {})
{
    int32_t total = 0;
    std::vector<FileCall> kinds;
    for (int32_t run = 0; run <= 2 * total; ++run) {
        const int32_t n = run <= total ? run : run - total;
        const auto failure = run <= total ? FailingCalls::Failure::kOnce : FailingCalls::Failure::kFromThenOn;
        const FileCall chosen = failure == FailingCalls::Failure::kFromThenOn ? kinds[size_t(n - 1)] : FileCall::kCount;
        if (chosen != FileCall::kCount && !failsLastingly(chosen) &&
            std::find(alsoLasting.begin(), alsoLasting.end(), chosen) == alsoLasting.end())
            continue;
        prepare();
        const int32_t descriptors = openDescriptorCount();
        bool done = false;
        FileCall kind = FileCall::kCount;
        {
            FailingCalls calls(folder);
            for (const auto& [call, error] : errors)
                calls.setError(call, error);
            calls.failCall(n, failure);
            done = operation();
            if (n == 0) {
                total = calls.count();
                for (int32_t k = 1; k <= total; ++k)
                    kinds.push_back(calls.kindOf(k));
            }
            kind = calls.kindOf(n);
        }
        SCOPED_TRACE(n == 0 ? std::string("no call failing")
                            : "call " + std::to_string(n) + " of " + std::to_string(total) + " failing (" +
                                  fileCallName(kind) + ")" +
                                  (failure == FailingCalls::Failure::kOnce ? "" : ", and every later one of its kind"));
        check(done, n, kind);
        // A temporary whose removal failed cannot but stay.
        EXPECT_TRUE(kind == FileCall::kUnlink || temporariesBelow(folder).empty()) << temporariesBelow(folder);
        EXPECT_EQ(openDescriptorCount(), descriptors);
    }
    return total;
}

} // namespace vorn
