// Tests of the extended tool-tip entries and of the modifier words in plain tooltips.
#include "gui/app/utooltiphandler.h"

#include "collect/utranslator.h"
#include "gui/app/ukeycode.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::u16string modifierName(uint32_t modifier)
{
    String out;
    UKeyCode(0, UKeyType::kNone, uint8_t(modifier)).toString(out, true, true);
    return std::u16string(out.text16());
}

TEST(UToolTipHandler, ModifierWordsInTheFirstBracketPairBecomeKeyNames)
{
    ASSERT_EQ(std::u16string(UTranslator::translateText(u"Click[Mouse]")), u"Click[Mouse]")
        << "no translation is loaded in this test";
    const std::u16string ctrl = modifierName(UModifier::kCtrl);
    const std::u16string alt = modifierName(UModifier::kAlt);
    const std::u16string shift = modifierName(UModifier::kShift);
    ASSERT_FALSE(ctrl.empty());
    ASSERT_NE(ctrl, u"CTRL");

    struct Case
    {
        const char16_t* text;
        std::u16string expected;
        bool changed;
    };
    const Case cases[] = {
        {u"Copy [Ctrl+click]", u"Copy <" + ctrl + u"+Click>", true},
        {u"[shift+ALT+ctrl+CLICK] drag", u"<" + shift + u"+" + alt + u"+" + ctrl + u"+Click> drag", true},
        {u"[cTrL] and [alt]", u"<" + ctrl + u"> and [alt]", true},
        {u"[ctrl ctrl]", u"<" + ctrl + u" ctrl>", true},
        {u"x] [alt]", u"x] <" + alt + u">", true},
        {u"Plain [nothing here]", u"Plain [nothing here]", false},
        {u"No brackets CTRL+Click", u"No brackets CTRL+Click", false},
        {u"Open only [CTRL", u"Open only [CTRL", false},
        {u"[x] then [Ctrl]", u"[x] then [Ctrl]", false},
        {u"[ct]rl", u"[ct]rl", false},
        {u"[a] ctrl", u"[a] ctrl", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(UToolTipHandler::replaceModifierWords(text), c.changed) << std::string(ConstString(c.text).text8());
        EXPECT_EQ(std::u16string(text.text16()), c.expected) << std::string(ConstString(c.text).text8());
    }
}

TEST(UTipExItem, ItemsAreEqualOrderedAndHashedByIdAlone)
{
    IPtr<UTipExItem> a = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Fader")));
    IPtr<UTipExItem> same = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Fader")));
    IPtr<UTipExItem> other = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Pan")));
    IPtr<UTipExItem> upper = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"mixer/fader")));
    same->setTitle(ConstString(u"A different title"));
    same->setFlags(UTipExItem::kLinkOnly);

    EXPECT_TRUE(a->isEqual(same.get()));
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_FALSE(a->isEqual(upper.get())) << "ids compare exactly";
    EXPECT_EQ(a->compare(same.get()), 0);
    EXPECT_EQ(a->compare(other.get()), -1);
    EXPECT_EQ(other->compare(a.get()), 1);
    EXPECT_EQ(a->hash(97), same->hash(97));
    EXPECT_EQ(a->hash(97), ConstString::hash8("Mixer/Fader", 97));

    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject());
    EXPECT_FALSE(a->isEqual(plain.get()));
    EXPECT_EQ(a->compare(plain.get()), 1) << "an object that is no item orders before";
    EXPECT_EQ(a->compare(nullptr), 1);
}

TEST(UTipExItem, CloneCopiesAllFields)
{
    IPtr<UTipExItem> item = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Transport/Play")));
    item->setTitle(ConstString(u"Play"));
    item->setBrief(ConstString(u"Starts playback."));
    item->setLink(ConstString(u"transport.html#play"));
    item->setFlags(UTipExItem::kAppendCommandKey);

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(item->clone());
    ASSERT_TRUE(copy && copy->isTypeOf("UTipExItem"));
    const auto* clone = static_cast<const UTipExItem*>(copy.get());
    EXPECT_NE(clone, item.get());
    EXPECT_EQ(std::u16string(clone->getId().text16()), u"Transport/Play");
    EXPECT_EQ(std::u16string(clone->getTitle().text16()), u"Play");
    EXPECT_EQ(std::u16string(clone->getBrief().text16()), u"Starts playback.");
    EXPECT_EQ(std::u16string(clone->getLink().text16()), u"transport.html#play");
    EXPECT_EQ(clone->getFlags(), uint32_t(UTipExItem::kAppendCommandKey));
    EXPECT_STREQ(clone->className(), "UTipExItem");
}

} // namespace
} // namespace vorn
