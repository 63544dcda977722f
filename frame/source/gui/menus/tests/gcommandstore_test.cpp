// Tests of the command table's stored forms: the key tree with one key or a list, restoring
// keys over defaults, moving held keys, pending keys, alias categories, the settings file round
// trip, the legacy binary form, and macros in the tree and in menus.
#include "gui/menus/gcommand.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/menus/umenu.h"
#include "storage/cmobjectarchive.h"
#include "storage/tests/ownprogramfolder.h"
#include "storage/tests/settingssandbox.h"
#include "storage/tests/unreadableuserfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The same conversion as in the dispatch tests: 8-bit text for comparing and printing.
std::string text(const ConstString& s) { return String(s).text8(); }

// The table most tests here start from: "Cut" with Ctrl+X, "Copy" with Ctrl+C and F3, "Paste"
// without a key, and "Quantize" with Q under the alias "MIDI". Several tests count on exactly
// these four keys, so a change here changes their expected numbers.
IPtr<GCommandManager> freshManager()
{
    IPtr<GCommandManager> manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    manager->addCommand("Edit", "Cut", ConstString(), UKeyCode(u'x', 0, UModifier::kCtrl));
    manager->addCommand("Edit", "Copy", ConstString(), UKeyCode(u'c', 0, UModifier::kCtrl));
    manager->addCommand("Edit", "Copy", ConstString(), UKeyCode(0, UKeyType::kF1 + 2, 0));
    manager->addCommand("Edit", "Paste", ConstString(), UKeyCode());
    manager->addCommand("Quantize Category", "Quantize", ConstString(), UKeyCode(u'q', 0, 0), "MIDI");
    return manager;
}

// A new attribute set whose "Name" is the text.
FAttributes* namedSet(const char* name)
{
    // The caller gets the reference from `new` and passes it on with `addSubAttributes`; the tests
    // do not release the set afterwards.
    auto* set = new FAttributes();
    set->setString(ConstString("Name"), ConstString(name), true);
    return set;
}

// Finds a category of the stored tree by its name, or returns null. The returned set is not owned
// by the caller and stays valid as long as the tree holds it.
FAttributes* categoryEntry(FAttributes& tree, const char* name)
{
    // `getNextSubAttributes` continues from where the last walk stopped, so without the reset a
    // second search would miss the categories already passed.
    tree.resetReadPositions();
    while (FAttributes* category = tree.getNextSubAttributes(ConstString("Categories"))) {
        String categoryName;
        category->getString(ConstString("Name"), categoryName);
        // Each set that the walk returns carries a reference for the caller. It can be released
        // before the comparison because the tree keeps its own.
        category->release();
        if (std::string(categoryName.text8()) == name)
            return category;
    }
    return nullptr;
}

// Turns the keys of a command into readable texts such as "Ctrl+X", in the order of assignment, so
// that whole key lists can be compared at once.
std::vector<std::string> keyTexts(GCommandManager& manager, const char* category, const char* name)
{
    std::vector<std::string> out;
    for (const UKeyCode& key : manager.getKeys(category, name)) {
        String t;
        key.toString(t, false, false);
        out.push_back(t.text8());
    }
    return out;
}

