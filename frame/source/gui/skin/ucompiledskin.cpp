// The compiled-skin cache file: its name, the node records of the four sections, the pixel
// blocks of loaded bitmaps, and the rules for trusting a file.
#include "gui/skin/ucompiledskin.h"

#include "base/fstreamer.h"
#include "base/rect.h"
#include "collect/cmtime.h"
#include "collect/fstream.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "storage/applicationfolders.h"
#include "storage/fbufferedstream.h"
#include "storage/ffilestream.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace vorn {

namespace {

// The array parameter takes exactly four letters and the closing zero, so a tag of another length
// does not compile. The first letter lands in the lowest byte: "UIDC" gives 0x43444955.
constexpr int32_t tag(const char (&text)[5])
{
    return int32_t(uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16
                   | uint32_t(uint8_t(text[3])) << 24);
}

constexpr int32_t kMagic = tag("UIDC");
// The four section tags stand in the file in the order header, resources, scheme, templates. A
// section that is not there has an int32 0 in place of its tag, so the reader still finds the next
// one.
constexpr int32_t kHeaderTag = tag("SHDR");
constexpr int32_t kResourcesTag = tag("RSRC");
constexpr int32_t kSchemeTag = tag("SCHM");
constexpr int32_t kTemplatesTag = tag("TMPL");
// Opens every element record, so a reader that has lost its place stops at the next element
// instead of taking stray bytes for a kind.
constexpr int32_t kNodeTag = tag("NODE");
constexpr int32_t kPictureTag = tag("RBMP");
// Deeper trees than a parsed description may hold are refused, so that a damaged file cannot
// run the reader out of stack.
constexpr int32_t kMaxNodeDepth = 256;

// The writer stores this text and the reader compares against it, so a cache made under another
// user language is refused. A null code becomes empty text, which can still be stored and
// compared.
const char* currentLanguage()
{
    const char* code =
        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
    return code ? code : "";
}

// The record is the tag, the kind, the element's own data, the child count and then the children,
// depth first. It carries no length, so readNode has to take the same fields in the same order.
// One element that cannot be stored ends the whole writing.
bool writeNode(FStreamer& writer, const FTagNode& node)
{
    if (!writer.writeInt32(kNodeTag) || !writer.writeInt32(node.getKind()) || !node.writeCompiled(writer)
        || !writer.writeInt32(node.countChildren()))
        return false;
    for (int32_t i = 0; i < node.countChildren(); ++i) {
        if (!writeNode(writer, *node.getChild(i)))
            return false;
    }
    return true;
}

// Before the next child of a node that is to hold `wanted` in all: when the node fills the room
// made so far, doubles it (from 16) up to that, so that appending allocates a few times only and
// a damaged count reserves at most twice the children the records really hold.
void makeRoomForNext(FTagNode& node, int64_t wanted, int64_t& room)
{
    // With 100 children wanted, the room grows to 16, 32, 64 and then 100, each step taken when
    // the children held reach the room made before.
    const int64_t held = node.countChildren();
    if (held < room)
        return;
    room = std::min(wanted, std::max<int64_t>(16, 2 * held));
    // The sum that readChildren passes in can exceed the int32 range, hence the clamp before the
    // narrowing.
    node.reserveChildren(int32_t(std::min<int64_t>(room, INT32_MAX)));
}

// A new element with its subtree (owned by the caller), or null when the record is damaged.
FTagNode* readNode(FStreamer& reader, int32_t depth)
{
    int32_t marker = 0;
    int32_t kind = 0;
    // The depth is tested before anything is read. Callers start at 1, so 256 levels are accepted
    // and an element on level 257 makes the record count as damaged.
    if (depth > kMaxNodeDepth || !reader.readInt32(marker) || marker != kNodeTag || !reader.readInt32(kind))
        return nullptr;
    FTagNode* node = FTagNode::createByKind(kind);
    if (!node)
        return nullptr;
    int32_t count = 0;
    // readCompiled must use exactly the bytes writeCompiled produced for this kind. With no length
    // to skip by, one byte too many or too few would shift the count and everything after it.
    if (!node->readCompiled(reader) || !reader.readInt32(count)) {
        delete node;
        return nullptr;
    }
    int64_t room = 0;
    // A count of zero or below runs no pass and gives an element without children.
    for (int32_t i = 0; i < count; ++i) {
        makeRoomForNext(*node, count, room);
        FTagNode* child = readNode(reader, depth + 1);
        if (!child) {
            // The failed child was never attached, and the children appended earlier belong to
            // this node's subtree. Each level deletes its own node, so a damaged record deep down
            // unwinds the whole tree to null.
            delete node;
            return nullptr;
        }
        node->appendChild(child);
    }
    return node;
}

// The count and the records of a section's children.
bool writeChildren(FStreamer& writer, const FTagNode& section)
{
    // The section element itself is not stored, only its children: on reading they are added to
    // the section that the new description supplies.
    if (!writer.writeInt32(section.countChildren()))
        return false;
    for (int32_t i = 0; i < section.countChildren(); ++i) {
        if (!writeNode(writer, *section.getChild(i)))
            return false;
    }
    return true;
}

// On false the children added so far stay in the section. That is enough here because
// readCompiledSkin then drops the whole description.
bool readChildren(FStreamer& reader, FTagNode& section)
{
    int32_t count = 0;
    if (!reader.readInt32(count))
        return false;
    // Children the section already holds count towards the room, and the sum is made in 64 bits
    // because a damaged count near the int32 limit would overflow it.
    const int64_t wanted = int64_t(section.countChildren()) + count;
    int64_t room = 0;
    for (int32_t i = 0; i < count; ++i) {
        makeRoomForNext(section, wanted, room);
        FTagNode* child = readNode(reader, 1);
        if (!child)
            return false;
        section.addChild(child);
    }
    return true;
}

} // namespace

