// The resource element kinds of a skin description: "res" and its bitmap kinds ("bitmap",
// "filmstrip", "dbitmap", "themebitmap", "section"), "cursor", "preset", "animation",
// "bitmapcollection" and "propertycollection", and how a bitmap kind makes its bitmap.
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/ftagnode.h"

#include <cstdint>

namespace vorn {

class CmArray;
class FFileSystem;
class UBitmap;
class UBitmapCollection;
class UCursor;
class UDIBitmap;
class UIDescription;
class UPropertyCollection;

// A resource: "name", "data" and "path" (a file of the description's file system, read as UTF-8
// with "/" turned into "\"; for the bitmap kinds it may instead name another bitmap resource).
// Complete when the path is not empty.
class FResNode : public FTagNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then the path.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override { return !path_.isEmpty(); }
    FTagNode* newInstance() const override { return new FResNode; }
    int32_t getKind() const override { return kTagRes; }
    bool isKind(int32_t code) const override { return code == kTagRes || code == kTagUnknown; }

    const String& getPath() const { return path_; }
    void setPath(const ConstString& path) { path_.assign(path); }
    // True when the word occurs anywhere in the data text (case-sensitive).
    bool hasDataWord(const char* word) const;

protected:
    String path_{u""};
};

// A bitmap: "mask" and "colorize" (colour texts), "alpha" (-1: none) and "group" (colour-group
// flags). The bitmap is made on first use and kept until the element goes or its attributes are
// read again.
class FBitmapNode : public FResNode
{
public:
    ~FBitmapNode() override;

    // Also lets go of the bitmap made so far.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The resource record, alpha, then the loaded 32-bit bitmap's pixels (or 0 without one).
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FBitmapNode; }
    int32_t getKind() const override { return kTagBitmap; }
    bool isKind(int32_t code) const override { return code == kTagBitmap || FResNode::isKind(code); }

    // The bitmap made so far, not retained for the caller; null before it is made.
    UBitmap* getBitmap() const { return bitmap_; }
    // Replaces the made bitmap: the old one is released, the new one kept with a reference of
    // the element's own (null clears it).
    void setBitmap(UBitmap* bitmap);
    // Forgets the bitmap without releasing it (its holder takes the reference over).
    void forgetBitmap() { bitmap_ = nullptr; }
    // The bitmap, made when the element holds none: null when it cannot be made. create is
    // heeded only by a "section". A bitmap that names itself, directly or through others, gives
    // null instead of looping.
    UBitmap* makeBitmap(UIDescription* description, bool create);

    const String& getMaskText() const { return maskText_; }
    const String& getColorizeText() const { return colorizeText_; }
    int16_t getAlpha() const { return alpha_; }
    uint32_t getGroup() const { return group_; }

    // The element's path file as a 32-bit bitmap with alpha, mask colour and colourise colour
    // applied; null without a file system, when the file does not exist or does not decode.
    UDIBitmap* loadFile(UIDescription* description) const;
    // Alpha (unless -1), mask colour and colourise colour, each when it parses.
    void applyColorSettings(UDIBitmap& bitmap) const;

protected:
    // Makes the kind's object; the element keeps the answer. The plain bitmap loads its file.
    virtual UBitmap* createBitmap(UIDescription* description, bool create);
    // The bitmap of the path file, else the bitmap resource the path names (with a reference
    // for the caller); null when neither exists.
    UBitmap* sourceBitmap(UIDescription* description);

    String maskText_;
    String colorizeText_;
    int16_t alpha_ = -1;
    uint32_t group_ = 0;
    UBitmap* bitmap_ = nullptr;
    bool making_ = false;
};

