// MTempoTrackNode and MTempoTrackEvent: the tempo map over the track's points, its conversions,
// its stored forms and setting a tempo at a position.
#include "tempobeat/mtempotrackevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "gui/app/uloadreport.h"
#include "tempobeat/mtempocommands.h"
#include "tempobeat/mtempoevent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

FUnknown* createTempoTrack() { return static_cast<FObject*>(static_cast<MTrackEvent*>(new MTempoTrackEvent)); }

// A stand-alone tempo map for whoever asks the class registry for a tempo track by its
// interface: one point of 120 BPM.
FUnknown* createStandaloneTempoTrack() { return static_cast<ITempoTrack*>(new MTempoTrackEvent(120.0f)); }

} // namespace

MetaClass MTempoTrackEvent::metaClass("MTempoTrackEvent", &createTempoTrack, nullptr, &MTrackEvent::metaClass, 2);
// Projects of older versions name the track by its earlier class name.
const MetaClass gOlderTempoTrackRecord("TTempoTrack", &createTempoTrack, nullptr, &MTrackEvent::metaClass, 1);
const MetaClass gTempoTrackByInterface(nullptr, &createStandaloneTempoTrack, ITempoTrack::iid().data(), nullptr);

// ---- MTempoTrackNode ----

namespace {

// What the load report tells of a tempo track read with damaged positions, once the read has
// succeeded: a first point put at 0 (where the map pins it anyway, keeping its tempo), and
// other points left out.
void reportDamagedPoints(bool firstMoved, bool leftOut)
{
    if (firstMoved)
        ULoadReport::instance().addLineOnce(
            "tempostart",
            UTranslator::translateText(u"The first tempo point had a damaged position and was put at the project start."));
    if (leftOut)
        reportEventsLeftOut();
}

} // namespace

namespace {

FUnknown* createTempoNode() { return static_cast<FObject*>(new MTempoTrackNode); }

// A list accessor that marks its tempo node's cache stale when write access ends.
class TempoTrackAccessor : public MListAccessor
{
public:
    TempoTrackAccessor(MTempoTrackNode* node, int32_t kind) : MListAccessor(node, kind), tempoNode_(node) {}

protected:
    ~TempoTrackAccessor() override
    {
        if (kind_ != kRead)
            tempoNode_->setSecondsCacheValid(false);
    }

private:
    MTempoTrackNode* tempoNode_;
};

} // namespace

MetaClass MTempoTrackNode::metaClass("MTempoTrackNode", &createTempoNode, nullptr, &MListNode::metaClass);

bool holdsOnlyEventsOf(const MDataNode& node, const char* className)
{
    MAccessor* accessor = node.newAccessor(MAccessor::kRead);
    bool only = true;
    while (MEvent* event = only ? accessor->next() : nullptr)
        only = event->isTypeOf(className, true);
    accessor->release();
    return only;
}

MAccessor* MTempoTrackNode::newAccessor(int32_t kind) const
{
    return new TempoTrackAccessor(const_cast<MTempoTrackNode*>(this), kind);
}

bool MTempoTrackNode::addEvent(MEvent* event)
{
    setSecondsCacheValid(false);
    return MListNode::addEvent(event);
}

bool MTempoTrackNode::removeEvent(MEvent* event)
{
    setSecondsCacheValid(false);
    return MListNode::removeEvent(event);
}

void MTempoTrackNode::childChanged(MEvent* event, bool modified)
{
    setSecondsCacheValid(false);
    MListNode::childChanged(event, modified);
}

void MTempoTrackNode::deferUpdate(int32_t message)
{
    setSecondsCacheValid(false);
    MListNode::deferUpdate(message);
}

bool MTempoTrackNode::restorePoints(const FAttributes& attributes)
{
    if (restoreEvents(attributes, "TempoEvent"))
        return true;
    // The node leaves out a point whose position is not finite, but for the first: the map pins
    // it to 0 anyway, and there it keeps the starting tempo. Any other object the list cannot
    // give is damage.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("TempoEvent");
    const int32_t count = source.getListCount("TempoEvent");
    bool firstMoved = false;
    for (int32_t i = 0; i < count; ++i) {
        IPtr<MEvent> point =
            IPtr<MEvent>::adopt(static_cast<MEvent*>(source.getNextObject("TempoEvent", "MTempoEvent")));
        if (!point)
            return false;
        if (i > 0 || hasFinitePosition(*point))
            continue;
        point->setStart(0.0);
        // The node takes over the reference added here.
        point->addRef();
        if (!addEvent(point.get())) {
            point->release();
            return false;
        }
        firstMoved = true;
    }
    reportDamagedPoints(firstMoved, countEvents() < count);
    return true;
}