bool writeCompiledSkin(FStreamer& writer, UIDescription& description)
{
    String language(currentLanguage());
    if (!writer.writeInt32(kMagic) || !writer.writeInt32(kCompiledSkinVersion)
        || !writeCompiledString(writer, language))
        return false;
    FSkinNode* root = description.getRoot();
    // The header kept by the root is preferred. The search through the root's children is only the
    // fallback, and without either a 0 is written.
    FTagNode* header = root ? root->getCachedSection(kTagHeader) : nullptr;
    if (!header && root)
        header = root->findChild(nullptr, kTagHeader, false);
    // From here on ok carries the first failure along: once it is false, none of the later lines
    // writes anything.
    bool ok = header ? writer.writeInt32(kHeaderTag) && writeNode(writer, *header) : writer.writeInt32(0);
    FTagNode* resources = description.getRootSection(kTagResources);
    ok = ok && (resources ? writer.writeInt32(kResourcesTag) && writeChildren(writer, *resources) : writer.writeInt32(0));
    FTagNode* scheme = description.getRootSection(kTagScheme);
    // An empty scheme is stored as absent. Writing it would make the reader reset the default
    // scheme and apply a description with nothing in it.
    const bool hasScheme = scheme && scheme->countChildren() > 0;
    // Unlike resources and templates, the scheme goes out as a whole element, because the reader
    // replaces the section with it and hands it to the default scheme.
    ok = ok && (hasScheme ? writer.writeInt32(kSchemeTag) && writeNode(writer, *scheme) : writer.writeInt32(0));
    FTagNode* templates = description.getRootSection(kTagTemplates);
    ok = ok && (templates ? writer.writeInt32(kTemplatesTag) && writeChildren(writer, *templates) : writer.writeInt32(0));
    return ok;
}

namespace {

bool modifiedTime(FPath& path, CmTime& time)
{
    FNFileSystem& files = FNFileSystem::instance();
    CmTime created;
    return files.exists(&path) && files.getFileTimes(&path, time, created);
}

// True when an include of the header names an existing file changed after the cache was written.
bool includeIsNewer(FTagNode& header, const FPath& descriptionPath, const CmTime& cacheTime)
{
    // Only direct children of the header are looked at. For a description in C:\Skins, an include
    // named "parts/b.xml" is looked up as C:\Skins\parts\b.xml.
    for (int32_t i = 0; i < header.countChildren(); ++i) {
        FTagNode* include = header.getChild(i);
        if (include->getKind() != kTagInclude || include->getName().isEmpty())
            continue;
        String name(include->getName());
        name.replaceText8("/", "\\");
        IPtr<FNPath> file = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(kFile));
        if (!file)
            continue;
        // The copy starts as the description's own path. ascend takes off its file name, so that
        // descend starts from the folder beside it.
        file->assign(descriptionPath);
        file->ascend();
        file->descend(name, kFile);
        CmTime time;
        // A missing include does not make the cache stale, and neither does one changed within the
        // same second.
        if (modifiedTime(*file, time) && time.getSeconds() > cacheTime.getSeconds())
            return true;
    }
    return false;
}

