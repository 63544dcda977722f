// Tests of the framework's preferences: the undo count value and its "oo", the selected
// preferences in the tree, and their effect on the undo settings, the knob mode, the tool tips
// and the drag delay; the folders they stand in, in the program's language.
#include "graphed/gframeworkpreferences.h"

#include "collect/tests/testlanguage.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "graphed/geditor.h"
#include "gui/app/ucontroller.h"
#include "gui/app/utooltiphandler.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uslider.h"
#include "gui/controls/uvaluebox.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Keeps the mode last passed to onKnobModeChanged, so a test can check that the application was
// told of a change separately from whether UKnob took the new mode.
class KnobApplication : public GApplication
{
public:
    void onKnobModeChanged(int16_t mode) override { told = mode; }
    // Starts at -1 because the test sets mode 0: a member starting at 0 would match even if the
    // callback never ran.
    int told = -1;
};

// Goes through the value's own toString, so the tests compare the text a value shows and not the
// number it holds. This is how the unlimited count can be checked as "oo".
std::string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text8();
}

// Works on a value that stands alone, with no manager or application, so only the conversion
// between text and number and the limits are checked here.
TEST(FrameworkPreferences, UndoCountShowsUnlimitedAsItsMaximum)
{
    IPtr<GMaxUndoValue> value = IPtr<GMaxUndoValue>::adopt(new GMaxUndoValue());
    value->setInt(50);
    EXPECT_EQ(textOf(*value), "50");
    value->setInt(GMaxUndoValue::kUnlimited);
    EXPECT_EQ(textOf(*value), "oo");
    value->fromString(u"20");
    EXPECT_EQ(value->getInt(), 20);
    value->fromString(u"oo");
    EXPECT_EQ(value->getInt(), GMaxUndoValue::kUnlimited);
    // Going back to 20 first makes the next check meaningful. The value was already kUnlimited, so
    // without this step, text that was simply ignored would give the same result as text read as
    // unlimited.
    value->fromString(u"20");
    value->fromString(u"many");
    EXPECT_EQ(value->getInt(), GMaxUndoValue::kUnlimited);
    // Zero is a readable number below the range, so it is raised to 1, while the unreadable "many"
    // above ended at kUnlimited.
    value->fromString(u"0");
    EXPECT_EQ(value->getInt(), 1) << "the range starts at 1";
}

// Follows edits from a preference's value to the setting behind it, for the undo count and then
// the knob mode.
TEST(FrameworkPreferences, SelectedPreferencesEditTheSettings)
{
    // The manager is created before anything is registered: registerGlobalPreferences is given no
    // manager, and the lookups below expect its entries in this one, which the next line confirms
    // to be the global one.
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_EQ(GPreferenceManager::global(), manager.get());
    IPtr<KnobApplication> application = IPtr<KnobApplication>::adopt(new KnobApplication());
    // The setting writes unlimited as -1, while the preference's value uses kUnlimited. Setting -1
    // before registration lets the test see the conversion towards the preference ("oo"), and the
    // later edit to kUnlimited shows the way back to -1.
    setMaximumUndoCount(-1);
    application->registerGlobalPreferences(GlobalPreference::kKnobMode | GlobalPreference::kUndoCount);

    // A path lists the folder titles from the outside in, then the preference's title, and ends
    // with a null pointer because findObject receives no length.
    const char16_t* undoPath[] = {u"General", u"Maximum Undo Steps", nullptr};
    GPreference* undo = manager->findObject(undoPath);
    ASSERT_NE(undo, nullptr);
    // Confirms the type before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(undo->isA("GPreferenceValue"));
    UValue* count = static_cast<GPreferenceValue*>(undo)->getValue();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(textOf(*count), "oo") << "unlimited shows as the maximum";
    // Edits that must reach a setting pass true as the second argument; the edits of the
    // standalone value in the first test leave it out. The setting is read straight after, so the
    // change has to arrive within the call.
    count->setInt(50, true);
    EXPECT_EQ(getMaximumUndoCount(), 50);
    count->setInt(GMaxUndoValue::kUnlimited, true);
    EXPECT_EQ(getMaximumUndoCount(), -1);

    const char16_t* branchesPath[] = {u"General", u"Use Undo Branches", nullptr};
    EXPECT_EQ(manager->findObject(branchesPath), nullptr) << "not selected";

    const char16_t* knobPath[] = {u"Editing", u"Controls", u"Knob Mode", nullptr};
    GPreference* knob = manager->findObject(knobPath);
    ASSERT_NE(knob, nullptr);
    UValue* mode = static_cast<GPreferenceValue*>(knob)->getValue();
    // Compared with the current mode, not a constant, because the mode is static and may have been
    // changed before this test.
    EXPECT_EQ(mode->getInt(), UKnob::getKnobMode());
    mode->setInt(0, true);
    EXPECT_EQ(UKnob::getKnobMode(), 0);
    EXPECT_EQ(application->told, 0);
    // The static mode outlives this application and manager, so it is set to linear for whatever
    // runs next.
    UKnob::setKnobMode(UKnob::kLinearMode);
}

