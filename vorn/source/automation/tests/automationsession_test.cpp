// A mix's automation as a user makes it, on the engine over the null device: two audio tracks of
// a project monitor a steady stereo input into the output bus; a fader ramp and mute steps are
// entered on their lanes while the transport plays, then played back in read, edited through the
// lanes' edit methods, undone and redone, saved and opened again, and played across a cycle's
// turn, a locate into a ramp, a channel taken away and damaged stored points. At each position
// the channel graph stands where the written points say, and the output bus plays the sum of the
// tracks at those gains.
#include "automation/mautomationeditmethods.h"
#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "automation/mparamevent.h"
#include "base/updatehandler.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrackconnection.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "gui/values/uvalue.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tests/transportfixture.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kVolume = 1025;
constexpr int32_t kMute = 1027;
// The steady input both sides of "Stereo In" play.
constexpr float kInLeft = 0.5f;
constexpr float kInRight = 0.25f;
constexpr int64_t kFrames = 2048;
// The fader's gain is applied in single precision: the output holds to this bound once the
// graph's gain ramp has reached its target.
constexpr double kOutputBound = 1e-4;
// What the graph's gain stands at against the written curve, as a fader position: the curve is
// read at the end of each 10 ms transport step.
constexpr float kPlayedBound = 0.01f;

// A written point: its position (project seconds) and normalized value.
struct Point
{
    double at;
    float value;
};

// The fader ramp of track A and the mute steps of track B, as written during the first pass.
const std::vector<Point> kRamp = {{1.0, 0.2f}, {2.0, 0.8f}, {3.0, 0.8f}, {4.0, 0.4f}};
const std::vector<Point> kMuteSteps = {{0.0, 0.0f}, {1.5, 1.0f}, {2.5, 0.0f}};

// The value of points joined by lines (stepped when asked), held before the first and after the
// last: what the user wrote, read without the program's curves.
float writtenValue(const std::vector<Point>& points, double at, bool stepped)
{
    if (at <= points.front().at)
        return points.front().value;
    for (size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        if (at >= b.at)
            continue;
        if (stepped)
            return a.value;
        return float(a.value + (b.value - a.value) * (at - a.at) / (b.at - a.at));
    }
    return points.back().value;
}

