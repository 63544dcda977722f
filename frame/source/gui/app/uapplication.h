// UApplication, the application object, as far as the framework meets it: the process-wide
// pointer to it, its splash text, its hook told of each new component class, and what the GUI
// controller asks of it (may it quit, its key handling, activation).
#pragma once

#include "base/fobject.h"

namespace vorn {

class FComponentDescription;
struct UKeyCode;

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

    // Asked before the program quits (logonEnding when the user's session ends); false
    // refuses. Yes here.
    virtual bool canQuit(bool logonEnding) { return true; }
    // The last taker of the controller's key-down dispatch; true when it took the key. None
    // here.
    virtual bool handleKey(const UKeyCode& key) { return false; }
    // Told when the application gains or loses activation.
    virtual void onActivate(bool active) {}

protected:
    // Stops being the application.
    ~UApplication() override;
};

} // namespace vorn
