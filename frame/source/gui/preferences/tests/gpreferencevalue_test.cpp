// Tests of the single-value preference: the values it makes, the change callback and the
// default copy.
#include "gui/preferences/gpreferencevalue.h"

#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The calls a callback received: the value's tag and the reason.
using Calls = std::vector<std::pair<int32_t, int32_t>>;

GPreferenceValue::ChangeCallback recorder(Calls& calls)
{
    return [&calls](UValue* value, int32_t reason) { calls.emplace_back(value->getTag(), reason); };
}

TEST(GPreferenceValue, MakesTheValueOfItsKindWhenNoneIsGiven)
{
    const struct
    {
        int32_t kind;
        const char* valueClass;
        int32_t maximum;
    } cases[] = {
        {GPreferenceValue::kCheckBox, "UValue", 1},     {GPreferenceValue::kTextField, "UStringValue", 1},
        {GPreferenceValue::kOptionMenu, "UIntValue", 1000}, {GPreferenceValue::kNumberBox, "UIntValue", 1000},
        {GPreferenceValue::kSlider, "UIntValue", 1000},  {GPreferenceValue::kFramedSlider, "UIntValue", 1000},
        {GPreferenceValue::kButton, "UValue", 1},       {GPreferenceValue::kPassword, "UStringValue", 1},
    };
    for (const auto& row : cases) {
        IPtr<GPreferenceValue> preference =
            IPtr<GPreferenceValue>::adopt(new GPreferenceValue(row.kind, u"Title", nullptr));
        UValue* value = preference->getValue();
        ASSERT_TRUE(value);
        EXPECT_STREQ(value->className(), row.valueClass) << row.kind;
        EXPECT_TRUE(preference->isPageItem());
        EXPECT_EQ(preference->getKind(), row.kind);
        if (value->isA("UStringValue")) {
            String text;
            value->toString(text);
            EXPECT_EQ(std::u16string(text.text16()), u"Title");
        } else {
            EXPECT_EQ(value->getMax(), row.maximum) << row.kind;
        }
        EXPECT_STREQ(preference->getDefaultValue()->className(), row.valueClass);
        EXPECT_NE(preference->getDefaultValue(), value);
    }
}

TEST(GPreferenceValue, CallbackShowsTheSettingAtOnceAndAppliesEdits)
{
    Calls calls;
    auto* value = new UIntValue(0, 10);
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Mode", recorder(calls), 77, value));
    ASSERT_EQ(calls, (Calls{{77, GPreferenceValue::kShowSetting}}));
    EXPECT_EQ(preference->getValue(), value);
    value->setInt(3);
    EXPECT_EQ(calls.size(), 1u) << "a change that is not an edit reaches no callback";
    value->setInt(4, true);
    EXPECT_EQ(calls, (Calls{{77, 0}, {77, GPreferenceValue::kApplySetting}}));
}

TEST(GPreferenceValue, CallbackSetLaterIsCalledAtOnce)
{
    Calls calls;
    IPtr<GPreferenceValue> preference =
        IPtr<GPreferenceValue>::adopt(new GPreferenceValue(GPreferenceValue::kCheckBox, u"Switch", nullptr));
    preference->getValue()->setInt(1, true);
    EXPECT_TRUE(calls.empty());
    preference->setChangeCallback(recorder(calls), 5);
    EXPECT_EQ(calls, (Calls{{5, 0}}));
    EXPECT_EQ(preference->getValue()->getControllerObject(), preference.get());
}

TEST(GPreferenceValue, AnEditOfTheDefaultCopyResetsTheLiveValueQuietly)
{
    Calls calls;
    auto* value = new UIntValue(0, 10);
    value->setInt(2);
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kNumberBox, u"Count", recorder(calls), 9, value));
    UValue* defaults = preference->getDefaultValue();
    EXPECT_EQ(defaults->getInt(), 2);
    EXPECT_EQ(defaults->getTag(), GPreferenceValue::kDefaultCopyTag);
    value->setInt(8);
    defaults->setInt(2, true);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_EQ(calls.size(), 1u) << "only the call at construction";
    EXPECT_EQ(value->getTag(), 9);
    EXPECT_EQ(value->getControllerObject(), preference.get());
}

TEST(GPreferenceValue, CopiesShareTheValuesAndKeepTheirTexts)
{
    IPtr<GPreferenceValue> preference =
        IPtr<GPreferenceValue>::adopt(new GPreferenceValue(GPreferenceValue::kTextField, u"Name", nullptr));
    preference->setUnit(u"ms");
    preference->setDescription(u"a name");
    preference->setCommandName("General - Name");
    IPtr<GPreferenceValue> copy = IPtr<GPreferenceValue>::adopt(static_cast<GPreferenceValue*>(preference->clone()));
    EXPECT_STREQ(copy->className(), "GPreferenceValue");
    EXPECT_EQ(copy->getValue(), preference->getValue());
    EXPECT_EQ(copy->getDefaultValue(), preference->getDefaultValue());
    EXPECT_EQ(preference->getValue()->getRefCount(), 2);
    EXPECT_EQ(std::u16string(copy->getUnit().text16()), u"ms");
    EXPECT_EQ(std::u16string(copy->getDescription().text16()), u"a name");
    EXPECT_EQ(std::string(copy->getCommandName().text8()), "General - Name");
}

TEST(GPreferenceValue, ValuesOutlivingThePreferenceNoLongerReportToIt)
{
    Calls calls;
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kCheckBox, u"Switch", recorder(calls), 1, nullptr));
    IPtr<UValue> value = preference->getValue();
    IPtr<UValue> defaults = preference->getDefaultValue();
    preference = nullptr;
    EXPECT_EQ(value->getControllerObject(), nullptr);
    EXPECT_EQ(defaults->getControllerObject(), nullptr);
    value->setInt(1, true);
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace
} // namespace vorn
