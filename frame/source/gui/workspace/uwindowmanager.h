// UWindowManager, the process's register of window factories.
#pragma once

#include "base/fobject.h"

#include <vector>

namespace vorn {

class UWindowFactory;

// Keeps the window factories in registration order; a factory ID is looked up in that order, so
// of two factories with one ID the first registered is found. GUI thread only.
class UWindowManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(UWindowManager, CmObject)

    // The process's manager, made on first use and released at exit. No reference added.
    static UWindowManager& instance();

    // Appends the factory with a reference of the list's own; a null factory is ignored.
    void addFactory(UWindowFactory* factory);
    // Takes the factory out of the list and gives up the list's reference, which may destroy
    // it; false when it is not listed.
    bool removeFactory(UWindowFactory* factory);
    // The first factory with the ID (compared case-sensitively), or null. Not retained.
    UWindowFactory* findFactory(const char* factoryId) const;
    int32_t countFactories() const { return int32_t(factories_.size()); }

protected:
    ~UWindowManager() override;

private:
    UWindowManager() = default;

    std::vector<UWindowFactory*> factories_;
};

} // namespace vorn
