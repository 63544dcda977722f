// Tests of the picture elements: image styles with the two-bit "animate", margins, the decor and
// texture choices, the render and drag pad defaults, the bitmap display and scale fields, which
// kinds are complete, and which have compiled records.
#include "gui/skin/fimagenodes.h"

#include "gui/skin/ftagattributes.h"
#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace controlnodetest;

// Checks the picture elements along two routes. Attributes are read into an element and written
// back as attributes, and an element is stored in a compiled record and restored from it. The
// routes differ in what they keep: several fields survive the attributes but are absent from the
// record, and some kinds refuse a record altogether. The tests pin these losses as well as the
// kept values, so a change to a record's contents shows up here.
TEST(FImageNode, HRepeatMarginIsWrittenWithAnimateAndReadsBackTheSame)
{
    auto image = readElement<FImageNode>("image", {{"bitmap", "panel"}, {"style", "hrepeatmargin"}});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getStyle(), 0x8);
    // The "animate" style covers two bits, 0x20 and 0x8, and shares the second with
    // "hrepeatmargin". Bit 0x8 alone is enough for the writer to name both, and reading both names
    // gives 0x8 | 0x28 = 0x28.
    EXPECT_EQ(writtenValue(*image, "style"), "hrepeatmargin|animate");
    EXPECT_EQ(rewritten(*image)->getStyle(), 0x28);
}

TEST(FImageNode, MarginsTakeStarsAndTheRecordKeepsAllButTheCollection)
{
    auto image = readElement<FImageNode>("image", {{"name", "strip"},
                                                   {"bitmap", "frame"},
                                                   {"collection", "leds"},
                                                   {"style", "tiledmargin|keepaspect"},
                                                   {"margins", "4,5,*,7"}});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getMargins(), Rect(4, 5, kOpenEdge, 7));
    EXPECT_EQ(image->getStyle(), kImageTiledMargin | kImageKeepAspect);
    // A star is accepted when reading but not written back: the open edge goes out as its number,
    // the largest 32-bit integer.
    EXPECT_EQ(writtenValue(*image, "margins"), "4,5,2147483647,7");
    EXPECT_EQ(writtenValue(*image, "collection"), "leds");

    std::unique_ptr<FImageNode> restored = compiledCopy(*image);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getBitmap().text8(), "frame");
    EXPECT_EQ(restored->getStyle(), image->getStyle());
    EXPECT_EQ(restored->getMargins(), image->getMargins());
    // The collection is written as an attribute, as checked above, but the record does not carry
    // it, so the restored element has none.
    EXPECT_TRUE(restored->getCollection().isEmpty());
}

TEST(FDecorNode, StyleIsASignedChoice)
{
    struct Case
    {
        const char* style;
        int32_t value;
        const char* written;
    };
    // The style is one number chosen by one name, not a set of bits; with -1 every bit is set, so
    // testing bits could not tell the choices apart. An unknown name falls back to 0, which is
    // written as "workarea".
    const Case cases[] = {
        {"solidrect", -1, "solidrect"},
        {"solidroundrect", -2, "solidroundrect"},
        {"toptab-inactive", 14, "toptab-inactive"},
        {"separator", 17, "separator"},
        {"nothing-known", 0, "workarea"},
    };
    for (const Case& c : cases) {
        auto decor = readElement<FDecorNode>("decor", {{"style", c.style}, {"bgcolor", "face"}});
        ASSERT_NE(decor, nullptr);
        EXPECT_EQ(decor->getStyle(), c.value) << c.style;
        EXPECT_EQ(writtenValue(*decor, "style"), c.written) << c.style;
        std::unique_ptr<FDecorNode> restored = compiledCopy(*decor);
        ASSERT_NE(restored, nullptr);
        // The negative choices must come back from the record with their sign.
        EXPECT_EQ(restored->getStyle(), c.value);
        // The background colour was read from the attributes, but the record leaves it out.
        EXPECT_TRUE(restored->getBackgroundColor().isEmpty());
    }
}

