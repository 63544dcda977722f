// Tests of the track colour controller: automatic colours of new tracks by mode, automation
// tracks following their track, the name text's inversion, and colour picks as undo steps.
#include "engine/mtrackeventcolorcontroller.h"

#include "automation/mautomationnode.h"
#include "base/updatehandler.h"
#include "devices/pmixerchannel.h"
#include "engine/meventcontroller.h"
#include "engine/mmacrocommand.h"
#include "engine/mtrackcommands.h"
#include "engine/ptrackeventcolorviews.h"
#include "engine/tests/testcommands.h"
#include "graphed/ucolorset.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/tests/controlnodetesting.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorn {
namespace {

constexpr uint32_t kIdAutoColor = eventAttributeId("AuCo");

// Sets the automatic-colour mode for one test and puts the previous one back.
class ModeScope
{
public:
    // The old mode is read in the initializer, before the body sets the new one; the other way
    // round the scope would restore its own mode.
    explicit ModeScope(int32_t mode) : previous_(MTrackEventColorController::getAutoColorMode())
    {
        MTrackEventColorController::setAutoColorMode(mode);
    }
    // Runs as well when a failed assertion leaves the test early, so one failure does not change
    // the mode for later tests.
    ~ModeScope() { MTrackEventColorController::setAutoColorMode(previous_); }

private:
    int32_t previous_;
};

// An absent attribute is turned into -1, the same number the controller's colour value shows for
// no index, so the two can be compared directly.
int64_t colorIndexOf(const MEvent* event)
{
    int64_t index = -1;
    return event->getIntAttribute(MEvent::kIdColorIndex, index) ? index : -1;
}

// A project whose first track has the given colour index (-1 for none); a second track is
// inserted behind it through an insert-track command marked for an automatic colour.
struct ColorBed
{
    enum Start
    {
        kActive,
        kInactive,
    };

    explicit ColorBed(int32_t firstIndex, Start start = kActive)
    {
        // For -1 the attribute is left out altogether; the controller has to meet a track without
        // an index, not one with a stored -1.
        if (firstIndex >= 0)
            project.track->setColorIndex(firstIndex);
        // Stays false when the bed is meant to be inactive, and also when activation fails, so
        // tests that need an active root check it first.
        activated = start == kActive && project.root->activate();
    }

    // The project's list keeps the new track after the macro is gone, so the returned plain
    // pointer is good as long as the bed.
    MTrackEvent* insertTrack()
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* track = new MTrackEvent(node.get(), implementation.get());
        IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
        // Index -1 puts the track at the end, right behind the first one, which is therefore the
        // previous track the colour modes look at.
        macro->addCommand(new MInsertTrackCommand(track, project.root->getListNode(), -1));
        // Marking comes before execution: the function looks through the macro for insert commands
        // and puts the mark on their tracks, depending on the current mode. The colour itself is
        // chosen later.
        MTrackEventColorController::markInsertedTracksForAutoColor(macro.get());
        // A fatal assertion only works in functions that return nothing, so this one reports a
        // failure and goes on.
        EXPECT_TRUE(macro->execute());
        return track;
    }

    test::SmallProject project;
    bool activated = false;
};

