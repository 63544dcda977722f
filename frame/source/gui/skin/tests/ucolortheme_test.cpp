// Tests of colour themes: item colours, stored and restored themes, settings, presets, the
// manager's selection and dependents, the default scheme's theme colours and theme bitmaps.
#include "gui/skin/ucolortheme.h"

#include "collect/fattributes.h"
#include "gui/app/udesktop.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {

namespace {

// Works only for bitmaps that delegate to a UDIBitmap, as neither cast is checked. Without a
// delegate the result is 0, which no test here expects as a pixel.
uint32_t pixelOf(UBitmap& bitmap, const Point& point)
{
    auto* own = static_cast<UDIBitmap*>(static_cast<UDelegatedBitmap&>(bitmap).getDelegate());
    uint32_t value = 0;
    if (own)
        own->getPixel(point, value);
    return value;
}

// The left pixel is the one under test. The right one is opaque black, which has to stay black
// under any tint. The pixels are written with alpha in the top byte.
IPtr<UDIBitmap> greyPicture(uint32_t pixel)
{
    IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 1), 32));
    picture->setPixel(Point(0, 0), pixel);
    picture->setPixel(Point(1, 0), 0xFF000000);
    return picture;
}

// Makes a theme of its own current for one test and puts the previous one back afterwards.
class CurrentTheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name is kept and not the pointer, so the theme is looked up again at the end and may
        // have been replaced in between.
        previous_ = manager_.getCurrentTheme()->getName();
        manager_.selectTheme(kName);
        theme_ = manager_.getCurrentTheme();
    }
    void TearDown() override
    {
        // The previous theme is selected before the test theme is removed, because removing the
        // current theme would first fall back to the default one.
        manager_.selectTheme(previous_);
        manager_.removeTheme(kName);
        // Comes last: leaving a theme writes its items to this section. If it stayed, the next
        // test would start with the colours of this one.
        FDefaultPool::instance().removeSection("UColorTheme\\ThemeTest", 0);
    }

    static constexpr const char* kName = "ThemeTest";
    UColorThemeManager& manager_ = UColorThemeManager::instance();
    // Not owned. A test that removes the theme has to set this again before using it.
    UColorTheme* theme_ = nullptr;
    String previous_;
};

// A new plain scheme is the default scheme for one test; the previous slots come back afterwards.
class FreshDefaultScheme
{
public:
    // The members are initialised before this body runs, so the previous schemes have already been
    // read when the new one takes the slot.
    FreshDefaultScheme() { UDelegatingScheme::installSchemes(scheme.get(), nullptr, nullptr, nullptr); }
    ~FreshDefaultScheme()
    {
        UDelegatingScheme::installSchemes(previousDefault_.get(), nullptr, nullptr, previousSystem_.get());
    }
    // A copy would put the previous schemes back a second time when it goes.
    FreshDefaultScheme(const FreshDefaultScheme&) = delete;
    FreshDefaultScheme& operator=(const FreshDefaultScheme&) = delete;

    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);

private:
    // The counted pointers keep the previous schemes alive while they are out of their slots.
    IPtr<UScheme> previousDefault_{UDelegatingScheme::getDefaultScheme()};
    IPtr<UScheme> previousSystem_{UDelegatingScheme::getSystemScheme()};
};

class Recorder : public IColorThemeDependent
{
public:
    // The log is shared by several recorders and held by reference, so it has to outlive them all.
    Recorder(std::vector<int>& log, int id) : log_(log), id_(id) {}
    // Each call adds its id, so the order of the log is the order in which the dependents were
    // told.
    void themeChanged(UColorTheme*, UColorThemeItem*) override { log_.push_back(id_); }

private:
    std::vector<int>& log_;
    int id_;
};

} // namespace

