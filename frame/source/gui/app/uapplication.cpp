// The application object: the run with its start batches and splash wait, the default menus,
// the process-wide texts and the start-up warnings.
#include "gui/app/uapplication.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/fthread.h"
#include "base/onetimeprocedure.h"
#include "base/updatehandler.h"
#include "collect/cmdate.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "gui/app/crashreporter.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/utooltiphandler.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/fileselection.h"
#include "gui/matrix/ustringlist.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/win/trvdclipboard.h"
#include "gui/os/win/uiscriptcontext.h"
#include "gui/shell/uaboutdialog.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/ucolortheme.h"
#include "gui/skin/ucolortransform.h"
#include "gui/skin/fskinmanager.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/workspace/uwindowmanager.h"
#include "storage/applicationfolders.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Carries a GUI program from start to end: construction sets up the thread object, name and
// controller, run takes the start batches, menus and splash in order, and the destructor takes the
// framework down again. Only the application that made the controller does the full teardown. Skin
// loading may run on a second thread, which reports through an atomic state that onMainWindowReady
// reads after joining it. Warnings gather in a list with a set of used keys until they are shown
// or cleared. The pointer below lets static code reach the current application; the constructor
// sets it and the destructor clears it.
UApplication* gApplication = nullptr;

// The text sits in a function so that it is built on first use, which makes it usable from the
// static initialisers of other units too.
String& versionText()
{
    static String text;
    return text;
}

String& buildText()
{
    static String text;
    return text;
}

// The last number makeUniqueId gave out; each new one must be greater than this.
uint32_t gLastUniqueId = 0;

// Built on first use for the same reason as the version text. The keys are copies of the names, so
// a caller's buffer need not outlive setDefine.
std::map<std::string, double>& defines()
{
    static std::map<std::string, double> table;
    return table;
}

const char16_t* tr(const char16_t* key)
{
    return UTranslator::translateText(key);
}

// One item of the default menus.
struct DefaultItem
{
    int32_t tag;
    const char16_t* title;
    UKeyCode shortcut;
    // Given to the item untranslated, so code can find the item by the same name in every
    // language.
    const char* name;
};

constexpr uint8_t kCtrl = uint8_t(UModifier::kCtrl);
// Delete produces no character, so its shortcut leaves the character 0 and is told by this key
// code alone.
constexpr uint8_t kDelKey = 22;

// Tag 0 is a separator.
constexpr DefaultItem kFileItems[] = {
    {1, u"New", UKeyCode(u'n', 0, kCtrl), "kNewMenuItem"},
    {2, u"Open...", UKeyCode(u'o', 0, kCtrl), "kOpenMenuItem"},
    {3, u"Close", UKeyCode(u'w', 0, kCtrl), "kCloseMenuItem"},
    {0, nullptr, UKeyCode(), nullptr},
    {4, u"Save", UKeyCode(u's', 0, kCtrl), "kSaveMenuItem"},
    {5, u"Save As...", UKeyCode(), "kSaveAsMenuItem"},
    {6, u"Revert", UKeyCode(), "kRevertMenuItem"},
    {0, nullptr, UKeyCode(), nullptr},
    {7, u"Quit", UKeyCode(u'q', 0, kCtrl), "quit item"},
};

// The tags must stay equal to MenuTag and inside 8 to 15, because getMenuItem picks the Edit menu
// by that range. An item with a tag outside it would appear in the menu but not be found there.
constexpr DefaultItem kEditItems[] = {
    {8, u"Undo", UKeyCode(u'z', 0, kCtrl), "kUndoMenuItem"},
    {9, u"Redo", UKeyCode(u'y', 0, kCtrl), "kRedoMenuItem"},
    {0, nullptr, UKeyCode(), nullptr},
    {10, u"Cut", UKeyCode(u'x', 0, kCtrl), "kCutMenuItem"},
    {11, u"Copy", UKeyCode(u'c', 0, kCtrl), "kCopyMenuItem"},
    {12, u"Paste", UKeyCode(u'v', 0, kCtrl), "kPasteMenuItem"},
    {13, u"Delete", UKeyCode(0, kDelKey, 0), "kDeleteMenuItem"},
    {0, nullptr, UKeyCode(), nullptr},
    {14, u"Select All", UKeyCode(u'a', 0, kCtrl), "kSelectAllMenuItem"},
    {15, u"Select None", UKeyCode(), "kSelectNoneMenuItem"},
};

