// A test helper: points the user settings folder (XDG_CONFIG_HOME) at a new temporary folder
// for one scope, with the application folders read afresh, and restores both afterwards.
#pragma once

#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace vorn {

class SettingsSandbox
{
public:
    SettingsSandbox()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", temp_.native("config").c_str(), 1);
        temp_.makeFolder("config");
        initApplicationFolders();
    }
    ~SettingsSandbox()
    {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        initApplicationFolders();
    }
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    // The native text of a file in the user settings folder.
    std::string settingsFile(const std::string& name) const
    {
        char native[FNFileSystem::kNativeTextSize];
        FNFileSystem::getNativeText(getUserSettingsFolder(), native);
        return std::string(native) + "/" + name;
    }

    const TempFolder& temp() const { return temp_; }

private:
    TempFolder temp_;
    std::optional<std::string> old_;
};

} // namespace vorn
