// FNFileSystem, the one native file system of the process (files and folders on disk through
// POSIX calls), FNFileIterator, its folder listing, and FNFolderWalker, the tree walk.
#pragma once

#include "base/flock.h"
#include "storage/ffilesystem.h"
#include "storage/flistingorder.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace vorn {

class CmContainer;
class CmObject;
class FFileType;
class FUrl;
class FVolumeWatcher;
struct FolderIdentity;

// Syncs the folder that holds the entry at the native path, so that a name the entry was given
// lasts a power loss; false with errno. Any thread.
bool syncFolderOf(const char* path);

// Follows the links from the native path to the entry at their end, which need not exist (a
// save through a dangling link makes the file it names), one by one as the system follows them;
// false with errno ELOOP for a loop, EACCES for a link another user left in a sticky folder open
// to all (as /tmp), which the system does not follow. A save replaces that entry, not the link.
bool followLinksToEntry(std::string& path);

// Whether a save may not replace the file whose status is info for the user of the groups: a
// file made read-only (its owner's write bit off) refuses every user, root too; another user's
// file refuses whom neither its group's nor the others' write bit lets write it, as the system
// would refuse an open for writing. The second form asks the system for the process's
// effective user whether it may write the file at the path, which counts the file's access
// list and a read-only mount too, and falls back on the first with the effective user and
// groups where the system cannot answer. Any thread.
bool refusesSaving(const struct stat& info, uid_t user, const std::vector<gid_t>& groups);
bool refusesSaving(const char* path, const struct stat& info);

// Gives the new file open at the descriptor what the file at the native path that it is to
// replace (or that it is the moved copy of) has, whose status is old: its owner and group where
// the user may (an ordinary user keeps no other owner; the file then stays the writer's), its
// extended attributes (an access list among them) where the file system keeps them and the user
// may set them, and its mode. Failures leave the new file as it was made. Any thread.
void keepAttributesOf(int fd, const char* original, const struct stat& old);
// As above, of the file open at the descriptor original, which need have no name.
void keepAttributesOf(int fd, int original, const struct stat& old);

// Gives the entry at the native path "from" the native path "to" where no entry has that
// name; false with errno, an existing entry left as it was. Where the file system has no move
// that refuses to replace, a second link and the removal of the old name do it atomically; a
// folder or a file system without links is looked at first and then moved; across file
// systems a file is copied whole to a temporary file beside the new name, which then takes that
// name. The new name's folder is synced once the entry has it. Where the old name is still
// there then (a second link, a copy) it goes only after that sync, and a failed sync fails the
// move, the entry kept under its old name only; after a rename a failed sync leaves the move
// made.
bool moveWithoutReplacing(const char* from, const char* to);

// Takes FNPath objects and "file" URLs (as the native path of their decoded file part); move,
// copy and setCurrentFolder take FNPath objects only. openStream serves other URLs through their
// handlers. Archive paths ("vstkelvra:", "tessavane:", "trf:", "vfs:") are served by the file
// system the archive manager has mounted for them where an operation says so; the other
// operations refuse them. Native text is the path's portable text with "/"
// separators, converted to UTF-8; drive-letter and network paths have no native form here and
// fail like a path of 260 characters or more. Platform error codes are errno values. The
// operations are synchronous system calls, callable from any thread, each on its own paths and
// streams; only the list of open URL streams is shared, under a lock. Share modes are advisory
// on this platform and not enforced.
class FNFileSystem : public FFileSystem
{
public:
    VORN_DECLARE_TYPE(FNFileSystem, FFileSystem)

    // The single native file system, alive from first use to exit; its count does not change.
    static FNFileSystem& instance();

    uint32_t addRef() override;
    uint32_t release() override;
    // Also answers INativeFileSystem for both of its ids (NativeFileSystemInterface).
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // A second native file system (counted normally) with the same default path.
    CmObject* clone() const override;

