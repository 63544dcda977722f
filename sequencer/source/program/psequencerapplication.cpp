// The program's application object: its start through the application's run, its menus and
// the end of its devices.
#include "psequencerapplication.h"

#include "splashpicture.h"
#include "startwindow.h"

#include "devices/pportregistry.h"
#include "devices/pstudio.h"
#include "midi/palsamidiport.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include "base/onetimeprocedure.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "graphed/geditor.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uloadreport.h"
#include "gui/controls/uvaluebox.h"
#include "gui/app/utooltiphandler.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/dialogs/ufileiconcache.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/osdisplay.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/mseventhandler.h"
#include "gui/preferences/ucrosshairpreference.h"
#include "gui/shell/uaboutdialog.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/fskinmanager.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ulabel.h"
#include "gui/workspace/uwindowmanager.h"
#include "storage/applicationfolders.h"
#include "storage/fattributedocument.h"
#include "storage/fcomponentmodule.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpresetpool.h"
#include "storage/fservicemanager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

// Hands the start window's value to the views the skin builds; closing the start window ends
// the program.
class StartController : public FController
{
public:
    explicit StartController(UValue* volume) : volume_(volume) {}
    UValue* getValue(const char* name) override
    {
        return name && std::string_view(name) == "volume" ? volume_ : nullptr;
    }
    int64_t notify(FMessage* message) override
    {
        // Posted to the application, which asks to quit on delivery: the quit closes every
        // window, this one among them, and a quit that is under way already drops it.
        if (message && message->isId("MsgCloseRequest"))
            if (UController* controller = UController::instance(); controller && !controller->isQuitting())
                controller->postQuit(UApplication::getApplication());
        return FController::notify(message);
    }

private:
    UValue* volume_;
};

