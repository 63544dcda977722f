// Tests of the colour circle and the luminance bar: the mappings between points and values, the
// markers and the drags that report "HLS Change".
#include "gui/dialogs/ucolorpickers.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controllertest::ScriptedControllerTest;

// Hue runs anticlockwise from the top, so the quarter turns are 0, 63, 127 and 191. Saturation is
// the distance from the centre scaled to 255 and cut to a whole number: 50 / 50.5 * 255 gives 252.
// The centre has no direction and gets the hue of the right side, 191. A point outside still gets
// its hue, with saturation held at 255.
TEST(URoundSelector, PointsMapToHueAndSaturation)
{
    struct Case
    {
        const char* what;
        UPoint point;
        int32_t hue;
        int32_t saturation;
        bool inside;
    };
    // A circle of 101 by 101 pixels: centre (50, 50), radius 50.5.
    const Case cases[] = {
        {"the centre", UPoint(50, 50), 191, 0, true},
        {"straight up", UPoint(50, 0), 0, 252, true},
        {"straight left", UPoint(0, 50), 63, 252, true},
        {"straight below", UPoint(50, 100), 127, 252, true},
        {"straight right", UPoint(100, 50), 191, 252, true},
        {"far outside on the left", UPoint(-200, 50), 63, 255, false},
    };
    for (const Case& c : cases) {
        // No valid result is -1, so an output left unset would fail the checks.
        int32_t hue = -1;
        int32_t saturation = -1;
        EXPECT_EQ(URoundSelector::hueAndSaturationAt(101, 101, c.point, hue, saturation), c.inside) << c.what;
        EXPECT_EQ(hue, c.hue) << c.what;
        EXPECT_EQ(saturation, c.saturation) << c.what;
    }
}

TEST(URoundSelector, HueAndSaturationMapBackToTheirPoint)
{
    EXPECT_EQ(URoundSelector::pointOf(101, 101, 0, 0), UPoint(50, 50));
    EXPECT_EQ(URoundSelector::pointOf(101, 101, 0, 255), UPoint(50, 0));
    // Points are whole pixels, so a hue near the quarter turn may land one pixel off.
    const UPoint left = URoundSelector::pointOf(101, 101, 64, 255);
    EXPECT_LE(left.x, 1);
    EXPECT_NEAR(left.y, 50, 1);
    for (int32_t hue : {10, 70, 130, 200})
        for (int32_t saturation : {200, 255}) {
            int32_t h = 0;
            int32_t s = 0;
            URoundSelector::hueAndSaturationAt(101, 101, URoundSelector::pointOf(101, 101, hue, saturation), h, s);
            // The way back starts from a rounded pixel. One pixel along the radius is about 5
            // steps of saturation (255 / 50.5), so 10 allows for two; one pixel along the rim is
            // less than one step of hue.
            EXPECT_NEAR(h, hue, 2) << hue << "/" << saturation;
            EXPECT_NEAR(s, saturation, 10) << hue << "/" << saturation;
        }
}

TEST(ULumSelector, RowsAndMarkerFollowTheLuminance)
{
    // Luminance falls from the top row down, as 255 * (height - row) / height in whole numbers:
    // row 50 of 100 gives 127 and the last row 2, so no row of the bar gives 0.
    EXPECT_EQ(ULumSelector::luminanceAt(100, 0), 255);
    EXPECT_EQ(ULumSelector::luminanceAt(100, 99), 255 / 100);
    EXPECT_EQ(ULumSelector::luminanceAt(100, 50), 127);
    // Luminance 0 would put the marker at 100, just below the bar, so it is held at 98.
    EXPECT_EQ(ULumSelector::markerTopOf(100, 0), 98) << "inside the bar, not at its bottom";
    EXPECT_EQ(ULumSelector::markerTopOf(100, 255), 0);
    EXPECT_EQ(ULumSelector::markerTopOf(100, 128), 100 - 50);
}

// A window that records the "HLS Change" messages it is sent.
class HlsWindow : public UWindow
{
public:
    using UWindow::UWindow;
    // The circle's messages carry no "Lum", which is noted as -1, a value no luminance has.
    // Messages with another id, and null, go on to the base class.
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("HLS Change")) {
            changes.push_back({int32_t(message->getInt("Hue")), int32_t(message->getInt("Sat")),
                               message->hasAttribute("Lum") ? int32_t(message->getInt("Lum")) : -1});
            senders.push_back(message->getObject("Sender"));
            return 1;
        }
        return UWindow::notify(message);
    }
    struct Change
    {
        int32_t hue, saturation, luminance;
    };
    std::vector<Change> changes;
    // Filled together with changes, so equal indexes belong to the same message.
    std::vector<CmObject*> senders;
};