// Reads the sections after the language into the description; false when a record is damaged,
// an include is newer than the cache (checked when includeTime is given) or a value is missing.
bool readDescription(FStreamer& reader, UIDescription& description, bool headerOnly, const FPath& descriptionPath,
                     const CmTime* includeTime)
{
    FSkinNode* root = description.getRoot();
    int32_t marker = 0;
    if (!root || !reader.readInt32(marker))
        return false;
    if (marker == kHeaderTag) {
        FTagNode* header = readNode(reader, 1);
        if (!header)
            return false;
        // On success the root owns the header, and only a refusal leaves it to be deleted here.
        // The pointer is still used below, while the root holds it.
        if (!root->setSection(header)) {
            delete header;
            return false;
        }
        // Tested as soon as the header is in, so a stale cache is given up before the other
        // sections are read and before the default scheme is touched.
        if (includeTime && includeIsNewer(*header, descriptionPath, *includeTime))
            return false;
    }
    // Nothing after the header has been read yet, not even the marker of the resources.
    if (headerOnly)
        return true;
    if (!reader.readInt32(marker))
        return false;
    // Any marker other than the expected one counts as an absent section. It is not put back: the
    // next read takes the int32 after it.
    if (marker == kResourcesTag) {
        FTagNode* resources = description.getRootSection(kTagResources);
        if (!resources || !readChildren(reader, *resources))
            return false;
    }
    if (!reader.readInt32(marker))
        return false;
    // A record damaged after the scheme puts the default scheme back as it was.
    std::optional<USchemeResetScope> schemeReset;
    if (marker == kSchemeTag) {
        FTagNode* scheme = readNode(reader, 1);
        if (!scheme)
            return false;
        if (!root->setSection(scheme)) {
            delete scheme;
            return false;
        }
        if (UScheme* defaults = UDelegatingScheme::getDefaultScheme()) {
            // The scope has to exist before the scheme is applied. Each return of false below
            // destroys it without keep(), and that is what brings the former scheme back.
            schemeReset.emplace(defaults, true);
            defaults->applyDescription(scheme);
        }
    }
    if (!reader.readInt32(marker))
        return false;
    if (marker == kTemplatesTag) {
        FTagNode* templates = description.getRootSection(kTagTemplates);
        if (!templates || !readChildren(reader, *templates))
            return false;
    }
    // Reached only when all sections were read, so the applied scheme may now stay.
    if (schemeReset)
        schemeReset->keep();
    return true;
}

} // namespace

FNPath* compiledSkinPath(const FPath& descriptionPath)
{
    // Without the settings folder the name would point into the working folder.
    if (!hasApplicationFolders())
        return nullptr;
    // The caches of all descriptions lie in one folder, so the description's folder goes into the
    // name as a hash.
    String folder(descriptionPath.getFolder());
    folder.toMultiByte();
    uint32_t hash = 0;
    // Each byte counts as a signed number, so 0xE4 adds -28, and the sum wraps at 32 bits. For the
    // folder text "C:" the steps are 67 + 0 + 5000 = 5067 and 58 + 4 * 5067 + 5000 = 25326, which
    // gives the prefix "000062EE_". Changing the formula orphans the caches already written.
    for (const char* p = folder.text8(); p && *p; ++p)
        hash = uint32_t(int32_t(int8_t(*p))) + hash * 4 + 5000;
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "%08X_", unsigned(hash));
    String name(prefix);
    name.append(descriptionPath.getName());
    name.append(ConstString(".compiled"));
    return new (std::nothrow) FNPath(name, kUserSettingsFolder, kFile, u"Compiled Skins", false);
}

