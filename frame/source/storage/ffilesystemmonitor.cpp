// The file-system monitor: kernel watches (inotify), the monitor thread and GUI-thread delivery.
#include "storage/ffilesystemmonitor.h"

#include "base/pollfor.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/wildcard.h"
#include "storage/fnfilesystem.h"

#include <climits>
#include <cstring>
#include <map>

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

// The kernel side of a monitor: the inotify descriptor, the kernel watches and their users, the
// ignore patterns, and the lock over these and the monitor's folders. The monitor and its thread
// each hold a reference, so that a thread let go at the stop limit still finds all it works on;
// changes go to the monitor only while it lives.
class FNMonitor::Watching final : public FObject
{
public:
    // A kernel watch's user: the entry and the folder below its path, relative ("" for itself).
    struct WatchUse
    {
        IPtr<FNPathEntry> entry;
        String relative;
    };

    explicit Watching(FNMonitor* owner) : owner_(owner) {}

    // Opens the inotify descriptor unless it is open; false when the system refuses. The lock is
    // held.
    bool open();
    int getDescriptor() const { return descriptor_; }
    // The monitor goes: nothing is posted from now on. Any thread.
    void forgetOwner();

    // Adds a kernel watch of the folder below the entry (the lock is held); false when refused.
    bool addWatch(FNPathEntry& entry, const String& relative, bool follow);
    // Watches every folder below the relative folder of the entry (the lock is held). With
    // found, every file and folder met below it is listed there as well.
    void addTreeWatches(FNPathEntry& entry, const String& relative, std::vector<IPtr<FNPath>>* found = nullptr);
    // Drops the entry's watches of the relative folder and every folder below it (the lock is
    // held); all of them when relative is null.
    void removeWatches(FNPathEntry& entry, const String* relative);
    // Gives the entry's watches of the folder from and below it the names below to (the lock
    // is held).
    void renameWatches(FNPathEntry& entry, const String& from, const String& to);
    // Forgets every kernel watch (the lock is held).
    void clearWatches() { watches_.clear(); }
    // The users of a kernel watch, copied under the lock.
    std::vector<WatchUse> usesOf(int watch);
    // The kernel dropped a watch (its folder went away).
    void forgetWatch(int watch);
    // Makes the record and posts it to the monitor, unless the path is ignored or the monitor
    // is gone. Any thread.
    void post(int32_t kind, FNPathEntry& entry, FNPath* path, FNPath* oldPath);

    void addIgnorePattern(const char16_t* pattern);
    void removeIgnorePattern(const char16_t* pattern);
    bool isIgnored(const char16_t* text) const;

    // Guards the watches, the ignore patterns, the owner and the monitor's folders.
    mutable FLock lock{"FLock"};

protected:
    ~Watching() override;

private:
    int descriptor_ = -1;
    FNMonitor* owner_;
    std::vector<IPtr<CmRegularExpression>> ignorePatterns_;
    std::map<int, std::vector<WatchUse>> watches_;
};

// The thread "File system monitor": waits on the kernel's notifications and its stop signal.
class FNMonitorThread : public FThread
{
public:
    // Holds the watching; the stop descriptor stays the monitor's unless the thread is let go.
    FNMonitorThread(FNMonitor::Watching* watching, int stopDescriptor)
        : FThread("File system monitor"), watching_(watching), stopDescriptor_(stopDescriptor)
    {
    }
    ~FNMonitorThread() override;

    uint32_t run() override;
    // Gives up the thread after the stop limit: from now on it owns its stop descriptor and
    // deletes itself when its body returns (here and now when that has happened already).
    // Owning thread, which no longer refers to the object afterwards.
    void letGo();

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

    IPtr<FNMonitor::Watching> watching_;
    int stopDescriptor_;
    bool ownsStopDescriptor_ = false;
    // Set by the first of the two: the body returning or the owner letting go.
    std::atomic<bool> bodyEndedOrLetGo_{false};
    std::vector<Pending> pending_;
};

FNMonitorThread::~FNMonitorThread()
{
    if (ownsStopDescriptor_)
        ::close(stopDescriptor_);
}

void FNMonitorThread::letGo()
{
    ownsStopDescriptor_ = true;
    if (bodyEndedOrLetGo_.exchange(true))
        delete this;
}

uint32_t FNMonitorThread::run()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd descriptors[2] = {{watching_->getDescriptor(), POLLIN, 0}, {stopDescriptor_, POLLIN, 0}};
        const int ready = pollFor(descriptors, 2, pending_.empty() ? -1 : kPendingRenameMilliseconds);
        if (ready < 0)
            break;
        if (descriptors[1].revents != 0)
            break;
        if (ready == 0) {
            flushPending();
            continue;
        }
        const ssize_t n = ::read(watching_->getDescriptor(), buffer, sizeof(buffer));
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
    // A thread let go at the stop limit has nobody left to delete it.
    if (bodyEndedOrLetGo_.exchange(true))
        delete this;
    return 0;
}

