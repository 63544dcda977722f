// UPlugFileSys: resources of a component read into memory streams.
#include "gui/app/uplugfilesys.h"

#include "collect/fmemorystream.h"

#include <new>

namespace vorn {

UPlugFileSys::UPlugFileSys(IPlugResources* resources) : resources_(resources) {}

UPlugFileSys::UPlugFileSys(const UPlugFileSys& other) : FFileSystem(other), resources_(other.resources_) {}

int32_t UPlugFileSys::resourceSize(FPath* path, String& name)
{
    if (!resources_ || !path)
        return -1;
    path->getFullPath(name);
    int32_t size = 0;
    if (resources_->getResource(name.text8(), nullptr, &size) != kResultOk)
        return -1;
    return size;
}

FStream* UPlugFileSys::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if ((mode & ~(kStreamRead | kStreamShareRead)) != 0)
        return nullptr;
    String name;
    int32_t size = resourceSize(path, name);
    if (size <= 0)
        return nullptr;
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new (std::nothrow) FMemoryStream);
    if (!stream || !stream->setSize(size))
        return nullptr;
    // The provider copies at most the size it was asked for; a smaller answer shortens the stream.
    int32_t filled = size;
    if (resources_->getResource(name.text8(), stream->getData(), &filled) != kResultOk)
        return nullptr;
    if (filled >= 0 && filled < size)
        stream->setSize(filled);
    stream->rewind();
    return stream.detach();
}

bool UPlugFileSys::closeStream(FStream* stream)
{
    if (!stream || !stream->isTypeOf("FMemoryStream"))
        return false;
    stream->release();
    return true;
}

int64_t UPlugFileSys::getFileSize(FPath* path)
{
    String name;
    const int32_t size = resourceSize(path, name);
    return size > 0 ? size : 0;
}

int64_t UPlugFileSys::getStreamSize(FStream* stream)
{
    if (!stream || !stream->isTypeOf("FMemoryStream"))
        return 0;
    return static_cast<FMemoryStream*>(stream)->getSize();
}

} // namespace vorn