bool saveCompiledSkin(UIDescription& description, const FPath& descriptionPath)
{
    IPtr<FNPath> cache = IPtr<FNPath>::adopt(compiledSkinPath(descriptionPath));
    if (!cache)
        return false;
    description.loadResources();
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(cache.get(), kStreamWrite, nullptr);
    if (!stream)
        return false;
    const bool written = writeCompiledSkinTo(*stream, description);
    // A cache that could not be written whole must not replace the one there.
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    // The stream is closed after a failed write too, and a failure to close counts as a failed
    // save.
    const bool closed = files.closeStream(stream);
    return written && closed;
}

UIDescription* loadCompiledSkin(const FPath& descriptionPath, bool headerOnly)
{
    IPtr<FNPath> cache = IPtr<FNPath>::adopt(compiledSkinPath(descriptionPath));
    IPtr<FNPath> source = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(kFile));
    if (!cache || !source)
        return nullptr;
    source->assign(descriptionPath);
    CmTime sourceTime;
    CmTime cacheTime;
    // A cache written in the same second as the description still counts as current; only an older
    // one is refused.
    if (!modifiedTime(*source, sourceTime) || !modifiedTime(*cache, cacheTime)
        || cacheTime.getSeconds() < sourceTime.getSeconds())
        return nullptr;
    String extension;
    // Only descriptions with the extension xml have their includes checked. For others a null time
    // is passed on, which switches that check off.
    const bool isXml = source->getExtension(extension) && extension.compare(ConstString("xml"), true) == 0;

    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(cache.get(), kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return nullptr;
    IPtr<UIDescription> description =
        IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, headerOnly, *source, isXml ? &cacheTime : nullptr));
    // Closed before the answer is looked at, so the stream is released on both paths.
    files.closeStream(stream);
    if (!description)
        return nullptr;
    FPath relative;
    // openSkinFileSystem also fills in relative, so it has to run before setFileSystem. When it
    // gives null, the description is returned without a file system from here.
    IPtr<FFileSystem> fileSystem = IPtr<FFileSystem>::adopt(openSkinFileSystem(*source, relative));
    if (fileSystem)
        description->setFileSystem(fileSystem.get(), &relative);
    UIDescription* answer = description.get();
    // The IPtr gives up its reference on return; this one is the caller's.
    answer->addRef();
    return answer;
}

UIDescription* readCompiledSkinFrom(FStream& stream, bool headerOnly, const FPath& descriptionPath,
                                    const CmTime* includeTime)
{
    constexpr int32_t kBlockSize = 64 * 1024;
    auto reader = IPtr<FBlockStreamReader>::adopt(new (std::nothrow) FBlockStreamReader(&stream, kBlockSize));
    if (!reader || !reader->isOk())
        return nullptr;
    UIDescription* description = readCompiledSkin(*reader, headerOnly, descriptionPath, includeTime);
    // The block read ahead of the records; a caller reading on expects the bytes after them.
    stream.seek(reader->tell(), FStreamer::kSeekSet);
    return description;
}

bool writeCompiledSkinTo(FStream& stream, UIDescription& description)
{
    constexpr int32_t kBlockSize = 64 * 1024;
    auto writer = IPtr<FBufferedStream>::adopt(new (std::nothrow) FBufferedStream(&stream, kBlockSize, true));
    if (!writer || !writer->isOk())
        return false;
    const bool written = writeCompiledSkin(*writer, description);
    // Flushed even after a failure, and before isOk is asked: a short write of the last block
    // shows only once that block has gone to the stream.
    writer->flush();
    return written && writer->isOk();
}

UIDescription* readCompiledSkin(FStreamer& reader, bool headerOnly, const FPath& descriptionPath,
                                const CmTime* includeTime)
{
    int32_t magic = 0;
    int32_t version = 0;
    String language;
    // Magic and version come first, so a file of another version is refused before any byte whose
    // layout may differ is interpreted. Raise kCompiledSkinVersion when a record changes.
    if (!reader.readInt32(magic) || magic != kMagic || !reader.readInt32(version) || version != kCompiledSkinVersion
        || !readCompiledString(reader, language) || language.compare(ConstString(currentLanguage())) != 0)
        return nullptr;
    IPtr<UIDescription> description = IPtr<UIDescription>::adopt(new (std::nothrow) UIDescription);
    if (!description || !readDescription(reader, *description, headerOnly, descriptionPath, includeTime))
        return nullptr;
    UIDescription* answer = description.get();
    answer->addRef();
    return answer;
}