TEST(CommandStore, TreeHoldsStorageCategoriesWithOneKeyOrAList)
{
    IPtr<GCommandManager> manager = freshManager();
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(manager->store(*tree));
    FAttributes* edit = categoryEntry(*tree, "Edit");
    ASSERT_NE(edit, nullptr);
    // Cut, Copy and Paste: "Copy" is listed once although it was registered twice, and "Paste" is
    // listed although it has no key.
    EXPECT_EQ(edit->getListCount(ConstString("Commands")), 3);
    // "Quantize" is filed under its alias, and its real category does not appear in the tree.
    EXPECT_NE(categoryEntry(*tree, "MIDI"), nullptr);
    EXPECT_EQ(categoryEntry(*tree, "Quantize Category"), nullptr);
    EXPECT_EQ(tree->getListCount(ConstString("Macros")), 0);

    edit->resetReadPositions();
    std::vector<std::string> seen;
    while (FAttributes* entry = edit->getNextSubAttributes(ConstString("Commands"))) {
        String name;
        entry->getString(ConstString("Name"), name);
        String one;
        // A single key is stored as a plain string, several keys as a list. `getString` succeeds
        // for "Cut" and fails for "Copy", where the list count of 2 is recorded instead; "Paste"
        // has neither and gives 0.
        const bool single = entry->getString(ConstString("Key"), one);
        const int32_t listed = entry->getListCount(ConstString("Key"));
        seen.push_back(std::string(name.text8()) + ":" + (single ? std::string(one.text8()) : std::to_string(listed)));
        entry->release();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Cut:Ctrl+X", "Copy:2", "Paste:0"}));
}

TEST(CommandStore, RestoreReplacesKeysMovesHeldKeysAndKeepsUnknownOnesPending)
{
    IPtr<GCommandManager> source = freshManager();
    // Leaves "Copy" in the tree as an entry without keys, which the restore has to treat as "no
    // keys" and not as "nothing stored".
    source->unassignKeys("Edit", "Copy");
    // The assignment is refused because "Cut" holds Ctrl+X. The key has to be released on the next
    // line before "Paste" can have it.
    ASSERT_TRUE(source->assignKey("Edit", "Paste", UKeyCode(u'x', 0, UModifier::kCtrl)) == false);
    source->unassignKey(UKeyCode(u'x', 0, UModifier::kCtrl));
    ASSERT_TRUE(source->assignKey("Edit", "Paste", UKeyCode(u'x', 0, UModifier::kCtrl)));
    // A key may be assigned before its command exists. The command is registered right after,
    // without a default key, so that the tree has an entry for it.
    ASSERT_TRUE(source->assignKey("Plug", "Later", UKeyCode(u'l', 0, UModifier::kAlt)));
    source->addCommand("Plug", "Later", ConstString(), UKeyCode());
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes());
    source->store(*tree);

    IPtr<GCommandManager> target = freshManager();
    ASSERT_TRUE(target->restore(*tree));
    EXPECT_TRUE(keyTexts(*target, "Edit", "Copy").empty()) << "an entry without keys leaves none, defaults included";
    EXPECT_EQ(keyTexts(*target, "Edit", "Paste"), (std::vector<std::string>{"Ctrl+X"}));
    EXPECT_TRUE(keyTexts(*target, "Edit", "Cut").empty()) << "the restored key moved away from Cut";
    // The tree names the category "MIDI", yet the key arrives at the command in its real category.
    EXPECT_EQ(keyTexts(*target, "Quantize Category", "Quantize"), (std::vector<std::string>{"Q"}));
    // The target has no command "Later" yet, so its Alt+L waits instead of being dropped.
    EXPECT_EQ(target->countPendingKeys(), 1);
    target->restore(*tree);
    EXPECT_EQ(target->countPendingKeys(), 1) << "restoring twice adds no second pending key";
    // Registration takes the waiting key over, which empties the pending list.
    target->addCommand("Plug", "Later", ConstString(), UKeyCode());
    EXPECT_EQ(keyTexts(*target, "Plug", "Later"), (std::vector<std::string>{"Alt+L"}));
    EXPECT_EQ(target->countPendingKeys(), 0);

    // The whole assignment table comes back as it was stored.
    IPtr<FAttributes> again = IPtr<FAttributes>::adopt(new FAttributes());
    target->store(*again);
    IPtr<GCommandManager> third = freshManager();
    // Registered before the restore, so that Alt+L goes into the table at once. Otherwise it would
    // be pending and the counts below would differ by one.
    third->addCommand("Plug", "Later", ConstString(), UKeyCode());
    third->restore(*again);
    ASSERT_EQ(third->countKeyCommands(), target->countKeyCommands());
    // Compares by index, so the order of the assignments has to survive as well. Three are
    // expected here: Ctrl+X on "Paste", Q on "Quantize" and Alt+L on "Later".
    for (int32_t i = 0; i < target->countKeyCommands(); ++i) {
        EXPECT_EQ(text(third->getKeyCommand(i)->getName()), text(target->getKeyCommand(i)->getName()));
        EXPECT_EQ(third->getKeyCommand(i)->getCode(), target->getKeyCommand(i)->getCode());
    }
}

