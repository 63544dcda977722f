// Tests of a device's automation playing into a mixer channel: a channel's device track with
// volume and mute automation tracks, run by the transport; the channel graph follows the curves,
// an undone point edit changes what plays, the channel's read and write switches switch the
// automation (a strip switch clicked as a user does), and the playback list of the automation.
#include "automation/mautomationtrack.h"

#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "automation/pautomationcurve.h"
#include "automation/pautomationcurvelist.h"
#include "devices/pdevicenode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/minsertcommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "engine/mtrackconnection.h"
#include "engine/tests/testroots.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uswitch.h"
#include "graphed/gactionprocessor.h"
#include "collect/fattributes.h"
#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/tests/transportfixture.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelcontrols.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vorn {
namespace {

// Parameter tags: a lane is created under one, its curve reports it, and the channel uses the
// volume tag to choose the scale in toNormalized.
constexpr int32_t kVolume = 1025;
constexpr int32_t kMute = 1027;

// A project whose only track is the device track of a group channel, with a volume automation
// track ramping from 0.2 at 1 s to 0.8 at 2 s, made before the track was bound to its channel;
// over a plain test or one with a headless display.
template <class Base>
struct ChannelAutomationOn : testing::TransportFixtureOn<Base>
{
    // The order matters: the track gets its output and its lane first, then activate binds the
    // automation to the channel, and only then is the automation fetched. The base comes first
    // because it provides the transport.
    void SetUp() override
    {
        testing::TransportFixtureOn<Base>::SetUp();
        track = new MDeviceTrackEvent(root.get(), MTrackConnection(), MDeviceTrackEvent::kGroup);
        track->getTrack()->setOutput(channel.get());
        // The list takes over the reference from new, so the track pointer stays valid as long as
        // the root keeps the event.
        root->getListNode()->addEvent(track);
        volume = track->getAutomationNode()->createTrackEvent(kVolume);
        volume->getListNode()->addEvent(new MParamEvent(1.0, 0.2f, false));
        volume->getListNode()->addEvent(new MParamEvent(2.0, 0.8f, false));
        ASSERT_TRUE(track->activate());
        automation = track->getAutomationNode()->getDeviceAutomation();
        ASSERT_NE(automation, nullptr);
    }
    void TearDown() override
    {
        // The automation is unbound while the transport and the channel still exist; root and
        // channel are released later, with the fixture object.
        track->deactivate();
        testing::TransportFixtureOn<Base>::TearDown();
    }
    // The normalized fader position the channel graph's gain stands at.
    float playedVolume() const
    {
        // The splitter holds a gain, while the points hold fader positions, so the gain is
        // converted back before the two are compared.
        return channel->toNormalized(kVolume, channel->getProcessUnit()->getPreSplitter()->targetVolume);
    }
    bool playedMute() const { return channel->getProcessUnit()->getPreSplitter()->muteRamp; }
    // Runs the transport (started at clock 1 s from 0) until the position.
    void playTo(double position) { this->tickAt(1.0 + position); }
    MParamEvent* point(MAutomationTrackEvent* lane, int32_t index) const
    {
        // The cast is unchecked, so the lane must hold parameter points only and the index must be
        // within its list.
        return static_cast<MParamEvent*>(lane->getListNode()->eventAt(index));
    }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<VSTGroupChannel> channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    // These three are borrowed: the root's list holds the track, and the track's automation node
    // leads to the lane and the automation. None of them is released by the fixture.
    MDeviceTrackEvent* track = nullptr;
    MAutomationTrackEvent* volume = nullptr;
    MAutomationTrack* automation = nullptr;
};

// Read switched on from code.
struct ChannelAutomationPlayback : ChannelAutomationOn<::testing::Test>
{
    void SetUp() override
    {
        ChannelAutomationOn::SetUp();
        // The automation pointer is set by the base SetUp, so read can be switched on only after
        // it.
        automation->setReadEnabled(true);
    }
    // Activates another track of the project on a group channel of its own and hands both to
    // check, then takes the track out of the project again.
    template <typename Check>
    void activateOnAChannelOfItsOwn(const IPtr<MTrackEvent>& other, Check check)
    {
        IPtr<VSTGroupChannel> channelOfItsOwn =
            IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 2", nullptr, nullptr));
        // The output has to be set before activate, which binds the track's automation to the
        // channel it finds there.
        other->getTrack()->setOutput(channelOfItsOwn.get());
        // The project's list holds a reference of its own.
        other->addRef();
        root->getListNode()->addEvent(other.get());
        ASSERT_TRUE(other->activate());
        // The check runs between activate and deactivate, the only span in which the automation is
        // bound to this channel. Checks on the channel's switches would find them off afterwards.
        check(other->getAutomationNode()->getDeviceAutomation(), channelOfItsOwn.get());
        other->deactivate();
        // removeEvent does not drop the list's reference, so the release that follows pairs with
        // the addRef above and leaves the caller's own reference in place.
        root->getListNode()->removeEvent(other.get());
        other->release();
    }
};

// Read on with the transport standing, and the GUI system whose idle passes reach the
// automation.
struct ChannelAutomationStopped : ChannelAutomationPlayback
{
    // Located while stopped, then one idle pass.
    void locateAndIdle(double position)
    {
        // The locate is only a request here: the tick after it brings the transport into the
        // located phase, which is checked before the idle pass that sends the values.
        transport->locate(seconds(position));
        clock += 0.1;
        tickAt(clock);
        ASSERT_EQ(transport->getPhase(), TGTransport::kLocated);
        controller.idle(false);
    }
    // The plain gain, not converted, so that it can be compared exactly with what setVolume was
    // given.
    float targetVolume() const { return channel->getProcessUnit()->getPreSplitter()->targetVolume; }

