// Tests of the text view elements: the fields read from attributes, the justification and style
// texts written back, the kinds' own flags, and the compiled records.
#include "gui/skin/ftextnode.h"

#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace controlnodetest;

// The style text mixes a bar and a space as separators, and both must split it. The justification
// 0x22 is right, 0x2, together with bottom, 0x20: one value holds both directions. The size text
// is position and size, so the third number is the width of 100.
TEST(FTextNode, ReadsItsFieldsAfterTheCommonOnes)
{
    auto text = readElement<FTextNode>("text", {{"name", "level"},
                                                {"size", "10,20,100,16"},
                                                {"style", "border|no-title ledmixmap"},
                                                {"just", "right|bottom"},
                                                {"bgcolor", "#102030"},
                                                {"titlecolor", "red"},
                                                {"displaywidth", "40"},
                                                {"units", "dB"}});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getKind(), kTagText);
    EXPECT_STREQ(text->getName().text8(), "level");
    EXPECT_EQ(text->getWidth(), 100);
    EXPECT_EQ(text->getStyle(), FTextNode::kBorder | FTextNode::kNoTitle | FTextNode::kLedMixmap);
    EXPECT_EQ(text->getJustification(), 0x22);
    EXPECT_STREQ(text->getBackgroundColor().text8(), "#102030");
    EXPECT_STREQ(text->getTitleColor().text8(), "red");
    EXPECT_EQ(text->getDisplayWidth(), 40);
    EXPECT_STREQ(text->getUnits().text8(), "dB");
}

TEST(FTextNode, DefaultsWithoutAttributes)
{
    // An empty "displaywidth" must not be read as the number 0. It leaves -1, which marks a width
    // that is not set, apart from a real width of 0.
    auto text = readElement<FTextNode>("text", {{"displaywidth", ""}});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getStyle(), 0);
    EXPECT_EQ(text->getJustification(), 0);
    EXPECT_EQ(text->getDisplayWidth(), -1);
    EXPECT_TRUE(text->getUnits().isEmpty());
}

// The writer compares the justification with the default of the kind, and writes an empty text
// when they are equal. The default is 0, center, for "text" and 1, left, for "optmenu", so the
// same word can be needed for one kind and left out for the other.
TEST(FTextNode, JustificationIsWrittenAgainstTheKindsDefault)
{
    struct Case
    {
        const char* tag;
        const char* just; // null: no attribute
        int32_t read;
        const char* written;
    };
    // For example, "center" on an optmenu reads as 0, differs from the default 1 and is written
    // out, while on a text it equals the default and becomes empty. The unknown word "middle"
    // leaves the optmenu's default of 1. "left|top" is 0x1 + 0x10 = 0x11.
    const Case cases[] = {
        {"text", "center", 0, ""},
        {"text", "left", 1, "left"},
        {"text", "Center", 0, ""},
        {"optmenu", nullptr, 1, ""},
        {"optmenu", "center", 0, "center"},
        {"optmenu", "right", 2, "right"},
        {"optmenu", "middle", 1, ""},
        {"edit", "left|top", 0x11, "left|top"},
    };
    for (const Case& c : cases) {
        IPtr<CmArray> list = makeList({});
        // A null leaves the attribute out of the list altogether, which is not the same input as
        // an attribute with an empty text.
        if (c.just)
            setAttribute(*list, "just", c.just);
        // The factory returns a pointer to the common base. The cast down holds because each tag
        // in the table makes a text node or a kind derived from it; a row with another tag would
        // break it. The unique_ptr owns the new node.
        std::unique_ptr<FTextNode> node(static_cast<FTextNode*>(FTagNode::createByTag(c.tag, *list)));
        ASSERT_NE(node, nullptr) << c.tag;
        EXPECT_EQ(node->getJustification(), c.read) << c.tag << " " << (c.just ? c.just : "-");
        EXPECT_EQ(writtenValue(*node, "just"), c.written) << c.tag << " " << (c.just ? c.just : "-");
    }
}

