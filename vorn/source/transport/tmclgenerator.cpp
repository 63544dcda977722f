// The MIDI clock generator: its activation, the clock start at a locate, the running clock cut
// along the playback slices, and the clock while stopped.
#include "transport/tmclgenerator.h"

#include "base/classfactory.h"
#include "devices/pportlist.h"
#include "midi/pmidievent.h"
#include "tempobeat/itempotrack.h"
#include "transport/pmiditimingcorrectionoutput.h"
#include "transport/teternaltransformer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

FUnknown* createClockGenerator() { return new TMCLGenerator(nullptr); }

constexpr double kClockTicks = 20.0;
constexpr double kSixteenthTicks = 120.0;
constexpr double kResyncTicks = 600.0;
constexpr const char* kSection = "Transport";
constexpr const char* kSendPorts = "MCLSendPorts";

} // namespace

MetaClass TMCLGenerator::metaClass("TMCLGenerator", &createClockGenerator, nullptr, &PMidiDevice::metaClass);

TMCLGenerator::TMCLGenerator(TGTransport* transport) : PMidiDevice("MIDI Clock Generator"), transport_(transport)
{
    addOutput(new PMidiTimingCorrectionOutput(this, "MIDI Clock Output"), false);
}

TMCLGenerator::~TMCLGenerator()
{
    if (PPort* output = getOutput(0))
        output->disconnectAll();
    TMidiClockFlags::clockInStop.store(false);
    deactivate();
}

PMidiTimingCorrectionOutput* TMCLGenerator::getClockOutput() const
{
    return static_cast<PMidiTimingCorrectionOutput*>(getOutput(0));
}

bool TMCLGenerator::activate()
{
    active_ = transport_ && connectToPortList(getOutput(0), kSection, kSendPorts);
    if (!active_)
        return true;
    PMidiDevice::activate();
    transport_->addListener(this);
    playTask_ = transport_->addTask(this, kPlayTask, kSixteenthTicks, 0, false);
    startStopClock();
    return true;
}

bool TMCLGenerator::deactivate()
{
    if (!active_)
        return true;
    stop();
    transport_->removeTask(playTask_);
    playTask_ = nullptr;
    transport_->removeListener(this);
    PMidiDevice::deactivate();
    removeStopTask();
    withdrawQueued();
    active_ = false;
    return true;
}

bool TMCLGenerator::reconfigure()
{
    if (!active_)
        return activate();
    removeStopTask();
    withdrawQueued();
    getOutput(0)->disconnectAll();
    if (!connectToPortList(getOutput(0), kSection, kSendPorts))
        return deactivate();
    startStopClock();
    return true;
}

void TMCLGenerator::savePortSettings()
{
    if (active_)
        writeConnectionsAsPortList(getOutput(0), kSection, kSendPorts);
}

void TMCLGenerator::removeStopTask()
{
    if (stopTask_ && transport_)
        transport_->removeTask(stopTask_);
    stopTask_ = nullptr;
}

void TMCLGenerator::withdrawQueued()
{
    if (PPort* output = getOutput(0))
        output->cancelEventsOf(this);
}

void TMCLGenerator::startStopClock()
{
    if (!getOutput(0) || !transport_ || stopTask_ || !TMidiClockFlags::clockInStop.load() || transport_->isPlaying())
        return;
    stopTask_ = transport_->addTask(this, kStopTask, 0.2, 1, true);
    stopClockTime_ = 0.0;
    stopClockTempo_ = transport_->getTempo(transport_->getPositionSeconds());
}

bool TMCLGenerator::start()
{
    if (state == kTransportOffline)
        return true;
    removeStopTask();
    withdrawQueued();
    wakeup(0, 0.0);
    return true;
}

bool TMCLGenerator::stop()
{
    if (state == kTransportOffline || !transport_)
        return true;
    withdrawQueued();
    lastSendTime_ = transport_->getCurrentPosition();
    send(0xFC, 0, 0, lastSendTime_, PMidiEvent::kClockStop);
    startStopClock();
    return true;
}

bool TMCLGenerator::locate(const TTime& position)
{
    if (state == kTransportOffline || !transport_)
        return true;
    double ticks = transport_->secondsToTicks(position.getSeconds());
    ISignatureTrack* signature = transport_->getSignatureTrack();
    BarInfo bar;
    // A follower knows no position before the project start (the pointer names none, a Start
    // means 0): from a pre-roll the clock starts at 0, not at the sixteenth or bar before it.
    const bool preroll = ticks < 0.0;
    if (TMidiClockFlags::useStartAlways.load()) {
        if (signature && signature->barInfo(ticks, bar)) {
            ticks = static_cast<double>(bar.barStart);
            if (bar.ticksInBeat != 0.0)
                ticks += bar.numerator * (bar.denominator ? 1920.0 / bar.denominator : 1920.0);
        }
        ticks = std::max(0.0, ticks);
    } else {
        ticks = std::max(0.0, std::ceil(ticks / kSixteenthTicks) * kSixteenthTicks);
        sendSongPosition(static_cast<int32_t>(ticks / kSixteenthTicks), lastSendTime_);
    }
    clockPosition_ = transport_->ticksToSeconds(ticks);
    prerollEnd_ = preroll ? clockPosition_ : -std::numeric_limits<double>::infinity();
    lastSliceEnd_ = clockPosition_;
    lastSendTime_ = transport_->getCurrentPosition();
    tickCarry_ = 0.0;
    return true;
}

void TMCLGenerator::wakeup(int32_t id, double time)
{
    if (state == kTransportOffline || !transport_)
        return;
    if (stopTask_ && !transport_->isPlaying() && TMidiClockFlags::clockInStop.load())
        runStoppedClock(time);
    else if (id != kStopTask)
        runClock(id);
}

