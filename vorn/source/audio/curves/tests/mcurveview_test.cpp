// Tests of the curve view and editor driven as a user drives them: the content area of each
// frame style, the nearest point, dragging, adding and removing points with injected mouse
// events, the end points, the manipulation messages, the drawing and the model's own changes.
#include "audio/curves/mcurveview.h"

#include "audio/curves/basicinterpolators.h"
#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controllertest::RecordingWindow;

// Counts the view's own change announcements.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override { ++changes; }
    int changes = 0;
};

class CurveEditorTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window_->release();
        recording_ = new RecordingWindow(URect(kWindowLeft, kWindowTop, kWindowLeft + 300, kWindowTop + 200),
                                         ConstString("test"));
        window_ = recording_;
        model_ = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
        model_->setRanges(0, 1, 0, 1);
        usePoints({0.0, 0.5, 1.0});
    }
    // The model's points, on the diagonal at these x.
    void usePoints(const std::vector<double>& xs)
    {
        model_->removeAllPoints();
        for (const double x : xs)
            model_->addPoint(MPoint(x, x));
        model_->update();
    }

    // An editor of frame style 2 and frame 100 x 50 at (10, 10): content 96 x 46.
    MCurveEditor* makeEditor(int32_t frameStyle = 2)
    {
        auto* editor = new MCurveEditor(URect(10, 10, 110, 60), model_.get(), 5, frameStyle);
        show(editor);
        return editor;
    }
    // The client point of a model point (content 96 x 46).
    static UPoint at(double x, double y) { return UPoint(int32_t(x * 96), int32_t(46 - y * 46)); }

    IPtr<MLinearInterpolator> model_;
    RecordingWindow* recording_ = nullptr;
};

TEST_F(CurveEditorTest, FrameStylesGiveTheirContentAreas)
{
    const struct
    {
        int32_t style;
        URect content;
    } cases[] = {
        {0, URect(0, 0, 100, 50)},
        {1, URect(0, 0, 100, 50)},
        {2, URect(2, 2, 98, 48)},
        {7, URect(2, 2, 98, 48)},
    };
    for (const auto& c : cases) {
        auto view = IPtr<MCurveView>::adopt(new MCurveView(URect(10, 10, 110, 60), model_.get(), 0, c.style));
        EXPECT_EQ(view->getSizeRect(), c.content) << "style " << c.style;
        MInterpolator* copy = view->getWorkingCurve();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getXMax(), c.content.getWidth());
        EXPECT_EQ(copy->getYMax(), c.content.getHeight());
        EXPECT_DOUBLE_EQ(copy->getPointX(1), c.content.getWidth() / 2.0);
        EXPECT_EQ(view->showsPoints(), 1);
        EXPECT_EQ(view->showsEndPoints(), 0);
    }
    // The model keeps its own units.
    EXPECT_EQ(model_->getXMax(), 1.0);
    EXPECT_DOUBLE_EQ(model_->getPointX(1), 0.5);
}

// Points may lie anywhere outside the ranges, and curves continue beyond their points: values
// and positions far past any pixel (or no number at all) are drawn and searched without an
// integer conversion out of range, and the curve inside the view is drawn as before.
TEST_F(CurveEditorTest, PointsAndValuesFarOutsideTheViewAreDrawnAndSearched)
{
    const double huge = 1e300;
    const struct
    {
        std::vector<MPoint> points;
        int32_t nearest; // findPoint at x 48 with every point editable
    } cases[] = {
        {{MPoint(0.0, 0.0), MPoint(0.5, 0.5), MPoint(1e12, 1e12)}, 1},
        {{MPoint(-huge, 0.0), MPoint(0.5, huge), MPoint(1.0, -huge)}, 1},
        {{MPoint(0.0, 0.0), MPoint(0.5, std::nan("")), MPoint(huge, 1.0)}, 1},
    };
    for (const auto& c : cases) {
        model_->removeAllPoints();
        for (const MPoint& p : c.points)
            model_->addPoint(p);
        model_->update();
        auto* editor = new MCurveEditor(URect(10, 10, 110, 60), model_.get(), 5, 1);
        show(editor);
        editor->setViewFlags(MCurveView::kShowPoints | MCurveView::kShowEndPoints);
        controller().flushDeferred();
        window_->redraw();
        EXPECT_EQ(editor->findPoint(UPoint(48, 20)), c.nearest);
        window_->removeView(editor);
        editor->release();
    }
    // A curve within the view still draws where it did: the diagonal from (0, 50) to (100, 0).
    usePoints({0.0, 0.5, 1.0});
    auto* editor = new MCurveEditor(URect(10, 10, 110, 60), model_.get(), 5, 1);
    show(editor);
    controller().flushDeferred();
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    const auto pixel = [&surface](int32_t x, int32_t y) { return surface.pixelAt(10 + x, 10 + y) & 0xFFFFFFu; };
    EXPECT_EQ(pixel(20, 40), pixel(0, 0));
    EXPECT_NE(pixel(20, 10), pixel(0, 0));
    window_->removeView(editor);
    editor->release();
}