// isKind() answers for a node's own kind and for those it derives from, so a valuebox answers to
// edit, and an edit to text. Kind 0 matches every node in the table, and the slider kind, which
// lies outside this chain, matches none.
TEST(FTextNode, KindsAnswerTheirBasesAndDefaultJustification)
{
    struct Case
    {
        const char* tag;
        int32_t kind;
        int32_t base;
        int32_t defaultJustification;
    };
    const Case cases[] = {
        {"text", kTagText, kTagView, 0},         {"edit", kTagEdit, kTagText, 0},
        {"valuebox", kTagValueBox, kTagEdit, 0}, {"rationalbox", kTagRationalBox, kTagText, 0},
        {"optmenu", kTagOptMenu, kTagText, 1},   {"opttoggle", kTagOptToggle, kTagText, 0},
        {"bitmaptext", kTagBitmapText, kTagText, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FTextNode> node(static_cast<FTextNode*>(FTagNode::createByKind(c.kind)));
        ASSERT_NE(node, nullptr) << c.tag;
        EXPECT_STREQ(node->getTagName(), c.tag);
        EXPECT_TRUE(node->isKind(c.base)) << c.tag;
        EXPECT_TRUE(node->isKind(kTagView)) << c.tag;
        EXPECT_TRUE(node->isKind(0)) << c.tag;
        EXPECT_FALSE(node->isKind(kTagSlider)) << c.tag;
        EXPECT_EQ(node->getDefaultJustification(), c.defaultJustification) << c.tag;
        // No attributes have been read yet, so the default justification must already be in place
        // when the node is created. For optmenu that is 1, not 0.
        EXPECT_EQ(node->getJustification(), c.defaultJustification) << c.tag;
        std::unique_ptr<FTagNode> fresh(node->newInstance());
        EXPECT_EQ(fresh->getKind(), c.kind);
    }
    // The relation runs one way: an edit is a text, but a text is not an edit.
    std::unique_ptr<FTagNode> text(FTagNode::createByKind(kTagText));
    EXPECT_FALSE(text->isKind(kTagEdit));
}

// Each kind adds its own flag names after those of its base, and the writer follows that order,
// not the order of the input. So "immediate led" on an edit comes back as "led|immediate". A name
// that belongs to a derived kind is ignored by the base: "immediate" on a plain text sets nothing.
TEST(FTextNode, KindsAppendTheirOwnFlagNamesToStyle)
{
    struct Case
    {
        const char* tag;
        const char* style;
        int32_t read;
        const char* written;
    };
    const Case cases[] = {
        {"valuebox", "border|no-updown", int32_t(FTextNode::kBorder) | FValueBoxNode::kNoUpDown, "border|no-updown"},
        {"edit", "immediate led", int32_t(FEditNode::kImmediate) | FTextNode::kLed, "led|immediate"},
        {"valuebox", "close-after-change|always-notify|bilinear",
         int32_t(FValueBoxNode::kCloseAfterChange) | FEditNode::kAlwaysNotify | FValueBoxNode::kBilinear,
         "always-notify|bilinear|close-after-change"},
        {"opttoggle", "decrement", FOptToggleNode::kDecrement, "decrement"},
        {"bitmaptext", "border|rotate-90", int32_t(FTextNode::kBorder) | FBitmapTextNode::kRotate90, "border|rotate-90"},
        {"bitmaptext", "rotate-270", FBitmapTextNode::kRotate270, "rotate-270"},
        {"text", "immediate", 0, ""},
    };
    for (const Case& c : cases) {
        IPtr<CmArray> list = makeList({{"style", c.style}});
        std::unique_ptr<FTextNode> node(static_cast<FTextNode*>(FTagNode::createByTag(c.tag, *list)));
        ASSERT_NE(node, nullptr) << c.tag;
        EXPECT_EQ(node->getStyle(), c.read) << c.tag << " " << c.style;
        EXPECT_EQ(writtenValue(*node, "style"), c.written) << c.tag << " " << c.style;
    }
}

// Popping down is on unless "nopopdown" is given. A style text that does not mention it, such as
// "border", still gets the flag, so code that reads the style must not take the flag as a sign
// that "popdown" was written.
TEST(FOptMenuNode, PopsDownUnlessStyleSaysOtherwise)
{
    auto plain = readElement<FOptMenuNode>("optmenu", {});
    EXPECT_EQ(plain->getStyle(), FOptMenuNode::kPopDown);
    auto other = readElement<FOptMenuNode>("optmenu", {{"style", "border"}});
    EXPECT_EQ(other->getStyle(), int32_t(FTextNode::kBorder) | FOptMenuNode::kPopDown);
    auto refused = readElement<FOptMenuNode>("optmenu", {{"style", "nopopdown"}});
    EXPECT_EQ(refused->getStyle() & FOptMenuNode::kPopDown, 0);
    auto asked = readElement<FOptMenuNode>("optmenu", {{"style", "popdown|nowheel"}});
    EXPECT_EQ(asked->getStyle(), FOptMenuNode::kPopDown | FOptMenuNode::kNoWheel);
}

// The cleared flag has to be written as the word "nopopdown". If the writer just left "popdown"
// out, reading the text back would turn the flag on again, and a menu read from "nopopdown|border"
// would change its behavior after one save.
TEST(FOptMenuNode, MenuThatDoesNotPopDownStaysSoWhenWrittenAndRead)
{
    auto refused = readElement<FOptMenuNode>("optmenu", {{"style", "nopopdown|border"}});
    EXPECT_EQ(writtenValue(*refused, "style"), "border|nopopdown");
    EXPECT_EQ(rewritten(*refused)->getStyle(), FTextNode::kBorder);
    auto popping = readElement<FOptMenuNode>("optmenu", {});
    EXPECT_EQ(writtenValue(*popping, "style"), "popdown");
    EXPECT_EQ(rewritten(*popping)->getStyle(), FOptMenuNode::kPopDown);
}

TEST(FOptMenuNode, PopupSizeIsPositionAndSize)
{
    auto menu = readElement<FOptMenuNode>("optmenu", {{"popup-size", "5,6,100,50"}});
    // The text gives position and size, the Rect holds corners: 5 + 100 = 105 and 6 + 50 = 56.
    EXPECT_EQ(menu->getPopupRect(), Rect(5, 6, 105, 56));
    EXPECT_EQ(writtenValue(*menu, "popup-size"), "5,6,100,50");
    // One field that is not a number discards the whole rectangle, not just that field, so the
    // valid 5, 6 and 50 are dropped too.
    auto none = readElement<FOptMenuNode>("optmenu", {{"popup-size", "5,6,width,50"}});
    EXPECT_EQ(none->getPopupRect(), Rect());
    EXPECT_EQ(writtenValue(*none, "popup-size"), "0,0,0,0");
    // Here 2147483647 + 10 passes the int32_t range. The test asks for no particular corner, just
    // that writing and reading again end at the same rectangle.
    auto edge = readElement<FOptMenuNode>("optmenu", {{"popup-size", "2147483647,0,10,10"}});
    EXPECT_EQ(rewritten(*edge)->getPopupRect(), edge->getPopupRect());
}

// One list serves all seven kinds, and it holds names that some of them do not know. Each node
// takes what it understands, so the copy's style is compared with the node's own style and not
// with a fixed number.
TEST(FTextNode, WrittenAttributesReadBackToTheSameFields)
{
    const char* tags[] = {"text", "edit", "valuebox", "rationalbox", "optmenu", "opttoggle", "bitmaptext"};
    for (const char* tag : tags) {
        IPtr<CmArray> list = makeList({{"name", "n"},
                                       {"size", "1,2,3,4"},
                                       {"style", "border|fit-path|immediate|no-slider|menubreak|rotate-180"},
                                       {"just", "right"},
                                       {"bgcolor", "blue"},
                                       {"titlecolor", "#FF0000"},
                                       {"displaywidth", "12"},
                                       {"units", "ms"},
                                       {"popup-size", "1,1,20,30"},
                                       {"bitmapfont", "digits"}});
        std::unique_ptr<FTextNode> node(static_cast<FTextNode*>(FTagNode::createByTag(tag, *list)));
        ASSERT_NE(node, nullptr) << tag;
        std::unique_ptr<FTextNode> copy = rewritten(*node);
        EXPECT_EQ(copy->getStyle(), node->getStyle()) << tag;
        EXPECT_EQ(copy->getJustification(), node->getJustification()) << tag;
        EXPECT_EQ(copy->getDisplayWidth(), 12) << tag;
        EXPECT_STREQ(copy->getUnits().text8(), "ms") << tag;
        EXPECT_STREQ(copy->getTitleColor().text8(), "#FF0000") << tag;
        // Comparing the two written lists also covers attributes that have no check of their own
        // above, such as the background color. It shows that a second round of writing changes
        // nothing more.
        EXPECT_TRUE(sameAttributes(*written(*node), *written(*copy))) << tag;
    }
}

// The colors are set in the source so that their absence from the copy means something: the record
// leaves them out. The bitmap font is a field of the derived kind and does travel with the record.
TEST(FTextNode, CompiledRecordKeepsStyleJustificationWidthAndUnitsOnly)
{
    auto box = readElement<FBitmapTextNode>("bitmaptext", {{"name", "time"},
                                                           {"style", "led|rotate-360"},
                                                           {"just", "left"},
                                                           {"bgcolor", "blue"},
                                                           {"titlecolor", "red"},
                                                           {"displaywidth", "7"},
                                                           {"units", "s"},
                                                           {"bitmapfont", "lcd"}});
    std::unique_ptr<FBitmapTextNode> copy = compiledCopy(*box);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName().text8(), "time");
    EXPECT_EQ(copy->getStyle(), int32_t(FTextNode::kLed) | FBitmapTextNode::kRotate360);
    EXPECT_EQ(copy->getJustification(), 1);
    EXPECT_EQ(copy->getDisplayWidth(), 7);
    EXPECT_STREQ(copy->getUnits().text8(), "s");
    EXPECT_STREQ(copy->getBitmapFont().text8(), "lcd");
    EXPECT_TRUE(copy->getBackgroundColor().isEmpty());
    EXPECT_TRUE(copy->getTitleColor().isEmpty());

    // The popup rectangle is not in the record, so the copy falls back to an empty one, while the
    // pop-down flag is kept as part of the style.
    auto menu = readElement<FOptMenuNode>("optmenu", {{"popup-size", "1,2,3,4"}});
    std::unique_ptr<FOptMenuNode> menuCopy = compiledCopy(*menu);
    ASSERT_NE(menuCopy, nullptr);
    EXPECT_EQ(menuCopy->getPopupRect(), Rect());
    EXPECT_EQ(menuCopy->getStyle(), FOptMenuNode::kPopDown);
}

