// UPlugFileSys: the read-only file system whose files are the resources of a component, through
// which a component's own skin description opens its bitmaps.
#pragma once

#include "gui/app/iplugcontroller.h"
#include "storage/ffilesystem.h"

namespace vorn {

// Every path exists; a path's full text names the resource. Streams are memory streams holding
// a copy of the resource's bytes. Without a provider no stream opens. GUI thread only.
class UPlugFileSys : public FFileSystem
{
public:
    VORN_DECLARE_TYPE(UPlugFileSys, FFileSystem)

    // Takes a reference on the provider (may be null).
    explicit UPlugFileSys(IPlugResources* resources);
    UPlugFileSys(const UPlugFileSys& other);
    CmObject* clone() const override { return new UPlugFileSys(*this); }

    // Read access only (mode bits 0x1 and 0x4): a new memory stream with the resource's bytes,
    // handed back to closeStream; null for another mode, a missing or empty resource.
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool exists(FPath*) override { return true; }
    // The resource's size; 0 without a provider or for a missing resource.
    int64_t getFileSize(FPath* path) override;
    int64_t getStreamSize(FStream* stream) override;

    IPlugResources* getResources() const { return resources_; }

protected:
    ~UPlugFileSys() override = default;

private:
    // The resource's size, or -1 when the provider does not give it.
    int32_t resourceSize(FPath* path, String& name);

    IPtr<IPlugResources> resources_;
};

} // namespace vorn