TEST(MTrackEventColorController, ANewTrackTakesItsColourFromThePreviousTrackByTheMode)
{
    // The expected values are worked out from the set's real size, so the test holds for a colour
    // set of another length.
    const int32_t count = MTrackEventColorController::getColorSet(nullptr)->count();
    const int32_t last = count - 1;
    // The largest index a file can give (its set had that many colours, or it was damaged)
    // counts on in the set as any index past its end does.
    const int32_t largest = std::numeric_limits<int32_t>::max();
    struct Case
    {
        int32_t mode;
        int32_t previous;
        int32_t expected;
    };
    // One past the last colour wraps to 0. For the largest index the remainder is taken before
    // adding 1, as adding first would overflow: with a set of 10 colours, 2147483647 leaves 7 and
    // gives 8. A previous track without a colour leads to the fallback index. In the last case the
    // 4 set on the previous track does not count as an applied colour, so nothing is chosen.
    const Case cases[] = {
        {MTrackEventColorController::kPreviousTrackColorPlusOne, last, 0},
        {MTrackEventColorController::kPreviousTrackColorPlusOne, 4, 5},
        {MTrackEventColorController::kPreviousTrackColorPlusOne, largest, (largest % count + 1) % count},
        {MTrackEventColorController::kPreviousTrackColorPlusOne, -1, MTrackEventColorController::kFallbackIndex},
        {MTrackEventColorController::kPreviousTrackColor, 4, 4},
        {MTrackEventColorController::kPreviousTrackColor, -1, MTrackEventColorController::kFallbackIndex},
        {MTrackEventColorController::kLastAppliedColor, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " previous " << c.previous);
        // The mode has to be in place before the bed inserts its track, since marking depends on
        // it.
        ModeScope mode(c.mode);
        ColorBed bed(c.previous);
        ASSERT_TRUE(bed.activated);
        MTrackEvent* track = bed.insertTrack();
        // The mark is used when the colour is first asked for, and only once.
        UValue* color = track->getColorController()->getValue("color");
        ASSERT_NE(color, nullptr);
        // Asking for the value took the mark away, so a later request cannot choose a second time
        // and overwrite what the user has picked since.
        EXPECT_FALSE(track->hasAttribute(kIdAutoColor));
        EXPECT_EQ(colorIndexOf(track), c.expected);
        // The value must agree with the model at once, without an idle pass in between.
        EXPECT_EQ(color->getInt(), c.expected);
    }
}

TEST(MTrackEventColorController, AMarkedTrackGetsNoColourWhileItsRootIsBeingActivated)
{
    ModeScope mode(MTrackEventColorController::kPreviousTrackColorPlusOne);
    ColorBed bed(4, ColorBed::kInactive);
    MTrackEvent* track = bed.insertTrack();
    // In an inactive project the mark stays on the track, which sets up the case: it is still
    // there when activation starts.
    ASSERT_TRUE(track->hasAttribute(kIdAutoColor));
    ASSERT_TRUE(bed.project.root->activate());
    UValue* color = track->getColorController()->getValue("color");
    ASSERT_NE(color, nullptr);
    // Had the mark been honoured after activation, the colour would be 5, one more than the
    // previous track's 4. Activation uses it up without choosing, so opening a project does not
    // recolour its tracks.
    EXPECT_EQ(colorIndexOf(track), -1);
    EXPECT_EQ(color->getInt(), -1);
}

TEST(MTrackEventColorController, NoMarkInTheDefaultModeAndNoneForATrackWithAColour)
{
    {
        ModeScope mode(MTrackEventColorController::kDefaultEventColor);
        // The previous track has a colour that could be taken over, so the -1 below is due to the
        // mode alone.
        ColorBed bed(4);
        MTrackEvent* track = bed.insertTrack();
        EXPECT_EQ(colorIndexOf(track), -1);
    }
    ModeScope mode(MTrackEventColorController::kPreviousTrackColorPlusOne);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MTrackEvent> coloured = IPtr<MTrackEvent>::adopt(new MTrackEvent(node.get(), implementation.get()));
    coloured->setColorIndex(2);
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    // The command takes over one reference and the local pointer keeps its own, so the track can
    // still be examined after the macro.
    coloured->addRef();
    // The list may be null because the macro is never run; it is only searched for tracks to mark.
    macro->addCommand(new MInsertTrackCommand(coloured.get(), nullptr, -1));
    MTrackEventColorController::markInsertedTracksForAutoColor(macro.get());
    EXPECT_FALSE(coloured->hasAttribute(kIdAutoColor));
}

TEST(MTrackEventColorController, ARandomColourDiffersFromThePreviousTracks)
{
    ModeScope mode(MTrackEventColorController::kRandomTrackColor);
    // A single draw could miss the forbidden colour by luck, so the choice is repeated, each time
    // with a new bed because a mark works only once.
    for (int32_t round = 0; round < 20; ++round) {
        ColorBed bed(3);
        MTrackEvent* track = bed.insertTrack();
        // The returned value is not needed: asking for it is what makes the controller choose and
        // store the colour.
        track->getColorController()->getValue("color");
        const int64_t index = colorIndexOf(track);
        EXPECT_NE(index, 3);
        // Also rules out -1, which would pass the check above although no colour was chosen.
        EXPECT_GE(index, 0);
        EXPECT_LT(index, MTrackEventColorController::getColorSet(nullptr)->count());
    }
}

