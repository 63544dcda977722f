// A storage listener of the model's tests: told before every save of a project.
#pragma once

#include "base/fobject.h"
#include "engine/iproject.h"

namespace vorn::test {

// Answers IProjectStorageNotification; counts the notices and passes each on to heard.
class StorageListener : public FObject, public IProjectStorageNotification
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IProjectStorageNotification>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    void aboutToStore(FUnknown* project) override
    {
        ++told;
        heard(project);
    }
    int32_t told = 0;

protected:
    ~StorageListener() override = default;
    virtual void heard(FUnknown* project) {}
};

} // namespace vorn::test
