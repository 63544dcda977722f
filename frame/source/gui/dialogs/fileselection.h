// The file and folder selection through the file selector: save, open, multiple open and folder
// dialogs that remember the folders used per file type.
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

// A warning alert with the message and, on the line below, the file system's text for the
// platform error (errno) of a file that could not be read or written; one line for 0.
void alertFileFailure(const ConstString& message, int32_t platformError);

} // namespace vorn
