// MAutomationNode, MAutomationTrackEvent and MAutoListNode: the shown state of automation tracks
// and nodes, and the point lists of the tracks.
#include "automation/mautomationnode.h"

#include "automation/mautomationeditmethods.h"
#include "automation/mautomationtranslator.h"
#include "automation/mparamevent.h"
#include "automation/pautomationcurve.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fuid.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "devices/pdevicenode.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mmacrocommand.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/ttime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <strings.h>

namespace vorn {

namespace {

FUnknown* createNode()
{
    return static_cast<FObject*>(static_cast<MTrackList*>(new MAutomationNode));
}

FUnknown* createPointList() { return static_cast<FObject*>(new MAutoListNode); }

FUnknown* createTrackEvent()
{
    return static_cast<FObject*>(static_cast<MTrackEvent*>(new MAutomationTrackEvent));
}

// Null for an event that is no point (a damaged file may put one into a point list).
MParamEvent* asPoint(MEvent* event)
{
    return event && event->isTypeOf("MParamEvent", true) ? static_cast<MParamEvent*>(event) : nullptr;
}

// The point list of a lane when it keeps its changed span. A list of that very class is known by
// its class record, without the comparison of names each edit would pay.
MAutoListNode* asPointList(MListNode* list)
{
    return list && (list->getMetaClass() == &MAutoListNode::metaClass || list->isTypeOf("MAutoListNode", true))
               ? static_cast<MAutoListNode*>(list)
               : nullptr;
}

MEvent* previousOf(const MEvent* event) { return static_cast<MEvent*>(event->getPrevious()); }
MEvent* nextOf(const MEvent* event) { return static_cast<MEvent*>(event->getNext()); }

MAutomationTrackEvent* asAutomationTrack(MEvent* event)
{
    return event && event->isTypeOf("MAutomationTrackEvent", true) ? static_cast<MAutomationTrackEvent*>(event)
                                                                    : nullptr;
}

// The first class version of the node whose binary form holds whether it shows automation,
// and the first of an automation track that holds its parameter and flags.
constexpr int16_t kFirstWithShownState = 1;
constexpr int16_t kLaneWithTag = 1;
// What the earlier writer put behind the track event's form under version 0: int32 parameter
// and int16 shown state.
constexpr int64_t kEarlierLaneTail = 6;

// The bits of an automation track's "TrackFlags" word.
constexpr uint16_t kStoredStep = 0x1;
constexpr uint16_t kStoredLinear2 = 0x2;
constexpr uint16_t kStoredShown = 0x4;
constexpr uint16_t kStoredHeldBack = 0x8;
constexpr uint16_t kStoredDiscrete = 0x10;

// Points this close in time and value are one point after loading.
constexpr double kDuplicateDistance = 0.001;
constexpr double kDuplicateValue = 0.00001;

} // namespace

const FUID& IAutomation2::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x2CF1412C, 0xBED3F900, 0xFE380CF8, 0x1F741ABE));
    return id;
}

const FUID& IAutomationTrack::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x41FFFAC8, 0xA6B96004, 0xB151F97F, 0x8C64A24D));
    return id;
}

MetaClass MAutomationNode::metaClass("MAutomationNode", &createNode, nullptr, &MTrackList::metaClass,
                                     kFirstWithShownState);
MetaClass MAutoListNode::metaClass("MAutoListNode", &createPointList, nullptr, &MListNode::metaClass);
MetaClass MAutomationTrackEvent::metaClass("MAutomationTrackEvent", &createTrackEvent, nullptr,
                                           &MTrackEvent::metaClass, kLaneWithTag);

MAutomationNode::MAutomationNode(MRoot* root, const MTrackConnection& connection)
    : MTrackList(ConstString("")), connection_(connection)
{
    setRoot(root);
}

MAutomationNode::MAutomationNode(const MAutomationNode& other)
    : MTrackList(other), IAutomation2(), connection_(other.connection_), displayFlags_(other.displayFlags_),
      automationMode_(other.automationMode_)
{
    if (other.deviceAutomation_)
        deviceAutomation_ =
            IPtr<MAutomationTrack>::adopt(static_cast<MAutomationTrack*>(other.deviceAutomation_->clone()));
}

void MAutomationNode::attachDevice(PDeviceNode* device)
{
    if (!deviceAutomation_) {
        if (!device)
            return;
        deviceAutomation_ = IPtr<MAutomationTrack>::adopt(new MAutomationTrack(getRoot(), connection_));
    }
    for (int32_t i = 0; i < countEvents(); ++i) {
        MAutomationTrackEvent* lane = asAutomationTrack(eventAt(i));
        if (!lane)
            continue;
        MTrack* previous = lane->getTrack();
        if (previous != deviceAutomation_.get()) {
            // A lane copied from another device's automation leaves that one's lanes.
            if (previous && previous->isTypeOf("MAutomationTrack"))
                static_cast<MAutomationTrack*>(previous)->addLane(lane, false);
            lane->setTrack(deviceAutomation_.get());
        }
        deviceAutomation_->addLane(lane, true);
    }
    deviceAutomation_->setDevice(device);
}

