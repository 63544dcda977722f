// Default paths in the user defaults, the folder remembered for file selection and the
// "Global Default" path of the native file system.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class FFileType;
class FNPath;
class FPath;

// The section of the user defaults that holds default paths.
constexpr const char* kDefaultPathsSection = "Default Paths";
// The key of the native file system's default path.
constexpr const char* kGlobalDefaultKey = "Global Default";

// The key under which the folder last used for a type is kept: Default Path for ".wav" Files
// (the extension as 8-bit text in the system code page); replaces key.
void getDefaultPathKey(const FFileType& type, String& key);

// The folder of the last file chosen with a per-type default: one process-wide folder path,
// empty at start, alive until exit. User-interface thread.
FNPath& lastSelectionFolder();
// The index of the file type the user chose in the last file selector.
int32_t getLastChosenTypeIndex();
void setLastChosenTypeIndex(int32_t index);

// The start folder for a selection without a start path: lastSelectionFolder loaded from the
// key, or null when nothing is stored there (or the key is null).
FNPath* startFolderForKey(const char* key);
// Remembers the folder of the chosen path: a given start path becomes that folder; else, with a
// key, lastSelectionFolder becomes it and is stored under the key; else nothing is kept.
void rememberSelectedFolder(const FNPath& chosen, FNPath* startPath, const char* key);

// The file and folder selection of the user interface for the code below it (the native file
// system's component interface); the GUI's file dialogs install it from a static initialiser.
// Without it nothing is chosen. The operations are the GUI's selectSaveFile, selectOpenFile,
// selectOpenFiles, selectFileOfType, selectExistingFileOfType and selectFolder without accessory
// view and owner window. GUI thread only.
class IFileSelection
{
public:
    // The installed selection, or null; not owned.
    static IFileSelection* installed();
    static void install(IFileSelection* selection);

    virtual FNPath* selectSaveFile(const ConstString& title, CmContainer* types, int32_t typeIndex,
                                   FNPath* startPath) = 0;
    virtual FNPath* selectOpenFile(const ConstString& title, CmContainer* types, int32_t typeIndex,
                                   FNPath* startPath) = 0;
    virtual int32_t selectOpenFiles(const ConstString& title, CmContainer& results, CmContainer* types,
                                    int32_t typeIndex, FNPath* startPath) = 0;
    virtual FNPath* selectFileOfType(const ConstString& title, const FFileType& type, FPath* startPath) = 0;
    virtual FNPath* selectExistingFileOfType(const ConstString& title, const FFileType& type, FPath* startPath) = 0;
    virtual FNPath* selectFolder(const ConstString& title, FPath* startPath) = 0;

protected:
    ~IFileSelection() = default;
};

// The "Global Default" path moved between the user defaults and the native file system; run
// after loaded defaults are applied and before they are saved (registered at start-up).
void loadGlobalDefaultPath();
void storeGlobalDefaultPath();

} // namespace vorn
