// The process-wide application pointer, the mode and the titles.
#include "gui/app/uapplication.h"

#include "base/fstring.h"
#include "gui/applicationfolders.h"

namespace vorn {

namespace {

UApplication* gApplication = nullptr;

} // namespace

UApplication* UApplication::getApplication() { return gApplication; }

UApplication::UApplication(int32_t mode) : mode_(mode) { gApplication = this; }

void UApplication::getApplicationName(String& out) const { out = vorn::getApplicationName(); }

void UApplication::getFullTitle(String& out) const { getApplicationName(out); }

UApplication::~UApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
}

} // namespace vorn
