// Tests of custom views: settings built from the skin, the items laid out from their templates,
// the "Customize View" menu and its commands, stored arrangements and presets, variants, moves,
// families told through posted messages and the window's context menu.
#include "gui/view/ucustomview.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/osmenu.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Each template has its own size, so a frame or a total width in a test tells which items were
// built. CvV is the one item with the variant style, and CvOnlyVariants holds nothing else. CvHost
// nests a view of 10 by 10, smaller than every item, so its layout has to resize it.
const char* const kSkin = R"(<skin>
<resources>
  <customsettings name="CvPanel" title="Panel">
    <customitem name="CvA" title="Item A"/>
    <customitem name="CvB" title="Item B" style="hidden"/>
    <customitem name="CvC" title="Item C" style="fixed"/>
    <customitem name="CvD" title="Item D" condition="CvHasD"/>
    <customitem name="CvV" title="Wide" style="variant"/>
  </customsettings>
  <customsettings name="CvOnlyVariants">
    <customitem name="CvV" title="Wide" style="variant"/>
  </customsettings>
</resources>
<templates>
  <template name="CvA" size="0,0,40,20"/>
  <template name="CvB" size="0,0,30,25"/>
  <template name="CvC" size="0,0,50,20"/>
  <template name="CvD" size="0,0,20,20"/>
  <template name="CvV" size="0,0,120,30"/>
  <template name="CvHost" size="0,0,200,60">
    <customview name="CvPanel" size="0,0,10,10"/>
  </template>
</templates>
</skin>)";

// The host controller: answers the conditions it is given and records the messages.
class HostController : public FController
{
public:
    // A name not put into conditions fails, so CvD stays unavailable unless a test inserts CvHasD
    // before the view is shown.
    bool testCondition(const char* name) override { return conditions.count(name) > 0; }
    int64_t notify(FMessage* message) override
    {
        // The id is copied as text because the message belongs to the sender and is not kept after
        // the call.
        messages.push_back(message->getId().text8());
        if (message->isId("Reset State")) {
            // Clearing first makes resetNames describe the latest "Reset State" alone, and leaves
            // it empty if that message carries no names.
            resetNames.clear();
            if (CmObject* names = message->getObject("Current Custom Item Names")) {
                // The casts are unchecked: the object under this key must be a CmArray whose
                // entries are CmString objects.
                auto* list = static_cast<CmArray*>(names);
                for (int32_t i = 0; i < list->count(); ++i)
                    resetNames.push_back(static_cast<CmString*>(list->at(i))->text8());
            }
        }
        return 0;
    }
    std::set<std::string> conditions;
    std::vector<std::string> messages;
    std::vector<std::string> resetNames;
};

