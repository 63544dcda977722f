// The layout setting elements of skin descriptions: readers and writers.
#include "gui/skin/flayoutnodes.h"

#include "base/fobject.h"
#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// The default scheme's "margin" metric, the default of margin and spacing.
int32_t defaultMargin()
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    return scheme ? scheme->getMetric(0) : UScheme::defaultMetric(0);
}

// The integer when the attribute is present and not empty, else the fallback.
int32_t readIntOr(const CmArray& attributes, const char* name, int32_t fallback)
{
    int32_t value = fallback;
    return readAttributeInt(attributes, name, value) ? value : fallback;
}

void setAttachment(CmArray& attributes, int32_t value)
{
    String text;
    formatAttachment(value, text);
    setAttribute(attributes, "attach", text.text8());
}

} // namespace

// ---- frame, row, col ----

const StyleEntry FFrameNode::kStyles[] = {
    {"horizontal", kHorizontal},
    {"vertical", kVertical},
    {"sizewindow", kSizeWindow},
    {"wordwrap", kWordWrap},
    {"clip", kClip},
    {"clipfirst", kClipFirst},
    {"equalsize", kEqualSize},
    {"equalsizeattached", kEqualSizeAttached},
    {"table", kTable},
    {"wrapkeepsaspect", kWrapKeepsAspect},
    {"stretchmargin", kStretchMargin},
    {"stretchspacing", kStretchSpacing},
    {"stretchviews", kStretchViews},
    {"fitinparent", kFitInParent},
    {"fitinparentattached", kFitInParentAttached},
    {"resizeParents", kResizeParents},
    {nullptr, 0},
};

FTagNode* FFrameNode::create()
{
    return new (std::nothrow) FFrameNode(kTagFrame);
}

FTagNode* FRowNode::create()
{
    return new (std::nothrow) FRowNode;
}

FTagNode* FColNode::create()
{
    return new (std::nothrow) FColNode;
}

FTagNode* FFrameNode::newInstance() const
{
    return create();
}

void FFrameNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    width_ = readIntOr(attributes, "width", width_);
    height_ = readIntOr(attributes, "height", height_);
    margin_ = readIntOr(attributes, "margin", defaultMargin());
    spacing_ = readIntOr(attributes, "spacing", defaultMargin());
    if (const char* attach = getAttribute(attributes, "attach"))
        attachment_ = parseAttachment(attach);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles) & ~(kHorizontal | kVertical);
    readTitle(attributes, title_);
}

void FFrameNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeInt(attributes, "width", width_);
    setAttributeInt(attributes, "height", height_);
    setAttributeInt(attributes, "margin", margin_);
    setAttributeInt(attributes, "spacing", spacing_);
    setAttachment(attributes, attachment_);
    style_ &= ~(kHorizontal | kVertical);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttributeText16(attributes, "title", title_);
}

// ---- columns ----

const StyleEntry FColumnsNode::kStyles[] = {
    {"move", kMove}, {"size", kSize}, {"translate", kTranslate}, {"sort", kSort}, {"hideable", kHideable}, {nullptr, 0},
};

FTagNode* FColumnsNode::create()
{
    return new (std::nothrow) FColumnsNode;
}

void FColumnsNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    autosave_.assign8(getAttribute(attributes, "autosave"));
}

void FColumnsNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kStyles);
    if (!autosave_.isEmpty())
        setAttribute(attributes, "autosave", autosave_.text8());
}

// ---- column ----

const StyleEntry FColumnNode::kTypes[] = {
    {"text", kText}, {"counter", kCounter}, {"checkbox", kCheckBox}, {"checkmark", kCheckMark}, {"bitmap", kBitmap},
    {nullptr, 0},
};

const StyleEntry FColumnNode::kFlags[] = {
    {"edit", kEdit},
    {"doubleclick", kDoubleClick},
    {nullptr, 0},
};

FTagNode* FColumnNode::create()
{
    return new (std::nothrow) FColumnNode;
}

void FColumnNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    readTitle(attributes, title_);
    justification_ = parseJustification(getAttribute(attributes, "just"), 1);
    width_ = readIntOr(attributes, "width", width_);
    minWidth_ = readIntOr(attributes, "minwidth", minWidth_);
    readToolTip(attributes, toolTip_);
    if (const char* style = getAttribute(attributes, "style")) {
        style_ = parseChoice(style, kTypes) | parseFlags(style, kFlags);
        if ((style_ & kTypeMask) == kBitmap)
            data_.assign8(getAttribute(attributes, "bitmap"));
    }
    if (const char* disable = getAttribute(attributes, "disable"))
        disabled_ = parseFlags(disable, FColumnsNode::kStyles);
}

void FColumnNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeText16(attributes, "title", title_);
    String just;
    formatJustification(justification_, 1, just);
    setAttribute(attributes, "just", just.text8());
    setAttributeInt(attributes, "width", width_);
    setAttributeInt(attributes, "minwidth", minWidth_);
    setAttributeText16(attributes, "tip", toolTip_);
    String style;
    formatChoice(style_ & kTypeMask, kTypes, style);
    String flags;
    formatFlags(style_ & ~kTypeMask, kFlags, flags);
    if (!style.isEmpty() && !flags.isEmpty())
        style.append8("|");
    style.append(flags);
    setAttribute(attributes, "style", style.text8());
    if ((style_ & kTypeMask) == kBitmap)
        setAttribute(attributes, "bitmap", data_.text8());
    setAttributeFlags(attributes, "disable", disabled_, FColumnsNode::kStyles);
}

