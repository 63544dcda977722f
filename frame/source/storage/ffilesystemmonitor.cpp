// The file-system monitor: kernel watches (inotify), the monitor thread and GUI-thread delivery.
#include "storage/ffilesystemmonitor.h"

#include "base/pollfor.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/wildcard.h"
#include "storage/fnfilesystem.h"

#include <climits>
#include <cstring>

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vorn {

namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// How long the old name of a rename waits for its new name before it counts as moved away.
constexpr int kPendingRenameMilliseconds = 100;

uint32_t eventMask(int32_t flags)
{
    uint32_t mask = kNameEvents;
    if (flags & kWatchWrites)
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    if (flags & (kWatchSecurity | kWatchAttributes))
        mask |= IN_ATTRIB;
    return mask;
}

// "relative\name", or the name alone below the folder itself.
String joinRelative(const String& relative, const String& name)
{
    String joined(relative);
    if (!joined.isEmpty())
        joined.appendChar16(kPathSeparator);
    joined.append(name);
    return joined;
}

// The full text of the entry's path, with the relative part below it.
String fullText(const FPath& folder, const String& relative)
{
    String text;
    folder.getFullPath(text);
    if (!relative.isEmpty()) {
        if (text.isEmpty() || text.getChar16(text.length() - 1) != kPathSeparator)
            text.appendChar16(kPathSeparator);
        text.append(relative);
    }
    return text;
}

// True when relative is folder or lies below it.
bool isAtOrBelow(const String& relative, const String& folder)
{
    const int32_t n = folder.length();
    if (relative.length() < n || relative.compareN(folder, n) != 0)
        return false;
    return relative.length() == n || relative.getChar16(n) == kPathSeparator;
}

} // namespace

// The thread "File system monitor": waits on the kernel's notifications and the stop signal.
class FNMonitorThread : public FThread
{
public:
    explicit FNMonitorThread(FNMonitor& monitor) : FThread("File system monitor"), monitor_(monitor) {}

    uint32_t run() override;

private:
    // The old name of a rename, waiting for its new name.
    struct Pending
    {
        IPtr<FNPathEntry> entry;
        uint32_t cookie;
        IPtr<FNPath> path;
        String relative;
        bool folder;
    };

    void process(const inotify_event& event);
    // Reports the waiting old names as removals.
    void flushPending();

    FNMonitor& monitor_;
    std::vector<Pending> pending_;
};

uint32_t FNMonitorThread::run()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd descriptors[2] = {{monitor_.notifyDescriptor_, POLLIN, 0}, {monitor_.stopDescriptor_, POLLIN, 0}};
        const int ready = pollFor(descriptors, 2, pending_.empty() ? -1 : kPendingRenameMilliseconds);
        if (ready < 0)
            break;
        if (descriptors[1].revents != 0)
            break;
        if (ready == 0) {
            flushPending();
            continue;
        }
        const ssize_t n = ::read(monitor_.notifyDescriptor_, buffer, sizeof(buffer));
        if (n <= 0)
            continue;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            const ssize_t length = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (offset + length > n)
                break;
            process(*event);
            offset += length;
        }
    }
    pending_.clear();
    return 0;
}

void FNMonitorThread::flushPending()
{
    std::vector<Pending> waiting;
    waiting.swap(pending_);
    for (Pending& old : waiting) {
        if (old.folder) {
            FScopedLock guard(monitor_.lock_);
            monitor_.removeWatches(*old.entry, &old.relative);
        }
        monitor_.post(FileSystemChange::kRemoved, *old.entry, old.path, nullptr);
    }
}

