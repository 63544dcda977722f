// Tests of the edit-modifier pool: categories and their codes, the texts they store, conflict
// rejection on restore, the program-wide lookup and the preference's settings document.
#include "gui/menus/geditmodifiers.h"

#include "collect/fattributes.h"
#include "storage/tests/ownprogramfolder.h"
#include "storage/tests/settingssandbox.h"
#include "storage/tests/unreadableuserfiles.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {
namespace {

// Checks how named actions in named categories hold modifier codes, and how the codes travel from
// a category into an attribute set, through a pool, and out to a settings document and back. Codes
// are bit masks: the expected texts tie 1 to Shift, 2 to Alt and 4 to Ctrl, and 0 is stored as
// "none". The pool from instance() lives as long as the process, so tests that share it use
// distinct category names or look a category up before adding it. Those that depend on the factory
// defaults run in a fresh process.
std::u16string textOf(const FAttributes& set, const char* name)
{
    const char16_t* text = set.getString16(ConstString(name));
    return text ? std::u16string(text) : std::u16string(u"<absent>");
}

// The nonzero codes 4 and 1 differ, so the category starts without a conflict, and Constrain at 0
// is an action the tests can move onto a taken code and back.
IPtr<GEditModifiers> makeCopyCategory()
{
    IPtr<GEditModifiers> category = IPtr<GEditModifiers>::adopt(new GEditModifiers(ConstString("Tools")));
    category->addAction(ConstString("Copy"), 4);
    category->addAction(ConstString("Shared Copy"), 1);
    category->addAction(ConstString("Constrain"), 0);
    return category;
}

// The code 3 gives both names joined by a plus sign. A zero is written out as "none" rather than
// left out, because on restore an absent entry means "keep the present code".
TEST(GEditModifiers, StoreWritesModifierNamesOrNone)
{
    IPtr<GEditModifiers> category = IPtr<GEditModifiers>::adopt(new GEditModifiers(ConstString("Controls")));
    category->addAction(ConstString("Reset to Default Value"), 4);
    category->addAction(ConstString("Other"), 0);
    category->addAction(ConstString("Both"), 1 | 2);
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes());
    EXPECT_TRUE(category->store(*set));
    EXPECT_EQ(textOf(*set, "Reset to Default Value"), u"Ctrl");
    EXPECT_EQ(textOf(*set, "Other"), u"none");
    EXPECT_EQ(textOf(*set, "Both"), u"Shift+Alt");
}

// Misses are answered with neutral values: an unknown name or the index 7 gives 0, and index 3,
// one past the last action, gives an empty name. A 0 from getModifier therefore does not tell an
// unknown action from one without a modifier.
TEST(GEditModifiers, LookupsAndIndexedAccess)
{
    IPtr<GEditModifiers> category = makeCopyCategory();
    EXPECT_EQ(category->getModifier(ConstString("Copy")), 4u);
    EXPECT_EQ(category->getModifier(ConstString("Unknown")), 0u);
    ASSERT_EQ(category->countActions(), 3);
    EXPECT_EQ(category->getModifierAt(7), 0u);
    EXPECT_FALSE(category->setModifierAt(-1, 2));
    EXPECT_TRUE(category->getActionName(3).isEmpty());
    EXPECT_FALSE(category->hasConflict());
    // Adding a name that is already present replaces its code, so Constrain goes from 0 to 4 and
    // now equals Copy. addAction does not refuse the clash; a caller has to ask hasConflict.
    category->addAction(ConstString("Constrain"), 4);
    EXPECT_TRUE(category->hasConflict());
    category->addAction(ConstString("Constrain"), 0);
    EXPECT_FALSE(category->hasConflict()) << "zero codes never conflict";
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(category->clone());
    EXPECT_EQ(static_cast<GEditModifiers*>(copy.get())->getModifier(ConstString("Shared Copy")), 1u);
}

