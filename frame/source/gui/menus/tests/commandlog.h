// A command handler for tests: it notes every command performed through the command manager
// as "Category/Name" and answers that it handled it.
#pragma once

#include "collect/fmessage.h"
#include "gui/menus/gaction.h"

#include <string>
#include <vector>

namespace vorn::commandtest {

class CommandLog : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!message->isId("Interpret") || !action || !action->isTypeOf("GAction"))
            return 0;
        performed.push_back(std::string(action->getCategory().text8()) + "/" + action->getName().text8());
        return 1;
    }
    std::vector<std::string> performed;
};

} // namespace vorn::commandtest