void FNMonitorThread::process(const inotify_event& event)
{
    if (event.mask & IN_IGNORED) {
        monitor_.forgetWatch(event.wd);
        return;
    }
    if ((event.mask & kNameEvents) == 0 || event.len == 0)
        return;
    const bool isMovedTo = (event.mask & IN_MOVED_TO) != 0;
    if (!isMovedTo)
        flushPending();

    const size_t nameLength = ::strnlen(event.name, event.len);
    std::string nameBytes(event.name, nameLength);
    String name;
    name.assignUtf8(nameBytes.c_str());
    const bool folder = (event.mask & IN_ISDIR) != 0;

    for (FNMonitor::WatchUse& use : monitor_.usesOf(event.wd)) {
        FNPathEntry& entry = *use.entry;
        const String relative = joinRelative(use.relative, name);
        auto path = IPtr<FNPath>::adopt(new FNPath(fullText(*entry.getPath(), relative), folder ? kFolder : kFile));
        const bool subtree = (entry.getFlags() & kWatchSubtree) != 0;
        if (event.mask & IN_MOVED_FROM) {
            pending_.push_back({use.entry, event.cookie, path, relative, folder && subtree});
            continue;
        }
        if (event.mask & IN_DELETE) {
            monitor_.post(FileSystemChange::kRemoved, entry, path, nullptr);
            continue;
        }
        // The new name of a rename pairs with the old name of the same move in the same entry.
        IPtr<FNPath> oldPath;
        if (isMovedTo) {
            for (auto old = pending_.begin(); old != pending_.end(); ++old) {
                if (old->cookie == event.cookie && old->entry.get() == &entry) {
                    oldPath = old->path;
                    if (old->folder) {
                        // The kernel's watches follow the folder: only their names change.
                        FScopedLock guard(monitor_.lock_);
                        monitor_.renameWatches(entry, old->relative, relative);
                    }
                    pending_.erase(old);
                    break;
                }
            }
        }
        // What was made inside a new folder before its watch existed is reported as added: a
        // file written right after its folder was made would otherwise go unseen.
        std::vector<IPtr<FNPath>> madeInside;
        if (folder && subtree && !oldPath) {
            FScopedLock guard(monitor_.lock_);
            monitor_.addWatch(entry, relative, false);
            monitor_.addTreeWatches(entry, relative, &madeInside);
        }
        if (oldPath)
            monitor_.post(FileSystemChange::kRenamed, entry, path, oldPath);
        else
            monitor_.post(FileSystemChange::kAdded, entry, path, nullptr);
        for (IPtr<FNPath>& inside : madeInside)
            monitor_.post(FileSystemChange::kAdded, entry, inside.get(), nullptr);
    }
    if (isMovedTo)
        flushPending();
}

FileSystemChange::FileSystemChange(int32_t kind, FPath* watchedPath, FNPath* path, FNPath* oldPath)
    : kind_(kind), watchedPath_(watchedPath), path_(path), oldPath_(oldPath)
{
}

FNPathEntry::FNPathEntry(FPath* path, int32_t flags) : path_(path), flags_(flags) {}

bool FNListenerEntry::watches(const FPath* path) const
{
    for (const IPtr<FPath>& own : paths_) {
        if (own->isEqual(path))
            return true;
    }
    return false;
}

FNMonitor* FNMonitor::gInstance = nullptr;
bool FNMonitor::gShutDown = false;

FNMonitor* FNMonitor::instance()
{
    if (!gInstance && !gShutDown && !isShuttingDown()) {
        gInstance = new FNMonitor;
        addSingleton(&gInstance);
    }
    return gInstance;
}

void FNMonitor::shutDown()
{
    gShutDown = true;
    if (gInstance) {
        FNMonitor* monitor = gInstance;
        gInstance = nullptr;
        monitor->release();
    }
}

FNMonitor::FNMonitor() = default;

FNMonitor::~FNMonitor()
{
    stopThread();
    {
        FScopedLock guard(lock_);
        for (IPtr<FNPathEntry>& entry : folders_)
            removeWatches(*entry, nullptr);
        folders_.clear();
        watches_.clear();
    }
    listeners_.clear();
    if (notifyDescriptor_ >= 0)
        ::close(notifyDescriptor_);
    if (stopDescriptor_ >= 0)
        ::close(stopDescriptor_);
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
}

FNPathEntry* FNMonitor::findEntry(FPath* path) const
{
    for (const IPtr<FNPathEntry>& entry : folders_) {
        if (entry->getPath()->isEqual(path))
            return entry;
    }
    return nullptr;
}

FNListenerEntry* FNMonitor::findListener(IFileSystemListener* listener) const
{
    for (const IPtr<FNListenerEntry>& entry : listeners_) {
        if (entry->getListener() == listener)
            return entry;
    }
    return nullptr;
}

int32_t FNMonitor::countWatchedFolders() const
{
    FScopedLock guard(lock_);
    return static_cast<int32_t>(folders_.size());
}

bool FNMonitor::addListener(IFileSystemListener* listener, FPath* path, int32_t flags)
{
    if (!listener || !path)
        return false;
    {
        FScopedLock guard(lock_);
        if (FNPathEntry* entry = findEntry(path))
            entry->addUse();
        else if (!openFolder(path, flags))
            return false;
    }
    startThread();
    FNListenerEntry* entry = findListener(listener);
    if (!entry) {
        auto made = IPtr<FNListenerEntry>::adopt(new FNListenerEntry(listener));
        entry = made;
        listeners_.push_back(made);
    }
    entry->paths_.push_back(IPtr<FPath>(path));
    return true;
}