    // Creates the missing folders, then a temporary file beside the target that replaces it
    // when the stream is closed without error (an existing target is kept until then). A
    // read-only target fails unless the mode has kStreamMakeWritable. A target that is a link
    // replaces the file at the links' end; a link that another user left in a sticky folder
    // open to all (as /tmp) is not followed, as the system does not follow it: EACCES. A FIFO,
    // a device or a socket at the name is not replaced: EPERM.
    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    // A URL of another scheme asked for reading only is opened by openUrlStream. A FIFO or a
    // socket, and a device with read access, is refused at once: EPERM. A plain file another
    // holds a lease on is opened once the lease is given up, as the system opens it.
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    // A stream of openUrlStream is closed by its URL's handler, which drops its own reference.
    // False when a replacing stream could not put its file in place or a handler's close failed.
    bool closeStream(FStream* stream) override;
    bool deleteFile(FPath* path) override;
    bool exists(FPath* path) override;
    // A plain new name stays in the folder; an absolute one moves the entry there. A relative
    // name with a folder part, ".", or "..", is refused. Never replaces an existing entry; the
    // entry's own name, however its folder is spelt, answers true without a move or a report.
    bool rename(FPath* path, const ConstString& newName) override;
    bool move(FPath* source, FPath* destination, bool updateSource) override;
    // Into a folder (keeping the name) or to a file path; folders are not copied.
    IPtr<FPath> copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    // Symbolic links inside are removed as links; what they point to is left alone.
    bool removeFolder(FPath* path, bool recursive) override;
    // The creation time is set only where the file system records one.
    bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    int64_t getStreamSize(FStream* stream) override;
    bool makeValidName(String& name, char16_t replacement, bool trim) override;
    int64_t getFileSize(FPath* path) override;
    // A new FNFileIterator (released by the asker); an FNPath folder is needed for entries. An
    // archive folder is listed by the archive manager (entries are full archive paths).
    FFileIterator* newIterator(FPath* folder, int32_t option) override;
    // Archive paths: the answer of the archive's file system; other paths are not protected.
    bool isProtected(FPath* path) override;
    // The volume's label with its first character kept and the others in lower case, else the
    // translated kind name of its drive; the archive root text for an archive path. Appended.
    bool getVolumeName(FPath* path, String& name) override;