// A record cut short must make readCompiled() return false instead of yielding a half-filled node
// as a success. The cuts lose one byte, lose six bytes, or leave four bytes in all, so the reading
// stops at different places.
TEST(FTextNode, TruncatedCompiledRecordFails)
{
    auto text = readElement<FTextNode>("text", {{"units", "Hz"}});
    bool ok = false;
    IPtr<FMemoryStream> record = compiledRecord(*text, &ok);
    ASSERT_TRUE(ok);
    const int32_t size = int32_t(record->getSize());
    for (int32_t cut : {size - 1, size - 6, 4}) {
        IPtr<FMemoryStream> shortRecord = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        ASSERT_EQ(shortRecord->writeRaw(record->getData(), cut), cut);
        // Writing leaves the stream's position at its end. Without going back to the start the
        // reader would find no data at all, and the test would pass without reaching the cut.
        shortRecord->rewind();
        FTextNode restored;
        IBStreamer reader(shortRecord->getIBStream());
        EXPECT_FALSE(restored.readCompiled(reader)) << cut;
    }
}

// "titleNT" fills the same title field as "title" but switches translation off, so "$VERSION" is
// kept as a literal text. A label's default justification is 1, left, which is why "center" is
// written out for one label and the other gets an empty "just".
TEST(FLabelNode, TranslatesUnlessTitleCameFromTitleNT)
{
    auto translated = readElement<FLabelNode>("label", {{"title", "Volume"}});
    EXPECT_TRUE(translated->getTranslateTitle());
    EXPECT_EQ(translated->getJustification(), 1);
    auto plain = readElement<FLabelNode>("label", {{"titleNT", "$VERSION"}, {"style", "autowidth"}, {"just", "center"}});
    EXPECT_FALSE(plain->getTranslateTitle());
    EXPECT_STREQ(plain->getTitle().text8(), "$VERSION");
    EXPECT_EQ(plain->getStyle(), FLabelNode::kAutoWidth);
    EXPECT_EQ(plain->getJustification(), 0);
    EXPECT_EQ(writtenValue(*plain, "just"), "center");
    EXPECT_EQ(writtenValue(*plain, "style"), "autowidth");
    EXPECT_EQ(writtenValue(*translated, "just"), "");

    // The record holds no translate flag: a restored label translates.
    std::unique_ptr<FLabelNode> restored = compiledCopy(*plain);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->getTranslateTitle());
    EXPECT_EQ(restored->getStyle(), FLabelNode::kAutoWidth);
    EXPECT_EQ(restored->getJustification(), 0);
}