// Fixture that swaps the global skin description for kSkin during each test and keeps the stored
// "CvPanel" section empty at both ends. Its helpers turn views, settings and menus into plain
// vectors, so one comparison checks content and order together.
class CustomViewTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        UIWizard* wizard = UIWizard::getGlobal();
        ASSERT_NE(wizard, nullptr);
        previous_ = wizard->getDescription();
        // The extra reference keeps the earlier description alive while the wizard holds the test
        // skin; TearDown gives it back and then drops this reference.
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        ASSERT_NE(description, nullptr);
        wizard->setDescription(description);
        // takeDescription handed over a reference, which is dropped here; the wizard's own keeps
        // the description alive.
        description->release();
        // An arrangement left in the pool would be loaded on the first attach and change the order
        // and hidden items the tests expect.
        FDefaultPool::instance().removeSection("CvPanel", 0);
        host_ = IPtr<HostController>::adopt(new HostController);
    }
    void TearDown() override
    {
        controltest::ControlTest::TearDown();
        // previous_ is null if the wizard had no description before, and then null is what gets
        // set again.
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(previous_);
        if (previous_)
            previous_->release();
        // Done after the base teardown, so an arrangement stored while views go away is removed as
        // well.
        FDefaultPool::instance().removeSection("CvPanel", 0);
    }

    IPtr<UCustomViewSettings> panelSettings()
    {
        // createFromSkin returns a new reference, or null for an unknown name; adopt takes it over
        // without adding another.
        return IPtr<UCustomViewSettings>::adopt(UCustomViewSettings::createFromSkin("CvPanel"));
    }
    // A custom view over the settings in the open window.
    UCustomView* showView(UCustomViewSettings* settings)
    {
        // The start rectangle of 10 by 10 at (5, 5) fits no item, so any other size comes from the
        // layout. The window takes the view over in show; a test that removes it with removeView
        // must release it afterwards.
        auto* view = new UCustomView(URect(5, 5, 15, 15), ConstString("CvPanel"), settings, host_);
        show(view);
        return view;
    }
    static std::vector<std::string> childNames(const UView* view)
    {
        // Children come in sibling order, which is the order in which the items were laid out.
        std::vector<std::string> names;
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            names.push_back(child->getName().text8());
        return names;
    }
    static std::vector<std::string> itemNames(const UCustomViewSettings* settings)
    {
        // Reads the whole item list, including hidden and unavailable items but not variants, so
        // it shows the arrangement rather than what is on screen.
        std::vector<std::string> names;
        for (int32_t i = 0; i < settings->getItems().count(); ++i)
            names.push_back(static_cast<UCustomSettingsItem*>(settings->getItems().at(i))->name.text8());
        return names;
    }
    // The menu's entries other than separators: title, tag, checked, enabled.
    struct Entry
    {
        std::string title;
        int32_t tag;
        bool checked;
        bool enabled;
        // Lets a whole vector of entries be compared in one EXPECT_EQ, so a missing, extra or
        // misplaced entry fails too.
        bool operator==(const Entry& o) const
        {
            return title == o.title && tag == o.tag && checked == o.checked && enabled == o.enabled;
        }
    };
    static std::vector<Entry> entries(UMenu* menu)
    {
        std::vector<Entry> out;
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            if (!item->isSeparator())
                out.push_back({item->getTitle().text8(), item->getTag(), item->isChecked(), item->isEnabled()});
        }
        return out;
    }
    static void select(UCustomViewSettings* settings, int32_t tag)
    {
        // A new menu is built for each command, so its tags and enabled states match the settings
        // as they are now. It stays alive until notify returns, since the message refers to one of
        // its items.
        IPtr<UMenu> menu = IPtr<UMenu>::adopt(settings->buildMenu());
        UMenuItem* item = menu->findItemByTag(tag);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_NE(item, nullptr) << tag;
        FMessage message("MenuSelect");
        message.setObject("MenuItem", item, false);
        EXPECT_EQ(settings->notify(&message), 1);
    }

    // Holds a counted reference from SetUp to TearDown, or null if no description was set.
    UIDescription* previous_ = nullptr;
    IPtr<HostController> host_;
};

TEST_F(CustomViewTest, SettingsAreBuiltFromTheSkinElement)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(std::string(settings->getTitle().text8()), "Panel");
    EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvA", "CvB", "CvC", "CvD"}));
    // The variant is kept in a list of its own, which is why the item list above ends at CvD.
    ASSERT_EQ(settings->getVariants().count(), 1);
    UCustomSettingsItem* c = settings->findItem(ConstString("CvC"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isFixed());
    // Positions count from 0 in skin order, so the third item has 2.
    EXPECT_EQ(c->initialPosition, 2);
    EXPECT_TRUE(settings->findItem(ConstString("CvB"))->isHidden());
    // findItem searches the variants as well as the items, and compares names with regard to case,
    // as the next check shows.
    EXPECT_EQ(settings->findItem(ConstString("CvV")), static_cast<UCustomSettingsItem*>(settings->getVariants().at(0)));
    EXPECT_EQ(settings->findItem(ConstString("cva")), nullptr);
    EXPECT_EQ(UCustomViewSettings::createFromSkin("NoSuchSettings"), nullptr);
}

