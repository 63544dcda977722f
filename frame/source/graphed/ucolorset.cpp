// UColorSet: the colours and defaults of a set, their skin overrides, their stored forms and the
// collected announcement of changes.
#include "graphed/ucolorset.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/udelegatingscheme.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createColorSet() { return static_cast<FObject*>(new UColorSet()); }

// The largest count readBinary accepts for either of its two lists.
constexpr int32_t kMaxColors = 100000;

// The untranslated key of a text when the translator knows it as a translation.
String untranslated(const ConstString& text)
{
    String wide(text);
    if (const char16_t* key = UTranslator::instance().findKey(wide.text16()))
        return String(key);
    return wide;
}

// The lengths are compared first, so a name that merely begins like another is not taken for it.
bool sameName(const ConstString& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }

} // namespace

// Lets a set be made from its class name, through the function above.
MetaClass UColorSet::metaClass("UColorSet", &createColorSet, nullptr, &CmObject::metaClass);

// White answers for an index out of range, so a caller that must tell a missing entry from a white
// one has to check the index first.
uint32_t UColorSet::getColor(int32_t index) const
{
    return index >= 0 && index < count() ? colors_[size_t(index)] : kWhite;
}

uint32_t UColorSet::getColorByName(const ConstString& name) const
{
    int32_t index = -1;
    return findName(name, index) ? colors_[size_t(index)] : kWhite;
}

String UColorSet::getName(int32_t index) const
{
    return index >= 0 && index < count() ? String(names_[size_t(index)]) : String("Index out of range!");
}

// Searches from the end, so of several entries with the same name the last one wins: with "a",
// "b", "a" the index is 2. When nothing matches, index is -1.
bool UColorSet::findName(const ConstString& name, int32_t& index) const
{
    index = -1;
    for (int32_t i = count() - 1; i >= 0; --i)
        if (sameName(names_[size_t(i)], name)) {
            index = i;
            return true;
        }
    return false;
}

// Finds the first match, unlike findName. The colour is compared as given, so it must have an
// empty top byte like the masked values that are stored.
int32_t UColorSet::indexOfColor(uint32_t color) const
{
    auto it = std::find(colors_.begin(), colors_.end(), color);
    return it == colors_.end() ? -1 : int32_t(it - colors_.begin());
}

// Sends one message for everything changed since the last one. While updates are suspended the
// change flags stay set, and suspendUpdates(false) comes back here to report them together.
void UColorSet::announce()
{
    if (flags_ & kUpdatesSuspended)
        return;
    if (flags_ & (kColorChanged | kEntriesChanged | kRenamed)) {
        // Cleared before the message goes out, so a listener that calls back into the set does not
        // announce the same change again.
        flags_ &= uint16_t(~(kColorChanged | kEntriesChanged | kRenamed));
        changed(kMsgChanged);
    }
}

void UColorSet::setSetName(const ConstString& name)
{
    setName_ = name;
    flags_ |= kRenamed;
    announce();
}

void UColorSet::setFixedSize(bool fixed)
{
    flags_ = fixed ? uint16_t(flags_ | kFixedSize) : uint16_t(flags_ & ~kFixedSize);
}

// Inserts before index; a negative index or one past the end appends. The two vectors run in
// parallel, so each change of entries must touch both. A colour from the current skin takes
// precedence over the one passed in.
void UColorSet::addColor(const ConstString& name, uint32_t color, int32_t index)
{
    if (index < 0 || index >= count())
        index = count();
    colors_.insert(colors_.begin() + index, color & 0xFFFFFF);
    names_.insert(names_.begin() + index, FString(name));
    String key;
    // Entry "one" at index 0 of "My Colors" gives "ColorSet.My Colors.0.one". Untranslated texts
    // are used so that the skin's key fits in whatever language the names are shown. The set's
    // name must therefore be in place before entries are added.
    key.printf8("ColorSet.%s.%d.%s", untranslated(setName_).text8(), index, untranslated(name).text8());
    UColor skinColor;
    if (UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme()))
        if (scheme->getColor(key.text8(), skinColor)) {
            colors_[size_t(index)] = skinColor.getRGB();
            flags_ |= kColorChanged;
        }
    flags_ |= kEntriesChanged;
    announce();
}