void MAutomationNode::takeStoredAutomation(CmObject* stored)
{
    // A node that already plays into its device keeps its own.
    if (deviceAutomation_ || !stored || !stored->isTypeOf("MAutomationTrack"))
        return;
    deviceAutomation_ = static_cast<MAutomationTrack*>(stored);
    deviceAutomation_->setRoot(getRoot());
}

MAutomationTrackEvent* MAutomationNode::makeTrackEvent(int32_t parameter) const
{
    IPtr<MTrack> own;
    MTrack* implementation = deviceAutomation_.get();
    if (!implementation) {
        own = IPtr<MTrack>::adopt(new MTrack(getRoot(), connection_));
        implementation = own.get();
    }
    auto* lane = new MAutomationTrackEvent(implementation, parameter);
    lane->getListNode()->setDomain(getDomain());
    lane->setRoot(getRoot());
    return lane;
}

MAutomationTrackEvent* MAutomationNode::createTrackEvent(int32_t parameter)
{
    MAutomationTrackEvent* lane = makeTrackEvent(parameter);
    addEvent(lane);
    lane->setRoot(getRoot());
    if (deviceAutomation_)
        deviceAutomation_->addLane(lane, true);
    return lane;
}

MAutomationTrackEvent* MAutomationNode::findOrMakeLane(MCommandPreparer& preparer, int32_t parameter,
                                                       const ConstString& name, int32_t curveMode)
{
    if (MAutomationTrackEvent* found = findTrack(parameter))
        return found;
    // A lane this edit already inserts here serves every later paste of the edit as well.
    for (CmDLinkedListIterator it = preparer.getMacroCommand()->commandIterator(); !it.done(); it.next()) {
        auto* command = static_cast<MCommand*>(it.current());
        if (!command->isTypeOf("MInsertTrackCommand"))
            continue;
        auto* insert = static_cast<MInsertTrackCommand*>(command);
        MAutomationTrackEvent* queued = insert->getNode() == this ? asAutomationTrack(insert->getTrack()) : nullptr;
        if (queued && queued->getParameter() == parameter)
            return queued;
    }
    MAutomationTrackEvent* lane = makeTrackEvent(parameter);
    lane->setName(name);
    lane->setCurveMode(curveMode);
    preparer.addCommand(new MInsertTrackCommand(lane, this, -1));
    return lane;
}

tresult MAutomationNode::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IAutomation2>(this, iid, obj))
        return kResultOk;
    return MTrackList::queryInterface(iid, obj);
}

int32_t MAutomationNode::countShownTracks() const
{
    int32_t shown = 0;
    for (int32_t i = 0; i < countEvents(); ++i) {
        MAutomationTrackEvent* track = asAutomationTrack(eventAt(i));
        if (track && track->isShown())
            ++shown;
    }
    return shown;
}

MAutomationTrackEvent* MAutomationNode::findTrack(int32_t parameter) const
{
    for (int32_t i = 0; i < countEvents(); ++i) {
        MAutomationTrackEvent* track = asAutomationTrack(eventAt(i));
        if (track && track->getParameter() == parameter)
            return track;
    }
    return nullptr;
}

bool MAutomationNode::showAutomation(bool on)
{
    if (on == isAutomationShown())
        return false;
    setNodeFlag(kShowsAutomation, on);
    if (on && countShownTracks() == 0) {
        for (int32_t i = 0; i < countEvents(); ++i) {
            if (MAutomationTrackEvent* track = asAutomationTrack(eventAt(i))) {
                track->setShown(true);
                break;
            }
        }
    }
    addDirtyFlags(kChanged);
    changed(kMsgChanged);
    return true;
}

bool MAutomationNode::importOldLanes(MAutomationTrackEvent* old)
{
    MListNode* points = old ? old->getListNode() : nullptr;
    if (!points)
        return false;
    setNodeFlag(kOldParameterTags, true);
    const TTimeDomain domain = points->getDomain();
    setDomain(domain);
    for (int32_t i = 0; i < points->countEvents();) {
        MEvent* point = points->eventAt(i);
        int64_t tag = 0;
        const bool tagged = point->getIntAttribute(MParamEvent::kIdTag, tag);
        point->removeAttribute(MParamEvent::kIdTag);
        if (!tagged || tag < 1 || tag > INT32_MAX) {
            ++i;
            continue;
        }
        MAutomationTrackEvent* lane = findTrack(int32_t(tag));
        if (!lane) {
            IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack(getRoot(), connection_));
            lane = new MAutomationTrackEvent(implementation.get(), int32_t(tag));
            addEvent(lane);
            lane->setRoot(getRoot());
        }
        MListNode* list = lane->getListNode();
        if (!list) {
            ++i;
            continue;
        }
        if (!MContext::sameDomain(list->getDomain(), domain))
            list->setDomain(domain);
        if (!points->removeEvent(point)) {
            ++i;
            continue;
        }
        list->addEvent(point);
    }
    setNodeFlag(kShowsAutomation, false);
    return true;
}

