// Tests of the menu interfaces as foreign code uses them: items and menus made through the class
// registry, built and run through the interfaces, with a foreign target that runs the items.
#include "gui/menus/imenu.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/menus/upluginmenutarget.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/osmenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vorn {
namespace {

constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkDown = 0x28;

// A foreign target: its own counting and its own answer to canExecute.
class ForeignTarget final : public IMenuTarget
{
public:
    // Clears the out pointer before it refuses, as the COM convention asks, so the caller is not
    // left with a stray value.
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    // Counts down but does not delete, because the tests keep this object on the stack.
    uint32_t release() override { return uint32_t(--refs); }
    tresult execute(IMenuItem* item) override
    {
        executed.push_back(item->getTag());
        return kResultOk;
    }
    // Returns whatever the test has put in answer, so one object can play every case.
    tresult canExecute(IMenuItem*) override { return answer; }

    // Starts at 1 for the test's own hold. Whatever is above that belongs to wrappers, and the
    // tests expect 1 again once those are gone.
    std::atomic<int32_t> refs{1};
    tresult answer = kResultOk;
    std::vector<int32_t> executed;
};

// A foreign target that frees itself with its last reference and takes itself off the item it is
// asked about before it answers, reading its own answer afterwards.
class LeavingTarget final : public IMenuTarget
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override
    {
        // The count is copied first, because the member no longer exists after delete.
        const int32_t left = --refs;
        if (left == 0)
            delete this;
        return uint32_t(left);
    }
    tresult execute(IMenuItem* item) override
    {
        // Drops the item's hold on this target, which can be the last one apart from the caller's.
        // The next line still reads a member, so it works only if the caller keeps a reference
        // during the call.
        item->setTarget(nullptr);
        return answer;
    }
    tresult canExecute(IMenuItem* item) override
    {
        // The same departure in the middle of a call, this time while being asked and not run.
        item->setTarget(nullptr);
        return answer;
    }

    std::atomic<int32_t> refs{1};
    tresult answer = kResultOk;
};

// A foreign item: answers nothing of the framework.
class ForeignItem final : public IMenuItem
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Fixed numbers in place of a count: the object lives on the stack and must not be freed
    // through its references.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    int32_t getType() override { return 0; }
    const char16_t* getTitle() override { return u""; }
    tresult setTitle(const char16_t*) override { return kResultOk; }
    IMenu* getParentMenu() override { return nullptr; }
    uint32_t getState() override { return 0; }
    tresult setState(uint32_t) override { return kResultOk; }
    int32_t getTag() override { return 0; }
    tresult setTag(int32_t) override { return kResultOk; }
    tresult setTarget(IMenuTarget*) override { return kResultOk; }
    IMenuTarget* getTarget() override { return nullptr; }
};

template <class I>
I* create(const FUID& classId)
{
    FUnknown* made = ClassFactory::instance()->createInstance(classId.data());
    return static_cast<I*>(made);
}

TEST(MenuInterfaces, RegistryCreatesEmptyItemsAndMenus)
{
    IMenuItem* item = create<IMenuItem>(IMenuItem::iid());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getType(), 0);
    EXPECT_EQ(item->getTag(), 0);
    EXPECT_EQ(item->getTitle()[0], u'\0');
    EXPECT_EQ(item->getTarget(), nullptr);
    EXPECT_EQ(item->getParentMenu(), nullptr);
    IMenu* menu = create<IMenu>(IMenu::iid());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->countItems(), 0);
    void* popup = nullptr;
    EXPECT_EQ(menu->queryInterface(IMenuPopup::iid().data(), &popup), kResultOk);
    ASSERT_NE(popup, nullptr);
    // A successful query adds a reference of its own, which is released separately from the
    // menu's.
    static_cast<IMenuPopup*>(popup)->release();
    void* asItem = nullptr;
    EXPECT_EQ(menu->queryInterface(IMenuItem::iid().data(), &asItem), kResultOk);
    // Type 1 is a menu, 0 a plain item; a separator is 2.
    EXPECT_EQ(static_cast<IMenuItem*>(asItem)->getType(), 1);
    static_cast<IMenuItem*>(asItem)->release();
    // The popup interface can be had only by asking an existing menu for it.
    EXPECT_EQ(ClassFactory::instance()->createInstance(IMenuPopup::iid().data()), nullptr) << "no creator";
    menu->release();
    item->release();
}