// The array reference lets the compiler supply the item count, so a table can grow without a
// second number to keep in step. The menu comes back with the reference of its creation, which
// createMainMenu either hands to the bar or releases.
template <size_t N>
UMenu* makeMenu(const char16_t* title, const DefaultItem (&items)[N], CmObject* target)
{
    auto* menu = new UMenu(ConstString(tr(title)));
    for (const DefaultItem& entry : items) {
        if (entry.tag == 0) {
            menu->appendSeparator();
            continue;
        }
        UCommandMenuItem* item = menu->appendItem(tr(entry.title), entry.tag, target);
        if (!item)
            continue;
        item->setName(ConstString(entry.name));
        // Save As, Revert and Select None carry an empty key code and so get no shortcut.
        if (!entry.shortcut.isEmpty())
            item->setShortcut(entry.shortcut);
    }
    return menu;
}

int32_t tagOf(FMessage* message)
{
    return int32_t(message->getInt("Tag"));
}

// chooseSkin reads and loadSkin writes the last skin under this section and key; both must use the
// same pair or the choice is lost between starts.
constexpr const char* kSkinSection = "UApplication";
constexpr const char* kLastSkinKey = "LastSkinfile";

// The list of the warnings alert.
constexpr int32_t kMinWarningRows = 10;
// The row count is clamped between the two limits: 3 warnings give 10 rows and a height of 200, 50
// warnings give 20 rows and a height of 400, with the remainder reached by scrolling.
constexpr int32_t kMaxWarningRows = 20;
constexpr int32_t kWarningRowHeight = 20;
constexpr int32_t kWarningListWidth = 600;
constexpr int32_t kMaxWarningListWidth = 1000;

// The translated format with its "%s" replaced by the text.
std::u16string formatText(const char16_t* format, const String& text)
{
    std::u16string out(tr(format));
    // Only the first "%s" is replaced, and a translation that lacks it is used unchanged. The text
    // is inserted, not interpreted, so a percent sign in a file name does no harm.
    const size_t at = out.find(u"%s");
    if (at != std::u16string::npos)
        out.replace(at, 2, text.text16() ? text.text16() : u"");
    return out;
}

bool samePath(const FNPath& a, const FNPath& b) { return a.isEqual(&b); }

// A linear search is enough, since chooseSkin tries at most three paths.
bool wasTried(const std::vector<IPtr<FNPath>>& tried, const FNPath& path)
{
    for (const IPtr<FNPath>& entry : tried)
        if (samePath(*entry, path))
            return true;
    return false;
}

} // namespace

// The background skin load: chooseSkin (false) on its own thread, the outcome in the
// application's skin-load state.
class UApplication::SkinLoadThread : public FThread
{
public:
    explicit SkinLoadThread(UApplication& application) : FThread("FThread"), application_(application) {}
    uint32_t run() override
    {
        // Runs with showErrors false, so a failing skin raises no alert from this thread. The
        // failure travels only through the state.
        const bool loaded = application_.chooseSkin(false);
        // Stored as the last step, after the skin is completely loaded or given up. The thread
        // object must not outlive the application it refers to; endSkinLoadThread, called first in
        // the destructor, sees to that.
        application_.skinLoadState_.store(loaded ? kSkinLoaded : kSkinLoadFailed);
        return loaded ? 0 : 1;
    }

private:
    UApplication& application_;
};

uint32_t UApplication::splashTime_ = UApplication::kDefaultSplashTime;
int32_t UApplication::buildNumber_ = -1;

UApplication* UApplication::getApplication() { return gApplication; }

UApplication::UApplication(int32_t mode, const char* name) : mode_(mode)
{
    UpdateHandler::instance(true);
    guiThread_ = std::make_unique<FThread>("GUI");
    // The object starts no thread here: it stands for the thread that is running this constructor,
    // which is why the application must be made on the GUI thread.
    guiThread_->adoptCallingThread();
    // A program that named itself before keeps its name unless it gives one here.
    if (name && *name) {
        String text;
        text.assign8(name);
        setApplicationName(ConstString(text));
    } else if (vorn::getApplicationName().isEmpty()) {
        setApplicationName(ConstString(tr(u"Application")));
    }
    // Set before the controller is made, so code that runs inside the controller's constructor
    // already finds this application.
    gApplication = this;
    if (!UController::instance()) {
        // Whether ownController_ is filled here decides later how much teardown releases.
        ownController_ = std::make_unique<UController>(mode);
        if (ownController_->isQuitting())
            quit_ = true;
    }
    UToolTipHandler::getInstance(true);
}