bool MAutomationNode::writeBinary(CmStreamContext& archive) const
{
    return MTrackList::writeBinary(archive) && archive.writeObject(deviceAutomation_.get()) &&
           archive.getStreamer().writeInt16((getNodeFlags() & kShowsAutomation) ? 1 : 0) && archive.getResult() == 0;
}

bool MAutomationNode::readBinary(CmStreamContext& archive)
{
    if (!MTrackList::readBinary(archive))
        return false;
    if (CmObjectArchive::storedVersion(archive, metaClass) < kFirstWithShownState) {
        setNodeFlag(kOldParameterTags, true);
        return true;
    }
    takeStoredAutomation(IPtr<CmObject>::adopt(archive.readObject("CmObject")).get());
    int16_t shows = 1;
    if (archive.getResult() != 0 || !archive.getStreamer().readInt16(shows))
        return false;
    setNodeFlag(kShowsAutomation, shows != 0);
    return true;
}

bool MAutomationNode::store(FAttributes& attributes) const
{
    MTrackList::store(attributes);
    if (deviceAutomation_)
        attributes.setObject("Track Device", deviceAutomation_.get(), false);
    attributes.setInt("Expanded", (getNodeFlags() & kShowsAutomation) ? 1 : 0);
    if (automationMode_ >= 0)
        attributes.setInt("automationMode", automationMode_);
    if (isIsolated())
        attributes.setInt("Isolated", 1);
    return true;
}

bool MAutomationNode::restore(const FAttributes& attributes)
{
    if (!MTrackList::restore(attributes))
        return false;
    if (FAttributes* stored = attributes.getStoredAttributes("Track Device"); stored && deviceAutomation_)
        deviceAutomation_->restore(*stored);
    else
        takeStoredAutomation(IPtr<CmObject>::adopt(attributes.getObject("Track Device", "MAutomationTrack")).get());
    bool flag = false;
    if (attributes.getBool("Expanded", flag) || attributes.getBool("Shows Automation", flag))
        setNodeFlag(kShowsAutomation, flag);
    if (attributes.getBool("Isolated", flag))
        setIsolated(flag);
    if (int64_t mode = -1; attributes.getInt64("automationMode", mode) && isAutomationMode(mode))
        automationMode_ = int32_t(mode);
    return true;
}

MAutoListNode::MAutoListNode()
{
    setNodeFlag(kKeepsContextList | kIndexed, false);
    setNodeFlag(kDistinctPositions, true);
}

MAutoListNode::~MAutoListNode() { holdPlace(nullptr); }

void MAutoListNode::childChanged(MEvent* event, bool modified)
{
    MListNode::childChanged(event, modified);
    const double start = event ? event->getStart() : 0.0;
    if (!event || !std::isfinite(start)) {
        unplacedChange_ = true;
        // A change of no one point (the list cleared) leaves no place to hold: the lane
        // builds its curve from all points.
        if (!event)
            holdPlace(nullptr);
        return;
    }
    if (!changed_ || start < changedFrom_)
        changedFrom_ = start;
    if (!changed_ || start > changedTo_)
        changedTo_ = start;
    changed_ = true;
    // A point that leaves has lost its node already but is still linked to its neighbours.
    if (event->getParentNode() == this)
        holdPlace(event);
    else
        holdPlace(event->getPrevious() ? previousOf(event) : nextOf(event));
}

void MAutoListNode::holdPlace(MEvent* event)
{
    if (event)
        event->addRef();
    if (place_)
        place_->release();
    place_ = event;
}

MEvent* MAutoListNode::getChangedPlace() const
{
    if (place_ && place_->getParentNode() == this && (place_->getPrevious() || head() == place_))
        return place_;
    return head();
}

bool MAutoListNode::getChangedSpan(double& from, double& to) const
{
    if (!changed_ || unplacedChange_)
        return false;
    from = changedFrom_;
    to = changedTo_;
    return true;
}

void MAutoListNode::forgetChanges()
{
    ++takings_;
    changed_ = false;
    unplacedChange_ = false;
    holdPlace(nullptr);
}

