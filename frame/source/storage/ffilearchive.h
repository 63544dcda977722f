// FFileArchive, an archive file presented as a file system, with its entry tree
// (FFileArchiveNode), its listing (FFileArchiveIterator), its entry streams
// (FFileArchiveSubStream) and the per-file progress hook UFileArchiveLocalHook.
#pragma once

#include "base/fstring.h"
#include "collect/cmilinkedlist.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"
#include "storage/fprogresshook.h"
#include "storage/fstreamproxy.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FFileArchive;

// One entry of an archive: a file or a folder that owns its children (in insertion order).
// The format's entry class supplies name, folder test, offset and sizes. One thread at a time.
class FFileArchiveNode : public CmILink
{
public:
    VORN_DECLARE_CMCLASS(FFileArchiveNode, CmILink)

    // Node flags.
    static constexpr int32_t kDeleted = 0x1;
    static constexpr int32_t kCached = 0x2;            // content in the cache folder or an attached file
    static constexpr int32_t kStoreUncompressed = 0x4; // written without compression

    virtual bool isFolder() const = 0;
    virtual void getNameText(String& name) const = 0;
    virtual void getName(String& name) const = 0;
    // Appends to the (empty) name of a new entry.
    virtual void setName(const ConstString& name) = 0;
    virtual int64_t getOffset() const = 0;
    virtual int64_t getStoredSize() const = 0;
    virtual int64_t getSize() const = 0;

    // Names equal ignoring case, and both folders or both files.
    bool isEqual(const CmObject* other) const override;
    // Folders before files, then names ignoring case; another class as CmObject.
    int32_t compare(const CmObject* other) const override;

    // The archive-internal path of the node ("\" separators from the root down).
    void getPath(FPath& path) const;
    // Takes over the caller's reference to the child.
    void addChild(FFileArchiveNode* child);
    // Unlinks and releases the child; false when it is not a child of this node.
    bool removeChild(FFileArchiveNode* child);
    // The child folder of the name: the one written exactly so, else the first of the name
    // ignoring case, live ones before deleted ones; null when none.
    FFileArchiveNode* findChildFolder(const ConstString& name) const;
    // As findChildFolder, folder or file.
    FFileArchiveNode* findChild(const ConstString& name) const;
    // As FFileSystem::countFiles over the tree; deleted entries are not counted.
    int32_t countFiles(bool countFolders, bool recursive, uint64_t* totalSize) const;

    FFileArchiveNode* getParent() const { return parent_; }
    // The first child and the next sibling in the parent's order; null at the end.
    FFileArchiveNode* getFirstChild() const { return static_cast<FFileArchiveNode*>(children_.at(0)); }
    FFileArchiveNode* getNextSibling() const { return static_cast<FFileArchiveNode*>(getNext()); }
    const CmILinkedList& getChildren() const { return children_; }
    int32_t getNodeFlags() const { return nodeFlags_; }
    void setNodeFlags(int32_t flags) { nodeFlags_ = flags; }
    bool isDeleted() const { return (nodeFlags_ & kDeleted) != 0; }
    bool isCached() const { return (nodeFlags_ & kCached) != 0; }
    FNPath* getAttachedFile() const { return attachedFile_; }
    void setAttachedFile(FNPath* file) { attachedFile_ = file; }

protected:
    FFileArchiveNode();
    // Children are cloned and re-parented to the copy; the attached file is shared.
    FFileArchiveNode(const FFileArchiveNode& other);
    ~FFileArchiveNode() override;

private:
    FFileArchiveNode* parent_ = nullptr;
    CmILinkedList children_;
    int32_t nodeFlags_ = 0;
    IPtr<FNPath> attachedFile_;
};

// Lists the children of one archive folder (deleted entries are left out). The path answered
// belongs to the iterator and is valid until the next call. The iterator keeps the archive alive.
class FFileArchiveIterator : public FFileIterator
{
public:
    VORN_DECLARE_TYPE(FFileArchiveIterator, FFileIterator)

    // A null node lists nothing.
    FFileArchiveIterator(FFileArchive* archive, FPath* folder, FFileArchiveNode* node);

    FPath* current() override;
    FPath* next() override;
    void reset() override;
    CmObject* clone() const override;

protected:
    ~FFileArchiveIterator() override;

private:
    void skipDeleted();

    IPtr<FFileArchive> archive_;
    IPtr<FFileArchiveNode> node_;
    FFileArchiveNode* position_ = nullptr;
    IPtr<FPath> entry_;
};

// A window onto the archive file for one entry. It keeps the stream it reads from alive:
// either a stream of its own on the archive file, closed through the native file system when
// the sub-stream is destroyed, or a reference to the archive's shared stream.
class FFileArchiveSubStream : public FStreamProxy
{
public:
    VORN_DECLARE_TYPE(FFileArchiveSubStream, FStreamProxy)

