// Tests of the "Transport" command table: its rows, the commands it registers and their keys.
#include "transport/transportcommands.h"

#include "gui/app/ukeycode.h"
#include "gui/menus/gcommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks the command table itself and the commands a manager builds from it. The manager made here
// is a private one, so these tests neither need nor alter the global command manager. Table tests
// read the rows directly, while registration tests look commands up by category and name. Rows
// that share a name become one command with several default keys, which is why the table has more
// rows than the manager has commands.
IPtr<GCommandManager> registeredManager()
{
    IPtr<GCommandManager> manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    TransportCommands::registerCommands(*manager);
    return manager;
}

TEST(TransportCommands, TableHoldsOneHundredEighteenRowsOfTheTransportCategory)
{
    ASSERT_EQ(TransportCommands::getTableSize(), 118);
    const GCommandDefinition* table = TransportCommands::getTable();
    std::set<std::string> names;
    for (int32_t i = 0; i < TransportCommands::getTableSize(); ++i)
    {
        EXPECT_STREQ(table[i].category, "Transport") << i;
        // Stops here on a null name, since the length check and the set below would read through
        // it.
        ASSERT_NE(table[i].name, nullptr) << i;
        EXPECT_GT(std::strlen(table[i].name), 0u) << i;
        names.insert(table[i].name);
    }
    // "Return to Zero" and "To Marker 3" .. "To Marker 9", "Set Marker 3" .. "Set Marker 9"
    // appear twice, once for each of their default keys.
    EXPECT_EQ(names.size(), 103u);
}

TEST(TransportCommands, RegistrationMakesEveryCommandOfTheTable)
{
    IPtr<GCommandManager> manager = registeredManager();
    GCommandCategory* category = manager->findCategory("Transport");
    ASSERT_NE(category, nullptr);
    // 118 rows less the 15 repeated names (one for "Return to Zero", seven each for "To Marker"
    // and "Set Marker") leave 103 commands.
    EXPECT_EQ(category->countCommands(), 103);
    const GCommandDefinition* table = TransportCommands::getTable();
    for (int32_t i = 0; i < TransportCommands::getTableSize(); ++i)
        EXPECT_NE(manager->findCommand("Transport", table[i].name), nullptr) << table[i].name;
    EXPECT_EQ(std::string(category->getCommand(0)->getName().text8()), "Start");
    // Index 102 is the last of the 103, so commands keep the order of the table and a repeated row
    // adds none at the end.
    EXPECT_EQ(std::string(category->getCommand(102)->getName().text8()), "Unlock Record");
}

TEST(TransportCommands, DefaultKeysAreAssigned)
{
    using namespace UKeyType;
    const uint8_t shift = UModifier::kShift;
    const uint8_t ctrl = UModifier::kCtrl;
    struct Case
    {
        const char* name;
        std::vector<UKeyCode> keys;
    };
    // A key is given as character, key type and modifiers. Where a command has two keys, they are
    // listed in the order of their rows: "To Marker 3" has its keypad row before the row with the
    // shifted digit. An empty list stands for a command that is registered without a key.
    const Case cases[] = {
        {"Start", {UKeyCode(0, kEnter, 0)}},
        {"Stop", {UKeyCode(0, kPad0, 0)}},
        {"StartStop", {UKeyCode(0, kSpace, 0)}},
        {"Retrospective Record", {UKeyCode(0, kPadMultiply, shift)}},
        {"Fast Forward", {UKeyCode(0, kPadAdd, shift)}},
        {"Return to Zero", {UKeyCode(0, kPadDecimal, 0), UKeyCode(u',', 0, 0)}},
        {"Cycle", {UKeyCode(0, kPadDivide, 0)}},
        {"Auto Punch Out", {UKeyCode(u'o', 0, 0)}},
        {"Nudge Cursor Left", {UKeyCode(0, kPadSubtract, ctrl)}},
        {"To Right Locator", {UKeyCode(0, uint8_t(kPad0 + 2), 0)}},
        {"To Marker 1", {UKeyCode(u'1', 0, shift)}},
        {"To Marker 3", {UKeyCode(0, uint8_t(kPad0 + 3), 0), UKeyCode(u'3', 0, shift)}},
        {"To Marker 9", {UKeyCode(0, uint8_t(kPad0 + 9), 0), UKeyCode(u'9', 0, shift)}},
        {"Recall Cycle Marker 5", {UKeyCode(0, uint8_t(kPad0 + 5), shift)}},
        {"Set Left Locator", {UKeyCode(0, uint8_t(kPad0 + 1), ctrl)}},
        {"Set Marker 4", {UKeyCode(0, uint8_t(kPad0 + 4), ctrl), UKeyCode(u'4', 0, ctrl)}},
        {"Locate Previous Marker", {UKeyCode(u'b', 0, shift)}},
        {"Insert Marker", {UKeyCode(0, kInsert, 0)}},
        {"Input Right Locator", {UKeyCode(u'R', 0, shift)}},
        {"Use External Sync", {UKeyCode(u't', 0, 0)}},
        {"Exchange Time Formats", {UKeyCode(u'.', 0, 0)}},
        {"Restart", {}},
        {"To Cycle Marker 2", {}},
        {"Unlock Record", {}},
    };
    IPtr<GCommandManager> manager = registeredManager();
    for (const Case& c : cases)
    {
        GCommand* command = manager->findCommand("Transport", c.name);
        ASSERT_NE(command, nullptr) << c.name;
        // The count must match before the loop, which asks for default keys by index up to the
        // expected size.
        ASSERT_EQ(command->countDefaultKeys(), int32_t(c.keys.size())) << c.name;
        for (size_t k = 0; k < c.keys.size(); ++k)
            EXPECT_TRUE(command->getDefaultKey(int32_t(k)).isEqual(c.keys[k])) << c.name << " key " << k;
        // The manager's own key assignment has to agree with the command's default keys, not just
        // the command's list.
        EXPECT_EQ(manager->getKeys("Transport", c.name).size(), c.keys.size()) << c.name;
    }
}