TEST_F(CustomViewTest, TheFirstAttachBuildsTheShownAvailableItemsSideBySide)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    // CvB is left out because it is hidden, CvD because the host does not confirm its condition.
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvC"}));
    EXPECT_EQ(view->getFirstSubView()->getFrameRect(), URect(0, 0, 40, 20));
    // CvC begins where CvA ends: 40 plus its own width of 50 gives the right edge 90, which is
    // also the width of the view.
    EXPECT_EQ(view->getLastSubView()->getFrameRect(), URect(40, 0, 90, 20));
    EXPECT_EQ(view->getWidth(), 90);
    EXPECT_EQ(view->getHeight(), 20);
    // The message names the items that are not hidden, so CvD is listed although its condition
    // fails and no child was built for it.
    EXPECT_EQ(host_->resetNames, (std::vector<std::string>{"CvA", "CvC", "CvD"}));
}

TEST_F(CustomViewTest, VerticalSettingsStackTheItemsAndAConditionMakesAnItemAvailable)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    // Style and condition are set before the view is shown, because the first attach is what
    // builds and places the children.
    settings->setStyle(UCustomViewSettings::kVertical);
    host_->conditions.insert("CvHasD");
    UCustomView* view = showView(settings);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvC", "CvD"}));
    // CvA and CvC are 20 high each, so CvD starts at 40 and ends at 60, the height of the view.
    EXPECT_EQ(view->getLastSubView()->getFrameRect().top, 40);
    EXPECT_EQ(view->getHeight(), 60);
    // Every child is stretched to the common width.
    EXPECT_EQ(view->getFirstSubView()->getFrameRect().getWidth(), 50);
}

TEST_F(CustomViewTest, MenuTagsAreListPositionsAndShowAllFollowsTheHiddenItems)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(settings->buildMenu());
    EXPECT_EQ(std::string(menu->getTitle().text8()), "Customize View");
    // An item's tag is its list index plus one: CvA at 0 gives 1, CvB at 1 gives 2. The fixed CvC
    // and the unavailable CvD get no entry. "Show All" is enabled because CvB is hidden.
    EXPECT_EQ(entries(menu), (std::vector<Entry>{{"Item A", 1, true, true},
                                                 {"Item B", 2, false, true},
                                                 {"Show All", 1001, false, true},
                                                 {"Default", 2001, false, true},
                                                 {"Wide", 1002, false, true}}));
    // With CvB shown no item is hidden any more. CvD is merely unavailable, which does not count
    // for "Show All".
    settings->findItem(ConstString("CvB"))->setHidden(false);
    menu = IPtr<UMenu>::adopt(settings->buildMenu());
    EXPECT_FALSE(menu->findItemByTag(UCustomViewSettings::kShowAllTag)->isEnabled());
    // While a variant is shown, "Show All" is the way back to the items, so it is enabled even
    // with nothing hidden, and the item entries lose their check marks.
    settings->setCurrentVariant(0);
    menu = IPtr<UMenu>::adopt(settings->buildMenu());
    EXPECT_TRUE(menu->findItemByTag(UCustomViewSettings::kShowAllTag)->isEnabled());
    EXPECT_TRUE(menu->findItemByTag(UCustomViewSettings::kVariantTag)->isChecked());
    EXPECT_FALSE(menu->findItemByTag(1)->isChecked());
}

TEST_F(CustomViewTest, MenuCommandsToggleShowAllAndChooseVariants)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    // Tag 2 is CvB, hidden by the skin, so the first toggle shows it; the next one, tag 1, hides
    // CvA.
    select(settings, 2);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvB", "CvC"}));
    select(settings, 1);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvB", "CvC"}));
    // The variant replaces all the items at once, and the view takes its width of 120.
    select(settings, UCustomViewSettings::kVariantTag);
    EXPECT_EQ(settings->getCurrentVariant(), 0);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvV"}));
    EXPECT_EQ(view->getWidth(), 120);
    EXPECT_EQ(host_->resetNames, (std::vector<std::string>{"CvV"}));
    // Besides leaving the variant, this brings back CvA, which was hidden by its own command
    // above.
    select(settings, UCustomViewSettings::kShowAllTag);
    EXPECT_EQ(settings->getCurrentVariant(), -1);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvB", "CvC"}));
    // "Default" returns to the state of the skin, in which CvB is hidden again.
    select(settings, UCustomViewSettings::kDefaultTag);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvC"}));
}

