// Tests of the context-menu walk: contributions of a view and its ancestors, separators between
// contributors, the handled and cancel answers, and the popup at the mouse.
#include "gui/menus/contextmenu.h"

#include "collect/fmessage.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/osmenu.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// A view that adds its items to the context menu and answers with a fixed value.
class ContributingView : public UView
{
public:
    // The answer steers the walk: 0 lets it go on to the parent, 1 ends it as handled and -1
    // cancels the menu. Titles are kept as bare pointers, so they must outlive the view; the tests
    // pass literals.
    ContributingView(const URect& frame, std::vector<const char16_t*> titles, int64_t answer = 0)
        : UView(frame, ConstString("contributor")), titles_(std::move(titles)), answer_(answer)
    {
    }
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("ContextMenu"))
            return UView::notify(message);
        // Counted even when the view adds nothing, which lets a test prove that an ancestor was
        // not asked at all.
        ++asked;
        auto* menu = static_cast<UMenu*>(message->getObject("Menu"));
        baseView = message->getObject("BaseView");
        // The point may be absent, and lastWhere then keeps its earlier value. It is copied so
        // that the check does not depend on the message still existing.
        if (auto* where = static_cast<UPoint*>(message->getObject("Where")))
            lastWhere = *where;
        // Each item gets tag 1, so the tests tell items apart by position and not by tag.
        for (const char16_t* title : titles_)
            menu->appendItem(title, 1, this);
        return answer_;
    }
    int32_t asked = 0;
    CmObject* baseView = nullptr;
    UPoint lastWhere;

private:
    std::vector<const char16_t*> titles_;
    int64_t answer_;
};

// Three nested views, each contributing its own titles. Only the root is adopted here; the other
// two are handed to addView and kept as plain pointers for the checks, so use them only while the
// root is alive.
struct Tree
{
    Tree(std::vector<const char16_t*> top, std::vector<const char16_t*> middle, std::vector<const char16_t*> leaf,
         int64_t middleAnswer = 0)
    {
        root = IPtr<ContributingView>::adopt(new ContributingView(URect(0, 0, 400, 400), top));
        // The parameters hide the members of the same name, so the views are reachable only
        // through this->.
        this->middle = new ContributingView(URect(10, 20, 300, 300), middle, middleAnswer);
        this->leaf = new ContributingView(URect(5, 5, 100, 100), leaf);
        root->addView(this->middle);
        this->middle->addView(this->leaf);
    }
    IPtr<ContributingView> root;
    ContributingView* middle;
    ContributingView* leaf;
};

// A hidden separator reads false, just like an ordinary item, so the result shows what a user
// would see.
std::vector<bool> separatorsVisible(UMenu* menu)
{
    std::vector<bool> out;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        out.push_back(menu->getItem(i)->isSeparator() && !menu->getItem(i)->isHidden());
    return out;
}

TEST(ContextMenu, SeparatorsStandOnlyBetweenContributingViews)
{
    // The middle view is asked but adds nothing, so only one separator may stand between the
    // leaf's items and the root's.
    Tree tree({u"Root"}, {}, {u"Cut", u"Copy"});
    // Starts as the opposite of the expected result, so the walk has to write it.
    bool handled = true;
    UPoint where(50, 60);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(buildContextMenu(tree.leaf, &where, handled));
    ASSERT_NE(menu.get(), nullptr);
    EXPECT_FALSE(handled);
    ASSERT_EQ(menu->countItems(), 4) << "Cut, Copy, one separator, Root";
    EXPECT_EQ(separatorsVisible(menu), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(tree.leaf->baseView, tree.leaf);
    EXPECT_EQ(tree.root->baseView, tree.leaf);
    // Each view gets the point in its own coordinates: the leaf sees 50 - 10 - 5 = 35 and 60 - 20
    // - 5 = 35, while the root at the origin sees 50 unchanged.
    EXPECT_EQ(tree.leaf->lastWhere.x, 50 - 10 - 5);
    EXPECT_EQ(tree.leaf->lastWhere.y, 60 - 20 - 5);
    EXPECT_EQ(tree.root->lastWhere.x, 50);
}

TEST(ContextMenu, HandledStopsTheWalkAndCancelDropsTheMenu)
{
    // The middle view answers 1 after adding its item, so that item stays in the menu and only the
    // root is skipped.
    Tree handledTree({u"Root"}, {u"Mid"}, {}, 1);
    bool handled = false;
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(buildContextMenu(handledTree.leaf, nullptr, handled));
    ASSERT_NE(menu.get(), nullptr);
    EXPECT_TRUE(handled);
    EXPECT_EQ(handledTree.root->asked, 0);
    EXPECT_EQ(menu->countItems(), 1);

    // The leaf and the middle view have both added items by the time -1 comes back, and the whole
    // menu is still dropped.
    Tree cancelled({u"Root"}, {u"Mid"}, {u"Leaf"}, -1);
    EXPECT_EQ(buildContextMenu(cancelled.leaf, nullptr, handled), nullptr);
    EXPECT_EQ(cancelled.root->asked, 0);
    EXPECT_EQ(buildContextMenu(nullptr, nullptr, handled), nullptr);
}

class ContextPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto display = std::make_unique<HeadlessDisplay>();
        display_ = display.get();
        previous_ = OsDisplay::install(std::move(display));
    }
    void TearDown() override
    {
        // The handler captures a test's locals by reference, so it must be gone before another
        // test can open a menu.
        osSetMenuIdleHandler({});
        OsDisplay::install(std::move(previous_));
    }
    HeadlessDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previous_;
};

TEST_F(ContextPopupTest, ShowContextMenuPopsUpAtTheMouse)
{
    Tree tree({}, {}, {u"Only"});
    display_->injectMouseMove(Point(321, 123));
    Rect shownAt;
    // The popup does not return until it is closed, so its position is read from inside, while its
    // window has the focus. The injected key then dismisses it; without that the call would not
    // come back.
    osSetMenuIdleHandler([&] {
        shownAt = display_->focusWindow()->clientRect();
        display_->injectKey(0x1B, true);
    });
    // True means that the menu was shown, even though it was dismissed with nothing chosen.
    EXPECT_TRUE(showContextMenu(tree.leaf, true));
    EXPECT_EQ(shownAt.left, 321);
    EXPECT_EQ(shownAt.top, 123);

    Tree empty({}, {}, {});
    EXPECT_FALSE(showContextMenu(empty.leaf, true));
    IPtr<UMenu> bare = IPtr<UMenu>::adopt(new UMenu());
    bare->appendSeparator();
    EXPECT_FALSE(popupMenuAtMouse(bare, nullptr)) << "only a separator, hidden by tidy";
    EXPECT_FALSE(popupMenuAtMouse(nullptr, nullptr));
}

} // namespace
} // namespace vorn
