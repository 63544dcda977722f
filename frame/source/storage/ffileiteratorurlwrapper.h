// FFileIteratorUrlWrapper, the listing of a folder inside a mounted archive whose entries are
// full archive paths (the archive's root prefix followed by the entry's inner path).
#pragma once

#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

class ArchiveEntry;

// The entry answered belongs to the iterator and is rewritten by every call. One thread at a time.
class FFileIteratorUrlWrapper : public FFileIterator
{
public:
    VORN_DECLARE_TYPE(FFileIteratorUrlWrapper, FFileIterator)

    // Lists the inner folder through the archive's own file system; without an archive file
    // system (or listing) every call answers null.
    FFileIteratorUrlWrapper(FPath* innerFolder, ArchiveEntry* archive);

    FPath* current() override;
    FPath* next() override;
    // Does nothing: the position stays where it is.
    void reset() override {}
    // Shares the inner folder and listing, with a reference of its own to each.
    CmObject* clone() const override;

    const String& getRootPrefix() const { return rootPrefix_; }

protected:
    ~FFileIteratorUrlWrapper() override = default;

private:
    FFileIteratorUrlWrapper(const FFileIteratorUrlWrapper& other);
    FPath* wrap(FPath* inner);

    IPtr<FNPath> entry_;
    IPtr<FPath> innerFolder_;
    String rootPrefix_;
    IPtr<FFileIterator> innerIterator_;
};

} // namespace vorn