bool FNMonitor::openFolder(FPath* path, int32_t flags)
{
    if (!path->isTypeOf("FNPath", true))
        return false;
    if (notifyDescriptor_ < 0) {
        notifyDescriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyDescriptor_ < 0)
            return false;
        stopDescriptor_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (stopDescriptor_ < 0) {
            ::close(notifyDescriptor_);
            notifyDescriptor_ = -1;
            return false;
        }
    }
    auto entry = IPtr<FNPathEntry>::adopt(new FNPathEntry(path, flags));
    if (!addWatch(*entry, String(u""), true))
        return false;
    if (flags & kWatchSubtree)
        addTreeWatches(*entry, String(u""));
    folders_.push_back(entry);
    return true;
}

bool FNMonitor::addWatch(FNPathEntry& entry, const String& relative, bool follow)
{
    FNPath folder(fullText(*entry.getPath(), relative), kFolder);
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(folder, native))
        return false;
    uint32_t mask = eventMask(entry.getFlags()) | IN_ONLYDIR | IN_MASK_ADD;
    if (!follow)
        mask |= IN_DONT_FOLLOW;
    const int watch = ::inotify_add_watch(notifyDescriptor_, native, mask);
    if (watch < 0)
        return false;
    std::vector<WatchUse>& uses = watches_[watch];
    for (WatchUse& use : uses) {
        if (use.entry.get() == &entry) {
            use.relative = relative;
            return true;
        }
    }
    uses.push_back({IPtr<FNPathEntry>(&entry), relative});
    entry.watches_.push_back(watch);
    return true;
}

void FNMonitor::addTreeWatches(FNPathEntry& entry, const String& relative, std::vector<IPtr<FNPath>>* found)
{
    auto root = IPtr<FNPath>::adopt(new FNPath(fullText(*entry.getPath(), relative), kFolder));
    String rootText;
    root->getFullPath(rootText);
    FNFolderWalker walker(root);
    while (FNPath* path = walker.next()) {
        String text;
        path->getFullPath(text);
        if (text.length() <= rootText.length() + 1)
            continue;
        if (found)
            found->push_back(IPtr<FNPath>::adopt(new FNPath(text, path->isFolder() ? kFolder : kFile)));
        if (!path->isFolder() || path->isShortcut())
            continue;
        String below;
        text.extract(below, rootText.length() + 1);
        addWatch(entry, joinRelative(relative, below), false);
    }
}

void FNMonitor::removeWatches(FNPathEntry& entry, const String* relative)
{
    for (auto watch = entry.watches_.begin(); watch != entry.watches_.end();) {
        auto found = watches_.find(*watch);
        bool dropped = found == watches_.end();
        if (!dropped) {
            std::vector<WatchUse>& uses = found->second;
            for (auto use = uses.begin(); use != uses.end(); ++use) {
                if (use->entry.get() == &entry && (!relative || isAtOrBelow(use->relative, *relative))) {
                    uses.erase(use);
                    dropped = true;
                    break;
                }
            }
            if (uses.empty()) {
                ::inotify_rm_watch(notifyDescriptor_, *watch);
                watches_.erase(found);
            }
        }
        watch = dropped ? entry.watches_.erase(watch) : watch + 1;
    }
}

void FNMonitor::renameWatches(FNPathEntry& entry, const String& from, const String& to)
{
    for (int watch : entry.watches_) {
        auto found = watches_.find(watch);
        if (found == watches_.end())
            continue;
        for (WatchUse& use : found->second) {
            if (use.entry.get() != &entry || !isAtOrBelow(use.relative, from))
                continue;
            String below;
            use.relative.extract(below, from.length());
            String renamed(to);
            renamed.append(below);
            use.relative = renamed;
        }
    }
}

std::vector<FNMonitor::WatchUse> FNMonitor::usesOf(int watch)
{
    FScopedLock guard(lock_);
    auto found = watches_.find(watch);
    return found == watches_.end() ? std::vector<WatchUse>() : found->second;
}

void FNMonitor::forgetWatch(int watch)
{
    FScopedLock guard(lock_);
    auto found = watches_.find(watch);
    if (found == watches_.end())
        return;
    for (WatchUse& use : found->second) {
        std::vector<int>& own = use.entry->watches_;
        for (auto it = own.begin(); it != own.end(); ++it) {
            if (*it == watch) {
                own.erase(it);
                break;
            }
        }
    }
    watches_.erase(found);
}

