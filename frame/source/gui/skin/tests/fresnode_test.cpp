// Tests of the resource element kinds: their families, attributes, completeness and writers, and
// the bitmaps, film strips and sections they make from real picture files.
#include "gui/skin/fresnode.h"

#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/udelegatedbitmap.h"
#include "gui/graphics/udynamicbitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/ucolortheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {

namespace {

using Element = std::unique_ptr<FTagNode>;

// The made node goes straight into a unique_ptr, so the caller owns it and it is deleted when the
// test scope ends, even when an ASSERT returns early.
Element element(const char* tag, AttributeTexts attributes = {})
{
    return Element(makeElement(tag, attributes));
}

// The kind is asked before the cast because static_cast checks nothing at run time. Film strips,
// sections, dbitmaps and themebitmaps pass too, since they answer kTagBitmap. A null node or one
// of another family gives null, which lets a caller test the result once instead of testing both
// the node and its kind.
FBitmapNode* asBitmap(FTagNode* node)
{
    return node && node->isKind(kTagBitmap) ? static_cast<FBitmapNode*>(node) : nullptr;
}

} // namespace

// The family relation runs one way: a filmstrip answers kTagBitmap, but a bitmap does not answer
// kTagFilmstrip. Code that casts after isKind depends on this, because a wrong yes would lead to a
// cast to the wrong class.
TEST(FResNode, KindsAnswerTheirFamily)
{
    struct Case
    {
        const char* tag;
        int32_t kind;
        // Wider families the element must answer besides its own kind. Code 0 is not tied to
        // resources: animation and the two collections answer it while refusing kTagRes.
        std::vector<int32_t> also;
        // Kinds that must be refused, picked from narrower kinds, siblings or separate families,
        // where a mistake in the isKind chain would show.
        std::vector<int32_t> never;
    };
    const Case cases[] = {
        {"res", kTagRes, {0}, {kTagBitmap, kTagCursor}},
        {"bitmap", kTagBitmap, {kTagRes, 0}, {kTagFilmstrip, kTagCursor}},
        {"filmstrip", kTagFilmstrip, {kTagBitmap, kTagRes, 0}, {kTagSection}},
        {"dbitmap", kTagDBitmap, {kTagBitmap, kTagRes}, {kTagFilmstrip}},
        {"themebitmap", kTagThemeBitmap, {kTagBitmap, kTagRes}, {kTagDBitmap}},
        {"section", kTagSection, {kTagBitmap, kTagRes}, {kTagThemeBitmap}},
        {"cursor", kTagCursor, {kTagRes, 0}, {kTagBitmap}},
        {"preset", kTagPreset, {kTagRes, 0}, {kTagBitmap}},
        {"animation", kTagAnimation, {0}, {kTagRes}},
        {"bitmapcollection", kTagBitmapCollection, {0}, {kTagBitmap, kTagRes}},
        {"propertycollection", kTagPropertyCollection, {0}, {kTagRes}},
    };
    for (const Case& c : cases) {
        // The node is made from its number here, not from its tag, so comparing getTagName with
        // the row checks that the number and the tag lead to the same class.
        Element made(FTagNode::createByKind(c.kind));
        ASSERT_NE(made, nullptr) << c.tag;
        EXPECT_EQ(made->getKind(), c.kind) << c.tag;
        EXPECT_STREQ(made->getTagName(), c.tag);
        EXPECT_TRUE(made->isKind(c.kind)) << c.tag;
        for (int32_t code : c.also)
            EXPECT_TRUE(made->isKind(code)) << c.tag << " " << code;
        for (int32_t code : c.never)
            EXPECT_FALSE(made->isKind(code)) << c.tag << " " << code;
        // newInstance hands over a separate node which this test must delete. Its kind is compared
        // again because a derived class that failed to override newInstance would return a node of
        // its base kind.
        Element fresh(made->newInstance());
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->getKind(), c.kind) << c.tag;
    }
}

// A name does not make an element complete: a bitmap with a name and no path fails. A filmstrip
// also needs a frame count other than zero, and a section needs a path together with either a
// rectangle or the alias setting. Animation and the two collections are complete with no
// attributes.
TEST(FResNode, CompletenessFollowsTheKindsNeeds)
{
    struct Case
    {
        const char* tag;
        AttributeTexts attributes;
        bool complete;
    };
    const Case cases[] = {
        {"res", {}, false},
        {"res", {{"path", "a.png"}}, true},
        {"bitmap", {{"name", "b"}}, false},
        {"cursor", {{"path", "c.cur"}}, true},
        {"preset", {}, false},
        {"filmstrip", {{"path", "f.png"}}, false},
        {"filmstrip", {{"path", "f.png"}, {"framecount", "0"}}, false},
        {"filmstrip", {{"path", "f.png"}, {"framecount", "3"}}, true},
        {"section", {{"path", "s.png"}}, false},
        {"section", {{"path", "s.png"}, {"rect", "0,0,4,4"}}, true},
        {"section", {{"path", "s.png"}, {"data", "alias"}}, true},
        {"animation", {}, true},
        {"bitmapcollection", {}, true},
        {"propertycollection", {}, true},
    };
    for (const Case& c : cases) {
        Element made = element(c.tag, c.attributes);
        ASSERT_NE(made, nullptr) << c.tag;
        // Several rows share a tag, so the message adds the row's index. The subtraction works
        // because c is a reference into the array; a copy of the row would make it meaningless.
        EXPECT_EQ(made->isComplete(), c.complete) << c.tag << " #" << (&c - cases);
    }
}

