// UApplication, the application object, as far as the framework's registries meet it: the
// process-wide pointer to it, its splash text and its hook told of each new component class.
#pragma once

#include "base/fobject.h"

namespace vorn {

class FComponentDescription;

// One application object at a time; made and used on the GUI thread.
class UApplication : public CmObject
{
public:
    VORN_DECLARE_TYPE(UApplication, CmObject)

    // The application, null before one exists and after it is destroyed; no reference added.
    static UApplication* getApplication();

    // The new object becomes the process's application.
    UApplication();
    UApplication(const UApplication&) = delete;
    UApplication& operator=(const UApplication&) = delete;

    // Shows the text on the splash window while the application starts; nothing here.
    virtual void setSplashText(const char16_t* text) {}
    // Told of every description the component registry adds; nothing here.
    virtual void componentRegistered(FComponentDescription* description) {}

protected:
    // Stops being the application.
    ~UApplication() override;
};

} // namespace vorn
