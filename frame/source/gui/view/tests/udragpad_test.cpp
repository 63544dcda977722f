// Tests of drag pads as a user drags one onto another: the type test, the touching rule, the
// connection reported through both values, drops on the pad itself, the highlight's pixels and
// the skin element.
#include "gui/view/udragpad.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/os/win/oledropsource.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/udragpack.h"
#include "gui/tests/windowpixels.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Two pads share a fixture window with a backdrop, and the drags are real: dragFrom injects a
// press and a far move, then feeds hover, check and drop steps to the drag loop through its idle
// handler. Edits of the two values reach a recorder set as their controller, so a test can compare
// the order of reports with the values read in mid-drag. Type and distance rules are tested
// without a loop, by handing a pack built in the test to acceptsDrag. The remaining tests read
// window pixels, clone a pad or build pads from skin text.
constexpr uint32_t kHighlight = 0xC02040u;

// Records the user edits of the values it controls, with the value's name.
class ConnectionRecorder : public CmObject
{
public:
    // Whatever is not the source value is logged as "target", so the recorder may control just
    // these two values, and source has to be set before the first edit arrives.
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        auto* value = static_cast<UValue*>(changedObject);
        log.push_back(std::string(value == source ? "source " : "target ") + std::to_string(value->getInt()));
    }
    UValue* source = nullptr;
    std::vector<std::string> log;
};

class DragPadTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because show() needs its window. The backdrop is the first
        // view shown, so that pads added later are drawn over it and undrawn pad areas read as
        // kBackdrop.
        controltest::ControlTest::SetUp();
        sourceValue_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        targetValue_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        recorder_.source = sourceValue_;
        sourceValue_->setController(&recorder_, 0, false);
        targetValue_->setController(&recorder_, 1, false);
        show(new controltest::BackdropView(URect(0, 0, 300, 200)));
    }
    void TearDown() override
    {
        // The handler may capture the fixture or a local of the test body, so it has to go before
        // either could be called after its end.
        setDragLoopIdleHandler(nullptr);
        controltest::ControlTest::TearDown();
    }
    // The margins of 2 on each side matter to the expected rectangles: a 20 x 20 pad highlights
    // (2, 2, 18, 18) in its own coordinates. The pointer returned is for use while the window
    // holds the pad; a test that removes the pad releases it too.
    UDragPad* addPad(const URect& frame, UValue* value, const char* source, const char* target, uint32_t style = 0)
    {
        auto* pad = new UDragPad(frame, value, ConstString(source), ConstString(target), style, kHighlight, URect(2, 2, 2, 2));
        show(pad);
        return pad;
    }
    // Presses on the pad, moves past the drag threshold, then runs the drag steps in the drag loop.
    void dragFrom(UDragPad* pad, std::vector<std::function<void()>> dragSteps)
    {
        // One step runs per idle call of the drag loop, so the loop handles the input of one step
        // before the next begins. Once the list is used up the handler injects nothing more, which
        // is why a list has to finish with a drop.
        dragSteps_ = std::move(dragSteps);
        next_ = 0;
        setDragLoopIdleHandler([this] {
            if (next_ < dragSteps_.size())
                dragSteps_[next_++]();
        });
        // The drag threshold is watched through the loop's mouse state.
        loop().buttons = OsButton::kLeft;
        // The start is set in the loop's polled state, and the scripted move later changes that
        // state and the display together. From (5, 5) to (35, 35) is 30 pixels on both axes,
        // enough to count as a drag.
        loop().mouse = toScreen(pad, UPoint(5, 5));
        const Point far = toScreen(pad, UPoint(35, 35));
        press(pad, UPoint(5, 5), {[this, far] {
                  loop().mouse = far;
                  display().injectMouseMove(far);
              }},
              false);
        // Both records of the button are cleared, so a second dragFrom in the same test starts
        // from a released mouse. The flush then runs deferred work before the caller checks its
        // results.
        loop().buttons = 0;
        display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
        controller().flushDeferred();
    }
    // Positions are relative to the window and shifted to the screen here. The move comes first so
    // that the pad under the pointer is current when the release at the same point ends the drag.
    std::function<void()> dropAt(int32_t x, int32_t y)
    {
        return [this, x, y] {
            display().injectMouseMove(Point(kWindowLeft + x, kWindowTop + y));
            display().injectMouseButton(Point(kWindowLeft + x, kWindowTop + y), OsButton::kLeft, false);
        };
    }
    std::function<void()> hoverAt(int32_t x, int32_t y)
    {
        return [this, x, y] { display().injectMouseMove(Point(kWindowLeft + x, kWindowTop + y)); };
    }
    // Deferred work is flushed before the redraw, so a value set on the line before is already in
    // the picture that is read.
    uint32_t pixel(int32_t x, int32_t y)
    {
        controller().flushDeferred();
        window_->redraw();
        return painttest::windowPixel(window_, x, y);
    }

    IPtr<UIntValue> sourceValue_;
    IPtr<UIntValue> targetValue_;
    ConnectionRecorder recorder_;
    std::vector<std::function<void()>> dragSteps_;
    size_t next_ = 0;
};