TEST(UColorThemeItem, ChannelsAreClampedAndScaledIntoTheHighByte)
{
    struct Case
    {
        float channel;
        // A channel is cut to the range 0 to 1, scaled to 255 without rounding up and put into the
        // high byte. So 0.5 gives 127.5, then 127 or 0x7F, and finally 0x7F00, while 1.7 counts as
        // 1.
        uint16_t expected;
    } cases[] = {{1.7f, 0xFF00}, {-0.2f, 0}, {0.5f, 0x7F00}, {1.f, 0xFF00}, {0.f, 0}};
    for (const Case& c : cases) {
        UColorThemeItem item("x");
        item.setChannels(c.channel, c.channel, c.channel);
        UColor colour;
        item.getColor(colour);
        EXPECT_EQ(colour.red, c.expected) << c.channel;
        EXPECT_EQ(colour.green, c.expected) << c.channel;
        EXPECT_EQ(colour.blue, c.expected) << c.channel;
    }
    UColorThemeItem item("y");
    // Only the high byte of a 16-bit channel is taken: 0x3312 counts as 0x33, that is 51 of 255,
    // and the 0x12 is lost.
    item.setColor(UColor(0xFF00, 0x3312, 0));
    EXPECT_FLOAT_EQ(item.getRed(), 1.f);
    EXPECT_FLOAT_EQ(item.getGreen(), 51.f / 255.f);
    EXPECT_FLOAT_EQ(item.getBlue(), 0.f);
}