TEST(MenuInterfaces, MenusAreBuiltThroughTheInterface)
{
    IMenu* menu = create<IMenu>(IMenu::iid());
    IMenuItem* first = create<IMenuItem>(IMenuItem::iid());
    first->setTitle(u"First");
    first->setTag(7);
    // Index -1 appends.
    EXPECT_EQ(menu->insertItem(first, -1), kResultOk);
    first->release(); // the menu keeps its own reference
    // A null item is no error here: it inserts a separator.
    EXPECT_EQ(menu->insertItem(nullptr, -1), kResultOk);
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_EQ(menu->getItem(1)->getType(), 2) << "a separator";
    EXPECT_EQ(menu->getItem(0)->getParentMenu(), menu);
    EXPECT_EQ(menu->findItemByTag(7), menu->getItem(0));

    ForeignItem foreign;
    // There is no framework item behind this object, so the menu cannot take it in. Removing it
    // fails the same way, and looking it up gives -1.
    EXPECT_EQ(menu->insertItem(&foreign, 0), kInvalidArgument);
    EXPECT_EQ(menu->removeItem(&foreign), kInvalidArgument);
    EXPECT_EQ(menu->getLeafIndex(&foreign), -1);

    IMenu* sub = create<IMenu>(IMenu::iid());
    void* subItem = nullptr;
    // A menu goes into another menu through its item interface, so it has to be asked for that
    // first.
    ASSERT_EQ(sub->queryInterface(IMenuItem::iid().data(), &subItem), kResultOk);
    IMenuItem* leaf = create<IMenuItem>(IMenuItem::iid());
    leaf->setTag(9);
    sub->insertItem(leaf, -1);
    leaf->release();
    EXPECT_EQ(menu->insertItem(static_cast<IMenuItem*>(subItem), 0), kResultOk);
    static_cast<IMenuItem*>(subItem)->release();
    // Two references are given back, one from the query and one from create(); the parent menu's
    // own keeps the submenu alive.
    sub->release();
    // Leaves are counted through submenus, and the submenu itself is not one: tag 9 inside it is
    // leaf 0, "First" leaf 1 and the separator leaf 2.
    EXPECT_EQ(menu->countLeaves(), 3);
    EXPECT_EQ(menu->getLeaf(0)->getTag(), 9);
    EXPECT_EQ(menu->getLeafIndex(menu->findItemByTag(7)), 1);
    EXPECT_EQ(menu->getItem(0)->getTag(), 0) << "a menu has no tag";

    // The items are now the submenu, "First" and the separator, so index 2 removes the separator.
    EXPECT_EQ(menu->removeItem(menu->getItem(2)), kResultOk);
    EXPECT_EQ(menu->countItems(), 2);
    EXPECT_EQ(menu->removeAll(), kResultOk);
    EXPECT_EQ(menu->countItems(), 0);
    menu->release();
}

TEST(MenuInterfaces, StateBitsSetEnabledAndChecked)
{
    IMenuItem* item = create<IMenuItem>(IMenuItem::iid());
    EXPECT_EQ(item->getState(), 1u);
    // All four combinations of the two bits. The step from 3 to 1 shows that setState() replaces
    // the state and clears bits as well as setting them.
    const uint32_t states[] = {0u, 2u, 3u, 1u};
    for (uint32_t state : states) {
        EXPECT_EQ(item->setState(state), kResultOk);
        EXPECT_EQ(item->getState(), state);
    }
    item->release();
}

