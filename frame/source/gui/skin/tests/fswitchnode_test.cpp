// Tests of the button and switch view elements: switch kinds and flags, the events and their
// compiled form, the kinds without compiled records, check boxes, up-down boxes and hover pads.
#include "gui/skin/fswitchnode.h"

#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace controlnodetest;

TEST(FSwitchNode, StyleIsAKindOredWithFlags)
{
    struct Case
    {
        const char* style; // null: no attribute
        int32_t read;
        const char* written;
    };
    const Case cases[] = {
        {nullptr, 1, "onoff"},
        {"immediate", 0x100, "push|immediate"},
        {"push|edit", 0x2000, "push|clickthrough|edit"},
        {"commandmenu|rollover", 7 | 0x400, "commandmenu|rollover"},
        {"off", 3, "off"},
        {"increment|hide-inactive|respectheight", 5 | 0x200 | 0x100000, "increment|hide-inactive|respectheight"},
        {"off-on-remove", 0x400000, "push|off-on-remove"},
        {"postmessage scheme", 11 | 0x10000, "postmessage|scheme"},
    };
    for (const Case& c : cases) {
        IPtr<CmArray> list = makeList({});
        if (c.style)
            setAttribute(*list, "style", c.style);
        std::unique_ptr<FSwitchNode> node(static_cast<FSwitchNode*>(FTagNode::createByTag("switch", *list)));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getStyle(), c.read) << (c.style ? c.style : "-");
        EXPECT_EQ(writtenValue(*node, "style"), c.written) << (c.style ? c.style : "-");
        EXPECT_EQ(rewritten(*node)->getStyle(), c.read) << (c.style ? c.style : "-");
    }
}

TEST(FSwitchNode, ReadsBitmapsEventsOffsetAndOpacity)
{
    auto node = readElement<FSwitchNode>("switch", {{"bitmap", "bmPower"},
                                                    {"icon", "icPower"},
                                                    {"icon2", "icPower2"},
                                                    {"blink", "recording"},
                                                    {"rate", "tempo"},
                                                    {"just", "left|top"},
                                                    {"offset", "3,-4"},
                                                    {"onMouseover", "glow"},
                                                    {"onSwitchoff", "script:fade"},
                                                    {"opacity", "#80"}});
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getBitmap().text8(), "bmPower");
    EXPECT_STREQ(node->getIcon().text8(), "icPower");
    EXPECT_STREQ(node->getIcon2().text8(), "icPower2");
    EXPECT_STREQ(node->getBlink().text8(), "recording");
    EXPECT_STREQ(node->getRate().text8(), "tempo");
    EXPECT_EQ(node->getJustification(), 0x11);
    EXPECT_EQ(node->getOffset(), Point(3, -4));
    EXPECT_STREQ(node->getEvent(FSwitchNode::kMouseOver).text8(), "glow");
    EXPECT_STREQ(node->getEvent(FSwitchNode::kSwitchOff).text8(), "script:fade");
    EXPECT_TRUE(node->getEvent(FSwitchNode::kMouseDown).isEmpty());
    EXPECT_TRUE(node->getEvent(6).isEmpty());
    EXPECT_TRUE(node->getEvent(-1).isEmpty());
    EXPECT_EQ(node->getOpacity(), 128);

    EXPECT_EQ(writtenValue(*node, "offset"), "3,-4");
    EXPECT_EQ(writtenValue(*node, "opacity"), "128");
    EXPECT_EQ(writtenValue(*node, "just"), "left|top");
    EXPECT_EQ(writtenValue(*node, "onSwitchoff"), "script:fade");
    std::unique_ptr<FSwitchNode> copy = rewritten(*node);
    EXPECT_TRUE(sameAttributes(*written(*node), *written(*copy)));

    auto plain = readElement<FSwitchNode>("switch", {{"opacity", "100"}, {"offset", "7"}});
    EXPECT_EQ(plain->getOpacity(), 100);
    EXPECT_EQ(plain->getOffset(), Point());
    EXPECT_EQ(writtenValue(*plain, "just"), "");
    EXPECT_EQ(readElement<FSwitchNode>("switch", {})->getOpacity(), -1);
}