// The justification and the style flags share one number. Center is 0, so a centered view with
// "edit" holds exactly kEdit, and a view with neither attribute holds 1, the default left. Code
// that compares getStyle() with a flag must mask it first.
TEST(FTextViewNode, OneWordHoldsJustificationAndStyle)
{
    auto view = readElement<FTextViewNode>("textview", {{"just", "center"}, {"style", "edit"}});
    EXPECT_EQ(view->getStyle(), FTextViewNode::kEdit);
    EXPECT_EQ(writtenValue(*view, "just"), "center");
    EXPECT_EQ(writtenValue(*view, "style"), "edit");
    EXPECT_EQ(writtenValue(*view, "maxwidth"), "<none>");

    auto plain = readElement<FTextViewNode>("textview", {{"maxwidth", "300"}});
    EXPECT_EQ(plain->getStyle(), 1);
    EXPECT_EQ(plain->getMaxWidth(), 300);
    EXPECT_EQ(writtenValue(*plain, "just"), "");
    // Without any style flag the attribute is left out, though the shared number is 1: the
    // justification bit must not leak into the style text.
    EXPECT_EQ(writtenValue(*plain, "style"), "<none>");
    EXPECT_EQ(writtenValue(*plain, "maxwidth"), "300");

    auto wrapped = readElement<FTextViewNode>("textview", {{"just", "right|wordwrap"}, {"style", "fit-string auto-size"}});
    // "wordwrap" is accepted in "just" here, and 0x42 is right, 0x2, plus 0x40 for it. The two
    // flags from "style" are then added to the same number.
    EXPECT_EQ(wrapped->getStyle(), 0x42 | FTextViewNode::kFitString | FTextViewNode::kAutoSize);
    EXPECT_EQ(rewritten(*wrapped)->getStyle(), wrapped->getStyle());
    std::unique_ptr<FTextViewNode> restored = compiledCopy(*wrapped);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), wrapped->getStyle());
    // The maximum width is not part of the record, so 300 comes back as -1, the value for no limit
    // set.
    EXPECT_EQ(compiledCopy(*plain)->getMaxWidth(), -1);
}

