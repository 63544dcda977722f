// Tests of the delegating and dialog schemes, the process-wide scheme slots and scheme scopes.
#include "gui/skin/udelegatingscheme.h"

#include "gui/app/uwindow.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/values/uvalue.h"

#include <vector>

#include <gtest/gtest.h>

namespace vorn {

namespace {

IPtr<UScheme> makeParent()
{
    auto parent = IPtr<UScheme>::adopt(new UScheme());
    parent->initDefaultFonts();
    markColors(*parent);
    return parent;
}

} // namespace

TEST(UDelegatingScheme, AnswersEverythingFromItsParent)
{
    auto parent = makeParent();
    parent->setSkinColor("extra", UColor(uint32_t(0x0102FF)));
    auto scheme = IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(parent.get()));
    for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
        EXPECT_EQ(&scheme->getColor(i), &parent->getColor(i)) << i;
        EXPECT_EQ(&scheme->getPen(i), &parent->getPen(i)) << i;
        EXPECT_EQ(&scheme->getBrush(i), &parent->getBrush(i)) << i;
    }
    EXPECT_EQ(&scheme->getFont(9), &parent->getFont(9));
    UColor out;
    EXPECT_TRUE(scheme->getSkinColor("extra", out));
    EXPECT_EQ(out.getRGB(), 0x0102FFu);
    EXPECT_TRUE(scheme->getNamedColor("extra", 0, out));

    // Later changes of the parent show through.
    parent->setMetric(UScheme::kListRowHeight, 21);
    EXPECT_EQ(scheme->getMetric(UScheme::kListRowHeight), 21);
    scheme->setMetric(UScheme::kMargin, 3);
    EXPECT_EQ(parent->getMetric(UScheme::kMargin), 3);

    EXPECT_FALSE(scheme->initSystemColors());
    EXPECT_FALSE(scheme->initDefaultFonts());
    EXPECT_TRUE(scheme->isTypeOf("UDelegatingScheme"));
    EXPECT_TRUE(scheme->isTypeOf("UScheme"));
    EXPECT_FALSE(scheme->isTypeOf("UDialogScheme"));
}

TEST(UDelegatingScheme, ChainsResolveAtTheFirstSchemeThatAnswers)
{
    // A kind of scheme with its own answer for one metric.
    class WideScheme : public UDelegatingScheme
    {
    public:
        using UDelegatingScheme::UDelegatingScheme;
        int32_t getMetric(int32_t index) const override
        {
            return index == kScrollBarWidth ? 99 : UDelegatingScheme::getMetric(index);
        }
    };
    auto parent = makeParent();
    auto wide = IPtr<WideScheme>::adopt(new WideScheme(parent.get()));
    auto below = IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(wide.get()));
    EXPECT_EQ(below->getMetric(UScheme::kScrollBarWidth), 99);
    EXPECT_EQ(below->getMetric(UScheme::kButtonWidth), 80);
}

TEST(UDelegatingScheme, CopiesHoldTheirOwnParentReference)
{
    auto parent = makeParent();
    int32_t base = parent->getRefCount();
    auto scheme = IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(parent.get()));
    EXPECT_EQ(parent->getRefCount(), base + 1);
    {
        auto copy = IPtr<CmObject>::adopt(scheme->clone());
        EXPECT_TRUE(copy->isTypeOf("UDelegatingScheme"));
        EXPECT_EQ(parent->getRefCount(), base + 2);
    }
    EXPECT_EQ(parent->getRefCount(), base + 1);
    EXPECT_EQ(scheme->getParent(), parent.get());
    EXPECT_EQ(scheme->getColor(3).getRGB(), markedRgb(3));

    auto dialog = IPtr<UDialogScheme>::adopt(new UDialogScheme(parent.get()));
    auto dialogCopy = IPtr<CmObject>::adopt(dialog->clone());
    EXPECT_TRUE(dialogCopy->isTypeOf("UDialogScheme"));
    EXPECT_EQ(parent->getRefCount(), base + 3);
}

TEST(UDialogScheme, WindowBackgroundAnswersTheDialogBackground)
{
    auto parent = makeParent();
    parent->setColor(UScheme::kWindowBack, UColor(uint32_t(0xFF0000)));
    parent->setColor(UScheme::kDialogBack, UColor(uint32_t(0x808080)));
    auto dialog = IPtr<UDialogScheme>::adopt(new UDialogScheme(parent.get()));
    EXPECT_EQ(dialog->getColor(UScheme::kWindowBack).getRGB(), 0x808080u);
    EXPECT_EQ(dialog->getColor(UScheme::kDialogBack).getRGB(), 0x808080u);
    EXPECT_EQ(dialog->getPen(UScheme::kWindowBack).color.getRGB(), 0x808080u);
    EXPECT_EQ(dialog->getBrush(UScheme::kWindowBack).getColor().getRGB(), 0x808080u);
    EXPECT_EQ(dialog->getColor(UScheme::kPanelBack).getRGB(), markedRgb(UScheme::kPanelBack));
    EXPECT_EQ(&dialog->getFont(4), &parent->getFont(4));
    EXPECT_TRUE(dialog->isTypeOf("UDialogScheme"));
    EXPECT_TRUE(dialog->isTypeOf("UDelegatingScheme"));
}

