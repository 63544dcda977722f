// Colour transforms of the skin's colour groups: UColorTransform (the user's hue, saturation and
// lightness shifts of one group, their ranges and the skin's defaults, kept in the settings),
// UColorGroupHandler (the process-wide list of transforms) and the recolouring of a loaded skin.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class CmArray;
class FDefaults;
class UBitmap;
class UIDescription;

// The group-mask bits of bitmap and colour elements.
namespace ColorGroup {
constexpr uint32_t kHue = 0x1;
constexpr uint32_t kSat = 0x2;
constexpr uint32_t kLum = 0x4;
constexpr uint32_t kSat25 = 0x8;
constexpr uint32_t kLum25 = 0x10;
constexpr uint32_t kSat50 = 0x20;
constexpr uint32_t kLum50 = 0x40;
constexpr uint32_t kSat75 = 0x80;
constexpr uint32_t kLum75 = 0x100;
// The bits that select how much of each shift applies.
constexpr uint32_t kShiftMask = 0xFFF;
constexpr uint32_t kChassis = 0x10000;
constexpr uint32_t kDisplay = 0x20000;
} // namespace ColorGroup

// GUI thread only. The setters store their number unchanged (no clamping to the range).
class UColorTransform : public CmObject
{
public:
    VORN_DECLARE_TYPE(UColorTransform, CmObject)

    // Ranges 180, 100 and 100, defaults 0; the name is built from the group.
    UColorTransform(uint32_t group, int32_t hue, int32_t saturation, int32_t lightness);
    UColorTransform(const UColorTransform& other) = default;
    CmObject* clone() const override { return new UColorTransform(*this); }

    uint32_t getGroup() const { return group_; }
    const String& getName() const { return name_; }
    void setDeltaHue(int32_t value) { hue_ = value; }
    void setDeltaSat(int32_t value) { saturation_ = value; }
    void setDeltaLum(int32_t value) { lightness_ = value; }
    int32_t getDeltaHue() const { return hue_; }
    int32_t getDeltaSat() const { return saturation_; }
    int32_t getDeltaLum() const { return lightness_; }
    int32_t getRangeHue() const { return rangeHue_; }
    int32_t getRangeSat() const { return rangeSat_; }
    int32_t getRangeLum() const { return rangeLum_; }
    int32_t getDefaultHue() const { return defaultHue_; }
    int32_t getDefaultSat() const { return defaultSat_; }
    int32_t getDefaultLum() const { return defaultLum_; }
    // Any of the three current shifts is not zero.
    bool isActive() const { return hue_ != 0 || saturation_ != 0 || lightness_ != 0; }

    // "ColorTransform" and the names of the group bits, each capitalised: ColorTransformChassis,
    // ColorTransformChassisDisplay.
    static String buildName(uint32_t group);

    // The ranges and defaults from the skin's property collection of the transform's name
    // ("rangeHue", "rangeSat", "rangeLum", "deltaHue", "deltaSat", "deltaLum"); false, nothing
    // changed, without a wizard, a description or such a collection.
    bool readSkinSettings();
    // Stores each current shift under its key only when the key is not there yet.
    void registerSettings(FDefaults& section) const;
    // Stores the three current shifts, replacing what is there.
    void saveSettings(FDefaults& section) const;
    // All three keys present: they become the current shifts (true); else false, nothing changed.
    bool loadSettings(const FDefaults& section);
    // The stored shifts, else the defaults, which are then registered; false without a section.
    bool loadOrInit();

    // The transform for an element of the group mask: this one (a reference for the caller) when
    // the mask selects no shift, else a new transform with the selected parts of the shifts.
    UColorTransform* deriveFor(uint32_t elementMask);

    // Shifts the bitmap (through delegated bitmaps to the one that holds the pixels) in place
    // when that is a 32-bit UDIBitmap; null and other kinds do nothing.
    void applyToBitmap(UBitmap* bitmap) const;
    // Draws the source's pixels into the target and shifts the target; both must be (after the
    // source's delegates) UDIBitmaps, else nothing happens.
    void applyToCopy(UBitmap* source, UBitmap* target) const;

protected:
    ~UColorTransform() override = default;

private:
    String key(const char* suffix) const;

    String name_;
    uint32_t group_;
    int32_t hue_;
    int32_t saturation_;
    int32_t lightness_;
    int32_t rangeHue_ = 180;
    int32_t rangeSat_ = 100;
    int32_t rangeLum_ = 100;
    int32_t defaultHue_ = 0;
    int32_t defaultSat_ = 0;
    int32_t defaultLum_ = 0;
};

// The section "ColorGroupHandler" of the main default pool, indexed by the application's major
// version, made when missing; null when the pool refuses. GUI thread only.
FDefaults* getColorGroupSettings();

// The process-wide list of colour transforms, in registration order; there is at most one
// handler, made by the start-up procedure "ColorGroupHandler" and released at exit. GUI thread
// only.
class UColorGroupHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(UColorGroupHandler, CmObject)

    // Becomes the process's handler.
    UColorGroupHandler();
    UColorGroupHandler(const UColorGroupHandler&) = delete;
    UColorGroupHandler& operator=(const UColorGroupHandler&) = delete;

    // The handler, null when none exists; no reference added.
    static UColorGroupHandler* getInstance();
    // The first transform whose group shares a bit with the mask; null without a handler or
    // without such a transform. No reference added.
    static UColorTransform* findTransform(uint32_t mask);
    // A transform for the group with zero shifts, the skin's settings and the stored shifts;
    // nothing without a handler.
    static void addGroup(uint32_t group);

    // Writes the number of transforms; 1 when the list is empty, 0 otherwise.
    int32_t countTransforms(int32_t& count) const;
    // Writes the transform (no reference added) and answers 0; 1 for an index without one.
    int32_t getTransform(int32_t index, UColorTransform*& transform) const;

protected:
    // Clears the process-wide pointer.
    ~UColorGroupHandler() override;

private:
    CmArray* transforms_;
};

// Recolours the description's bitmaps and colours by every active transform of the handler's
// list: each bitmap element of the resources and each colour element of the scheme section whose
// group shares a bit with the transform's, by the transform derived for its mask; the default
// scheme then re-reads the scheme section. Shifts the stored pixels and colours themselves, so a
// second run shifts again. False for a null description or an empty list.
bool applyColorTransforms(UIDescription* description, const UColorGroupHandler& handler);

} // namespace vorn
