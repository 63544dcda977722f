// UPluginMenuTarget: menu messages passed on to a foreign menu target.
#include "gui/menus/upluginmenutarget.h"

#include "collect/fmessage.h"
#include "gui/menus/umenu.h"

namespace vorn {

UPluginMenuTarget::UPluginMenuTarget(IMenuTarget* target) : target_(target)
{
    if (target_)
        target_->addRef();
}

UPluginMenuTarget::UPluginMenuTarget(const UPluginMenuTarget& other) : CmObject(other), target_(other.target_)
{
    if (target_)
        target_->addRef();
}

UPluginMenuTarget::~UPluginMenuTarget()
{
    if (target_)
        target_->release();
}

int64_t UPluginMenuTarget::notify(FMessage* message)
{
    if (!message)
        return 0;
    bool select = message->isId("MenuSelect");
    if (!select && !message->isId("MenuCanSelect"))
        return 0;
    if (!target_)
        return -1;
    CmObject* object = message->getObject("MenuItem");
    UMenuItem* item = object && object->isTypeOf("UMenuItem", true) ? static_cast<UMenuItem*>(object) : nullptr;
    // The target may take itself off the item while it runs or answers, which lets this wrapper
    // and its reference go.
    IPtr<IMenuTarget> target(target_);
    if (select) {
        if (item)
            target->execute(item->getItemInterface());
        return 1;
    }
    if (!item)
        return 0;
    tresult answer = target->canExecute(item->getItemInterface());
    if (answer == kResultOk)
        return 1;
    return answer == kNotImplemented ? 100 : 0;
}

} // namespace vorn