MTempoEvent* MTempoTrackNode::firstPoint() const
{
    MEvent* first = head();
    return first && first->isTypeOf("MTempoEvent", true) ? static_cast<MTempoEvent*>(first) : nullptr;
}

// ---- MTempoTrackEvent ----

namespace {

// How far stored seconds may lie from those the points give (relative, at least one second's
// worth) and still be trusted: the rounding of another writer's arithmetic.
constexpr double kStoredSecondsTolerance = 1e-9;

// The first point's position lock and deletion lock.
constexpr uint32_t kFirstPointFlags = MEvent::kPositionLocked | MEvent::kNotDeletable;

MTempoEvent* nextPoint(const MEvent* event)
{
    auto* next = event ? static_cast<MEvent*>(event->getNext()) : nullptr;
    return static_cast<MTempoEvent*>(next);
}

// The curve type in the binary form's 16 bits. One read from the attribute form that they
// cannot hold is kept as the nearest they can, still a type the map does not know: cut to its
// low bits it could read back as a jump or a ramp.
int16_t storedCurveType(int32_t type)
{
    constexpr int32_t kLowest = std::numeric_limits<int16_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int16_t>::max();
    return int16_t(std::clamp(type, kLowest, kHighest));
}

// The points as a map counts with them, each with the seconds it holds.
std::vector<TTempoMap::Point> mapPointsOf(const std::vector<MTempoEvent*>& list)
{
    std::vector<TTempoMap::Point> copy;
    copy.reserve(list.size());
    for (const MTempoEvent* point : list)
        copy.push_back({point->getStart(), point->getSeconds(), point->getSecondsPerBeat(), point->getTempoType()});
    return copy;
}

} // namespace

MTempoTrackEvent::MTempoTrackEvent(float tempo)
{
    setUpGlobalTrack(*this, IPtr<MListNode>::adopt(new MTempoTrackNode).get());
    setFlag(kNoRangeEdits, true);
    addFirstPoint(tempo);
}

MTempoTrackEvent::MTempoTrackEvent(const MTempoTrackEvent& other)
    : MTrackEvent(other), ITempoTrack(), rehearsalTempo_(other.rehearsalTempo_), rehearsalMode_(other.rehearsalMode_)
{
    updateSecondsCache();
}

void MTempoTrackEvent::addFirstPoint(float tempo)
{
    auto* first = new MTempoEvent(0.0, tempo, MTempoEvent::kJump);
    getListNode()->addEvent(first);
    updateSecondsCache();
}

tresult MTempoTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITempoTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

MTempoTrackNode* MTempoTrackEvent::getTempoNode() const { return static_cast<MTempoTrackNode*>(getListNode()); }

bool MTempoTrackEvent::setListNode(MListNode* node)
{
    if (node && !node->isTypeOf("MTempoTrackNode", true))
        return false;
    if (!MTrackEvent::setListNode(node))
        return false;
    updateSecondsCache();
    return true;
}

std::vector<MTempoEvent*> MTempoTrackEvent::points() const
{
    std::vector<MTempoEvent*> list;
    if (MTempoTrackNode* node = getTempoNode())
        for (MTempoEvent* point = node->firstPoint(); point; point = nextPoint(point))
            list.push_back(point);
    return list;
}

bool MTempoTrackEvent::hasTempoEvents() const
{
    MTempoTrackNode* node = getTempoNode();
    MTempoEvent* first = node ? node->firstPoint() : nullptr;
    return first && nextPoint(first);
}

MTempoEvent* MTempoTrackEvent::segmentAt(double ticks, MTempoEvent*& following) const
{
    following = nullptr;
    MTempoTrackNode* node = getTempoNode();
    MTempoEvent* point = node ? node->firstPoint() : nullptr;
    if (!point)
        return nullptr;
    // Every 200th point is indexed: start from the last indexed one not after the position.
    if (!(node->getNodeFlags() & MDataNode::kIndexStale))
        for (MEvent* indexed : node->getIndex()) {
            if (indexed->getStart() > ticks)
                break;
            point = static_cast<MTempoEvent*>(indexed);
        }
    for (MTempoEvent* next = nextPoint(point); next && next->getStart() <= ticks; next = nextPoint(point))
        point = next;
    following = nextPoint(point);
    return point;
}

