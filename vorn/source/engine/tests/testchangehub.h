// ScopedChangeHub: the process-wide change hub installed for one test, whatever tests ran before.
#pragma once

#include "base/fobject.h"
#include "base/updatehandler.h"

namespace vorn::test {

// The root queues changed nodes only where a change hub delivers them; without one it applies
// each change at once. Installs the hub when none is installed and puts back what was there
// when the test ends. Declare it before the objects whose changes it carries, so that they are
// gone before it is.
class ScopedChangeHub
{
public:
    ScopedChangeHub() : previous_(FObject::getUpdateHandler())
    {
        if (!previous_)
            FObject::setUpdateHandler(UpdateHandler::instance());
    }
    ~ScopedChangeHub() { FObject::setUpdateHandler(previous_); }
    ScopedChangeHub(const ScopedChangeHub&) = delete;
    ScopedChangeHub& operator=(const ScopedChangeHub&) = delete;

private:
    IUpdateHandler* previous_;
};

} // namespace vorn::test
