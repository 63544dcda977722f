// Tests of the MIDI timecode generator through the in-process loopback, on a transport driven
// by an injected clock: full frames at locates, quarter frames in order and in step with
// playback at every frame rate, and the drop-frame count.
#include "transport/tmtcgenerator.h"

#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "storage/fdefaultpool.h"
#include "transport/tests/loopbackdestination.h"
#include "midi/psysexevent.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "gui/values/uvalue.h"
#include "transport/ttimefields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {
namespace {

struct Timecode : testing::TransportFixture
{
    testing::LoopbackDestination loop{"MTCSendPorts"};
    PMidiLoopback& loopback = loop.loopback;
    IPtr<TMTCGenerator> generator;
    double now = 1.0;

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        generator = IPtr<TMTCGenerator>::adopt(new TMTCGenerator(transport.get()));
        ASSERT_TRUE(generator->activate());
        ASSERT_TRUE(generator->isActive());
    }
    void TearDown() override
    {
        generator->deactivate();
        generator = nullptr;
        transport->setFrameRateKind(kTime25);
        testing::TransportFixture::TearDown();
    }
    std::vector<IPtr<PMidiEvent>> received()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        return events;
    }
    // The seconds of a timecode label at the current frame rate.
    double secondsOf(int h, int m, int s, int f)
    {
        const TTimeDomain domain(transport->getFrameRateKind(), transport->getSampleRate());
        const TTime anyTime(domain, 0.0);
        const int64_t numbers[TTimeFields::kMaxFields] = {0, h, m, s, f, 0, 0};
        return TTime(domain, anyTime.fieldsToValue(numbers)).getSeconds();
    }
    void locateTo(double seconds)
    {
        transport->locate(TTime(TTimeDomain::secondsDomain(), seconds));
        now += 0.01;
        tickAt(now);
    }
};

std::vector<uint8_t> bytesOf(const PMidiEvent& event)
{
    const auto& sysex = static_cast<const PSysexEvent&>(event);
    return std::vector<uint8_t>(sysex.getBytes(), sysex.getBytes() + sysex.getByteCount());
}

TEST_F(Timecode, ALocateSendsTheFullFrameWithTheRateBits)
{
    const struct
    {
        int32_t kind;
        uint8_t hours;
    } cases[] = {{kTime24, 0x01}, {kTime25, 0x21}, {kTime2997, 0x61},
                 {kTime30, 0x61}, {kTime2997Drop, 0x41}, {kTime30Drop, 0x41}};
    for (const auto& c : cases) {
        ASSERT_TRUE(transport->setFrameRateKind(c.kind));
        locateTo(secondsOf(1, 2, 3, 4));
        const auto events = received();
        ASSERT_EQ(events.size(), 1u) << c.kind;
        ASSERT_TRUE(events[0]->isTypeOf("PSysexEvent"));
        const std::vector<uint8_t> expected = {0xF0, 0x7F, 0x7F, 0x01, 0x01, c.hours, 0x02, 0x03, 0x04, 0xF7};
        EXPECT_EQ(bytesOf(*events[0]), expected) << c.kind;
        EXPECT_DOUBLE_EQ(events[0]->getTime(), -1.0);
    }
}

TEST_F(Timecode, TheSameFullFrameIsNotSentAgainWithinTwoSeconds)
{
    // Told directly, as a repeated locate or a position display change tells it.
    const struct
    {
        double clock;
        double position;
        size_t fullFrames;
    } steps[] = {{1.0, 10.0, 1}, {1.5, 10.0, 0}, {2.9, 10.0, 0}, {3.1, 10.0, 1}, {3.2, 11.0, 1}, {3.3, 10.0, 1}};
    for (const auto& step : steps) {
        tickAt(step.clock);
        generator->locate(seconds(step.position));
        EXPECT_EQ(received().size(), step.fullFrames) << step.clock;
    }
}