TEST(MTrackEventColorController, AnAutomationTrackShowsItsTracksColourAndGetsNoneOfItsOwn)
{
    ModeScope mode(MTrackEventColorController::kPreviousTrackColor);
    test::SmallProject project;
    project.track->setColorIndex(6);
    // One automation node holds the track's automation tracks; the other, below, is the content of
    // the single automation track placed in it.
    IPtr<MAutomationNode> lanes = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    project.track->setAutomationNode(lanes.get());
    IPtr<MAutomationNode> curve = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* automation = new MAutomationTrackEvent(curve.get(), implementation.get());
    // The mark is set by hand to tempt the controller: in this mode a normal track would now copy
    // a colour from the one before it.
    automation->setIntAttribute(kIdAutoColor, 1, 3);
    lanes->addEvent(automation);
    ASSERT_TRUE(project.root->activate());

    MTrackEventColorController* controller = automation->getColorController();
    // The parent link between the controllers is the way the colour travels: the automation track
    // has no index and shows what its track's controller shows.
    EXPECT_EQ(controller->getParent(), project.track->getColorController());
    EXPECT_EQ(controller->computeAutoColor(), -1);
    EXPECT_EQ(colorIndexOf(automation), -1);
    const uint32_t trackColor = MTrackEventColorController::getColorSet(nullptr)->getColor(6);
    EXPECT_EQ(controller->getShownColor().getRGB(), trackColor);
    // The value holds the colour as a signed integer, so it is cast back before it is compared
    // with the unsigned colour of the set.
    EXPECT_EQ(uint32_t(controller->getValue("colorspec")->getInt()), trackColor);

    // A new colour of the track reaches its automation track.
    project.track->getColorController()->getValue("color")->setInt(7);
    // Only the track's value was changed, and the automation track's controller was not told to
    // synchronize, yet it must already show colour 7.
    EXPECT_EQ(controller->getShownColor().getRGB(), MTrackEventColorController::getColorSet(nullptr)->getColor(7));
}

TEST(MTrackEventColorController, LightColoursGetBlackTextAndDarkOnesWhite)
{
    UColorSet* set = MTrackEventColorController::getColorSet(nullptr);
    int32_t light = -1;
    int32_t dark = -1;
    for (int32_t i = 0; i < set->count(); ++i) {
        const bool bright = UColor(set->getColor(i)).isBrighterThan(0.5f);
        (bright ? light : dark) = i;
    }
    // Without a colour of each kind the rest would prove nothing, so the test stops here instead
    // of setting index -1.
    ASSERT_GE(light, 0);
    ASSERT_GE(dark, 0);
    test::SmallProject project;
    MTrackEventColorController* controller = project.track->getColorController();
    UValue* inverse = controller->getValue("invcolor");
    project.track->setColorIndex(light);
    // Setting the index changes only the track; synchronize brings the controller's values, and
    // with them the inversion, up to date.
    controller->synchronize();
    EXPECT_EQ(inverse->getInt(), 1);
    project.track->setColorIndex(dark);
    controller->synchronize();
    EXPECT_EQ(inverse->getInt(), 0);
}

TEST(MTrackEventColorController, APickedColourIsAnUndoableChangeOfTheTrack)
{
    // The controller hears its values only through the change hub, which the program always
    // has; a test run alone has none until something asks for it.
    ASSERT_NE(UpdateHandler::instance(), nullptr);
    test::SmallProject project;
    const std::string before = test::storedProject(project.root.get());
    MTrackEventColorController* controller = project.track->getColorController();
    UValue* color = controller->getValue("color");
    // Reading the value first makes sure it exists and starts without an index, so the 5 below is
    // a real change.
    EXPECT_EQ(color->getInt(), -1);
    color->setInt(5);
    EXPECT_EQ(colorIndexOf(project.track), 5);
    GAction* action = project.root->getActionProcessor()->getUndoAction();
    ASSERT_NE(action, nullptr);
    // The title shows that the step came from the colour pick and not from some other change;
    // compare gives 0 for equal texts.
    EXPECT_EQ(action->getTitle().compare(ConstString("Change Track Color")), 0);
    EXPECT_EQ(uint32_t(controller->getValue("colorspec")->getInt()),
              MTrackEventColorController::getColorSet(nullptr)->getColor(5));
    // Leaves the project with the colour applied again, so the undo below has this step to take
    // back.
    test::expectUndoAndRedo(project.root.get(), before, test::storedProject(project.root.get()));
    // Following the model is no new pick.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    controller->synchronize();
    EXPECT_EQ(color->getInt(), -1);
    // Synchronizing sets the value from 5 back to -1. If the controller took that for a pick, a
    // new step would enter the history and the redo would be lost; finding the same action shows
    // that it did not.
    EXPECT_EQ(project.root->getActionProcessor()->getRedoAction(), action);
}