TEST_F(CurveEditorTest, FindPointTakesTheNearestEditablePointByX)
{
    MCurveEditor* editor = makeEditor();
    const struct
    {
        int32_t x;
        int16_t flags;
        int32_t expected;
    } cases[] = {
        {48, MCurveView::kShowPoints, 1},
        {2, MCurveView::kShowPoints, 1}, // the end points cannot be grabbed
        {2, MCurveView::kShowPoints | MCurveView::kShowEndPoints, 0},
        {94, MCurveView::kShowEndPoints, 2},
        {70, MCurveView::kShowPoints, 1},                               // 22 away, nothing adds
        {70, MCurveView::kShowPoints | MCurveView::kClickAdds, -1},      // 22 away: a click adds
        {63, MCurveView::kShowPoints | MCurveView::kClickAdds, 1},       // 15 away
        {64, MCurveView::kShowPoints | MCurveView::kClickAdds, -1},      // 16 away
        {24, MCurveView::kShowEndPoints, 0},                            // of two as near, the first
    };
    for (const auto& c : cases) {
        editor->setViewFlags(c.flags);
        EXPECT_EQ(editor->findPoint(UPoint(c.x, 20)), c.expected) << "x " << c.x << " flags " << c.flags;
    }
}

TEST_F(CurveEditorTest, DraggingAMiddlePointMovesItInTheModelsUnits)
{
    MCurveEditor* editor = makeEditor();
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(editor, counter.get());
    press(editor, at(0.5, 0.5), {moveTo(editor, UPoint(60, 30)), moveTo(editor, UPoint(72, 10))});
    FObject::removeDependent(editor, counter.get());
    ASSERT_EQ(model_->countPoints(), 3);
    EXPECT_DOUBLE_EQ(model_->getPointX(1), 72.0 / 96);
    EXPECT_DOUBLE_EQ(model_->getPointY(1), 36.0 / 46);
    EXPECT_DOUBLE_EQ(editor->getWorkingCurve()->getPointX(1), 72.0);
    EXPECT_DOUBLE_EQ(editor->getWorkingCurve()->getPointY(1), 36.0);
    EXPECT_EQ(editor->getSelectedPoint(), 1);
    EXPECT_EQ(recording_->messages, (std::vector<std::string>{"Begin Manipulation", "End Manipulation"}));
    EXPECT_EQ(counter->changes, 1);
}

TEST_F(CurveEditorTest, ADragThatEndsWhereItStartedMovesOnce)
{
    MCurveEditor* editor = makeEditor();
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(editor, counter.get());
    press(editor, UPoint(50, 20), {moveTo(editor, UPoint(50, 20))});
    FObject::removeDependent(editor, counter.get());
    EXPECT_DOUBLE_EQ(model_->getPointX(1), 50.0 / 96);
    EXPECT_DOUBLE_EQ(model_->getPointY(1), 26.0 / 46);
    EXPECT_EQ(counter->changes, 1);
}

TEST_F(CurveEditorTest, AClickAwayFromEveryPointAddsOneWhenAllowed)
{
    MCurveEditor* editor = makeEditor();
    press(editor, UPoint(20, 30));
    EXPECT_EQ(model_->countPoints(), 3) << "without the flag the nearest point is grabbed";
    EXPECT_DOUBLE_EQ(model_->getPointX(1), 20.0 / 96);

    editor->setViewFlags(MCurveView::kShowPoints | MCurveView::kClickAdds);
    press(editor, UPoint(80, 6));
    ASSERT_EQ(model_->countPoints(), 4);
    EXPECT_DOUBLE_EQ(model_->getPointX(2), 80.0 / 96);
    EXPECT_DOUBLE_EQ(model_->getPointY(2), 40.0 / 46);
    EXPECT_EQ(editor->getWorkingCurve()->countPoints(), 4);
    EXPECT_EQ(editor->getSelectedPoint(), 2);
}

