// The resource element kinds: their attributes, writers and the making of their bitmaps.
#include "gui/skin/fresnode.h"

#include "base/fstreamer.h"
#include "base/saturatedcoordinate.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "gui/app/ucursor.h"
#include "gui/controls/ubitmapsection.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/udelegatedbitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udynamicbitmap.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/ucolortheme.h"
#include "gui/skin/ucompiledskin.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/upropertycollection.h"
#include "storage/ffilesystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Each table ends with an entry whose name is null, because the parse and write helpers get no
// length. The same table serves reading and writing an attribute, so a changed entry changes both
// directions. This one is a choice, where one name gives one value; the next three hold flags that
// are combined.
const StyleEntry kFrameAlignNames[] = {{"vertical", 0}, {"horizontal", 1}, {nullptr, 0}};
const StyleEntry kDBitmapStyles[] = {{"hrepeat", 1}, {"vrepeat", 2}, {nullptr, 0}};
const StyleEntry kPresetFlags[] = {{"temporary", int32_t(FPresetNode::kTemporary)}, {nullptr, 0}};
// The values combine: "repeat" and "backward" together give 1 + 32 = 33, while "once" is 0 and
// adds nothing. The largest sum, 1 + 16 + 32 + 64 + 256 + 512 = 881, fits the int16_t that holds
// the mode.
const StyleEntry kAnimationModes[] = {
    {"once", 0},
    {"repeat", 1},
    {"forward", 16},
    {"backward", 32},
    {"interrupt", 64},
    {"done-draw-disable", 256},
    {"done-draw-nothing", 512},
    {nullptr, 0},
};

constexpr int32_t kDefaultInterval = 100;

// Turns a missing attribute (null) into an empty string, so reading the attributes again clears a
// text that the new list no longer has.
String textOf(const char* text)
{
    return String(text ? text : "");
}

// The 32-bit bitmap of a picture file; null when it does not exist or does not decode.
UDIBitmap* readPicture(FFileSystem* files, const String& pathText)
{
    // Without files or a path there is nothing to open. The callers pass a null file system on
    // when there is no description, so this test covers that case too.
    if (!files || pathText.isEmpty())
        return nullptr;
    FPath path(pathText, kFile);
    if (!files->exists(&path))
        return nullptr;
    FStream* stream = files->openStream(&path, kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return nullptr;
    // The file type has to be set before the bitmap is constructed, since the constructor is what
    // reads the stream.
    stream->setFileType(path.getFileType());
    UDIBitmap* bitmap = new (std::nothrow) UDIBitmap(stream, 0);
    files->closeStream(stream);
    // A bitmap object exists even when decoding failed; having no pixels is the sign of that. The
    // stream is closed by now on both paths.
    if (bitmap && !bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    // The callers rely on 32 bits per pixel. The converted copy replaces the first bitmap, which
    // is released even when the copy could not be allocated; the result is then null. The caller
    // owns the one reference to what is returned.
    if (bitmap && bitmap->getBitsPerPixel() != 32) {
        UDIBitmap* converted = new (std::nothrow) UDIBitmap(bitmap);
        bitmap->release();
        bitmap = converted;
    }
    return bitmap;
}

// The file type by the extension of a resource path text. A bare file name stays whole in the
// path's folder part, where the path finds no extension, so the text is read here.
FFileType fileTypeOf(const String& pathText)
{
    FFileType type;
    // Takes the text after the last dot, unless a backslash follows it, since the dot then belongs
    // to a folder. "cursors\hand.cur" gives "cur"; "set.v2\hand" would give "v2\hand" and is
    // rejected, which leaves the type empty.
    const int32_t dot = pathText.findPrevChar16(-1, u'.');
    String extension;
    if (dot >= 0 && pathText.extract(extension, dot + 1) && extension.findNextChar16(0, u'\\') < 0) {
        type.setExtension(extension);
        type.setUnixType(extension);
    }
    return type;
}

// A missing description or an empty path counts as "no file", which sends sourceBitmap on to the
// lookup by name. It also means that a true answer proves the description is not null.
bool fileExists(UIDescription* description, const String& pathText)
{
    FFileSystem* files = description ? description->getFileSystem() : nullptr;
    if (!files || pathText.isEmpty())
        return false;
    FPath path(pathText, kFile);
    return files->exists(&path);
}

// A checked downcast by class name. It adds no reference, so the result lives as long as the
// bitmap passed in, and it accepts null.
UDIBitmap* asDIBitmap(UBitmap* bitmap)
{
    return bitmap && bitmap->isTypeOf("UDIBitmap") ? static_cast<UDIBitmap*>(bitmap) : nullptr;
}

} // namespace

// ---- res ----

void FResNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    readFilePath(attributes, "path", path_);
}

void FResNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeText16(attributes, "path", path_);
}

// This is a plain substring search, so the data text "aliases" also counts as having the word
// "alias".
bool FResNode::hasDataWord(const char* word) const
{
    const char* data = data_.text8();
    return word && data && std::strstr(data, word) != nullptr;
}

// ---- bitmap ----

FBitmapNode::~FBitmapNode()
{
    setBitmap(nullptr);
}

void FBitmapNode::readAttributes(const CmArray& attributes)
{
    FResNode::readAttributes(attributes);
    // The bitmap made so far came from the old attributes. Dropping it makes the next makeBitmap
    // build one from the new path and settings.
    setBitmap(nullptr);
    maskText_ = textOf(getAttribute(attributes, "mask"));
    colorizeText_ = textOf(getAttribute(attributes, "colorize"));
    // -1 stands for a missing alpha and is kept apart from the real values, so that
    // writeAttributes can leave the text empty.
    alpha_ = int16_t(parseInteger(getAttribute(attributes, "alpha"), -1));
    group_ = parseColorGroup(getAttribute(attributes, "group"));
}

void FBitmapNode::writeAttributes(CmArray& attributes) const
{
    FResNode::writeAttributes(attributes);
    setAttribute(attributes, "mask", maskText_.text8());
    setAttribute(attributes, "colorize", colorizeText_.text8());
    String alpha;
    // Alpha is written as at least two hexadecimal digits: 128 becomes "#80" and 5 becomes "#05".
    // The text stays empty for -1.
    if (alpha_ != -1)
        alpha.printf8("#%02X", int32_t(alpha_));
    setAttribute(attributes, "alpha", alpha.text8());
    String group;
    formatColorGroup(group_, group);
    setAttribute(attributes, "group", group.text8());
}

void FBitmapNode::setBitmap(UBitmap* bitmap)
{
    if (bitmap == bitmap_)
        return;
    // The new bitmap is retained before the old one is released. The old one may hold the last
    // reference to the new one, as a wrapper does with its source, and releasing first could
    // destroy it.
    if (bitmap)
        bitmap->addRef();
    if (bitmap_)
        bitmap_->release();
    bitmap_ = bitmap;
}

UBitmap* FBitmapNode::makeBitmap(UIDescription* description, bool create)
{
    // A made bitmap is returned at once. While one is being made, making_ is set and bitmap_ is
    // still null, so a path that leads back here by name, such as "a" naming "b" and "b" naming
    // "a", gets null and the recursion ends.
    if (bitmap_ || making_)
        return bitmap_;
    making_ = true;
    UBitmap* made = createBitmap(description, create);
    making_ = false;
    // createBitmap hands over a reference and setBitmap adds the element's own, so the first is
    // given back here. A failure is not remembered: bitmap_ stays null and the next call tries
    // again.
    if (made) {
        setBitmap(made);
        made->release();
    }
    return bitmap_;
}

UBitmap* FBitmapNode::createBitmap(UIDescription* description, bool)
{
    return loadFile(description);
}

