// INativeFileSystem, the module interface of the native file system, and the object that answers
// it for the one native file system.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"
#include "collect/ffiletype.h"

#include <cstdint>

namespace vorn {

class IBStream;
class IPath;

// Paths must be IPath faces of FNPath objects, else kInvalidArgument; otherwise the answer is
// kResultOk (0) on success and kResultFalse (1) on failure. Out objects carry one reference for
// the caller. The select operations run the file selector and block; GUI thread only. The other
// operations may be called from any thread, as the native file system's.
class INativeFileSystem : public FUnknown
{
public:
    // {D42DB561-B599-449C-B01C-8D1C0BD679D8}; the second id {3A494FD7-9DF2-4690-BC74-E831275E357D}
    // gives the same interface.
    static const FUID& iid();
    static const FUID& secondIid();

    // The mode's low four bits are used.
    virtual tresult createStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    virtual tresult openStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    // kInvalidArgument for a stream that is not a file system stream; 1 when a written file
    // could not be put in place (its target stays as it was); otherwise 0.
    virtual tresult closeStream(IBStream* stream) = 0;
    // A folder is removed with everything inside.
    virtual tresult remove(IPath* path) = 0;
    // The flag, when given, receives whether the entry exists.
    virtual tresult exists(IPath* path, bool* exists) = 0;
    virtual tresult rename(IPath* path, const char16_t* newName) = 0;
    virtual tresult move(IPath* source, IPath* destination, bool updateSource) = 0;
    // Repairs the terminated name in place ("_" for illegal characters, blanks trimmed); the
    // text never grows. 0, or kInvalidArgument for null.
    virtual tresult makeValidName(char16_t* name) = 0;
    // A new native path of the text, or of the decoded file part when the text is a URL.
    virtual tresult createPath(const char16_t* text, IPath** path) = 0;
    // The save (save not 0) or open file selector for the one type.
    virtual tresult selectFile(int32_t save, const char16_t* title, const FileTypeRecord* type, IPath** path) = 0;
    virtual tresult folderExists(IPath* path) = 0;
    virtual tresult createFolder(IPath* path) = 0;
    virtual tresult getVolumeSerial(IPath* path, int32_t* serial) = 0;
    // The folder selector; a start that is not a native path starts at the default path.
    virtual tresult selectFolder(const char16_t* title, IPath* start, IPath** path) = 0;
    // which 0: the modification time, 1: the creation time (else kInvalidArgument), written into
    // the CmTime object behind time.
    virtual tresult getFileTime(IPath* path, int32_t which, FUnknown* time) = 0;
    // flags 0x4: save one file; 0x2: open one file (both give the path through out). Other flags
    // open several files into a new object list, which this program does not provide: they
    // answer kNotImplemented. kInvalidArgument without out or types.
    virtual tresult selectFiles(const char16_t* title, const FileTypeRecord* types, int32_t count, int32_t typeIndex,
                                FUnknown* startHolder, int32_t flags, FUnknown** out) = 0;
};

// Answers INativeFileSystem for the one native file system; its count is that of the file system
// (which does not change). The class catalogue makes it under both interface ids.
class NativeFileSystemInterface final : public INativeFileSystem
{
public:
    // The process's one face; never null.
    static NativeFileSystemInterface& instance();

    static MetaClass identityClass;
    static MetaClass secondIdentityClass;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult createStream(IPath* path, int32_t mode, IBStream** stream) override;
    tresult openStream(IPath* path, int32_t mode, IBStream** stream) override;
    tresult closeStream(IBStream* stream) override;
    tresult remove(IPath* path) override;
    tresult exists(IPath* path, bool* exists) override;
    tresult rename(IPath* path, const char16_t* newName) override;
    tresult move(IPath* source, IPath* destination, bool updateSource) override;
    tresult makeValidName(char16_t* name) override;
    tresult createPath(const char16_t* text, IPath** path) override;
    tresult selectFile(int32_t save, const char16_t* title, const FileTypeRecord* type, IPath** path) override;
    tresult folderExists(IPath* path) override;
    tresult createFolder(IPath* path) override;
    tresult getVolumeSerial(IPath* path, int32_t* serial) override;
    tresult selectFolder(const char16_t* title, IPath* start, IPath** path) override;
    tresult getFileTime(IPath* path, int32_t which, FUnknown* time) override;
    tresult selectFiles(const char16_t* title, const FileTypeRecord* types, int32_t count, int32_t typeIndex,
                        FUnknown* startHolder, int32_t flags, FUnknown** out) override;

private:
    NativeFileSystemInterface() = default;
    static FUnknown* createIdentity();
};

} // namespace vorn
