// FVFileSystem, one file system for the contents of a location (a folder on disk, or an archive
// file that a registered handler opens) with paths relative to it, FVfsHandler, the registered
// archive formats, and FVFileIterator, its listing.
#pragma once

#include "collect/ffiletype.h"
#include "storage/ffilesystem.h"

#include <cstdint>

namespace vorn {

class FNPath;

// Makes a file system (one reference for the caller) for a path of the handler's type, or null.
using VfsFactory = FFileSystem* (*)(FPath* path);

// One archive format: its file type (not owned; it lives until exit) and its factory.
class FVfsHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(FVfsHandler, CmObject)

    FVfsHandler(const FFileType* type, VfsFactory factory) : type_(type), factory_(factory) {}

    const FFileType* getFileType() const { return type_; }
    FFileSystem* create(FPath* path) const { return factory_ ? factory_(path) : nullptr; }

protected:
    ~FVfsHandler() override = default;

private:
    const FFileType* type_;
    VfsFactory factory_;
};

// Paths are relative to the location: "\Sounds\a.wav" is the file of that name below the folder,
// or the entry in the archive. Paths of a folder location never leave the folder: a component
// "." or ".." (or one holding "/") makes the operation fail. Without an inner file system every
// operation fails quietly. Used by one thread at a time.
class FVFileSystem : public FFileSystem
{
public:
    VORN_DECLARE_TYPE(FVFileSystem, FFileSystem)

    static constexpr int32_t kReadOnlyFlags = 0x1;
    static constexpr int32_t kWritableFlag = 0x2;

    // A native folder path is served by the native file system below it; any other path by the
    // file system the first handler of its type makes (a failing factory is not followed by
    // another handler).
    FVFileSystem(FPath* location, bool readOnly);
    // Takes over the caller's reference to the file system (the native one is never counted).
    FVFileSystem(FFileSystem* fileSystem, bool readOnly);

    // Shares the inner file system (with a reference of its own) and copies the rest.
    CmObject* clone() const override;

    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool deleteFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const ConstString& newName) override;
    bool move(FPath* source, FPath* destination, bool updateSource) override;
    // The caller's destination (one more reference) when the inner copy succeeded.
    IPtr<FPath> copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    bool getVolumeName(FPath* path, String& name) override;
    bool removeFolder(FPath* path, bool recursive) override;
    bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;
    bool makeValidName(String& name, char16_t replacement, bool trim) override;
    // A new FVFileIterator (released by the asker); null unless the folder exists.
    FFileIterator* newIterator(FPath* folder, int32_t option) override;

    virtual bool isValid() const { return inner_ != nullptr; }
    virtual void setWritable(bool writable);
    // The path for the inner file system (one reference for the caller), or null when the path
    // would leave the folder location.
    virtual IPtr<FPath> toInnerPath(FPath* path);
    // The virtual path of a path of the inner file system (one reference for the caller).
    virtual IPtr<FPath> toVirtualPath(FPath* path);

    bool isWritable() const { return (flags_ & kWritableFlag) != 0; }
    int32_t getFlags() const { return flags_; }
    FFileSystem* getInnerFileSystem() const { return inner_; }

    // Appends a handler for the type; start-up, before any virtual file system is made. The
    // handlers stay until exit.
    static void registerHandler(const FFileType* type, VfsFactory factory);

protected:
    FVFileSystem(const FVFileSystem& other);
    ~FVFileSystem() override;

private:
    IPtr<FPath> location_;
    FFileSystem* inner_ = nullptr;
    bool innerNotOwned_ = false;
    IPtr<FNPath> root_;
    int32_t flags_ = kReadOnlyFlags;
};

// Lists a folder of the inner file system and answers its entries as virtual paths, which
// belong to the iterator. One thread at a time.
class FVFileIterator : public FFileIterator
{
public:
    VORN_DECLARE_TYPE(FVFileIterator, FFileIterator)

    // The file system is not owned and must outlive the iterator.
    FVFileIterator(FVFileSystem* fileSystem, FPath* folder, int32_t option);

    FPath* current() override;
    FPath* next() override;
    void reset() override;
    // A new iterator over the same folder, at its first entry.
    CmObject* clone() const override;

protected:
    ~FVFileIterator() override = default;

private:
    FPath* map(FPath* inner);

    FVFileSystem* fileSystem_;
    int32_t option_;
    IPtr<FPath> innerFolder_;
    IPtr<FFileIterator> inner_;
    IPtr<FPath> entry_;
};

} // namespace vorn
