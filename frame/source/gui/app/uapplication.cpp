// The process-wide application pointer.
#include "gui/app/uapplication.h"

namespace vorn {

namespace {

UApplication* gApplication = nullptr;

} // namespace

UApplication* UApplication::getApplication() { return gApplication; }

UApplication::UApplication() { gApplication = this; }

UApplication::~UApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
}

} // namespace vorn
