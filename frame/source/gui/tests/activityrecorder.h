// ActivityRecorder: a test observer of the event hook service that writes down what it hears.
#pragma once

#include "base/fstring.h"
#include "gui/ueventhookservice.h"

#include <string>
#include <vector>

namespace vorn::hooktest {

// Registers itself with the service for its lifetime (a stack object: its count is not kept).
// Each call is written as "kind:arguments".
class ActivityRecorder : public IActivityObserver
{
public:
    ActivityRecorder() { UEventHookService::instance(true)->addActivityObserver(this); }
    ~ActivityRecorder() override
    {
        if (UEventHookService* service = UEventHookService::instance(false))
            service->removeActivityObserver(this);
    }

    tresult queryInterface(const uint8_t*, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult commandExecuted(const char* category, const char* name, const char16_t* title) override
    {
        heard.push_back("command:" + std::string(category) + "/" + name + "/" + String(title).text8());
        return kResultOk;
    }
    tresult actionRecorded(const char* category, const char* name, const char16_t* title,
                           const char16_t* description) override
    {
        heard.push_back("action:" + std::string(category) + "/" + name + "/" + String(title).text8() + "/" +
                        String(description).text8());
        return kResultOk;
    }
    tresult parameterEdited(IValue* value) override
    {
        edited.push_back(value);
        heard.push_back("parameter");
        return kResultOk;
    }
    tresult triggerEvent(const char* name, intptr_t argument) override
    {
        heard.push_back("trigger:" + std::string(name) + "/" + std::to_string(argument));
        return kResultOk;
    }

    std::vector<std::string> heard;
    std::vector<IValue*> edited;
};

} // namespace vorn::hooktest
