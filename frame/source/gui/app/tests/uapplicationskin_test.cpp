// Tests of the application's skin choice and loading (foreground and background) and of its
// schemes.
#include "gui/app/uapplication.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/tests/schemeslots.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/graphics/ucolor.h"
#include "gui/menus/umenu.h"
#include "gui/skin/fskinmanager.h"
#include "gui/skin/ucolortheme.h"
#include "gui/skin/ucolortransform.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "storage/applicationfolders.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controllertest::ScriptedControllerTest;

// A skin of that name for the application, with the given entries in its scheme section.
std::string skinXml(const char* name, const char* application = "Vorn", const char* scheme = "")
{
    return std::string("<skin><header><info name=\"Skin-Name\" value=\"") + name
           + "\"/><info name=\"Application\" value=\"" + application + "\"/></header>"
           + (*scheme ? std::string("<scheme>") + scheme + "</scheme>" : std::string())
           + "<templates><template name=\"Main\"/></templates></skin>";
}

std::string text8(const char16_t* text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Records its alerts instead of showing them, and can refuse skins.
class SkinApplication : public UApplication
{
public:
    bool onSkinLoaded() override
    {
        ++skinsLoaded;
        return acceptSkins;
    }
    std::vector<std::string> alerts;
    int skinsLoaded = 0;
    bool acceptSkins = true;

protected:
    void alert(const char16_t* message) override { alerts.push_back(text8(message)); }
};

// Counts the skin changes the wizard tells.
class CountingDependent : public ISkinDependent
{
public:
    void skinChanged() override { ++changes; }
    int changes = 0;
};

// The chassis group's hue turned for as long as it lives, every other transform of the handler
// silenced (other tests may have left some in a shared handler).
class ChassisShift
{
public:
    explicit ChassisShift(int32_t hue)
        : ownHandler_(UColorGroupHandler::getInstance() == nullptr),
          handler_(ownHandler_ ? new UColorGroupHandler() : UColorGroupHandler::getInstance())
    {
        UColorGroupHandler::addGroup(ColorGroup::kChassis);
        int32_t count = 0;
        handler_->countTransforms(count);
        for (int32_t i = 0; i < count; ++i) {
            IColorTransform* transform = nullptr;
            if (handler_->getTransform(i, transform) != 0)
                continue;
            transform->setDeltaHue(0);
            transform->setDeltaSat(0);
            transform->setDeltaLum(0);
            chassis_ = transform;
        }
        if (chassis_)
            chassis_->setDeltaHue(hue);
    }
    ~ChassisShift()
    {
        if (chassis_)
            chassis_->setDeltaHue(0);
        if (ownHandler_)
            handler_->release();
    }
    ChassisShift(const ChassisShift&) = delete;
    ChassisShift& operator=(const ChassisShift&) = delete;

    bool isSet() const { return chassis_ != nullptr; }

private:
    bool ownHandler_;
    UColorGroupHandler* handler_;
    IColorTransform* chassis_ = nullptr;
};

class ApplicationSkin : public ScriptedControllerTest
{
protected:
    ApplicationSkin()
    {
        savedName_.assign(getApplicationName());
        setApplicationName(ConstString(u"Vorn"));
        FDefaultPool::instance().setObject("UApplication", "LastSkinfile", nullptr, 0);
        application_->setSkinManager(manager_.get());
    }
    ~ApplicationSkin() override
    {
        FDefaultPool::instance().setObject("UApplication", "LastSkinfile", nullptr, 0);
        application_->release();
        setApplicationName(savedName_);
    }
    // A pack of that name in the temporary folder, installed in the manager when asked.
    IPtr<FNPath> pack(const std::string& name, const std::string& xml, bool install = true)
    {
        temp_.write(name + ".xml", xml);
        IPtr<FNPath> path = temp_.path(name + ".xml");
        if (install) {
            EXPECT_TRUE(manager_->addSkin(*path));
        }
        return path;
    }
    std::string currentSkinName() const
    {
        FSkinPack* current = manager_->getCurrent();
        if (!current)
            return "";
        String name(current->getSkinName());
        name.toMultiByte(65001);
        return name.text8() ? name.text8() : "";
    }
    // Loads the skin while the chassis group's hue is turned by 120 degrees.
    bool loadWithChassisShift(const FNPath& path)
    {
        ChassisShift shift(120);
        EXPECT_TRUE(shift.isSet());
        return shift.isSet() && application_->loadSkin(path, true);
    }
    FNPath* lastSkinFile() const
    {
        return static_cast<FNPath*>(FDefaultPool::instance().getObject("UApplication", "LastSkinfile", "FNPath", 0));
    }

    TempFolder temp_;
    String savedName_;
    SchemeSlotsKeeper schemes_;
    IPtr<FSkinManager> manager_ = IPtr<FSkinManager>::adopt(new FSkinManager);
    SkinApplication* application_ = new SkinApplication;
};

TEST_F(ApplicationSkin, ALoadedSkinIsCurrentStoredAndToldToItsDependents)
{
    IPtr<FNPath> path = pack("dark", skinXml("Dark"));
    CountingDependent dependent;
    ASSERT_TRUE(application_->loadSkin(*path, true));
    EXPECT_TRUE(application_->alerts.empty());
    EXPECT_EQ(dependent.changes, 1);
    EXPECT_EQ(application_->skinsLoaded, 1);
    EXPECT_EQ(currentSkinName(), "Dark");
    ASSERT_NE(lastSkinFile(), nullptr);
    EXPECT_TRUE(lastSkinFile()->isEqual(path.get()));
}

TEST_F(ApplicationSkin, ASkinMenuChoiceLoadsThePackOnceTheMessengerDelivers)
{
    pack("first", skinXml("First"));
    IPtr<FNPath> second = pack("second", skinXml("Second"));
    UMenuItem* item = nullptr;
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(manager_->createSkinMenu(manager_.get()));
    ASSERT_NE(menu, nullptr);
    item = menu->getItem(1);
    ASSERT_NE(item, nullptr);

    FMessage select("MenuSelect");
    select.setInt("Tag", item->getTag());
    EXPECT_EQ(manager_->notify(&select), 1);
    EXPECT_EQ(application_->skinsLoaded, 0) << "the load waits until the menu has closed";
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(application_->skinsLoaded, 1);
    EXPECT_EQ(currentSkinName(), "Second");
    ASSERT_NE(lastSkinFile(), nullptr);
    EXPECT_TRUE(lastSkinFile()->isEqual(second.get()));
}

TEST_F(ApplicationSkin, ALoadedSkinSelectsTheColourThemeNamedAfterIt)
{
    UColorThemeManager& themes = UColorThemeManager::instance();
    const String previous(themes.getCurrentTheme()->getName());
    IPtr<FNPath> path = pack("themed", skinXml("ThemedSkin"));
    ASSERT_TRUE(application_->loadSkin(*path, true));
    EXPECT_EQ(themes.getCurrentTheme()->getName(), ConstString("ThemedSkin"));
    themes.selectTheme(previous);
    themes.removeTheme("ThemedSkin");
}

TEST_F(ApplicationSkin, TheColourGroupShiftsRecolourTheLoadedSkin)
{
    IPtr<FNPath> path = pack("tinted", skinXml("Tinted", "Vorn",
                                               "<color name=\"Body\" value=\"#336699\" group=\"chassis\"/>"
                                               "<color name=\"Screen\" value=\"#336699\"/>"));
    const bool loaded = loadWithChassisShift(*path);
    ASSERT_TRUE(loaded);
    UIDescription* description = UIWizard::getGlobal()->getDescription();
    ASSERT_NE(description, nullptr);
    UColor body;
    UColor screen;
    ASSERT_TRUE(description->getColor("Body", body));
    ASSERT_TRUE(description->getColor("Screen", screen));
    UColor expected(uint32_t(0x336699));
    expected.adjust(120, 0, 0);
    EXPECT_EQ(body.getRGB(), expected.getRGB()) << "the chassis colour turned";
    EXPECT_EQ(screen.getRGB(), 0x336699u) << "a colour of no group stays";
}

TEST_F(ApplicationSkin, TheSchemeColoursOfTheSkinsThemeLastOverTheSkinsShiftedColours)
{
    // The user gave the skin's theme a list background in an earlier run; the skin names its own,
    // of the chassis group, which the group's shift turns.
    UColorThemeManager& themes = UColorThemeManager::instance();
    const String previous(themes.getCurrentTheme()->getName());
    themes.getTheme("Themed Scheme", true)->getItem("scheme.listback", true)->setChannels(1.f, 0.f, 0.f);
    IPtr<FNPath> path = pack("themedscheme", skinXml("Themed Scheme", "Vorn",
                                                     "<color name=\"listback\" value=\"#00FF00\" group=\"chassis\"/>"
                                                     "<color name=\"text\" value=\"#0000FF\"/>"));
    const bool loaded = loadWithChassisShift(*path);
    themes.selectTheme(previous);
    themes.removeTheme("Themed Scheme");
    FDefaultPool::instance().removeSection("UColorTheme\\Themed Scheme", 0);
    ASSERT_TRUE(loaded);
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    EXPECT_EQ(scheme->getColor(UScheme::kListBack).getRGB(), 0xFF0000u);
    EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0x0000FFu) << "a colour the theme does not name is the skin's";
}