    // Recreates under destination the folders found under source (no files); false when a
    // folder outside the source is met.
    virtual bool copyFolderStructure(FNPath* source, FNPath* destination);
    // Copies the files, and folders down to depth (-1: all), from source into destination; false
    // when a folder of the source could not be listed whole or a folder or a file could not be
    // made there (the rest is copied all the same). A destination inside the source is not
    // copied into itself. A link to a folder being copied is copied as a relative link to that
    // folder's copy; one to a folder above the source or the destination as a link to that same
    // folder (an absolute target kept, a relative one taken from the copy's folder); any other
    // link to a folder is copied as the folder.
    virtual bool copyFolderContents(FNPath* source, FNPath* destination, int32_t depth);
    // Removes the empty folder trees inside the folder; true when nothing else was inside.
    virtual bool removeEmptyFolders(FNPath* folder);
    virtual bool isFolderEmpty(FNPath* folder);
    // Moves the entry into the user's trash (NativeDrives::moveToRecycleBin) and reports it to
    // changed (2); false when it could not be moved.
    virtual bool moveToRecycleBin(FPath* path);
    // Renames the file so that its extension is the type's (true without a rename when it has it
    // already and exists); false when the rename fails (a file of the new name is there, say),
    // the path then naming the file as it was.
    virtual bool changeExtension(FNPath* path, const FFileType& type);
    // True when a folder exists there; the path's kind then becomes kFolder.
    virtual bool folderExists(FNPath* path);
    // Adds a copy of every entry of that exact name, at any depth below the folder, to results
    // (a container that takes over its items, or retains them); true when one was found.
    virtual bool findFiles(const ConstString& name, FNPath* folder, CmContainer& results);
    // Gives the path the spelling of its name found on disk (ignoring case); false without one.
    virtual bool fixNameCase(FNPath* path);
    // The file's size as text in units up to the largest (NativeDrives::formatSize); false for
    // an empty, unreadable or unusable path.
    virtual bool formatSize(FPath* path, String& text, int32_t largestUnit);
    // The drive queries of NativeDrives for the path objects this file system takes; an
    // unusable path gives false, kUnknownDrive, null or 0.
    virtual bool listDrives(CmContainer& container, uint32_t mask);
    virtual uint32_t getDriveKind(FPath* path);
    virtual const char16_t* getDriveKindName(uint32_t kind);
    // A new path (one reference for the caller), or null.
    virtual FNPath* getRoot(FPath* path);
    virtual bool getFreeSpace(FPath* path, int64_t& free, int64_t* total);
    // Sets or clears the read-only state (no owner write permission); true when it changed.
    virtual bool setWritable(FNPath* path, bool writable);
    // Opens the URL through its handler: the handler's stream (which the handler keeps owning)
    // after a successful open, else null. The URL is retained until the stream is given to
    // closeStream; a URL kept by value must outlive that. Opening the same URL again drops the
    // earlier stream, as its handler does.
    virtual FStream* openUrlStream(FUrl* url);
    // Archive paths are absolute.
    virtual bool isAbsolutePath(const FPath& path);
    // An archive text is a root when it is an archive root text.
    virtual bool isRootPath(const ConstString& text);
    // False for "vfs" paths of the extensions "aaf" and "mxf", which are read only through
    // their container's file system.
    virtual bool allowsDirectAccess(FPath* path);
    // True when the entry exists, is not read-only (nor on a read-only mount) and lies on a
    // drive of a known kind other than an optical one; false for archive paths.
    virtual bool canWrite(FPath* path);
    // A name beginning with "." is hidden; null, empty and unreadable paths count as hidden, an
    // archive path as its path object says.
    virtual bool isHidden(FPath* path);

    // Receivers of the volume messages "VolMount" and "VolUnmount" (kRootPath: the mount folder
    // as an FNPath folder), posted to their notify through FMessenger and delivered on the GUI
    // thread. The list holds a reference to each. The first listener starts the mount-table
    // watch, the last one removed stops it. Any thread; false for null, for an object already
    // listed (add) or not listed (remove).
    virtual bool addVolumeListener(CmObject* listener);
    virtual bool removeVolumeListener(CmObject* listener);
    // Posts a copy of the message to every listener; false for another id or a missing drive.
    virtual bool volumeMessage(const char* id, FNPath* drive);

    // Shortcuts are symbolic links named with ".lnk" appended: other programs follow them like
    // the target itself. Writes a link to the target's absolute native text under a free
    // variant of the name (an existing file is never replaced); true when it was written.
    virtual bool createShortcut(FPath* target, FPath* shortcut);
    // For a name ending in ".lnk" that is a symbolic link to an existing entry, the path is
    // re-parsed as the target; false (without touching the disk for other names) otherwise.
    virtual bool resolveShortcut(FNPath* path);
    // Starts the application with the path's native text as its one argument, or without an
    // application opens the path with the desktop's opener (xdg-open). True when the program
    // could be started; its end is not waited for. No argument can be read as an option: a
    // relative native text gets "./" before it, and a path that is not native is handed on as
    // its full text only when that starts with a scheme.
    virtual bool openWithApplication(FPath* application, FPath* path);
    // Opens a file or address with xdg-open; true when it could be started. An address (a text
    // starting with its scheme) and an absolute path go as they are, a relative path naming an
    // entry with "./" before it; any other text is refused (false), so that none reaches the
    // opener as one of its options.
    virtual bool openDocument(const ConstString& text);
    // Opens the folder of the entry (the folder itself for a folder) with xdg-open when the
    // entry exists, a relative one with "./" before it; answers false in every case.
    virtual bool showInExplorer(FPath* path);
    using FFileSystem::changed;
    // A hook told of changes: 1 written or created, 2 deleted, 4 renamed (with the old path).
    virtual void changed(int32_t kind, FPath* path, FPath* oldPath) {}
    // The 32-bit serial number of the path's volume, 0 when unknown.
    virtual uint32_t getVolumeSerial(FPath* path);

