// Tests of the multi-pane view on a headless window: which pane is shown, the pane messages,
// the keys and tab clicks, the bound value, and the panes' sizes through a resize.
#include "gui/view/umultipane.h"

#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// A pane that records the "SetActivePane" messages it hears.
class PaneProbe : public UView
{
public:
    // Every probe starts at 100 by 50, the size from which the resize cases work out their
    // expected frames.
    explicit PaneProbe(const char* name) : UView(URect(0, 0, 100, 50), ConstString(name)) {}
    // Notes the index and whether the message came from attaching, then passes every message on,
    // so that the pane still behaves as an ordinary view.
    int64_t notify(FMessage* message) override
    {
        if (message->isId("SetActivePane")) {
            indices.push_back(int32_t(message->getInt("Index")));
            onAttach.push_back(message->getInt("onAttach") == 1);
        }
        return UView::notify(message);
    }
    std::vector<int32_t> indices;
    std::vector<bool> onAttach;
};

// The cases build a multi-pane view in an open window and fill it with probes that log the
// messages they get. Only the shown pane is a sub view. The others are kept by the multi-pane view
// without a parent, so probes_ can still point at them. The active pane can be changed by a direct
// call, a key, a tab click, a removal or the bound value, and the cases check that index, sub view
// and value agree after each.
class MultiPaneTest : public viewtest::HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window_ = makeWindow(600, 400);
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        window_->release();
        HeadlessTest::TearDown();
    }
    // The view enters the window before its panes do, so the first pane is shown as soon as it is
    // added. There are four names, so panes must not exceed 4.
    UMultiPane* make(int32_t style, int32_t panes)
    {
        auto* view = new UMultiPane(URect(0, 0, 400, 200), style);
        window_->addView(view);
        const char* names[] = {"One", "Two", "Three", "Four"};
        for (int32_t i = 0; i < panes; ++i) {
            auto* pane = new PaneProbe(names[i]);
            probes_.push_back(pane);
            view->addView(pane);
        }
        return view;
    }

    UWindow* window_ = nullptr;
    std::vector<PaneProbe*> probes_;
};

} // namespace

TEST_F(MultiPaneTest, TheFirstPaneIsShownAtOnceAndActivatingTheShownOneSendsNothing)
{
    UMultiPane* view = make(UTabView::kTabsTop, 3);
    EXPECT_EQ(view->getActivePane(), 0);
    // Three panes were added but only the shown one counts as a sub view.
    EXPECT_EQ(view->countSubViews(), 1);
    EXPECT_EQ(view->getFirstSubView(), probes_[0]);
    EXPECT_EQ(probes_[0]->indices, (std::vector<int32_t>{0}));
    view->setActivePane(0);
    EXPECT_EQ(probes_[0]->indices.size(), 1u);
    view->setActivePane(2);
    EXPECT_EQ(view->getFirstSubView(), probes_[2]);
    EXPECT_EQ(view->countSubViews(), 1);
    EXPECT_EQ(probes_[2]->indices, (std::vector<int32_t>{2}));
    EXPECT_EQ(probes_[0]->getParent(), nullptr);
    // An index past the last pane is ignored and the shown pane stays.
    view->setActivePane(7);
    EXPECT_EQ(view->getActivePane(), 2);
}

TEST_F(MultiPaneTest, CtrlTabStepsThroughThePanesAndPlainTabIsNotTaken)
{
    UMultiPane* view = make(UTabView::kTabsTop, 3);
    view->setActivePane(2);
    struct Case
    {
        uint8_t modifiers;
        int32_t result;
    };
    // The rows run on from one another, starting at pane 2. Ctrl+Tab wraps from 2 to 0, adding
    // Shift wraps back from 0 to 2 and then steps to 1, and Ctrl+Tab goes on to 2.
    const Case cases[] = {{UModifier::kCtrl, 0}, {UModifier::kCtrl | UModifier::kShift, 2},
                          {UModifier::kCtrl | UModifier::kShift, 1}, {UModifier::kCtrl, 2}};
    for (const Case& c : cases) {
        EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyType::kTab, c.modifiers)));
        EXPECT_EQ(view->getActivePane(), c.result) << "modifiers " << int(c.modifiers);
        EXPECT_EQ(view->getFirstSubView(), probes_[size_t(c.result)]);
    }
    view->keyDown(UKeyCode(0, UKeyType::kTab, 0));
    EXPECT_EQ(view->getActivePane(), 2);
}

