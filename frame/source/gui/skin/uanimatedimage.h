// UAnimatedImage, the image that plays its film strip while it is shown or while a value runs it.
#pragma once

#include "gui/skin/uimage.h"

#include <cstdint>

namespace vorn {

class UFilmStripAnimation;
class UValue;

// Style bit 0 starts the animation whenever the image is attached and shown (style 41); without
// it only a non-zero run value starts it. Removal and hiding always stop it. The animation's
// "AnimationDone" goes on to the message target. GUI thread only.
class UAnimatedImage : public UImage
{
public:
    VORN_DECLARE_TYPE(UAnimatedImage, UImage)

    // An animation over the bitmap when it is a UFilmStrip (keeping the low four bits of the mode
    // as its repeat setting), else none: the image then draws like a plain one. The run value
    // may be null.
    UAnimatedImage(const URect& frame, UBitmap* bitmap, int32_t style, UValue* runValue, int32_t animationMode);
    // The style and the run value (its own reference), and an animation of its own over the same
    // strip with the same repeat and mode.
    UAnimatedImage(const UAnimatedImage& other);
    CmObject* clone() const override { return new UAnimatedImage(*this); }

    UFilmStripAnimation* getAnimation() const { return animation_; }
    int32_t getStyle() const { return style_; }
    // Releases the old value and keeps the new one (retained; followed once attached).
    void setRunValue(UValue* value);
    UValue* getRunValue() const { return runValue_; }
    void setAutoStart(bool on);
    bool isAutoStart() const { return (style_ & 1) != 0; }
    void startAnimation();
    // Invalidates the view, then stops the animation.
    void stopAnimation();

    // Only the run value counts: non-zero starts, zero stops.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "AnimationDone" goes to the message target (when set) and is answered 1.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    bool show() override;
    bool hide() override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

protected:
    ~UAnimatedImage() override;

private:
    UFilmStripAnimation* animation_ = nullptr;
    int32_t style_ = 0;
    UValue* runValue_ = nullptr;
    bool following_ = false; // a dependent of the run value
};

} // namespace vorn
