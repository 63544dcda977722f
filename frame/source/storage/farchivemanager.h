// FArchiveManager, the process-wide registry of mounted archives that serves archive paths
// (scheme, ":" and two backslashes, the archive's id, then the path inside), and ArchiveEntry,
// one mounted archive.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CmContainer;
class FFileIterator;
class FFileSystem;
class FNPath;
class FPath;

// One mounted archive: its scheme (without ":"), its id (upper case), the file system that
// serves it (one reference) and how often the id was mounted.
class ArchiveEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(ArchiveEntry, CmObject)

    ArchiveEntry(const ConstString& scheme, const ConstString& id, FFileSystem* fileSystem);

    // All four fields, with a reference of its own to the file system.
    CmObject* clone() const override;

    const String& getScheme() const { return scheme_; }
    const String& getId() const { return id_; }
    FFileSystem* getFileSystem() const { return fileSystem_; }
    int32_t getMountCount() const { return mountCount_; }
    void setMountCount(int32_t count) { mountCount_ = count; }

protected:
    ~ArchiveEntry() override;

private:
    String scheme_;
    String id_;
    FFileSystem* fileSystem_;
    int32_t mountCount_ = 0;
};

// Mounting and look-up may come from any thread: every operation on the table holds the
// manager's re-entrant lock. The file systems themselves are not locked. The path helpers need
// no manager and no lock. Schemes are case-sensitive; ids are found in any case.
class FArchiveManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(FArchiveManager, CmObject)

    // The manager, made on first use; not counted for the caller.
    static FArchiveManager& instance();
    // Releases the manager (and so every mounted file system) and forgets it; a later use makes
    // a new one. Called at exit by the native file system.
    static void destroyInstance();

    FArchiveManager() = default;

    // A manager with a lock of its own and copies of the entries, in the same order.
    CmObject* clone() const override;

    // Path helpers. Paths may be FPath, FNPath or FUrl; a URL is first turned into its archive
    // path text ("/" become backslashes, percent-escapes decoded).
    static bool isArchivePath(FPath* path);
    // The same test on a path's full text.
    static bool isArchiveText(const ConstString& text);
    // The path as a plain path: a new FPath for a URL, the path itself (one more reference)
    // otherwise; null for null.
    static IPtr<FPath> toPlainPath(FPath* path);
    static bool getScheme(FPath* path, String& scheme);
    static bool getArchiveId(FPath* path, String& id);
    // Scheme, ":" and two backslashes, and the id ("file:" and two backslashes for "file").
    static bool getArchiveRoot(FPath* path, String& root);
    static bool isArchiveRoot(FPath* path);
    // A new path for the path inside the archive (the full path for "vfs"), or null.
    static IPtr<FPath> getInnerPath(FPath* path);
    // False only for "vfs" paths whose extension is "aaf" or "mxf".
    static bool isNotVfsAafOrMxf(FPath* path);
    // The index of the ":" that begins ":" and two backslashes within the first 15 characters,
    // or -1.
    static int32_t findSchemeSeparator(const ConstString& text);
    // The upper-cased id after the separator up to the next backslash; false without a
    // separator (or one at 0) or when nothing follows it.
    static bool extractId(const ConstString& text, String& id);
    static bool isRootText(const ConstString& text);

    // Mounting. A second mount of an id only raises its mount count: the first file system
    // stays. The table takes a reference to the file system.
    bool mount(FFileSystem* fileSystem, const ConstString& scheme, const FUID& id);
    bool mount(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& id);
    // Removes the entry when it was mounted once or force is set (true); otherwise lowers the
    // count and answers false. False when no entry has that id and scheme.
    bool unmount(const ConstString& scheme, const FUID& id, bool force);
    // The id as 32 hexadecimal digits; false when it is not one.
    bool unmount(const ConstString& scheme, const ConstString& id, bool force);
    // Removes the first entry served by the file system, whatever its count.
    bool unmountFileSystem(FFileSystem* fileSystem);
    // Shuts down and removes every plug-in file system mounted once with no open streams, until
    // none is left to remove.
    void unmountUnused();

    bool isMounted(FPath* path);
    bool isMountedRootText(const ConstString& text);
    // The file system serving the path, mounting a "vfs" container on first use; no reference
    // for the caller (valid while the archive stays mounted; use findFileSystem where another
    // thread may unmount it). Null when none serves it.
    FFileSystem* getFileSystem(FPath* path);
    // The same with a reference for the caller.
    IPtr<FFileSystem> findFileSystem(FPath* path);
    // A listing of a folder inside a mounted archive (released by the asker), or null.
    FFileIterator* newIterator(FPath* folder);
    // A new native folder path of the mounted archive's root (one reference), or null.
    FNPath* getRootPath(const ConstString& id);
    // Adds a new native folder path for every archive root (and nested "vfs" container) to the
    // list, which takes over or retains it.
    void collectRoots(CmContainer& list);
    bool isProtected(FPath* path);

    // A new plug-in file system (one reference) for a container file, made by the first
    // component of the category "VirtualFileSystem" whose container type matches the file's;
    // null when none matches or it fails.
    static FFileSystem* createVirtualFileSystem(FNPath* container);

    // The number of mounted archives.
    int32_t countEntries();
    // The mount count of the id, 0 when it is not mounted.
    int32_t getMountCount(const ConstString& id);

protected:
    ~FArchiveManager() override;

private:
    static constexpr uint32_t kBuckets = 10;

    // The entry of the id as given, in upper case, or in lower case; no reference added. The
    // lock is held.
    ArchiveEntry* findEntry(const ConstString& id) const;
    void insert(ArchiveEntry* entry);
    // Takes the entry out of the table; the table's reference passes to the caller.
    void take(ArchiveEntry* entry);

    mutable FLock lock_{"FLock"};
    std::vector<ArchiveEntry*> buckets_[kBuckets]; // each holds one reference
};

} // namespace vorn
