// The built-in picture codecs behind the image filters: PNG, JPEG, GIF and TIFF, their file
// types and content detection, and the wildcard filter that reads any of them.
#pragma once

#include <cstdint>

namespace vorn {

class FFileType;
class UImageFilter;

// Limits every reader applies before it takes memory for a picture: a side of at most
// kMaxImageSide pixels, at most kMaxImagePixels pixels, a file of at most kMaxImageFileBytes.
constexpr int32_t kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
constexpr int64_t kMaxImageFileBytes = int64_t(1) << 28;

// The registered types of the codecs; static objects alive until exit.
const FFileType& pngImageType();
const FFileType& jpegImageType();
const FFileType& gifImageType();
const FFileType& tiffImageType();

// The type whose signature starts the bytes (count of them valid), or null.
const FFileType* detectImageType(const uint8_t* bytes, int32_t count);

// A new filter for one of the four types (one reference for the caller), null for other types.
UImageFilter* newCodecFilter(const FFileType& type);
// A new filter that reads whichever of the four formats the content shows and writes nothing.
UImageFilter* newWildcardImageFilter();

// Registers the four types and their detector among the known file types, and registers a
// filter for each and the wildcard filter with the image filter registry. Runs once; later
// calls do nothing. GUI thread.
void registerBuiltinImageFilters();

} // namespace vorn
