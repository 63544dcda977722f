// FViewNode: reading, writing and the compiled record of the common view attributes, size
// resolution, the enclosing template and the bounds of a view element.
#include "gui/skin/fviewnode.h"

#include "base/fstreamer.h"
#include "base/saturatedcoordinate.h"
#include "collect/cmarray.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/uiexpression.h"

#include <cstring>
#include <new>

namespace vorn {

// A missing attribute comes back from getAttribute as null. It is turned into an empty text here,
// so the field is always overwritten and keeps nothing from an earlier read.
void FViewNode::readText(const CmArray& attributes, const char* name, String& out)
{
    const char* text = getAttribute(attributes, name);
    out.assign8(text ? text : "");
}

// Parses into locals and copies to out only after success, so a failed parse leaves the caller's
// array as it was. The order is x, y, width, height, not left, top, right, bottom.
bool FViewNode::readFourNumbers(const CmArray& attributes, const char* name, int32_t out[4])
{
    Point point;
    int32_t width = 0;
    int32_t height = 0;
    if (!getAttributePositionAndSize(attributes, name, point, width, height))
        return false;
    out[0] = point.x;
    out[1] = point.y;
    out[2] = width;
    out[3] = height;
    return true;
}

Rect FViewNode::getRect() const { return saturatedRect(position_, width_, height_); }

void FViewNode::setRect(const Rect& rect)
{
    position_ = Point(rect.left, rect.top);
    // The difference is taken in 64 bits because two 32-bit edges can lie further apart than 32
    // bits hold: right 2147483647 and left -1 give 2147483648. Plain case: (10, 20, 110, 70) gives
    // position (10, 20), width 100 and height 50.
    width_ = saturatedCoordinate(int64_t(rect.right) - rect.left);
    height_ = saturatedCoordinate(int64_t(rect.bottom) - rect.top);
}

void FViewNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);

    Rect rect;
    sizeExpression_.assign8("");
    // Three forms are tried in order: four numbers in "size", then a numeric "rect", then the raw
    // "size" text as an expression. A valid "rect" therefore wins over a "size" that is an
    // expression. With neither attribute the expression stays empty and resolveSize has nothing to
    // do.
    if (!getAttributePositionAndSize(attributes, "size", position_, width_, height_)) {
        if (getAttributeRect(attributes, "rect", rect)) {
            setRect(rect);
        } else {
            const char* size = getAttribute(attributes, "size");
            sizeExpression_.assign8(size ? size : "");
        }
    }

    attach_ = uint32_t(parseAttachment(getAttribute(attributes, "attach")));

    readTitle(attributes, title_);
    readToolTip(attributes, tip_);
    readText(attributes, "tipexID", tipExId_);
    readText(attributes, "command", command_);
    readText(attributes, "cursor", cursor_);

    const char* focus = getAttribute(attributes, "focus");
    // "noRemote" contains "no", so the longer word has to be tested first; the other way round it
    // would be taken for plain "no". Both are substring searches, so a text such as "none" also
    // counts as "no".
    if (focus && std::strstr(focus, "noRemote")) {
        noFocus_ = false;
        noRemote_ = 1;
    } else if (focus && std::strstr(focus, "no")) {
        noFocus_ = true;
        noRemote_ = 0;
    } else {
        noFocus_ = false;
    }
}

void FViewNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);

    // A view whose position and size are all zero gets an empty "size" instead of four zeros. One
    // nonzero value is enough to write all four.
    if (position_.x != 0 || position_.y != 0 || width_ != 0 || height_ != 0)
        setAttributePositionAndSize(attributes, "size", position_, width_, height_);
    else
        setAttribute(attributes, "size", "");
    String attach;
    formatAttachment(int32_t(attach_), attach);
    setAttribute(attributes, "attach", attach.text8());
    setAttributeText16(attributes, "title", title_);
    setAttributeText16(attributes, "tip", tip_);
    if (!tipExId_.isEmpty())
        setAttribute(attributes, "tipexID", tipExId_.text8());
    setAttribute(attributes, "command", command_.text8());
    setAttribute(attributes, "cursor", cursor_.text8());
    // At most one "focus" value is written, and noFocus_ takes precedence. With neither flag set
    // the attribute is not written here, which readAttributes takes as a view that accepts focus.
    if (noFocus_)
        setAttribute(attributes, "focus", "no");
    else if (noRemote_ == 1)
        setAttribute(attributes, "focus", "noRemote");
}

void FViewNode::resolve()
{
    // The element's own size is settled before the base class goes on to the children. The result
    // is ignored: a failed expression stays pending and does not stop the children from being
    // resolved.
    resolveSize(0);
    FTagNode::resolve();
}

// The record has no field names, so the reads must follow the order of the writes in writeCompiled
// exactly. A field added, removed or moved in one of them has to change in the other too.
bool FViewNode::readCompiled(FStreamer& reader)
{
    if (!FTagNode::readCompiled(reader))
        return false;
    int32_t x = 0;
    int32_t y = 0;
    if (!reader.readInt32(x))
        return false;
    position_.x = x;
    if (!reader.readInt32(y))
        return false;
    position_.y = y;
    if (!reader.readInt32(width_) || !reader.readInt32(height_))
        return false;
    if (!reader.readInt32u(attach_))
        return false;
    return readCompiledString(reader, title_) && readCompiledString(reader, tip_) && readCompiledString(reader, cursor_)
           && readCompiledString(reader, command_);
}