TEST(MenuInterfaces, ForeignTargetsRunItemsAndDecideTheirState)
{
    ForeignTarget target;
    IMenuItem* item = create<IMenuItem>(IMenuItem::iid());
    item->setTag(5);
    ASSERT_EQ(item->setTarget(&target), kResultOk);
    EXPECT_EQ(target.refs.load(), 2) << "the wrapper holds one reference";
    // The caller gets its own object back and not the wrapper around it.
    EXPECT_EQ(item->getTarget(), &target);

    // The framework object behind the interface. No reference comes with it, so it is valid only
    // as long as item is.
    UMenuItem* object = MenuItemFace::toItem(item);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->select());
    EXPECT_EQ(target.executed, std::vector<int32_t>{5});

    struct Case
    {
        tresult answer;
        bool enabledBefore;
        bool selectable;
    };
    // kResultOk makes a disabled item selectable and kResultFalse blocks an enabled one. With
    // kNotImplemented the item's own enabled state decides, hence the two rows for it.
    const Case cases[] = {
        {kResultOk, false, true},          {kResultFalse, true, false},
        {kNotImplemented, true, true},     {kNotImplemented, false, false},
    };
    for (const Case& c : cases) {
        target.answer = c.answer;
        object->setEnabled(c.enabledBefore);
        EXPECT_EQ(object->canSelect(), c.selectable) << c.answer << " " << c.enabledBefore;
    }

    ASSERT_EQ(item->setTarget(nullptr), kResultOk);
    EXPECT_EQ(target.refs.load(), 1) << "the wrapper and its reference went";
    EXPECT_EQ(item->getTarget(), nullptr);
    item->release();
}

TEST(MenuInterfaces, AForeignTargetThatLetsItselfGoWhileItRunsIsHeldUntilItAnswers)
{
    // One round goes through canSelect(), the other through select().
    for (const bool asking : {true, false}) {
        auto* target = new LeavingTarget();
        IMenuItem* item = create<IMenuItem>(IMenuItem::iid());
        ASSERT_EQ(item->setTarget(target), kResultOk);
        // Now the item holds the only reference, so the target would be freed in the middle of its
        // own call if nothing else held it.
        target->release();
        UMenuItem* object = MenuItemFace::toItem(item);
        ASSERT_NE(object, nullptr);
        // True comes from the answer that the target reads after it has left the item.
        EXPECT_TRUE(asking ? object->canSelect() : object->select()) << asking;
        EXPECT_EQ(item->getTarget(), nullptr) << asking;
        item->release();
    }
}

TEST(MenuInterfaces, PluginTargetWithoutATargetAnswersMinusOne)
{
    IPtr<UPluginMenuTarget> empty = IPtr<UPluginMenuTarget>::adopt(new UPluginMenuTarget(nullptr));
    FMessage select("MenuSelect");
    FMessage can("MenuCanSelect");
    FMessage other("Other");
    EXPECT_EQ(empty->notify(&select), -1);
    EXPECT_EQ(empty->notify(&can), -1);
    EXPECT_EQ(empty->notify(&other), 0);
    ForeignTarget target;
    IPtr<UPluginMenuTarget> held = IPtr<UPluginMenuTarget>::adopt(new UPluginMenuTarget(&target));
    // The target would agree, but the message names no item to ask about, so the answer is 0.
    EXPECT_EQ(held->notify(&can), 0) << "no item";
    {
        // The clone takes its own reference to the target: the test's, held's and the copy's make
        // 3, and the end of the block brings it back to 2.
        IPtr<CmObject> copy = IPtr<CmObject>::adopt(held->clone());
        EXPECT_EQ(target.refs.load(), 3);
    }
    EXPECT_EQ(target.refs.load(), 2);
}

