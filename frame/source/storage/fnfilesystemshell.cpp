// The native file system's volume, shortcut and shell members: writability and hidden entries,
// volume listeners over the mount-table watch, shortcuts as symbolic links, and programs started
// for files.
#include "storage/fnfilesystem.h"

#include "base/fsystemprocess.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "storage/farchivemanager.h"
#include "storage/fdrives.h"
#include "storage/fvolumewatcher.h"

#include <cstring>
#include <limits.h>
#include <new>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vorn {

namespace {

struct NativeText
{
    explicit NativeText(const FNPath& path) { ok = FNFileSystem::getNativeText(path, text); }
    char text[FNFileSystem::kNativeTextSize];
    bool ok;
};

bool isReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Starts the program with the arguments and leaves it running; true when it started.
bool startDetached(const ConstString& program, const std::vector<String>& arguments)
{
    if (program.isEmpty())
        return false;
    IPtr<FSystemProcess> process =
        IPtr<FSystemProcess>::adopt(new (std::nothrow) FSystemProcess(program, nullptr, FSystemProcess::kLeaveRunning));
    return process && process->start(&arguments);
}

// Whether the text starts with a URL scheme and its ":": a letter, then letters, digits, "+",
// "-" or ".".
bool startsWithScheme(const String& text)
{
    const int32_t length = text.length();
    int32_t i = 0;
    for (; i < length; ++i) {
        const char16_t c = text.getChar16(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            break;
    }
    return i > 0 && i < length && text.getChar16(i) == u':';
}

// A native path as an argument the started program cannot read as one of its options: a
// relative one gets "./" before it.
String pathArgument(const char* native)
{
    String argument;
    if (native[0] != '/')
        argument.assign8("./");
    String text;
    text.assignUtf8(native);
    argument.append(text);
    return argument;
}

} // namespace

bool FNFileSystem::canWrite(FPath* path)
{
    const IPtr<FNPath> native = usablePath(path);
    if (!native)
        return false;
    const NativeText text(*native);
    struct stat info;
    if (!text.ok || ::stat(text.text, &info) != 0 || isReadOnlyMode(info.st_mode))
        return false;
    struct statvfs volume;
    if (::statvfs(text.text, &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return false;
    const uint32_t kind = NativeDrives::getDriveKind(*native);
    return kind != kUnknownDrive && kind != kCompactDisc;
}

bool FNFileSystem::isHidden(FPath* path)
{
    if (!path)
        return true;
    if (FArchiveManager::isArchivePath(path))
        return !path->isVisible();
    const IPtr<FNPath> native = usablePath(path);
    if (!native)
        return false;
    const NativeText text(*native);
    struct stat info;
    if (!text.ok || ::lstat(text.text, &info) != 0)
        return true;
    const char* slash = std::strrchr(text.text, '/');
    const char* name = slash ? slash + 1 : text.text;
    return name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool FNFileSystem::addVolumeListener(CmObject* listener)
{
    if (!listener)
        return false;
    FScopedLock guard(volumeLock_);
    for (const IPtr<CmObject>& known : volumeListeners_) {
        if (known.get() == listener)
            return false;
    }
    try {
        if (volumeListeners_.empty()) {
            volumeWatcher_ = std::make_unique<FVolumeWatcher>(nullptr, [this](const char* id, const std::string& folder) {
                String text;
                text.assignUtf8(folder.c_str());
                IPtr<FNPath> drive = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(text, kFolder));
                volumeMessage(id, drive);
            });
            volumeWatcher_->start();
        }
        volumeListeners_.push_back(IPtr<CmObject>(listener));
    } catch (...) {
        if (volumeListeners_.empty())
            volumeWatcher_.reset();
        return false;
    }
    return true;
}

bool FNFileSystem::removeVolumeListener(CmObject* listener)
{
    std::unique_ptr<FVolumeWatcher> stopped;
    IPtr<CmObject> removed;
    {
        FScopedLock guard(volumeLock_);
        for (auto it = volumeListeners_.begin(); it != volumeListeners_.end(); ++it) {
            if (it->get() == listener) {
                removed = *it;
                volumeListeners_.erase(it);
                break;
            }
        }
        if (!removed)
            return false;
        if (volumeListeners_.empty())
            stopped = std::move(volumeWatcher_);
    }
    // Joined outside the lock: the watch thread may be waiting for it to post a message.
    stopped.reset();
    // The list's reference may have been the listener's last: the volume messages still queued
    // for it go before that reference does. No more are posted to it once it left the list.
    if (FMessenger* messenger = FMessenger::instance())
        for (const char* id : {"VolMount", "VolUnmount"}) {
            const FMessage queued(id);
            messenger->cancelMessages(static_cast<FObject*>(removed.get()), &queued);
        }
    return true;
}

bool FNFileSystem::volumeMessage(const char* id, FNPath* drive)
{
    if (!id || !drive || (std::strcmp(id, "VolMount") != 0 && std::strcmp(id, "VolUnmount") != 0))
        return false;
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return false;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new (std::nothrow) FMessage(id));
    FNPath* root = new (std::nothrow) FNPath(*drive);
    if (!message || !root) {
        if (root)
            root->release();
        return false;
    }
    root->setKind(kFolder);
    message->setObject("kRootPath", root, true);
    FScopedLock guard(volumeLock_);
    for (const IPtr<CmObject>& listener : volumeListeners_) {
        if (FMessage* copy = static_cast<FMessage*>(message->clone()))
            messenger->postMessage(static_cast<FObject*>(listener.get()), copy);
    }
    return true;
}

bool FNFileSystem::createShortcut(FPath* target, FPath* shortcut)
{
    const IPtr<FNPath> from = usablePath(target);
    const IPtr<FNPath> at = usablePath(shortcut);
    if (!from || !at)
        return false;
    const NativeText targetText(*from);
    if (!targetText.ok)
        return false;
    std::string destination = targetText.text;
    if (destination[0] != '/') {
        // A relative target would be read from the link's folder; the link names what was meant.
        char* current = ::getcwd(nullptr, 0);
        if (!current)
            return false;
        destination = std::string(current) + "/" + destination;
        ::free(current);
    }
    FNPath link(*at);
    String name(link.getName());
    name.append16(u".lnk");
    link.setName(name);
    link.setKind(kFile);
    link.makeUnique();
    const NativeText linkText(link);
    return linkText.ok && ::symlink(destination.c_str(), linkText.text) == 0;
}

bool FNFileSystem::resolveShortcut(FNPath* path)
{
    if (!path)
        return false;
    String extension;
    const String& name = path->getName();
    const int32_t dot = name.findPrevChar16(-1, u'.');
    if (dot < 0 || ConstString(name, dot).compare(ConstString(u".lnk"), true) != 0)
        return false;
    const NativeText text(*path);
    struct stat info;
    if (!text.ok || ::lstat(text.text, &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(text.text, &info) != 0)
        return false;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(text.text, target, sizeof(target) - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    std::string resolved = target;
    if (resolved[0] != '/') {
        // A relative target is read from the link's folder.
        const char* slash = std::strrchr(text.text, '/');
        const std::string folder = slash ? std::string(text.text, size_t(slash - text.text)) : std::string(".");
        resolved = folder + "/" + resolved;
    }
    String parsed;
    nativeToText(resolved.c_str(), parsed);
    const uint16_t kind = S_ISDIR(info.st_mode) ? kFolder : kFile;
    path->setKind(kind);
    path->parse(parsed);
    path->setKind(kind);
    return true;
}

bool FNFileSystem::openWithApplication(FPath* application, FPath* path)
{
    const IPtr<FNPath> native = usablePath(path);
    String argument;
    if (native) {
        const NativeText text(*native);
        if (!text.ok)
            return false;
        argument = pathArgument(text.text);
    } else if (path) {
        path->getFullPath(argument);
        // Any other path is an address: without its scheme in front it is not handed on.
        if (!startsWithScheme(argument))
            return false;
    }
    if (argument.isEmpty())
        return false;
    if (!application)
        return startDetached(ConstString(u"xdg-open"), {argument});
    const IPtr<FNPath> program = usablePath(application);
    if (!program)
        return false;
    const NativeText programText(*program);
    if (!programText.ok)
        return false;
    String programName;
    programName.assignUtf8(programText.text);
    return startDetached(programName, {argument});
}

bool FNFileSystem::openDocument(const ConstString& text)
{
    // The opener reads a text starting with "-" as its option: an address goes as it is, a path
    // in a form that starts with "/" or "./", and a text that is neither is refused.
    String argument(text);
    if (argument.isEmpty())
        return false;
    if (argument.getChar16(0) != u'/' && !startsWithScheme(argument)) {
        const IPtr<FNPath> entry = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(argument, kFile));
        if (!entry)
            return false;
        const NativeText native(*entry);
        struct stat info;
        if (!native.ok || ::lstat(native.text, &info) != 0)
            return false;
        argument = pathArgument(native.text);
    }
    return startDetached(ConstString(u"xdg-open"), {argument});
}

bool FNFileSystem::showInExplorer(FPath* path)
{
    const IPtr<FNPath> native = usablePath(path);
    if (!native)
        return false;
    FNPath folder(*native);
    const bool isFolder = native->isFolder() && folderExists(&folder);
    if (!isFolder && (!exists(native) || !folder.ascend()))
        return false;
    const NativeText text(folder);
    if (text.ok) {
        startDetached(ConstString(u"xdg-open"), {pathArgument(text.text)});
    }
    return false;
}

} // namespace vorn
