// The view elements of pressed and toggled controls: "switch" with its kinds
// "popupoverlaygadget" and "bitmaptextswitch", and "button", "helpbutton", "checkbox",
// "updownbox" and "hoverpad".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

// "button": a push button made by the scheme, optionally the window's default button.
class FButtonNode : public FViewNode
{
public:
    static constexpr uint8_t kDefault = 0x1;

    // "style" sets the default flag when it holds the word "default".
    void readAttributes(const CmArray& attributes) override;
    // "style" = "default" only when the flag is set.
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FButtonNode; }
    int32_t getKind() const override { return kTagButton; }
    bool isKind(int32_t code) const override { return code == kTagButton || FViewNode::isKind(code); }

    bool isDefault() const { return (flags_ & kDefault) != 0; }

private:
    uint8_t flags_ = 0;
};

// "helpbutton": a button opening the help page of its locator.
class FHelpButtonNode : public FViewNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the locator.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FHelpButtonNode; }
    int32_t getKind() const override { return kTagHelpButton; }
    bool isKind(int32_t code) const override { return code == kTagHelpButton || FViewNode::isKind(code); }

    const String& getLocator() const { return locator_; }

private:
    String locator_;
};

// "switch": a switch of one of the USwitchBase kinds (low 8 bits of the style) with its flags,
// drawn from bitmaps or as a text switch, with the user-interface events of the skin.
class FSwitchNode : public FViewNode
{
public:
    // The events in their index order.
    enum Event : int32_t
    {
        kMouseOver = 0,
        kMouseOut = 1,
        kMouseDown = 2,
        kMouseUp = 3,
        kSwitchOn = 4,
        kSwitchOff = 5,
        kEventCount = 6,
    };
    // The kind "onoff" without flags.
    static constexpr int32_t kDefaultStyle = 1;
    static constexpr int32_t kKindMask = 0xFF;

    // The attribute name of an event; null outside 0 to 5.
    static const char* getEventAttribute(int32_t index);

    // "style" (only when present: the kind ORed with the flags), "just", "bitmap", "icon",
    // "icon2", "blink", "rate", the six events, "offset", "opacity".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style, justification, the five bitmap and value names, and a
    // number that says whether the six events follow. Offset and opacity are not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FSwitchNode; }
    int32_t getKind() const override { return kTagSwitch; }
    bool isKind(int32_t code) const override { return code == kTagSwitch || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getJustification() const { return justification_; }
    const String& getBitmap() const { return bitmap_; }
    const String& getIcon() const { return icon_; }
    const String& getIcon2() const { return icon2_; }
    const String& getBlink() const { return blink_; }
    const String& getRate() const { return rate_; }
    const Point& getOffset() const { return offset_; }
    // The action text of an event; an empty text outside 0 to 5.
    const String& getEvent(int32_t index) const;
    // True when any event text is not empty.
    bool hasEvents() const;
    // -1 when none was given.
    int16_t getOpacity() const { return opacity_; }

protected:
    int32_t style_ = kDefaultStyle;
    int32_t justification_ = 0;
    String bitmap_;
    String icon_;
    String icon2_;
    String blink_;
    String rate_;
    Point offset_;
    String events_[kEventCount];
    int16_t opacity_ = -1;
};

// "popupoverlaygadget": a switch that pops up a template over itself. It has no compiled record.
class FPopupOverlayGadgetNode : public FSwitchNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // Always false: the kind cannot be stored in a compiled skin.
    bool readCompiled(FStreamer& reader) override { return false; }
    bool writeCompiled(FStreamer& writer) const override { return false; }
    // True when the template is named.
    bool isComplete() const override { return !template_.isEmpty(); }
    FTagNode* newInstance() const override { return new FPopupOverlayGadgetNode; }
    int32_t getKind() const override { return kTagPopupOverlayGadget; }
    bool isKind(int32_t code) const override { return code == kTagPopupOverlayGadget || FSwitchNode::isKind(code); }

    const String& getTemplate() const { return template_; }
    const String& getMaskColor() const { return maskColor_; }

private:
    String template_;
    String maskColor_;
};

// "bitmaptextswitch": a text switch drawn with bitmap fonts. It has no compiled record.
class FBitmapTextSwitchNode : public FSwitchNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // Always false: the kind cannot be stored in a compiled skin.
    bool readCompiled(FStreamer& reader) override { return false; }
    bool writeCompiled(FStreamer& writer) const override { return false; }
    // True when the font names are given.
    bool isComplete() const override { return !fontNames_.isEmpty(); }
    FTagNode* newInstance() const override { return new FBitmapTextSwitchNode; }
    int32_t getKind() const override { return kTagBitmapTextSwitch; }
    bool isKind(int32_t code) const override { return code == kTagBitmapTextSwitch || FSwitchNode::isKind(code); }

    const String& getFontNames() const { return fontNames_; }
    int32_t getMargin() const { return margin_; }

private:
    String fontNames_;
    int32_t margin_ = 0;
};

// "checkbox": a check box, drawn with a bitmap, as a cross or by the scheme.
class FCheckBoxNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kCross = 0x1,
        kRadio = 0x2,
        kUseFont = 0x4,
        kPush = 0x8,
    };

    // "style" only when present: "cross" as a choice ORed with the flags; "bitmap".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The common record, then style and bitmap.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FCheckBoxNode; }
    int32_t getKind() const override { return kTagCheckBox; }
    bool isKind(int32_t code) const override { return code == kTagCheckBox || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBitmap() const { return bitmap_; }

private:
    int32_t style_ = 0;
    String bitmap_;
};

// "updownbox": a pair of step buttons.
class FUpDownBoxNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kUpDown = 0x1,
        kLeftRight = 0x2,
        kUp = 0x4,
        kDown = 0x8,
        kLeft = 0x10,
        kRight = 0x20,
        kTransparent = 0x40,
        kRepeat = 0x80,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FUpDownBoxNode; }
    int32_t getKind() const override { return kTagUpDownBox; }
    bool isKind(int32_t code) const override { return code == kTagUpDownBox || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }

private:
    int32_t style_ = 0;
};

// "hoverpad": an area that shows something while the mouse rests over it.
class FHoverPadNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kHesitate = 0x1,
        kPersist = 0x2,
        kModified = 0x4,
        kOffOnRemove = 0x8,
    };

    void readAttributes(const CmArray& attributes) override;
    // The flag names appended to "style"; "show-delay", "hide-delay", "setting".
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the style; the delays and the setting are not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FHoverPadNode; }
    int32_t getKind() const override { return kTagHoverPad; }
    bool isKind(int32_t code) const override { return code == kTagHoverPad || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getShowDelay() const { return showDelay_; }
    int32_t getHideDelay() const { return hideDelay_; }
    int32_t getSetting() const { return setting_; }

private:
    int32_t style_ = 0;
    int32_t showDelay_ = -1;
    int32_t hideDelay_ = -1;
    int32_t setting_ = 1;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createButtonNode();
FTagNode* createHelpButtonNode();
FTagNode* createSwitchNode();
FTagNode* createPopupOverlayGadgetNode();
FTagNode* createBitmapTextSwitchNode();
FTagNode* createCheckBoxNode();
FTagNode* createUpDownBoxNode();
FTagNode* createHoverPadNode();

} // namespace vorn