void TMCLGenerator::runClock(int32_t id)
{
    const double engine = transport_->getEnginePosition().getValue();
    if (engine > clockPosition_)
        resync_ = true;
    if (!getOutput(0))
        return;
    if (id == 0) {
        resync_ = true;
        const bool fromStart = clockPosition_ == 0.0 || TMidiClockFlags::useStartAlways.load();
        // From a pre-roll the clock's first beat, at 0, lies the pre-roll ahead. The Start, which
        // is not withdrawn, goes out now: stamped at 0 it would follow a stop in the pre-roll and
        // start the slave after it. The slave starts on the first clock after a Start.
        const double at = transport_->getPositionSeconds() < 0.0 ? transport_->getCurrentPosition()
                                                                 : transport_->playbackToEventTime(clockPosition_);
        send(fromStart ? 0xFA : 0xFB, 0, 0, at);
    }
    const double lookAhead = transport_->ticksToSeconds(resync_ ? kResyncTicks : kSixteenthTicks);
    resync_ = false;
    // In a pre-roll the clock's start lies the pre-roll ahead of the engine: past the start's
    // batch the wake-ups add nothing until the engine comes within a look-ahead of the clock, or
    // every later batch would reach the pre-roll further ahead, and a change of tempo or cycle
    // would reach a follower that much later.
    const bool waits = id != 0 && engine < prerollEnd_ && engine + lookAhead < clockPosition_;
    TProjectSlices& slices = slices_;
    slices.removeAll();
    TEternalToProjectTransformer* mapping = waits ? nullptr : TEternalToProjectTransformer::instance();
    if (mapping)
        mapping->getProjectSlices(clockPosition_, clockPosition_ + lookAhead, TTimeDomain::secondsDomain(), slices);
    bool first = true;
    for (int32_t i = 0; i < slices.total(); i++) {
        const TProjectSlice slice = slices[i];
        if (TMidiClockFlags::followsSong.load() && slice.startsAtLoopStart() && slice.start != lastSliceEnd_) {
            send(0xFC, 0, 0, lastSendTime_ + 0.001, 0, true);
            // The follower plays the pointer's sixteenth at the first clock after the Continue:
            // the clocks start again on the sixteenth at or after the jump's target and the
            // pointer names that one. What the pass before left between its last clock and its
            // end belongs to that pass. A target a rounding past a sixteenth is on it.
            const double startTicks = transport_->secondsToTicks(slice.start);
            const double sixteenth = std::max(0.0, std::ceil(startTicks / kSixteenthTicks - 1e-6));
            tickCarry_ = sixteenth * kSixteenthTicks - startTicks;
            sendSongPosition(static_cast<int32_t>(sixteenth), lastSendTime_ + 0.002);
            send(0xFB, 0, 0, lastSendTime_ + 0.003);
        }
        lastSliceEnd_ = slice.end;
        const double endTicks = transport_->secondsToTicks(slice.end);
        // The slice end belongs to the next slice: a clock on it is sent there, so a cycle end,
        // which plays at the same moment as the cycle start, does not get a clock of its own.
        double step = transport_->secondsToTicks(slice.start) + tickCarry_;
        for (; step < endTicks; step += kClockTicks) {
            double stamp = transport_->playbackToEventTime(transport_->ticksToSeconds(step) + slice.offset);
            if (!first)
                stamp -= 0.001;
            first = false;
            send(0xF8, 0, 0, stamp, 0, true);
            lastSendTime_ = stamp;
        }
        tickCarry_ = step - endTicks;
    }
    if (!waits)
        clockPosition_ += lookAhead;
    if (lastSendTime_ < transport_->getCurrentPosition() + 0.8)
        resync_ = true;
}

void TMCLGenerator::runStoppedClock(double time)
{
    // One clock byte takes 0.32 ms on a MIDI line (ten bits at 31250 baud): a shorter interval
    // cannot be sent, and one of an endless or enormous tempo (a damaged project) would not
    // advance the series, so the wake-up would never end.
    constexpr double kShortestInterval = 10.0 / 31250.0;
    const double tempo = transport_->getTempo(transport_->getPositionSeconds());
    if (!(std::isfinite(tempo) && tempo > 0.0))
        return;
    const double interval = 60.0 / tempo / 24.0;
    const double windowEnd = time + 0.4;
    if (!(interval >= kShortestInterval && windowEnd + interval > windowEnd))
        return;
    if (stopClockTime_ == 0.0 || tempo != stopClockTempo_) {
        // The clocks of the old tempo queued beyond now would run on beside the new series.
        if (stopClockTime_ != 0.0)
            withdrawQueued();
        stopClockTime_ = transport_->getCurrentPosition();
        stopClockTempo_ = tempo;
    }
    while (windowEnd > stopClockTime_) {
        send(0xF8, 0, 0, stopClockTime_, 0, true);
        stopClockTime_ += interval;
    }
}

void TMCLGenerator::send(uint8_t status, uint8_t data1, uint8_t data2, double time, uint16_t flags, bool withdrawable)
{
    PPort* output = getOutput(0);
    if (!output)
        return;
    auto* event = new PMidiEvent(status, data1, data2, time);
    if (withdrawable)
        event->setSender(this);
    event->setFlags(flags);
    output->deliver(event);
    event->release();
}

void TMCLGenerator::sendSongPosition(int32_t sixteenths, double time)
{
    // The pointer counts 14 bits from the project start: a position before it is sent as 0.
    sixteenths = std::clamp(sixteenths, 0, 0x3fff);
    send(0xF2, static_cast<uint8_t>(sixteenths & 0x7f), static_cast<uint8_t>((sixteenths >> 7) & 0x7f), time);
}

} // namespace vorn