template <class Read>
auto MTempoTrackEvent::readMap(Read read) const
{
    return currentMaps().read(read);
}

float MTempoTrackEvent::getTempoByRule(double ticks) const
{
    return readMap([&](const TTempoMap& map) { return map.getTempoByRule(ticks); });
}

float MTempoTrackEvent::getSecondsPerBeatByRule(double ticks) const
{
    return readMap([&](const TTempoMap& map) { return map.getSecondsPerBeatByRule(ticks); });
}

float MTempoTrackEvent::getTempoAt(double ticks)
{
    return readMap([&](const TTempoMap& map) { return map.getTempoAt(ticks); });
}

float MTempoTrackEvent::getTempoAtSeconds(double seconds)
{
    return readMap([&](const TTempoMap& map) { return map.getTempoAtSeconds(seconds); });
}

double MTempoTrackEvent::ticksToSeconds(double ticks)
{
    return readMap([&](const TTempoMap& map) { return map.ticksToSeconds(ticks); });
}

double MTempoTrackEvent::secondsToTicks(double seconds)
{
    return readMap([&](const TTempoMap& map) { return map.secondsToTicks(seconds); });
}

void MTempoTrackEvent::updateSecondsCache() const
{
    MTempoTrackNode* node = getTempoNode();
    const bool stale = node && !node->isSecondsCacheValid();
    if (!stale && maps_.hasMap() && mapNode_ == node && (!node || mapChanges_ == node->countChanges())) {
        maps_.freeRetired();
        return;
    }
    publishMap();
}

void MTempoTrackEvent::recomputeStaleSeconds() const
{
    MTempoTrackNode* node = getTempoNode();
    if (!node || node->isSecondsCacheValid())
        return;
    const std::vector<MTempoEvent*> list = points();
    std::vector<TTempoMap::Point> copy = mapPointsOf(list);
    if (!list.empty()) {
        list.front()->setStart(0.0);
        copy.front().position = 0.0;
    }
    TTempoMap::computeSeconds(copy);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setSeconds(copy[i].seconds);
    node->setSecondsCacheValid(true);
}

void MTempoTrackEvent::publishMap() const
{
    // A map goes out with the seconds of its points as they are now. Only the first point is
    // locked, also when trusted stored seconds need no rebuild: the track never loses it.
    const std::vector<MTempoEvent*> list = points();
    for (MTempoEvent* point : list)
        point->setFlags(point == list.front() ? point->getFlags() | kFirstPointFlags
                                              : point->getFlags() & ~kFirstPointFlags);
    recomputeStaleSeconds();
    MTempoTrackNode* node = getTempoNode();
    maps_.publish(mapPointsOf(list), rehearsalTempo_, rehearsalMode_);
    mapNode_ = node;
    mapChanges_ = node ? node->countChanges() : 0;
}

bool MTempoTrackEvent::hasPendingChanges() const
{
    MListNode* node = getListNode();
    return node && (node->getPending() & (MDataNode::kModified | MDataNode::kInvalidated)) != 0;
}

void MTempoTrackEvent::announceSettings()
{
    if (MListNode* node = getListNode()) {
        node->addDirtyFlags(MDataNode::kModified);
        node->changed(kMsgChanged);
    }
}

bool MTempoTrackEvent::isUsableFixedTempo(float bpm)
{
    // The fixed tempo converts as the points do, by its seconds per beat in a float.
    return MTempoEvent::isUsableSecondsPerBeat(float(60.0 / double(bpm)));
}

void MTempoTrackEvent::setFixedTempo(float bpm)
{
    if (!isUsableFixedTempo(bpm) || bpm == rehearsalTempo_)
        return;
    rehearsalTempo_ = bpm;
    publishMap();
    announceSettings();
}

float MTempoTrackEvent::getFixedTempo()
{
    return readMap([&](const TTempoMap& map) { return map.getFixedTempo(); });
}

bool MTempoTrackEvent::isFixedTempo()
{
    return readMap([&](const TTempoMap& map) { return map.isFixedMode(); });
}

void MTempoTrackEvent::setFixedTempoMode(bool fixed)
{
    if (fixed == rehearsalMode_)
        return;
    rehearsalMode_ = fixed;
    publishMap();
    announceSettings();
}