    // With ownStream the caller hands over its stream (count 1, from the native file system);
    // otherwise the sub-stream adds a reference to the shared stream.
    FFileArchiveSubStream(FStream* inner, int64_t start, int64_t length, bool ownStream);

    // A window over the same range on a shared reference to the same inner stream.
    CmObject* clone() const override;

    int64_t getLength() const { return length_; }

protected:
    ~FFileArchiveSubStream() override;

private:
    FStream* inner_;
    int64_t start_;
    int64_t length_;
    bool ownStream_;
};

// A progress hook for one file inside a larger operation: text, minimum and maximum are
// ignored; positions are offset by the outer position taken at construction. The outer hook
// is not owned and must outlive this one.
class UFileArchiveLocalHook : public FProgressHook
{
public:
    explicit UFileArchiveLocalHook(FProgressHook& outer) : outer_(outer), base_(outer.getValue()) {}

    bool isActive() const override { return outer_.isActive(); }
    bool isCanceled() const override { return outer_.isCanceled(); }
    void begin() override { outer_.begin(); }
    void end() override { outer_.end(); }
    void setCancelFlag(bool* flag) override { outer_.setCancelFlag(flag); }
    bool* getCancelFlag() const override { return outer_.getCancelFlag(); }
    void setValue(int32_t value) override { outer_.setValue(base_ + value); }
    int32_t getValue() const override { return outer_.getValue() - base_; }
    void advance(int32_t delta) override { outer_.advance(delta); }
    void setIndeterminate(bool state) override { outer_.setIndeterminate(state); }
    bool isIndeterminate() const override { return outer_.isIndeterminate(); }
    int32_t getScale() const override { return outer_.getScale(); }

private:
    FProgressHook& outer_;
    int32_t base_;
};

// The contents of one archive file as a file system. Paths are archive-internal FPath objects
// ("\" separators, relative to the root). Changes never touch the archive file: written entries
// live in a cache folder on disk, deleted ones are only marked. This class reads no format;
// FResourceArchive does. One thread at a time.
class FFileArchive : public FFileSystem
{
public:
    VORN_DECLARE_CMCLASS(FFileArchive, FFileSystem)

    static constexpr int32_t kPersistentCache = 0x1;
    static constexpr int32_t kOwnSubStreams = 0x2;
    static constexpr int32_t kBufferedReading = 0x4;
    // Folders nest at most this deep below the root: the tree is walked recursively, so deeper
    // entries are neither made nor read.
    static constexpr int32_t kMaxFolderDepth = 128;
    // An entry's name holds at most this many characters, as many as a directory record keeps,
    // and at most NAME_MAX bytes in UTF-8, as a native name does (written entries wait in cache
    // files of their names): longer ones are refused when an entry would be made or renamed, so
    // that no save fails on them.
    static constexpr int32_t kMaxNameLength = 255;

    // Over an archive file (copied); flags kBufferedReading.
    explicit FFileArchive(FPath* archivePath);
    // Over an open stream (one reference taken); no path, flags 0.
    explicit FFileArchive(FStream* stream);

    // Archives are not copied: null.
    CmObject* clone() const override { return nullptr; }

    // A new entry's name longer than an entry's name may be (kMaxNameLength), or a folder's on
    // the path too long for the native name of its cache folder, gives null and the error
    // ENAMETOOLONG. The entry takes the content written only when closeStream puts its file in
    // place: until then, and after a failed close or create, it stays as it was (an entry the
    // stream made is deleted again).
    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    // With kStreamWrite an entry not yet in the cache is first copied into it; when the copy
    // fails or its length is not the entry's recorded size, the entry opens as openEntry gives it
    // uncached, taking no writes.
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    // False when a stream of createStream could not put its file in place.
    bool closeStream(FStream* stream) override;
    // Marks the entry deleted and removes its cache file, or a folder's place in the cache with
    // everything below it; an attached file is deleted too.
    bool deleteFile(FPath* path) override;
    bool exists(FPath* path) override;
    // The name must be a plain name ("\", "/", "." and ".." refused) of at most kMaxNameLength
    // characters.
    bool rename(FPath* path, const ConstString& newName) override;
    bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;
    FFileIterator* newIterator(FPath* folder, int32_t option) override;

