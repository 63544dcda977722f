// The identity of a folder on the native file system.
#include "storage/folderidentity.h"

#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <sys/stat.h>

namespace vorn {

bool FolderIdentity::of(const FNPath& folder, FolderIdentity& out)
{
    char native[FNFileSystem::kNativeTextSize];
    struct stat info;
    if (!FNFileSystem::getNativeText(folder, native) || ::stat(native, &info) != 0)
        return false;
    out.device = info.st_dev;
    out.node = info.st_ino;
    return true;
}

} // namespace vorn
