// MPlayer: the walks that collect playback events ahead of the play position.
#include "engine/mplayer.h"

#include "collect/fmessage.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/pevent.h"
#include "gui/app/ucontroller.h"
#include "transport/teternaltransformer.h"
#include "transport/ttime.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vorn {

namespace {

constexpr uint32_t kRefreshing = 0x1;
constexpr uint32_t kLocating = 0x10000;

std::atomic<bool> idleSuspended{false};

// a lies before b by more than the tolerance.
bool isBefore(double a, double b)
{
    return a < b - MPlayer::kTolerance;
}

// Releases the events a kind made that were not handed on.
void releaseAll(std::vector<PEvent*>& events, size_t from = 0)
{
    for (size_t i = from; i < events.size(); ++i)
        if (events[i])
            events[i]->release();
    events.clear();
}

} // namespace

bool MCanPlayFilter::accept(MEvent* event) const
{
    return event->isAudible();
}

bool MEventNotRecording::accept(MEvent* event) const
{
    return !event->isRecording();
}

bool MPlayer::WalkFilter::accept(MEvent* event) const
{
    if (player_.extraFilter_ && !player_.extraFilter_->accept(event))
        return false;
    if (player_.flags_ & kNotRecordingFilter)
        return player_.notRecording_.accept(event);
    return player_.canPlay_.accept(event);
}

MPlayer::WalkHold::WalkHold(MPlayer& player) : player_(player), guard_(MProject::getContextLock())
{
    ++player_.holds_;
}

MPlayer::WalkHold::~WalkHold()
{
    // Past the hold the list may drop the context: nothing keeps a pointer to it.
    if (--player_.holds_ == 0) {
        player_.context_ = nullptr;
        player_.container_ = nullptr;
        player_.shownTrack_ = nullptr;
    }
}

MPlayer::MPlayer()
{
    // Room for what one event makes, taken here rather than in the transport task.
    constexpr size_t kMadeRoom = 16;
    made_.reserve(kMadeRoom);
}

MPlayer::~MPlayer()
{
    if (flags_ & kIdlePending)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    registerWithTransport(false);
}

void MPlayer::registerWithTransport(bool on)
{
    // Called without the player's lock: the transport calls wakeup with its task lock held,
    // so the player takes the transport's locks only while it holds none of its own.
    TGTransport* transport = TGTransport::instance();
    if (on == registered_ || !transport)
        return;
    if (on) {
        transport->addListener(this);
        if (getRefillStep() > 0.0)
            task_ = transport->addTask(this, 0, getRefillStep(), 1, false);
    } else {
        transport->removeListener(this);
        if (task_)
            transport->removeTask(task_);
        task_ = nullptr;
    }
    registered_ = on;
}

void MPlayer::addClient(MTrack* track)
{
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!track || std::find(clients_.begin(), clients_.end(), track) != clients_.end())
            return;
        first = clients_.empty();
        clients_.push_back(track);
    }
    if (first)
        registerWithTransport(true);
}

void MPlayer::removeClient(MTrack* track)
{
    bool last = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto it = std::find(clients_.begin(), clients_.end(), track);
        if (it == clients_.end())
            return;
        clients_.erase(it);
        last = clients_.empty() && !isBusy();
    }
    if (last)
        registerWithTransport(false);
}

bool MPlayer::stop()
{
    stopClients();
    return true;
}

bool MPlayer::locate(const TTime& position)
{
    locate(position.getSeconds());
    return true;
}

void MPlayer::wakeup(int32_t, double)
{
    if (TGTransport::instance())
        wakeup(enginePosition());
}

int32_t MPlayer::countClients() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return int32_t(clients_.size());
}

void MPlayer::markClientDirty(MTrack* track, bool now)
{
    if (!track)
        return;
    bool wantsIdle = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        track->setClientFlags(track->getClientFlags() | MTrack::kCollectAgain);
        if (now) {
            refresh(enginePosition());
        } else if (!(flags_ & kIdlePending)) {
            flags_ |= kIdlePending;
            wantsIdle = true;
        }
    }
    // The idle pass holds the GUI system's idle lock while it calls the player, which then
    // takes its own: the idle lock is taken here only without the player's.
    if (wantsIdle)
        if (UController* controller = UController::instance())
            controller->addIdleClient(this);
}

