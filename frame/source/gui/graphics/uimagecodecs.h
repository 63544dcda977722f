// The built-in picture codecs behind the image filters: PNG, JPEG, GIF and TIFF, their file
// types and content detection, and the wildcard filter that reads any of them.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

class FFileType;
class FStream;
class UBitmap;
class UDIBitmap;
class UImageFilter;

// Limits every reader applies before it takes memory for a picture: a side of at most
// kMaxImageSide pixels, at most kMaxImagePixels pixels, a file of at most kMaxImageFileBytes.
constexpr int32_t kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
constexpr int64_t kMaxImageFileBytes = int64_t(1) << 28;

// The first extension of a codec's extension list ("*.JPG;*.JPEG" gives "JPG"): every "*."
// removed, then everything from a ";" after the first character cut. Empty for null.
std::u16string firstListedExtension(const char16_t* list);

// The registered types of the codecs, each named by its codec's description, with the first
// extension of its list as extension, the list's second spelling as Unix type ("jpeg" beside
// "jpg") and its MIME type; static objects alive until exit.
const FFileType& pngImageType();
const FFileType& jpegImageType();
const FFileType& gifImageType();
const FFileType& tiffImageType();

// The type whose signature starts the bytes (count of them valid), or null.
const FFileType* detectImageType(const uint8_t* bytes, int32_t count);

// Whether the type is one of the four.
bool isCodecImageType(const FFileType& type);
// A new 32-bit premultiplied bitmap (one reference for the caller) decoded from the stream's
// position by the codec of the type, or of the type the content shows when type is null; null
// for a stream that is truncated, corrupt, too large to be real or of no format the codecs know.
UDIBitmap* decodeImage(const FFileType* type, FStream& input);
// Writes the bitmap (converted to 32 bits first when it is another kind) with the codec of the
// type; false for another type, a bitmap without pixels or a failed write.
bool encodeImage(const FFileType& type, UBitmap& bitmap, FStream& output);

// A new graphic file handler for one of the four types (one reference for the caller), null for
// other types.
UImageFilter* newCodecFilter(const FFileType& type);
// A new graphic file handler without a type, which reads whichever of the four formats the
// content shows and writes nothing.
UImageFilter* newWildcardImageFilter();

// Registers the four types and their detector among the known file types, and registers a
// filter for each and the wildcard filter with the image filter registry. Runs once; later
// calls do nothing. The start-up procedure "GDIGraphicHandler" (priority 0) calls it, and so
// does the registry's first use. GUI thread.
void registerBuiltinImageFilters();

} // namespace vorn
