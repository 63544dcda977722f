// Tests of the menu model: titles, flags, ids, lookups, leaf numbering, mnemonics, tidying,
// target messages, copies and the mirroring of changes to a realised platform menu.
#include "gui/menus/umenu.h"

#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/urect.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gplugcommands.h"
#include "gui/os/win/uwindowsplatformmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Copies 16-bit unit by unit, so a character beyond 16 bits arrives as its two halves and can be
// compared with a u"" literal.
std::u16string text(const ConstString& s)
{
    std::u16string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out += s.getChar16(i);
    return out;
}

// A target that answers "MenuCanSelect" with a fixed value and records every message.
class RecordingTarget : public CmObject
{
public:
    explicit RecordingTarget(int64_t canSelectAnswer = 1) : answer_(canSelectAnswer) {}

    int64_t notify(FMessage* message) override
    {
        // The three lists grow together, so the same index in ids, tags and items describes one
        // message.
        ids.push_back(message->getId().text8());
        tags.push_back(int32_t(message->getInt("Tag")));
        items.push_back(message->getObject("MenuItem"));
        // Only the question gets the configured answer; other messages, "MenuSelect" among them,
        // are answered with 1.
        return message->isId("MenuCanSelect") ? answer_ : 1;
    }
    int32_t count(const char* id) const
    {
        int32_t n = 0;
        for (const std::string& s : ids)
            n += s == id ? 1 : 0;
        return n;
    }

    std::vector<std::string> ids;
    std::vector<int32_t> tags;
    std::vector<CmObject*> items;

private:
    int64_t answer_;
};

// Owns a menu for the test's lifetime.
struct MenuHolder
{
    MenuHolder(uint32_t flags = 0) : menu(IPtr<UMenu>::adopt(new UMenu(ConstString("Top"), flags))) {}
    IPtr<UMenu> menu;
};

// Called on realised menus only, since it goes through the platform menu without a null check. The
// cast holds only while that platform menu is the Windows one. The tests call it again after each
// change rather than keep references to entries.
const std::vector<OsMenuItem>& nativeItems(UMenu* menu)
{
    return static_cast<UWindowsPlatformMenu*>(menu->getPlatformMenu())->getNativeMenu()->items();
}

// Restores the process's language settings.
class LanguageScope
{
public:
    // The copy is made in the initialiser, before the body changes the language, so it holds the
    // settings as they were.
    explicit LanguageScope(int32_t index) : saved_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(index);
    }
    // getLanguageSettings answers a reference, so assigning to it writes the old settings back in
    // place, also when a test leaves early on a failed ASSERT.
    ~LanguageScope() { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }

private:
    LanguageSettings saved_;
};

TEST(UMenuItem, LongTitlesAreCutTo96CharactersAndAnEllipsis)
{
    // The limit and the length of the cut differ: 100 characters stay whole, while 101 become 96
    // and three dots, which makes 99.
    struct Case
    {
        int32_t length;
        std::u16string expected;
    } cases[] = {
        {100, std::u16string(100, u'x')},
        {101, std::u16string(96, u'x') + u"..."},
        {250, std::u16string(96, u'x') + u"..."},
    };
    MenuHolder h;
    for (const Case& c : cases) {
        std::u16string title(size_t(c.length), u'x');
        UCommandMenuItem* item = h.menu->appendItem(title.c_str(), 0, nullptr);
        EXPECT_EQ(text(item->getTitle()), c.expected) << c.length;
    }
}

// A cut that would fall inside a character (between the two halves of one beyond 16 bits, or
// between a letter and its combining accent) leaves the whole character out, so that the title
// holds no half of one.
TEST(UMenuItem, ALongTitleIsNotCutInsideACharacter)
{
    // Each character here takes two units and the cut lies after unit 96. With 93 before it, it
    // fills units 94 and 95 and one y still fits; with 94 it ends exactly at the cut; with 95 it
    // would straddle the cut and is dropped, leaving 95; with 96 it starts behind the cut.
    const struct
    {
        size_t before;
        std::u16string character;
        std::u16string expected;
    } cases[] = {
        {93, u"\U0001F3B5", std::u16string(93, u'x') + u"\U0001F3B5" + u"y..."},
        {94, u"\U0001F3B5", std::u16string(94, u'x') + u"\U0001F3B5" + u"..."},
        {95, u"\U0001F3B5", std::u16string(95, u'x') + u"..."},
        {96, u"\U0001F3B5", std::u16string(96, u'x') + u"..."},
        {94, u"e\u0301", std::u16string(94, u'x') + u"e\u0301" + u"..."},
        {95, u"e\u0301", std::u16string(95, u'x') + u"..."},
    };
    MenuHolder h;
    for (const auto& c : cases) {
        // The 20 trailing letters take each title past the limit of 100: the shortest has 93 + 2 +
        // 20 = 115 units.
        const std::u16string title = std::u16string(c.before, u'x') + c.character + std::u16string(20, u'y');
        UCommandMenuItem* item = h.menu->appendItem(title.c_str(), 0, nullptr);
        EXPECT_EQ(text(item->getTitle()), c.expected) << c.before;
    }
}

