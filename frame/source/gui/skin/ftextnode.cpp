// The text view elements: reading, writing and the compiled records of "text" and its kinds,
// "label", "textview", "texteditor" and "pathselector".
#include "gui/skin/ftextnode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// In the order the names are written.
const StyleEntry kTextStyles[] = {
    {"border", FTextNode::kBorder},
    {"no-title", FTextNode::kNoTitle},
    {"title-right", FTextNode::kTitleRight},
    {"hide-inactive", FTextNode::kHideInactive},
    {"led", FTextNode::kLed},
    {"ledmixmap", FTextNode::kLedMixmap},
    {"fit-string", FTextNode::kFitString},
    {"size-display", FTextNode::kSizeDisplay},
    {"transparent", FTextNode::kTransparent},
    {"showdefault", FTextNode::kShowDefault},
    {"double-click", FTextNode::kDoubleClick},
    {"no-navigation", FTextNode::kNoNavigation},
    {"nodraw", FTextNode::kNoDraw},
    {"autotooltip", FTextNode::kAutoTooltip},
    {"fit-path", FTextNode::kFitPath},
    {"right-click", FTextNode::kRightClick},
    {nullptr, 0},
};

// These bits start above the highest flag of "text" (0x10000) because both sets share one style
// word. The other kinds of "text" reuse them: 0x20000 is "immediate" here but "nodropdown",
// "decrement" or "rotate-90" elsewhere, so a style word can only be read together with the
// element's kind.
const StyleEntry kEditStyles[] = {
    {"immediate", FEditNode::kImmediate},
    {"always-notify", FEditNode::kAlwaysNotify},
    {"no-focus-rightclick", FEditNode::kNoFocusRightClick},
    {nullptr, 0},
};

// A value box carries the flags of "text", "edit" and this table in one word, so a new bit must be
// free in all three. "close-on-return-escape" (0x80000) lies in the gap between "always-notify"
// (0x40000) and "no-focus-rightclick" (0x200000).
const StyleEntry kValueBoxStyles[] = {
    {"no-updown", FValueBoxNode::kNoUpDown},
    {"popup-slider", FValueBoxNode::kPopupSlider},
    {"popup-verti-slider", FValueBoxNode::kPopupVerticalSlider},
    {"horiz-valuebar", FValueBoxNode::kHorizontalValueBar},
    {"bilinear", FValueBoxNode::kBilinear},
    {"no-slider", FValueBoxNode::kNoSlider},
    {"close-on-return-escape", FValueBoxNode::kCloseOnReturnEscape},
    {"close-after-change", FValueBoxNode::kCloseAfterChange},
    {"alt-popup-horiz-slider", FValueBoxNode::kAltPopupHorizontalSlider},
    {nullptr, 0},
};

// "transparent" is the one name shared with the "text" table and has the same bit there (0x200),
// so both passes over the attribute agree. The other flags start at 0x20000, above those of
// "text".
const StyleEntry kOptMenuStyles[] = {
    {"transparent", FOptMenuNode::kMenuTransparent},
    {"nodropdown", FOptMenuNode::kNoDropDown},
    {"popdown", FOptMenuNode::kPopDown},
    {"commandmenu", FOptMenuNode::kCommandMenu},
    {"menubreak", FOptMenuNode::kMenuBreak},
    {"popupselect", FOptMenuNode::kPopupSelect},
    {"rollover", FOptMenuNode::kRollover},
    {"invisible", FOptMenuNode::kInvisible},
    {"hidefirst", FOptMenuNode::kHideFirst},
    {"alwaysnotify", FOptMenuNode::kAlwaysNotify},
    {"usemousecoords", FOptMenuNode::kUseMouseCoords},
    {"nowheel", FOptMenuNode::kNoWheel},
    {nullptr, 0},
};

const StyleEntry kOptToggleStyles[] = {
    {"decrement", FOptToggleNode::kDecrement},
    {nullptr, 0},
};

// Alternatives, read with parseChoice rather than parseFlags. Each still has a bit of its own, and
// the four together make up kRotationMask (0x1E0000), which has to grow with any rotation added
// here.
const StyleEntry kRotations[] = {
    {"rotate-90", FBitmapTextNode::kRotate90},
    {"rotate-180", FBitmapTextNode::kRotate180},
    {"rotate-270", FBitmapTextNode::kRotate270},
    {"rotate-360", FBitmapTextNode::kRotate360},
    {nullptr, 0},
};

