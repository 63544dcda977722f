// The removable file system and the plug-in file system that forwards to a component.
#include "storage/fremovablefilesystem.h"

#include "base/ibstream.h"
#include "storage/istreamproxy.h"

#include <new>

namespace vorn {

namespace {

IPath* faceOf(FPath* path) { return path ? path->getIPath() : nullptr; }

} // namespace

const FUID& IFileSystemProvider::iid()
{
    static const FUID id = FUID::fromInts(0x296329B0, 0xCE4E4634, 0xB7CF71B3, 0x8C1E9FCF);
    return id;
}

FRemovableFileSystem::FRemovableFileSystem(const FRemovableFileSystem& other)
    : FFileSystem(other), openStreams_(other.countOpenStreams())
{
}

CmObject* FRemovableFileSystem::clone() const { return new FRemovableFileSystem(*this); }

FPluginFileSystem::FPluginFileSystem(IPluginFileSystem* fileSystem, FUnknown* provider, FStream* container,
                                     bool allowWrite)
    : fileSystem_(fileSystem), provider_(provider), container_(container)
{
    if (IPtr<IFileSystemProvider> asked = vorn::queryInterface<IFileSystemProvider>(provider)) {
        if (asked->hasCapability("CanRead") == kResultOk)
            capabilities_ |= kCanRead;
        if (asked->hasCapability("CanWrite") == kResultOk)
            capabilities_ |= kCanWrite;
        if (asked->hasCapability("CanIterate") == kResultOk)
            capabilities_ |= kCanIterate;
    }
    if (!allowWrite)
        capabilities_ &= ~kCanWrite;
}

FStream* FPluginFileSystem::wrap(IBStream* stream)
{
    if (!stream)
        return nullptr;
    streamOpened();
    FStream* proxy = new (std::nothrow) FPluginStreamProxy(stream, this);
    if (!proxy)
        streamClosed();
    stream->release();
    return proxy;
}

FStream* FPluginFileSystem::createStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!(capabilities_ & kCanWrite) || !fileSystem_)
        return nullptr;
    IBStream* stream = nullptr;
    if (fileSystem_->createStream(faceOf(path), mode & 0x0F, &stream) != kResultOk) {
        if (stream)
            stream->release();
        return nullptr;
    }
    return wrap(stream);
}

FStream* FPluginFileSystem::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!(capabilities_ & kCanRead) || !fileSystem_)
        return nullptr;
    IBStream* stream = nullptr;
    if (fileSystem_->openStream(faceOf(path), mode & 0x0F, &stream) != kResultOk) {
        if (stream)
            stream->release();
        return nullptr;
    }
    return wrap(stream);
}

bool FPluginFileSystem::closeStream(FStream* stream)
{
    if (stream)
        stream->release();
    return true;
}

bool FPluginFileSystem::deleteFile(FPath* path)
{
    return (capabilities_ & kCanWrite) && fileSystem_ && fileSystem_->deleteFile(faceOf(path)) == kResultOk;
}

bool FPluginFileSystem::exists(FPath* path)
{
    return (capabilities_ & kCanRead) && fileSystem_ && fileSystem_->exists(faceOf(path), nullptr) == kResultOk;
}

bool FPluginFileSystem::rename(FPath* path, const ConstString& newName)
{
    if (!(capabilities_ & kCanWrite) || !fileSystem_)
        return false;
    String name(newName);
    return fileSystem_->rename(faceOf(path), name.text16()) == kResultOk;
}

bool FPluginFileSystem::move(FPath* source, FPath* destination, bool updateSource)
{
    return (capabilities_ & kCanWrite) && fileSystem_
           && fileSystem_->move(faceOf(source), faceOf(destination), updateSource ? 1 : 0) == kResultOk;
}

IPtr<FPath> FPluginFileSystem::copy(FPath*, FPath*, FProgressHook*, int32_t*) { return {}; }

bool FPluginFileSystem::createFolder(FPath* path)
{
    return (capabilities_ & kCanWrite) && fileSystem_ && fileSystem_->createFolder(faceOf(path)) == kResultOk;
}

int64_t FPluginFileSystem::getFileSize(FPath* path)
{
    if (!(capabilities_ & kCanRead) || !fileSystem_)
        return -1;
    uint64_t size = 0;
    if (fileSystem_->getFileSize(faceOf(path), &size) != kResultOk)
        return 0;
    return size > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(size);
}

FFileIterator* FPluginFileSystem::newIterator(FPath* folder, int32_t option)
{
    if (!(capabilities_ & kCanIterate) || !fileSystem_)
        return nullptr;
    IPluginFileIterator* found = fileSystem_->newIterator(option, faceOf(folder));
    if (!found)
        return nullptr;
    FFileIterator* iterator = new (std::nothrow) FPluginFileIterator(folder, found);
    found->release();
    return iterator;
}

int32_t FPluginFileSystem::countFiles(FPath*, bool, bool, uint64_t*) { return int32_t(0xFFFFFFFFu); }

void FPluginFileSystem::shutDown()
{
    if (IPtr<IPluginBase> base = vorn::queryInterface<IPluginBase>(provider_))
        base->terminate();
}

FPluginFileIterator::FPluginFileIterator(FPath* folder, IPluginFileIterator* iterator)
    : FFileIterator(folder), iterator_(iterator)
{
}

FPath* FPluginFileIterator::next()
{
    if (!iterator_) {
        current_.reset();
        return nullptr;
    }
    IPtr<FPath> entry = IPtr<FPath>::adopt(new (std::nothrow) FPath);
    if (entry && iterator_->next(entry->getIPath()) == kResultOk) {
        current_ = entry;
        return current_;
    }
    current_.reset();
    return nullptr;
}

void FPluginFileIterator::reset()
{
    current_.reset();
    if (!iterator_)
        return;
    iterator_->reset();
    next();
}

} // namespace vorn