TEST_F(Timecode, QuarterFramesRunInOrderAndInStepWithPlaybackAtEveryRate)
{
    const struct
    {
        int32_t kind;
        uint8_t rateBits;
    } cases[] = {{kTime24, 0}, {kTime25, 2}, {kTime2997, 6}, {kTime30, 6}, {kTime2997Drop, 4}, {kTime30Drop, 4}};
    for (const auto& c : cases) {
        ASSERT_TRUE(transport->setFrameRateKind(c.kind));
        const double position = secondsOf(1, 0, 0, 0);
        runFrom(position, now + 1.0);
        const double startClock = now + 1.0;
        now = startClock;
        for (int i = 0; i < 50; i++) {
            now += 0.01;
            tickAt(now);
        }
        const auto events = received();
        std::vector<IPtr<PMidiEvent>> quarters;
        for (const auto& e : events)
            if (e->getStatus() == 0xF1)
                quarters.push_back(e);
        ASSERT_GE(quarters.size(), 16u) << c.kind;
        const double quarter = 0.25 / frameRateOfKind(c.kind);
        for (size_t i = 0; i < quarters.size(); i++) {
            EXPECT_EQ(quarters[i]->getData1() >> 4, int(i % 8)) << c.kind << " " << i;
            EXPECT_NEAR(quarters[i]->getTime(), startClock + i * quarter, 1e-6) << c.kind << " " << i;
            // Handed out at most 0.3 s ahead.
            EXPECT_LE(quarters[i]->getTime(), now + 0.3 + 1e-9);
        }
        // The first eight carry 01:00:00:00 and the rate.
        int value[8];
        for (int i = 0; i < 8; i++)
            value[i] = quarters[i]->getData1() & 0x0F;
        EXPECT_EQ(value[0] | value[1] << 4, 0);
        EXPECT_EQ(value[2] | value[3] << 4, 0);
        EXPECT_EQ(value[4] | value[5] << 4, 0);
        EXPECT_EQ(value[6] | (value[7] & 1) << 4, 1);
        EXPECT_EQ(value[7] & 0x6, c.rateBits) << c.kind;
        // The next eight carry the frame two frames on.
        EXPECT_EQ(quarters[8]->getData1() & 0x0F, 2);
        transport->stop();
        now += 0.5;
        tickAt(now);
        received();
    }
}

TEST_F(Timecode, DropFrameLabelsSkipFramesZeroAndOneExceptEveryTenthMinute)
{
    const struct
    {
        int m;
        int s;
        int f;
        int nextM;
        int nextF;
    } cases[] = {{0, 59, 28, 1, 2}, {9, 59, 28, 10, 0}, {0, 59, 29, 1, 3}, {9, 59, 29, 10, 1}};
    ASSERT_TRUE(transport->setFrameRateKind(kTime2997Drop));
    for (const auto& c : cases) {
        runFrom(secondsOf(0, c.m, c.s, c.f), now + 1.0);
        now += 1.0;
        for (int i = 0; i < 30; i++) {
            now += 0.01;
            tickAt(now);
        }
        std::vector<IPtr<PMidiEvent>> quarters;
        for (const auto& e : received())
            if (e->getStatus() == 0xF1)
                quarters.push_back(e);
        ASSERT_GE(quarters.size(), 16u);
        int value[8];
        for (int i = 0; i < 8; i++)
            value[i] = quarters[8 + i]->getData1() & 0x0F;
        EXPECT_EQ(value[0] | value[1] << 4, c.nextF) << c.m << " " << c.f;
        EXPECT_EQ(value[2] | value[3] << 4, 0) << c.m << " " << c.f;
        EXPECT_EQ(value[4] | value[5] << 4, c.nextM) << c.m << " " << c.f;
        transport->stop();
        now += 0.5;
        tickAt(now);
    }
}

