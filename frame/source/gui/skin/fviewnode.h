// FViewNode, the base of every view element of a skin description with the attributes all views
// share, and the bare view kinds "radiobutton", "bitmapradiobutton" and "sizehandle".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/ftagnode.h"

#include <cstdint>

namespace vorn {

class UFont;

// A view element: a view or control that the view-tree builder makes from the fields. Owned by
// its parent like every element. GUI thread only.
class FViewNode : public FTagNode
{
public:
    // The largest size and nesting depth of size expressions.
    static constexpr int32_t kMaxResolveDepth = 10;

    FViewNode() = default;
    ~FViewNode() override = default;

    // "name", "data", "size" or "rect", "attach", "title"/"titleNT", "tip", "tipexID",
    // "command", "cursor", "focus". A "size" that is not four integers (and no "rect" of four)
    // is kept as a size expression for resolve.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // resolveSize (0), then every child in order.
    void resolve() override;
    // Name, data, x, y, width, height, attach, title, tip, cursor, command. False when the
    // record ends early; the fields read so far are kept.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FViewNode; }
    int32_t getKind() const override { return kTagView; }
    bool isKind(int32_t code) const override { return code == kTagView || code == kTagUnknown; }

    // The nearest enclosing "template" element (a template answers itself); null when none.
    virtual FViewNode* getTemplateNode() const;
    // Evaluates the pending size expression: true when there is none or it was evaluated; false,
    // expression and fields kept, when it fails (beyond kMaxResolveDepth, or views naming each
    // other).
    virtual bool resolveSize(int32_t depth);

    // Evaluates a size expression with this element as context into a rectangle (x, y, x + width,
    // y + height); false (rectangle unchanged) for an empty text, beyond kMaxResolveDepth or
    // when another element it names fails to resolve.
    bool evaluateRect(const char* text, Rect& rect, int32_t depth) const;

    // The element's rectangle; when it is empty, the union of its view children's bounds (nodes
    // of other kinds between are looked through). Empty when neither gives anything.
    void getViewBounds(Rect& bounds) const;
    // Makes the font of the nearest enclosing "font" element; false, font unchanged, when there
    // is none or it makes no font.
    bool findFont(UFont& font) const;
    // The geometry names of size expressions: "left", "top", "right", "bottom", "width",
    // "height" (exact); 0 for any other name.
    int32_t getGeometryValue(const char* name) const;

    const Point& getPosition() const { return position_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    // (x, y, x + width, y + height), the right and bottom edges held at the 32-bit limits: "*" in
    // a size is the largest number, and a skin file may hold any number.
    Rect getRect() const;
    void setPosition(const Point& position) { position_ = position; }
    void setSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    // Position and size from a rectangle (left, top, right - left, bottom - top).
    void setRect(const Rect& rect);
    const String& getSizeExpression() const { return sizeExpression_; }
    void setSizeExpression(const ConstString& text) { sizeExpression_.assign(text); }
    // The attach bits of "attach" (those of UView: left 0x100, top 0x200, right 0x400, bottom
    // 0x800).
    uint32_t getAttach() const { return attach_; }
    void setAttach(uint32_t attach) { attach_ = attach; }
    const String& getTitle() const { return title_; }
    void setTitle(const ConstString& title) { title_.assign(title); }
    const String& getTip() const { return tip_; }
    const String& getTipExId() const { return tipExId_; }
    const String& getCommand() const { return command_; }
    const String& getCursor() const { return cursor_; }
    bool getNoFocus() const { return noFocus_; }
    int32_t getNoRemote() const { return noRemote_; }

protected:
    // The text of the attribute, empty when missing.
    static void readText(const CmArray& attributes, const char* name, String& out);
    // Four plain integers as "size" holds them ('*' for the largest number, no letters); false,
    // out unchanged, otherwise.
    static bool readFourNumbers(const CmArray& attributes, const char* name, int32_t out[4]);

    Point position_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    String sizeExpression_;
    uint32_t attach_ = 0;
    String title_;
    String tip_;
    String tipExId_;
    String command_;
    String cursor_;
    bool noFocus_ = false;
    int32_t noRemote_ = 0;
};

// "radiobutton": a radio button made by the scheme with the title and the element's value.
class FRadioButtonNode : public FViewNode
{
public:
    FTagNode* newInstance() const override { return new FRadioButtonNode; }
    int32_t getKind() const override { return kTagRadioButton; }
    bool isKind(int32_t code) const override { return code == kTagRadioButton || FViewNode::isKind(code); }
};

// "bitmapradiobutton": built like "radiobutton".
class FBitmapRadioButtonNode : public FViewNode
{
public:
    FTagNode* newInstance() const override { return new FBitmapRadioButtonNode; }
    int32_t getKind() const override { return kTagBitmapRadioButton; }
    bool isKind(int32_t code) const override { return code == kTagBitmapRadioButton || FViewNode::isKind(code); }
};

// "sizehandle": a size-grip view over the element's rectangle.
class FSizeHandleNode : public FViewNode
{
public:
    FTagNode* newInstance() const override { return new FSizeHandleNode; }
    int32_t getKind() const override { return kTagSizeHandle; }
    bool isKind(int32_t code) const override { return code == kTagSizeHandle || FViewNode::isKind(code); }
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createViewNode();
FTagNode* createRadioButtonNode();
FTagNode* createBitmapRadioButtonNode();
FTagNode* createSizeHandleNode();

} // namespace vorn
