// Vorn's entry point: installs the crash reporter around the application's run.
#include "application.h"

#include "base/brokenpipe.h"
#include "gui/app/crashreporter.h"

#include <cerrno>

#include <fcntl.h>

namespace {

// A standard descriptor closed by whoever started the program would be the number of the next
// file or connection it opens (the X server's, a settings file), and the console text would go
// into that: each closed one is opened on /dev/null, in order, so that the open takes the
// lowest free number, its own.
void openClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

} // namespace

int main()
{
    openClosedStandardDescriptors();
    // Console text into a pipe whose reader went ("vorn | head -1") fails; it does not end the
    // run before the program stored its settings.
    vorn::ignoreBrokenPipeSignal();
    // The command line is read by the application object itself.
    vorn::CrashReportScope crashReporting;
    return vorn::runApplication();
}
