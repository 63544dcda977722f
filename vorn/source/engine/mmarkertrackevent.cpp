// MMarkerTrackEvent: marker IDs, the seconds face for the transport and the binary form.
#include "engine/mmarkertrackevent.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/onetimeprocedure.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmarkertrackeditmethods.h"
#include "marker/mmarkerevent.h"
#include "engine/mmovecommands.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "engine/msizecommands.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "gui/menus/gaction.h"
#include "storage/cmobjectarchive.h"
#include "storage/fcomponentregistry.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

namespace vorn {

namespace {

// Works on the markers held in the track's node, walking it afresh for each question, so no ID
// table or count has to be kept in step with edits. Times come in as seconds, pass through toTrack
// before they are compared or stored, and leave through toSeconds. Edits run as commands inside
// one undoable action. When an action is tested, notify adds its repairs to that same action:
// first the change of the active marker track, then new IDs for markers that were moved or pasted
// in. Reading a stored track settles its IDs directly, without commands.
FUnknown* createMarkerTrack() { return static_cast<FObject*>(static_cast<MTrackEvent*>(new MMarkerTrackEvent)); }

FUnknown* createActivateCommand() { return static_cast<FObject*>(new MActivateFromHiddenCommand); }

// Edges this close to the time a search starts from are passed by (track domain).
constexpr double kNeighbourTolerance = 1e-4;
// Start and length of a cycle marker may each differ from the sought range by less than this
// (track domain).
constexpr double kRangeTolerance = 1e-5;
// Reading takes at most this many old cycle events out of a stored track.
constexpr int32_t kMaxOldCycleEvents = 2;

// Decided by class and not by length, so a cycle marker of length zero still counts as one.
bool isCycleMarker(const MEvent* event) { return event && event->isTypeOf("MRangeMarkerEvent", true); }

// The class test alone would not do: a range marker is an MMarkerEvent too, as the cast in
// markersOf relies on.
bool isPositionMarker(const MEvent* event)
{
    return event && event->isPointEvent() && event->isTypeOf("MMarkerEvent", true);
}

// The markers of the kind in node order.
std::vector<MMarkerEvent*> markersOf(const MListNode* node, bool cycle)
{
    std::vector<MMarkerEvent*> found;
    // A track without a node simply has no markers, so callers pass getListNode() unchecked.
    if (!node)
        return found;
    // One walk: a look-up by index walks from the head each time.
    IPtr<MAccessor> events = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
    while (MEvent* event = events->next())
        if (cycle ? isCycleMarker(event) : isPositionMarker(event))
            found.push_back(static_cast<MMarkerEvent*>(event));
    // The pointers carry no added reference and hold only while the node keeps the events. The
    // read accessor goes on return, so a caller may write to the node while it walks the result.
    return found;
}

// At most n markers can use up n of the numbers 1 to n + 1, so one of these is free and larger IDs
// need no slot. With IDs 1, 2 and 4 in a node of three events, slots 0, 1 and 3 are cleared and
// slot 2 gives ID 3.
int32_t nextFreeID(const MListNode* node, bool cycle)
{
    const int32_t n = node ? node->countEvents() : 0;
    std::vector<bool> free(size_t(n) + 1, true);
    for (MMarkerEvent* marker : markersOf(node, cycle)) {
        // Unsigned on purpose: ID 0 wraps to 4294967295 and negative IDs to other huge values, so
        // the one comparison below drops them together with IDs above n + 1.
        const uint32_t index = uint32_t(marker->getID()) - 1u;
        if (index < uint32_t(n) + 1u)
            free[index] = false;
    }
    for (size_t i = 0; i < free.size(); ++i)
        if (free[i])
            return int32_t(i) + 1;
    return n + 1;
}

MMarkerEvent* findByID(const MListNode* node, bool cycle, int32_t id)
{
    for (MMarkerEvent* marker : markersOf(node, cycle))
        if (marker->getID() == id)
            return marker;
    return nullptr;
}

// The equality test comes first because two equal infinities differ by NaN, which is below no
// tolerance. A NaN on either side matches nothing.
bool within(double a, double b, double tolerance) { return a == b || std::fabs(a - b) < tolerance; }

// A named marker track of the project root the registry is given; none for anything else.
CmObject* createMarkerComponent(CmObject* context, FComponentDescription*)
{
    // Guards the cast to MRoot below; the registry may hand in any object or null.
    if (!context || !context->isTypeOf("MRoot", true))
        return nullptr;
    MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
    track->setRoot(static_cast<MRoot*>(context));
    return track;
}

const OneTimeProcedure gRegisterTrackClass(true, &MMarkerTrackEvent::registerTrackClass, "MMarkerTrackEvent", 50);

} // namespace

const FUID& IMarkerTrack::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xE9C743A1, 0x6C484AFA, 0x99BC24C0, 0x81225239));
    return id;
}

