// The view elements of scrolled content and lists: "scrollview", "listbox", its kind "matrix",
// "scrolldisplay" and "scrollbar".
#pragma once

#include "base/fstring.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

// The scroll flags of "scrollview", "listbox" and "matrix".
enum ScrollNodeFlags : int32_t
{
    kScrollHorizontal = 0x1,
    kScrollVertical = 0x2,
    kScrollTitle = 0x4,
    kScrollTitleGap = 0x8,
    kScrollBorder = 0x10,
    kScrollOutline = 0x20,
    kScrollMoveTitle = 0x40,
    kScrollTransparent = 0x80,
    kScrollTransparentContent = 0x100,
    kScrollSlaveTargetVertical = 0x200,
    kScrollSlaveTargetHorizontal = 0x400,
    kScrollNoScreenCopy = 0x800,
    kScrollWheelHorizontal = 0x1000,
    kScrollDisplaceNeighbours = 0x2000,
    kScrollKeepEditControl = 0x4000,
    kScrollAutoHideHorizontal = 0x8000,
    kScrollAutoHideVertical = 0x10000,
    kScrollAdjustTargetWidth = 0x20000,
    kScrollAdjustTargetHeight = 0x40000,
};

// "scrollview": a scroll view around the template named by "child", else around the element's
// own children. GUI thread only, like every element.
class FScrollViewNode : public FViewNode
{
public:
    // The common attributes, "style" (scroll flags), "horizontal-value", "vertical-value",
    // "child", "bgcolor".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then style and the two value names and the child; the background
    // colour is not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FScrollViewNode; }
    int32_t getKind() const override { return kTagScrollView; }
    bool isKind(int32_t code) const override { return code == kTagScrollView || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getHorizontalValue() const { return horizontalValue_; }
    const String& getVerticalValue() const { return verticalValue_; }
    const String& getChildTemplate() const { return child_; }
    const String& getBackgroundColor() const { return backgroundColor_; }

private:
    int32_t style_ = 0;
    String horizontalValue_;
    String verticalValue_;
    String child_;
    String backgroundColor_;
};

// "listbox": a list with the scroll flags and the list flags in one 64-bit style, since
// "extLastCol" lies above bit 31.
class FListBoxNode : public FViewNode
{
public:
    enum ListFlags : int64_t
    {
        kVerticalLines = 0x80000,
        kHorizontalLines = 0x100000,
        kSelect = 0x200000,
        kExclusive = 0x400000,
        kSelectAlways = 0x800000,
        kClose = 0x10000000,
        kKeySelection = 0x20000000,
        kEditMultiSelection = 0x40000000,
        kExtendLastColumn = 0x400000000,
    };

    // The common attributes and "style" over both tables.
    void readAttributes(const CmArray& attributes) override;
    // "style": the scroll flag names, then the list flag names.
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the low 32 bits of the style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FListBoxNode; }
    int32_t getKind() const override { return kTagListBox; }
    bool isKind(int32_t code) const override { return code == kTagListBox || FViewNode::isKind(code); }

    int64_t getStyle() const { return style_; }

private:
    int64_t style_ = 0;
};

// "matrix": a multi-column list whose "columns" child gives the columns.
class FMatrixNode : public FListBoxNode
{
public:
    FTagNode* newInstance() const override { return new FMatrixNode; }
    int32_t getKind() const override { return kTagMatrix; }
    bool isKind(int32_t code) const override { return code == kTagMatrix || FListBoxNode::isKind(code); }
};

// "scrolldisplay": a display that scrolls its text by itself on a timer.
class FScrollDisplayNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kClickThrough = 0x1,
        kNoDrag = 0x2,
        kScrollViaModeValue = 0x4,
        kScrollOnHover = 0x8,
        kOnlyIfHidden = 0x10,
    };
    // The rate of a new element; a read without "rate" sets 0.
    static constexpr int32_t kDefaultRate = 150;

    // The common attributes, "style", "bitmapfont", "step" (1), "distance" (0), "modeval",
    // "rate" (0), the numbers by the integer reading of skin attributes.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then step, distance, rate and the mode value; the bitmap font and the
    // style are not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FScrollDisplayNode; }
    int32_t getKind() const override { return kTagScrollDisplay; }
    bool isKind(int32_t code) const override { return code == kTagScrollDisplay || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBitmapFont() const { return bitmapFont_; }
    int32_t getStep() const { return step_; }
    int32_t getDistance() const { return distance_; }
    const String& getModeValue() const { return modeValue_; }
    int32_t getRate() const { return rate_; }

private:
    int32_t style_ = 0;
    String bitmapFont_;
    int32_t step_ = 1;
    int32_t distance_ = 0;
    String modeValue_;
    int32_t rate_ = kDefaultRate;
};

// "scrollbar": a bitmap scroll bar over the collection named by "bitmaps", else the scheme's.
class FScrollBarNode : public FViewNode
{
public:
    // The common attributes, "style" as a choice ("horizontal" 0, "vertical" 1), "bitmaps".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style and bitmaps.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FScrollBarNode; }
    int32_t getKind() const override { return kTagScrollBar; }
    bool isKind(int32_t code) const override { return code == kTagScrollBar || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBitmaps() const { return bitmaps_; }

private:
    int32_t style_ = 0;
    String bitmaps_;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createScrollViewNode();
FTagNode* createListBoxNode();
FTagNode* createMatrixNode();
FTagNode* createScrollDisplayNode();
FTagNode* createScrollBarNode();

} // namespace vorn