// Checks both directions: an edit of the preference changes the control's mode, and a mode set
// directly on the control is picked up by the preference when it is stored.
TEST(FrameworkPreferences, KnobAndSliderModesAreTheModesTheControlsRead)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    application->registerGlobalPreferences(GlobalPreference::kKnobMode | GlobalPreference::kSliderMode);
    const char16_t* knobPath[] = {u"Editing", u"Controls", u"Knob Mode", nullptr};
    const char16_t* sliderPath[] = {u"Editing", u"Controls", u"Slider Mode", nullptr};
    GPreference* knob = manager->findObject(knobPath);
    GPreference* slider = manager->findObject(sliderPath);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(slider, nullptr);
    UValue* knobMode = static_cast<GPreferenceValue*>(knob)->getValue();
    UValue* sliderMode = static_cast<GPreferenceValue*>(slider)->getValue();

    knobMode->setInt(UKnob::kCircular, true);
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kCircular) << "a knob's press reads the chosen mode";
    sliderMode->setInt(USlider::kModeTouch, true);
    EXPECT_EQ(USlider::getSliderMode(), USlider::kModeTouch) << "a slider's press reads the chosen mode";

    // These calls bypass the preferences and choose modes other than the ones just edited in. If
    // storeToDefaults kept the preference's old value, the checks would still find kCircular and
    // kModeTouch.
    UKnob::setKnobMode(UKnob::kRelativeCircular);
    USlider::setSliderMode(USlider::kModeRamp);
    knob->storeToDefaults();
    slider->storeToDefaults();
    EXPECT_EQ(knobMode->getInt(), UKnob::kRelativeCircular) << "the mode a skin set is the one kept";
    EXPECT_EQ(sliderMode->getInt(), USlider::kModeRamp);

    UKnob::setKnobMode(UKnob::kLinearMode);
    USlider::setSliderMode(USlider::kModeJump);
}

TEST(FrameworkPreferences, UndoBranchesPreferenceSwitchesTheOption)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    // Starting from false means the first check can only pass if the edit switched the option on.
    // The test ends with it off again.
    setUndoBranches(false);
    application->registerGlobalPreferences(GlobalPreference::kUndoBranches);
    const char16_t* path[] = {u"General", u"Use Undo Branches", nullptr};
    GPreference* branches = manager->findObject(path);
    ASSERT_NE(branches, nullptr);
    static_cast<GPreferenceValue*>(branches)->getValue()->setInt(1, true);
    EXPECT_TRUE(getUndoBranches());
    static_cast<GPreferenceValue*>(branches)->getValue()->setInt(0, true);
    EXPECT_FALSE(getUndoBranches());
}

