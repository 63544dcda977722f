// Reading, writing, resolving and the compiled records of the layout view elements.
#include "gui/skin/frowcolumnnode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>
#include <vector>

namespace vorn {

namespace {

// The longest 8-bit text a compiled record may hold.
constexpr int32_t kMaxCompiledText = 50000;

const StyleEntry kRespectValueStyle[] = {
    {"respectValue", FRadioGroupNode::kRespectValue},
    {nullptr, 0},
};

// The number when the attribute is present and not empty; value unchanged otherwise.
void readNumber(const CmArray& attributes, const char* name, int32_t& value)
{
    int32_t number = 0;
    if (readAttributeInt(attributes, name, number))
        value = number;
}

bool writeCompiledInts(FStreamer& writer, const int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!writer.writeInt32(values[i]))
            return false;
    }
    return true;
}

bool readCompiledInts(FStreamer& reader, int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!reader.readInt32(values[i]))
            return false;
    }
    return true;
}

} // namespace

const StyleEntry FRowColNode::kStyles[] = {
    {"horizontal", 0x1},
    {"vertical", 0x2},
    {"sizewindow", 0x4},
    {"wordwrap", 0x10},
    {"clip", 0x20},
    {"clipfirst", 0x40},
    {"equalsize", 0x100},
    {"equalsizeattached", 0x200},
    {"table", 0x400},
    {"wrapkeepsaspect", 0x800},
    {"stretchmargin", 0x1000},
    {"stretchspacing", 0x2000},
    {"stretchviews", 0x4000},
    {"fitinparent", 0x8000},
    {"fitinparentattached", 0x10000},
    {"resizeParents", 0x20000},
    {nullptr, 0},
};

void FRowColNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    spacingExpression_.assign8("");
    if (!readFourNumbers(attributes, "spacing", spacing_))
        readText(attributes, "spacing", spacingExpression_);
    readNumber(attributes, (style_ & kVertical) ? "rowheight" : "colwidth", itemSize_);
}

void FRowColNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
    String spacing;
    spacing.printf8("%d,%d,%d,%d", spacing_[0], spacing_[1], spacing_[2], spacing_[3]);
    setAttribute(attributes, "spacing", spacing.text8());
    setAttributeInt(attributes, (style_ & kVertical) ? "rowheight" : "colwidth", itemSize_);
}

void FRowColNode::resolve()
{
    if (!spacingExpression_.isEmpty()) {
        Rect rect;
        if (evaluateRect(spacingExpression_.text8(), rect, 0)) {
            spacing_[0] = rect.left;
            spacing_[1] = rect.top;
            spacing_[2] = rect.getWidth();
            spacing_[3] = rect.getHeight();
        }
        spacingExpression_.assign8("");
    }
    FViewNode::resolve();
}

bool FRowColNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(reserved_) && reader.readInt32(style_)
           && readCompiledInts(reader, spacing_, 4) && reader.readInt32(itemSize_);
}

bool FRowColNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(reserved_) && writer.writeInt32(style_)
           && writeCompiledInts(writer, spacing_, 4) && writer.writeInt32(itemSize_);
}

void FRadioGroupNode::readAttributes(const CmArray& attributes)
{
    FRowColNode::readAttributes(attributes);
    style_ |= parseFlags(getAttribute(attributes, "style"), kRespectValueStyle);
    itemHeight_ = getAttributeInt(attributes, "itemheight", -1);
    readText(attributes, "bitmaps", bitmaps_);
}

void FRadioGroupNode::writeAttributes(CmArray& attributes) const
{
    FRowColNode::writeAttributes(attributes);
    if (style_ & kRespectValue)
        extendStyleAttribute(attributes, ConstString("respectValue"));
    setAttributeInt(attributes, "itemheight", itemHeight_);
    setAttribute(attributes, "bitmaps", bitmaps_.text8());
}

const char* FRadioGroupNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmaps") == 0)
        return bitmaps_.text8();
    return FRowColNode::getReferenceAttribute(name);
}

bool FRadioGroupNode::readCompiled(FStreamer& reader)
{
    return FRowColNode::readCompiled(reader) && readCompiledString(reader, bitmaps_);
}

bool FRadioGroupNode::writeCompiled(FStreamer& writer) const
{
    return FRowColNode::writeCompiled(writer) && writeCompiledString(writer, bitmaps_);
}