// A project in the program: the idle pass delivers the root's changes.
class ColorFollowTest : public controllertest::ControllerTest
{
protected:
    // Changes of the root wait until this pass, so a test calls it wherever the running program
    // would come to rest.
    void idle() { controller().idle(false); }

    test::SmallProject project;
};

TEST_F(ColorFollowTest, AnUndoneAndRedoneColourShowsInTheValuesAtIdle)
{
    ASSERT_TRUE(project.root->activate());
    // Delivers what activation left waiting, so that the changes seen later come from the test's
    // own steps.
    idle();
    MTrackEventColorController* controller = project.track->getColorController();
    UValue* color = controller->getValue("color");
    UValue* spec = controller->getValue("colorspec");
    const int32_t plainSpec = spec->getInt();
    color->setInt(5);
    idle();
    const int32_t pickedSpec = spec->getInt();
    // If both colours were the same number, the comparisons after undo and redo would hold without
    // anything having followed.
    ASSERT_NE(pickedSpec, plainSpec);
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    // Undo changes the track, not the controller's values; they catch up when the idle pass
    // delivers the root's change.
    idle();
    EXPECT_EQ(color->getInt(), -1);
    EXPECT_EQ(spec->getInt(), plainSpec);
    // Following the model is no new pick: the step stays to be redone.
    ASSERT_NE(history->getRedoAction(), nullptr);
    ASSERT_TRUE(history->redo());
    idle();
    EXPECT_EQ(color->getInt(), 5);
    EXPECT_EQ(spec->getInt(), pickedSpec);
    EXPECT_EQ(colorIndexOf(project.track), 5);
}

TEST_F(ColorFollowTest, AnInactiveTrackAndADragUnderWayLeaveTheValuesAlone)
{
    ASSERT_TRUE(project.root->activate());
    idle();
    MTrackEventColorController* controller = project.track->getColorController();
    UValue* color = controller->getValue("color");
    project.root->setDragUnderWay(true);
    project.track->setColorIndex(3);
    // The message is sent directly, so the controller hears of it at once and it is the drag alone
    // that makes it hold back.
    project.root->changed(kMsgChanged);
    EXPECT_EQ(color->getInt(), -1);
    project.root->setDragUnderWay(false);
    // The index 3 set during the drag was not lost: the first change after it brings the value up
    // to date.
    project.root->changed(kMsgChanged);
    EXPECT_EQ(color->getInt(), 3);
    // Only the track is deactivated while its root stays active, so the value keeping 3 although
    // the track now has 4 is due to the track's own state.
    project.track->deactivate();
    project.track->setColorIndex(4);
    project.root->changed(kMsgChanged);
    EXPECT_EQ(color->getInt(), 3);
}

class ColorFieldTest : public ColorFollowTest
{
protected:
    // The view the controller builds for a skin control element of that name and style.
    IPtr<UView> build(const char* name, const char* style)
    {
        // The element is read from attributes as a skin would give them, so the test passes
        // through the same name and style handling.
        auto element = controlnodetest::readElement<FControlNode>(
            "control", {{"class", "UColorSetPopup"}, {"name", name}, {"size", "0,0,20,16"}, {"style", style}});
        // The caller owns the new view, and the pointer is simply null when the controller builds
        // none, which tests compare for directly.
        return IPtr<UView>::adopt(project.track->getColorController()->createView(element.get(), nullptr));
    }
    // Sends the message a turned wheel would cause, without any modifier key; the message is local
    // because the view handles it during the call.
    void wheel(UView* view, double distance)
    {
        FMessage message("Wheel");
        message.setFloat("Distance", distance);
        view->notify(&message);
    }
    // The last light and the last dark colour of the track colour set; -1 for none.
    void findLightAndDark(int32_t& light, int32_t& dark)
    {
        // Asks the controller for its set, so the indices found fit the set that the views under
        // test use.
        UColorSet* set = project.track->getColorController()->getTrackColorSet();
        for (int32_t i = 0; i < set->count(); ++i)
            (UColor(set->getColor(i)).isBrighterThan(0.5f) ? light : dark) = i;
    }
};