// A film strip: "framecount", "defaultframe", "framealign" ("vertical" 0, "horizontal" 1) and
// "interval" (milliseconds; 0 or less becomes 100). Complete with a path and a frame count above
// 0.
class FFilmstripNode : public FBitmapNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The bitmap record, then frame count, default frame, frame alignment and interval.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override { return FBitmapNode::isComplete() && frameCount_ > 0; }
    FTagNode* newInstance() const override { return new FFilmstripNode; }
    int32_t getKind() const override { return kTagFilmstrip; }
    bool isKind(int32_t code) const override { return code == kTagFilmstrip || FBitmapNode::isKind(code); }

    int32_t getFrameCount() const { return frameCount_; }
    int32_t getDefaultFrame() const { return defaultFrame_; }
    int32_t getFrameAlign() const { return frameAlign_; }
    int32_t getInterval() const { return interval_; }

protected:
    // A UFilmStrip over the path file or the named bitmap (which must be a UDIBitmap).
    UBitmap* createBitmap(UIDescription* description, bool create) override;

private:
    int32_t frameCount_ = 0;
    int32_t defaultFrame_ = 0;
    int32_t frameAlign_ = 0;
    int32_t interval_ = 100;
};

// A dynamic bitmap: "style" ("hrepeat" 1, "vrepeat" 2) and "center" (x, y, width, height, kept as
// a rectangle).
class FDBitmapNode : public FBitmapNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The bitmap record, then style and the centre rectangle.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FDBitmapNode; }
    int32_t getKind() const override { return kTagDBitmap; }
    bool isKind(int32_t code) const override { return code == kTagDBitmap || FBitmapNode::isKind(code); }

    uint32_t getStyle() const { return style_; }
    const Rect& getCenter() const { return center_; }

protected:
    // A dynamic bitmap with the style and the centre over the file of the path, else over the
    // bitmap resource the path names; null when neither gives a bitmap.
    UBitmap* createBitmap(UIDescription* description, bool create) override;

private:
    uint32_t style_ = 0;
    Rect center_;
};

// A colour-theme bitmap: "group" names its theme group (the colour-group flags are read too).
class FThemeBitmapNode : public FBitmapNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The bitmap record, then the theme group.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FThemeBitmapNode; }
    int32_t getKind() const override { return kTagThemeBitmap; }
    bool isKind(int32_t code) const override { return code == kTagThemeBitmap || FBitmapNode::isKind(code); }

    const String& getThemeGroup() const { return themeGroup_; }

protected:
    // A UColorThemeBitmap over the path file or the named bitmap (which must be a UDIBitmap),
    // tinted by the theme item the group names.
    UBitmap* createBitmap(UIDescription* description, bool create) override;

private:
    String themeGroup_;
};

// A section of a bitmap: "rect" (or "size" as x, y, width, height). The data words "alias" and
// "reference" choose the variants. Complete with a path and, unless "alias", a non-empty
// rectangle.
class FSectionNode : public FBitmapNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The bitmap record, then the section rectangle.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override;
    FTagNode* newInstance() const override { return new FSectionNode; }
    int32_t getKind() const override { return kTagSection; }
    bool isKind(int32_t code) const override { return code == kTagSection || FBitmapNode::isKind(code); }

    const Rect& getSectionRect() const { return rect_; }

protected:
    // A copy of the rectangle of the path file or of the named bitmap, with the colour settings.
    // Null unless create is set, and for "alias" and "reference", whose bitmap classes are not
    // part of this framework yet.
    UBitmap* createBitmap(UIDescription* description, bool create) override;

private:
    Rect rect_;
};

// A cursor file: "hotspot" ("%d,%d"). The cursor is made on first use and kept until the element
// goes or its attributes are read again.
class FCursorNode : public FResNode
{
public:
    ~FCursorNode() override;

    // Also lets go of the cursor made so far.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FCursorNode; }
    int32_t getKind() const override { return kTagCursor; }
    bool isKind(int32_t code) const override { return code == kTagCursor || FResNode::isKind(code); }

    const Point& getHotSpot() const { return hotSpot_; }
    // The cursor of the file, read as a Windows cursor file or, failing that, as a picture with
    // the hot spot; kept by the element (no reference for the caller). Null when the file is
    // missing or gives no cursor.
    UCursor* makeCursor(UIDescription* description);

private:
    Point hotSpot_;
    UCursor* cursor_ = nullptr;
};

