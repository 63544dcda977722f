// UDrawDevice: the class record of the abstract drawing interface.
#include "gui/os/win/udrawdevice.h"

#include "base/classfactory.h"

namespace vorn {

MetaClass UDrawDevice::metaClass("UDrawDevice", nullptr, nullptr, &CmObject::metaClass);

} // namespace vorn