// An index out of range is ignored. The top byte is dropped, and the change is announced even when
// the colour is the same as before.
void UColorSet::setColorAt(int32_t index, uint32_t color)
{
    if (index < 0 || index >= count())
        return;
    colors_[size_t(index)] = color & 0xFFFFFF;
    flags_ |= kColorChanged;
    announce();
}

void UColorSet::setColorByName(const ConstString& name, uint32_t color)
{
    int32_t index = -1;
    if (findName(name, index))
        setColorAt(index, color);
}

void UColorSet::setNameAt(int32_t index, const ConstString& name)
{
    if (index < 0 || index >= count())
        return;
    names_[size_t(index)] = name;
    // A new entry name is reported as a colour change; kRenamed belongs to the name of the set
    // itself.
    flags_ |= kColorChanged;
    announce();
}

void UColorSet::removeAt(int32_t index)
{
    if (index < 0 || index >= count())
        return;
    colors_.erase(colors_.begin() + index);
    names_.erase(names_.begin() + index);
    flags_ |= kEntriesChanged;
    announce();
}

void UColorSet::removeAll()
{
    // The earlier state is remembered so that a caller who has already suspended updates stays
    // suspended, and the removals end in one announcement at most.
    const bool wasSuspended = (flags_ & kUpdatesSuspended) != 0;
    flags_ |= kUpdatesSuspended;
    while (count() > 0)
        removeAt(count() - 1);
    if (!wasSuspended)
        suspendUpdates(false);
}

void UColorSet::saveAsDefaults()
{
    defaultColors_ = colors_;
    defaultNames_ = names_;
}

void UColorSet::suspendUpdates(bool on)
{
    if (on) {
        flags_ |= kUpdatesSuspended;
        return;
    }
    flags_ &= uint16_t(~kUpdatesSuspended);
    announce();
}

void UColorSet::restoreDefaults()
{
    const bool wasSuspended = (flags_ & kUpdatesSuspended) != 0;
    flags_ |= kUpdatesSuspended;
    // With equal sizes the lists are copied over directly, without a look into the skin. Otherwise
    // the entries are rebuilt through addColor, where the skin may replace a default colour.
    if (defaultColors_.size() == colors_.size()) {
        colors_ = defaultColors_;
        names_ = defaultNames_;
        flags_ |= kColorChanged;
        // The number of entries is the same as before, so this is reported as a change of colours
        // alone.
        flags_ &= uint16_t(~kEntriesChanged);
    } else {
        removeAll();
        const std::vector<uint32_t> colors = defaultColors_;
        const std::vector<FString> names = defaultNames_;
        for (size_t i = 0; i < colors.size(); ++i)
            addColor(names[i], colors[i]);
        flags_ |= kEntriesChanged;
    }
    if (!wasSuspended)
        suspendUpdates(false);
}

// Shifts the luminance, or the saturation, of each colour by amount. Every entry goes through
// setColorAt and is announced by itself, so a caller who wants one message suspends updates around
// the call.
void UColorSet::adjust(int32_t amount, bool saturation)
{
    for (int32_t i = 0; i < count(); ++i) {
        UColor color(colors_[size_t(i)]);
        int32_t hue = 0;
        int32_t sat = 0;
        int32_t light = 0;
        color.getHSL(hue, sat, light);
        int32_t& value = saturation ? sat : light;
        // Held to 0 to 255: a luminance of 250 raised by 10 ends at 255, and one of 5 lowered by
        // 10 ends at 0.
        value = std::clamp(value + amount, 0, 255);
        color.setHSL(hue, sat, light);
        setColorAt(i, color.getRGB());
    }
}

bool UColorSet::store(FAttributes& attributes) const
{
    attributes.setString(ConstString("SetName"), setName_, true);
    // Each entry becomes a sub-attribute under the same repeated name. Their order is the order of
    // the colours, and restore reads them back one after the other.
    auto list = [&attributes](const char* name, const std::vector<FString>& names, const std::vector<uint32_t>& colors) {
        for (size_t i = 0; i < colors.size(); ++i) {
            auto* entry = new FAttributes();
            entry->setString(ConstString("Name"), names[i], true);
            entry->setInt(ConstString("Color"), int64_t(colors[i]));
            attributes.addSubAttributes(ConstString(name), entry);
        }
    };
    list("Set", names_, colors_);
    list("DefSet", defaultNames_, defaultColors_);
    // Written only for a fixed set; restore takes a missing attribute as not fixed.
    if (isFixedSize())
        attributes.setInt(ConstString("FixedSize"), 1);
    return true;
}

