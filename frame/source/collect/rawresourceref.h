// RawResourceRef, a reference to a raw-data resource of the program, and RawResource, the static
// record by which the program's compile units provide such resources.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FStream;

// A block of bytes built into the program under a name. Declared as a static object whose
// bytes live until exit; it adds itself to the program's resources when constructed.
struct RawResource
{
    RawResource(const char* name, const void* data, int32_t size);
    RawResource(const RawResource&) = delete;
    RawResource& operator=(const RawResource&) = delete;

    const char* name;
    const void* data;
    int32_t size;
    const RawResource* next;
};

// Finds the raw-data resource of a name (compared ignoring ASCII case) in a module, or in the
// program for a null module. Component modules carry no raw-data resources on this platform,
// so a resource of a module is always missing. Reference counted; any thread once the
// program's static initialisers have run.
class RawResourceRef : public FObject
{
public:
    VORN_DECLARE_TYPE(RawResourceRef, FObject)

    RawResourceRef(void* module, const ConstString& name);

    // 0 when there is no resource of that name.
    int32_t getSize() const { return resource_ ? resource_->size : 0; }
    // A new memory stream over the resource's bytes in place (count 1, the caller's); the
    // stream must not be written. Null when the resource is missing.
    FStream* openStream() const;

protected:
    ~RawResourceRef() override = default;

private:
    const RawResource* resource_ = nullptr;
};

} // namespace vorn