TEST_F(CustomViewTest, HidingTheLastShownItemIsRefused)
{
    auto* settings = new UCustomViewSettings(ConstString(""), ConstString(""));
    settings->addItem(new UCustomSettingsItem(ConstString("CvA"), ConstString("A"), 0));
    // CvB starts hidden, which leaves CvA as the only shown item.
    settings->addItem(new UCustomSettingsItem(ConstString("CvB"), ConstString("B"), UCustomSettingsItem::kHidden));
    UCustomView* view = showView(settings);
    // The view holds its own reference to the settings, so the test can drop its own and go on
    // through getSettings.
    settings->release();
    // Drops what the attach sent, so that the check below sees only messages caused by the refused
    // change.
    host_->messages.clear();
    view->getSettings()->setItemShown(view->getSettings()->findItem(ConstString("CvA")), false, true);
    EXPECT_FALSE(view->getSettings()->findItem(ConstString("CvA"))->isHidden());
    EXPECT_TRUE(host_->messages.empty());
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA"}));
}

TEST_F(CustomViewTest, OnlyVariantsShowTheFirstVariant)
{
    IPtr<UCustomViewSettings> settings =
        IPtr<UCustomViewSettings>::adopt(UCustomViewSettings::createFromSkin("CvOnlyVariants"));
    ASSERT_TRUE(settings);
    UCustomView* view = showView(settings);
    // No command was given: with no ordinary items to show, the first variant is chosen by itself.
    EXPECT_EQ(settings->getCurrentVariant(), 0);
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvV"}));
    // The corner (5, 5) stays and the size comes from CvV: 5 + 120 = 125 and 5 + 30 = 35.
    EXPECT_EQ(view->getFrameRect(), URect(5, 5, 125, 35));
}

TEST_F(CustomViewTest, StoredArrangementsRoundTripAndReorder)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    IPtr<FAttributes> storedHeld = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes& stored = *storedHeld;
    // storeItems writes one attribute set per item under the item's name, with its list index as
    // "Order".
    ASSERT_TRUE(settings->storeItems(stored));
    int32_t order = -1;
    int32_t hidden = 0;
    ASSERT_NE(stored.getAttributes("CvB"), nullptr);
    EXPECT_TRUE(stored.getAttributes("CvB")->getInt32("Order", order));
    EXPECT_EQ(order, 1);
    EXPECT_TRUE(stored.getAttributes("CvB")->getInt32("Hidden", hidden));
    // A shown item gets no "Hidden" value at all, so reading it fails; a reader must take absence
    // as shown.
    EXPECT_FALSE(stored.getAttributes("CvA")->getInt32("Hidden", hidden));

    // Orders with a gap (an item of the skin was removed) still order the items.
    auto entry = [](int32_t orderValue, bool hide) {
        auto* set = new FAttributes();
        set->setInt("Order", orderValue);
        if (hide)
            set->setInt("Hidden", 1);
        return set;
    };
    IPtr<FAttributes> reorderedHeld = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes& reordered = *reorderedHeld;
    // Sorted by value, 0, 2, 5 and 7 give CvB, CvC, CvD, CvA. The fixed CvC carries 2, its initial
    // position, though it ends up at index 1.
    reordered.setObject("CvA", entry(7, true), true);
    reordered.setObject("CvB", entry(0, false), true);
    reordered.setObject("CvC", entry(2, false), true);
    reordered.setObject("CvD", entry(5, false), true);
    // Chosen beforehand to show that restoring an arrangement also leaves the variant, giving -1
    // at the end.
    settings->setCurrentVariant(0);
    ASSERT_TRUE(settings->restoreItems(reordered));
    EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvB", "CvC", "CvD", "CvA"}));
    EXPECT_TRUE(settings->findItem(ConstString("CvA"))->isHidden());
    EXPECT_FALSE(settings->findItem(ConstString("CvB"))->isHidden());
    EXPECT_EQ(settings->getCurrentVariant(), -1);
}

