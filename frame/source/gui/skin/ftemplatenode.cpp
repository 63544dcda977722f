// Reading, writing, resolving and the compiled records of the "template", "control",
// "keycommandmemo", "customview", "graphics" and "a" elements.
#include "gui/skin/ftemplatenode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/skin/fimagenodes.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>

namespace vorn {

const StyleEntry FTemplateNode::kWindowKinds[] = {
    {"windowstyle", 0xFD},
    {"panelstyle", 0xD0},
    {"dialogstyle", 0x400F0},
    {"skinstyle", 0x8200},
    {nullptr, 0},
};

const StyleEntry FTemplateNode::kWindowFlags[] = {
    {"sizable", 0x1},
    {"maximize", 0x4},
    {"minimize", 0x8},
    {"closebutton", 0x10},
    {"title", 0x40},
    {"frame", 0x80},
    {"sizegrip", 0x800},
    {"menu", 0x20},
    {"noerase", 0x200},
    {"focusnavigation", 0x400},
    {"remembersize", 0x1000},
    {"rememberpos", 0x2000},
    {"rememberviews", 0x4000},
    {"clientmovable", 0x8000},
    {"closewindow", 0x20000},
    {"transparent", 0x4000000},
    {"customlook", 0x8000000},
    {nullptr, 0},
};

const StyleEntry FTemplateNode::kButtonNames[] = {
    {"ok", kButtonOk},
    {"cancel", kButtonCancel},
    {"cancel-is-default", kButtonCancelIsDefault},
    {nullptr, 0},
};

const StyleEntry FTemplateNode::kViewStyles[] = {
    {"focusController", kFocusController},
    {nullptr, 0},
};

FTemplateNode::~FTemplateNode()
{
    setWindowShape(nullptr);
}

void FTemplateNode::setWindowShape(IPlatformRegion* shape)
{
    if (shape == windowShape_)
        return;
    if (shape)
        shape->addRef();
    if (windowShape_)
        windowShape_->release();
    windowShape_ = shape;
}

void FTemplateNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readText(attributes, "background", background_);
    readText(attributes, "shape", shape_);
    readText(attributes, "scheme", scheme_);
    buttons_ = uint8_t(parseFlags(getAttribute(attributes, "buttons"), kButtonNames));
    const char* style = getAttribute(attributes, "style");
    windowKind_ = uint32_t(parseChoice(style, kWindowKinds));
    windowStyle_ = windowKind_ | uint32_t(parseFlags(style, kWindowFlags));
    backgroundStyle_ = uint32_t(parseFlags(getAttribute(attributes, "background-style"), kImageStyles));
    viewStyle_ = uint32_t(parseFlags(getAttribute(attributes, "view-style"), kViewStyles));
    // Read as "size" is: letters or a "*" between numbers make the text an expression.
    int32_t limits[4] = {};
    if (readFourNumbers(attributes, "sizelimit", limits)) {
        sizeLimits_ = Rect(limits[0], limits[1], limits[2], limits[3]);
        sizeLimitExpression_.assign8("");
    } else {
        readText(attributes, "sizelimit", sizeLimitExpression_);
    }
    readText(attributes, "help", help_);
}

void FTemplateNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "background", background_.text8());
    setAttribute(attributes, "shape", shape_.text8());
    setAttribute(attributes, "scheme", scheme_.text8());
    setAttributeFlags(attributes, "buttons", buttons_, kButtonNames);
    String style;
    formatChoice(int32_t(windowKind_), kWindowKinds, style);
    String flags;
    formatFlags(int32_t(windowStyle_), kWindowFlags, flags);
    if (!style.isEmpty() && !flags.isEmpty())
        style.appendChar8('|');
    style.append(flags);
    setAttribute(attributes, "style", style.text8());
    setAttributeFlags(attributes, "background-style", int32_t(backgroundStyle_), kImageStyles);
    setAttributeFlags(attributes, "view-style", int32_t(viewStyle_), kViewStyles);
    setAttributeRect(attributes, "sizelimit", sizeLimits_);
    setAttribute(attributes, "help", help_.text8());
}

