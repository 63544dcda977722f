// Tests of the preference page "Wind Speed Options": its radio pair, loading from and applying
// to the transport device, the factory settings and the stored form in the user defaults.
#include "transport/twindspeedpreference.h"

#include "collect/fattributes.h"
#include "gui/graphics/urect.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"
#include "storage/fdefaultpool.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"

#include <limits>
#include <vector>

namespace vorn {
namespace {

// Gives each test a fresh device and page, so that settings made through one test's objects do not
// carry over to the next.
struct WindSpeedFixture : testing::TransportFixture
{
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
    IPtr<TWindspeedPreference> page = IPtr<TWindspeedPreference>::adopt(new TWindspeedPreference());

    void TearDown() override
    {
        // The default pool is shared by the whole process. A section left there would be read by a
        // later test that loads the page from the defaults.
        FDefaultPool::instance().removeSection("WindSpeedOptions", 0);
        TransportFixture::TearDown();
    }
};

TEST_F(WindSpeedFixture, FactorySettingsAdjustToZoomWithBothFactorsFour)
{
    EXPECT_EQ(page->getTitle(), ConstString(u"Wind Speed Options"));
    EXPECT_EQ(page->getAdjustToZoom()->getInt(), 1);
    EXPECT_EQ(page->getFixed()->getInt(), 0);
    EXPECT_EQ(page->getSpeedFactor()->getInt(), 4);
    EXPECT_EQ(page->getFastWindFactor()->getInt(), 4);
    // The speed box is disabled because the zoom sets the speed in this mode; the fast wind factor
    // applies in both.
    EXPECT_FALSE(page->getSpeedFactor()->isEnabled());
}

// Only one radio button is edited at a time, and the other is expected to change without being
// touched.
TEST_F(WindSpeedFixture, RadioPairExcludesItselfAndTheSpeedBoxFollowsFixed)
{
    page->getFixed()->editInt(1);
    EXPECT_EQ(page->getAdjustToZoom()->getInt(), 0);
    EXPECT_TRUE(page->getSpeedFactor()->isEnabled());
    page->getAdjustToZoom()->editInt(1);
    EXPECT_EQ(page->getFixed()->getInt(), 0);
    EXPECT_FALSE(page->getSpeedFactor()->isEnabled());
    // The box is disabled at this point but still accepts a value from code, and limits it: 80
    // becomes 50.
    page->getSpeedFactor()->setInt(80);
    EXPECT_EQ(page->getSpeedFactor()->getInt(), 50) << "factors lie between 2 and 50";
}

TEST_F(WindSpeedFixture, PageLoadsFromAndAppliesToTheDevice)
{
    // Mode 0 is the fixed speed and mode 1 follows the zoom, as the radio buttons show after
    // loading.
    device->setWindMode(0);
    // The boxes hold whole numbers, so loading rounds to the nearest: 12.4 becomes 12 and, for the
    // fast factor, 7.6 becomes 8.
    device->setFixWindSpeed(12.4);
    device->setFastWindFactor(7.6);
    page->loadFrom(*device);
    EXPECT_EQ(page->getFixed()->getInt(), 1);
    EXPECT_EQ(page->getSpeedFactor()->getInt(), 12);
    EXPECT_EQ(page->getFastWindFactor()->getInt(), 8);
    device->setWindMode(1);
    page->loadFrom(*device);
    EXPECT_EQ(page->getAdjustToZoom()->getInt(), 1);
    EXPECT_EQ(page->getSpeedFactor()->getInt(), 4) << "the zoom decides: the box shows 4";

    page->getFixed()->editInt(1);
    page->getSpeedFactor()->setInt(20);
    page->getFastWindFactor()->setInt(3);
    // Until this call the edits live in the page alone; applyTo() is what carries them to the
    // device.
    page->applyTo(*device);
    EXPECT_EQ(device->getWindMode(), 0);
    EXPECT_DOUBLE_EQ(device->getFixWindSpeed(), 20.0);
    EXPECT_DOUBLE_EQ(device->getFastWindFactor(), 3.0);
    // Fixed winding no longer follows the zoom.
    device->setZoom(0.2);
    EXPECT_DOUBLE_EQ(device->getFixWindSpeed(), 20.0);
    page->getAdjustToZoom()->editInt(1);
    page->applyTo(*device);
    EXPECT_EQ(device->getWindMode(), 1);
    // The same zoom as before, but now in mode 1: the speed goes to 50, where it had stayed at 20
    // under the fixed mode.
    device->setZoom(0.2);
    EXPECT_DOUBLE_EQ(device->getFixWindSpeed(), 50.0);
}

// Follows one edit from start to end: creating the editor marks the page as edited,
// storeToDefaults() writes the values and endEdit() clears the mark.
TEST_F(WindSpeedFixture, EditedPageIsStoredAndReadBack)
{
    IPtr<UView> editor = IPtr<UView>::adopt(page->createEditor(URect(0, 0, 300, 200)));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(page->isEdited());
    page->getFixed()->editInt(1);
    page->getSpeedFactor()->setInt(9);
    page->getFastWindFactor()->setInt(6);
    page->storeToDefaults();
    page->endEdit();
    EXPECT_FALSE(page->isEdited());

    // A second page shares no members with the first, so the values can only have come through the
    // default pool.
    IPtr<TWindspeedPreference> second = IPtr<TWindspeedPreference>::adopt(new TWindspeedPreference());
    second->loadFromDefaults();
    EXPECT_EQ(second->getFixed()->getInt(), 1);
    EXPECT_EQ(second->getSpeedFactor()->getInt(), 9);
    EXPECT_EQ(second->getFastWindFactor()->getInt(), 6);

    IPtr<FAttributes> adjust = IPtr<FAttributes>::adopt(new FAttributes());
    adjust->setInt(ConstString("Mode"), 1);
    // In mode 1 the stored speed is not shown: the box goes to 4 and not to 30. The fast wind
    // factor of 5 is taken over in this mode too.
    adjust->setFloat(ConstString("FixSpeed"), 30.0);
    adjust->setFloat(ConstString("FastWindFactor"), 5.0);
    second->restore(*adjust);
    EXPECT_EQ(second->getAdjustToZoom()->getInt(), 1);
    EXPECT_EQ(second->getSpeedFactor()->getInt(), 4);
    EXPECT_EQ(second->getFastWindFactor()->getInt(), 5);
}

TEST_F(WindSpeedFixture, DamagedStoredFactorsAreHeldInTheBoxesRange)
{
    // Each row stores one number under both keys. 3e9 does not fit an int32_t, so it must be
    // limited before it is converted. A negative number gives 2 for the speed but 4 for the fast
    // factor, and NaN, which no comparison can limit, gives 4 for both.
    const struct
    {
        double stored;
        int32_t speed;
        int32_t fast;
    } cases[] = {{3e9, 50, 50},
                 {-3e9, 2, 4},
                 {std::numeric_limits<double>::quiet_NaN(), 4, 4},
                 {std::numeric_limits<double>::infinity(), 50, 50},
                 {7.4, 7, 7}};
    for (const auto& c : cases) {
        IPtr<TWindspeedPreference> read = IPtr<TWindspeedPreference>::adopt(new TWindspeedPreference());
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
        // The fixed mode is needed here, because in mode 1 the speed box would show 4 whatever was
        // stored.
        stored->setInt(ConstString("Mode"), 0);
        stored->setFloat(ConstString("FixSpeed"), c.stored);
        stored->setFloat(ConstString("FastWindFactor"), c.stored);
        read->restore(*stored);
        EXPECT_EQ(read->getFixed()->getInt(), 1) << c.stored;
        EXPECT_EQ(read->getSpeedFactor()->getInt(), c.speed) << c.stored;
        EXPECT_EQ(read->getFastWindFactor()->getInt(), c.fast) << c.stored;
    }
    // The same limits hold when the values come from the device, with one difference: a negative
    // fast factor ends at 2 here, whereas restoring one from stored attributes gives 4.
    device->setWindMode(0);
    device->setFixWindSpeed(1e12);
    device->setFastWindFactor(-1e12);
    page->loadFrom(*device);
    EXPECT_EQ(page->getSpeedFactor()->getInt(), 50);
    EXPECT_EQ(page->getFastWindFactor()->getInt(), 2);
}

TEST_F(WindSpeedFixture, TheEditorsChoicesLineUpAtTheLeftOneBelowTheOther)
{
    IPtr<UView> editor = IPtr<UView>::adopt(page->createEditor(URect(0, 0, 300, 200)));
    ASSERT_NE(editor, nullptr);
    std::vector<UView*> radios;
    // The buttons are picked by type, in the order of the subviews, so index 0 is "Adjust to Zoom"
    // only if the page adds it first. The name checks below confirm this.
    for (UView* child = editor->getFirstSubView(); child; child = editor->getNextSubView(child))
        if (child->isTypeOf("UPlatformRadioButton"))
            radios.push_back(child);
    ASSERT_EQ(radios.size(), 2u);
    const URect& adjust = radios[0]->getFrameRect();
    const URect& fixed = radios[1]->getFrameRect();
    EXPECT_EQ(radios[0]->getName(), ConstString(u"Adjust to Zoom"));
    EXPECT_EQ(radios[1]->getName(), ConstString(u"Fixed"));
    // Fitted to their titles, of different widths, from the same left edge.
    EXPECT_GT(adjust.getWidth(), fixed.getWidth());
    EXPECT_EQ(adjust.left, 0);
    EXPECT_EQ(fixed.left, 0);
    // The + 1 lets the frames touch: a bottom edge equal to the next top edge passes, an overlap
    // of 1 or more does not.
    EXPECT_LT(adjust.bottom, fixed.top + 1);
}

TEST_F(WindSpeedFixture, TransportPageHoldsTheSwitchesAndTheWindSpeedPage)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addTransportPreferences(*manager));
    std::vector<GPreference*> entries;
    // The null pointer marks the end of the path.
    const char16_t* transportPath[] = {u"Transport", nullptr};
    ASSERT_TRUE(manager->collectObjects(transportPath, entries));
    // Returns the first entry with this title, or null. The loop below has to check the result
    // before it uses it.
    const auto find = [&](const char16_t* title) -> GPreference* {
        for (GPreference* entry : entries)
            if (entry->getTitle() == ConstString(title))
                return entry;
        return nullptr;
    };
    bool windPage = false;
    for (GPreference* entry : entries)
        windPage = windPage || entry->isTypeOf("TWindspeedPreference");
    EXPECT_TRUE(windPage);
    // Each stored switch reaches the device's setting through its own key.
    const struct
    {
        const char16_t* title;
        // The key is listed apart from the title because the two can differ: "Punch Out" in one
        // title is "Punchout" in its key, so a key built from the title would miss the stored
        // value.
        const char* key;
        // Plain function pointers suffice because these settings are static members of the device
        // class. They therefore outlast the test.
        bool (*get)();
        void (*set)(bool);
    } switches[] = {
        {u"Return to Start Position on Stop", "Return to Start Position on Stop", &TransportDevice::isReturnToStartOnStop,
         &TransportDevice::setReturnToStartOnStop},
        {u"Deactivate Punch In on Stop", "Deactivate Punch In on Stop", &TransportDevice::isDeactivatePunchInOnStop,
         &TransportDevice::setDeactivatePunchInOnStop},
        {u"Stop after Automatic Punch Out", "Stop after Automatic Punchout", &TransportDevice::isStopAfterAutoPunchOut,
         &TransportDevice::setStopAfterAutoPunchOut},
        {u"Stop playback while winding", "Stop playback while winding", &TransportDevice::isStopPlaybackWhileWinding,
         &TransportDevice::setStopPlaybackWhileWinding},
    };
    for (const auto& entry : switches) {
        GPreference* found = find(entry.title);
        ASSERT_NE(found, nullptr) << entry.key;
        ASSERT_TRUE(found->isTypeOf("GPreferenceValue")) << entry.key;
        const bool before = entry.get();
        // Stores the opposite of the current setting, so the check passes only if loading really
        // reaches it; storing the same value would prove nothing.
        FDefaultPool::instance().getSection("Transport", 0, true)->setInt(entry.key, before ? 0 : 1);
        // The type check above is what permits this cast.
        static_cast<GPreferenceValue*>(found)->loadFromDefaults();
        EXPECT_EQ(entry.get(), !before) << entry.key;
        // Puts the static setting back for the tests that follow, and the next line clears the
        // stored section for the next row.
        entry.set(before);
        FDefaultPool::instance().removeSection("Transport", 0);
    }
}

} // namespace
} // namespace vorn
