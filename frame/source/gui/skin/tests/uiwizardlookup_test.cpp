// Tests of the builder's look-ups by name: colour texts through the main scheme and values
// through the controller and the preferences, with skin variables replaced first.
#include "gui/skin/uiwizard.h"

#include "gui/graphics/ucolor.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizardvariable.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Hands out one value under one name.
class OneValueController : public FController
{
public:
    // The value is held as a plain pointer without a reference, so it has to outlive the
    // controller. The test below declares it first, which destroys it last.
    OneValueController(const char* name, UValue* value) : name_(name), value_(value) {}
    // Returns the value without adding a reference. The null check comes first because comparing a
    // std::string with a null pointer is undefined.
    UValue* getValue(const char* name) override { return name && name_ == name ? value_ : nullptr; }

private:
    std::string name_;
    UValue* value_;
};

TEST(UIWizardLookup, ColourTextsResolveAsLiteralsThenSchemeIndexesThenSkinColours)
{
    UScheme* main = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(main, nullptr);
    // Goes into the default scheme, which is where the wizard is expected to look for names that
    // are neither literals nor standard names.
    main->setSkinColor("lookup-test-colour", UColor(0x1234, 0x5678, 0x9ABC));
    const char* standardName = UScheme::colorName(UScheme::kLabelColor);
    ASSERT_NE(standardName, nullptr);
    IPtr<UIWizard> wizard = IPtr<UIWizard>::adopt(new UIWizard);
    // While this scope lives, "$tint" is replaced by "#00FF00", which is then read like a literal.
    UIWizardVariableScope scope(wizard.get(), "$tint", ConstString("#00FF00"));
    // Put into the output before each call. Rows that fail expect it back, so a failed look-up
    // must not write to the colour.
    const UColor untouched(0x0101, 0x0202, 0x0303);
    const struct
    {
        const char* text;
        bool resolved;
        UColor expected;
    } cases[] = {
        {"#FF0000", true, UColor(0xFF0000u)},
        {"$tint", true, UColor(0x00FF00u)},
        {standardName, true, main->getColor(UScheme::kLabelColor)},
        {"lookup-test-colour", true, UColor(0x1234, 0x5678, 0x9ABC)},
        {"Lookup-Test-Colour", false, untouched},
        {"no such colour", false, untouched},
        {"", false, untouched},
        {nullptr, false, untouched},
    };
    for (const auto& row : cases) {
        UColor colour(untouched);
        // The row with capitals fails because skin colour names are case-sensitive. Empty and null
        // texts fail without touching the output.
        EXPECT_EQ(wizard->resolveColor(row.text, colour), row.resolved) << (row.text ? row.text : "null");
        EXPECT_TRUE(colour.equals(row.expected)) << (row.text ? row.text : "null") << " " << colour.getRGB();
    }
}

TEST(UIWizardLookup, ValuesComeFromTheControllerThenThePreferences)
{
    IPtr<UIWizard> wizard = IPtr<UIWizard>::adopt(new UIWizard);
    const char* const reference = "pref:Editing:Controls:Knob Mode";
    // Must run before the manager below is made. The wizard is never handed that manager, so it
    // finds it by itself once it exists.
    EXPECT_EQ(wizard->findValue(reference, nullptr), nullptr) << "no preference manager";

    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    // The path to the preference, ended by a null pointer. Its parts reappear between the colons
    // of the reference.
    const char16_t* const controls[] = {u"Editing", u"Controls", nullptr};
    auto* knob = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Knob Mode", nullptr);
    ASSERT_TRUE(manager->addPreference(knob, controls, nullptr, false));
    UValue* preference = knob->getValue();
    ASSERT_NE(preference, nullptr);

    IPtr<UValue> own = IPtr<UValue>::adopt(new UIntValue(0, 10));
    IPtr<OneValueController> shadowing = IPtr<OneValueController>::adopt(new OneValueController(reference, own.get()));
    IPtr<OneValueController> other = IPtr<OneValueController>::adopt(new OneValueController("other", own.get()));
    // Turns "pref:Editing:Controls:$mode" into the reference above before the look-up starts.
    UIWizardVariableScope scope(wizard.get(), "$mode", ConstString("Knob Mode"));
    const struct
    {
        const char* name;
        IController* controller;
        UValue* expected;
    } cases[] = {
        {reference, nullptr, preference},
        {"pref:Editing:Controls:$mode", other->asController(), preference},
        {reference, shadowing->asController(), own.get()},
        {"pref:Editing:Controls:Missing", other->asController(), nullptr},
        {"Editing:Controls:Knob Mode", nullptr, nullptr},
    };
    // The shadowing controller answers to the whole reference, so its value wins over the
    // preference. The other controller knows a different name, so the search goes on to the
    // preferences. Without the "pref:" prefix they are not searched.
    for (const auto& row : cases) {
        // Taken before the call so that the added reference can be measured. A row that expects
        // null has no count to compare.
        const int32_t before = row.expected ? row.expected->getRefCount() : 0;
        UValue* found = wizard->findValue(row.name, row.controller);
        EXPECT_EQ(found, row.expected) << row.name;
        if (found) {
            EXPECT_EQ(found->getRefCount(), before + 1) << "one reference for the caller: " << row.name;
            found->release();
        }
    }
}

} // namespace
} // namespace vorn