TEST(UMenuItem, NewItemsAreEnabledUnlessTheirStateIsManual)
{
    // Bit 0x001 is added to what the caller gives, so 0 becomes 0x001 and 0x002 becomes 0x003.
    // Where 0x040 is set the flags stay as given: 0x040 gains nothing, and 0x041 keeps the bit
    // that the caller put in.
    struct Case
    {
        uint32_t given;
        uint32_t expected;
    } cases[] = {{0, 0x001}, {0x002, 0x003}, {0x040, 0x040}, {0x041, 0x041}, {0x200, 0x201}};
    MenuHolder h;
    for (const Case& c : cases)
        EXPECT_EQ(h.menu->appendItem(u"a", 0, nullptr, nullptr, c.given)->getFlags(), c.expected) << c.given;
}

TEST(UMenuItem, IdsAreUniqueAndFreedIdsAreReused)
{
    IPtr<UMenu> a = IPtr<UMenu>::adopt(new UMenu());
    IPtr<UMenu> b = IPtr<UMenu>::adopt(new UMenu());
    EXPECT_GE(a->getId(), 100);
    EXPECT_NE(a->getId(), b->getId());
    // Read before reset, which drops the sole reference and so destroys the menu. The next menu
    // gets the same number, so an id kept beyond its menu's life can come to name another one; b
    // still holds its own id and is not affected.
    int32_t freed = a->getId();
    a.reset();
    IPtr<UMenu> c = IPtr<UMenu>::adopt(new UMenu());
    EXPECT_EQ(c->getId(), freed);
}

TEST(UMenuItem, CannotDisableFlagHoldsUnlessTheBarIsDisabled)
{
    MenuHolder h;
    UCommandMenuItem* item = h.menu->appendItem(u"Keep", 1, nullptr, nullptr, UMenuItemFlag::kCannotDisable);
    item->setEnabled(false);
    EXPECT_TRUE(item->isEnabled());
    // Setting this flag lifts the protection; the same call that had no effect above now disables
    // the item.
    item->setFlags(UMenuItemFlag::kBarDisabled, true);
    item->setEnabled(false);
    EXPECT_FALSE(item->isEnabled());
}

TEST(UMenuItem, CheckExclusivelyChecksOnlyThatItem)
{
    MenuHolder h;
    // The checked items lie on both sides of B, so the test shows that the clearing reaches
    // backwards as well as forwards.
    UCommandMenuItem* a = h.menu->appendItem(u"A", 1, nullptr, nullptr, UMenuItemFlag::kChecked);
    UCommandMenuItem* b = h.menu->appendItem(u"B", 2, nullptr);
    UCommandMenuItem* c = h.menu->appendItem(u"C", 3, nullptr, nullptr, UMenuItemFlag::kChecked);
    b->checkExclusively();
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(c->isChecked());
}

TEST(UMenuItem, MenuPathJoinsNamesAndFallsBackToTitles)
{
    MenuHolder h;
    h.menu->setName(ConstString("File"));
    // Has a title but no name, which brings the fallback into play. The item below has both,
    // "First" and "first", and the path shows that the name wins.
    auto* recent = new UMenu(ConstString("Recent Files"));
    h.menu->addItemObject(recent);
    UCommandMenuItem* item = recent->appendItem(u"First", 0, nullptr);
    item->setName(ConstString("first"));
    String path;
    // The answer and the text are separate: the path is filled in although the call answers false.
    EXPECT_FALSE(item->getMenuPath(path)) << "the top is no menu bar";
    EXPECT_EQ(text(path), u"File/Recent Files/first");
    // Asking for the path is not free of side effects: the title used as a fallback is stored as
    // the level's name.
    EXPECT_EQ(text(recent->getName()), u"Recent Files") << "the level got its name";
}

TEST(UCommandMenuItem, SeparatorIsTheLiteralTitleOnly)
{
    MenuHolder h;
    EXPECT_TRUE(h.menu->appendSeparator()->isSeparator());
    // Neither a title that merely begins with the separator text nor one that differs in the
    // middle character counts as a separator.
    EXPECT_FALSE(h.menu->appendItem(u"~-~x", 0, nullptr)->isSeparator());
    EXPECT_FALSE(h.menu->appendItem(u"~_~", 0, nullptr)->isSeparator());
}

