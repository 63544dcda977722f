// PPool: its class record and stored forms.
#include "media/ppool.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"

namespace vorn {

namespace {
FUnknown* createPool() { return new PPool; }
} // namespace

MetaClass PPool::metaClass("PPool", &createPool, nullptr, &CmObject::metaClass, 0);

bool PPool::writeBinary(CmStreamContext& archive) const { return archive.getResult() == 0; }

bool PPool::readBinary(CmStreamContext& archive) { return archive.getResult() == 0; }

} // namespace vorn