void FNMonitorThread::flushPending()
{
    std::vector<Pending> waiting;
    waiting.swap(pending_);
    for (Pending& old : waiting) {
        if (old.folder) {
            FScopedLock guard(watching_->lock);
            watching_->removeWatches(*old.entry, &old.relative);
        }
        watching_->post(FileSystemChange::kRemoved, *old.entry, old.path, nullptr);
    }
}

void FNMonitorThread::process(const inotify_event& event)
{
    if (event.mask & IN_IGNORED) {
        watching_->forgetWatch(event.wd);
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
    FNFileSystem::nativeToText(nameBytes.c_str(), name);
    const bool folder = (event.mask & IN_ISDIR) != 0;

    for (FNMonitor::Watching::WatchUse& use : watching_->usesOf(event.wd)) {
        FNPathEntry& entry = *use.entry;
        const String relative = joinRelative(use.relative, name);
        auto path = IPtr<FNPath>::adopt(new FNPath(fullText(*entry.getPath(), relative), folder ? kFolder : kFile));
        const bool subtree = (entry.getFlags() & kWatchSubtree) != 0;
        if (event.mask & IN_MOVED_FROM) {
            pending_.push_back({use.entry, event.cookie, path, relative, folder && subtree});
            continue;
        }
        if (event.mask & IN_DELETE) {
            watching_->post(FileSystemChange::kRemoved, entry, path, nullptr);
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
                        FScopedLock guard(watching_->lock);
                        watching_->renameWatches(entry, old->relative, relative);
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
            FScopedLock guard(watching_->lock);
            watching_->addWatch(entry, relative, false);
            watching_->addTreeWatches(entry, relative, &madeInside);
        }
        if (oldPath)
            watching_->post(FileSystemChange::kRenamed, entry, path, oldPath);
        else
            watching_->post(FileSystemChange::kAdded, entry, path, nullptr);
        for (IPtr<FNPath>& inside : madeInside)
            watching_->post(FileSystemChange::kAdded, entry, inside.get(), nullptr);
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
        if (path && isSpeltAlike(*own, *path))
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

FNMonitor::FNMonitor() : watching_(IPtr<Watching>::adopt(new Watching(this))) {}

FNMonitor::~FNMonitor()
{
    stopThread();
    {
        FScopedLock guard(watching_->lock);
        for (IPtr<FNPathEntry>& entry : folders_)
            watching_->removeWatches(*entry, nullptr);
        folders_.clear();
        watching_->clearWatches();
    }
    listeners_.clear();
    if (stopDescriptor_ >= 0)
        ::close(stopDescriptor_);
    // A thread let go may still hold the watching: from here on it posts nothing, and what it
    // posted before is cancelled.
    watching_->forgetOwner();
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
}

FNPathEntry* FNMonitor::findEntry(FPath* path) const
{
    for (const IPtr<FNPathEntry>& entry : folders_) {
        if (isSpeltAlike(*entry->getPath(), *path))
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
    FScopedLock guard(watching_->lock);
    return static_cast<int32_t>(folders_.size());
}

bool FNMonitor::addListener(IFileSystemListener* listener, FPath* path, int32_t flags)
{
    if (!listener || !path)
        return false;
    {
        FScopedLock guard(watching_->lock);
        if (FNPathEntry* entry = findEntry(path)) {
            entry->addUse();
            // The folder may have been removed and made again since it was opened: its old
            // watches see nothing of the new one, which is watched from here on, its sub-tree
            // with it. The same folder keeps its watches (the system gives it the same one again).
            const size_t before = entry->watches_.size();
            if (watching_->addWatch(*entry, String(u""), true) && entry->watches_.size() > before &&
                (entry->getFlags() & kWatchSubtree))
                watching_->addTreeWatches(*entry, String(u""));
        } else if (!openFolder(path, flags)) {
            return false;
        }
    }
    if (!startThread()) {
        // Nothing would be reported: the folder is given back as if it had not been asked for.
        releaseUse(path);
        return false;
    }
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
    if (!watching_->open())
        return false;
    if (stopDescriptor_ < 0) {
        stopDescriptor_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (stopDescriptor_ < 0)
            return false;
    }
    auto entry = IPtr<FNPathEntry>::adopt(new FNPathEntry(path, flags));
    if (!watching_->addWatch(*entry, String(u""), true))
        return false;
    if (flags & kWatchSubtree)
        watching_->addTreeWatches(*entry, String(u""));
    folders_.push_back(entry);
    return true;
}

FNMonitor::Watching::~Watching()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FNMonitor::Watching::open()
{
    if (descriptor_ < 0)
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return descriptor_ >= 0;
}

void FNMonitor::Watching::forgetOwner()
{
    FScopedLock guard(lock);
    owner_ = nullptr;
}

bool FNMonitor::Watching::addWatch(FNPathEntry& entry, const String& relative, bool follow)
{
    FNPath folder(fullText(*entry.getPath(), relative), kFolder);
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(folder, native))
        return false;
    uint32_t mask = eventMask(entry.getFlags()) | IN_ONLYDIR | IN_MASK_ADD;
    if (!follow)
        mask |= IN_DONT_FOLLOW;
    const int watch = ::inotify_add_watch(descriptor_, native, mask);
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

void FNMonitor::Watching::addTreeWatches(FNPathEntry& entry, const String& relative, std::vector<IPtr<FNPath>>* found)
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

void FNMonitor::Watching::removeWatches(FNPathEntry& entry, const String* relative)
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
                ::inotify_rm_watch(descriptor_, *watch);
                watches_.erase(found);
            }
        }
        watch = dropped ? entry.watches_.erase(watch) : watch + 1;
    }
}