// The qualified name is needed: inside the class the unqualified one finds this member and not the
// free function of the namespace.
void UApplication::getApplicationName(String& out) const { out = vorn::getApplicationName(); }

// Goes through the virtual name, so a derived class that overrides getApplicationName changes its
// titles as well.
void UApplication::getFullTitle(String& out) const { getApplicationName(out); }

int64_t UApplication::notify(FMessage* message)
{
    if (message && message->isId("MenuSelect")) {
        const int32_t tag = tagOf(message);
        if (tag == kQuitItem) {
            if (UController* controller = UController::instance())
                controller->requestQuit(false);
            // The message counts as handled even when the quit is refused or no controller exists;
            // otherwise it would travel on to the base class.
            return 1;
        }
        if (tag == kAboutItem) {
            showAbout(false);
            return 1;
        }
    }
    if (message && message->isId("MenuCanSelect")) {
        const int32_t tag = tagOf(message);
        if (tag == kQuitItem || tag == kAboutItem)
            return 1;
    }
    if (message && (message->isId("Interpret") || message->isId("CanInterpret"))) {
        CmObject* action = message->getObject("Action");
        // The type test guards the static_cast below, since the message may carry an object of
        // another class under "Action".
        if (action && action->isTypeOf("GAction")) {
            const FString& category = static_cast<GAction*>(action)->getCategory();
            const ConstString windows("Windows");
            UController* controller = UController::instance();
            UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
            if (bar && category.length() == windows.length() && category.compare(windows) == 0) {
                // The reference keeps the bar alive until notify returns, even if the command it
                // carries out makes the controller drop the bar.
                IPtr<UMenuBar> holder(bar);
                return bar->notify(message);
            }
        }
    }
    return CmObject::notify(message);
}

void UApplication::run()
{
    UController* controller = UController::instance();
    if (!controller || controller->isQuitting()) {
        quit_ = true;
        return;
    }
    // Holds the application for the whole run, so a release from within the main loop cannot
    // destroy it while this method is still on the stack.
    IPtr<UApplication> keep(this);
    if (createSchemes()) {
        UScheme* schemes[] = {UDelegatingScheme::getDefaultScheme(), UDelegatingScheme::getDialogScheme(),
                              UDelegatingScheme::getPanelScheme()};
        for (size_t i = 0; i < 3; ++i) {
            UScheme* scheme = schemes[i];
            // Skips a scheme already met in an earlier slot. With the schemes made by
            // createSchemes the dialog slot equals the default slot, so index 1 is passed over and
            // only indexes 0 and 2 are initialised.
            if (scheme && (i == 0 || scheme != schemes[0]) && (i < 2 || scheme != schemes[1])) {
                scheme->initSystemColors();
                scheme->initDefaultFonts();
            }
        }
    }
    UTranslator::instance().init(false);
    UEventLoop& loop = UEventLoop::instance();
    // Taken before the splash opens, so the time spent in initialize and the second batch counts
    // towards the splash time. With 8000 ms allowed and 5000 ms of start-up work, the loop below
    // waits about 3000 ms more.
    const uint32_t start = loop.getTicks();
    showAbout(true);
    initialize();
    // A derived initialize ends the start by calling setQuit. The later batches are then dropped,
    // so the next use of the procedure lists starts empty.
    if (quit_) {
        closeSplash();
        OneTimeProcedure::clearAll();
        return;
    }
    if (!OneTimeProcedure::runInit(99)) {
        closeSplash();
        OneTimeProcedure::clearAll();
        quit_ = true;
        return;
    }
    if (UMenuBar* bar = createMainMenu()) {
        controller->setMenuBar(bar);
        // Gives up the reference createMainMenu returned; from here the controller's own reference
        // keeps the bar.
        bar->release();
    }
    // Without a splash window the loop body never runs and the main window follows at once.
    while (splash_) {
        if (loop.getMouseButtons() != 0 || controller->getModifiers() != 0 || loop.getTicks() - start > splashTime_)
            break;
        loop.sleep(kSplashWaitStep);
    }
    if (controller->isQuitting())
        return;
    onMainWindowReady();
    controller->runMainLoop(this);
}