MAutomationTrackEvent::MAutomationTrackEvent() : curve_(new PAutomationCurve(parameter_, {}))
{
    setTrackFlags(getTrackFlags() | kNoMixerChannel);
}

MAutomationTrackEvent::MAutomationTrackEvent(MListNode* node, MTrack* track)
    : MTrackEvent(node, track), curve_(new PAutomationCurve(parameter_, {}))
{
    setTrackFlags(getTrackFlags() | kNoMixerChannel);
}

MAutomationTrackEvent::MAutomationTrackEvent(const MAutomationTrackEvent& other)
    : MTrackEvent(other), IAutomationTrack(), parameter_(other.parameter_), curveMode_(other.curveMode_),
      curve_(other.curve_), curveStale_(other.curveStale_)
{
    curve_->addRef();
}

MAutomationTrackEvent::~MAutomationTrackEvent()
{
    if (MAutomationTrack* automation = deviceAutomation())
        automation->addLane(this, false);
    releaseSpare();
    curve_->release();
}

MAutomationTrack* MAutomationTrackEvent::deviceAutomation() const
{
    MTrack* track = getTrack();
    return track && track->isTypeOf("MAutomationTrack") ? static_cast<MAutomationTrack*>(track) : nullptr;
}

UValue* MAutomationTrackEvent::getParameterValue() const
{
    MAutomationTrack* automation = deviceAutomation();
    PDeviceNode* device = automation ? automation->getDevice() : nullptr;
    return device ? device->getValueByTag(parameter_) : nullptr;
}

bool MAutomationTrackEvent::activate()
{
    // A lane inserted into a node already bound to its device plays through that device too.
    MDataNode* node = getParentNode();
    MAutomationTrack* bound =
        node && node->isTypeOf("MAutomationNode") ? static_cast<MAutomationNode*>(node)->getDeviceAutomation() : nullptr;
    if (bound && getTrack() != bound) {
        if (MAutomationTrack* previous = deviceAutomation())
            previous->addLane(this, false);
        setTrack(bound);
    }
    const bool activated = MTrackEvent::activate();
    updateCurves();
    if (MAutomationTrack* automation = deviceAutomation())
        automation->addLane(this, true);
    return activated;
}

bool MAutomationTrackEvent::deactivate()
{
    if (MAutomationTrack* automation = deviceAutomation())
        automation->addLane(this, false);
    return MTrackEvent::deactivate();
}

bool MAutomationTrackEvent::implementationShared() const
{
    MAutomationTrack* automation = deviceAutomation();
    return automation && automation->countLanes() > 0;
}

void MAutomationTrackEvent::processUpdate(MDataNode* node)
{
    if (node && node == getListNode()) {
        // Playback reads the curve of a lane its device's automation plays: that one follows at
        // once, by the changed points where it can. Any other waits until it is asked for, so
        // that a root that delivers every change at once does not rebuild the whole curve for
        // each point of a lane being filled.
        MAutomationTrack* automation = deviceAutomation();
        if (automation && automation->playsLane(this)) {
            if (!followChangedPoints(automation))
                updateCurves();
        } else if (getRoot()) {
            curveStale_ = true;
            // That curve is built from all points, so the list need not keep the point at the
            // place of the change alive until then: the point may have left the list since.
            if (MAutoListNode* list = asPointList(getListNode()))
                list->releasePlace();
        }
    }
    MTrackEvent::processUpdate(node);
}

void MAutomationTrackEvent::followTempo(const std::vector<MAutomationTrackEvent*>& lanes)
{
    // Each lane's new curve would have its device publish a whole list: the devices publish
    // once, after every lane has its curve.
    std::vector<MAutomationTrack*> devices;
    for (MAutomationTrackEvent* lane : lanes) {
        if (!lane->getRoot())
            continue;
        IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->buildCurve());
        MAutomationTrack* device = lane->deviceAutomation();
        if (lane->takeBuiltCurve(curve.get()) && device &&
            std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(device);
    }
    for (MAutomationTrack* device : devices)
        device->invalidateCurves();
}

PAutomationCurve* MAutomationTrackEvent::getCurve() const
{
    if (curveStale_ && getRoot()) {
        // No playback list holds the lane's curve (it would have been built at once): the new
        // one simply takes its place.
        PAutomationCurve* curve = buildCurve();
        curve_->release();
        curve_ = curve;
        curveStale_ = false;
        releaseSpare();
        noteCurveOfPoints();
    }
    curve_->addRef();
    return curve_;
}

bool MAutomationTrackEvent::takeCurve(PAutomationCurve* curve)
{
    if (!curve || curve == curve_)
        return false;
    curveStale_ = false;
    forgetCurveOfPoints();
    releaseSpare();
    curve->addRef();
    curve_->release();
    curve_ = curve;
    return true;
}