namespace {

constexpr const char* kApplicationName = "Vorn 1";
constexpr const char16_t* kFrameTitle = u"Vorn";
// The framework preferences the program offers: every one but "Use Undo Branches".
constexpr int32_t kSequencerPreferences = 247;
// The version record the program writes into its project files.
constexpr const char* kWriterName = "Vorn";
constexpr const char* kWriterVersion = "1.0";
constexpr int32_t kWriterInternalNumber = 300;
// The version and build the program names in its about box, splash and crash reports.
constexpr const char* kProgramVersion = "1.0";
constexpr const char* kProgramBuild = "300";
// The labels over the splash picture: inset from the left, right and bottom edges, the tops of
// the version and status lines above the bottom edge, their font size and colour.
constexpr int32_t kSplashInset = 12;
constexpr int32_t kVersionTop = 56;
constexpr int32_t kStatusTop = 32;
constexpr int32_t kSplashFontSize = 12;
constexpr uint32_t kSplashTextColour = 0x00F0F0F0;
// How long the start waits for the driver's first call of the engine.
constexpr auto kFirstBufferWait = std::chrono::seconds(3);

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

// The translated text with the texts put in for its placeholders "%s" in turn, each after the
// text put in before it, which may hold one itself (never used as a format).
String translatedWith(const char16_t* text, std::initializer_list<const String*> parts)
{
    String out(UTranslator::translateText(text));
    int32_t from = 0;
    for (const String* part : parts) {
        const int32_t at = out.findNext(from, ConstString("%s"));
        if (at < 0)
            break;
        out.replace(at, 2, *part);
        from = at + part->length();
    }
    return out;
}

// The translated text with the application's name put in for its placeholder.
String withApplicationName(const char16_t* text) { return translatedWith(text, {&vorn::getApplicationName()}); }

// Whether a modal window can be answered: not without a display (where nobody could answer
// one) nor once the quit is under way (when no modal window runs any more).
bool canAskTheUser()
{
    UController* controller = UController::instance();
    return !OsDisplay::instance().isHeadless() && !(controller && controller->isQuitting());
}

// A project that cannot be read or written, or was read without a damaged part: an alert, or
// where nobody can answer one a line on the error output.
void reportProjectFailure(const String& reason)
{
    if (!canAskTheUser()) {
        std::fprintf(stderr, "%s\n", String(reason).text8());
        std::fflush(stderr);
        return;
    }
    showAlert(String(reason).text16(), 0);
}

// Writes the defaults (and with them, through the before-save callbacks, the presets, the key
// commands, the workspaces and the port set-up) and tells the user of what could not be
// written, as of a project that could not be saved. A save refused before the loaded defaults
// were applied writes nothing and is no failure.
void saveDefaultsAtQuit()
{
    FDefaultPool& defaults = FDefaultPool::instance();
    if (!defaults.isSavingEnabled())
        return;
    if (!defaults.save(true))
        reportProjectFailure(String(UTranslator::translateText(u"The preferences could not be saved.")));
    if (FPresetPool::didUserSaveFail())
        reportProjectFailure(String(UTranslator::translateText(u"The presets could not be saved.")));
    if (const GCommandManager* commands = GCommandManager::peek(); commands && commands->didKeyCommandsSaveFail())
        reportProjectFailure(String(UTranslator::translateText(u"The key commands could not be saved.")));
    if (UWindowManager::didPresetsSaveFail())
        reportProjectFailure(String(UTranslator::translateText(u"The workspaces could not be saved.")));
    if (PPortRegistry::instance().didSetupSaveFail())
        reportProjectFailure(String(UTranslator::translateText(u"The port set-up could not be saved.")));
}

// The writer the project file at the path names; null when no project file can be read there.
IPtr<PAppVersion> writerOfFileAt(FPath& path)
{
    IPtr<FStream> stream = IPtr<FStream>::adopt(FNFileSystem::instance().openStream(&path, kStreamRead, nullptr));
    return stream ? PProjectFile::readWriter(*stream, ConstString(kWriterName)) : IPtr<PAppVersion>();
}

// Whether the project may be saved to the target: true when no file is there or this version
// wrote it, else the user's answer to the question naming the writer. The project's own file
// was written by the version the project was read from; any other file by the one it names.
bool confirmOverwrite(const PArrangement& project, FPath* target, bool ownFile)
{
    if (!target || !FNFileSystem::instance().exists(target))
        return true;
    IPtr<PAppVersion> writer = ownFile ? IPtr<PAppVersion>(project.getSavedByVersionRecord()) : writerOfFileAt(*target);
    if (!writer || writer->isSameVersion(ConstString(kWriterName), ConstString(kWriterVersion)))
        return true;
    String name;
    writer->getDisplayText(name);
    const String question = translatedWith(u"This project was saved by %s. Do you want to overwrite it?", {&name});
    const String yes(UTranslator::translateText(u"Yes"));
    const String no(UTranslator::translateText(u"No"));
    return showAlert(question.text16(), 1, yes.text16(), no.text16()) == 1;
}

// The folder new projects are made in: the setting "Default Project Location", else the user's
// documents folder ($XDG_DOCUMENTS_DIR, else $HOME/Documents) with "Vorn Projects", which is
// stored then. Null when neither is known.
IPtr<FNPath> defaultProjectLocation()
{
    FDefaults* section = FDefaultPool::instance().getSection("GApplication", 0, true);
    if (const char16_t* stored = section ? section->getString("Default Project Location") : nullptr; stored && *stored)
        return IPtr<FNPath>::adopt(new FNPath(ConstString(stored), kFolder));
    std::string documents;
    if (!xdgFolder("XDG_DOCUMENTS_DIR", "Documents", documents))
        return {};
    String text;
    FNFileSystem::nativeToText((documents + "/Vorn Projects").c_str(), text);
    if (section)
        section->setString("Default Project Location", text.text16());
    return IPtr<FNPath>::adopt(new FNPath(text, kFolder));
}

// A new folder for a new project in the default project location, named after the setting
// "Default Project Folder Name" (empty: the translated "Untitled", stored then), with " 2", " 3"
// and so on appended while an entry of that name is there. Each name is taken by making its
// folder, which fails when anything has the name, so that another copy of the program making a
// folder there meanwhile makes this one take the next name. Null when none could be made.
IPtr<FNPath> makeDefaultProjectFolder()
{
    IPtr<FNPath> location = defaultProjectLocation();
    FNFileSystem& files = FNFileSystem::instance();
    if (!location || (!files.folderExists(location.get()) && !files.createFolder(location.get())))
        return {};
    FDefaults* section = FDefaultPool::instance().getSection("GApplication", 0, true);
    String name;
    if (const char16_t* stored = section ? section->getString("Default Project Folder Name") : nullptr; stored && *stored)
        name = String(stored);
    else {
        name = String(UTranslator::translateText(u"Untitled"));
        if (section)
            section->setString("Default Project Folder Name", name.text16());
    }
    constexpr int32_t kMostTried = 10000;
    for (int32_t number = 1; number <= kMostTried; ++number) {
        String candidate(name);
        if (number > 1) {
            String digits;
            digits.printf8(" %d", number);
            candidate.append(digits);
        }
        auto folder = IPtr<FNPath>::adopt(new FNPath(candidate, *location, kFolder));
        char native[FNFileSystem::kNativeTextSize];
        if (!FNFileSystem::getNativeText(*folder, native))
            return {};
        if (::mkdir(native, 0777) == 0)
            return folder;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The folder File New made for a project, which its takes went into before its first save, and
// the folder of its file (the same one while it has no file).
using TakeFolders = std::pair<IPtr<FNPath>, IPtr<FNPath>>;

TakeFolders takeFoldersOf(const PArrangement& project)
{
    MRoot* root = project.getRoot();
    return root ? TakeFolders(IPtr<FNPath>(root->getWorkingDirectory()), root->findProjectFolder()) : TakeFolders();
}

// Moves each finished take of the Audio folder in the first folder (not the hidden files armed
// tracks prepare takes in) into the Audio folder of the second, made when missing, where its name
// is free. One whose name is taken there, or that cannot be moved without a copy, stays where it
// was; nothing moves between folders that are one.
void moveTakes(const TakeFolders& folders)
{
    char from[FNFileSystem::kNativeTextSize];
    char to[FNFileSystem::kNativeTextSize];
    if (!folders.first || !folders.second || !FNFileSystem::getNativeText(*folders.first, from)
        || !FNFileSystem::getNativeText(*folders.second, to))
        return;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path source = fs::path(from) / "Audio";
    const fs::path target = fs::path(to) / "Audio";
    if (fs::equivalent(from, to, error) || error || !fs::is_directory(source, error))
        return;
    fs::create_directory(target, error);
    if (!fs::is_directory(target, error))
        return;
    std::vector<fs::path> takes;
    for (const auto& entry : fs::directory_iterator(source, error))
        if (entry.path().filename().string().front() != '.' && entry.is_regular_file(error))
            takes.push_back(entry.path());
    // A link gives the take its new name only where no entry has that name: nothing is replaced.
    for (const fs::path& take : takes)
        if (::link(take.c_str(), (target / take.filename()).c_str()) == 0)
            ::unlink(take.c_str());
}

// The takes a new project recorded into the folder File New made for it, at its first save into
// another folder, go into the Audio folder beside its file, where the project finds them (see
// moveTakes). False while a take is recorded or still being ended (its punch out, posted by the
// transport's stop, not yet delivered): nothing moves then, and the next save, or the project's
// end, brings them. A take moved while it ends would be put in place after the move, in the
// folder the others left.
bool bringTakesIntoProjectFolder(PArrangement& project)
{
    if (TGTransport* transport = TGTransport::instance(); transport && transport->isRecording())
        return false;
    if (VSTRecorder* recorder = VSTRecorder::instance(); recorder && recorder->hasTakes())
        return false;
    moveTakes(takeFoldersOf(project));
    return true;
}

// The folder File New made for the project; null when the application made none for it.
IPtr<FNPath> folderMadeFor(const PArrangement& project)
{
    FNPath* made = project.getRoot() ? project.getRoot()->getWorkingDirectory() : nullptr;
    return (project.getFlags() & PArrangement::kFolderCreatedForProject) ? IPtr<FNPath>(made) : IPtr<FNPath>();
}

// Whether the folder holds nothing but folders, at any depth (a link counts as something).
bool holdsOnlyFolders(const FNPath& folder)
{
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(folder, native))
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator it(native, error), end; !error && it != end; it.increment(error))
        if (it->is_symlink(error) || !it->is_directory(error))
            return false;
    return !error;
}

// The folder made for a new project goes with the project while nothing was put there. One that
// holds anything, a take or a project's file anywhere in it, stays whole: the Audio folder beside
// a project's file is the one that project records into, also once the file is read again, and
// another open project saved there records into its own.
void removeWhileEmpty(const IPtr<FNPath>& made)
{
    FNFileSystem& files = FNFileSystem::instance();
    if (made && files.folderExists(made.get()) && holdsOnlyFolders(*made) && files.removeEmptyFolders(made.get()))
        files.removeFolder(made.get(), false);
}

// Whether the action is the File command of the name.
bool isFileCommand(const GAction& action, const char* name)
{
    auto same = [](const ConstString& text, const char* literal) {
        const ConstString other(literal);
        return text.length() == other.length() && text.compare(other) == 0;
    };
    return same(action.getCategory(), "File") && same(action.getName(), name);
}

} // namespace

