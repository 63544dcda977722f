// The shared body of the image harnesses: a picture read by one codec and written back by it.
#pragma once

#include "fuzzinput.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"

namespace vorn::fuzz {

// An empty stream whose block already has room for the bitmap's pixels and a header, so that
// writing the picture back needs no growth: the stream grows in 4096-byte steps, and under the
// sanitizers every step copies the whole block, which would time out on a large picture.
inline IPtr<FMemoryStream> exportTargetFor(const UDIBitmap& bitmap)
{
    constexpr int64_t kHeaderRoom = 4096;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    out->setSize(int64_t(bitmap.getStride()) * bitmap.getHeight() + kHeaderRoom);
    out->clear();
    return out;
}

inline void importImage(const FFileType& type, const uint8_t* data, size_t size)
{
    auto filter = IPtr<UImageFilter>::adopt(newCodecFilter(type));
    IPtr<FMemoryStream> stream = streamOf(data, size);
    auto bitmap = IPtr<UDIBitmap>::adopt(filter->import(*stream, 0));
    if (!bitmap)
        return;
    IPtr<FMemoryStream> out = exportTargetFor(*bitmap);
    filter->exportBitmap(*bitmap, *out, 0);
}

} // namespace vorn::fuzz