// The slashes are changed on reading, not just in the getter's answer to one caller, so the
// written attribute carries backslashes as well and the text first given does not come back. A
// test that compares a written path must expect this form.
TEST(FResNode, PathTakesBackslashesForSlashes)
{
    Element made = element("res", {{"path", "bitmaps/knobs/big.png"}});
    EXPECT_EQ(String(static_cast<FResNode*>(made.get())->getPath()).compare(ConstString(u"bitmaps\\knobs\\big.png")), 0);
    EXPECT_EQ(writtenAttribute(*made, "path"), "bitmaps\\knobs\\big.png");
}

// An interval that is not above zero is replaced by 100, so a strip is not left with a zero or
// negative time. A leading # marks a hexadecimal number: "#10" is 16, whereas "40" is read as
// decimal 40.
TEST(FFilmstripNode, IntervalOfZeroMissingOrNegativeBecomesHundred)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {{nullptr, 100}, {"0", 100}, {"-20", 100}, {"40", 40}, {"#10", 16}};
    for (const Case& c : cases) {
        // A null text stands for an attribute that is left out altogether, which is a different
        // case from an attribute present with the text "0". The list is therefore built in two
        // forms.
        Element made = c.text ? element("filmstrip", {{"path", "f.png"}, {"framecount", "2"}, {"interval", c.text}})
                              : element("filmstrip", {{"path", "f.png"}, {"framecount", "2"}});
        EXPECT_EQ(static_cast<FFilmstripNode*>(made.get())->getInterval(), c.expected) << (c.text ? c.text : "missing");
    }
}

// Numbers are stored as integers and written back in decimal, while the alignment is stored as a
// number and written back as its word: "horizontal" becomes 1 and then "horizontal" again.
TEST(FFilmstripNode, WritesItsFrameSettings)
{
    Element made = element("filmstrip", {{"name", "f"},
                                         {"path", "f.png"},
                                         {"framecount", "4"},
                                         {"defaultframe", "2"},
                                         {"framealign", "horizontal"},
                                         {"interval", "30"}});
    auto* strip = static_cast<FFilmstripNode*>(made.get());
    EXPECT_EQ(strip->getFrameCount(), 4);
    EXPECT_EQ(strip->getDefaultFrame(), 2);
    EXPECT_EQ(strip->getFrameAlign(), 1);
    EXPECT_EQ(writtenAttribute(*made, "framecount"), "4");
    EXPECT_EQ(writtenAttribute(*made, "defaultframe"), "2");
    EXPECT_EQ(writtenAttribute(*made, "framealign"), "horizontal");
    EXPECT_EQ(writtenAttribute(*made, "interval"), "30");
    EXPECT_EQ(writtenAttribute(*made, "path"), "f.png");
}