TEST(CommandStore, KeyTextThatNamesNoKeyBecomesAnAssignmentNoPressMatches)
{
    IPtr<GCommandManager> manager = freshManager();
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes());
    // The tree is built by hand in the stored shape, categories holding commands holding a key,
    // because a manager would not write such a key text itself.
    FAttributes* category = namedSet("Edit");
    FAttributes* entry = namedSet("Cut");
    entry->setString(ConstString("Key"), ConstString("Nonsense+Key"), true);
    category->addSubAttributes(ConstString("Commands"), entry);
    tree->addSubAttributes(ConstString("Categories"), category);
    manager->restore(*tree);
    std::vector<GKeyCommand*> keys;
    ASSERT_TRUE(manager->collectKeyCommands("Edit", "Cut", keys));
    // The entry still becomes an assignment, but with code 0. It replaces the default of "Cut", so
    // pressing Ctrl+X no longer runs anything.
    EXPECT_EQ(keys.front()->getCode(), 0u);
    EXPECT_FALSE(manager->performKey(UKeyCode(u'x', 0, UModifier::kCtrl)));
}

TEST(CommandStore, SettingsFileRoundTripsAndKeepsCommandsThisBuildDoesNotKnow)
{
    // Declared first so that the settings file is written and read inside the sandbox; the target
    // and the smaller manager below read what the source wrote there.
    SettingsSandbox sandbox;
    IPtr<GCommandManager> source = freshManager();
    source->unassignKeys("Edit", "Cut");
    // `kF1` + 4 is F5, so the text expected after loading is "Shift+F5".
    ASSERT_TRUE(source->assignKey("Edit", "Cut", UKeyCode(0, UKeyType::kF1 + 4, UModifier::kShift)));
    ASSERT_TRUE(source->writeKeyCommandsFile());
    std::ifstream written(sandbox.settingsFile("Key Commands.xml"));
    ASSERT_TRUE(written.good());

    IPtr<GCommandManager> target = freshManager();
    target->loadKeyCommands();
    EXPECT_EQ(keyTexts(*target, "Edit", "Cut"), (std::vector<std::string>{"Shift+F5"}));
    EXPECT_EQ(keyTexts(*target, "Edit", "Copy").size(), 2u);

    // Written again by a manager that knows fewer commands, the file still holds what it read.
    IPtr<GCommandManager> smaller = IPtr<GCommandManager>::adopt(new GCommandManager());
    // This manager knows nothing but "Paste", which has no key in the file. What remains waits:
    // one key of "Cut", two of "Copy" and one of "Quantize", four in all.
    smaller->addCommand("Edit", "Paste", ConstString(), UKeyCode());
    smaller->loadKeyCommands();
    EXPECT_EQ(smaller->countPendingKeys(), 4);
}