// The rule is one-sided: extra accepted types do no harm, but one offered type without a match
// refuses. "audio|midi" onto "audio" fails on midi, the comparison is case-sensitive, and an empty
// offer passes because nothing in it can fail.
TEST_F(DragPadTest, TheTargetMustAcceptEveryTypeTheSourceOffers)
{
    struct Case
    {
        const char* offered;
        const char* accepted;
        bool accepts;
    };
    const Case cases[] = {
        {"audio|midi", "audio|midi|video", true},
        {"audio|midi", "audio", false},
        {"audio", "Audio", false},
        {"", "audio", true},
    };
    for (const Case& c : cases) {
        UDragPad* source = addPad(URect(10, 10, 30, 30), sourceValue_, c.offered, "");
        UDragPad* target = addPad(URect(100, 10, 120, 30), targetValue_, "", c.accepted);
        IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(source, source, 0));
        EXPECT_EQ(target->acceptsDrag(pack), c.accepts) << c.offered << " onto " << c.accepted;
        // The pads are taken out after each case so that the next pair can use the same places;
        // removeView leaves a reference that the test has to release.
        window_->removeView(source);
        window_->removeView(target);
        source->release();
        target->release();
    }
}

// The source's right edge is 30 and the target's left edge is 30 + gap, so gaps of 15 and 20
// refuse and 25 accepts: the limit itself still counts as touching. The style is set on the source
// alone, yet the target obeys it.
TEST_F(DragPadTest, IgnoreTouchingRefusesPadsWithinTwentyPixels)
{
    for (const auto& [gap, accepts] : std::vector<std::pair<int32_t, bool>>{{15, false}, {20, false}, {25, true}}) {
        UDragPad* source = addPad(URect(10, 10, 30, 30), sourceValue_, "a", "a", UDragPad::kIgnoreTouching);
        UDragPad* target = addPad(URect(30 + gap, 10, 50 + gap, 30), targetValue_, "a", "a");
        IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(source, source, 0));
        EXPECT_EQ(target->acceptsDrag(pack), accepts) << gap;
        EXPECT_FALSE(source->acceptsDrag(pack)) << "never onto itself";
        window_->removeView(source);
        window_->removeView(target);
        source->release();
        target->release();
    }
}

