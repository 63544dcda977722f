// The URL stream's class record.
#include "storage/furlstream.h"

#include "base/classfactory.h"

#include <new>

namespace vorn {

namespace {

FUnknown* createUrlStream() { return static_cast<CmObject*>(new (std::nothrow) FUrlStream); }

} // namespace

MetaClass FUrlStream::metaClass("FUrlStream", &createUrlStream, nullptr, &NStream::metaClass);

} // namespace vorn