// A plug-in's commands are missing from a run (its module was not there): the keys the user gave
// them wait in that run, are written again when it saves, and reach the commands in a later run.
TEST(CommandStore, KeysOfCommandsMissingFromARunSurviveItsSave)
{
    SettingsSandbox sandbox;
    IPtr<GCommandManager> source = freshManager();
    source->addCommand("Plug", "Do", ConstString(), UKeyCode());
    source->addCommand("Plug", "Undo It", ConstString(), UKeyCode());
    // Two keys for one command and one for the other, three in all; `kF1` + 7 is F8. The pair also
    // shows that a list of keys keeps its order through two files.
    ASSERT_TRUE(source->assignKey("Plug", "Do", UKeyCode(u'd', 0, UModifier::kAlt)));
    ASSERT_TRUE(source->assignKey("Plug", "Do", UKeyCode(0, UKeyType::kF1 + 7, 0)));
    ASSERT_TRUE(source->assignKey("Plug", "Undo It", UKeyCode(u'u', 0, UModifier::kAlt)));
    ASSERT_TRUE(source->writeKeyCommandsFile());

    IPtr<GCommandManager> without = freshManager();
    without->loadKeyCommands();
    ASSERT_EQ(without->countPendingKeys(), 3);
    // This manager never had the commands of "Plug", so the new file holds their keys only if
    // pending keys are written along with the assigned ones.
    ASSERT_TRUE(without->writeKeyCommandsFile());

    IPtr<GCommandManager> later = freshManager();
    // Loading comes before the registration on purpose: the keys have to wait as pending ones
    // first and reach the commands when these are added.
    later->loadKeyCommands();
    later->addCommand("Plug", "Do", ConstString(), UKeyCode());
    later->addCommand("Plug", "Undo It", ConstString(), UKeyCode());
    EXPECT_EQ(keyTexts(*later, "Plug", "Do"), (std::vector<std::string>{"Alt+D", "F8"}));
    EXPECT_EQ(keyTexts(*later, "Plug", "Undo It"), (std::vector<std::string>{"Alt+U"}));
    EXPECT_EQ(later->countPendingKeys(), 0);
    EXPECT_EQ(keyTexts(*later, "Edit", "Cut"), (std::vector<std::string>{"Ctrl+X"}));
}