TEST(UColorTheme, GetItemFindsExactNamesAndMakesBlackItemsOnRequest)
{
    IPtr<UColorTheme> theme = IPtr<UColorTheme>::adopt(new UColorTheme("t"));
    // With false the lookup only searches and returns null. With true a missing item is made and
    // returned.
    EXPECT_EQ(theme->getItem("panel", false), nullptr);
    UColorThemeItem* panel = theme->getItem("panel", true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(theme->getItem("panel", true), panel);
    // Upper and lower case are told apart, so this name is not found.
    EXPECT_EQ(theme->getItem("Panel", false), nullptr);
    EXPECT_EQ(theme->countItems(), 1);
    EXPECT_EQ(theme->colorOf("panel").getRGB(), 0u);

    panel->setChannels(1.f, 0.f, 0.f);
    UColor colour;
    EXPECT_TRUE(theme->getItemColor(colour, "panel"));
    EXPECT_EQ(colour.getRGB(), 0xFF0000u);
    // A recognisable colour, so that a failed lookup that still writes to its argument is noticed.
    // The high bytes of the channels make up 0x123456.
    UColor untouched(0x1200, 0x3400, 0x5600);
    EXPECT_FALSE(theme->getItemColor(untouched, "none"));
    EXPECT_EQ(untouched.getRGB(), 0x123456u);
    EXPECT_EQ(theme->colorOf("none").getRGB(), UColor(int32_t(0)).getRGB());

    EXPECT_TRUE(theme->removeItem(panel));
    // Zero also shows that the failed lookups of other names above added nothing.
    EXPECT_EQ(theme->countItems(), 0);
}

TEST(UColorTheme, RestoreKeepsUnmentionedItemsAndSkipsSetsWithoutId)
{
    IPtr<UColorTheme> saved = IPtr<UColorTheme>::adopt(new UColorTheme("a"));
    saved->getItem("scheme.text", true)->setChannels(0.25f, 0.5f, 0.75f);
    saved->getItem("knob", true)->setChannels(1.f, 1.f, 0.f);
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(saved->store(*tree));
    EXPECT_EQ(tree->getListCount("Items"), 2);
    // A set without an id cannot be matched to an item. This one and the one with an empty id
    // below are skipped, and the red they carry must not turn up anywhere.
    auto* anonymous = new FAttributes;
    anonymous->setFloat("red", 1.0);
    tree->addSubAttributes("Items", anonymous);
    auto* empty = new FAttributes;
    empty->setString8("id", "", true);
    empty->setFloat("red", 1.0);
    tree->addSubAttributes("Items", empty);
    // A second set for a name already in the list, with just one of the three channels.
    auto* partial = new FAttributes;
    partial->setString8("id", "knob", true);
    partial->setFloat("green", 0.0);
    tree->addSubAttributes("Items", partial);

    IPtr<UColorTheme> target = IPtr<UColorTheme>::adopt(new UColorTheme("b"));
    target->getItem("other", true)->setChannels(0.f, 0.f, 1.f);
    EXPECT_TRUE(target->restore(*tree));
    // The item that was there before plus the two that were saved. The sets without a usable id
    // add none.
    ASSERT_EQ(target->countItems(), 3);
    // The existing item is neither removed nor moved, as restoring only adds to a theme or changes
    // it.
    EXPECT_EQ(target->itemAt(0)->getName(), ConstString("other"));
    EXPECT_EQ(target->colorOf("other").getRGB(), 0x0000FFu);
    // Each channel is cut down to a whole number: 63.75 to 0x3F, 127.5 to 0x7F and 191.25 to 0xBF.
    EXPECT_EQ(target->colorOf("scheme.text").getRGB(), 0x3F7FBFu);
    // The later set of "knob" changes only its green; red and blue stay from the first.
    EXPECT_EQ(target->colorOf("knob").getRGB(), 0xFF0000u);
    // Restoring again reads the list from its start.
    IPtr<UColorTheme> again = IPtr<UColorTheme>::adopt(new UColorTheme("c"));
    again->restore(*tree);
    EXPECT_EQ(again->countItems(), 2);
}

TEST_F(CurrentTheme, SelectingSavesTheOldStateAndLoadsTheNew)
{
    theme_->getItem("lamp", true)->setChannels(0.f, 1.f, 0.f);
    manager_.selectTheme("ThemeTestOther");
    EXPECT_EQ(manager_.getCurrentTheme()->getName(), ConstString("ThemeTestOther"));
    // The last argument false asks for an existing section only. With it, null means that nothing
    // was stored.
    FDefaults* section = FDefaultPool::instance().getSection("UColorTheme\\ThemeTest", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_NE(section->getObject("State", "FAttributes"), nullptr);

    // A fresh theme of the old name takes the stored colours when selected. The old one is held
    // so that the fresh one cannot take its address.
    IPtr<UColorTheme> old(theme_);
    // The theme is no longer the current one, so this takes it out of the manager while its stored
    // section stays to be read again.
    manager_.removeTheme(kName);
    manager_.selectTheme(kName);
    UColorTheme* reloaded = manager_.getCurrentTheme();
    EXPECT_NE(reloaded, theme_);
    EXPECT_EQ(reloaded->colorOf("lamp").getRGB(), 0x00FF00u);
    // The other theme had no items: its section was removed, not written.
    EXPECT_EQ(FDefaultPool::instance().getSection("UColorTheme\\ThemeTestOther", 0, false), nullptr);
    // The old theme goes when its local reference ends, so the fixture has to point to the one now
    // in the manager.
    theme_ = reloaded;
    manager_.removeTheme("ThemeTestOther");
}

TEST_F(CurrentTheme, EmptyNameSelectsTheDefaultTheme)
{
    manager_.selectTheme("");
    EXPECT_EQ(manager_.getCurrentTheme()->getName(), ConstString("UColorTheme"));
    // The same object that a lookup by name finds, and not a second theme with an equal name.
    EXPECT_EQ(manager_.getCurrentTheme(), manager_.getTheme("UColorTheme", false));
}

TEST_F(CurrentTheme, RemovingTheCurrentThemeFallsBackToTheDefault)
{
    // The theme may be gone after this, so theme_ is not used again in this test. TearDown asks
    // for the removal once more, which then finds no such theme.
    manager_.removeTheme(kName);
    EXPECT_EQ(manager_.getTheme(kName, false), nullptr);
    EXPECT_EQ(manager_.getCurrentTheme()->getName(), ConstString("UColorTheme"));
}

TEST_F(CurrentTheme, DependentsAreToldInPriorityOrderThenRegistrationOrder)
{
    std::vector<int> log;
    // Notes whether the wait cursor is on at the moment it is told, which cannot be seen from
    // outside the call.
    class CursorProbe : public IColorThemeDependent
    {
    public:
        void themeChanged(UColorTheme*, UColorThemeItem*) override { waiting = UDesktop::instance()->isWaitCursor(); }
        bool waiting = false;
    } probe;
    Recorder late(log, 3);
    Recorder first(log, 1);
    Recorder second(log, 2);
    Recorder gone(log, 4);
    // Registered first but with the highest number of the three recorders, so it comes last: lower
    // numbers are told earlier.
    manager_.addDependent(&late, 5);
    manager_.addDependent(&first, 0);
    manager_.addDependent(&second, 0);
    manager_.addDependent(&gone, 0);
    // Already registered, so this adds no second entry and does not move it to 7. The log holds
    // its id once, at the front.
    manager_.addDependent(&first, 7);
    manager_.removeDependent(&gone);
    manager_.addDependent(&probe, 9);
    ASSERT_FALSE(UDesktop::instance()->isWaitCursor());
    manager_.applyTheme(nullptr, nullptr);
    // The manager outlives the locals of this test, so each dependent is taken out before it goes
    // out of scope.
    manager_.removeDependent(&probe);
    EXPECT_TRUE(probe.waiting) << "the wait cursor is on while the dependents follow";
    EXPECT_FALSE(UDesktop::instance()->isWaitCursor());
    manager_.removeDependent(&late);
    manager_.removeDependent(&first);
    manager_.removeDependent(&second);
    // The two with priority 0 keep the order of their registration, the one with 5 follows, and
    // the removed 4 is missing.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(CurrentTheme, SchemeItemsRecolourTheDefaultScheme)
{
    FreshDefaultScheme fresh;
    UScheme* scheme = fresh.scheme.get();
    // The colour next to the one that changes, kept to show that only the named entry is replaced.
    const uint32_t frame = scheme->getColor(UScheme::kText - 1).getRGB();

    UColorThemeItem* text = theme_->getItem("scheme.text", true);
    text->setChannels(1.f, 0.f, 1.f);
    // An unknown name behind the prefix, and below it a known name without the prefix. Neither may
    // colour the scheme: the text has to come out magenta, not green.
    theme_->getItem("scheme.nothing", true)->setChannels(0.f, 1.f, 0.f);
    theme_->getItem("text", true)->setChannels(0.f, 1.f, 0.f);
    manager_.applyTheme(theme_, text);
    EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0xFF00FFu);
    EXPECT_EQ(scheme->getColor(UScheme::kText - 1).getRGB(), frame);
    EXPECT_TRUE(scheme->isCustomized());
}

TEST_F(CurrentTheme, SchemeColoursOfTheCurrentThemeGoIntoTheDefaultScheme)
{
    FreshDefaultScheme fresh;
    UScheme* scheme = fresh.scheme.get();
    const uint32_t text = scheme->getColor(UScheme::kText).getRGB();

    theme_->getItem("scheme.listback", true)->setChannels(1.f, 0.f, 0.f);
    // The same name without the prefix but in green. The red expected below shows which of the two
    // was used.
    theme_->getItem("listback", true)->setChannels(0.f, 1.f, 0.f);
    // Leaving the theme stores its items, so they can be read back when it is selected again
    // further down.
    manager_.selectTheme("ThemeTestOther");
    manager_.applySchemeColors();
    EXPECT_FALSE(scheme->isCustomized()) << "a theme without scheme colours leaves the scheme as it was";
    // As a skin load does: the skin's theme is selected again, its colours read from the settings.
    manager_.selectTheme(kName);
    manager_.applySchemeColors();
    EXPECT_EQ(scheme->getColor(UScheme::kListBack).getRGB(), 0xFF0000u);
    // A colour the theme says nothing about keeps the value of the scheme.
    EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), text);
    EXPECT_TRUE(scheme->isCustomized());
    manager_.removeTheme("ThemeTestOther");
}

