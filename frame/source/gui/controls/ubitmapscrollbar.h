// UBitmapScrollBar, the skinned scroll bar: a scroll value shown and moved by end buttons, a track
// and a thumb drawn from a bitmap collection of the skin.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UBitmapCollection;
class UDrawPort;

// The collection's bitmaps, vertical bar / horizontal bar: 0 / 6 the first end button and 1 / 7
// the second (each two frames, normal then pressed, stacked / side by side), 2 / 8 the track,
// 3 / 9 the thumb's middle, 4 / 10 and 5 / 11 the thumb's caps, 12 / 14 and 13 / 15 the track's
// caps (style kTrackCaps). GUI thread only.
class UBitmapScrollBar : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UBitmapScrollBar, UControl)

    enum Style : uint32_t
    {
        kVertical = 0x1,
        kTrackCaps = 0x2,
        // The track is drawn whole under the thumb.
        kWholeTrack = 0x4,
        kNoEndButtons = 0x8,
    };

    // The part a press is holding.
    enum Part : int32_t
    {
        kNoPart = 0,
        kFirstButton = 1,
        kSecondButton = 2,
        kTrackBefore = 3,
        kTrackAfter = 4,
        kThumb = 5,
    };

    UBitmapScrollBar();
    // Without a value the bar makes a UScrollValue of its own. The bar narrows to the end
    // button's thickness. stretch draws the track and the thumb's middle scaled instead of
    // tiled; the thumb is at least its caps and minThumbMiddle long; every bitmap is drawn in
    // the transfer mode.
    UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, uint32_t style, UValue* value, bool stretch,
                     int32_t minThumbMiddle, int32_t transferMode);
    UBitmapScrollBar(const UBitmapScrollBar& other);
    UBitmapScrollBar& operator=(const UBitmapScrollBar&) = delete;
    CmObject* clone() const override { return new UBitmapScrollBar(*this); }

    // The scroll value's line and page steps are taken over.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" moves the value (answered 1); other messages go to the control.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    // Tracks the press until the buttons are released: an end button steps by a line, the track
    // by a page (at once, after 500 ms, then every 20 ms), the thumb is dragged; the bar's window
    // hears "VerticalScroll" or "HorizontalScroll" first and "ScrollDone" at the end. The
    // bar's window is the active one while the press is held; the window active before is
    // made active again afterwards.
    bool mouseDown(const UPoint& point) override;
    // A new size redraws the whole bar.
    bool sizeChanged(const URect& previousSize) override;
    // The size rectangle is as wide as the track bitmap (vertical) or as high (horizontal),
    // 0 without it; the other way it follows the frame.
    void updateSizeFromFrame() override;

    // The value's maximum minus its minimum, kept to the int32 range.
    int32_t getRange() const;
    // The thumb's rectangle in the bar; the bar's bounds when it has no thumb (isThumbShown
    // false afterwards).
    URect computeThumb();
    bool isThumbShown() const { return !noThumb_; }
    bool isVertical() const { return vertical_; }
    int32_t getLineStep() const { return lineStep_; }
    int32_t getPageStep() const { return pageStep_; }
    int32_t getTrackLength() const { return trackLength_; }
    int32_t getEndSize() const { return endSize_; }
    int32_t getPressedPart() const { return pressedPart_; }

protected:
    ~UBitmapScrollBar() override;

private:
    UBitmap* bitmap(int32_t verticalIndex) const;
    int32_t along(const UPoint& point) const { return vertical_ ? point.y : point.x; }
    int32_t start(const URect& rect) const { return vertical_ ? rect.top : rect.left; }
    int32_t length() const { return vertical_ ? getHeight() : getWidth(); }
    URect firstButtonRect() const;
    URect secondButtonRect() const;
    void drawEndButton(UDrawPort& port, const URect& rect, bool first);
    void drawTrack(UDrawPort& port, int32_t part, const URect& thumb);
    void drawThumb(UDrawPort& port, URect thumb);
    void fill(UDrawPort& port, UBitmap* bitmap, const URect& rect);
    int32_t partAt(const UPoint& point, const URect& thumb) const;

    bool tiled_ = true;
    bool noThumb_ = false;
    bool sharedEnds_ = false;
    bool vertical_ = false;
    int32_t trackLength_ = 1;
    int32_t minThumbMiddle_ = 0;
    int32_t transferMode_ = 4;
    int32_t pressedPart_ = kNoPart;
    UBitmapCollection* bitmaps_ = nullptr;
    int64_t range_ = 1; // of the value when the thumb was last placed
    int32_t lineStep_ = 1;
    int32_t pageStep_ = 5;
    int32_t thumbLength_ = 0;
    int16_t endSize_ = 0;
    int16_t thickness_ = 0;
};

} // namespace vorn
