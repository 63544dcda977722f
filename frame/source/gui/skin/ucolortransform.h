// Colour transforms of the skin's colour groups: UColorTransform (the user's hue, saturation and
// lightness shifts of one group, their ranges and the skin's defaults, kept in the settings),
// UColorGroupHandler (the process-wide list of transforms) and the recolouring of a loaded skin.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class CmArray;
class FDefaults;
class UBitmap;
class UIDescription;
class UScheme;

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

// What other components see of a colour transform: {AF98CAB6-6FAA-47CE-86F8-4A9D27988C42}.
class IColorTransform : public FUnknown
{
public:
    static const FUID& iid();

    virtual uint32_t getGroup() const = 0;
    // The setters store their number unchanged (no clamping to the range).
    virtual void setDeltaHue(int32_t value) = 0;
    virtual void setDeltaSat(int32_t value) = 0;
    virtual void setDeltaLum(int32_t value) = 0;
    virtual int32_t getDeltaHue() const = 0;
    virtual int32_t getDeltaSat() const = 0;
    virtual int32_t getDeltaLum() const = 0;
    virtual int32_t getRangeHue() const = 0;
    virtual int32_t getRangeSat() const = 0;
    virtual int32_t getRangeLum() const = 0;
    virtual int32_t getDefaultHue() const = 0;
    virtual int32_t getDefaultSat() const = 0;
    virtual int32_t getDefaultLum() const = 0;
    // Any of the three current shifts is not zero.
    virtual bool isActive() const = 0;
};

// What other components see of the list of transforms: {7D04B5FD-E2C9-43FB-9CE9-5C9038994D1C}.
class IColorTransformList : public FUnknown
{
public:
    static const FUID& iid();

    // Result code: what applying a list means depends on who offers the interface.
    virtual int32_t applyColorGroups(IColorTransformList* list) = 0;
    // Writes the number of transforms; 1 when the list is empty, 0 otherwise.
    virtual int32_t countTransforms(int32_t& count) = 0;
    // Writes the transform (no reference added) and answers 0; 1 for an index without one.
    virtual int32_t getTransform(int32_t index, IColorTransform*& transform) = 0;
};

// GUI thread only.
class UColorTransform : public CmObject, public IColorTransform
{
public:
    VORN_DECLARE_TYPE(UColorTransform, CmObject)

    // Ranges 180, 100 and 100, defaults 0; the name is built from the group.
    UColorTransform(uint32_t group, int32_t hue, int32_t saturation, int32_t lightness);
    UColorTransform(const UColorTransform& other) = default;
    CmObject* clone() const override { return new UColorTransform(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    const String& getName() const { return name_; }
    uint32_t getGroup() const override { return group_; }
    void setDeltaHue(int32_t value) override { hue_ = value; }
    void setDeltaSat(int32_t value) override { saturation_ = value; }
    void setDeltaLum(int32_t value) override { lightness_ = value; }
    int32_t getDeltaHue() const override { return hue_; }
    int32_t getDeltaSat() const override { return saturation_; }
    int32_t getDeltaLum() const override { return lightness_; }
    int32_t getRangeHue() const override { return rangeHue_; }
    int32_t getRangeSat() const override { return rangeSat_; }
    int32_t getRangeLum() const override { return rangeLum_; }
    int32_t getDefaultHue() const override { return defaultHue_; }
    int32_t getDefaultSat() const override { return defaultSat_; }
    int32_t getDefaultLum() const override { return defaultLum_; }
    bool isActive() const override { return hue_ != 0 || saturation_ != 0 || lightness_ != 0; }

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

    // The transform for an element of the group mask: the given one (a reference for the caller)
    // when the mask selects no shift, else a new transform with the selected parts of its shifts.
    static IColorTransform* deriveFor(IColorTransform& transform, uint32_t elementMask);

    // Shifts the bitmap (through delegated bitmaps to the one that holds the pixels) in place
    // when that is a 32-bit UDIBitmap; null and other kinds do nothing.
    static void applyToBitmap(const IColorTransform& transform, UBitmap* bitmap);
    // Draws the source's pixels into the target and shifts the target; both must be (after the
    // source's delegates) UDIBitmaps, else nothing happens.
    static void applyToCopy(const IColorTransform& transform, UBitmap* source, UBitmap* target);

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
class UColorGroupHandler : public CmObject, public IColorTransformList
{
public:
    VORN_DECLARE_TYPE(UColorGroupHandler, CmObject)

    // The identifier of the nameless class record that answers the handler's list interface
    // (with a reference for the caller), null when no handler exists.
    static const FUID& listClassId();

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

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // The handler applies nothing itself: answers 1.
    int32_t applyColorGroups(IColorTransformList* list) override { return 1; }
    int32_t countTransforms(int32_t& count) override;
    // An item that is not a UColorTransform answers 1.
    int32_t getTransform(int32_t index, IColorTransform*& transform) override;

protected:
    // Clears the process-wide pointer.
    ~UColorGroupHandler() override;

private:
    CmArray* transforms_;
};

// Recolours the description's bitmaps and colours by every active transform of the handler's
// list: each bitmap element of the resources and each colour element of the scheme section whose
// group shares a bit with the transform's, by the transform derived for its mask; the scheme the
// description's skin uses (the default one for the program's skin, a module wizard's own for a
// module's; null: none) then re-reads the scheme section. Shifts the stored pixels and colours
// themselves, so a second run shifts again. False for a null description or an empty list.
bool applyColorTransforms(UIDescription* description, IColorTransformList& list, UScheme* scheme);

} // namespace vorn
