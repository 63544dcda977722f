// The view elements that show pictures: "image", "decor", "texture", "render", "dragpad",
// "bitmapdisplay", "bitmapscale" and "progressbar".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

struct StyleEntry;

// The drawing modes of images, also read by the "background-style" of templates.
enum ImageNodeStyle : int32_t
{
    kImageScale = 0x1,
    kImageHRepeat = 0x2,
    kImageVRepeat = 0x4,
    kImageHRepeatMargin = 0x8,
    kImageVRepeatMargin = 0x10,
    kImageAnimate = 0x28, // holds the bit of kImageHRepeatMargin as well
    kImageCustom = 0x40,
    kImageTiledMargin = 0x80,
    kImageTiledBorder = 0x100,
    kImageHCacheScale = 0x200,
    kImageVCacheScale = 0x400,
    kImageKeepAspect = 0x10000,
};

// The image style table, in the order the names are written.
extern const StyleEntry kImageStyles[];

// "image": a skin bitmap, or the bitmaps of a collection chosen by a value. GUI thread only, like
// every element.
class FImageNode : public FViewNode
{
public:
    // The common attributes, "bitmap", "collection", "style", "margins" ('*' is the largest
    // number).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, the four margins and the bitmap; the collection is not part
    // of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    // True when the bitmap or the collection is named.
    bool isComplete() const override { return !bitmap_.isEmpty() || !collection_.isEmpty(); }
    FTagNode* newInstance() const override { return new FImageNode; }
    int32_t getKind() const override { return kTagImage; }
    bool isKind(int32_t code) const override { return code == kTagImage || FViewNode::isKind(code); }

    const String& getBitmap() const { return bitmap_; }
    const String& getCollection() const { return collection_; }
    int32_t getStyle() const { return style_; }
    // Left, top, right and bottom margin in the rectangle's four fields.
    const Rect& getMargins() const { return margins_; }

private:
    String bitmap_;
    String collection_;
    int32_t style_ = 0;
    Rect margins_;
};

// "decor": a frame drawn by the scheme in one of its frame styles.
class FDecorNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kWorkArea = 0,
        kDialogFrame = 2,
        kGroupFrame = 3,
        kSolidRect = -1,
        kSolidRoundRect = -2,
        kFrameRect = -3,
        kInvisible = -4,
        kMouseDownTrue = -5,
        kWheelMoveTrue = -6,
        kSeparator = 17,
        kTopTabInactive = 14,
    };

    // The common attributes, "style" as a choice, "bgcolor".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the style; the background colour is not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FDecorNode; }
    int32_t getKind() const override { return kTagDecor; }
    bool isKind(int32_t code) const override { return code == kTagDecor || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBackgroundColor() const { return backgroundColor_; }

private:
    int32_t style_ = kWorkArea;
    String backgroundColor_;
};

// "texture": a bitmap tiled or scaled over an area aligned to the view or one of its ancestors.
// The kind cannot be stored in a compiled skin.
class FTextureNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kTiled = 0x1,
        kScaled = 0x2,
    };

    // The common attributes, "align" (one name), "alpha" (255), "bitmap", "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // Always false.
    bool readCompiled(FStreamer&) override { return false; }
    bool writeCompiled(FStreamer&) const override { return false; }
    bool isComplete() const override { return !bitmap_.isEmpty(); }
    FTagNode* newInstance() const override { return new FTextureNode; }
    int32_t getKind() const override { return kTagTexture; }
    bool isKind(int32_t code) const override { return code == kTagTexture || FViewNode::isKind(code); }

    // "client" 0, "parent" 1, "ancestor2" 2 to "ancestor8" 8, "window" 9, "monitor" 10,
    // "global" 11.
    int32_t getAlignment() const { return alignment_; }
    int16_t getAlpha() const { return alpha_; }
    const String& getBitmap() const { return bitmap_; }
    int32_t getStyle() const { return style_; }

private:
    int32_t alignment_ = 0;
    int16_t alpha_ = 255;
    String bitmap_;
    int32_t style_ = 0;
};

// "render": a template drawn into a picture, cropped and scaled. The kind cannot be stored in a
// compiled skin.
class FRenderNode : public FViewNode
{
public:
    // The common attributes, "template", "scale" (percent, 100), "alpha" (255), "clip" (x, y,
    // width, height).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // Always false.
    bool readCompiled(FStreamer&) override { return false; }
    bool writeCompiled(FStreamer&) const override { return false; }
    bool isComplete() const override { return !template_.isEmpty(); }
    FTagNode* newInstance() const override { return new FRenderNode; }
    int32_t getKind() const override { return kTagRender; }
    bool isKind(int32_t code) const override { return code == kTagRender || FViewNode::isKind(code); }

