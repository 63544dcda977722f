// The shared body of the image harnesses: a picture read by one codec and written back by it.
#pragma once

#include "fuzzinput.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"

namespace vorn::fuzz {

inline void importImage(const FFileType& type, const uint8_t* data, size_t size)
{
    auto filter = IPtr<UImageFilter>::adopt(newCodecFilter(type));
    IPtr<FMemoryStream> stream = streamOf(data, size);
    auto bitmap = IPtr<UDIBitmap>::adopt(filter->import(*stream, 0));
    if (!bitmap)
        return;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    filter->exportBitmap(*bitmap, *out, 0);
}

} // namespace vorn::fuzz