int64_t MPlayer::notify(FMessage* message)
{
    if (!message || !message->isId("Idle") || idleSuspended.load())
        return 0;
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    flags_ &= ~kIdlePending;
    refresh(enginePosition());
    return 1;
}

void MPlayer::suspendIdle(bool on)
{
    idleSuspended.store(on);
}

bool MPlayer::isIdleSuspended()
{
    return idleSuspended.load();
}

double MPlayer::enginePosition()
{
    TGTransport* transport = TGTransport::instance();
    // The atomic copy: the GUI thread asks too, while the transport's thread moves the position.
    return transport ? transport->getEngineSeconds() : 0.0;
}

bool MPlayer::isRefreshing() const
{
    return (stateFlags_ & kRefreshing) != 0;
}

void MPlayer::refresh(double position)
{
    WalkHold hold(*this);
    // Inactive, the walks collect nothing, and the dirty clients start and end their locate even
    // so.
    beginWalks();
    stateFlags_ |= kRefreshing;
    const double end = std::max(collectedEnd_, position);
    // On as far as the look-ahead reaches now: grown since the last collection (a delay made
    // earlier), the next wake-up would collect late what the growth brings before it. Grown from
    // the collected end, not from the position, which an offline render moves on ahead of it.
    const double reach = std::max(end, collectedEnd_ + getLookAhead() - collectedLookAhead_);
    // The look-ahead is collected anew, so what a dirty client queued goes first, playing or
    // not: kept while playing, the events collected before the edit would sound twice and a
    // removed one would still sound.
    for (MTrack* client : clients_)
        if (client->getClientFlags() & MTrack::kCollectAgain)
            client->beginLocate();
    collectRange(0.0, position, kChase);
    for (MTrack* client : clients_)
        if (client->getClientFlags() & MTrack::kCollectAgain)
            client->endLocate(position);
    collectRange(position, end, kNormal);
    stateFlags_ &= ~kRefreshing;
    // Past the old end no client holds anything yet: the growth is every client's.
    if (isBefore(end, reach))
        collectRange(end, reach, kNormal);
    for (MTrack* client : clients_)
        if (client->getClientFlags() & MTrack::kCollectAgain)
            client->endRefresh(position);
    setCollectedEnd(reach);
    for (MTrack* client : clients_)
        client->setClientFlags(client->getClientFlags() & ~MTrack::kCollectAgain);
}

void MPlayer::stopClients()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (MTrack* client : clients_)
        client->stopPlayback();
}

void MPlayer::resetClients()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (MTrack* client : clients_)
        client->resetPlayback();
}

void MPlayer::locate(double position)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    WalkHold hold(*this);
    if (!beginWalks())
        return;
    for (MTrack* client : clients_)
        client->beginLocate();
    lastLocate_ = position;
    stateFlags_ |= kLocating;
    collectRange(0.0, position, kChase);
    stateFlags_ &= ~kLocating;
    for (MTrack* client : clients_)
        client->endLocate(position);
    setCollectedEnd(position);
    collectRange(position, position + getLookAhead(), kNormal);
}

void MPlayer::wakeup(double enginePosition)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    WalkHold hold(*this);
    if (!beginWalks())
        return;
    if (mappingMoved()) {
        // What the clients hold was collected through the old mapping.
        for (MTrack* client : clients_)
            client->resetPlayback();
        setCollectedEnd(enginePosition);
    }
    double target = enginePosition + getLookAhead();
    if (!isBefore(target, collectedEnd_ + getRefillStep()))
        collectRange(collectedEnd_, target, kNormal);
    // What starts before the next wake-up goes to the outputs now.
    for (MTrack* client : clients_)
        client->sendQueuedEvents(enginePosition + getRefillStep());
}