TEST(UCommandMenuItem, CanSelectFollowsTheTargetsAnswer)
{
    // Answers 0 and -1 disable the item and 1 enables it, whatever it was before. Answer 100
    // leaves the state alone, which is why it appears twice, once for each starting state.
    struct Case
    {
        int64_t answer;
        bool enabledBefore;
        bool expected;
    } cases[] = {{1, false, true}, {0, true, false}, {-1, true, false}, {100, true, true}, {100, false, false}};
    for (const Case& c : cases) {
        MenuHolder h;
        IPtr<RecordingTarget> target = IPtr<RecordingTarget>::adopt(new RecordingTarget(c.answer));
        UCommandMenuItem* item = h.menu->appendItem(u"Item", 7, target);
        item->setEnabled(c.enabledBefore);
        h.menu->updateItemStates();
        EXPECT_EQ(item->isEnabled(), c.expected) << c.answer;
        // One update asks the target exactly once, and the message carries both the tag and the
        // item, so a target shared by several items can tell them apart.
        ASSERT_EQ(target->count("MenuCanSelect"), 1);
        EXPECT_EQ(target->tags[0], 7);
        EXPECT_EQ(target->items[0], item);
    }
}

TEST(UCommandMenuItem, ManualStateAndMissingTargetDecideWithoutAsking)
{
    MenuHolder h(UMenuItemFlag::kManualState);
    // This target would answer 0, so a single question would disable the item and show up in the
    // count.
    IPtr<RecordingTarget> target = IPtr<RecordingTarget>::adopt(new RecordingTarget(0));
    auto* sub = new UMenu(ConstString("Sub"));
    h.menu->addItemObject(sub);
    UCommandMenuItem* item = sub->appendItem(u"Item", 1, target);
    h.menu->updateItemStates();
    // The submenu is updated by a call of its own too, which shows that the parent's flag counts
    // even when the update does not start at the parent.
    sub->updateItemStates();
    EXPECT_TRUE(item->isEnabled()) << "a manual menu covers the items below it";
    EXPECT_EQ(target->count("MenuCanSelect"), 0);

    MenuHolder plain;
    UCommandMenuItem* orphan = plain.menu->appendItem(u"Orphan", 1, nullptr);
    // Without a target there is nobody to ask, and the item counts as not selectable.
    EXPECT_FALSE(orphan->canSelect());
}

TEST(UCommandMenuItem, SelectSendsMenuSelectWithTheTag)
{
    MenuHolder h;
    IPtr<RecordingTarget> target = IPtr<RecordingTarget>::adopt(new RecordingTarget());
    UCommandMenuItem* item = h.menu->appendItem(u"Go", 42, target);
    item->setEnabled(false);
    EXPECT_TRUE(item->select()) << "the enabled state is not checked";
    // One message in all: select does not send "MenuCanSelect" first, so a caller who cares about
    // the state has to check it beforehand.
    ASSERT_EQ(target->ids.size(), 1u);
    EXPECT_EQ(target->ids[0], "MenuSelect");
    EXPECT_EQ(target->tags[0], 42);
    // An item without a target answers true as well, so the result does not prove that anything
    // was carried out.
    EXPECT_TRUE(h.menu->appendItem(u"None", 1, nullptr)->select());
}

TEST(UCommandMenuItem, OwnedTargetIsReleasedWithTheItemOrOnReplacement)
{
    auto* first = new RecordingTarget();
    auto* second = new RecordingTarget();
    // These references come on top of the ones from new, which setTarget takes over. A count of 2
    // therefore means that the item still owns the target and 1 that it has let go, and the
    // objects stay alive for the checks.
    IPtr<RecordingTarget> watchFirst(first);
    IPtr<RecordingTarget> watchSecond(second);
    {
        MenuHolder h;
        UCommandMenuItem* item = h.menu->appendItem(u"Owned", 1, nullptr);
        item->setTarget(first, true);
        // The caller has no second reference to give. The item must neither release the one it
        // holds, which would leave 1, nor add one, which would make 3.
        item->setTarget(first, true);
        EXPECT_EQ(first->getRefCount(), 2) << "handing the same target in again keeps it";
        item->setTarget(second, true);
        EXPECT_EQ(first->getRefCount(), 1);
        EXPECT_TRUE(item->hasFlag(UMenuItemFlag::kOwnsTarget));
    }
    // Leaving the block destroys the menu and its item with it, and the item's reference to its
    // target goes too.
    EXPECT_EQ(second->getRefCount(), 1);
}

// A target owned by its item that takes itself off the item while it answers, then reads its
// own answer; counts its destruction.
class LeavingTarget : public CmObject
{
public:
    explicit LeavingTarget(int* destroyed) : destroyed_(destroyed) {}

    int64_t notify(FMessage* message) override
    {
        // The item holds the only reference to this object, so this call gives it up while notify
        // is still running.
        static_cast<UCommandMenuItem*>(message->getObject("MenuItem"))->setTarget(nullptr, false);
        // Reads a member after the item has let go. Unless the sender holds a reference of its own
        // during the call, this would read freed memory.
        return answer_;
    }

protected:
    ~LeavingTarget() override { ++*destroyed_; }

private:
    int* destroyed_;
    int64_t answer_ = 1;
};