TEST_F(CurveEditorTest, DraggingAPointOutOfTheViewRemovesItAboveTheMinimum)
{
    usePoints({0.0, 0.25, 0.5, 1.0});
    MCurveEditor* editor = makeEditor();
    // 18 pixels below the content still keeps the point; 19 removes it.
    press(editor, at(0.5, 0.5), {moveTo(editor, UPoint(48, 46 + 17))});
    EXPECT_EQ(model_->countPoints(), 4);
    press(editor, UPoint(48, 45), {moveTo(editor, UPoint(48, 46 + 19))});
    EXPECT_EQ(model_->countPoints(), 3);
    EXPECT_EQ(editor->getWorkingCurve()->countPoints(), 3);
    EXPECT_EQ(editor->getSelectedPoint(), -1);

    // At the minimum the point stays, clamped into the view.
    editor->setMinimumPoints(3);
    press(editor, at(0.25, 0.25), {moveTo(editor, UPoint(24, 46 + 40))});
    ASSERT_EQ(model_->countPoints(), 3);
    EXPECT_DOUBLE_EQ(model_->getPointY(1), 0.0);
}

TEST_F(CurveEditorTest, MovingBackInsideGrabsOrAddsAPoint)
{
    usePoints({0.0, 0.25, 0.5, 1.0});
    MCurveEditor* editor = makeEditor();
    editor->setViewFlags(MCurveView::kShowPoints | MCurveView::kClickAdds);
    press(editor, at(0.5, 0.5), {moveTo(editor, UPoint(48, 100)), moveTo(editor, UPoint(80, 20))});
    ASSERT_EQ(model_->countPoints(), 4) << "one removed, one added back under the mouse";
    EXPECT_DOUBLE_EQ(model_->getPointX(2), 80.0 / 96);
    EXPECT_DOUBLE_EQ(model_->getPointY(2), 26.0 / 46);
}

TEST_F(CurveEditorTest, EndPointsStayAtTheEdgesAndMoveVerticallyOnlyWhenAllowed)
{
    MCurveEditor* editor = makeEditor();
    // No dragged point reaches the left or right edge with the end options at 0.
    press(editor, at(0.5, 0.5), {moveTo(editor, UPoint(-10, 20))});
    EXPECT_DOUBLE_EQ(model_->getPointX(1), 1.0 / 96);

    editor->setEndPointOptions(2);
    EXPECT_EQ(editor->showsEndPoints(), 1);
    press(editor, UPoint(0, 45), {moveTo(editor, UPoint(30, 10))});
    EXPECT_EQ(model_->getPointX(0), 0.0);
    EXPECT_DOUBLE_EQ(model_->getPointY(0), 36.0 / 46);
    EXPECT_EQ(model_->countPoints(), 3);
    press(editor, UPoint(95, 0), {moveTo(editor, UPoint(200, 200))});
    EXPECT_EQ(model_->countPoints(), 3) << "an end point is never removed";
    EXPECT_EQ(model_->getPointX(2), 1.0);
    EXPECT_EQ(model_->getPointY(2), 0.0);
}

TEST_F(CurveEditorTest, ARefusedPointChangesNothing)
{
    MCurveEditor* editor = makeEditor();
    editor->setViewFlags(MCurveView::kShowPoints | MCurveView::kClickAdds);
    // x of 48 is the middle point's x, so the model refuses a second point there.
    editor->movePoint(UPoint(48, 5), true);
    EXPECT_EQ(model_->countPoints(), 3);
    EXPECT_DOUBLE_EQ(model_->getPointY(1), 0.5);
    EXPECT_EQ(editor->getSelectedPoint(), 0);
}

