// UHostApplication, the host object of plug-in components, and its registration with the host
// context at start.
#include "gui/app/uhostapplication.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/os/oswindow.h"
#include "storage/fnpath.h"
#include "storage/fservicemanager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace vorn {

namespace {

// Components pass buffers of 260 characters for the application folder, whatever the system's
// path limit is.
constexpr int32_t kFolderBufferSize = 260;

// The texts handed out: filled from the application on first request, kept to the end.
struct KeptTexts
{
    String name;
    String version;
    String build;
    String name16;
    String version16;
    String build16;
};

KeptTexts& keptTexts()
{
    static KeptTexts* texts = new KeptTexts;
    return *texts;
}

std::mutex& textLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

enum class Kept
{
    kName,
    kVersion,
    kBuild,
};

// The application's text of the kind; empty without an application.
String readText(Kept kind)
{
    String text;
    if (kind == Kept::kName) {
        if (UApplication* application = UApplication::getApplication())
            application->getApplicationName(text);
    } else {
        text = kind == Kept::kVersion ? UApplication::getVersionString() : UApplication::getBuildString();
    }
    return text;
}

// The kept 8-bit (system code page) or 16-bit form, read when it is empty.
const String& keptText(Kept kind, bool wide)
{
    std::lock_guard<std::mutex> guard(textLock());
    KeptTexts& texts = keptTexts();
    String& slot = kind == Kept::kName      ? (wide ? texts.name16 : texts.name)
                   : kind == Kept::kVersion ? (wide ? texts.version16 : texts.version)
                                            : (wide ? texts.build16 : texts.build);
    if (slot.isEmpty()) {
        slot = readText(kind);
        if (wide)
            slot.toWideString();
        else
            slot.toMultiByte();
    }
    return slot;
}

// The application folder's full path; empty when there is none.
String applicationFolder()
{
    FNPath folder(kFolder);
    String text;
    if (folder.setStandardFolder(kProgramFolder, nullptr, false))
        folder.getFullPath(text);
    return text;
}

bool isGuiThread()
{
    UController* controller = UController::instance();
    return controller && controller->isMainThread();
}

// The path's full text; false for a missing path or an empty text.
bool fullPathOf(IPath* path, char16_t (&buffer)[FNPath::kNativeBufferSize])
{
    buffer[0] = 0;
    return path && path->getFullPath(buffer, FNPath::kNativeBufferSize) == kResultOk && buffer[0] != 0;
}

// Before any component is loaded.
const OneTimeProcedure hostInit(true, &UHostApplication::registerWithHostContext, "UHostApplication", 1);

} // namespace

const FUID& IHostApplication::iid()
{
    static const FUID id = FUID::fromInts(0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F);
    return id;
}

const FUID& IHostApplication::iidOld()
{
    static const FUID id = FUID::fromInts(0x14129EE3, 0x811948A8, 0x83C6B4BA, 0x6FBAE976);
    return id;
}

const FUID& IHostOpenFile::iid()
{
    static const FUID id = FUID::fromInts(0x43B13CC1, 0x1B754432, 0xA09CD952, 0x7C1DD0AC);
    return id;
}

const FUID& IHostApplicationW::iid()
{
    static const FUID id = FUID::fromInts(0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4);
    return id;
}

const FUID& IHostSplashText::iid()
{
    static const FUID id = FUID::fromInts(0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157);
    return id;
}

const FUID& IHostSplashTextW::iid()
{
    static const FUID id = FUID::fromInts(0x915B5C7B, 0x37A247B6, 0xB5421F40, 0xFF823CF5);
    return id;
}

const FUID& IHostApplicationExtension::iid()
{
    static const FUID id = FUID::fromInts(0x44AD7BC8, 0x24FB43DB, 0xBB6759C3, 0x8233492A);
    return id;
}

const FUID& IHostObjectFactory::iid()
{
    static const FUID id = FUID::fromInts(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);
    return id;
}

bool UHostApplication::registerWithHostContext()
{
    static bool registered = false;
    if (!registered)
        addHostContextInterface(static_cast<IHostApplication*>(&instance()));
    registered = true;
    return true;
}

UHostApplication& UHostApplication::instance()
{
    // Left to the end of the process: components may ask for it while they unload.
    static UHostApplication* host = new UHostApplication;
    return *host;
}

tresult UHostApplication::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    const FUID id(iid);
    void* answer = nullptr;
    if (id == FUnknown::iid() || id == IHostApplication::iid() || id == IHostApplication::iidOld())
        answer = static_cast<IHostApplication*>(this);
    else if (id == IHostOpenFile::iid())
        answer = static_cast<IHostOpenFile*>(this);
    else if (id == IHostApplicationW::iid())
        answer = static_cast<IHostApplicationW*>(&wide_);
    else if (id == IHostSplashText::iid())
        answer = static_cast<IHostSplashText*>(this);
    else if (id == IHostSplashTextW::iid())
        answer = static_cast<IHostSplashTextW*>(this);
    else if (id == IHostApplicationExtension::iid())
        answer = static_cast<IHostApplicationExtension*>(this);
    else if (id == IHostObjectFactory::iid())
        answer = static_cast<IHostObjectFactory*>(this);
    *obj = answer;
    return answer ? kResultOk : kNoInterface;
}

const char* UHostApplication::getName() { return keptText(Kept::kName, false).text8(); }
const char* UHostApplication::getVersion() { return keptText(Kept::kVersion, false).text8(); }
const char* UHostApplication::getBuild() { return keptText(Kept::kBuild, false).text8(); }

const char16_t* UHostApplication::WideFace::getName() { return keptText(Kept::kName, true).text16(); }
const char16_t* UHostApplication::WideFace::getVersion() { return keptText(Kept::kVersion, true).text16(); }
const char16_t* UHostApplication::WideFace::getBuild() { return keptText(Kept::kBuild, true).text16(); }