    // Idle passes are made by hand, so a test decides when the stopped automation gets its chance
    // to send.
    UController controller;
    // Clock time in seconds, moved on 0.1 by each locate; a run started later must begin after it,
    // since the clock goes only forwards.
    double clock = 1.0;
};

// Read and write off, with the channel strip's switches on a headless display.
struct ChannelAutomationSwitches : ChannelAutomationOn<controltest::ControlTest>
{
    void SetUp() override
    {
        // The display is set up before the channel and, in TearDown, taken down after it, so the
        // switches' surroundings outlast the channel fixture.
        controltest::ControlTest::SetUp();
        ChannelAutomationOn::SetUp();
    }
    void TearDown() override
    {
        ChannelAutomationOn::TearDown();
        controltest::ControlTest::TearDown();
    }
    // Shows a 20 by 20 switch on the given value; left lets a test choose where it stands.
    USwitch* showSwitch(UValue* value, int32_t left)
    {
        // The strip holds two pictures of the switch's size, one above the other: rows 0 to 19
        // dark, rows 20 to 39 light.
        auto strip =
            controltest::makeBitmap(20, 40, [](int32_t, int32_t y) { return y < 20 ? 0x202020u : 0xE0E0E0u; });
        auto* control = new USwitch(URect(left, 10, left + 20, 30), value, strip, kChannelSwitchStyle);
        show(control);
        return control;
    }
};

TEST_F(ChannelAutomationPlayback, TheChannelGraphsFaderFollowsTheVolumeCurveWhileTheTransportRuns)
{
    // The lane was created before the track was activated, so this shows that binding picks up
    // lanes that are already there.
    EXPECT_EQ(volume->getTrack(), automation);
    EXPECT_TRUE(automation->isPlaying());
    runFrom(0.0, 1.0);
    // The line rises by 0.6 in one second, so 1.25 s gives 0.2 + 0.25 * 0.6 = 0.35. Before the
    // first point its 0.2 holds, after the last one its 0.8.
    const struct
    {
        double position;
        float value;
    } cases[] = {{0.5, 0.2f}, {1.25, 0.35f}, {1.5, 0.5f}, {1.75, 0.65f}, {2.5, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        playTo(c.position);
        EXPECT_NEAR(playedVolume(), c.value, 0.01f);
    }
    // Playback leaves the channel's own value alone.
    EXPECT_NEAR(channel->getVolumeValue()->getGain(), 1.0f, 1e-5f);
}

TEST_F(ChannelAutomationPlayback, MuteAutomationMutesTheChannelGraphFromItsPointOn)
{
    MAutomationTrackEvent* mute = track->getAutomationNode()->createTrackEvent(kMute);
    // With steps a point's value holds until the next point: 1.5 s gives the full 1.0 of the point
    // at 1 s. A line would give 0.5 at both 0.5 s and 1.5 s, which could not tell muted from
    // unmuted.
    mute->setCurveMode(MAutomationTrackEvent::kCurveStep);
    mute->getListNode()->addEvent(new MParamEvent(0.0, 0.0f, false));
    mute->getListNode()->addEvent(new MParamEvent(1.0, 1.0f, false));
    mute->getListNode()->addEvent(new MParamEvent(2.0, 0.0f, false));
    // This lane was created while the automation was already bound, and it joins without another
    // activate.
    EXPECT_EQ(automation->countLanes(), 2);
    runFrom(0.0, 1.0);
    const struct
    {
        double position;
        bool muted;
    } cases[] = {{0.5, false}, {1.5, true}, {2.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        playTo(c.position);
        EXPECT_EQ(playedMute(), c.muted);
    }
    // As with volume, only the graph is muted; the channel's own mute value stays off.
    EXPECT_EQ(channel->getMuteValue()->getInt(), 0);
}

TEST_F(ChannelAutomationPlayback, AnEditedPointPlaysItsNewValueAndUndoingItTheOldOne)
{
    root->setUpdater(true);
    runFrom(0.0, 1.0);
    // Position 2.5 lies past the last point, where that point alone gives the value, so an edit of
    // it shows in full.
    playTo(2.5);
    ASSERT_NEAR(playedVolume(), 0.8f, 0.01f);
    auto* edit = new MParamValueCommand(point(volume, 1), volume->getListNode(), 0.4f);
    ASSERT_TRUE(edit->executeAsAction(u"Set Automation Value", root.get()));
    // The action processor must hold the command itself by now, since the undo further down still
    // needs it.
    edit->release();
    // The change is delivered before the transport goes on, so that the next step plays from the
    // edited curve. The undo needs the same.
    root->deliverChanges();
    playTo(2.6);
    EXPECT_NEAR(playedVolume(), 0.4f, 0.01f);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    root->deliverChanges();
    playTo(2.7);
    EXPECT_NEAR(playedVolume(), 0.8f, 0.01f);
}

TEST_F(ChannelAutomationPlayback, EveryStartPlaysTheCurvesValueOverAFaderMovedWhileStopped)
{
    // The curve holds 0.8 from 2 s on; each run stops there, the user moves the fader, and the
    // next run starts where the curve gives the value it played last.
    const struct
    {
        const char* name;
        double from;
    } cases[] = {{"started where it stopped", 2.5}, {"located further on", 3.0}};
    // Each round uses its own stretch of clock: the first starts at 1.0, plays until 3.5, stops at
    // 3.6, starts again at 5.0 and is stopped at 5.6. The next round begins at 11.0, so the clock
    // never goes back.
    double clock = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runFrom(0.0, clock);
        tickAt(clock + 2.5);
        ASSERT_NEAR(playedVolume(), 0.8f, 0.01f);
        transport->stop();
        tickAt(clock + 2.6);
        ASSERT_EQ(transport->getPhase(), TGTransport::kStopped);
        channel->setVolume(0.5f);
        // The moved fader reaches the graph at once, so the 0.8 seen later must have been sent by
        // the new start.
        ASSERT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.5f);
        // The curve gives the same 0.8 it sent last. If only changes were sent, the start would
        // leave the graph at the user's 0.5.
        runFrom(c.from, clock + 4.0);
        tickAt(clock + 4.5);
        EXPECT_NEAR(playedVolume(), 0.8f, 0.01f);
        transport->stop();
        tickAt(clock + 4.6);
        clock += 10.0;
    }
}

TEST_F(ChannelAutomationStopped, EachLocateWhileStoppedMovesTheFaderToTheCurveOnceAndLeavesItThere)
{
    // The positions go forwards and back, among them one before the first point, so a value must
    // come from the position and not from what was played before.
    const struct
    {
        double position;
        float value;
    } cases[] = {{1.25, 0.35f}, {1.75, 0.65f}, {0.5, 0.2f}, {1.5, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        locateAndIdle(c.position);
        EXPECT_NEAR(playedVolume(), c.value, 0.01f);
        // Sent once: a fader the user moves afterwards stays until the next locate.
        channel->setVolume(0.9f);
        controller.idle(false);
        EXPECT_EQ(targetVolume(), 0.9f);
    }
    // A start from there plays on as before.
    runFrom(1.5, clock + 1.0);
    tickAt(clock + 1.25);
    EXPECT_NEAR(playedVolume(), 0.65f, 0.01f);
    // Idle passes while the transport runs send nothing of their own.
    channel->setVolume(0.9f);
    // There is no tick between moving the fader and this pass, so the transport sends nothing
    // either and any change would come from the idle pass.
    controller.idle(false);
    EXPECT_EQ(targetVolume(), 0.9f);
}

TEST_F(ChannelAutomationStopped, ALocateSendsNothingWhileReadIsOffOrForAFaderTheUserHolds)
{
    automation->setReadEnabled(false);
    channel->setVolume(0.9f);
    // With read off the locate still happens, but the 0.35 the curve has at 1.25 s is not sent.
    locateAndIdle(1.25);
    EXPECT_EQ(targetVolume(), 0.9f);
    automation->setReadEnabled(true);
    UValue* fader = channel->getVolumeValue();
    // Taking hold of the fader applies its own value again.
    fader->beginEdit();
    locateAndIdle(1.75);
    // The curve gives 0.65 here, but the held fader wins. The gain has passed through the fader's
    // own value on taking hold, so it is compared with a tolerance and not exactly as above.
    EXPECT_NEAR(targetVolume(), 0.9f, 1e-5f);
    // Let go, the fader keeps its place until the next locate.
    fader->endEdit(true);
    // The value held back during the locate must not be sent late, once the fader is free.
    controller.idle(false);
    EXPECT_NEAR(targetVolume(), 0.9f, 1e-5f);
    locateAndIdle(1.25);
    EXPECT_NEAR(playedVolume(), 0.35f, 0.01f);
}

TEST_F(ChannelAutomationStopped, AnEditWhileStoppedSendsOnceTheValuesItChangedAtThePosition)
{
    root->setUpdater(true);
    MAutomationTrackEvent* mute = track->getAutomationNode()->createTrackEvent(kMute);
    mute->setCurveMode(MAutomationTrackEvent::kCurveStep);
    mute->getListNode()->addEvent(new MParamEvent(0.0, 0.0f, false));
    // At 2.5 s the volume curve gives 0.8 and the mute lane 0. This first pass sends both, so that
    // later passes have something to compare with.
    locateAndIdle(2.5);
    ASSERT_NEAR(playedVolume(), 0.8f, 0.01f);
    ASSERT_FALSE(playedMute());
    // Edits a point through an undoable command and delivers the change, so that the next idle
    // pass finds the new curve.
    const auto edit = [this](MAutomationTrackEvent* lane, int32_t index, float value) {
        auto* command = new MParamValueCommand(point(lane, index), lane->getListNode(), value);
        ASSERT_TRUE(command->executeAsAction(u"Set Automation Value", root.get()));
        command->release();
        root->deliverChanges();
    };
    // The user's fader stays where the curve that was not edited gives no new value.
    channel->setVolume(0.9f);
    edit(mute, 0, 1.0f);
    // Both lanes belong to the same automation, but only the mute value at the position has
    // changed. Sending every lane after an edit would pull the fader from 0.9 back to 0.8.
    controller.idle(false);
    EXPECT_TRUE(playedMute());
    EXPECT_EQ(targetVolume(), 0.9f);
    // The point that governs the position, edited and undone: each value is sent once.
    edit(volume, 1, 0.4f);
    // At 2.5 s the last volume point, at 2 s, alone gives the value, so the pass sends 0.4.
    controller.idle(false);
    EXPECT_NEAR(playedVolume(), 0.4f, 0.01f);
    channel->setVolume(0.9f);
    // Nothing was edited since the last pass, so 0.4 is not sent a second time over the moved
    // fader.
    controller.idle(false);
    EXPECT_EQ(targetVolume(), 0.9f);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    root->deliverChanges();
    // The undo changes the value at the position just as an edit does, from 0.4 back to 0.8, and
    // is sent in the same way.
    controller.idle(false);
    EXPECT_NEAR(playedVolume(), 0.8f, 0.01f);
}

TEST_F(ChannelAutomationStopped, AFaderHeldAtALocateKeepsItsPlaceWhenAnotherLaneIsEditedLater)
{
    root->setUpdater(true);
    MAutomationTrackEvent* mute = track->getAutomationNode()->createTrackEvent(kMute);
    mute->setCurveMode(MAutomationTrackEvent::kCurveStep);
    mute->getListNode()->addEvent(new MParamEvent(0.0, 0.0f, false));
    locateAndIdle(2.5);
    UValue* fader = channel->getVolumeValue();
    channel->setVolume(0.9f);
    fader->beginEdit();
    // The locate falls while the fader is held, so the curve's 0.65 at 1.75 s is withheld and the
    // fader keeps its 0.9.
    locateAndIdle(1.75);
    fader->endEdit(true);
    controller.idle(false);
    ASSERT_NEAR(targetVolume(), 0.9f, 1e-5f);
    auto* command = new MParamValueCommand(point(mute, 0), mute->getListNode(), 1.0f);
    ASSERT_TRUE(command->executeAsAction(u"Set Automation Value", root.get()));
    command->release();
    root->deliverChanges();
    // The mute edit makes this pass send something. The withheld 0.65 must not travel with it,
    // though it differs from the last volume sent, which was the 0.8 of 2.5 s.
    controller.idle(false);
    EXPECT_TRUE(playedMute());
    EXPECT_NEAR(targetVolume(), 0.9f, 1e-5f) << "the volume curve did not change";
    // The next locate sends it again.
    locateAndIdle(1.25);
    EXPECT_NEAR(playedVolume(), 0.35f, 0.01f);
}

TEST_F(ChannelAutomationPlayback, AReopenedTrackKeepsItsAutomationsSwitchesAndPlaysIntoItsChannel)
{
    // Through the binary form, and through the attribute form with its objects stored.
    const auto binary = [](MTrackEvent* saved) { return readBack<MTrackEvent>(archived(saved), "MTrackEvent"); };
    const auto attributes = [](MTrackEvent* saved) {
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_TRUE(saved->store(*stored));
        EXPECT_TRUE(stored->detachObjects());
        // The track is restored into a fresh device track, so whatever it has in common with the
        // saved one must have come through the attributes.
        IPtr<MTrackEvent> read = IPtr<MTrackEvent>::adopt(new MDeviceTrackEvent);
        EXPECT_TRUE(read->restore(*stored));
        return read;
    };
    // The binary form goes through all four combinations of the switches, the attribute form
    // through all but the one with both on.
    const struct
    {
        bool read;
        bool write;
        bool viaAttributes;
    } cases[] = {{true, false, false}, {true, true, false}, {false, true, false}, {false, false, false},
                 {true, false, true},  {false, true, true},  {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "read " << c.read << ", write " << c.write << ", attributes "
                                          << c.viaAttributes);
        automation->setReadEnabled(c.read);
        automation->setWriteEnabled(c.write);
        IPtr<MTrackEvent> reopened = c.viaAttributes ? attributes(track) : binary(track);
        // The binary form is read back as an MTrackEvent, so the type is checked to see that the
        // derived device track was made again.
        ASSERT_TRUE(reopened && reopened->isA("MDeviceTrackEvent"));
        activateOnAChannelOfItsOwn(reopened, [&](MAutomationTrack* reopenedAutomation, VSTGroupChannel* other) {
            ASSERT_NE(reopenedAutomation, nullptr);
            EXPECT_EQ(reopenedAutomation->isReadEnabled(), c.read);
            EXPECT_EQ(reopenedAutomation->isWriteEnabled(), c.write);
            // Binding carries the switches from the reopened automation to its new channel, so
            // both sides must show the saved state.
            EXPECT_EQ(other->getValueByName("readEnable")->getInt(), c.read ? 1 : 0);
            EXPECT_EQ(other->getValueByName("writeEnable")->getInt(), c.write ? 1 : 0);
        });
    }
}

TEST_F(ChannelAutomationPlayback, AWholeCopyOfTheTrackKeepsItsAutomationsSwitchesForAChannelOfItsOwn)
{
    const struct
    {
        bool read;
        bool write;
    } cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "read " << c.read << ", write " << c.write);
        automation->setReadEnabled(c.read);
        automation->setWriteEnabled(c.write);
        // copy returns a new reference, which adopt takes over without counting it again.
        IPtr<MTrackEvent> copy = IPtr<MTrackEvent>::adopt(static_cast<MTrackEvent*>(track->copy(MEvent::kCopyDeep)));
        ASSERT_TRUE(copy && copy->isA("MDeviceTrackEvent"));
        activateOnAChannelOfItsOwn(copy, [&](MAutomationTrack* copied, VSTGroupChannel* other) {
            ASSERT_NE(copied, nullptr);
            // The copy must have an automation of its own; a shared one would be bound to two
            // channels and switch both.
            EXPECT_NE(copied, automation);
            EXPECT_EQ(copied->isReadEnabled(), c.read);
            EXPECT_EQ(copied->isWriteEnabled(), c.write);
            EXPECT_EQ(copied->countLanes(), 1);
            EXPECT_EQ(other->getValueByName("readEnable")->getInt(), c.read ? 1 : 0);
            EXPECT_EQ(other->getValueByName("writeEnable")->getInt(), c.write ? 1 : 0);
            // Binding and switching the copy must leave the original as it was: its switches, its
            // single lane and what its own channel shows.
            EXPECT_EQ(automation->isReadEnabled(), c.read);
            EXPECT_EQ(automation->isWriteEnabled(), c.write);
            EXPECT_EQ(automation->countLanes(), 1);
            EXPECT_EQ(channel->getValueByName("readEnable")->getInt(), c.read ? 1 : 0);
        });
    }
}