TEST(MenuInterfaces, BarTakesFrameworkMenusOnly)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    IMenuBar* face = bar->getBarInterface();
    IMenu* menu = create<IMenu>(IMenu::iid());
    void* asItem = nullptr;
    menu->queryInterface(IMenuItem::iid().data(), &asItem);
    static_cast<IMenuItem*>(asItem)->setTitle(u"Audio");
    static_cast<IMenuItem*>(asItem)->release();
    MenuFace::toMenu(menu)->setName(ConstString("Audio"));
    EXPECT_EQ(face->addMenu(menu), kResultOk);
    menu->release();
    EXPECT_EQ(face->countMenus(), 1);
    // Both ways must return the same interface pointer, not just equal menus.
    EXPECT_EQ(face->getMenu(0), face->findMenuByPath("Audio"));
    EXPECT_EQ(face->findMenuByPath("Video"), nullptr);
    // Unlike insertItem(), where null means a separator, the bar refuses a null menu.
    EXPECT_EQ(face->addMenu(nullptr), kResultFalse);
    EXPECT_EQ(face->tidy(), kResultFalse);
    IMenu* held = face->getMenu(0);
    // The bar gives up its hold on removal. This extra reference keeps the pointer valid for the
    // second removeMenu().
    held->addRef();
    EXPECT_EQ(face->removeMenu(held), kResultOk);
    EXPECT_EQ(face->countMenus(), 0);
    EXPECT_EQ(face->removeMenu(held), kResultFalse) << "not in the bar";
    held->release();
}

class MenuPopupInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto display = std::make_unique<HeadlessDisplay>();
        // The plain pointer is taken before ownership moves to install(). It stays valid until
        // TearDown() puts the earlier display back.
        display_ = display.get();
        previous_ = OsDisplay::install(std::move(display));
    }
    void TearDown() override
    {
        // The handler uses display_, so it is cleared before that display is replaced and
        // destroyed.
        osSetMenuIdleHandler({});
        OsDisplay::install(std::move(previous_));
    }
    void pressKeys(std::vector<uint8_t> keys)
    {
        keys_ = std::move(keys);
        next_ = 0;
        osSetMenuIdleHandler([this] {
            // One key for each idle pass, then Escape for as long as the loop runs, so a menu that
            // the keys leave open still closes.
            uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kVkEscape;
            display_->injectKey(vk, true);
            display_->injectKey(vk, false);
        });
    }

    HeadlessDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previous_;
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
};

TEST_F(MenuPopupInterfaceTest, PopupRunsTheChosenItemBeforeItReturns)
{
    ForeignTarget target;
    IMenu* menu = create<IMenu>(IMenu::iid());
    for (int32_t tag : {3, 4}) {
        IMenuItem* item = create<IMenuItem>(IMenuItem::iid());
        item->setTitle(tag == 3 ? u"Three" : u"Four");
        item->setTag(tag);
        item->setTarget(&target);
        menu->insertItem(item, -1);
        item->release();
    }
    void* found = nullptr;
    ASSERT_EQ(menu->queryInterface(IMenuPopup::iid().data(), &found), kResultOk);
    auto* popup = static_cast<IMenuPopup*>(found);

    // Nothing is preselected, so the first Down goes to "Three" and the second to "Four", which
    // Return then chooses.
    pressKeys({kVkDown, kVkDown, kVkReturn});
    int32_t tag = 0;
    EXPECT_EQ(popup->popup(50, 50, -1, &tag, UMenu::kNoPreselect), kResultOk);
    EXPECT_EQ(tag, 4);
    // Checked straight after popup() returned: the target has already run by then, with no further
    // events needed.
    EXPECT_EQ(target.executed, std::vector<int32_t>{4});

    pressKeys({kVkEscape});
    // The tag pointer may be null when the caller does not need the tag. A cancelled menu gives
    // kResultFalse and runs nothing.
    EXPECT_EQ(popup->popup(50, 50, -1, nullptr, UMenu::kNoPreselect), kResultFalse);
    EXPECT_EQ(target.executed.size(), 1u);

    // Also takes the items' wrappers and their references to the target with it, which the last
    // check of the count relies on.
    menu->removeAll();
    EXPECT_EQ(popup->popup(50, 50, -1, nullptr, UMenu::kNoPreselect), kResultFalse) << "an empty menu";
    popup->release();
    menu->release();
    EXPECT_EQ(target.refs.load(), 1);
}

} // namespace
} // namespace vorn