    // The "Global Default" path; owned by the file system.
    FNPath& getDefaultPath() const { return *defaultPath_; }

    // The framework's file error code of a platform error (errno): 0, -2001 read/write fault,
    // -2002 not found, -2003 invalid name, -2004 disk full, -2005 read-only, -2006 denied,
    // -2000 any other.
    static int32_t mapNativeError(int32_t platformError);
    // Replaces text by the translated "No error occurred." for 0, else by the system's message.
    static void describeNativeError(int32_t platformError, String& text);
    // Replaces text by the file system's translated text for the condition of the error
    // (errno): one per file error code, the catch-all text followed by the system's message.
    static void describeFileError(int32_t platformError, String& text);

    // The native text of a path (UTF-8, "/" separators) into a caller's buffer of
    // kNativeTextSize bytes; false (empty text) when the path has none.
    static constexpr int32_t kNativeTextSize = FNPath::kNativeBufferSize * 3 + 1;
    static bool getNativeText(const FNPath& path, char* buffer);
    // The text of a native path or name (UTF-8): a byte outside valid UTF-8 and "\\" are kept
    // in it as units that getNativeText writes back as those bytes, so the text names the entry.
    static void nativeToText(const char* native, String& text);
    // A path's stored text (folder or name) as UTF-8 bytes, where a byte of a native name outside
    // UTF-8 is its own byte, so that the stored text names the entry; empty when it cannot be
    // converted. storedBytesToText reads such bytes back, a byte outside UTF-8 kept as
    // nativeToText keeps it, "\\" a separator.
    static void textToStoredBytes(const ConstString& text, std::string& bytes);
    static void storedBytesToText(const char* bytes, int32_t length, String& text);
    // A path as the user reads it: the native text of an FNPath or a "file" URL ("/" separators,
    // a "\\" of a name as itself, "./" before a relative text that starts with one), where a byte
    // outside UTF-8 stays a unit that parseDisplayText writes back as that byte; the full text for
    // any other path and for one without a native form (archive, drive and network paths, other
    // URLs). Replaces text. Any thread.
    static void getDisplayText(const FPath& path, String& text);
    // A name of a path (no separators) as the user reads it, as getDisplayText shows it within a
    // path: a "\\" of the name as itself; a name that does not convert as it is. Replaces text.
    // Any thread.
    static void getDisplayName(const ConstString& name, String& text);
    // The path takes the text a user typed (FNPath::parse): a native text, each "\\" of it part
    // of a name; a text in the framework's own form (starting with "\\", or an archive or drive
    // text, none of which a native text is) as it is, so that stored and older texts still read.
    // A text that does not convert is taken as it is. Any thread.
    static void parseDisplayText(const ConstString& typed, FNPath& path);
    // Whether two native texts name one existing file, however they are spelt (links followed,
    // a hard link being the same file); false when either cannot be read.
    static bool isSameFile(const char* a, const char* b);
    // Whether two native texts name one place: the same name in the same folder, however the
    // folder is spelt; the entries need not exist, the folders must.
    static bool isSamePlace(const char* a, const char* b);

protected:
    FNFileSystem();
    FNFileSystem(const FNFileSystem& other);
    ~FNFileSystem() override;

private:
    // The native path a path object names: the FNPath itself, or a new one for a "file" URL (a
    // folder when its file part ends in "/"); null for other objects and archive paths.
    static IPtr<FNPath> usablePath(FPath* path);
    bool makeFolders(FNPath& path);
    FNPath* copyTarget(FNPath* source, FNPath* destination);
    // The work of copyFolderContents, leaving out the folders of the identities skipped: the
    // destination, then the folders being copied, those of the walk down to source. A link to
    // one of the walk is made a relative link to its copy; one to the destination or to one of
    // around (the folders above the source and the destination) is copied as a link.
    bool copyFolderContentsSkipping(FNPath* source, FNPath* destination, int32_t depth,
                                    std::vector<FolderIdentity>& skipped, const std::vector<FolderIdentity>& around);
    // The URL whose handler opened the stream (the reference held for it), taken out of the
    // open URL streams; null for other streams.
    FUrl* takeUrlStream(FStream* stream);