void PSequencerApplication::defineProductCounts()
{
    // Every mixer channel has 8 inserts, the last 2 behind the fader, and 8 sends; the output
    // channels the same inserts; the equaliser sits before the inserts.
    setDefine("kNumInsertsFx", 8);
    setDefine("kNumPreInsertsFx", 6);
    setDefine("kNumSendsSlotFx", 8);
    setDefine("kEqPosition", 0);
    setDefine("kNumMasterInsertsFx", 8);
    setDefine("kNumMasterPreInsertsFx", 6);
    setDefine("kMasterEqPosition", 0);
}

PSequencerApplication::PSequencerApplication(std::string pngPath)
    : GApplication(0, kApplicationName), pngPath_(std::move(pngPath))
{
    setVersionStrings(ConstString(kProgramVersion), ConstString(kProgramBuild));
    defineProductCounts();
    // Value boxes and time controls step on a click and follow a drag in this program.
    UValueBox::setMouseMode(UValueBox::kStepOnDrag);
    // The one preference manager: the subsystems register their settings with it at start-up,
    // its configurations are presets and its check boxes and option menus are commands.
    preferences_ = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    preferences_->setPresetsEnabled(true);
    preferences_->setCommandsEnabled(true);
    studio_ = IPtr<PStudio>::adopt(new PStudio());
    // The one global transport, before the devices the start procedures make: the engine device
    // gives it its reference clock and sample rate when it is made and activated.
    transport_ = IPtr<TGTransport>::adopt(new TGTransport());
    transport_->initialise();
    // The list of open projects, after the studio.
    projects_ = IPtr<MProject>::adopt(new MProject());
    MProject::setInstance(projects_.get());
    // The web pages and mail addresses of links open with the desktop's programs.
    browser_ = IPtr<GHTMLBrowser>::adopt(new GHTMLBrowser(1));
    volume_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    volume_->setInt(75);
    startController_ = IPtr<StartController>::adopt(new StartController(volume_.get()));
    setSetAsideNotice(&PSequencerApplication::noteSetAside);
}