TEST_F(ApplicationSkin, EachRefusalNamesItsReasonOnlyWhenErrorsAreShown)
{
    IPtr<FNPath> missing = temp_.path("gone.xml");
    IPtr<FNPath> foreign = pack("foreign", skinXml("Foreign"), false);
    IPtr<FNPath> broken = pack("broken", "<skin><header>\n<info name=\"Skin-Name\" value=\"B\"/>\n<templates>", false);
    IPtr<FNPath> other = pack("other", skinXml("Other", "another program"), false);
    // The skin manager refuses a broken pack and a pack of another application with alerts of
    // its own, which are not run here.
    // The missing file is named as the system writes its path.
    const std::string gone = "'" + temp_.native("gone.xml") + "' not found!";
    const struct
    {
        FNPath* path;
        const char* message; // a part of the alert's text; null: refused by the manager
    } cases[] = {
        {missing.get(), gone.c_str()},
        {foreign.get(), "'foreign.xml' is not a valid skin file for this application!"},
        {broken.get(), nullptr},
        {other.get(), nullptr},
    };
    for (const auto& c : cases) {
        for (bool show : {false, true}) {
            if (show && !c.message)
                continue;
            application_->alerts.clear();
            EXPECT_FALSE(application_->loadSkin(*c.path, show)) << c.path->getName().text8();
            if (!show) {
                EXPECT_TRUE(application_->alerts.empty()) << c.path->getName().text8();
                continue;
            }
            ASSERT_EQ(application_->alerts.size(), 1u);
            EXPECT_NE(application_->alerts[0].find(c.message), std::string::npos) << application_->alerts[0];
        }
    }
    EXPECT_EQ(application_->skinsLoaded, 0);
    EXPECT_EQ(lastSkinFile(), nullptr);
}