TEST_F(Timecode, FollowingTheSongACycleWrapSendsAFullFrameAndQuarterFramesKeepTheirPace)
{
    for (const bool follows : {true, false}) {
        TMtcFlags::followsSong.store(follows);
        transport->setLocators(seconds(0.0), seconds(1.0));
        transport->setCycleOn(true);
        runFrom(0.0, now + 1.0);
        const double startClock = now + 1.0;
        now = startClock;
        for (int i = 0; i < 150; i++) {
            now += 0.01;
            tickAt(now);
        }
        const auto events = received();
        std::vector<IPtr<PMidiEvent>> quarters;
        size_t fullFrames = 0;
        for (const auto& e : events) {
            if (e->getStatus() == 0xF1)
                quarters.push_back(e);
            else if (e->getStatus() == 0xF0)
                fullFrames++;
        }
        ASSERT_GT(quarters.size(), 110u);
        for (size_t i = 1; i < quarters.size(); i++)
            EXPECT_NEAR(quarters[i]->getTime() - quarters[i - 1]->getTime(), 0.01, 1e-6) << follows << " " << i;
        // A timecode takes eight quarters, two frames. Following the song, the wrap at one second
        // (quarter 100) starts a new one at 00:00:00:00; otherwise the one begun at quarter 96
        // (frame 24) ends and the next, at quarter 104, carries 00:00:01:01.
        const size_t next = follows ? 100 : 104;
        EXPECT_EQ(quarters[next]->getData1(), follows ? 0x00 : 0x01) << follows;
        EXPECT_EQ(quarters[next + 2]->getData1(), follows ? 0x20 : 0x21) << follows;
        // The locate's full frame, and the wrap's when following the song.
        EXPECT_EQ(fullFrames, follows ? 2u : 1u);
        transport->stop();
        transport->setCycleOn(false);
        now += 0.5;
        tickAt(now);
        received();
        TMtcFlags::followsSong.store(false);
    }
}

// The quarter frames go out ahead of playback: the wrap's full frame is timed with the first
// quarter frame of the new labels, so that a follower does not move to the left locator while
// the end of the pass still plays, nor back again with that end's quarter frames.
TEST_F(Timecode, FollowingTheSongTheWrapsFullFrameGoesOutAtTheWrapAfterThePassesQuarterFrames)
{
    TMtcFlags::followsSong.store(true);
    transport->setLocators(seconds(0.0), seconds(1.0));
    transport->setCycleOn(true);
    runFrom(0.0, now + 1.0);
    now += 1.0;
    std::vector<IPtr<PMidiEvent>> events = received();
    for (int i = 0; i < 150; i++) {
        now += 0.01;
        tickAt(now);
        const auto more = received();
        events.insert(events.end(), more.begin(), more.end());
    }
    TMtcFlags::followsSong.store(false);
    std::vector<size_t> fullFrames;
    std::vector<size_t> quarters;
    for (size_t i = 0; i < events.size(); i++) {
        if (events[i]->getStatus() == 0xF0)
            fullFrames.push_back(i);
        else if (events[i]->getStatus() == 0xF1)
            quarters.push_back(i);
    }
    // The locate's, at once, and the wrap's.
    ASSERT_EQ(fullFrames.size(), 2u);
    ASSERT_GT(quarters.size(), 110u);
    EXPECT_EQ(fullFrames[0], 0u);
    const PMidiEvent& full = *events[fullFrames[1]];
    EXPECT_EQ(bytesOf(full), (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7}));
    // Quarter 100, at one second of playback, is the first of 00:00:00:00.
    const PMidiEvent& first = *events[quarters[100]];
    EXPECT_EQ(first.getData1(), 0x00);
    EXPECT_NEAR(full.getTime(), first.getTime(), 1e-9);
    EXPECT_LT(fullFrames[1], quarters[100]);
    EXPECT_GT(fullFrames[1], quarters[99]);
}

// A stop after the wrap's full frame was handed out, before the wrap plays, withdraws it with
// the quarter frames ahead: a follower told the position of a locate after the stop is not
// moved to the left locator, nor run on, by what the stopped playback had queued.
TEST_F(Timecode, AStopBeforeTheWrapWithdrawsItsFullFrameAndTheQuarterFramesAhead)
{
    TMtcFlags::followsSong.store(true);
    transport->setLocators(seconds(0.0), seconds(1.0));
    transport->setCycleOn(true);
    runFrom(0.0, now + 1.0);
    now += 1.0;
    // At 0.8 s of playback the quarter frames and the wrap's full frame are out to 1.1 s.
    for (int i = 0; i < 80; i++) {
        now += 0.01;
        tickAt(now);
    }
    transport->stop();
    const double stopped = transport->getCurrentPosition();
    transport->setCycleOn(false);
    locateTo(5.0);
    TMtcFlags::followsSong.store(false);
    const auto events = received();
    std::vector<std::vector<uint8_t>> fullFrames;
    for (const auto& e : events) {
        if (e->getStatus() == 0xF0)
            fullFrames.push_back(bytesOf(*e));
        else
            EXPECT_LE(e->getTime(), stopped + 1e-9) << int(e->getData1());
    }
    // The first locate's and the last one's.
    ASSERT_EQ(fullFrames.size(), 2u);
    EXPECT_EQ(fullFrames[1], (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 5, 0, 0xF7}));
}