const StyleEntry FAlignNode::kStyles[] = {
    {"hcenter", 0x1},
    {"vcenter", 0x2},
    {"right", 0x4},
    {"bottom", 0x8},
    {"hcenterLimitLeft", 0x10},
    {"hcenterLimitRight", 0x20},
    {"vcenterLimitTop", 0x40},
    {"vcenterLimitBottom", 0x80},
    {"hideclipped", 0x100},
    {"hadjust", 0x200},
    {"vadjust", 0x400},
    {"resizeToChild", 0x800},
    {nullptr, 0},
};

void FAlignNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readText(attributes, "group", group_);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    if (style_ == 0)
        style_ = kDefaultStyle;
}

void FAlignNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "group", group_.text8());
    setAttributeFlags(attributes, "style", style_, kStyles);
}

bool FAlignNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && readCompiledString(reader, group_) && reader.readInt32(style_);
}

bool FAlignNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, group_) && writer.writeInt32(style_);
}

const StyleEntry FAlternativeNode::kStyles[] = {
    {"resizeToChild", 0x1},
    {"resizeParents", 0x2},
    {"requestParentResize", 0x4},
    {"alwaysActive", 0x8},
    {"limitLast", 0x10},
    {"useNormalized", 0x20},
    {"resize-sets-value", 0x40},
    {nullptr, 0},
};

void FAlternativeNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
}

void FAlternativeNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
}

bool FAlternativeNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FAlternativeNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

const StyleEntry FSeparatedNode::kStyles[] = {
    {"horizontal", 0x0},
    {"vertical", 0x1},
    {"tl-max", 0x2},
    {"br-max", 0x4},
    {"keep-tl", 0x8},
    {"keep-br", 0x10},
    {"attach-tl", 0x20},
    {"update", 0x40},
    {"simple", 0x100},
    {"multiple", 0x80},
    {"no-touch", 0x400},
    {"reset-dclick", 0x800},
    {nullptr, 0},
};

void FSeparatedNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    readText(attributes, "bitmap", bitmap_);
    readNumber(attributes, "min-topleft", minTopLeft_);
    readNumber(attributes, "min-bottomright", minBottomRight_);
}

void FSeparatedNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttributeInt(attributes, "min-topleft", minTopLeft_);
    setAttributeInt(attributes, "min-bottomright", minBottomRight_);
}

const char* FSeparatedNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FSeparatedNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && reader.readInt32(minTopLeft_)
           && reader.readInt32(minBottomRight_) && readCompiledString(reader, bitmap_);
}

bool FSeparatedNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writer.writeInt32(minTopLeft_)
           && writer.writeInt32(minBottomRight_) && writeCompiledString(writer, bitmap_);
}

const StyleEntry FExtensibleNode::kSides[] = {
    {"left", 0x20},
    {"right", 0x40},
    {"top", 0x8},
    {"bottom", 0x10},
    {nullptr, 0},
};

const StyleEntry FExtensibleNode::kFlags[] = {
    {"separator", 0x1},
    {"inv", 0x2},
    {"resize", 0x4},
    {"full-sep", 0x80},
    {"reset-sep", 0x100},
    {"remember-ext", 0x200},
    {"no-defsize", 0x400},
    {"no-resize-maximized", 0x800},
    {"no-topleft-enlarge", 0x1000},
    {"no-bottomright-enlarge", 0x2000},
    {nullptr, 0},
};

void FExtensibleNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    const char* style = getAttribute(attributes, "style");
    style_ = parseChoice(style, kSides) | parseFlags(style, kFlags);
    readText(attributes, "base", base_);
    readText(attributes, "extension", extension_);
    readNumber(attributes, "min-topleft", minTopLeft_);
    readNumber(attributes, "min-bottomright", minBottomRight_);
}

void FExtensibleNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    String style;
    for (const StyleEntry* side = kSides; side->name; ++side) {
        if (style_ & side->value) {
            style.assign8(side->name);
            break;
        }
    }
    String flags;
    formatFlags(style_, kFlags, flags);
    if (!style.isEmpty() && !flags.isEmpty())
        style.appendChar8('|');
    style.append(flags);
    setAttribute(attributes, "style", style.isEmpty() ? "" : style.text8());
    setAttribute(attributes, "base", base_.text8());
    setAttribute(attributes, "extension", extension_.text8());
    setAttributeInt(attributes, "min-topleft", minTopLeft_);
    setAttributeInt(attributes, "min-bottomright", minBottomRight_);
}

bool FExtensibleNode::isComplete() const
{
    return !base_.isEmpty() && !extension_.isEmpty() && style_ != 0;
}