PSequencerApplication::~PSequencerApplication()
{
    setSetAsideNotice(nullptr);
    reading_ = {};
    neverSaved_.clear();
    openProjects_.clear();
    if (MProject::getInstance() == projects_.get())
        MProject::setInstance(nullptr);
    if (startWindow_)
        startWindow_->release();
}

void PSequencerApplication::getFullTitle(String& out) const { out.assign16(kFrameTitle); }

UAboutDialog* PSequencerApplication::makeAboutDialog(bool asSplash)
{
    const String title = withApplicationName(asSplash ? u"Initializing %s..." : u"About %s");
    auto* dialog = new UAboutDialog(asSplash, ConstString(title), kSplashPicture, false);
    // Over the picture's plain strip at the bottom: the version, and below it the title, which
    // the start-up's status texts replace. Without the picture the dialog keeps its own labels.
    if (dialog->getStatusLabel())
        return dialog;
    const int32_t width = dialog->getWidth();
    const int32_t height = dialog->getHeight();
    UFont font(0, kSplashFontSize, 0, 0, 0.0f);
    font.setColor(UColor(kSplashTextColour));
    dialog->addLabel(URect(kSplashInset, height - kVersionTop, width - kSplashInset, height - kVersionTop + 16),
                     ConstString(UApplication::getVersionString()), font, UView::kVisible);
    ULabel* status = dialog->addLabel(URect(kSplashInset, height - kStatusTop, width - kSplashInset, height - kSplashInset),
                                      ConstString(title), font, UAboutDialog::kStatusLabelStyle);
    dialog->setStatusLabel(status);
    return dialog;
}

void PSequencerApplication::showAbout(bool asSplash)
{
    UAboutDialog* dialog = makeAboutDialog(asSplash);
    if (!asSplash) {
        // Runs modally until a click or Escape closes it, and releases itself.
        dialog->openDialog();
        return;
    }
    if (!dialog->openDialog()) {
        dialog->release();
        return;
    }
    setSplashWindow(dialog);
}

void PSequencerApplication::initialize()
{
    std::printf("Vorn - a digital audio workstation.\n");
    // The devices read their settings (the stored audio driver among them) when they are
    // activated and store them at quit.
    FDefaultPool::instance().load();
    // The workspaces: their commands, a Workspaces submenu in the Window menu and the presets
    // file, read when the loaded defaults are applied and written when they are saved.
    UWindowManager::instance().initialize();
    GApplication::registerCommands();
    // The framework's preferences, all but the undo branches, the value boxes' and time
    // controls' mouse mode, and the editors' cross-hair cursor with its command and right-click
    // toolbox under "Editing" / "Tools".
    registerGlobalPreferences(kSequencerPreferences);
    UValueBox::registerMouseModePreference();
    const char16_t* const toolsFolder[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Tools"),
                                           nullptr};
    registerCrossHairPreference(toolsFolder, true);
    GEditController::registerPreferences();
    // The tools' and controls' modifier assignments get their page under "Editing" with the
    // first category the start procedures below register, and are read and stored with it.
    GEditModifierPool::enablePreferencePage(true);
    if (!OneTimeProcedure::runInit(0)) {
        setQuit();
        exitCode_ = 1;
        std::printf("Start-up was aborted by a start-up procedure.\n");
        return;
    }
    started_ = true;
    skins_ = IPtr<FSkinManager>::adopt(new FSkinManager);
    startWindow_ = buildStartWindow(*this, *skins_, volume_.get(), *startController_);
    // The component modules: the shared-components folder first, then the program's own
    // "Components" folder (where the audio driver component lies).
    FComponentRegistry& registry = FComponentRegistry::instance();
    // The categories an old-style module's classes may have, and the module loaded at every
    // start rather than registered from the cache.
    for (const char* category : {"Remote Devices", "Device Detection", "Midi Module Class"})
        registry.addModuleCategory(category);
    registry.addUncachedClassName("EuCon");
    scanSharedComponents(registry);
    registry.loadModules();
    // A "tipexspy" file in the program's or the user settings folder switches on the tool
    // tips' id spy for the people who write the documentation.
    UToolTipHandler::startSpyWhenMarked({&getProgramFolder(), &getUserSettingsFolder()});
    // The file lists' icons, asked of the icon theme once per type, for the program's run.
    icons_ = IPtr<UFileIconCache>::adopt(new UFileIconCache());
    setSplashText(ConstString("Help System"));
    UOnlineHelp::loadHelpMap();
    const FNPath documentation(ConstString("documentation"), getProgramFolder(), kFolder);
    if (UOnlineHelp* help = UOnlineHelp::getInstance()) {
        const FNPath list(ConstString("helpdocuments.xml"), documentation, kFile);
        help->loadDocumentation(&list, nullptr);
    }
    // The extended tool tips of the user's interface language, from the same folder.
    if (UToolTipHandler* tips = UToolTipHandler::getInstance(true))
        tips->load(documentation);
    // The service components (those the modules brought among them) run from here to the end.
    FServiceManager::create();
    if (FServiceManager* services = FServiceManager::instance())
        services->startAll();
    closeSplash();
    if (!startWindow_->open()) {
        std::fprintf(stderr, "The start window could not be opened.\n");
        exitCode_ = 1;
        setQuit();
        return;
    }
    // The start can no longer end here: the MIDI ports, which follow the transport.
    midiPorts_ = PAlsaMidiPorts::openForProgram();
}

