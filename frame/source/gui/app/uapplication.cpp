// The application object: the run with its start batches and splash wait, the default menus,
// the process-wide texts and the start-up warnings.
#include "gui/app/uapplication.h"

#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/crashreporter.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <ctime>

namespace vorn {

namespace {

UApplication* gApplication = nullptr;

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

uint32_t gLastUniqueId = 0;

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
    const char* name;
};

constexpr uint8_t kCtrl = uint8_t(UModifier::kCtrl);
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
        if (!entry.shortcut.isEmpty())
            item->setShortcut(entry.shortcut);
    }
    return menu;
}

int32_t tagOf(FMessage* message)
{
    return int32_t(message->getInt("Tag"));
}

} // namespace

uint32_t UApplication::splashTime_ = UApplication::kDefaultSplashTime;
int32_t UApplication::buildNumber_ = -1;

UApplication* UApplication::getApplication() { return gApplication; }

UApplication::UApplication(int32_t mode) : mode_(mode) { gApplication = this; }

void UApplication::getApplicationName(String& out) const { out = vorn::getApplicationName(); }

void UApplication::getFullTitle(String& out) const { getApplicationName(out); }

int64_t UApplication::notify(FMessage* message)
{
    if (message && message->isId("MenuSelect")) {
        const int32_t tag = tagOf(message);
        if (tag == kQuitItem) {
            if (UController* controller = UController::instance())
                controller->requestQuit(false);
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
        if (action && action->isTypeOf("GAction")) {
            const FString& category = static_cast<GAction*>(action)->getCategory();
            const ConstString windows("Windows");
            UController* controller = UController::instance();
            UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
            if (bar && category.length() == windows.length() && category.compare(windows) == 0) {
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
    IPtr<UApplication> keep(this);
    UEventLoop& loop = UEventLoop::instance();
    const uint32_t start = loop.getTicks();
    showAbout(true);
    initialize();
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
        bar->release();
    }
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
    closeSplash();
}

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
        for (int32_t tag : {kUndoItem, kRedoItem})
            if (UMenuItem* item = edit->findItemByTag(tag))
                item->setEnabled(false);
    }
    return bar;
}

UMenuItem* UApplication::getMenuItem(int32_t tag)
{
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

bool UApplication::openDocuments(const std::vector<std::u16string>& paths)
{
    bool opened = false;
    for (const std::u16string& path : paths)
        opened = openDocument(path.c_str(), 0) || opened;
    return opened;
}

void UApplication::openCommandLineDocument(const char16_t* path)
{
    if (!path || !*path)
        return;
    std::u16string text;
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

const String& UApplication::getBuildString() { return buildText(); }

uint32_t UApplication::makeUniqueId()
{
    const uint32_t ticks = UEventLoop::instance().getTicks();
    uint32_t id = uint32_t(uint64_t(::time(nullptr)) * 1000u + ticks % 1000u);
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
    if (!collectWarnings_ || !keyName || !warningKeys_.insert(keyName).second)
        return;
    const String copy(text);
    warnings_.emplace_back(copy.text16() ? copy.text16() : u"");
}

void UApplication::addUnsupportedDataWarning(const char* keyName, const char* dataName, bool ignored)
{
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

void UApplication::clearWarnings()
{
    warnings_.clear();
    warningKeys_.clear();
}

UApplication::~UApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
}

} // namespace vorn