    IPtr<FNPath> defaultPath_;
    bool isInstance_ = false;
    mutable FLock volumeLock_;
    std::vector<IPtr<CmObject>> volumeListeners_;
    std::unique_ptr<FVolumeWatcher> volumeWatcher_;
    FLock urlStreamsLock_;
    std::vector<std::pair<FStream*, FUrl*>> urlStreams_; // streams of openUrlStream and their retained URLs
};

// Lists one native folder in the order the system gives, without "." and "..". One thread at
// a time.
class FNFileIterator : public FFileIterator
{
public:
    VORN_DECLARE_TYPE(FNFileIterator, FFileIterator)

    // With noFileTypes the entries get no file type. A folder that is not an FNPath, or has no
    // native text, lists nothing.
    FNFileIterator(FPath* folder, int32_t option, bool noFileTypes);

    FPath* current() override;
    FPath* next() override;
    void reset() override;
    // A new iterator over the same folder, at its first entry.
    CmObject* clone() const override;

    // Whether the entry at the position is a symbolic link (false at the end).
    bool isLinkEntry() const { return !atEnd_ && entryIsLink_; }
    // Whether the folder was read without a failure so far: false when it could not be opened
    // (no right to list it, gone, no native text) or a read of its entries failed, so that the
    // entries listed are not all it holds.
    bool isListingWhole() const override { return listingWhole_; }

protected:
    ~FNFileIterator() override;

private:
    void advance();
    void close();

    IPtr<FNPath> entry_;
    uint8_t option_;
    bool noFileTypes_;
    IPtr<FNPath> nativeFolder_;
    DIR* listing_ = nullptr;
    std::string pattern_; // an fnmatch pattern for the names (no escapes), empty for all
    std::string entryName_;
    bool entryIsFolder_ = false;
    bool entryIsLink_ = false;
    int64_t entrySize_ = 0;
    bool atEnd_ = true;
    bool listingWhole_ = false;
};

// Walks folder trees: every folder is listed completely, by name, then the most recently found
// subfolder. Folders reached through symbolic links are answered but not entered. One thread.
class FNFolderWalker
{
public:
    // One root; null walks the whole tree from the root "\".
    explicit FNFolderWalker(FNPath* root);
    // The container's FNPath folders as roots; an empty container walks from "\". A root that
    // lies inside another is walked as part of that one only.
    explicit FNFolderWalker(const CmContainer& roots);
    // The drives of those kinds (DriveKind bits, FNFileSystem::listDrives) as roots, nested mount
    // points as part of the drive around them; no drive of the kinds: nothing to walk.
    explicit FNFolderWalker(uint32_t driveKinds);
    FNFolderWalker(const FNFolderWalker&) = delete;
    FNFolderWalker& operator=(const FNFolderWalker&) = delete;

    // The next entry (valid until the next call), or null at the end.
    FNPath* next();
    // Back to the roots; the current listing is dropped.
    void restart();

private:
    // Copies the container's FNPath folders into the roots, leaving out those inside another.
    void addRoots(const CmContainer& folders);

    std::vector<IPtr<FNPath>> roots_;
    std::vector<IPtr<FNPath>> pending_; // the front is the back of the vector
    std::vector<ListedEntry> listing_;  // the entries of listed_, by name
    size_t nextEntry_ = 0;
    IPtr<FNPath> listed_;
};

// A path (UTF-8) as a volume that ignores case or normalises names sees it: composed and in
// lower case, so that two paths such a volume takes for one file compare equal.
std::u16string foldedPath(const std::string& path);

} // namespace vorn