// The copy's pixels and the model's units need not agree in the last bit, so one may take a point
// at an x the other already has: the copy still holds exactly the model's points afterwards. In
// a 22 pixel wide content, 15 / 22 maps to 14.999999999999998 and the double after 5 / 22 to 5.
TEST_F(CurveEditorTest, TheCopyKeepsTheModelsPointsWhereTheUnitsRoundApart)
{
    const struct
    {
        double firstX;
        int32_t clickX;
        int32_t modelPoints;
    } cases[] = {
        {15.0 / 22, 15, 2},
        {std::nextafter(5.0 / 22, 1.0), 5, 3},
    };
    for (const auto& c : cases) {
        model_->removeAllPoints();
        model_->addPoint(MPoint(c.firstX, 0.5));
        model_->addPoint(MPoint(1.0, 1.0));
        model_->update();
        auto* editor = new MCurveEditor(URect(10, 10, 32, 30), model_.get(), 5, 0);
        show(editor);
        editor->movePoint(UPoint(c.clickX, 10), true);
        ASSERT_EQ(model_->countPoints(), c.modelPoints) << c.clickX;
        MInterpolator* copy = editor->getWorkingCurve();
        ASSERT_EQ(copy->countPoints(), model_->countPoints()) << c.clickX;
        for (int32_t i = 0; i < copy->countPoints(); ++i)
            EXPECT_NEAR(copy->getPointX(i), model_->getPointX(i) * 22, 1e-9) << c.clickX << ", point " << i;
        window_->removeView(editor);
        editor->release();
    }
}

TEST_F(CurveEditorTest, TheModelsOwnChangesRebuildTheCopy)
{
    MCurveEditor* editor = makeEditor();
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(editor, counter.get());
    model_->replacePointAt(1, MPoint(0.25, 0.75));
    model_->update(); // the model announces its change
    FObject::removeDependent(editor, counter.get());
    EXPECT_DOUBLE_EQ(editor->getWorkingCurve()->getPointX(1), 24.0);
    EXPECT_DOUBLE_EQ(editor->getWorkingCurve()->getPointY(1), 0.75 * 46);
    EXPECT_EQ(counter->changes, 1);
}

// The view's preset reference may move to another curve (or let go) while the drag yields: the
// drag then ends, editing neither the curve it left, which its last holder may have freed, nor
// the new one with the old one's point indices.
TEST_F(CurveEditorTest, ADragEndsWhenTheModelIsReplacedWhileItRuns)
{
    for (const bool replaced : {true, false}) {
        usePoints({0.0, 0.5, 1.0});
        MCurveEditor* editor = makeEditor();
        auto next = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
        next->setRanges(0, 1, 0, 1);
        next->addPoint(MPoint(0.0, 1.0));
        next->addPoint(MPoint(0.25, 0.5));
        next->addPoint(MPoint(1.0, 0.0));
        next->update();
        auto swap = [&] {
            auto pointer = IPtr<FPresetPtr<MInterpolator>>::adopt(new FPresetPtr<MInterpolator>(model_.get(), nullptr));
            FPresetPointer::replaceEverywhere(*pointer, replaced ? next.get() : nullptr, nullptr);
            pointer->set(nullptr, nullptr);
            model_.reset(); // the old curve's last reference goes
        };
        press(editor, at(0.5, 0.5), {moveTo(editor, UPoint(60, 30)), swap, moveTo(editor, UPoint(30, 10))});
        EXPECT_EQ(editor->getModel(), replaced ? next.get() : nullptr);
        ASSERT_EQ(next->countPoints(), 3);
        EXPECT_EQ(next->getPointX(1), 0.25);
        EXPECT_EQ(next->getPointY(1), 0.5);
        if (replaced) {
            ASSERT_NE(editor->getWorkingCurve(), nullptr);
            EXPECT_DOUBLE_EQ(editor->getWorkingCurve()->getPointX(1), 24.0);
        }
        window_->removeView(editor);
        editor->release();
        model_ = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
        model_->setRanges(0, 1, 0, 1);
    }
}

TEST_F(CurveEditorTest, DrawsTheCurveAboveTheBackgroundWithItsPoints)
{
    MCurveEditor* editor = makeEditor(1);
    controller().flushDeferred();
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    const auto pixel = [&surface](int32_t x, int32_t y) { return surface.pixelAt(10 + x, 10 + y) & 0xFFFFFFu; };
    // Content 100 x 50: the curve's value v at x is drawn at 50 - v, so y = 50 - x / 2.
    const uint32_t background = pixel(20, 10);
    const uint32_t ink = pixel(0, 0); // the outline
    EXPECT_NE(background, ink);
    EXPECT_EQ(pixel(20, 40), ink);
    EXPECT_EQ(pixel(80, 10), ink);
    EXPECT_EQ(pixel(80, 30), background);
    // The middle point's marker fills around (50, 25), below the line as well.
    EXPECT_EQ(pixel(51, 26), ink);
    editor->setViewFlags(0);
    editor->refresh();
    window_->redraw();
    EXPECT_EQ(pixel(51, 26), background);
    EXPECT_EQ(pixel(80, 10), ink);
}

} // namespace
} // namespace vorn
