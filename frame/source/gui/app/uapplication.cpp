// The process-wide application pointer, the mode and the titles.
#include "gui/app/uapplication.h"

#include "base/fstring.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gaction.h"
#include "gui/menus/umenubar.h"
#include "storage/applicationfolders.h"

namespace vorn {

namespace {

UApplication* gApplication = nullptr;

} // namespace

UApplication* UApplication::getApplication() { return gApplication; }

UApplication::UApplication(int32_t mode) : mode_(mode) { gApplication = this; }

void UApplication::getApplicationName(String& out) const { out = vorn::getApplicationName(); }

void UApplication::getFullTitle(String& out) const { getApplicationName(out); }

int64_t UApplication::notify(FMessage* message)
{
    if (message && (message->isId("Interpret") || message->isId("CanInterpret"))) {
        CmObject* action = message->getObject("Action");
        if (action && action->isTypeOf("GAction")) {
            const FString& category = static_cast<GAction*>(action)->getCategory();
            const ConstString windows("Windows");
            UController* controller = UController::instance();
            UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
            if (bar && category.length() == windows.length() && category.compare(windows) == 0) {
                IPtr<UMenuBar> holder(bar);
                return bar->notify(message);
            }
        }
    }
    return CmObject::notify(message);
}

UApplication::~UApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
}

} // namespace vorn
