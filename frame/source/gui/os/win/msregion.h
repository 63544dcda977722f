// MsRegion, a native region that can shape a window, and MsWindowShape, a window shape made of
// bitmap parts that follow the window's edges.
#pragma once

#include "gui/os/osregion.h"
#include "gui/os/win/iplatformwindow.h"

namespace vorn {

class UBitmap;

// Reference counted; GUI thread only.
class MsRegion : public FObject, public IPlatformRegion
{
public:
    // Combination modes of combine.
    enum Mode : int32_t
    {
        kUnion = 0,
        kIntersection = 1,
        kExclusiveOr = 2,
        kDifference = 3,
    };

    // The empty region, which has no handle: applied to a window it removes the shape.
    MsRegion() = default;
    explicit MsRegion(const URect& rect);
    // The pixels of the bitmap whose colour differs from the key; a bitmap without pixels gives
    // the empty region.
    MsRegion(UBitmap* bitmap, const UColor& key);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // Gives the window's native window a copy of the region as its shape.
    void applyToWindow(UWindow* window) override;
    void windowResized(UWindow*) override {}

    // Other modes do nothing; combining with a region without handle uses an empty area.
    void combine(const MsRegion& other, int32_t mode);
    void offset(int32_t dx, int32_t dy) { region_.offset(dx, dy); }
    bool contains(const UPoint& point) const { return hasHandle_ && region_.contains(point); }
    bool hasHandle() const { return hasHandle_; }
    const OsRegion& getRegion() const { return region_; }
    URect getBounds() const { return URect(region_.bounds()); }

private:
    ~MsRegion() override = default;

    OsRegion region_;
    bool hasHandle_ = false;
};

// A shape of bitmap parts: each part's transparent pixels are cut out of the window, and parts
// attached to the right or bottom edge move with it when the window is resized.
class MsWindowShape : public FObject, public IPlatformRegion
{
public:
    // Flags of addPart: the attach bits of UView (left 0x100, top 0x200, right 0x400, bottom
    // 0x800); right and bottom also place the part at that edge of the 100 x 100 container.
    MsWindowShape();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // Retains the region; offset, when given, moves the part further.
    void addPart(MsRegion* region, uint32_t flags, const UPoint* offset);
    // Both rebuild the window's shape for the window's current size.
    void applyToWindow(UWindow* window) override;
    void windowResized(UWindow* window) override { applyToWindow(window); }

    UView* getContainer() const { return container_; }

private:
    ~MsWindowShape() override;

    UView* container_;
};

} // namespace vorn