TEST_F(CustomViewTest, DoubtfulStoredOrdersKeepTheOrderButApplyHidden)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> orders;
    };
    // Each case breaks one condition for reordering: no entry for CvD, order 1 used twice, and the
    // fixed CvC stored at 3 although its initial position is 2.
    const Case cases[] = {
        {"an item missing", {{"CvA", 3}, {"CvB", 2}, {"CvC", 1}}},
        {"two items with one order", {{"CvA", 1}, {"CvB", 1}, {"CvC", 0}, {"CvD", 3}}},
        {"a fixed item moved", {{"CvA", 0}, {"CvB", 1}, {"CvC", 3}, {"CvD", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<UCustomViewSettings> settings = panelSettings();
        IPtr<FAttributes> storedHeld = IPtr<FAttributes>::adopt(new FAttributes());
        FAttributes& stored = *storedHeld;
        for (const auto& [name, order] : c.orders) {
            auto* set = new FAttributes();
            set->setInt("Order", order);
            // CvA and CvC are both stored as hidden, one ordinary and one fixed, so the checks can
            // tell how each kind is treated.
            set->setInt("Hidden", std::string(name) == "CvA" || std::string(name) == "CvC" ? 1 : 0);
            stored.setObject(name, set, true);
        }
        settings->restoreItems(stored);
        // The skin order is kept whole; the stored orders are not applied in part.
        EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvA", "CvB", "CvC", "CvD"}));
        EXPECT_TRUE(settings->findItem(ConstString("CvA"))->isHidden());
        EXPECT_FALSE(settings->findItem(ConstString("CvB"))->isHidden());
        // A fixed item is never hidden by a stored arrangement.
        EXPECT_FALSE(settings->findItem(ConstString("CvC"))->isHidden());
    }
}

TEST_F(CustomViewTest, TheArrangementIsSavedWhenTheViewGoesAndLoadedOnTheFirstAttach)
{
    {
        IPtr<UCustomViewSettings> settings = panelSettings();
        UCustomView* view = showView(settings);
        settings->setCurrentVariant(-1);
        // Taking CvA out and putting it behind CvB turns A, B, C, D into B, A, C, D.
        settings->moveItemsAfter(settings->findItem(ConstString("CvB")), {settings->findItem(ConstString("CvA"))});
        settings->findItem(ConstString("CvB"))->setHidden(false);
        window_->removeView(view);
        // The view and then the first settings are gone before the pool is read, so the second
        // half depends on stored data alone.
        view->release();
    }
    auto* stored = FDefaultPool::instance().getObject("CvPanel", UCustomViewSettings::kSetupKey, "FAttributes", 0);
    ASSERT_NE(stored, nullptr);
    // Fresh settings start in skin order with CvB hidden, so the order and the shown CvB found
    // below must come from the load during attach.
    IPtr<UCustomViewSettings> fresh = panelSettings();
    UCustomView* view = showView(fresh);
    EXPECT_EQ(itemNames(fresh), (std::vector<std::string>{"CvB", "CvA", "CvC", "CvD"}));
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvB", "CvA", "CvC"}));
}

TEST_F(CustomViewTest, EmptyNamesStoreNothing)
{
    auto* settings = new UCustomViewSettings(ConstString(""), ConstString(""));
    settings->addItem(new UCustomSettingsItem(ConstString("CvA"), ConstString("A"), 0));
    settings->saveState();
    settings->release();
    EXPECT_EQ(FDefaultPool::instance().getSection("", 0, false), nullptr);
}

TEST_F(CustomViewTest, MovesKeepTheGivenOrderAndNeedAnAnchor)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    auto item = [&](const char* name) { return settings->findItem(ConstString(name)); };
    // CvA and CvB are taken out, leaving CvC, CvD, and are put back behind CvD in the order given.
    settings->moveItemsAfter(item("CvD"), {item("CvA"), item("CvB")});
    EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvC", "CvD", "CvA", "CvB"}));
    // The anchor may be among the items to move: CvC stays as the anchor, while CvB and CvD go
    // before it in the given order.
    settings->moveItemsBefore(item("CvC"), {item("CvB"), item("CvC"), item("CvD")});
    EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvB", "CvD", "CvC", "CvA"}));
    settings->moveItemsBefore(nullptr, {item("CvA")});
    // CvV is a variant and has no place in the item list, so it serves as an anchor no better than
    // null; both calls change nothing.
    settings->moveItemsBefore(settings->findItem(ConstString("CvV")), {item("CvA")});
    EXPECT_EQ(itemNames(settings), (std::vector<std::string>{"CvB", "CvD", "CvC", "CvA"}));
}

TEST_F(CustomViewTest, PresetsAreListedUpToTwentyOneAndApplied)
{
    FPresetPool* pool = FPresetPool::instance();
    ASSERT_NE(pool, nullptr);
    FPresetList* list = pool->getMemoryList(u"CvPanel", false);
    // The memory list belongs to the shared pool and outlives the settings, so it is emptied both
    // here and at the end.
    while (list->countPresets() > 0)
        list->removePreset(0);
    IPtr<UCustomViewSettings> settings = panelSettings();
    for (int32_t i = 0; i < 30; ++i) {
        // Only the preset made at i = 3 has CvB shown. After the last pass CvB is hidden, so
        // applying that preset makes a visible change.
        settings->findItem(ConstString("CvB"))->setHidden(i != 3);
        list->addPreset(settings->createPresetObject(nullptr), (u"P" + std::u16string(1, char16_t(u'a' + i))).c_str(), true, -1);
    }
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(settings->buildMenu());
    // Of the 30 presets, 21 are offered, with the tags 2002 to 2022.
    EXPECT_NE(menu->findItemByTag(2022), nullptr);
    EXPECT_EQ(menu->findItemByTag(2023), nullptr);
    EXPECT_EQ(std::string(menu->findItemByTag(2002)->getTitle().text8()), "Pa");

    UCustomView* view = showView(settings);
    // "Pa" has tag 2002, so an offset of 3 picks 2005, which is "Pd", the one preset with CvB
    // shown.
    select(settings, UCustomViewSettings::kPresetTag + 3);
    EXPECT_FALSE(settings->findItem(ConstString("CvB"))->isHidden());
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvB", "CvC"}));

    IPtr<CmString> notAPreset = IPtr<CmString>::adopt(new CmString("x"));
    // An object of another type is refused and leaves the settings as they were.
    EXPECT_FALSE(settings->applyPresetObject(nullptr, notAPreset));
    EXPECT_FALSE(settings->findItem(ConstString("CvB"))->isHidden());
    while (list->countPresets() > 0)
        list->removePreset(0);
}

TEST_F(CustomViewTest, FamilyItemsOfOtherViewsFollowLater)
{
    auto makeSettings = [](const char* name) {
        auto* settings = new UCustomViewSettings(ConstString(name), ConstString(""));
        auto* a = new UCustomSettingsItem(ConstString("CvA"), ConstString("A"), 0);
        auto* c = new UCustomSettingsItem(ConstString("CvC"), ConstString("C"), 0);
        // Only CvC belongs to a family; CvA stays outside it and remains as the shown item when
        // CvC is hidden.
        c->family = "tools";
        settings->addItem(a);
        settings->addItem(c);
        return settings;
    };
    auto* first = makeSettings("");
    auto* second = makeSettings("");
    showView(first);
    UCustomView* other = new UCustomView(URect(5, 100, 15, 110), ConstString("other"), second, host_);
    show(other);
    first->setItemShown(first->findItem(ConstString("CvC")), false, true);
    EXPECT_FALSE(second->findItem(ConstString("CvC"))->isHidden()) << "the family hears of it later";
    // The change travels to the other view as a posted message, which is delivered only when the
    // deferred queue runs.
    controller().flushDeferred();
    EXPECT_TRUE(second->findItem(ConstString("CvC"))->isHidden());
    EXPECT_EQ(childNames(other), (std::vector<std::string>{"CvA"}));
    // The raw pointers are used up to this point, so the test keeps its own references beside
    // those of the views.
    first->release();
    second->release();
}

TEST_F(CustomViewTest, AFamilyMessageForAViewDestroyedMeanwhileIsDropped)
{
    auto makeSettings = [] {
        auto* settings = new UCustomViewSettings(ConstString(""), ConstString(""));
        settings->addItem(new UCustomSettingsItem(ConstString("CvA"), ConstString("A"), 0));
        auto* c = new UCustomSettingsItem(ConstString("CvC"), ConstString("C"), 0);
        c->family = "tools";
        settings->addItem(c);
        return settings;
    };
    auto* first = makeSettings();
    auto* second = makeSettings();
    showView(first);
    UCustomView* other = new UCustomView(URect(5, 100, 15, 110), ConstString("other"), second, host_);
    show(other);
    first->setItemShown(first->findItem(ConstString("CvC")), false, true);
    // The family message is already posted when the other view goes, so it is still waiting when
    // the queue runs below.
    ASSERT_TRUE(window_->removeView(other));
    other->release();
    controller().flushDeferred();
    // The test's own reference keeps these settings alive without a view. They are unchanged, and
    // their pointer to the view has been cleared.
    EXPECT_FALSE(second->findItem(ConstString("CvC"))->isHidden());
    EXPECT_EQ(second->getView(), nullptr);
    first->release();
    second->release();
}

TEST_F(CustomViewTest, ARightClickShowsTheMenuAndAChosenItemToggles)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    // The point (10, 10) lies inside CvA, so the click reaches the view by way of a child.
    const Point at = toScreen(view, UPoint(10, 10));
    Rect shownAt;
    int32_t passes = 0;
    // The handler runs while the menu waits for input, so it must be set before the click. The
    // first pass notes where the menu is and injects the keys that choose its first entry, "Item
    // A".
    osSetMenuIdleHandler([&] {
        if (passes++ == 0) {
            shownAt = display().focusWindow()->clientRect();
            display().injectKey(0x28, true);
            display().injectKey(0x28, false);
            display().injectKey(0x0D, true);
            display().injectKey(0x0D, false);
        } else if (passes > 20) {
            display().injectKey(0x1B, true);
        }
    });
    display().injectMouseMove(at);
    display().injectMouseButton(at, OsButton::kRight, true);
    display().injectMouseButton(at, OsButton::kRight, false);
    controller().flushDeferred();
    // The handler refers to local variables, so it must be cleared before the test returns.
    osSetMenuIdleHandler({});
    EXPECT_EQ(shownAt.left, at.x);
    EXPECT_EQ(shownAt.top, at.y);
    EXPECT_TRUE(settings->findItem(ConstString("CvA"))->isHidden());
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvC"}));
}

