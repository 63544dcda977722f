// IPlatformCursor, the cursor interface of the drawing layer, and PlatformCursor, the mouse
// cursor made from a standard kind, a picture or two monochrome planes.
#pragma once

#include "base/fobject.h"
#include "gui/os/oswindow.h"

#include <cstdint>
#include <memory>

namespace vorn {

class UBitmap;

// A cursor that can be made the current one. GUI thread.
class IPlatformCursor : public FUnknown
{
public:
    // {E6F7A48D-D8B6-4DB5-B421-442ACCE06277}
    static const FUID& iid();

    // Makes the cursor the one every window of the process shows; the standard arrow when the
    // cursor has no native cursor.
    virtual void set() = 0;
};

// Holds a native cursor of the display and whether the program made it (then it goes with the
// last object that holds it) or borrowed a standard one. Copies share the native cursor, which
// is destroyed once, when the last holder goes. GUI thread.
class PlatformCursor : public CmObject, public IPlatformCursor
{
public:
    VORN_DECLARE_TYPE(PlatformCursor, CmObject)

    // The standard kinds: what each one looks like (1 cross, 2 no, 3 help, 4 text beam, 5 to 8
    // the west-east, north-south, north-west to south-east and north-east to south-west sizing
    // arrows, 9 four-way sizing, 10 wait, 12 and 13 the hand, every other kind the arrow).
    static OsCursorShape standardShape(int32_t kind);

    // A standard cursor, not owned; null when the display gives none. One reference for the
    // caller.
    static PlatformCursor* createStockCursor(int32_t kind);
    // A cursor of the bitmap's colours (a bitmap without any alpha counts as opaque) with the hot
    // spot, owned; null without a bitmap, for an unusable size or hot spot, or when the display
    // refuses it.
    static PlatformCursor* createBitmapCursor(UBitmap* bitmap, Point hotSpot);
    // A monochrome cursor of the size from planes of OsCursorShape::planeStride(width) bytes per
    // row, top row first, owned; null for missing planes, an unusable size or hot spot, or when
    // the display refuses it. The planes are copied.
    static PlatformCursor* createMonochromeCursor(Point size, const uint8_t* andPlane, const uint8_t* xorPlane,
                                                  Point hotSpot);

    PlatformCursor(std::shared_ptr<OsCursor> handle, bool owned) : handle_(std::move(handle)), owned_(owned) {}
    PlatformCursor(const PlatformCursor& other) : CmObject(other), handle_(other.handle_), owned_(other.owned_) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new PlatformCursor(*this); }

    void set() override;

    // The native cursor, or null; shared with the copies.
    const std::shared_ptr<OsCursor>& getHandle() const { return handle_; }
    bool isOwned() const { return owned_; }

protected:
    ~PlatformCursor() override = default;

private:
    std::shared_ptr<OsCursor> handle_;
    bool owned_;
};

} // namespace vorn