class AutomationSession : public testing::TransportFixtureOn<::testing::Test>,
                          public testing::ChannelDefines,
                          public testing::NullDeviceMixer
{
protected:
    // The driver's callbacks, which play the graph the automation moves, run under the real-time
    // guard too.
    AutomationSession() : NullDeviceMixer(0, true) {}

    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        UpdateHandler::instance(true);
        ASSERT_NE(hardware, nullptr);
        for (int64_t f = 0; f < kFrames; ++f) {
            input.push_back(kInLeft);
            input.push_back(kInRight);
        }
        hardware->setInput(input.data(), kFrames);
        quietListener();
        project->setUpdater(true);
        for (int32_t i = 0; i < 2; ++i) {
            VSTChannel* channel = mixer->createChannel(nullptr, kChannelAudio);
            ASSERT_NE(channel, nullptr);
            auto* audio = static_cast<VSTAudioChannel*>(channel);
            ASSERT_NE(audio->getRecordInput(), nullptr) << i;
            audio->getMonitorModeValue()->setInt(2);
            channels.push_back(audio);
            tracks.push_back(addTrack(channel));
            ASSERT_NE(tracks.back(), nullptr);
        }
        flush();
        rampLane = tracks[0]->getAutomationNode()->createTrackEvent(kVolume);
        muteLane = tracks[1]->getAutomationNode()->createTrackEvent(kMute);
        muteLane->setCurveMode(MAutomationTrackEvent::kCurveStep);
        for (MDeviceTrackEvent* track : tracks)
            ASSERT_TRUE(track->activate());
        testing::RealtimeAllocationGuard::reset();
    }
    void TearDown() override
    {
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0) << "allocations in the transport's steps";
        EXPECT_EQ(testing::RealtimeAllocationGuard::countLockWaits(), 0) << "lock waits in the transport's steps";
        EXPECT_EQ(testing::RealtimeAllocationGuard::countFileAccesses(), 0) << "file accesses in the transport's steps";
        transport->stop();
        tickAt(clock + 0.1);
        for (MDeviceTrackEvent* track : tracks)
            track->deactivate();
        hardware->setInput(nullptr, 0);
        TransportFixtureOn::TearDown();
    }

    static void flush() { UpdateHandler::instance()->triggerDeferedUpdates(); }

    // A device track of the project playing into the channel, as the project's track list holds
    // it; the project owns it.
    MDeviceTrackEvent* addTrack(VSTChannel* channel)
    {
        auto* track = new MDeviceTrackEvent(project.get(), MTrackConnection(), MDeviceTrackEvent::kUnknown);
        track->getTrack()->setOutput(channel);
        project->getListNode()->addEvent(track);
        return track;
    }
    MAutomationTrack* automationOf(int32_t index) const
    {
        return tracks[size_t(index)]->getAutomationNode()->getDeviceAutomation();
    }
    void setSwitches(bool read, bool write)
    {
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_NE(automationOf(i), nullptr) << i;
            automationOf(i)->setReadEnabled(read);
            automationOf(i)->setWriteEnabled(write);
        }
    }

    // The points enter their lanes as one undoable step while the transport runs from 0 s, each
    // as the transport passes its time.
    void writePass(const std::vector<std::pair<MAutomationTrackEvent*, std::vector<Point>>>& lanes)
    {
        std::vector<std::pair<MAutomationTrackEvent*, Point>> written;
        for (const auto& [lane, points] : lanes)
            for (const Point& point : points)
                written.emplace_back(lane, point);
        std::stable_sort(written.begin(), written.end(),
                         [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        startAt(0.0);
        MCommandPreparer preparer(project.get());
        for (const auto& [lane, point] : written) {
            advanceTo(point.at);
            MAutomationTrackEditMethods::insertPoint(preparer, lane->getListNode(), point.at, point.value, false);
        }
        ASSERT_TRUE(preparer.commit(u"Write Automation"));
        project->deliverChanges();
        stopHere();
    }

    // Located at the position and running from there; the clock moves on from where it was.
    void startAt(double position)
    {
        clock += 1.0;
        runFrom(position, clock);
        runStart = clock - position;
    }
    // The running transport's clock at the project position of this run, the step marked
    // real-time as the transport's clock thread is: the automation's step allocates nothing,
    // waits for no lock and does no I/O.
    void advanceTo(double position)
    {
        clock = runStart + position;
        realtimeTickAt(clock);
    }
    void stopHere()
    {
        transport->stop();
        clock += 0.1;
        tickAt(clock);
        ASSERT_EQ(transport->getPhase(), TGTransport::kStopped);
    }

    // The graph's fader of the channel, as a normalized fader position.
    float playedVolume(int32_t index) const
    {
        VSTChannel* channel = channels[size_t(index)];
        return channel->toNormalized(kVolume, channel->getProcessUnit()->getPreSplitter()->targetVolume);
    }
    float playedGain(int32_t index) const { return channels[size_t(index)]->getProcessUnit()->getPreSplitter()->targetVolume; }
    bool playedMute(int32_t index) const { return channels[size_t(index)]->getProcessUnit()->getPreSplitter()->muteRamp; }

    // The graph at the position stands where the written points say: track A's fader on the ramp,
    // track B muted on its steps; the output bus plays both at the gains the graph stands at.
    void expectWrittenAt(double position, const char* what, const std::vector<Point>& ramp = kRamp)
    {
        SCOPED_TRACE(::testing::Message() << what << " at " << position << " s");
        const float fader = writtenValue(ramp, position, false);
        const bool muted = writtenValue(kMuteSteps, position, true) > 0.0f;
        EXPECT_NEAR(playedVolume(0), fader, kPlayedBound);
        EXPECT_EQ(playedMute(1), muted);
        const double gain = double(playedGain(0)) + (playedMute(1) ? 0.0 : double(playedGain(1)));
        expectOutput(kInLeft * gain, kInRight * gain);
    }

    // Every captured frame of the output bus, once a change has faded in, is the expected one.
    void expectOutput(double left, double right) { expectSteadyOutput(left, right, kOutputBound, kFrames); }

    // Writes both lanes as the first pass does, then plays in read from 0 s.
    void writeAndRead()
    {
        ASSERT_NO_FATAL_FAILURE(setSwitches(false, true));
        ASSERT_NO_FATAL_FAILURE(writePass({{rampLane, kRamp}, {muteLane, kMuteSteps}}));
        ASSERT_NO_FATAL_FAILURE(setSwitches(true, false));
        startAt(0.0);
    }

    // Plays on to the position of this run and checks it.
    void expectPlayedAt(double position, const char* what, const std::vector<Point>& ramp = kRamp)
    {
        advanceTo(position);
        expectWrittenAt(transport->getPositionSeconds(), what, ramp);
    }
    // The point of the lane at the index.
    static MEvent* pointOf(MAutomationTrackEvent* lane, int32_t index) { return lane->getListNode()->eventAt(index); }

    // The project saved and opened again: its tracks, read from the saved bytes, take the places
    // of those saved and play into the same channels. Call through ASSERT_NO_FATAL_FAILURE.
    void saveAndReopen()
    {
        stopHere();
        reopenFrom(archived(project.get()));
    }
    // The project read from the saved bytes in place of the one open.
    void reopenFrom(const std::vector<uint8_t>& saved)
    {
        for (MDeviceTrackEvent* track : tracks)
            track->deactivate();
        tracks.clear();
        project = readBack<MRoot>(saved, "MRoot");
        ASSERT_NE(project, nullptr);
        project->setUpdater(true);
        ASSERT_EQ(project->getListNode()->countEvents(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            MEvent* event = project->getListNode()->eventAt(i);
            ASSERT_TRUE(event->isA("MDeviceTrackEvent")) << i;
            tracks.push_back(static_cast<MDeviceTrackEvent*>(event));
            tracks.back()->getTrack()->setOutput(channels[size_t(i)]);
            ASSERT_TRUE(tracks.back()->activate()) << i;
        }
        rampLane = tracks[0]->getAutomationNode()->findTrack(kVolume);
        muteLane = tracks[1]->getAutomationNode()->findTrack(kMute);
        ASSERT_NE(rampLane, nullptr);
        ASSERT_NE(muteLane, nullptr);
    }

    std::vector<float> input;
    IPtr<MRoot> project = IPtr<MRoot>::adopt(test::newProjectRoot());
    std::vector<VSTAudioChannel*> channels;
    std::vector<MDeviceTrackEvent*> tracks;
    MAutomationTrackEvent* rampLane = nullptr;
    MAutomationTrackEvent* muteLane = nullptr;
    double clock = 1.0;
    double runStart = 0.0;
};

// Positions on the ramp, on its flat top, on its way down and after its end, each side of the
// mute steps.
const double kPositions[] = {0.5, 1.25, 1.75, 2.25, 2.75, 3.5, 4.5};

TEST_F(AutomationSession, WrittenFaderAndMutePlayBackAsWrittenIntoTheOutputBus)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    EXPECT_EQ(rampLane->getListNode()->countEvents(), int32_t(kRamp.size()));
    EXPECT_EQ(muteLane->getListNode()->countEvents(), int32_t(kMuteSteps.size()));
    for (double position : kPositions)
        ASSERT_NO_FATAL_FAILURE(expectPlayedAt(position, "read"));
    // Playback leaves the channels' own values alone.
    EXPECT_NEAR(channels[0]->getVolumeValue()->getGain(), 1.0f, 1e-5f);
    EXPECT_EQ(channels[1]->getMuteValue()->getInt(), 0);
}

TEST_F(AutomationSession, AnEditedPointPlaysAsEditedAndUndoAndRedoPlayEachStateAgain)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    ASSERT_NO_FATAL_FAILURE(expectPlayedAt(2.6, "written"));
    // The point at the end of the ramp's flat top goes: the ramp falls from 2 s on.
    const std::vector<Point> edited = {{1.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.4f}};
    MCommandPreparer preparer(project.get());
    ASSERT_TRUE(MAutomationTrackEditMethods::removePoint(preparer, rampLane->getListNode(), pointOf(rampLane, 2)));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    project->deliverChanges();
    GActionProcessor* history = project->getActionProcessor();
    const struct
    {
        const char* what;
        bool (GActionProcessor::*step)();
        const std::vector<Point>& ramp;
    } steps[] = {{"edited", nullptr, edited},
                 {"undone", &GActionProcessor::undo, kRamp},
                 {"redone", &GActionProcessor::redo, edited}};
    double position = 2.6;
    for (const auto& s : steps) {
        if (s.step) {
            ASSERT_TRUE((history->*s.step)()) << s.what;
            project->deliverChanges();
        }
        for (double delta : {0.25, 0.5}) {
            position += delta;
            ASSERT_NO_FATAL_FAILURE(expectPlayedAt(position, s.what, s.ramp));
        }
        // The next state is checked over the same part of the ramp.
        position -= 0.75;
        stopHere();
        startAt(position);
    }
}

