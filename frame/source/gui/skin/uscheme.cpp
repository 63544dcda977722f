// UScheme and USystemScheme: the name tables, defaults, lookups, named skin colours and controls.
#include "gui/skin/uscheme.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uscrollbar.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextbutton.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ucolortheme.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/usystemcolors.h"

#include <cstring>

namespace vorn {

namespace {

FUnknown* createSkinColorEntry()
{
    return static_cast<CmObject*>(new USkinColorEntry());
}

FUnknown* createScheme()
{
    return static_cast<CmObject*>(new UScheme());
}

FUnknown* createSystemScheme()
{
    return static_cast<CmObject*>(new USystemScheme());
}

// A default colour: a system colour, or a standard colour where standard >= 0.
struct ColorRow
{
    const char* name;
    int32_t systemColor;
    int32_t standard;
};

constexpr ColorRow kColors[UScheme::kColorCount] = {
    {"buttonface", kSysColorButtonFace, -1},
    {"buttonhilight", kSysColorButtonHighlight, -1},
    {"buttontop", kSysColor3DLight, -1},
    {"buttonbottom", kSysColorButtonShadow, -1},
    {"buttontop2", kSysColorButtonHighlight, -1},
    {"buttonbottom2", kSysColor3DDarkShadow, -1},
    {"frame", kSysColorWindowFrame, -1},
    {"frametop", kSysColorButtonHighlight, -1},
    {"framebottom", kSysColorButtonShadow, -1},
    {"frame2", kSysColorWindowFrame, -1},
    {"frametop2", kSysColorButtonHighlight, -1},
    {"framebottom2", kSysColorButtonShadow, -1},
    {"datafieldback", kSysColorWindow, -1},
    {"datafieldfore", kSysColorWindowText, -1},
    {"datafieldforeinactive", kSysColorGrayText, -1},
    {"datafieldtop", kSysColorButtonShadow, -1},
    {"datafieldbottom", kSysColorButtonHighlight, -1},
    {"windowback", kSysColorButtonFace, -1},
    {"dialogback", kSysColorButtonFace, -1},
    {"panelback", kSysColorButtonFace, -1},
    {"labelcolor", kSysColorWindowText, -1},
    {"labelcolorinactive", kSysColorGrayText, -1},
    {"workarea", kSysColorWindow, -1},
    {"multipane", kSysColorWindow, -1},
    {"focus", kSysColorHighlight, -1},
    {"select", kSysColorHighlight, -1},
    {"text", kSysColorWindowText, -1},
    {"textselect", kSysColorHighlightText, -1},
    {"listback", kSysColorWindow, -1},
    {"listfore", kSysColorWindowText, -1},
    {"listselect", kSysColorHighlight, -1},
    {"listselecttext", kSysColorHighlightText, -1},
    {"tooltipback", kSysColorInfoBack, -1},
    {"tooltipfore", kSysColorInfoText, -1},
    {"menuback", kSysColorMenu, -1},
    {"hyperlink", 0, 18},
    {"preferenceheader", 0, 9},
    {"sortmarker", kSysColorButtonFace, -1},
    {"datafieldledback", 0, 0},
    {"progressbar", kSysColorButtonText, -1},
};

struct MetricRow
{
    const char* name;
    int32_t value;
};

constexpr MetricRow kMetrics[UScheme::kMetricCount] = {
    {"margin", 8},
    {"buttonheight", 22},
    {"buttonwidth", 80},
    {"datafieldheight", 20},
    {"datafieldwidth", 80},
    {"datafieldborder", 2},
    {"scrollbarwidth", 18},
    {"listrowheight", 16},
    {"radiobuttonheight", 20},
    {"checkboxheight", 20},
    {"texteditframe", 2},
    {"listboxframe", 2},
    {"tabheight", 20},
    {"tabwidth", 50},
    {"taboverlap", 2},
    {"columnheaderheight", 16},
    {"columnheaderspacing", 0},
    {"expansionboxwidth", 9},
    {"expansionboxheight", 9},
    {"dlg.btn.inset.h", 8},
    {"dlg.btn.inset.v", 8},
    {"dlg.btn.spacing", 8},
    {"dlg.btn.sizer.inset", 18},
};

// Style word: bit 0 bold, 1 italic, 2 underline, 3 strikeout, 8 anti-aliased, 9 mono-spacing.
struct FontRow
{
    const char* name;
    int16_t size;
    int16_t style;
    int32_t pitchAndFamily;
    const char16_t* face;
};

constexpr const char16_t* kSansFace = u"Microsoft Sans Serif";
constexpr const char16_t* kMonoFace = u"Courier New";
constexpr int16_t kBoldStyle = 0x1;
constexpr int16_t kAntialiasedStyle = 0x100;
constexpr int32_t kAntialiasedQuality = 4;

constexpr FontRow kFonts[UScheme::kFontCount] = {
    {"message", 12, 0, 34, kSansFace},
    {"label", 11, 0, 34, kSansFace},
    {"smalllabel", 10, 0, 34, kSansFace},
    {"tinylabel", 9, 0, 34, kSansFace},
    {"largelabel", 12, 0, 34, kSansFace},
    {"data", 11, kBoldStyle, 34, kSansFace},
    {"smalldata", 10, kBoldStyle, 34, kSansFace},
    {"largedata", 13, kBoldStyle, 34, kSansFace},
    {"dataXL", 16, kBoldStyle, 34, kSansFace},
    {"monospaced", 12, 0, 49, kMonoFace},
    {"smallmonospaced", 10, 0, 49, kMonoFace},
    {"list", 11, 0, 34, kSansFace},
    {"tab", 12, 0, 34, kSansFace},
    {"column", 11, 0, 34, kSansFace},
};

bool same(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Removes and deletes the children of exactly that kind.
void deleteChildrenOfKind(FTagNode& parent, int32_t kind)
{
    for (int32_t i = parent.countChildren() - 1; i >= 0; --i) {
        FTagNode* child = parent.getChild(i);
        if (child->getKind() == kind && parent.removeChild(child))
            delete child;
    }
}

} // namespace

MetaClass USkinColorEntry::metaClass("USkinColorEntry", &createSkinColorEntry, nullptr, &CmObject::metaClass);
MetaClass UScheme::metaClass("UScheme", &createScheme, nullptr, &CmObject::metaClass);
MetaClass USystemScheme::metaClass("USystemScheme", &createSystemScheme, nullptr, &UScheme::metaClass);

UScheme::UScheme() : transparentColor_(int32_t(1))
{
    for (int32_t i = 0; i < kMetricCount; ++i)
        metrics_[i] = kMetrics[i].value;
    skinColors_.setOwnership(CmContainer::kTakesOver);
}

UScheme::UScheme(const UScheme& other) : CmObject(other)
{
    copyFrom(other);
}

void UScheme::copyFrom(const UScheme& other)
{
    if (&other == this)
        return;
    for (int32_t i = 0; i < kColorCount; ++i) {
        pens_[i] = other.pens_[i];
        brushes_[i].assign(other.brushes_[i]);
    }
    for (int32_t i = 0; i < kFontCount; ++i)
        fonts_[i] = other.fonts_[i];
    for (int32_t i = 0; i < kMetricCount; ++i)
        metrics_[i] = other.metrics_[i];
    transparentColor_ = other.transparentColor_;
    customized_ = other.customized_;
    skinColors_ = other.skinColors_;
}

UScheme::~UScheme() = default;

bool UScheme::getSkinColor(const char* name, UColor& out) const
{
    CmLinkedListIterator it(&skinColors_);
    for (CmObject* item = it.current(); item; item = it.next()) {
        auto* entry = static_cast<USkinColorEntry*>(item);
        if (same(entry->name.text8(), name)) {
            out = entry->color;
            return true;
        }
    }
    return false;
}

const UColor& UScheme::getColor(int32_t index) const
{
    return brushes_[index].getColor();
}

const UBrush& UScheme::getBrush(int32_t index) const
{
    return brushes_[index];
}

const UPen& UScheme::getPen(int32_t index) const
{
    return pens_[index];
}

const UFont& UScheme::getFont(int32_t index) const
{
    return fonts_[index];
}

UControl* UScheme::createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                                  const char16_t* title)
{
    switch (kind) {
    case kTextButtonControl: return new UTextButton(frame, value, String(title ? title : u""), uint32_t(style));
    case kHelpButtonControl: return new UHelpButton(frame, nullptr, ConstString(title ? title : u""));
    case kCheckBoxControl: return new UCustomCheckBox(frame, value, String(title ? title : u""));
    case kRadioButtonControl: return new UCustomRadioButton(frame, value, String(title ? title : u""));
    case kScrollBarControl: return new UScrollBar(frame, uint32_t(style), value);
    case kSliderControl: return new USlider(frame, uint32_t(style), value);
    case kProgressBarControl: return new UPlatformProgressBar(frame, value, uint32_t(style));
    default: return nullptr;
    }
}

int32_t UScheme::getMetric(int32_t index) const
{
    return metrics_[index];
}

void UScheme::setMetric(int32_t index, int32_t value)
{
    metrics_[index] = value;
}

bool UScheme::initSystemColors()
{
    for (int32_t i = 0; i < kColorCount; ++i) {
        const ColorRow& row = kColors[i];
        setColor(i, row.standard >= 0 ? UColor(row.standard) : getSystemColor(row.systemColor));
    }
    return true;
}

bool UScheme::initDefaultFonts()
{
    for (int32_t i = 0; i < kFontCount; ++i) {
        const FontRow& row = kFonts[i];
        int32_t code = row.pitchAndFamily;
        if (row.style & kAntialiasedStyle)
            code |= kAntialiasedQuality << 16;
        UFont font(code, row.face, row.size, int16_t(row.style & 0x0F), 0, 1.0f);
        font.setColor(UColor(int32_t(0)));
        fonts_[i] = font;
    }
    metrics_[kScrollBarWidth] = getSystemMetric(kSysMetricHScrollArrowWidth);
    return true;
}

void UScheme::setColor(int32_t index, const UColor& color)
{
    pens_[index].color = color;
    brushes_[index].getColor() = color;
}

void UScheme::setSkinColor(const char* name, const UColor& color)
{
    CmLinkedListIterator it(&skinColors_);
    for (CmObject* item = it.current(); item; item = it.next()) {
        auto* entry = static_cast<USkinColorEntry*>(item);
        if (same(entry->name.text8(), name)) {
            entry->color = color;
            return;
        }
    }
    auto* entry = new USkinColorEntry(name ? name : "", color);
    if (!skinColors_.append(entry))
        entry->release();
}

bool UScheme::getNamedColor(const char* name, int32_t standardIndex, UColor& out) const
{
    if (getSkinColor(name, out))
        return true;
    out = UColor(standardIndex);
    return false;
}

bool UScheme::getNamedColorOr(const char* name, int32_t colorIndex, UColor& out) const
{
    if (getSkinColor(name, out))
        return true;
    out = getColor(colorIndex);
    return false;
}

bool UScheme::getColor(const char* name, UColor& out) const
{
    int32_t index = colorIndexOf(name);
    if (index >= 0) {
        out = getColor(index);
        return true;
    }
    return getSkinColor(name, out);
}

bool UScheme::resetToDefaults()
{
    customized_ = false;
    skinColors_.removeAll();
    initSystemColors();
    initDefaultFonts();
    return true;
}

USchemeResetScope::USchemeResetScope(UScheme* scheme, bool reset) : scheme_(scheme)
{
    if (!scheme_)
        return;
    saved_.copyFrom(*scheme_);
    if (reset)
        scheme_->resetToDefaults();
}

USchemeResetScope::~USchemeResetScope()
{
    if (scheme_)
        scheme_->copyFrom(saved_);
}

namespace {

// The scheme colour a theme item names ("scheme." and a colour name), else -1.
int32_t themeColorIndexOf(const UColorThemeItem& item)
{
    const char* name = item.getName().text8();
    if (!name || std::strncmp(name, "scheme.", 7) != 0)
        return -1;
    return UScheme::colorIndexOf(name + 7);
}

} // namespace

bool UScheme::applyColorTheme(const UColorTheme& theme)
{
    customized_ = true;
    for (int32_t index = 0; index < theme.countItems(); ++index) {
        const UColorThemeItem* item = theme.itemAt(index);
        const int32_t colour = themeColorIndexOf(*item);
        if (colour < 0)
            continue;
        UColor value;
        item->getColor(value);
        setColor(colour, value);
    }
    return true;
}

bool UScheme::hasThemeColors(const UColorTheme& theme)
{
    for (int32_t index = 0; index < theme.countItems(); ++index)
        if (themeColorIndexOf(*theme.itemAt(index)) >= 0)
            return true;
    return false;
}

bool UScheme::applyDescription(const FTagNode* scheme)
{
    customized_ = true;
    for (int32_t i = 0; scheme && i < scheme->countChildren(); ++i) {
        const FTagNode* child = scheme->getChild(i);
        const char* name = child->getName().text8();
        switch (child->getKind()) {
        case kTagColor: {
            const UColor& colour = static_cast<const FColorNode*>(child)->getColor();
            const int32_t index = colorIndexOf(name);
            if (index >= 0)
                setColor(index, colour);
            else
                setSkinColor(name, colour);
            break;
        }
        case kTagSize: {
            const int32_t index = sizeIndexOf(name);
            if (index >= 0)
                metrics_[index] = static_cast<const FSizeNode*>(child)->getValue();
            break;
        }
        case kTagFont: {
            const int32_t index = fontIndexOf(name);
            UFont font;
            if (index >= 0 && static_cast<const FFontNode*>(child)->makeFont(font))
                fonts_[index] = font;
            break;
        }
        default: break;
        }
    }
    return true;
}

void UScheme::storeColors(FTagNode* scheme, bool replace) const
{
    if (!scheme)
        return;
    if (replace)
        deleteChildrenOfKind(*scheme, kTagColor);
    for (int32_t i = 0; i < kColorCount; ++i) {
        auto* entry = static_cast<FColorNode*>(createColorNode());
        if (!entry)
            return;
        entry->setName(ConstString(kColors[i].name));
        entry->setColor(getColor(i));
        scheme->appendChild(entry);
    }
}

void UScheme::storeSizes(FTagNode* scheme, bool replace) const
{
    if (!scheme)
        return;
    if (replace)
        deleteChildrenOfKind(*scheme, kTagSize);
    for (int32_t i = 0; i < kMetricCount; ++i) {
        auto* entry = static_cast<FSizeNode*>(createSizeNode());
        if (!entry)
            return;
        entry->setName(ConstString(kMetrics[i].name));
        entry->setValue(getMetric(i));
        scheme->appendChild(entry);
    }
}

void UScheme::storeFonts(FTagNode* scheme, bool replace) const
{
    if (!scheme)
        return;
    if (replace)
        deleteChildrenOfKind(*scheme, kTagFont);
    for (int32_t i = 0; i < kFontCount; ++i) {
        auto* entry = static_cast<FFontNode*>(createFontNode());
        if (!entry)
            return;
        entry->setName(ConstString(kFonts[i].name));
        entry->setFromFont(getFont(i));
        scheme->appendChild(entry);
    }
}

int32_t UScheme::colorIndexOf(const char* name)
{
    for (int32_t i = 0; i < kColorCount; ++i) {
        if (same(kColors[i].name, name))
            return i;
    }
    return -1;
}

int32_t UScheme::sizeIndexOf(const char* name)
{
    for (int32_t i = 0; i < kMetricCount; ++i) {
        if (same(kMetrics[i].name, name))
            return i;
    }
    return -1;
}

int32_t UScheme::fontIndexOf(const char* name)
{
    for (int32_t i = 0; i < kFontCount; ++i) {
        if (same(kFonts[i].name, name))
            return i;
    }
    return -1;
}

const char* UScheme::colorName(int32_t index)
{
    return index >= 0 && index < kColorCount ? kColors[index].name : nullptr;
}

const char* UScheme::sizeName(int32_t index)
{
    return index >= 0 && index < kMetricCount ? kMetrics[index].name : nullptr;
}

const char* UScheme::fontName(int32_t index)
{
    return index >= 0 && index < kFontCount ? kFonts[index].name : nullptr;
}

int32_t UScheme::defaultMetric(int32_t index)
{
    return index >= 0 && index < kMetricCount ? kMetrics[index].value : 0;
}

const UColor& USystemScheme::getColor(int32_t index) const
{
    return UScheme::getColor(mapped(index));
}

const UBrush& USystemScheme::getBrush(int32_t index) const
{
    return UScheme::getBrush(mapped(index));
}

const UPen& USystemScheme::getPen(int32_t index) const
{
    return UScheme::getPen(mapped(index));
}

const UFont& USystemScheme::getFont(int32_t index) const
{
    return UScheme::getFont(index == kDataFont || index == kSmallDataFont ? kMessageFont : index);
}

UControl* USystemScheme::createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                                        const char16_t* title)
{
    if (kind == kCheckBoxControl)
        return new UPlatformCheckBox(frame, value, String(title ? title : u""));
    if (kind == kRadioButtonControl)
        return new UPlatformRadioButton(frame, value, String(title ? title : u""));
    return UScheme::createControl(kind, frame, style, value, title);
}

void USystemScheme::drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched)
{
    drawingFrame_ = true;
    UScheme::drawSunkenFrame(port, rect, notched);
    drawingFrame_ = false;
}

} // namespace vorn
