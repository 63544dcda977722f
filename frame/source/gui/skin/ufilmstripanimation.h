// UFilmStripAnimation, the frame animation that steps through the frames of a film strip.
#pragma once

#include "gui/skin/uanimation.h"

namespace vorn {

class UFilmStrip;

// Plays forward, backward or to and fro (mode 0x30) at the strip's frame interval; the repeat
// bits say whether a cycle starts again. Draws the current frame in place of the strip. GUI
// thread only.
class UFilmStripAnimation : public UAnimation
{
public:
    VORN_DECLARE_CMCLASS(UFilmStripAnimation, UAnimation)

    static constexpr uint8_t kForwardDirection = 16;
    static constexpr uint8_t kBackwardDirection = 32;

    // Keeps a reference to the strip (may be null: nothing is drawn) and starts forward at its
    // default frame. The target is not referenced.
    UFilmStripAnimation(CmObject* target, UFilmStrip* strip);
    UFilmStripAnimation(const UFilmStripAnimation& other);

    CmObject* clone() const override { return new UFilmStripAnimation(*this); }

    // Backward alone starts at the last frame, every other mode forward at frame 0. True.
    bool prepare() override;
    // Shows the current frame and moves on; false at the end of a cycle without repeat or with a
    // stop requested, and at once for an interrupting stop.
    bool step() override;
    // The current frame at the rectangle's top-left corner (mode 4); false for a frame outside
    // the strip; nothing drawn but true while stopped.
    bool draw(UDrawPort& port, const URect& rect) override;

    int32_t getFrame() const { return frame_; }
    uint8_t getDirection() const { return direction_; }
    UFilmStrip* getFilmStrip() const { return strip_; }

protected:
    ~UFilmStripAnimation() override;

private:
    int32_t frameCount() const;

    UFilmStrip* strip_ = nullptr;
    int32_t frame_ = 0;
    uint8_t direction_ = kForwardDirection;
};

} // namespace vorn