void UApplication::initialize()
{
    OneTimeProcedure::runInit(0);
}

void UApplication::onMainWindowReady()
{
    OneTimeProcedure::runInit(100);
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(getProgramFolder()));
    FNFileSystem::instance().setCurrentFolder(folder.get());
    // The join must come before the state is read: only then is it final and no longer
    // kSkinLoading. It also gives the wizard and the defaults pool back to the GUI thread.
    endSkinLoadThread();
    // Only a failed load asks for the quit. A program that never started the thread still has
    // kNoSkinLoad here and carries on.
    if (skinLoadState_.load() == kSkinLoadFailed)
        if (UController* controller = UController::instance())
            controller->requestQuit(false);
    closeSplash();
}

bool UApplication::createSchemes()
{
    IPtr<UScheme> main = IPtr<UScheme>::adopt(new UScheme);
    IPtr<UScheme> third = IPtr<UScheme>::adopt(new UDelegatingScheme(main.get()));
    // The main scheme is passed for both the default and the dialog slot. The local references end
    // with this method, so the slots must hold their own.
    UDelegatingScheme::installSchemes(main.get(), main.get(), third.get(), nullptr);
    return true;
}

// The new manager gains its reference before the old one loses its own. When both are the same
// object, the reverse order could destroy it in between.
void UApplication::setSkinManager(FSkinManager* manager)
{
    if (manager)
        manager->addRef();
    if (skinManager_)
        skinManager_->release();
    skinManager_ = manager;
}

// Tries the stored skin, the default and the first pack in that order and stops at the first that
// loads. Every attempted path is remembered, even a failed one: if the stored skin is also the
// default and does not load, the default step is skipped and the first pack is next.
bool UApplication::chooseSkin(bool showErrors)
{
    std::vector<IPtr<FNPath>> tried;
    auto tryPath = [&](const FNPath& path, bool onlyWhenPresent) {
        if (wasTried(tried, path))
            return false;
        tried.push_back(IPtr<FNPath>::adopt(new FNPath(path)));
        FNPath probe(path);
        if (onlyWhenPresent && !FNFileSystem::instance().exists(&probe))
            return false;
        return loadSkin(path, showErrors);
    };
    // The stored skin is passed over silently when its file went away.
    CmObject* last = FDefaultPool::instance().getObject(kSkinSection, kLastSkinKey, "FNPath", 0);
    if (last && skinManager_) {
        auto* lastPath = static_cast<FNPath*>(last);
        // A stored path the manager does not know is never attempted, so it is not recorded as
        // tried either.
        if (skinManager_->containsSkin(*lastPath) && tryPath(*lastPath, true))
            return true;
    }
    if (!skinManager_)
        return false;
    if (tryPath(skinManager_->getDefaultPath(), false))
        return true;
    FSkinPack* first = skinManager_->getPackAt(0);
    // An empty manager gives no first pack, and the result is then false.
    FNPath* firstPath = first ? first->getPath() : nullptr;
    return firstPath && firstPath->isTypeOf("FNPath") && tryPath(*firstPath, false);
}

