// UApplication, the application object, as far as the framework meets it: the process-wide
// pointer to it, its mode and titles, its splash text, its hook told of each new component
// class, and what the GUI controller asks of it (may it quit, its key handling, activation).
#pragma once

#include "base/fobject.h"
#include "storage/fapplicationlink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class ConstString;
class FComponentDescription;
class FMessage;
class FNPath;
class FSkinManager;
class FTagNode;
class FThread;
class IController;
class String;
class UController;
class UMenu;
class UMenuBar;
class UMenuItem;
class UView;
class UWindow;
struct UKeyCode;

// One application object at a time; made and used on the GUI thread.
class UApplication : public CmObject, public FApplicationLink
{
public:
    VORN_DECLARE_TYPE(UApplication, CmObject)

    // The application, null before one exists and after it is destroyed; no reference added.
    static UApplication* getApplication();

    // The new object becomes the process's application. The mode is fixed for its life: 0 the
    // multiple-document mode, 3 the embedded mode (no single-instance check, no question before
    // quitting); the window menu treats modes 0 and 1 specially. In this order: the change hub
    // when there is none, the GUI thread object, the application name (the given 8-bit name;
    // without one a name set before stays, else the translated "Application"), the GUI
    // controller of the mode when none exists (the quit flag is set when it quits at once: a
    // later start that handed its document over), the tool-tip handler. An application that
    // made the controller owns the program's run and its end (see the destructor); one made
    // beside an existing controller leaves both to that controller's maker.
    explicit UApplication(int32_t mode = 0, const char* name = nullptr);
    UApplication(const UApplication&) = delete;
    UApplication& operator=(const UApplication&) = delete;

    // Tags of the items of the default menus.
    enum MenuTag : int32_t
    {
        kNewItem = 1,
        kOpenItem = 2,
        kCloseItem = 3,
        kSaveItem = 4,
        kSaveAsItem = 5,
        kRevertItem = 6,
        kQuitItem = 7,
        kUndoItem = 8,
        kRedoItem = 9,
        kCutItem = 10,
        kCopyItem = 11,
        kPasteItem = 12,
        kDeleteItem = 13,
        kSelectAllItem = 14,
        kSelectNoneItem = 15,
        kAboutItem = 16,
    };
    // The longest wait for the splash window at start-up, in milliseconds.
    static constexpr uint32_t kDefaultSplashTime = 8000;
    // The step of that wait.
    static constexpr uint32_t kSplashWaitStep = 20;

    // The state of the background skin load (startSkinLoadThread).
    enum SkinLoadState : int32_t
    {
        kNoSkinLoad = -2,
        kSkinLoadFailed = -1,
        kSkinLoaded = 0,
        kSkinLoading = 1,
    };

    int32_t getMode() const { return mode_; }

    // --- The run (GUI thread; the controller exists already)

    // The start-up and the main loop: returns at once when the controller quits already; else
    // the schemes (createSchemes; then each distinct scheme of the default, dialog and panel
    // slots loads the system colours and default fonts), the splash (showAbout (true)), the first start batch (initialize), the second (priority
    // up to 99; a failing procedure ends the run: the splash closes, the queued procedures are
    // dropped unrun and the quit flag is set), the menu bar (createMainMenu), the wait for the
    // splash (it ends on a held mouse button or modifier key, or after the splash time; it
    // sleeps in steps of 20 ms and dispatches nothing), onMainWindowReady and the controller's
    // main loop, which returns when the program quits.
    virtual void run();
    // Set when the controller quits before the run, when a start batch failed or a derived
    // initialize decided so (setQuit).
    bool isQuit() const { return quit_; }
    void setQuit() { quit_ = true; }
    // The first start batch (procedures up to priority 0).
    virtual void initialize();
    // The third start batch (priority up to 100), the application folder as the current
    // directory, the end of a background skin load (a failed one asks the controller to quit),
    // then the splash closes.
    virtual void onMainWindowReady();
    // The schemes of the run: one scheme serves as default and dialog scheme, a delegating
    // scheme over it as the panel scheme; installed in the process-wide slots. False leaves the
    // slots as they were.
    virtual bool createSchemes();

    // --- The skin (GUI thread, or the background load's thread while it runs)

