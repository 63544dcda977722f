// The scroll view, list box, matrix, scroll display and scroll bar elements: reading, writing
// and the compiled records.
#include "gui/skin/fscrollnodes.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Reads and writes the scrolling view elements as text attributes and as binary records. The
// attribute and record methods call the FViewNode part first, so the common record lies before an
// element's own fields, and writer and reader must keep the same field order. Style names are
// looked up in tables: 32-bit flags, a wider list table that shares the "style" attribute with
// them, and a single choice for the scroll bar. Some fields exist only as attributes, so a node
// loaded from a record can hold less than one read from text.
const StyleEntry kScrollFlags[] = {
    {"hscroll", kScrollHorizontal},
    {"vscroll", kScrollVertical},
    {"title", kScrollTitle},
    {"titlegap", kScrollTitleGap},
    {"border", kScrollBorder},
    {"outline", kScrollOutline},
    {"movetitle", kScrollMoveTitle},
    {"transparent", kScrollTransparent},
    {"transparentcontent", kScrollTransparentContent},
    {"slavetargetvertical", kScrollSlaveTargetVertical},
    {"slavetargethorizontal", kScrollSlaveTargetHorizontal},
    {"noscreencopy", kScrollNoScreenCopy},
    {"scrollwheelhorizontal", kScrollWheelHorizontal},
    {"displaceneighbours", kScrollDisplaceNeighbours},
    {"keepeditcontrol", kScrollKeepEditControl},
    {"autohidehorizontal", kScrollAutoHideHorizontal},
    {"autohidevertical", kScrollAutoHideVertical},
    {"adjusttargetwidth", kScrollAdjustTargetWidth},
    {"adjusttargetheight", kScrollAdjustTargetHeight},
    {nullptr, 0},
};

// The list flags need 64 bits; in the order the names are written.
struct WideStyleEntry
{
    const char* name;
    int64_t value;
};

// The order matters for reading back: "select" stands before "selectAlways" and "keyselection",
// which contain it, so in written text its first occurrence is the whole word. The loops run over
// the array itself, so there is no null entry at the end, and adding one would pass a null name to
// strstr.
const WideStyleEntry kListFlags[] = {
    {"vlines", FListBoxNode::kVerticalLines},
    {"hlines", FListBoxNode::kHorizontalLines},
    {"select", FListBoxNode::kSelect},
    {"exclusive", FListBoxNode::kExclusive},
    {"selectAlways", FListBoxNode::kSelectAlways},
    {"editMultiSelection", FListBoxNode::kEditMultiSelection},
    {"close", FListBoxNode::kClose},
    {"extLastCol", FListBoxNode::kExtendLastColumn},
    {"keyselection", FListBoxNode::kKeySelection},
};

const StyleEntry kScrollDisplayFlags[] = {
    {"clickthrough", FScrollDisplayNode::kClickThrough},
    {"nodrag", FScrollDisplayNode::kNoDrag},
    {"scroll-via-modeval", FScrollDisplayNode::kScrollViaModeValue},
    {"scroll-on-hover", FScrollDisplayNode::kScrollOnHover},
    {"only-if-hidden", FScrollDisplayNode::kOnlyIfHidden},
    {nullptr, 0},
};

const StyleEntry kScrollBarOrientations[] = {
    {"horizontal", 0x0},
    {"vertical", 0x1},
    {nullptr, 0},
};

// Like parseFlags: each name counts when its first occurrence is a whole word.
int64_t parseListFlags(const char* text)
{
    int64_t result = 0;
    for (const WideStyleEntry& entry : kListFlags) {
        const char* found = text ? std::strstr(text, entry.name) : nullptr;
        // Only the first occurrence is tested. In "selectAlways" the search for "select" hits at 0
        // but an "A" follows, so only kSelectAlways counts; "hlines|select" gives 0x100000 |
        // 0x200000 = 0x300000. A null text finds nothing and the result is 0.
        if (found && isWholeWordAt(text, int32_t(found - text), int32_t(std::strlen(entry.name))))
            result |= entry.value;
    }
    return result;
}

void formatListFlags(int64_t style, String& out)
{
    // Old content has to go first, since the loop uses an empty text as the sign that no "|" is
    // due yet. Bits without a name in the table are left out.
    out.assign8("");
    for (const WideStyleEntry& entry : kListFlags) {
        if ((entry.value & style) == 0)
            continue;
        if (!out.isEmpty())
            out.append8("|");
        out.append8(entry.name);
    }
}

void readInteger(const CmArray& attributes, const char* name, int32_t defaultValue, int32_t& out)
{
    // Assigns out on every call, so a missing attribute replaces the member's earlier value by the
    // default instead of keeping it.
    out = parseInteger(getAttribute(attributes, name), defaultValue);
}

} // namespace

// ---- "scrollview" ----

void FScrollViewNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kScrollFlags);
    readAttributeText(attributes, "horizontal-value", horizontalValue_);
    readAttributeText(attributes, "vertical-value", verticalValue_);
    readAttributeText(attributes, "child", child_);
    readAttributeText(attributes, "bgcolor", backgroundColor_);
}

void FScrollViewNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kScrollFlags);
    setAttribute(attributes, "horizontal-value", horizontalValue_.text8());
    setAttribute(attributes, "vertical-value", verticalValue_.text8());
    setAttribute(attributes, "child", child_.text8());
    setAttribute(attributes, "bgcolor", backgroundColor_.text8());
}

