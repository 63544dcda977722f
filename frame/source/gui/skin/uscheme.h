// UScheme, the look of the plain user interface (40 colours as ready pens and brushes, 14 fonts,
// 23 metrics, named skin colours and the standard drawings), USkinColorEntry and USystemScheme.
#pragma once

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class FTagNode;
class UColorTheme;
class UControl;
class UDrawPort;
class UValue;

// One named colour of a skin that is not among the scheme's 40 built-in names.
class USkinColorEntry : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(USkinColorEntry, CmObject)

    USkinColorEntry() = default;
    USkinColorEntry(const char* name, const UColor& color) : name(name), color(color) {}
    USkinColorEntry(const USkinColorEntry& other) : CmObject(other), name(other.name), color(other.color) {}

    CmObject* clone() const override { return new USkinColorEntry(*this); }

    String name;
    UColor color;
};

// Schemes are used on the GUI thread only. The getters and setMetric do not check their index:
// colours, pens and brushes 0 to 39, fonts 0 to 13, metrics 0 to 22; callers keep to them. The
// getters answer references into the scheme, valid while it lives; copy before changing.
class UScheme : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UScheme, CmObject)

    static constexpr int32_t kColorCount = 40;
    static constexpr int32_t kFontCount = 14;
    static constexpr int32_t kMetricCount = 23;

    // Colour indices.
    enum Color : int32_t
    {
        kButtonFace = 0,
        kButtonHilight = 1,
        kButtonTop = 2,
        kButtonBottom = 3,
        kButtonTop2 = 4,
        kButtonBottom2 = 5,
        kFrame = 6,
        kFrameTop = 7,
        kFrameBottom = 8,
        kFrame2 = 9,
        kFrameTop2 = 10,
        kFrameBottom2 = 11,
        kDataFieldBack = 12,
        kDataFieldFore = 13,
        kDataFieldForeInactive = 14,
        kDataFieldTop = 15,
        kDataFieldBottom = 16,
        kWindowBack = 17,
        kDialogBack = 18,
        kPanelBack = 19,
        kLabelColor = 20,
        kLabelColorInactive = 21,
        kWorkArea = 22,
        kMultiPane = 23,
        kFocus = 24,
        kSelect = 25,
        kText = 26,
        kTextSelect = 27,
        kListBack = 28,
        kListFore = 29,
        kListSelect = 30,
        kListSelectText = 31,
        kTooltipBack = 32,
        kTooltipFore = 33,
        kMenuBack = 34,
        kHyperlink = 35,
        kPreferenceHeader = 36,
        kSortMarker = 37,
        kDataFieldLedBack = 38,
        kProgressBar = 39,
    };

    // Font indices.
    enum Font : int32_t
    {
        kMessageFont = 0,
        kLabelFont = 1,
        kSmallLabelFont = 2,
        kTinyLabelFont = 3,
        kLargeLabelFont = 4,
        kDataFont = 5,
        kSmallDataFont = 6,
        kLargeDataFont = 7,
        kDataXLFont = 8,
        kMonospacedFont = 9,
        kSmallMonospacedFont = 10,
        kListFont = 11,
        kTabFont = 12,
        kColumnFont = 13,
    };

    // Metric indices (pixels).
    enum Metric : int32_t
    {
        kMargin = 0,
        kButtonHeight = 1,
        kButtonWidth = 2,
        kDataFieldHeight = 3,
        kDataFieldWidth = 4,
        kDataFieldBorder = 5,
        kScrollBarWidth = 6,
        kListRowHeight = 7,
        kRadioButtonHeight = 8,
        kCheckBoxHeight = 9,
        kTextEditFrame = 10,
        kListBoxFrame = 11,
        kTabHeight = 12,
        kTabWidth = 13,
        kTabOverlap = 14,
        kColumnHeaderHeight = 15,
        kColumnHeaderSpacing = 16,
        kExpansionBoxWidth = 17,
        kExpansionBoxHeight = 18,
        kDialogButtonInsetH = 19,
        kDialogButtonInsetV = 20,
        kDialogButtonSpacing = 21,
        kDialogButtonSizerInset = 22,
    };

    // The kinds of createControl.
    enum ControlKind : int32_t
    {
        kTextButtonControl = 0,
        kHelpButtonControl = 1,
        kCheckBoxControl = 2,
        kRadioButtonControl = 3,
        kScrollBarControl = 4,
        kSliderControl = 5,
        kProgressBarControl = 8,
    };

    // The kinds of drawElement.
    enum ElementKind : int32_t
    {
        kFrameRectElement = -3,
        kSolidRoundRectElement = -2,
        kSolidRectElement = -1,
        kWorkAreaElement = 0,
        kNotchedWorkAreaElement = 1,
        kDialogFrameElement = 2,
        kGroupFrameElement = 3,
        kButtonElement = 4,
        kPressedButtonElement = 5,
        kHighlightedPressedButtonElement = 6,
        kDataFieldElement = 7,
        kDialogPanelElement = 8,
        kRaisedPanelElement = 9,
        kFlatButtonElement = 10,
        kPlainDialogFrameElement = 11,
        kPlainDialogFrame2Element = 12,
        kTopTabSelectedElement = 13,
        kTopTabElement = 14,
        kBottomTabSelectedElement = 15,
        kBottomTabElement = 16,
        kSeparatorElement = 17,
        kDownArrowElement = 18,
    };

    // The directions of drawArrow.
    enum ArrowDirection : int32_t
    {
        kArrowLeft = 0,
        kArrowRight = 1,
        kArrowUp = 2,
        kArrowDown = 3,
    };

    // Default pens, brushes and fonts, the default metrics, transparent colour white, not
    // customised, no skin colours. The owner calls initSystemColors and initDefaultFonts once
    // afterwards to get the default colours and fonts.
    UScheme();
    // Every member; the skin colours cloned entry by entry.
    UScheme(const UScheme& other);
    UScheme& operator=(const UScheme&) = delete;
    ~UScheme() override;

    CmObject* clone() const override { return new UScheme(*this); }

    // Copies the colour of the first skin colour of exactly that name into out; false, out
    // unchanged, when there is none (built-in names are not skin colours).
    virtual bool getSkinColor(const char* name, UColor& out) const;
    virtual const UColor& getColor(int32_t index) const;
    virtual const UBrush& getBrush(int32_t index) const;
    virtual const UPen& getPen(int32_t index) const;
    virtual const UFont& getFont(int32_t index) const;
    // A new standard control of the kind, owned by the caller; null for kinds 6, 7 and unknown
    // kinds. value may be null (the control then makes its own), title may be null. For the help
    // button the text is the help locator and the value is its own.
    virtual UControl* createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                                    const char16_t* title);
    // One standard drawing chosen by kind (see ElementKind); other kinds draw nothing. Always true.
    virtual bool drawElement(UDrawPort& port, const URect& rect, int32_t kind, const char16_t* title);
    virtual int32_t getMetric(int32_t index) const;
    virtual void setMetric(int32_t index, int32_t value);
    // The two-pixel sunken frame just inside rect; notched leaves the bottom-right corner open by
    // metric 6, where two scroll bars meet.
    virtual void drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched);
    virtual void drawDialogFrame(UDrawPort& port, const URect& rect, const char16_t* title);
    virtual void drawGroupFrame(UDrawPort& port, const URect& rect, const char16_t* title);
    virtual void drawButton(UDrawPort& port, const URect& rect, const char16_t* title);
    virtual void drawPressedButton(UDrawPort& port, const URect& rect, const char16_t* title, bool highlighted);
    // One-pixel two-tone bevel: pen 4 top-left and pen 3 bottom-right, exchanged when sunken.
    virtual void drawBevel(UDrawPort& port, const URect& rect, bool sunken);
    virtual void drawDataField(UDrawPort& port, const URect& rect);
    virtual void drawDialogPanel(UDrawPort& port, const URect& rect);
    virtual void drawRaisedPanel(UDrawPort& port, const URect& rect);
    virtual void drawFlatButton(UDrawPort& port, const URect& rect);
    virtual void drawPlainDialogFrame(UDrawPort& port, const URect& rect, bool flag);
    virtual void drawTopTab(UDrawPort& port, const URect& rect, bool selected, bool unused);
    virtual void drawBottomTab(UDrawPort& port, const URect& rect, bool selected, bool unused);
    // A two-tone line (pens 7 and 8) along the rectangle's longer side.
    virtual void drawSeparator(UDrawPort& port, const URect& rect);
    virtual void drawCellFrame(UDrawPort& port, const URect& rect, bool sidesOnly);
    // drawProgressBar with a copy of font 5 in colour 13 and a bar of standard colour 18.
    virtual void drawProgress(UDrawPort& port, const URect& rect, float fraction, bool busy, const char16_t* title);
    // A fraction that is not a number counts as 0; a negative one fills rect with brush 17 and
    // shows nothing else; busy shows a block a quarter wide that the fraction moves across; a
    // title is drawn centred in font.
    virtual void drawProgressBar(UDrawPort& port, const URect& rect, float fraction, bool busy,
                                 const char16_t* title, const UBrush& bar, const UFont& font);
    virtual void drawEtchedRectRaised(UDrawPort& port, const URect& rect, int32_t extra);
    virtual void drawLabel(UDrawPort& port, const URect& rect, const char16_t* title);
    virtual void drawTriangleMarker(UDrawPort& port, const UPoint& point, bool down);
    // One-pixel two-tone outline: pen 7 top-left and pen 8 bottom-right when raised, else exchanged.
    virtual void drawEtchedRect(UDrawPort& port, const URect& rect, bool raised, int32_t unused);
    virtual void drawCross(UDrawPort& port, const URect& rect, const UColor& color);
    // State 1 a cross, state 2 a lighter cross, other states no mark, in a square of side size.
    virtual void drawCheckBox(UDrawPort& port, const URect& rect, int32_t state, const UColor& frame,
                              const UColor& fill, const UColor& mark, int32_t size);
    virtual void drawCheckMark(UDrawPort& port, const URect& rect, const UColor& color);
    virtual void drawExpandBox(UDrawPort& port, const URect& rect, bool expanded, const UColor& frame,
                               const UColor& fill, const UColor& sign);
    // A small solid arrow centred in rect, in the port's current pen (see ArrowDirection).
    virtual void drawArrow(UDrawPort& port, const URect& rect, int32_t direction);
    // The platform's colours into the 40 colours; true (delegating schemes: false, no change).
    virtual bool initSystemColors();
    // The default font table into the 14 fonts and the platform's scroll-arrow width into metric
    // 6; true (delegating schemes: false, no change).
    virtual bool initDefaultFonts();
    // The bar of a split view: brush 17 with pen 16 and pen 15 edges; horizontal is a vertical
    // bar between panes side by side.
    virtual void drawSeparatorBar(UDrawPort& port, const URect& rect, bool horizontal);

    // The names the look's callers use for drawSunkenFrame and drawEtchedRect.
    void drawFrame(UDrawPort& port, const URect& rect, bool notched) { drawSunkenFrame(port, rect, notched); }
    void drawGroove(UDrawPort& port, const URect& rect, bool raised) { drawEtchedRect(port, rect, raised, 0); }

    // Pen index's and brush index's colour (never checked).
    void setColor(int32_t index, const UColor& color);
    const UColor& getTransparentColor() const { return transparentColor_; }
    bool isCustomized() const { return customized_; }
    void setCustomized(bool customized) { customized_ = customized; }
    // Replaces the colour of the first skin colour of that name, else appends a new one.
    void setSkinColor(const char* name, const UColor& color);
    // The skin colour of that name, else standard colour standardIndex; true when it was found.
    bool getNamedColor(const char* name, int32_t standardIndex, UColor& out) const;
    // The skin colour of that name, else this scheme's colour colorIndex; true when it was found.
    bool getNamedColorOr(const char* name, int32_t colorIndex, UColor& out) const;
    // A built-in colour name's colour, else the skin colour of that name; false, out unchanged,
    // for a name the scheme does not know.
    bool getColor(const char* name, UColor& out) const;
    bool findColor(const char* name, UColor& out) const { return getColor(name, out); }
    // Clears customised, removes the skin colours, then initSystemColors and initDefaultFonts.
    // The other metrics and the transparent colour stay. True.
    bool resetToDefaults();
    // Takes every colour, font and metric, the transparent colour, the customised mark and
    // clones of the skin colours of other: puts back what a copy made before a reset held.
    void copyFrom(const UScheme& other);
    int32_t getSkinColorCount() const { return skinColors_.count(); }

    // Takes the colours, sizes and fonts of a skin's "scheme" element in document order: known
    // colour names set their colour, other colour names become skin colours, known sizes set
    // their metric, known fonts are replaced by the font the entry makes; everything else is
    // skipped. Marks the scheme customised; true (also for a null element).
    bool applyDescription(const FTagNode* scheme);
    // Every theme item named "scheme." and one of the 40 colour names sets that colour; other
    // items are ignored. Marks the scheme customised; true.
    bool applyColorTheme(const UColorTheme& theme);
    // Whether the theme holds an item that applyColorTheme takes.
    static bool hasThemeColors(const UColorTheme& theme);
    // Append one entry per built-in colour, metric or font to a skin's "scheme" element, named
    // after it and holding its current value; replace first removes (and deletes) the element's
    // entries of that kind. Skin colours are not written.
    void storeColors(FTagNode* scheme, bool replace) const;
    void storeSizes(FTagNode* scheme, bool replace) const;
    void storeFonts(FTagNode* scheme, bool replace) const;

    // Lookups over the constant name tables, exact and case-sensitive: the index or -1.
    static int32_t colorIndexOf(const char* name);
    static int32_t sizeIndexOf(const char* name);
    static int32_t fontIndexOf(const char* name);
    // The table text; null outside the table.
    static const char* colorName(int32_t index);
    static const char* sizeName(int32_t index);
    static const char* fontName(int32_t index);
    // The default metric of the table (not the platform's scroll width); 0 outside the table.
    static int32_t defaultMetric(int32_t index);