TEST(UCommandMenuItem, AnOwnedTargetThatTakesItselfOffIsHeldUntilItHasAnswered)
{
    // Both ways of sending a message to the target are tried, the question and the selection, as
    // each needs to hold the target for itself.
    for (const bool asking : {true, false}) {
        SCOPED_TRACE(asking);
        int destroyed = 0;
        MenuHolder h;
        UCommandMenuItem* item = h.menu->appendItem(u"Leaving", 3, nullptr);
        item->setTarget(new LeavingTarget(&destroyed), true);
        EXPECT_TRUE(asking ? item->canSelect() : item->select());
        EXPECT_EQ(item->getTarget(), nullptr);
        EXPECT_EQ(destroyed, 1) << "let go once, after its answer";
    }
}

TEST(UMenu, LookupsFollowTheirOrderAndCaseRules)
{
    MenuHolder h;
    auto* sub = new UMenu(ConstString("Sub"));
    UCommandMenuItem* deep = sub->appendItem(u"Deep", 5, nullptr);
    h.menu->addItemObject(sub);
    h.menu->appendSeparator();
    UCommandMenuItem* direct = h.menu->appendItem(u"Direct", 5, nullptr);
    direct->setName(ConstString("DirectName"));
    UCommandMenuItem* other = sub->appendItem(u"Other", 9, nullptr);

    // "Deep" has the same tag and its submenu comes first in the menu, so a plain depth-first
    // search would find that one instead.
    EXPECT_EQ(h.menu->findItemByTag(5), direct) << "direct items before submenus";
    EXPECT_EQ(h.menu->findItemByTag(9), other);
    EXPECT_EQ(h.menu->findItemByTag(77), nullptr);
    MenuHolder separated;
    separated.menu->appendSeparator();
    // Stands behind a separator in a search for tag 0, so the search has to pass over the
    // separator to reach it.
    UCommandMenuItem* zero = separated.menu->appendItem(u"Zero", 0, nullptr);
    EXPECT_EQ(separated.menu->findItemByTag(0), zero) << "separators never match";
    EXPECT_EQ(h.menu->findItemById(deep->getId()), deep);
    // Names are compared without regard to case, titles exactly: "directname" finds the item, the
    // title "direct" does not.
    EXPECT_EQ(h.menu->findItemByName("directname"), direct);
    EXPECT_EQ(h.menu->findItemByTitle(u"direct"), nullptr);
    EXPECT_EQ(h.menu->findItemByTitle(u"Direct"), direct);
    EXPECT_EQ(h.menu->findItemByTitle(u"Deep"), nullptr) << "no recursion";
    // The submenu is at 0 and the separator at 1, so separators take up an index as well.
    EXPECT_EQ(h.menu->indexOfItem(direct), 2);
    EXPECT_EQ(direct->getIndexInParent(), 2);
    // The submenu, the separator and "Direct" here, "Deep" and "Other" below: submenus and
    // separators are counted along with the leaves.
    EXPECT_EQ(h.menu->countAllItems(), 5);
}

TEST(UMenu, InsertionRefusesItemsThatWouldBreakTheTree)
{
    MenuHolder h;
    auto* sub = new UMenu(ConstString("Sub"));
    // The item itself comes back on success and null on refusal, so the result tells whether the
    // menu took it.
    ASSERT_EQ(h.menu->addItemObject(sub), sub);
    // Taking in the parent would close a ring, and walks up or down the tree would not end.
    EXPECT_EQ(sub->addItemObject(h.menu), nullptr) << "a menu never holds its ancestor";
    EXPECT_EQ(sub->addItemObject(sub), nullptr);
    EXPECT_EQ(h.menu->addItemObject(sub), nullptr) << "an item lives in one menu";
    // The refusals leave no trace: the top still holds its one submenu and the submenu is still
    // empty.
    EXPECT_EQ(h.menu->countItems(), 1);
    EXPECT_EQ(sub->countItems(), 0);
    EXPECT_EQ(h.menu->addItemObject(nullptr), nullptr);
    EXPECT_EQ(h.menu->appendItem(nullptr, 0, nullptr), nullptr);
}