bool FScrollViewNode::readCompiled(FStreamer& reader)
{
    // A failed read stops the chain and returns false, but the fields before it already hold the
    // new values. The background colour keeps what the node had.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_)
           && readCompiledString(reader, horizontalValue_) && readCompiledString(reader, verticalValue_)
           && readCompiledString(reader, child_);
}

bool FScrollViewNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_)
           && writeCompiledString(writer, horizontalValue_) && writeCompiledString(writer, verticalValue_)
           && writeCompiledString(writer, child_);
}

// ---- "listbox" and "matrix" ----

void FListBoxNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    const char* style = getAttribute(attributes, "style");
    // Both tables scan the same text and can be joined by OR because the highest scroll flag is
    // 0x40000 and the lowest list flag 0x80000: "vscroll|select" gives 0x200002. The step through
    // uint32_t keeps a set bit 31 from spreading into the upper half, where kExtendLastColumn
    // lies.
    style_ = int64_t(uint32_t(parseFlags(style, kScrollFlags))) | parseListFlags(style);
}

void FListBoxNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    // The scroll table gets just the low half, as its flags are 32 bits wide. The list names must
    // be added after this call, because they extend the "style" attribute it sets.
    setAttributeFlags(attributes, "style", int32_t(style_ & 0xFFFFFFFF), kScrollFlags);
    String names;
    formatListFlags(style_, names);
    extendStyleAttribute(attributes, names);
}

bool FListBoxNode::readCompiled(FStreamer& reader)
{
    int32_t low = 0;
    if (!FViewNode::readCompiled(reader) || !reader.readInt32(low))
        return false;
    // Widened through uint32_t, so bits 32 to 63 come out as 0 even when low is negative. style_
    // is untouched when the read fails.
    style_ = int64_t(uint32_t(low));
    return true;
}

bool FListBoxNode::writeCompiled(FStreamer& writer) const
{
    // A style of 0x400200002 is stored as 0x200002: kExtendLastColumn is bit 34 and does not
    // survive the record.
    return FViewNode::writeCompiled(writer) && writer.writeInt32(int32_t(uint32_t(style_ & 0xFFFFFFFF)));
}

// ---- "scrolldisplay" ----

void FScrollDisplayNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kScrollDisplayFlags);
    readAttributeText(attributes, "bitmapfont", bitmapFont_);
    // These defaults apply to each read, so a node whose rate was 150 holds 0 after reading
    // attributes without "rate".
    readInteger(attributes, "step", 1, step_);
    readInteger(attributes, "distance", 0, distance_);
    readAttributeText(attributes, "modeval", modeValue_);
    readInteger(attributes, "rate", 0, rate_);
}

void FScrollDisplayNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmapfont", bitmapFont_.text8());
    setAttributeInt(attributes, "step", step_);
    setAttributeInt(attributes, "distance", distance_);
    setAttribute(attributes, "modeval", modeValue_.text8());
    setAttributeInt(attributes, "rate", rate_);
    setAttributeFlags(attributes, "style", style_, kScrollDisplayFlags);
}

bool FScrollDisplayNode::readCompiled(FStreamer& reader)
{
    // The rate comes before the mode value here, unlike in the attribute methods; following their
    // order would make the string read start at the wrong bytes.
    return FViewNode::readCompiled(reader) && reader.readInt32(step_) && reader.readInt32(distance_)
           && reader.readInt32(rate_) && readCompiledString(reader, modeValue_);
}

bool FScrollDisplayNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(step_) && writer.writeInt32(distance_)
           && writer.writeInt32(rate_) && writeCompiledString(writer, modeValue_);
}

// ---- "scrollbar" ----

void FScrollBarNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // A choice yields one value of the table, not a sum of bits, so the names cannot be combined
    // as in the flag styles above.
    style_ = parseChoice(getAttribute(attributes, "style"), kScrollBarOrientations);
    readAttributeText(attributes, "bitmaps", bitmaps_);
}

void FScrollBarNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeChoice(attributes, "style", style_, kScrollBarOrientations);
    setAttribute(attributes, "bitmaps", bitmaps_.text8());
}

const char* FScrollBarNode::getReferenceAttribute(const char* name) const
{
    // The element's own name is tested before the base class is asked. name must not be null,
    // since strcmp reads it at once.
    if (std::strcmp(name, "bitmaps") == 0)
        return bitmaps_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FScrollBarNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, bitmaps_);
}

bool FScrollBarNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, bitmaps_);
}

// ---- creation functions ----

FTagNode* createScrollViewNode()
{
    // Unlike newInstance(), which uses plain new and throws, this reports a failed allocation by
    // null.
    return new (std::nothrow) FScrollViewNode;
}

FTagNode* createListBoxNode()
{
    return new (std::nothrow) FListBoxNode;
}

FTagNode* createMatrixNode()
{
    // FMatrixNode has no reading or writing of its own: attributes and records go through
    // FListBoxNode, so a change there changes both elements. Just the kind differs, and isKind
    // accepts the list box kind as well.
    return new (std::nothrow) FMatrixNode;
}

FTagNode* createScrollDisplayNode()
{
    return new (std::nothrow) FScrollDisplayNode;
}

FTagNode* createScrollBarNode()
{
    return new (std::nothrow) FScrollBarNode;
}

} // namespace vorn