TEST(FTextureNode, AlignmentIsOneNameAndAlphaDefaultsToOpaque)
{
    auto texture = readElement<FTextureNode>("texture", {{"bitmap", "wood"}, {"align", "ancestor3"}, {"style", "tiled"}});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getAlignment(), 3);
    EXPECT_EQ(texture->getAlpha(), 255);
    EXPECT_EQ(texture->getStyle(), FTextureNode::kTiled);
    EXPECT_EQ(writtenValue(*texture, "align"), "ancestor3");
    EXPECT_EQ(rewritten(*texture)->getAlignment(), 3);

    // "client" is choice 0 and is still written by name. The alpha is read as hexadecimal after
    // "#" and written as decimal: "#80" becomes 128.
    auto client = readElement<FTextureNode>("texture", {{"bitmap", "wood"}, {"align", "client"}, {"alpha", "#80"}});
    EXPECT_EQ(client->getAlignment(), 0);
    EXPECT_EQ(client->getAlpha(), 0x80);
    EXPECT_EQ(writtenValue(*client, "align"), "client");
    EXPECT_EQ(writtenValue(*client, "alpha"), "128");
    EXPECT_EQ(readElement<FTextureNode>("texture", {{"align", "monitor"}, {"bitmap", "x"}})->getAlignment(), 10);
}

TEST(FRenderNode, DefaultsToFullScaleOpaqueAndNoClip)
{
    auto render = readElement<FRenderNode>("render", {{"template", "Thumb"}});
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getScale(), 100);
    EXPECT_EQ(render->getAlpha(), 255);
    EXPECT_EQ(render->getClipWidth(), 0);
    EXPECT_EQ(render->getClipHeight(), 0);

    // The clip is a position followed by a width and a height, not two corners: "1,2,30,40" starts
    // at (1, 2) and is 30 wide and 40 high.
    auto clipped = readElement<FRenderNode>("render", {{"template", "Thumb"}, {"scale", "50"}, {"clip", "1,2,30,40"}});
    EXPECT_EQ(clipped->getScale(), 50);
    EXPECT_EQ(clipped->getClipPosition(), Point(1, 2));
    EXPECT_EQ(clipped->getClipWidth(), 30);
    EXPECT_EQ(clipped->getClipHeight(), 40);
    EXPECT_EQ(writtenValue(*clipped, "clip"), "1,2,30,40");
    EXPECT_EQ(writtenValue(*clipped, "scale"), "50");
    // Names, values and their order must all match. The lists and the copied element are
    // temporaries that live until the end of this whole expression, so the references passed in
    // stay valid.
    EXPECT_TRUE(sameAttributes(*written(*clipped), *written(*rewritten(*clipped))));
}

TEST(FDragPadNode, StyleNamesFollowTheirWritingOrder)
{
    // The names are given with spaces and in reverse of the writing order. The writer goes by its
    // own order and joins with "|", so the input order is lost while the value 0xF stays.
    auto pad = readElement<FDragPadNode>("dragpad", {{"source", "clip"},
                                                     {"style", "allow-copy framed filled ignore-touching"},
                                                     {"color", "red"},
                                                     {"margins", "1,1,2,2"}});
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getStyle(), 0xF);
    EXPECT_EQ(writtenValue(*pad, "style"), "ignore-touching|filled|framed|allow-copy");
    // Unlike the clip of a render element, the four margins are taken as they stand, with no width
    // or height added.
    EXPECT_EQ(pad->getMargins(), Rect(1, 1, 2, 2));
    EXPECT_STREQ(pad->getColor().text8(), "red");
    EXPECT_TRUE(sameAttributes(*written(*pad), *written(*rewritten(*pad))));
}