TEST(GEditModifiers, RestoreRejectsASetThatConflictsAsAWhole)
{
    // The texts are what the set holds, the numbers are the codes expected afterwards, starting
    // from Copy 4 and Shared Copy 1. A null shared leaves that entry out of the set, which is not
    // the same as "none": left out, the code stays 1.
    struct Case
    {
        const char16_t* copy;
        const char16_t* shared;
        uint32_t expectCopy;
        uint32_t expectShared;
    };
    // Restore judges the codes that would result, not one action at a time. In the third row
    // Shared Copy takes 4 while Copy gives it up, so the end state 0 and 4 is accepted; in the
    // first row both would end on 2, so neither changes.
    const Case cases[] = {
        {u"Alt", u"Alt", 4, 1},        // conflict: nothing changes
        {u"Shift+Alt", nullptr, 3, 1}, // only the action named changes
        {u"none", u"Ctrl", 0, 4},      // a move of Ctrl without conflict
        {u"Bogus", nullptr, 0, 1},     // unknown names count as no modifier
    };
    for (const Case& c : cases) {
        IPtr<GEditModifiers> category = makeCopyCategory();
        IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes());
        set->setString16(ConstString("Copy"), c.copy, true);
        if (c.shared)
            set->setString16(ConstString("Shared Copy"), c.shared, true);
        // An action the category does not have is skipped and not created, which is why the count
        // below stays 3 in every row.
        set->setString16(ConstString("Unknown Action"), u"Meta", true);
        // The result is true for the conflicting first row as well, so it does not tell a caller
        // whether the codes were taken over.
        EXPECT_TRUE(category->restore(*set));
        EXPECT_EQ(category->getModifier(ConstString("Copy")), c.expectCopy) << std::string(c.copy, c.copy + 1);
        EXPECT_EQ(category->getModifier(ConstString("Shared Copy")), c.expectShared);
        EXPECT_EQ(category->countActions(), 3);
    }
}

TEST(GEditModifierPool, CategoriesStoreAndRestoreByName)
{
    IPtr<GEditModifierPool> pool = IPtr<GEditModifierPool>::adopt(new GEditModifierPool());
    // detach passes the helper's reference on to the pool, just as the raw pointer from new is
    // passed below; the test releases neither.
    EXPECT_TRUE(pool->addCategory(makeCopyCategory().detach()));
    auto* other = new GEditModifiers(ConstString("Other"));
    other->addAction(ConstString("Split"), 2);
    EXPECT_TRUE(pool->addCategory(other));
    EXPECT_FALSE(pool->addCategory(nullptr));
    EXPECT_EQ(pool->findCategory(ConstString("Other")), other);
    EXPECT_EQ(pool->findCategory(ConstString("other")), nullptr) << "case-sensitive";

    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes());
    EXPECT_TRUE(pool->store(*set));
    // The codes of a category sit in a nested set under the category's name, so equal action names
    // in two categories stay apart.
    FAttributes* tools = set->getAttributes(ConstString("Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(textOf(*tools, "Copy"), u"Ctrl");

    // Copying a pool has to copy its categories too. If both pools shared them, the 8 set in the
    // copy would show up in the original at once.
    IPtr<GEditModifierPool> copy = IPtr<GEditModifierPool>::adopt(new GEditModifierPool(*pool));
    copy->findCategory(ConstString("Other"))->addAction(ConstString("Split"), 8);
    EXPECT_EQ(other->getModifier(ConstString("Split")), 2u) << "the copy has its own categories";
    IPtr<FAttributes> changed = IPtr<FAttributes>::adopt(new FAttributes());
    copy->store(*changed);
    // Restore matches categories by name and writes into the objects already there, so the pointer
    // taken before it still serves and now reads 8.
    pool->restore(*changed);
    EXPECT_EQ(other->getModifier(ConstString("Split")), 8u);
}

TEST(GEditModifierPool, ControlsCategoryGivesCtrlForResetAndUnknownsGiveZero)
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    ASSERT_NE(pool, nullptr);
    // The pool is shared by the whole process, so Controls may have been registered earlier; in
    // that case it is expected to carry the code 4 already.
    if (!pool->findCategory(ConstString("Controls"))) {
        auto* controls = new GEditModifiers(ConstString("Controls"));
        controls->addAction(ConstString("Reset to Default Value"), 4);
        pool->addCategory(controls);
    }
    EXPECT_EQ(GEditModifierPool::lookup(ConstString("Controls"), ConstString("Reset to Default Value")), 4u);
    EXPECT_EQ(GEditModifierPool::lookup(ConstString("Controls"), ConstString("Unknown")), 0u);
    // An unknown category gives 0 just as an unknown action does, so callers of lookup need no
    // null check of their own.
    EXPECT_EQ(GEditModifierPool::lookup(ConstString("Unknown"), ConstString("Reset to Default Value")), 0u);
}

