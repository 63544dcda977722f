// Solo handlers' relations and link groups, and the solo manager: solo propagation along the
// routing and the link groups, the mutes a solo brings, the user's mutes and solo defeat.
#include "devices/psolohandler.h"

#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <iterator>

namespace vorn {

// The manager's command handler and its indicators' controller. Static like the manager: its
// reference count does not decide its lifetime.
class PSoloManagerFace : public CmObject
{
public:
    explicit PSoloManagerFace(PSoloManager& manager);
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int64_t notify(FMessage* message) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Both pointers stay fixed for the face's life, so onChanged can tell the indicators apart by
    // address.
    UValue* const muteIndicator;
    UValue* const soloIndicator;

private:
    PSoloManager& manager_;
};

namespace {

using List = std::vector<PSoloHandler*>;

// registerCommands enters these two texts in the command table and notify compares against them;
// sharing the constants keeps both sides equal.
constexpr const char* kDeactivateAllSolo = "Deactivate All Solo";
constexpr const char* kUnmuteAll = "Unmute All";

const OneTimeProcedure gStart(true, &PSoloManager::registerCommands, "PSoloManager", 50);
const OneTimeProcedure gStop(false, &PSoloManager::unregisterCommands, "PSoloManager", 50);

// Compares addresses only and never looks into the handler, so null is simply not found.
bool contains(const List& list, const PSoloHandler* handler)
{
    return std::find(list.begin(), list.end(), handler) != list.end();
}

// Takes the handler out of the list; false when it was not in it.
bool eraseFrom(List& list, const PSoloHandler* handler)
{
    auto it = std::find(list.begin(), list.end(), handler);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// What getLinkGroup refers to for an unlinked handler, so callers can loop over the result without
// a null check.
const List kNoGroup;

} // namespace

// The manager forgets the handler first, while its relations still stand, because releasing a solo
// walks the sources, destinations and link group. Each loop below ends because every removal takes
// the last entry out of the list it reads.
PSoloHandler::~PSoloHandler()
{
    PSoloManager::instance().forget(this);
    while (!sources_.empty())
        removeSource(sources_.back());
    while (!destinations_.empty())
        removeDestination(destinations_.back());
    leaveLinkGroup();
    while (!muteSources_.empty())
        removeMuteSource(muteSources_.back());
    // These lists belong to the other handlers, so the removal runs on them; it also erases the
    // entry here.
    while (!muteFollowed_.empty())
        muteFollowed_.back()->removeMuteSource(this);
}

// Only the other handler moves; its former partners do not come along. With groups {A, B} and {C,
// D}, A.link(C) gives {A, B, C}, and D is left without a group.
void PSoloHandler::link(PSoloHandler* other)
{
    if (!other || other == this || isLinked(other))
        return;
    if (!linkGroup_)
        linkGroup_ = new List{this};
    // Must come before linkGroup_ is overwritten below, or the old group's list would keep a
    // pointer to a handler that no longer knows of it.
    other->leaveLinkGroup();
    linkGroup_->push_back(other);
    other->linkGroup_ = linkGroup_;
}

void PSoloHandler::unlink(PSoloHandler* other)
{
    if (other && other != this && isLinked(other))
        other->leaveLinkGroup();
}

void PSoloHandler::leaveLinkGroup()
{
    // Kept in a local because the member's own pointer is cleared before the list is examined and
    // perhaps deleted.
    List* group = linkGroup_;
    if (!group)
        return;
    eraseFrom(*group, this);
    linkGroup_ = nullptr;
    if (group->size() > 1)
        return;
    // A group of one is no group.
    for (PSoloHandler* last : *group)
        last->linkGroup_ = nullptr;
    delete group;
}

bool PSoloHandler::isLinked(const PSoloHandler* other) const
{
    // The handler is in its own group's list, yet it does not count as linked to itself.
    return linkGroup_ && other != this && contains(*linkGroup_, other);
}

// Refers to the live list, which changes with link and unlink and is deleted when the group
// dissolves; code that calls owners while walking it should take a copy, as setMute does.
const std::vector<PSoloHandler*>& PSoloHandler::getLinkGroup() const { return linkGroup_ ? *linkGroup_ : kNoGroup; }

void PSoloHandler::addSource(PSoloHandler* source)
{
    // Checking one side is enough for duplicates: the two mirrored lists are changed together,
    // here and in removeSource.
    if (!source || source == this || hasSource(source))
        return;
    sources_.push_back(source);
    source->destinations_.push_back(this);
}

void PSoloHandler::removeSource(PSoloHandler* source)
{
    if (source && eraseFrom(sources_, source))
        eraseFrom(source->destinations_, this);
}

bool PSoloHandler::hasSource(const PSoloHandler* source) const { return contains(sources_, source); }

void PSoloHandler::addDestination(PSoloHandler* destination)
{
    if (destination)
        destination->addSource(this);
}

void PSoloHandler::removeDestination(PSoloHandler* destination)
{
    if (destination)
        destination->removeSource(this);
}

bool PSoloHandler::hasDestination(const PSoloHandler* destination) const
{
    return contains(destinations_, destination);
}

bool PSoloHandler::hasSoloedSource() const
{
    return std::any_of(sources_.begin(), sources_.end(), [](const PSoloHandler* s) { return s->isSoloed(); });
}

void PSoloHandler::addMuteSource(PSoloHandler* source)
{
    if (!source || source == this || hasMuteSource(source))
        return;
    muteSources_.push_back(source);
    source->muteFollowed_.push_back(this);
}

void PSoloHandler::removeMuteSource(PSoloHandler* source)
{
    // Null is never added, so the search fails for it before the source is used.
    if (eraseFrom(muteSources_, source))
        eraseFrom(source->muteFollowed_, this);
}

bool PSoloHandler::hasMuteSource(const PSoloHandler* source) const { return contains(muteSources_, source); }

PSoloManager& PSoloManager::instance()
{
    // Never destroyed: handlers that are static objects may go after it at exit.
    static PSoloManager* manager = new PSoloManager;
    return *manager;
}

// Applies the stored flags by one of three routes: a soloed handler solos again, any other is
// muted to suit a running solo, and without a solo a stored mute is set again as the user's.
bool PSoloManager::registerHandler(PSoloHandler* handler)
{
    if (!handler)
        return false;
    if (!contains(handlers_, handler))
        handlers_.push_back(handler);
    if (handler->isSoloed()) {
        // Cleared first, since solo returns at once when the flag already has the wanted state,
        // and the handler would be neither counted nor spread. The normal mode is given so that
        // joining never unsoloes others.
        handler->setFlag(PSoloHandler::kSoloed, false);
        solo(handler, true, kModeNormal);
    } else if (isSoloActive()) {
        // The running solo mutes it, a solo-defeated one only by the user's own mute, which
        // stays remembered either way.
        const bool mute = !handler->isSoloDefeated() || handler->isUserMuted();
        handler->setFlag(PSoloHandler::kMuted, handler->applyMute(mute));
    } else if (handler->isUserMuted() || handler->isMuted()) {
        // Cleared for the same reason: setMute does nothing when the mute flag already agrees, and
        // the owner and link group would not be reached.
        handler->setFlag(PSoloHandler::kMuted, false);
        setMute(handler, true);
    }
    updateIndicators();
    return true;
}

bool PSoloManager::unregisterHandler(PSoloHandler* handler)
{
    if (!contains(handlers_, handler))
        return false;
    const bool soloed = handler->isSoloed();
    // Done while the handler is still listed, because solo refuses one that is not.
    if (soloed)
        solo(handler, false, kModeNormal);
    forget(handler);
    // Set back only after forget, which would otherwise take the handler for a soloed one and
    // release it again.
    if (soloed)
        handler->setFlag(PSoloHandler::kSoloed, true);
    // A mute that only a solo set ends as the handler leaves that solo: kept, it would come
    // back as the user's own mute at the next registration, though the solo had ended.
    const bool muted = handler->isMuted();
    // updateMutes no longer visits the handler, so the solo's mute has to be lifted here. With
    // unrelated A and B soloed, unregistering A first unsoloes it, B's solo then mutes it, and
    // this line unmutes it.
    if (muted && !handler->isUserMuted())
        handler->setFlag(PSoloHandler::kMuted, handler->applyMute(false));
    if (muted)
        updateIndicators();
    return true;
}

void PSoloManager::forget(PSoloHandler* handler)
{
    // A handler that goes while soloed (destroyed while registered) releases its solo chain and
    // what its routing pulled in, as unregistering does. From the destructor its applySolo and
    // applyMute are the base's, which take the request and touch no owner. Inside a running
    // propagation the release would only be queued: then it just leaves the solo count.
    if (handler->isSoloed() && isSoloable(handler) && workQueue_.empty())
        solo(handler, false, kModeNormal);
    // Asked again because the release above normally cleared the flag. Both answers are needed
    // before the lists are emptied, since they depend on finding the handler there.
    const bool soloed = handler->isSoloed() && isSoloable(handler);
    const bool mutedHere = handler->isMuted() && isRegistered(handler);
    for (List* list : {&handlers_, &inputHandlers_, &pending_, &soloChain_, &muteReached_})
        list->erase(std::remove(list->begin(), list->end(), handler), list->end());
    // The work queue also keeps a count for each waiting handler, so it has its own removal.
    workQueue_.remove(handler);
    if (initiator_ == handler)
        initiator_ = nullptr;
    if (soloed) {
        if (soloCount_ > 0)
            --soloCount_;
        updateMutes();
    } else if (mutedHere) {
        // Its mute no longer lights the mute indicator.
        updateIndicators();
    }
}

void PSoloManager::registerInputHandler(PSoloHandler* handler)
{
    // The handler is only listed here; its flags reach the owner through setMute or reapplyAll.
    if (handler && !contains(inputHandlers_, handler))
        inputHandlers_.push_back(handler);
}

void PSoloManager::unregisterInputHandler(PSoloHandler* handler)
{
    if (eraseFrom(inputHandlers_, handler) && handler->isMuted())
        updateIndicators();
}

bool PSoloManager::isRegistered(const PSoloHandler* handler) const
{
    return contains(handlers_, handler) || isInputHandler(handler);
}

bool PSoloManager::isSoloable(const PSoloHandler* handler) const { return contains(handlers_, handler); }

bool PSoloManager::isInputHandler(const PSoloHandler* handler) const { return contains(inputHandlers_, handler); }

bool PSoloManager::solo(PSoloHandler* handler, bool on, int32_t mode)
{
    // Resolved first, so that with the manager's mode set to defeat a plain request changes the
    // solo defeat instead of the solo.
    if (mode == kModeDefault)
        mode = soloMode_;
    if (!handler)
        return false;
    if (mode == kModeDefeat) {
        // Defeat asks for less than a solo: input handlers are registered but not soloable, and
        // pass here.
        if (!isRegistered(handler))
            return false;
        toggleSoloDefeat(handler, on);
        return true;
    }
    if (handler->isSoloed() == on)
        return true;
    if (!isSoloable(handler))
        return false;
    if (!workQueue_.empty()) {
        // Asked by an owner while a propagation runs: it joins that one.
        propagateSolo(handler, on);
        return true;
    }
    // setSoloState reads this to let the initiator and its link partners into the solo despite a
    // user mute. It is cleared again on every way out below.
    initiator_ = handler;
    if (on) {
        // The front entry records who started the action; unsoloing that same handler next takes
        // the whole chain back.
        soloChain_.assign(1, handler);
        // The first solo remembers the present mutes, because updateMutes is about to overwrite
        // them. With A muted, B not, and C soloed, both get muted, and afterwards only A stays so.
        // In a later solo the flags already hold the solo's mutes, which must not be taken for the
        // user's.
        if (soloCount_ == 0)
            for (PSoloHandler* h : handlers_)
                h->setFlag(PSoloHandler::kUserMute, h->isMuted());
        if (mode == kModeExclusive) {
            // A copy is walked because owners are called in the loop, and one that joined or left
            // the manager would upset a walk of handlers_ itself.
            const List others = handlers_;
            for (PSoloHandler* h : others)
                if (h != handler)
                    propagateSolo(h, false);
            // Counted from the flags, since an owner may have refused to leave its solo.
            soloCount_ = countSoloed();
        }
    } else if (!soloChain_.empty() && soloChain_.front() == handler) {
        // The handler started the last solo action: everything that action soloed goes with it.
        for (PSoloHandler* h : soloChain_) {
            // The chain can name a handler twice: solo puts the initiator in front and
            // setSoloState adds it again. Entries that are no longer soloed are passed over, which
            // keeps the count right.
            if (!h->isSoloed())
                continue;
            h->setFlag(PSoloHandler::kSoloed, h->applySolo(false));
            if (!h->isSoloed() && soloCount_ > 0)
                --soloCount_;
        }
        updateMutes();
        soloChain_.clear();
        initiator_ = nullptr;
        return true;
    } else {
        // Another handler than the starter leaves, so the chain no longer describes one action.
        // The starter, when unsoloed later, goes through propagateSolo, which spares what other
        // soloed handlers need.
        soloChain_.clear();
    }
    propagateSolo(handler, on);
    // Mutes are derived once from the finished solo states, so owners are not muted and unmuted
    // again along the way.
    updateMutes();
    initiator_ = nullptr;
    return true;
}

void PSoloManager::propagateSolo(PSoloHandler* handler, bool on)
{
    if (handler->isSoloed() == on)
        return;
    if (!workQueue_.empty()) {
        // Asked from inside a running propagation: done with that one's state.
        if (isSoloable(handler) && !contains(pending_, handler))
            pending_.push_back(handler);
        return;
    }
    // A filled work queue is the sign that a propagation is running. Nothing is popped during the
    // walk, so requests made by owners meanwhile see it and go to pending_.
    workQueue_.push(handler);
    for (;;) {
        // Link-group members reached on the way join the queue while it is walked.
        for (size_t i = 0; i < workQueue_.items.size(); ++i)
            processSolo(workQueue_.items[i], on);
        // Each parked request gets a round of its own, with the same state as the first. No owner
        // is called between emptying and refilling the queue, so none can start a second
        // propagation there.
        workQueue_.clear();
        if (pending_.empty())
            break;
        workQueue_.push(pending_.front());
        pending_.erase(pending_.begin());
    }
}

// Turns the handler itself first, then its routing. When unsoloing this order matters: a root
// still soloed would count as needing its neighbours, and spread would leave them on.
void PSoloManager::processSolo(PSoloHandler* handler, bool on)
{
    if (handler->isSoloed() != on)
        setSoloState(handler, on, workQueue_);
    // A handler that stayed out of the solo does not pull its routing in.
    if (handler->isSoloed() != on)
        return;
    // Each walk keeps to one direction. With A and B both routed into a bus, soloing A reaches the
    // bus as a destination but does not turn back to the bus's other source, so B stays out and is
    // muted.
    spread(handler, on, Direction::kSources);
    spread(handler, on, Direction::kDestinations);
}

void PSoloManager::setSoloState(PSoloHandler* handler, bool on, Queue& queue)
{
    // Stops a solo at input handlers and unregistered ones met in the routing; the callers see the
    // unchanged state and go no further.
    if (!isSoloable(handler))
        return;
    // A muted channel is not pulled into a solo by routing, only by its link group.
    if (on && initiator_ && initiator_ != handler && handler->isUserMuted() && !initiator_->isLinked(handler))
        return;
    // The owner's answer decides, not the request: if it refuses, the state before and after is
    // equal and the count does not move.
    const bool was = handler->isSoloed();
    handler->setFlag(PSoloHandler::kSoloed, handler->applySolo(on));
    // Added when switching off or refused as well; such entries do no harm, since solo skips those
    // not soloed.
    soloChain_.push_back(handler);
    if (handler->isSoloed() && !was)
        ++soloCount_;
    else if (!handler->isSoloed() && was && soloCount_ > 0)
        --soloCount_;
    // Partners join the caller's queue. From processSolo that is the work queue, so they spread
    // both ways; from spread they go on in its one direction. In the work queue visited handlers
    // stay waiting, so a partner enters it only once.
    for (PSoloHandler* member : handler->getLinkGroup())
        if (member != handler && member->isSoloed() != on && !queue.isWaiting(member))
            queue.push(member);
}

// Walks breadth first from the root's neighbours on one side, turning each handler and going on to
// its neighbours on the same side.
void PSoloManager::spread(PSoloHandler* root, bool on, Direction direction)
{
    const auto onward = [direction](PSoloHandler* h) -> const List& {
        return direction == Direction::kSources ? h->sources_ : h->destinations_;
    };
    const auto otherSide = [direction](PSoloHandler* h) -> const List& {
        return direction == Direction::kSources ? h->destinations_ : h->sources_;
    };
    Queue queue;
    for (PSoloHandler* h : onward(root))
        if (h->isSoloed() != on)
            queue.push(h);
    while (!queue.empty()) {
        PSoloHandler* p = queue.pop();
        // Several routes can lead to one handler; a later place in the queue finds it already
        // done.
        if (p->isSoloed() == on)
            continue;
        // Still needed by another soloed handler on its other side: p keeps its solo.
        const List& needers = otherSide(p);
        // With A and B soloed and both feeding a bus, unsoloing A finds B among the bus's sources
        // and leaves the bus on. Once B goes too, no source is soloed and the bus follows.
        if (!on && std::any_of(needers.begin(), needers.end(), [](const PSoloHandler* h) { return h->isSoloed(); }))
            continue;
        setSoloState(p, on, queue);
        // A handler that stayed out, such as a user-muted channel, also ends the walk along its
        // branch.
        if (p->isSoloed() != on)
            continue;
        for (PSoloHandler* next : onward(p))
            if (next->isSoloed() != on)
                queue.push(next);
    }
}

void PSoloManager::Queue::push(PSoloHandler* handler)
{
    items.push_back(handler);
    // A handler new to the map starts from zero, so this counts its places from next onward.
    ++waiting[handler];
}

// Needs a queue that is not empty. The entry stays in items and only next moves on.
PSoloHandler* PSoloManager::Queue::pop()
{
    PSoloHandler* handler = items[next++];
    const auto count = waiting.find(handler);
    // isWaiting asks only whether the key exists, so a count of zero must be erased. A handler
    // pushed twice still waits after the first pop and no longer after the second.
    if (--count->second == 0)
        waiting.erase(count);
    return handler;
}

void PSoloManager::Queue::remove(const PSoloHandler* handler)
{
    if (waiting.erase(handler) == 0)
        return;
    // Places before the next are visited and not counted; only those after it go.
    items.erase(std::remove(items.begin() + std::ptrdiff_t(next), items.end(), handler), items.end());
}

void PSoloManager::Queue::clear()
{
    items.clear();
    // Goes with the emptied list, since empty compares this place with the list's size.
    next = 0;
    waiting.clear();
}

void PSoloManager::updateMutes()
{
    for (PSoloHandler* h : handlers_) {
        // A defeated handler's mute is settled by toggleSoloDefeat, setMute and registration, not
        // by the solo.
        if (h->isSoloDefeated())
            continue;
        if (soloCount_ > 0) {
            // During a solo muted must be the opposite of soloed, so equal flags are the two cases
            // to correct: soloed yet muted, or neither. Owners already in the right state are not
            // called.
            if (h->isMuted() == h->isSoloed())
                h->setFlag(PSoloHandler::kMuted, h->applyMute(!h->isSoloed()));
        } else if (h->isMuted() != h->isUserMuted()) {
            h->setFlag(PSoloHandler::kMuted, h->applyMute(h->isUserMuted()));
        }
    }
    updateIndicators();
}

int32_t PSoloManager::setMute(PSoloHandler* handler, bool on)
{
    if (!handler || handler->isMuted() == on)
        return 1;
    // Only the outermost call resets the list of reached handlers and refreshes the indicators;
    // calls for partners and mute sources run nested.
    const bool nested = muteNested_;
    muteNested_ = true;
    if (!nested)
        muteReached_.clear();
    // Entered before the mute spreads, so that a partner or source leading back here finds the
    // handler already reached.
    muteReached_.push_back(handler);
    if (isSoloActive() && !handler->isSoloDefeated() && isSoloable(handler)) {
        // Unmuting a handler the solo muted adds it to the solo; muting a soloed one takes it out.
        solo(handler, !on, kModeNormal);
        // While a solo remains, its updateMutes has settled the mutes and the user's mute is left
        // alone. If muting the last soloed handler ended the solo, the code goes on and sets the
        // mute as the user's own.
        if (isSoloActive()) {
            if (!nested) {
                muteNested_ = false;
                updateIndicators();
            }
            return 1;
        }
    }
    // Both flags take the owner's answer, so a refused mute is not remembered as the user's.
    const bool muted = handler->applyMute(on);
    handler->setFlag(PSoloHandler::kMuted, muted);
    handler->setFlag(PSoloHandler::kUserMute, muted);
    // A copy, because the owners called below may change the links.
    const List group = handler->getLinkGroup();
    for (PSoloHandler* member : group)
        if (member != handler && member->isMuted() != on && !contains(muteReached_, member))
            setMute(member, on);
    if (muteGroupSources_) {
        const List sources = handler->muteSources_;
        for (PSoloHandler* source : sources)
            if (!contains(muteReached_, source))
                setMute(source, on);
    }
    if (!nested) {
        muteNested_ = false;
        updateIndicators();
    }
    return 1;
}

void PSoloManager::deactivateAllSolo()
{
    initiator_ = nullptr;
    // Every handler is turned off in its own right; spreading alone would keep those that another
    // soloed handler still needs.
    const List all = handlers_;
    for (PSoloHandler* h : all)
        propagateSolo(h, false);
    // Zero unless an owner refused to leave the solo.
    soloCount_ = countSoloed();
    soloChain_.clear();
    updateMutes();
}

void PSoloManager::unmuteAll()
{
    if (!isSoloActive()) {
        const List all = handlers_;
        for (PSoloHandler* h : all)
            setMute(h, false);
        const List inputs = inputHandlers_;
        for (PSoloHandler* h : inputs)
            setMute(h, false);
    }
    // Runs during a solo too: after an edit of the mute indicator it shows again whether something
    // is muted.
    updateIndicators();
}

bool PSoloManager::reapplyAll()
{
    // Taken from the flags rather than soloCount_, which may not match flags that were restored as
    // a whole word.
    const int32_t soloed = countSoloed();
    for (PSoloHandler* h : handlers_) {
        // A solo-defeated handler keeps its user's mute: the defeat lifts only the solo's.
        const bool mute = soloed > 0 && !h->isSoloDefeated() ? !h->isSoloed() : h->isUserMuted();
        // Unlike updateMutes, this calls the owner even when the flag already agrees, so that its
        // actual state follows the flag.
        h->setFlag(PSoloHandler::kMuted, h->applyMute(mute));
    }
    for (PSoloHandler* h : inputHandlers_)
        h->setFlag(PSoloHandler::kMuted, h->applyMute(h->isUserMuted()));
    soloCount_ = soloed;
    updateIndicators();
    return true;
}

void PSoloManager::toggleSoloDefeat(PSoloHandler* handler, bool on)
{
    // An unlinked handler has an empty group and stands alone; otherwise the whole group changes
    // together.
    List members = handler->getLinkGroup();
    if (members.empty())
        members.push_back(handler);
    if (on) {
        // Comes before the loop, because leaving a solo while others last mutes the handler again;
        // the loop then brings it back to the user's mute.
        if (handler->isSoloed())
            solo(handler, false, kModeNormal);
        // The defeat lifts the solo's mute; a mute of the user's own stays.
        for (PSoloHandler* h : members) {
            h->setFlag(PSoloHandler::kSoloDefeat, true);
            h->setFlag(PSoloHandler::kMuted, h->applyMute(h->isUserMuted()));
        }
    } else {
        for (PSoloHandler* h : members)
            h->setFlag(PSoloHandler::kSoloDefeat, false);
        // The active solo mutes them again.
        updateMutes();
    }
    updateIndicators();
}

int32_t PSoloManager::muteDisplayState(uint32_t flags)
{
    // Tested first, so a handler with both flags shows the user's mute: flags 0x6 give 2, 0x2
    // gives 3 and 0 gives 1.
    if (flags & PSoloHandler::kUserMute)
        return 2;
    if (flags & PSoloHandler::kMuted)
        return 3;
    return 1;
}

int32_t PSoloManager::countSoloed() const
{
    return int32_t(std::count_if(handlers_.begin(), handlers_.end(), [](const PSoloHandler* h) { return h->isSoloed(); }));
}

bool PSoloManager::updateMuteIndicator()
{
    const auto muted = [](const PSoloHandler* h) { return h->isMuted(); };
    anyMuted_ = std::any_of(handlers_.begin(), handlers_.end(), muted) ||
                std::any_of(inputHandlers_.begin(), inputHandlers_.end(), muted);
    UValue* indicator = getMuteIndicator();
    indicator->setController(&face(), kMuteIndicatorTag, false);
    indicator->setInt(anyMuted_ ? 1 : 0);
    return anyMuted_;
}

bool PSoloManager::updateSoloIndicator()
{
    UValue* indicator = getSoloIndicator();
    indicator->setController(&face(), kSoloIndicatorTag, false);
    indicator->setInt(isSoloActive() ? 1 : 0);
    return isSoloActive();
}

void PSoloManager::updateIndicators()
{
    updateSoloIndicator();
    updateMuteIndicator();
}

UValue* PSoloManager::getMuteIndicator() { return face().muteIndicator; }

UValue* PSoloManager::getSoloIndicator() { return face().soloIndicator; }

CmObject* PSoloManager::getCommandHandler() { return &face(); }

PSoloManagerFace& PSoloManager::face()
{
    // Made once and never replaced, so unregisterCommands hands over the same pointer that
    // registerCommands added.
    if (!face_)
        face_ = new PSoloManagerFace(*this);
    return *face_;
}

bool PSoloManager::registerCommands()
{
    static constexpr GCommandDefinition kCommands[] = {
        {"Edit", kDeactivateAllSolo, 0, UKeyType::kNone, 0, nullptr, nullptr},
        {"Edit", kUnmuteAll, 0, UKeyType::kNone, 0, nullptr, nullptr},
    };
    if (GCommandManager* commands = GCommandManager::instance()) {
        commands->addCommands(kCommands, static_cast<int32_t>(std::size(kCommands)));
        commands->addCommandHandler(instance().getCommandHandler());
    }
    return true;
}

bool PSoloManager::unregisterCommands()
{
    if (GCommandManager* commands = GCommandManager::instance())
        commands->removeCommandHandler(instance().getCommandHandler());
    return true;
}

PSoloManagerFace::PSoloManagerFace(PSoloManager& manager)
    : muteIndicator(new UValue()), soloIndicator(new UValue()), manager_(manager)
{
    muteIndicator->setController(this, PSoloManager::kMuteIndicatorTag, false);
    soloIndicator->setController(this, PSoloManager::kSoloIndicatorTag, false);
}

int64_t PSoloManagerFace::notify(FMessage* message)
{
    // Both messages pass the same checks, so "CanInterpret" answers 1 for just those commands that
    // "Interpret" runs.
    if (!message || !(message->isId("CanInterpret") || message->isId("Interpret")))
        return 0;
    CmObject* object = message->getObject("Action");
    if (!object)
        return -1;
    // The type has to be known before the cast below.
    if (!object->isTypeOf("GAction", true))
        return 0;
    const auto* action = static_cast<GAction*>(object);
    if (action->getCategory().compare(ConstString("Edit")) != 0)
        return 0;
    const bool deactivate = action->getName().compare(ConstString(kDeactivateAllSolo)) == 0;
    if (!deactivate && action->getName().compare(ConstString(kUnmuteAll)) != 0)
        return 0;
    if (message->isId("Interpret")) {
        if (deactivate)
            manager_.deactivateAllSolo();
        else
            manager_.unmuteAll();
    }
    return 1;
}

void PSoloManagerFace::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != kMsgChanged)
        return;
    // Each indicator works as a button for its own command, whatever value the edit gave it.
    if (changedObject == muteIndicator)
        manager_.unmuteAll();
    else if (changedObject == soloIndicator)
        manager_.deactivateAllSolo();
}


} // namespace vorn
