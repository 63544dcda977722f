// UImageFilter and the image filter registry: picture files read into and written from
// UDIBitmaps by file type, the wildcard type, loading and export, and PPathToUDIBitmapFilter.
#pragma once

#include "storage/urlpathconverter.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class FFileType;
class FPath;
class FStream;
class UBitmap;
class UDIBitmap;
class UView;

// One picture format's reader and writer. Filters are shared by the registry; any thread may
// run import and export on its own bitmaps and streams, one call at a time per filter.
class UImageFilter : public CmObject
{
public:
    VORN_DECLARE_TYPE(UImageFilter, CmObject)

    // A new 32-bit premultiplied bitmap read from the stream's position (one reference for the
    // caller), or null for a stream that is truncated, corrupt, of another format or claims
    // a picture too large to be real. The load flags are passed through from the caller.
    virtual UDIBitmap* import(FStream& input, int32_t loadFlags) { return nullptr; }
    // False for filters that can only export.
    virtual bool canImport() const { return true; }
    // Writes the bitmap at the stream's position; false when the filter cannot write or the
    // bitmap has no 32-bit pixels (the stream may then hold a partial picture).
    virtual bool exportBitmap(UBitmap& bitmap, FStream& output, int32_t flags) { return false; }
    // The view for the options dialog, or null; it stays the filter's.
    virtual UView* getOptionsView() { return nullptr; }
    // The text of the last error, or null.
    virtual const char16_t* getErrorText() const { return nullptr; }

protected:
    ~UImageFilter() override = default;
};

// The registry is process-wide, created on first use and released at exit; its calls belong
// to the GUI thread. Its first use also registers the filters of the built-in codecs.

// The type that stands for every picture format the codecs know ("Meta Bitmap Importer", "*").
const FFileType& wildcardImageType();
// Takes over the caller's reference to the filter and keeps a copy of the type; false (the
// filter released) when a null filter is given or an equal type is registered already.
bool registerImageFilter(const FFileType& type, UImageFilter* filter);
// The filter registered for an equal type (not referenced for the caller), or null.
UImageFilter* findImageFilter(const FFileType& type);
// Adds a new copy of each registered type but the wildcard type to the container, which takes
// over the references; with onlyImportable only the types whose filter can import.
void collectImageFileTypes(CmContainer& container, bool onlyImportable);
// False for the extension "psd" (lower case, exactly); else whether a filter is registered for
// the path's file type.
bool canImportImage(FPath& path);

// A new bitmap read from the file (one reference for the caller), or null when the file cannot
// be opened or read or no filter (not even the wildcard's) takes its type.
UDIBitmap* loadImage(FPath& path, int32_t loadFlags);
// A new bitmap read from the stream's position by the filter of the type its content shows
// (else the wildcard's), or null. The stream's type is set to the detected one (or the wildcard
// type); the stream is left where the filter stopped reading.
UDIBitmap* loadImage(FStream& input, int32_t loadFlags);

// Writes the bitmap with the filter of the stream's file type, else the BMP type's filter;
// false when there is none or the export fails. The options dialog is not offered here:
// showOptions does not change what is written.
bool exportImage(UBitmap& bitmap, FStream& output, bool showOptions, int32_t flags);
// Creates the file (mode 2) and writes it as exportImage does, the stream typed by the path;
// false when the file cannot be created, the export fails or the file cannot be put in place.
bool exportImageToPath(UBitmap& bitmap, FPath& path, bool showOptions, int32_t flags);

// Turns native paths of importable pictures into bitmaps.
class PPathToUDIBitmapFilter : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(PPathToUDIBitmapFilter, ObjectConverter)

    // Yes for an FNPath that canImportImage accepts and the target "UDIBitmap", "UBitmap" or
    // "CmObject".
    tresult canConvert(FUnknown* source, const char* targetClassName) override;
    // A new UDIBitmap (as its CmObject, one reference for the caller) loaded with flags 32 from an
    // FNPath source for the targets canConvert accepts; null for other sources and targets and
    // for pictures that cannot be read.
    FUnknown* convert(FUnknown* source, const char* targetClassName) override;
    CmObject* clone() const override { return new PPathToUDIBitmapFilter; }

protected:
    ~PPathToUDIBitmapFilter() override = default;
};

} // namespace vorn
