// MsRegion and MsWindowShape: regions from rectangles and bitmaps, and shapes rebuilt for the
// window's size.
#include "gui/os/win/msregion.h"

#include "gui/app/uwindow.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/ossurface.h"

namespace vorn {

const FUID& IPlatformRegion::iid()
{
    static const FUID id = FUID::fromInts(0x526C5A2B, 0x7B754B24, 0x9095C654, 0x7CA89757);
    return id;
}

namespace {

// The shared queryInterface of MsRegion and MsWindowShape, which both pass themselves as the
// object.
template <class T>
tresult answerRegion(T* object, const uint8_t* iid, void** obj)
{
    if (answerInterface<IPlatformRegion>(object, iid, obj))
        return kResultOk;
    if (FUnknown::iid().equals(iid)) {
        object->addRef();
        *obj = static_cast<IPlatformRegion*>(object);
        return kResultOk;
    }
    // The qualified call goes straight to the base version; an unqualified one would enter the
    // override that called this function and never end.
    return object->FObject::queryInterface(iid, obj);
}

// A part of a window shape: its region, and where the part lies in the container.
class ShapePart : public UView
{
public:
    ShapePart(MsRegion* region, const URect& frame) : UView(frame, ConstString()), region_(region) {}

    MsRegion* getRegion() const { return region_; }

private:
    ~ShapePart() override = default;

    // Holds a reference, so the region lives as long as the part, whatever the caller of addPart
    // does with its own.
    IPtr<MsRegion> region_;
};

} // namespace

// ---- MsRegion ----

MsRegion::MsRegion(const URect& rect) : region_(rect), hasHandle_(true)
{
}

// Builds the region from the pixels that differ from the key colour. Without a bitmap or surface
// it returns early, leaving hasHandle_ unset.
MsRegion::MsRegion(UBitmap* bitmap, const UColor& key)
{
    OsSurface* surface = bitmap ? bitmap->getHandle() : nullptr;
    if (!surface)
        return;
    const OsPixels& pixels = surface->pixels();
    // The colour's components have 16 bits and their high byte is used, so 0x8000 becomes 0x80.
    // The top byte of the pixel is masked off here and in the test below, so it never affects the
    // match.
    OsPixel keyPixel = osPixelOf(osRgb(uint8_t(key.red >> 8), uint8_t(key.green >> 8), uint8_t(key.blue >> 8))) & 0x00FFFFFFu;
    region_ = OsRegion::fromPredicate(pixels.width, pixels.height, [&](int32_t x, int32_t y) {
        return (pixels.at(x, y) & 0x00FFFFFFu) != keyPixel;
    });
    hasHandle_ = true;
}

tresult MsRegion::queryInterface(const uint8_t* iid, void** obj)
{
    return answerRegion(this, iid, obj);
}

void MsRegion::applyToWindow(UWindow* window)
{
    OsWindow* native = window ? window->getNativeWindow() : nullptr;
    if (!native)
        return;
    // Without a region the window gets a null shape, which is not the same as an empty region.
    native->setShape(hasHandle_ ? &region_ : nullptr);
    native->invalidateAll();
}

void MsRegion::combine(const MsRegion& other, int32_t mode)
{
    // The mode is the index, so the order here must follow the mode constants from kUnion to
    // kDifference. Other modes are turned away below and change nothing.
    static const OsRegionOp ops[] = {OsRegionOp::unite, OsRegionOp::intersect, OsRegionOp::exclusiveOr,
                                     OsRegionOp::subtract};
    if (mode < kUnion || mode > kDifference)
        return;
    region_.combine(other.region_, ops[mode]);
    hasHandle_ = true;
}

// ---- MsWindowShape ----

MsWindowShape::MsWindowShape() : container_(new UView(URect(0, 0, 100, 100), ConstString()))
{
}

MsWindowShape::~MsWindowShape()
{
    // The container was made with new and is held by a plain pointer, so this gives back the
    // shape's own reference.
    container_->release();
}

tresult MsWindowShape::queryInterface(const uint8_t* iid, void** obj)
{
    return answerRegion(this, iid, obj);
}

// Places the part against the container's current size, which is 100 x 100 until applyToWindow
// sets the window's. A region 20 wide that is attached to the right starts at 80; in a window 300
// wide the layout then moves it to 280.
void MsWindowShape::addPart(MsRegion* region, uint32_t flags, const UPoint* offset)
{
    if (!region)
        return;
    URect frame = region->getBounds();
    if (flags & UView::kAttachRight)
        frame.moveTo(Point(container_->getWidth() - frame.getWidth(), frame.top));
    if (flags & UView::kAttachBottom)
        frame.moveTo(Point(frame.left, container_->getHeight() - frame.getHeight()));
    // The offset comes after the edge placement and is added to it, so it also shifts parts
    // attached to the right or bottom.
    if (offset)
        frame.moveTo(Point(frame.left + offset->x, frame.top + offset->y));
    auto* part = new ShapePart(region, frame);
    part->setAttachment(uint16_t(flags & UView::kAttachAll));
    container_->addView(part);
}

void MsWindowShape::applyToWindow(UWindow* window)
{
    OsWindow* native = window ? window->getNativeWindow() : nullptr;
    if (!native)
        return;
    // The container's layout moves the parts attached to the right and bottom edges.
    container_->setFrame(URect(0, 0, window->getWidth(), window->getHeight()), false);
    // Starts from the full window rectangle, and each part only takes something away. Places that
    // no part covers therefore stay in the shape.
    OsRegion shape(Rect(0, 0, window->getWidth(), window->getHeight()));
    for (UView* view = container_->getFirstSubView(); view; view = container_->getNextSubView(view)) {
        // The cast relies on the container holding nothing but the ShapePart views that addPart
        // puts there.
        auto* part = static_cast<ShapePart*>(view);
        const URect& frame = part->getFrameRect();
        // The part's region lies at its bounding box; the part may have moved from there.
        OsRegion placed = part->getRegion()->getRegion();
        URect bounds = part->getRegion()->getBounds();
        placed.offset(frame.left - bounds.left, frame.top - bounds.top);
        OsRegion transparent(frame);
        // The placed region lies inside the frame, so the exclusive or leaves the rest of the
        // frame: for a round region, the four corners. These are cut from the shape, and a later
        // part that overlaps them does not bring them back.
        transparent.combine(placed, OsRegionOp::exclusiveOr);
        shape.combine(transparent, OsRegionOp::subtract);
    }
    native->setShape(&shape);
    native->invalidateAll();
}

} // namespace vorn