// Here "wordwrap" is a name of the "style" attribute, unlike in a textview, where "just" takes it.
// The background color is written as an attribute but is not in the compiled record, so the
// restored editor has none.
TEST(FTextEditorNode, StyleAndBackground)
{
    auto editor = readElement<FTextEditorNode>("texteditor", {{"style", "wordwrap|sync-on-focus"}, {"bgcolor", "white"}});
    EXPECT_EQ(editor->getStyle(), FTextEditorNode::kWordWrap | FTextEditorNode::kSyncOnFocus);
    EXPECT_STREQ(editor->getBackgroundColor().text8(), "white");
    EXPECT_EQ(writtenValue(*editor, "style"), "wordwrap|sync-on-focus");
    std::unique_ptr<FTextEditorNode> restored = compiledCopy(*editor);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), editor->getStyle());
    EXPECT_TRUE(restored->getBackgroundColor().isEmpty());
}

// The writer goes through its table of names, so "dirs-only", given first, comes out last. The
// attribute name is spelled "lable-top" although the constant is kLabelTop, and skin texts depend
// on that spelling for both reading and writing.
TEST(FPathSelectorNode, StyleNamesInTableOrder)
{
    auto selector = readElement<FPathSelectorNode>("pathselector", {{"style", "dirs-only|lable-top|allow-open-packages"}});
    EXPECT_EQ(selector->getStyle(),
              FPathSelectorNode::kDirsOnly | FPathSelectorNode::kLabelTop | FPathSelectorNode::kAllowOpenPackages);
    EXPECT_EQ(writtenValue(*selector, "style"), "lable-top|allow-open-packages|dirs-only");
    std::unique_ptr<FPathSelectorNode> restored = compiledCopy(*selector);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), selector->getStyle());
}

} // namespace
} // namespace vorn
