// Tests of the overlay drawing: what it remembers as drawn and how each mode gives the view its
// content back.
#include "gui/view/uoverlaydrawing.h"

#include "gui/app/uoverlaywindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Records the repaint requests it gets instead of making them.
class RecordingView : public UView
{
public:
    RecordingView() : UView(URect(0, 0, 200, 100), ConstString("recording")) {}
    bool invalidRect(const URect& rect) override
    {
        invalidated.push_back(rect);
        return true;
    }
    bool updateRect(const URect& rect) override
    {
        updated.push_back(rect);
        return true;
    }
    std::vector<URect> invalidated;
    std::vector<URect> updated;
};

class OverlayDrawingTest : public controltest::ControlTest
{
protected:
    IPtr<RecordingView> view = IPtr<RecordingView>::adopt(new RecordingView);
};

TEST_F(OverlayDrawingTest, WhatIsDrawnAddsUpUntilAnEraseGivesItBackOnce)
{
    IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
    EXPECT_EQ(overlay->getMode(), UOverlayDrawing::kInvalidate) << "a new drawing invalidates";
    EXPECT_FALSE(overlay->isDirty());
    overlay->erase(view.get(), false);
    EXPECT_TRUE(view->invalidated.empty()) << "nothing drawn, nothing to give back";

    IPtr<UDrawPort> port = IPtr<UDrawPort>::adopt(overlay->getDrawPort(view.get()));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(overlay->getDrawPort(nullptr), nullptr);
    overlay->addDirty(*port, URect(10, 10, 20, 20));
    overlay->addDirty(*port, URect(50, 5, 60, 15));
    ASSERT_TRUE(overlay->isDirty());
    EXPECT_EQ(overlay->getDirty(), URect(10, 5, 60, 20)) << "the union of what was drawn";
    overlay->erase(view.get(), false);
    EXPECT_FALSE(overlay->isDirty());
    EXPECT_EQ(view->invalidated, std::vector<URect>{URect(10, 5, 60, 20)});
    EXPECT_TRUE(view->updated.empty());
    overlay->erase(view.get(), false);
    EXPECT_EQ(view->invalidated.size(), 1u) << "an erase empties the dirty rectangle";
}

TEST_F(OverlayDrawingTest, EachModeGivesTheContentBackItsOwnWay)
{
    struct Case
    {
        int32_t mode;
        bool immediate;
        bool invalidated;
        bool updated;
    };
    for (const Case& c : {Case{UOverlayDrawing::kInvalidate, false, true, false},
                          Case{UOverlayDrawing::kInvalidate, true, false, true},
                          Case{UOverlayDrawing::kUpdate, false, true, false},
                          Case{UOverlayDrawing::kUpdate, true, false, true},
                          Case{UOverlayDrawing::kRedraw, false, false, true},
                          Case{UOverlayDrawing::kOverlayWindow, true, false, false}}) {
        IPtr<RecordingView> target = IPtr<RecordingView>::adopt(new RecordingView);
        IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
        overlay->setMode(c.mode);
        overlay->restore(URect(1, 2, 3, 4), target.get(), c.immediate);
        EXPECT_EQ(target->invalidated.size(), c.invalidated ? 1u : 0u) << "mode " << c.mode << " " << c.immediate;
        EXPECT_EQ(target->updated.size(), c.updated ? 1u : 0u) << "mode " << c.mode << " " << c.immediate;
        overlay->restore(URect(), target.get(), true);
        EXPECT_EQ(target->invalidated.size() + target->updated.size(), (c.invalidated || c.updated) ? 1u : 0u)
            << "an empty rectangle asks for nothing";
    }
}

TEST_F(OverlayDrawingTest, ACopyKeepsTheModeAndNothingDrawn)
{
    IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
    overlay->setMode(UOverlayDrawing::kRedraw);
    IPtr<UDrawPort> port = IPtr<UDrawPort>::adopt(overlay->getDrawPort(view.get()));
    overlay->addDirty(*port, URect(0, 0, 5, 5));
    IPtr<UOverlayDrawing> copy = IPtr<UOverlayDrawing>::adopt(static_cast<UOverlayDrawing*>(overlay->clone()));
    EXPECT_EQ(copy->getMode(), UOverlayDrawing::kRedraw);
    EXPECT_FALSE(copy->isDirty());
    EXPECT_EQ(copy->getOverlayWindow(), nullptr);

    IPtr<UOverlayWindow> window = IPtr<UOverlayWindow>::adopt(new UOverlayWindow(view.get(), URect(0, 0, 10, 10)));
    overlay->setOverlayWindow(window.get());
    EXPECT_EQ(overlay->getOverlayWindow(), window.get());
    EXPECT_EQ(window->getRefCount(), 2) << "the drawing holds the window";
    EXPECT_EQ(copy->getOverlayWindow(), nullptr) << "copies do not share it";
    overlay->setOverlayWindow(nullptr);
    EXPECT_EQ(window->getRefCount(), 1);
}

} // namespace
} // namespace vorn