void MPlayer::collectUpTo(double t)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    WalkHold hold(*this);
    if (!beginWalks())
        return;
    if (!isBefore(t, collectedEnd_))
        collectRange(collectedEnd_, std::max(t, collectedEnd_ + getRefillStep()), kNormal);
}

double MPlayer::getCollectedEnd() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return collectedEnd_;
}

bool MPlayer::isActive()
{
    MProject* list = MProject::getInstance();
    MContext* ctx = list ? list->getContext() : nullptr;
    if (!ctx || !ctx->getContainer())
        return false;
    context_ = ctx;
    container_ = ctx->getContainer();
    shownTrack_ = nullptr;
    if (container_->getParentNode() == nullptr || container_ == ctx->getRoot())
        return true;
    for (MEvent* e = container_; e; e = e->getParentNode() ? e->getParentNode()->getOwner(0) : nullptr) {
        if (e->isTrack()) {
            auto* track = static_cast<MTrackEvent*>(e);
            if (!acceptsTrack(track))
                return false;
            shownTrack_ = track;
            return true;
        }
    }
    return false;
}

bool MPlayer::beginWalks()
{
    if (!isActive())
        return false;
    prepareWalks();
    return true;
}

void MPlayer::collectRange(double from, double to, int32_t mode)
{
    if (!isActive())
        return;
    walkRange(newRange(from, to, mode));
    setCollectedEnd(to);
}

void MPlayer::walkTrack(MTrackEvent* track, const MContext& trackCtx, const Range& range)
{
    walkContainer(track, trackCtx, range, track);
}

void MPlayer::setCollectedEnd(double end)
{
    collectedEnd_ = end;
    collectedLookAhead_ = getLookAhead();
    mappedEnd_ = projectPosition(end);
}

double MPlayer::projectPosition(double engineTime)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    if (!TGTransport::instance() || !mapping)
        return engineTime;
    return mapping->eternalToProject(engineTime, TTimeDomain::secondsDomain());
}

bool MPlayer::mappingMoved()
{
    constexpr double kMoved = 0.00001;
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    if (!TGTransport::instance() || !mapping || !mapping->hasChanged(mappingVersion_))
        return false;
    return std::fabs(projectPosition(collectedEnd_) - mappedEnd_) >= kMoved;
}

MPlayer::Range MPlayer::newRange(double from, double to, int32_t mode) const
{
    Range range;
    range.from = from;
    range.to = to;
    range.mode = mode;
    range.stateFlags = stateFlags_;
    return range;
}

void MPlayer::walkRange(const Range& range)
{
    if (!container_ || !context_)
        return;
    // A track played on its own plays its own loop, as it does when met inside the walk.
    if (shownTrack_ && container_ == shownTrack_ && collectsApart(shownTrack_, *context_, range))
        return;
    // Within a track the container's events are the track's: they are played as its own.
    walkContainer(container_, *context_, range, shownTrack_);
}

bool MPlayer::isClientDirty(MTrackEvent* track) const
{
    return track && track->getTrack() && (track->getTrack()->getClientFlags() & MTrack::kCollectAgain);
}

void MPlayer::walkContainer(MEvent* container, const MContext& ctx, const Range& range, MTrackEvent* track)
{
    MAccessor* accessor = container->newAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    accessor->setFilter(&walkFilter_);
    while (MEvent* event = accessor->next()) {
        double start = ctx.getAbsoluteStart(event);
        if (!isBefore(start, range.to))
            break;
        if (event->isTrack()) {
            auto* inner = static_cast<MTrackEvent*>(event);
            MPlayContext trackCtx(ctx, inner);
            if (acceptsTrack(inner)) {
                if (collectsApart(inner, trackCtx, range))
                    continue;
                if (!isBefore(start, range.from))
                    enterTrack(inner, trackCtx, range);
                walkContainer(inner, trackCtx, range, inner);
            } else {
                // A folder's tracks lie in its node: they are walked for their own sake, and
                // the folder's other events belong to no track this player plays.
                walkContainer(inner, trackCtx, range, nullptr);
            }
            continue;
        }
        if (!track)
            continue;
        // A refresh collects only the clients that asked for it (the others keep what they
        // hold), their parts and the events outside them alike; a locate has dropped
        // everything, so it chases every client.
        const bool collected = !(range.stateFlags & kRefreshing) || isClientDirty(track);
        double end = ctx.getAbsoluteEnd(event);
        if (event->isPart() && event->getListNode()) {
            if (!isBefore(range.from, end) || !isBefore(start, range.to))
                continue;
            if (event->isSpecialEvent()) {
                MPlayContext partCtx(ctx, event);
                walkContainer(event, partCtx, range, track);
            } else if (collected) {
                playPart(event, ctx, range, track);
            }
            continue;
        }
        if (collected && isBefore(range.from, end) && (range.chase || !isBefore(start, range.from)))
            playEvent(event, ctx, range, track);
    }
    accessor->release();
}

