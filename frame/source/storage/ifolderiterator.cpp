// Folder listings for modules.
#include "storage/ifolderiterator.h"

#include "storage/fnfilesystem.h"
#include "storage/fpath.h"

#include <new>

namespace vorn {

// Lists a folder for modules through the native file system. The catalogue makes the object by its
// interface identifier, and open must succeed before next yields entries or reset works. The
// entries stay owned by the listing.
MetaClass FFolderIterator::identityClass(nullptr, &FFolderIterator::createIdentity, IFolderIterator::iid().data(),
                                         nullptr);

const FUID& IFolderIterator::iid()
{
    static const FUID id = FUID::fromInts(0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED);
    return id;
}

FUnknown* FFolderIterator::createIdentity()
{
    FFolderIterator* made = new (std::nothrow) FFolderIterator;
    return made ? static_cast<IFolderIterator*>(made) : nullptr;
}

tresult FFolderIterator::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IFolderIterator>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult FFolderIterator::open(IPath* folder, int32_t option)
{
    // Dropped before the check, so a refused folder also ends the previous listing.
    listing_.reset();
    CmObject* object = toCmObject(folder);
    // The cast to FPath below relies on this type test.
    if (!object || !object->isTypeOf("FPath", true))
        return kInvalidArgument;
    listing_ = IPtr<FFileIterator>::adopt(FNFileSystem::instance().newIterator(static_cast<FPath*>(object), option));
    return listing_ ? kResultOk : kFail;
}

IPath* FFolderIterator::next()
{
    // Without a listing the answer is null, the same as at the end.
    FPath* entry = listing_ ? listing_->next() : nullptr;
    return entry ? entry->getIPath() : nullptr;
}

tresult FFolderIterator::reset()
{
    if (!listing_)
        return kNotInitialized;
    listing_->reset();
    return kResultOk;
}

} // namespace vorn
