// The MIDI timecode generator: the timecode of the position in the project's frame rate, full
// frames at a locate, and quarter frames counted on with drop-frame labels while running.
#include "transport/tmtcgenerator.h"

#include "base/classfactory.h"
#include "devices/pportlist.h"
#include "midi/pmidievent.h"
#include "midi/pmidiport.h"
#include "midi/psysexevent.h"
#include "storage/fdefaultpool.h"
#include "transport/teternaltransformer.h"
#include "transport/transportdevice.h"
#include "transport/ttimefields.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vorn {

namespace {

FUnknown* createTimecodeGenerator() { return new TMTCGenerator(nullptr); }

// Quarter frames are handed out this far ahead of the current time.
constexpr double kAheadSeconds = 0.3;
constexpr const char* kSection = "Transport";
constexpr const char* kSendPorts = "MTCSendPorts";
// The stored offset of the labels as the GUI thread last published it.
std::atomic<double> gStoredOffsetSeconds{0.0};

} // namespace

MetaClass TMTCGenerator::metaClass("TMTCGenerator", &createTimecodeGenerator, nullptr, &PMidiDevice::metaClass);

TMTCGenerator::TMTCGenerator(TGTransport* transport) : PMidiDevice("MTC Generator"), transport_(transport)
{
    addOutput(new PMidiOutput(this, "MIDI Timecode Output"), false);
}

TMTCGenerator::~TMTCGenerator()
{
    deactivate();
}

uint8_t TMTCGenerator::rateBitsOfKind(int32_t kind)
{
    switch (kind) {
    case kTime25:
        return 0x20;
    case kTime2997:
    case kTime30:
        return 0x60;
    case kTime2997Drop:
    case kTime30Drop:
        return 0x40;
    default:
        return 0x00;
    }
}

bool TMTCGenerator::activate()
{
    active_ = transport_ && connectToPortList(getOutput(0), kSection, kSendPorts);
    if (!active_)
        return true;
    publishStoredOffset();
    PMidiDevice::activate();
    transport_->addListener(this);
    task_ = transport_->addTask(this, kTaskId, 0.1, 1, false);
    if (TransportDevice* device = TransportDevice::instance())
        device->addTransportDisplay(this);
    return true;
}

bool TMTCGenerator::deactivate()
{
    if (!active_)
        return true;
    stop();
    if (TransportDevice* device = TransportDevice::instance())
        device->removeTransportDisplay(this);
    transport_->removeTask(task_);
    task_ = nullptr;
    transport_->removeListener(this);
    getOutput(0)->disconnectAll();
    PMidiDevice::deactivate();
    active_ = false;
    return true;
}

bool TMTCGenerator::reconfigure()
{
    if (!active_)
        return activate();
    // Only the connections change: a running timecode goes on to the ports still listed.
    getOutput(0)->disconnectAll();
    if (!connectToPortList(getOutput(0), kSection, kSendPorts))
        deactivate();
    return true;
}

void TMTCGenerator::savePortSettings()
{
    if (active_)
        writeConnectionsAsPortList(getOutput(0), kSection, kSendPorts);
}

TTimeDomain TMTCGenerator::timecodeDomain() const { return TTimeDomain(kind_, transport_->getSampleRate()); }

double TMTCGenerator::offsetOfStored(double seconds)
{
    return std::clamp(finiteStoredValue(seconds), -kOffsetLimitSeconds, kOffsetLimitSeconds);
}

void TMTCGenerator::publishStoredOffset()
{
    double seconds = 0.0;
    if (FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false))
        section->getFloatChecked("MtcTimecodeOffset", seconds);
    gStoredOffsetSeconds.store(offsetOfStored(seconds), std::memory_order_relaxed);
}

void TMTCGenerator::readOffset()
{
    offsetSeconds_ = gStoredOffsetSeconds.load(std::memory_order_relaxed);
    startSeconds_ = TransportDevice::getPublishedTimecodeStartSeconds();
}

