// The application start. The application object is not built yet: the run stands in for it by
// making the preference manager and the studio, running the start-up stages with the component scan between the first two,
// making the GUI controller, activating the devices (the audio engine among them), opening the
// start window, then deactivating and releasing the devices before the controller goes, whose
// end runs the shut-down procedures.
#include "application.h"

#include "startwindow.h"

#include "devices/pstudio.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/onetimeprocedure.h"
#include "gui/app/ucontroller.h"
#include "gui/dialogs/ufileiconcache.h"
#include "gui/preferences/gpreferencemanager.h"
#include "storage/applicationfolders.h"
#include "storage/fcomponentmodule.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace vorn {

namespace {

constexpr const char* kProductTitle = "Vorn";
// The product and its major version: the name of the user settings folder ("Vorn 1_64" in the
// maker's folder) and of the application.
constexpr const char16_t* kApplicationName = u"Vorn 1";
// How long the start waits for the driver's first call of the engine.
constexpr auto kFirstBufferWait = std::chrono::seconds(3);

// The component modules: the shared-components folder first, then the program's own
// "Components" folder (where the audio driver component lies).
void loadComponents()
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    scanSharedComponents(registry);
    registry.loadModules();
}

// Says whether the driver calls the engine's processing root, waiting a little for its first
// buffer.
void reportAudioEngine()
{
    VstProcessRoot* root = VstProcessRoot::instance();
    PVelkorManager* driver = PVelkorManager::instance();
    PVelkorDevice* device = driver ? driver->getCurrentDevice() : nullptr;
    if (!root || !device) {
        std::printf("The audio engine runs without audio hardware: no audio driver could be opened.\n");
        return;
    }
    const auto end = std::chrono::steady_clock::now() + kFirstBufferWait;
    while (root->countDriverBuffers() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (root->countDriverBuffers() > 0)
        std::printf("The audio engine runs: the driver \"%s\" calls it at %d Hz in blocks of %d frames.\n",
                    device->getName(), int(driver->getSampleRate()), int(driver->getBlockSize()));
    else
        std::printf("The audio engine does not run: the driver \"%s\" did not call it.\n", device->getName());
    std::fflush(stdout);
}

} // namespace

int runApplication()
{
    setApplicationName(ConstString(kApplicationName));
    initApplicationFolders();
    std::printf("%s - a digital audio workstation.\n", kProductTitle);
    // The user defaults: the devices read their settings (the stored audio driver among them)
    // when they are activated and store them at quit.
    // The one preference manager: the subsystems register their settings with it at start-up,
    // its configurations are presets and its check boxes and option menus are commands.
    IPtr<GPreferenceManager> preferences = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    preferences->setPresetsEnabled(true);
    preferences->setCommandsEnabled(true);
    FDefaultPool& defaults = FDefaultPool::instance();
    defaults.load();
    defaults.applyLoaded();
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // The three start-up stages: initialisation, the start of the run, the main window ready.
    bool started = OneTimeProcedure::runInit(0);
    if (started) {
        loadComponents();
        started = OneTimeProcedure::runInit(99) && OneTimeProcedure::runInit(100);
    }
    int result = 0;
    if (started) {
        // The devices live inside the controller's lifetime: they are its idle clients, and its
        // end runs the shut-down procedures, which release what the engine runs on.
        auto controller = std::make_unique<UController>();
        // The file lists' icons, asked of the icon theme once per type, for the program's run.
        IPtr<UFileIconCache> icons = IPtr<UFileIconCache>::adopt(new UFileIconCache());
        studio->activateDevices();
        reportAudioEngine();
        // Without a display the window is written where temporary files go.
        const char* folder = std::getenv("TMPDIR");
        const std::string pngPath = std::string(folder && *folder ? folder : "/tmp") + "/vorn-start-window.png";
        result = runStartWindow(*controller, pngPath.c_str());
        studio->storeDeviceSettings();
        defaults.save(true);
        studio->deactivateDevices();
        std::printf("The audio engine has stopped.\n");
        studio->releaseDevices();
        icons.reset();
        controller.reset();
    } else {
        std::printf("Start-up was aborted by a start-up procedure.\n");
        studio->releaseDevices();
    }
    OneTimeProcedure::runTerm();
    FComponentRegistry::instance().terminate();
    OneTimeProcedure::clearAll();
    return result;
}

} // namespace vorn