TEST(FSwitchNode, EventsAreInTheRecordOnlyWhenOneIsSet)
{
    auto quiet = readElement<FSwitchNode>("switch", {{"bitmap", "b"}});
    auto loud = readElement<FSwitchNode>("switch", {{"bitmap", "b"}, {"onSwitchoff", "blink"}});
    bool ok = false;
    const int64_t quietSize = compiledRecord(*quiet, &ok)->getSize();
    ASSERT_TRUE(ok);
    IPtr<FMemoryStream> loudRecord = compiledRecord(*loud, &ok);
    ASSERT_TRUE(ok);
    // Six strings follow the flag: five empty ones and "blink".
    const int64_t extra = loudRecord->getSize() - quietSize;
    EXPECT_GT(extra, 0);

    // The flag sits right before the events: the last 32-bit number of the quiet record is 0.
    IPtr<FMemoryStream> quietRecord = compiledRecord(*quiet, &ok);
    const uint8_t* bytes = quietRecord->getData();
    const int64_t size = quietRecord->getSize();
    EXPECT_EQ(bytes[size - 4] | bytes[size - 3] | bytes[size - 2] | bytes[size - 1], 0);
    const uint8_t* loudBytes = loudRecord->getData();
    EXPECT_EQ(loudBytes[quietSize - 4], 1);

    std::unique_ptr<FSwitchNode> restored = compiledCopy(*loud);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getEvent(FSwitchNode::kSwitchOff).text8(), "blink");
    EXPECT_STREQ(restored->getBitmap().text8(), "b");
    std::unique_ptr<FSwitchNode> restoredQuiet = compiledCopy(*quiet);
    ASSERT_NE(restoredQuiet, nullptr);
    EXPECT_FALSE(restoredQuiet->hasEvents());
}

TEST(FSwitchNode, RestoredSwitchKeepsDefaultOffsetAndOpacity)
{
    auto node = readElement<FSwitchNode>("switch", {{"style", "repeat"}, {"offset", "2,2"}, {"opacity", "50"}, {"just", "right"}});
    std::unique_ptr<FSwitchNode> restored = compiledCopy(*node);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), 8);
    EXPECT_EQ(restored->getJustification(), 2);
    EXPECT_EQ(restored->getOffset(), Point());
    EXPECT_EQ(restored->getOpacity(), -1);
}

TEST(FSwitchNode, DerivedKindsNeedTheirNameAndHaveNoCompiledRecord)
{
    auto gadget = readElement<FPopupOverlayGadgetNode>("popupoverlaygadget", {{"template", "Overlay"}, {"maskcolor", "#000000"}});
    ASSERT_NE(gadget, nullptr);
    EXPECT_TRUE(gadget->isKind(kTagSwitch));
    EXPECT_TRUE(gadget->isComplete());
    EXPECT_STREQ(gadget->getMaskColor().text8(), "#000000");
    EXPECT_EQ(writtenValue(*gadget, "template"), "Overlay");
    EXPECT_FALSE(readElement<FPopupOverlayGadgetNode>("popupoverlaygadget", {})->isComplete());
    EXPECT_EQ(compiledCopy(*gadget), nullptr);

    auto textSwitch = readElement<FBitmapTextSwitchNode>("bitmaptextswitch", {{"fontNames", "fnt"}, {"margin", "4"}, {"style", "button"}});
    ASSERT_NE(textSwitch, nullptr);
    EXPECT_TRUE(textSwitch->isKind(kTagSwitch));
    EXPECT_TRUE(textSwitch->isComplete());
    EXPECT_EQ(textSwitch->getMargin(), 4);
    EXPECT_EQ(textSwitch->getStyle(), 4);
    EXPECT_EQ(writtenValue(*textSwitch, "margin"), "4");
    EXPECT_FALSE(readElement<FBitmapTextSwitchNode>("bitmaptextswitch", {{"margin", ""}})->isComplete());
    EXPECT_EQ(readElement<FBitmapTextSwitchNode>("bitmaptextswitch", {{"margin", ""}})->getMargin(), 0);
    EXPECT_EQ(compiledCopy(*textSwitch), nullptr);

    std::unique_ptr<FTagNode> plain(FTagNode::createByKind(kTagSwitch));
    EXPECT_FALSE(plain->isKind(kTagPopupOverlayGadget));
}

