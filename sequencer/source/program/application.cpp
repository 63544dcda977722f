// The application start: the program's application object made, run and released.
#include "application.h"

#include "psequencerapplication.h"

#include "base/fobject.h"

#include <cstdlib>
#include <string>

namespace vorn {

int runApplication()
{
    // Without a display the start window is written where temporary files go.
    const char* folder = std::getenv("TMPDIR");
    const std::string pngPath = std::string(folder && *folder ? folder : "/tmp") + "/vorn-start-window.png";
    IPtr<PSequencerApplication> application = IPtr<PSequencerApplication>::adopt(new PSequencerApplication(pngPath));
    application->run();
    return application->getExitCode();
}

} // namespace vorn