// The timecode is made on the "Timer" thread's ticks: from the start, through the wraps of a
// cycle it follows and over a locate while playing, nothing allocates, waits for a lock another
// thread holds or touches a file.
TEST_F(Timecode, MakingTheTimecodeOnTheTransportsTicksAllocatesNothing)
{
    using testing::RealtimeAllocationGuard;
    quietListener();
    TMtcFlags::followsSong.store(true);
    transport->setLocators(seconds(0.0), seconds(0.5));
    transport->setCycleOn(true);
    locateTo(0.1);
    received();
    RealtimeAllocationGuard::reset();
    transport->start();
    size_t quarters = 0;
    size_t fullFrames = 0;
    const auto count = [&] {
        for (const auto& e : received())
            (e->getStatus() == 0xF1 ? quarters : fullFrames) += 1;
    };
    for (int i = 0; i < 150; i++) {
        realtimeTickAt(now += 0.01);
        count();
    }
    transport->locate(seconds(0.2));
    transport->start();
    for (int i = 0; i < 50; i++) {
        realtimeTickAt(now += 0.01);
        count();
    }
    transport->stop();
    realtimeTickAt(now += 0.01);
    count();
    transport->setCycleOn(false);
    TMtcFlags::followsSong.store(false);
    // A quarter frame each 10 ms at 25 frames a second; full frames at the locates and wraps.
    EXPECT_GT(quarters, 100u);
    EXPECT_GT(fullFrames, 2u);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0);
}

TEST_F(Timecode, AMovedDisplayPositionSendsAFullFrameOnlyWhileStopped)
{
    generator->showPosition(12.0);
    auto events = received();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(bytesOf(*events[0])[7], 12);
    generator->showPosition(12.0);
    EXPECT_TRUE(received().empty());
    runFrom(20.0, now + 1.0);
    received();
    generator->showPosition(30.0);
    for (const auto& e : received())
        EXPECT_NE(e->getStatus(), 0xF0);
}

TEST_F(Timecode, TheStoredTimecodeOffsetIsAddedToTheLabels)
{
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    ASSERT_NE(section, nullptr);
    section->setFloat("MtcTimecodeOffset", 3600.0 + 2.0);
    TMTCGenerator::publishStoredOffset();
    locateTo(1.0);
    const auto events = received();
    section->removeKey("MtcTimecodeOffset");
    TMTCGenerator::publishStoredOffset();
    ASSERT_EQ(events.size(), 1u);
    const std::vector<uint8_t> expected = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x03, 0x00, 0xF7};
    EXPECT_EQ(bytesOf(*events[0]), expected);
}

// The labels take the offset the GUI thread published, at activation or after storing it: the
// locate on the transport's tick does not read the preferences.
TEST_F(Timecode, TheLabelsTakeTheOffsetPublishedOnTheGuiThread)
{
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    ASSERT_NE(section, nullptr);
    auto fullFrameAt = [&](double position) {
        locateTo(position);
        const auto events = received();
        return events.size() == 1 ? bytesOf(*events[0]) : std::vector<uint8_t>();
    };
    auto label = [](uint8_t hoursByte, uint8_t second) {
        return std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, hoursByte, 0x00, second, 0x00, 0xF7};
    };
    section->setFloat("MtcTimecodeOffset", 3600.0 + 2.0);
    EXPECT_EQ(fullFrameAt(1.0), label(0x20, 1)) << "stored, not yet published";
    generator->deactivate();
    ASSERT_TRUE(generator->activate());
    EXPECT_EQ(fullFrameAt(5.0), label(0x21, 7)) << "published by the activation";
    section->setFloat("MtcTimecodeOffset", 4.0);
    TMTCGenerator::publishStoredOffset();
    EXPECT_EQ(fullFrameAt(9.0), label(0x20, 13));
    section->removeKey("MtcTimecodeOffset");
    TMTCGenerator::publishStoredOffset();
    EXPECT_EQ(fullFrameAt(20.0), label(0x20, 20));
}

