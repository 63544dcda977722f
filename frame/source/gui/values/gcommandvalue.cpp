// The command value.
#include "gui/values/gcommandvalue.h"

#include "base/classfactory.h"
#include "gui/menus/gcommand.h"

namespace vorn {

namespace {

// Ties a value to a menu command by making the command the value's controller. The name
// constructor looks the command up and delegates to the pointer one, so a missing manager or an
// unknown name both end as a value without controller.
FUnknown* createGCommandValue() { return static_cast<CmObject*>(new GCommandValue); }

GCommand* findCommand(const char* category, const char* name)
{
    GCommandManager* manager = GCommandManager::instance();
    return manager ? manager->findCommand(category, name) : nullptr;
}

} // namespace

MetaClass GCommandValue::metaClass("GCommandValue", &createGCommandValue, nullptr, &UValue::metaClass);

GCommandValue::GCommandValue(GCommand* command)
{
    if (command)
        setController(command, 0, false);
}

GCommandValue::GCommandValue(const char* category, const char* name) : GCommandValue(findCommand(category, name)) {}

GCommand* GCommandValue::getCommand() const
{
    CmObject* controller = getControllerObject();
    // The value can be given another controller later, so the type is tested before the downcast.
    return controller && controller->isTypeOf("GCommand", true) ? static_cast<GCommand*>(controller) : nullptr;
}

} // namespace vorn