    const String& getTemplate() const { return template_; }
    int32_t getScale() const { return scale_; }
    int16_t getAlpha() const { return alpha_; }
    const Point& getClipPosition() const { return clipPosition_; }
    int32_t getClipWidth() const { return clipWidth_; }
    int32_t getClipHeight() const { return clipHeight_; }

private:
    String template_;
    int32_t scale_ = 100;
    int16_t alpha_ = 255;
    Point clipPosition_;
    int32_t clipWidth_ = 0;
    int32_t clipHeight_ = 0;
};

// "dragpad": an area that starts dragging its source or takes drops for its target. The kind
// cannot be stored in a compiled skin.
class FDragPadNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kIgnoreTouching = 0x1,
        kFramed = 0x2,
        kFilled = 0x4,
        kAllowCopy = 0x8,
    };

    // The common attributes, "source", "target", "color", "margins", "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // Always false.
    bool readCompiled(FStreamer&) override { return false; }
    bool writeCompiled(FStreamer&) const override { return false; }
    // True when the source or the target is named.
    bool isComplete() const override { return !source_.isEmpty() || !target_.isEmpty(); }
    FTagNode* newInstance() const override { return new FDragPadNode; }
    int32_t getKind() const override { return kTagDragPad; }
    bool isKind(int32_t code) const override { return code == kTagDragPad || FViewNode::isKind(code); }

    const String& getSource() const { return source_; }
    const String& getTarget() const { return target_; }
    const String& getColor() const { return color_; }
    const Rect& getMargins() const { return margins_; }
    int32_t getStyle() const { return style_; }

private:
    String source_;
    String target_;
    String color_;
    Rect margins_;
    int32_t style_ = 0;
};

// "bitmapdisplay": one bitmap of a strip chosen by the element's value, with optional icons.
class FBitmapDisplayNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kInactiveDimmed = 0x1,
        kInactiveNoDraw = 0x2,
        kHorizontal = 0x4,
    };

    // The common attributes, "bitmap", "icon", "icon2", "offset" (taken with two numbers),
    // "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then bitmap, style, icon and second icon; the offset is not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override { return !bitmap_.isEmpty(); }
    FTagNode* newInstance() const override { return new FBitmapDisplayNode; }
    int32_t getKind() const override { return kTagBitmapDisplay; }
    bool isKind(int32_t code) const override { return code == kTagBitmapDisplay || FViewNode::isKind(code); }

    const String& getBitmap() const { return bitmap_; }
    const String& getIcon() const { return icon_; }
    const String& getIcon2() const { return icon2_; }
    const Point& getOffset() const { return offset_; }
    int32_t getStyle() const { return style_; }

private:
    String bitmap_;
    String icon_;
    String icon2_;
    Point offset_;
    int32_t style_ = 0;
};

// "bitmapscale": a scale drawn with a bitmap over a background, or drawn by the scheme.
class FBitmapScaleNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kHorizontal = 0x0,
        kVertical = 0x1,
        kManipulate = 0x2,
    };

    // The common attributes, "maximum", "style", "bitmap", "background", "offset",
    // "segmentsize" (1; read when present and not empty).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, segment size, maximum, bitmap, background and offset.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FBitmapScaleNode; }
    int32_t getKind() const override { return kTagBitmapScale; }
    bool isKind(int32_t code) const override { return code == kTagBitmapScale || FViewNode::isKind(code); }

    const String& getMaximum() const { return maximum_; }
    int32_t getStyle() const { return style_; }
    const String& getBitmap() const { return bitmap_; }
    const String& getBackground() const { return background_; }
    const Point& getOffset() const { return offset_; }
    int32_t getSegmentSize() const { return segmentSize_; }

private:
    String maximum_;
    int32_t style_ = 0;
    String bitmap_;
    String background_;
    Point offset_;
    int32_t segmentSize_ = 1;
};

// "progressbar": a progress bar made by the scheme's control factory.
class FProgressBarNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kBorder = 0x1,
        kNoDigits = 0x2,
        kAnimated = 0x4,
    };

    // The common attributes and "style".
    void readAttributes(const CmArray& attributes) override;
    // The compiled record is the common one: the style is not part of it.
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FProgressBarNode; }
    int32_t getKind() const override { return kTagProgressBar; }
    bool isKind(int32_t code) const override { return code == kTagProgressBar || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }

private:
    int32_t style_ = 0;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createImageNode();
FTagNode* createDecorNode();
FTagNode* createTextureNode();
FTagNode* createRenderNode();
FTagNode* createDragPadNode();
FTagNode* createBitmapDisplayNode();
FTagNode* createBitmapScaleNode();
FTagNode* createProgressBarNode();

} // namespace vorn