    // Builds the archive from a native folder in formats that can; false here.
    virtual bool createFromFolder(FPath* folder, int32_t flags, FProgressHook* progress, const FUID* engineId);
    // Closes first when open, then opens the archive file for reading; true when a stream is open.
    virtual bool open();
    // Writes the live entries into a new archive in formats that can; false here.
    virtual bool rewrite(int32_t flags, FPath* target, FProgressHook* progress);
    // Closes the archive file (a stream given at construction is kept) and drops the entry tree.
    virtual bool close();
    virtual bool isOpen() const { return stream_ != nullptr; }
    // Attaches the files of the folder beside the archive named like its base name to the
    // entries of the same relative paths; with createMissing, missing entries are made.
    virtual bool scanOverrideFolder(bool createMissing);
    // Copies one file entry into the native destination folder under its name; false, writing
    // nothing, where that file is the archive file itself.
    virtual bool extractFile(FPath* entry, FNPath* destinationFolder, FProgressHook* progress);
    // Copies the folder's tree into the native destination folder; a failure leaves what was
    // already extracted.
    virtual bool extractFolder(FPath* folder, FNPath* destinationFolder, FProgressHook* progress);
    // The entry (made when missing) reads from the native file from now on.
    virtual bool attachFile(FPath* entry, FNPath* file);
    // A new entry of the format (count 1, the caller's); null here.
    virtual FFileArchiveNode* createNode(bool folder) { return nullptr; }
    // A stream over the stored bytes of the entry (count 1, closed by closeStream), or null.
    virtual FStream* openSubStream(FFileArchiveNode* node);
    // The entry's content as openStream gives it for the entry's path, from its cache or attached
    // file, else its stored bytes (an empty stream for an empty entry), without looking the entry
    // up (count 1, closed by closeStream); null for folders, deleted entries and a closed
    // archive. A stream to write is had through openStream, which first copies the content into
    // the cache; an empty entry not in the cache opened with kStreamWrite gives null.
    virtual FStream* openEntry(FFileArchiveNode* node, int32_t mode, int32_t* error);

    // The entry of the path, or null (not a new reference). The entry found may be deleted;
    // nothing below a deleted folder is found.
    FFileArchiveNode* findNode(const FPath* path) const;
    // Makes the entry of a file path, or the last folder of a folder path, with the missing
    // folders; the live folders held are used whatever their names. Null when a name to be made
    // is not a plain name or is too long (kMaxNameLength) or the folders nest deeper than
    // kMaxFolderDepth (then nothing is made), or when the format makes no nodes.
    FFileArchiveNode* createNodePath(const FPath* path);
    // The cache folder, placed on first use; null when the temporary folder cannot be used, or
    // when its "~Cache" is another user's (sticky or not: the sticky bit does not bind the
    // folder's owner) other than a sticky one of the system's, or a persistent cache's folder
    // there another user's: that user could swap the folder for one with links to files of ours.
    FNPath* getCacheFolder();
    void setCacheFolder(FNPath* folder) { cacheFolder_ = folder; }
    bool extractAll(FNPath* destinationFolder, FProgressHook* progress);
    // The attached file, else the node's place in the cache folder (count 1, the caller's); null
    // when the text would be too long for a native path.
    IPtr<FNPath> getCacheFile(FFileArchiveNode* node);
    // The tree as text, one line per entry, for diagnosis.
    void dump(String& out) const;

    FPath* getArchivePath() const { return archivePath_; }
    FFileArchiveNode* getRoot() const { return root_; }
    int32_t getArchiveFlags() const { return flags_; }
    void setArchiveFlags(int32_t flags) { flags_ = flags; }

protected:
    ~FFileArchive() override;

    // The archive stream (buffered when so flagged); null while closed.
    FStream* getStream() const { return stream_; }
    void setRoot(FFileArchiveNode* root) { root_ = IPtr<FFileArchiveNode>::adopt(root); }

private:
    // The place of an entry with these path names in the cache folder; null for a name that is
    // not plain or a text too long for a native path.
    IPtr<FNPath> cacheFileFor(const std::vector<String>& parts, uint16_t kind);
    bool extractTree(FFileArchiveNode* node, FNPath* target, FProgressHook* progress, bool* cancelled);
    // Removes what stands at an uncached entry's place in the cache (a folder's place with the
    // cache files below it): a rewrite takes written entries back from the archive file and
    // leaves their cache files, which are not their content.
    void dropStaleCache(FFileArchiveNode* node);
    void dumpNode(const FFileArchiveNode* node, int32_t depth, String& out) const;

    // A stream of createStream not closed yet, its entry and the entry's flags before it.
    struct PendingWrite
    {
        FStream* stream;
        IPtr<FFileArchiveNode> node;
        int32_t flagsBefore;
        bool madeNode;
    };
    // Puts the entry's cached and deleted flags back as they were before the write; an entry the
    // write made is deleted.
    static void restoreEntry(const PendingWrite& write);

    IPtr<FPath> archivePath_;
    std::vector<PendingWrite> pendingWrites_;
    FStream* fileStream_ = nullptr; // the native stream on the archive file, closed by close
    IPtr<FStream> stream_;
    IPtr<FFileArchiveNode> root_;
    IPtr<FNPath> cacheFolder_;
    int32_t flags_ = 0;
};

} // namespace vorn
