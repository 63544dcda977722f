// The application start. The application object and its windows are not built yet: the run
// stands in for it by running the start-up stages and the shut-down procedures in their order.
#include "application.h"

#include "base/onetimeprocedure.h"

#include <cstdio>

namespace vorn {

namespace {

constexpr const char* kProductTitle = "Vorn";

} // namespace

int runApplication()
{
    std::printf("%s - a digital audio workstation.\n", kProductTitle);
    // The three start-up stages: initialisation, the start of the run, the main window ready.
    const bool started = OneTimeProcedure::runInit(0) && OneTimeProcedure::runInit(99) && OneTimeProcedure::runInit(100);
    if (started)
        std::printf("The base library started; the application's windows are not built yet.\n");
    else
        std::printf("Start-up was aborted by a start-up procedure.\n");
    OneTimeProcedure::runTerm();
    OneTimeProcedure::clearAll();
    return 0;
}

} // namespace vorn
