// The temporary files a save writes beside its target before renaming them over it, and the
// removal of those a crashed writer left.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vorn {

// A new temporary file beside the target (a UTF-8 native path): ".NAME.P-C-N.tmp", NAME the
// target's name cut to 200 bytes, P the writing process, C a count of this process's temporary
// files, N nanoseconds, each in lower-case hexadecimal. Created exclusively with the mode (less
// the process's mask), new for every write, and locked (flock, exclusive) where the file system
// has locks: the lock stays while the descriptor or a duplicate of it is open, which the writer
// keeps until the temporary is renamed or removed. Answers the open descriptor (read and write)
// and its path, or -1 with errno. Any thread.
int createTemporaryBeside(const std::string& target, std::string& temporary, mode_t mode = 0666);

// The names of a target's temporaries that removeStaleTemporaries looks at.
enum class TemporaryNames
{
    // Those createTemporaryBeside gives.
    kOwn,
    // Also "NAME.tmpP", P the writer's process in decimal: the registry store's, written without
    // a lock before its temporaries were made by createTemporaryBeside.
    kAlsoFormerRegistryNames,
};

// Removes the temporary files of the target that a crashed writer left beside it: plain files
// named as the names choose whose process no longer runs, that no one holds locked and that
// were not modified in the last minute. Those of this process's number count as left by a
// process that ran before it when they were last modified before it started (a container's
// first process has the same number every time), and a former registry name as never this
// process's. Those of this process's writers, of running processes, of writers in another
// process-number space (a container, another host), which hold their locks, and of a writer
// that has not locked its new temporary yet are kept; so is every one on a file system without
// locks. Nothing is removed for a name longer than 200 bytes, whose cut form other names share.
// Any thread; failures are ignored.
void removeStaleTemporaries(const std::string& target, TemporaryNames names = TemporaryNames::kOwn);
// The same with this process's start given, in whole seconds of the real-time clock, in place of
// the one the system tells; none keeps the temporaries of this process's number. The tests give
// a start long before the clock's minute, which the rule of this number then decides alone.
void removeStaleTemporaries(const std::string& target, TemporaryNames names, std::optional<time_t> processStart);

// Removes from the folder the temporaries of every target that crashed writers left, by the same
// rule: only names that createTemporaryBeside gives. Nothing on a network file system
// (isOnNetworkFileSystem), whose locks may not reach the other machines writing there: another
// machine's temporary would look left. Any thread; failures are ignored.
void removeStaleTemporariesIn(const std::string& folder);
// The same with the folder's kind given in place of the one statfs tells.
void removeStaleTemporariesIn(const std::string& folder, bool onNetwork);
// Whether the folder lies on a network file system, as statfs tells its type (a FUSE one counts,
// as statfs cannot tell one served from another machine); false when it cannot be told.
bool isOnNetworkFileSystem(const std::string& folder);

} // namespace vorn
