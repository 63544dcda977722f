// PSequencerApplication, the program's application object: the preferences, the studio and its
// devices, the skin and the start window, the component modules, the help and workspaces, the
// menus with the Window and Help menus, and the end of the run.
#pragma once

#include "graphed/gapp.h"
#include "project/pprojectfile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class FSkinManager;
class GAction;
class GHTMLBrowser;
class GPreferenceManager;
class MProject;
class PAlsaMidiPorts;
class FNPath;
class PArrangement;
class PStudio;
class TGTransport;
class UFileIconCache;
class UIntValue;
class UAboutDialog;
class UWindow;
class StartController;

// One per process, made by the program's entry; GUI thread.
class PSequencerApplication : public GApplication
{
public:
    VORN_DECLARE_TYPE(PSequencerApplication, GApplication)

    // The application of mode 0 named "Vorn 1" (which names the settings folder): the
    // controller, its frame window and, on a later start, the handover of the document to the
    // first (the application then quits at once); the preference manager, the studio and the
    // web browser launcher.
    // Without a display, pngPath is where the start window is written before the program ends.
    explicit PSequencerApplication(std::string pngPath);

    // The run of UApplication, then the devices stop, store their settings and go, and the
    // user defaults are saved (only the devices go on a start that quit before its procedures
    // ran); the MIDI ports close and the global transport ends.
    void run() override;
    // The exit code of the program: 0; 1 when start-up was aborted, the start window could not
    // be opened or written, or the connection to the X server was lost.
    int getExitCode() const { return exitCode_; }

    // The splash window "Initializing Vorn 1..."; else the about box "About Vorn 1", run
    // modally (the Help menu's about item).
    void showAbout(bool asSplash) override;
    // The about box or the splash window over the built-in splash picture, with the version and
    // the title (the status label) at its bottom; not opened yet, the caller's reference.
    static UAboutDialog* makeAboutDialog(bool asSplash);
    // The product's mixer counts as the application's defines: "kNumInsertsFx" 8,
    // "kNumPreInsertsFx" 6, "kNumSendsSlotFx" 8, "kEqPosition" 0, "kNumMasterInsertsFx" 8,
    // "kNumMasterPreInsertsFx" 6, "kMasterEqPosition" 0. Made by the constructor, before the
    // studio and its mixer.
    static void defineProductCounts();
    // The user defaults with the workspace functions (so the presets file is read with them),
    // the framework's preferences, the first start batch (a failing
    // procedure ends the start), the skin and the start window, the component modules, the help
    // map and the documentation list; the splash closes. Once the start window is open (the
    // start can no longer end here), the MIDI ports open.
    void initialize() override;
    // The shell's File and Edit menus ("History..." below Redo in the Edit menu), the Window menu
    // and the Help menu ("About Vorn 1" and the Documentation submenu when the documentation list
    // names manuals).
    UMenuBar* createMainMenu() override;
    // The devices start (the audio engine among them) and the audio engine's state is said,
    // then the shell's steps (the third start batch among them).
    void onMainWindowReady() override;
    // With a display: says that the start window is open. Without one: writes it and quits.
    void onStartupDone() override;
    // The audio engine hears when the program gains or loses the foreground (it releases the
    // audio hardware in the background when set to).
    void onActivate(bool active) override;
    // "Vorn", the title of the frame window.
    void getFullTitle(String& out) const override;
    // "Quit" (posted when the start window is closed) asks the controller to quit (1);
    // "CreateAutomation" and "GetFreezeParams" are the active project's to answer (-1 without
    // one); "File"/"Close" with the start window in front of the document windows closes the
    // active project, never the start window (whose closing ends the program), and is
    // unavailable (-1, nothing done) without a project; "File"/"Open" and "File"/"New" are
    // unavailable while projects change places; the rest as GApplication.
    int64_t notify(FMessage* message) override;

