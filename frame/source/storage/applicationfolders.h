// The process-wide folders and names the program finds its files by: program, system,
// temporary, user settings and common maker folders, the executable, maker and application
// names, the module handle, and the user's and computer's names.
#pragma once

#include "base/fstring.h"

#include <cstdint>
#include <string>

namespace vorn {

class FNPath;

// Written once on the main thread by initApplicationFolders, read from any thread afterwards.
// On this platform: the program folder is the executable's folder (/proc/self/exe), the
// system folder /usr/lib, the temporary folder $TMPDIR (else, when relative or past the path
// limit, /tmp), and the user settings folder the shell folder "AppData" (see readShellFolder),
// then the maker folder name, then the application name made legal with "_64" appended; both
// created when missing. Without that shell folder the program folder is the user settings folder. The
// system has no common program files folder, so the common maker folder stays empty.

// The environment variable's text when it names an absolute folder, else null: a relative text
// would name a folder below whatever the working folder happens to be, so it counts as unset.
const char* absoluteEnvironmentFolder(const char* name);

// The XDG folder the variable names (absoluteEnvironmentFolder), else the folder below the
// user's home folder that stands for it (e.g. "XDG_CONFIG_HOME", ".config"); false, and out
// untouched, when neither is known.
bool xdgFolder(const char* variable, const char* belowHome, std::string& out);

// Fills the values; true. Called again it reads the environment afresh. The GUI controller
// calls it at construction and then has the event loop create the main window.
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
const FNPath& getCommonMakerFolder();

// The program's module handle, recorded for the windowing layer; null until set.
void setModuleHandle(void* handle);
void* getModuleHandle();

// A new copy (count 1, the caller's) of a folder: 1 program, 2 system, 3 temporary, 4 user
// settings; null for any other kind.
FNPath* newStandardFolderPath(int32_t kind);

// Append the logged-on user's or the computer's name (at most 256 characters) to out; false
// when the platform information service or the system cannot tell (out unchanged). GUI thread.
bool getUserName(String& out);
bool getComputerName(String& out);

// The platform information service of the windowing layer answers the two names; it installs
// its queries from a static initialiser. Until then both names answer false.
using NameQuery = bool (*)(String& out);
void setNameQueries(NameQuery userName, NameQuery computerName);

// A new folder path (count 1, the caller's) of one of the user's shell folders, or null when
// the folder is not known or its text is empty. This platform knows "AppData", the XDG
// configuration folder: $XDG_CONFIG_HOME, else $HOME/.config (a variable holding a relative
// text counts as unset).
FNPath* readShellFolder(const ConstString& valueName);

} // namespace vorn