const StyleEntry kLabelStyles[] = {
    {"autowidth", FLabelNode::kAutoWidth},
    {nullptr, 0},
};

// The flags start at 0x1000 because the low bits of the same word hold the justification (mask
// 0x73). "fit-string" is therefore 0x2000 here but 0x80 in "text".
const StyleEntry kTextViewStyles[] = {
    {"edit", FTextViewNode::kEdit},
    {"fit-string", FTextViewNode::kFitString},
    {"auto-size", FTextViewNode::kAutoSize},
    {nullptr, 0},
};

const StyleEntry kTextEditorStyles[] = {
    {"border", FTextEditorNode::kBorder},
    {"wordwrap", FTextEditorNode::kWordWrap},
    {"sync-on-detach", FTextEditorNode::kSyncOnDetach},
    {"sync-on-focus", FTextEditorNode::kSyncOnFocus},
    {nullptr, 0},
};

// The bits belong to this element alone: "hide-inactive" is 0x2 here and 0x8 in "text". The order
// of the table need not follow the order of the bits.
const StyleEntry kPathSelectorStyles[] = {
    {"lable-top", FPathSelectorNode::kLabelTop},
    {"allow-open-packages", FPathSelectorNode::kAllowOpenPackages},
    {"hide-inactive", FPathSelectorNode::kHideInactive},
    {"path-must-exists", FPathSelectorNode::kPathMustExist},
    {"files-only", FPathSelectorNode::kFilesOnly},
    {"dirs-only", FPathSelectorNode::kDirsOnly},
    {nullptr, 0},
};

// Sums and differences of coordinates wrap around instead of overflowing.
int32_t addWrapped(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, while unsigned arithmetic is modulo 2^32. 2147483647 +
    // 1 gives -2147483648 here.
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t subtractWrapped(int32_t a, int32_t b)
{
    // Undoes addWrapped even after a wrap: -2147483648 - 2147483647 gives 1 again, so a size
    // survives the way to a rectangle edge and back.
    return int32_t(uint32_t(a) - uint32_t(b));
}

// The justification of "just" from a default: a text without any flag keeps the default.
int32_t readJustification(const CmArray& attributes, int32_t defaultValue)
{
    // A missing attribute comes back as null and never reaches the parser.
    const char* text = getAttribute(attributes, "just");
    return text ? parseJustification(text, defaultValue) : defaultValue;
}

// The default passed here must be the one the element's reader uses, otherwise a justification may
// read back differently. "text" and its kinds take it from getDefaultJustification, "label" and
// "textview" use 1.
void writeJustification(CmArray& attributes, int32_t value, int32_t defaultValue)
{
    String text;
    formatJustification(value, defaultValue, text);
    setAttribute(attributes, "just", text.text8());
}

} // namespace

// ---- "text" ----

void FTextNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // Assigned, not ORed, so flags from an earlier read do not linger. This is why a derived kind
    // must call this method before it adds its own flags.
    style_ = parseFlags(getAttribute(attributes, "style"), kTextStyles);
    // The virtual call gives the default of the actual kind: 0 for most, 1 for an option menu.
    justification_ = readJustification(attributes, getDefaultJustification());
    readAttributeText(attributes, "bgcolor", backgroundColor_);
    readAttributeText(attributes, "titlecolor", titleColor_);
    readAttributeInt(attributes, "displaywidth", displayWidth_);
    readAttributeText(attributes, "units", units_);
}

void FTextNode::writeAttributes(CmArray& attributes) const
{
    // Derived kinds add their names to "style" after this method has written the flags of "text",
    // so they call it first.
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kTextStyles);
    writeJustification(attributes, justification_, getDefaultJustification());
    setAttribute(attributes, "bgcolor", backgroundColor_.text8());
    setAttribute(attributes, "titlecolor", titleColor_.text8());
    setAttributeInt(attributes, "displaywidth", displayWidth_);
    setAttribute(attributes, "units", units_.text8());
}

bool FTextNode::readCompiled(FStreamer& reader)
{
    // The chain stops at the first failed read and returns false; fields already read keep their
    // new values and the later ones stay as they were. The style word is stored whole, with the
    // flags of the derived kinds in it, so "edit" or "opttoggle" need no record of their own.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && reader.readInt32(justification_)
           && reader.readInt32(displayWidth_) && readCompiledString(reader, units_);
}

bool FTextNode::writeCompiled(FStreamer& writer) const
{
    // The order must match readCompiled field by field. "bitmaptext" puts its font name right
    // after this record, so a field added on one side only would shift that too.
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writer.writeInt32(justification_)
           && writer.writeInt32(displayWidth_) && writeCompiledString(writer, units_);
}

