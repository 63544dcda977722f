// UColorSet, a named list of named colours with default colours to return to, which the skin
// may override and whose changes are announced, or collected while suspended.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UColor;
class UPoint;
class URect;
class UView;

// Colours are packed 0xRRGGBB. GUI thread only.
class UColorSet : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColorSet, CmObject)

    enum Flag : uint16_t
    {
        kFixedSize = 1 << 0,
        kColorChanged = 1 << 1,
        kEntriesChanged = 1 << 2,
        kRenamed = 1 << 3,
        kUpdatesSuspended = 1 << 4,
    };
    static constexpr uint32_t kWhite = 0xFFFFFF;

    explicit UColorSet(const ConstString& setName = ConstString()) : setName_(setName) {}
    UColorSet(const UColorSet& other) = default;
    UColorSet& operator=(const UColorSet&) = delete;

    CmObject* clone() const override { return new UColorSet(*this); }

    int32_t count() const { return int32_t(colors_.size()); }
    // White out of range.
    uint32_t getColor(int32_t index) const;
    // The colour of the last entry of the name; white when none.
    uint32_t getColorByName(const ConstString& name) const;
    // "Index out of range!" out of range.
    String getName(int32_t index) const;
    // The last entry of the name; -1 when none.
    bool findName(const ConstString& name, int32_t& index) const;
    int32_t indexOfColor(uint32_t color) const;
    const FString& getSetName() const { return setName_; }
    void setSetName(const ConstString& name);

    // Appends for an index out of range, else inserts; the current skin's colour named
    // "ColorSet.<set>.<index>.<name>" (untranslated names) replaces the colour when it has one.
    void addColor(const ConstString& name, uint32_t color, int32_t index = -1);
    void setColorAt(int32_t index, uint32_t color);
    void setColorByName(const ConstString& name, uint32_t color);
    void setNameAt(int32_t index, const ConstString& name);
    void removeAt(int32_t index);
    // Announces once at the end.
    void removeAll();
    void saveAsDefaults();
    // Back to the defaults, announced once.
    void restoreDefaults();
    // Off announces what was collected while on.
    void suspendUpdates(bool on);

    // Every colour's saturation or lightness (0 to 255) moved by the amount, limited.
    void increaseSaturation(int32_t amount) { adjust(amount, true); }
    void decreaseSaturation(int32_t amount) { adjust(-amount, true); }
    void increaseLightness(int32_t amount) { adjust(amount, false); }
    void decreaseLightness(int32_t amount) { adjust(-amount, false); }

    uint16_t getFlags() const { return flags_; }
    bool isFixedSize() const { return (flags_ & kFixedSize) != 0; }
    void setFixedSize(bool fixed);

    // "SetName", the lists "Set" and "DefSet" ({"Name", "Color"}), and "FixedSize" when set.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The box of the widest of "Default Color" and the names in the current scheme's font 6,
    // grown by 2 at the top and at the bottom.
    void measureNames(URect& out) const;
    // Runs the swatch strip (with the names) over the owner's window (owner may be null), its
    // first swatch at the screen point and its swatches cellHeight high within 20 to 60. index:
    // the hover cell on entry, the chosen cell - 1 on exit (-1 the default swatch). True when a
    // swatch was chosen; the index is kept otherwise.
    bool popupStrip(int32_t& index, const UPoint& where, const UColor& defaultColour, UView* owner, int32_t cellWidth,
                    int32_t cellHeight);
    // The chosen cell - 1 of a strip run at the point with swatches of the height as given, or
    // index when nothing was chosen.
    static int32_t runStripPopup(UColorSet* set, const UColor& defaultColour, const UPoint& where, UView* owner,
                                 int32_t index, int32_t cellWidth, int32_t cellHeight);

    // Set name, colours, defaults and the fixed-size flag.
    bool writeBinary(CmStreamContext& archive) const override;
    // False, the set unchanged, for a damaged record.
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~UColorSet() override = default;

private:
    // The strip at the point with swatches of the size as given.
    bool runStrip(int32_t& index, const UPoint& where, const UColor& defaultColour, UView* owner, int32_t cellWidth,
                  int32_t cellHeight);
    struct Entry
    {
        FString name;
        uint32_t color;
    };
    void announce();
    void adjust(int32_t amount, bool saturation);

    std::vector<uint32_t> colors_;
    std::vector<uint32_t> defaultColors_;
    std::vector<FString> names_;
    std::vector<FString> defaultNames_;
    FString setName_;
    uint16_t flags_ = 0;
};

} // namespace vorn