TEST_F(ChannelAutomationPlayback, NothingPlaysWhileReadIsOffTheTrackIsUnboundOrTheLaneHasLeft)
{
    automation->setReadEnabled(false);
    EXPECT_FALSE(automation->isPlaying());
    // The gain is set straight in the graph as a marker: if the automation sent anything,
    // targetVolume would no longer be exactly 0.25. The same marker is set again for each of the
    // later states.
    channel->getProcessUnit()->setVolume(0.25f);
    runFrom(0.0, 1.0);
    playTo(2.5);
    EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.25f);
    automation->setReadEnabled(true);
    EXPECT_TRUE(automation->isPlaying());
    // Read comes on in the middle of the run, and the very next step plays the curve's 0.8 without
    // a new start.
    playTo(2.6);
    EXPECT_NEAR(playedVolume(), 0.8f, 0.01f);
    // Deactivating the device track unbinds its automation from the channel.
    ASSERT_TRUE(track->deactivate());
    EXPECT_FALSE(automation->hasDevice());
    EXPECT_FALSE(automation->isPlaying());
    channel->getProcessUnit()->setVolume(0.25f);
    playTo(2.7);
    // The channel is also asked directly to play a step, so that it is not only the transport's
    // path that must stay silent once unbound.
    channel->processAutomation(2.6, 2.7);
    EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.25f);
    ASSERT_TRUE(track->activate());
    EXPECT_TRUE(automation->isPlaying());
    // A lane that leaves no longer plays.
    ASSERT_TRUE(volume->deactivate());
    EXPECT_EQ(automation->countLanes(), 0);
    // Losing the last lane publishes an empty list and not a null one, since the automation itself
    // is still bound and reading.
    ASSERT_NE(automation->getPlaybackCurves(), nullptr);
    EXPECT_EQ(automation->getPlaybackCurves()->countCurves(), 0);
    channel->getProcessUnit()->setVolume(0.25f);
    playTo(2.8);
    EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.25f);
    ASSERT_TRUE(volume->activate());
    // The lane that comes back is the same object, found again by its parameter tag, and the next
    // step plays it.
    EXPECT_EQ(automation->findTrackEvent(kVolume), volume);
    playTo(2.9);
    EXPECT_NEAR(playedVolume(), 0.8f, 0.01f);
}