TEST_F(AutomationSession, AReopenedProjectPlaysItsAutomationAsItWasSaved)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    ASSERT_NO_FATAL_FAILURE(saveAndReopen());
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(automationOf(i), nullptr) << i;
        EXPECT_TRUE(automationOf(i)->isReadEnabled()) << i;
        EXPECT_FALSE(automationOf(i)->isWriteEnabled()) << i;
    }
    EXPECT_EQ(rampLane->getListNode()->countEvents(), int32_t(kRamp.size()));
    EXPECT_EQ(muteLane->getCurveMode(), MAutomationTrackEvent::kCurveStep);
    startAt(0.0);
    for (double position : kPositions)
        ASSERT_NO_FATAL_FAILURE(expectPlayedAt(position, "reopened"));
}

// A reopened project's lane edited and the edit undone, then saved and opened a second time, and
// edited again and kept, saved and opened a third time: each time the curve built from the
// lane's points as they are plays.
TEST_F(AutomationSession, AReopenedLaneEditedUndoneAndReopenedAgainPlaysItsPointsEachTime)
{
    const std::vector<Point> edited = {{1.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.4f}};
    const auto expectPlayedFromStart = [this](const char* what, const std::vector<Point>& ramp) {
        startAt(0.0);
        for (double position : kPositions)
            ASSERT_NO_FATAL_FAILURE(expectPlayedAt(position, what, ramp));
        stopHere();
    };
    const auto removeFlatTopsEnd = [this] {
        MCommandPreparer preparer(project.get());
        ASSERT_TRUE(MAutomationTrackEditMethods::removePoint(preparer, rampLane->getListNode(), pointOf(rampLane, 2)));
        ASSERT_TRUE(preparer.commit(u"Delete"));
        project->deliverChanges();
    };
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    ASSERT_NO_FATAL_FAILURE(saveAndReopen());
    ASSERT_NO_FATAL_FAILURE(removeFlatTopsEnd());
    ASSERT_NO_FATAL_FAILURE(expectPlayedFromStart("edited", edited));
    ASSERT_TRUE(project->getActionProcessor()->undo());
    project->deliverChanges();
    ASSERT_NO_FATAL_FAILURE(expectPlayedFromStart("undone", kRamp));
    ASSERT_NO_FATAL_FAILURE(saveAndReopen());
    EXPECT_EQ(rampLane->getListNode()->countEvents(), int32_t(kRamp.size()));
    ASSERT_NO_FATAL_FAILURE(expectPlayedFromStart("reopened again", kRamp));
    ASSERT_NO_FATAL_FAILURE(removeFlatTopsEnd());
    ASSERT_NO_FATAL_FAILURE(expectPlayedFromStart("edited again", edited));
    ASSERT_NO_FATAL_FAILURE(saveAndReopen());
    EXPECT_EQ(rampLane->getListNode()->countEvents(), int32_t(edited.size()));
    ASSERT_NO_FATAL_FAILURE(expectPlayedFromStart("reopened with the edit", edited));
}

