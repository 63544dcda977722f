// UGraphicFileHandler's image-filter face and GDIGraphicHandler over the codec module.
#include "gui/graphics/ugraphicfilehandler.h"

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/uimagecodecs.h"

#include <new>

namespace vorn {

// Maps the image-filter calls import and exportBitmap to a handler's load and save, and implements
// those for the codec module's formats. The base import loads into a new bitmap and releases it on
// failure, while GDIGraphicHandler hands on the decoded bitmap directly. Its load, import and save
// each set error_ anew, to null on success.
UDIBitmap* UGraphicFileHandler::import(FStream& input, int32_t)
{
    auto* bitmap = new (std::nothrow) UDIBitmap();
    if (bitmap && !load(*bitmap, input)) {
        bitmap->release();
        return nullptr;
    }
    return bitmap;
}

bool UGraphicFileHandler::exportBitmap(UBitmap& bitmap, FStream& output, int32_t)
{
    return save(bitmap, output);
}

// A null type never reaches isCodecImageType, which needs an object to refer to.
GDIGraphicHandler::GDIGraphicHandler(const FFileType* type) : fileType_(type), canSave_(type && isCodecImageType(*type))
{
}

// error_ is not copied, so a clone starts without an error text.
GDIGraphicHandler::GDIGraphicHandler(const GDIGraphicHandler& other)
    : UGraphicFileHandler(other), fileType_(other.fileType_), canSave_(other.canSave_)
{
}

bool GDIGraphicHandler::load(UDIBitmap& bitmap, FStream& stream)
{
    UDIBitmap* loaded = decodeImage(fileType_, stream);
    error_ = loaded ? nullptr : u"The picture could not be read.";
    if (!loaded)
        return false;
    const Rect bounds(0, 0, loaded->getWidth(), loaded->getHeight());
    const bool made = bitmap.createSection(Point(bounds.right, bounds.bottom), 32, nullptr);
    if (made)
        bitmap.copyFromBitmap(loaded, bounds, bounds, UDrawDevice::kTransferCopy);
    // The decoded bitmap is released whether or not the section could be made.
    loaded->release();
    return made;
}

UDIBitmap* GDIGraphicHandler::import(FStream& input, int32_t)
{
    UDIBitmap* loaded = decodeImage(fileType_, input);
    error_ = loaded ? nullptr : u"The picture could not be read.";
    return loaded;
}

bool GDIGraphicHandler::save(UBitmap& bitmap, FStream& stream)
{
    // canSave_ is true only with a non-null type, so it guards the dereference of fileType_.
    const bool ok = canSave_ && encodeImage(*fileType_, bitmap, stream);
    error_ = ok ? nullptr : u"The picture could not be written.";
    return ok;
}

} // namespace vorn
