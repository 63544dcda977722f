// VstOpPatcher: the link's arrangement and routes, fitting its operator, and the connections,
// thru paths, delays, mergers and splitters that realise the routes.
#include "vstprocessor/vstoppatcher.h"

#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fstream.h"

#include <algorithm>

namespace vorn {

namespace {

// Speaker type of the single channel a new input delay starts with. prepareThruPath uses it for
// the first delayed speaker; later speakers get the type that addChannel returns.
constexpr int32_t kGenericFirst = -1;
// Stored route peers: the neighbouring link, the link's operator, anything else.
constexpr int32_t kPeerNeighbour = -2;
// These ids are written to and read from saved data, so changing a value makes routes stored
// earlier resolve to another peer. restore and readBinary turn any id other than -2 and 0 into a
// null peer and leave that route out.
constexpr int32_t kPeerOperator = 0;
constexpr int32_t kPeerOther = -1;

FUnknown* createPatcher()
{
    return new VstOpPatcher();
}

// A null arrangement counts as one without speakers, so callers can pass a bus lookup straight in
// without testing it first.
bool arrangementHas(const ASpeakerArrangement* arrangement, int32_t speaker)
{
    return arrangement && arrangement->hasSpeaker(speaker);
}

IPtr<VstSpeakerConnection> makeRoute(VstOperator* peer, int32_t bus, int32_t speaker)
{
    auto route = IPtr<VstSpeakerConnection>::adopt(new VstSpeakerConnection());
    route->set(peer, bus, speaker);
    return route;
}

// A copy of each route of the list.
VstOpPatcher::RouteList copyRoutes(const VstOpPatcher::RouteList& routes)
{
    // The route objects are duplicated, not shared, so editing a route of the copy leaves the
    // source list alone. The peers inside still name the same operators and links.
    VstOpPatcher::RouteList copy;
    for (const IPtr<VstSpeakerConnection>& route : routes)
        copy.push_back(IPtr<VstSpeakerConnection>::adopt(new VstSpeakerConnection(*route)));
    return copy;
}

// One static object backs every empty result, so the returned reference stays valid after the call
// and getArrangement can hand it on when the link has no input arrangement.
const ASpeakerArrangement& emptyArrangement()
{
    static const ASpeakerArrangement empty;
    return empty;
}

} // namespace

MetaClass VstOpPatcher::metaClass("VstOpPatcher", &createPatcher, nullptr, &VstOperator::metaClass);

VstOpPatcher::VstOpPatcher(const char* name)
{
    setName(name);
}

// The clone takes over the pointers to the operator and both neighbours as they are, but copies
// its route lists route by route. Because children_ is cleared in the body, hasChild(operator_) is
// false in the clone, and this is what makes releaseMergers leave the original's operator wiring
// alone.
VstOpPatcher::VstOpPatcher(const VstOpPatcher& other)
    : VstOperator(other), lastOperatorLatency_(other.lastOperatorLatency_), previousLink_(other.previousLink_),
      operator_(other.operator_), previous_(other.previous_), next_(other.next_)
{
    widenSpeakers_.assign(other.widenSpeakers_);
    requestedInput_.assign(other.requestedInput_);
    requestedOutput_.assign(other.requestedOutput_);
    for (const RouteList& routes : other.inputRoutes_)
        inputRoutes_.push_back(copyRoutes(routes));
    for (const RouteList& routes : other.outputRoutes_)
        outputRoutes_.push_back(copyRoutes(routes));
    // The node copy lists the original's helpers: the clone has none until its rebuild.
    children_.clear();
}

VstOpPatcher::~VstOpPatcher()
{
    // The order matters: releaseMergers disconnects the operator's buses only while operator_ is
    // set and still a child, so the operator has to go last.
    releaseMergers();
    releaseSplitters();
    releaseOperator();
}

bool VstOpPatcher::isPatcher(const CmObject* object)
{
    return object && object->isTypeOf("VstOpPatcher");
}

// The neighbour is kept twice, as a plain operator and as a link. If it is not a patcher,
// previousLink() is null, and the routing methods that need a previous link then return early.
void VstOpPatcher::setPrevious(VstOperator* link)
{
    previous_ = link;
    previousLink_ = isPatcher(link) ? static_cast<VstOpPatcher*>(link) : nullptr;
}

VstOpPatcher* VstOpPatcher::previousLink() const
{
    return previousLink_;
}

VstOpPatcher* VstOpPatcher::nextLink() const
{
    return isPatcher(next_) ? static_cast<VstOpPatcher*>(next_) : nullptr;
}

// Input bus 0 stands for the whole link, since setArrangement gives both buses the same speakers.
// The result refers to the bus's own arrangement, so a caller that needs the old speakers after a
// change must copy them first, as setArrangement does.
const ASpeakerArrangement& VstOpPatcher::getArrangement() const
{
    VstConnectionArrangement* bus = getInputBus(0);
    return bus && bus->getArrangement() ? *bus->getArrangement() : emptyArrangement();
}

VstOpMerger* VstOpPatcher::getMerger(int32_t index) const
{
    // An index outside the list, negative ones included, gives null.
    return index >= 0 && index < countMergers() ? mergers_[static_cast<size_t>(index)] : nullptr;
}

VstOpSplitter* VstOpPatcher::getSplitter(int32_t index) const
{
    return index >= 0 && index < countSplitters() ? splitters_[static_cast<size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Node and operator behaviour

void VstOpPatcher::resume()
{
    VstOperator::resume();
    if (!operator_)
        return;
    // The input delay gets its length when prepareThruPath creates it, so a changed operator
    // latency needs a full rebuild. If the latency goes from 0 to 64, for example, thru paths that
    // had no delay get one, and the new value is kept so that the next resume does not rebuild
    // again.
    const int32_t latency = operator_->getLatencySamples();
    if (latency != lastOperatorLatency_) {
        rebuild();
        lastOperatorLatency_ = latency;
    }
}

// Run by the next link at the start of its own process(), not by this link's process(), so that
// the split signals are ready just before they are consumed.
void VstOpPatcher::processSplitters()
{
    for (VstOpSplitter* splitter : splitters_)
        splitter->process();
}

bool VstOpPatcher::process()
{
    // The steps follow the signal: the previous link's splitters feed the operator and the delay,
    // these two produce their outputs, and the mergers combine them last. Running a merger earlier
    // would make it mix inputs that have not been produced yet.
    if (VstOpPatcher* previous = previousLink())
        previous->processSplitters();
    if (operator_)
        operator_->process();
    if (inputDelay_)
        inputDelay_->process();
    for (VstOpMerger* merger : mergers_)
        merger->process();
    return true;
}

bool VstOpPatcher::prepareBuffers(ABufferPool* pool)
{
    if (operator_)
        operator_->prepareBuffers(pool);
    if (inputDelay_)
        inputDelay_->prepareBuffers(pool);
    for (VstOpMerger* merger : mergers_)
        merger->prepareBuffers(pool);
    // The splitters get their buffers from the link that owns them, although it is the next link
    // that runs them.
    for (VstOpSplitter* splitter : splitters_)
        splitter->prepareBuffers(pool);
    return true;
}

void VstOpPatcher::armSilenceCheck(int32_t bus)
{
    if (operator_)
        operator_->armSilenceCheck(bus);
}

bool VstOpPatcher::checkSilent(int32_t bus)
{
    // Without an operator the answer is false, so an empty link does not report itself as silent.
    return operator_ && operator_->checkSilent(bus);
}

bool VstOpPatcher::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    // A link has one set of speakers for both of its sides, so the two arrangements are joined
    // first. Left and right in with left, right and centre out give a link with left, right and
    // centre, and the change is passed down the chain.
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    return setArrangement(&united, true);
}

// The link has no buffer of its own. A writer asking for its input is sent on to whatever takes
// the matching output, and if that is another link, the question travels further down the chain.
// Null means that nothing takes this speaker.
float* VstOpPatcher::getInputBuffer(int32_t bus, int32_t speaker)
{
    VstSpeakerConnection* connection = getOutputConnection(bus, speaker);
    if (!connection || !connection->getPeer())
        return nullptr;
    return connection->getPeer()->getInputBuffer(connection->getPeerBus(), connection->getPeerSpeakerType());
}

// The mirror of getInputBuffer: the request goes upstream to the producer. An unconnected speaker
// yields the shared silence buffer instead of null, so a reader always has something to read when
// no source is wired.
float* VstOpPatcher::getOutputBuffer(int32_t bus, int32_t speaker)
{
    VstSpeakerConnection* connection = getInputConnection(bus, speaker);
    if (!connection || !connection->getPeer())
        return VstProcessRoot::getSilenceBuffer();
    return connection->getPeer()->getOutputBuffer(connection->getPeerBus(), connection->getPeerSpeakerType());
}

int32_t VstOpPatcher::countSideChains()
{
    return operator_ ? operator_->countSideChains() : 0;
}

VstOpBus* VstOpPatcher::getSideChain(int32_t index)
{
    return operator_ ? operator_->getSideChain(index) : nullptr;
}

int32_t VstOpPatcher::getLatencySamples()
{
    // A disabled link reports 0 even with an operator in it, because its signal then bypasses the
    // operator. prepareThruPath uses this bounded value as the delay length, so a bypassed link
    // gets no input delay.
    return isEnabled() && operator_ ? boundLatency(operator_->getLatencySamples()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Arrangement and routes

bool VstOpPatcher::setArrangement(const ASpeakerArrangement* arrangement, bool propagate)
{
    // Null asks for an empty arrangement.
    const ASpeakerArrangement& wanted = arrangement ? *arrangement : emptyArrangement();
    // Equal speakers end the call here, before any route list is touched or the next link is told.
    if (wanted.hasSameSpeakers(getArrangement()))
        return true;
    ASpeakerArrangement old;
    // A real copy is needed, because getArrangement refers to the bus that is changed below. The
    // old order is used to find each kept speaker's former list.
    old.assign(getArrangement());
    std::vector<RouteList> oldInputs;
    std::vector<RouteList> oldOutputs;
    oldInputs.swap(inputRoutes_);
    oldOutputs.swap(outputRoutes_);

    ASpeakerArrangement united;
    // Speakers the operator asked for through widening stay in the link even if the wanted
    // arrangement lacks them, so a later change from upstream does not take away the places for
    // its extra outputs.
    wanted.unite(widenSpeakers_, united);
    // Connections of the old speakers go with the bus change; the routes are re-made below.
    setInputArrangement(0, &united);
    setOutputArrangement(0, &united);
    // The kept speakers' routes move over: the old lists are dropped right after.
    inputRoutes_.reserve(static_cast<size_t>(united.countSpeakers()));
    outputRoutes_.reserve(static_cast<size_t>(united.countSpeakers()));
    // Route list e belongs to speaker e of the arrangement, so the lists must be put into the new
    // order. If left, right becomes left, centre, right, list 0 stays, centre starts with an empty
    // list, and right's list moves from index 1 to 2.
    for (int32_t e = 0; e < united.countSpeakers(); ++e) {
        const int32_t o = old.indexOfSpeaker(united.getSpeakerType(e));
        const bool kept = o >= 0 && static_cast<size_t>(o) < oldInputs.size() && static_cast<size_t>(o) < oldOutputs.size();
        inputRoutes_.push_back(kept ? std::move(oldInputs[static_cast<size_t>(o)]) : RouteList());
        outputRoutes_.push_back(kept ? std::move(oldOutputs[static_cast<size_t>(o)]) : RouteList());
    }

    // The neighbours hold the other half of each direct route. Those naming a speaker this link no
    // longer has are removed; routes to an operator or to another bus stay.
    auto dropDirect = [this, &united](std::vector<RouteList>& lists) {
        for (RouteList& routes : lists) {
            routes.erase(std::remove_if(routes.begin(), routes.end(),
                                        [this, &united](const IPtr<VstSpeakerConnection>& route) {
                                            return route->getPeer() == this && route->getPeerBus() == 0 &&
                                                   !united.hasSpeaker(route->getPeerSpeakerType());
                                        }),
                         routes.end());
        }
    };
    if (VstOpPatcher* previous = previousLink())
        dropDirect(previous->outputRoutes_);
    VstOpPatcher* next = nextLink();
    if (next)
        dropDirect(next->inputRoutes_);
    // The next link first takes the same speakers, which carries the change on to the links after
    // it, and only then reroutes against them. Its rebuild also renews this link's output side,
    // while this link's own input side is left for the caller to rebuild.
    if (next && propagate) {
        ASpeakerArrangement nextOld;
        // Copied before the next link changes, so that autoRoute can tell whether anything differs
        // and leave hand-made routes in place when nothing does.
        nextOld.assign(next->getArrangement());
        next->setArrangement(&united, propagate);
        next->autoRoute(&old, &nextOld, true);
        next->rebuild();
        next->changed(kMsgChanged);
    }
    return true;
}

void VstOpPatcher::autoRoute(const ASpeakerArrangement* oldPreviousOutput, const ASpeakerArrangement* oldInput,
                             bool adaptTheOperator)
{
    VstOpPatcher* previous = previousLink();
    if (!previous)
        return;
    const ASpeakerArrangement& previousOutput = previous->getArrangement();
    // With both old arrangements given and both unchanged, the existing routes stay, including
    // edited ones. If either is null or differs, all routes between the two links are dropped and
    // made anew.
    if (oldPreviousOutput && oldInput && previousOutput.hasSameSpeakers(*oldPreviousOutput) &&
        getArrangement().hasSameSpeakers(*oldInput))
        return;
    // Holds the previous link's speakers that still need a way through. Suppose both links have
    // left, right and centre and the operator takes only left and right: these two are routed to
    // it and removed here, and centre is left over for a direct route.
    ASpeakerArrangement open;
    open.assign(previousOutput);
    previous->clearOutputRoutes();
    clearInputRoutes();
    if (operator_) {
        // Adapting comes before the operator's arrangements are read, since setArrangements may
        // change which speakers it takes and gives.
        if (adaptTheOperator)
            adaptOperator();
        ASpeakerArrangement* opInput = operator_->getInputArrangement(0);
        // Counting down keeps the loop correct while speakers are removed: taking out entry i
        // shifts only entries already visited.
        for (int32_t i = open.countSpeakers() - 1; i >= 0; --i) {
            int32_t speaker = open.getSpeakerType(i);
            if (arrangementHas(opInput, speaker)) {
                previous->addOutputRoute(speaker, operator_, 0, speaker);
                open.removeSpeaker(speaker);
            }
        }
        ASpeakerArrangement* opOutput = operator_->getOutputArrangement(0);
        const ASpeakerArrangement& own = getArrangement();
        for (int32_t i = own.countSpeakers() - 1; i >= 0; --i) {
            int32_t speaker = own.getSpeakerType(i);
            if (arrangementHas(opOutput, speaker))
                addInputRoute(speaker, operator_, 0, speaker);
        }
    }
    // A direct route is recorded twice, as an output route of the previous link and as an input
    // route here, and both halves must agree. The connection itself is made from the output half
    // in buildSplitters; the input half serves queries, storing and editing.
    for (int32_t i = 0; i < open.countSpeakers(); ++i) {
        int32_t speaker = open.getSpeakerType(i);
        if (!getArrangement().hasSpeaker(speaker))
            continue;
        previous->addOutputRoute(speaker, this, 0, speaker);
        addInputRoute(speaker, previous, 0, speaker);
    }
}

void VstOpPatcher::addInputRoute(int32_t speaker, VstOperator* source, int32_t bus, int32_t sourceSpeaker)
{
    // A speaker the link does not have is ignored without notice. Duplicates are not checked, so
    // adding the same route twice connects the source twice.
    if (RouteList* routes = getInputRoutes(speaker))
        routes->push_back(makeRoute(source, bus, sourceSpeaker));
}

void VstOpPatcher::addOutputRoute(int32_t speaker, VstOperator* target, int32_t bus, int32_t targetSpeaker)
{
    if (RouteList* routes = getOutputRoutes(speaker))
        routes->push_back(makeRoute(target, bus, targetSpeaker));
}

VstOpPatcher::RouteList* VstOpPatcher::getInputRoutes(int32_t speaker)
{
    // The speaker's place in the arrangement is also the index of its list. The size test covers
    // an arrangement with more speakers than there are lists. The pointer is good only until the
    // vector of lists changes.
    int32_t index = getArrangement().indexOfSpeaker(speaker);
    return index >= 0 && static_cast<size_t>(index) < inputRoutes_.size() ? &inputRoutes_[static_cast<size_t>(index)]
                                                                           : nullptr;
}

VstOpPatcher::RouteList* VstOpPatcher::getOutputRoutes(int32_t speaker)
{
    int32_t index = getArrangement().indexOfSpeaker(speaker);
    return index >= 0 && static_cast<size_t>(index) < outputRoutes_.size() ? &outputRoutes_[static_cast<size_t>(index)]
                                                                            : nullptr;
}

void VstOpPatcher::clearInputRoutes()
{
    for (RouteList& routes : inputRoutes_)
        routes.clear();
}

void VstOpPatcher::clearOutputRoutes()
{
    for (RouteList& routes : outputRoutes_)
        routes.clear();
}

void VstOpPatcher::resetRoutes(bool adaptTheOperator)
{
    if (VstOpPatcher* previous = previousLink())
        previous->clearOutputRoutes();
    // autoRoute returns early when both links are empty, since it is given two empty arrangements
    // to compare with. Clearing here first means the old routes are gone in that case too.
    clearInputRoutes();
    autoRoute(&emptyArrangement(), &emptyArrangement(), adaptTheOperator);
}

void VstOpPatcher::setRequestedArrangements(const ASpeakerArrangement* input, const ASpeakerArrangement* output)
{
    // The request is only noted here; adaptOperator applies it the next time it runs. Null or
    // empty withdraws the request for that side.
    requestedInput_.assign(input ? *input : emptyArrangement());
    requestedOutput_.assign(output ? *output : emptyArrangement());
}

// ---------------------------------------------------------------------------------------------
// Operator

void VstOpPatcher::releaseOperator()
{
    if (!operator_)
        return;
    removeChild(operator_);
    operator_ = nullptr;
}

void VstOpPatcher::setOperator(VstOperator* op, bool widen, bool resetRoutesToo)
{
    // The operator is fed by the previous link's output routes, so a link without a previous one
    // refuses the change and keeps what it has.
    VstOpPatcher* previous = previousLink();
    if (!previous)
        return;
    // The old operator goes first, and with operator_ null, resetRoutes makes only direct routes,
    // which leaves none naming it. If the new operator is to reset the routes anyway, this is left
    // to the later call so that the work is not done twice.
    if (operator_) {
        releaseOperator();
        if (!op) {
            requestedInput_.assign(emptyArrangement());
            requestedOutput_.assign(emptyArrangement());
            resetRoutes(true);
        } else if (!resetRoutesToo) {
            resetRoutes(true);
        }
    }
    widenSpeakers_.assign(emptyArrangement());
    // The link takes the previous link's speakers plus the operator's outputs. A mono link before
    // an operator with left and right outputs gives a link with mono, left and right. Without an
    // operator, widening brings it back to the previous link's speakers.
    if (widen) {
        if (op && op->getOutputArrangement(0)) {
            widenSpeakers_.assign(*op->getOutputArrangement(0));
            widenSpeakers_.sortSpeakers();
        }
        ASpeakerArrangement united;
        widenSpeakers_.unite(previous->getArrangement(), united);
        setArrangement(&united, true);
    }
    if (op) {
        // operator_ has to be set before the routes are reset, since autoRoute routes through the
        // operator only when it finds one. addChild makes the link its holder, which
        // releaseMergers later tests for.
        operator_ = op;
        addChild(op);
        // Without a route reset, adaptOperator only settles the operator's speakers and drops
        // routes to ones it lacks. It adds none, so the caller must supply the routes to the
        // operator, for instance through restore.
        if (resetRoutesToo)
            resetRoutes(true);
        else
            adaptOperator();
        // Noted now so that the next resume() does not see a changed latency and rebuild a second
        // time.
        lastOperatorLatency_ = op->getLatencySamples();
    }
    rebuild();
    changed(kMsgChanged);
}

void VstOpPatcher::dropRoutes(std::vector<RouteList>& lists, const VstOperator* peer, const ASpeakerArrangement* keep)
{
    for (RouteList& routes : lists) {
        routes.erase(std::remove_if(routes.begin(), routes.end(),
                                    [peer, keep](const IPtr<VstSpeakerConnection>& route) {
                                        // Only routes to the given peer are looked at, and only
                                        // their speaker is compared, not the bus. A null keep
                                        // holds no speaker, so every route to that peer goes.
                                        return route->getPeer() == peer && !arrangementHas(keep, route->getPeerSpeakerType());
                                    }),
                     routes.end());
    }
}

void VstOpPatcher::adaptOperator()
{
    VstOpPatcher* previous = previousLink();
    if (!previous || !operator_)
        return;
    // A request larger than the link can serve is forgotten. If six input speakers were requested
    // and the previous link has two, the request is cleared and the operator is offered those two
    // instead. The output side is checked against this link's own speakers.
    if (previous->getArrangement().countSpeakers() < requestedInput_.countSpeakers())
        requestedInput_.assign(emptyArrangement());
    if (getArrangement().countSpeakers() < requestedOutput_.countSpeakers())
        requestedOutput_.assign(emptyArrangement());
    ASpeakerArrangement in;
    ASpeakerArrangement out;
    in.assign(requestedInput_.countSpeakers() > 0 ? requestedInput_ : previous->getArrangement());
    out.assign(requestedOutput_.countSpeakers() > 0 ? requestedOutput_ : getArrangement());
    ASpeakerArrangement* opInput = operator_->getInputArrangement(0);
    ASpeakerArrangement* opOutput = operator_->getOutputArrangement(0);
    // Nothing is asked of an operator that already has the right speakers on both sides, and the
    // routes stay untouched.
    if (opInput && opOutput && opInput->hasSameSpeakers(in) && opOutput->hasSameSpeakers(out))
        return;
    const bool requested = requestedInput_.countSpeakers() > 0 || requestedOutput_.countSpeakers() > 0;
    operator_->setArrangements(&in, &out);
    // Read again after the call, because the operator may settle on other speakers than it was
    // offered. If there was a request, the result replaces it, so the next call offers what the
    // operator really took.
    opInput = operator_->getInputArrangement(0);
    opOutput = operator_->getOutputArrangement(0);
    if (requested) {
        requestedInput_.assign(opInput ? *opInput : emptyArrangement());
        requestedOutput_.assign(opOutput ? *opOutput : emptyArrangement());
    }
    // Routes to speakers the operator no longer has would find no channel in the next rebuild, so
    // they are dropped on both sides of it.
    dropRoutes(previous->outputRoutes_, operator_, opInput);
    dropRoutes(inputRoutes_, operator_, opOutput);
}

// ---------------------------------------------------------------------------------------------
// Connections

void VstOpPatcher::releaseMergers()
{
    // All connections are undone before the helpers are released, so that none still names a
    // merger or delay that is gone.
    disconnectInputBus(0);
    // A clone names its original's operator without holding it: that operator's wiring is not
    // the clone's to undo.
    if (operator_ && hasChild(operator_)) {
        operator_->disconnectInputBus(0);
        operator_->disconnectOutputBus(0);
    }
    std::vector<VstOpMerger*> mergers;
    // The member is emptied before the helpers are let go, so that getMerger and countMergers
    // cannot reach one that is being released.
    mergers.swap(mergers_);
    for (VstOpMerger* merger : mergers) {
        removeChild(merger);
        merger->release();
    }
    // The delay belongs to this link's input side and is made by thru paths during a rebuild, so
    // it is dropped along with the mergers and made again with the latency then in force.
    if (inputDelay_) {
        removeChild(inputDelay_);
        inputDelay_->release();
        inputDelay_ = nullptr;
    }
}

void VstOpPatcher::releaseSplitters()
{
    disconnectOutputBus(0);
    std::vector<VstOpSplitter*> splitters;
    splitters.swap(splitters_);
    for (VstOpSplitter* splitter : splitters) {
        removeChild(splitter);
        splitter->release();
    }
}

void VstOpPatcher::rebuild()
{
    // One list passes through both steps, because the thru paths made by the previous link's
    // buildSplitters may insert further mergers here. mergers_ is set only once both are done. The
    // inputs must come first, since buildInputMergers disconnects input bus 0 and would undo the
    // thru paths.
    std::vector<VstOpMerger*> mergerList;
    buildInputMergers(mergerList);
    if (VstOpPatcher* previous = previousLink())
        previous->buildSplitters(mergerList, isEnabled());
    mergers_ = mergerList;
}

void VstOpPatcher::buildInputMergers(std::vector<VstOpMerger*>& mergerList)
{
    releaseMergers();
    // A disabled link gets no operator outputs at all; its signal comes only from the thru paths
    // that the previous link makes next.
    if (!isEnabled())
        return;
    const ASpeakerArrangement& own = getArrangement();
    for (int32_t i = 0; i < own.countSpeakers() && static_cast<size_t>(i) < inputRoutes_.size(); ++i) {
        const int32_t speaker = own.getSpeakerType(i);
        for (const IPtr<VstSpeakerConnection>& route : inputRoutes_[static_cast<size_t>(i)]) {
            VstOperator* peer = route->getPeer();
            // Routes from links are skipped, since the previous link makes them from its own
            // output routes. A route to a speaker the peer does not have at present is passed over
            // but stays in the list, so a later rebuild can connect it.
            if (!peer || isPatcher(peer) ||
                !arrangementHas(peer->getOutputArrangement(route->getPeerBus()), route->getPeerSpeakerType()))
                continue;
            connectRouteInput(speaker, peer, route->getPeerBus(), route->getPeerSpeakerType(), mergerList);
        }
    }
}

void VstOpPatcher::buildSplitters(std::vector<VstOpMerger*>& mergerList, bool enabled)
{
    releaseSplitters();
    std::vector<VstOpSplitter*> splitterList;
    const ASpeakerArrangement& own = getArrangement();
    // The flag is the next link's state, not this one's. When that link is enabled, the stored
    // output routes are followed.
    if (enabled) {
        for (int32_t i = 0; i < own.countSpeakers() && static_cast<size_t>(i) < outputRoutes_.size(); ++i) {
            const int32_t speaker = own.getSpeakerType(i);
            for (const IPtr<VstSpeakerConnection>& route : outputRoutes_[static_cast<size_t>(i)]) {
                VstOperator* peer = route->getPeer();
                if (!peer || !arrangementHas(peer->getInputArrangement(route->getPeerBus()), route->getPeerSpeakerType()))
                    continue;
                connectRouteOutput(speaker, peer, route->getPeerBus(), route->getPeerSpeakerType(), splitterList,
                                   mergerList);
            }
        }
    } else if (VstOpPatcher* next = nextLink()) {
        // Bypass: each speaker that both links have goes straight across to its own counterpart,
        // whatever the routes say. The route lists are not changed, so enabling the link and
        // rebuilding brings the routing back.
        for (int32_t i = 0; i < own.countSpeakers(); ++i) {
            const int32_t speaker = own.getSpeakerType(i);
            if (next->getArrangement().hasSpeaker(speaker))
                connectRouteOutput(speaker, next, 0, speaker, splitterList, mergerList);
        }
    }
    splitters_ = splitterList;
}

// Called only when the speaker already has a producer. That producer moves to the merger's first
// input, the merger takes its place as the source of the speaker, and the second input is left for
// the caller to connect.
VstOpMerger* VstOpPatcher::insertMerger(int32_t speaker, std::vector<VstOpMerger*>& mergerList)
{
    VstSpeakerConnection* input = getInputConnection(0, speaker);
    // The peer, bus and speaker are saved before disconnectInput, since the old source has to be
    // connected again to the merger afterwards.
    VstOperator* oldPeer = input->getPeer();
    const int32_t oldBus = input->getPeerBus();
    const int32_t oldSpeaker = input->getPeerSpeakerType();
    auto* merger = new VstOpMerger("patcher merger");
    addChild(merger);
    merger->setSlotCount(slotCount_);
    ASpeakerArrangement* mergerIn = merger->getInputArrangement(0);
    ASpeakerArrangement* mergerOut = merger->getOutputArrangement(0);
    disconnectInput(0, speaker);
    merger->connectInput(oldPeer, oldBus, oldSpeaker, 0, mergerIn->getSpeakerType(0));
    connectInput(merger, 0, mergerOut->getSpeakerType(0), 0, speaker);
    mergerList.push_back(merger);
    return merger;
}

void VstOpPatcher::connectRouteInput(int32_t speaker, VstOperator* source, int32_t bus, int32_t sourceSpeaker,
                                     std::vector<VstOpMerger*>& mergerList)
{
    if (isPatcher(source))
        return;
    VstSpeakerConnection* input = getInputConnection(0, speaker);
    if (!input)
        return;
    VstOperator* producer = input->getPeer();
    // The first source of a speaker is connected directly, the second brings in a merger with both
    // on its first two inputs, and each further one adds an input to that merger. A speaker with a
    // single source therefore needs no helper.
    if (!producer) {
        connectInput(source, bus, sourceSpeaker, 0, speaker);
    } else if (producer->isTypeOf("VstOpMerger")) {
        int32_t added = producer->addInputChannel(0);
        producer->setSlotCount(producer->getSlotCount());
        producer->connectInput(source, bus, sourceSpeaker, 0, added);
    } else {
        VstOpMerger* merger = insertMerger(speaker, mergerList);
        merger->connectInput(source, bus, sourceSpeaker, 0, merger->getInputArrangement(0)->getSpeakerType(1));
    }
}

bool VstOpPatcher::prepareThruPath(int32_t speaker, std::vector<VstOpMerger*>& mergerList, Endpoint& answer)
{
    // Prepares this link for a signal coming straight from the previous one and answers with the
    // place the previous link should connect to. False means that no such path exists, and the
    // caller then connects nothing.
    if (!previousLink() || !getArrangement().hasSpeaker(speaker))
        return false;
    const int32_t latency = getLatencySamples();
    int32_t delayed = kGenericFirst;
    // The thru signal has to wait as long as the operator takes, or the two would be out of step
    // when they meet. With a latency of 64 samples it passes through a delay of 64. All thru
    // speakers share one delay with a channel each, and the first uses the channel the delay is
    // created with.
    if (latency > 0) {
        if (inputDelay_) {
            delayed = inputDelay_->addChannel();
        } else {
            ASpeakerArrangement one;
            one.addSpeaker(kGenericFirst);
            inputDelay_ = new VstOpDelay("patcher input delay ", &one, latency, blockFrames_);
            addChild(inputDelay_);
        }
        inputDelay_->setSlotCount(slotCount_);
    }
    VstSpeakerConnection* input = getInputConnection(0, speaker);
    VstOperator* producer = input ? input->getPeer() : nullptr;
    Endpoint target;
    // The same three cases as in connectRouteInput, but only the free input is picked here: this
    // link's own speaker, a new merger input, or the second input of an inserted merger.
    if (!producer) {
        target = {this, 0, speaker};
    } else if (producer->isTypeOf("VstOpMerger")) {
        int32_t added = producer->addInputChannel(0);
        producer->setSlotCount(producer->getSlotCount());
        target = {producer, 0, added};
    } else {
        VstOpMerger* merger = insertMerger(speaker, mergerList);
        target = {merger, 0, merger->getInputArrangement(0)->getSpeakerType(1)};
    }
    if (latency > 0) {
        // With latency the delay sits in between: its output goes to the chosen input, and the
        // previous link is told to feed the delay instead.
        target.op->connectInput(inputDelay_, 0, delayed, target.bus, target.speaker);
        answer = {inputDelay_, 0, delayed};
    } else {
        answer = target;
    }
    return true;
}

void VstOpPatcher::connectRouteOutput(int32_t speaker, VstOperator* target, int32_t bus, int32_t targetSpeaker,
                                      std::vector<VstOpSplitter*>& splitterList, std::vector<VstOpMerger*>& mergerList)
{
    // For an ordinary operator this is the target itself. For a link, prepareThruPath replaces it
    // with the input to use, which may be a delay or a merger of that link.
    Endpoint to{target, bus, targetSpeaker};
    if (isPatcher(target) && !static_cast<VstOpPatcher*>(target)->prepareThruPath(targetSpeaker, mergerList, to))
        return;
    VstSpeakerConnection* output = getOutputConnection(0, speaker);
    if (!output)
        return;
    VstOperator* consumer = output->getPeer();
    // The mirror of connectRouteInput: one consumer is connected directly, the second brings in a
    // splitter, and later ones add outputs to it. If left goes to the operator and directly to the
    // next link, the splitter's first output serves the one connected first and its second output
    // the other.
    if (!consumer) {
        connectOutput(to.op, to.bus, to.speaker, 0, speaker);
    } else if (consumer->isTypeOf("VstOpSplitter")) {
        int32_t added = consumer->addOutputChannel(0);
        consumer->setSlotCount(consumer->getSlotCount());
        consumer->connectOutput(to.op, to.bus, to.speaker, 0, added);
    } else {
        // Taken before the disconnect, because the first consumer must be connected again behind
        // the splitter with the same bus and speaker.
        const int32_t oldBus = output->getPeerBus();
        const int32_t oldSpeaker = output->getPeerSpeakerType();
        auto* splitter = new VstOpSplitter("patcher splitter");
        addChild(splitter);
        splitter->setSlotCount(slotCount_);
        ASpeakerArrangement* outs = splitter->getOutputArrangement(0);
        disconnectOutput(0, speaker);
        splitter->connectOutput(consumer, oldBus, oldSpeaker, 0, outs->getSpeakerType(0));
        splitter->connectOutput(to.op, to.bus, to.speaker, 0, outs->getSpeakerType(1));
        connectOutput(splitter, 0, splitter->getInputArrangement(0)->getSpeakerType(0), 0, speaker);
        splitterList.push_back(splitter);
    }
}

// ---------------------------------------------------------------------------------------------
// Detaching

void VstOpPatcher::detach()
{
    // The operator's connections go with it: once it has left, nothing knows them.
    releaseMergers();
    releaseOperator();
    // The widening has to be cleared before setArrangement, which would otherwise add these
    // speakers back to the empty arrangement.
    widenSpeakers_.assign(emptyArrangement());
    requestedInput_.assign(emptyArrangement());
    requestedOutput_.assign(emptyArrangement());
    // The neighbours are let go before the arrangement is emptied, so the change passes to no
    // other link even though propagate is true.
    setPrevious(nullptr);
    setNext(nullptr);
    setArrangement(&emptyArrangement(), true);
    releaseMergers();
    releaseSplitters();
    // A detached link is left enabled, so it does not start out bypassed if it is used again.
    setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Routing edits and stored routes

bool VstOpPatcher::isDirectlyRouted(int32_t speaker)
{
    VstOpPatcher* previous = previousLink();
    RouteList* routes = getInputRoutes(speaker);
    if (!previous || !routes)
        return false;
    // Only the input half of the route is looked at, which is enough while both halves agree.
    // Speakers are compared by position number and not by type, so two types with the same
    // position count as the same speaker.
    return std::any_of(routes->begin(), routes->end(), [previous, speaker](const IPtr<VstSpeakerConnection>& route) {
        return route->getPeer() == previous && route->getPeerBus() == 0 &&
               ASpeakerProperty::getPositionNumber(route->getPeerSpeakerType()) == ASpeakerProperty::getPositionNumber(speaker);
    });
}

bool VstOpPatcher::isRoutedThroughOperator(int32_t speaker)
{
    VstOpPatcher* previous = previousLink();
    if (!previous || !operator_)
        return false;
    // Both halves are required: the previous link must send this speaker to the operator, and this
    // link must take it from the operator. A speaker that only enters or only leaves it does not
    // count.
    RouteList* in = previous->getOutputRoutes(speaker);
    RouteList* out = getInputRoutes(speaker);
    auto toOperator = [this](const IPtr<VstSpeakerConnection>& route) { return route->getPeer() == operator_; };
    return in && out && std::any_of(in->begin(), in->end(), toOperator) && std::any_of(out->begin(), out->end(), toOperator);
}

bool VstOpPatcher::toggleDirectRoute(int32_t speaker)
{
    VstOpPatcher* previous = previousLink();
    if (!previous || !getArrangement().hasSpeaker(speaker) || !previous->getArrangement().hasSpeaker(speaker))
        return false;
    if (isDirectlyRouted(speaker)) {
        // The same test serves both ends: the previous link's list is searched for routes to this
        // link, and this link's list for routes from the previous one. Both halves have to go
        // together.
        auto direct = [speaker](VstOperator* peer) {
            return [peer, speaker](const IPtr<VstSpeakerConnection>& route) {
                return route->getPeer() == peer && route->getPeerBus() == 0 &&
                       ASpeakerProperty::getPositionNumber(route->getPeerSpeakerType()) ==
                           ASpeakerProperty::getPositionNumber(speaker);
            };
        };
        RouteList* out = previous->getOutputRoutes(speaker);
        out->erase(std::remove_if(out->begin(), out->end(), direct(this)), out->end());
        RouteList* in = getInputRoutes(speaker);
        in->erase(std::remove_if(in->begin(), in->end(), direct(previous)), in->end());
    } else if (isRoutedThroughOperator(speaker)) {
        // A speaker that already passes through the operator gets no direct route beside it, and
        // nothing is announced. Removing an existing direct route is still possible, which
        // repairDirectRoutes relies on.
        return false;
    } else {
        previous->addOutputRoute(speaker, this, 0, speaker);
        addInputRoute(speaker, previous, 0, speaker);
    }
    routingEdited();
    return true;
}

void VstOpPatcher::resetRouting()
{
    if (!previousLink())
        return;
    // False leaves the operator's speakers as they are; only the routes around it are made again.
    resetRoutes(false);
    routingEdited();
}

bool VstOpPatcher::store(FAttributes& attributes) const
{
    // This link also saves the output routes of the previous one, because the two sides describe a
    // single stage. Without a previous link there is nothing complete to store.
    VstOpPatcher* previous = previousLink();
    if (!previous)
        return false;
    auto storeSide = [&attributes](const ASpeakerArrangement& arrangement, const std::vector<RouteList>& lists,
                                   const VstOperator* neighbour, const VstOperator* op, const char* listName,
                                   const char* typeName, const char* entryName) {
        for (int32_t i = 0; i < arrangement.countSpeakers() && static_cast<size_t>(i) < lists.size(); ++i) {
            auto* set = new FAttributes();
            set->setInt(typeName, arrangement.getSpeakerType(i));
            for (const IPtr<VstSpeakerConnection>& route : lists[static_cast<size_t>(i)]) {
                auto* entry = new FAttributes();
                const VstOperator* peer = route->getPeer();
                // A pointer means nothing in a saved file, so the peer is stored by its role. For
                // the previous link's outputs the neighbour is this link, and for this link's
                // inputs it is the previous one. A null peer is tested first, so it does not match
                // a missing operator.
                entry->setInt("ID", peer && peer == neighbour ? kPeerNeighbour : peer && peer == op ? kPeerOperator : kPeerOther);
                entry->setInt("Arrangement Index", route->getPeerBus());
                entry->setInt("Speaker Type", route->getPeerSpeakerType());
                set->addSubAttributes(entryName, entry);
            }
            attributes.addSubAttributes(listName, set);
        }
    };
    storeSide(previous->getArrangement(), previous->outputRoutes_, this, operator_, "Prev Output Connections",
              "Prev Output Speaker Type", "Prev Output Connection");
    storeSide(getArrangement(), inputRoutes_, previous, operator_, "Input Connections", "Input Speaker Type",
              "Input Connection");
    return true;
}

bool VstOpPatcher::restore(const FAttributes& attributes)
{
    VstOpPatcher* previous = previousLink();
    if (!previous)
        return false;
    // Stepping through the lists moves a read position inside the attributes, which a const object
    // does not allow.
    auto& readable = const_cast<FAttributes&>(attributes);
    // With fewer stored lists than the links have speakers, the present routes are kept and the
    // call still reports success.
    if (readable.getListCount("Prev Output Connections") < previous->getArrangement().countSpeakers() ||
        readable.getListCount("Input Connections") < getArrangement().countSpeakers())
        return true;
    previous->clearOutputRoutes();
    clearInputRoutes();
    // Each stored side adds its routes through the add operation of the link that holds them.
    auto restoreSide = [&readable, this](const char* listName, const char* typeName, const char* entryName,
                                         VstOpPatcher* holder, bool outputSide, VstOperator* neighbour) {
        readable.resetList(listName);
        while (IPtr<FAttributes> set = IPtr<FAttributes>::adopt(readable.getNextSubAttributes(listName))) {
            int32_t speaker = ASpeakerProperty::kUndefinedSpeaker;
            set->getInt32(typeName, speaker);
            const bool held = holder->getArrangement().hasSpeaker(speaker);
            while (IPtr<FAttributes> entry = IPtr<FAttributes>::adopt(set->getNextSubAttributes(entryName))) {
                int32_t id = kPeerOther;
                int32_t bus = 0;
                int32_t peerSpeaker = ASpeakerProperty::kUndefinedSpeaker;
                entry->getInt32("ID", id);
                entry->getInt32("Arrangement Index", bus);
                entry->getInt32("Speaker Type", peerSpeaker);
                VstOperator* peer = id == kPeerNeighbour ? neighbour : id == kPeerOperator ? operator_ : nullptr;
                // Entries for a speaker the link no longer has, or with an unknown peer, are read
                // past and left out, so the rest of the data still applies. An operator route is
                // also dropped if no operator is set, so the operator must be in place before
                // restoring.
                if (!held || !peer)
                    continue;
                if (outputSide)
                    holder->addOutputRoute(speaker, peer, bus, peerSpeaker);
                else
                    holder->addInputRoute(speaker, peer, bus, peerSpeaker);
            }
        }
        // The read position goes back to the start, so the same attributes can be read again.
        readable.resetList(listName);
    };
    restoreSide("Prev Output Connections", "Prev Output Speaker Type", "Prev Output Connection", previous, true, this);
    restoreSide("Input Connections", "Input Speaker Type", "Input Connection", this, false, previous);
    changed(kMsgChanged);
    return true;
}

bool VstOpPatcher::isInputListFree(int32_t index)
{
    // A list may be moved if none of its routes comes from the operator. Without an operator
    // nothing is tied down, and the index is not even checked; with one, an index out of range
    // counts as not free.
    if (!operator_)
        return true;
    if (index < 0 || static_cast<size_t>(index) >= inputRoutes_.size())
        return false;
    const RouteList& routes = inputRoutes_[static_cast<size_t>(index)];
    return std::none_of(routes.begin(), routes.end(),
                        [this](const IPtr<VstSpeakerConnection>& route) { return route->getPeer() == operator_; });
}

bool VstOpPatcher::isOutputListFree(int32_t index)
{
    // The operator that matters here is the next link's, since this link's outputs feed that one
    // and not its own.
    VstOpPatcher* next = nextLink();
    if (!next || !next->operator_)
        return true;
    if (index < 0 || static_cast<size_t>(index) >= outputRoutes_.size())
        return false;
    const RouteList& routes = outputRoutes_[static_cast<size_t>(index)];
    return std::none_of(routes.begin(), routes.end(),
                        [next](const IPtr<VstSpeakerConnection>& route) { return route->getPeer() == next->operator_; });
}

void VstOpPatcher::dropDirectInputRoutes()
{
    // Used before lists are moved: the direct routes would otherwise travel to the wrong speakers.
    // repairDirectRoutes makes them again from the previous link's output routes.
    VstOpPatcher* previous = previousLink();
    for (RouteList& routes : inputRoutes_)
        routes.erase(std::remove_if(routes.begin(), routes.end(),
                                    [previous](const IPtr<VstSpeakerConnection>& route) { return route->getPeer() == previous; }),
                     routes.end());
}

void VstOpPatcher::moveInputRouteList(int32_t from, int32_t to)
{
    const auto count = static_cast<int32_t>(inputRoutes_.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    dropDirectInputRoutes();
    // The list taken out is discarded and an empty one goes in, so only lists in between shift
    // while the speakers stay put. With four lists, moving 3 to 0 brings lists 0, 1 and 2 to 1, 2
    // and 3, and the first speaker starts empty. rotateLists checks beforehand that no operator
    // route is lost.
    inputRoutes_.erase(inputRoutes_.begin() + from);
    inputRoutes_.insert(inputRoutes_.begin() + to, RouteList());
    repairDirectRoutes();
}

void VstOpPatcher::moveOutputRouteList(int32_t from, int32_t to)
{
    VstOpPatcher* next = nextLink();
    const auto count = static_cast<int32_t>(outputRoutes_.size());
    if (!next || from < 0 || from >= count || to < 0 || to >= count)
        return;
    next->dropDirectInputRoutes();
    outputRoutes_.erase(outputRoutes_.begin() + from);
    outputRoutes_.insert(outputRoutes_.begin() + to, RouteList());
    const ASpeakerArrangement& own = getArrangement();
    // The speaker that receives the empty list is given a direct route to its own counterpart, if
    // the next link has one.
    const int32_t arriving = own.getSpeakerType(to);
    if (next->getArrangement().hasSpeaker(arriving))
        addOutputRoute(arriving, next, 0, arriving);
    // Shifted direct routes still name the speaker they came from. A route that moved from left's
    // list to right's pointed at left and is now set to right, or removed if the next link has no
    // such speaker. Operator routes keep their target, and that is the effect of the rotation.
    for (int32_t i = 0; i < own.countSpeakers() && static_cast<size_t>(i) < outputRoutes_.size(); ++i) {
        const int32_t speaker = own.getSpeakerType(i);
        RouteList& routes = outputRoutes_[static_cast<size_t>(i)];
        const bool kept = next->getArrangement().hasSpeaker(speaker);
        routes.erase(std::remove_if(routes.begin(), routes.end(),
                                    [next, kept](const IPtr<VstSpeakerConnection>& route) {
                                        return route->getPeer() == next && route->getPeerBus() == 0 && !kept;
                                    }),
                     routes.end());
        for (IPtr<VstSpeakerConnection>& route : routes) {
            if (route->getPeer() == next && route->getPeerBus() == 0)
                route->set(next, 0, speaker);
        }
    }
    next->repairDirectRoutes();
}

// Makes the input half of each direct route again from the previous link's output half. The input
// side must have been cleared of direct routes before, as dropDirectInputRoutes does, or they
// would be entered twice.
void VstOpPatcher::repairDirectRoutes()
{
    VstOpPatcher* previous = previousLink();
    if (!previous)
        return;
    const ASpeakerArrangement& theirs = previous->getArrangement();
    for (int32_t i = 0; i < theirs.countSpeakers() && static_cast<size_t>(i) < previous->outputRoutes_.size(); ++i) {
        const int32_t speaker = theirs.getSpeakerType(i);
        if (!getArrangement().hasSpeaker(speaker))
            continue;
        for (const IPtr<VstSpeakerConnection>& route : RouteList(previous->outputRoutes_[static_cast<size_t>(i)])) {
            if (route->getPeer() == this && route->getPeerBus() == 0 &&
                ASpeakerProperty::getPositionNumber(route->getPeerSpeakerType()) ==
                    ASpeakerProperty::getPositionNumber(speaker))
                addInputRoute(speaker, previous, 0, speaker);
        }
    }
    // After a move, a speaker may have both a direct route and a way through the operator. The
    // direct one is removed, and toggleDirectRoute also announces each such change.
    const ASpeakerArrangement& own = getArrangement();
    for (int32_t i = 0; i < own.countSpeakers(); ++i) {
        const int32_t speaker = own.getSpeakerType(i);
        if (isDirectlyRouted(speaker) && isRoutedThroughOperator(speaker))
            toggleDirectRoute(speaker);
    }
}

int32_t VstOpPatcher::rotateLists(VstOpPatcher* outputSide, VstOpPatcher* inputSide, int32_t steps)
{
    const int32_t b = outputSide ? outputSide->getArrangement().countSpeakers() - 1 : 0;
    const int32_t a = inputSide ? inputSide->getArrangement().countSpeakers() - 1 : 0;
    int32_t moved = 0;
    for (int32_t n = 0; n < (steps < 0 ? -steps : steps); ++n) {
        // A positive step takes the last list and puts it at the front; a negative step takes the
        // first and puts it at the end.
        const int32_t outFrom = steps < 0 ? 0 : b;
        const int32_t inFrom = steps < 0 ? 0 : a;
        // Both sides must be free or neither moves, so they stay in step. A blocked step changes
        // nothing, so the remaining steps are blocked as well, and the count returned covers only
        // those that took place.
        if ((outputSide && !outputSide->isOutputListFree(outFrom)) || (inputSide && !inputSide->isInputListFree(inFrom)))
            continue;
        if (outputSide)
            outputSide->moveOutputRouteList(outFrom, steps < 0 ? b : 0);
        if (inputSide)
            inputSide->moveInputRouteList(inFrom, steps < 0 ? a : 0);
        ++moved;
    }
    return moved;
}

bool VstOpPatcher::rotateRouting(int32_t outputSteps, int32_t inputSteps)
{
    if (getArrangement().countSpeakers() < 2)
        return false;
    VstOpPatcher* previous = previousLink();
    if (previous && previous->getArrangement().countSpeakers() - 1 < 1)
        return false;
    int32_t moved = 0;
    // Equal counts turn both sides together and need a previous link. Different counts turn one
    // side only: the previous link's outputs if their count is not zero and that link exists,
    // otherwise this link's inputs.
    if (outputSteps == inputSteps) {
        if (!previous || outputSteps == 0)
            return false;
        moved = rotateLists(previous, this, outputSteps);
    } else if (outputSteps != 0 && previous) {
        moved = rotateLists(previous, nullptr, outputSteps);
    } else {
        moved = rotateLists(nullptr, this, inputSteps);
    }
    // If no list could be moved, the routing is as before, so the owner is not told and the caller
    // gets false.
    if (moved == 0)
        return false;
    routingEdited();
    return true;
}

void VstOpPatcher::routingEdited()
{
    // The channel that holds the link carries out the change; without such a parent, only the
    // change message goes out.
    VstProcessNode* parent = getParent();
    if (parent && parent->isTypeOf("VstProcessChannel"))
        static_cast<VstProcessChannel*>(parent)->applyPatcherChange(this);
    changed(kMsgChanged);
}

bool VstOpPatcher::readBinary(CmStreamContext& archive)
{
    FStream& stream = archive.getStream();
    FStreamer& streamer = archive.getStreamer();
    int32_t skipped = 0;
    int32_t size = 0;
    // The first value is read only to get past it. If this header cannot be read or the size is
    // negative, the end of the record is unknown and the stream is left where it stopped.
    if (!streamer.readInt32(skipped) || !streamer.readInt32(size) || size < 0)
        return false;
    // Counted from just behind the size field: a size of 40 read up to position 108 puts the end
    // at 148.
    const int64_t blockEnd = stream.tell() + size;
    VstOpPatcher* previous = previousLink();
    bool ok = previous && size > 0;
    // The record is read whole before any route changes, so that a damaged one changes nothing.
    struct Entry
    {
        bool outputSide;
        int32_t speaker;
        std::vector<std::pair<VstOperator*, int32_t>> routes;
    };
    std::vector<Entry> entries;
    auto readSide = [&](VstOpPatcher* holder, bool outputSide, VstOperator* neighbour) {
        int32_t count = 0;
        // ok carries across both sides, so after the first failure nothing more is read. The
        // position is compared with the end of the record after each read, which stops a wrong
        // count from running on into the data that follows.
        ok = ok && streamer.readInt32(count) && count >= 0;
        for (int32_t e = 0; ok && e < count; ++e) {
            Entry entry{outputSide, 0, {}};
            int32_t routes = 0;
            ok = streamer.readInt32(entry.speaker) && streamer.readInt32(routes) && routes >= 0 &&
                 stream.tell() <= blockEnd;
            for (int32_t r = 0; ok && r < routes; ++r) {
                int32_t kind = 0;
                int32_t to = 0;
                ok = streamer.readInt32(kind) && streamer.readInt32(to) && stream.tell() <= blockEnd;
                // The peer depends on the side: the neighbour is this link for the previous link's
                // outputs and the previous link for this link's inputs. Routes with any other kind
                // are read but not kept.
                VstOperator* peer = kind == kPeerNeighbour ? neighbour : kind == kPeerOperator ? operator_ : nullptr;
                if (ok && peer)
                    entry.routes.emplace_back(peer, to);
            }
            // An entry for a speaker the link does not have is still read in full, to keep the
            // stream in step, and then dropped.
            if (ok && holder->getArrangement().hasSpeaker(entry.speaker))
                entries.push_back(std::move(entry));
        }
    };
    if (ok) {
        readSide(previous, true, this);
        readSide(this, false, previous);
    }
    // The stream is placed at the end of the record even when it was rejected or only partly read,
    // so whatever follows can still be loaded.
    stream.seek(blockEnd, FStream::kSeekSet);
    ok = ok && archive.getResult() == 0;
    if (!ok)
        return false;
    for (const Entry& entry : entries) {
        VstOpPatcher* holder = entry.outputSide ? previous : this;
        RouteList* list = entry.outputSide ? holder->getOutputRoutes(entry.speaker) : holder->getInputRoutes(entry.speaker);
        // Each entry replaces its speaker's list, and a speaker the record does not mention keeps
        // its routes, unlike in restore, which clears all of them first. If a speaker occurs twice
        // on one side, the later entry wins.
        list->clear();
        for (const auto& [peer, to] : entry.routes) {
            // The record holds no bus number, so these routes are all made on bus 0. No
            // connections are built here; that is left to the next rebuild.
            if (entry.outputSide)
                holder->addOutputRoute(entry.speaker, peer, 0, to);
            else
                holder->addInputRoute(entry.speaker, peer, 0, to);
        }
    }
    changed(kMsgChanged);
    return true;
}

} // namespace vorn