TEST_F(CustomViewTest, ARightClickWithAltAndCtrlShowsNoMenu)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    const Point at = toScreen(view, UPoint(10, 10));
    int32_t shown = 0;
    // Counts each pass of a menu and injects a key at once, so that an unexpected menu shows up as
    // a failed check instead of leaving the test waiting.
    osSetMenuIdleHandler([&] {
        ++shown;
        display().injectKey(0x1B, true);
    });
    holdModifiers(0x2 | 0x4);
    display().injectMouseMove(at);
    display().injectMouseButton(at, OsButton::kRight, true);
    display().injectMouseButton(at, OsButton::kRight, false);
    controller().flushDeferred();
    // The held keys are let go again so they do not affect later input.
    holdModifiers(0);
    osSetMenuIdleHandler({});
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(settings->findItem(ConstString("CvA"))->isHidden());
}

TEST_F(CustomViewTest, ExtendedSettingsOfferTheirMenuInTheContextMenu)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    IPtr<UMenu> context = IPtr<UMenu>::adopt(new UMenu());
    FMessage message("ContextMenu");
    message.setObject("Menu", context, false);
    // Ordinary settings add nothing to a context menu and answer 0; their own menu opens from the
    // right click instead.
    EXPECT_EQ(view->notify(&message), 0);
    EXPECT_EQ(context->countItems(), 0);
    EXPECT_TRUE(view->getFlags() & UView::kSecondaryMouseDown);

    settings->setStyle(UCustomViewSettings::kExtended);
    // With kExtended the answer becomes 2, and the whole menu arrives as one entry bearing its
    // title.
    EXPECT_EQ(view->notify(&message), 2);
    ASSERT_EQ(context->countItems(), 1);
    EXPECT_EQ(std::string(context->getItem(0)->getTitle().text8()), "Customize View");
    settings->setStyle(UCustomViewSettings::kExtended | UCustomViewSettings::kNoMenu);
    // kNoMenu wins over kExtended. The context menu still holds the entry from before, so only the
    // return value tells the difference.
    EXPECT_EQ(view->notify(&message), 0);
    FMessage aware("UExpandViewAware");
    // This query is answered with 1 even while kNoMenu is set.
    EXPECT_EQ(view->notify(&aware), 1);
}