TEST_F(CurrentTheme, PresetRestoreAppliesOnlyToTheRightKinds)
{
    std::vector<int> log;
    Recorder recorder(log, 1);
    manager_.addDependent(&recorder, 0);
    theme_->getItem("lamp", true)->setChannels(1.f, 0.f, 0.f);
    // The tree belongs to the caller, so it is adopted without a further reference.
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(UColorThemeManager::storePreset(theme_));
    ASSERT_NE(tree.get(), nullptr);
    // A tree is no theme, so there is nothing to store and the result is null.
    EXPECT_EQ(UColorThemeManager::storePreset(tree.get()), nullptr);
    // Set to black, so that a restore that does take place is visible as red.
    theme_->getItem("lamp", true)->setChannels(0.f, 0.f, 0.f);

    // The arguments are the wrong way round, and in the next call the target is null. Both answer
    // true but change no colour and tell no dependent.
    EXPECT_TRUE(UColorThemeManager::restorePreset(tree.get(), theme_));
    EXPECT_TRUE(UColorThemeManager::restorePreset(nullptr, tree.get()));
    EXPECT_EQ(theme_->colorOf("lamp").getRGB(), 0u);
    EXPECT_TRUE(log.empty());

    IPtr<UColorTheme> other = IPtr<UColorTheme>::adopt(new UColorTheme("x"));
    // This theme takes the colours but is not the current one, so the dependents have nothing to
    // follow and the log stays empty.
    EXPECT_TRUE(UColorThemeManager::restorePreset(other.get(), tree.get()));
    EXPECT_EQ(other->colorOf("lamp").getRGB(), 0xFF0000u);
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(UColorThemeManager::restorePreset(theme_, tree.get()));
    EXPECT_EQ(theme_->colorOf("lamp").getRGB(), 0xFF0000u);
    // The target is the current theme now, and its dependents are told exactly once for the whole
    // restore.
    EXPECT_EQ(log, std::vector<int>{1});
    manager_.removeDependent(&recorder);
}