TEST(USchemeScope, ScopesNestAndRestoreThePreviousScheme)
{
    auto a = makeParent();
    auto b = makeParent();
    UScheme* fallback = UDelegatingScheme::getDefaultScheme();
    ASSERT_EQ(UDelegatingScheme::getCurrentScheme(), nullptr);
    {
        USchemeScope outer(a.get());
        EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), a.get());
        {
            USchemeScope inner(b.get());
            EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), b.get());
            {
                USchemeScope none(nullptr);
                EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), b.get());
            }
            EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), b.get());
        }
        EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), a.get());
    }
    EXPECT_EQ(UDelegatingScheme::getCurrentScheme(), nullptr);
    EXPECT_EQ(UDelegatingScheme::getCurrent(fallback), fallback);
}

TEST(UDelegatingScheme, PlainApplicationSlotsGiveAWorkingDefaultScheme)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(UDelegatingScheme::getDialogScheme(), scheme);
    EXPECT_EQ(UDelegatingScheme::getPanelScheme(), nullptr);
    UScheme* system = UDelegatingScheme::getSystemScheme();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isTypeOf("USystemScheme"));
    EXPECT_STREQ(scheme->getFont(UScheme::kMonospacedFont).face.text8(), "Courier New");
    EXPECT_EQ(scheme->getColor(UScheme::kHyperlink).getRGB(), 0x0000FFu);
    EXPECT_STREQ(system->getFont(UScheme::kLabelFont).face.text8(), "Microsoft Sans Serif");
}

TEST(UDelegatingScheme, InstalledSchemesReplaceTheSlots)
{
    UScheme* previousDefault = UDelegatingScheme::getDefaultScheme();
    UScheme* previousSystem = UDelegatingScheme::getSystemScheme();
    auto keepDefault = IPtr<UScheme>(previousDefault);
    auto keepSystem = IPtr<UScheme>(previousSystem);

    auto base = makeParent();
    auto dialog = IPtr<UDialogScheme>::adopt(new UDialogScheme(base.get()));
    auto panel = IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(dialog.get()));
    UDelegatingScheme::installSchemes(base.get(), dialog.get(), panel.get(), nullptr);
    EXPECT_EQ(UDelegatingScheme::getDefaultScheme(), base.get());
    EXPECT_EQ(UDelegatingScheme::getDialogScheme(), dialog.get());
    EXPECT_EQ(UDelegatingScheme::getPanelScheme(), panel.get());
    ASSERT_NE(UDelegatingScheme::getSystemScheme(), nullptr);
    EXPECT_TRUE(UDelegatingScheme::getSystemScheme()->isTypeOf("USystemScheme"));
    EXPECT_EQ(panel->getColor(UScheme::kWindowBack).getRGB(), markedRgb(UScheme::kDialogBack));

    UDelegatingScheme::installSchemes(previousDefault, nullptr, nullptr, previousSystem);
    EXPECT_EQ(UDelegatingScheme::getDefaultScheme(), previousDefault);
    EXPECT_EQ(UDelegatingScheme::getDialogScheme(), previousDefault);
    EXPECT_EQ(UDelegatingScheme::getPanelScheme(), nullptr);
    EXPECT_EQ(UDelegatingScheme::getSystemScheme(), previousSystem);
}

namespace {

// A window that takes itself for a modal dialog and records what its controller would get.
class FakeModalDialog : public UWindow
{
public:
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "UModalDialog") || UWindow::isTypeOf(name, askBase);
    }
    void onChanged(CmObject* changed, int32_t message) override
    {
        auto* value = static_cast<UValue*>(changed);
        tags.push_back(value->getTag());
        states.push_back(value->hasFlag(UValue::kStateOn));
        messages.push_back(message);
    }
    std::vector<int32_t> tags;
    std::vector<bool> states;
    std::vector<int32_t> messages;
};

} // namespace

TEST(DismissDialogWindow, ModalDialogGetsTheActionOfTagOne)
{
    auto dialog = IPtr<FakeModalDialog>::adopt(new FakeModalDialog());
    EXPECT_TRUE(dismissDialogWindow(dialog.get()));
    EXPECT_EQ(dialog->tags, (std::vector<int32_t>{1}));
    EXPECT_EQ(dialog->states, (std::vector<bool>{true}));
    EXPECT_EQ(dialog->messages, (std::vector<int32_t>{kMsgChanged}));
}

TEST(DismissDialogWindow, OtherWindowsAreNotDismissed)
{
    EXPECT_FALSE(dismissDialogWindow(nullptr));
    auto window = IPtr<UWindow>::adopt(new UWindow());
    EXPECT_FALSE(dismissDialogWindow(window.get()));
}

} // namespace vorn