TEST_F(MultiPaneTest, RemovingTheShownPaneShowsTheFirstRemaining)
{
    UMultiPane* view = make(UTabView::kTabsTop, 3);
    view->setActivePane(1);
    PaneProbe* removed = probes_[1];
    // The answer is false although the pane does leave, so the pane count and the missing parent
    // are what show the removal.
    EXPECT_FALSE(view->removeView(removed));
    EXPECT_EQ(view->countPanes(), 2);
    EXPECT_EQ(view->getActivePane(), 0);
    EXPECT_EQ(view->getFirstSubView(), probes_[0]);
    EXPECT_EQ(removed->getParent(), nullptr);
    // Removal leaves the caller a reference to the pane, which has to be released by hand.
    removed->release();
    // This pane was not the shown one, so its removal must not disturb the view.
    view->removeView(probes_[2]);
    EXPECT_EQ(view->getFirstSubView(), probes_[0]);
    probes_[2]->release();
}

TEST_F(MultiPaneTest, RemovingAPaneBeforeTheShownOneKeepsItsIndexOnTheShownPane)
{
    UMultiPane* view = make(UTabView::kTabsTop, 3);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 0));
    value->setImmediate(true);
    view->setPaneValue(value.get());
    view->setActivePane(2);
    PaneProbe* removed = probes_[0];
    view->removeView(removed);
    removed->release();
    EXPECT_EQ(view->getFirstSubView(), probes_[2]);
    // The shown pane moves from place 2 to place 1 when the first pane goes. The index and the
    // bound value have to follow it down, or they would point past the last pane.
    EXPECT_EQ(view->getActivePane(), 1);
    EXPECT_EQ(view->getPane(view->getActivePane()), probes_[2]);
    EXPECT_EQ(value->getInt(), 1);
    // Two panes remain and the second is shown, so one step forward wraps to index 0, which now
    // holds probes_[1].
    view->keyDown(UKeyCode(0, UKeyType::kTab, UModifier::kCtrl));
    EXPECT_EQ(view->getFirstSubView(), probes_[1]) << "the next pane wraps round to the first";
    view->removeView(probes_[2]);
    probes_[2]->release();
    EXPECT_EQ(view->getActivePane(), 0) << "a pane after the shown one leaves the index alone";
    EXPECT_EQ(view->getFirstSubView(), probes_[1]);
}

TEST_F(MultiPaneTest, AResizedStripStaysAtItsEdgeInsideTheFrame)
{
    UMultiPane* view = make(UTabView::kTabsBottom, 3);
    const int32_t tabHeight = view->getScheme()->getMetric(UScheme::kTabHeight);
    view->setFrame(URect(0, 0, 300, 150), true);
    // The strip is set in by 6 at either side, so a width of 300 gives 6 to 294, and it hangs from
    // the new bottom edge at 150.
    EXPECT_EQ(view->getTabBarRect(), URect(6, 150 - tabHeight, 294, 150));
    window_->removeView(view);
    view->release();
}

TEST_F(MultiPaneTest, TabStripSitsAtTheChosenEdgeAndClicksOnTabsShowTheirPane)
{
    struct Case
    {
        int32_t style;
        int32_t stripLeft, stripRight;
        bool top;
    };
    // With a frame the strip is set in by 6 on each side of the 400 wide view. With kHideFrame it
    // uses the full width.
    const Case cases[] = {
        {UTabView::kTabsTop, 6, 394, true},
        {UTabView::kTabsBottom, 6, 394, false},
        {UTabView::kTabsTop | UTabView::kHideFrame, 0, 400, true},
    };
    for (const Case& c : cases) {
        // The panes of the previous round went with their view, so their pointers must not be used
        // again.
        probes_.clear();
        UMultiPane* view = make(c.style, 3);
        const int32_t tabHeight = view->getScheme()->getMetric(UScheme::kTabHeight);
        ASSERT_GT(tabHeight, 0);
        const URect strip = view->getTabBarRect();
        EXPECT_EQ(strip.left, c.stripLeft) << "style " << c.style;
        EXPECT_EQ(strip.right - strip.left, c.stripRight - c.stripLeft) << "style " << c.style;
        EXPECT_EQ(strip.top, c.top ? 0 : 200 - tabHeight) << "style " << c.style;
        EXPECT_EQ(strip.getHeight(), tabHeight) << "style " << c.style;
        // The pane area leaves the strip out.
        EXPECT_EQ(view->getSizeRect(), c.top ? URect(0, tabHeight, 400, 200) : URect(0, 0, 400, 200 - tabHeight));
        const URect tab = view->getTabRect(2);
        // One point inside the corner of the third tab is enough for a hit, and that tab's pane
        // must become the active one.
        EXPECT_TRUE(view->mouseDownInFrame(UPoint(tab.left + 1, tab.top + 1)));
        EXPECT_EQ(view->getActivePane(), 2) << "style " << c.style;
        // Five points past the last tab there is only empty strip, and a click there is not taken.
        EXPECT_FALSE(view->mouseDownInFrame(UPoint(tab.right + 5, tab.top + 1)));
        window_->removeView(view);
        view->release();
    }
}

