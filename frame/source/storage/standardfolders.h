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
class UView;
class UWindow;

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

// The file selector asks the user; each call blocks until the dialog closes. GUI thread only.
// accessoryView and ownerWindow are the selector's optional settings (not owned). Without a start
// path the folder last used for the type at typeIndex is offered and, after a choice, stored for
// it; with one, the start path becomes the folder of the first chosen path. After a choice
// getLastChosenTypeIndex answers the type the user had chosen. The type list is left as it is.

// Save mode: the chosen path (one reference for the caller), or null when cancelled.
FNPath* selectSaveFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath,
                       UView* accessoryView = nullptr, UWindow* ownerWindow = nullptr);
// Open mode: the chosen existing file (one reference for the caller), or null.
FNPath* selectOpenFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath,
                       UView* accessoryView = nullptr, UWindow* ownerWindow = nullptr);
// Multiple-open mode: every chosen path is added to results with a reference of its own (an
// empty container that held its items plain is switched to adding references first); answers
// how many were chosen, 0 when cancelled.
int32_t selectOpenFiles(const ConstString& title, CmContainer& results, CmContainer* types, int32_t typeIndex,
                        FNPath* startPath, UView* accessoryView = nullptr, UWindow* ownerWindow = nullptr);
// selectSaveFile and selectOpenFile with the one type; a start path that is not an FNPath is
// ignored.
FNPath* selectFileOfType(const ConstString& title, const FFileType& type, FPath* startPath,
                         UView* accessoryView = nullptr, UWindow* ownerWindow = nullptr);
FNPath* selectExistingFileOfType(const ConstString& title, const FFileType& type, FPath* startPath,
                                 UView* accessoryView = nullptr, UWindow* ownerWindow = nullptr);
// The folder dialog, starting at the start path when it is an FNPath, else at the native file
// system's default path; a chosen existing folder is given to that path (FNPath::assign) and
// answered with one reference for the caller. Null when cancelled (the path is left alone).
FNPath* selectFolder(const ConstString& title, FPath* startPath);

// The "Global Default" path moved between the user defaults and the native file system; run
// after loaded defaults are applied and before they are saved (registered at start-up).
void loadGlobalDefaultPath();
void storeGlobalDefaultPath();

} // namespace vorn