bool FExtensibleNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, base_)
           && readCompiledString(reader, extension_);
}

bool FExtensibleNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, base_)
           && writeCompiledString(writer, extension_);
}

const StyleEntry FDependentContentNode::kStyles[] = {
    {"sizewindow", 0x1},
    {"sizechild", 0x2},
    {nullptr, 0},
};

void FDependentContentNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readText(attributes, "template", template_);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
}

void FDependentContentNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "template", template_.text8());
    String names;
    formatFlags(style_, kStyles, names);
    if (!names.isEmpty())
        extendStyleAttribute(attributes, names);
}

bool FDependentContentNode::readCompiled(FStreamer& reader)
{
    if (!FViewNode::readCompiled(reader))
        return false;
    int32_t length = 0;
    if (!reader.readInt32(length) || length < 0 || length > kMaxCompiledText)
        return false;
    if (length == 0) {
        template_.assign8("");
    } else {
        std::vector<char> bytes(size_t(length) + 1, 0);
        for (int32_t i = 0; i < length; ++i) {
            int8_t byte = 0;
            if (!reader.readInt8(byte))
                return false;
            bytes[size_t(i)] = char(byte);
        }
        // The count includes the terminator; the text ends at the first zero byte.
        template_.assign8(bytes.data());
    }
    return reader.readInt32(style_);
}

bool FDependentContentNode::writeCompiled(FStreamer& writer) const
{
    if (!FViewNode::writeCompiled(writer))
        return false;
    String text(template_);
    text.toMultiByte();
    const char* bytes = text.text8();
    const int32_t length = template_.isEmpty() || !bytes ? 0 : text.length() + 1;
    if (!writer.writeInt32(length))
        return false;
    for (int32_t i = 0; i < length; ++i) {
        if (!writer.writeInt8(int8_t(i < length - 1 ? bytes[i] : 0)))
            return false;
    }
    return writer.writeInt32(style_);
}

const StyleEntry FMultiPaneNode::kStyles[] = {
    {"tabsTop", 0x1},
    {"tabsBottom", 0x2},
    {"hideTabs", 0x4},
    {"hideFrame", 0x8},
    {"skipResize", 0x10},
    {"respectValue", 0x20},
    {nullptr, 0},
};

void FMultiPaneNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    readNumber(attributes, "tabwidth", tabWidth_);
}

void FMultiPaneNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttributeInt(attributes, "tabwidth", tabWidth_);
}

bool FMultiPaneNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && reader.readInt32(tabWidth_);
}

bool FMultiPaneNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writer.writeInt32(tabWidth_);
}

const StyleEntry FExpandableNode::kStyles[] = {
    {"vertical", 0x1},
    {"preload-expansion", 0x4},
    {"title", 0x2},
    {"static-expand", 0x10},
    {"title-expand", 0x20},
    {"start-expand", 0x8},
    {"overlap", 0x40},
    {"animationDeny", 0x80},
    {nullptr, 0},
};

void FExpandableNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    readText(attributes, "expandtemplate", expandTemplate_);
    readText(attributes, "id", identifier_);
}

void FExpandableNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttribute(attributes, "expandtemplate", expandTemplate_.text8());
    setAttribute(attributes, "id", identifier_.text8());
}

bool FExpandableNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, expandTemplate_)
           && readCompiledString(reader, identifier_);
}

bool FExpandableNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_)
           && writeCompiledString(writer, expandTemplate_) && writeCompiledString(writer, identifier_);
}

FTagNode* createRowColNode()
{
    return new (std::nothrow) FRowColNode;
}

FTagNode* createRackNode()
{
    return new (std::nothrow) FRackNode;
}

FTagNode* createRadioGroupNode()
{
    return new (std::nothrow) FRadioGroupNode;
}

FTagNode* createAlignNode()
{
    return new (std::nothrow) FAlignNode;
}

FTagNode* createAlternativeNode()
{
    return new (std::nothrow) FAlternativeNode;
}

FTagNode* createSeparatedNode()
{
    return new (std::nothrow) FSeparatedNode;
}

FTagNode* createExtensibleNode()
{
    return new (std::nothrow) FExtensibleNode;
}

FTagNode* createDependentContentNode()
{
    return new (std::nothrow) FDependentContentNode;
}

FTagNode* createMultiPaneNode()
{
    return new (std::nothrow) FMultiPaneNode;
}

FTagNode* createExpandableNode()
{
    return new (std::nothrow) FExpandableNode;
}

} // namespace vorn
