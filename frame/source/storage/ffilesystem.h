// FFileSystem, the one interface of every file system (streams, files, folders, sizes, times,
// listings), FFileIterator, its folder listing protocol, and the stream mode bits.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "storage/fpath.h"

#include <cstdint>

namespace vorn {

class CmTime;
class FStream;
class FProgressHook;

// The open mode of createStream and openStream, a bit set.
enum StreamMode : int32_t
{
    kStreamRead = 0x01,
    kStreamWrite = 0x02,
    kStreamShareRead = 0x04,  // others may read the file while it is open
    kStreamShareWrite = 0x08, // others may write it
    kStreamMakeWritable = 0x10, // with write: on failure make the file writable and try once more
    kStreamWriteThrough = 0x20, // record the volume's sector size for sector-sized writes
    kStreamSequential = 0x40,   // a hint: the file is read from start to end
};

// Lists one folder. The path an iterator answers belongs to it and stays valid until the next
// call; copy it to keep it. The asker releases the iterator. One thread at a time.
class FFileIterator : public CmObject
{
public:
    VORN_DECLARE_TYPE(FFileIterator, CmObject)

    explicit FFileIterator(FPath* folder) : folder_(folder) {}

    // The entry at the position, null at the end.
    virtual FPath* current() { return nullptr; }
    // The entry at the position, then one step on; null at the end.
    virtual FPath* next() { return nullptr; }
    // Back to the first entry.
    virtual void reset() {}
    // Whether the entries listed are all the folder holds: false where it could not be read
    // whole. The base lists nothing and answers true.
    virtual bool isListingWhole() const { return true; }

    FPath* getFolder() const { return folder_; }

protected:
    ~FFileIterator() override = default;

    IPtr<FPath> folder_;
};

// The base answers every operation as "not offered": false, null or 0 (getFileTimes and
// makeValidName answer true), except copy and countFiles, which it implements over the other
// operations. A stream is bound to the file system that made it and is closed by its
// closeStream. Operations take any path object the implementation accepts; null paths fail.
class FFileSystem : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FFileSystem, CmObject)

    CmObject* clone() const override = 0;

    // A new stream (count 1, handed back to closeStream) on a file created empty, or null; the
    // platform error goes to *error when given.
    virtual FStream* createStream(FPath* path, int32_t mode, int32_t* error) { return nullptr; }
    // A new stream on an existing file, or null.
    virtual FStream* openStream(FPath* path, int32_t mode, int32_t* error) { return nullptr; }
    // Closes and releases a stream this file system opened.
    virtual bool closeStream(FStream* stream) { return false; }
    virtual bool deleteFile(FPath* path) { return false; }
    virtual bool exists(FPath* path) { return false; }
    // The entry gets the new name in its folder; the path object names it afterwards.
    virtual bool rename(FPath* path, const ConstString& newName) { return false; }
    // Refuses when the destination exists or the source does not.
    virtual bool move(FPath* source, FPath* destination, bool updateSource) { return false; }
    // Copies one file; the destination path (with a reference for the caller) or null. Fails
    // when the source is missing or the destination exists; a failed or cancelled copy leaves
    // no destination file.
    virtual IPtr<FPath> copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error);
    virtual bool createFolder(FPath* path) { return false; }
    virtual bool setCurrentFolder(FPath* path) { return false; }
    // Appends the name of the volume holding the path.
    virtual bool getVolumeName(FPath* path, String& name) { return false; }
    // With recursive, the contents go first; the first failure stops it.
    virtual bool removeFolder(FPath* path, bool recursive) { return false; }
    // Modification and creation time in local time; the base leaves them and answers true.
    virtual bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) { return true; }
    virtual int64_t getStreamSize(FStream* stream) { return 0; }
    // 0 when the size cannot be read.
    virtual int64_t getFileSize(FPath* path) { return 0; }
    // True for entries of protected content, which file lists leave out.
    virtual bool isProtected(FPath* path) { return false; }
    // Repairs a single name in place (replacement 0: "_"); true when it had to change.
    virtual bool makeValidName(String& name, char16_t replacement, bool trim) { return true; }
    // A new iterator over the folder (released by the asker), or null. The option is ignored.
    virtual FFileIterator* newIterator(FPath* folder, int32_t option) { return nullptr; }
    // The number of files, and with countFolders of folders; with a total, the file sizes are
    // added to it.
    virtual int32_t countFiles(FPath* folder, bool countFolders, bool recursive, uint64_t* totalSize);

    // Copies one file from one file system to another (the same algorithm as copy); with
    // overwrite an existing destination is replaced. The destination path or null.
    static IPtr<FPath> copyBetween(FFileSystem& sourceSystem, FPath* source, FFileSystem& destinationSystem,
                                   FPath* destination, FProgressHook* progress, bool overwrite, int32_t* error);
    // Copies every entry of the folder to the same path in the destination file system, inside
    // begin and end of the hook (which must be given); false at the first failure, true when all
    // went or the folder cannot be listed.
    static bool copyFolderFiles(FFileSystem& sourceSystem, FPath* folder, FFileSystem& destinationSystem,
                                FProgressHook& progress);

protected:
    FFileSystem() = default;
    FFileSystem(const FFileSystem& other) : CmObject(other) {}
    ~FFileSystem() override = default;
};

} // namespace vorn
