// UApplication, the application object, as far as the framework meets it: the process-wide
// pointer to it, its mode and titles, its splash text, its hook told of each new component
// class, and what the GUI controller asks of it (may it quit, its key handling, activation).
#pragma once

#include "base/fobject.h"
#include "storage/fapplicationlink.h"

#include <cstdint>

namespace vorn {

class FComponentDescription;
class FMessage;
class String;
struct UKeyCode;

// One application object at a time; made and used on the GUI thread.
class UApplication : public CmObject, public FApplicationLink
{
public:
    VORN_DECLARE_TYPE(UApplication, CmObject)

    // The application, null before one exists and after it is destroyed; no reference added.
    static UApplication* getApplication();

    // The new object becomes the process's application. The mode is fixed for its life: 0 the
    // multiple-document mode, 3 the embedded mode (no single-instance check, no question before
    // quitting); the window menu treats modes 0 and 1 specially.
    explicit UApplication(int32_t mode = 0);
    UApplication(const UApplication&) = delete;
    UApplication& operator=(const UApplication&) = delete;

    int32_t getMode() const { return mode_; }
    // The product's name: the process's application name here.
    virtual void getApplicationName(String& out) const;
    // The title of the application's windows and message boxes: the application name here.
    virtual void getFullTitle(String& out) const;

    // Shows the text on the splash window while the application starts; nothing here.
    void setSplashText(const char16_t* text) override {}
    // Told of every description the component registry adds; nothing here.
    void componentRegistered(FComponentDescription* description) override {}

    // Asked before the program quits (logonEnding when the user's session ends); false
    // refuses. Yes here.
    virtual bool canQuit(bool logonEnding) { return true; }
    // The last taker of the controller's key-down dispatch; true when it took the key. None
    // here.
    virtual bool handleKey(const UKeyCode& key) { return false; }
    // Told when the application gains or loses activation.
    virtual void onActivate(bool active) {}
    // Opens the document a start of the program named on its command line (also one handed
    // over by a later start); nothing here.
    virtual void openCommandLineDocument(const char16_t* path) {}
    // Told once the main frame window is shown and the command line's document is open.
    virtual void onStartupDone() {}

    // "Interpret" and "CanInterpret" of a command ("Action") of category "Windows" go to the
    // controller's menu bar, which answers them (-1 without a window menu); 0 for other
    // messages and without a bar. Derived applications pass what they do not handle here.
    int64_t notify(FMessage* message) override;

protected:
    // Stops being the application.
    ~UApplication() override;

private:
    int32_t mode_;
};

} // namespace vorn
