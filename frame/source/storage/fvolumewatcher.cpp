// The mount-table watch behind the volume messages.
#include "storage/fvolumewatcher.h"

#include "base/startthread.h"
#include "storage/fdrives.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace vorn {

// Finds mounted and removed media by comparing two readings of the mount table. The constructor
// takes the first reading; check() takes the next one, reports the differences and keeps it as the
// new base. run() calls check() on the watch thread until the destructor sets stopping_ and wakes
// it through the eventfd. media_ has no lock, so check() must run on one thread at a time.
FVolumeWatcher::FVolumeWatcher(const char* table, Report report)
    : table_(table ? table : "/proc/self/mounts"), report_(std::move(report))
{
    readMedia(media_);
}

FVolumeWatcher::~FVolumeWatcher()
{
    if (thread_.joinable()) {
        // The flag is set before the wake-up, so that the woken thread sees it. The descriptor is
        // closed only after the join, because the thread polls it until then.
        stopping_.store(true);
        const uint64_t one = 1;
        if (::write(wakeFd_, &one, sizeof(one)) < 0) {
            // The thread still sees the stop flag within a second.
        }
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool FVolumeWatcher::readMedia(std::set<std::string>& media) const
{
    std::vector<MountPoint> points;
    if (!NativeDrives::readMountPoints(table_.c_str(), points))
        return false;
    for (const MountPoint& point : points) {
        if (point.kind == kRemovableDrive || point.kind == kCompactDisc)
            media.insert(point.directory);
    }
    return true;
}

bool FVolumeWatcher::check()
{
    std::set<std::string> now;
    try {
        if (!readMedia(now))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Removals are reported before arrivals, and media_ changes only after both: a replaced by b
    // gives VolUnmount for a, then VolMount for b.
    for (const std::string& folder : media_) {
        if (!now.count(folder) && report_)
            report_("VolUnmount", folder);
    }
    for (const std::string& folder : now) {
        if (!media_.count(folder) && report_)
            report_("VolMount", folder);
    }
    media_.swap(now);
    return true;
}

bool FVolumeWatcher::start()
{
    if (thread_.joinable())
        return true;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    if (!startThread(thread_, [this] { run(); })) {
        // No thread: a later start makes a new descriptor.
        ::close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    return true;
}

void FVolumeWatcher::run()
{
    const int table = ::open(table_.c_str(), O_RDONLY | O_CLOEXEC);
    while (!stopping_.load()) {
        pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {table, POLLPRI, 0}};
        // Without the table's descriptor only the wake descriptor is polled, and the timeout of
        // 1000 ms alone drives the checks.
        const int n = ::poll(watched, table >= 0 ? 2 : 1, 1000);
        if (stopping_.load())
            break;
        if (n < 0 && errno != EINTR)
            break;
        check();
    }
    if (table >= 0)
        ::close(table);
}

} // namespace vorn