TEST_F(ChannelAutomationSwitches, TheReadSwitchTurnsPlaybackOnAndOffWhileTheTransportRuns)
{
    UValue* read = channel->getValueByName("readEnable");
    // The value found by name and the one from the getter are the same object, so the switch shown
    // below works on the value the channel itself uses.
    ASSERT_EQ(read, channel->getReadEnableValue());
    EXPECT_EQ(read->getTag(), VSTChannel::kReadEnableTag);
    EXPECT_TRUE(read->hasFlag(UValue::kFlagType2));
    EXPECT_EQ(read->getInt(), 0);
    // This fixture leaves read off, so the bound automation must not play before the click.
    EXPECT_FALSE(automation->isPlaying());
    USwitch* control = showSwitch(read, 10);
    channel->getProcessUnit()->setVolume(0.25f);
    runFrom(0.0, 1.0);
    playTo(0.5);
    EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.25f);
    // The point is relative to the switch, which itself begins at 10, 10. The click must go from
    // the switch through the channel's value to the automation.
    press(control, UPoint(5, 5));
    ASSERT_EQ(read->getInt(), 1);
    EXPECT_TRUE(automation->isReadEnabled());
    EXPECT_TRUE(automation->isPlaying());
    const struct
    {
        double position;
        float value;
    } cases[] = {{1.25, 0.35f}, {1.5, 0.5f}, {1.75, 0.65f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        playTo(c.position);
        EXPECT_NEAR(playedVolume(), c.value, 0.01f);
    }
    // A second click on the same switch takes read off again while the transport is still running.
    press(control, UPoint(5, 5));
    ASSERT_EQ(read->getInt(), 0);
    EXPECT_FALSE(automation->isReadEnabled());
    EXPECT_FALSE(automation->isPlaying());
    channel->getProcessUnit()->setVolume(0.25f);
    playTo(2.5);
    EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, 0.25f);
}