// The checks run from cheap to costly, and nothing in the wizard changes until file and manager
// have accepted the path. The alerts for a missing, foreign or unreadable skin differ, so the user
// can tell the cases apart.
bool UApplication::loadSkin(const FNPath& path, bool showErrors)
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard)
        return false;
    FNPath probe(path);
    if (!FNFileSystem::instance().exists(&probe)) {
        if (showErrors) {
            String text;
            FNFileSystem::getDisplayText(path, text);
            alert(formatText(u"Skin file '%s' not found!", text).c_str());
        }
        return false;
    }
    if (skinManager_) {
        if (!skinManager_->checkSkinFile(path, showErrors))
            return false;
        // Passing the file check is not enough: the manager must also list the pack for this
        // application.
        if (!skinManager_->containsSkin(path)) {
            if (showErrors)
                alert(formatText(u"'%s' is not a valid skin file for this application!", path.getName()).c_str());
            return false;
        }
    }
    if (!wizard->loadSkin(path)) {
        if (showErrors) {
            // Builds one message from up to three parts, leaving out those the wizard did not
            // fill, for example "Skin parsing failed: " with the error, then a second line
            // beginning "Context:".
            std::u16string message(tr(u"Skin parsing failed"));
            const String& error = wizard->getErrorText();
            const String& context = wizard->getContextText();
            if (!error.isEmpty())
                message.append(u": ").append(error.text16());
            if (!context.isEmpty())
                message.append(u"\n").append(tr(u"Context:")).append(u" ").append(context.text16());
            alert(message.c_str());
        }
        return false;
    }
    UIDescription* description = wizard->getDescription();
    if (!description)
        return false;
    // Each skin has its own colour theme; theme bitmaps take its colours when they are made.
    String skinName;
    description->getInfo("Skin-Name", skinName);
    // The theme has to be selected before loadResources, since the bitmaps made there already take
    // its colours.
    UColorThemeManager::instance().selectTheme(skinName);
    description->loadResources();
    // The user's shifts of the colour groups recolour the skin before anything is drawn with it;
    // the list is reached by its class identifier, as any component reaches it.
    if (FUnknown* groups = ClassFactory::instance()->createInstance(UColorGroupHandler::listClassId().data())) {
        wizard->applyColorGroups(static_cast<IColorTransformList*>(groups));
        groups->release();
    }
    // The theme's scheme colours go over the skin's, shifted or not.
    UColorThemeManager::instance().applySchemeColors();
    // Dependents are told only after resources, group shifts and scheme colours are in place, so
    // what they read is the finished skin.
    wizard->notifySkinDependents();
    // A rejection comes after the wizard has taken the new skin; it keeps the path from becoming
    // the manager's current skin and from being stored.
    if (!onSkinLoaded())
        return false;
    if (skinManager_)
        skinManager_->setCurrentSkin(path, *description);
    // Reached only by a skin that passed every step, so chooseSkin begins the next start with one
    // that worked.
    FDefaultPool::instance().setObject(kSkinSection, kLastSkinKey, new FNPath(path), 0);
    return true;
}

bool UApplication::startSkinLoadThread()
{
    if (skinLoadThread_)
        return false;
    // The state is set before the thread exists, so that onMainWindowReady cannot miss a load
    // that has not started yet.
    skinLoadState_.store(kSkinLoading);
    skinLoadThread_ = std::make_unique<SkinLoadThread>(*this);
    skinLoadThread_->start();
    return true;
}

// Called by onMainWindowReady and again by the destructor. The second call finds no thread and
// returns, and after either one startSkinLoadThread may be used again.
void UApplication::endSkinLoadThread()
{
    if (!skinLoadThread_)
        return;
    // Waits without a time limit, so the caller stands still until chooseSkin has returned on the
    // other thread.
    skinLoadThread_->waitForEnd(-1);
    skinLoadThread_.reset();
    // A thread that could not be created never ran its body.
    int32_t running = kSkinLoading;
    // Changes the state only if it is still kSkinLoading; a result the thread stored, loaded or
    // failed, stays as it is.
    skinLoadState_.compare_exchange_strong(running, kSkinLoadFailed);
}

void UApplication::alert(const char16_t* message) { showAlert(message, kAlertWarning); }

void UApplication::setSplashText(const ConstString& text)
{
    // The type test covers both an absent splash and a derived application's own window, and makes
    // the cast below valid.
    if (!splash_ || !splash_->isTypeOf("UAboutDialog"))
        return;
    auto* dialog = static_cast<UAboutDialog*>(splash_);
    if (dialog->isSplash()) {
        String status(UTranslator::translateText(u"Initializing: "));
        status.append(text);
        dialog->setStatusText(ConstString(status));
    } else if (text.length() > 0) {
        dialog->setStatusText(text);
    }
    if (UController* controller = UController::instance())
        controller->yieldStep();
}

// The member is cleared before the window is cancelled, so a call that comes back here during
// cancel finds nothing to close.
void UApplication::closeSplash()
{
    UWindow* splash = splash_;
    splash_ = nullptr;
    if (splash)
        splash->cancel();
}