PAutomationCurve* MAutomationTrackEvent::buildCurve() const
{
    if (MAutoListNode* list = asPointList(getListNode()))
        list->forgetChanges();
    return createCurve();
}

bool MAutomationTrackEvent::takeBuiltCurve(PAutomationCurve* curve)
{
    if (!takeCurve(curve))
        return false;
    noteCurveOfPoints();
    return true;
}

MAutomationTrackEvent::CurveMaps MAutomationTrackEvent::mapsOf(const MListNode* list)
{
    CurveMaps maps;
    const TTimeDomain* domain = list ? &list->getDomain() : nullptr;
    if (!domain || !domain->isMusical())
        return maps;
    ITempoTrack* tempo = domain->getTempoTrack();
    maps.tempo = tempo;
    if (const auto* project = dynamic_cast<const MTempoTrackEvent*>(tempo)) {
        const TTempoMapSlot::Reader map(project->currentMaps());
        maps.tempoGeneration = map.get() ? map->getGeneration() : 0;
    }
    if (domain->getKind() != kTimeBars)
        return maps;
    ISignatureTrack* signature = domain->getSignatureTrack();
    maps.signature = signature;
    if (const auto* project = dynamic_cast<const MSignatureTrackEvent*>(signature)) {
        const TSignatureMapSlot::Reader map(project->currentMaps());
        maps.signatureGeneration = map.get() ? map->getGeneration() : 0;
    }
    return maps;
}

void MAutomationTrackEvent::noteCurveOfPoints() const
{
    curveFollowsPoints_ = true;
    curveStepped_ = stepped();
    MListNode* list = getListNode();
    curveDomainKind_ = list ? list->getDomain().getKind() : -1;
    curveMaps_ = mapsOf(list);
    if (const MAutoListNode* points = asPointList(list))
        curveTaking_ = points->countTakings();
}

void MAutomationTrackEvent::forgetCurveOfPoints() const
{
    curveFollowsPoints_ = false;
    curveMaps_ = {};
}

void MAutomationTrackEvent::releaseSpare() const
{
    if (spare_)
        spare_->release();
    spare_ = nullptr;
}

