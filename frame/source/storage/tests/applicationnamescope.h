// A test helper that gives the application a name for one scope and gives the earlier name back
// after it.
#pragma once

#include "base/fstring.h"
#include "storage/applicationfolders.h"

namespace vorn {

// The user settings folder is named after the application: without a name an application gives
// itself one, and a folder read before it started (a settings sandbox's, a file written there)
// would be another than the one it then uses. Declare it before the sandbox it names.
class ApplicationNameScope
{
public:
    explicit ApplicationNameScope(const char16_t* name) : saved_(getApplicationName())
    {
        setApplicationName(ConstString(name));
    }
    ~ApplicationNameScope() { setApplicationName(saved_); }
    ApplicationNameScope(const ApplicationNameScope&) = delete;
    ApplicationNameScope& operator=(const ApplicationNameScope&) = delete;

private:
    String saved_;
};

} // namespace vorn
