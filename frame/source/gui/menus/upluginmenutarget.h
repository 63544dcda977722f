// UPluginMenuTarget: the target of a menu item that runs a foreign IMenuTarget, adapting the
// "MenuSelect" and "MenuCanSelect" messages to it.
#pragma once

#include "base/fobject.h"
#include "gui/menus/imenu.h"

namespace vorn {

// GUI thread only. Holds one reference to the foreign target; a copy holds its own.
class UPluginMenuTarget : public CmObject
{
public:
    VORN_DECLARE_TYPE(UPluginMenuTarget, CmObject)

    // Null is allowed: the target then answers -1 to the menu messages.
    explicit UPluginMenuTarget(IMenuTarget* target);
    UPluginMenuTarget(const UPluginMenuTarget& other);
    UPluginMenuTarget& operator=(const UPluginMenuTarget&) = delete;

    CmObject* clone() const override { return new UPluginMenuTarget(*this); }
    // No reference added.
    IMenuTarget* getTarget() const { return target_; }

    // "MenuSelect": the item's interface to execute, 1. "MenuCanSelect": 1 selectable, 100 keep
    // the state, 0 not selectable. -1 without a target; other messages 0.
    int64_t notify(FMessage* message) override;

protected:
    ~UPluginMenuTarget() override;

private:
    IMenuTarget* target_ = nullptr;
};

} // namespace vorn