// Unlike makeBitmap, this neither looks at nor changes bitmap_. Each call reads the file anew and
// the caller must release the result.
UDIBitmap* FBitmapNode::loadFile(UIDescription* description) const
{
    UDIBitmap* bitmap = readPicture(description ? description->getFileSystem() : nullptr, path_);
    if (bitmap) {
        bitmap->setOpacity(alpha_);
        applyColorSettings(*bitmap);
    }
    return bitmap;
}

void FBitmapNode::applyColorSettings(UDIBitmap& bitmap) const
{
    if (alpha_ != -1)
        bitmap.setOpacity(alpha_);
    UColor colour;
    // A colour text that does not parse leaves the bitmap without that setting, so a missing mask
    // or colourise attribute needs no test of its own.
    if (parseColor(maskText_.text8(), colour))
        bitmap.setTransparentColor(colour);
    UColor tint;
    if (parseColor(colorizeText_.text8(), tint)) {
        // Every pixel takes the colour with its own alpha, whatever the bitmap's opacity.
        const int16_t opacity = bitmap.getOpacity();
        bitmap.setOpacity(255);
        bitmap.tint(tint);
        bitmap.setOpacity(opacity);
    }
}

// An existing file wins over a resource of the same name. If the file exists but does not decode,
// the answer is null and the name is not tried. The result carries a reference for the caller on
// both routes.
UBitmap* FBitmapNode::sourceBitmap(UIDescription* description)
{
    if (fileExists(description, path_))
        return loadFile(description);
    if (!description)
        return nullptr;
    // Resource names are looked up as UTF-8, so a copy is converted and path_ keeps its own form.
    String name(path_);
    name.toMultiByte(kCodePageUtf8);
    UBitmap* named = description->getBitmap(name.text8(), true);
    // getBitmap answers a bitmap that others hold, whereas loadFile answers a new one. The extra
    // reference makes both alike, so callers can release the source without knowing where it came
    // from.
    if (named)
        named->addRef();
    return named;
}

// ---- filmstrip ----

void FFilmstripNode::readAttributes(const CmArray& attributes)
{
    FBitmapNode::readAttributes(attributes);
    frameCount_ = getAttributeInt(attributes, "framecount", 0);
    defaultFrame_ = getAttributeInt(attributes, "defaultframe", 0);
    frameAlign_ = parseChoice(getAttribute(attributes, "framealign"), kFrameAlignNames);
    interval_ = getAttributeInt(attributes, "interval", kDefaultInterval);
    if (interval_ <= 0)
        interval_ = kDefaultInterval;
}

void FFilmstripNode::writeAttributes(CmArray& attributes) const
{
    FBitmapNode::writeAttributes(attributes);
    setAttributeInt(attributes, "framecount", frameCount_);
    setAttributeInt(attributes, "defaultframe", defaultFrame_);
    setAttributeChoice(attributes, "framealign", frameAlign_, kFrameAlignNames);
    setAttributeInt(attributes, "interval", interval_);
}

UBitmap* FFilmstripNode::createBitmap(UIDescription* description, bool)
{
    UBitmap* source = sourceBitmap(description);
    // A named bitmap of another class gives a null strip, and so no film strip, but the source
    // still has to be released below.
    UDIBitmap* strip = asDIBitmap(source);
    // The strip starts at a frame it holds: a default frame past either end would put its origin
    // outside the strip (and far ones out of the coordinate range).
    const int32_t firstFrame = std::clamp(defaultFrame_, 0, std::max(frameCount_, 1) - 1);
    // With 8 frames, a default frame of 12 starts at 7 and one of -3 starts at 0. A frame count of
    // 0 is raised to 1 for the limit, which keeps the upper bound of the clamp at 0 and not below
    // its lower bound.
    UBitmap* made =
        strip ? new (std::nothrow) UFilmStrip(strip, frameCount_, frameAlign_, interval_, firstFrame) : nullptr;
    if (source)
        source->release();
    return made;
}

// ---- dbitmap ----

