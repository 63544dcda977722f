// UBitmapCollection's list and selection, and USkinBitmapCollection's forwarding to the skin.
#include "gui/skin/ubitmapcollection.h"

#include "base/classfactory.h"
#include "gui/graphics/ubitmap.h"

#include <cstring>

namespace vorn {

namespace {

// Keeps bitmaps in an ordered list with names and one current entry, and lets a second kind of
// collection borrow its answers from the loaded skin. The list owns one reference per entry, while
// the current pointer has none of its own and relies on the list to keep its bitmap alive. The
// skin variant stays empty until skinChanged finds a collection of its name. From then on it
// passes counting, selecting and searching to that shared collection, so a selection made through
// it is seen by the collection's other users.
FUnknown* createBitmapCollection()
{
    return static_cast<CmObject*>(new UBitmapCollection());
}

} // namespace

MetaClass UBitmapCollection::metaClass("UBitmapCollection", &createBitmapCollection, nullptr, &CmObject::metaClass);
MetaClass USkinBitmapCollection::metaClass("USkinBitmapCollection", nullptr, nullptr, &UBitmapCollection::metaClass);

UBitmapCollection::UBitmapCollection(UBitmap* first, const char* name)
{
    add(first, name);
    select(0);
}

// The entries are copied as plain pointers, so each needs a further reference to balance the
// release in the destructor.
UBitmapCollection::UBitmapCollection(const UBitmapCollection& other)
    : CmObject(other), bitmaps_(other.bitmaps_), current_(other.current_)
{
    for (Entry& entry : bitmaps_)
        entry.bitmap->addRef();
}

UBitmapCollection::~UBitmapCollection()
{
    for (Entry& entry : bitmaps_)
        entry.bitmap->release();
}

bool UBitmapCollection::add(UBitmap* bitmap, const char* name)
{
    if (!bitmap)
        return false;
    bitmaps_.push_back({bitmap, String(name ? name : "")});
    return true;
}

bool UBitmapCollection::select(int32_t index)
{
    // An index out of range clears the selection: with 3 bitmaps, 3 or -1 leaves none current.
    current_ = at(index);
    return true;
}

UBitmap* UBitmapCollection::at(int32_t index) const
{
    return index >= 0 && index < count() ? bitmaps_[size_t(index)].bitmap : nullptr;
}

UBitmap* UBitmapCollection::find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const Entry& entry : bitmaps_) {
        const char* text = entry.name.text8();
        if (std::strcmp(text ? text : "", name) == 0)
            return entry.bitmap;
    }
    return nullptr;
}

USkinBitmapCollection::USkinBitmapCollection(const char* name) : name_(name)
{
}

USkinBitmapCollection::USkinBitmapCollection(const USkinBitmapCollection& other)
    : UBitmapCollection(other), ISkinDependent(other), skinCollection_(other.skinCollection_), name_(other.name_)
{
    if (skinCollection_)
        skinCollection_->addRef();
}

USkinBitmapCollection::~USkinBitmapCollection()
{
    if (skinCollection_)
        skinCollection_->release();
}

void USkinBitmapCollection::skinChanged()
{
    UIWizard* wizard = UIWizard::peekGlobal();
    if (!wizard)
        return;
    // The new collection is retained before the old one is released, because both may be the same
    // object and the release could otherwise destroy it. Without a wizard the old collection
    // stays; with a wizard that finds none, it is dropped.
    UBitmapCollection* found = wizard->findBitmapCollection(name_);
    if (found)
        found->addRef();
    if (skinCollection_)
        skinCollection_->release();
    skinCollection_ = found;
}

int32_t USkinBitmapCollection::count() const
{
    return skinCollection_ ? skinCollection_->count() : 0;
}

bool USkinBitmapCollection::select(int32_t index)
{
    return skinCollection_ && skinCollection_->select(index);
}

UBitmap* USkinBitmapCollection::getCurrent() const
{
    return skinCollection_ ? skinCollection_->getCurrent() : nullptr;
}

UBitmap* USkinBitmapCollection::at(int32_t index) const
{
    return skinCollection_ ? skinCollection_->at(index) : nullptr;
}

UBitmap* USkinBitmapCollection::find(const char* name) const
{
    return skinCollection_ ? skinCollection_->find(name) : nullptr;
}

} // namespace vorn