bool MAutomationTrackEvent::followChangedPoints(MAutomationTrack* automation)
{
    MAutoListNode* list = asPointList(getListNode());
    double from = 0.0;
    double to = 0.0;
    // The span tells the changes since curve_ was the curve of the points, as long as no other
    // owner of the list took its points (and had it forget their changes) since the lane did.
    // The changed points convert by the maps in force: a curve converted by others (a new tempo
    // or signature whose curve is owed, as during a drag) is built anew.
    if (!list || !getRoot() || list->countOwners() != 1 || curveStale_ || !curveFollowsPoints_ ||
        curveStepped_ != stepped() || curveDomainKind_ != list->getDomain().getKind() ||
        curve_->getTag() != parameter_ || (list->getPending() & MDataNode::kInvalidated) ||
        list->countTakings() != curveTaking_ || !(mapsOf(list) == curveMaps_) || !list->getChangedSpan(from, to))
        return false;
    // The whole translation makes each point at or after 0 one curve point at its time, but for
    // a step that repeats the step before it. So between the last point before the span and the
    // first after it the curve changes only in the points of the span, and in the one after it,
    // which may repeat the step before it or no longer do so.
    const MContext context(nullptr, list);
    MEvent* before = list->getChangedPlace();
    MEvent* first = before;
    while (before && before->getStart() >= from) {
        first = before;
        before = previousOf(before);
    }
    if (before)
        first = nextOf(before);
    while (first && first->getStart() < from) {
        before = first;
        first = nextOf(first);
    }
    MEvent* after = nullptr;
    int32_t count = 0;
    for (MEvent* point = first; point && !after; point = nextOf(point)) {
        ++count;
        if (point->getStart() > to)
            after = point;
    }
    // Points before 0 shape the start of the curve at 0 in their own way, and times that do not
    // grow with the starts would put curve points out of place: both are left to the whole
    // translation.
    const double beforeTime = before ? context.getAbsoluteStart(before) : 0.0;
    const double fromTime = context.localToAbsolute(from);
    if (before ? !(beforeTime >= 0.0 && fromTime > beforeTime) : !(fromTime > 0.0))
        return false;
    const double afterTime = after ? context.getAbsoluteStart(after) : 0.0;
    if (after) {
        MEvent* beyond = nextOf(after);
        if (!(context.localToAbsolute(to) < afterTime) || (beyond && !(context.getAbsoluteStart(beyond) > afterTime)))
            return false;
    }
    CurveChange change;
    change.points = std::move(runStore_);
    change.index = before ? curve_->firstAfter(beforeTime) : 0;
    change.removed = (after ? curve_->firstAfter(afterTime) : curve_->countPoints()) - change.index;
    const std::vector<AutomationPoint>& points = curve_->getPointList();
    const AutomationPoint* previous = change.index > 0 ? &points[size_t(change.index) - 1] : nullptr;
    // A change given up hands its storage back for the next one.
    if (!MAutomationTranslator::translateRun(context, first, count, stepped(), previous, change.points)) {
        runStore_ = std::move(change.points);
        return false;
    }
    // Changed points whose times do not fit between the curve's at the seams would leave it
    // unsorted: the whole translation makes the curve then.
    const int32_t end = change.index + change.removed;
    if (!change.points.empty() &&
        ((previous && !(previous->time < change.points.front().time)) ||
         (end < curve_->countPoints() && !(change.points.back().time < points[size_t(end)].time)))) {
        runStore_ = std::move(change.points);
        return false;
    }

    // The spare, once nothing else holds it, differs from curve_ only in the points the change
    // that made curve_ put in: one replacement of the run of curve_ that holds both those and
    // the ones the new change replaces makes it the next curve, moving the points after the run
    // once. Any other way the next curve is made of curve_'s points around the change, each
    // copied once.
    PAutomationCurve* next = nullptr;
    if (spare_ && spare_->getRefCount() == 1) {
        // The last holder's release comes before the spare is changed.
        std::atomic_thread_fence(std::memory_order_acquire);
        const std::span<const AutomationPoint> all(points);
        const int32_t made = int32_t(lastChange_.points.size());
        const int32_t from = std::min(lastChange_.index, change.index);
        const int32_t to = std::max(lastChange_.index + made, end);
        const std::span<const AutomationPoint> run[] = {all.subspan(size_t(from), size_t(change.index - from)),
                                                        change.points, all.subspan(size_t(end), size_t(to - end))};
        if (spare_->replacePoints(from, to - from - made + lastChange_.removed, run)) {
            next = spare_;
            spare_ = nullptr;
        }
    }
    releaseSpare();
    if (!next) {
        std::vector<AutomationPoint> joined;
        joined.reserve(points.size() - size_t(change.removed) + change.points.size());
        joined.insert(joined.end(), points.begin(), points.begin() + change.index);
        joined.insert(joined.end(), change.points.begin(), change.points.end());
        joined.insert(joined.end(), points.begin() + end, points.end());
        next = new PAutomationCurve(parameter_, std::move(joined));
    }
    spare_ = curve_;
    curve_ = next;
    std::swap(lastChange_, change);
    runStore_ = std::move(change.points);
    list->forgetChanges();
    curveTaking_ = list->countTakings();
    automation->invalidateCurves();
    return true;
}

bool MAutomationTrackEvent::setListNode(MListNode* node)
{
    // The curve is of the points of the list it was built from.
    forgetCurveOfPoints();
    releaseSpare();
    return MTrackEvent::setListNode(node);
}

void MAutomationTrackEvent::setCurve(PAutomationCurve* curve)
{
    if (takeCurve(curve))
        if (MAutomationTrack* automation = deviceAutomation())
            automation->invalidateCurves();
}

PAutomationCurve* MAutomationTrackEvent::createCurve(MListNode* node) const
{
    if (!node)
        node = getListNode();
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return new PAutomationCurve(parameter_, {});
    const MContext context(nullptr, node);
    AutomationPointBuffer buffer;
    buffer.init(accessor->count() + 4);
    {
        MAutomationTranslator::AccessorSource source(context, accessor);
        const bool stepped = curveMode_ == kCurveStep || curveMode_ == kCurveDiscrete;
        MAutomationTranslator::translate(-1, 0.0, -1.0, stepped, source, buffer);
    }
    return new PAutomationCurve(parameter_, buffer.detach());
}

void MAutomationTrackEvent::updateCurves()
{
    if (!getRoot())
        return;
    IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(buildCurve());
    if (takeBuiltCurve(curve.get()))
        if (MAutomationTrack* automation = deviceAutomation())
            automation->invalidateCurves();
}

MAutomationTrackEvent::MAutomationTrackEvent(MTrack* track, int32_t parameter)
    : MAutomationTrackEvent(IPtr<MListNode>::adopt(new MAutoListNode).get(), track)
{
    parameter_ = parameter;
    setCurve(IPtr<PAutomationCurve>::adopt(new PAutomationCurve(parameter, {})).get());
}

tresult MAutomationTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IAutomationTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

MEditMethods& MAutomationTrackEvent::getEditMethods() const
{
    return MAutomationTrackEditMethods::instance();
}

bool MAutomationTrackEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "automation") == 0) || MTrackEvent::isKind(kind);
}