void PSequencerApplication::noteSetAside(const String& name, const String& keptAs)
{
    UApplication* running = getApplication();
    if (!running || !running->isTypeOf("PSequencerApplication"))
        return;
    auto* application = static_cast<PSequencerApplication*>(running);
    const String notice = translatedWith(
        u"The settings file \"%s\" could not be read. It was kept as \"%s\", and its settings are not used.",
        {&name, &keptAs});
    if (application->setAsideTold_)
        reportProjectFailure(notice);
    else
        application->setAsideNotices_.push_back(notice);
}

UMenuBar* PSequencerApplication::createMainMenu()
{
    UMenuBar* bar = GApplication::createMainMenu();
    if (!bar)
        return nullptr;
    // The Edit History window of the current undo history, below Redo.
    if (UMenuItem* redo = getMenuItem(kRedoItem))
        if (UMenu* edit = redo->getParentMenu())
            edit->appendCommand("Edit", "History", u"History...", edit->indexOfItem(redo) + 1, 0);
    addRecentDocumentsMenu(ConstString(UTranslator::translateText(u"Recent Projects")));
    bar->createWindowMenu();
    auto* help = new UMenu(ConstString(UTranslator::translateText(u"Help")));
    const String about = withApplicationName(u"About %s");
    help->appendItem(about.text16(), kAboutItem, this);
    if (UOnlineHelp* manager = UOnlineHelp::getInstance(); manager && manager->countDocumentation() > 0) {
        if (UMenu* documentation = manager->createDocumentationMenu(nullptr, nullptr)) {
            help->appendSeparator();
            if (!help->addItemObject(documentation))
                documentation->release();
        }
    }
    if (!bar->setHelpMenu(help))
        help->release();
    return bar;
}

void PSequencerApplication::onMainWindowReady()
{
    // The loaded defaults go to those who registered for them at start-up (the preferences, key
    // commands, recent documents, workspace presets); from here on the defaults may be saved.
    FDefaultPool::instance().applyLoaded();
    studio_->activateDevices();
    reportAudioEngine();
    setAsideTold_ = true;
    for (const String& notice : setAsideNotices_)
        reportProjectFailure(notice);
    setAsideNotices_.clear();
    GApplication::onMainWindowReady();
}

void PSequencerApplication::onActivate(bool active)
{
    if (VstDeck* engine = VstDeck::getEngineDevice())
        engine->setApplicationActive(active);
    GApplication::onActivate(active);
}

void PSequencerApplication::onStartupDone()
{
    UController* controller = UController::instance();
    if (!OsDisplay::instance().isHeadless()) {
        // Painted before it is said to be open, the menu bar of the frame among it.
        if (UWindow* frame = MsEventHandler::instance().getFrameWindow())
            frame->redraw();
        if (startWindow_)
            startWindow_->redraw();
        std::printf("The start window is open; close it to quit.\n");
        std::fflush(stdout);
        return;
    }
    if (!startWindow_ || !writeStartWindow(*startWindow_, pngPath_.c_str()))
        exitCode_ = 1;
    if (controller)
        controller->requestQuit(false);
}