void FDBitmapNode::readAttributes(const CmArray& attributes)
{
    FBitmapNode::readAttributes(attributes);
    // The style and the centre change when their attributes are given and readable; otherwise the
    // element keeps the values it had.
    if (const char* style = getAttribute(attributes, "style"))
        style_ = uint32_t(parseFlags(style, kDBitmapStyles));
    Point position;
    int32_t width = 0;
    int32_t height = 0;
    if (getAttributePositionAndSize(attributes, "center", position, width, height))
        center_ = saturatedRect(position, width, height);
}

void FDBitmapNode::writeAttributes(CmArray& attributes) const
{
    FBitmapNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", int32_t(style_), kDBitmapStyles);
    // The centre is kept as edges but written as position and size: left 10 and right 40 give a
    // width of 30. The difference is taken in 64 bits because edges of -2000000000 and 2000000000
    // lie 4000000000 apart, more than 32 bits can hold.
    setAttributePositionAndSize(attributes, "center", Point(center_.left, center_.top),
                                saturatedCoordinate(int64_t(center_.right) - center_.left),
                                saturatedCoordinate(int64_t(center_.bottom) - center_.top));
}

UBitmap* FDBitmapNode::createBitmap(UIDescription* description, bool)
{
    UBitmap* source = sourceBitmap(description);
    // Any bitmap class will do as the source here, while the film strip and the theme bitmap need
    // a UDIBitmap.
    UBitmap* made = source ? new (std::nothrow) UDynamicBitmap(source, style_, center_) : nullptr;
    if (source)
        source->release();
    return made;
}

// ---- themebitmap ----

UBitmap* FThemeBitmapNode::createBitmap(UIDescription* description, bool)
{
    UBitmap* source = sourceBitmap(description);
    UDIBitmap* grey = asDIBitmap(source);
    // The theme group is passed by name, not as the colour-group flags that the base class parsed
    // from the same attribute.
    UBitmap* made = grey ? new (std::nothrow) UColorThemeBitmap(grey, themeGroup_) : nullptr;
    if (source)
        source->release();
    return made;
}

void FThemeBitmapNode::readAttributes(const CmArray& attributes)
{
    FBitmapNode::readAttributes(attributes);
    themeGroup_ = textOf(getAttribute(attributes, "group"));
}

void FThemeBitmapNode::writeAttributes(CmArray& attributes) const
{
    // The base class writes "group" from the colour-group flags first, and the theme group's name
    // then replaces it. In the other order the name would be lost.
    FBitmapNode::writeAttributes(attributes);
    setAttribute(attributes, "group", themeGroup_.text8());
}

// ---- section ----

void FSectionNode::readAttributes(const CmArray& attributes)
{
    FBitmapNode::readAttributes(attributes);
    // "rect" takes precedence and "size" is looked at when no rectangle can be read. A size of 10,
    // 20, 30, 40 becomes the rectangle with left 10, top 20, right 40, bottom 60, and
    // writeAttributes puts it out as "rect" whichever form it came in.
    if (getAttributeRect(attributes, "rect", rect_))
        return;
    Point position;
    int32_t width = 0;
    int32_t height = 0;
    if (getAttributePositionAndSize(attributes, "size", position, width, height))
        rect_ = saturatedRect(position, width, height);
}

void FSectionNode::writeAttributes(CmArray& attributes) const
{
    FBitmapNode::writeAttributes(attributes);
    setAttributeRect(attributes, "rect", rect_);
}

// An alias stands for the whole bitmap, so it needs no rectangle; other sections would cover
// nothing with an empty one.
bool FSectionNode::isComplete() const
{
    return FBitmapNode::isComplete() && (hasDataWord("alias") || !rect_.isEmpty());
}