// The size attribute holds left, top, width and height, but the node keeps edges. For
// "10,20,30,40" the right edge is 10 + 30 = 40 and the bottom edge is 20 + 40 = 60.
TEST(FSectionNode, SizeGivesTheRectangleWhenRectIsMissing)
{
    Element bySize = element("section", {{"path", "s.png"}, {"size", "10,20,30,40"}});
    const Rect& fromSize = static_cast<FSectionNode*>(bySize.get())->getSectionRect();
    EXPECT_EQ(fromSize, Rect(10, 20, 40, 60));

    // Both sums leave the 32-bit range: 2147483000 + 1000 is above 2147483647, and -2147483000 -
    // 1000 is below the lowest value. The far edges are held at the ends of the range instead of
    // wrapping, which would put the right edge left of the left edge. The lowest value is spelled
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    Element huge = element("section", {{"path", "s.png"}, {"size", "2147483000,-2147483000,1000,-1000"}});
    EXPECT_EQ(static_cast<FSectionNode*>(huge.get())->getSectionRect(),
              Rect(2147483000, -2147483000, 2147483647, -2147483647 - 1));

    // When both are given, rect wins and size has no effect. The numbers of rect are edges, so
    // they are stored and written back unchanged, with no width or height added.
    Element both = element("section", {{"path", "s.png"}, {"rect", "1,2,3,4"}, {"size", "10,20,30,40"}});
    EXPECT_EQ(static_cast<FSectionNode*>(both.get())->getSectionRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(writtenAttribute(*both, "rect"), "1,2,3,4");
}

// A missing alpha is kept as -1, apart from the real values 0 to 255, and reads back as empty
// text. Values are written in upper-case hexadecimal whatever form they were read in, so "128"
// returns as "#80". "#1FF" is 511, more than a byte can hold, and ends as 255.
TEST(FBitmapNode, AlphaReadsHexAndWritesItBack)
{
    struct Case
    {
        const char* text;
        int16_t alpha;
        const char* written;
    };
    const Case cases[] = {{nullptr, -1, ""}, {"#FF", 255, "#FF"}, {"128", 128, "#80"}, {"#1FF", 255, "#FF"}};
    for (const Case& c : cases) {
        Element made = c.text ? element("bitmap", {{"path", "a.png"}, {"alpha", c.text}}) : element("bitmap", {{"path", "a.png"}});
        EXPECT_EQ(asBitmap(made.get())->getAlpha(), c.alpha) << (c.text ? c.text : "missing");
        EXPECT_EQ(writtenAttribute(*made, "alpha"), c.written);
    }
}

// Words may be separated by a space or a bar when read, and are joined by bars when written. Each
// word has its own bit, so "sat lum25 chassis" gives 2 + 16 + 65536. The bits for sat and sat25
// are separate, which is why "sat|sat25" gives 2 + 8 and both words return. An empty text gives 0
// and is written as empty.
TEST(FBitmapNode, GroupWritesFlagsThenTheChoice)
{
    struct Case
    {
        const char* text;
        uint32_t group;
        const char* written;
    };
    const Case cases[] = {
        {"hue|display", 1 | 131072, "hue|display"},
        // A digit continues a word: "lum" does not count inside "lum25", so groups read back.
        {"sat lum25 chassis", 2 | 16 | 65536, "sat|lum25|chassis"},
        {"sat25", 8, "sat25"},
        {"sat|sat25", 2 | 8, "sat|sat25"},
        {"chassis", 65536, "chassis"},
        {"lum", 4, "lum"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        Element made = element("bitmap", {{"path", "a.png"}, {"group", c.text}});
        EXPECT_EQ(asBitmap(made.get())->getGroup(), c.group) << c.text;
        EXPECT_EQ(writtenAttribute(*made, "group"), c.written) << c.text;
    }
}

// Here the group text is kept whole beside the flags. "hue" still sets bit 1, but "Panels" has no
// bit in this result, so rebuilding the text from the flags would lose it. The writer must
// therefore use the kept text.
TEST(FThemeBitmapNode, WritesOnlyItsThemeGroupText)
{
    Element made = element("themebitmap", {{"path", "t.png"}, {"group", "hue|Panels"}});
    auto* theme = static_cast<FThemeBitmapNode*>(made.get());
    EXPECT_EQ(String(theme->getThemeGroup()).compare(ConstString("hue|Panels")), 0);
    EXPECT_EQ(theme->getGroup(), 1u);
    EXPECT_EQ(writtenAttribute(*made, "group"), "hue|Panels");
}

// As with a section's size, the numbers are position and extent while the node holds edges: right
// is 2 + 10 = 12 and bottom is 3 + 5 = 8. The writer has to subtract again, otherwise each save
// and load would enlarge the centre. The two repeat words are separate bits that add up to 3.
TEST(FDBitmapNode, CenterIsReadAsPositionAndSizeAndWrittenBack)
{
    Element made = element("dbitmap", {{"path", "d.png"}, {"center", "2,3,10,5"}, {"style", "hrepeat|vrepeat"}});
    auto* dynamic = static_cast<FDBitmapNode*>(made.get());
    EXPECT_EQ(dynamic->getCenter(), Rect(2, 3, 12, 8));
    EXPECT_EQ(dynamic->getStyle(), 3u);
    EXPECT_EQ(writtenAttribute(*made, "center"), "2,3,10,5");
    EXPECT_EQ(writtenAttribute(*made, "style"), "hrepeat|vrepeat");
}

// An absent attribute gives no flags, and no flags are written as empty text, so a plain preset
// does not gain a flag by being saved and read again.
TEST(FPresetNode, FlagsRoundTrip)
{
    Element temporary = element("preset", {{"path", "p.xml"}, {"flags", "temporary"}});
    EXPECT_EQ(static_cast<FPresetNode*>(temporary.get())->getFlags(), FPresetNode::kTemporary);
    EXPECT_EQ(writtenAttribute(*temporary, "flags"), "temporary");
    Element plain = element("preset", {{"path", "p.xml"}});
    EXPECT_EQ(static_cast<FPresetNode*>(plain.get())->getFlags(), 0u);
    EXPECT_EQ(writtenAttribute(*plain, "flags"), "");
}

TEST(FCursorNode, HotSpotRoundTrips)
{
    Element made = element("cursor", {{"path", "c.cur"}, {"hotspot", "3,7"}});
    EXPECT_EQ(static_cast<FCursorNode*>(made.get())->getHotSpot(), Point(3, 7));
    EXPECT_EQ(writtenAttribute(*made, "hotspot"), "3,7");
}

// The node keeps the attribute list it was read from, which is how "speed" survives although no
// getter of its own is used for it. The mode words are bits: repeat and backward together give 1 +
// 32 = 33.
TEST(FAnimationNode, KeepsItsAttributesAndWritesEmptyBitmapAndModeWhenMissing)
{
    Element full = element("animation", {{"name", "blink"}, {"bitmap", "lamp"}, {"mode", "repeat|backward"}, {"speed", "3"}});
    auto* animation = static_cast<FAnimationNode*>(full.get());
    EXPECT_EQ(animation->getMode(), 1 + 32);
    ASSERT_NE(animation->getAttributes(), nullptr);
    EXPECT_STREQ(getAttribute(*animation->getAttributes(), "speed"), "3");
    EXPECT_EQ(writtenAttribute(*full, "speed"), "3");
    EXPECT_EQ(writtenAttribute(*full, "bitmap"), "lamp");
    EXPECT_EQ(writtenAttribute(*full, "name"), "blink");

    // The missing bitmap and mode come back as empty texts, so a reader of the written element
    // must treat an empty value like an absent one.
    Element bare = element("animation", {{"name", "plain"}});
    EXPECT_EQ(writtenAttribute(*bare, "bitmap"), "");
    EXPECT_EQ(writtenAttribute(*bare, "mode"), "");
}

// The framework builds a new fixture object for each test, so element names such as "plain" or
// "sheet" can be used again without meeting the elements of an earlier test.
class ResourceBitmaps : public ::testing::Test
{
protected:
    // The element is added under the resources of the description, where other elements can find
    // it by name. The tests do not delete the returned pointer. It is null if adding fails or if
    // the tag is not of the bitmap family.
    FBitmapNode* addBitmap(const char* tag, AttributeTexts attributes)
    {
        return asBitmap(SkinFolder::add(*description_, kTagResources, tag, attributes));
    }

    // This member must stay above description_: members are initialised in the order of their
    // declaration, and description_ is taken from folder_.
    SkinFolder folder_;
    UIDescription* description_ = folder_.description();
};

// Loading is put off until the bitmap is asked for, and the result is then stored in the node.
// Later calls return the same pointer without making another bitmap.
TEST_F(ResourceBitmaps, BitmapIsLoadedFromItsFileOnceAndKept)
{
    folder_.makeFolder("bitmaps");
    folder_.writePng("bitmaps/lamp.png", 6, 4, 0x336699);
    FBitmapNode* node = addBitmap("bitmap", {{"name", "lamp"}, {"path", "bitmaps/lamp.png"}});
    ASSERT_NE(node, nullptr);
    // Adding the element has not touched the picture file yet.
    EXPECT_EQ(node->getBitmap(), nullptr);

    UBitmap* bitmap = makeResourceBitmap(description_, node, true);
    ASSERT_NE(bitmap, nullptr);
    // The type is asserted before the cast because makeResourceBitmap returns the base type and
    // the cast itself would not notice another kind of bitmap.
    ASSERT_TRUE(bitmap->isTypeOf("UDIBitmap"));
    auto* pixels = static_cast<UDIBitmap*>(bitmap);
    EXPECT_EQ(pixels->getWidth(), 6);
    EXPECT_EQ(pixels->getHeight(), 4);
    EXPECT_EQ(pixels->getBitsPerPixel(), 32);
    // The element has no alpha attribute, so the opacity keeps -1. The pixel read next is the last
    // one of the 6 by 4 picture, which would be wrong if rows or columns were cut off or shifted.
    EXPECT_EQ(pixels->getOpacity(), -1);
    EXPECT_EQ(rgbAt(*pixels, Point(5, 3)), 0x336699u);
    EXPECT_EQ(makeResourceBitmap(description_, node, true), bitmap);
    EXPECT_EQ(loadBitmapFile(description_, node), bitmap);

    // Calling loadBitmapFile directly, without makeResourceBitmap before it, must also store the
    // bitmap in the node. A null node is accepted and gives null.
    FBitmapNode* other = addBitmap("bitmap", {{"name", "other"}, {"path", "bitmaps/lamp.png"}});
    UDIBitmap* loaded = loadBitmapFile(description_, other);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(other->getBitmap(), loaded);
    EXPECT_EQ(loadBitmapFile(description_, nullptr), nullptr);
}

// The two failures come at different steps: "nothing.png" cannot be opened, while "broken.png"
// opens but cannot be decoded. Both give null, and for the missing file the node is checked to
// hold nothing afterwards.
TEST_F(ResourceBitmaps, MissingOrUndecodableFileMakesNoBitmap)
{
    folder_.writeText("broken.png", "not a picture");
    FBitmapNode* missing = addBitmap("bitmap", {{"name", "a"}, {"path", "nothing.png"}});
    FBitmapNode* broken = addBitmap("bitmap", {{"name", "b"}, {"path", "broken.png"}});
    EXPECT_EQ(makeResourceBitmap(description_, missing, true), nullptr);
    EXPECT_EQ(makeResourceBitmap(description_, broken, true), nullptr);
    EXPECT_EQ(missing->getBitmap(), nullptr);

    // From here on the description has no file system. The picture written next is valid and lies
    // in the folder, so the null result can come just from the lack of access to files. This has
    // to follow the checks above, which need the file system.
    description_->setFileSystem(nullptr, nullptr);
    folder_.writePng("fine.png", 2, 2, 0xFFFFFF);
    FBitmapNode* withoutFiles = addBitmap("bitmap", {{"name", "c"}, {"path", "fine.png"}});
    EXPECT_EQ(makeResourceBitmap(description_, withoutFiles, true), nullptr);
}

// The picture is magenta, the mask colour, except for one opaque grey pixel at (1, 1). That one
// pixel shows whether the mask spares other colours and whether the tint reaches what remains
// visible.
TEST_F(ResourceBitmaps, AlphaMaskAndColorizeAreApplied)
{
    IPtr<UDIBitmap> picture = solidPicture(4, 4, 0xFF00FF);
    // The value passed to setPixel has alpha in its top byte, so the leading FF makes the grey
    // pixel opaque.
    picture->setPixel(Point(1, 1), 0xFF808080);
    folder_.writePng("keyed.png", *picture);
    FBitmapNode* node = addBitmap("bitmap", {{"name", "keyed"},
                                            {"path", "keyed.png"},
                                            {"alpha", "#FF"},
                                            {"mask", "#FF00FF"},
                                            {"colorize", "#00FF00"}});
    auto* pixels = static_cast<UDIBitmap*>(makeResourceBitmap(description_, node, true));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->getOpacity(), 255);
    ASSERT_NE(pixels->getTransparentColor(), nullptr);
    // The eight-bit FF of the mask is held in the high byte of a wider channel, hence 0xFF00.
    EXPECT_EQ(pixels->getTransparentColor()->red, 0xFF00);
    EXPECT_EQ(pixels->getTransparentColor()->blue, 0xFF00);
    EXPECT_EQ(alphaAt(*pixels, Point(0, 0)), 0u);
    EXPECT_EQ(alphaAt(*pixels, Point(1, 1)), 255u);
    // Colourised pixels keep their alpha and take the colour (to the tint's rounding).
    const uint32_t tinted = rgbAt(*pixels, Point(1, 1));
    // The mask 0xFF00FF picks out red and blue, which must both vanish under a pure green tint.
    // Green may come out as FE or FF.
    EXPECT_EQ(tinted & 0xFF00FF, 0u);
    EXPECT_GE((tinted >> 8) & 0xFF, 0xFEu);
}

// The stored bitmap belongs to the attributes it was made from. Reading attributes drops it even
// when the new list is the same as the old, because keeping it after a changed path or colour
// would show the wrong picture. Pointers obtained earlier from the node should not be used after
// that.
TEST_F(ResourceBitmaps, ReadingAttributesAgainLetsGoOfTheBitmap)
{
    folder_.writePng("a.png", 3, 3, 0x101010);
    FBitmapNode* node = addBitmap("bitmap", {{"name", "a"}, {"path", "a.png"}});
    ASSERT_NE(makeResourceBitmap(description_, node, true), nullptr);
    CmArray* list = attributeList({{"name", "a"}, {"path", "a.png"}});
    node->readAttributes(*list);
    // The list came with a reference for this caller, which is given back once the node has read
    // it.
    list->release();
    EXPECT_EQ(node->getBitmap(), nullptr);
    EXPECT_NE(makeResourceBitmap(description_, node, true), nullptr);
}

// The path is tried as a file and as the name of another bitmap element. In the first case three
// frames are stacked in a height of 30, so one frame is 30 / 3 = 10 high. In the second, five
// frames lie side by side in a width of 10, so one is 10 / 5 = 2 wide.
TEST_F(ResourceBitmaps, FilmStripOverItsFileOrOverANamedBitmap)
{
    folder_.writePng("strip.png", 10, 30, 0x204060);
    FBitmapNode* fromFile =
        addBitmap("filmstrip", {{"name", "fromFile"}, {"path", "strip.png"}, {"framecount", "3"}, {"defaultframe", "1"}});
    addBitmap("bitmap", {{"name", "plain"}, {"path", "strip.png"}});
    FBitmapNode* fromName = addBitmap("filmstrip", {{"name", "fromName"},
                                                   {"path", "plain"},
                                                   {"framecount", "5"},
                                                   {"framealign", "horizontal"}});
    // Both strips must be made before the checks below, which read them back from the nodes with
    // getBitmap.
    for (FBitmapNode* node : {fromFile, fromName}) {
        UBitmap* bitmap = makeResourceBitmap(description_, node, true);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(bitmap->isTypeOf("UFilmStrip"));
    }
    auto* vertical = static_cast<UFilmStrip*>(fromFile->getBitmap());
    EXPECT_EQ(vertical->getFrameCount(), 3);
    EXPECT_FALSE(vertical->isHorizontal());
    EXPECT_EQ(vertical->getCurrentFrame(), 1);
    EXPECT_EQ(vertical->getHeight(), 10);
    EXPECT_EQ(vertical->getInterval(), 100);
    auto* horizontal = static_cast<UFilmStrip*>(fromName->getBitmap());
    EXPECT_EQ(horizontal->getFrameCount(), 5);
    EXPECT_TRUE(horizontal->isHorizontal());
    EXPECT_EQ(horizontal->getWidth(), 2);
    // The strip uses the named element's bitmap itself and not a second copy of its pixels.
    EXPECT_EQ(horizontal->getStrip(), description_->getBitmap("plain"));
}

// The bitmap reports the full 30 by 20 size of its picture, not that of its centre. The centre is
// turned into edges: "10,5,10,10" becomes 10, 5, 20, 15, and "1,2,3,4" becomes 1, 2, 4, 6. Without
// a style attribute no repeat flag is set.
TEST_F(ResourceBitmaps, DynamicBitmapOverItsFileOrOverANamedBitmap)
{
    folder_.writePng("frame.png", 30, 20, 0x204060);
    FBitmapNode* fromFile = addBitmap(
        "dbitmap", {{"name", "fromFile"}, {"path", "frame.png"}, {"center", "10,5,10,10"}, {"style", "hrepeat"}});
    addBitmap("bitmap", {{"name", "plain"}, {"path", "frame.png"}});
    FBitmapNode* fromName = addBitmap("dbitmap", {{"name", "fromName"}, {"path", "plain"}, {"center", "1,2,3,4"}});
    for (FBitmapNode* node : {fromFile, fromName}) {
        UBitmap* bitmap = makeResourceBitmap(description_, node, true);
        ASSERT_NE(bitmap, nullptr) << node->getName().text8();
        ASSERT_TRUE(bitmap->isTypeOf("UDynamicBitmap")) << bitmap->className();
        EXPECT_EQ(bitmap->getWidth(), 30);
        EXPECT_EQ(bitmap->getHeight(), 20);
    }
    auto* stretched = static_cast<UDynamicBitmap*>(fromFile->getBitmap());
    EXPECT_EQ(stretched->getCentre(), Rect(10, 5, 20, 15));
    EXPECT_EQ(stretched->getStyle(), UDynamicBitmap::kRepeatHorizontally);
    auto* named = static_cast<UDynamicBitmap*>(fromName->getBitmap());
    EXPECT_EQ(named->getDelegate(), description_->getBitmap("plain"));
    EXPECT_EQ(named->getCentre(), Rect(1, 2, 4, 6));
    EXPECT_EQ(named->getStyle(), 0u);
    // This path matches neither a file nor an element, so there is nothing to wrap and the result
    // is null instead of an empty dynamic bitmap.
    FBitmapNode* missing = addBitmap("dbitmap", {{"name", "missing"}, {"path", "nothing"}});
    EXPECT_EQ(makeResourceBitmap(description_, missing, true), nullptr);
}

// Three frames allow the positions 0 to 2. A default frame of 3 is held at 2 and -1 is held at 0,
// and the ends of the 32-bit range follow the same rule. An index left outside would place the
// frame rectangle beyond the picture.
TEST_F(ResourceBitmaps, FilmStripStartsAtItsDefaultFrameHeldInsideTheStrip)
{
    folder_.writePng("strip.png", 10, 30, 0x204060);
    struct Case
    {
        const char* defaultFrame;
        int32_t frame;
    } cases[] = {{"0", 0}, {"2", 2}, {"3", 2}, {"-1", 0}, {"2147483647", 2}, {"-2147483648", 0}};
    for (const Case& c : cases) {
        // Every row needs a name of its own, since the elements are added to the same description.
        // The string is kept in a variable because c_str() points into it and must stay valid
        // during the call below.
        const std::string name = std::string("strip") + c.defaultFrame;
        FBitmapNode* node = addBitmap(
            "filmstrip", {{"name", name.c_str()}, {"path", "strip.png"}, {"framecount", "3"}, {"defaultframe", c.defaultFrame}});
        UBitmap* bitmap = makeResourceBitmap(description_, node, true);
        ASSERT_NE(bitmap, nullptr) << c.defaultFrame;
        ASSERT_TRUE(bitmap->isTypeOf("UFilmStrip")) << c.defaultFrame;
        auto* strip = static_cast<UFilmStrip*>(bitmap);
        EXPECT_EQ(strip->getCurrentFrame(), c.frame) << c.defaultFrame;
        // Frames are 10 high, so frame 2 must start at 20. This ties the index to the area that is
        // really shown.
        EXPECT_EQ(strip->frameRect(strip->getCurrentFrame()).top, c.frame * 10) << c.defaultFrame;
    }
}

// The current theme is shared by the whole process, so the test adds an item under a name of its
// own and takes it out again at the end if it was not there before.
TEST_F(ResourceBitmaps, ThemeBitmapOverItsFileOrOverANamedBitmapTakesTheCurrentThemeColour)
{
    UColorThemeManager& themes = UColorThemeManager::instance();
    UColorTheme* theme = themes.getCurrentTheme();
    // The second argument of getItem chooses between looking and creating: false gives null for an
    // unknown name, true adds the item. The question must come before the creating call, or the
    // answer would be yes in every case.
    const bool hadItem = theme->getItem("resourcesTestChassis", false) != nullptr;
    // The colour is set before any bitmap is made. Pure green over a white picture must give
    // exactly 0x00FF00, which makes the tint easy to check.
    theme->getItem("resourcesTestChassis", true)->setChannels(0.f, 1.f, 0.f);
    folder_.writePng("grey.png", 3, 2, 0xFFFFFF);
    FBitmapNode* fromFile =
        addBitmap("themebitmap", {{"name", "fromFile"}, {"path", "grey.png"}, {"group", "resourcesTestChassis"}});
    addBitmap("bitmap", {{"name", "plain"}, {"path", "grey.png"}});
    FBitmapNode* fromName =
        addBitmap("themebitmap", {{"name", "fromName"}, {"path", "plain"}, {"group", "resourcesTestChassis"}});
    for (FBitmapNode* node : {fromFile, fromName}) {
        UBitmap* bitmap = makeResourceBitmap(description_, node, true);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(bitmap->isTypeOf("UColorThemeBitmap"));
        EXPECT_EQ(bitmap->getWidth(), 3);
        // getDelegate gives the tinted picture, while getSource gives the bitmap it was made from.
        // For the named case the source is the element's own bitmap.
        auto* own = static_cast<UDIBitmap*>(static_cast<UColorThemeBitmap*>(bitmap)->getDelegate());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(rgbAt(*own, Point(2, 1)), 0x00FF00u);
    }
    EXPECT_EQ(static_cast<UColorThemeBitmap*>(fromName->getBitmap())->getSource(), description_->getBitmap("plain"));
    if (!hadItem)
        theme->removeItem(theme->getItem("resourcesTestChassis", false));
}

// Element a needs b, b needs a, and c needs itself. Following such names without noticing the
// circle would recurse until the stack ran out, so the search has to stop and give null. Starting
// from either end of the circle must give the same answer.
TEST_F(ResourceBitmaps, BitmapsNamingEachOtherInACircleMakeNothing)
{
    FBitmapNode* first = addBitmap("filmstrip", {{"name", "a"}, {"path", "b"}, {"framecount", "2"}});
    FBitmapNode* second = addBitmap("filmstrip", {{"name", "b"}, {"path", "a"}, {"framecount", "2"}});
    FBitmapNode* self = addBitmap("section", {{"name", "c"}, {"path", "c"}, {"rect", "0,0,2,2"}});
    EXPECT_EQ(makeResourceBitmap(description_, first, true), nullptr);
    EXPECT_EQ(makeResourceBitmap(description_, second, true), nullptr);
    EXPECT_EQ(makeResourceBitmap(description_, self, true), nullptr);
}

// The red pixel at (5, 6) shows where the copy starts. With the rectangle 4,4,8,8 it lands at (5 -
// 4, 6 - 4) = (1, 2). With the size 5,6,2,2 it lands at (0, 0), and there the blue tint replaces
// its red.
TEST_F(ResourceBitmaps, SectionCopiesItsRectangleOfAFileOrANamedBitmap)
{
    IPtr<UDIBitmap> picture = solidPicture(8, 8, 0x000000);
    picture->setPixel(Point(5, 6), 0xFFFF0000);
    folder_.writePng("sheet.png", *picture);
    addBitmap("bitmap", {{"name", "sheet"}, {"path", "sheet.png"}});
    FBitmapNode* fromFile = addBitmap("section", {{"name", "s1"}, {"path", "sheet.png"}, {"rect", "4,4,8,8"}});
    FBitmapNode* fromName =
        addBitmap("section", {{"name", "s2"}, {"path", "sheet"}, {"size", "5,6,2,2"}, {"colorize", "#0000FF"}});
    auto* first = static_cast<UDIBitmap*>(makeResourceBitmap(description_, fromFile, true));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 4);
    EXPECT_EQ(rgbAt(*first, Point(1, 2)), 0xFF0000u);
    auto* second = static_cast<UDIBitmap*>(makeResourceBitmap(description_, fromName, true));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getWidth(), 2);
    EXPECT_EQ(second->getHeight(), 2);
    const uint32_t tinted = rgbAt(*second, Point(0, 0));
    EXPECT_EQ(tinted & 0xFFFF00, 0u);
    EXPECT_GE(tinted & 0xFF, 0xFEu);
    // The section has pixels of its own: tinting it must leave the sheet red at (5, 6), since
    // other elements may use the same sheet.
    EXPECT_NE(static_cast<UBitmap*>(second), description_->getBitmap("sheet"));
    EXPECT_EQ(rgbAt(*static_cast<UDIBitmap*>(description_->getBitmap("sheet")), Point(5, 6)), 0xFF0000u);
}

