// IFolderIterator, the module interface of a folder listing, and FFolderIterator, the object
// behind it that lists through the native file system.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"
#include "storage/ffilesystem.h"

#include <cstdint>

namespace vorn {

class IPath;

// Results: 0 success, kFail when no listing could be made, kInvalidArgument for a folder that
// is no path object, kNotInitialized (E_UNEXPECTED) for reset without a listing.
class IFolderIterator : public FUnknown
{
public:
    // {0E02C7B9-ED1D-4612-AEFC-DB68382D04ED}; also the class id under which the catalogue makes
    // an FFolderIterator.
    static const FUID& iid();

    static constexpr tresult kFail = int32_t(0x80004005u);

    // Drops a previous listing and lists the folder.
    virtual tresult open(IPath* folder, int32_t option) = 0;
    // The next entry (belonging to the listing, valid until the next call), or null at the end.
    virtual IPath* next() = 0;
    virtual tresult reset() = 0;
};

// Holds one listing of the native file system (which hands archive folders to the archive
// manager). One thread at a time.
class FFolderIterator : public FObject, public IFolderIterator
{
public:
    // The nameless catalogue record under IFolderIterator's id.
    static MetaClass identityClass;

    FFolderIterator() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult open(IPath* folder, int32_t option) override;
    IPath* next() override;
    tresult reset() override;

protected:
    ~FFolderIterator() override = default;

private:
    static FUnknown* createIdentity();

    IPtr<FFileIterator> listing_;
};

} // namespace vorn
