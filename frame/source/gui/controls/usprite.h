// USprite, a movable image drawn straight onto a port over what it shows: it saves the pixels
// under itself, puts them back when hidden, and moves by exchanging only the uncovered strips.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <functional>

namespace vorn {

class UBitmap;
class UDrawPort;

// GUI thread only. Not a view: it never asks a view to redraw, so it can follow the mouse at the
// rate of mouse events. The saved pixels are valid only while it is visible; destroying it does
// not restore the screen.
class USprite : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(USprite, CmObject)

    enum Flags : uint32_t
    {
        kDoubleBuffered = 0x1,
    };
    // Draws the image; the port is clipped to the part that may be drawn.
    using DrawCallback = std::function<void(UDrawPort& port, USprite& sprite)>;

    // hotspot is a point in the rectangle's coordinates; the position starts at (0, 0) whatever
    // the rectangle is, hidden.
    USprite(const URect& rect, uint32_t flags, DrawCallback draw, const UPoint& hotspot, void* userData);
    // Geometry, callback and user data; buffers of its own (empty of pixels); hidden.
    USprite(const USprite& other);
    USprite& operator=(const USprite&) = delete;

    CmObject* clone() const override { return new USprite(*this); }
    void onChanged(CmObject*, int32_t) override {}

    // Moves to the point: buffered when double-buffered and visible (and the places overlap),
    // else hidden, moved and shown again; a hidden sprite only moves.
    virtual void moveTo(UDrawPort& port, const UPoint& point);
    // Saves the pixels under the part of the rectangle inside clip and the port's clip, then
    // draws there. Visible afterwards even when nothing was inside.
    virtual void show(UDrawPort& port, const URect& clip);
    // Puts the saved pixels back over the rectangle; nothing when hidden.
    virtual void hide(UDrawPort& port);

    // Makes new buffers of the rectangle's size; without pixels (the sprite then only toggles
    // visible) when none can be made.
    void allocateBuffers();
    // Moves the rectangle so that its top-left corner is point - hotspot; draws nothing.
    void setPosition(const UPoint& point);
    // Keeps the top-left corner and makes new buffers when the size changes; draws nothing.
    void setSize(const UPoint& size);

    const URect& getRect() const { return rect_; }
    const URect& getBounds() const { return bounds_; }
    void setBounds(const URect& bounds) { bounds_ = bounds; }
    const UPoint& getPosition() const { return position_; }
    const UPoint& getHotspot() const { return hotspot_; }
    bool isVisible() const { return visible_; }
    void setDrawCallback(DrawCallback draw) { draw_ = std::move(draw); }
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    // No reference added; null without pixels.
    UBitmap* getSaveUnder() const { return saveUnder_; }

protected:
    ~USprite() override;

private:
    // The buffered move; false when the two places do not overlap (nothing done then).
    bool moveBuffered(UDrawPort& port, const UPoint& point);
    // Copies the port's pixels under rect (port coordinates) into the bitmap at destination.
    static void saveFromPort(UDrawPort& port, const URect& rect, UBitmap* into, const URect& destination);
    // The callback with the port clipped to rect, the previous clip set back afterwards.
    void drawClipped(UDrawPort& port, const URect& rect);
    static UBitmap* makeBuffer(int32_t width, int32_t height);

    DrawCallback draw_;
    URect rect_;
    URect bounds_{-1000000, -1000000, 1000000, 1000000};
    UPoint hotspot_;
    UPoint position_;
    bool visible_ = false;
    UBitmap* saveUnder_ = nullptr;
    UBitmap* spare_ = nullptr;
    void* userData_ = nullptr;
    uint32_t flags_ = 0;
};

} // namespace vorn
