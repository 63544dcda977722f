// Helpers of the view tests: a headless display, views that fill themselves and count their
// calls, and pixel reads of a window.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn::viewtest {

// The first view below top (top included) that passes the test, depth first; null when none.
inline UView* findView(UView* top, const std::function<bool(UView*)>& test)
{
    if (!top)
        return nullptr;
    if (test(top))
        return top;
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child))
        if (UView* found = findView(child, test))
            return found;
    return nullptr;
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// A view that fills its client area with one colour and records what reached it.
class ProbeView : public UView
{
public:
    ProbeView(const URect& frame, uint32_t colour) : UView(frame, ConstString("probe")), colour_(colour) {}

    bool drawContent(const URect& rect) override
    {
        contentRects.push_back(rect);
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(colour_)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    bool drawSubViews(const URect& rect) override
    {
        subViewRects.push_back(rect);
        return UView::drawSubViews(rect);
    }
    bool attached(UView* parent) override
    {
        ++attachedCalls;
        return UView::attached(parent);
    }
    bool removed(UView* parent) override
    {
        ++removedCalls;
        return UView::removed(parent);
    }

    void setColour(uint32_t colour) { colour_ = colour; }

    std::vector<URect> contentRects;
    std::vector<URect> subViewRects;
    int attachedCalls = 0;
    int removedCalls = 0;

private:
    uint32_t colour_;
};

// A view whose client area is inset in its frame, as a view with a border keeps it.
class InsetView : public ProbeView
{
public:
    InsetView(const URect& frame, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
        : ProbeView(frame, colour), left_(left), top_(top), right_(right), bottom_(bottom)
    {
        InsetView::updateSizeFromFrame();
    }
    void updateSizeFromFrame() override
    {
        const URect& f = getFrameRect();
        setRects(f, URect(left_, top_, f.getWidth() - right_, f.getHeight() - bottom_));
    }

private:
    int32_t left_, top_, right_, bottom_;
};

// Puts in a fresh headless display for each test.
class HeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override { previous_ = OsDisplay::install(std::make_unique<HeadlessDisplay>()); }
    void TearDown() override { OsDisplay::install(std::move(previous_)); }

    // A window at screen (100, 200) of the given client size with a white background; the caller
    // releases it.
    static UWindow* makeWindow(int32_t width, int32_t height)
    {
        auto* window = new UWindow(URect(100, 200, 100 + width, 200 + height), ConstString("test"));
        window->setBackgroundBrush(UBrush(UColor(kWhite)));
        return window;
    }

    static HeadlessWindow* nativeOf(UWindow* window)
    {
        return static_cast<HeadlessWindow*>(window->getNativeWindow());
    }

    // The colour (0xRRGGBB) of a client pixel as last painted.
    static uint32_t pixel(UWindow* window, int32_t x, int32_t y)
    {
        return painttest::windowPixel(window, x, y);
    }

    std::unique_ptr<OsDisplay> previous_;
};

} // namespace vorn::viewtest