TEST(GEditModifierPreference, SettingsDocumentRoundTripsThroughThePool)
{
    // The pool keeps its categories and factory defaults for the process: a fresh one has none of this test's.
    runInFreshProcess([] {
        SettingsSandbox sandbox;
        GEditModifierPool* pool = GEditModifierPool::instance();
        auto* category = new GEditModifiers(ConstString("Preference Test"));
        category->addAction(ConstString("Copy"), 2);
        category->addAction(ConstString("Move"), 0);
        ASSERT_TRUE(pool->addCategory(category));

        IPtr<GEditModifierPreference> preference =
            IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
        String name;
        EXPECT_TRUE(preference->getSettingsName(name));
        // The settings name is not the title given to the constructor. The tests that read or
        // write "Edit Modifiers.xml" directly depend on it.
        EXPECT_EQ(name.compare(ConstString("Edit Modifiers")), 0);
        preference->storeToDefaults();

        // At the first load the document holds 2 and the pool holds 1, which keeps the two sources
        // apart: the load must bring 2 into the pool, while the factory copy must keep 1 for the
        // reset below.
        category->addAction(ConstString("Copy"), 1);
        preference->loadFromDefaults();
        EXPECT_EQ(category->getModifier(ConstString("Copy")), 2u) << "the stored assignment came back";
        ASSERT_NE(GEditModifierPreference::getFactoryDefaults(), nullptr);

        // Editing: a working copy, applied into the pool, and reset to the factory defaults.
        preference->beginEdit();
        GEditModifierPool* working = preference->getWorkingCopy();
        ASSERT_NE(working, nullptr);
        working->findCategory(ConstString("Preference Test"))->addAction(ConstString("Move"), 8);
        EXPECT_EQ(category->getModifier(ConstString("Move")), 0u) << "only the working copy changed";
        preference->applyEdit();
        EXPECT_EQ(category->getModifier(ConstString("Move")), 8u);
        // The reset writes into the existing working copy, so the pointer stays usable across both
        // applyEdit and resetToDefault.
        preference->resetToDefault();
        EXPECT_EQ(working->findCategory(ConstString("Preference Test"))->getModifier(ConstString("Copy")), 1u)
            << "the factory copy was taken before the first load";
        preference->endEdit();
        EXPECT_EQ(preference->getWorkingCopy(), nullptr);
    });
}

TEST(GEditModifierPreference, MissingDocumentLeavesTheRegisteredDefaults)
{
    SettingsSandbox sandbox;
    GEditModifierPool* pool = GEditModifierPool::instance();
    auto* category = new GEditModifiers(ConstString("Missing Document Test"));
    category->addAction(ConstString("Copy"), 2);
    ASSERT_TRUE(pool->addCategory(category));
    IPtr<GEditModifierPreference> preference =
        IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
    // Nothing was stored in this sandbox, so the load has no document to take codes from. The
    // registered code is nonzero so that a load which cleared the actions would be noticed.
    preference->loadFromDefaults();
    EXPECT_EQ(category->getModifier(ConstString("Copy")), 2u);
}

TEST(GEditModifierPreference, DefaultsGiveTheFactoryModifiersAlsoWhenNoDocumentWasStored)
{
    // A first run: no settings document to load, then the page's Defaults after an applied edit.
    runInFreshProcess([] {
        SettingsSandbox sandbox;
        GEditModifierPool* pool = GEditModifierPool::instance();
        auto* category = new GEditModifiers(ConstString("First Run Test"));
        category->addAction(ConstString("Copy"), 2);
        ASSERT_TRUE(pool->addCategory(category));
        IPtr<GEditModifierPreference> preference =
            IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
        // The load finds nothing to read, but it still comes before the edit, while Copy is 2.
        // Once applyEdit has put 8 into the pool, the registered code can no longer be had from
        // there.
        preference->loadFromDefaults();
        preference->beginEdit();
        GEditModifierPool* working = preference->getWorkingCopy();
        ASSERT_NE(working, nullptr);
        working->findCategory(ConstString("First Run Test"))->addAction(ConstString("Copy"), 8);
        preference->applyEdit();
        ASSERT_EQ(category->getModifier(ConstString("Copy")), 8u);
        preference->resetToDefault();
        EXPECT_EQ(working->findCategory(ConstString("First Run Test"))->getModifier(ConstString("Copy")), 2u)
            << "Defaults shows the modifier the category was registered with";
        preference->endEdit();
    });
}