// ---- "edit", "valuebox" ----

void FEditNode::readAttributes(const CmArray& attributes)
{
    FTextNode::readAttributes(attributes);
    // The same attribute text is parsed again with this kind's table. With "border" and
    // "immediate" named, the base leaves 0x1 and this adds 0x20000, giving 0x20001.
    style_ |= parseFlags(getAttribute(attributes, "style"), kEditStyles);
}

void FEditNode::writeAttributes(CmArray& attributes) const
{
    FTextNode::writeAttributes(attributes);
    appendStyleNames(attributes, style_, kEditStyles);
}

void FValueBoxNode::readAttributes(const CmArray& attributes)
{
    FEditNode::readAttributes(attributes);
    // Third pass over the same text: "border", "immediate" and "no-slider" end up as 0x1 | 0x20000
    // | 0x2000000 = 0x2020001.
    style_ |= parseFlags(getAttribute(attributes, "style"), kValueBoxStyles);
}

void FValueBoxNode::writeAttributes(CmArray& attributes) const
{
    FEditNode::writeAttributes(attributes);
    appendStyleNames(attributes, style_, kValueBoxStyles);
}

// ---- "optmenu" ----

void FOptMenuNode::readAttributes(const CmArray& attributes)
{
    FTextNode::readAttributes(attributes);
    const char* style = getAttribute(attributes, "style");
    // Without a style attribute only the default below applies and adds 0x40000. With "rollover"
    // alone the result is 0x800000 | 0x40000 = 0x840000. With "popdown" the table itself sets the
    // bit. The null test has to come before strstr, which needs a real string.
    style_ |= parseFlags(style, kOptMenuStyles);
    // "nopopdown" holds "popdown" as well: either text keeps the menu from popping down by
    // default.
    if (!style || !std::strstr(style, "popdown"))
        style_ |= kPopDown;

    // The attribute holds a position and a size, the field holds edges: 10, 20, 100, 50 becomes
    // left 10, top 20, right 110, bottom 70. Without the attribute the rectangle is reset, so a
    // second read does not keep the old one.
    Point position;
    int32_t width = 0;
    int32_t height = 0;
    if (getAttributePositionAndSize(attributes, "popup-size", position, width, height))
        popupRect_ = Rect(position.x, position.y, addWrapped(position.x, width), addWrapped(position.y, height));
    else
        popupRect_ = Rect();
}

void FOptMenuNode::writeAttributes(CmArray& attributes) const
{
    FTextNode::writeAttributes(attributes);
    appendStyleNames(attributes, style_, kOptMenuStyles);
    // Without it a menu that does not pop down would read back as one that does.
    if (!(style_ & kPopDown))
        extendStyleAttribute(attributes, ConstString("nopopdown"));
    // Turns the edges back into a size: right 110 and left 10 give the width 100.
    setAttributePositionAndSize(attributes, "popup-size", Point(popupRect_.left, popupRect_.top),
                                subtractWrapped(popupRect_.right, popupRect_.left),
                                subtractWrapped(popupRect_.bottom, popupRect_.top));
}

// ---- "opttoggle" ----

void FOptToggleNode::readAttributes(const CmArray& attributes)
{
    FTextNode::readAttributes(attributes);
    style_ |= parseFlags(getAttribute(attributes, "style"), kOptToggleStyles);
}

void FOptToggleNode::writeAttributes(CmArray& attributes) const
{
    FTextNode::writeAttributes(attributes);
    appendStyleNames(attributes, style_, kOptToggleStyles);
}

// ---- "bitmaptext" ----

void FBitmapTextNode::readAttributes(const CmArray& attributes)
{
    FTextNode::readAttributes(attributes);
    // The base has just reassigned the style word, so no earlier rotation is left for the new one
    // to combine with.
    style_ |= parseChoice(getAttribute(attributes, "style"), kRotations);
    readAttributeText(attributes, "bitmapfont", bitmapFont_);
}

void FBitmapTextNode::writeAttributes(CmArray& attributes) const
{
    FTextNode::writeAttributes(attributes);
    String name;
    // Only the first rotation found in table order is written, so a word with both 0x20000 and
    // 0x40000 set yields "rotate-90". With no rotation bit the name stays empty.
    for (const StyleEntry* entry = kRotations; entry->name; ++entry) {
        if (style_ & entry->value) {
            name.assign8(entry->name);
            break;
        }
    }
    extendStyleAttribute(attributes, name);
    setAttribute(attributes, "bitmapfont", bitmapFont_.text8());
}