TEST(UMenu, AppendCommandTargetsTheCommandWithItsTitleAndFirstKey)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    // The manager is the process's: the commands and their keys go with the test (after the menu).
    struct Commands
    {
        GCommandManager* manager;
        ~Commands()
        {
            manager->removeCommand("MenuEdit", "Copy");
            manager->removeCommand("MenuEdit", "Extra");
        }
    } commands{manager};
    GCommand* copy = manager->addCommand("MenuEdit", "Copy", ConstString("Copy"), UKeyCode());
    manager->assignKey("MenuEdit", "Copy", UKeyCode{u'c', 0, UModifier::kCtrl});
    // A second key for the same command; the item shows the first one, so this must not turn up in
    // its shortcut.
    manager->assignKey("MenuEdit", "Copy", UKeyCode{0, UKeyType::kEnter, 0});
    MenuHolder h;
    h.menu->appendItem(u"First", 1, nullptr);
    // A null title means the command's own title, and index 0 puts the item before "First".
    UCommandMenuItem* item = h.menu->appendCommand("MenuEdit", "Copy", nullptr, 0, 12);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(h.menu->indexOfItem(item), 0);
    EXPECT_EQ(item->getTarget(), copy);
    EXPECT_EQ(item->getTag(), 12);
    EXPECT_EQ(text(item->getTitle()), u"Copy");
    // The command is not optional, so tidying must not change whether its item is visible.
    EXPECT_TRUE(item->hasFlag(UMenuItemFlag::kVisibilityFixed));
    UKeyCode shortcut;
    ASSERT_TRUE(item->getShortcut(shortcut));
    // The key was assigned as a small c; the shortcut gives it as a capital.
    EXPECT_EQ(shortcut, (UKeyCode{u'C', 0, UModifier::kCtrl}));

    GCommand* extra = manager->addCommand("MenuEdit", "Extra", ConstString("Extra"), UKeyCode());
    extra->setOptional(true);
    // Optional and not shown: the item is still made, but starts hidden, and its visibility is
    // left open to change.
    extra->setShown(false);
    UCommandMenuItem* hidden = h.menu->appendCommand("MenuEdit", "Extra", u"Shown Title", -1, 13);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(hidden->hasFlag(UMenuItemFlag::kVisibilityFixed)) << "may be shown later";
    EXPECT_EQ(text(hidden->getTitle()), u"Shown Title");
    // No key was assigned to this command, and the false answer says so.
    EXPECT_FALSE(hidden->getShortcut(shortcut));
    EXPECT_EQ(h.menu->appendCommand("", "Copy", nullptr, -1, 0), nullptr);
}

// A plug-in's command handler: answers the commands of "MenuPlug" and logs the runs.
class PlugHandler : public IPlugCommandHandler
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is a dummy, since the handler lives on the stack. It has to be taken off the
    // manager before it goes out of scope.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult interpretCommand(const char* category, const char* name, bool query) override
    {
        if (std::string(category) != "MenuPlug")
            return kResultFalse;
        // Queries are answered but not logged, so the calls of canSelect leave runs untouched and
        // it shows actual runs alone.
        if (!query)
            runs.push_back(name);
        return kResultOk;
    }

    std::vector<std::string> runs;
};

TEST(UCommandMenuItem, ItemsOfACommandAPlugInRemovedStaySafe)
{
    // Each way of coming by an item for the command: the menu's own call, the plug-in interface,
    // a filtered copy and a clone of the menu.
    const std::vector<std::string> ways{"menu", "interface", "filtered copy", "clone"};
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    IPlugCommands* plug = manager->getPlugCommands();
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        PlugHandler handler;
        ASSERT_EQ(plug->addCommandHandler(&handler), kResultOk);
        MenuHolder h;
        IPtr<UMenu> copy;
        UMenuItem* item = nullptr;
        if (way == "interface") {
            ASSERT_NE(h.menu->getMenuInterface()->appendCommand("MenuPlug", "Go", -1), nullptr);
            // The interface hands back something other than a UMenuItem, so the item is fetched by
            // its position.
            item = h.menu->getItem(0);
        } else {
            // The test does not register MenuPlug/Go itself, yet removeCommand succeeds later in
            // each round: appending an unknown command enters it in the table.
            item = h.menu->appendCommand("MenuPlug", "Go", nullptr, -1, 5);
        }
        if (way == "filtered copy")
            copy = IPtr<UMenu>::adopt(h.menu->copyFiltered(0, 0, nullptr));
        if (way == "clone")
            copy = IPtr<UMenu>::adopt(static_cast<UMenu*>(h.menu->clone()));
        if (copy) {
            ASSERT_EQ(copy->countItems(), 1);
            // For the two copies the item under test is the copied one; the original stays in its
            // own menu next to it.
            item = copy->getItem(0);
        }
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->getTarget(), nullptr);
        EXPECT_TRUE(item->canSelect());

        // From here on the table no longer knows the command, but the item still has a target that
        // it can ask and run.
        ASSERT_EQ(plug->removeCommand("MenuPlug", "Go"), kResultOk);
        ASSERT_EQ(manager->findCommand("MenuPlug", "Go"), nullptr);
        EXPECT_TRUE(item->canSelect()) << "the handler still answers the command by its name";
        EXPECT_TRUE(item->select());
        EXPECT_EQ(handler.runs, std::vector<std::string>{"Go"});

        // Also needed for the next round, since the handler is local to this one and the manager
        // belongs to the process.
        ASSERT_EQ(plug->removeCommandHandler(&handler), kResultOk);
        EXPECT_FALSE(item->canSelect()) << "nobody carries the command out any more";
        // select answers true even with no handler left, and the unchanged log shows that nothing
        // ran.
        EXPECT_TRUE(item->select());
        EXPECT_EQ(handler.runs, std::vector<std::string>{"Go"});
    }
}