void MAutomationTrackEvent::setShown(bool on)
{
    const uint32_t flags = getTrackFlags();
    setTrackFlags(on ? (flags | kShown) : (flags & ~kShown));
}

uint16_t MAutomationTrackEvent::getStoredFlags() const
{
    uint16_t flags = 0;
    if ((getTrackFlags() & (kShown | kHeldBack)) == kShown)
        flags |= kStoredShown;
    if (getTrackFlags() & kHeldBack)
        flags |= kStoredHeldBack;
    switch (curveMode_) {
    case kCurveStep:
        flags |= kStoredStep;
        break;
    case kCurveLinear2:
        flags |= kStoredLinear2;
        break;
    case kCurveDiscrete:
        flags |= kStoredDiscrete;
        break;
    default:
        break;
    }
    return flags;
}

void MAutomationTrackEvent::setStoredFlags(uint16_t flags)
{
    setShown((flags & kStoredShown) != 0);
    const uint32_t trackFlags = getTrackFlags();
    setTrackFlags((flags & kStoredHeldBack) ? (trackFlags | kHeldBack) : (trackFlags & ~kHeldBack));
    if (flags & kStoredStep)
        curveMode_ = kCurveStep;
    else if (flags & kStoredLinear2)
        curveMode_ = kCurveLinear2;
    else if (flags & kStoredDiscrete)
        curveMode_ = kCurveDiscrete;
}

namespace {

// The value of count points in time order at t (in their units) by the curve mode, as
// MAutomationTrackEvent::getValueAt answers it; eventAt (i) gives the i-th, which may be an event
// that is no point, and startAt (i) its start.
template <class EventAt, class StartAt>
bool valueAmong(int32_t count, const EventAt& eventAt, const StartAt& startAt, double t, int32_t curveMode,
                float& value)
{
    if (count == 0) {
        value = 0.0f;
        return true;
    }
    auto* first = asPoint(eventAt(0));
    auto* last = asPoint(eventAt(count - 1));
    if (!first || !last) {
        value = 0.0f;
        return false;
    }
    if (t <= startAt(0)) {
        value = first->getValue();
        return true;
    }
    const double lastStart = startAt(count - 1);
    if (t >= lastStart) {
        value = last->getValue();
        return !(t > lastStart && last->isCurveEnd());
    }
    // The point at or before t and the one after it; the last point lies after t.
    int32_t low = 0;
    int32_t high = count - 1;
    while (high - low > 1) {
        const int32_t middle = low + (high - low) / 2;
        (startAt(middle) <= t ? low : high) = middle;
    }
    auto* p = asPoint(eventAt(low));
    auto* n = asPoint(eventAt(high));
    const double gap = n && p ? startAt(high) - startAt(low) : 0.0;
    value = p ? p->getValue() : 0.0f;
    if (!p || !n || p->isCurveEnd())
        return false;
    const bool line =
        curveMode == MAutomationTrackEvent::kCurveLinear || curveMode == MAutomationTrackEvent::kCurveLinear2;
    if (line && gap > MAutomationTrackEvent::kLineThreshold)
        value = float(p->getValue() + (n->getValue() - p->getValue()) / gap * (t - startAt(low)));
    return true;
}

// The events of a list by their index through one cursor, which moves by the links from the
// nearest of the first event, the last and the one it found before: the jumps of a search
// through the list cost about its length together, where each index was walked from the head.
// The list must not change while the cursor is used.
class ListCursor
{
public:
    ListCursor(const MListNode& list, int32_t count)
        : count_(count), first_(list.eventAt(0)), last_(list.eventAt(count - 1)), current_(first_)
    {
    }

    MEvent* eventAt(int32_t index)
    {
        if (index < 0 || index >= count_)
            return nullptr;
        int32_t from = at_;
        MEvent* event = current_;
        if (index < std::abs(index - from)) {
            from = 0;
            event = first_;
        }
        if (count_ - 1 - index < std::abs(index - from)) {
            from = count_ - 1;
            event = last_;
        }
        for (; event && from < index; ++from)
            event = static_cast<MEvent*>(event->getNext());
        for (; event && from > index; --from)
            event = static_cast<MEvent*>(event->getPrevious());
        if (event) {
            at_ = index;
            current_ = event;
        }
        return event;
    }

private:
    int32_t count_;
    MEvent* first_;
    MEvent* last_;
    int32_t at_ = 0;
    MEvent* current_;
};

} // namespace