TEST_F(ApplicationSkin, APackFailingValidationLeavesTheProgramsScheme)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    // Put back afterwards; no skin colours to begin with, text red.
    USchemeResetScope restore(scheme, true);
    scheme->setColor(UScheme::kText, UColor(uint32_t(0xFF0000)));
    // Installing and checking the pack read it whole; the unknown element fails the load's check.
    IPtr<FNPath> path = pack("unchecked",
                             "<skin><header><info name=\"Application\" value=\"Vorn\"/></header>"
                             "<scheme><color name=\"text\" value=\"#00FF00\"/><color name=\"Body\" value=\"#336699\"/>"
                             "</scheme><templates><template name=\"Main\"><oddity/></template></templates></skin>");
    EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0xFF0000u) << "installing";
    EXPECT_FALSE(application_->loadSkin(*path, false));
    EXPECT_EQ(application_->skinsLoaded, 0);
    EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0xFF0000u);
    UColor body;
    EXPECT_FALSE(scheme->getSkinColor("Body", body));
}

TEST_F(ApplicationSkin, ADescriptionThatDoesNotReadNamesTheParserAndTheLine)
{
    // Installed first, then broken, so that only the reading fails.
    IPtr<FNPath> path = pack("late", skinXml("Late"));
    temp_.write("late.xml", "<skin><header>\n<info name=\"Skin-Name\" value=\"Late\"/>\n<templates>");
    application_->setSkinManager(nullptr);
    EXPECT_FALSE(application_->loadSkin(*path, true));
    ASSERT_EQ(application_->alerts.size(), 1u);
    const std::string& message = application_->alerts[0];
    EXPECT_EQ(message.rfind("Skin parsing failed: ", 0), 0u) << message;
    EXPECT_NE(message.find("\nContext: "), std::string::npos) << message;
    EXPECT_NE(message.find("Line "), std::string::npos) << message;
}

