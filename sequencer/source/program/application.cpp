// The application start: the program's application object made, run and released.
#include "application.h"

#include "psequencerapplication.h"

#include "base/fobject.h"
#include "storage/applicationfolders.h"

#include <string>

namespace vorn {

int runApplication()
{
    // Without a display the start window is written where temporary files go. A relative
    // TMPDIR counts as unset, as for the program's temporary folder: the program works in its
    // own folder, not in the one it was started in.
    const char* folder = absoluteEnvironmentFolder("TMPDIR");
    const std::string pngPath = std::string(folder ? folder : "/tmp") + "/vorn-start-window.png";
    IPtr<PSequencerApplication> application = IPtr<PSequencerApplication>::adopt(new PSequencerApplication(pngPath));
    application->run();
    return application->getExitCode();
}

} // namespace vorn
