// The translator's files: whole files read through the native file system, the settings and
// program folders of the application.
#include "base/buffer.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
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

class TranslationFiles final : public ITranslationFiles
{
public:
    bool readFile(const FPath& path, Buffer& out) override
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
            int64_t n = stream->readRaw(piece, sizeof piece);
            if (n <= 0)
                break;
            if (!out.putData(piece, uint32_t(n))) {
                ok = false;
                break;
            }
        }
        files.closeStream(stream);
        return ok && out.getFill() > 0;
    }

    bool readSettingsFile(const char16_t* name, Buffer& out) override
    {
        IPtr<FNPath> path = fileIn(name, &getUserSettingsFolder);
        return path && readFile(*path, out);
    }

    bool readProgramFile(const char16_t* name, Buffer& out) override
    {
        IPtr<FNPath> path = fileIn(name, &getProgramFolder);
        return path && readFile(*path, out);
    }

    bool writeSettingsFile(const char16_t* name, const void* data, int32_t size) override
    {
        IPtr<FNPath> path = fileIn(name, &getUserSettingsFolder);
        if (!path)
            return false;
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(path, kStreamWrite, nullptr);
        if (!stream)
            return false;
        const bool written = stream->writeRaw(data, size) == size;
        files.closeStream(stream);
        return written;
    }
};

TranslationFiles gTranslationFiles;
const bool gTranslationFilesInstalled = (UTranslator::setFiles(&gTranslationFiles), true);

} // namespace

} // namespace vorn
