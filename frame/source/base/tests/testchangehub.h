// ScopedChangeHub: the process-wide change hub installed for one test, whatever tests ran before.
#pragma once

#include "base/fobject.h"
#include "base/updatehandler.h"

namespace vorn::test {

// The root queues changed nodes only where a change hub delivers them; without one it applies
// each change at once. Installs the process-wide hub when none is installed and puts back what
// was there when the test ends. A hub first made here installed itself, as it does for whoever
// first asks for it, so it stays installed: later tests find what UpdateHandler::instance()
// alone gives them. Declare it before the objects whose changes it carries, so that they are
// gone before it is.
class ScopedChangeHub
{
public:
    ScopedChangeHub() : previous_(FObject::getUpdateHandler())
    {
        if (previous_)
            return;
        const bool made = !UpdateHandler::instance(false);
        UpdateHandler* hub = UpdateHandler::instance();
        FObject::setUpdateHandler(hub);
        if (made)
            previous_ = hub;
    }
    ~ScopedChangeHub() { FObject::setUpdateHandler(previous_); }
    ScopedChangeHub(const ScopedChangeHub&) = delete;
    ScopedChangeHub& operator=(const ScopedChangeHub&) = delete;

private:
    IUpdateHandler* previous_;
};

} // namespace vorn::test