MetaClass MMarkerTrackEvent::metaClass("MMarkerTrackEvent", &createMarkerTrack, nullptr, &MTrackEvent::metaClass, 0);
MetaClass MActivateFromHiddenCommand::metaClass("MActivateFromHiddenCommand", &createActivateCommand, nullptr,
                                                &MCommand::metaClass, 0);

MMarkerTrackEvent::MMarkerTrackEvent(const ConstString& name)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    setListNode(node.get());
    setTrack(implementation.get());
    // Added to the flags the base constructor has set, which must not be lost.
    setTrackFlags(getTrackFlags() | kNoMixerChannel | kSuppressesContextUpdates);
    setFlag(kNoRangeEdits, true);
    // Without a name the track keeps whatever the base class gave it.
    if (!name.isEmpty())
        setName(name);
}

MMarkerTrackEvent* MMarkerTrackEvent::createNamed()
{
    return new MMarkerTrackEvent(ConstString(UTranslator::translateText(u"Marker")));
}

bool MMarkerTrackEvent::registerTrackClass()
{
    return FComponentRegistry::instance().registerClassOnce("Track Class", "Marker", 0x7FFFFFFF,
                                                            &createMarkerComponent, nullptr);
}

tresult MMarkerTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    // IMarkerTrack is a second base with an address of its own inside the object, so it is
    // answered here; all else is left to the track event.
    if (answerInterface<IMarkerTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

bool MMarkerTrackEvent::isKind(const char* kind) const
{
    // strcasecmp must not be given null, so a null kind goes straight to the base class.
    return (kind && strcasecmp(kind, "marker") == 0) || MTrackEvent::isKind(kind);
}

MEditMethods& MMarkerTrackEvent::getEditMethods() const
{
    return MMarkerTrackEditMethods::instance();
}

// The two kinds are numbered apart: a position marker 1 and a cycle marker 1 live side by side
// without a clash.
int32_t MMarkerTrackEvent::nextMarkerID() const { return nextFreeID(getListNode(), false); }

int32_t MMarkerTrackEvent::nextCycleMarkerID() const { return nextFreeID(getListNode(), true); }

bool MMarkerTrackEvent::isMarkerIDFree(int32_t id) const { return !findMarker(id); }

bool MMarkerTrackEvent::isCycleMarkerIDFree(int32_t id) const { return !findCycleMarker(id); }

MMarkerEvent* MMarkerTrackEvent::findMarker(int32_t id) const { return findByID(getListNode(), false, id); }

MMarkerEvent* MMarkerTrackEvent::findCycleMarker(int32_t id) const { return findByID(getListNode(), true, id); }

bool MMarkerTrackEvent::isIDUnique(const MMarkerEvent* marker) const
{
    const MListNode* node = getListNode();
    // Nothing to compare with counts as unique, so no repair is started for it.
    if (!marker || !node)
        return true;
    IPtr<MAccessor> events = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
    while (const MEvent* other = events->next()) {
        if (other != marker && other->isA(marker->className()) &&
            static_cast<const MMarkerEvent*>(other)->getID() == marker->getID())
            return false;
    }
    return true;
}

double MMarkerTrackEvent::toTrack(double seconds) const
{
    MRoot* root = getRoot();
    // Without a root there is no project context to convert with. Both directions then pass the
    // value through, so a round trip still gives the same time.
    if (!root)
        return seconds;
    MContext project(root);
    // The track's context is built on the project's, and takes a track that is not const; hence
    // the cast in a const method.
    MContext track(project, const_cast<MMarkerTrackEvent*>(this));
    return track.absoluteToLocal(seconds);
}

double MMarkerTrackEvent::toSeconds(double local) const
{
    MRoot* root = getRoot();
    if (!root)
        return local;
    MContext project(root);
    MContext track(project, const_cast<MMarkerTrackEvent*>(this));
    return track.localToAbsolute(local);
}

bool MMarkerTrackEvent::reassignIDs(bool cycle, const char16_t* title)
{
    MListNode* node = getListNode();
    if (!node)
        return false;
    std::vector<MMarkerEvent*> ordered;
    {
        // The walk's read lock goes before the commands write.
        IPtr<MAccessor> events = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
        while (MEvent* event = events->next()) {
            if (!event->isTypeOf("MMarkerEvent", true) || isCycleMarker(event) != cycle)
                continue;
            auto* marker = static_cast<MMarkerEvent*>(event);
            // Insertion sort by compare. Starts 4, 2, 3 in node order give 4, then 2 4 (front),
            // then 2 3 4 (before the first later one). Appending is tried first, so a marker equal
            // to both ends goes last.
            if (ordered.empty() || marker->compare(ordered.back()) >= 0) {
                ordered.push_back(marker);
            } else if (marker->compare(ordered.front()) <= 0) {
                ordered.insert(ordered.begin(), marker);
            } else {
                // Always finds a place: the marker compares below the last one, or the append
                // above would have taken it.
                auto later = std::find_if(ordered.begin(), ordered.end(),
                                          [marker](const MMarkerEvent* other) { return other->compare(marker) > 0; });
                ordered.insert(later, marker);
            }
        }
    }
    // Markers numbered in start order already leave nothing to undo.
    bool numbered = true;
    // Stops at the first number that does not fit. An empty list passes as numbered, so no empty
    // action is made.
    for (size_t i = 0; i < ordered.size() && numbered; ++i)
        numbered = ordered[i]->getID() == int32_t(i) + 1;
    if (numbered)
        return true;
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    // Every marker gets a command, also one whose number fits already; together they are undone as
    // one step.
    for (size_t i = 0; i < ordered.size(); ++i)
        macro->addCommand(new MMarkerIdCommand(ordered[i], this, int32_t(i) + 1, nullptr));
    const bool done = macro->executeAsAction(title, getRoot());
    // Sent after the action whether or not it was carried out; the result was taken before.
    node->changed(kMsgChanged);
    return done;
}

bool MMarkerTrackEvent::reassignMarkerIDs()
{
    return reassignIDs(false, UTranslator::translateText(u"Reassign Position Marker IDs"));
}

bool MMarkerTrackEvent::reassignCycleMarkerIDs()
{
    return reassignIDs(true, UTranslator::translateText(u"Reassign Cycle Marker IDs"));
}

int32_t MMarkerTrackEvent::countMarkers() { return int32_t(markersOf(getListNode(), false).size()); }

int32_t MMarkerTrackEvent::countCycleMarkers() { return int32_t(markersOf(getListNode(), true).size()); }

bool MMarkerTrackEvent::insertMarker(MMarkerEvent* marker)
{
    return insertWithUndo(marker, UTranslator::translateText(u"Insert Marker"));
}

bool MMarkerTrackEvent::setMarker(double seconds, int32_t id)
{
    const double start = toTrack(seconds);
    // A marker at no number would be stored in a file that cannot be read back.
    if (!std::isfinite(start))
        return false;
    // A negative ID is never looked up. With position markers 1 and 3, ID -1 inserts number 2, ID
    // 7 inserts number 7 and ID 3 goes on to the move below. ID 0 is not negative and is used as
    // given when free.
    if (id < 0 || isMarkerIDFree(id)) {
        auto* marker = new MMarkerEvent;
        marker->setID(id >= 0 ? id : nextMarkerID());
        marker->setStart(start);
        return insertMarker(marker);
    }
    // Cannot be null: isMarkerIDFree has just made the same search and found one.
    MMarkerEvent* marker = findMarker(id);
    // A marker set where it stands already leaves nothing to undo.
    if (marker->getStart() == start)
        return true;
    IPtr<MMoveInsideCommand> move = IPtr<MMoveInsideCommand>::adopt(
        new MMoveInsideCommand(marker, getListNode(), start, marker->getPriority(), -1));
    return move->executeAsAction(UTranslator::translateText(u"Move Events"), getRoot());
}

bool MMarkerTrackEvent::getMarker(int32_t id, double& seconds)
{
    const MMarkerEvent* marker = findMarker(id);
    if (!marker)
        return false;
    seconds = toSeconds(marker->getStart());
    return true;
}

bool MMarkerTrackEvent::findNeighbour(int32_t direction, double& seconds)
{
    const MListNode* node = getListNode();
    if (!node)
        return false;
    // Searching and comparing happen in the track domain; only the winner is converted back.
    const double from = toTrack(seconds);
    bool found = false;
    double best = 0.0;
    // Keeps the closest edge on the wanted side. Searching forward from 10 over the edges 4,
    // 10.00005, 15 and 12: 4 is on the wrong side, 10.00005 is within tolerance, 15 is kept, then
    // 12 replaces it. The tolerance lets repeated jumps go on from the edge they landed on in
    // spite of rounding.
    auto consider = [&](double edge) {
        if (within(edge, from, kNeighbourTolerance))
            return;
        // Any direction but 0 searches backwards, positive values included.
        const bool side = direction != 0 ? edge < from : edge > from;
        const bool better = !found || (direction != 0 ? edge > best : edge < best);
        if (side && better) {
            best = edge;
            found = true;
        }
    };
    {
        IPtr<MAccessor> events = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
        while (const MEvent* event = events->next()) {
            consider(event->getStart());
            // A point event has one edge; anything with a length is offered by its end as well.
            if (!event->isPointEvent())
                consider(event->getStart() + event->getLength());
        }
    }
    if (found)
        seconds = toSeconds(best);
    return found;
}

bool MMarkerTrackEvent::setCycleMarker(double a, double b, int32_t id)
{
    // Both ends are converted before the length is taken, since a length in seconds need not map
    // to one fixed length in the track.
    const double from = toTrack(a);
    const double to = toTrack(b);
    // The ends may come in either order: 20 and 12 in the track give start 12 and length 8. Equal
    // ends give length 0.
    const double start = from < to ? from : to;
    const double length = from < to ? to - from : from - to;
    // Both tests are needed. With ends 5 and infinity the start is a finite 5 and the length
    // infinite; with NaN and 5 the comparison fails, the start becomes 5 and only the length shows
    // the NaN.
    if (!std::isfinite(start) || !std::isfinite(length))
        return false;
    if (id < 0 || isCycleMarkerIDFree(id)) {
        auto* marker = new MRangeMarkerEvent;
        marker->setID(id >= 0 ? id : nextCycleMarkerID());
        marker->setStart(start);
        marker->setLength(length);
        return insertMarker(marker);
    }
    // Found for certain, as the ID was not free just above.
    MMarkerEvent* marker = findCycleMarker(id);
    if (marker->getStart() == start && marker->getLength() == length)
        return true;
    IPtr<MSizeCommand> size = IPtr<MSizeCommand>::adopt(
        new MSizeCommand(marker, getListNode(), start, length, marker->getOffset(), -1.0, false));
    return size->executeAsAction(UTranslator::translateText(u"Move Events"), getRoot());
}

bool MMarkerTrackEvent::getCycleMarker(int32_t id, double& start, double& end)
{
    const MMarkerEvent* marker = findCycleMarker(id);
    if (!marker)
        return false;
    start = toSeconds(marker->getStart());
    // The end is formed in the track domain and then converted; adding a converted length to the
    // start in seconds could miss it.
    end = toSeconds(marker->getStart() + marker->getLength());
    return true;
}

MEvent* MMarkerTrackEvent::findCycleMarkerAt(double start, double end)
{
    const double from = toTrack(start);
    // The ends are not put in order here as setCycleMarker does: times given in reverse make a
    // negative length.
    const double length = toTrack(end) - from;
    for (MMarkerEvent* marker : markersOf(getListNode(), true))
        if (within(marker->getStart(), from, kRangeTolerance) && within(marker->getLength(), length, kRangeTolerance))
            return marker;
    return nullptr;
}

std::vector<std::pair<double, double>> MMarkerTrackEvent::getCycleMarkerRanges() const
{
    std::vector<std::pair<double, double>> ranges;
    for (const MMarkerEvent* marker : markersOf(getListNode(), true))
        ranges.emplace_back(toSeconds(marker->getStart()), toSeconds(marker->getStart() + marker->getLength()));
    return ranges;
}

void MMarkerTrackEvent::renumberInAction(GAction* action, MMarkerEvent* marker, MMarkerTrackEvent* nextTrack,
                                         bool keepsOthers)
{
    // The marker is in the node already, so its clashing ID counts as taken and the new one
    // differs from it. Moved in as a second 2 beside 1 and 2, it gets 3.
    const int32_t id = marker->isPointEvent() ? nextMarkerID() : nextCycleMarkerID();
    auto* repair = new MMarkerIdCommand(marker, this, id, nextTrack);
    if (keepsOthers)
        repair->setKeepsOthers();
    // Executed at once, so the next repair in the same action sees the new ID: two clashing
    // markers get 3 and 4, not 3 twice. The action takes over a repair that succeeded; one that
    // was refused is released here.
    if (repair->execute())
        action->addTarget(repair, false);
    else
        repair->release();
}

void MMarkerTrackEvent::activateIfInserted(GAction* action)
{
    CmLinkedList inserts;
    // Commands nested in macros are reached through collectCommandsOfKind; targets that are no
    // MCommand are passed over.
    for (int32_t i = 0, n = action->countTargets(); i < n; ++i)
        if (auto* command = dynamic_cast<MCommand*>(action->getTarget(i)))
            command->collectCommandsOfKind("MInsertTrackCommand", &inserts);
    for (CmLinkedListIterator it(&inserts); !it.done();) {
        if (static_cast<MInsertTrackCommand*>(it.next())->getTrack() != this)
            continue;
        MRoot* root = getRoot();
        MMarkerTrackEvent* active = root ? root->getMarkerTrackEvent() : nullptr;
        // An active track that has a parent node stands in the project and stays active. Only one
        // without a place gives way to the inserted track.
        if (!active || active->getParentNode() || active == this)
            return;
        auto* activate = new MActivateFromHiddenCommand(root, active, this);
        if (activate->execute())
            action->addTarget(activate, false);
        else
            activate->release();
        // One activation is enough, even if the action holds further inserts of this track.
        return;
    }
}

int64_t MMarkerTrackEvent::notify(FMessage* message)
{
    // The base class hears every message first; its answer is returned for all but the constraint
    // test, which answers 1.
    const int64_t answer = MTrackEvent::notify(message);
    if (!message || !message->isId("TestConstraints"))
        return answer;
    CmObject* object = message->getObject("Action");
    MListNode* node = getListNode();
    if (!object || !object->isTypeOf("GAction", true) || !node)
        return 1;
    auto* action = static_cast<GAction*>(object);
    activateIfInserted(action);
    // Both lists are filled before any repair is made, so steps added to the action during the
    // walks below do not disturb them.
    CmLinkedList moves;
    CmLinkedList inserts;
    for (int32_t i = 0, n = action->countTargets(); i < n; ++i) {
        if (auto* command = dynamic_cast<MCommand*>(action->getTarget(i))) {
            command->collectCommandsOfKind("MMoveCommand", &moves);
            command->collectCommandsOfKind("MInsertCommand", &inserts);
        }
    }
    // The collected commands are walked along their links: a lookup by index walks the list from
    // its head each time, which a step of many insertions or moves made quadratic.
    for (CmLinkedListIterator it(&moves); !it.done();) {
        auto* move = static_cast<MMoveCommand*>(it.next());
        MEvent* moved = move->getEvent();
        // The marker must still be in this node, since a later step of the action may have taken
        // it elsewhere. A move inside one node brings in no new ID and is skipped.
        if (!moved || !moved->isTypeOf("MMarkerEvent", true) || moved->getParentNode() != node ||
            move->getSource() == move->getDestination())
            continue;
        auto* marker = static_cast<MMarkerEvent*>(moved);
        if (isIDUnique(marker))
            continue;
        // The track the marker came from goes along with the repair; it stays null when the source
        // node has no marker track as its owner.
        MDataNode* source = move->getSource();
        MEvent* sourceOwner = source ? source->getOwner(0) : nullptr;
        MMarkerTrackEvent* previous = sourceOwner && sourceOwner->isTypeOf("MMarkerTrackEvent", true)
                                          ? static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(sourceOwner))
                                          : nullptr;
        renumberInAction(action, marker, previous);
    }
    // A pasted copy keeps its original's ID until it is placed; a clash here renumbers it.
    for (CmLinkedListIterator it(&inserts); !it.done();) {
        MEvent* inserted = static_cast<MInsertCommand*>(it.next())->getEvent();
        if (!inserted || !inserted->isTypeOf("MMarkerEvent", true) || inserted->getParentNode() != node)
            continue;
        auto* marker = static_cast<MMarkerEvent*>(inserted);
        // An inserted marker without a copy mark is passed over. For a marked one takeCopyMark
        // decides whether it may keep its ID in this node.
        if (marker->hasCopyMark() && !marker->takeCopyMark(node))
            renumberInAction(action, marker, nullptr, true);
    }
    return 1;
}

