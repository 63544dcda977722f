// The file-system interface: the shared copy algorithms and the file counter.
#include "storage/ffilesystem.h"

#include "base/classfactory.h"
#include "collect/fstream.h"
#include "collect/utranslatedstring.h"
#include "storage/ffilestream.h"
#include "storage/fprogresshook.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vorn {

namespace {

const UTranslatedString kCopyingFileText("Copying File: ");

constexpr int64_t kCopyPiece = 65536;
constexpr int64_t kMaxProgress = 2147483647;

// Copies source to destination between two file systems; see FFileSystem::copy.
IPtr<FPath> copyFile(FFileSystem& sourceSystem, FPath* source, FFileSystem& destinationSystem, FPath* destination,
                     FProgressHook* progress, bool overwrite, int32_t* error)
{
    if (!source || !destination || !sourceSystem.exists(source))
        return {};
    const bool destinationExisted = destinationSystem.exists(destination);
    if (destinationExisted && !overwrite)
        return {};
    int64_t total = 0;
    if (progress) {
        total = sourceSystem.getFileSize(source);
        if (total <= 0)
            progress = nullptr;
    }
    FStream* in = sourceSystem.openStream(source, kStreamRead | kStreamShareRead, error);
    if (!in)
        return {};
    FStream* out = destinationSystem.createStream(destination, kStreamWrite, error);
    if (!out) {
        sourceSystem.closeStream(in);
        return {};
    }
    // A file stream writes beside the destination and takes its place when closed: without
    // overwrite, only the place of no file, so that a file another program put there meanwhile stays.
    const bool replacesOnClose = out->isTypeOf("FFileStream", true);
    if (replacesOnClose && !overwrite)
        static_cast<FFileStream*>(out)->keepExistingTarget();
    bool ownCancel = false;
    int32_t scale = 1;
    if (progress) {
        // A scale below 1 would divide by nothing or turn the values negative: it counts as 1.
        scale = std::max(1, progress->getScale());
        if (total > kMaxProgress && scale == 1)
            scale = int32_t(total / kMaxProgress + 1);
        if (!progress->getCancelFlag())
            progress->setCancelFlag(&ownCancel);
        progress->begin();
        progress->setMin(0);
        progress->setMax(int32_t(total / scale));
        progress->setValue(0);
        String text(kCopyingFileText.text());
        text.append(source->getName());
        progress->setText(text.text16());
    }
    bool complete = false;
    bool cancelled = false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyPiece]);
    if (buffer) {
        int64_t copied = 0;
        for (;;) {
            const int64_t got = in->readRaw(buffer.get(), kCopyPiece);
            if (got < 0)
                break;
            const int64_t written = got > 0 ? out->writeRaw(buffer.get(), got) : 0;
            if (written < got)
                break;
            copied += got;
            if (progress) {
                progress->setValue(int32_t(copied / scale));
                if (progress->isCanceled()) {
                    cancelled = true;
                    break;
                }
            }
            if (got == 0) {
                complete = true;
                break;
            }
        }
    }
    if (progress) {
        if (progress->getCancelFlag() == &ownCancel)
            progress->setCancelFlag(nullptr);
        progress->end();
    }
    // A read that failed ends the loop as the end of the file does: the source must be sound.
    const bool success = complete && !cancelled && in->isOk();
    // A file stream replaces its file only when it is closed without fault and can drop what
    // it wrote, so an earlier destination file stays intact after a failure, and what stands at
    // the destination then is no part of this copy: it is left. Other streams wrote into the
    // destination itself, which goes.
    if (!success && replacesOnClose)
        static_cast<FFileStream*>(out)->discard();
    sourceSystem.closeStream(in);
    const bool closed = destinationSystem.closeStream(out);
    if (success && closed)
        return IPtr<FPath>(destination);
    if (!replacesOnClose)
        destinationSystem.deleteFile(destination);
    return {};
}

} // namespace

MetaClass FFileSystem::metaClass("FFileSystem", nullptr, nullptr, &CmObject::metaClass);

IPtr<FPath> FFileSystem::copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error)
{
    return copyFile(*this, source, *this, destination, progress, false, error);
}

IPtr<FPath> FFileSystem::copyBetween(FFileSystem& sourceSystem, FPath* source, FFileSystem& destinationSystem,
                                     FPath* destination, FProgressHook* progress, bool overwrite, int32_t* error)
{
    return copyFile(sourceSystem, source, destinationSystem, destination, progress, overwrite, error);
}

bool FFileSystem::copyFolderFiles(FFileSystem& sourceSystem, FPath* folder, FFileSystem& destinationSystem,
                                  FProgressHook& progress)
{
    progress.begin();
    bool ok = true;
    if (IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(sourceSystem.newIterator(folder, 1))) {
        while (FPath* entry = it->next()) {
            if (!copyBetween(sourceSystem, entry, destinationSystem, entry, &progress, true, nullptr)) {
                ok = false;
                break;
            }
        }
    }
    progress.end();
    return ok;
}

int32_t FFileSystem::countFiles(FPath* folder, bool countFolders, bool recursive, uint64_t* totalSize)
{
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(newIterator(folder, 1));
    if (!it)
        return 0;
    int32_t count = 0;
    it->reset();
    while (FPath* entry = it->next()) {
        if (entry->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive) {
                // The entry is the iterator's and changes with the next step.
                IPtr<FPath> sub = IPtr<FPath>::adopt(static_cast<FPath*>(entry->clone()));
                count += countFiles(sub, countFolders, recursive, totalSize);
            }
        } else {
            ++count;
            if (totalSize)
                *totalSize += uint64_t(getFileSize(entry));
        }
    }
    return count;
}

} // namespace vorn
