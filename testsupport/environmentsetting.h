// A test helper: an environment variable set or removed for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vorn::testing {

// Sets (or, for a null value, removes) an environment variable while it lives and restores what
// was there afterwards.
class EnvironmentSetting
{
public:
    EnvironmentSetting(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentSetting()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace vorn::testing