UBitmap* FSectionNode::createBitmap(UIDescription* description, bool create)
{
    // makeBitmap keeps nothing after a null answer, so a later call with create set can still make
    // the section.
    if (!create)
        return nullptr;
    const bool file = fileExists(description, path_);
    // The file is read here without the colour settings, because they are applied to the finished
    // section below; loadFile would apply them to the whole picture as well. A named bitmap comes
    // as its own element made it.
    UBitmap* whole = file ? readPicture(description->getFileSystem(), path_) : sourceBitmap(description);
    if (!whole)
        return nullptr;
    // A section of a named bitmap may stand for all of it or refer to its rectangle; a file's
    // section and any other are copies of the rectangle.
    UBitmap* made = nullptr;
    if (!file && hasDataWord("alias"))
        made = new (std::nothrow) UDelegatedBitmap(whole);
    else if (!file && hasDataWord("reference"))
        made = new (std::nothrow) UBitmapSection(whole, rect_);
    else
        made = whole->copyRect(rect_);
    whole->release();
    UDIBitmap* pixels = asDIBitmap(made);
    // Mask, alpha and tint need a UDIBitmap to work on. A section marked "reference" is left out,
    // so the settings do not reach pixels it refers to.
    if (pixels && !hasDataWord("reference"))
        applyColorSettings(*pixels);
    return made;
}

// ---- cursor ----

FCursorNode::~FCursorNode()
{
    if (cursor_)
        cursor_->release();
}

void FCursorNode::readAttributes(const CmArray& attributes)
{
    FResNode::readAttributes(attributes);
    getAttributePoint(attributes, "hotspot", hotSpot_);
    // A cursor made from the old path or hot spot must not outlive them; makeCursor builds a new
    // one on the next call.
    if (cursor_)
        cursor_->release();
    cursor_ = nullptr;
}

// Tries the file as a cursor first and as a picture second. The hot spot attribute matters on the
// second route alone, since the cursor reader is not given it. When both fail, nothing is
// remembered and the next call reads the file again.
UCursor* FCursorNode::makeCursor(UIDescription* description)
{
    if (cursor_)
        return cursor_;
    FFileSystem* files = description ? description->getFileSystem() : nullptr;
    if (!files || path_.isEmpty())
        return nullptr;
    FPath path(path_, kFile);
    if (files->exists(&path)) {
        if (FStream* stream = files->openStream(&path, kStreamRead | kStreamShareRead, nullptr)) {
            // The type is taken from the path text and not from the FPath, which finds no
            // extension when the path is a bare file name.
            stream->setFileType(fileTypeOf(path_));
            cursor_ = UCursor::readCursorFile(*stream);
            files->closeStream(stream);
        }
    }
    if (!cursor_) {
        if (UDIBitmap* picture = readPicture(files, path_)) {
            cursor_ = UCursor::createFromBitmap(picture, hotSpot_);
            picture->release();
        }
    }
    return cursor_;
}

void FCursorNode::writeAttributes(CmArray& attributes) const
{
    FResNode::writeAttributes(attributes);
    setAttributePoint(attributes, "hotspot", hotSpot_);
}

// ---- preset ----

void FPresetNode::readAttributes(const CmArray& attributes)
{
    FResNode::readAttributes(attributes);
    flags_ = uint32_t(parseFlags(getAttribute(attributes, "flags"), kPresetFlags));
}

void FPresetNode::writeAttributes(CmArray& attributes) const
{
    FResNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "flags", int32_t(flags_), kPresetFlags);
}

// ---- animation ----

FAnimationNode::~FAnimationNode()
{
    if (attributes_)
        attributes_->release();
}

void FAnimationNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    // The old copy is released before the new one is made, so the list passed in must not be the
    // one this element owns.
    if (attributes_)
        attributes_->release();
    attributes_ = copyAttributeList(attributes);
    mode_ = int16_t(parseFlags(getAttribute(attributes, "mode"), kAnimationModes));
}

void FAnimationNode::writeAttributes(CmArray& attributes) const
{
    // The name and data go in first and the kept attributes are laid over them. The mode is
    // written from its kept text, not from mode_.
    FTagNode::writeAttributes(attributes);
    if (attributes_)
        setAttributes(attributes, *attributes_);
    if (!attributes_ || !getAttribute(*attributes_, "bitmap"))
        setAttribute(attributes, "bitmap", "");
    if (!attributes_ || !getAttribute(*attributes_, "mode"))
        setAttribute(attributes, "mode", "");
}