TEST(UMenu, LeavesAreNumberedDepthFirst)
{
    MenuHolder h;
    auto* first = new UMenu(ConstString("First"));
    // The null entry ends the list; appendItems is given no length.
    const char16_t* firstTitles[] = {u"a", u"b", u"c", nullptr};
    first->appendItems(firstTitles);
    auto* empty = new UMenu(ConstString("Empty"));
    auto* second = new UMenu(ConstString("Second"));
    UCommandMenuItem* secondLeaf = second->appendItem(u"d", 0, nullptr);
    second->appendItem(u"e", 0, nullptr);
    h.menu->addItemObject(first);
    h.menu->addItemObject(empty);
    h.menu->addItemObject(second);
    UCommandMenuItem* last = h.menu->appendItem(u"f", 0, nullptr);

    // The leaves in order are a, b, c at 0 to 2, d and e at 3 and 4, and f at 5. The empty submenu
    // adds none, so the index of d equals the number of leaves in the first submenu.
    EXPECT_EQ(h.menu->countLeaves(), 6);
    EXPECT_EQ(h.menu->getLeafIndex(secondLeaf), first->countLeaves());
    EXPECT_EQ(h.menu->getLeaf(3), secondLeaf);
    EXPECT_EQ(h.menu->getLeaf(5), last);
    EXPECT_EQ(h.menu->getLeaf(6), nullptr);
    EXPECT_EQ(h.menu->getLeaf(-1), nullptr);
    // A submenu is not a leaf, not even an empty one, so it has no index.
    EXPECT_EQ(h.menu->getLeafIndex(empty), -1);
    secondLeaf->setFlags(UMenuItemFlag::kHidden, true);
    EXPECT_EQ(h.menu->countVisibleLeaves(), 5);
}

TEST(UMenu, MnemonicsTakeTheFirstFreeLetterOrDigit)
{
    MenuHolder h;
    const char16_t* titles[] = {u"Save", u"Select All", u"42", u"!?", nullptr};
    h.menu->appendItems(titles);
    // Set beforehand to show that assigning starts afresh: the title offers no letter or digit,
    // and the old mnemonic does not survive.
    h.menu->getItem(3)->setMnemonic(u'X');
    h.menu->assignMnemonics();
    EXPECT_EQ(h.menu->getItem(0)->getMnemonic(), u'S');
    // The S is taken by "Save", so "Select All" moves on to its second character, which is kept in
    // lower case.
    EXPECT_EQ(h.menu->getItem(1)->getMnemonic(), u'e') << "the character as it stands";
    EXPECT_EQ(h.menu->getItem(2)->getMnemonic(), u'4');
    EXPECT_EQ(h.menu->getItem(3)->getMnemonic(), 0) << "no letter: cleared";
}

TEST(UMenu, MnemonicsUnderAnAsianInterfaceComeFromKeysOnly)
{
    LanguageScope japanese(UserInterfaceLanguageTable::kJapanese);
    MenuHolder h;
    UCommandMenuItem* item = h.menu->appendItem(u"\u958b\u304f", 0, nullptr);
    // A mnemonic set by hand is not kept either, which tells clearing apart from merely finding
    // nothing.
    item->setMnemonic(u'Q');
    h.menu->assignMnemonics();
    EXPECT_EQ(item->getMnemonic(), 0) << "a title without key has no source";
}

TEST(UMenu, NoMnemonicFlagKeepsTheItemAlone)
{
    MenuHolder h(UMenuItemFlag::kNoMnemonic);
    auto* sub = new UMenu(ConstString("Sub"));
    h.menu->addItemObject(sub);
    // The flag passes to the submenu when it is added, as assignMnemonics has not been called yet.
    EXPECT_TRUE(sub->hasFlag(UMenuItemFlag::kNoMnemonic)) << "a submenu inherits the flag";
    UCommandMenuItem* item = h.menu->appendItem(u"Plain", 0, nullptr, nullptr, UMenuItemFlag::kNoMnemonic);
    h.menu->assignMnemonics();
    EXPECT_EQ(item->getMnemonic(), 0);
}

TEST(UMenu, TidyHidesRedundantSeparators)
{
    MenuHolder h;
    const char16_t* titles[] = {u"~-~", u"A", u"~-~", u"~-~", u"B", u"~-~", nullptr};
    h.menu->appendItems(titles);
    EXPECT_TRUE(h.menu->tidy());
    // The separator at 0 leads the menu, the one at 3 follows another and the one at 5 ends it, so
    // these are hidden. The one at 2 stands between A and B and stays.
    const bool hidden[] = {true, false, false, true, false, true};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(h.menu->getItem(i)->isHidden(), hidden[i]) << i;

    // Both states are now turned the wrong way round. tidy puts them right, so it judges from the
    // present neighbours and does not merely hide more.
    h.menu->getItem(0)->setFlags(UMenuItemFlag::kHidden, false);
    h.menu->getItem(2)->setFlags(UMenuItemFlag::kHidden, true);
    h.menu->tidy();
    EXPECT_TRUE(h.menu->getItem(0)->isHidden());
    EXPECT_FALSE(h.menu->getItem(2)->isHidden()) << "a needed separator shows again";
}