bool MPlayer::playPart(MEvent* part, const MContext& ctx, const Range& range, MTrackEvent* track)
{
    MPlayContext partCtx(ctx, part);
    double partStart = ctx.getAbsoluteStart(part);
    double partEnd = ctx.getAbsoluteEnd(part);
    MAccessor* accessor = part->newAccessor(MAccessor::kRead);
    if (!accessor)
        return false;
    accessor->setFilter(&walkFilter_);
    if (!range.chase)
        accessor->seek(partCtx.absoluteToLocal(range.from - 0.001));
    bool any = false;
    while (MEvent* event = accessor->next()) {
        double start = partCtx.getAbsoluteStart(event);
        if (!isBefore(start, range.to) || !isBefore(start, partEnd))
            break;
        // What begins before the part is not heard in it, even where it would sound on into it.
        if (isBefore(start, partStart))
            continue;
        bool due = !isBefore(start, range.from);
        bool chased = !due && range.chase && isBefore(range.from, partCtx.getAbsoluteEnd(event)) &&
                      event->passesInputFilter(MEvent::kChaseFilter);
        if (!due && !chased)
            continue;
        made_.clear();
        if (!createPlaybackEvents(partCtx, event, made_))
            continue;
        for (PEvent* pe : made_) {
            if (chased) {
                pe->trimStart(range.from - pe->getTime());
                // A message holds its value until the next one: its playback event has no
                // extent to lose, and moving its start must not leave it a negative length.
                if (event->isPointEvent() && pe->getLength() < 0.0)
                    pe->setLength(0.0);
            }
            if (!(chased && event->isPointEvent()) && pe->getEnd() > partEnd)
                pe->setEnd(partEnd);
            if (pe->getTime() < partStart)
                pe->trimStart(partStart - pe->getTime());
            if (pe->getLength() < 0.0) {
                pe->release();
                continue;
            }
            if (range.clipEnd && pe->getEnd() > range.cutPosition)
                pe->setEnd(range.cutPosition - 0.001);
            pe->setTime(pe->getTime() + range.timeShift);
            if (!pe->getOwner())
                pe->setOwner(part);
            pe->setMode(range.mode);
            deliver(range, track, pe);
            any = true;
        }
    }
    made_.clear();
    accessor->release();
    return any;
}

bool MPlayer::playEvent(MEvent* event, const MContext& ctx, const Range& range, MTrackEvent* track)
{
    made_.clear();
    if (!createPlaybackEvents(ctx, event, made_) || made_.empty())
        return false;
    PEvent* pe = made_[0];
    releaseAll(made_, 1);
    pe->setMode(range.mode);
    if (!pe->getOwner())
        pe->setOwner(track);
    if (range.clipStart && pe->getEnd() > range.from && pe->getTime() < range.from)
        pe->trimStart(range.from - pe->getTime());
    if (range.clipEnd && pe->getEnd() > range.cutPosition)
        pe->setEnd(range.cutPosition);
    pe->setTime(pe->getTime() + range.timeShift);
    deliver(range, track, pe);
    return true;
}

void MPlayer::deliver(const Range&, MTrackEvent* track, PEvent* event)
{
    if (track && track->getTrack())
        track->getTrack()->addPlaybackEvent(event);
    event->release();
}

} // namespace vorn