TEST(FrameworkPreferences, ShowTipsAndDragDelaySwitchTheTipsAndSetTheDelay)
{
    // Declared first, so it is there when the drag delay is registered and edited, and is
    // destroyed after the application and the manager.
    UController controller;
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    application->registerGlobalPreferences(GlobalPreference::kShowTips | GlobalPreference::kDragDelay);

    const char16_t* tipsPath[] = {u"General", u"Show Tips", nullptr};
    GPreference* tips = manager->findObject(tipsPath);
    ASSERT_NE(tips, nullptr);
    UValue* shown = static_cast<GPreferenceValue*>(tips)->getValue();
    shown->setInt(0, true);
    // Stops the test here if there is no handler, since the following checks dereference the
    // pointer.
    ASSERT_NE(UToolTipHandler::getInstance(false), nullptr);
    EXPECT_FALSE(UToolTipHandler::getInstance(false)->isEnabled());
    shown->setInt(1, true);
    EXPECT_TRUE(UToolTipHandler::getInstance(false)->isEnabled());

    const char16_t* delayPath[] = {u"Editing", u"Drag Delay", nullptr};
    GPreference* delay = manager->findObject(delayPath);
    ASSERT_NE(delay, nullptr);
    UValue* milliseconds = static_cast<GPreferenceValue*>(delay)->getValue();
    EXPECT_EQ(milliseconds->getInt(), UController::kDragStartDelay) << "it shows the controller's delay";
    EXPECT_EQ(milliseconds->getMax(), 500);
    // 350 lies under the maximum of 500, so it must reach the controller unchanged.
    milliseconds->setInt(350, true);
    EXPECT_EQ(controller.getDragStartDelay(), 350);
    controller.setDragStartDelay(UController::kDragStartDelay);
}

TEST(FrameworkPreferences, TheFrameworksPreferencesStandInTheTranslatedFolders)
{
    // The language is set up before any registration and stays in scope for the whole test. Only
    // the four folder titles are in its table, so preference titles such as "Knob Mode" are still
    // looked up in English.
    const TestLanguage language({{u"Editing", u"Bearbeitung"},
                                 {u"Controls", u"Bedienelemente"},
                                 {u"Tools", u"Werkzeuge"},
                                 {u"General", u"Allgemein"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    application->registerGlobalPreferences(GlobalPreference::kKnobMode | GlobalPreference::kSliderMode |
                                           GlobalPreference::kShowTips | GlobalPreference::kDragDelay |
                                           GlobalPreference::kUndoCount);
    // The value box and the edit controller register their preferences through their own
    // functions, not through GlobalPreference flags, yet must land in the same translated folders.
    UValueBox::registerMouseModePreference();
    ASSERT_TRUE(GEditController::registerPreferences());

    // Each path keeps its closing nullptr inside the vector, because only data() is handed to
    // findObject.
    const struct
    {
        const char* preference;
        std::vector<const char16_t*> path;
    } cases[] = {
        {"knob mode", {u"Bearbeitung", u"Bedienelemente", u"Knob Mode", nullptr}},
        {"slider mode", {u"Bearbeitung", u"Bedienelemente", u"Slider Mode", nullptr}},
        {"tips", {u"Allgemein", u"Show Tips", nullptr}},
        {"drag delay", {u"Bearbeitung", u"Drag Delay", nullptr}},
        {"undo steps", {u"Allgemein", u"Maximum Undo Steps", nullptr}},
        {"value box mode", {u"Bearbeitung", u"Bedienelemente", u"Value Box/Time Control Mode", nullptr}},
        {"right-click toolbox",
         {u"Bearbeitung", u"Werkzeuge", UTranslator::translateText(u"Popup Toolbox on right Click"), nullptr}},
    };
    // EXPECT, not ASSERT, lets the loop go on after a miss, and the printed name tells which case
    // failed.
    for (const auto& one : cases)
        EXPECT_NE(manager->findObject(one.path.data()), nullptr) << one.preference;
    // The lookups above would still succeed if a second folder titled "Editing" stood beside
    // "Bearbeitung". Comparing the whole list of root titles catches that, and fixes their order
    // too. "Bedienelemente" and "Werkzeuge" are absent because they sit inside "Bearbeitung".
    std::vector<std::string> folders;
    for (const std::unique_ptr<GPreferenceManager::Entry>& child : manager->getRoot().children)
        folders.push_back(String(child->displayTitle()).text8());
    EXPECT_EQ(folders, (std::vector<std::string>{"Bearbeitung", "Allgemein"})) << "no folder under an English title";
}

} // namespace
} // namespace vorn