MActivateFromHiddenCommand::MActivateFromHiddenCommand(MRoot* root, MMarkerTrackEvent* previous,
                                                       MMarkerTrackEvent* inserted)
    : root_(root), previous_(previous), inserted_(inserted)
{
    // An unplaced track stands in no list that would keep it alive once the root turns to another
    // one, and undo needs it again.
    if (previous_)
        static_cast<MTrackEvent*>(previous_)->addRef();
}

// The insert command is not taken along: both destructors would release it.
MActivateFromHiddenCommand::MActivateFromHiddenCommand(const MActivateFromHiddenCommand& other)
    : MActivateFromHiddenCommand(other.root_, other.previous_, other.inserted_)
{
}

MActivateFromHiddenCommand::~MActivateFromHiddenCommand()
{
    if (insert_)
        insert_->release();
    if (previous_)
        static_cast<MTrackEvent*>(previous_)->release();
}

bool MActivateFromHiddenCommand::doAction()
{
    if (!root_ || !previous_ || !inserted_)
        return false;
    MListNode* held = previous_->getListNode();
    // An empty track is not worth placing, and an insert still held from an earlier run must not
    // be made twice.
    if (held && held->countEvents() > 0 && !insert_) {
        // The insert command takes over a reference of its own to the track it places.
        static_cast<MTrackEvent*>(previous_)->addRef();
        insert_ = new MInsertTrackCommand(previous_, root_->getListNode(), -1);
        // A refused insert does not stop the activation. Clearing insert_ tells undo that there is
        // nothing to take out of the list.
        if (!insert_->execute()) {
            insert_->release();
            insert_ = nullptr;
        }
    }
    root_->setActiveMarkerTrack(inserted_);
    return true;
}

