// Tests of the rack view: exclusive expansion of its expand views, stepping through them, the
// lookups by name and by bits, and the stored form of the expanded set.
#include "gui/view/urackview.h"

#include "base/bitset.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uexpandview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

class RackViewTest : public controllertest::ScriptedControllerTest
{
protected:
    void SetUp() override
    {
        // The template is the body that the expand views below ask for by name. Its height of 30
        // is what an opened view gains.
        skintest::parseSkin(R"(<skin><templates><template name="Body" size="0,0,80,30"/></templates></skin>)", skin_);
        ASSERT_TRUE(skin_.ok);
        // The wizard is global, so TearDown has to set the description back to null. Otherwise
        // later tests would go on using one that belongs to this fixture.
        UIWizard::getGlobal()->setDescription(skin_.description);
        // The tests read frames and states right after a call, so an expansion must not be spread
        // over time.
        controller().setAnimationsEnabled(false);
        // Starts at 1 so that a reset to 0 can be told from a value that was never touched.
        changed_->setInt(1);
        rack_ = new URackView(URect(0, 0, 120, 10), 0, changed_.get());
        for (const char* name : {"A", "B", "C"}) {
            auto* view = new UExpandView(URect(0, 0, 120, 20), UExpandView::kVertical, ConstString(""),
                                         ConstString("Body"), static_cast<CmObject*>(provider_.get()), nullptr,
                                         ConstString(""));
            view->setName(ConstString(name));
            ASSERT_TRUE(rack_->addView(view));
        }
        // A fourth child that cannot expand. The tests use it to check that the rack leaves it out
        // of its list, its name lookup and its stored form.
        rack_->addView(new UView(URect(0, 0, 10, 10), ConstString("plain")));
    }
    void TearDown() override
    {
        rack_->release();
        UIWizard::getGlobal()->setDescription(nullptr);
    }
    // Gives the open states in rack order, so that one comparison shows both which view opened and
    // which ones closed.
    std::vector<bool> expanded() const
    {
        std::vector<bool> result;
        for (UExpandView* view : rack_->getExpandViews())
            result.push_back(view->isExpanded());
        return result;
    }

    skintest::ParsedSkin skin_;
    IPtr<FController> provider_ = IPtr<FController>::adopt(new FController());
    IPtr<UIntValue> changed_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    URackView* rack_ = nullptr;
};

} // namespace

TEST_F(RackViewTest, KeepsOnlyItsExpandViewsAndExpandsExclusively)
{
    ASSERT_EQ(rack_->getExpandViews().size(), 3u);
    EXPECT_TRUE(rack_->isAllCollapsed());
    EXPECT_EQ(rack_->indexOfExpanded(), -1);
    rack_->expandOnly(rack_->getExpandViews()[1], true);
    EXPECT_EQ(expanded(), (std::vector<bool>{false, true, false}));
    // The rack, a column, makes room for the open view's body.
    EXPECT_EQ(rack_->getExpandViews()[2]->getFrameRect().top, 20 + 50);
    rack_->expandOnly(rack_->getExpandViews()[0], true);
    EXPECT_EQ(expanded(), (std::vector<bool>{true, false, false}));
    rack_->expandOnly(rack_->getExpandViews()[0], false);
    EXPECT_TRUE(rack_->isAllCollapsed());
    // A null view has to be accepted without a crash. What it does to the others is not checked,
    // since the next call opens them all.
    rack_->expandOnly(nullptr, true);
    rack_->setAllExpanded(true);
    EXPECT_EQ(expanded(), (std::vector<bool>{true, true, true}));
    // With several views open the index is that of the first one.
    EXPECT_EQ(rack_->indexOfExpanded(), 0);
}

TEST_F(RackViewTest, NextAndPreviousWrapRound)
{
    struct Case
    {
        int32_t start;
        bool next;
        int32_t result;
    };
    // A start of -1 means that nothing is open: next then opens the first view and previous the
    // last. From 2, next wraps to 0, and from 0, previous wraps to 2.
    const Case cases[] = {{2, true, 0}, {0, true, 1}, {-1, true, 0}, {0, false, 2}, {2, false, 1}, {-1, false, 2}};
    for (const Case& c : cases) {
        // Closes what the case before left open, otherwise a start of -1 would not hold.
        rack_->setAllExpanded(false);
        if (c.start >= 0)
            rack_->expandOnly(rack_->getExpandViews()[size_t(c.start)], true);
        if (c.next)
            rack_->expandNext();
        else
            rack_->expandPrevious();
        EXPECT_EQ(rack_->indexOfExpanded(), c.result) << "start " << c.start << (c.next ? " next" : " previous");
        EXPECT_EQ(expanded()[size_t(c.result)], true);
    }
    rack_->setAllExpanded(false);
    rack_->expandFirst();
    EXPECT_EQ(expanded(), (std::vector<bool>{true, false, false}));
}

