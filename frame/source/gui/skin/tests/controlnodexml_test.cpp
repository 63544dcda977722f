// Tests of the control elements read from skin XML text: the typed fields of each kind as the
// description parser makes them, and the XML written back reading to the same XML again.
#include "gui/skin/fslidernode.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/ftextnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Runs control elements through the skin parser, with one skin text serving both tests. The first
// test checks the kind of each row and the fields its attributes became. The second writes the
// template out as XML, parses that text into another description and compares the XML of the two.
// Children are reached by position, so a row added, removed or moved in the text also changes the
// child count, the table of kinds and the indexes in the first test.
const char* const kControlsSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Controls">
      <text name="t" size="1,2,30,10" style="border|led" just="left" units="Hz" titlecolor="red"/>
      <edit name="e" style="immediate|fit-string"/>
      <valuebox name="v" style="no-updown|popup-slider"/>
      <optmenu name="o" popup-size="0,20,80,100"/>
      <bitmaptext name="b" bitmapfont="lcd" style="rotate-180"/>
      <label titleNT="Plain" just="right"/>
      <textview name="tv" just="center" style="edit" maxwidth="200"/>
      <switch name="s" style="multiple|rollover" bitmap="sw" onMousedown="press"/>
      <checkbox name="c" style="cross|usefont"/>
      <button title="OK" style="default"/>
      <slider name="sl" style="vertical|jump" handle="cap" offset="4,5"/>
      <rangeslider name="lo" name2="hi" style="horizontal|relative"/>
      <knob name="k" bitmap="strip" style="showvalue|invert"/>
      <hoverpad name="h" setting="3"/>
    </template>
  </templates>
</skin>
)";

TEST(ControlElementXml, ParserMakesTheTypedElements)
{
    skintest::ParsedSkin skin;
    skintest::parseSkin(kControlsSkin, skin);
    ASSERT_TRUE(skin.ok);
    FTagNode* panel = skin.description->findTemplate("Controls");
    ASSERT_NE(panel, nullptr);
    // This check is fatal because the code below takes children 0 to 13 by index.
    ASSERT_EQ(panel->countChildren(), 14);

    // One kind per row of the skin text, in document order. The casts further down are unchecked
    // and rely on this order: a child of another kind would be read as the wrong class.
    const int32_t kinds[] = {kTagText,   kTagEdit,     kTagValueBox, kTagOptMenu, kTagBitmapText,
                             kTagLabel,  kTagTextView, kTagSwitch,   kTagCheckBox, kTagButton,
                             kTagSlider, kTagRangeSlider, kTagKnob,  kTagHoverPad};
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(panel->getChild(i)->getKind(), kinds[i]) << i;

    auto* text = static_cast<FTextNode*>(panel->getChild(0));
    EXPECT_EQ(text->getStyle(), FTextNode::kBorder | FTextNode::kLed);
    EXPECT_EQ(text->getJustification(), 1);
    EXPECT_STREQ(text->getUnits().text8(), "Hz");
    // The third number of "1,2,30,10" is a width, not a right edge, which would give 30 - 1 = 29.
    EXPECT_EQ(text->getWidth(), 30);
    // The two flags come from the enumerations of different classes, so one is cast to an integer
    // before they are combined.
    EXPECT_EQ(static_cast<FTextNode*>(panel->getChild(1))->getStyle(), int32_t(FEditNode::kImmediate) | FTextNode::kFitString);
    EXPECT_EQ(static_cast<FTextNode*>(panel->getChild(2))->getStyle(),
              FValueBoxNode::kNoUpDown | FValueBoxNode::kPopupSlider);
    // The popup size is a position followed by a width and a height, while Rect takes edges:
    // "0,20,80,100" gives right 0 + 80 = 80 and bottom 20 + 100 = 120.
    EXPECT_EQ(static_cast<FOptMenuNode*>(panel->getChild(3))->getPopupRect(), Rect(0, 20, 80, 120));
    EXPECT_STREQ(static_cast<FBitmapTextNode*>(panel->getChild(4))->getBitmapFont().text8(), "lcd");
    auto* label = static_cast<FLabelNode*>(panel->getChild(5));
    // A title given as titleNT instead of title turns translation off for the label.
    EXPECT_FALSE(label->getTranslateTitle());
    EXPECT_EQ(label->getJustification(), 2);
    EXPECT_EQ(static_cast<FTextViewNode*>(panel->getChild(6))->getStyle(), FTextViewNode::kEdit);
    auto* button = static_cast<FSwitchNode*>(panel->getChild(7));
    // Two style names stand against three bits here, 0x400, 8 and 1, so do not count on one bit
    // per name.
    EXPECT_EQ(button->getStyle(), 9 | 0x400);
    EXPECT_STREQ(button->getEvent(FSwitchNode::kMouseDown).text8(), "press");
    EXPECT_EQ(static_cast<FCheckBoxNode*>(panel->getChild(8))->getStyle(), FCheckBoxNode::kCross | FCheckBoxNode::kUseFont);
    EXPECT_TRUE(static_cast<FButtonNode*>(panel->getChild(9))->isDefault());
    auto* slider = static_cast<FSliderNode*>(panel->getChild(10));
    EXPECT_EQ(slider->getStyle(), 0x81);
    EXPECT_EQ(slider->getOffset(), Point(4, 5));
    auto* range = static_cast<FRangeSliderNode*>(panel->getChild(11));
    EXPECT_EQ(range->getStyle(), FRangeSliderNode::kHorizontal | FRangeSliderNode::kRelative);
    EXPECT_STREQ(range->getName2().text8(), "hi");
    EXPECT_EQ(static_cast<FKnobNode*>(panel->getChild(12))->getStyle(), 0x80 | 0x8);
    EXPECT_EQ(static_cast<FHoverPadNode*>(panel->getChild(13))->getSetting(), 3);
}

TEST(ControlElementXml, WrittenXmlReadsBackToTheSameXml)
{
    skintest::ParsedSkin first;
    skintest::parseSkin(kControlsSkin, first);
    ASSERT_TRUE(first.ok);
    FTagNode* panel = first.description->findTemplate("Controls");
    ASSERT_NE(panel, nullptr);
    const std::string written = skintest::toXml(*panel);
    ASSERT_NE(written.find("rangeslider"), std::string::npos);

    // The written text starts at the template element, so it needs the skin and templates elements
    // around it before findTemplate can find it again.
    const std::string again = "<skin><templates>" + written + "</templates></skin>";
    skintest::ParsedSkin second;
    skintest::parseSkin(again.c_str(), second);
    ASSERT_TRUE(second.ok);
    FTagNode* reread = second.description->findTemplate("Controls");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->countChildren(), panel->countChildren());
    // Written text is compared with written text, not with the skin text above, so the writer may
    // choose its own attribute order and spelling as long as a second pass repeats it.
    EXPECT_EQ(skintest::toXml(*reread), written);
}

} // namespace
} // namespace vorn