void MTempoTrackEvent::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == static_cast<CmObject*>(getListNode()))
        updateSecondsCache();
    MTrackEvent::onChanged(changedObject, message);
}

MEditMethods& MTempoTrackEvent::getEditMethods() const { return MTempoTrackEditMethods::instance(); }

bool MTempoTrackEvent::setTempoAt(double position, float bpm, int32_t type)
{
    // A point is given only a jump or a ramp: another type is kept only as read from a file.
    if (!MTempoEvent::isCurveType(type))
        return false;
    // A point at no finite number could not be stored, and no point lies near one to change.
    if (!std::isfinite(position))
        return false;
    MTempoTrackNode* node = getTempoNode();
    if (!node)
        return false;
    MRoot* root = getRoot();
    if (root && root->isDragUnderWay())
        root = nullptr;
    MAccessor* accessor = node->newAccessor(root ? MAccessor::kRead : MAccessor::kUnlocked);
    auto* nearest = static_cast<MTempoEvent*>(accessor->nearest(position));
    if (root) {
        accessor->release();
        accessor = nullptr;
    }
    if (!nearest || std::fabs(position - nearest->getStart()) >= kPointTolerance) {
        auto* point = new MTempoEvent(position, bpm, type);
        if (!root) {
            const bool added = accessor->add(point);
            if (!added)
                point->release();
            accessor->release();
            node->deferUpdate(kMsgChanged);
            return added;
        }
        IPtr<MInsertCommand> insert = IPtr<MInsertCommand>::adopt(new MInsertCommand(point, node));
        return insert->executeAsAction(UTranslator::translateText(u"Set Tempo"), root);
    }
    if (!root) {
        nearest->putTempo(bpm);
        nearest->putTempoType(type);
        node->childChanged(nearest, true);
        accessor->release();
        node->deferUpdate(kMsgChanged);
        return true;
    }
    MCommand* tempo = nullptr;
    MCommand* curve = nullptr;
    if (std::fabs(double(bpm) - double(nearest->getTempo())) >= kPointTolerance)
        tempo = new MSetTempoCommand(nearest, node, bpm);
    if (type != nearest->getTempoType())
        curve = new MTempoTypeCommand(nearest, node, type);
    if (!tempo && !curve)
        return false;
    IPtr<MCommand> command;
    if (tempo && curve) {
        auto* macro = new MMacroCommand;
        macro->addCommand(tempo);
        macro->addCommand(curve);
        command = IPtr<MCommand>::adopt(macro);
    } else {
        command = IPtr<MCommand>::adopt(tempo ? tempo : curve);
    }
    return command->executeAsAction(UTranslator::translateText(u"Set Tempo"), root);
}

bool MTempoTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    const std::vector<MTempoEvent*> list = points();
    if (!streamer.writeInt32(int32_t(list.size())))
        return false;
    for (const MTempoEvent* point : list)
        if (!streamer.writeFloat(point->getSecondsPerBeat()) || !streamer.writeDouble(point->getSeconds()) ||
            !streamer.writeDouble(point->getStart()) || !streamer.writeInt16(storedCurveType(point->getTempoType())))
            return false;
    return streamer.writeFloat(rehearsalTempo_) && streamer.writeInt16(rehearsalMode_ ? 1 : 0) &&
           writeAttributeList(archive) && archive.getResult() == 0;
}