class ColorPickerDrag : public ScriptedControllerTest
{
protected:
    void SetUp() override
    {
        // The sizes repeat those of the mapping tests: the circle is 101 by 101 with its centre at
        // (60, 60) in the window, and the bar is 100 rows high from row 10 on.
        window_ = new HlsWindow(URect(100, 100, 400, 400), ConstString("pickers"));
        circle_ = new URoundSelector(URect(10, 10, 111, 111), nullptr);
        bar_ = new ULumSelector(URect(150, 10, 170, 110));
        window_->addView(circle_);
        window_->addView(bar_);
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        // The window is closed before its reference is given back. The two views were handed to it
        // with addView() and are not released here.
        window_->close();
        window_->release();
    }
    // Presses at the window point and, while the button is held, visits the points, one per
    // yield, then lets go.
    void dragThrough(Point press, std::vector<Point> points)
    {
        size_t next = 0;
        bool released = false;
        // The script has to be in place before the press, because the press runs the whole drag
        // before it returns. The counters are captured by value and changed inside the mutable
        // lambda, so they live in the script from one yield to the next.
        loop().script = [this, points, next, released](uint32_t) mutable {
            if (next < points.size()) {
                display().injectMouseMove(screen(points[next]));
                ++next;
            } else if (!released) {
                released = true;
                // The button is let go at the last point, so points must not be empty. The flag
                // keeps later yields from releasing it again.
                display().injectMouseButton(screen(points.back()), 1, false);
            }
        };
        display().injectMouseMove(screen(press));
        display().injectMouseButton(screen(press), 1, true);
        loop().script = nullptr;
    }
    // 100 is the window's left and top from SetUp(); the injected mouse events take desktop
    // positions.
    static Point screen(Point client) { return Point(100 + client.x, 100 + client.y); }

    HlsWindow* window_ = nullptr;
    URoundSelector* circle_ = nullptr;
    ULumSelector* bar_ = nullptr;
};

TEST_F(ColorPickerDrag, DraggingTheCircleOutsideKeepsTheMarkerOnTheRim)
{
    ASSERT_EQ(circle_->getMarkerPoint(), UPoint(50, 50)) << "the marker starts at the centre";
    // The 10 is the circle's place in the window and the rest is a point within it. The first move
    // goes to 30 pixels above the centre, and 30 / 50.5 * 255 cut to a whole number is 151; the
    // second goes far out to the left.
    dragThrough(Point(10 + 50, 10 + 50), {Point(10 + 50, 10 + 20), Point(10 - 200, 10 + 50)});
    ASSERT_GE(window_->changes.size(), 3u);
    EXPECT_EQ(window_->changes[0].hue, 191) << "the press at the centre counts first";
    EXPECT_EQ(window_->changes[0].saturation, 0);
    EXPECT_EQ(window_->changes[1].hue, 0) << "straight above the centre";
    EXPECT_EQ(window_->changes[1].saturation, 151) << "30 of a radius of 50.5";
    EXPECT_EQ(window_->changes.back().hue, 63);
    EXPECT_EQ(window_->changes.back().saturation, 255);
    EXPECT_EQ(window_->changes.back().luminance, -1) << "the circle sends no luminance";
    EXPECT_EQ(window_->senders.back(), circle_);
    EXPECT_EQ(circle_->getHue(), 63);
    // The pointer ended well outside, but the marker is worked out from the stored hue and the
    // capped saturation.
    EXPECT_EQ(circle_->getMarkerPoint(), URoundSelector::pointOf(101, 101, 63, 255)) << "on the rim";
}

TEST_F(ColorPickerDrag, DraggingTheBarSkipsRowsOutsideIt)
{
    // The arguments are hue, luminance and saturation in that order, as the checks of 20 and 200
    // below show.
    bar_->setValues(20, 100, 200);
    // Within the bar the drag visits rows 80, 0, -30 and 50. Row 80 gives 255 * 20 / 100 = 51 and
    // row 50 gives 127; row -30 lies above the bar.
    dragThrough(Point(155, 10 + 80), {Point(155, 10 + 0), Point(155, 10 - 30), Point(155, 10 + 50)});
    ASSERT_GE(window_->changes.size(), 2u);
    EXPECT_EQ(window_->changes.front().luminance, ULumSelector::luminanceAt(100, 80)) << "the press row counts first";
    // A message without a luminance would have been noted as -1, so this also shows that the bar
    // sends one each time.
    for (const HlsWindow::Change& change : window_->changes)
        EXPECT_GE(change.luminance, 0);
    EXPECT_EQ(window_->changes.back().luminance, 127) << "the row above the bar is skipped";
    // The bar changes luminance only and passes on the hue and saturation it was given.
    EXPECT_EQ(window_->changes[1].hue, 20);
    EXPECT_EQ(window_->changes[1].saturation, 200);
    EXPECT_EQ(bar_->getLuminance(), 127);
    EXPECT_EQ(bar_->getMarkerTop(), 50);
    bar_->setValues(20, 0, 200);
    EXPECT_EQ(bar_->getMarkerTop(), 98);
}

TEST_F(ColorPickerDrag, SettingTheCircleMovesItsMarker)
{
    // Hue 127 at full saturation is the rim straight below the centre.
    circle_->setHueAndSaturation(127, 255);
    EXPECT_EQ(circle_->getMarkerPoint(), URoundSelector::pointOf(101, 101, 127, 255));
    EXPECT_EQ(circle_->getSaturation(), 255);
}

} // namespace
} // namespace vorn
