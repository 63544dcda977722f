// The image filter registry, picture loading and export, and the path-to-bitmap converter.
#include "gui/graphics/uimagefilter.h"

#include "collect/cmassociation.h"
#include "collect/ffiletype.h"
#include "gui/graphics/ubitmapfilehandler.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstring>
#include <memory>
#include <new>

namespace vorn {

namespace {

// Maps file types to the filters that read and write them, and builds picture loading, export and
// path conversion on that lookup. The dictionary is made on the first call that needs it, together
// with the built-in filters. Loading picks a filter by the path's type or by the type detected in
// the stream, and falls back to the wildcard filter. Export picks by the stream's type and falls
// back to the BMP filter. The path functions open the file, hand over to the filter and close the
// file again whatever the result.
FObject* gRegistry = nullptr;

// The registry, made on first use with the built-in codecs' filters; null when it cannot be made.
CmDictionary* registry()
{
    // The global is set before the built-in filters are registered, because registering comes back
    // through this function. With the pointer still null, that nested call would build a second
    // dictionary.
    if (!gRegistry) {
        CmDictionary* dictionary = new (std::nothrow) CmDictionary;
        if (!dictionary)
            return nullptr;
        dictionary->setOwnership(CmContainer::kTakesOver);
        gRegistry = dictionary;
        addSingleton(&gRegistry);
        registerBuiltinImageFilters();
        UBitmapFileHandler::registerBmpHandler();
    }
    return static_cast<CmDictionary*>(gRegistry);
}

// Case-sensitive match against three class names; the null test comes first because strcmp must
// not get a null pointer.
bool isOneOf(const char* name, const char* a, const char* b, const char* c)
{
    return name && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0 || std::strcmp(name, c) == 0);
}

} // namespace

const FFileType& wildcardImageType()
{
    static const FFileType type(u"Meta Bitmap Importer", u"****", u"*", u"*", u"image/***");
    return type;
}

// The key is a private copy of the type, so the caller's object need not outlive the call.
bool registerImageFilter(const FFileType& type, UImageFilter* filter)
{
    CmDictionary* filters = registry();
    FFileType* key = new (std::nothrow) FFileType(type);
    if (!filters || !filter || !key || !filters->add(key, filter)) {
        // The dictionary owns neither object when the add did not happen, so both references are
        // dropped here, including the one the caller gave up.
        if (key)
            key->release();
        if (filter)
            filter->release();
        return false;
    }
    return true;
}

UImageFilter* findImageFilter(const FFileType& type)
{
    CmDictionary* filters = registry();
    return filters ? static_cast<UImageFilter*>(filters->lookup(&type)) : nullptr;
}

void collectImageFileTypes(CmContainer& container, bool onlyImportable)
{
    CmDictionary* filters = registry();
    if (!filters)
        return;
    std::unique_ptr<CmIterator> it(filters->newIterator());
    while (it && !it->done()) {
        auto* pair = static_cast<CmAssociation*>(it->next());
        auto* type = static_cast<FFileType*>(pair->getKey());
        auto* filter = static_cast<UImageFilter*>(pair->getValue());
        // The iterator has already moved on, so skipping an entry cannot repeat it.
        if (type->isEqual(&wildcardImageType()) || (onlyImportable && !filter->canImport()))
            continue;
        FFileType* copy = new (std::nothrow) FFileType(*type);
        // A copy the container refused still belongs to this function.
        if (copy && !container.add(copy))
            copy->release();
    }
}

bool canImportImage(FPath& path)
{
    // The extension is tested before the lookup, so "psd" is refused even if a filter is
    // registered for its type.
    String extension;
    if (path.getExtension(extension) && extension.compare(ConstString(u"psd")) == 0)
        return false;
    return findImageFilter(path.getFileType()) != nullptr;
}

// The filter is chosen before the file is opened, so nothing is opened when neither the type's own
// filter nor the wildcard's exists.
UDIBitmap* loadImage(FPath& path, int32_t loadFlags)
{
    UImageFilter* filter = findImageFilter(path.getFileType());
    if (!filter)
        filter = findImageFilter(wildcardImageType());
    if (!filter)
        return nullptr;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(&path, kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return nullptr;
    UDIBitmap* bitmap = filter->import(*stream, loadFlags);
    files.closeStream(stream);
    return bitmap;
}

UDIBitmap* loadImage(FStream& input, int32_t loadFlags)
{
    // Called for its side effect: the first use registers the built-in types and their detector,
    // which the detection below relies on.
    registry();
    const int64_t start = input.tell();
    const FFileType* detected = FFileType::detectFromStream(input);
    // Detection may have moved the position, and filters read from where the stream stands, so a
    // failed return to the start ends the load before the stream's type is changed.
    if (input.seek(start, FStreamer::kSeekSet) != start)
        return nullptr;
    input.setFileType(detected ? *detected : wildcardImageType());
    UImageFilter* filter = detected ? findImageFilter(*detected) : nullptr;
    if (!filter)
        filter = findImageFilter(wildcardImageType());
    return filter ? filter->import(input, loadFlags) : nullptr;
}

bool exportImage(UBitmap& bitmap, FStream& output, bool showOptions, int32_t flags)
{
    UImageFilter* filter = findImageFilter(output.getFileType());
    // The BMP filter steps in only when no filter is registered for the type; a registered filter
    // that cannot write makes the export fail.
    if (!filter)
        filter = findImageFilter(UBitmapFileHandler::fileType());
    return filter && filter->exportBitmap(bitmap, output, flags);
}

bool exportImageToPath(UBitmap& bitmap, FPath& path, bool showOptions, int32_t flags)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(&path, kStreamWrite, nullptr);
    if (!stream)
        return false;
    // A type already set on the stream wins; otherwise the path's type decides which filter
    // exportImage finds.
    if (!stream->getFileType().hasContent())
        stream->setFileType(path.getFileType());
    const bool written = exportImage(bitmap, *stream, showOptions, flags);
    // A picture that could not be written completely must not replace the file.
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    // The stream is closed after a failed export too, and a failed close turns a successful export
    // into false.
    const bool closed = files.closeStream(stream);
    return written && closed;
}

tresult PPathToUDIBitmapFilter::canConvert(FUnknown* source, const char* targetClassName)
{
    FNPath* path = castToFNPath(source);
    return path && isOneOf(targetClassName, "UDIBitmap", "UBitmap", "CmObject") && canImportImage(*path)
               ? kResultOk
               : kResultFalse;
}

// The path goes straight to loadImage without asking canImportImage again, so a type with no
// filter of its own still reaches the wildcard filter.
FUnknown* PPathToUDIBitmapFilter::convert(FUnknown* source, const char* targetClassName)
{
    FNPath* path = castToFNPath(source);
    if (!path || !isOneOf(targetClassName, "UDIBitmap", "UBitmap", "CmObject"))
        return nullptr;
    UDIBitmap* bitmap = loadImage(*path, 32);
    return bitmap ? static_cast<CmObject*>(bitmap) : nullptr;
}

} // namespace vorn