TEST(UMenu, TidyHidesEmptySubmenusUnlessVisibilityIsFixed)
{
    MenuHolder h;
    auto* empty = new UMenu(ConstString("Empty"));
    auto* fixed = new UMenu(ConstString("Fixed"), UMenuItemFlag::kVisibilityFixed);
    auto* hiddenLeaves = new UMenu(ConstString("Hidden leaves"));
    // A submenu with nothing but hidden leaves is treated like an empty one.
    hiddenLeaves->appendItem(u"x", 0, nullptr, nullptr, UMenuItemFlag::kHidden);
    auto* full = new UMenu(ConstString("Full"));
    full->appendItem(u"y", 0, nullptr);
    for (UMenu* m : {empty, fixed, hiddenLeaves, full})
        h.menu->addItemObject(m);
    h.menu->tidy();
    EXPECT_TRUE(empty->isHidden());
    EXPECT_FALSE(fixed->isHidden());
    EXPECT_TRUE(hiddenLeaves->isHidden());
    EXPECT_FALSE(full->isHidden());

    MenuHolder untidied(UMenuItemFlag::kNotTidied);
    // A lone separator would be hidden by tidying; under the flag the call answers false and
    // leaves it as it is.
    untidied.menu->appendSeparator();
    EXPECT_FALSE(untidied.menu->tidy());
    EXPECT_FALSE(untidied.menu->getItem(0)->isHidden());
}

TEST(UMenu, UpdateItemStatesEnablesAMenuByItsContent)
{
    MenuHolder h;
    auto* sub = new UMenu(ConstString("Sub"));
    h.menu->addItemObject(sub);
    EXPECT_FALSE(sub->updateItemStates()) << "an empty menu disables itself";
    IPtr<RecordingTarget> target = IPtr<RecordingTarget>::adopt(new RecordingTarget(0));
    sub->appendItem(u"No", 1, target);
    // The single item's target answers 0, so nothing can be selected, yet the menu stays enabled:
    // having an item is enough. hasSelectableItem answers the stricter question.
    EXPECT_TRUE(sub->updateItemStates());
    EXPECT_FALSE(sub->hasSelectableItem());
    sub->setFlags(UMenuItemFlag::kBarDisabled, true);
    // The bar's flag outweighs the content: the same submenu with the same item is now disabled.
    EXPECT_FALSE(sub->updateItemStates());
}

TEST(UMenu, CopyFilteredKeepsVisibleAcceptedItems)
{
    class TagFilter : public CmObjectFilter
    {
    public:
        // Accepts even tags. "Two" passes, "Three" and "Five" do not, and "Four" would pass but is
        // hidden and so left out.
        bool test(CmObject* item) override { return static_cast<UMenuItem*>(item)->getTag() % 2 == 0; }
    };
    MenuHolder h;
    IPtr<RecordingTarget> target = IPtr<RecordingTarget>::adopt(new RecordingTarget());
    h.menu->appendItem(u"Two", 2, target, nullptr, UMenuItemFlag::kChecked);
    h.menu->appendItem(u"Three", 3, target);
    h.menu->appendItem(u"Four", 4, target, nullptr, UMenuItemFlag::kHidden);
    auto* sub = new UMenu(ConstString("Odd"));
    sub->appendItem(u"Five", 5, target);
    h.menu->addItemObject(sub);

    TagFilter filter;
    IPtr<UMenu> copy = IPtr<UMenu>::adopt(h.menu->copyFiltered(0, 0, &filter));
    ASSERT_NE(copy.get(), nullptr);
    ASSERT_EQ(copy->countItems(), 2) << "Two and the (empty) submenu";
    EXPECT_EQ(text(copy->getItem(0)->getTitle()), u"Two");
    EXPECT_TRUE(copy->getItem(0)->isChecked());
    EXPECT_EQ(copy->getItem(0)->getTarget(), target.get());
    // The submenu is copied even though its only item was refused, so without the flag used below
    // a copy can hold empty submenus.
    EXPECT_EQ(copy->getItem(1)->getSubmenu()->countItems(), 0);

    IPtr<UMenu> pruned = IPtr<UMenu>::adopt(h.menu->copyFiltered(0, UMenu::kCopyNullWhenEmpty, &filter));
    ASSERT_NE(pruned.get(), nullptr);
    EXPECT_EQ(pruned->countItems(), 1) << "an empty submenu copy is dropped";
    MenuHolder odd;
    odd.menu->appendItem(u"One", 1, target);
    // With this flag a copy that would hold nothing is not made at all, so callers who pass it
    // have to expect null.
    EXPECT_EQ(odd.menu->copyFiltered(0, UMenu::kCopyNullWhenEmpty, &filter), nullptr);
}