TEST_F(ChannelAutomationSwitches, TheChannelsSwitchesFollowTheAutomationAndItsBinding)
{
    UValue* read = channel->getReadEnableValue();
    UValue* write = channel->getWriteEnableValue();
    ASSERT_EQ(write, channel->getValueByName("writeEnable"));
    EXPECT_EQ(write->getTag(), VSTChannel::kWriteEnableTag);
    // Only the write switch is clicked, so read must stay off on the automation.
    press(showSwitch(write, 40), UPoint(5, 5));
    ASSERT_EQ(write->getInt(), 1);
    EXPECT_TRUE(automation->isWriteEnabled());
    EXPECT_FALSE(automation->isReadEnabled());
    // Now the other direction: a change made on the automation shows in the channel's value.
    automation->setReadEnabled(true);
    EXPECT_EQ(read->getInt(), 1);
    // Unbound, the channel's switches are off; bound again, they take the automation's.
    ASSERT_TRUE(track->deactivate());
    EXPECT_EQ(read->getInt(), 0);
    EXPECT_EQ(write->getInt(), 0);
    // Unbinding resets the channel's two values, but that reset must not flow back into the
    // automation. If it did, the states could not return when the track is activated again.
    EXPECT_TRUE(automation->isReadEnabled());
    EXPECT_TRUE(automation->isWriteEnabled());
    ASSERT_TRUE(track->activate());
    EXPECT_EQ(read->getInt(), 1);
    EXPECT_EQ(write->getInt(), 1);
    EXPECT_TRUE(automation->isPlaying());
    automation->setWriteEnabled(false);
    EXPECT_EQ(write->getInt(), 0);
    // A switch edited while no automation is bound stays as the user set it and switches nothing.
    ASSERT_TRUE(track->deactivate());
    // editInt stands for the user's edit. With nothing bound the value keeps its 1, while the
    // automation keeps the write off it was given before it was unbound.
    write->editInt(1);
    EXPECT_EQ(write->getInt(), 1);
    EXPECT_FALSE(automation->isWriteEnabled());
}