TEST(FButtonNode, DefaultFlagIsWrittenOnlyWhenSet)
{
    auto button = readElement<FButtonNode>("button", {{"style", "default"}, {"title", "OK"}});
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isDefault());
    EXPECT_EQ(writtenValue(*button, "style"), "default");
    auto plain = readElement<FButtonNode>("button", {{"style", "defaults"}});
    EXPECT_FALSE(plain->isDefault());
    EXPECT_EQ(writtenValue(*plain, "style"), "<none>");
    // The record holds nothing of its own.
    std::unique_ptr<FButtonNode> restored = compiledCopy(*button);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->isDefault());
    EXPECT_STREQ(restored->getTitle().text8(), "OK");
}

TEST(FHelpButtonNode, LocatorRoundTrips)
{
    auto help = readElement<FHelpButtonNode>("helpbutton", {{"locator", "mixer.html#eq"}});
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(writtenValue(*help, "locator"), "mixer.html#eq");
    std::unique_ptr<FHelpButtonNode> restored = compiledCopy(*help);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getLocator().text8(), "mixer.html#eq");
}

TEST(FCheckBoxNode, CrossIsAChoiceBeforeTheFlags)
{
    struct Case
    {
        const char* style;
        int32_t read;
        const char* written;
    };
    const Case cases[] = {
        {"cross|radio", FCheckBoxNode::kCross | FCheckBoxNode::kRadio, "cross|radio"},
        {"push usefont", FCheckBoxNode::kPush | FCheckBoxNode::kUseFont, "usefont|push"},
        {"crossed", 0, ""},
        {"cross", FCheckBoxNode::kCross, "cross"},
    };
    for (const Case& c : cases) {
        auto box = readElement<FCheckBoxNode>("checkbox", {{"style", c.style}, {"bitmap", "bmCheck"}});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getStyle(), c.read) << c.style;
        EXPECT_EQ(writtenValue(*box, "style"), c.written) << c.style;
        std::unique_ptr<FCheckBoxNode> restored = compiledCopy(*box);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->getStyle(), c.read);
        EXPECT_STREQ(restored->getBitmap().text8(), "bmCheck");
    }
}

TEST(FUpDownBoxNode, FlagsRoundTrip)
{
    auto box = readElement<FUpDownBoxNode>("updownbox", {{"style", "leftright|transparent|repeat"}});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getStyle(), FUpDownBoxNode::kLeftRight | FUpDownBoxNode::kTransparent | FUpDownBoxNode::kRepeat);
    EXPECT_EQ(writtenValue(*box, "style"), "leftright|transparent|repeat");
    std::unique_ptr<FUpDownBoxNode> restored = compiledCopy(*box);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), box->getStyle());
}

TEST(FHoverPadNode, DelaysAndSettingDefaultAndStayOutOfTheRecord)
{
    auto pad = readElement<FHoverPadNode>("hoverpad", {{"style", "persist|off-on-remove"}, {"show-delay", "250"}, {"hide-delay", "#14"}});
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getStyle(), FHoverPadNode::kPersist | FHoverPadNode::kOffOnRemove);
    EXPECT_EQ(pad->getShowDelay(), 250);
    EXPECT_EQ(pad->getHideDelay(), 20);
    EXPECT_EQ(pad->getSetting(), 1);
    EXPECT_EQ(writtenValue(*pad, "style"), "persist|off-on-remove");
    EXPECT_EQ(writtenValue(*pad, "setting"), "1");
    EXPECT_EQ(writtenValue(*pad, "show-delay"), "250");

    std::unique_ptr<FHoverPadNode> restored = compiledCopy(*pad);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), pad->getStyle());
    EXPECT_EQ(restored->getShowDelay(), -1);
    EXPECT_EQ(restored->getHideDelay(), -1);
    EXPECT_EQ(restored->getSetting(), 1);
}

} // namespace
} // namespace vorn