void UHostApplication::resetTexts()
{
    std::lock_guard<std::mutex> guard(textLock());
    keptTexts() = KeptTexts();
}

tresult UHostApplication::getApplicationFolder(char** buffer)
{
    if (!buffer || !*buffer)
        return kResultOk;
    String folder = applicationFolder();
    const char* text = folder.text8();
    // A cut text would name another folder, or end inside a character: none is handed out.
    const size_t length = std::strlen(text);
    **buffer = 0;
    if (length >= size_t(kFolderBufferSize))
        return kResultFalse;
    std::memcpy(*buffer, text, length + 1);
    return kResultOk;
}

tresult UHostApplication::WideFace::getApplicationFolder(char16_t* buffer)
{
    if (!buffer)
        return kResultOk;
    String folder = applicationFolder();
    const char16_t* text = folder.text16();
    const size_t length = std::char_traits<char16_t>::length(text);
    buffer[0] = 0;
    if (length >= size_t(kFolderBufferSize))
        return kResultFalse;
    std::copy(text, text + length + 1, buffer);
    return kResultOk;
}

tresult UHostApplication::getMainWindow(uintptr_t* handle)
{
    if (!handle)
        return kResultOk;
    *handle = 0;
    UApplication* application = UApplication::getApplication();
    UDesktop* desktop = UDesktop::peek();
    UWindow* main = desktop ? desktop->getMainWindow() : nullptr;
    if (application && application->getMode() == 0 && main && main->getNativeWindow())
        *handle = main->getNativeWindow()->nativeHandle();
    return kResultOk;
}

tresult UHostApplication::getLanguage(char* buffer)
{
    if (!buffer)
        return kResultOk;
    return UTranslator::instance().getLanguageCode(buffer);
}

tresult UHostApplication::translate(const char* key, char* buffer, int32_t size)
{
    if (!key || !buffer || size <= 0)
        return kInvalidArgument;
    String wideKey;
    wideKey.assign8(key);
    wideKey.toWideString();
    String translation(UTranslator::translateText(wideKey.text16()));
    translation.toMultiByte();
    const char* text = translation.text8();
    const size_t length = std::strlen(text);
    if (length < size_t(size))
        std::memcpy(buffer, text, length + 1);
    else
        buffer[0] = 0;
    return kResultOk;
}

tresult UHostApplication::runCommand(const char* category, const char* name, bool execute)
{
    GCommandManager* commands = GCommandManager::instance();
    if (!commands)
        return kResultFalse;
    IPlugCommands* plug = commands->getPlugCommands();
    return execute ? plug->executeCommand(category, name) : plug->canExecuteCommand(category, name);
}

void UHostApplication::postOpenFile(const char16_t* path, const char16_t* projectFolder)
{
    FMessenger* messenger = FMessenger::instance();
    UApplication* application = UApplication::getApplication();
    if (!messenger || !application || !path)
        return;
    auto* request = new FMessage("ServiceAction");
    request->setString("Command", u"OpenFile");
    request->setObject("Path", new FNPath(ConstString(path), kFile), true);
    if (projectFolder)
        request->setObject("ProjectDir", new FNPath(ConstString(projectFolder), kFolder), true);
    messenger->postMessage(static_cast<CmObject*>(application), request);
}

tresult UHostApplication::openFile(const char16_t* path, const char16_t* projectFolder)
{
    postOpenFile(path, projectFolder);
    return kResultOk;
}

tresult UHostApplication::passToDocumentManager(int64_t* value)
{
    UApplication* application = UApplication::getApplication();
    CmObject* manager = application ? application->getDocumentManager() : nullptr;
    if (!manager || !value)
        return kResultFalse;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("DocumentManagerValue"));
    message->setInt("Value", *value);
    manager->notify(message);
    return kResultOk;
}

tresult UHostApplication::openFile(IPath* path, IPath* projectFolder)
{
    char16_t file[FNPath::kNativeBufferSize];
    if (!fullPathOf(path, file))
        return kResultFalse;
    char16_t folder[FNPath::kNativeBufferSize];
    const bool withFolder = fullPathOf(projectFolder, folder);
    if (!isGuiThread()) {
        postOpenFile(file, withFolder ? folder : nullptr);
        return kResultOk;
    }
    UApplication* application = UApplication::getApplication();
    return application && application->openDocument(file, 0) ? kResultOk : kResultFalse;
}

tresult UHostApplication::setSplashText(const char* text)
{
    if (!text)
        return kResultOk;
    String wide;
    wide.assign8(text);
    wide.toWideString();
    return setSplashText(wide.text16());
}

tresult UHostApplication::setSplashText(const char16_t* text)
{
    if (UApplication* application = UApplication::getApplication(); application && text)
        application->setSplashText(ConstString(text));
    return kResultOk;
}

int32_t UHostApplication::extend(int64_t argument)
{
    UApplication* application = UApplication::getApplication();
    void* found = nullptr;
    if (!application || application->queryInterface(IHostApplicationExtension::iid().data(), &found) != kResultOk ||
        !found)
        return -1;
    auto* extension = static_cast<IHostApplicationExtension*>(found);
    const int32_t answer = extension->extend(argument);
    extension->release();
    return answer;
}

tresult UHostApplication::createInstance(const uint8_t* classId, void** object)
{
    if (!object)
        return kResultFalse;
    *object = nullptr;
    if (!classId)
        return kResultFalse;
    FUnknown* made = ClassFactory::instance()->createInstance(classId);
    *object = made;
    return made ? kResultOk : kResultFalse;
}

} // namespace vorn