bool FBitmapTextNode::readCompiled(FStreamer& reader)
{
    // The rotation needs no field here, as it travels in the style word of the "text" record.
    return FTextNode::readCompiled(reader) && readCompiledString(reader, bitmapFont_);
}

bool FBitmapTextNode::writeCompiled(FStreamer& writer) const
{
    return FTextNode::writeCompiled(writer) && writeCompiledString(writer, bitmapFont_);
}

// ---- "label" ----

void FLabelNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // Only the presence of "titleNT" counts here; its text is not looked at.
    translateTitle_ = getAttribute(attributes, "titleNT") == nullptr;
    justification_ = readJustification(attributes, 1);
    style_ = parseFlags(getAttribute(attributes, "style"), kLabelStyles);
}

void FLabelNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    writeJustification(attributes, justification_, 1);
    setAttributeFlags(attributes, "style", style_, kLabelStyles);
}

bool FLabelNode::readCompiled(FStreamer& reader)
{
    // The style comes before the justification, the reverse of the order in which the class
    // declares them; writeCompiled follows the same order.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && reader.readInt32(justification_);
}

bool FLabelNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writer.writeInt32(justification_);
}

// ---- "textview" ----

void FTextViewNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // Both parts go into one word: no "just" and the style "edit" give 1 | 0x1000 = 0x1001.
    style_ = readJustification(attributes, 1) | parseFlags(getAttribute(attributes, "style"), kTextViewStyles);
    readAttributeInt(attributes, "maxwidth", maxWidth_);
}

void FTextViewNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    // The mask cuts the style flags off before formatting: 0x1001 & 0x73 leaves 1.
    writeJustification(attributes, style_ & kJustificationMask, 1);
    String names;
    formatFlags(style_, kTextViewStyles, names);
    if (!names.isEmpty())
        setAttribute(attributes, "style", names.text8());
    // The initial -1 means no width was given, and neither it nor 0 is written out.
    if (maxWidth_ > 0)
        setAttributeInt(attributes, "maxwidth", maxWidth_);
}

bool FTextViewNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FTextViewNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- "texteditor" ----

void FTextEditorNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // No other element builds on this one, so the word holds just these flags, and bit 0x1 can be
    // "border" as it is in "text".
    style_ = parseFlags(getAttribute(attributes, "style"), kTextEditorStyles);
    readAttributeText(attributes, "bgcolor", backgroundColor_);
}

void FTextEditorNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kTextEditorStyles);
    setAttribute(attributes, "bgcolor", backgroundColor_.text8());
}

bool FTextEditorNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FTextEditorNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- "pathselector" ----

void FPathSelectorNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kPathSelectorStyles);
}

void FPathSelectorNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kPathSelectorStyles);
}

bool FPathSelectorNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FPathSelectorNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- creation functions ----

FTagNode* createTextNode()
{
    // The nothrow form returns null when the allocation fails, whereas newInstance uses plain new,
    // which throws. The element holds its initial values until readAttributes or readCompiled
    // fills it.
    return new (std::nothrow) FTextNode;
}

FTagNode* createEditNode()
{
    return new (std::nothrow) FEditNode;
}

FTagNode* createValueBoxNode()
{
    return new (std::nothrow) FValueBoxNode;
}

FTagNode* createRationalBoxNode()
{
    // This kind overrides neither the attribute nor the record methods, so it reads and writes
    // exactly what "text" does and differs only in its kind code.
    return new (std::nothrow) FRationalBoxNode;
}

FTagNode* createOptMenuNode()
{
    // The constructor sets the justification to 1 itself: while the FTextNode part is being built,
    // the override of getDefaultJustification is not yet in effect, and the field would stay 0.
    return new (std::nothrow) FOptMenuNode;
}

FTagNode* createOptToggleNode()
{
    return new (std::nothrow) FOptToggleNode;
}

FTagNode* createBitmapTextNode()
{
    return new (std::nothrow) FBitmapTextNode;
}

FTagNode* createLabelNode()
{
    return new (std::nothrow) FLabelNode;
}

FTagNode* createTextViewNode()
{
    return new (std::nothrow) FTextViewNode;
}

FTagNode* createTextEditorNode()
{
    return new (std::nothrow) FTextEditorNode;
}

FTagNode* createPathSelectorNode()
{
    return new (std::nothrow) FPathSelectorNode;
}

} // namespace vorn