// The last argument says whether a missing bitmap may be made. With false the section gives null
// even though its sheet is available, and that refusal must not stop a later call with true from
// succeeding.
TEST_F(ResourceBitmaps, SectionMakesNothingWithoutCreate)
{
    folder_.writePng("sheet.png", 8, 8, 0x123456);
    addBitmap("bitmap", {{"name", "sheet"}, {"path", "sheet.png"}});
    FBitmapNode* plain = addBitmap("section", {{"name", "s"}, {"path", "sheet"}, {"rect", "0,0,4,4"}});
    EXPECT_EQ(makeResourceBitmap(description_, plain, false), nullptr);
    EXPECT_NE(makeResourceBitmap(description_, plain, true), nullptr);
}

// With data set, the section wraps the sheet instead of copying from it. The alias needs no
// rectangle and shows the whole sheet, 8 wide; the reference shows the 4 by 4 part that its
// rectangle names.
TEST_F(ResourceBitmaps, AliasSectionStandsForTheNamedBitmapAndReferenceForItsRectangle)
{
    IPtr<UDIBitmap> picture = solidPicture(8, 8, 0x000000);
    picture->setPixel(Point(5, 6), 0xFFFF0000);
    folder_.writePng("sheet.png", *picture);
    addBitmap("bitmap", {{"name", "sheet"}, {"path", "sheet.png"}});
    FBitmapNode* alias = addBitmap("section", {{"name", "a"}, {"path", "sheet"}, {"data", "alias"}});
    FBitmapNode* reference = addBitmap(
        "section", {{"name", "r"}, {"path", "sheet"}, {"data", "reference"}, {"rect", "4,4,8,8"}, {"colorize", "#0000FF"}});
    UBitmap* sheet = description_->getBitmap("sheet");
    ASSERT_NE(sheet, nullptr);

    UBitmap* whole = makeResourceBitmap(description_, alias, true);
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(whole->isTypeOf("UDelegatedBitmap"));
    // A UBitmapSection can also be used as a UDelegatedBitmap, as the cast further down shows, so
    // the check above would not tell the two apart by itself.
    EXPECT_FALSE(whole->isTypeOf("UBitmapSection"));
    EXPECT_EQ(static_cast<UDelegatedBitmap*>(whole)->getDelegate(), sheet);
    EXPECT_EQ(whole->getWidth(), 8);

    UBitmap* part = makeResourceBitmap(description_, reference, true);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->isTypeOf("UBitmapSection"));
    EXPECT_EQ(static_cast<UDelegatedBitmap*>(part)->getDelegate(), sheet);
    EXPECT_EQ(part->getWidth(), 4);
    EXPECT_EQ(part->getHeight(), 4);
    // No pixels are copied and the colourise colour is not applied: the section shows the sheet.
    IPtr<UDIBitmap> copy = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    // The section is drawn into a bitmap with pixels of its own so that they can be read. The
    // sheet's red pixel at (5, 6) must appear at (1, 2), still red and not blue.
    copy->copyFromBitmap(part, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), UDrawDevice::kTransferCopy);
    EXPECT_EQ(rgbAt(*copy, Point(1, 2)), 0xFF0000u);
    EXPECT_EQ(rgbAt(*copy, Point(0, 0)), 0x000000u);
}

// A new bitmap starts with one reference, held by this test, and setElementBitmap adds one for the
// node.
TEST_F(ResourceBitmaps, SetElementBitmapKeepsItsOwnReference)
{
    FBitmapNode* node = addBitmap("bitmap", {{"name", "given"}, {"path", "x.png"}});
    UDIBitmap* given = new UDIBitmap(Point(2, 2), 32);
    setElementBitmap(node, given);
    EXPECT_EQ(node->getBitmap(), given);
    // The pair of calls reads the count without changing it: three after addRef, then two after
    // release, one for the test and one for the node.
    given->addRef();
    EXPECT_EQ(given->release(), 2u);
    setElementBitmap(node, nullptr);
    EXPECT_EQ(node->getBitmap(), nullptr);
    // Passing null has made the node give up its reference, so the test's is the last. Releasing
    // it returns 0 and frees the bitmap, after which the pointer is dead.
    EXPECT_EQ(given->release(), 0u);
}

} // namespace vorn
