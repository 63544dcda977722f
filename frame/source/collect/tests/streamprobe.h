// A test helper: the plainest object archive, for objects whose binary form is a few integers.
#pragma once

#include "base/fobject.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"

#include <vector>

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

// The codes an archive reports to its listener, in order.
class ErrorLog : public IStreamErrorListener
{
public:
    void onStreamError(int32_t code, const char*) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

// A new owning memory stream with count 1.
inline IPtr<FMemoryStream> newMemoryStream()
{
    return IPtr<FMemoryStream>::adopt(new FMemoryStream);
}

} // namespace vorn