TEST_F(DragPadTest, ADropOnAnotherPadReportsTheConnectionThroughBothValues)
{
    UDragPad* source = addPad(URect(10, 10, 40, 40), sourceValue_, "port", "");
    addPad(URect(150, 10, 180, 40), targetValue_, "", "port");
    bool highlightedDuringDrag = false;
    // The check has to run as a step between hover and drop, since both values are back at 0 when
    // dragFrom returns.
    dragFrom(source, {hoverAt(160, 20), hoverAt(162, 22),
                      [&] { highlightedDuringDrag = sourceValue_->getInt() == 1 && targetValue_->getInt() == 1; },
                      dropAt(165, 25)});
    EXPECT_TRUE(highlightedDuringDrag);
    // The reports are nested: source rises first and falls last. A listener that hears "target 1"
    // can therefore find the source still at 1 and know both ends of the connection.
    EXPECT_EQ(recorder_.log, (std::vector<std::string>{"source 1", "target 1", "target 0", "source 0"}));
    EXPECT_EQ(sourceValue_->getInt(), 0);
    EXPECT_EQ(targetValue_->getInt(), 0);
}

TEST_F(DragPadTest, TheDragFeedbackFollowsThePadTwoPixelsInside)
{
    UDragPad* source = addPad(URect(10, 10, 40, 50), sourceValue_, "port", "");
    addPad(URect(150, 10, 180, 40), targetValue_, "", "port");
    URect feedback;
    dragFrom(source, {hoverAt(160, 20), [&] {
                          // The current pack is read inside the drag; without one, feedback keeps
                          // its default and the comparison below fails. The pad is 30 x 40, so two
                          // pixels inside gives (2, 2, 28, 38) in pad coordinates.
                          if (UDragPack* pack = UDragPack::getCurrent())
                              feedback = pack->getDragRect();
                      },
                      dropAt(165, 25)});
    EXPECT_EQ(feedback, URect(2, 2, 28, 38));
}

TEST_F(DragPadTest, ADropOnItselfOrOnARefusingPadReportsNothing)
{
    UDragPad* source = addPad(URect(10, 10, 60, 60), sourceValue_, "port", "port");
    addPad(URect(150, 10, 180, 40), targetValue_, "", "other");
    int32_t dragging = 0;
    // The source value reads 1 during a drag even when nothing is logged, so the highlight alone
    // does not reach the controller. Each drag adds 1; the sum of 2 shows that the empty logs do
    // not come from drags that failed to start.
    auto whileDragging = [&] { dragging += sourceValue_->getInt(); };
    dragFrom(source, {hoverAt(40, 40), whileDragging, dropAt(45, 45)});
    EXPECT_TRUE(recorder_.log.empty());
    dragFrom(source, {hoverAt(160, 20), whileDragging, dropAt(165, 25)});
    EXPECT_TRUE(recorder_.log.empty());
    EXPECT_EQ(dragging, 2) << "both drags ran";
    EXPECT_EQ(targetValue_->getInt(), 0);
}

TEST_F(DragPadTest, TheHighlightFillsOrFramesInsideTheMargins)
{
    UDragPad* filled = addPad(URect(10, 10, 30, 30), sourceValue_, "", "", UDragPad::kFilled | UDragPad::kFramed);
    addPad(URect(50, 10, 70, 30), targetValue_, "", "", UDragPad::kFramed);
    IPtr<UIntValue> third = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    addPad(URect(90, 10, 110, 30), third, "", "");
    EXPECT_EQ(pixel(20, 20), controltest::BackdropView::kBackdrop) << "not highlighted";
    sourceValue_->setInt(1);
    targetValue_->setInt(1);
    third->setInt(1);
    // The right and bottom edges are exclusive. The pad starts at 10, so the highlight covers
    // window pixels 12 to 27, and 11 and 28 still show the backdrop.
    EXPECT_EQ(filled->getHighlightRect(), URect(2, 2, 18, 18));
    EXPECT_EQ(pixel(12, 12), kHighlight);
    EXPECT_EQ(pixel(27, 27), kHighlight);
    EXPECT_EQ(pixel(11, 11), controltest::BackdropView::kBackdrop);
    EXPECT_EQ(pixel(28, 28), controltest::BackdropView::kBackdrop);
    // The frame is two pixels wide, inside the margins.
    EXPECT_EQ(pixel(52, 20), kHighlight);
    EXPECT_EQ(pixel(53, 20), kHighlight);
    EXPECT_EQ(pixel(54, 20), controltest::BackdropView::kBackdrop);
    EXPECT_EQ(pixel(100, 20), controltest::BackdropView::kBackdrop) << "neither style draws nothing";
}