int64_t PSequencerApplication::notify(FMessage* message)
{
    if (message && message->isId("Quit")) {
        if (UController* controller = UController::instance())
            controller->requestQuit(false);
        return 1;
    }
    // The device requests of the mixer and the freeze go to the active project.
    if (message && (message->isId("CreateAutomation") || message->isId("GetFreezeParams"))) {
        GDocument* project = getActiveDocument();
        return project ? project->notify(message) : -1;
    }
    if (message && (message->isId("Interpret") || message->isId("CanInterpret")))
        if (auto* action = static_cast<GAction*>(message->getObject("Action")); action && action->isTypeOf("GAction")) {
            const bool perform = message->isId("Interpret");
            if (isCloseOverStartWindow(*action))
                return closeOverStartWindow(perform);
            // While projects change places none opens or is made (see loadDocument and
            // newDocument): File Open, Revert and New are unavailable, so that Open asks for no
            // file only to refuse it and Revert reads none.
            if ((isFileCommand(*action, "Open") || isFileCommand(*action, "Revert") ||
                 isFileCommand(*action, "New")) &&
                !canOpenDocuments())
                return -1;
            if (const int32_t answer = VstRootPerformanceAnalyser::instance().interpretCommand(
                    action->getCategory(), action->getName(), perform))
                return answer;
        }
    return GApplication::notify(message);
}

bool PSequencerApplication::isCloseOverStartWindow(const GAction& action) const
{
    const UDesktop* desktop = UDesktop::peek();
    return startWindow_ && desktop && isFileCommand(action, "Close") && desktop->findWindowByType(0) == startWindow_;
}

int32_t PSequencerApplication::closeOverStartWindow(bool perform)
{
    GDocument* project = getActiveDocument();
    if (!project)
        return -1;
    if (!perform)
        return 1;
    IPtr<GDocument> keep(project);
    return closeDocument(*project) ? 1 : -1;
}

void PSequencerApplication::run()
{
    GApplication::run();
    // Closed as on quitting; what that asks of the lost server fails at once.
    if (started_ && OsDisplay::instance().isConnectionLost()) {
        std::fprintf(stderr, "The connection to the X server was lost: Vorn ends.\n");
        exitCode_ = 1;
    }
    endRun();
}

void PSequencerApplication::endRun()
{
    // The folders made for new projects go as when the projects close, once the engine that
    // records into them has stopped.
    std::vector<IPtr<FNPath>> made;
    for (const IPtr<PArrangement>& project : openProjects_)
        made.push_back(folderMadeFor(*project));
    // The takes first saves could not bring come beside their projects' files once no take is
    // recorded or ended any more.
    for (const IPtr<PArrangement>& project : neverSaved_)
        takesLeft_.push_back(takeFoldersOf(*project));
    neverSaved_.clear();
    openProjects_.clear();
    // The sender thread reads the transport: it ends while the transport is still there.
    midiPorts_.reset();
    // Only a start that got past its procedures read the settings the devices store.
    if (started_) {
        if (FServiceManager* services = FServiceManager::instance())
            services->stopAll();
        studio_->storeDeviceSettings();
        saveDefaultsAtQuit();
        studio_->deactivateDevices();
        std::printf("The audio engine has stopped.\n");
    }
    studio_->releaseDevices();
    for (const TakeFolders& left : takesLeft_) {
        moveTakes(left);
        made.push_back(left.first);
    }
    takesLeft_.clear();
    for (const IPtr<FNPath>& folder : made)
        removeWhileEmpty(folder);
    // The "Timer" thread ends with the devices it ran tasks for.
    transport_->shutdown();
    transport_.reset();
    icons_.reset();
}

GDocument* PSequencerApplication::newDocument(CmObject*)
{
    // While projects change places a new one could not become the active one.
    if (projects_->isChanging())
        return nullptr;
    // A new project has a folder from the start, so that its takes and freeze files have a place
    // before it is first saved.
    IPtr<FNPath> folder = makeDefaultProjectFolder();
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(folder.get()));
    project->setFlag(PArrangement::kFolderCreatedForProject, folder != nullptr);
    openProjects_.push_back(project);
    if (folder)
        neverSaved_.push_back(project);
    projects_->setActiveRoot(project->getRoot());
    project->openMainWindow(0);
    project->addRef();
    return project.get();
}

GDocument* PSequencerApplication::getActiveDocument()
{
    MRoot* root = MProject::getActiveRoot();
    CmObject* document = root ? root->getDocument() : nullptr;
    return document && document->isTypeOf("GDocument") ? static_cast<GDocument*>(document) : nullptr;
}

