// The button and switch view elements: reading, writing and the compiled records.
#include "gui/skin/fswitchnode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

const StyleEntry kButtonStyles[] = {
    {"default", FButtonNode::kDefault},
    {nullptr, 0},
};

// These are numbers for one exclusive choice, not bits: "multiple" is 9, which has the bits of
// "repeat" (8) and "onoff" (1). The kind must therefore be compared as a whole after masking with
// kKindMask. All values stay below 0x100, where the flags of kSwitchFlags begin, so both fit into
// one style_.
const StyleEntry kSwitchKinds[] = {
    {"push", 0},
    {"onoff", 1},
    {"on", 2},
    {"off", 3},
    {"button", 4},
    {"increment", 5},
    {"menu", 6},
    {"commandmenu", 7},
    {"repeat", 8},
    {"multiple", 9},
    {"notify", 10},
    {"postmessage", 11},
    {nullptr, 0},
};

// In the order the names are written; "clickthrough" and "edit" share their bit.
const StyleEntry kSwitchFlags[] = {
    {"immediate", 0x100},
    {"rollover", 0x400},
    {"nodraw", 0x800},
    {"modifiedclick", 0x1000},
    {"clickthrough", 0x2000},
    {"dragtransparent", 0x4000},
    {"shaped", 0x8000},
    {"scheme", 0x10000},
    {"firecommand", 0x20000},
    {"edit", 0x2000},
    {"autowidth", 0x800000},
    {"autotextcolor", 0x1000000},
    {"hide-inactive", 0x200},
    {"respectwidth", 0x80000},
    {"respectheight", 0x100000},
    {"invert", 0x200000},
    {"off-on-remove", 0x400000},
    {nullptr, 0},
};

// The position in this list is the index into events_, and the compiled record stores the texts in
// that same order. Reordering the names would attach texts from existing records to other events.
const char* const kEventAttributes[FSwitchNode::kEventCount] = {
    "onMouseover", "onMouseout", "onMousedown", "onMouseup", "onSwitchon", "onSwitchoff",
};

// "cross" is kept apart from the flags below because it is parsed as a choice and written ahead of
// them, though both end up in the same style_.
const StyleEntry kCheckBoxChoice[] = {
    {"cross", FCheckBoxNode::kCross},
    {nullptr, 0},
};

const StyleEntry kCheckBoxFlags[] = {
    {"radio", FCheckBoxNode::kRadio},
    {"usefont", FCheckBoxNode::kUseFont},
    {"push", FCheckBoxNode::kPush},
    {nullptr, 0},
};

// Used for parsing as well as writing, so each name here is both accepted and produced. The null
// entry ends the table and has to stay last.
const StyleEntry kUpDownBoxStyles[] = {
    {"updown", FUpDownBoxNode::kUpDown},
    {"leftright", FUpDownBoxNode::kLeftRight},
    {"up", FUpDownBoxNode::kUp},
    {"down", FUpDownBoxNode::kDown},
    {"left", FUpDownBoxNode::kLeft},
    {"right", FUpDownBoxNode::kRight},
    {"transparent", FUpDownBoxNode::kTransparent},
    {"repeat", FUpDownBoxNode::kRepeat},
    {nullptr, 0},
};

const StyleEntry kHoverPadStyles[] = {
    {"hesitate", FHoverPadNode::kHesitate},
    {"persist", FHoverPadNode::kPersist},
    {"modified", FHoverPadNode::kModified},
    {"off-on-remove", FHoverPadNode::kOffOnRemove},
    {nullptr, 0},
};

} // namespace

// ---- "button", "helpbutton" ----

void FButtonNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // The parsed flags are cut to eight bits, so a style added to kButtonStyles must have a value
    // of at most 0xFF; 0x100 would become 0. The parser also has to cope with a null text, which
    // is what a missing attribute yields.
    flags_ = uint8_t(parseFlags(getAttribute(attributes, "style"), kButtonStyles));
}

void FButtonNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    // The attribute is set only for a default button; for others this method adds no "style" of
    // its own.
    if (isDefault())
        setAttribute(attributes, "style", "default");
}

void FHelpButtonNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    readAttributeText(attributes, "locator", locator_);
}

void FHelpButtonNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttribute(attributes, "locator", locator_.text8());
}

bool FHelpButtonNode::readCompiled(FStreamer& reader)
{
    // The locator comes straight after the view's own record, and it is not read when that part
    // fails.
    return FViewNode::readCompiled(reader) && readCompiledString(reader, locator_);
}

bool FHelpButtonNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writeCompiledString(writer, locator_);
}

// ---- "switch" ----

const char* FSwitchNode::getEventAttribute(int32_t index)
{
    // An index outside the table gives null, so a caller can walk the names upward from 0 until
    // null.
    return index >= 0 && index < kEventCount ? kEventAttributes[index] : nullptr;
}

const String& FSwitchNode::getEvent(int32_t index) const
{
    // The method returns a reference, so an index out of range needs a String that outlives the
    // call. This empty one is shared by all nodes.
    static const String kNone;
    return index >= 0 && index < kEventCount ? events_[index] : kNone;
}

// Also decides the layout of the compiled record: writeCompiled stores the event texts only when
// at least one is not empty.
bool FSwitchNode::hasEvents() const
{
    for (const String& event : events_) {
        if (!event.isEmpty())
            return true;
    }
    return false;
}

void FSwitchNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // One text goes through both parsers: the first picks the kind, the second collects the flags.
    // A style naming "onoff" and "immediate" gives 1 | 0x100 = 0x101. Without the attribute,
    // style_ keeps its earlier value.
    if (const char* style = getAttribute(attributes, "style"))
        style_ = parseChoice(style, kSwitchKinds) | parseFlags(style, kSwitchFlags);
    const char* just = getAttribute(attributes, "just");
    // A missing "just" resets the justification to 0, unlike a missing "style" above, which
    // changes nothing.
    justification_ = just ? parseJustification(just, 0) : 0;
    readAttributeText(attributes, "bitmap", bitmap_);
    readAttributeText(attributes, "icon", icon_);
    readAttributeText(attributes, "icon2", icon2_);
    readAttributeText(attributes, "blink", blink_);
    readAttributeText(attributes, "rate", rate_);
    getAttributePoint(attributes, "offset", offset_);
    for (int32_t i = 0; i < kEventCount; ++i)
        readAttributeText(attributes, kEventAttributes[i], events_[i]);
    // A missing opacity is stored as -1. The cast keeps 16 bits, so values outside -32768 to 32767
    // do not survive; 65535 would also turn into -1.
    opacity_ = int16_t(getAttributeInt(attributes, "opacity", -1));
}

void FSwitchNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    String kind;
    // The flags have to be masked off first, since the table holds bare kinds: 0x101 matches no
    // entry, while its kind part, 1, is "onoff".
    formatChoice(style_ & kKindMask, kSwitchKinds, kind);
    setAttribute(attributes, "style", kind.text8());
    // Adds the flag names to the "style" entry made just before, so the kind has to be set first
    // and leads the list.
    appendStyleNames(attributes, style_, kSwitchFlags);
    setAttributeFlags(attributes, "just", justification_, kJustificationStyles);
    setAttribute(attributes, "bitmap", bitmap_.text8());
    setAttribute(attributes, "icon", icon_.text8());
    setAttribute(attributes, "icon2", icon2_.text8());
    setAttribute(attributes, "blink", blink_.text8());
    setAttribute(attributes, "rate", rate_.text8());
    for (int32_t i = 0; i < kEventCount; ++i)
        setAttribute(attributes, kEventAttributes[i], events_[i].text8());
    setAttributePoint(attributes, "offset", offset_);
    setAttributeInt(attributes, "opacity", opacity_);
}