TEST_F(RackViewTest, ByNameAndByBits)
{
    EXPECT_EQ(rack_->findByName(ConstString("B")), rack_->getExpandViews()[1]);
    EXPECT_EQ(rack_->findByName(ConstString("plain")), nullptr);
    // An unknown name is reported as false and must open nothing; the states compared below would
    // show it.
    EXPECT_FALSE(rack_->setExpandedByName(ConstString("D"), true, true));
    EXPECT_FALSE(rack_->isExpandedByName(ConstString("D")));
    // The last argument asks for exclusive expansion. With false, C joins A; with true, B closes
    // both of them.
    EXPECT_TRUE(rack_->setExpandedByName(ConstString("A"), true, false));
    EXPECT_TRUE(rack_->setExpandedByName(ConstString("C"), true, false));
    EXPECT_EQ(expanded(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(rack_->setExpandedByName(ConstString("B"), true, true));
    EXPECT_EQ(expanded(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(rack_->isExpandedByName(ConstString("B")));
    BitSet bits;
    ASSERT_TRUE(bits.setSize(3));
    // Bit numbers are positions in the list of expand views. Bit 1 stays clear, so B, open until
    // now, has to close.
    bits.setBit(0);
    bits.setBit(2);
    rack_->setExpandedFromBits(bits);
    EXPECT_EQ(expanded(), (std::vector<bool>{true, false, true}));
}

TEST_F(RackViewTest, StoresTheExpandedSetByNameAndRestoresIt)
{
    rack_->setExpandedByName(ConstString("B"), true, true);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(rack_->store(*stored));
    // Neither 0 nor 1, so a read that leaves the variable alone cannot look like a stored state.
    int64_t state = -1;
    ASSERT_TRUE(stored->getInt64(ConstString("B"), state));
    EXPECT_EQ(state, 1);
    ASSERT_TRUE(stored->getInt64(ConstString("A"), state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(stored->hasAttribute(ConstString("plain")));
    // Opens everything first, so that restoring has to close A and C as well as leave B open.
    rack_->setAllExpanded(true);
    EXPECT_TRUE(rack_->restore(*stored));
    EXPECT_EQ(expanded(), (std::vector<bool>{false, true, false}));
    // A view whose name is missing collapses.
    IPtr<FAttributes> partial = IPtr<FAttributes>::adopt(new FAttributes());
    partial->setInt(ConstString("C"), 1);
    EXPECT_TRUE(rack_->restore(*partial));
    EXPECT_EQ(expanded(), (std::vector<bool>{false, false, true}));
}

TEST_F(RackViewTest, AnswersItsGroupQuestionAndResetsTheChangeValue)
{
    FMessage aware("UExpandViewAware");
    EXPECT_EQ(rack_->notify(&aware), 1);
    EXPECT_EQ(rack_->getExpandViews()[0]->findExpandGroup(), rack_);
    // The first message must not have reset the value already, or the 0 checked below would prove
    // nothing about the second one.
    ASSERT_EQ(changed_->getInt(), 1);
    FMessage stateChanged("expandStateChanged");
    EXPECT_EQ(rack_->notify(&stateChanged), 1);
    EXPECT_EQ(changed_->getInt(), 0);
    FMessage other("Other");
    EXPECT_NE(rack_->notify(&other), 1);
}

TEST_F(RackViewTest, AViewThatLeavesTheRackLeavesItsList)
{
    UExpandView* first = rack_->getExpandViews()[0];
    // Removing hands the reference back to the caller, so the test releases the view itself.
    ASSERT_TRUE(rack_->removeView(first));
    first->release();
    EXPECT_EQ(rack_->getExpandViews().size(), 2u);
    // Nothing is open, so next takes index 0, which is now the view that used to be second. A
    // stale entry in the list would still point to the released view.
    rack_->expandNext();
    EXPECT_EQ(expanded(), (std::vector<bool>{true, false}));
}

} // namespace vorn
