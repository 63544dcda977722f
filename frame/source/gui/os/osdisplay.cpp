// OsDisplay: the choice of the process-wide display and the frame sizes of window styles.
#include "gui/os/osdisplay.h"

#include "gui/os/headlessbackend.h"
#include "gui/os/x11backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {

// Holds the process-wide display in a function-local pointer, which instance fills on first use
// and install swaps, along with the display logic that needs no windowing system: serials, cursor
// checks, the monitors' bounding box and frame insets. No lock guards the pointer, so both
// functions must stay on one thread. A display installed before the first instance call keeps
// $DISPLAY from being read at all.
std::unique_ptr<OsDisplay>& current()
{
    static std::unique_ptr<OsDisplay> display;
    return display;
}

} // namespace

Rect osFrameInsets(uint32_t style)
{
    using namespace OsWindowStyle;
    if (style & kChild)
        return Rect();
    int32_t side = 0;
    // The first matching border style wins, and a caption adds to the top only: a thick frame with
    // a normal caption has sides of 4 + 2 = 6 and a top of 6 + 23 = 29.
    if (style & kThickFrame)
        side = OsMetric::kFrame + OsMetric::kEdge;
    else if (style & kDialogFrame)
        side = OsMetric::kDialogFrame;
    else if (style & kBorder)
        side = OsMetric::kBorder;
    int32_t top = side;
    if (style & kCaption)
        top += (style & kToolWindow) ? OsMetric::kSmallCaption : OsMetric::kCaption;
    return Rect(side, top, side, side);
}

OsDisplay& OsDisplay::instance()
{
    std::unique_ptr<OsDisplay>& display = current();
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        if (name && *name) {
            std::string failure;
            display = X11Display::open(name, &failure);
            if (!display)
                std::fprintf(stderr, "%s; the windows are drawn without a display.\n", failure.c_str());
        }
        if (!display)
            display = std::make_unique<HeadlessDisplay>();
    }
    return *display;
}

uint64_t OsDisplay::nextSerial()
{
    static std::atomic<uint64_t> serial{0};
    // Incrementing before the read gives the first display 1, so 0 is not a first serial.
    return ++serial;
}

std::unique_ptr<OsDisplay> OsDisplay::install(std::unique_ptr<OsDisplay> display)
{
    // Installing null leaves the pointer empty, and the next instance call chooses a display
    // afresh.
    std::unique_ptr<OsDisplay> previous = std::move(current());
    current() = std::move(display);
    return previous;
}

bool OsCursorShape::isValid() const
{
    if (type == Type::standard)
        return !name.empty();
    // Beyond this the windowing systems refuse cursors, and the pixel counts below stay small.
    constexpr int32_t kMaxSide = 256;
    // Rejecting sides below 1 first keeps the size_t conversions below from turning a negative
    // into a huge count.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || hotSpot.x < 0 || hotSpot.y < 0 ||
        hotSpot.x >= width || hotSpot.y >= height)
        return false;
    if (type == Type::picture)
        return pixels.size() == size_t(width) * size_t(height);
    const size_t planeBytes = size_t(planeStride(width)) * size_t(height);
    return andPlane.size() == planeBytes && xorPlane.size() == planeBytes;
}

void OsDisplay::setProcessCursor(std::shared_ptr<const OsCursor> cursor)
{
    processCursor_ = std::move(cursor);
    for (OsWindow* window : allWindows())
        window->setCursor(processCursor_);
}

Rect OsDisplay::virtualScreen()
{
    std::vector<OsMonitor> all = monitors();
    // front() relies on monitors() never being empty.
    Rect box = all.front().rect;
    for (const OsMonitor& m : all)
        box.join(m.rect);
    return box;
}

} // namespace vorn