bool MAutomationTrackEvent::getValueAt(double seconds, float& value, const MListNode* list) const
{
    if (!list)
        list = getListNode();
    const int32_t count = list ? list->countEvents() : 0;
    if (count == 0) {
        value = 0.0f;
        return true;
    }
    list->lock(0, true);
    const double t = TTimeDomain::secondsDomain().convertValue(seconds, list->getDomain());
    ListCursor cursor(*list, count);
    const bool answer = valueAmong(
        count, [&cursor](int32_t i) { return cursor.eventAt(i); },
        [&cursor](int32_t i) { return cursor.eventAt(i)->getStart(); }, t, curveMode_, value);
    list->lock(0, false);
    return answer;
}

bool MAutomationTrackEvent::getValueAt(double seconds, float& value,
                                       const std::vector<MCommandPreparer::QueuedEvent>& events) const
{
    const MListNode* list = getListNode();
    const double t = list ? TTimeDomain::secondsDomain().convertValue(seconds, list->getDomain()) : seconds;
    return valueAmong(
        int32_t(events.size()), [&events](int32_t i) { return events[size_t(i)].event; },
        [&events](int32_t i) { return events[size_t(i)].start; }, t, curveMode_, value);
}

void MAutomationTrackEvent::takeReadPoints()
{
    curveStale_ = true;
    forgetCurveOfPoints();
    MListNode* list = getListNode();
    if (!list)
        return;
    // One walk by the links: the following event is taken before this one may leave the list.
    for (MEvent *event = list->eventAt(0), *following = nullptr; event; event = following) {
        following = static_cast<MEvent*>(event->getNext());
        if (!event->isTypeOf("MParamEvent"))
            continue;
        auto* point = static_cast<MParamEvent*>(event);
        if (!std::isfinite(point->getStart())) {
            if (list->removeEvent(point))
                point->release();
        } else if (!std::isfinite(point->getValue())) {
            point->setValueDirect(1.0f);
        } else if (point->getValue() < 0.0f || point->getValue() > 1.0f) {
            point->setValueDirect(std::clamp(point->getValue(), 0.0f, 1.0f));
        }
    }
}

void MAutomationTrackEvent::removeDuplicatePoints()
{
    MListNode* list = getListNode();
    if (!list)
        return;
    MParamEvent* kept = nullptr;
    for (MEvent *event = list->eventAt(0), *following = nullptr; event; event = following) {
        following = static_cast<MEvent*>(event->getNext());
        if (!event->isTypeOf("MParamEvent"))
            continue;
        auto* point = static_cast<MParamEvent*>(event);
        // A curve end next to a point that is none is no duplicate: removing either would
        // give the lane a value where it has none, or take one away.
        if (kept && std::fabs(point->getStart() - kept->getStart()) < kDuplicateDistance &&
            std::fabs(point->getValue() - kept->getValue()) < kDuplicateValue &&
            point->isCurveEnd() == kept->isCurveEnd()) {
            if (list->removeEvent(point))
                point->release();
            continue;
        }
        kept = point;
    }
}

bool MAutomationTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return MTrackEvent::writeBinary(archive) && streamer.writeInt32(parameter_) && streamer.writeFloat(0.0f) &&
           streamer.writeInt16(int16_t(getStoredFlags())) && archive.getResult() == 0;
}

bool MAutomationTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    takeReadPoints();
    FStreamer& streamer = archive.getStreamer();
    if (CmObjectArchive::storedVersion(archive, metaClass) < kLaneWithTag) {
        if (archive.countRestOfRecord() != kEarlierLaneTail)
            return true;
        int32_t parameter = 0;
        int16_t shown = 0;
        if (!streamer.readInt32(parameter) || !streamer.readInt16(shown))
            return false;
        parameter_ = parameter;
        setShown(shown != 0);
        return archive.getResult() == 0;
    }
    int32_t parameter = 0;
    float unused = 0.0f;
    int16_t flags = 0;
    if (!streamer.readInt32(parameter) || !streamer.readFloat(unused) || !streamer.readInt16(flags))
        return false;
    parameter_ = parameter;
    setStoredFlags(uint16_t(flags));
    setTrackFlags(getTrackFlags() | kRead);
    removeDuplicatePoints();
    return archive.getResult() == 0;
}

bool MAutomationTrackEvent::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    attributes.setInt("Tag", parameter_);
    if (const uint16_t flags = getStoredFlags())
        attributes.setInt("TrackFlags", flags);
    return true;
}

bool MAutomationTrackEvent::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    takeReadPoints();
    if (!attributes.getInt32("Tag", parameter_))
        attributes.getInt32("Parameter", parameter_);
    int16_t flags = 0;
    bool shown = false;
    if (attributes.getInt16("TrackFlags", flags))
        setStoredFlags(uint16_t(flags));
    else if (attributes.getBool("Shown", shown))
        setShown(shown);
    setTrackFlags(getTrackFlags() | kRead);
    removeDuplicatePoints();
    return true;
}

} // namespace vorn