void TMTCGenerator::setFieldsFrom(double frames)
{
    const TTimeDomain domain = timecodeDomain();
    // The labels carry the project's timecode start and the user's offset; the stamps do not.
    const TTime offset(domain, TTime(TTimeDomain::secondsDomain(), offsetSeconds_ + startSeconds_));
    const TTime time(domain, frames + offset.getValue());
    int64_t numbers[TTimeFields::kMaxFields];
    time.getFieldNumbers(numbers);
    fields_.hours = static_cast<int32_t>(numbers[TTimeFields::kHour]);
    fields_.minutes = static_cast<int32_t>(numbers[TTimeFields::kMinute]);
    fields_.seconds = static_cast<int32_t>(numbers[TTimeFields::kSecond]);
    fields_.frames = static_cast<int32_t>(numbers[TTimeFields::kFrame]);
    fields_.piece = 0;
}

bool TMTCGenerator::start()
{
    if (state == kTransportOffline)
        return true;
    running_ = true;
    wakeup(0, 0.0);
    return true;
}

bool TMTCGenerator::stop()
{
    if (state == kTransportOffline)
        return true;
    running_ = false;
    // What was handed out ahead of the stop (quarter frames, a wrap's full frame) would tell a
    // follower a position after the stop's, and move it there past a locate's full frame.
    if (quartersQueued_ && getOutput(0)) {
        getOutput(0)->cancelEventsOf(this);
        quartersQueued_ = false;
    }
    return true;
}

bool TMTCGenerator::locate(const TTime& position)
{
    if (state == kTransportOffline || !transport_)
        return true;
    kind_ = transport_->getFrameRateKind();
    framesPerSecond_ = static_cast<int32_t>(std::ceil(frameRateOfKind(kind_)));
    dropFrame_ = kind_ == kTime2997Drop || kind_ == kTime30Drop;
    readOffset();
    mtcFrames_ = std::floor(TTime(timecodeDomain(), position).getValue() + 0.0001);
    lastSliceEnd_ = TTime(timecodeDomain(), mtcFrames_).getSeconds();
    setFieldsFrom(mtcFrames_);
    const double now = transport_->getCurrentPosition();
    if (fullFrameFrames_ == mtcFrames_ && fullFrameKind_ == kind_ && now < fullFrameResendTime_)
        return true;
    fullFrameFrames_ = mtcFrames_;
    fullFrameKind_ = kind_;
    fullFrameResendTime_ = now + kFullFrameResendSeconds;
    sendFullFrame();
    return true;
}

void TMTCGenerator::showPosition(double seconds)
{
    if (!transport_ || seconds == displaySeconds_)
        return;
    if (!transport_->isPlaying()) {
        displaySeconds_ = seconds;
        locate(TTime(TTimeDomain::secondsDomain(), seconds));
        return;
    }
    // Playing, the shown position counts only while a wind holds the quarter frames back: its
    // full frames tell the position. The labels change under the task lock, as the tick's
    // wake-ups count them on; the playback count runs on, as at a followed jump.
    if (!suppressed_.load())
        return;
    transport_->lock();
    if (suppressed_.load()) {
        displaySeconds_ = seconds;
        // The quarter frames handed out ahead still tell the old position: they are withdrawn,
        // so that a follower does not go back there after the wind's full frame.
        if (quartersQueued_) {
            getOutput(0)->cancelEventsOf(this);
            quartersQueued_ = false;
        }
        setFieldsFrom(std::floor(TTime(timecodeDomain(), TTime(TTimeDomain::secondsDomain(), seconds)).getValue() +
                                 0.0001));
        sendFullFrame();
    }
    transport_->unlock();
}

void TMTCGenerator::wakeup(int32_t id, double time)
{
    if (state == kTransportOffline || !transport_ || !running_ || !getOutput(0))
        return;
    const TTimeDomain domain = timecodeDomain();
    for (;;) {
        const double seconds = TTime(domain, mtcFrames_).getSeconds();
        if (TMtcFlags::followsSong.load())
            followJumps(seconds, TTime(domain, mtcFrames_ + 0.25).getSeconds());
        const double eventTime = transport_->playbackToEventTime(seconds);
        if (eventTime > transport_->getCurrentPosition() + kAheadSeconds)
            break;
        suppressed_.store(TransportDevice::isWindingPublished());
        if (!suppressed_.load())
            sendQuarterFrame(eventTime);
        advanceQuarterFrame();
        mtcFrames_ += 0.25;
    }
}