TEST(UMenu, CloneCopiesItemsWithFreshIds)
{
    MenuHolder h;
    h.menu->appendItem(u"A", 1, nullptr, nullptr, UMenuItemFlag::kChecked);
    // The original is realised before cloning, so the checks show that the clone does not take
    // over this state.
    h.menu->realise();
    IPtr<UMenu> copy = IPtr<UMenu>::adopt(static_cast<UMenu*>(h.menu->clone()));
    ASSERT_EQ(copy->countItems(), 1);
    EXPECT_FALSE(copy->isRealised());
    EXPECT_FALSE(copy->getItem(0)->isRealisedItem());
    EXPECT_TRUE(copy->getItem(0)->isChecked());
    // Ids are what native entries are found by, so two living items must not share one.
    EXPECT_NE(copy->getItem(0)->getId(), h.menu->getItem(0)->getId());
    EXPECT_EQ(copy->getItem(0)->getParent(), copy.get());
}

TEST(UMenu, RealisedMenuMirrorsItemChanges)
{
    MenuHolder h;
    UCommandMenuItem* a = h.menu->appendItem(u"Alpha", 1, nullptr);
    UCommandMenuItem* hidden = h.menu->appendItem(u"Beta", 2, nullptr, nullptr, UMenuItemFlag::kHidden);
    UCommandMenuItem* c = h.menu->appendItem(u"Gamma", 3, nullptr);
    h.menu->realise();
    ASSERT_TRUE(h.menu->isRealised());
    // Three items but two native entries: the hidden one is left out, so native positions and item
    // indexes can differ.
    ASSERT_EQ(nativeItems(h.menu).size(), 2u);
    EXPECT_TRUE(a->isRealisedItem());
    EXPECT_FALSE(hidden->isRealisedItem());
    // The ampersand marks the mnemonic in a Windows menu text; here it stands before the A.
    EXPECT_EQ(nativeItems(h.menu)[0].text, u"&Alpha");

    hidden->setHidden(false);
    ASSERT_EQ(nativeItems(h.menu).size(), 3u);
    // Beta goes between Alpha and Gamma, not at the end, so its place has to be worked out from
    // the visible items before it.
    EXPECT_EQ(nativeItems(h.menu)[1].id, uint32_t(hidden->getId())) << "inserted at its position";
    EXPECT_TRUE(hidden->isRealisedItem());

    c->setChecked(true);
    c->setEnabled(false);
    EXPECT_TRUE(nativeItems(h.menu)[2].checked);
    EXPECT_TRUE(nativeItems(h.menu)[2].disabled);
    c->setTitle(ConstString("Delta"));
    // The new text has no ampersand: changing the title does not assign a mnemonic.
    EXPECT_EQ(nativeItems(h.menu)[2].text, u"Delta");

    a->setHidden(true);
    ASSERT_EQ(nativeItems(h.menu).size(), 2u);
    EXPECT_FALSE(a->isRealisedItem());

    UCommandMenuItem* inserted = h.menu->insertItem(0, u"Zero", 0, nullptr);
    // Alpha is hidden by now, so the native entries are Zero, Beta and Gamma.
    ASSERT_EQ(nativeItems(h.menu).size(), 3u);
    EXPECT_EQ(nativeItems(h.menu)[0].id, uint32_t(inserted->getId()));

    EXPECT_TRUE(h.menu->removeItem(hidden));
    ASSERT_EQ(nativeItems(h.menu).size(), 2u);
    IPtr<UMenu> stranger = IPtr<UMenu>::adopt(new UMenu());
    // A menu that is not among the items is refused, and the answer tells the caller so.
    EXPECT_FALSE(h.menu->removeItem(stranger));

    h.menu->unrealise();
    EXPECT_FALSE(h.menu->isRealised());
    // Unrealising the menu also clears the mark on its items, which would otherwise claim entries
    // that no longer exist.
    EXPECT_FALSE(c->isRealisedItem());
}

TEST(UMenu, SubmenusBuildTheirPlatformMenuFirst)
{
    MenuHolder h;
    auto* sub = new UMenu(ConstString("Sub"));
    sub->appendItem(u"Inner", 1, nullptr);
    h.menu->addItemObject(sub);
    h.menu->realise();
    ASSERT_TRUE(sub->isRealised());
    ASSERT_EQ(nativeItems(h.menu).size(), 1u);
    // The entry refers to the submenu's native menu, so that one has to exist before the entry is
    // made; hence the order from the inside out.
    EXPECT_EQ(nativeItems(h.menu)[0].submenu,
              static_cast<UWindowsPlatformMenu*>(sub->getPlatformMenu())->getNativeMenu());
    h.menu->unrealise();
    // Unrealising the top takes the submenu along, although it was called on the top alone.
    EXPECT_FALSE(sub->isRealised());
}

TEST(UMenu, PopupOfAnEmptyMenuAnswersMinusOne)
{
    MenuHolder h;
    // An arbitrary start value: it must still be there afterwards, since popup writes no tag when
    // nothing was chosen.
    int32_t tag = 77;
    EXPECT_EQ(h.menu->popup(UPoint(10, 10), -1, &tag), -1);
    EXPECT_EQ(tag, 77);
    // The empty menu was either not realised or released again before popup came back.
    EXPECT_FALSE(h.menu->isRealised());
}

} // namespace
} // namespace vorn