const char* FColumnNode::getReferenceAttribute(const char* name) const
{
    if ((style_ & kTypeMask) == kBitmap && std::strcmp(name, "bitmap") == 0)
        return data_.text8();
    return FTagNode::getReferenceAttribute(name);
}

// ---- customsettings ----

const StyleEntry FCustomSettingsNode::kStyles[] = {
    {"grouping", kGrouping}, {"reorder", kReorder}, {"sizewindow", kSizeWindow}, {"extended", kExtended},
    {"nomenu", kNoMenu},     {"vertical", kVertical}, {nullptr, 0},
};

FTagNode* FCustomSettingsNode::create()
{
    return new (std::nothrow) FCustomSettingsNode;
}

FCustomSettingsNode::~FCustomSettingsNode()
{
    setSettings(nullptr);
}

void FCustomSettingsNode::setSettings(CmObject* settings)
{
    if (settings_ && settings_ != settings)
        settings_->release();
    settings_ = settings;
}

void FCustomSettingsNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    readTitle(attributes, title_);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    category_.assign8(getAttribute(attributes, "category"));
}

void FCustomSettingsNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeText16(attributes, "title", title_);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttribute(attributes, "category", category_.text8());
}

// ---- customitem ----

const StyleEntry FCustomItemNode::kStyles[] = {
    {"fixed", kFixed}, {"hidden", kHidden}, {"variant", kVariant}, {"sizable", kSizable}, {"floating", kFloating},
    {nullptr, 0},
};

FTagNode* FCustomItemNode::create()
{
    return new (std::nothrow) FCustomItemNode;
}

void FCustomItemNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    readTitle(attributes, title_);
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
    group_.assign8(getAttribute(attributes, "group"));
    condition_.assign8(getAttribute(attributes, "condition"));
    command_.assign8(getAttribute(attributes, "command"));
    alternative_.assign8(getAttribute(attributes, "alternative"));
    controller_.assign8(getAttribute(attributes, "controller"));
    family_.assign8(getAttribute(attributes, "family"));
    shortcut_ = UKeyCode();
    if (const char* shortcut = getAttribute(attributes, "shortcut")) {
        String key(shortcut);
        key.toWideString(0);
        shortcut_.fromString(key, false);
    }
}

void FCustomItemNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeText16(attributes, "title", title_);
    setAttributeFlags(attributes, "style", style_, kStyles);
    setAttribute(attributes, "group", group_.text8());
    setAttribute(attributes, "condition", condition_.text8());
    setAttribute(attributes, "command", command_.text8());
    setAttribute(attributes, "alternative", alternative_.text8());
    setAttribute(attributes, "controller", controller_.text8());
    setAttribute(attributes, "family", family_.text8());
    String key;
    if (!shortcut_.isEmpty())
        shortcut_.toString(key, false, false);
    setAttributeText16(attributes, "shortcut", key);
}

// ---- shape ----

FTagNode* FShapeNode::create()
{
    return new (std::nothrow) FShapeNode;
}

FShapeNode::~FShapeNode()
{
    setShape(nullptr);
}

void FShapeNode::setShape(IPlatformRegion* shape)
{
    if (shape_ && shape_ != shape)
        shape_->release();
    shape_ = shape;
}

// ---- area ----

FTagNode* FAreaNode::create()
{
    return new (std::nothrow) FAreaNode;
}

void FAreaNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    bitmap_.assign8(getAttribute(attributes, "bitmap"));
    getAttributePoint(attributes, "offset", offset_);
    if (const char* attach = getAttribute(attributes, "attach"))
        attachment_ = parseAttachment(attach);
}

void FAreaNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttributePoint(attributes, "offset", offset_);
    setAttachment(attributes, attachment_);
}

const char* FAreaNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FTagNode::getReferenceAttribute(name);
}

// ---- compiled records ----

bool FFrameNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(width_) && reader.readInt32(height_)
           && reader.readInt32(margin_) && reader.readInt32(spacing_) && reader.readInt32(style_);
}

bool FFrameNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(width_) && writer.writeInt32(height_)
           && writer.writeInt32(margin_) && writer.writeInt32(spacing_) && writer.writeInt32(style_);
}

bool FCustomSettingsNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, title_)
           && readCompiledString(reader, category_);
}

bool FCustomSettingsNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, title_)
           && writeCompiledString(writer, category_);
}

bool FCustomItemNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, title_)
           && readCompiledString(reader, group_) && readCompiledString(reader, condition_);
}

bool FCustomItemNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, title_)
           && writeCompiledString(writer, group_) && writeCompiledString(writer, condition_);
}

bool FAreaNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(attachment_) && readCompiledString(reader, bitmap_)
           && reader.readInt32(offset_.x) && reader.readInt32(offset_.y);
}

bool FAreaNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(attachment_) && writeCompiledString(writer, bitmap_)
           && writer.writeInt32(offset_.x) && writer.writeInt32(offset_.y);
}

} // namespace vorn
