// Tests of the slider, range slider and knob view elements: the two style tables of sliders, the
// range slider's own table, the knob's bitmap rule and the process-wide knob mode, and the
// compiled records.
#include "gui/skin/fslidernode.h"

#include "gui/controls/uknob.h"
#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace controlnodetest;

TEST(FSliderNode, NewIsHorizontalAReadWithoutStyleIsZero)
{
    std::unique_ptr<FSliderNode> fresh(static_cast<FSliderNode*>(FTagNode::createByKind(kTagSlider)));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getStyle(), 8);
    EXPECT_EQ(readElement<FSliderNode>("slider", {})->getStyle(), 0);
}

TEST(FSliderNode, OrientationAndFlagsAreWrittenFromTheirTables)
{
    struct Case
    {
        const char* style;
        int32_t read;
        const char* written;
    };
    const Case cases[] = {
        {"vertical|jump", 0x81, "vertical|jump"},
        {"vertical-small-reversed", 0x4, "vertical-small-reversed|verticalsmallreverse"},
        {"horizontalsmallreverse", 0x20, "horizontal-small-reversed|horizontalsmallreverse"},
        {"horizontal-small ramp border", 0x10 | 0x200 | 0x400, "horizontal-small|ramp|border"},
        {"relative|touch|split-centered|multi-handle", 0x4000 | 0x100 | 0x2000000 | 0x8000000,
         "touch|relative|split-centered|multi-handle"},
        {"jump", 0x80, "jump"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        auto slider = readElement<FSliderNode>("slider", {{"style", c.style}});
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getStyle(), c.read) << c.style;
        EXPECT_EQ(writtenValue(*slider, "style"), c.written) << c.style;
        EXPECT_EQ(rewritten(*slider)->getStyle(), c.read) << c.style;
    }
}

TEST(FSliderNode, ReadsBitmapsOffsetStripColourAndMultiplier)
{
    auto slider = readElement<FSliderNode>("slider", {{"name", "volume"},
                                                      {"bitmap", "ribbon"},
                                                      {"handle", "cap"},
                                                      {"background", "track"},
                                                      {"offset", "2,3"},
                                                      {"stripcolor", "green"},
                                                      {"rotary-multiplier", "4"}});
    ASSERT_NE(slider, nullptr);
    EXPECT_STREQ(slider->getBitmap().text8(), "ribbon");
    EXPECT_STREQ(slider->getHandle().text8(), "cap");
    EXPECT_STREQ(slider->getBackground().text8(), "track");
    EXPECT_EQ(slider->getOffset(), Point(2, 3));
    EXPECT_STREQ(slider->getStripColor().text8(), "green");
    EXPECT_EQ(slider->getRotaryMultiplier(), 4);
    EXPECT_EQ(writtenValue(*slider, "offset"), "2,3");
    EXPECT_EQ(writtenValue(*slider, "rotary-multiplier"), "4");
    EXPECT_TRUE(sameAttributes(*written(*slider), *written(*rewritten(*slider))));

    // The record keeps neither the bitmap nor the multiplier.
    std::unique_ptr<FSliderNode> restored = compiledCopy(*slider);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getName().text8(), "volume");
    EXPECT_STREQ(restored->getHandle().text8(), "cap");
    EXPECT_STREQ(restored->getBackground().text8(), "track");
    EXPECT_EQ(restored->getOffset(), Point(2, 3));
    EXPECT_STREQ(restored->getStripColor().text8(), "green");
    EXPECT_TRUE(restored->getBitmap().isEmpty());
    EXPECT_EQ(restored->getRotaryMultiplier(), 0);
}

TEST(FRangeSliderNode, StyleComesFromItsOwnTableAndHasNoRecord)
{
    auto range = readElement<FRangeSliderNode>("rangeslider", {{"style", "vertical|respectheight|touch"},
                                                               {"name2", "high"},
                                                               {"handle2", "cap2"}});
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->isKind(kTagSlider));
    EXPECT_TRUE(range->isKind(kTagRangeSlider));
    EXPECT_EQ(range->getStyle(), FRangeSliderNode::kVertical | FRangeSliderNode::kRespectHeight);
    EXPECT_STREQ(range->getName2().text8(), "high");
    EXPECT_STREQ(range->getHandle2().text8(), "cap2");
    EXPECT_EQ(rewritten(*range)->getStyle(), range->getStyle());
    EXPECT_EQ(writtenValue(*range, "name2"), "high");
    bool ok = true;
    compiledRecord(*range, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(compiledCopy(*range), nullptr);

    std::unique_ptr<FTagNode> slider(FTagNode::createByKind(kTagSlider));
    EXPECT_FALSE(slider->isKind(kTagRangeSlider));
}

TEST(FKnobNode, BitmapHidesHandleBackgroundAndOffset)
{
    auto strip = readElement<FKnobNode>("knob", {{"bitmap", "dial"}, {"handle", "h"}, {"background", "b"}, {"offset", "1,1"}});
    ASSERT_NE(strip, nullptr);
    EXPECT_STREQ(strip->getBitmap().text8(), "dial");
    EXPECT_TRUE(strip->getHandle().isEmpty());
    EXPECT_TRUE(strip->getBackground().isEmpty());
    EXPECT_EQ(strip->getOffset(), Point());

    auto drawn = readElement<FKnobNode>("knob", {{"handle", "h"}, {"background", "b"}, {"offset", "5,6"},
                                                 {"style", "linear|rotate-handle alphaDial"}});
    EXPECT_STREQ(drawn->getHandle().text8(), "h");
    EXPECT_STREQ(drawn->getBackground().text8(), "b");
    EXPECT_EQ(drawn->getOffset(), Point(5, 6));
    EXPECT_EQ(drawn->getStyle(), UKnob::kLinear | UKnob::kRotateHandle | UKnob::kAlphaDial);
    EXPECT_EQ(writtenValue(*drawn, "style"), "rotate-handle|alphaDial|linear");
    EXPECT_EQ(writtenValue(*drawn, "offset"), "5,6");

    std::unique_ptr<FKnobNode> restored = compiledCopy(*drawn);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), drawn->getStyle());
    EXPECT_STREQ(restored->getHandle().text8(), "h");
    EXPECT_STREQ(restored->getBackground().text8(), "b");
    EXPECT_EQ(restored->getOffset(), Point(5, 6));
    EXPECT_STREQ(compiledCopy(*strip)->getBitmap().text8(), "dial");
}

class KnobModeTest : public ::testing::Test
{
protected:
    void TearDown() override { UKnob::setKnobMode(UKnob::kLinearMode); }
};

TEST_F(KnobModeTest, TheLastKnobReadSetsTheModeOfAllKnobs)
{
    UKnob::setKnobMode(UKnob::kLinearMode);
    auto first = readElement<FKnobNode>("knob", {{"knobmode", "circular"}});
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kCircular);
    auto second = readElement<FKnobNode>("knob", {{"knobmode", "relativ-circular"}});
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kRelativeCircular);
    auto third = readElement<FKnobNode>("knob", {});
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kRelativeCircular) << "a knob without the attribute leaves it";
    auto fourth = readElement<FKnobNode>("knob", {{"knobmode", "linear"}});
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kLinearMode);
    auto unknown = readElement<FKnobNode>("knob", {{"knobmode", "spiral"}});
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kCircular) << "no name chooses 0";
    EXPECT_EQ(writtenValue(*fourth, "knobmode"), "<none>");
}

} // namespace
} // namespace vorn