GDocument* PSequencerApplication::loadDocument(FPath* path, bool reopen)
{
    readFailed_ = false;
    // While projects change places none opens: one read then could neither become the active
    // project nor leave the project list again.
    if (projects_->isChanging()) {
        reportProjectFailure(String(UTranslator::translateText(u"The project file could not be opened.")));
        return nullptr;
    }
    // A project read again replaces the open one (Revert), which goes as a closed one does.
    if (reopen && !stopBeforeProjectGoes())
        return nullptr;
    // The warnings the project's parts give while they load are told together once it opened.
    ULoadCollecting collecting;
    // A project read goes to the recent documents only once it became the active one.
    bool read = false;
    GDocument* document = loadUnlistedDocument(path, reopen, read);
    bool notActivated = false;
    if (document && read && document == reading_.document.get()) {
        openProjects_.push_back(reading_.document);
        if (PProjectFile::open(reading_)) {
            addRecentDocument(document->getPath());
            // What was left out of the project is told only when the project opened.
            if (!reading_.notice.isEmpty())
                reportProjectFailure(reading_.notice);
            ULoadReport& report = ULoadReport::instance();
            if (collecting.isOutermost() && !report.getLines().empty())
                reportProjectFailure(report.getText());
            // Ports the project uses that this studio lacks: the user chooses their replacements;
            // where nobody can answer the dialog, they go to the present ports that match.
            PPortRegistry::instance().checkMissingPorts(canAskTheUser(), nullptr);
        } else {
            // A project that cannot become the active one did not open: it goes again, and the
            // project active before it is the active one again.
            discardDocument(*document);
            document->release();
            document = nullptr;
            notActivated = true;
        }
    } else if (document && document->isTypeOf("PArrangement")) {
        // The file of a project that is open already: that project comes forward.
        projects_->setActiveRoot(static_cast<PArrangement*>(document)->getRoot());
    }
    reading_ = {};
    if (collecting.isOutermost())
        ULoadReport::instance().clear();
    // A file given, or one chosen in the open dialog, that could not be opened (a cancelled
    // dialog tried none).
    if (!document && !readFailed_ && (path || notActivated || getLoadError() != 0)) {
        String reason(UTranslator::translateText(u"The project file could not be opened."));
        if (getLoadError() != 0) {
            String system;
            FNFileSystem::describeFileError(getLoadError(), system);
            reason.appendChar16(u'\n');
            reason.append(system);
        }
        reportProjectFailure(reason);
    }
    return document;
}

bool PSequencerApplication::openDocument(const char16_t* path, int32_t flags)
{
    if (path && *path) {
        IPtr<FNPath> file = IPtr<FNPath>::adopt(new FNPath(ConstString(path), kFile));
        if (!canOpen(file)) {
            reportProjectFailure(String(UTranslator::translateText(
                u"The file is not a project file: only files whose name ends in \".vpr\" are opened.")));
            return false;
        }
    }
    return GApplication::openDocument(path, flags);
}

GDocument* PSequencerApplication::readDocumentFile(FStream& stream)
{
    reading_ = {};
    String error;
    if (!PProjectFile::read(stream, ConstString(kWriterName), reading_, error)) {
        readFailed_ = true;
        reportProjectFailure(error);
        return nullptr;
    }
    reading_.document->addRef();
    return reading_.document.get();
}

bool PSequencerApplication::writeDocumentFile(GDocument& document, FStream& stream)
{
    if (!document.isTypeOf("PArrangement"))
        return GApplication::writeDocumentFile(document, stream);
    IPtr<PAppVersion> writer = IPtr<PAppVersion>::adopt(
        new PAppVersion(ConstString(kWriterName), ConstString(kWriterVersion), kWriterInternalNumber));
    return PProjectFile::write(stream, *writer, static_cast<PArrangement&>(document), lastError_);
}

bool PSequencerApplication::saveDocument(GDocument* document, FPath* path)
{
    lastError_ = "";
    // The question canSaveTo asked for the path the document took since is not asked again.
    const IPtr<FPath> judged = std::move(judgedTarget_);
    auto* project = document && document->isTypeOf("PArrangement") ? static_cast<PArrangement*>(document) : nullptr;
    FPath* target = path && path->isTypeOf("FNPath") ? path : document ? document->getPath() : nullptr;
    if (target && isAnotherOpenDocumentsFile(*target, document))
        return false;
    if (project && !(target && target == judged.get())
        && !confirmOverwrite(*project, target, target && findOpenDocument(*target) == document))
        return false;
    if (GApplication::saveDocument(document, path)) {
        // A copy written elsewhere leaves the project's own file, its writer and its takes as
        // they were.
        if (project && (target == project->getPath() || findOpenDocument(*target) == document)) {
            project->onSaved();
            project->setSavedByVersion(nullptr);
            const auto unsaved = std::find_if(neverSaved_.begin(), neverSaved_.end(),
                                              [project](const IPtr<PArrangement>& held) { return held.get() == project; });
            if (unsaved != neverSaved_.end() && bringTakesIntoProjectFolder(*project))
                neverSaved_.erase(unsaved);
        }
        return true;
    }
    if (lastError_.isEmpty())
        lastError_ = UTranslator::translateText(u"The project could not be saved.");
    if (getSaveError() != 0) {
        String reason;
        FNFileSystem::describeFileError(getSaveError(), reason);
        lastError_.appendChar16(u'\n');
        lastError_.append(reason);
    }
    reportProjectFailure(lastError_);
    return false;
}