// A device whose player publishes a new playback list from inside a step, as the GUI thread may
// while the transport's clock thread plays, and then reads the parameters of the step.
class RepublishingDevice : public PDeviceNode, public IAutomationProcessor
{
public:
    VORN_DECLARE_TYPE(RepublishingDevice, PDeviceNode)

    RepublishingDevice() : PDeviceNode("RepublishingDevice") {}
    void setAutomation(IDeviceNodeAutomation* automation) override { automation_ = automation; }
    IAutomationProcessor* getAutomationProcessor() override { return this; }
    void processAutomation(double from, double to) override
    {
        // Steps do nothing until the automation has handed itself over and the test has set the
        // track; the test clears the track again to end the device's part.
        if (!track || !automation_)
            return;
        // The replacement comes before the collecting on purpose: the parameters read below must
        // stay valid although the list was exchanged within the same step.
        track->invalidateCurves();
        IAutomationParameter* parameters[4] = {};
        // The count is limited to the size of the array, so the loop stays within the entries that
        // were filled.
        const int32_t count = automation_->collectParameters(from, to, parameters, 4);
        for (int32_t i = 0; i < count; ++i)
            tags.push_back(parameters[i]->getTag());
    }

    MAutomationTrack* track = nullptr;
    std::vector<int32_t> tags;

protected:
    // Protected because the device lives by its references and is not to be deleted directly or
    // put on the stack.
    ~RepublishingDevice() override = default;

private:
    // Borrowed from the automation through setAutomation and not released here.
    IDeviceNodeAutomation* automation_ = nullptr;
};

TEST_F(ChannelAutomationPlayback, AListReplacedDuringAStepStaysReadableUntilTheStepEnds)
{
    IPtr<RepublishingDevice> device = IPtr<RepublishingDevice>::adopt(new RepublishingDevice);
    // The track is set before the device is bound, so the first step already replaces the list.
    device->track = automation;
    ASSERT_TRUE(automation->setDevice(device.get()));
    EXPECT_NE(channel->getAutomationProcessor(), nullptr);
    runFrom(0.0, 1.0);
    playTo(0.05);
    ASSERT_FALSE(device->tags.empty());
    // The volume lane is the only one, so any other tag would mean that the step had read
    // something that is no longer a valid parameter.
    for (int32_t tag : device->tags)
        EXPECT_EQ(tag, kVolume);
    automation->setReadEnabled(false);
    EXPECT_FALSE(automation->isPlaying());
    // From here on a step returns at its first check and no longer touches the automation.
    device->track = nullptr;
}

