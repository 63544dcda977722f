// The bitmap value.
#include "gui/values/ubitmapvalue.h"

#include "base/classfactory.h"
#include "gui/graphics/ubitmap.h"

namespace vorn {

namespace {

FUnknown* createUBitmapValue() { return static_cast<CmObject*>(new UBitmapValue); }

} // namespace

MetaClass UBitmapValue::metaClass("UBitmapValue", &createUBitmapValue, nullptr, &UValue::metaClass);

UBitmapValue::UBitmapValue(UBitmap* bitmap) : bitmap_(bitmap)
{
    if (bitmap_)
        bitmap_->addRef();
}

UBitmapValue::UBitmapValue(const UBitmapValue& other) : UValue(), bitmap_(other.bitmap_)
{
    if (bitmap_)
        bitmap_->addRef();
    changed(kMsgChanged);
}

UBitmapValue::~UBitmapValue()
{
    if (bitmap_)
        bitmap_->release();
}

void UBitmapValue::setBitmap(UBitmap* bitmap)
{
    if (bitmap == bitmap_)
        return;
    if (bitmap)
        bitmap->addRef();
    if (bitmap_)
        bitmap_->release();
    bitmap_ = bitmap;
    changed(kMsgChanged);
}

void UBitmapValue::setBitmapAndEdit(UBitmap* bitmap)
{
    setBitmap(bitmap);
    edited();
}

} // namespace vorn