TEST(FImageNodes, CompletenessFollowsTheNamesEachKindNeeds)
{
    struct Case
    {
        const char* tag;
        // The list does not own its pairs. They last as long as the table because each row is
        // initialised in place by braces; a Case copied into something that outlives the table
        // would point at dead pairs.
        Attributes attributes;
        bool complete;
    };
    // An image needs a bitmap or a collection, either one being enough. The last three kinds are
    // complete without any attribute.
    const Case cases[] = {
        {"image", {}, false},
        {"image", {{"bitmap", "b"}}, true},
        {"image", {{"collection", "c"}}, true},
        {"texture", {}, false},
        {"texture", {{"bitmap", "b"}}, true},
        {"render", {}, false},
        {"render", {{"template", "t"}}, true},
        {"dragpad", {}, false},
        {"dragpad", {{"target", "t"}}, true},
        {"bitmapdisplay", {}, false},
        {"bitmapdisplay", {{"bitmap", "b"}}, true},
        {"decor", {}, true},
        {"bitmapscale", {}, true},
        {"progressbar", {}, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FViewNode> element = readElement<FViewNode>(c.tag, c.attributes);
        ASSERT_NE(element, nullptr) << c.tag;
        EXPECT_EQ(element->isComplete(), c.complete) << c.tag;
    }
}

TEST(FImageNodes, TextureRenderAndDragPadHaveNoCompiledRecord)
{
    for (const char* tag : {"texture", "render", "dragpad"}) {
        // One attribute list serves all three tags, giving each a name to work with, so the
        // refusal is not down to an empty element.
        std::unique_ptr<FViewNode> element = readElement<FViewNode>(tag, {{"bitmap", "b"}, {"template", "t"}, {"source", "s"}});
        ASSERT_NE(element, nullptr) << tag;
        // Starts as true so that the false expected below can only come from the element's own
        // answer to writeCompiled. For these kinds compiledCopy therefore returns null.
        bool ok = true;
        compiledRecord(*element, &ok);
        EXPECT_FALSE(ok) << tag;
    }
}

TEST(FBitmapDisplayNode, OffsetNeedsTwoNumbersAndStaysOutOfTheRecord)
{
    auto display = readElement<FBitmapDisplayNode>("bitmapdisplay", {{"bitmap", "leds"},
                                                                     {"icon", "on"},
                                                                     {"icon2", "off"},
                                                                     {"offset", "3,4"},
                                                                     {"style", "inactive-dimmed|horizontal"}});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getOffset(), Point(3, 4));
    EXPECT_EQ(display->getStyle(), FBitmapDisplayNode::kInactiveDimmed | FBitmapDisplayNode::kHorizontal);
    // A single number is not taken as half an offset: "9" leaves the point at its default, not at
    // (9, 0).
    EXPECT_EQ(readElement<FBitmapDisplayNode>("bitmapdisplay", {{"bitmap", "x"}, {"offset", "9"}})->getOffset(), Point());

    std::unique_ptr<FBitmapDisplayNode> restored = compiledCopy(*display);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getBitmap().text8(), "leds");
    EXPECT_STREQ(restored->getIcon().text8(), "on");
    EXPECT_STREQ(restored->getIcon2().text8(), "off");
    EXPECT_EQ(restored->getStyle(), display->getStyle());
    // The offset (3, 4) read above is not in the record, so the copy falls back to the default
    // point.
    EXPECT_EQ(restored->getOffset(), Point());
}

TEST(FBitmapScaleNode, SegmentSizeDefaultsToOneAndTheRecordKeepsEverything)
{
    auto plain = readElement<FBitmapScaleNode>("bitmapscale", {{"segmentsize", ""}});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSegmentSize(), 1);

    auto scale = readElement<FBitmapScaleNode>("bitmapscale", {{"maximum", "peak"},
                                                               {"style", "vertical|manipulate"},
                                                               {"bitmap", "lit"},
                                                               {"background", "unlit"},
                                                               {"offset", "2,6"},
                                                               {"segmentsize", "3"}});
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getStyle(), FBitmapScaleNode::kVertical | FBitmapScaleNode::kManipulate);
    EXPECT_EQ(scale->getSegmentSize(), 3);
    EXPECT_EQ(writtenValue(*scale, "style"), "vertical|manipulate");
    std::unique_ptr<FBitmapScaleNode> restored = compiledCopy(*scale);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getMaximum().text8(), "peak");
    EXPECT_STREQ(restored->getBitmap().text8(), "lit");
    EXPECT_STREQ(restored->getBackground().text8(), "unlit");
    // Here the record does carry the offset, unlike that of the bitmap display.
    EXPECT_EQ(restored->getOffset(), Point(2, 6));
    EXPECT_EQ(restored->getSegmentSize(), 3);
    EXPECT_EQ(restored->getStyle(), scale->getStyle());
}

TEST(FProgressBarNode, StyleIsWrittenButNotStored)
{
    auto bar = readElement<FProgressBarNode>("progressbar", {{"name", "load"}, {"style", "nodigits animated"}});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getStyle(), FProgressBarNode::kNoDigits | FProgressBarNode::kAnimated);
    // Spaces between style names are accepted when reading, while the writer joins them with "|".
    EXPECT_EQ(writtenValue(*bar, "style"), "nodigits|animated");
    std::unique_ptr<FProgressBarNode> restored = compiledCopy(*bar);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getName().text8(), "load");
    // The record keeps the name but not the style, so a bar restored from it starts with no style
    // bits.
    EXPECT_EQ(restored->getStyle(), 0);
}

} // namespace
} // namespace vorn