TEST(PAutomationCurveList, ItListsUpToItsCapacityAndPlaysOnlyCurvesWithPoints)
{
    IPtr<PAutomationCurve> empty = IPtr<PAutomationCurve>::adopt(new PAutomationCurve(kMute, {}));
    AutomationPoint point;
    point.time = 1.0;
    point.value = 0.5;
    point.type = AutomationPoint::kStep;
    IPtr<PAutomationCurve> flat = IPtr<PAutomationCurve>::adopt(new PAutomationCurve(kVolume, {point}));
    IPtr<PAutomationCurveList> list = IPtr<PAutomationCurveList>::adopt(new PAutomationCurveList(2));
    EXPECT_FALSE(list->add(nullptr));
    EXPECT_TRUE(list->add(empty.get()));
    EXPECT_TRUE(list->add(flat.get()));
    // The list is full with two curves, so a third add fails even for a curve it already holds.
    // Positions outside 0 to 1 give null.
    EXPECT_FALSE(list->add(flat.get()));
    EXPECT_EQ(list->countCurves(), 2);
    EXPECT_EQ(list->getCurve(1), flat.get());
    EXPECT_EQ(list->getCurve(2), nullptr);
    EXPECT_EQ(list->getCurve(-1), nullptr);
    // The flat curve has sent its value already: a new list sends it again.
    double sent = 0.0;
    ASSERT_EQ(flat->getValue(1.5, PAutomationCurve::kSendChanges, sent), kResultOk);
    IAutomationParameter* played[4] = {};
    // The list counts two curves but hands out one parameter, because the mute curve has no points
    // and so no value to play.
    ASSERT_EQ(list->collectParameters(played, 4), 1);
    EXPECT_EQ(played[0]->getTag(), kVolume);
    float value = 0.0f;
    ASSERT_TRUE(played[0]->readValue(1.5, IAutomationParameter::kReadNormal, value));
    EXPECT_EQ(value, 0.5f);
    // The curve holds 0.5 from its point at 1.0 on. The read at 1.5 has sent that value, so at 1.6
    // there is no change and the read reports none.
    EXPECT_FALSE(played[0]->readValue(1.6, IAutomationParameter::kReadNormal, value));
    EXPECT_EQ(list->collectParameters(played, 0), 0);
}

// take keeps the caller's reference (releasing it when the list is full); a refilled list holds
// no curve, takes as many as its new capacity and sends the values of its curves again.
TEST(PAutomationCurveList, ATakenCurveKeepsTheCallersReferenceAndARefilledListIsAsNew)
{
    AutomationPoint point;
    point.time = 1.0;
    point.value = 0.5;
    point.type = AutomationPoint::kStep;
    IPtr<PAutomationCurve> flat = IPtr<PAutomationCurve>::adopt(new PAutomationCurve(kVolume, {point}));
    IPtr<PAutomationCurveList> list = IPtr<PAutomationCurveList>::adopt(new PAutomationCurveList(1));
    EXPECT_FALSE(list->take(nullptr));
    // take uses up a reference, so one is added for it first. The count of 2 is then the test's
    // own and the list's.
    flat->addRef();
    EXPECT_TRUE(list->take(flat.get()));
    EXPECT_EQ(flat->getRefCount(), 2);
    flat->addRef();
    EXPECT_FALSE(list->take(flat.get()));
    // The refused curve's reference was released by take, which brings the count from 3 back to 2;
    // the caller has nothing left to release.
    EXPECT_EQ(flat->getRefCount(), 2);
    IAutomationParameter* played[4] = {};
    // Collecting here, before the value is sent, uses up what a new list does on its first use.
    // The resending seen at the end must therefore come from refill.
    ASSERT_EQ(list->collectParameters(played, 4), 1);
    double sent = 0.0;
    ASSERT_EQ(flat->getValue(1.5, PAutomationCurve::kSendChanges, sent), kResultOk);
    list->refill(2);
    EXPECT_EQ(list->countCurves(), 0);
    // refill lets go of the curves the list held, so only the test's own reference is left.
    EXPECT_EQ(flat->getRefCount(), 1);
    EXPECT_TRUE(list->add(flat.get()));
    // The same curve may be listed twice: the limit is the new capacity of 2, not whether the
    // curve is there already.
    EXPECT_TRUE(list->add(flat.get()));
    EXPECT_FALSE(list->add(flat.get()));
    // Sent before the refill, the value is sent again by the refilled list.
    ASSERT_EQ(list->collectParameters(played, 4), 2);
    float value = 0.0f;
    EXPECT_TRUE(played[0]->readValue(1.5, IAutomationParameter::kReadNormal, value));
}

