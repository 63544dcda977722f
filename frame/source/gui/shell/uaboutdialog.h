// UAboutDialog, the one window behind the splash shown while the program starts and the about
// box: a picture or the application's title, text labels and a status line.
#pragma once

#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UFont;
class UImage;
class ULabel;

// GUI thread only. As splash it stays open without a modal loop until the application cancels
// it; as about box it runs modally and closes on a click that does not drag it.
class UAboutDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UAboutDialog, UModalDialog)

    // Window styles: frameless (a picture window dragged by its content), framed splash,
    // framed about box.
    static constexpr uint32_t kFramelessStyle = 0x408200;
    static constexpr uint32_t kFramedSplashStyle = 0x4402C0;
    static constexpr uint32_t kFramedAboutStyle = 0x400280;
    // The style bits the layout clears without a picture: "noerase" and "frame".
    static constexpr uint32_t kNoEraseStyle = 0x200;
    // Without a picture: the dialog's size and the status label's text style.
    static constexpr int32_t kPlainWidth = 400;
    static constexpr int32_t kPlainHeight = 200;
    static constexpr uint32_t kStatusLabelStyle = 33;

    // The bitmap (may be null) is shown in an image of its size, and the dialog's background
    // colour becomes its dialog brush's; without one the dialog is 400 by 200 and shows the
    // application's full title with an empty status label along its bottom. Centred on the
    // main screen (or the first monitor's work area).
    UAboutDialog(bool splash, const ConstString& title, UBitmap* bitmap, bool framed);
    // The same with the picture of the program's raw-data resource of that number (named
    // "#<number>"); laid out without a picture when it is missing or holds none.
    UAboutDialog(bool splash, const ConstString& title, int32_t bitmapResource, bool framed);

    // The picture of the resource of that number with one reference for the caller; null when
    // there is none.
    static UBitmap* loadResourceBitmap(int32_t bitmapResource);

    // A label with the rectangle (dialog coordinates), text and style as its flag word, in the
    // font, sized to its text and added to the dialog; the dialog owns it.
    ULabel* addLabel(const URect& rect, const ConstString& text, const UFont& font, uint32_t style);
    // The label setStatusText writes to (a child of the dialog, not retained); null for none.
    void setStatusLabel(ULabel* label) { statusLabel_ = label; }
    ULabel* getStatusLabel() const { return statusLabel_; }
    bool isSplash() const { return splash_; }

    // The status label takes the text and the window is redrawn at once unless it was already
    // collecting updates. Nothing without a status label.
    void setStatusText(const ConstString& text);
    // The first image of the view tree shows the bitmap; when its size differs from the old
    // one's the dialog takes the new size and is centred again. False when there is no image
    // or no bitmap.
    bool setImage(UBitmap* bitmap);
    // Splash: shown and redrawn at once; returns while the window stays open: true when it
    // opened (the creator keeps its reference; cancel ends it). About box: runs modally and is
    // cancelled at the end, which releases the creator's reference, also when the run was
    // refused (false).
    bool openDialog();

    // After the inherited handling: a click nobody took on the about box moves the window
    // while the mouse drags it, else closes it. Clicks on the splash do nothing more. True.
    bool mouseDown(const UPoint& point) override;

protected:
    ~UAboutDialog() override = default;

private:
    void layOut(UImage* image);
    void centreOnScreen();
    void followMouse(const Point& start);

    ULabel* statusLabel_ = nullptr;
    bool splash_ = false;
};

} // namespace vorn