const char* FAnimationNode::getReferenceAttribute(const char* name) const
{
    // writeAttributes copies the kept attributes and sets an empty "bitmap" when they lack one.
    if (const char* kept = attributes_ ? getLastAttribute(*attributes_, name) : nullptr)
        return kept;
    return std::strcmp(name, "bitmap") == 0 ? "" : FTagNode::getReferenceAttribute(name);
}

// ---- bitmapcollection ----

FBitmapCollectionNode::~FBitmapCollectionNode()
{
    setCollection(nullptr);
}

// Unlike FBitmapNode::setBitmap, this adds no reference, because the caller gives its own away.
// The comparison keeps the collection alive when the one already held is set again.
void FBitmapCollectionNode::setCollection(UBitmapCollection* collection)
{
    if (collection_ && collection_ != collection)
        collection_->release();
    collection_ = collection;
}

// ---- propertycollection ----

FPropertyCollectionNode::~FPropertyCollectionNode()
{
    setCollection(nullptr);
}

void FPropertyCollectionNode::setCollection(UPropertyCollection* collection)
{
    if (collection_ && collection_ != collection)
        collection_->release();
    collection_ = collection;
}

// ---- free forms ----

UBitmap* makeResourceBitmap(UIDescription* description, FTagNode* element, bool create)
{
    // The bitmap kinds pass their isKind on to FBitmapNode, so they all answer to kTagBitmap and
    // the cast holds for each. A new kind that answers to this code must derive from FBitmapNode.
    if (!element || !element->isKind(kTagBitmap))
        return nullptr;
    return static_cast<FBitmapNode*>(element)->makeBitmap(description, create);
}

UDIBitmap* loadBitmapFile(UIDescription* description, FTagNode* element)
{
    if (!element || !element->isKind(kTagBitmap))
        return nullptr;
    auto* node = static_cast<FBitmapNode*>(element);
    if (!node->getBitmap()) {
        // This loads the plain picture and goes past createBitmap. On a film strip element the
        // picture itself is kept, and later calls of makeBitmap return it in place of a
        // UFilmStrip.
        UDIBitmap* loaded = node->loadFile(description);
        node->setBitmap(loaded);
        if (loaded)
            loaded->release();
    }
    return asDIBitmap(node->getBitmap());
}

void setElementBitmap(FTagNode* element, UBitmap* bitmap)
{
    if (element && element->isKind(kTagBitmap))
        static_cast<FBitmapNode*>(element)->setBitmap(bitmap);
}

// This and the creation functions below return null when memory runs out, while newInstance of
// these classes uses the throwing form of new.
FTagNode* createResNode()
{
    return new (std::nothrow) FResNode;
}

FTagNode* createBitmapNode()
{
    return new (std::nothrow) FBitmapNode;
}

FTagNode* createFilmstripNode()
{
    return new (std::nothrow) FFilmstripNode;
}

FTagNode* createDBitmapNode()
{
    return new (std::nothrow) FDBitmapNode;
}

FTagNode* createThemeBitmapNode()
{
    return new (std::nothrow) FThemeBitmapNode;
}

FTagNode* createSectionNode()
{
    return new (std::nothrow) FSectionNode;
}

FTagNode* createCursorNode()
{
    return new (std::nothrow) FCursorNode;
}

FTagNode* createPresetNode()
{
    return new (std::nothrow) FPresetNode;
}

FTagNode* createAnimationNode()
{
    return new (std::nothrow) FAnimationNode;
}

FTagNode* createBitmapCollectionNode()
{
    return new (std::nothrow) FBitmapCollectionNode;
}

FTagNode* createPropertyCollectionNode()
{
    return new (std::nothrow) FPropertyCollectionNode;
}