    // Projects. A new project, made in a new folder in the default project location (the
    // setting "Default Project Location" under "GApplication", else the documents folder with
    // "Vorn Projects"; without a folder when none can be made), becomes the active one; the
    // application keeps every open project until it is closed or the run ends (one reference
    // for the caller too). None while projects change places.
    GDocument* newDocument(CmObject* argument) override;
    // The active project's document; null without one.
    GDocument* getActiveDocument() override;
    // GApplication's loading; a project read becomes the active one with its windows, then the
    // ports it uses that are missing are offered in the missing-ports dialog; the file of a
    // project open already makes that project the active one. A file that cannot be opened
    // (with the system's reason) or read is reported (an alert; without a display a line on the
    // error output), also one chosen in the open dialog, and so is a project opened without its
    // damaged window layout or workspaces. A project that cannot become the active one is
    // reported and not opened: the open documents, the projects, the active one and the recent
    // documents stay as they were; so is every file asked for while projects change places. A
    // project goes to the recent documents once it became the active one.
    GDocument* loadDocument(FPath* path, bool reopen) override;
    // A file handed to the program (its command line, a later start, a component): opened as
    // GApplication opens it; one whose name is not a project file's is reported as loading
    // reports, and not opened.
    bool openDocument(const char16_t* path, int32_t flags) override;
    // The project file: read as a project (the reason reported when it cannot be) and written
    // with the running application's version record.
    GDocument* readDocumentFile(FStream& stream) override;
    bool writeDocumentFile(GDocument& document, FStream& stream) override;
    // GApplication's saving; a failure is reported with its reason as loading reports. A
    // project is saved over a file another application or version wrote only when the user
    // agrees to overwrite it (a question naming the writer, "Yes" and "No"): over its own file,
    // the writer of the file it was read from; over another, the writer that file names. After
    // a save of its own file the file is this version's and nobody is asked again; a copy
    // written to another path changes nothing of the project's file, its writer or its takes. The file of another open project is
    // never written: that is reported and the project keeps its modified state. The first save
    // of a project File New made in a folder of its own brings the takes recorded before it
    // beside the file (one made while a take is recorded or ended leaves that to the next save,
    // else to the project's close, else, while another project records then, to the end of the
    // run); later saves leave takes where they are.
    bool saveDocument(GDocument* document, FPath* path) override;
    // Before a project takes the path chosen for its save: the file of another open project is
    // refused, reported as saveDocument reports it; else the question over a file another
    // application or version wrote there (as saveDocument asks it, which then asks it no more for
    // that path). False when refused or the user declines, and the project keeps its path and
    // folders.
    bool canSaveTo(GDocument& document, FPath& path) override;
    // GApplication's question; for the active project once a playing transport has been
    // stopped (waiting at most 5 s for the stop) and the posted messages, the recorders' ends of
    // their takes among them, delivered; false when a take under the record lock goes on (see
    // stopBeforeProjectGoes). Another project closes with the playback going on. While projects
    // change places no project may close, which is reported as a failed save is, and nobody is
    // asked.
    bool canCloseDocument(GDocument& document) override;
    // GApplication's questions, the active project's last, so that a Cancel before it leaves its
    // playback going; while projects change places nothing is asked and nothing refused: the
    // quit is held for the main loop, which asks it as usual once the change is done.
    bool canQuit(bool logonEnding) override;
    // No while projects change places (see loadDocument).
    bool canOpenDocuments() const override;
    // The project's window closes, it leaves the project list and the application lets go of it;
    // when it was the active one, the project active before it (if one is open) becomes active.
    // The folder File New made for it is removed while only empty folders are inside.
    void discardDocument(GDocument& document) override;
    // The project file type, "Vorn Project" (extension "vpr").
    const FFileType& getDocumentFileType() override;

protected:
    ~PSequencerApplication() override;

private:
    // The one teardown of every run, whether the start got through or ended early: the projects
    // go, the MIDI ports close, the started devices store their settings and stop, the devices
    // go, the takes a first save left behind come beside their project's file, the folders File
    // New made for the projects go while empty (as discardDocument), then the transport.
    void endRun();
    // The command is "File"/"Close" while the start window is the front document window.
    bool isCloseOverStartWindow(const GAction& action) const;
    // Stops a playing transport before a project closes or is read again; under the record lock
    // the transport device first asks whether to stop recording. False when the take goes on
    // (the user kept it, or no device could ask), and the project must stay.
    bool stopBeforeProjectGoes();
    // Whether the file at the path is that of an open document other than the one given: that is
    // reported as a failed save is.
    bool isAnotherOpenDocumentsFile(FPath& path, const GDocument* document) const;
    // "File"/"Close" over the start window: the active project closes (after its question), 1
    // when it did; -1 when there is none or it stays open.
    int32_t closeOverStartWindow(bool perform);
    // A settings file that could not be read was set aside: the user is told once the main
    // window is ready, or at once after that.
    static void noteSetAside(const String& name, const String& keptAs);

    std::string pngPath_;
    int exitCode_ = 0;
    bool started_ = false;
    IPtr<GPreferenceManager> preferences_;
    IPtr<PStudio> studio_;
    // The one global transport, made with the program before the start procedures make the devices.
    IPtr<TGTransport> transport_;
    // The sequencer's MIDI ports (null without a sequencer); closed before the transport ends.
    std::unique_ptr<PAlsaMidiPorts> midiPorts_;
    IPtr<GHTMLBrowser> browser_;
    IPtr<UFileIconCache> icons_;
    IPtr<FSkinManager> skins_;
    IPtr<UIntValue> volume_;
    IPtr<StartController> startController_;
    UWindow* startWindow_ = nullptr; // held
    IPtr<MProject> projects_;
    std::vector<IPtr<PArrangement>> openProjects_;
    // The open projects File New made in a folder of their own whose takes recorded before the
    // first save have not come beside their file yet: not saved yet, or first saved while a take
    // was recorded or ended.
    std::vector<IPtr<PArrangement>> neverSaved_;
    // Of each closed project whose takes recorded before its first save could not come beside
    // its file while another project recorded: the folder made for it and the folder of its file.
    std::vector<std::pair<IPtr<FNPath>, IPtr<FNPath>>> takesLeft_;
    // The path canSaveTo answered for, until the save that follows it.
    IPtr<FPath> judgedTarget_;
    // What the project file held besides the document, until loadDocument opens it.
    PProjectFileContents reading_;
    String lastError_;
    // Set when reading the file failed and the reason was given.
    bool readFailed_ = false;
    // What noteSetAside has to tell while the start has not yet told it.
    std::vector<String> setAsideNotices_;
    bool setAsideTold_ = false;
};

} // namespace vorn