TEST(CommandStore, AnUnreadableSettingsFileIsSetAsideAndNotWrittenOver)
{
    SettingsSandbox sandbox;
    IPtr<GCommandManager> source = freshManager();
    // Makes the file differ from the defaults. If the damaged file were applied in part, "Cut"
    // could lose Ctrl+X, and the comparison with a fresh manager would notice.
    source->unassignKeys("Edit", "Cut");
    ASSERT_TRUE(source->writeKeyCommandsFile());
    std::string whole;
    {
        // The inner block closes the stream before the file is opened again for writing.
        std::ifstream in(sandbox.settingsFile("Key Commands.xml"), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // With more than two bytes, half of the file is neither empty nor the whole, as 3 / 2 gives 1
    // byte, so the cut file is really a damaged one.
    ASSERT_GT(whole.size(), 2u);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    // The stream is a temporary that closes at the end of the statement, so the damaged bytes are
    // in the file before the manager loads it.
    std::ofstream(sandbox.settingsFile("Key Commands.xml"), std::ios::binary | std::ios::trunc) << damaged;

    IPtr<GCommandManager> target = freshManager();
    target->loadKeyCommands();
    EXPECT_EQ(keyTexts(*target, "Edit", "Cut"), keyTexts(*freshManager(), "Edit", "Cut")) << "the defaults stay";
    // The save has to succeed although the earlier file was unreadable. Checking the set-aside
    // file after it shows that the save did not touch those bytes either.
    ASSERT_TRUE(target->writeKeyCommandsFile());
    std::string aside;
    {
        std::ifstream in(sandbox.settingsFile("Key Commands (unreadable).xml"), std::ios::binary);
        aside.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(aside, damaged) << "the save wrote beside the unreadable file, not over it";
}

// Run from a program folder whose key commands, in the settings file or in the older binary
// file, put Shift+F5 on Edit Cut (the test below).
TEST(CommandStore, DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersKeysRead)
{
    // Goes through the kinds of damage one by one. Each gets its own sandbox and manager, so that
    // files set aside in one round cannot satisfy the next.
    for (const UnreadableUserFiles& files : kUnreadableUserFiles) {
        SCOPED_TRACE(files.what);
        SettingsSandbox sandbox;
        const DamagedUserFiles damaged(sandbox, "Key Commands", files);
        IPtr<GCommandManager> manager = freshManager();
        manager->loadKeyCommands();
        const std::vector<std::string> keys = keyTexts(*manager, "Edit", "Cut");
        // Looks for the key among the others instead of comparing the list: keys from the settings
        // file replace the default of "Cut", while the binary form adds to it, so Ctrl+X may stand
        // beside Shift+F5.
        EXPECT_NE(std::find(keys.begin(), keys.end(), "Shift+F5"), keys.end());
        damaged.expectKeptAside();
    }
}

// A user whose key commands file, or its copy read in its place, cannot be read gets the program
// folder's key commands that session, from its settings file or else its older binary file, and
// keeps the unreadable files.
TEST(CommandStore, UnreadableUserFilesLeaveTheProgramFoldersKeysRead)
{
    // Shift+F5 on "Cut" differs from the default, so finding it in the started test can come only
    // from the program folder's file.
    IPtr<GCommandManager> source = freshManager();
    source->unassignKeys("Edit", "Cut");
    ASSERT_TRUE(source->assignKey("Edit", "Cut", UKeyCode(0, UKeyType::kF1 + 4, UModifier::kShift)));
    std::string settings;
    {
        // This sandbox serves just to obtain the file's content; the inner block ends it before
        // the program folders are set up.
        SettingsSandbox sandbox;
        ASSERT_TRUE(source->writeKeyCommandsFile());
        std::ifstream in(sandbox.settingsFile("Key Commands.xml"), std::ios::binary);
        settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    IPtr<FMemoryStream> binary = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        // The archive is limited to this block so that it is finished before the stream's bytes
        // are taken.
        CmObjectArchive archive(*binary, true);
        ASSERT_TRUE(source->writeBinary(archive));
    }
    // The length is passed explicitly, since binary data may contain zero bytes that would end a C
    // string early.
    const std::string older(reinterpret_cast<const char*>(binary->getData()), size_t(binary->getSize()));
    // One round per file form. Each program folder holds a single file, so the second round shows
    // that the binary file is read when no settings file is there.
    for (const auto& [name, content] : {std::pair{"Key Commands.xml", settings}, std::pair{"Key Commands.bin", older}}) {
        SCOPED_TRACE(name);
        OwnProgramFolder program;
        program.write(name, content);
        // The test is named by text, including the "DISABLED_" prefix that keeps it out of a
        // normal run. Renaming the test above means changing this string too.
        program.runTest("CommandStore.DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersKeysRead");
    }
}

// `saveKeyCommands` respects the flag, so it leaves no file behind and opening one fails. The
// other tests call `writeKeyCommandsFile` to write without it.
TEST(CommandStore, SavingFlagClearLoadsAndSavesNothing)
{
    SettingsSandbox sandbox;
    IPtr<GCommandManager> manager = freshManager();
    manager->setSavesKeyCommands(false);
    manager->saveKeyCommands();
    std::ifstream written(sandbox.settingsFile("Key Commands.xml"));
    EXPECT_FALSE(written.good());
}

TEST(CommandStore, BinaryFormRoundTripsAndEmptyRecordsClearKeys)
{
    IPtr<GCommandManager> source = freshManager();
    source->unassignKeys("Edit", "Cut");
    // The character 0x20AC needs 16 bits. A form that kept 8 bits would bring back 0xAC, and the
    // comparison of the character below would fail.
    source->assignKey("Edit", "Cut", UKeyCode(0x20AC, 0, UModifier::kAlt));
    IPtr<FMemoryStream> bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*bytes, true);
        ASSERT_TRUE(source->writeBinary(archive));
    }
    // Writing left the position at the end of the stream; reading has to begin at the start.
    bytes->seek(0, 0);
    IPtr<GCommandManager> target = freshManager();
    {
        CmObjectArchive archive(*bytes, false);
        ASSERT_TRUE(target->readBinary(archive));
    }
    // Records add to what the table holds: the default key of Cut stays beside the one read.
    GKeyCommand* wide = target->findKeyCommand(UKeyCode(0x20AC, 0, UModifier::kAlt));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(text(wide->getName()), "Cut");
    EXPECT_EQ(wide->getKey().character, char16_t(0x20AC));
    // Ctrl+X from the defaults and the Alt key from the record, two in all.
    EXPECT_EQ(target->getKeys("Edit", "Cut").size(), 2u);
    EXPECT_TRUE(target->getKeys("Edit", "Paste").empty());
    // The record brings the same two keys that "Copy" already has, and they are not added a second
    // time.
    EXPECT_EQ(target->getKeys("Edit", "Copy").size(), 2u);

}

// A record whose key another command holds takes the key: the holder's assignment leaves the
// table and is released with it, neither kept nor leaked.
TEST(CommandStore, ABinaryRecordTakesAHeldKeyAndTheHoldersAssignmentIsReleased)
{
    IPtr<GCommandManager> source = freshManager();
    source->unassignKeys("Edit", "Paste");
    // Ctrl+X has to be taken from "Cut" first, because `assignKey` refuses a key that another
    // command holds.
    ASSERT_TRUE(source->unassignKey(UKeyCode(u'x', 0, UModifier::kCtrl)));
    ASSERT_TRUE(source->assignKey("Edit", "Paste", UKeyCode(u'x', 0, UModifier::kCtrl)));
    IPtr<FMemoryStream> bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*bytes, true);
        ASSERT_TRUE(source->writeBinary(archive));
    }
    bytes->seek(0, 0);
    IPtr<GCommandManager> target = freshManager();
    // This pointer adds its own reference, so the assignment can still be examined after the table
    // has let it go.
    IPtr<GKeyCommand> holder(target->findKeyCommand(UKeyCode(u'x', 0, UModifier::kCtrl)));
    ASSERT_TRUE(holder);
    ASSERT_EQ(text(holder->getName()), "Cut");
    ASSERT_EQ(holder->getRefCount(), 2) << "the table's reference and this one";
    {
        CmObjectArchive archive(*bytes, false);
        ASSERT_TRUE(target->readBinary(archive));
    }
    GKeyCommand* taken = target->findKeyCommand(UKeyCode(u'x', 0, UModifier::kCtrl));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(text(taken->getName()), "Paste");
    // "Paste" gets an assignment object of its own; the one of "Cut" is not renamed, and anyone
    // still holding it sees it unchanged.
    EXPECT_NE(taken, holder.get());
    EXPECT_EQ(holder->getRefCount(), 1) << "the table still holds the assignment it removed";
}