TEST_F(ColorFieldTest, TheColourFieldPicksUndoablyAndShowsTheTracksColourWithoutAnIndex)
{
    ASSERT_TRUE(project.root->activate());
    idle();
    MTrackEventColorController* controller = project.track->getColorController();
    IPtr<UView> view = build("colorfield", "");
    ASSERT_NE(view, nullptr);
    // The type is checked by name before the cast below, which would itself not notice a view of
    // another class.
    ASSERT_TRUE(view->isTypeOf("PTrackEventColorField", true));
    auto* field = static_cast<PTrackEventColorField*>(view.get());
    // Field and controller share one value object. A pick in the field therefore takes the
    // controller's way into the history, and an undo shows in the field without extra code.
    EXPECT_EQ(field->getValue(), controller->getValue("color"));
    EXPECT_EQ(field->getColorSet(), controller->getTrackColorSet());
    EXPECT_EQ(field->getDisplayColor().getRGB(), controller->getShownColor().getRGB());

    // The track has no index yet, so the value stands at -1; a turn by -1.0 goes one entry
    // forward, to colour 0.
    wheel(field, -1.0);
    EXPECT_EQ(colorIndexOf(project.track), 0);
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_NE(history->getUndoAction(), nullptr);
    EXPECT_EQ(history->getUndoAction()->getTitle().compare(ConstString("Change Track Color")), 0);
    ASSERT_TRUE(history->undo());
    idle();
    // The index is back to none in both places: in the shared value, which followed at idle, and
    // in the track itself.
    EXPECT_EQ(field->getValue()->getInt(), -1);
    EXPECT_EQ(colorIndexOf(project.track), -1);
    // Drawing with no index takes the controller's colour, even after the field showed another.
    field->setColorIndex(2);
    field->drawContent(URect(0, 0, 20, 16));
    // The 2 was set on the field alone and the value still holds -1, so drawing has to drop it and
    // take the controller's colour again.
    EXPECT_EQ(field->getColorIndex(), -1);
    EXPECT_EQ(field->getDisplayColor().getRGB(), controller->getShownColor().getRGB());
}

TEST_F(ColorFieldTest, TheSkinsStyleWordsShapeTheFieldAndOtherNamesBuildNothing)
{
    struct Case
    {
        const char* words;
        uint32_t style;
    };
    // Each row pairs a style text from the skin with the bits it must set. The fifth joins two
    // words, so both bits have to arrive.
    const Case cases[] = {
        {"invisible-default", UOptionMenu::kInvisible},
        {"invisible-inactive", UOptionMenu::kHideFirst},
        {"popup-only", PTrackEventColorField::kPopupOnly},
        {"no-popup", UOptionMenu::kAlwaysNotify},
        {"no-wheel modified-click", UColorSetPopup::kWheelNeedsModifier | UColorSetPopup::kClickNeedsModifier},
        {"gadget", UColorSetPopup::kMarker},
    };
    ASSERT_TRUE(project.root->activate());
    for (const Case& c : cases) {
        IPtr<UView> view = build("colorfield", c.words);
        ASSERT_NE(view, nullptr) << c.words;
        // Masking ignores other bits the field may have, and comparing with the full pattern
        // demands all the expected ones, where a test for non-zero would accept one of two.
        EXPECT_EQ(static_cast<UControl*>(view.get())->getStyle() & c.style, c.style) << c.words;
    }
    // A field that needs a modifier for the wheel ignores a plain turn.
    IPtr<UView> guarded = build("colorfield", "no-wheel");
    wheel(guarded.get(), -1.0);
    // The same turn gave colour 0 on a field without the style word, so the missing index shows
    // that the wheel was ignored.
    EXPECT_EQ(colorIndexOf(project.track), -1);
    // The name has to match as a whole; one letter more builds nothing.
    EXPECT_EQ(build("colorfields", ""), nullptr);
    EXPECT_EQ(project.track->getColorController()->createView(nullptr, nullptr), nullptr);
}