UMenuBar* UApplication::createMainMenu()
{
    auto* bar = new UMenuBar;
    UMenu* file = makeMenu(u"File", kFileItems, this);
    UMenu* edit = makeMenu(u"Edit", kEditItems, this);
    // A bar that accepts a menu takes over its reference. A refused menu is released here and its
    // pointer set to null, so fileMenu_ and editMenu_ never point to a menu the bar does not hold.
    if (!bar->addMenu(file)) {
        file->release();
        file = nullptr;
    }
    if (!bar->addMenu(edit)) {
        edit->release();
        edit = nullptr;
    }
    fileMenu_ = file;
    editMenu_ = edit;
    if (edit) {
        // Undo and Redo start disabled, while the other items keep the state appendItem gave them.
        for (int32_t tag : {kUndoItem, kRedoItem})
            if (UMenuItem* item = edit->findItemByTag(tag))
                item->setEnabled(false);
    }
    return bar;
}

// The File and Edit pointers carry no reference, so they must be dropped here when their menu
// goes; getMenuItem would otherwise follow a dead pointer. The menu itself is only compared, not
// used.
void UApplication::onMenuDestroyed(UMenu* menu)
{
    if (menu == fileMenu_)
        fileMenu_ = nullptr;
    if (menu == editMenu_)
        editMenu_ = nullptr;
    if (UWindowManager* manager = UWindowManager::peek())
        manager->forgetMenu(menu);
}

// Static, so that menus which go after the application has ended can still call it; nothing
// happens then.
void UApplication::menuDiscarded(UMenu* menu)
{
    if (menu && gApplication)
        gApplication->onMenuDestroyed(menu);
}

UMenuItem* UApplication::getMenuItem(int32_t tag)
{
    // The tags of each menu are contiguous, so two range tests choose the menu: 5 goes to File, 9
    // to Edit.
    if (tag >= kNewItem && tag <= kQuitItem)
        return fileMenu_ ? fileMenu_->findItemByTag(tag) : nullptr;
    if (tag >= kUndoItem && tag <= kSelectNoneItem)
        return editMenu_ ? editMenu_->findItemByTag(tag) : nullptr;
    if (tag == kAboutItem) {
        UController* controller = UController::instance();
        UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
        UMenu* menu = bar ? bar->getHelpMenu() : nullptr;
        return menu ? menu->findItemByTag(tag) : nullptr;
    }
    return nullptr;
}

// openDocument stands left of the "or", so it is called for every path. With the operands swapped,
// the first success would stop the later documents from being opened.
bool UApplication::openDocuments(const std::vector<std::u16string>& paths)
{
    bool opened = false;
    for (const std::u16string& path : paths)
        opened = openDocument(path.c_str(), 0) || opened;
    return opened;
}

// A key bound to a command ends the search even when the command answers false, so the same key in
// a menu is then not tried.
bool UApplication::handleKey(const UKeyCode& key)
{
    if (GCommandManager* commands = GCommandManager::instance(); commands && commands->findKeyCommand(key))
        return commands->performKey(key);
    UController* controller = UController::instance();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    if (!bar)
        return false;
    // Keeps the bar alive in case the chosen item makes the controller replace it.
    IPtr<UMenuBar> keep(bar);
    return bar->handleKey(key);
}

void UApplication::openCommandLineDocument(const char16_t* path)
{
    if (!path || !*path)
        return;
    // A name may hold double quotes: a text that names an existing entry as given is kept whole.
    FNPath given(ConstString(path), kFile);
    if (FNFileSystem::instance().exists(&given)) {
        openDocument(path, 0);
        return;
    }
    std::u16string text;
    // Turns a quoted argument such as "my song.txt" into the bare path. A text of quotes alone
    // becomes empty and opens nothing.
    for (const char16_t* c = path; *c; ++c)
        if (*c != u'"')
            text.push_back(*c);
    if (!text.empty())
        openDocument(text.c_str(), 0);
}

void UApplication::setVersionStrings(const ConstString& version, const ConstString& build)
{
    versionText() = String(version);
    buildText() = String(build);
    CrashReporter::setVersionStrings(String(version).text8(), String(build).text8());
}

const String& UApplication::getVersionString() { return versionText(); }

void UApplication::setDefine(const char* name, double value)
{
    if (name)
        defines()[name] = value;
}

void UApplication::removeDefine(const char* name)
{
    if (name)
        defines().erase(name);
}

// Zero means found, in the manner of an error code, so the result must not be read as a truth
// value.
int32_t UApplication::getDefine(const char* name, double& out)
{
    if (!name)
        return 1;
    const auto found = defines().find(name);
    if (found == defines().end())
        return 1;
    out = found->second;
    return 0;
}