bool FNMonitor::removeListener(IFileSystemListener* listener, FPath* path)
{
    FNListenerEntry* entry = findListener(listener);
    if (!entry)
        return false;
    for (size_t i = entry->paths_.size(); i-- > 0;) {
        if (!path || entry->paths_[i]->isEqual(path)) {
            releaseUse(entry->paths_[i]);
            entry->paths_.erase(entry->paths_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (entry->paths_.empty()) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->get() == entry) {
                listeners_.erase(it);
                break;
            }
        }
    }
    if (countWatchedFolders() == 0)
        stopThread();
    return true;
}

void FNMonitor::releaseUse(FPath* path)
{
    FScopedLock guard(lock_);
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (!(*it)->getPath()->isEqual(path))
            continue;
        if ((*it)->releaseUse() == 0) {
            removeWatches(**it, nullptr);
            folders_.erase(it);
        }
        return;
    }
}

void FNMonitor::startThread()
{
    FScopedLock guard(threadLock_);
    if (isRunning())
        return;
    uint64_t drained = 0;
    while (::read(stopDescriptor_, &drained, sizeof(drained)) > 0) {
    }
    state_.fetch_or(1);
    thread_ = std::make_unique<FNMonitorThread>(*this);
    thread_->setPriority(0);
    thread_->start();
}

void FNMonitor::stopThread()
{
    FScopedLock guard(threadLock_);
    state_.fetch_and(~1);
    if (!thread_)
        return;
    const uint64_t one = 1;
    if (::write(stopDescriptor_, &one, sizeof(one)) < 0 || !thread_->waitForEnd(kStopWaitMilliseconds)) {
        // The thread is stuck: it is let go and must not reach freed state, so it keeps the
        // monitor's descriptors and its object for the rest of the run.
        thread_->terminate();
        thread_.release();
        notifyDescriptor_ = -1;
        stopDescriptor_ = -1;
        return;
    }
    thread_.reset();
}

void FNMonitor::post(int32_t kind, FNPathEntry& entry, FNPath* path, FNPath* oldPath)
{
    String text;
    path->getFullPath(text);
    if (isIgnored(text.text16()))
        return;
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return;
    auto* message = new FMessage("PathChanged");
    message->setObject("change", new FileSystemChange(kind, entry.getPath(), path, oldPath), true);
    messenger->postMessage(this, message);
}

int64_t FNMonitor::notify(FMessage* message)
{
    if (!message || !message->isId("PathChanged"))
        return 0;
    CmObject* object = message->getObject("change");
    if (!object || !object->isTypeOf("FileSystemChange", true))
        return 1;
    IPtr<FileSystemChange> change(static_cast<FileSystemChange*>(object));
    // A listener may remove itself or others while it is told: walk a copy and skip removed ones.
    std::vector<IPtr<FNListenerEntry>> told;
    for (const IPtr<FNListenerEntry>& entry : listeners_) {
        if (entry->watches(change->getWatchedPath()))
            told.push_back(entry);
    }
    for (const IPtr<FNListenerEntry>& entry : told) {
        if (findListener(entry->getListener()) == entry.get() && entry->watches(change->getWatchedPath()))
            entry->getListener()->onFileSystemChange(change);
    }
    return 1;
}

void FNMonitor::addIgnorePattern(const char16_t* pattern)
{
    if (!pattern)
        return;
    const ConstString text(pattern);
    FScopedLock guard(lock_);
    for (const IPtr<CmRegularExpression>& own : ignorePatterns_) {
        if (own->getPattern().compare(text, true) == 0)
            return;
    }
    ignorePatterns_.push_back(IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern, false)));
}

void FNMonitor::removeIgnorePattern(const char16_t* pattern)
{
    if (!pattern)
        return;
    const ConstString text(pattern);
    FScopedLock guard(lock_);
    for (auto it = ignorePatterns_.begin(); it != ignorePatterns_.end(); ++it) {
        if ((*it)->getPattern().compare(text, true) == 0) {
            ignorePatterns_.erase(it);
            return;
        }
    }
}

bool FNMonitor::isIgnored(const char16_t* text) const
{
    FScopedLock guard(lock_);
    for (const IPtr<CmRegularExpression>& pattern : ignorePatterns_) {
        if (pattern->match(text))
            return true;
    }
    return false;
}

void FNMonitor::makeMonitorPattern(const FNPath& folder, bool subtree, String& pattern)
{
    folder.getFullPath(pattern);
    if (subtree) {
        if (pattern.isEmpty() || pattern.getChar16(pattern.length() - 1) != kPathSeparator)
            pattern.appendChar16(kPathSeparator);
        pattern.appendChar16(u'*');
    }
    pattern.replaceText16(u"\\", u"\\\\");
}

} // namespace vorn
