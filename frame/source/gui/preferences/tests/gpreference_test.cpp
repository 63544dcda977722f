// Tests of the preference base: titles, names and the keys it is kept under.
#include "gui/preferences/gpreference.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks how a preference forms its keys from section and key, and what its setters and clone do
// to its fields. The first test binds a fresh preference for each row of a table and compares both
// the answer and the text written. The second changes one preference step by step, clones it and
// then changes the clone to show that the two are independent.
TEST(GPreference, KeysJoinSectionAndKey)
{
    const struct
    {
        const char* section;
        const char* key;
        bool found;
        const char* path;
        const char* configuration;
    } cases[] = {
        {"GApplication", "Knob Mode", true, "Preference/GApplication/Knob Mode", "GApplicationKnob Mode"},
        {"", "Knob Mode", true, "Preference/Knob Mode", "Knob Mode"},
        {"GApplication", "", false, "untouched", "untouched"},
    };
    for (const auto& row : cases) {
        IPtr<GPreference> preference = IPtr<GPreference>::adopt(new GPreference(u"Title"));
        preference->bind(row.section, row.key);
        // Both texts start with a marker, so the row with an empty key shows that a failed call
        // leaves its output alone. An empty section drops its slash: "Preference/Knob Mode".
        String path("untouched");
        String configuration("untouched");
        EXPECT_EQ(preference->getPreferencePath(path), row.found) << row.key;
        EXPECT_EQ(preference->getConfigurationKey(configuration), row.found) << row.key;
        EXPECT_EQ(std::string(path.text8()), row.path);
        EXPECT_EQ(std::string(configuration.text8()), row.configuration);
    }
}

TEST(GPreference, SetKeyEmptiesTheSectionAndCopiesKeepEveryField)
{
    IPtr<GPreference> preference = IPtr<GPreference>::adopt(new GPreference(u"Knob Mode"));
    preference->bind("GApplication", "Old");
    // setKey alone also clears the section, so "GApplication" from the bind before must be gone.
    preference->setKey("New");
    EXPECT_TRUE(preference->getSection().isEmpty());
    preference->setName("z Controls");
    preference->setEditing(true);
    IPtr<GPreference> copy = IPtr<GPreference>::adopt(static_cast<GPreference*>(preference->clone()));
    EXPECT_STREQ(copy->className(), "GPreference");
    EXPECT_EQ(std::u16string(copy->getTitle().text16()), u"Knob Mode");
    EXPECT_EQ(std::string(copy->getName().text8()), "z Controls");
    EXPECT_EQ(std::string(copy->getKey().text8()), "New");
    EXPECT_TRUE(copy->isEditing());
    EXPECT_FALSE(copy->isPageItem());
    // Changing the copy's title must not reach the original.
    copy->setTitle(u"Other");
    EXPECT_EQ(std::u16string(preference->getTitle().text16()), u"Knob Mode");
}

} // namespace
} // namespace vorn