TEST(TransportCommands, KeysSitOnTheirRows)
{
    using namespace UKeyType;
    // Rows counted from 1, as the key assignment lists them.
    const struct
    {
        // The position matters because keys belong to rows: "To Marker 3" in row 42 carries the
        // keypad key, and a key shifted by one row would land on a neighbouring command. Rows
        // expected with three zeros have no default key.
        int32_t row;
        const char* name;
        int32_t character;
        int32_t keyType;
        int32_t modifiers;
    } cases[] = {
        {1, "Start", 0, kEnter, 0},
        {4, "StartStop Preview", 0, 0, 0},
        {12, "Return to Zero", ',', 0, 0},
        {13, "Goto End", 0, 0, 0},
        {42, "To Marker 3", 0, kPad0 + 3, 0},
        {49, "To Marker 1", '1', 0, UModifier::kShift},
        {58, "To Marker X", 0, 0, 0},
        {67, "Recall Cycle Marker 9", 0, kPad0 + 9, UModifier::kShift},
        {81, "Set Right Locator", 0, kPad0 + 2, UModifier::kCtrl},
        {97, "Set Marker 9", '9', 0, UModifier::kCtrl},
        {100, "Toggle: Cycle follows when locating to Markers", 0, 0, 0},
        {102, "Insert Marker", 0, kInsert, 0},
        {115, "Exchange Time Formats", '.', 0, 0},
        {118, "Unlock Record", 0, 0, 0},
    };
    const GCommandDefinition* table = TransportCommands::getTable();
    for (const auto& c : cases)
    {
        // The rows are counted from 1 here, the array from 0.
        const GCommandDefinition& row = table[c.row - 1];
        EXPECT_STREQ(row.name, c.name) << c.row;
        EXPECT_EQ(row.character, c.character) << c.row;
        EXPECT_EQ(row.keyType, c.keyType) << c.row;
        EXPECT_EQ(row.modifiers, c.modifiers) << c.row;
        EXPECT_EQ(row.titleKey, nullptr) << c.row;
        EXPECT_EQ(row.aliasCategory, nullptr) << c.row;
    }
    // A row has a key if it names a character or a key type; modifiers alone do not count. 70 of
    // the 118 rows have one, which catches a key added or lost outside the rows listed above.
    int32_t withKey = 0;
    for (int32_t i = 0; i < TransportCommands::getTableSize(); ++i)
        withKey += (table[i].character != 0 || table[i].keyType != 0) ? 1 : 0;
    EXPECT_EQ(withKey, 70);
}

TEST(TransportCommands, KeypadKeyTypesNameTheirKeys)
{
    using namespace UKeyType;
    // The digits of the keypad follow kPad0 without a gap, so kPad0 + 9 must be named "Pad9".
    const struct
    {
        uint8_t type;
        const char16_t* name;
    } cases[] = {{kInsert, u"Insert"},    {kPad0, u"Pad0"},         {uint8_t(kPad0 + 9), u"Pad9"},
                 {kPadMultiply, u"Pad *"}, {kPadAdd, u"Pad +"},      {kPadSubtract, u"Pad -"},
                 {kPadDecimal, u"Pad ."},  {kPadDivide, u"Pad /"}};
    for (const auto& c : cases)
    {
        const char16_t* name = UKeyCode::getKeyName(c.type);
        ASSERT_NE(name, nullptr) << int(c.type);
        EXPECT_EQ(std::u16string(name), std::u16string(c.name)) << int(c.type);
    }
}

} // namespace
} // namespace vorn