// A preset file: "flags" ("temporary" 1).
class FPresetNode : public FResNode
{
public:
    static constexpr uint32_t kTemporary = 1;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The resource record, then the flags.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FPresetNode; }
    int32_t getKind() const override { return kTagPreset; }
    bool isKind(int32_t code) const override { return code == kTagPreset || FResNode::isKind(code); }

    uint32_t getFlags() const { return flags_; }

private:
    uint32_t flags_ = 0;
};

// An animation: keeps a copy of its whole attribute list for the animation to read, and "mode"
// ("once" 0, "repeat" 1, "forward" 16, "backward" 32, "interrupt" 64, "done-draw-disable" 256,
// "done-draw-nothing" 512). Always complete.
class FAnimationNode : public FTagNode
{
public:
    ~FAnimationNode() override;

    void readAttributes(const CmArray& attributes) override;
    // "name", "data", then every kept attribute; an empty "bitmap" and "mode" when it has none.
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The name and data, the mode, then the kept attribute list.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FAnimationNode; }
    int32_t getKind() const override { return kTagAnimation; }
    bool isKind(int32_t code) const override { return code == kTagAnimation || code == kTagUnknown; }

    int16_t getMode() const { return mode_; }
    // The kept list, null before attributes were read; owned by the element.
    const CmArray* getAttributes() const { return attributes_; }

private:
    CmArray* attributes_ = nullptr;
    int16_t mode_ = 0;
};

// A bitmap collection: its children are bitmap kinds; the collection is built on first use
// (UIDescription::getBitmapCollection) and kept.
class FBitmapCollectionNode : public FTagNode
{
public:
    ~FBitmapCollectionNode() override;

    FTagNode* newInstance() const override { return new FBitmapCollectionNode; }
    int32_t getKind() const override { return kTagBitmapCollection; }
    bool isKind(int32_t code) const override { return code == kTagBitmapCollection || code == kTagUnknown; }

    // Not retained for the caller; null before it is built.
    UBitmapCollection* getCollection() const { return collection_; }
    // Takes over the caller's reference; releases the one held before.
    void setCollection(UBitmapCollection* collection);

private:
    UBitmapCollection* collection_ = nullptr;
};

// A property collection: its children are "property" entries; the collection is built on first
// use (UIDescription::getPropertyCollection) and kept. Always complete.
class FPropertyCollectionNode : public FTagNode
{
public:
    ~FPropertyCollectionNode() override;

    FTagNode* newInstance() const override { return new FPropertyCollectionNode; }
    int32_t getKind() const override { return kTagPropertyCollection; }
    bool isKind(int32_t code) const override { return code == kTagPropertyCollection || code == kTagUnknown; }

    // The built collection, not retained; null before it is built.
    UPropertyCollection* getCollection() const { return collection_; }
    // Takes over the caller's reference; releases the one held before.
    void setCollection(UPropertyCollection* collection);

private:
    UPropertyCollection* collection_ = nullptr;
};

// The free forms of the bitmap operations, for bitmap-kind elements only (null or nothing for
// others). loadBitmapFile keeps the loaded file's bitmap on the element (nothing is loaded when it
// holds one already) and answers the element's bitmap when that is a UDIBitmap; not retained.
UBitmap* makeResourceBitmap(UIDescription* description, FTagNode* element, bool create);
UDIBitmap* loadBitmapFile(UIDescription* description, FTagNode* element);
void setElementBitmap(FTagNode* element, UBitmap* bitmap);

// The creation functions of the tag table.
FTagNode* createResNode();
FTagNode* createBitmapNode();
FTagNode* createFilmstripNode();
FTagNode* createDBitmapNode();
FTagNode* createThemeBitmapNode();
FTagNode* createSectionNode();
FTagNode* createCursorNode();
FTagNode* createPresetNode();
FTagNode* createAnimationNode();
FTagNode* createBitmapCollectionNode();
FTagNode* createPropertyCollectionNode();

} // namespace vorn