TEST_F(CustomViewTest, WithoutATargetThePopupShowsNothing)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    // No view is connected to the settings yet. Below, a view exists, but it has no controller and
    // was never put into a window.
    EXPECT_FALSE(settings->popupMenu(UPoint(0, 0)));
    auto* view = new UCustomView(URect(0, 0, 10, 10), ConstString("CvPanel"), settings, nullptr);
    EXPECT_FALSE(settings->popupMenu(UPoint(0, 0)));
    // The view was never given to a window, so this drops its last reference, and the settings
    // must then forget it.
    view->release();
    EXPECT_EQ(settings->getView(), nullptr);
}

TEST_F(CustomViewTest, TheSkinBuildsACustomViewFromItsSettings)
{
    UIWizard* wizard = UIWizard::getGlobal();
    IPtr<UView> top = IPtr<UView>::adopt(wizard->createView("CvHost", host_));
    ASSERT_TRUE(top);
    auto* view = static_cast<UCustomView*>(top->getFirstSubView());
    ASSERT_NE(view, nullptr);
    // The static_cast checks nothing at run time, so the type is confirmed before the settings are
    // read through the pointer.
    ASSERT_TRUE(view->isTypeOf("UCustomView", true));
    ASSERT_NE(view->getSettings(), nullptr);
    EXPECT_EQ(std::string(view->getSettings()->getName().text8()), "CvPanel");
    // show passes a reference to the window while the IPtr keeps its own, hence one more here. It
    // comes back with removeView and is released at the end.
    top->addRef();
    show(top.get());
    EXPECT_EQ(childNames(view), (std::vector<std::string>{"CvA", "CvC"}));
    ASSERT_TRUE(window_->removeView(top.get()));
    top->release();
}

TEST_F(CustomViewTest, RemovingTheViewSendsCloseState)
{
    IPtr<UCustomViewSettings> settings = panelSettings();
    UCustomView* view = showView(settings);
    // Attaching sends messages too; after clearing, the list must hold exactly the one sent by the
    // removal.
    host_->messages.clear();
    window_->removeView(view);
    EXPECT_EQ(host_->messages, (std::vector<std::string>{"Close State"}));
    view->release();
}

} // namespace
} // namespace vorn