bool writeCompiledRect(FStreamer& writer, const Rect& rect)
{
    return writer.writeInt32(rect.left) && writer.writeInt32(rect.top) && writer.writeInt32(rect.right)
           && writer.writeInt32(rect.bottom);
}

// On false the fields read before the failure are already overwritten.
bool readCompiledRect(FStreamer& reader, Rect& rect)
{
    return reader.readInt32(rect.left) && reader.readInt32(rect.top) && reader.readInt32(rect.right)
           && reader.readInt32(rect.bottom);
}

bool writeCompiledPicture(FStreamer& writer, UBitmap* bitmap)
{
    auto* pixels = bitmap && bitmap->isTypeOf("UDIBitmap") ? static_cast<UDIBitmap*>(bitmap) : nullptr;
    if (!pixels || !pixels->hasPixels())
        return writer.writeInt32(0);
    const int32_t height = pixels->getHeight();
    const int32_t stride = pixels->getStride();
    const uint8_t filler[4] = {};
    // The size covers the rows and the four closing bytes: 2 rows with a stride of 40 give 84. The
    // byte after it is the compression, and 0 is the only value the reader turns into a picture.
    if (!writer.writeInt32(kPictureTag) || !writer.writeInt32(pixels->getWidth()) || !writer.writeInt32(height)
        || !writer.writeInt32(pixels->getBitsPerPixel()) || !writer.writeInt32(height * stride + 4)
        || !writer.writeInt8u(0))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        if (writer.writeRaw(pixels->getRow(y), stride) != stride)
            return false;
    }
    return writer.writeRaw(filler, 4) == 4;
}

bool readCompiledPicture(FStreamer& reader, IPtr<UDIBitmap>& picture)
{
    // Cleared first, so a picture held from before does not survive a failure or a record without
    // pixels.
    picture.reset();
    int32_t marker = 0;
    if (!reader.readInt32(marker))
        return false;
    if (marker != kPictureTag)
        return true;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t size = 0;
    uint8_t compression = 0;
    if (!reader.readInt32(width) || !reader.readInt32(height) || !reader.readInt32(depth) || !reader.readInt32(size)
        || !reader.readInt8u(compression))
        return false;
    // Bounds the size to four bytes for each allowed pixel plus the four closing bytes, before the
    // loop below trusts it.
    if (size < 0 || size > kMaxImagePixels * 4 + 4)
        return false;
    // The bytes first, in blocks, so that a size the file does not hold takes no memory.
    std::vector<uint8_t> data;
    constexpr int32_t kBlock = 65536;
    // A size of 100000 is read as 65536 and then 34464 bytes. A file that ends early fails at the
    // block it cannot fill.
    while (int32_t(data.size()) < size) {
        const int32_t at = int32_t(data.size());
        const int32_t want = std::min(kBlock, size - at);
        data.resize(size_t(at + want));
        if (reader.readRaw(data.data() + at, want) != want)
            return false;
    }
    // All bytes of the record have been used by now, so an unusable picture is passed over with
    // true and the next record is still read from its proper place.
    const bool usable = compression == 0 && width > 0 && height > 0 && width <= kMaxImageSide
                        && height <= kMaxImageSide && depth >= 16;
    if (!usable)
        return true;
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(Point(width, height), depth));
    if (!bitmap || !bitmap->hasPixels())
        return true;
    // The stride is the new bitmap's, not one from the file, so the bytes must suffice for it: a
    // stride of 40 and 2 rows need 80 of the 84 read. The product is made in 64 bits.
    const int64_t stride = bitmap->getStride();
    if (stride * height > int64_t(data.size()))
        return false;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->getRow(y), data.data() + y * stride, size_t(stride));
    // The rows were filled through raw pointers, so the bitmap has to be told of the change.
    bitmap->markModified();
    picture = bitmap;
    return true;
}

} // namespace vorn
