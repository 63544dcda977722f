// The slider and knob view elements: reading, writing and the compiled records.
#include "gui/skin/fslidernode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/controls/uknob.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Translates slider, range slider and knob elements between skin attributes, member fields and the
// records of a compiled skin. Each element lets its base class handle the common part first and
// then adds its own fields, with style words turned into bits through the tables below. The range
// slider builds on the slider but reads its style with a table of its own. Reading and writing
// must stay in step: attributes are matched by name, compiled fields by their position alone.
const StyleEntry kOrientations[] = {
    {"horizontal", 0x8},
    {"vertical", 0x1},
    {"vertical-small", 0x2},
    {"horizontal-small", 0x10},
    {"vertical-small-reversed", 0x4},
    {"horizontal-small-reversed", 0x20},
    {nullptr, 0},
};

// In the order the names are written.
const StyleEntry kSliderFlags[] = {
    {"no-reverse", 0x40},
    {"jump", 0x80},
    {"touch", 0x100},
    {"ramp", 0x200},
    {"relative", 0x4000},
    {"border", 0x400},
    {"popup", 0x800},
    {"volume", 0x1000},
    {"mousetransparent", 0x2000},
    {"verticalsmallreverse", 0x4},
    {"message-loop", 0x8000},
    {"horizontalsmallreverse", 0x20},
    {"lightstriplinear", FSliderNode::kLightStripLinear},
    {"lightstriplinearmax", FSliderNode::kLightStripLinearMax},
    {"lightstripbilinear", FSliderNode::kLightStripBilinear},
    {"scale", FSliderNode::kScale},
    {"tiled", FSliderNode::kTiled},
    {"segments", FSliderNode::kSegments},
    {"showvalue", FSliderNode::kShowValue},
    {"split", FSliderNode::kSplit},
    {"split-centered", FSliderNode::kSplitCentered},
    {"split-reversed", FSliderNode::kSplitReversed},
    {"multi-handle", FSliderNode::kMultiHandle},
    {nullptr, 0},
};

// The bit 0x8000000 means "respectheight" here but "multi-handle" in the slider's table, so a
// style value can be understood only together with the kind of its element.
const StyleEntry kRangeSliderFlags[] = {
    {"horizontal", FRangeSliderNode::kHorizontal},
    {"vertical", FRangeSliderNode::kVertical},
    {"no-reverse", FRangeSliderNode::kNoReverse},
    {"jump", FRangeSliderNode::kJump},
    {"relative", FRangeSliderNode::kRelative},
    {"respectwidth", FRangeSliderNode::kRespectWidth},
    {"respectheight", FRangeSliderNode::kRespectHeight},
    {nullptr, 0},
};

const StyleEntry kKnobStyles[] = {
    {"popup-slider", UKnob::kPopupSlider},
    {"rotate-handle", UKnob::kRotateHandle},
    {"alphaDial", UKnob::kAlphaDial},
    {"showvalue", UKnob::kShowValue},
    {"invert", UKnob::kInvert},
    {"linear", UKnob::kLinear},
    {nullptr, 0},
};

// "linear" is also a knob style. The two do not clash, because modes come from "knobmode" and
// styles from "style".
const StyleEntry kKnobModes[] = {
    {"circular", UKnob::kCircular},
    {"relativ-circular", UKnob::kRelativeCircular},
    {"linear", UKnob::kLinearMode},
    {nullptr, 0},
};

// Reads x, then y, the order writePoint uses. When y fails, x has already been changed.
bool readPoint(FStreamer& reader, Point& point)
{
    return reader.readInt32(point.x) && reader.readInt32(point.y);
}

bool writePoint(FStreamer& writer, const Point& point)
{
    return writer.writeInt32(point.x) && writer.writeInt32(point.y);
}

// The picture a slider or knob writes under the reference name, null for another name.
const char* pictureReference(const char* name, const String& bitmap, const String& handle, const String& background)
{
    // The names are compared exactly, including letter case.
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap.text8();
    if (std::strcmp(name, "handle") == 0)
        return handle.text8();
    if (std::strcmp(name, "background") == 0)
        return background.text8();
    return nullptr;
}

} // namespace

// ---- "slider" ----

void FSliderNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    const char* style = getAttribute(attributes, "style");
    // Both tables run over the same text and their bits are joined: "vertical" with "jump" gives
    // 0x1 | 0x80 = 0x81. The result replaces the default 0x8, so an element read without a style
    // is not horizontal by default. Some bits have a name in each table, such as 0x4, and joining
    // them with OR keeps that harmless.
    style_ = parseFlags(style, kOrientations) | parseFlags(style, kSliderFlags);
    readAttributeText(attributes, "handle", handle_);
    readAttributeText(attributes, "background", background_);
    readAttributeText(attributes, "bitmap", bitmap_);
    rotaryMultiplier_ = getAttributeInt(attributes, "rotary-multiplier", 0);
    getAttributePoint(attributes, "offset", offset_);
    readAttributeText(attributes, "stripcolor", stripColor_);
}

void FSliderNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kOrientations);
    // Follows setAttributeFlags, which starts the "style" attribute with the orientation; the flag
    // names are added to it.
    appendStyleNames(attributes, style_, kSliderFlags);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttribute(attributes, "handle", handle_.text8());
    setAttribute(attributes, "background", background_.text8());
    setAttributePoint(attributes, "offset", offset_);
    setAttribute(attributes, "stripcolor", stripColor_.text8());
    setAttributeInt(attributes, "rotary-multiplier", rotaryMultiplier_);
}

const char* FSliderNode::getReferenceAttribute(const char* name) const
{
    // A name that is none of the three pictures goes on to the base class, which knows the common
    // references.
    if (const char* picture = pictureReference(name, bitmap_, handle_, background_))
        return picture;
    return FViewNode::getReferenceAttribute(name);
}

bool FSliderNode::readCompiled(FStreamer& reader)
{
    // The fields carry no names, so their order must match writeCompiled exactly; a field added on
    // one side alone would shift what follows. The chain stops at the first failure, leaving the
    // later fields as they were.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, handle_)
           && readCompiledString(reader, background_) && readPoint(reader, offset_)
           && readCompiledString(reader, stripColor_);
}

bool FSliderNode::writeCompiled(FStreamer& writer) const
{
    // Stops at the first failed write, so false can mean that part of the record is already in the
    // stream.
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, handle_)
           && writeCompiledString(writer, background_) && writePoint(writer, offset_)
           && writeCompiledString(writer, stripColor_);
}

// ---- "rangeslider" ----

void FRangeSliderNode::readAttributes(const CmArray& attributes)
{
    FSliderNode::readAttributes(attributes);
    // Replaces the style the slider's reading has just set instead of adding to it, because the
    // two tables give 0x8000000 different meanings. "vertical" with "respectheight" gives 0x1 |
    // 0x8000000 = 0x8000001.
    style_ = parseFlags(getAttribute(attributes, "style"), kRangeSliderFlags);
    readAttributeText(attributes, "name2", name2_);
    readAttributeText(attributes, "handle2", handle2_);
}

void FRangeSliderNode::writeAttributes(CmArray& attributes) const
{
    FSliderNode::writeAttributes(attributes);
    // The slider's writing has already set "style", so the range slider's names are appended to
    // it.
    appendStyleNames(attributes, style_, kRangeSliderFlags);
    setAttribute(attributes, "name2", name2_.text8());
    setAttribute(attributes, "handle2", handle2_.text8());
}

// ---- "knob" ----

void FKnobNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // The mode is held by UKnob and not by this element, so the last knob read with the attribute
    // decides for the program. A knob without it leaves the mode alone.
    if (const char* mode = getAttribute(attributes, "knobmode"))
        UKnob::setKnobMode(parseChoice(mode, kKnobModes));
    readAttributeText(attributes, "bitmap", bitmap_);
    // A film strip takes the place of the separate pictures: with a bitmap given, "handle",
    // "background" and "offset" are skipped even when present, and a new element keeps them empty.
    // The style is read in both cases.
    if (bitmap_.isEmpty()) {
        readAttributeText(attributes, "handle", handle_);
        readAttributeText(attributes, "background", background_);
        getAttributePoint(attributes, "offset", offset_);
    }
    style_ = parseFlags(getAttribute(attributes, "style"), kKnobStyles);
}

void FKnobNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttribute(attributes, "handle", handle_.text8());
    setAttribute(attributes, "background", background_.text8());
    setAttributePoint(attributes, "offset", offset_);
    setAttributeFlags(attributes, "style", style_, kKnobStyles);
}

const char* FKnobNode::getReferenceAttribute(const char* name) const
{
    // Answers from the stored fields, so a handle skipped at reading because of a bitmap is not
    // reported with its attribute text.
    if (const char* picture = pictureReference(name, bitmap_, handle_, background_))
        return picture;
    return FViewNode::getReferenceAttribute(name);
}

bool FKnobNode::readCompiled(FStreamer& reader)
{
    // Unlike the slider's record, this one holds the bitmap, placed before the offset. The order
    // must match writeCompiled below.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, handle_)
           && readCompiledString(reader, background_) && readCompiledString(reader, bitmap_)
           && readPoint(reader, offset_);
}

// All the pictures are written, including empty ones, so that the record keeps one layout
// whichever way the knob is drawn.
bool FKnobNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, handle_)
           && writeCompiledString(writer, background_) && writeCompiledString(writer, bitmap_)
           && writePoint(writer, offset_);
}

// ---- creation functions ----

FTagNode* createSliderNode()
{
    // Answers null when memory runs out, where newInstance uses plain new and throws. Until its
    // attributes are read, the element has the default style 0x8.
    return new (std::nothrow) FSliderNode;
}

FTagNode* createRangeSliderNode()
{
    // Starts with the slider's default 0x8, which is "horizontal" in the range slider's bits as
    // well.
    return new (std::nothrow) FRangeSliderNode;
}

FTagNode* createKnobNode()
{
    // A new knob starts with no style bits set, and making one does not touch the program's knob
    // mode.
    return new (std::nothrow) FKnobNode;
}

} // namespace vorn
