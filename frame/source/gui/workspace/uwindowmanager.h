// UWindowManager, the process's register of window factories.
#pragma once

#include "base/fobject.h"

#include <vector>

namespace vorn {

class UWindow;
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
    // The first factory that owns the window, or null. Not retained.
    UWindowFactory* findFactoryForWindow(UWindow* window) const;

    // While capturing, layouts record the screen size with their windows (workspaces and the
    // project's layout do; presets do not, and so are never scaled).
    void setCapturing(bool on) { capturing_ = on; }
    bool isCapturing() const { return capturing_; }
    // Set while a layout is applied; a second apply meanwhile is refused.
    void setApplyingLayout(bool on) { applyingLayout_ = on; }
    bool isApplyingLayout() const { return applyingLayout_; }

protected:
    ~UWindowManager() override;

private:
    UWindowManager() = default;

    std::vector<UWindowFactory*> factories_;
    bool capturing_ = false;
    bool applyingLayout_ = false;
};

} // namespace vorn
