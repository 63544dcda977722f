// The process-wide folders and names the program finds its files by: program, system,
// temporary and user settings folders, the executable, maker and application names.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FNPath;

// Written once on the main thread by initApplicationFolders, read from any thread afterwards.
// On this platform: the program folder is the executable's folder (/proc/self/exe), the
// system folder /usr/lib, the temporary folder $TMPDIR (else /tmp), and the user settings
// folder $XDG_CONFIG_HOME (else $HOME/.config), then the maker folder name, then the
// application name made legal with "_64" appended; both created when missing. Without a
// configuration folder the program folder is the user settings folder.

// Fills the values; true. Called again it reads the environment afresh.
bool initApplicationFolders();
// True once initApplicationFolders has run: the folders are known.
bool hasApplicationFolders();

// Each returns the process-wide value itself (no copy).
const String& getExecutableName();
const String& getApplicationName();
// The application object sets its name before the folders are filled.
void setApplicationName(const ConstString& name);
const String& getMakerFolderName();
void setMakerFolderName(const ConstString& name);
const FNPath& getProgramFolder();
const FNPath& getTemporaryFolder();
const FNPath& getSystemFolder();
const FNPath& getUserSettingsFolder();

// A new copy (count 1, the caller's) of a folder: 1 program, 2 system, 3 temporary, 4 user
// settings; null for any other kind.
FNPath* newStandardFolderPath(int32_t kind);

} // namespace vorn