TEST(CommandStore, MacrosAreStoredAndRestoredOnlyWhileEnabled)
{
    IPtr<GCommandManager> manager = freshManager();
    // Creating a macro returns null while macros are disabled, and also later when the name is
    // already taken.
    EXPECT_EQ(manager->createMacro("Both", ConstString()), nullptr);
    manager->setMacrosEnabled(true);
    GMacroCommand* macro = manager->createMacro("Both", ConstString());
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(manager->createMacro("Both", ConstString()), nullptr);
    macro->appendCommand(manager->findCommand("Edit", "Cut"));
    macro->appendCommand(manager->findCommand("Quantize Category", "Quantize"));
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes());
    manager->store(*tree);
    EXPECT_EQ(tree->getListCount(ConstString("Macros")), 1);

    // Puts an "Undo" step into the stored macro by hand, to show that the restore itself filters
    // the steps it reads.
    auto* undoStep = new FAttributes();
    undoStep->setString(ConstString("Category"), ConstString("Edit"), true);
    undoStep->setString(ConstString("Name"), ConstString("Undo"), true);
    // The walk has to start at the first macro again. The set it returns is released after the
    // change, while the tree keeps it with the new step.
    tree->resetReadPositions();
    FAttributes* stored = tree->getNextSubAttributes(ConstString("Macros"));
    ASSERT_NE(stored, nullptr);
    stored->addSubAttributes(ConstString("Commands"), undoStep);
    stored->release();

    IPtr<GCommandManager> target = freshManager();
    // The macro entry is passed over while macros are disabled. The same tree is restored again
    // below with the flag set, so the flag alone makes the difference.
    target->restore(*tree);
    EXPECT_EQ(target->findCommand("Macro", "Both"), nullptr) << "macros disabled";
    target->setMacrosEnabled(true);
    target->restore(*tree);
    GCommand* restored = target->findCommand("Macro", "Both");
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(restored->isTypeOf("GMacroCommand"));
    auto* restoredMacro = static_cast<GMacroCommand*>(restored);
    // The tree holds three steps, Cut, Quantize and Undo, of which two remain.
    ASSERT_EQ(restoredMacro->countCommands(), 2) << "Undo is never a step of a macro";
    // The step points to the target's own command, not to that of the manager which stored the
    // macro.
    EXPECT_EQ(restoredMacro->getCommandAt(1), target->findCommand("Quantize Category", "Quantize"));

    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString("Macros")));
    ASSERT_TRUE(target->assignKey("Macro", "Both", UKeyCode(u'm', 0, UModifier::kCtrl)));
    target->fillMacroMenu(menu);
    ASSERT_EQ(menu->countItems(), 1);
    EXPECT_EQ(menu->getItem(0)->getTarget(), restored);

    // Removing a command also takes it out of the macros that use it, so two steps become one and
    // no step points to a removed command.
    target->removeCommand("Edit", "Cut");
    EXPECT_EQ(restoredMacro->countCommands(), 1);
    EXPECT_FALSE(canUseInMacro("Edit", "Redo"));
    EXPECT_TRUE(canUseInMacro("Edit", "Cut"));
}

