// The application start. The application object is not built yet: the run stands in for it by
// running the start-up stages, opening the start window, then the shut-down procedures.
#include "application.h"

#include "startwindow.h"

#include "base/onetimeprocedure.h"
#include "storage/applicationfolders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {

constexpr const char* kProductTitle = "Vorn";
// The product and its major version: the name of the user settings folder ("Vorn 1_64" in the
// maker's folder) and of the application.
constexpr const char16_t* kApplicationName = u"Vorn 1";

} // namespace

int runApplication()
{
    setApplicationName(ConstString(kApplicationName));
    std::printf("%s - a digital audio workstation.\n", kProductTitle);
    // The three start-up stages: initialisation, the start of the run, the main window ready.
    const bool started = OneTimeProcedure::runInit(0) && OneTimeProcedure::runInit(99) && OneTimeProcedure::runInit(100);
    int result = 0;
    if (started) {
        // Without a display the window is written where temporary files go.
        const char* folder = std::getenv("TMPDIR");
        const std::string pngPath = std::string(folder && *folder ? folder : "/tmp") + "/vorn-start-window.png";
        result = runStartWindow(pngPath.c_str());
    } else {
        std::printf("Start-up was aborted by a start-up procedure.\n");
    }
    OneTimeProcedure::runTerm();
    OneTimeProcedure::clearAll();
    return result;
}

} // namespace vorn