const char* FTemplateNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "background") == 0)
        return background_.text8();
    return FViewNode::getReferenceAttribute(name);
}

void FTemplateNode::resolve()
{
    FViewNode::resolve();
    if (!sizeLimitExpression_.isEmpty()) {
        Rect rect;
        if (evaluateRect(sizeLimitExpression_.text8(), rect, 0))
            sizeLimits_ = Rect(rect.left, rect.top, rect.getWidth(), rect.getHeight());
        sizeLimitExpression_.assign8("");
    }
    if (sizeLimits_.left == -1)
        sizeLimits_.left = width_;
    if (sizeLimits_.top == -1)
        sizeLimits_.top = height_;
}

bool FTemplateNode::readCompiled(FStreamer& reader)
{
    if (!FViewNode::readCompiled(reader))
        return false;
    if (!readCompiledString(reader, background_) || !readCompiledString(reader, shape_)
        || !readCompiledString(reader, scheme_))
        return false;
    return reader.readInt8u(buttons_) && reader.readInt32u(windowStyle_) && readCompiledString(reader, help_);
}

bool FTemplateNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, background_)
           && writeCompiledString(writer, shape_) && writeCompiledString(writer, scheme_) && writer.writeInt8u(buttons_)
           && writer.writeInt32u(windowStyle_) && writeCompiledString(writer, help_);
}

FControlNode::~FControlNode()
{
    if (kept_)
        kept_->release();
}

void FControlNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    if (kept_)
        kept_->release();
    kept_ = copyAttributeList(attributes);
}

void FControlNode::writeAttributes(CmArray& attributes) const
{
    if (kept_)
        setAttributes(attributes, *kept_);
    if (!getAttribute(attributes, "class"))
        setAttribute(attributes, "class", "");
    FViewNode::writeAttributes(attributes);
}

const char* FControlNode::getReferenceAttribute(const char* name) const
{
    // writeAttributes copies the kept attributes, then sets none of these names.
    if (const char* kept = kept_ ? getLastAttribute(*kept_, name) : nullptr)
        return kept;
    return FViewNode::getReferenceAttribute(name);
}

bool FControlNode::isComplete() const
{
    return kept_ && getAttribute(*kept_, "class") != nullptr;
}

bool FControlNode::readCompiled(FStreamer& reader)
{
    if (!FViewNode::readCompiled(reader))
        return false;
    if (kept_)
        kept_->release();
    kept_ = makeAttributeList();
    return kept_ && readCompiledAttributes(reader, *kept_);
}

bool FControlNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledAttributes(writer, kept_);
}

const char* FControlNode::getControlAttribute(const char* name) const
{
    return vorn::getControlAttribute(kept_, name);
}

void FCustomViewNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    spacingExpression_.assign8("");
    if (!readFourNumbers(attributes, "spacing", spacing_))
        readText(attributes, "spacing", spacingExpression_);
}

void FCustomViewNode::resolve()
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

void FGraphicsNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readText(attributes, "script", script_);
}

void FGraphicsNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "script", script_.text8());
}

bool FGraphicsNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && readCompiledString(reader, script_);
}

bool FGraphicsNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, script_);
}

void FLinkNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    const char16_t* link = translateDescriptionText(getAttribute(attributes, "href"));
    link_.assign16(link ? link : u"");
}

void FLinkNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeText16(attributes, "href", link_);
}

bool FLinkNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && readCompiledString(reader, link_);
}

bool FLinkNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, link_);
}

FTagNode* createTemplateNode()
{
    return new (std::nothrow) FTemplateNode;
}

FTagNode* createControlNode()
{
    return new (std::nothrow) FControlNode;
}

FTagNode* createKeyCommandMemoNode()
{
    return new (std::nothrow) FKeyCommandMemoNode;
}

FTagNode* createCustomViewNode()
{
    return new (std::nothrow) FCustomViewNode;
}

FTagNode* createGraphicsNode()
{
    return new (std::nothrow) FGraphicsNode;
}

FTagNode* createLinkNode()
{
    return new (std::nothrow) FLinkNode;
}

} // namespace vorn