TEST_F(ColorFieldTest, TheInstrumentTitleShowsItsDataAndTurnsBlackOnLightColoursAndWhiteOnDark)
{
    int32_t light = -1;
    int32_t dark = -1;
    findLightAndDark(light, dark);
    ASSERT_GE(light, 0);
    ASSERT_GE(dark, 0);
    // The light colour is in place before the pick, so undoing the pick has a light colour to
    // return to and not an empty index.
    project.track->setColorIndex(light);
    ASSERT_TRUE(project.root->activate());
    idle();
    // A plain view element, not a control: its data attribute carries the text the title shows.
    auto element = controlnodetest::readElement<FViewNode>("view", {{"name", "vstiTitle"}, {"data", "Synth 1"}, {"size", "0,0,80,16"}});
    IPtr<UView> view = IPtr<UView>::adopt(project.track->getColorController()->createView(element.get(), nullptr));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isTypeOf("PTrackEventColorTextDisp", true));
    auto* title = static_cast<PTrackEventColorTextDisp*>(view.get());
    String text;
    title->getText(text);
    EXPECT_EQ(text.compare(ConstString("Synth 1")), 0);

    UValue* color = project.track->getColorController()->getValue("color");
    color->setInt(dark);
    // The pick goes through the value, so the text colour follows at once. The undo further down
    // changes only the track and needs the idle pass.
    EXPECT_EQ(title->getTextFont().color.getRGB(), 0xFFFFFFu);
    // Undoing the pick brings the light colour back, and with it the black text, at idle.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    idle();
    EXPECT_EQ(colorIndexOf(project.track), light);
    EXPECT_EQ(title->getTextFont().color.getRGB(), 0x000000u);

    auto empty = controlnodetest::readElement<FViewNode>("view", {{"name", "vstiTitle"}, {"size", "0,0,80,16"}});
    // Without data there is no text to show, so no view is built.
    EXPECT_EQ(project.track->getColorController()->createView(empty.get(), nullptr), nullptr);
}

// A mixer channel with a name value, as the mixer's channels have.
class NamedChannel : public PMixerChannel
{
public:
    NamedChannel() : PMixerChannel("Channel", "Channel") {}
    UValue* getValueByTag(int32_t tag) const override
    {
        // Only the name's tag is answered here; the other tags go on to the base class, so its own
        // values stay reachable.
        return tag == 1024 ? name_.get() : PMixerChannel::getValueByTag(tag);
    }

private:
    IPtr<UStringValue> name_ = IPtr<UStringValue>::adopt(new UStringValue(u"Bass Out"));
};