const char* FSwitchNode::getReferenceAttribute(const char* name) const
{
    // The name must not be null, because strcmp reads it. Only "bitmap" is answered here; other
    // names are left to the view.
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FSwitchNode::readCompiled(FStreamer& reader)
{
    // Fields carry no names in the record, so their order must match writeCompiled exactly. The
    // chain stops at the first failure, and fields read up to then keep their new values.
    if (!FViewNode::readCompiled(reader) || !reader.readInt32(style_) || !reader.readInt32(justification_)
        || !readCompiledString(reader, bitmap_) || !readCompiledString(reader, icon_)
        || !readCompiledString(reader, icon2_) || !readCompiledString(reader, blink_)
        || !readCompiledString(reader, rate_))
        return false;
    int32_t withEvents = 0;
    if (!reader.readInt32(withEvents))
        return false;
    // Zero ends the record here and leaves events_ as it was, which on a new node means empty
    // texts.
    if (withEvents == 0)
        return true;
    // Once the marker is set, a text is expected for every event, empty ones included, as its
    // position alone tells which event it belongs to.
    for (String& event : events_) {
        if (!readCompiledString(reader, event))
            return false;
    }
    return true;
}

bool FSwitchNode::writeCompiled(FStreamer& writer) const
{
    if (!FViewNode::writeCompiled(writer) || !writer.writeInt32(style_) || !writer.writeInt32(justification_)
        || !writeCompiledString(writer, bitmap_) || !writeCompiledString(writer, icon_)
        || !writeCompiledString(writer, icon2_) || !writeCompiledString(writer, blink_)
        || !writeCompiledString(writer, rate_))
        return false;
    // Determined once and used for both the marker and the decision below, so the two cannot
    // disagree and mislead the reader.
    const bool withEvents = hasEvents();
    if (!writer.writeInt32(withEvents ? 1 : 0))
        return false;
    if (!withEvents)
        return true;
    // Empty texts are written too. With only "onMouseup" set, the three before it go out empty, so
    // that it is read back at index 3.
    for (const String& event : events_) {
        if (!writeCompiledString(writer, event))
            return false;
    }
    return true;
}

// ---- "popupoverlaygadget", "bitmaptextswitch" ----

void FPopupOverlayGadgetNode::readAttributes(const CmArray& attributes)
{
    // The whole switch is read first, with style, events and opacity; the two texts here come on
    // top of it.
    FSwitchNode::readAttributes(attributes);
    readAttributeText(attributes, "template", template_);
    readAttributeText(attributes, "maskcolor", maskColor_);
}

void FPopupOverlayGadgetNode::writeAttributes(CmArray& attributes) const
{
    FSwitchNode::writeAttributes(attributes);
    setAttribute(attributes, "template", template_.text8());
    setAttribute(attributes, "maskcolor", maskColor_.text8());
}

void FBitmapTextSwitchNode::readAttributes(const CmArray& attributes)
{
    FSwitchNode::readAttributes(attributes);
    readAttributeText(attributes, "fontNames", fontNames_);
    readAttributeInt(attributes, "margin", margin_);
}

void FBitmapTextSwitchNode::writeAttributes(CmArray& attributes) const
{
    FSwitchNode::writeAttributes(attributes);
    setAttribute(attributes, "fontNames", fontNames_.text8());
    setAttributeInt(attributes, "margin", margin_);
}

// ---- "checkbox" ----

void FCheckBoxNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // As in the switch, one text feeds both tables and a missing attribute keeps the earlier
    // style_. "cross" and "radio" can be set together, because the two results are combined.
    if (const char* style = getAttribute(attributes, "style"))
        style_ = parseChoice(style, kCheckBoxChoice) | parseFlags(style, kCheckBoxFlags);
    readAttributeText(attributes, "bitmap", bitmap_);
}

void FCheckBoxNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    // The entry is set even without "cross", as an empty text, and the flag names are appended to
    // it in the next step.
    setAttribute(attributes, "style", (style_ & kCross) ? "cross" : "");
    appendStyleNames(attributes, style_, kCheckBoxFlags);
    setAttribute(attributes, "bitmap", bitmap_.text8());
}

const char* FCheckBoxNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmap_.text8();
    return FViewNode::getReferenceAttribute(name);
}

bool FCheckBoxNode::readCompiled(FStreamer& reader)
{
    // The style precedes the bitmap name in the record, and writeCompiled must keep to that order.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_) && readCompiledString(reader, bitmap_);
}

bool FCheckBoxNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_) && writeCompiledString(writer, bitmap_);
}

// ---- "updownbox" ----

void FUpDownBoxNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    // Assigned without testing for the attribute, so the style is always replaced by the parser's
    // result, unlike in the switch and checkbox.
    style_ = parseFlags(getAttribute(attributes, "style"), kUpDownBoxStyles);
}

void FUpDownBoxNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    setAttributeFlags(attributes, "style", style_, kUpDownBoxStyles);
}

bool FUpDownBoxNode::readCompiled(FStreamer& reader)
{
    // The style is a single integer after the view's record, so the numeric values of the style
    // flags are part of the stored format. Changing one alters the meaning of existing records.
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FUpDownBoxNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- "hoverpad" ----

void FHoverPadNode::readAttributes(const CmArray& attributes)
{
    FViewNode::readAttributes(attributes);
    style_ = parseFlags(getAttribute(attributes, "style"), kHoverPadStyles);
    // Missing delays become -1, which keeps them distinct from an explicit 0. The setting below
    // falls back to 1 instead.
    showDelay_ = getAttributeInt(attributes, "show-delay", -1);
    hideDelay_ = getAttributeInt(attributes, "hide-delay", -1);
    setting_ = getAttributeInt(attributes, "setting", 1);
}

void FHoverPadNode::writeAttributes(CmArray& attributes) const
{
    FViewNode::writeAttributes(attributes);
    // The styles here are all flags with no leading choice, so the names are appended without
    // setting "style" first.
    appendStyleNames(attributes, style_, kHoverPadStyles);
    setAttributeInt(attributes, "show-delay", showDelay_);
    setAttributeInt(attributes, "hide-delay", hideDelay_);
    setAttributeInt(attributes, "setting", setting_);
}

bool FHoverPadNode::readCompiled(FStreamer& reader)
{
    return FViewNode::readCompiled(reader) && reader.readInt32(style_);
}

bool FHoverPadNode::writeCompiled(FStreamer& writer) const
{
    return FViewNode::writeCompiled(writer) && writer.writeInt32(style_);
}

// ---- creation functions ----

FTagNode* createButtonNode()
{
    // Like the other creation functions below, this returns null when memory runs out, so the
    // result must be tested before use.
    return new (std::nothrow) FButtonNode;
}

FTagNode* createHelpButtonNode()
{
    return new (std::nothrow) FHelpButtonNode;
}

FTagNode* createSwitchNode()
{
    return new (std::nothrow) FSwitchNode;
}

FTagNode* createPopupOverlayGadgetNode()
{
    return new (std::nothrow) FPopupOverlayGadgetNode;
}

FTagNode* createBitmapTextSwitchNode()
{
    return new (std::nothrow) FBitmapTextSwitchNode;
}

FTagNode* createCheckBoxNode()
{
    return new (std::nothrow) FCheckBoxNode;
}

FTagNode* createUpDownBoxNode()
{
    return new (std::nothrow) FUpDownBoxNode;
}

FTagNode* createHoverPadNode()
{
    // The new node has read nothing yet; readAttributes or readCompiled fills it afterwards.
    return new (std::nothrow) FHoverPadNode;
}

} // namespace vorn
