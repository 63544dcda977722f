// The start window: a title band drawn by its own view, a volume slider and a text display
// bound to one value, so that moving the slider updates the text.
#include "startwindow.h"

#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uview.h"

#include <cstdio>
#include <iterator>

namespace vorn {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kBandHeight = 120;

// The title band and the panel under it.
class StartView : public UView
{
public:
    explicit StartView(const URect& frame) : UView(frame, ConstString("Start")) {}

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(uint32_t(0x202630))));
        port.fillRect(URect(0, 0, getWidth(), kBandHeight));
        port.setBrush(UBrush(UColor(uint32_t(0xE8EAEE))));
        port.fillRect(URect(0, kBandHeight, getWidth(), getHeight()));
        // A strip of track colours under the title.
        static const uint32_t kTrackColours[] = {0xE05A47, 0xF0A030, 0xE8D44D, 0x5BBF6A, 0x4AA3DF, 0x8E6BD9};
        const int32_t stripWidth = getWidth() / int32_t(std::size(kTrackColours));
        for (size_t i = 0; i < std::size(kTrackColours); ++i) {
            port.setBrush(UBrush(UColor(kTrackColours[i])));
            const int32_t left = int32_t(i) * stripWidth;
            const int32_t right = i + 1 == std::size(kTrackColours) ? getWidth() : left + stripWidth;
            port.fillRect(URect(left, kBandHeight - 8, right, kBandHeight));
        }
        drawText(port, u"Vorn", UPoint(24, 64), 40, UFont::kBold, 0xFFFFFF);
        drawText(port, u"A digital audio workstation", UPoint(26, 92), 15, 0, 0xB8C0CC);
        drawText(port, u"Volume", UPoint(24, kBandHeight + 50), 14, 0, 0x303030);
        return true;
    }

private:
    // Transparent text in the standard face, its baseline at the point.
    static void drawText(UDrawPort& port, const char16_t* text, const UPoint& point, int32_t size, int16_t flags,
                         uint32_t colour)
    {
        UFont font(0, size, flags, 0, 0.0f);
        font.setColor(UColor(colour));
        port.setFont(font);
        port.drawStringAt(text, point);
    }
};

} // namespace

int runStartWindow(const char* pngPath)
{
    UController controller;
    IPtr<UIntValue> volume = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    volume->setInt(75);

    auto* window = new UWindow(URect(120, 120, 120 + kWidth, 120 + kHeight),
                               UWindow::kFramed | UWindow::kCaption | UWindow::kSystemCaption, ConstString("Vorn"));
    auto* start = new StartView(URect(0, 0, kWidth, kHeight));
    window->addView(start);
    start->addView(new USlider(URect(100, kBandHeight + 30, 460, kBandHeight + 60), USlider::kHorizontal, volume));
    start->addView(new UTextDisplay(URect(480, kBandHeight + 32, 600, kBandHeight + 58), UTextDisplay::kBorder, volume,
                                    ConstString(""), 0));
    if (!window->open()) {
        std::fprintf(stderr, "The start window could not be opened.\n");
        window->release();
        return 1;
    }
    int result = 0;
    if (OsDisplay::instance().isHeadless()) {
        window->redraw();
        OsWindow* native = window->getNativeWindow();
        if (native && native->writePng(pngPath)) {
            std::printf("No display: the start window was drawn headless and written to %s\n", pngPath);
        } else {
            std::fprintf(stderr, "The start window could not be written to %s\n", pngPath);
            result = 1;
        }
        window->close();
    } else {
        std::printf("The start window is open; close it to quit.\n");
        std::fflush(stdout);
        controller.runUntilClosed(window);
        // Closed as on quitting; what that asks of the lost server fails at once.
        if (OsDisplay::instance().isConnectionLost()) {
            std::fprintf(stderr, "The connection to the X server was lost: Vorn ends.\n");
            window->close();
            result = 1;
        }
    }
    window->release();
    return result;
}

} // namespace vorn