bool MActivateFromHiddenCommand::undoAction()
{
    if (!root_ || !previous_ || !inserted_)
        return false;
    if (insert_) {
        insert_->unexecute();
        // Dropped and not kept for redo: redo runs doAction, which makes a new insert when insert_
        // is null.
        insert_->release();
        insert_ = nullptr;
    }
    root_->setActiveMarkerTrack(previous_);
    return true;
}

void MActivateFromHiddenCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    MMacroCommand::collectObjects(nodes, objects);
    // The base class cannot know this track, as neither it nor the insert command is added to the
    // macro's own commands.
    if (objects && previous_)
        objects->add(static_cast<MTrackEvent*>(previous_));
}

bool MMarkerTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    MListNode* node = getListNode();
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    // The first old cycle events are found in one walk of the track and then taken out: a lookup
    // by index walks the list from its head each time, which made reading a track of many markers
    // quadratic.
    std::vector<MEvent*> cycles;
    if (MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr) {
        // Stops walking as soon as the limit is reached.
        while (MEvent* event = cycles.size() < size_t(kMaxOldCycleEvents) ? accessor->next() : nullptr)
            if (event->isTypeOf("MCycleEvent", true))
                cycles.push_back(event);
        // Released before the events are removed, so that the walk does not stand open while the
        // node changes.
        accessor->release();
    }
    for (MEvent* event : cycles) {
        // The node hands its reference back; the archive keeps the event for later references.
        if (!node->removeEvent(event))
            continue;
        // Before the release below, which could otherwise destroy an event that later parts of the
        // archive refer to. Another kind of stream context has nowhere to hold it.
        if (objectArchive)
            objectArchive->holdReference(event);
        event->release();
    }
    // The read node is set up anew: a marker whose number another of its class holds (a damaged
    // or an older file) gets the next free number, the first of them in the track's order.
    for (bool cycle : {false, true})
        for (MMarkerEvent* marker : markersOf(node, cycle))
            marker->refreshInNode();
    return archive.getResult() == 0;
}

} // namespace vorn