TEST_F(DragPadTest, APadWithoutSourceTypesStartsNoDrag)
{
    UDragPad* pad = addPad(URect(10, 10, 40, 40), sourceValue_, "", "port");
    int32_t loops = 0;
    // The handler runs only inside a drag loop, so a count of 0 shows that the press and the
    // 20-pixel move never entered one.
    setDragLoopIdleHandler([&] { ++loops; });
    press(pad, UPoint(5, 5), {moveTo(pad, UPoint(25, 25))});
    EXPECT_EQ(loops, 0);
    EXPECT_TRUE(recorder_.log.empty());
}

TEST_F(DragPadTest, CopiesHaveTheirOwnTypeLists)
{
    IPtr<UDragPad> pad = IPtr<UDragPad>::adopt(
        new UDragPad(URect(0, 0, 10, 10), sourceValue_, ConstString("a|b"), ConstString("c"), UDragPad::kFilled, 0x123456, URect()));
    IPtr<UDragPad> copy = IPtr<UDragPad>::adopt(static_cast<UDragPad*>(pad->clone()));
    ASSERT_EQ(copy->getSourceTypes().count(), 2);
    // Different pointers show that the copy has its own type entries, so either pad can go first.
    // The value, by contrast, is the same object in both.
    EXPECT_NE(copy->getSourceTypes().at(0), pad->getSourceTypes().at(0));
    EXPECT_EQ(copy->getTargetTypes().count(), 1);
    EXPECT_EQ(copy->getValue(), pad->getValue());
    EXPECT_EQ(UDragPad::cast(copy.get()), copy.get());
    EXPECT_EQ(UDragPad::cast(sourceValue_.get()), nullptr);
    EXPECT_STREQ(copy->className(), "UDragPad");
}

TEST_F(DragPadTest, TheSkinElementBuildsAPad)
{
    const char* skin = R"(<skin><templates><template name="DragHost" size="0,0,100,100">
  <dragpad name="pad" size="10,10,40,40" source="a|b" target="b" style="filled allow-copy" color="#102030" margins="1,2,3,4"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("DragHost", nullptr));
    ASSERT_TRUE(top);
    UDragPad* pad = UDragPad::cast(top->getFirstSubView());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getSourceTypes().count(), 2);
    EXPECT_EQ(pad->getStyle(), UDragPad::kFilled | UDragPad::kAllowCopy);
    // The skin's size is left, top, width and height, so the pad is 40 x 40. The margins are left,
    // top, right and bottom, which gives (1, 2, 37, 36).
    EXPECT_EQ(pad->getHighlightRect(), URect(1, 2, 40 - 3, 40 - 4));
    EXPECT_EQ(pad->getColor().getRGB(), 0x102030u);
}

// One pad has no color attribute and the other has text that is no colour; both have to end with
// the same default. The count of 2 is asserted first so that the loop cannot pass over a missing
// pad.
TEST_F(DragPadTest, APadWhoseColourIsNoColourTextHighlightsInStandardGreen)
{
    const char* skin = R"(<skin><templates><template name="DragHost" size="0,0,100,100">
  <dragpad name="pad" size="10,10,40,40" source="a"/>
  <dragpad name="pad" size="50,10,40,40" source="a" color="no colour"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("DragHost", nullptr));
    ASSERT_TRUE(top);
    ASSERT_EQ(top->countSubViews(), 2);
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child)) {
        UDragPad* pad = UDragPad::cast(child);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->getColor().getRGB(), UColor(int32_t(15)).getRGB());
    }
}

} // namespace
} // namespace vorn