bool UColorSet::restore(const FAttributes& source)
{
    // Reading moves the positions inside the attributes, hence the cast. Resetting them makes the
    // lists start at their first entry even if someone has read from them before.
    auto& attributes = const_cast<FAttributes&>(source);
    attributes.resetReadPositions();
    String name;
    attributes.getString(ConstString("SetName"), name);
    // Set before the entries, because addColor builds its skin keys from it.
    setName_ = name;
    const bool wasSuspended = (flags_ & kUpdatesSuspended) != 0;
    flags_ |= kUpdatesSuspended;
    removeAll();
    while (FAttributes* entry = attributes.getNextSubAttributes(ConstString("Set"))) {
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        String colorName;
        int64_t color = 0;
        // An entry lacking its name or its colour is skipped, and the others are still read.
        if (entry->getString(ConstString("Name"), colorName) && entry->getInt64(ConstString("Color"), color))
            addColor(colorName, uint32_t(color));
    }
    defaultColors_.clear();
    defaultNames_.clear();
    while (FAttributes* entry = attributes.getNextSubAttributes(ConstString("DefSet"))) {
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        String colorName;
        int64_t color = 0;
        if (entry->getString(ConstString("Name"), colorName) && entry->getInt64(ConstString("Color"), color)) {
            defaultNames_.emplace_back(colorName);
            // Defaults bypass addColor, so they are masked here and keep the stored colour
            // whatever the skin says.
            defaultColors_.push_back(uint32_t(color) & 0xFFFFFF);
        }
    }
    int64_t fixed = 0;
    setFixedSize(attributes.getInt64(ConstString("FixedSize"), fixed) && fixed >= 1);
    if (!wasSuspended)
        suspendUpdates(false);
    return true;
}

// Writes the set's name, the current list, the default list and one byte for the fixed size. Each
// list is a count followed by name and colour pairs. readBinary depends on this exact order.
bool UColorSet::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    auto list = [&streamer](const std::vector<FString>& names, const std::vector<uint32_t>& colors) {
        if (!streamer.writeInt32(int32_t(colors.size())))
            return false;
        for (size_t i = 0; i < colors.size(); ++i)
            if (!writeArchivedString(streamer, names[i]) || !streamer.writeInt32(int32_t(colors[i])))
                return false;
        return true;
    };
    // The chain stops at the first failed write, and the archive's own result is checked last.
    return writeArchivedString(streamer, setName_) && list(names_, colors_) && list(defaultNames_, defaultColors_) &&
           streamer.writeInt8u(isFixedSize() ? 1 : 0) && archive.getResult() == 0;
}

bool UColorSet::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Everything is read before anything changes, so that a damaged record leaves the set as it
    // was; counts are checked before anything is reserved.
    auto list = [&streamer](std::vector<Entry>& out) {
        int32_t n = 0;
        if (!streamer.readInt32(n) || n < 0 || n > kMaxColors)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            String name;
            int32_t color = 0;
            if (!readArchivedString(streamer, name) || !streamer.readInt32(color))
                return false;
            out.push_back({FString(name), uint32_t(color) & 0xFFFFFF});
        }
        return true;
    };
    String setName;
    std::vector<Entry> colors;
    std::vector<Entry> defaults;
    uint8_t fixed = 0;
    if (!readArchivedString(streamer, setName) || !list(colors) || !list(defaults) || !streamer.readInt8u(fixed))
        return false;
    // As in restore, the name comes first for the skin keys, and updates are suspended so that
    // loading ends in one announcement.
    setName_ = setName;
    const bool wasSuspended = (flags_ & kUpdatesSuspended) != 0;
    flags_ |= kUpdatesSuspended;
    removeAll();
    // Current colours pass through addColor, so the skin in use may override what was stored. The
    // defaults below are taken exactly as read.
    for (const Entry& entry : colors)
        addColor(entry.name, entry.color);
    defaultColors_.clear();
    defaultNames_.clear();
    for (const Entry& entry : defaults) {
        defaultNames_.push_back(entry.name);
        defaultColors_.push_back(entry.color);
    }
    setFixedSize(fixed != 0);
    if (!wasSuspended)
        suspendUpdates(false);
    return true;
}

} // namespace vorn