TEST_F(CurrentTheme, ThemeBitmapTintsTheGreySourceAndKeepsAlpha)
{
    theme_->getItem("chassis", true)->setChannels(1.f, 0.5f, 0.f);
    IPtr<UDIBitmap> source = greyPicture(0x80FFFFFF);
    auto bitmap = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(source.get(), "chassis"));
    EXPECT_TRUE(bitmap->isTypeOf("UColorThemeBitmap"));
    EXPECT_TRUE(bitmap->isTypeOf("UDelegatedBitmap", true));
    EXPECT_EQ(bitmap->getWidth(), 2);
    EXPECT_EQ(bitmap->getHeight(), 1);
    // White takes on the colour of the item: 1, 0.5 and 0 become FF, 7F and 00. The alpha of 0x80
    // is neither tinted nor multiplied in.
    EXPECT_EQ(pixelOf(*bitmap, Point(0, 0)), 0x80FF7F00u);
    EXPECT_EQ(pixelOf(*bitmap, Point(1, 0)), 0xFF000000u);
}

TEST_F(CurrentTheme, ChannelsOfAStoredThemeThatAreNoNumberOrEndlessStayInRange)
{
    // A damaged settings or preset file may hold any double for a channel.
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double channel;
        uint32_t rgb;
    } cases[] = {{std::nan(""), 0}, {infinity, 0xFFFFFF}, {-infinity, 0}, {1e300, 0xFFFFFF}, {-1e300, 0}};
    for (const Case& c : cases) {
        auto tree = IPtr<FAttributes>::adopt(new FAttributes);
        auto* set = new FAttributes;
        set->setString("id", ConstString("lamp"), true);
        set->setFloat("red", c.channel);
        set->setFloat("green", c.channel);
        set->setFloat("blue", c.channel);
        ASSERT_TRUE(tree->addSubAttributes("Items", set));
        ASSERT_TRUE(theme_->restore(*tree));
        EXPECT_EQ(theme_->colorOf("lamp").getRGB(), c.rgb) << c.channel;
        // On a white pixel the tint shows unchanged, so the bitmap can be compared directly with
        // the colour of the item.
        IPtr<UDIBitmap> source = greyPicture(0xFFFFFFFF);
        auto bitmap = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(source.get(), "lamp"));
        EXPECT_EQ(pixelOf(*bitmap, Point(0, 0)), 0xFF000000u | c.rgb) << c.channel;
        EXPECT_EQ(pixelOf(*bitmap, Point(1, 0)), 0xFF000000u) << c.channel;
    }
}

