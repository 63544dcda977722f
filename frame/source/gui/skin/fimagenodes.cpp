// The image, decor, texture, render, drag pad, bitmap display, bitmap scale and progress bar
// elements: reading, writing and the compiled records.
#include "gui/skin/fimagenodes.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ucompiledskin.h"

#include <cstring>
#include <new>

namespace vorn {

const StyleEntry kImageStyles[] = {
    {"scale", kImageScale},
    {"hrepeat", kImageHRepeat},
    {"vrepeat", kImageVRepeat},
    {"hrepeatmargin", kImageHRepeatMargin},
    {"vrepeatmargin", kImageVRepeatMargin},
    {"animate", kImageAnimate},
    {"custom", kImageCustom},
    {"tiledmargin", kImageTiledMargin},
    {"tiledborder", kImageTiledBorder},
    {"hcachescale", kImageHCacheScale},
    {"vcachescale", kImageVCacheScale},
    {"keepaspect", kImageKeepAspect},
    {nullptr, 0},
};

namespace {

const StyleEntry kDecorStyles[] = {
    {"workarea", FDecorNode::kWorkArea},
    {"dialogframe", FDecorNode::kDialogFrame},
    {"groupframe", FDecorNode::kGroupFrame},
    {"solidrect", FDecorNode::kSolidRect},
    {"solidroundrect", FDecorNode::kSolidRoundRect},
    {"framerect", FDecorNode::kFrameRect},
    {"invisible", FDecorNode::kInvisible},
    {"mousedowntrue", FDecorNode::kMouseDownTrue},
    {"wheelmovetrue", FDecorNode::kWheelMoveTrue},
    {"separator", FDecorNode::kSeparator},
    {"toptab-inactive", FDecorNode::kTopTabInactive},
    {nullptr, 0},
};

const StyleEntry kTextureAlignments[] = {
    {"client", 0},
    {"parent", 1},
    {"ancestor2", 2},
    {"ancestor3", 3},
    {"ancestor4", 4},
    {"ancestor5", 5},
    {"ancestor6", 6},
    {"ancestor7", 7},
    {"ancestor8", 8},
    {"window", 9},
    {"monitor", 10},
    {"global", 11},
    {nullptr, 0},
};

const StyleEntry kTextureStyles[] = {
    {"tiled", FTextureNode::kTiled},
    {"scale", FTextureNode::kScaled},
    {nullptr, 0},
};

const StyleEntry kDragPadStyles[] = {
    {"ignore-touching", FDragPadNode::kIgnoreTouching},
    {"filled", FDragPadNode::kFilled},
    {"framed", FDragPadNode::kFramed},
    {"allow-copy", FDragPadNode::kAllowCopy},
    {nullptr, 0},
};

const StyleEntry kBitmapDisplayStyles[] = {
    {"inactive-dimmed", FBitmapDisplayNode::kInactiveDimmed},
    {"inactive-nodraw", FBitmapDisplayNode::kInactiveNoDraw},
    {"horizontal", FBitmapDisplayNode::kHorizontal},
    {nullptr, 0},
};

const StyleEntry kBitmapScaleStyles[] = {
    {"horizontal", FBitmapScaleNode::kHorizontal},
    {"vertical", FBitmapScaleNode::kVertical},
    {"manipulate", FBitmapScaleNode::kManipulate},
    {nullptr, 0},
};

const StyleEntry kProgressBarStyles[] = {
    {"border", FProgressBarNode::kBorder},
    {"nodigits", FProgressBarNode::kNoDigits},
    {"animated", FProgressBarNode::kAnimated},
    {nullptr, 0},
};

int16_t readAlpha(const CmArray& attributes)
{
    return int16_t(parseInteger(getAttribute(attributes, "alpha"), 255));
}

} // namespace

// ---- "image" ----

void FImageNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "bitmap", bitmap_);
    readAttributeText(attributes, "collection", collection_);
    style_ = parseFlags(getAttribute(attributes, "style"), kImageStyles);
    getAttributeRect(attributes, "margins", margins_);
}

void FImageNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttribute(attributes, "collection", collection_.text8());
    setAttributeFlags(attributes, "style", style_, kImageStyles);
    setAttributeRect(attributes, "margins", margins_);
}

const char* FImageNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FImageNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledRect(reader, margins_)
           && readCompiledString(reader, bitmap_);
}

bool FImageNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledRect(writer, margins_)
           && writeCompiledString(writer, bitmap_);
}

// ---- "decor" ----

void FDecorNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseChoice(getAttribute(attributes, "style"), kDecorStyles);
    readAttributeText(attributes, "bgcolor", backgroundColor_);
}

void FDecorNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeChoice(attributes, "style", style_, kDecorStyles);
    setAttribute(attributes, "bgcolor", backgroundColor_.text8());
}

bool FDecorNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FDecorNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- "texture" ----

void FTextureNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    alignment_ = parseChoice(getAttribute(attributes, "align"), kTextureAlignments);
    alpha_ = readAlpha(attributes);
    readAttributeText(attributes, "bitmap", bitmap_);
    style_ = parseFlags(getAttribute(attributes, "style"), kTextureStyles);
}

void FTextureNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttributeChoice(attributes, "align", alignment_, kTextureAlignments);
    setAttributeFlags(attributes, "style", style_, kTextureStyles);
    setAttributeInt(attributes, "alpha", alpha_);
}

const char* FTextureNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

// ---- "render" ----

void FRenderNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "template", template_);
    scale_ = parseInteger(getAttribute(attributes, "scale"), 100);
    alpha_ = readAlpha(attributes);
    getAttributePositionAndSize(attributes, "clip", clipPosition_, clipWidth_, clipHeight_);
}

void FRenderNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "template", template_.text8());
    setAttributeInt(attributes, "scale", scale_);
    setAttributeInt(attributes, "alpha", alpha_);
    setAttributePositionAndSize(attributes, "clip", clipPosition_, clipWidth_, clipHeight_);
}

// ---- "dragpad" ----

void FDragPadNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "source", source_);
    readAttributeText(attributes, "target", target_);
    readAttributeText(attributes, "color", color_);
    getAttributeRect(attributes, "margins", margins_);
    style_ = parseFlags(getAttribute(attributes, "style"), kDragPadStyles);
}

void FDragPadNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kDragPadStyles);
    setAttribute(attributes, "source", source_.text8());
    setAttribute(attributes, "target", target_.text8());
    setAttribute(attributes, "color", color_.text8());
    setAttributeRect(attributes, "margins", margins_);
}

// ---- "bitmapdisplay" ----

void FBitmapDisplayNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "bitmap", bitmap_);
    readAttributeText(attributes, "icon", icon_);
    readAttributeText(attributes, "icon2", icon2_);
    getAttributePoint(attributes, "offset", offset_);
    style_ = parseFlags(getAttribute(attributes, "style"), kBitmapDisplayStyles);
}

void FBitmapDisplayNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttribute(attributes, "icon", icon_.text8());
    setAttribute(attributes, "icon2", icon2_.text8());
    setAttributeFlags(attributes, "style", style_, kBitmapDisplayStyles);
    setAttributePoint(attributes, "offset", offset_);
}

const char* FBitmapDisplayNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FBitmapDisplayNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && readCompiledString(reader, bitmap_) && reader.readInt32(style_)
           && readCompiledString(reader, icon_) && readCompiledString(reader, icon2_);
}

bool FBitmapDisplayNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, bitmap_) && writer.writeInt32(style_)
           && writeCompiledString(writer, icon_) && writeCompiledString(writer, icon2_);
}

// ---- "bitmapscale" ----

void FBitmapScaleNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "maximum", maximum_);
    style_ = parseFlags(getAttribute(attributes, "style"), kBitmapScaleStyles);
    readAttributeText(attributes, "bitmap", bitmap_);
    readAttributeText(attributes, "background", background_);
    getAttributePoint(attributes, "offset", offset_);
    readAttributeInt(attributes, "segmentsize", segmentSize_);
}

void FBitmapScaleNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "maximum", maximum_.text8());
    setAttributeFlags(attributes, "style", style_, kBitmapScaleStyles);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttributeInt(attributes, "segmentsize", segmentSize_);
    setAttribute(attributes, "background", background_.text8());
    setAttributePoint(attributes, "offset", offset_);
}

const char* FBitmapScaleNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    if (std::strcmp(name, "background") == 0)
        return background_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FBitmapScaleNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && reader.readInt32(segmentSize_)
           && readCompiledString(reader, maximum_) && readCompiledString(reader, bitmap_)
           && readCompiledString(reader, background_) && reader.readInt32(offset_.x) && reader.readInt32(offset_.y);
}

bool FBitmapScaleNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writer.writeInt32(segmentSize_)
           && writeCompiledString(writer, maximum_) && writeCompiledString(writer, bitmap_)
           && writeCompiledString(writer, background_) && writer.writeInt32(offset_.x)
           && writer.writeInt32(offset_.y);
}

// ---- "progressbar" ----

void FProgressBarNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kProgressBarStyles);
}

void FProgressBarNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kProgressBarStyles);
}

// ---- creation functions ----

FTagNode* createImageNode()
{
    return new (std::nothrow) FImageNode;
}

FTagNode* createDecorNode()
{
    return new (std::nothrow) FDecorNode;
}

FTagNode* createTextureNode()
{
    return new (std::nothrow) FTextureNode;
}

FTagNode* createRenderNode()
{
    return new (std::nothrow) FRenderNode;
}

FTagNode* createDragPadNode()
{
    return new (std::nothrow) FDragPadNode;
}

FTagNode* createBitmapDisplayNode()
{
    return new (std::nothrow) FBitmapDisplayNode;
}

FTagNode* createBitmapScaleNode()
{
    return new (std::nothrow) FBitmapScaleNode;
}

FTagNode* createProgressBarNode()
{
    return new (std::nothrow) FProgressBarNode;
}

} // namespace vorn
