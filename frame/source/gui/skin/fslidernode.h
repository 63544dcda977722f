// The view elements of controls that set a continuous value: "slider", its kind
// "rangeslider", and "knob".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

// "slider": a plain, bitmap, multi-handle or ribbon slider. The style holds the USlider
// orientation and flag bits and the bitmap sliders' bits above them. GUI thread only.
class FSliderNode : public FViewNode
{
public:
    // The bits above the USlider ones, used by the bitmap sliders.
    enum BitmapStyle : int32_t
    {
        kNoBackground = 0x10000,
        kLightStripLinear = 0x20000,
        kLightStripLinearMax = 0x40000,
        kLightStripBilinear = 0x80000,
        kScale = 0x100000,
        kTiled = 0x200000,
        kSegments = 0x400000,
        kShowValue = 0x800000,
        kSplit = 0x1000000,
        kSplitCentered = 0x2000000,
        kSplitReversed = 0x4000000,
        kMultiHandle = 0x8000000,
    };
    // A new element is horizontal.
    static constexpr int32_t kDefaultStyle = 0x8;

    // The common attributes, "style" (0 when absent), "handle", "background", "bitmap",
    // "rotary-multiplier", "offset", "stripcolor".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, handle, background, offset and strip colour; the bitmap
    // and the rotary multiplier are not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FSliderNode; }
    int32_t getKind() const override { return kTagSlider; }
    bool isKind(int32_t code) const override { return code == kTagSlider || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getRotaryMultiplier() const { return rotaryMultiplier_; }
    const String& getBitmap() const { return bitmap_; }
    const String& getHandle() const { return handle_; }
    const String& getBackground() const { return background_; }
    const Point& getOffset() const { return offset_; }
    const String& getStripColor() const { return stripColor_; }

protected:
    int32_t style_ = kDefaultStyle;
    int32_t rotaryMultiplier_ = 0;
    String bitmap_;
    String handle_;
    String background_;
    Point offset_;
    String stripColor_;
};

// "rangeslider": two handles over one track for a low and a high value. It has no compiled
// record.
class FRangeSliderNode : public FSliderNode
{
public:
    enum RangeStyle : int32_t
    {
        kVertical = 0x1,
        kHorizontal = 0x8,
        kNoReverse = 0x40,
        kJump = 0x80,
        kRelative = 0x4000,
        kRespectHeight = 0x8000000,
        kRespectWidth = 0x10000000,
    };

    // The slider's reading, then the style over the range slider's own names, "name2",
    // "handle2".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // Always false: the kind cannot be stored in a compiled skin.
    bool readCompiled(FStreamer& reader) override { return false; }
    bool writeCompiled(FStreamer& writer) const override { return false; }
    FTagNode* newInstance() const override { return new FRangeSliderNode; }
    int32_t getKind() const override { return kTagRangeSlider; }
    bool isKind(int32_t code) const override { return code == kTagRangeSlider || FSliderNode::isKind(code); }

    const String& getName2() const { return name2_; }
    const String& getHandle2() const { return handle2_; }

private:
    String name2_;
    String handle2_;
};

// "knob": a knob drawn with lines, from a background and handle, or from a film strip. Reading
// one with "knobmode" sets the knob mode of every knob in the program.
class FKnobNode : public FViewNode
{
public:
    // The common attributes, "knobmode" (never written back), "bitmap"; "handle",
    // "background" and "offset" only without a bitmap; "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, handle, background, bitmap and offset.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FKnobNode; }
    int32_t getKind() const override { return kTagKnob; }
    bool isKind(int32_t code) const override { return code == kTagKnob || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getHandle() const { return handle_; }
    const String& getBackground() const { return background_; }
    const String& getBitmap() const { return bitmap_; }
    const Point& getOffset() const { return offset_; }

private:
    int32_t style_ = 0;
    String handle_;
    String background_;
    String bitmap_;
    Point offset_;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createSliderNode();
FTagNode* createRangeSliderNode();
FTagNode* createKnobNode();

} // namespace vorn