protected:
    UPen pens_[kColorCount];
    UBrush brushes_[kColorCount];
    UFont fonts_[kFontCount];
    int32_t metrics_[kMetricCount];
    UColor transparentColor_;
    bool customized_ = false;
    CmLinkedList skinColors_;
};

// Keeps what a scheme holds while a skin is read into it (null: nothing), resetting it to its
// defaults first when reset is set, and puts that back unless keep is called: a skin that fails
// to read leaves the current skin's look. GUI thread only.
class USchemeResetScope
{
public:
    USchemeResetScope(UScheme* scheme, bool reset);
    ~USchemeResetScope();
    USchemeResetScope(const USchemeResetScope&) = delete;
    USchemeResetScope& operator=(const USchemeResetScope&) = delete;

    // The read succeeded: the scheme stays as the new skin makes it.
    void keep() { scheme_ = nullptr; }

private:
    UScheme* scheme_;
    UScheme saved_;
};

// The scheme with a flatter sunken frame and the message font for data texts.
class USystemScheme : public UScheme
{
public:
    VORN_DECLARE_CMCLASS(USystemScheme, UScheme)

    USystemScheme() = default;
    USystemScheme(const USystemScheme& other) : UScheme(other), drawingFrame_(other.drawingFrame_) {}

    CmObject* clone() const override { return new USystemScheme(*this); }

    // While the sunken frame is drawn, index 8 ("framebottom") answers index 17 ("windowback").
    const UColor& getColor(int32_t index) const override;
    const UBrush& getBrush(int32_t index) const override;
    const UPen& getPen(int32_t index) const override;
    // Fonts 5 and 6 answer font 0.
    const UFont& getFont(int32_t index) const override;
    // The platform's check box and radio button; the other kinds as the base makes them.
    UControl* createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                            const char16_t* title) override;
    void drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched) override;

    using UScheme::getColor;

private:
    int32_t mapped(int32_t index) const { return drawingFrame_ && index == kFrameBottom ? kWindowBack : index; }

    bool drawingFrame_ = false;
};

} // namespace vorn