// Damaged preferences: a stored offset that is no number of seconds counts as none.
TEST_F(Timecode, ADamagedStoredTimecodeOffsetLeavesTheLabelsWithoutOffset)
{
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    ASSERT_NE(section, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    const double damaged[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf};
    uint8_t second = 3;
    for (const double stored : damaged) {
        SCOPED_TRACE(stored);
        section->setFloat("MtcTimecodeOffset", stored);
        TMTCGenerator::publishStoredOffset();
        locateTo(secondsOf(0, 0, second, 0));
        const auto events = received();
        ASSERT_EQ(events.size(), 1u);
        const std::vector<uint8_t> expected = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, second, 0x00, 0xF7};
        EXPECT_EQ(bytesOf(*events[0]), expected);
        second = uint8_t(second + 4);
    }
    section->removeKey("MtcTimecodeOffset");
    TMTCGenerator::publishStoredOffset();
}

// Damaged preferences: a stored offset past a year either way counts as a year, as the sync
// dialog shows it, and the labels still count on with the position.
TEST_F(Timecode, AStoredTimecodeOffsetPastAYearCountsAsAYear)
{
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    ASSERT_NE(section, nullptr);
    auto fullFrameAt = [&](double offset, double position) {
        section->setFloat("MtcTimecodeOffset", offset);
        TMTCGenerator::publishStoredOffset();
        // Elsewhere first: the full frame of the same position is not sent again at once.
        locateTo(position + 10.0);
        received();
        locateTo(position);
        const auto events = received();
        return events.size() == 1 ? bytesOf(*events[0]) : std::vector<uint8_t>();
    };
    const double limit = TMTCGenerator::kOffsetLimitSeconds;
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        std::vector<std::vector<uint8_t>> labels;
        for (const double position : {secondsOf(0, 0, 3, 0), secondsOf(0, 0, 7, 5)}) {
            labels.push_back(fullFrameAt(sign * limit, position));
            ASSERT_EQ(labels.back().size(), 10u);
            EXPECT_EQ(fullFrameAt(sign * 1e300, position), labels.back());
        }
        EXPECT_NE(labels[0], labels[1]);
    }
    section->removeKey("MtcTimecodeOffset");
    TMTCGenerator::publishStoredOffset();
}

TEST_F(Timecode, StoppedItSendsNoQuarterFrames)
{
    locateTo(5.0);
    received();
    for (int i = 0; i < 20; i++) {
        now += 0.05;
        tickAt(now);
    }
    EXPECT_TRUE(received().empty());
}

TEST_F(Timecode, ReReadingThePortsWhilePlayingKeepsTheTimecodeGoingUntilNoneIsListed)
{
    const auto quartersIn = [](const std::vector<IPtr<PMidiEvent>>& events) {
        return std::count_if(events.begin(), events.end(),
                             [](const IPtr<PMidiEvent>& e) { return e->getStatus() == 0xF1; });
    };
    const auto play = [&] {
        for (int i = 0; i < 20; i++) {
            now += 0.01;
            tickAt(now);
        }
    };
    runFrom(secondsOf(1, 0, 0, 0), now + 1.0);
    now += 1.0;
    play();
    ASSERT_GT(quartersIn(received()), 0);
    ASSERT_TRUE(generator->reconfigure());
    EXPECT_TRUE(generator->isActive());
    received();
    play();
    EXPECT_GT(quartersIn(received()), 0) << "the port is still listed";

    writePortList({}, "Transport", "MTCSendPorts");
    ASSERT_TRUE(generator->reconfigure());
    EXPECT_FALSE(generator->isActive());
    received();
    play();
    EXPECT_EQ(quartersIn(received()), 0);
}

TEST_F(Timecode, TheProjectsTimecodeStartIsInTheLabelsNotInTheStamps)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice::instance()->setProjectStart(seconds(3600.0));
    locateTo(secondsOf(0, 2, 3, 4));
    auto events = received();
    ASSERT_EQ(events.size(), 1u);
    const std::vector<uint8_t> expected = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7};
    EXPECT_EQ(bytesOf(*events[0]), expected);
    runFrom(0.0, now + 1.0);
    const double startClock = now + 1.0;
    now = startClock;
    for (int i = 0; i < 20; i++) {
        now += 0.01;
        tickAt(now);
    }
    std::vector<IPtr<PMidiEvent>> quarters;
    for (const auto& e : received())
        if (e->getStatus() == 0xF1)
            quarters.push_back(e);
    ASSERT_GE(quarters.size(), 8u);
    EXPECT_NEAR(quarters[0]->getTime(), startClock, 1e-6);
    EXPECT_EQ(quarters[6]->getData1() & 0x0F, 1);
    transport->stop();
    TransportDevice::shutDown();
}