void TMTCGenerator::followJumps(double from, double to)
{
    TProjectSlices& slices = slices_;
    slices.removeAll();
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        mapping->getProjectSlices(from, to, TTimeDomain::secondsDomain(), slices);
    for (int32_t i = 0; i < slices.total(); i++) {
        const TProjectSlice slice = slices[i];
        if (slice.startsAtLoopStart() && slice.start != lastSliceEnd_) {
            // The labels restart at the jump's target; the playback count runs on, so that the
            // quarter frames keep their pace.
            kind_ = transport_->getFrameRateKind();
            framesPerSecond_ = static_cast<int32_t>(std::ceil(frameRateOfKind(kind_)));
            dropFrame_ = kind_ == kTime2997Drop || kind_ == kTime30Drop;
            setFieldsFrom(std::floor(TTime(timecodeDomain(), TTime(TTimeDomain::secondsDomain(), slice.start)).getValue() +
                                     0.0001));
            // The quarter frames go out ahead: the full frame waits for the first of the new
            // labels, after those of the pass's end, as the follower is to move at the jump.
            sendFullFrame(transport_->playbackToEventTime(from));
            lastSliceEnd_ = slice.end;
            return;
        }
        lastSliceEnd_ = slice.end;
    }
}

void TMTCGenerator::sendFullFrame(double time)
{
    const uint8_t bytes[] = {0xF0,
                             0x7F,
                             0x7F,
                             0x01,
                             0x01,
                             static_cast<uint8_t>(rateBitsOfKind(kind_) | (fields_.hours & 0x1F)),
                             static_cast<uint8_t>(fields_.minutes),
                             static_cast<uint8_t>(fields_.seconds),
                             static_cast<uint8_t>(fields_.frames),
                             0xF7};
    auto* event = new PSysexEvent(bytes, static_cast<int32_t>(sizeof bytes));
    if (time != kAtOnce) {
        // Timed as the quarter frames are, and withdrawn with them.
        event->setTime(time);
        event->setFlags(event->getFlags() & ~PEvent::kInputClockTime);
        event->setSender(this);
        quartersQueued_ = true;
    }
    getOutput(0)->deliver(event);
    event->release();
}

void TMTCGenerator::sendQuarterFrame(double time)
{
    int32_t nibble = 0;
    switch (fields_.piece) {
    case 0: nibble = fields_.frames & 0x0F; break;
    case 1: nibble = (fields_.frames >> 4) & 0x01; break;
    case 2: nibble = fields_.seconds & 0x0F; break;
    case 3: nibble = (fields_.seconds >> 4) & 0x03; break;
    case 4: nibble = fields_.minutes & 0x0F; break;
    case 5: nibble = (fields_.minutes >> 4) & 0x03; break;
    case 6: nibble = fields_.hours & 0x0F; break;
    default: nibble = ((fields_.hours >> 4) & 0x01) | (rateBitsOfKind(kind_) >> 4); break;
    }
    auto* event = new PMidiEvent(0xF1, static_cast<uint8_t>(fields_.piece << 4 | nibble), 0, time);
    event->setFlags(event->getFlags() & ~PEvent::kInputClockTime);
    event->setSender(this);
    getOutput(0)->deliver(event);
    event->release();
    quartersQueued_ = true;
}

void TMTCGenerator::advanceQuarterFrame()
{
    fields_.piece = (fields_.piece + 1) % 8;
    if (fields_.piece != 0)
        return;
    fields_.frames += 2;
    if (fields_.frames < framesPerSecond_)
        return;
    fields_.frames -= framesPerSecond_;
    if (++fields_.seconds < 60)
        return;
    fields_.seconds = 0;
    if (++fields_.minutes == 60) {
        fields_.minutes = 0;
        if (++fields_.hours == 24)
            fields_.hours = 0;
    } else if (dropFrame_ && fields_.minutes % 10 != 0) {
        // Labels 0 and 1 do not exist in this minute: a pair that would start on either starts
        // two labels later, 1 on 3 as 0 on 2.
        fields_.frames += 2;
    }
}

} // namespace vorn
