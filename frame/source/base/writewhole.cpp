// A write of every byte to a descriptor, however the system splits or interrupts it.
#include "base/writewhole.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace vorn {

bool writeWhole(int fd, const void* data, size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever shares it (a terminal, a pipe) is full
            // while its reader lags: the write waits for room, as on a blocking one.
            pollfd room{fd, POLLOUT, 0};
            int ready;
            while ((ready = ::poll(&room, 1, -1)) < 0 && errno == EINTR) {
            }
            if (ready < 0)
                return false;
            continue;
        }
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

} // namespace vorn
