// FVolumeWatcher, the watch on the mount table that tells of media mounted on and removed from
// removable and optical drives.
#pragma once

#include "base/fstring.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vorn {

// Compares the mount table with what it held before: a removable or optical mount point that
// appeared is reported as "VolMount", one that went as "VolUnmount"; mounts of other kinds
// (disks, memory, network, kernel file systems) are not media and are not reported. The watch
// thread wakes when the kernel marks the table changed, and at least once a second for tables
// that give no such mark.
class FVolumeWatcher
{
public:
    // Called with "VolMount" or "VolUnmount" and the mount folder's native text (UTF-8), on the
    // watch thread (or the thread that calls check).
    using Report = std::function<void(const char* id, const std::string& folder)>;

    // The table in the format of /proc/self/mounts (that file for null). Reads it once now, so
    // that only later changes are reported.
    FVolumeWatcher(const char* table, Report report);
    FVolumeWatcher(const FVolumeWatcher&) = delete;
    FVolumeWatcher& operator=(const FVolumeWatcher&) = delete;
    // Stops and joins the watch thread.
    ~FVolumeWatcher();

    // Starts the watch thread; false when it could not be started (check still works).
    bool start();
    // Reads the table and reports what changed since the last reading; false when it cannot be
    // read (nothing is reported then). Not at the same time as the watch thread.
    bool check();

private:
    void run();
    bool readMedia(std::set<std::string>& media) const;

    std::string table_;
    Report report_;
    std::set<std::string> media_;
    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace vorn
