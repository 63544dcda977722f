// Vorn's entry point: installs the crash reporter around the application's run.
#include "application.h"

#include "gui/app/crashreporter.h"

int main()
{
    // The command line is read by the application object itself.
    vorn::CrashReportScope crashReporting;
    return vorn::runApplication();
}