TEST_F(ColorFieldTest, TheMixerIndexAndTheNamesOfTrackAndChannelShowOnTheTracksColour)
{
    int32_t light = -1;
    int32_t dark = -1;
    findLightAndDark(light, dark);
    ASSERT_GE(light, 0);
    ASSERT_GE(dark, 0);
    IPtr<NamedChannel> channel = IPtr<NamedChannel>::adopt(new NamedChannel);
    channel->setMixerIndex(3);
    // The channel reaches the controller through the track's output, so it must be set before the
    // index and channel name views are built.
    ASSERT_TRUE(project.track->getTrack()->setOutput(channel.get()));
    // The track's event controller, as the track list gives a track one.
    IPtr<MEventInfoController> events = IPtr<MEventInfoController>::adopt(new MEventInfoController(project.track));
    // The track name view takes its value from the event controller found under this attribute.
    // The attribute adds its own reference beside the local one, and the flags keep the controller
    // out of saved files and copies.
    project.track->setObjectAttribute(MEvent::kIdController, events.get(), FAttributeList::kAddReference,
                                      MEvent::kAttrNotSaved | MEvent::kAttrNotCopied);
    project.track->setColorIndex(dark);
    ASSERT_TRUE(project.root->activate());
    idle();
    MTrackEventColorController* controller = project.track->getColorController();
    // Hides the fixture's function of the same name, which fixes the class, size and attributes;
    // these views need their own.
    auto build = [&](controlnodetest::Attributes attributes) {
        auto element = controlnodetest::readElement<FControlNode>("control", attributes);
        return IPtr<UView>::adopt(controller->createView(element.get(), nullptr));
    };

    IPtr<UView> index = build({{"class", "UTextDisplay"}, {"name", "mixerIndex"}, {"size", "0,0,30,16"}});
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->isTypeOf("PTrackEventColorTextDisp", true));
    auto* indexText = static_cast<PTrackEventColorTextDisp*>(index.get());
    // The view shares the channel's own index value, so a new mixer index would show without being
    // copied.
    EXPECT_EQ(indexText->getValue(), channel->getMixerIndexValue());
    // Black although the track's colour is dark: the index keeps this text colour here, and the
    // change between black and white is checked on the two names below.
    EXPECT_EQ(indexText->getTextFont().color.getRGB(), 0x000000u);

    IPtr<UView> trackName = build({{"class", "UTextEdit"}, {"name", "colortrackname"}, {"size", "0,0,80,16"},
                                   {"autotooltip", "true"}, {"defaultcolor", "#102030"}});
    ASSERT_NE(trackName, nullptr);
    ASSERT_TRUE(trackName->isTypeOf("PTrackEventColorTextEdit", true));
    auto* trackText = static_cast<PTrackEventColorTextEdit*>(trackName.get());
    // The same value object as the event controller's, so the edit field and the track list work
    // on one name.
    EXPECT_EQ(trackText->getValue(), events->getValue("name"));
    EXPECT_NE(trackText->getStyle() & UTextDisplay::kAutoTooltip, 0u);
    // The colour given in the skin holds until the track's colour changes for the first time.
    EXPECT_EQ(trackText->getTextFont().color.getRGB(), 0x102030u);

    IPtr<UView> mixerName = build({{"class", "UTextEdit"}, {"name", "colormixername"}, {"size", "0,0,80,16"}});
    ASSERT_NE(mixerName, nullptr);
    ASSERT_TRUE(mixerName->isTypeOf("PTrackEventColorTextEdit", true));
    auto* mixerText = static_cast<PTrackEventColorTextEdit*>(mixerName.get());
    EXPECT_EQ(mixerText->getValue(), channel->getValueByTag(1024));
    // This element has no tooltip attribute, so the style bit checked above must be missing here;
    // it is not a fixed part of the class.
    EXPECT_EQ(mixerText->getStyle() & UTextDisplay::kAutoTooltip, 0u);
    String text;
    mixerText->getText(text);
    EXPECT_EQ(text.compare(ConstString("Bass Out")), 0);

    // The names follow the track's colour: black on a light one, white on a dark one.
    UValue* color = controller->getValue("color");
    color->setInt(light);
    EXPECT_EQ(trackText->getTextFont().color.getRGB(), 0x000000u);
    EXPECT_EQ(mixerText->getTextFont().color.getRGB(), 0x000000u);
    color->setInt(dark);
    // White and not the skin's 0x102030 again: once the track's colour has changed, its brightness
    // alone decides.
    EXPECT_EQ(trackText->getTextFont().color.getRGB(), 0xFFFFFFu);
    EXPECT_EQ(mixerText->getTextFont().color.getRGB(), 0xFFFFFFu);

    // Without a mixer channel there is neither index nor channel name to show.
    ASSERT_TRUE(project.track->getTrack()->setOutput(nullptr));
    EXPECT_EQ(build({{"class", "UTextDisplay"}, {"name", "mixerIndex"}, {"size", "0,0,30,16"}}), nullptr);
    EXPECT_EQ(build({{"class", "UTextEdit"}, {"name", "colormixername"}, {"size", "0,0,80,16"}}), nullptr);
    // The track's name does not depend on a channel, so its view is still built when the other two
    // are refused.
    EXPECT_NE(build({{"class", "UTextEdit"}, {"name", "colortrackname"}, {"size", "0,0,80,16"}}), nullptr);
}

TEST(MTrackEventColorController, ThePreferenceShowsAndSetsTheAutomaticColourMode)
{
    // The last step of the test changes the mode, so the scope is needed for putting it back as
    // well as for a known start.
    ModeScope mode(MTrackEventColorController::kPreviousTrackColor);
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(MTrackEventColorController::addAutoColorPreference(*manager));
    const char16_t* path[] = {u"Editing", u"Project & Mixer", u"Auto Track Color Mode", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    UValue* value = preference->getValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getMax(), 4);
    EXPECT_EQ(value->getInt(), MTrackEventColorController::kPreviousTrackColor);
    // The option menu's command step applies the next entry.
    EXPECT_EQ(preference->stepForCommand(), MTrackEventColorController::kPreviousTrackColorPlusOne);
    // The step returned the new entry, and the controller's mode is now the same, so the
    // preference writes through and does not only change its own value.
    EXPECT_EQ(MTrackEventColorController::getAutoColorMode(), MTrackEventColorController::kPreviousTrackColorPlusOne);
}

} // namespace
} // namespace vorn
