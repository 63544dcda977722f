// The layout view elements: rows and columns ("rowcol", "rack", "radiogroup"), "align",
// "alternative", "separated", "extensible", "dependentcontentview", "multipane" and
// "expandable".
#pragma once

#include "base/fstring.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

struct StyleEntry;

// "rowcol": a row or column of views with spacing.
class FRowColNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kHorizontal = 0x1,
        kVertical = 0x2,
    };
    // "horizontal" 0x1 ... "resizeParents" 0x20000.
    static const StyleEntry kStyles[];

    // "style", "spacing" (four integers, else kept as an expression for resolve), then
    // "rowheight" with a vertical style, else "colwidth", each only when present and not empty.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The spacing expression (cleared whether or not it evaluates), then the size and children.
    void resolve() override;
    // The common record, then reserved, style, a, b, c, d and the row height or column width.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FRowColNode; }
    int32_t getKind() const override { return kTagRowCol; }
    bool isKind(int32_t code) const override { return code == kTagRowCol || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    // a, b, c, d of "spacing".
    const int32_t* getSpacing() const { return spacing_; }
    const String& getSpacingExpression() const { return spacingExpression_; }
    // -1 when not given.
    int32_t getItemSize() const { return itemSize_; }

protected:
    int32_t reserved_ = 0;
    int32_t style_ = 0;
    int32_t spacing_[4] = {0, 0, 0, 0};
    int32_t itemSize_ = -1;
    String spacingExpression_;
};

// "rack": a row or column bound to the element's value.
class FRackNode : public FRowColNode
{
public:
    FTagNode* newInstance() const override { return new FRackNode; }
    int32_t getKind() const override { return kTagRack; }
    bool isKind(int32_t code) const override { return code == kTagRack || FRowColNode::isKind(code); }
};

// "radiogroup": radio buttons for one value.
class FRadioGroupNode : public FRowColNode
{
public:
    static constexpr int32_t kRespectValue = 0x80000;

    // As "rowcol", also "respectValue" in "style", then "itemheight" and "bitmaps".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // As "rowcol", then the bitmaps; the item height is not part of the record.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FRadioGroupNode; }
    int32_t getKind() const override { return kTagRadioGroup; }
    bool isKind(int32_t code) const override { return code == kTagRadioGroup || FRowColNode::isKind(code); }

    const String& getBitmaps() const { return bitmaps_; }
    int32_t getItemHeight() const { return itemHeight_; }

private:
    String bitmaps_;
    int32_t itemHeight_ = -1;
};

// "align": aligns its content in a group.
class FAlignNode : public FViewNode
{
public:
    static constexpr int32_t kDefaultStyle = 3;
    static const StyleEntry kStyles[];

    // "group"; "style", where 0 (absent or no name found) gives kDefaultStyle.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FAlignNode; }
    int32_t getKind() const override { return kTagAlign; }
    bool isKind(int32_t code) const override { return code == kTagAlign || FViewNode::isKind(code); }

    const String& getGroup() const { return group_; }
    int32_t getStyle() const { return style_; }

private:
    String group_;
    int32_t style_ = kDefaultStyle;
};

// "alternative": shows one of its children by the value.
class FAlternativeNode : public FViewNode
{
public:
    static const StyleEntry kStyles[];

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FAlternativeNode; }
    int32_t getKind() const override { return kTagAlternative; }
    bool isKind(int32_t code) const override { return code == kTagAlternative || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }

private:
    int32_t style_ = 0;
};

// "separated": separators between the views built from its children.
class FSeparatedNode : public FViewNode
{
public:
    static constexpr int32_t kDefaultMinimum = 35;
    // In writing order; "horizontal" has the value 0 and is never written.
    static const StyleEntry kStyles[];

    // "style", "bitmap", "min-topleft" and "min-bottomright" (only when present and not empty).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, the two minimums and the bitmap.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FSeparatedNode; }
    int32_t getKind() const override { return kTagSeparated; }
    bool isKind(int32_t code) const override { return code == kTagSeparated || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBitmap() const { return bitmap_; }
    int32_t getMinTopLeft() const { return minTopLeft_; }
    int32_t getMinBottomRight() const { return minBottomRight_; }

private:
    int32_t style_ = 0;
    String bitmap_;
    int32_t minTopLeft_ = kDefaultMinimum;
    int32_t minBottomRight_ = kDefaultMinimum;
};

// "extensible": a base template that grows by an extension template.
class FExtensibleNode : public FViewNode
{
public:
    // The side, a choice ("left", "right", "top", "bottom").
    static const StyleEntry kSides[];
    static const StyleEntry kFlags[];

    // "style" (the side ORed with the flags), "base", "extension", the two minimums.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // True when base and extension are given and the style is not 0.
    bool isComplete() const override;
    // The common record, then style, base and extension; the minimums keep their defaults.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FExtensibleNode; }
    int32_t getKind() const override { return kTagExtensible; }
    bool isKind(int32_t code) const override { return code == kTagExtensible || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBase() const { return base_; }
    const String& getExtension() const { return extension_; }
    int32_t getMinTopLeft() const { return minTopLeft_; }
    int32_t getMinBottomRight() const { return minBottomRight_; }

private:
    int32_t style_ = 0;
    String base_;
    String extension_;
    int32_t minTopLeft_ = -1;
    int32_t minBottomRight_ = -1;
};

// "dependentcontentview": content built from a template by the value.
class FDependentContentNode : public FViewNode
{
public:
    static const StyleEntry kStyles[];

    void readAttributes(const CmArray& attributes) override;
    // "template", and the flag names appended to the "style" already in the list.
    void writeAttributes(CmArray& attributes) const override;
    // True when the template is given.
    bool isComplete() const override { return !template_.isEmpty(); }
    // The common record, then the template (32-bit length with the terminator, 0 for none, then
    // the bytes) and the style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FDependentContentNode; }
    int32_t getKind() const override { return kTagDependentContentView; }
    bool isKind(int32_t code) const override { return code == kTagDependentContentView || FViewNode::isKind(code); }

    const String& getTemplate() const { return template_; }
    int32_t getStyle() const { return style_; }

private:
    String template_;
    int32_t style_ = 0;
};

// "multipane": tabbed panes.
class FMultiPaneNode : public FViewNode
{
public:
    static constexpr int32_t kNewStyle = 2;
    static const StyleEntry kStyles[];

    // "style" (absent: 0) and "tabwidth" (only when present and not empty).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FMultiPaneNode; }
    int32_t getKind() const override { return kTagMultiPane; }
    bool isKind(int32_t code) const override { return code == kTagMultiPane || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getTabWidth() const { return tabWidth_; }

private:
    int32_t style_ = kNewStyle;
    int32_t tabWidth_ = -1;
};

// "expandable": a section that expands by a template.
class FExpandableNode : public FViewNode
{
public:
    // In writing order.
    static const StyleEntry kStyles[];

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FExpandableNode; }
    int32_t getKind() const override { return kTagExpandable; }
    bool isKind(int32_t code) const override { return code == kTagExpandable || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getExpandTemplate() const { return expandTemplate_; }
    const String& getIdentifier() const { return identifier_; }

private:
    int32_t style_ = 0;
    String expandTemplate_;
    String identifier_;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createRowColNode();
FTagNode* createRackNode();
FTagNode* createRadioGroupNode();
FTagNode* createAlignNode();
FTagNode* createAlternativeNode();
FTagNode* createSeparatedNode();
FTagNode* createExtensibleNode();
FTagNode* createDependentContentNode();
FTagNode* createMultiPaneNode();
FTagNode* createExpandableNode();

} // namespace vorn
