// UBitmapValue, a two-state value that carries a picture for the controls that show it.
#pragma once

#include "gui/values/uvalue.h"

namespace vorn {

class UBitmap;

// Its integer, range and text are the plain value's. GUI thread only.
class UBitmapValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(UBitmapValue, UValue)

    // Retains the bitmap (null allowed).
    explicit UBitmapValue(UBitmap* bitmap = nullptr);
    // A value in the initial state on the same bitmap; flags, tag and controller are not copied.
    UBitmapValue(const UBitmapValue& other);

    CmObject* clone() const override { return new UBitmapValue(*this); }

    // Nothing for the same bitmap; else retains the new one and announces message 1.
    void setBitmap(UBitmap* bitmap);
    // As setBitmap, then reports an edit in every case.
    void setBitmapAndEdit(UBitmap* bitmap);
    // No reference added.
    UBitmap* getBitmap() const { return bitmap_; }

protected:
    ~UBitmapValue() override;

private:
    UBitmap* bitmap_ = nullptr;
};

} // namespace vorn