bool FViewNode::writeCompiled(FStreamer& writer) const
{
    // The && chain stops at the first failed write, and the strings come last in the order title,
    // tip, cursor, command. The numbers are written as they stand; a pending size expression is
    // not evaluated here.
    return FTagNode::writeCompiled(writer) && writer.writeInt32(position_.x) && writer.writeInt32(position_.y)
           && writer.writeInt32(width_) && writer.writeInt32(height_) && writer.writeInt32u(attach_)
           && writeCompiledString(writer, title_) && writeCompiledString(writer, tip_)
           && writeCompiledString(writer, cursor_) && writeCompiledString(writer, command_);
}

FViewNode* FViewNode::getTemplateNode() const
{
    // The search starts at the parent, so this element itself is not considered here. The direct
    // parent is checked separately before findAncestorOfKind is asked to look further up.
    FTagNode* parent = getParent();
    if (!parent)
        return nullptr;
    if (parent->getKind() == kTagTemplate)
        return static_cast<FViewNode*>(parent);
    return static_cast<FViewNode*>(parent->findAncestorOfKind(kTagTemplate));
}

bool FViewNode::resolveSize(int32_t depth)
{
    if (sizeExpression_.isEmpty())
        return true;
    // Depths 0 to 10 are evaluated and depth 11 is refused. This is what ends the recursion when
    // views refer to each other.
    if (depth > kMaxResolveDepth)
        return false;
    // A failed evaluation (only views that name each other, beyond the depth limit) fails the
    // callers too, so that every view of such a cycle keeps its expression.
    Rect rect;
    if (!evaluateRect(sizeExpression_.text8(), rect, depth))
        return false;
    setRect(rect);
    // Clearing the expression marks the view as resolved, so a later call returns at once and
    // keeps the rectangle. It happens only after success, so a failed view can be tried again.
    sizeExpression_.assign8("");
    return true;
}

bool FViewNode::evaluateRect(const char* text, Rect& rect, int32_t depth) const
{
    return evaluateViewExpression(*this, text, rect, depth);
}

namespace {

void collectViewBounds(const FTagNode& node, Rect& bounds, bool& first)
{
    // A view child answers for its whole subtree through getViewBounds, so the walk does not go
    // below it. Other nodes are only passed through, with the same bounds and first flag carried
    // along.
    for (int32_t i = 0; i < node.countChildren(); ++i) {
        FTagNode* child = node.getChild(i);
        if (child->isKind(kTagView)) {
            Rect childBounds;
            static_cast<FViewNode*>(child)->getViewBounds(childBounds);
            // The first child replaces the bounds instead of joining them, because they still hold
            // the parent's own empty rectangle, whose position should not stretch the union.
            if (first)
                bounds = childBounds;
            else
                bounds.join(childBounds);
            first = false;
        } else {
            collectViewBounds(*child, bounds, first);
        }
    }
}

} // namespace

void FViewNode::getViewBounds(Rect& bounds) const
{
    bounds = getRect();
    if (!bounds.isEmpty())
        return;
    bool first = true;
    collectViewBounds(*this, bounds, first);
}

bool FViewNode::findFont(UFont& font) const
{
    FTagNode* parent = getParent();
    if (!parent)
        return false;
    // The kind is compared before the cast, so the element is a "font" element or null. The final
    // && keeps a null element from being dereferenced.
    FTagNode* element = parent->getKind() == kTagFont ? parent : parent->findAncestorOfKind(kTagFont);
    return element && makeFontFromElement(*static_cast<FFontNode*>(element), font);
}

int32_t FViewNode::getGeometryValue(const char* name) const
{
    // Reads the fields as they stand and does not evaluate a pending expression, so a caller that
    // needs final numbers must resolve the view first. "right" and "bottom" go through getRect to
    // get its limit on the sum.
    if (!name)
        return 0;
    if (std::strcmp(name, "left") == 0)
        return position_.x;
    if (std::strcmp(name, "top") == 0)
        return position_.y;
    if (std::strcmp(name, "right") == 0)
        return getRect().right;
    if (std::strcmp(name, "bottom") == 0)
        return getRect().bottom;
    if (std::strcmp(name, "width") == 0)
        return width_;
    if (std::strcmp(name, "height") == 0)
        return height_;
    return 0;
}

FTagNode* createViewNode()
{
    return new (std::nothrow) FViewNode;
}

FTagNode* createRadioButtonNode()
{
    return new (std::nothrow) FRadioButtonNode;
}

FTagNode* createBitmapRadioButtonNode()
{
    return new (std::nothrow) FBitmapRadioButtonNode;
}

FTagNode* createSizeHandleNode()
{
    return new (std::nothrow) FSizeHandleNode;
}

} // namespace vorn