bool PSequencerApplication::isAnotherOpenDocumentsFile(FPath& path, const GDocument* document) const
{
    // Two projects on one file would each save over the other's edits.
    if (!findOpenDocument(path, document))
        return false;
    reportProjectFailure(String(UTranslator::translateText(u"The file belongs to another open project.")));
    return true;
}

bool PSequencerApplication::canSaveTo(GDocument& document, FPath& path)
{
    judgedTarget_ = nullptr;
    // Refused before the document takes the path, which would move the project's record folder
    // into the other project's folder until the save refused it.
    if (isAnotherOpenDocumentsFile(path, &document))
        return false;
    if (!document.isTypeOf("PArrangement"))
        return true;
    if (!confirmOverwrite(static_cast<PArrangement&>(document), &path, findOpenDocument(path) == &document))
        return false;
    judgedTarget_ = &path;
    return true;
}

bool PSequencerApplication::canCloseDocument(GDocument& document)
{
    // While projects change places none closes: the project list could not let it go, and the
    // project would be released while listed.
    if (projects_->isChanging()) {
        reportProjectFailure(String(UTranslator::translateText(u"The project could not be closed.")));
        return false;
    }
    // Only the active project plays: another one goes without stopping it.
    if (&document == getActiveDocument() && !stopBeforeProjectGoes())
        return false;
    return GApplication::canCloseDocument(document);
}

bool PSequencerApplication::stopBeforeProjectGoes()
{
    // Nothing plays on while a project goes: the project active next would take over the
    // playback, and a recording would go on into the gone project's files.
    TGTransport* transport = TGTransport::instance();
    if (!transport || !transport->isPlaying())
        return true;
    // The record lock refuses a plain stop: the device's stop asks whether to end the take, and
    // a take the user keeps keeps its project. Without a device nobody can ask: that is said.
    if (transport->isRecordLocked()) {
        TransportDevice* device = TransportDevice::instance();
        if (!device) {
            reportProjectFailure(String(UTranslator::translateText(
                u"The project could not be closed while the record lock holds its recording.")));
            return false;
        }
        device->stop();
        if (transport->isRecordLocked())
            return false;
    }
    // The recorders end their takes through posted messages: delivered now, the takes are in the
    // project before it is asked to save.
    if (transport->stop()) {
        transport->waitForCommands();
        if (FMessenger* messenger = FMessenger::instance())
            messenger->deliverPostedMessages();
    }
    return true;
}

bool PSequencerApplication::canQuit(bool logonEnding)
{
    // No project could close during the change (see canCloseDocument), yet projects are let go
    // only at the run's end: the quit waits for the change rather than be refused.
    if (projects_->isChanging()) {
        UEventLoop::instance().holdQuit(logonEnding);
        return false;
    }
    return GApplication::canQuit(logonEnding);
}

bool PSequencerApplication::canOpenDocuments() const
{
    return !projects_ || !projects_->isChanging();
}

void PSequencerApplication::discardDocument(GDocument& document)
{
    GApplication::discardDocument(document);
    auto held = std::find_if(openProjects_.begin(), openProjects_.end(),
                             [&document](const IPtr<PArrangement>& project) { return project.get() == &document; });
    if (held == openProjects_.end())
        return;
    IPtr<PArrangement> project = *held;
    openProjects_.erase(held);
    // A new project whose first save could not bring its takes brings them as it goes (the one
    // that played was stopped before it was asked to close), else at the end of the run, while
    // another project records.
    const auto unsaved = std::find(neverSaved_.begin(), neverSaved_.end(), project);
    if (unsaved != neverSaved_.end()) {
        if (!bringTakesIntoProjectFolder(*project))
            takesLeft_.push_back(takeFoldersOf(*project));
        neverSaved_.erase(unsaved);
    }
    projects_->removeRoot(project->getRoot());
    removeWhileEmpty(folderMadeFor(*project));
    // No window of its own brings a project forward: the one active before the closed one (the
    // list keeps the most recent first) becomes the active one, so that the File commands still
    // reach the projects left open.
    if (!MProject::getActiveRoot() && projects_->countRoots() > 0)
        projects_->setActiveRoot(projects_->getRoot(0));
}

const FFileType& PSequencerApplication::getDocumentFileType()
{
    static const FFileType project(u"Vorn Project", u"VPRJ", u"vpr", u"vpr", u"vpr");
    return project;
}

} // namespace vorn