TEST_F(ApplicationSkin, ARejectedSkinIsNeitherCurrentNorStored)
{
    IPtr<FNPath> path = pack("plain", skinXml("Plain"));
    application_->acceptSkins = false;
    EXPECT_FALSE(application_->loadSkin(*path, true));
    EXPECT_EQ(application_->skinsLoaded, 1);
    EXPECT_EQ(manager_->getCurrent(), nullptr);
    EXPECT_EQ(lastSkinFile(), nullptr);
}

TEST_F(ApplicationSkin, TheLastSkinWinsOverTheDefaultAndThenTheFirstPackServes)
{
    IPtr<FNPath> first = pack("first", skinXml("First"));
    IPtr<FNPath> second = pack("second", skinXml("Second"));
    // No default pack: the first installed one is loaded.
    ASSERT_TRUE(application_->chooseSkin(false));
    EXPECT_EQ(currentSkinName(), "First");

    FDefaultPool::instance().setObject("UApplication", "LastSkinfile", new FNPath(*second), 0);
    ASSERT_TRUE(application_->chooseSkin(false));
    EXPECT_EQ(currentSkinName(), "Second");

    // A stored skin the manager does not know is passed over.
    IPtr<FNPath> stray = pack("stray", skinXml("Stray"), false);
    FDefaultPool::instance().setObject("UApplication", "LastSkinfile", new FNPath(*stray), 0);
    ASSERT_TRUE(application_->chooseSkin(false));
    EXPECT_EQ(currentSkinName(), "First");
}

TEST_F(ApplicationSkin, NoPathIsTriedTwiceAndNothingLoadsWithoutPacks)
{
    IPtr<FNPath> only = pack("only", skinXml("Only"));
    FDefaultPool::instance().setObject("UApplication", "LastSkinfile", new FNPath(*only), 0);
    // The stored pack's file is gone: it is passed over silently, the default path (a bare
    // name here) is not found, and the first pack, the stored one, is not tried again.
    ASSERT_EQ(std::remove(temp_.native("only.xml").c_str()), 0);
    application_->alerts.clear();
    EXPECT_FALSE(application_->chooseSkin(true));
    ASSERT_EQ(application_->alerts.size(), 1u);
    EXPECT_EQ(application_->alerts[0].find("only.xml"), std::string::npos) << application_->alerts[0];

    application_->setSkinManager(nullptr);
    EXPECT_FALSE(application_->chooseSkin(true));
}

TEST_F(ApplicationSkin, TheBackgroundLoadEndsBeforeTheMainWindowIsReady)
{
    pack("back", skinXml("Back"));
    EXPECT_EQ(application_->getSkinLoadState(), UApplication::kNoSkinLoad);
    ASSERT_TRUE(application_->startSkinLoadThread());
    EXPECT_NE(application_->getSkinLoadState(), UApplication::kNoSkinLoad) << "loading from the start on";
    EXPECT_FALSE(application_->startSkinLoadThread()) << "one load at a time";
    application_->onMainWindowReady();
    EXPECT_EQ(application_->getSkinLoadState(), UApplication::kSkinLoaded);
    EXPECT_EQ(currentSkinName(), "Back");
    EXPECT_FALSE(controller().isQuitting());
    EXPECT_TRUE(application_->startSkinLoadThread()) << "the first one was waited for";
    application_->onMainWindowReady();
    EXPECT_EQ(application_->getSkinLoadState(), UApplication::kSkinLoaded);
}

TEST_F(ApplicationSkin, AFailedBackgroundLoadAsksTheControllerToQuit)
{
    application_->setSkinManager(nullptr);
    ASSERT_TRUE(application_->startSkinLoadThread());
    application_->onMainWindowReady();
    EXPECT_EQ(application_->getSkinLoadState(), UApplication::kSkinLoadFailed);
    EXPECT_TRUE(application_->alerts.empty()) << "the background load shows no errors";
    EXPECT_TRUE(controller().isQuitting());
}

TEST_F(ApplicationSkin, TheSchemesServeDefaultAndDialogWithADelegatingThird)
{
    ASSERT_TRUE(application_->createSchemes());
    UScheme* main = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(UDelegatingScheme::getDialogScheme(), main);
    UScheme* third = UDelegatingScheme::getPanelScheme();
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(third->isTypeOf("UDelegatingScheme"));
    EXPECT_EQ(static_cast<UDelegatingScheme*>(third)->getParent(), main);
}

} // namespace
} // namespace vorn
