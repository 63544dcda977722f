// FApplicationLink: what the component, module and service registries tell the running
// application; the GUI's application object is the link while it exists.
#pragma once

namespace vorn {

class FComponentDescription;

// GUI thread. One link at a time: the newest installed one.
class FApplicationLink
{
public:
    // The installed link, null while no application exists; not owned.
    static FApplicationLink* current();

    // Shows the text on the splash window while the application starts.
    virtual void setSplashText(const char16_t* text) = 0;
    // Told of every description the component registry adds.
    virtual void componentRegistered(FComponentDescription* description) = 0;

protected:
    // Installs this link.
    FApplicationLink();
    // Removes this link when it is the installed one.
    virtual ~FApplicationLink();
};

} // namespace vorn
