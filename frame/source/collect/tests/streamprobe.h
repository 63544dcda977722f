// A test helper: the plainest object archive, for objects whose binary form is a few integers.
#pragma once

#include "base/fobject.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"

namespace vorn {

class PlainStreamContext : public CmStreamContext
{
public:
    using CmStreamContext::CmStreamContext;
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t&, int16_t&) override { return nullptr; }
};

// A new owning memory stream with count 1.
inline IPtr<FMemoryStream> newMemoryStream()
{
    return IPtr<FMemoryStream>::adopt(new FMemoryStream);
}

} // namespace vorn