// The points of the curve, compared field by field; the first difference named.
::testing::AssertionResult sameCurvePoints(PAutomationCurve& followed, PAutomationCurve& built)
{
    const std::vector<AutomationPoint>& a = followed.getPointList();
    const std::vector<AutomationPoint>& b = built.getPointList();
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // A missing point is reported before either vector is read at i, so lists of unequal
        // length do not lead to a read past the end.
        if (i >= a.size() || i >= b.size())
            return ::testing::AssertionFailure() << "point " << i << " is missing from " << (i >= a.size() ? "followed" : "built")
                                                 << " (" << a.size() << " against " << b.size() << ")";
        // Compared exactly and without tolerance, since both curves come from the same points and
        // the followed one must not drift over many edits.
        if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].type != b[i].type || a[i].flags != b[i].flags)
            return ::testing::AssertionFailure() << "point " << i << ": followed (" << a[i].time << ", " << a[i].value << ", "
                                                 << a[i].type << ") built (" << b[i].time << ", " << b[i].value << ", "
                                                 << b[i].type << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ChannelAutomationPlayback, ACurveFollowedThroughRandomPointEditsIsTheCurveOfAllItsPoints)
{
    root->setUpdater(true);
    ASSERT_TRUE(automation->playsLane(volume));
    // The fixed seed lets a failing run be repeated, and the trace names the step at which it
    // failed.
    std::mt19937 random(4812);
    MListNode* list = volume->getListNode();
    // Starts lie on a grid of 25 ms from 0 to 9.975 s, about half of them moved on by less than 10
    // ms. Over many steps this gives points that share a start as well as points very close
    // together.
    auto randomTime = [&] { return double(random() % 400) / 40.0 + (random() % 2 ? 0.0 : double(random() % 1000) / 100000.0); };
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const int32_t count = list->countEvents();
        const int what = int(random() % 10);
        MCommand* command = nullptr;
        const char16_t* title = u"Edit Automation";
        // Of ten draws four insert, two remove, two move, one sets a value and one undoes. With
        // fewer than two points it always inserts, so the other branches never take a remainder by
        // zero or ask an empty list for a point.
        if (what < 4 || count < 2) {
            command = new MInsertCommand(new MParamEvent(randomTime(), float(random() % 101) / 100.0f, random() % 6 == 0), list);
        } else if (what < 6) {
            command = new MRemoveCommand(list->eventAt(int32_t(random() % uint32_t(count))), list);
        } else if (what < 8) {
            MEvent* point = list->eventAt(int32_t(random() % uint32_t(count)));
            command = new MMoveInsideCommand(point, list, randomTime(), point->getPriority());
        } else if (what < 9) {
            auto* point = static_cast<MParamEvent*>(list->eventAt(int32_t(random() % uint32_t(count))));
            command = new MParamValueCommand(point, list, float(random() % 101) / 100.0f);
        }
        if (command) {
            ASSERT_TRUE(command->executeAsAction(title, root.get()));
            command->release();
        } else {
            // No command was made, so this step undoes the last one. The result is not checked,
            // because there may be nothing to undo, as on the very first step.
            root->getActionProcessor()->undo();
        }
        root->deliverChanges();
        // getCurve gives the curve kept up through the edits, createCurve one made afresh from all
        // points. Comparing after every step shows the first edit that was followed wrongly.
        IPtr<PAutomationCurve> followed = IPtr<PAutomationCurve>::adopt(volume->getCurve());
        IPtr<PAutomationCurve> built = IPtr<PAutomationCurve>::adopt(volume->createCurve());
        ASSERT_TRUE(sameCurvePoints(*followed, *built));
    }
}

TEST_F(ChannelAutomationPlayback, TheValueALaneShowsIsTheValueItsPlayedCurveGives)
{
    root->setUpdater(true);
    std::mt19937 random(4817);
    MListNode* list = volume->getListNode();
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int32_t count = list->countEvents();
        MCommand* command = nullptr;
        // Points on a grid of milliseconds, so that no two lie closer than a line needs.
        const double at = double(random() % 10000) / 1000.0;
        // Two thirds of the steps insert, and with fewer than three points all do, so removing one
        // always leaves at least two.
        if (random() % 3 != 0 || count < 3) {
            command = new MInsertCommand(new MParamEvent(at, float(random() % 101) / 100.0f, false), list);
        } else if (random() % 2) {
            command = new MRemoveCommand(list->eventAt(int32_t(random() % uint32_t(count))), list);
        } else {
            MEvent* point = list->eventAt(int32_t(random() % uint32_t(count)));
            command = new MMoveInsideCommand(point, list, at, point->getPriority());
        }
        ASSERT_TRUE(command->executeAsAction(u"Edit Automation", root.get()));
        command->release();
        root->deliverChanges();
        // The list is ordered by start, so points that share one are neighbours and comparing each
        // with the one before it is enough.
        bool sharedStart = false;
        for (int32_t i = 1; i < list->countEvents(); ++i)
            sharedStart = sharedStart || list->eventAt(i)->getStart() == list->eventAt(i - 1)->getStart();
        IPtr<PAutomationCurve> played = IPtr<PAutomationCurve>::adopt(volume->getCurve());
        for (int probe = 0; probe < 20; ++probe) {
            // Probes reach from 0 to just under 11 s, beyond the last possible point at 9.999 s.
            // Every second one is moved 0.3 ms off the millisecond grid and so never meets a
            // point's start, which is why those still count when starts are shared.
            const double t = double(random() % 11000) / 1000.0 + (probe % 2 ? 0.0003 : 0.0);
            // Points sharing a start differ at that start: the lane shows the first, the curve
            // plays the last.
            if (sharedStart && probe % 2 == 0)
                continue;
            float shown = -1.0f;
            ASSERT_TRUE(volume->getValueAt(t, shown));
            double value = -1.0;
            // The curve must give a value at each probe, also before its first point and after its
            // last one.
            ASSERT_EQ(played->lookupValue(t, value), PAutomationCurve::kFound) << t;
            // The lane answers with a float and the curve with a double, so a small tolerance is
            // left for rounding.
            EXPECT_NEAR(shown, value, 1e-5) << "at " << t;
        }
    }
}

} // namespace
} // namespace vorn