TEST_F(AutomationSession, ACycleTurningInReadPlaysTheValuesAtTheLeftLocatorAgain)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    stopHere();
    transport->setLocators(seconds(1.0), seconds(3.0));
    transport->setCycleOn(true);
    startAt(2.5);
    ASSERT_NO_FATAL_FAILURE(expectPlayedAt(2.75, "before the turn"));
    // Past the right locator the run goes on from the left one, on the ramp and muted again.
    for (double clockPosition : {3.25, 3.75}) {
        advanceTo(clockPosition);
        const double position = transport->getPositionSeconds();
        ASSERT_LT(position, 2.0) << "the cycle turned";
        ASSERT_NO_FATAL_FAILURE(expectWrittenAt(position, "after the turn"));
    }
}

TEST_F(AutomationSession, ALocateIntoARampWhilePlayingChasesTheValueThere)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    ASSERT_NO_FATAL_FAILURE(expectPlayedAt(3.5, "before the locate"));
    // A locate stops the run; the run started again at the target plays the values there at
    // once, on the ramp up, on its way down and before the mute.
    for (double target : {1.6, 3.7, 1.2}) {
        transport->locate(seconds(target));
        clock += 0.1;
        tickAt(clock);
        ASSERT_EQ(transport->getPhase(), TGTransport::kLocated);
        startAt(target);
        ASSERT_NO_FATAL_FAILURE(expectPlayedAt(target + 0.02, "located"));
    }
}