TEST_F(CurrentTheme, ThemeBitmapOfAnUnknownItemAddsItAndShowsBlack)
{
    IPtr<UDIBitmap> source = greyPicture(0xFFFFFFFF);
    auto bitmap = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(source.get(), "fresh"));
    // Building the bitmap adds the missing item to the current theme, where it can then be given a
    // colour.
    ASSERT_NE(theme_->getItem("fresh", false), nullptr);
    // A new item is black, and black over white gives black with the alpha of the source.
    EXPECT_EQ(pixelOf(*bitmap, Point(0, 0)), 0xFF000000u);
}

TEST_F(CurrentTheme, ThemeBitmapFollowsOnlyItsOwnItem)
{
    UColorThemeItem* mine = theme_->getItem("scheme.text", true);
    UColorThemeItem* other = theme_->getItem("knob", true);
    IPtr<UDIBitmap> source = greyPicture(0xFFFFFFFF);
    auto bitmap = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(source.get(), "scheme.text"));
    auto bystander = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(source.get(), "knob"));

    // Setting channels on an item tells nobody. The bitmaps change only with applyTheme.
    mine->setChannels(0.f, 0.f, 1.f);
    other->setChannels(1.f, 0.f, 0.f);
    manager_.applyTheme(theme_, mine);
    EXPECT_EQ(pixelOf(*bitmap, Point(0, 0)), 0xFF0000FFu);
    // Its own item is red by now, but the call named the other item, so it still shows the black
    // it was built with.
    EXPECT_EQ(pixelOf(*bystander, Point(0, 0)), 0xFF000000u);

    // Without an item the call is meant for all of them, and the second bitmap catches up as well.
    manager_.applyTheme(theme_, nullptr);
    EXPECT_EQ(pixelOf(*bystander, Point(0, 0)), 0xFFFF0000u);

    // A copy shares the source and is not registered; a destroyed bitmap leaves the list.
    const int32_t registered = manager_.countDependents();
    auto copy = IPtr<UColorThemeBitmap>::adopt(static_cast<UColorThemeBitmap*>(bitmap->clone()));
    EXPECT_EQ(copy->getSource(), source.get());
    EXPECT_EQ(copy->getItemName(), ConstString("scheme.text"));
    EXPECT_EQ(manager_.countDependents(), registered);
    // Dropping the copy must not change the count, as it was not registered. Only the bitmap
    // dropped next takes one off.
    copy = IPtr<UColorThemeBitmap>();
    bystander = IPtr<UColorThemeBitmap>();
    EXPECT_EQ(manager_.countDependents(), registered - 1);
}

TEST_F(CurrentTheme, ThemeBitmapOverAnUnusableSourceIsEmpty)
{
    auto none = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(nullptr, "a"));
    EXPECT_EQ(none->getWidth(), 0);
    // A bitmap without size or pixels, the second kind of source that cannot be tinted after the
    // null one.
    IPtr<UDIBitmap> pixelless = IPtr<UDIBitmap>::adopt(new UDIBitmap);
    auto empty = IPtr<UColorThemeBitmap>::adopt(new UColorThemeBitmap(pixelless.get(), "a"));
    EXPECT_EQ(empty->getWidth(), 0);
    // An empty bitmap may be told of a change like any other. It has to come through that without
    // a delegate and still have none afterwards.
    manager_.applyTheme(theme_, nullptr);
    EXPECT_EQ(empty->getDelegate(), nullptr);
}

} // namespace vorn