void FNMonitor::Watching::renameWatches(FNPathEntry& entry, const String& from, const String& to)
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

std::vector<FNMonitor::Watching::WatchUse> FNMonitor::Watching::usesOf(int watch)
{
    FScopedLock guard(lock);
    auto found = watches_.find(watch);
    return found == watches_.end() ? std::vector<WatchUse>() : found->second;
}

void FNMonitor::Watching::forgetWatch(int watch)
{
    FScopedLock guard(lock);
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
        if (!path || isSpeltAlike(*entry->paths_[i], *path)) {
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
    FScopedLock guard(watching_->lock);
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (!isSpeltAlike(*(*it)->getPath(), *path))
            continue;
        if ((*it)->releaseUse() == 0) {
            watching_->removeWatches(**it, nullptr);
            folders_.erase(it);
        }
        return;
    }
}

bool FNMonitor::startThread()
{
    FScopedLock guard(threadLock_);
    if (isRunning())
        return true;
    uint64_t drained = 0;
    while (::read(stopDescriptor_, &drained, sizeof(drained)) > 0) {
    }
    auto thread = std::make_unique<FNMonitorThread>(watching_, stopDescriptor_);
    thread->setPriority(0);
    thread->start();
    // A thread the system refused (the thread limit, no room for its stack) never reads a
    // change: the monitor is not running, so that the next registration tries again.
    if (thread->getHandle() == 0)
        return false;
    thread_ = std::move(thread);
    state_.fetch_or(1);
    return true;
}

void FNMonitor::stopThread()
{
    FScopedLock guard(threadLock_);
    state_.fetch_and(~1);
    if (!thread_)
        return;
    const uint64_t one = 1;
    if (::write(stopDescriptor_, &one, sizeof(one)) < 0 || !thread_->waitForEnd(kStopWaitMilliseconds)) {
        // The thread is stuck: it is let go with the watching it holds and the stop descriptor,
        // and ends by itself when it gets going again; the next thread gets a descriptor of its
        // own.
        thread_.release()->letGo();
        stopDescriptor_ = -1;
        return;
    }
    thread_.reset();
}

void FNMonitor::Watching::post(int32_t kind, FNPathEntry& entry, FNPath* path, FNPath* oldPath)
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
    {
        // Under the lock, so that the monitor's destructor, which forgets the owner and then
        // cancels its messages, finds every message posted to it.
        FScopedLock guard(lock);
        if (owner_) {
            messenger->postMessage(owner_, message);
            return;
        }
    }
    message->release();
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

void FNMonitor::addIgnorePattern(const char16_t* pattern) { watching_->addIgnorePattern(pattern); }

void FNMonitor::removeIgnorePattern(const char16_t* pattern) { watching_->removeIgnorePattern(pattern); }

bool FNMonitor::isIgnored(const char16_t* text) const { return watching_->isIgnored(text); }

void FNMonitor::Watching::addIgnorePattern(const char16_t* pattern)
{
    if (!pattern)
        return;
    const ConstString text(pattern);
    FScopedLock guard(lock);
    for (const IPtr<CmRegularExpression>& own : ignorePatterns_) {
        if (own->getPattern().compare(text, true) == 0)
            return;
    }
    ignorePatterns_.push_back(IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern, false)));
}

void FNMonitor::Watching::removeIgnorePattern(const char16_t* pattern)
{
    if (!pattern)
        return;
    const ConstString text(pattern);
    FScopedLock guard(lock);
    for (auto it = ignorePatterns_.begin(); it != ignorePatterns_.end(); ++it) {
        if ((*it)->getPattern().compare(text, true) == 0) {
            ignorePatterns_.erase(it);
            return;
        }
    }
}

bool FNMonitor::Watching::isIgnored(const char16_t* text) const
{
    FScopedLock guard(lock);
    for (const IPtr<CmRegularExpression>& pattern : ignorePatterns_) {
        if (pattern->match(text))
            return true;
    }
    return false;
}

void FNMonitor::makeMonitorPattern(const FNPath& folder, bool subtree, String& pattern)
{
    String text;
    folder.getFullPath(text);
    if (subtree && (text.isEmpty() || text.getChar16(text.length() - 1) != kPathSeparator))
        text.appendChar16(kPathSeparator);
    // Every character the pattern syntax reads is escaped, not only the separator: here a
    // folder's name may hold a star or a question mark.
    pattern = String();
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.getChar16(i);
        if (c == u'\\' || c == u'*' || c == u'?')
            pattern.appendChar16(u'\\');
        pattern.appendChar16(c);
    }
    if (subtree)
        pattern.appendChar16(u'*');
}

} // namespace vorn