TEST_F(AutomationSession, WithAChannelRemovedWhilePlayingTheOtherTrackPlaysOnAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    ASSERT_NO_FATAL_FAILURE(expectPlayedAt(1.75, "before the removal"));
    // The removed channel's track still holds it and its automation, whose lanes now play into
    // no graph: the track leaves the session's list but stays in the project.
    tracks.pop_back();
    ASSERT_TRUE(mixer->removeChannel(channels[1]));
    channels.pop_back();
    flush();
    project->deliverChanges();
    for (double position : {2.25, 3.5}) {
        advanceTo(position);
        SCOPED_TRACE(position);
        EXPECT_NEAR(playedVolume(0), writtenValue(kRamp, transport->getPositionSeconds(), false), kPlayedBound);
        ASSERT_NO_FATAL_FAILURE(expectOutput(kInLeft * playedGain(0), kInRight * playedGain(0)));
    }
}

// A ramp counted in ticks holds its points where the tempo puts the ticks: a slower tempo set
// while the song plays moves the ramp later in seconds, and the channel follows at once.
TEST_F(AutomationSession, ARampCountedInTicksFollowsATempoChangedWhilePlaying)
{
    constexpr double kTicksPerQuarter = 480.0;
    const std::vector<Point> inTicks = {{960.0, 0.2f}, {1920.0, 0.8f}};
    MListNode* points = rampLane->getListNode();
    points->setDomain(TTimeDomain(project->getTempoTrack(), project->getSignatureTrack()));
    ASSERT_TRUE(points->getDomain().isMusical());
    MTempoTrackEvent* tempo = project->getTempoTrackEvent();
    ASSERT_EQ(tempo->getTempoAt(0.0), 120.0f);
    MCommandPreparer preparer(project.get());
    for (const Point& point : inTicks)
        MAutomationTrackEditMethods::insertPoint(preparer, points, point.at, point.value, false);
    ASSERT_TRUE(preparer.commit(u"Write Automation"));
    project->deliverChanges();
    ASSERT_NO_FATAL_FAILURE(setSwitches(true, false));
    startAt(0.0);
    const struct
    {
        double position;
        float bpm;
    } steps[] = {{0.75, 120.0f}, {1.5, 120.0f}, {2.5, 60.0f}, {3.0, 60.0f}, {3.5, 60.0f}, {4.5, 60.0f}};
    for (const auto& step : steps) {
        if (tempo->getTempoAt(0.0) != step.bpm) {
            ASSERT_TRUE(tempo->setTempoAt(0.0, step.bpm, MTempoEvent::kJump));
            project->deliverChanges();
        }
        advanceTo(step.position);
        const double seconds = transport->getPositionSeconds();
        SCOPED_TRACE(::testing::Message() << seconds << " s at " << step.bpm << " BPM");
        const double ticks = seconds * kTicksPerQuarter * step.bpm / 60.0;
        EXPECT_NEAR(playedVolume(0), writtenValue(inTicks, ticks, false), kPlayedBound);
        const double gain = double(playedGain(0)) + double(playedGain(1));
        ASSERT_NO_FATAL_FAILURE(expectOutput(kInLeft * gain, kInRight * gain));
    }
}

// A saved project whose last ramp point was damaged on disk, its value far outside the fader's
// range: reopened, the point plays at the nearest end of the range instead of a blast of gain,
// and every other point of both tracks plays as written.
TEST_F(AutomationSession, ADamagedStoredPointPlaysWithinTheFadersRangeAndTheRestAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(writeAndRead());
    stopHere();
    const std::vector<uint8_t> saved = archived(project.get());
    const float last = kRamp.back().value;
    const struct
    {
        float damaged;
        float played;
    } cases[] = {{40.0f, 1.0f}, {-3.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        std::vector<uint8_t> bytes = saved;
        int32_t found = 0;
        for (size_t i = 0; i + sizeof last <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], &last, sizeof last) == 0) {
                std::memcpy(&bytes[i], &c.damaged, sizeof c.damaged);
                ++found;
            }
        ASSERT_EQ(found, 1) << "the last point's value is stored once";
        ASSERT_NO_FATAL_FAILURE(reopenFrom(bytes));
        ASSERT_EQ(rampLane->getListNode()->countEvents(), int32_t(kRamp.size()));
        std::vector<Point> played = kRamp;
        played.back().value = c.played;
        startAt(0.0);
        for (double position : kPositions)
            ASSERT_NO_FATAL_FAILURE(expectPlayedAt(position, "damaged", played));
        stopHere();
    }
}

} // namespace
} // namespace vorn
