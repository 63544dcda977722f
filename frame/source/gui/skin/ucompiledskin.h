// Compiled skins: a loaded description stored element by element, with the pixels of its loaded
// bitmaps, in a cache file of the user settings, and read back when the file is still current.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class CmTime;
class FNPath;
class FPath;
class FStream;
class FStreamer;
class UBitmap;
class UDIBitmap;
class UIDescription;
struct Rect;

// The version written after the magic "UIDC".
constexpr int32_t kCompiledSkinVersion = 4106;

// The cache file of a description: "%08X_" of the hash of its folder text, the description's
// file name and ".compiled", in "Compiled Skins" of the user settings folder (not created here).
// One reference for the caller; null while the application folders are not known.
FNPath* compiledSkinPath(const FPath& descriptionPath);

// Writes the description (its resources made first, so that bitmaps are loaded) to the cache
// file of the path. False, the old cache file left as it was, when the file cannot be created
// or an element cannot be stored (the kinds without compiled record). GUI thread.
bool saveCompiledSkin(UIDescription& description, const FPath& descriptionPath);
// The description read from the cache file of the path (one reference for the caller), or null
// when either file is missing, the cache is older than the description or one of its includes,
// was written for another language or version, or is damaged. With headerOnly only the header
// is read. A description with a scheme section resets the default scheme and applies it; a
// cache damaged after that section leaves the default scheme as it was.
UIDescription* loadCompiledSkin(const FPath& descriptionPath, bool headerOnly);

// The records of a cache file, as saveCompiledSkin writes them and loadCompiledSkin reads them:
// the magic, the version, the language, then the header, resources, scheme and templates.
// Reading answers the description (one reference for the caller), or null when the stream is of
// another version or language or damaged; an include of the header newer than includeTime (when
// given) also gives null. Includes are looked up beside descriptionPath.
bool writeCompiledSkin(FStreamer& writer, UIDescription& description);
UIDescription* readCompiledSkin(FStreamer& reader, bool headerOnly, const FPath& descriptionPath,
                                const CmTime* includeTime);
// writeCompiledSkin through a buffer of whole blocks, as the cache file is written: the records
// go a few bytes at a time, which to a file stream would be one system call each. The buffer
// reaches the stream before the answer; false as writeCompiledSkin answers it, when there is no
// memory for the block and when the stream took fewer bytes than given.
bool writeCompiledSkinTo(FStream& stream, UIDescription& description);
// readCompiledSkin over a stream read ahead in blocks, as the cache file is read: the records
// come a few bytes at a time, which from a file stream would be one system call each. The
// stream is left just after the bytes the records used, as readCompiledSkin leaves it. Null
// as readCompiledSkin answers it, and when there is no memory for the block.
UIDescription* readCompiledSkinFrom(FStream& stream, bool headerOnly, const FPath& descriptionPath,
                                    const CmTime* includeTime);

// The pieces of the element records.
bool writeCompiledRect(FStreamer& writer, const Rect& rect);
bool readCompiledRect(FStreamer& reader, Rect& rect);
// "RBMP" and the rows of a 32-bit UDIBitmap with pixels; an int32 0 for any other bitmap or null.
bool writeCompiledPicture(FStreamer& writer, UBitmap* bitmap);
// The picture written by writeCompiledPicture: picture stays null for 0, an empty size or a
// depth that needs a colour table. False when the record is cut short or lies about its size.
bool readCompiledPicture(FStreamer& reader, IPtr<UDIBitmap>& picture);

} // namespace vorn
