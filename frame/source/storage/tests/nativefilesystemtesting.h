// A test helper for the native file system's module interface: the interface, the paths behind
// its faces and file type records.
#pragma once

#include "storage/fnfilesystemmodule.h"
#include "storage/fnpath.h"

#include <cstring>
#include <string>

namespace vorn {

inline std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

inline INativeFileSystem& module() { return NativeFileSystemInterface::instance(); }

// The FNPath behind a face the interface handed out (its reference is taken over).
inline IPtr<FNPath> adoptPath(IPath* face)
{
    CmObject* object = toCmObject(face);
    return IPtr<FNPath>::adopt(object && object->isTypeOf("FNPath") ? static_cast<FNPath*>(object) : nullptr);
}

inline FileTypeRecord recordOf(const char* extension, const char* name)
{
    FileTypeRecord record{};
    std::strncpy(record.dosType, extension, sizeof record.dosType - 1);
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
}

} // namespace vorn
