// TrackLoopHandler: bounds, holders and the mappings into the loop.
#include "engine/trackloophandler.h"

#include "automation/mautomationnode.h"
#include "engine/maccessor.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"

#include <cmath>

namespace vorn {

TrackLoopHandler::TrackLoopHandler(MTrackEvent* track) : loopStart_(new TTime), loopEnd_(new TTime), track_(track) {}

TrackLoopHandler::TrackLoopHandler(const TrackLoopHandler& other)
    : CmObject(other), passStart_(other.passStart_), loopStart_(other.loopStart_), loopEnd_(other.loopEnd_),
      holders_(other.holders_), track_(other.track_), passBase_(other.passBase_), passPhase_(other.passPhase_),
      passOrigin_(other.passOrigin_)
{
    loopStart_->addRef();
    loopEnd_->addRef();
}

TrackLoopHandler::~TrackLoopHandler()
{
    loopStart_->release();
    loopEnd_->release();
}

double TrackLoopHandler::getLoopStart() const
{
    return loopStart_->getValue();
}

double TrackLoopHandler::getLoopEnd() const
{
    return loopEnd_->getValue();
}

double TrackLoopHandler::getLoopStart(TTime& into) const
{
    into.assignConverted(*loopStart_);
    return into.getValue();
}

double TrackLoopHandler::getLoopEnd(TTime& into) const
{
    into.assignConverted(*loopEnd_);
    return into.getValue();
}

void TrackLoopHandler::invalidateTrack() const
{
    if (track_ && track_->getTrack())
        track_->getTrack()->invalidateRange(0.0, 0.0);
}

void TrackLoopHandler::setLoopStart(double seconds)
{
    loopStart_->setValue(seconds);
    invalidateTrack();
}

void TrackLoopHandler::setLoopEnd(double seconds)
{
    loopEnd_->setValue(seconds);
    invalidateTrack();
}

bool TrackLoopHandler::isLoopInEffect() const
{
    if (!track_ || !(track_->getTrackFlags() & MTrackEvent::kLoopActive))
        return false;
    TGTransport* transport = TGTransport::instance();
    return !transport || transport->state != kTransportOffline;
}

bool TrackLoopHandler::isLoopFlagSet() const
{
    return track_ && (track_->getTrackFlags() & MTrackEvent::kLoopActive);
}

void TrackLoopHandler::setLoop(bool on, double start, double end)
{
    // Against the flag, not whether the loop is in effect: the two differ only while the
    // transport is offline, and a loop switched off then must not keep its flag for after.
    bool changed = on != isLoopFlagSet();
    if (start != -1.0 && start != loopStart_->getValue()) {
        setLoopStart(start);
        changed = true;
    }
    if (end != -1.0 && end != loopEnd_->getValue()) {
        setLoopEnd(end);
        changed = true;
    }
    // The track's automation plays the same loop.
    if (MAutomationNode* automation = track_ ? track_->getAutomationNode() : nullptr) {
        IPtr<MAccessor> lanes = IPtr<MAccessor>::adopt(automation->newAccessor(MAccessor::kRead));
        for (int32_t i = 0, n = lanes->count(); i < n; ++i) {
            MEvent* lane = lanes->at(i);
            if (lane && lane->isTypeOf("MAutomationTrackEvent", true))
                static_cast<MTrackEvent*>(lane)->getLoopHandler()->setLoop(on, loopStart_->getValue(),
                                                                            loopEnd_->getValue());
        }
    }
    if (!changed || !track_)
        return;
    uint32_t flags = track_->getTrackFlags();
    track_->setTrackFlags(on ? (flags | MTrackEvent::kLoopActive) : (flags & ~MTrackEvent::kLoopActive));
    invalidateTrack();
}

void TrackLoopHandler::acquire()
{
    if (holders_++ != 0 || !track_)
        return;
    uint32_t flags = track_->getTrackFlags();
    if (flags & MTrackEvent::kSavedLoop)
        setLoop(true, -1.0, -1.0);
    track_->setTrackFlags(track_->getTrackFlags() & ~MTrackEvent::kSavedLoop);
}

void TrackLoopHandler::releaseLoop()
{
    if (--holders_ > 0)
        return;
    holders_ = 0;
    if (!track_)
        return;
    // The flag, which is what is in effect unless a render runs offline: a loop released
    // during a render comes back with the next holder.
    bool wasOn = isLoopFlagSet();
    uint32_t flags = track_->getTrackFlags();
    track_->setTrackFlags(wasOn ? (flags | MTrackEvent::kSavedLoop) : (flags & ~MTrackEvent::kSavedLoop));
    setLoop(false, -1.0, -1.0);
}

double TrackLoopHandler::wrapPosition(double seconds) const
{
    double start = loopStart_->getSeconds();
    double length = loopEnd_->getSeconds() - start;
    // A loop of no length folds nothing (the remainder of a division by 0 is no number).
    if (length == 0.0)
        return seconds;
    return start + std::fmod(seconds, length);
}

double TrackLoopHandler::beginPass(double seconds)
{
    double wrapped = wrapPosition(seconds);
    passBase_ = seconds - wrapped;
    passStart_ = passOrigin_ = seconds;
    passPhase_ = wrapped - loopStart_->getValue();
    return passPhase_;
}

double TrackLoopHandler::passOffset(double seconds) const
{
    double length = loopEnd_->getValue() - loopStart_->getValue();
    if (length == 0.0)
        return 0.0;
    return passBase_ + length * std::floor((seconds - passOrigin_ + passPhase_) / length);
}

double TrackLoopHandler::loopedTime(const TTime& time) const
{
    TGTransport* transport = TGTransport::instance();
    if (!transport)
        return time.getValue();
    double s = transport->secondsToTicks(loopStart_->getSeconds());
    double e = transport->secondsToTicks(loopEnd_->getSeconds());
    double length = e - s;
    if (length <= 0.0)
        return time.getValue();
    double wrapped = transport->secondsToTicks(wrapPosition(passStart_));
    double position = transport->secondsToTicks(time.getSeconds());
    double origin = transport->secondsToTicks(passStart_);
    double o = wrapped + (position - origin);
    if (!std::isfinite(o))
        return time.getValue();
    // Whole turns in one step: turn by turn, a distant position takes as many turns as it lies
    // loops away, and one that a turn cannot move (a loop shorter than its precision) for ever.
    // From above the end o lands in (s, e], from below the start in [s, e).
    if (o > e) {
        const double d = std::fmod(o - s, length);
        o = d == 0.0 ? e : s + d;
    } else if (o < s) {
        const double d = std::fmod(s - o, length);
        o = d == 0.0 ? s : e - d;
    }
    TTime result(TTimeDomain::secondsDomain(), transport->ticksToSeconds(o));
    return result.getValueIn(time.getDomain());
}

} // namespace vorn
