// Tests of dragging results out of a finder's list: by the first column, only with the drag
// flag, and the result itself arriving where it is dropped.
#include "gui/dialogs/ufinderview.h"

#include "collect/cmstring.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/dialogs/tests/findertesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/oledropsource.h"
#include "gui/view/udragpack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using findertest::kTexts;
using findertest::TextFinder;
using findertest::WordFilter;

// Takes every drop and keeps the text of the first object dropped and the drag's source.
class DropTarget : public UView
{
public:
    explicit DropTarget(const URect& frame) : UView(frame, ConstString("target")) {}
    bool dragEnter(const UPoint&, UDragPack*) override { return true; }
    int32_t drop(const UPoint&, UDragPack* pack) override
    {
        CmObject* object = pack->getObject(0);
        if (object && object->isTypeOf("CmString", true))
            dropped = String(ConstString(static_cast<CmString*>(object)->text16())).text8();
        source = pack->getSource();
        return 2;
    }
    std::string dropped;
    UView* source = nullptr;
};

class FinderDragTest : public controltest::ControlTest
{
protected:
    void TearDown() override
    {
        setDragLoopIdleHandler(nullptr);
        controltest::ControlTest::TearDown();
    }
    // A finder view of the texts in the window, searched for ".wav", and a drop target beside it.
    void showFinder(int32_t flags)
    {
        finder_ = IPtr<TextFinder>::adopt(new TextFinder(kTexts));
        ASSERT_TRUE(finder_->addFilter(new WordFilter(".wav", "Wave")));
        view_ = new UFinderView(URect(0, 0, 200, 190), finder_.get(), flags);
        show(view_);
        target_ = new DropTarget(URect(220, 10, 290, 190));
        show(target_);
        view_->pressStart();
        ASSERT_EQ(finder_->countResults(), 3);
    }
    // Presses on the list's client at the point, moves past the drag threshold and drops on the
    // target.
    void dragFrom(const UPoint& local)
    {
        UMatrixClient* client = view_->getResultList()->getMatrixClient();
        const Point drop = toScreen(target_, UPoint(20, 20));
        setDragLoopIdleHandler([this, drop] {
            display().injectMouseMove(drop);
            display().injectMouseButton(drop, OsButton::kLeft, false);
        });
        loop().buttons = OsButton::kLeft;
        loop().mouse = toScreen(client, local);
        const Point far = toScreen(client, UPoint(local.x + 40, local.y + 40));
        // Without a drag the list follows the held button until the last step lets it go.
        press(client, local,
              {[this, far] {
                   loop().mouse = far;
                   display().injectMouseMove(far);
               },
               [this] {
                   loop().buttons = 0;
                   display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
               }},
              false);
        controller().flushDeferred();
    }

    IPtr<TextFinder> finder_;
    UFinderView* view_ = nullptr;
    DropTarget* target_ = nullptr;
};

TEST_F(FinderDragTest, AResultDragsOutByItsFirstColumn)
{
    showFinder(UFinderView::kDragResults);
    // The second row holds the second result.
    dragFrom(UPoint(10, UFinderView::kRowHeight + 4));
    EXPECT_EQ(target_->dropped, "hat.wav");
    EXPECT_EQ(target_->source, view_->getResultList());
}

TEST_F(FinderDragTest, WithoutTheDragFlagNothingLeavesTheList)
{
    showFinder(0);
    dragFrom(UPoint(10, 4));
    EXPECT_EQ(target_->dropped, "");
    EXPECT_EQ(finder_->countResults(), 3);
}

} // namespace
} // namespace vorn
