// UDataPackage: the package's contents and its interface answers.
#include "gui/view/udatapackage.h"

#include "base/classfactory.h"
#include "gui/graphics/ubitmap.h"
#include "storage/fpath.h"

namespace vorn {

namespace {

// Holds what a view gives away, with objects, paths, two texts and a bitmap each in a store of its
// own that is filled by setters and read back by index or by appending. Ownership differs by kind:
// an added object gets a further reference, while a path or bitmap brings the caller's reference
// with it. All of them are given back when the package goes.
FUnknown* createDataPackage()
{
    return static_cast<CmObject*>(new UDataPackage());
}

} // namespace

MetaClass UDataPackage::metaClass("UDataPackage", &createDataPackage, nullptr, &CmObject::metaClass);

UDataPackage::UDataPackage(const UDataPackage& other)
    : CmObject(other), IDataSource(), objects_(other.objects_), paths_(other.paths_), text_(other.text_),
      text2_(other.text2_), bitmap_(other.bitmap_)
{
}

IDataPackage* UDataPackage::create()
{
    return new UDataPackage();
}

tresult UDataPackage::queryInterface(const uint8_t* iid, void** obj)
{
    // The data interface is tried first. Other identifiers, and a null obj, are left to the base
    // class.
    if (obj && answerInterface<IDataSource>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

CmObject* UDataPackage::getObject(int32_t index)
{
    // The lower bound is tested before the cast to size_t, which would turn -1 into a huge index.
    return index >= 0 && index < countObjects() ? objects_[size_t(index)].get() : nullptr;
}

bool UDataPackage::getText(String& text)
{
    if (text_.isEmpty())
        return false;
    text.append(text_);
    return true;
}

bool UDataPackage::getRichText(String& text)
{
    if (text2_.isEmpty())
        return false;
    text.append(text2_);
    return true;
}

FPath* UDataPackage::getFile(int32_t index)
{
    return index >= 0 && index < countFiles() ? paths_[size_t(index)].get() : nullptr;
}

void UDataPackage::addObject(CmObject* object)
{
    // Null never enters the list, so a null from getObject can only mean an index out of range.
    if (object)
        objects_.emplace_back(object);
}

void UDataPackage::setText(const ConstString& text)
{
    text_ = String(text);
}

void UDataPackage::setText2(const ConstString& text)
{
    text2_ = String(text);
}

void UDataPackage::addPath(FPath* path)
{
    if (path)
        paths_.push_back(IPtr<FPath>::adopt(path));
}

void UDataPackage::setBitmap(UBitmap* bitmap)
{
    bitmap_ = IPtr<UBitmap>::adopt(bitmap);
}

} // namespace vorn