// ---- compiled records ----

bool FResNode::readCompiled(FStreamer& reader)
{
    // Each record begins with that of its base class, and its fields must be read in the order in
    // which writeCompiled puts them out, with the same widths. The chain stops at the first
    // failure; fields read before it keep their new values.
    return FTagNode::readCompiled(reader) && readCompiledString(reader, path_);
}

bool FResNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writeCompiledString(writer, path_);
}

bool FBitmapNode::readCompiled(FStreamer& reader)
{
    if (!FResNode::readCompiled(reader) || !reader.readInt16(alpha_))
        return false;
    IPtr<UDIBitmap> picture;
    if (!readCompiledPicture(reader, picture))
        return false;
    // setBitmap takes a reference of its own, as the smart pointer drops its one on return. A
    // record without a picture clears the bitmap; with one, makeBitmap answers from it and reads
    // no file.
    setBitmap(picture.get());
    return true;
}

bool FBitmapNode::writeCompiled(FStreamer& writer) const
{
    // The bitmap is stored as it stands and is not made here, so it has to be made beforehand if
    // its pixels are to be in the record.
    return FResNode::writeCompiled(writer) && writer.writeInt16(alpha_) && writeCompiledPicture(writer, bitmap_);
}

bool FFilmstripNode::readCompiled(FStreamer& reader)
{
    return FBitmapNode::readCompiled(reader) && reader.readInt32(frameCount_) && reader.readInt32(defaultFrame_)
           && reader.readInt32(frameAlign_) && reader.readInt32(interval_);
}

bool FFilmstripNode::writeCompiled(FStreamer& writer) const
{
    return FBitmapNode::writeCompiled(writer) && writer.writeInt32(frameCount_) && writer.writeInt32(defaultFrame_)
           && writer.writeInt32(frameAlign_) && writer.writeInt32(interval_);
}

bool FDBitmapNode::readCompiled(FStreamer& reader)
{
    return FBitmapNode::readCompiled(reader) && reader.readInt32u(style_) && readCompiledRect(reader, center_);
}

bool FDBitmapNode::writeCompiled(FStreamer& writer) const
{
    return FBitmapNode::writeCompiled(writer) && writer.writeInt32u(style_) && writeCompiledRect(writer, center_);
}

bool FThemeBitmapNode::readCompiled(FStreamer& reader)
{
    // The theme group comes after the whole bitmap record, pixels included, so it can be reached
    // only once the picture has been read.
    return FBitmapNode::readCompiled(reader) && readCompiledString(reader, themeGroup_);
}

bool FThemeBitmapNode::writeCompiled(FStreamer& writer) const
{
    return FBitmapNode::writeCompiled(writer) && writeCompiledString(writer, themeGroup_);
}

bool FSectionNode::readCompiled(FStreamer& reader)
{
    return FBitmapNode::readCompiled(reader) && readCompiledRect(reader, rect_);
}

bool FSectionNode::writeCompiled(FStreamer& writer) const
{
    return FBitmapNode::writeCompiled(writer) && writeCompiledRect(writer, rect_);
}

bool FPresetNode::readCompiled(FStreamer& reader)
{
    return FResNode::readCompiled(reader) && reader.readInt32u(flags_);
}

bool FPresetNode::writeCompiled(FStreamer& writer) const
{
    return FResNode::writeCompiled(writer) && writer.writeInt32u(flags_);
}

bool FAnimationNode::readCompiled(FStreamer& reader)
{
    if (!FTagNode::readCompiled(reader) || !reader.readInt16(mode_))
        return false;
    // An element that has not read attributes has no list yet. If none can be made, reading fails,
    // as the records that follow could not be found without reading past this list.
    if (!attributes_)
        attributes_ = makeAttributeList();
    return attributes_ && readCompiledAttributes(reader, *attributes_);
}

bool FAnimationNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt16(mode_) && writeCompiledAttributes(writer, attributes_);
}

} // namespace vorn