TEST_F(MultiPaneTest, TheBoundValueFollowsAndChoosesThePane)
{
    UMultiPane* view = make(UTabView::kTabsTop, 3);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 0));
    value->setImmediate(true);
    view->setActivePane(1);
    // Binding gives the value its range and its position from the view: three panes make the
    // maximum 2, and the pane already shown makes it 1.
    view->setPaneValue(value.get());
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_EQ(value->getInt(), 1);
    value->setInt(2);
    EXPECT_EQ(view->getActivePane(), 2);
    EXPECT_EQ(view->getFirstSubView(), probes_[2]);
    view->setActivePane(0);
    EXPECT_EQ(value->getInt(), 0);
    view->addView(new PaneProbe("Four"));
    EXPECT_EQ(value->getMax(), 3);
    // A disabled value swallows tab clicks.
    value->setEnabled(false);
    const URect tab = view->getTabRect(1);
    // The click counts as taken even though the pane does not change, so it does not pass on to
    // anything else.
    EXPECT_TRUE(view->mouseDownInFrame(UPoint(tab.left + 1, tab.top + 1)));
    EXPECT_EQ(view->getActivePane(), 0);
    // Unbinds the value before this case lets go of it, so that the view is not left bound to it.
    view->setPaneValue(nullptr);
}

// A pane attached on all sides changes by the same amount as the view, whether or not it is shown
// at the time.
TEST_F(MultiPaneTest, EveryPaneFollowsAResizeByItsAttachment)
{
    UMultiPane* view = make(UTabView::kTabsTop, 2);
    for (PaneProbe* pane : probes_)
        pane->setAttachment(UView::kAttachAll);
    probes_[1]->setFrame(URect(0, 0, 300, 150), false);
    // The view grows by 50 and 60. The shown pane goes from 100 by 50 to 150 by 110, and the
    // hidden one from 300 by 150 to 350 by 210.
    view->setFrame(URect(0, 0, 450, 260), true);
    EXPECT_EQ(probes_[0]->getFrameRect(), URect(0, 0, 150, 110));
    EXPECT_EQ(probes_[1]->getFrameRect(), URect(0, 0, 350, 210));
    // Showing the other pane between the two resizes must not apply the change a second time.
    // Shrinking by the same 50 and 60 brings both panes back to their first sizes.
    view->setActivePane(1);
    view->setFrame(URect(0, 0, 400, 200), true);
    EXPECT_EQ(probes_[0]->getFrameRect(), URect(0, 0, 100, 50));
    EXPECT_EQ(probes_[1]->getFrameRect(), URect(0, 0, 300, 150));
}

TEST_F(MultiPaneTest, SizeToSubViewsTakesTheLargestPaneAndTheStrip)
{
    UMultiPane* view = make(UTabView::kTabsTop, 2);
    const int32_t tabHeight = view->getScheme()->getMetric(UScheme::kTabHeight);
    probes_[1]->setFrame(URect(0, 0, 300, 150), false);
    view->sizeToSubViews(0, 0);
    // The width is the larger of the widest pane, 300, and the room for two tabs. The height is
    // the tallest pane's 150 plus the tab strip.
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, std::max(300, 2 * view->getTabWidth()), 150 + tabHeight));
    EXPECT_EQ(probes_[1]->getFrameRect(), URect(0, 0, 300, 150));
}

// With kRespectValue the value chooses the pane on attaching, where a view that is already showing
// a pane hands its index to the value instead.
TEST_F(MultiPaneTest, AttachTellsTheShownPaneAndAValueCanChooseIt)
{
    auto* view = new UMultiPane(URect(0, 0, 400, 200), UTabView::kTabsTop | UTabView::kRespectValue);
    std::vector<PaneProbe*> panes{new PaneProbe("One"), new PaneProbe("Two")};
    for (PaneProbe* pane : panes)
        view->addView(pane);
    // Outside a window no pane is shown yet, so the choice is still open when the value is bound.
    EXPECT_EQ(view->countSubViews(), 0);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    value->setInt(1);
    view->setPaneValue(value.get());
    window_->addView(view);
    EXPECT_EQ(view->getFirstSubView(), panes[1]);
    ASSERT_FALSE(panes[1]->onAttach.empty());
    // The last message the pane heard must carry the attach mark, which tells it that it is shown
    // because the view entered the window.
    EXPECT_TRUE(panes[1]->onAttach.back());
    EXPECT_EQ(panes[1]->indices.back(), 1);
}

} // namespace vorn
