// UInformer: a short message on a translucent background, shown over a view or in a pop-up
// window and closed by its timer, by the next informer or on request.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UBitmapFill;
class UPopupWindow;
class UTimer;

// At most one informer exists at a time; it is the current one until it closes. GUI thread only.
class UInformer : public UView
{
public:
    VORN_DECLARE_CMCLASS(UInformer, UView)

    // Placement flags.
    static constexpr int32_t kTop = 0x1;      // a 25-pixel strip along the anchor's top
    static constexpr int32_t kBottom = 0x2;   // a 25-pixel strip along its bottom
    static constexpr int32_t kCentered = 0x4; // 25 pixels high, the text's width + 25, centred
    static constexpr int32_t kPopup = 0x100;  // in a pop-up window of its own
    static constexpr int32_t kStripHeight = 25;

    // Closes the current informer and shows the text for the anchor (its window when it has
    // one); the timer closes it after the interval. Without a window the informer becomes
    // current but is neither shown nor timed.
    static void showInformer(const char16_t* text, UView* anchor, int32_t flags, int32_t intervalMs, const UColor& colour);
    // The same over the main window (the open window of type 0).
    static void showInformer(const char16_t* text, int32_t flags, int32_t intervalMs, const UColor& colour);
    static void closeInformer();
    // Null when there is none; no reference for the caller.
    static UInformer* getCurrent();

    const String& getText() const { return text_; }
    int32_t getPlacement() const { return placement_; }
    UBitmapFill* getBackground() const { return background_; }
    const UFont& getInformerFont() const { return font_; }
    UTimer* getTimer() const { return timer_; }
    UPopupWindow* getPopup() const { return popup_; }

    // The background over the frame, then the text in the font.
    bool drawContent(const URect& rect) override;
    // "Timer" closes the informer.
    int64_t notify(FMessage* message) override;

protected:
    // Frees the text, releases the background, stops the timer and forgets being current.
    ~UInformer() override;

private:
    UInformer(const char16_t* text, int32_t placement, const UColor& colour);
    void close();

    String text_;
    int32_t placement_;
    UBitmapFill* background_ = nullptr;
    UFont font_;
    UTimer* timer_ = nullptr;
    UPopupWindow* popup_ = nullptr;
};

} // namespace vorn
