// The translator's files: whole files read through the native file system, the settings and
// program folders of the application.
#include "storage/translationfiles.h"

#include "base/buffer.h"
#include "collect/fstream.h"
#include "storage/ffilestream.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

// The path of a file in the folder; null before the folders are known.
IPtr<FNPath> fileIn(const char16_t* name, const FNPath& (*folder)())
{
    if (!hasApplicationFolders())
        return {};
    return IPtr<FNPath>::adopt(new FNPath(ConstString(name), folder(), kFile));
}

TranslationFiles gTranslationFiles;
const bool gTranslationFilesInstalled = (UTranslator::setFiles(&gTranslationFiles), true);

} // namespace

bool TranslationFiles::readFile(const FPath& path, Buffer& out)
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(kFile));
    native->assign(path);
    FStream* stream = files.openStream(native, kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return false;
    uint8_t piece[8192];
    bool ok = true;
    for (;;) {
        const int64_t n = stream->readRaw(piece, sizeof piece);
        if (n > 0 && !out.putData(piece, uint32_t(n))) {
            ok = false;
            break;
        }
        // A short read is the end of the file only when the stream recorded no error.
        if (n < int64_t(sizeof piece)) {
            ok = n >= 0 && stream->isOk();
            break;
        }
    }
    files.closeStream(stream);
    return ok && out.getFill() > 0;
}

bool TranslationFiles::readSettingsFile(const char16_t* name, Buffer& out)
{
    IPtr<FNPath> path = fileIn(name, &getUserSettingsFolder);
    return path && readFile(*path, out);
}

bool TranslationFiles::readProgramFile(const char16_t* name, Buffer& out)
{
    IPtr<FNPath> path = fileIn(name, &getProgramFolder);
    return path && readFile(*path, out);
}

bool TranslationFiles::writeSettingsFile(const char16_t* name, const void* data, int32_t size)
{
    IPtr<FNPath> path = fileIn(name, &getUserSettingsFolder);
    if (!path || size < 0 || (size > 0 && !data))
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(path, kStreamWrite, nullptr);
    if (!stream)
        return false;
    const bool written = stream->writeRaw(data, size) == size && stream->isOk();
    // A short write drops the temporary file: the old file stays in place of a cut one.
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    // The close puts the written file in place; only then is the old one replaced.
    const bool closed = files.closeStream(stream);
    return written && closed;
}

} // namespace vorn