TEST(GEditModifierPreference, AnUnreadableDocumentIsSetAsideAndTheDefaultsStay)
{
    SettingsSandbox sandbox;
    GEditModifierPool* pool = GEditModifierPool::instance();
    auto* category = new GEditModifiers(ConstString("Unreadable Document Test"));
    category->addAction(ConstString("Copy"), 2);
    ASSERT_TRUE(pool->addCategory(category));
    // The text ends inside an open tag, so it is not well-formed XML.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<EditModifiers><Categories";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load opens it.
    std::ofstream(sandbox.settingsFile("Edit Modifiers.xml"), std::ios::binary) << damaged;
    IPtr<GEditModifierPreference> preference =
        IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
    preference->loadFromDefaults();
    EXPECT_EQ(category->getModifier(ConstString("Copy")), 2u);
    // Storing after a failed load is the step that could destroy the user's text, since it writes
    // a new document under the usual name. The damaged bytes must be found unchanged in the file
    // with the "(unreadable)" suffix.
    preference->storeToDefaults();
    std::ifstream aside(sandbox.settingsFile("Edit Modifiers (unreadable).xml"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()), damaged)
        << "the store wrote beside the unreadable document, not over it";
}

// Run from a program folder whose document puts Copy of the category "Program Folder Test" on
// the modifier 4 (the test below).
TEST(GEditModifierPreference, DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersDocumentRead)
{
    // GoogleTest skips names with the DISABLED_ prefix in a normal run; the test below starts this
    // one by its full name. The category is added once, before the loop, because the pool outlives
    // the sandbox of each pass.
    auto* category = new GEditModifiers(ConstString("Program Folder Test"));
    ASSERT_TRUE(GEditModifierPool::instance()->addCategory(category));
    for (const UnreadableUserFiles& files : kUnreadableUserFiles) {
        SCOPED_TRACE(files.what);
        SettingsSandbox sandbox;
        const DamagedUserFiles damaged(sandbox, "Edit Modifiers", files);
        // Needed on each pass: the load before has left 4, and without going back to 2 a load that
        // read nothing would still pass.
        category->addAction(ConstString("Copy"), 2);
        IPtr<GEditModifierPreference> preference =
            IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
        preference->loadFromDefaults();
        EXPECT_EQ(category->getModifier(ConstString("Copy")), 4u);
        damaged.expectKeptAside();
    }
}

// A user whose document, or its copy read in its place, cannot be read gets the program folder's
// assignments that session, and keeps the unreadable files.
TEST(GEditModifierPreference, UnreadableUserFilesLeaveTheProgramFoldersDocumentRead)
{
    // Declared outside the block so that the folder lasts until the test run from it has ended,
    // while the sandbox is already gone by then.
    OwnProgramFolder program;
    {
        SettingsSandbox sandbox;
        GEditModifierPool* pool = GEditModifierPool::instance();
        GEditModifiers* category = pool->findCategory(ConstString("Program Folder Test"));
        if (!category) {
            category = new GEditModifiers(ConstString("Program Folder Test"));
            ASSERT_TRUE(pool->addCategory(category));
        }
        // Set whether the category is new or was found, so the stored document surely holds 4,
        // which the other run tells apart from its own 2.
        category->addAction(ConstString("Copy"), 4);
        IPtr<GEditModifierPreference> preference =
            IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
        preference->storeToDefaults();
        std::ifstream in(sandbox.settingsFile("Edit Modifiers.xml"), std::ios::binary);
        // The document comes from the preference's own store and is copied in binary mode, so the
        // format is not repeated by hand here.
        program.write("Edit Modifiers.xml", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // An empty text means that the store or the copy failed. Stopping here shows that cause
    // instead of a wrong code in the other run.
    ASSERT_NE(program.read("Edit Modifiers.xml"), "");
    program.runTest("GEditModifierPreference.DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersDocumentRead");
}

} // namespace
} // namespace vorn