bool MTempoTrackEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    // Each point takes 22 bytes: a count beyond what the stream holds is damage.
    if (!streamer.readInt32(count) || count < 1 || !archive.countFits(count, 22))
        return false;
    std::vector<IPtr<MTempoEvent>> read;
    // A point without a finite position has no place on the map: as in the attribute form, the
    // first goes to 0 and any other is left out, and the map is counted anew.
    bool firstMoved = false;
    bool leftOut = false;
    for (int32_t i = 0; i < count; ++i) {
        float secondsPerBeat = 0.0f;
        double seconds = 0.0;
        double position = 0.0;
        int16_t type = 0;
        if (!streamer.readFloat(secondsPerBeat) || !streamer.readDouble(seconds) || !streamer.readDouble(position) ||
            !streamer.readInt16(type) || !MTempoEvent::isUsableSecondsPerBeat(secondsPerBeat))
            return false;
        IPtr<MTempoEvent> point = IPtr<MTempoEvent>::adopt(new MTempoEvent(position, 120.0f, type));
        point->setSecondsPerBeat(secondsPerBeat);
        point->setSeconds(seconds);
        if (!std::isfinite(position)) {
            if (i > 0) {
                leftOut = true;
                continue;
            }
            point->setStart(0.0);
            firstMoved = true;
        }
        read.push_back(point);
    }
    // Version 1 added the fixed tempo and mode, version 2 the additional attributes.
    float rehearsalTempo = TLocalTempoTrack::kDefaultTempo;
    int16_t rehearsalMode = 0;
    if (archive.getVersion() > 0 && (!streamer.readFloat(rehearsalTempo) || !streamer.readInt16(rehearsalMode)))
        return false;
    // A damaged fixed tempo loses only itself: the track keeps the default one.
    if (!isUsableFixedTempo(rehearsalTempo))
        rehearsalTempo = TLocalTempoTrack::kDefaultTempo;
    // The points read replace the track's only once the whole record is read: a damaged one
    // leaves the track as it was. Damage met before the attributes is looked for ahead of them,
    // as each object read for them starts from a clear result.
    if (archive.getResult() != 0 || (archive.getVersion() >= 2 && !readAttributeList(archive)))
        return false;
    MTempoTrackNode* node = getTempoNode();
    node->clearEvents();
    for (IPtr<MTempoEvent>& point : read) {
        point->addRef();
        node->addEvent(point.get());
    }
    rehearsalTempo_ = rehearsalTempo;
    rehearsalMode_ = rehearsalMode != 0;
    // The stored seconds are trusted until the next change when they are the map's own: a
    // first point at 0 with 0 seconds, and each point's seconds those its segments give, within
    // a rounding. Seconds of another map would break the conversions inside a segment (a time
    // there beyond the next point's), so the map then pins the first point to 0 and counts the
    // seconds anew; so it does for seconds that are no finite number, which earlier writers
    // stored for ramps between far-apart tempos.
    const std::vector<MTempoEvent*> list = points();
    bool trusted = !firstMoved && !leftOut && !list.empty() && list.front()->getStart() == 0.0 &&
                   list.front()->getSeconds() == 0.0;
    if (trusted) {
        std::vector<TTempoMap::Point> counted = mapPointsOf(list);
        TTempoMap::computeSeconds(counted);
        for (size_t i = 1; trusted && i < list.size(); ++i)
            trusted = std::fabs(list[i]->getSeconds() - counted[i].seconds) <=
                      kStoredSecondsTolerance * std::max(1.0, std::fabs(counted[i].seconds));
    }
    node->setSecondsCacheValid(trusted);
    publishMap();
    reportDamagedPoints(firstMoved, leftOut);
    return true;
}

bool MTempoTrackEvent::store(FAttributes& attributes) const
{
    if (MTempoTrackNode* node = getTempoNode())
        node->storePoints(attributes);
    attributes.setFloat("RehearsalTempo", double(rehearsalTempo_));
    if (rehearsalMode_)
        attributes.setInt("RehearsalMode", 1);
    storeAttributeList(attributes);
    return true;
}

bool MTempoTrackEvent::restore(const FAttributes& attributes)
{
    MTempoTrackNode* node = getTempoNode();
    if (!node)
        return false;
    double rehearsalTempo = TLocalTempoTrack::kDefaultTempo;
    attributes.getDouble("RehearsalTempo", rehearsalTempo);
    // A damaged fixed tempo loses only itself: the track keeps the default one.
    if (!isUsableFixedTempo(float(rehearsalTempo)))
        rehearsalTempo = TLocalTempoTrack::kDefaultTempo;
    IPtr<MTempoTrackNode> read = IPtr<MTempoTrackNode>::adopt(new MTempoTrackNode);
    if (!read->restorePoints(attributes) || !read->firstPoint() || !holdsOnlyEventsOf(*read, "MTempoEvent"))
        return false;
    node->clearEvents();
    while (MEvent* point = read->firstPoint()) {
        point->addRef();
        read->removeEvent(point);
        node->addEvent(point);
        point->release();
    }
    rehearsalTempo_ = float(rehearsalTempo);
    int32_t mode = 0;
    attributes.getInt32("RehearsalMode", mode);
    rehearsalMode_ = mode > 0;
    restoreAttributeList(attributes);
    node->setSecondsCacheValid(false);
    updateSecondsCache();
    return true;
}

} // namespace vorn