// A null name also counts as off, since getDefine reports it as absent.
bool UApplication::isDefineOff(const char* name)
{
    double value = 0.0;
    return getDefine(name, value) != 0 || value == 0.0;
}

int32_t UApplication::getMajorVersion()
{
    // Works on a copy, because toMultiByte converts the string in place and the shared version
    // text must stay as it is.
    String text(versionText());
    text.toMultiByte();
    int32_t major = 0;
    for (const char* c = text.text8(); c && *c >= '0' && *c <= '9'; ++c) {
        // Keeps the next step within 32 bits: the largest value let through is 100000000, which
        // grows to at most 1000000009. A longer run of digits is cut off, so "12345678901" gives
        // 123456789.
        if (major > 100000000)
            break;
        major = major * 10 + (*c - '0');
    }
    return major;
}

const String& UApplication::getBuildString() { return buildText(); }

uint32_t UApplication::makeUniqueId()
{
    const uint32_t ticks = UEventLoop::instance().getTicks();
    // Only the low 32 bits are kept: 1700000000 seconds and 12345 ticks give 1700000000345, stored
    // as 3487918425.
    uint32_t id = uint32_t(uint64_t(::time(nullptr)) * 1000u + ticks % 1000u);
    // Seconds and ticks come from separate clocks, so the remainder can fall from 999 to 0 within
    // one second, and the cut to 32 bits wraps after about 50 days. In both cases counting on from
    // the last number keeps the sequence rising.
    if (id <= gLastUniqueId)
        id = gLastUniqueId + 1;
    gLastUniqueId = id;
    return id;
}

void UApplication::addWarning(const ConstString& text)
{
    if (collectWarnings_ && !text.isEmpty())
        warnings_.emplace_back(String(text).text16());
}

void UApplication::addWarningOnce(const char* keyName, const ConstString& text)
{
    // The order of the tests matters: the key is inserted only while collecting, so a warning
    // passed over earlier does not use up its key.
    if (!collectWarnings_ || !keyName || !warningKeys_.insert(keyName).second)
        return;
    const String copy(text);
    warnings_.emplace_back(copy.text16() ? copy.text16() : u"");
}

void UApplication::addUnsupportedDataWarning(const char* keyName, const char* dataName, bool ignored)
{
    // Shares its key set with addWarningOnce, so a key used by either method silences the other
    // until clearWarnings.
    if (!collectWarnings_ || !keyName || !dataName || warningKeys_.count(keyName))
        return;
    warningKeys_.insert(keyName);
    const char16_t* format =
        ignored ? tr(u"The project file contains '%s' data which is not supported by this program version. The data is ignored.")
                : tr(u"The project file contains '%s' data which is not supported by this program version. The data is being discarded.");
    std::u16string text(format);
    const size_t at = text.find(u"%s");
    String name;
    name.assign8(dataName);
    if (at != std::u16string::npos)
        text.replace(at, 2, name.text16());
    warnings_.push_back(text);
}

void UApplication::showWarnings(const FNPath* document)
{
    if (warnings_.empty())
        return;
    UScheme* scheme = UDelegatingScheme::getDialogScheme();
    int32_t pressed = 0;
    {
        // The scheme applies to the making of the list and to the alert; the block ends it before
        // the file selection opens.
        USchemeScope scope(scheme);
        const int32_t rows = std::clamp(int32_t(warnings_.size()), kMinWarningRows, kMaxWarningRows);
        auto* list = new UStringList(URect(0, 0, kWarningListWidth, rows * kWarningRowHeight), 0, 0, nullptr);
        list->setRowHeight(kWarningRowHeight);
        list->setScrollSteps(0, kWarningRowHeight);
        list->setFont(scheme->getFont(0));
        for (const std::u16string& warning : warnings_)
            list->addRowString(warning.c_str());
        list->widenToFit(scheme->getMetric(6) + 8, kMaxWarningListWidth);
        pressed = showAlertWithView(list, kAlertWarning, tr(u"OK"), tr(u"Export Warnings"));
    }
    // 2 is the second button, "Export Warnings". Any other answer goes straight to clearing the
    // list.
    if (pressed == 2) {
        String name;
        getApplicationName(name);
        std::u16string proposed(name.text16());
        // Builds a proposed file name such as "Application Warnings - Song" from the product and
        // document names.
        proposed.append(u" Warnings");
        if (document)
            proposed.append(u" - ").append(String(document->getName()).text16());
        IPtr<FNPath> start = IPtr<FNPath>::adopt(new FNPath(ConstString(proposed.c_str()), kFile));
        IPtr<FNPath> chosen =
            IPtr<FNPath>::adopt(selectFileOfType(ConstString(tr(u"Export Warnings")), FFileType::textFile(), start.get()));
        int32_t error = 0;
        // A cancelled selection leaves chosen null, so nothing is written and no failure is told.
        if (chosen && !exportWarnings(*chosen, document, &error))
            alertFileFailure(ConstString(tr(u"The warnings could not be exported.")), error);
    }
    // Runs whatever the outcome, so the warnings are gone even after a failed export.
    clearWarnings();
}