    // The installed skin packs the skin is chosen from; the application keeps a reference until
    // it is destroyed. Null for none.
    void setSkinManager(FSkinManager* manager);
    FSkinManager* getSkinManager() const { return skinManager_; }
    // Loads the skin stored under "UApplication" / "LastSkinfile" when the skin manager knows
    // it, else the manager's default skin, else its first pack; no path is tried twice. True when
    // a skin was loaded.
    bool chooseSkin(bool showErrors);
    // Loads the skin pack of the path into the global wizard and makes it current. With
    // showErrors a missing file, a pack of another application and a description that does not
    // read are named in an alert. False when the skin was not loaded.
    bool loadSkin(const FNPath& path, bool showErrors);
    // Told when a skin was read and its dependents were told; false rejects it (loadSkin then
    // answers false). Yes here.
    virtual bool onSkinLoaded() { return true; }
    // The view of a skin element that the view-tree builder cannot build itself (a "control"
    // whose class is not registered), with one reference for the builder; null here.
    virtual UView* createCustomView(FTagNode* element, IController* controller) { return nullptr; }
    // Starts chooseSkin (false) on a thread of its own; the state is kSkinLoading from this call
    // until the thread ends with kSkinLoaded or kSkinLoadFailed. The thread holds the wizard
    // and the defaults pool meanwhile: the GUI thread leaves them alone until onMainWindowReady
    // has waited for it. False while an earlier load has not been waited for.
    bool startSkinLoadThread();
    // kNoSkinLoad until startSkinLoadThread. Any thread.
    int32_t getSkinLoadState() const { return skinLoadState_.load(); }
    // The default menu bar with the File and Edit menus (the caller takes the reference); null
    // for none.
    virtual UMenuBar* createMainMenu();
    // The default item of a tag: 1-7 of the File menu, 8-15 of the Edit menu, 16 of the
    // controller's bar's application menu; null for other tags and missing menus.
    virtual UMenuItem* getMenuItem(int32_t tag);
    // Null before createMainMenu; no reference added.
    UMenu* getFileMenu() const { return fileMenu_; }
    UMenu* getEditMenu() const { return editMenu_; }
    // With asSplash the derived application shows its splash window (setSplashWindow); else its
    // about box. Nothing here.
    virtual void showAbout(bool asSplash) {}
    // The window the run waits for (not retained: closeSplash cancels it); null for none.
    void setSplashWindow(UWindow* window) { splash_ = window; }
    UWindow* getSplashWindow() const { return splash_; }
    // Writes start-up progress into the splash's status line when the splash is a UAboutDialog
    // shown as splash: the translated "Initializing: " followed by the text; for an about box
    // the text alone, and only a non-empty one. Then the controller yields once so that the
    // text is drawn. Nothing without such a window.
    void setSplashText(const ConstString& text);
    // Cancels the splash window and forgets it.
    virtual void closeSplash();
    static void setSplashTime(uint32_t milliseconds) { splashTime_ = milliseconds; }
    static uint32_t getSplashTime() { return splashTime_; }
    // Opens a document; false here.
    virtual bool openDocument(const char16_t* path, int32_t flags) { return false; }
    // The object the program's documents are managed by, which host services hand values to;
    // none here. No reference added.
    virtual CmObject* getDocumentManager() const { return nullptr; }
    // Told of a menu whose bar or parent menu went: forgets it as the File or Edit menu and lets
    // the window manager forget it (it keeps the Workspaces menus it made filled).
    virtual void onMenuDestroyed(UMenu* menu);
    // onMenuDestroyed of the application, when there is one.
    static void menuDiscarded(UMenu* menu);
    // openDocument for each path; true when at least one opened.
    bool openDocuments(const std::vector<std::u16string>& paths);

    // --- Process-wide texts

    // The version and build texts the crash report and the about box show.
    static void setVersionStrings(const ConstString& version, const ConstString& build);
    static const String& getVersionString();
    // The leading number of the version text ("13.0.2" gives 13); 0 without one.
    static int32_t getMajorVersion();
    static const String& getBuildString();
    static void setBuildNumber(int32_t number) { buildNumber_ = number; }
    // -1 until set.
    static int32_t getBuildNumber() { return buildNumber_; }
    // A number no earlier call gave: the calendar seconds times 1000 plus the tick count modulo
    // 1000, or the last number plus 1 when that is not greater. GUI thread.
    static uint32_t makeUniqueId();

    // --- The product's configuration defines, numbers by name, set by the program at its start

    // Sets the define, or gives it a new value.
    static void setDefine(const char* name, double value);
    // The define is absent afterwards.
    static void removeDefine(const char* name);
    // 0 with the define's value in out; nonzero, out unchanged, when the define is absent.
    static int32_t getDefine(const char* name, double& out);
    // The define is absent or 0.
    static bool isDefineOff(const char* name);

    // --- Warnings met while a project or the set-up loads (nothing while not collecting)