// Playing a second from 0 with the transport device started, which winds on its "forward"
// value without stopping the playback.
struct TimecodeWhileWinding : Timecode
{
    bool stopWhileWinding = TransportDevice::isStopPlaybackWhileWinding();
    UValue* forward = nullptr;

    void SetUp() override
    {
        Timecode::SetUp();
        TransportDevice::setStopPlaybackWhileWinding(false);
        ASSERT_TRUE(TransportDevice::startUp());
        forward = TransportDevice::instance()->getValue("forward");
        ASSERT_NE(forward, nullptr);
        runFrom(0.0, now + 1.0);
        now += 1.0;
    }
    void TearDown() override
    {
        if (forward)
            forward->editInt(0);
        transport->stop();
        TransportDevice::shutDown();
        TransportDevice::setStopPlaybackWhileWinding(stopWhileWinding);
        Timecode::TearDown();
    }
    // Ticks of 10 ms.
    void run(int ticks)
    {
        for (int i = 0; i < ticks; i++) {
            now += 0.01;
            tickAt(now);
        }
    }
    // The quarter frames received.
    std::vector<IPtr<PMidiEvent>> quarterFrames()
    {
        std::vector<IPtr<PMidiEvent>> quarters;
        for (const auto& e : received())
            if (e->getStatus() == 0xF1)
                quarters.push_back(e);
        return quarters;
    }
};

TEST_F(TimecodeWhileWinding, QuarterFramesAreHeldBack)
{
    run(20);
    ASSERT_FALSE(quarterFrames().empty());
    forward->editInt(1);
    ASSERT_TRUE(TransportDevice::instance()->isWinding());
    run(50);
    EXPECT_TRUE(quarterFrames().empty());
    EXPECT_TRUE(generator->isSuppressed());
    forward->editInt(0);
    // The end of the wind locates the transport where the wind got: the quarter frames start
    // again from there.
    run(20);
    ASSERT_FALSE(quarterFrames().empty());
    EXPECT_FALSE(generator->isSuppressed());
}

TEST_F(TimecodeWhileWinding, TheShownPositionSendsFullFrames)
{
    run(20);
    received();
    // Playing and not winding, the shown position is the playback's own: no full frame.
    generator->showPosition(30.0);
    for (const auto& e : received())
        EXPECT_NE(e->getStatus(), 0xF0);
    forward->editInt(1);
    run(20);
    ASSERT_TRUE(generator->isSuppressed());
    received();
    generator->showPosition(42.0);
    std::vector<IPtr<PMidiEvent>> fullFrames;
    for (const auto& e : received())
        if (e->getStatus() == 0xF0)
            fullFrames.push_back(e);
    ASSERT_EQ(fullFrames.size(), 1u) << "the wind's position is told while the quarter frames are held back";
    EXPECT_EQ(bytesOf(*fullFrames[0])[7], 42);
}

TEST_F(TimecodeWhileWinding, AtItsStartNoQuarterFrameOfTheOldPositionFollowsTheFullFrame)
{
    run(20);
    received();
    // Quarter frames handed out ahead of the clock, then a wind shorter than that lead.
    run(5);
    forward->editInt(1);
    run(20);
    ASSERT_TRUE(generator->isSuppressed());
    const double fullFrameSent = transport->getCurrentPosition();
    generator->showPosition(42.0);
    // A follower gets the events timed by now before the full frame, which goes out at once,
    // and the later ones after it.
    int32_t fullFrames = 0;
    for (const auto& e : received()) {
        if (e->getStatus() == 0xF0) {
            EXPECT_EQ(bytesOf(*e)[7], 42);
            fullFrames++;
        } else if (e->getStatus() == 0xF1) {
            EXPECT_LE(e->getTime(), fullFrameSent) << "a quarter frame of the old position after the full frame";
        }
    }
    EXPECT_EQ(fullFrames, 1);
}

} // namespace
} // namespace vorn
