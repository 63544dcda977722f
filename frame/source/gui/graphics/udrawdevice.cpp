// UDrawDevice: the class record of the abstract drawing interface and the keep-pie-pen switch.
#include "gui/graphics/udrawdevice.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

bool gKeepPiePen = false;

} // namespace

MetaClass UDrawDevice::metaClass("UDrawDevice", nullptr, nullptr, &CmObject::metaClass);

void UDrawDevice::setKeepPiePen(bool keep)
{
    gKeepPiePen = keep;
}

bool UDrawDevice::getKeepPiePen()
{
    return gKeepPiePen;
}

} // namespace vorn
