// The class record of MLockValue.
#include "timeedit/mlockvalue.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
FUnknown* createLockValue() { return static_cast<CmObject*>(new MLockValue); }
} // namespace

MetaClass MLockValue::metaClass("MLockValue", &createLockValue, nullptr, &UIntValue::metaClass);

} // namespace vorn
