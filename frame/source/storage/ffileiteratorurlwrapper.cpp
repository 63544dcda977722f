// Archive listings handed out as full archive paths.
#include "storage/ffileiteratorurlwrapper.h"

#include "storage/farchivemanager.h"

#include <new>

namespace vorn {

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(FPath* innerFolder, ArchiveEntry* archive)
    : FFileIterator(innerFolder), entry_(IPtr<FNPath>::adopt(new FNPath(kFile))), innerFolder_(innerFolder)
{
    if (!archive)
        return;
    rootPrefix_.assign(archive->getScheme());
    // The literal is a colon and two backslashes, so scheme s and id i give the prefix s:\\i.
    rootPrefix_.append16(u":\\\\");
    rootPrefix_.append(archive->getId());
    if (FFileSystem* files = archive->getFileSystem())
        innerIterator_ = IPtr<FFileIterator>::adopt(files->newIterator(innerFolder, 1));
}

// The copy gets its own entry_, so its calls don't rewrite the path the original handed out.
// innerIterator_ is shared, though: next on either one moves both.
FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(const FFileIteratorUrlWrapper& other)
    : FFileIterator(other.folder_), entry_(IPtr<FNPath>::adopt(new FNPath(*other.entry_))),
      innerFolder_(other.innerFolder_), rootPrefix_(other.rootPrefix_), innerIterator_(other.innerIterator_)
{
}

CmObject* FFileIteratorUrlWrapper::clone() const { return new FFileIteratorUrlWrapper(*this); }

FPath* FFileIteratorUrlWrapper::wrap(FPath* inner)
{
    // The end of the inner listing passes through as null and leaves entry_ holding the last path.
    if (!inner)
        return nullptr;
    String text(rootPrefix_);
    String innerText;
    inner->getFullPath(innerText);
    // Adds the separator only where the inner path lacks a leading one, so it isn't doubled after
    // the prefix.
    if (innerText.getChar16(0) != kPathSeparator)
        text.appendChar16(kPathSeparator);
    text.append(innerText);
    // entry_ was created as kFile, so the kind must come from each inner entry.
    entry_->setPath(text, inner->getKind());
    entry_->updateFileType(false);
    return entry_;
}

FPath* FFileIteratorUrlWrapper::current() { return innerIterator_ ? wrap(innerIterator_->current()) : nullptr; }

FPath* FFileIteratorUrlWrapper::next() { return innerIterator_ ? wrap(innerIterator_->next()) : nullptr; }

} // namespace vorn