    void setCollectWarnings(bool collect) { collectWarnings_ = collect; }
    bool isCollectingWarnings() const { return collectWarnings_; }
    // Appends a non-empty text.
    void addWarning(const ConstString& text);
    // Appends the text when no warning with the key name came before.
    void addWarningOnce(const char* keyName, const ConstString& text);
    // Once per key name: that the project file's data of that name is not supported and is
    // discarded (ignored false) or ignored.
    void addUnsupportedDataWarning(const char* keyName, const char* dataName, bool ignored);
    // Empties the list and forgets the key names.
    void clearWarnings();
    const std::vector<std::u16string>& getWarnings() const { return warnings_; }
    // When warnings were collected: an alert listing them with "OK" and "Export Warnings"; the
    // second asks for a text file and exports them there (exportWarnings), an export that fails
    // told with its reason. The document, when given, is the one whose loading gave them.
    // Empties the list and forgets the key names.
    void showWarnings(const FNPath* document);
    // Writes the warnings as 16-bit little-endian text with a byte-order mark: a title line with
    // today's date, the document's path, the warnings between two rules. False when the file
    // cannot be written whole (a file already there is kept then), with the platform error
    // (errno, 0 when none is known) in error when given.
    bool exportWarnings(const FNPath& file, const FNPath* document, int32_t* error = nullptr) const;
    // The product's name: the process's application name here.
    virtual void getApplicationName(String& out) const;
    // The title of the application's windows and message boxes: the application name here.
    virtual void getFullTitle(String& out) const;

    // Shows the text on the splash window while the application starts; nothing here.
    void setSplashText(const char16_t* text) override {}
    // Told of every description the component registry adds; nothing here.
    void componentRegistered(FComponentDescription* description) override {}

    // Asked before the program quits (logonEnding when the user's session ends); false
    // refuses. Yes here.
    virtual bool canQuit(bool logonEnding) { return true; }
    // The last taker of the controller's key-down dispatch; true when it took the key. Here a
    // key assigned to a command runs it (the command's answer is the answer); any other key
    // selects the item of the controller's menu bar that has it as its shortcut.
    virtual bool handleKey(const UKeyCode& key);
    // Told when the application gains or loses activation.
    virtual void onActivate(bool active) {}
    // Told when one of its windows gains or loses activation, before the window's controller
    // hears it. Nothing here.
    virtual void onWindowActivated(UWindow* window, bool active) {}
    // Opens the document a start of the program named on its command line (also one handed
    // over by a later start): nothing for an empty text; else openDocument (path, 0), with every
    // double quote removed unless the text names an existing entry as given.
    virtual void openCommandLineDocument(const char16_t* path);
    // Told once the main frame window is shown and the command line's document is open.
    virtual void onStartupDone() {}
    // Whether a document may be opened now: a document handed over by a later start waits
    // while not, and the recent documents are unavailable. Yes here.
    virtual bool canOpenDocuments() const { return true; }

    // "MenuSelect" of tag 7 asks the controller to quit and of tag 16 shows the about box (1);
    // "MenuCanSelect" answers 1 for those two tags. "Interpret" and "CanInterpret" of a command
    // ("Action") of category "Windows" go to the controller's menu bar, which answers them (-1
    // without a window menu); 0 for other messages and without a bar. Derived applications
    // pass what they do not handle here.
    int64_t notify(FMessage* message) override;

    // The thread object standing for the GUI thread (the one that made the application).
    FThread* getGuiThread() const { return guiThread_.get(); }
    // The controller this application made; null when it was made beside an existing one.
    UController* getOwnController() const { return ownController_.get(); }

protected:
    // Waits for a background skin load to end, tears the framework down (teardown), lets the
    // GUI thread object go and stops being the application.
    ~UApplication() override;
    // The end of the program, for an application that made the controller: the program's
    // clipboard data is given up, the stop procedures run, the component modules go, then the
    // window manager, the skin manager, the global wizard, the script context of the user
    // interface and the controller (which stores the frame's placement unless start-up failed)
    // are released, and whatever procedures are still queued are dropped. Each of those services
    // is made anew by its next use. Nothing else for other applications but letting the skin
    // manager go.
    void teardown();

    // Shows one of the application's own alerts (the message alone).
    virtual void alert(const char16_t* message);

private:
    class SkinLoadThread;

    // Waits until the background skin load has ended and lets its thread go.
    void endSkinLoadThread();

    int32_t mode_;
    bool quit_ = false;
    bool collectWarnings_ = false;
    UMenu* fileMenu_ = nullptr; // held by the menu bar
    UMenu* editMenu_ = nullptr;
    UWindow* splash_ = nullptr;
    FSkinManager* skinManager_ = nullptr;
    std::atomic<int32_t> skinLoadState_{kNoSkinLoad};
    std::unique_ptr<SkinLoadThread> skinLoadThread_;
    std::unique_ptr<FThread> guiThread_;
    std::unique_ptr<UController> ownController_;
    std::vector<std::u16string> warnings_;
    std::set<std::string> warningKeys_;
    static uint32_t splashTime_;
    static int32_t buildNumber_;
};

} // namespace vorn