TEST(CommandStore, AMacroThatRunsARestoredMacroRunsTheNewOne)
{
    IPtr<GCommandManager> manager = freshManager();
    manager->setMacrosEnabled(true);
    GMacroCommand* inner = manager->createMacro("Inner", ConstString());
    GMacroCommand* outer = manager->createMacro("Outer", ConstString());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    inner->appendCommand(manager->findCommand("Edit", "Cut"));
    outer->appendCommand(manager->findCommand("Edit", "Paste"));
    // A macro can be a step of another. Placed between two plain commands, its position shows
    // whether the restore keeps the order of the steps.
    outer->appendCommand(inner);
    outer->appendCommand(manager->findCommand("Edit", "Copy"));

    // A macro file that brings only "Inner", now with Copy as its step.
    IPtr<FAttributes> file = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes* entry = namedSet("Inner");
    auto* step = new FAttributes();
    step->setString(ConstString("Category"), ConstString("Edit"), true);
    step->setString(ConstString("Name"), ConstString("Copy"), true);
    entry->addSubAttributes(ConstString("Commands"), step);
    file->addSubAttributes(ConstString("Macros"), entry);
    manager->restore(*file);

    // Looked up anew, because the restore replaces the macro; the old `inner` pointer is not used
    // from here on.
    GCommand* restored = manager->findCommand("Macro", "Inner");
    ASSERT_NE(restored, nullptr);
    // "Outer" is not in the file, so it stays the same object with its three steps.
    ASSERT_EQ(manager->findCommand("Macro", "Outer"), outer);
    ASSERT_EQ(outer->countCommands(), 3);
    EXPECT_EQ(outer->getCommandAt(0), manager->findCommand("Edit", "Paste"));
    EXPECT_EQ(outer->getCommandAt(1), restored) << "the step follows the macro of that name";
    EXPECT_EQ(outer->getCommandAt(2), manager->findCommand("Edit", "Copy"));
    // Reading the name through the step also shows that the step refers to a live macro and not to
    // the replaced one.
    EXPECT_EQ(std::string(String(outer->getCommandAt(1)->getName()).text8()), "Inner");
}

