// FNMonitor, the file-system monitor over inotify, with its records FNPathEntry, FNListenerEntry
// and FileSystemChange, the listener interface IFileSystemListener and the monitor thread.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fthread.h"
#include "storage/fnpath.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class FMessage;
class FNMonitorThread;

// Watch flags of addListener; file and folder names are always watched.
enum FileSystemWatchFlags : int32_t
{
    kWatchSubtree = 1 << 0,    // the whole sub-tree below the folder
    kWatchWrites = 1 << 1,     // content writes (reported by the system as modifications)
    kWatchSecurity = 1 << 2,   // permission changes (modifications)
    kWatchAttributes = 1 << 3, // attribute changes (modifications)
};

// One reported change, created on the monitor thread and delivered on the GUI thread.
class FileSystemChange : public CmObject
{
public:
    VORN_DECLARE_TYPE(FileSystemChange, CmObject)

    enum Kind : int32_t
    {
        kAdded = 1,
        kRemoved = 2,
        kRenamed = 4,
    };

    // Each path gets a reference of its own; oldPath only for kRenamed, else null.
    FileSystemChange(int32_t kind, FPath* watchedPath, FNPath* path, FNPath* oldPath);

    int32_t getKind() const { return kind_; }
    // The folder the listener registered.
    FPath* getWatchedPath() const { return watchedPath_; }
    // The entry concerned; for a rename its new name.
    FNPath* getPath() const { return path_; }
    FNPath* getOldPath() const { return oldPath_; }

protected:
    ~FileSystemChange() override = default;

private:
    int32_t kind_;
    IPtr<FPath> watchedPath_;
    IPtr<FNPath> path_;
    IPtr<FNPath> oldPath_;
};

// Told of the changes below the folders it watches, always on the GUI thread. A listener
// removes itself (removeListener with null) before it dies.
class IFileSystemListener
{
public:
    virtual void onFileSystemChange(FileSystemChange* change) = 0;

protected:
    ~IFileSystemListener() = default;
};

// One watched folder: the listeners' path and the kernel watches that serve it (one per folder
// of the sub-tree when it is watched whole).
class FNPathEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(FNPathEntry, CmObject)

    // Retains the path; use count 1.
    FNPathEntry(FPath* path, int32_t flags);

    FPath* getPath() const { return path_; }
    int32_t getFlags() const { return flags_; }
    int32_t addUse() { return ++useCount_; }
    // The count left.
    int32_t releaseUse() { return --useCount_; }
    int32_t getUseCount() const { return useCount_; }

protected:
    ~FNPathEntry() override = default;

private:
    friend class FNMonitor;

    IPtr<FPath> path_;
    int32_t flags_;
    std::atomic<int32_t> useCount_{1};
    // The kernel watches this entry holds, kept by the monitor's watching under its lock.
    std::vector<int> watches_;
};

// One listener and the folders it registered (each retained, once per registration).
class FNListenerEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(FNListenerEntry, CmObject)

    explicit FNListenerEntry(IFileSystemListener* listener) : listener_(listener) {}

    IFileSystemListener* getListener() const { return listener_; }
    // True when one of the folders isEqual the path.
    bool watches(const FPath* path) const;

protected:
    ~FNListenerEntry() override = default;

private:
    friend class FNMonitor;

    IFileSystemListener* listener_;
    std::vector<IPtr<FPath>> paths_;
};

// The monitor. Registration, ignore patterns and delivery belong to the GUI thread; the thread
// "File system monitor" reads the kernel's notifications, turns them into FileSystemChange
// records and posts them to the monitor as "PathChanged" messages through the FMessenger, whose
// delivery pass (on the GUI thread) hands them to the listeners. The thread runs while a folder
// is watched and is stopped within a bounded wait; one that hangs past it is let go with a
// reference to what it works on, and posts nothing once the monitor is gone.
class FNMonitor : public CmObject
{
public:
    VORN_DECLARE_TYPE(FNMonitor, CmObject)

    // The most the thread is waited for when it is stopped.
    static constexpr int32_t kStopWaitMilliseconds = 5000;

    // The process-wide monitor, made on the first call; null once it was shut down (no
    // reference added). GUI thread.
    static FNMonitor* instance();
    // Releases the process-wide monitor; instance answers null for the rest of the run.
    static void shutDown();

    // A monitor of its own (count 1, the caller's); the process uses instance.
    FNMonitor();

    // Registers the listener for the folder; the path is retained. False for a null listener
    // or path, a path that is not native, a folder that cannot be watched, or when the system
    // refuses the monitor's thread (the folder is then not registered).
    bool addListener(IFileSystemListener* listener, FPath* path, int32_t flags);
    // Drops the listener's registrations of the folder, or of all its folders when path is
    // null; false when the listener is not registered.
    bool removeListener(IFileSystemListener* listener, FPath* path);

    // Patterns are wildcard patterns matched, ignoring case, against a change's full path text.
    // Adds the pattern unless one of the same text (ignoring case) exists.
    void addIgnorePattern(const char16_t* pattern);
    // Removes the first pattern of that text (ignoring case).
    void removeIgnorePattern(const char16_t* pattern);
    // Any thread.
    bool isIgnored(const char16_t* text) const;

    // "PathChanged" is delivered to the listeners and answers 1; anything else answers 0.
    int64_t notify(FMessage* message) override;

    // The ignore pattern of a folder: its full text, with "\*" appended for the sub-tree, every
    // backslash, star and question mark of the text escaped with a backslash.
    static void makeMonitorPattern(const FNPath& folder, bool subtree, String& pattern);

    // True while the thread runs.
    bool isRunning() const { return (state_.load() & 1) != 0; }
    // The number of watched folders.
    int32_t countWatchedFolders() const;

protected:
    ~FNMonitor() override;

private:
    friend class FNMonitorThread;
    class Watching;

    FNPathEntry* findEntry(FPath* path) const;
    bool openFolder(FPath* path, int32_t flags);
    void releaseUse(FPath* path);
    FNListenerEntry* findListener(IFileSystemListener* listener) const;
    // False when the system refuses the thread; the monitor then is not running.
    bool startThread();
    void stopThread();

    static FNMonitor* gInstance;
    static bool gShutDown;

    std::atomic<int32_t> state_{0};
    std::vector<IPtr<FNListenerEntry>> listeners_;
    std::vector<IPtr<FNPathEntry>> folders_;
    // What the thread works on, shared with it; its lock also guards the folders.
    IPtr<Watching> watching_;
    int stopDescriptor_ = -1;
    std::unique_ptr<FNMonitorThread> thread_;
    // Serialises starting and stopping the thread; never held while the watching lock is wanted
    // by it.
    FLock threadLock_{"FLock"};
};

} // namespace vorn
