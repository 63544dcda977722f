// A test helper: a compiled-in service whose answers to its start and stop the test chooses,
// and which counts its starts, stops and its end.
#pragma once

#include "base/ipluginbase.h"
#include "storage/fcomponentregistry.h"

namespace vorn {

struct ServiceScript
{
    tresult initializeAnswer = kResultOk;
    tresult terminateAnswer = kResultOk;
    int initialized = 0;
    int terminated = 0;
    int destroyed = 0;
    FUnknown* context = nullptr;
};

// A compiled-in service that answers and counts as its script says.
class ScriptedService : public FObject, public IPluginBase
{
public:
    explicit ScriptedService(ServiceScript& script) : script_(script) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IPluginBase>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    tresult initialize(FUnknown* context) override
    {
        ++script_.initialized;
        script_.context = context;
        return script_.initializeAnswer;
    }
    tresult terminate() override
    {
        ++script_.terminated;
        return script_.terminateAnswer;
    }

protected:
    ~ScriptedService() override { ++script_.destroyed; }

private:
    ServiceScript& script_;
};

// The service maker a registered class is given, its script as the user data.
inline FUnknown* makeService(void* user)
{
    return static_cast<FObject*>(new ScriptedService(*static_cast<ServiceScript*>(user)));
}

} // namespace vorn