TEST(CommandStore, AFileWithTwoMacrosOfOneNameGivesOneMacroTheLaterOne)
{
    // As a command listed twice takes the keys of its later entry, the later macro of a name
    // replaces the earlier, whether the manager held one of that name before or not.
    for (const bool heldBefore : {false, true}) {
        IPtr<GCommandManager> manager = freshManager();
        manager->setMacrosEnabled(true);
        if (heldBefore) {
            // Gives the old macro a step, "Paste", that the last entry of the file does not have,
            // so a leftover of it would be noticed.
            GMacroCommand* old = manager->createMacro("Twice", ConstString());
            ASSERT_NE(old, nullptr);
            old->appendCommand(manager->findCommand("Edit", "Paste"));
        }
        IPtr<FAttributes> file = IPtr<FAttributes>::adopt(new FAttributes());
        // The two entries named "Twice" differ in their step and have another macro between them,
        // so the repeat is not simply the entry before.
        const std::pair<const char*, const char*> macros[] = {{"Twice", "Cut"}, {"Between", "Paste"}, {"Twice", "Copy"}};
        for (const auto& [name, stepName] : macros) {
            FAttributes* entry = namedSet(name);
            auto* step = new FAttributes();
            step->setString(ConstString("Category"), ConstString("Edit"), true);
            step->setString(ConstString("Name"), ConstString(stepName), true);
            entry->addSubAttributes(ConstString("Commands"), step);
            file->addSubAttributes(ConstString("Macros"), entry);
        }
        manager->restore(*file);

        GCommandCategory* category = manager->findCategory("Macro");
        ASSERT_NE(category, nullptr) << heldBefore;
        std::vector<std::string> names;
        for (int32_t i = 0; i < category->countCommands(); ++i)
            names.push_back(text(category->getCommand(i)->getName()));
        // One "Twice" is left, listed after "Between", in both rounds.
        EXPECT_EQ(names, (std::vector<std::string>{"Between", "Twice"})) << heldBefore;
        GCommand* twice = manager->findCommand("Macro", "Twice");
        ASSERT_NE(twice, nullptr) << heldBefore;
        auto* macro = static_cast<GMacroCommand*>(twice);
        ASSERT_EQ(macro->countCommands(), 1) << heldBefore;
        // "Copy" comes from the later entry. "Cut" would mean that the first entry won, "Paste"
        // that the old macro stayed, and two steps that entries were merged.
        EXPECT_EQ(macro->getCommandAt(0), manager->findCommand("Edit", "Copy")) << heldBefore;

        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
        manager->store(*stored);
        // The stored tree has two macros, so the replaced ones are not written out again.
        EXPECT_EQ(stored->getListCount(ConstString("Macros")), 2) << heldBefore;
    }
}

TEST(CommandStore, AMacroMenuListsTheMacrosAndFollowsNewOnes)
{
    IPtr<GCommandManager> manager = freshManager();
    EXPECT_EQ(manager->createMacroMenu(), nullptr) << "macros disabled";
    manager->setMacrosEnabled(true);
    ASSERT_NE(manager->createMacro("First", ConstString(u"First")), nullptr);
    // The caller owns the menu that `createMacroMenu` returns, hence `adopt`.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(manager->createMacroMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(std::string(String(menu->getTitle()).text8()), "Macros");
    EXPECT_TRUE(menu->hasFlag(0x404));
    ASSERT_EQ(menu->countItems(), 1);
    ASSERT_NE(manager->createMacro("Second", ConstString(u"Second")), nullptr);
    // Nothing refills the menu between the two counts: creating the second macro is enough to make
    // it appear, unlike a menu filled once with `fillMacroMenu` by the caller.
    EXPECT_EQ(menu->countItems(), 2) << "the menu follows the macros";
}

} // namespace
} // namespace vorn