bool UApplication::exportWarnings(const FNPath& file, const FNPath* document, int32_t* error) const
{
    String name;
    getApplicationName(name);
    CmDate today;
    today.setToday();
    String date;
    today.format(date, 1);
    const std::u16string rule(54, u'-');
    // The byte-order mark is the first character of the text itself, so it is counted in the size
    // that the write is checked against: two bytes for each 16-bit unit.
    std::u16string text(u"\xFEFF");
    text.append(name.text16()).append(u" Warnings (").append(date.text16()).append(u")\r\n");
    if (document) {
        String path;
        document->getFullPath(path);
        text.append(u"On loading: ").append(path.text16()).append(u"\r\n");
    }
    text.append(rule).append(u"\r\n\r\n");
    for (const std::u16string& warning : warnings_)
        text.append(warning).append(u"\r\n");
    text.append(u"\r\n").append(rule).append(u"\r\n");
    FNFileSystem& files = FNFileSystem::instance();
    FNPath target(file);
    int32_t failure = 0;
    FStream* stream = files.createStream(&target, kStreamWrite, &failure);
    if (!stream) {
        if (error)
            *error = failure;
        return false;
    }
    // The streams hold the machine's order, which is little-endian here.
    const bool written = stream->writeText16(text.c_str(), false) == int64_t(text.size()) * 2;
    // A file that could not be written whole does not replace the one there. The stream is kept
    // past the close, which records the error of a file that could not be put in place.
    IPtr<FFileStream> kept(stream->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream) : nullptr);
    // Must come before closeStream, because closing is what puts the new file in place of the old
    // one.
    if (!written && kept)
        kept->discard();
    // closeStream stands first so that the stream is closed even after an incomplete write; with
    // the operands swapped it would be left open.
    const bool closed = files.closeStream(stream) && written;
    // Read after the close, so a failure in putting the file in place is included. A stream of
    // another type has no error to give and yields 0.
    if (!closed && error)
        *error = kept ? kept->getError(true) : 0;
    return closed;
}

// List and keys go together: if the keys stayed, the next project's warnings with the same keys
// would be suppressed.
void UApplication::clearWarnings()
{
    warnings_.clear();
    warningKeys_.clear();
}

UApplication::~UApplication()
{
    // Comes first, since the thread works with this object, its skin manager and the wizard, and
    // teardown releases the latter two.
    endSkinLoadThread();
    teardown();
    // A hand-over, a quit or a menu update posted to the application, before or during its end,
    // must not reach it once it is gone.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    guiThread_.reset();
    // Clears the pointer only if it still names this object, so a newer application is not
    // unregistered.
    if (gApplication == this)
        gApplication = nullptr;
}

void UApplication::teardown()
{
    // An application beside someone else's controller returns here; the shared services still
    // belong to the controller's maker.
    if (!ownController_) {
        setSkinManager(nullptr);
        return;
    }
    TrvdClipboard::giveUpProgramData();
    if (NetworkForwardingHook* network = NetworkForwardingHook::get())
        network->stop();
    // Nothing runs when no start batch ran (a later start's controller dropped the lists).
    OneTimeProcedure::runTerm();
    // The stop procedures have already run by now, so they could still use the components, the
    // window manager, the skin and the controller.
    FComponentRegistry::instance().terminate();
    UWindowManager::releaseInstance();
    setSkinManager(nullptr);
    UIWizard::releaseGlobal();
    UIScriptContext::releaseGlobal();
    ownController_.reset();
    OneTimeProcedure::clearAll();
}

} // namespace vorn
