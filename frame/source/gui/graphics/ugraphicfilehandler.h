// UGraphicFileHandler, the reader (and where it can, writer) of one picture format, and
// GDIGraphicHandler, the handler of each format the codec module decodes.
#pragma once

#include "gui/graphics/uimagefilter.h"

namespace vorn {

class FFileType;
class FStream;
class UBitmap;
class UDIBitmap;

// A graphic file handler is the image filter of its format: the registry of image filters is
// the list of graphic handlers, by file type, with the wildcard type's handler for any other
// file. One call at a time per handler.
class UGraphicFileHandler : public UImageFilter
{
public:
    VORN_DECLARE_TYPE(UGraphicFileHandler, UImageFilter)

    // Reads the picture at the stream's position into the bitmap, which takes its size and
    // pixels; false, the bitmap unchanged, when the handler cannot decode the stream.
    virtual bool load(UDIBitmap& bitmap, FStream& stream) = 0;
    virtual bool canSave() const { return false; }
    // False when the handler cannot save or the write fails (the stream may then hold part of a
    // picture).
    virtual bool save(UBitmap& bitmap, FStream& stream) { return false; }

    // The image-filter face: a new bitmap loaded from the stream, or null; and save.
    UDIBitmap* import(FStream& input, int32_t loadFlags) override;
    bool exportBitmap(UBitmap& bitmap, FStream& output, int32_t flags) override;

protected:
    ~UGraphicFileHandler() override = default;
};

// The handler of one of the codec module's formats (PNG, JPEG, GIF, TIFF), or, without a file
// type, the handler for any other file: it reads whichever of them the content shows and
// saves nothing. BMP is the framework's own handler's.
class GDIGraphicHandler : public UGraphicFileHandler
{
public:
    VORN_DECLARE_TYPE(GDIGraphicHandler, UGraphicFileHandler)

    // type is one of the codec module's types (static objects alive until exit), or null.
    explicit GDIGraphicHandler(const FFileType* type);
    GDIGraphicHandler(const GDIGraphicHandler& other);
    CmObject* clone() const override { return new GDIGraphicHandler(*this); }

    const FFileType* getFileType() const { return fileType_; }
    // Into the bitmap, which becomes 32 bits deep; a failed decode leaves it unchanged.
    bool load(UDIBitmap& bitmap, FStream& stream) override;
    // Straight from the codec, without the copy load makes.
    UDIBitmap* import(FStream& input, int32_t loadFlags) override;
    bool canSave() const override { return canSave_; }
    bool save(UBitmap& bitmap, FStream& stream) override;
    const char16_t* getErrorText() const override { return error_; }

protected:
    ~GDIGraphicHandler() override = default;

private:
    const FFileType* fileType_;
    bool canSave_;
    const char16_t* error_ = nullptr;
};

} // namespace vorn
