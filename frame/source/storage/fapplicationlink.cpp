// The process-wide link to the running application.
#include "storage/fapplicationlink.h"

namespace vorn {

namespace {

FApplicationLink* gLink = nullptr;

} // namespace

FApplicationLink* FApplicationLink::current() { return gLink; }

FApplicationLink::FApplicationLink() { gLink = this; }

FApplicationLink::~FApplicationLink()
{
    if (gLink == this)
        gLink = nullptr;
}

} // namespace vorn
