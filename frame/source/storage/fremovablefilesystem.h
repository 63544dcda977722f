// FRemovableFileSystem, the file system of a mounted container file, FPluginFileSystem, which
// forwards to the component of the category "VirtualFileSystem" that opened the container, its
// listing FPluginFileIterator, and the component interfaces IFileSystemProvider,
// IPluginFileSystem and IPluginFileIterator.
#pragma once

#include "base/ipluginbase.h"
#include "collect/ffiletype.h"
#include "storage/ffilesystem.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class IBStream;
class IPath;

// A folder listing of a component. Results: 0 success, anything else failure.
class IPluginFileIterator : public FUnknown
{
public:
    // 0 when the next entry was written into the path; anything else at the end.
    virtual tresult next(IPath* entry) = 0;
    // Back to the first entry.
    virtual tresult reset() = 0;
};

// The file system a component opened on a container stream; obtained only from
// IFileSystemProvider::openFileSystem. Results: 0 success, anything else failure. Streams and
// iterators come with one reference for the caller.
class IPluginFileSystem : public FUnknown
{
public:
    virtual tresult openStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    // The host always passes null as the second argument.
    virtual tresult exists(IPath* path, FUnknown* reserved) = 0;
    virtual tresult getFileSize(IPath* path, uint64_t* size) = 0;
    virtual IPluginFileIterator* newIterator(int32_t option, IPath* folder) = 0;
    virtual tresult createStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    virtual tresult deleteFile(IPath* path) = 0;
    virtual tresult rename(IPath* path, const char16_t* newName) = 0;
    virtual tresult move(IPath* source, IPath* destination, int32_t updateSource) = 0;
    virtual tresult createFolder(IPath* path) = 0;
};

// The component that understands one kind of container file, between initialize and terminate.
class IFileSystemProvider : public IPluginBase
{
public:
    // {296329B0-CE4E-4634-B7CF-71B38C1E9FCF}
    static const FUID& iid();

    // The type of container file the component opens.
    virtual tresult getContainerType(FileTypeRecord* type) = 0;
    // 0 when the component has the capability "CanRead", "CanWrite" or "CanIterate".
    virtual tresult hasCapability(const char* key) = 0;
    // The component's file system over the container stream (one reference for the caller), or
    // null.
    virtual IPluginFileSystem* openFileSystem(IBStream* container) = 0;
};

// Counts the streams it handed out that are not yet destroyed (any thread may change the count);
// its file-system operations are those of the base class.
class FRemovableFileSystem : public FFileSystem
{
public:
    VORN_DECLARE_TYPE(FRemovableFileSystem, FFileSystem)

    FRemovableFileSystem() = default;

    // A new FRemovableFileSystem with the same open-stream count.
    CmObject* clone() const override;

    // Tells the code behind the file system that it is no longer needed; nothing here.
    virtual void shutDown() {}

    int32_t countOpenStreams() const { return openStreams_.load(std::memory_order_acquire); }
    // Called by the streams of this file system as they come and go; any thread.
    void streamOpened() { openStreams_.fetch_add(1, std::memory_order_acq_rel); }
    void streamClosed() { openStreams_.fetch_sub(1, std::memory_order_acq_rel); }

protected:
    FRemovableFileSystem(const FRemovableFileSystem& other);
    ~FRemovableFileSystem() override = default;

private:
    std::atomic<int32_t> openStreams_{0};
};

// Forwards to the component's file system within the capabilities it declares; an operation
// whose capability is missing fails without asking the component. Streams are FPluginStreamProxy
// objects that keep this file system alive. One thread at a time, except the stream count.
class FPluginFileSystem : public FRemovableFileSystem
{
public:
    enum Capability : int32_t
    {
        kCanRead = 1,
        kCanWrite = 2,
        kCanIterate = 4,
    };

    // Takes one reference to each object; the capabilities are asked of the provider, and
    // writing is withheld unless allowWrite.
    FPluginFileSystem(IPluginFileSystem* fileSystem, FUnknown* provider, FStream* container, bool allowWrite);

    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    // Releases the stream; true.
    bool closeStream(FStream* stream) override;
    bool deleteFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const ConstString& newName) override;
    bool move(FPath* source, FPath* destination, bool updateSource) override;
    IPtr<FPath> copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override { return false; }
    bool getVolumeName(FPath* path, String& name) override { return false; }
    bool removeFolder(FPath* path, bool recursive) override { return false; }
    bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override { return false; }
    int64_t getStreamSize(FStream* stream) override { return -1; }
    // -1 without the read capability; 0 when the component fails.
    int64_t getFileSize(FPath* path) override;
    bool isProtected(FPath* path) override { return true; }
    bool makeValidName(String& name, char16_t replacement, bool trim) override { return false; }
    // A new FPluginFileIterator (released by the asker), or null.
    FFileIterator* newIterator(FPath* folder, int32_t option) override;
    int32_t countFiles(FPath* folder, bool countFolders, bool recursive, uint64_t* totalSize) override;
    // Calls the provider's terminate.
    void shutDown() override;

    int32_t getCapabilities() const { return capabilities_; }

protected:
    ~FPluginFileSystem() override = default;

private:
    // The component stream wrapped and counted, its own reference given up; null for null.
    FStream* wrap(IBStream* stream);

    IPtr<IPluginFileSystem> fileSystem_;
    IPtr<FUnknown> provider_;
    IPtr<FStream> container_;
    int32_t capabilities_ = 0;
};

// Lists a folder of a component; the entries belong to the iterator. It keeps the class name
// "FFileIterator".
class FPluginFileIterator : public FFileIterator
{
public:
    // Takes its own reference to the component iterator.
    FPluginFileIterator(FPath* folder, IPluginFileIterator* iterator);

    FPath* current() override { return current_; }
    FPath* next() override;
    // Back to the first entry, which becomes the current one.
    void reset() override;

protected:
    ~FPluginFileIterator() override = default;

private:
    IPtr<IPluginFileIterator> iterator_;
    IPtr<FPath> current_;
};

} // namespace vorn
