// MRoot: length, track names, the project's lock and its queue of changed nodes.
#include "engine/mroot.h"

#include "audio/edit/mautofadesetting.h"
#include "automation/mautomationnode.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/iupdatehandler.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/cmcontainer.h"
#include "collect/cmuid.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fmemorystream.h"
#include "engine/iaudiosetup.h"
#include "engine/iprojectobject.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/meditcontext.h"
#include "engine/mmacrocommand.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mproject.h"
#include "engine/mreplacecommand.h"
#include "engine/mrootupdater.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackevent.h"
#include "engine/mtracksorter.h"
#include "engine/mtraversaltask.h"
#include "graphed/gactionprocessor.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/utexteditorview.h"
#include "gui/menus/gactionnode.h"
#include "media/ppool.h"
#include "storage/cmobjectarchive.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnpath.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace vorn {

namespace {
FUnknown* createRoot() { return static_cast<CmObject*>(new MRoot); }
} // namespace

MetaClass MRoot::metaClass("MRoot", &createRoot, nullptr, &MGroupEvent::metaClass, 5);

namespace {
// Archives that name their root class so are read as roots; roots are still written as "MRoot".
MetaClass rootOfEngineClass("Root of Engine", &createRoot, nullptr, &MGroupEvent::metaClass, 5);
} // namespace

MRoot::MRoot()
    : MGroupEvent(ConstString("Project")), processor_(new GActionProcessor()), updater_(new MRootUpdater)
{
    getListNode()->setRoot(this);
    savedUndoSerial_ = processor_->getCurrent()->getSerial();
    processor_->setHook(this);
    FObject::addDependent(static_cast<IDependent*>(updater_), static_cast<IDependent*>(this));
    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent);
    IPtr<MSignatureTrackEvent> signature = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent);
    setTempoTrackEvent(tempo.get());
    setSignatureTrackEvent(signature.get());
    IPtr<MMarkerTrackEvent> marker = IPtr<MMarkerTrackEvent>::adopt(MMarkerTrackEvent::createNamed());
    takeMarkerTrack(marker.get());
    pool_ = new PPool(this);
    autoFade_ = MAutoFadeSetting::createProjectCopy();
    workingDirectory_ = new FNPath(kFolder);
}

const FUID& IProject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x5354D6AC, 0xC0D44532, 0xB1BDA33E, 0x229B9F3D));
    return id;
}

const FUID& IProject2::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x61BEC62C, 0x5BAB4C38, 0xB841F904, 0x90872FD7));
    return id;
}

tresult MRoot::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IProject2>(this, iid, obj))
        return kResultOk;
    if (IProject::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IProject*>(static_cast<IProject2*>(this));
        return kResultOk;
    }
    if (answerInterface<IProjectPrivate>(this, iid, obj))
        return kResultOk;
    return MGroupEvent::queryInterface(iid, obj);
}

float MRoot::getSampleRate()
{
    return audioSetup_ ? float(audioSetup_->getNominalSampleRate()) : 44100.0f;
}

int32_t MRoot::getBitDepth()
{
    return audioSetup_ ? audioSetup_->getSampleSize() : 16;
}

FUnknown* MRoot::getMediaPool()
{
    return static_cast<CmObject*>(pool_);
}

IMarkerTrack* MRoot::getMarkerTrack()
{
    return markerEvent_;
}

IProjectObject* MRoot::createTrack(const char* className)
{
    FComponentDescription* description =
        className ? FComponentRegistry::instance().findClass("Track Class", className) : nullptr;
    CmObject* made = description ? description->createComponent(this) : nullptr;
    if (!made)
        return nullptr;
    IProjectObject* face = nullptr;
    if (made->isTypeOf("MTrackEvent", true))
        made->queryInterface(IProjectObject::iid().data(), reinterpret_cast<void**>(&face));
    made->release();
    return face;
}

void MRoot::takeMarkerTrack(MMarkerTrackEvent* track)
{
    if (!track || track == markerEvent_)
        return;
    static_cast<MTrackEvent*>(track)->addRef();
    MMarkerTrackEvent* old = markerEvent_;
    markerEvent_ = track;
    if (!track->getParentNode())
        track->setRoot(this);
    if (old) {
        if (!old->getParentNode())
            old->setRoot(nullptr);
        static_cast<MTrackEvent*>(old)->release();
    }
}

void MRoot::setActiveMarkerTrack(MMarkerTrackEvent* track)
{
    if (!track || track == markerEvent_)
        return;
    // Both nodes are marked while both tracks belong to the project.
    if (!track->getParentNode())
        track->setRoot(this);
    for (MTrackEvent* changed : {static_cast<MTrackEvent*>(markerEvent_), static_cast<MTrackEvent*>(track)}) {
        if (MListNode* node = changed ? changed->getListNode() : nullptr) {
            node->addDirtyFlags(MDataNode::kModified);
            node->changed(kMsgChanged);
        }
    }
    // The transport's marker buttons follow the new track when they followed the old one.
    TransportDevice* device = TransportDevice::instance();
    const bool followed = device && markerEvent_ && device->getMarkerSource() == markerEvent_;
    takeMarkerTrack(track);
    if (followed)
        device->setMarkerSource(track);
}

void MRoot::setAutoFadeSettings(MAutoFadeSetting* setting)
{
    if (!setting || setting == autoFade_)
        return;
    setting->addRef();
    if (autoFade_)
        autoFade_->release();
    autoFade_ = setting;
}

void MRoot::setWorkingDirectory(FNPath* path)
{
    if (!path || path == workingDirectory_)
        return;
    path->addRef();
    if (workingDirectory_)
        workingDirectory_->release();
    workingDirectory_ = path;
}

void MRoot::setTempoTrack(ITempoTrack* track)
{
    if (tempoEvent_ && track != static_cast<ITempoTrack*>(tempoEvent_)) {
        tempoEvent_->setRoot(nullptr);
        static_cast<MTrackEvent*>(tempoEvent_)->release();
        tempoEvent_ = nullptr;
    }
    tempoTrack_ = track;
}

void MRoot::setSignatureTrack(ISignatureTrack* track)
{
    if (signatureEvent_ && track != static_cast<ISignatureTrack*>(signatureEvent_)) {
        signatureEvent_->setRoot(nullptr);
        static_cast<MTrackEvent*>(signatureEvent_)->release();
        signatureEvent_ = nullptr;
    }
    signatureTrack_ = track;
}

void MRoot::setTempoTrackEvent(MTempoTrackEvent* track)
{
    if (!track || track == tempoEvent_)
        return;
    static_cast<MTrackEvent*>(track)->addRef();
    setTempoTrack(track);
    tempoEvent_ = track;
    track->setRoot(this);
}

void MRoot::setSignatureTrackEvent(MSignatureTrackEvent* track)
{
    if (!track || track == signatureEvent_)
        return;
    static_cast<MTrackEvent*>(track)->addRef();
    setSignatureTrack(track);
    signatureEvent_ = track;
    track->setRoot(this);
}

std::vector<MTrackEvent*> MRoot::getGlobalTracks() const
{
    std::vector<MTrackEvent*> tracks;
    if (tempoEvent_)
        tracks.push_back(tempoEvent_);
    if (signatureEvent_)
        tracks.push_back(signatureEvent_);
    if (markerEvent_)
        tracks.push_back(markerEvent_);
    return tracks;
}

bool MRoot::traverse(MTraversalTask& task, bool withContexts, bool withGlobalTracks)
{
    MContext context(this);
    const MContext* ctx = withContexts ? &context : nullptr;
    if (vorn::traverse(getListNode(), ctx, task) == MTraversalTask::kStop)
        return false;
    if (!withGlobalTracks)
        return true;
    for (MTrackEvent* global : getGlobalTracks())
        if (!global->getParentNode() && traverseEvent(global, ctx, task) == MTraversalTask::kStop)
            return false;
    return true;
}

void MRoot::releaseGlobalTracks()
{
    setTempoTrack(nullptr);
    setSignatureTrack(nullptr);
    if (markerEvent_) {
        if (!markerEvent_->getParentNode())
            markerEvent_->setRoot(nullptr);
        static_cast<MTrackEvent*>(markerEvent_)->release();
        markerEvent_ = nullptr;
    }
}

MRoot::~MRoot()
{
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    FObject::removeDependent(static_cast<IDependent*>(updater_), static_cast<IDependent*>(this));
    if (recordMacro_)
        recordMacro_->release();
    // The history's commands go first, while the tree lives: they release the events they hold
    // outside it. A window showing the history may hold it a little longer.
    processor_->setHook(nullptr);
    processor_->clearHistory();
    processor_->release();
    clearVirtualGroups();
    releaseGlobalTracks();
    // The queued nodes go with the updater, before the tree loses its root.
    updater_->release();
    updater_ = nullptr;
    // Taken out of the list first: a listener that goes may remove itself as it goes.
    for (FUnknown* listener : std::exchange(storageListeners_, {}))
        listener->release();
    // A root whose damaged record read no node goes without one.
    if (MListNode* node = getListNode())
        node->setRoot(nullptr);
    pool_->release();
    autoFade_->release();
    workingDirectory_->release();
    setDeviceArchive(nullptr);
    setDeviceSetup(nullptr);
}

void MRoot::setLength(double length)
{
    // A length that is no number is refused; one below 0 or beyond the longest is held there.
    if (std::isnan(length))
        return;
    length = std::clamp(length, 0.0, kMaxProjectSeconds);
    if (length == getLength())
        return;
    MGroupEvent::setLength(length);
    // The active project's end is the end of the transport's positions.
    if (TransportDevice* device = TransportDevice::instance(); device && isActiveRoot())
        device->setEnd(TTime(TTimeDomain::secondsDomain(), getLength()));
}

namespace {

double latestEnd(const MContext& ctx, const MEvent* container)
{
    double end = 0.0;
    MAccessor* accessor = container->newAccessor(MAccessor::kRead);
    if (!accessor)
        return end;
    while (MEvent* event = accessor->next()) {
        if (event->getListNode()) {
            MContext inner(ctx, event);
            end = std::max(end, latestEnd(inner, event));
        }
        // A point event ends where it starts, whatever length it shows (a transpose event
        // reaches to the next one, the last far beyond any content).
        if (!event->isTrack())
            end = std::max(end, event->isPointEvent() ? ctx.getAbsoluteStart(event) : ctx.getAbsoluteEnd(event));
    }
    accessor->release();
    return end;
}

} // namespace

double MRoot::getContentEnd() const
{
    MContext ctx(const_cast<MRoot*>(this));
    return latestEnd(ctx, this);
}

MEditContext* MRoot::createEditContext(MEvent* event)
{
    MEvent* target = event ? event : this;
    if (!target->getListNode())
        return nullptr;
    std::vector<MEditContext*> listed;
    if (MEditContext::findContextsForEvent(target, listed)) {
        listed.front()->addRef();
        return listed.front();
    }
    IPtr<MEditContext> context = MEditContext::findContext(this, getListNode());
    if (!context)
        context = IPtr<MEditContext>::adopt(new MEditContext(this));
    if (target == this)
        return context.detach();
    if (!target->getParentNode()) {
        if (!target->isTrack())
            return nullptr;
        return new MEditContext(*context, target);
    }
    std::vector<MEvent*> chain;
    for (MEvent* e = target; e && e != this && e->getParentNode(); e = e->getParentNode()->getOwner(0))
        chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        context = IPtr<MEditContext>::adopt(new MEditContext(*context, *it));
    return context.detach();
}

MEditContext* MRoot::getNodeContext(MDataNode* node, bool reuse)
{
    if (!node || node->countOwners() == 0)
        return nullptr;
    if (reuse && node->isTypeOf("MListNode", true)) {
        if (MEditContext* listed = MEditContext::findContextForListNode(static_cast<MListNode*>(node))) {
            listed->addRef();
            return listed;
        }
    }
    return createEditContext(node->getOwner(0));
}

void MRoot::fitLengthToContent()
{
    double end = getContentEnd();
    if (end > getLength())
        setLength(end + 10.0);
}

void MRoot::makeUniqueTrackName(MTrackEvent* track) const
{
    if (!track || track->getName().isEmpty())
        return;
    std::vector<MTrackEvent*> tracks;
    collectTracks(tracks, true);
    std::vector<MEvent*> sameClass;
    for (MTrackEvent* t : tracks)
        if (t->isA(track->className()))
            sameClass.push_back(t);
    giveNumberedName(track, sameClass);
}

namespace {

void collectOfClass(const MEvent* container, const char* name, std::vector<MEvent*>& out)
{
    MAccessor* accessor = container->newAccessor(MAccessor::kUnlocked);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (event->isA(name))
            out.push_back(event);
        collectOfClass(event, name, out);
    }
    accessor->release();
}

} // namespace

void MRoot::makeUniqueEventName(MEvent* event) const
{
    if (!event || event->getName().isEmpty())
        return;
    std::vector<MEvent*> sameClass;
    collectOfClass(this, event->className(), sameClass);
    giveNumberedName(event, sameClass);
}

void MRoot::giveNumberedName(MEvent* event, const std::vector<MEvent*>& sameClass) const
{
    FString base = event->getName();
    for (int32_t n = int32_t(sameClass.size()) + 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, " %02d", n);
        String candidate(base);
        candidate.append8(number);
        bool taken = std::any_of(sameClass.begin(), sameClass.end(), [&](MEvent* other) {
            return other != event && other->getName().compare(candidate) == 0;
        });
        if (!taken) {
            event->setName(candidate);
            return;
        }
    }
}

namespace {
// What the editor shows; the text it left in its value once it has no native editor (it was
// removed, committing).
String shownText(UTextEditorView& view)
{
    String text;
    if (view.hasPlatformEditor())
        view.getText(text);
    else if (UValue* value = view.getValue())
        value->toString(text);
    if (!text.isWide())
        text.toWideString();
    return text;
}
} // namespace

bool MRoot::isModified() const
{
    const GActionNode* current = processor_->getCurrent();
    // A node's serial, not its address: a step made after the saved one was deleted may take
    // its place in memory.
    const bool atSaved = current->getSerial() == savedUndoSerial_;
    // An edit recorded at the saved position that put no step after it is in the project all
    // the same: it merged into the saved step, or no history is kept.
    const bool editedInPlace = recordedAtSaved_ && atSaved && current->countChildren() == 0;
    // A key the notepad editor was told of last and has handled since is asked about here too:
    // a close or a save check in the key's batch of events comes before the idle pass settles it.
    const bool typed = typingView_ && shownText(*typingView_).compare(typedText_) != 0;
    return (rootFlags_ & kModified) || !atSaved || editedInPlace || typed || pool_->isModified();
}

void MRoot::markSaved()
{
    // The text a key typed just now left is saved with the notepad.
    typingView_.reset();
    savedUndoSerial_ = processor_->getCurrent()->getSerial();
    recordedAtSaved_ = false;
    groupedAtSaved_ = false;
    rootFlags_ &= ~kModified;
    pool_->setSaved();
}

int32_t MRoot::assignEventID(MEvent* event)
{
    if (!event || event->isStructuralEvent())
        return 0;
    if (const int32_t known = findIDOfEvent(event))
        return known;
    const int32_t id = eventIds_.empty() ? 1 : eventIds_.back().first + 1;
    eventIds_.emplace_back(id, IPtr<MEvent>(event));
    return id;
}

int32_t MRoot::findIDOfEvent(const MEvent* event) const
{
    for (const auto& entry : eventIds_)
        if (event && entry.second.get() == event)
            return entry.first;
    return 0;
}

bool MRoot::hasEventUID(const MEvent* event)
{
    CmObject* held = event ? event->getObjectAttribute(kIdEventUID) : nullptr;
    return held && held->isTypeOf("CmUID", true);
}

CmUID* MRoot::getEventUID(MEvent* event)
{
    if (!event)
        return nullptr;
    CmObject* held = event->getObjectAttribute(kIdEventUID);
    if (held && held->isTypeOf("CmUID", true))
        return static_cast<CmUID*>(held);
    FUID generated;
    if (!generated.generate())
        return nullptr;
    auto* uid = new CmUID();
    uid->setId(generated);
    if (!event->setObjectAttribute(kIdEventUID, uid, FAttributeList::kTakeOver)) {
        uid->release();
        return nullptr;
    }
    return uid;
}

MEvent* MRoot::findEventByUID(const std::vector<MEvent*>& events, const CmUID* uid)
{
    if (!uid)
        return nullptr;
    for (MEvent* event : events) {
        CmObject* held = event ? event->getObjectAttribute(kIdEventUID) : nullptr;
        if (held && held->isTypeOf("CmUID", true) && static_cast<CmUID*>(held)->getId() == uid->getId())
            return event;
    }
    return nullptr;
}

bool MRoot::isActiveRoot() const { return MProject::getActiveRoot() == this; }

void MRoot::markChangedForDisplay()
{
    rootFlags_ |= kChangedForDisplay;
    changed(kMsgChanged);
}

void MRoot::broadcastFrom(MEvent* event, FMessage* message)
{
    if (!event || !message)
        return;
    if (event == this) {
        MContext outer;
        broadcast(message, outer);
        return;
    }
    MDataNode* parent = event->getParentNode();
    MEvent* holder = parent ? parent->getOwner(0) : nullptr;
    if (!holder || (holder != this && holder->getRoot() != this))
        return;
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(createEditContext(holder == this ? nullptr : holder));
    if (context)
        event->broadcast(message, *context);
}

namespace {

// Stops at the event.
class MEventIdentityTask : public MTraversalTask
{
public:
    explicit MEventIdentityTask(const MEvent* event) : event_(event) {}
    int32_t visit(MEvent* event, const MContext*) override { return event == event_ ? kStop : kGoOn; }

private:
    const MEvent* event_;
};

// Notes every event of the tree.
class MVerifyUIDTask : public MTraversalTask
{
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        found.push_back(event);
        return kGoOn;
    }
    std::vector<const MEvent*> found;
};

} // namespace

MEvent* MRoot::findEventByID(int32_t id, bool verify) const
{
    for (const auto& entry : eventIds_) {
        if (entry.first != id)
            continue;
        MEventIdentityTask identity(entry.second.get());
        if (verify && const_cast<MRoot*>(this)->traverse(identity, false, true))
            return nullptr;
        return entry.second.get();
    }
    return nullptr;
}

void MRoot::verifyEventIDs()
{
    if (eventIds_.empty())
        return;
    MVerifyUIDTask task;
    traverse(task, false, true);
    std::vector<const MEvent*>& inTree = task.found;
    std::sort(inTree.begin(), inTree.end());
    for (size_t i = eventIds_.size(); i-- > 0;)
        if (!std::binary_search(inTree.begin(), inTree.end(), eventIds_[i].second.get()))
            eventIds_.erase(eventIds_.begin() + std::ptrdiff_t(i));
}

void MRoot::registerNamedTrack(const ConstString& name, MEvent* event)
{
    unregisterNamedTrack(name);
    if (event)
        namedTracks_.emplace_back(FString(name), IPtr<MEvent>(event));
}

MEvent* MRoot::findNamedTrack(const ConstString& name) const
{
    for (const auto& entry : namedTracks_)
        if (entry.first.compare(name) == 0)
            return entry.second.get();
    return nullptr;
}

void MRoot::unregisterNamedTrack(const ConstString& name)
{
    for (auto it = namedTracks_.begin(); it != namedTracks_.end(); ++it) {
        if (it->first.compare(name) == 0) {
            namedTracks_.erase(it);
            return;
        }
    }
}

void MRoot::setDragUnderWay(bool on)
{
    const bool ended = !on && isDragUnderWay();
    rootFlags_ = on ? (rootFlags_ | kDragUnderWay) : (rootFlags_ & ~kDragUnderWay);
    if (ended && updater_)
        updater_->dragEnded();
}

bool MRoot::addChangedNode(MDataNode* node)
{
    return hasUpdater_ && updater_ && updater_->queueNode(node);
}

void MRoot::removeChangedNode(MDataNode* node)
{
    if (updater_)
        updater_->removeNode(node);
}

int32_t MRoot::countChangedNodes() const { return updater_ ? updater_->countQueuedNodes() : 0; }

void MRoot::discardPendingUpdates()
{
    if (updater_)
        updater_->discardNodes();
}

void MRoot::suspendUpdates(bool on)
{
    if (on == areUpdatesSuspended())
        return;
    if (on) {
        rootFlags_ |= kUpdatesSuspended;
        FObject::removeDependent(static_cast<IDependent*>(updater_), static_cast<IDependent*>(this));
        return;
    }
    rootFlags_ &= ~kUpdatesSuspended;
    FObject::addDependent(static_cast<IDependent*>(updater_), static_cast<IDependent*>(this));
    if (updater_->owesPass(isDragUnderWay()))
        updater_->deferUpdate(kMsgChanged);
}

namespace {
// Below this lead on the playing transport the project grows by the growth beyond it.
constexpr double kPlayAheadSeconds = 30.0;
constexpr double kPlayGrowthSeconds = 300.0;
} // namespace

void MRoot::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == updater_ && updater_ && !areUpdatesSuspended())
        updater_->processUpdates(this);
    MGroupEvent::onChanged(changedObject, message);
}

void MRoot::settleTyping()
{
    if (!typingView_)
        return;
    if (shownText(*typingView_).compare(typedText_) != 0)
        setModified();
    typingView_.reset();
}

int64_t MRoot::notify(FMessage* message)
{
    // A notepad keeps no undo steps: a key that changed its text is the project's change.
    if (message && message->isId("TextEditTyping")) {
        settleTyping();
        CmObject* view = message->getObject("View");
        if (view && view->isTypeOf("UTextEditorView", true)) {
            typingView_ = IPtr<UTextEditorView>(static_cast<UTextEditorView*>(view));
            typedText_ = shownText(*typingView_);
        }
        return 1;
    }
    if (!message || !message->isId("Idle"))
        return 1;
    settleTyping();
    // While the transport plays, the project stays well ahead of it.
    if (TGTransport* transport = TGTransport::instance(); transport && transport->getPhase() >= TGTransport::kStarted) {
        const double position = transport->getPositionSeconds();
        if (getLength() < position + kPlayAheadSeconds)
            setLength(position + kPlayAheadSeconds + kPlayGrowthSeconds);
    }
    FScopedLock guard(idleLock_);
    rootFlags_ |= kIdleWork;
    updater_->runPendingCommands(this);
    rootFlags_ &= ~kIdleWork;
    return 1;
}

void MRoot::updateDone(int32_t message)
{
    // The changes of an edit are delivered: its replacements are no longer asked for.
    MReplaceCommand::endReplacementBatch();
    rootFlags_ &= ~kChangedForDisplay;
    MGroupEvent::updateDone(message);
}

void MRoot::willRecord(GAction* action)
{
    if (const GActionNode* current = processor_->getCurrent();
        current->getSerial() == savedUndoSerial_ && current->countChildren() == 0) {
        // A second edit here finds the first one left no step after the save: the project
        // keeps it, whatever the history does next. A first one in the group this one joins
        // is still to become the group's step.
        const bool grouped = processor_->isGroupOpen();
        if (recordedAtSaved_ && !(grouped && groupedAtSaved_))
            rootFlags_ |= kModified;
        recordedAtSaved_ = true;
        groupedAtSaved_ = grouped;
    }
    if (!(rootFlags_ & kIdleWork) && updater_)
        updater_->testConstraints(this, action);
}

MMacroCommand* MRoot::getRecordMacro(bool create)
{
    FScopedLock guard(idleLock_);
    if (recordMacro_) {
        recordMacro_->addRef();
        return recordMacro_;
    }
    if (!create)
        return nullptr;
    recordMacro_ = new MMacroCommand(kActionDone);
    processor_->suspend(true);
    return recordMacro_;
}

bool MRoot::recordMacroMatches(CmObjectFilter* filter)
{
    FScopedLock guard(idleLock_);
    return recordMacro_ && recordMacro_->matches(filter, 0, nullptr);
}

void MRoot::finishRecordMacro(MMacroCommand* macro)
{
    if (!macro)
        return;
    FScopedLock guard(idleLock_);
    if (macro != recordMacro_ || macro->getRefCount() > 1) {
        macro->release();
        return;
    }
    recordMacro_ = nullptr;
    processor_->suspend(false);
    if (macro->isEmpty())
        macro->release();
    else
        updater_->queueCommand(macro);
}

void MRoot::addStorageListener(FUnknown* listener)
{
    if (!listener || std::find(storageListeners_.begin(), storageListeners_.end(), listener) != storageListeners_.end())
        return;
    listener->addRef();
    storageListeners_.push_back(listener);
}

void MRoot::removeStorageListener(FUnknown* listener)
{
    auto it = std::find(storageListeners_.begin(), storageListeners_.end(), listener);
    if (it == storageListeners_.end())
        return;
    storageListeners_.erase(it);
    listener->release();
}

namespace {

// How often the posted messages are delivered after tracks were removed at once.
constexpr int32_t kPostedMessageRounds = 5;

// Passes the removed tracks and whatever goes with them: an event inside a node that goes, and a
// node every owner of which goes (the tracks' lists and automation nodes, their parts' nodes),
// also once the event it held was taken out of it. A node shared with an event that stays stays.
class RemovedObjectsFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        if (item && item->isTypeOf("MEvent", true))
            return goes(static_cast<const MEvent*>(item));
        if (item && item->isTypeOf("MDataNode", true))
            return goes(static_cast<const MDataNode*>(item));
        return false;
    }

    std::vector<const MEvent*> tracks;

private:
    bool goes(const MEvent* event)
    {
        if (std::find(tracks.begin(), tracks.end(), event) != tracks.end())
            return true;
        const MDataNode* parent = event->getParentNode();
        return parent && goes(parent);
    }
    bool goes(const MDataNode* node)
    {
        if (const auto known = decided_.find(node); known != decided_.end())
            return known->second;
        // Counted as staying while it is walked, so that a loop of owners ends.
        decided_[node] = false;
        bool result = node->countOwners() > 0;
        for (int32_t i = 0; result && i < node->countOwners(); ++i) {
            const MEvent* owner = node->getOwner(i);
            result = owner && goes(owner);
        }
        decided_[node] = result;
        return result;
    }

    std::unordered_map<const MDataNode*, bool> decided_;
};

// Clears the edit-solo mark of every content node.
class MResetEditSolo : public MTraversalTask
{
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        MListNode* node = event->getListNode();
        if (!node)
            return kSkipNode;
        node->setNodeFlag(MDataNode::kEditSoloMark, false);
        return kGoOn;
    }
};

} // namespace

void MRoot::setEditSolo(bool on, const std::vector<MEvent*>& events)
{
    MListNode* tracks = getListNode();
    MResetEditSoloForAudio resetAudio;
    MResetEditSolo resetMarks;
    vorn::traverse(tracks, nullptr, resetAudio);
    vorn::traverse(tracks, nullptr, resetMarks);
    const bool changed = isEditSolo() != on;
    rootFlags_ = on ? (rootFlags_ | kEditSolo) : (rootFlags_ & ~kEditSolo);
    if (on) {
        for (MEvent* event : events)
            if (MListNode* node = event ? event->getListNode() : nullptr)
                node->setNodeFlag(MDataNode::kEditSoloMark, true);
        MSetEditSoloForAudio soloAudio;
        vorn::traverse(tracks, nullptr, soloAudio);
        vorn::traverse(tracks, nullptr, soloAudio);
    }
    // What the audio tracks play follows the marks.
    if (changed || on)
        MTrack::resetAll("MAudioTrack");
}

void MRoot::removeTracksImmediately(const std::vector<MEvent*>& tracks)
{
    rootFlags_ |= kRemovingTracks;
    std::vector<IPtr<MEvent>> held;
    RemovedObjectsFilter removed;
    for (MEvent* track : tracks) {
        if (!track)
            continue;
        held.emplace_back(track);
        removed.tracks.push_back(track);
        MDataNode* parent = track->getParentNode();
        if (!parent || !parent->isTypeOf("MListNode"))
            continue;
        IPtr<MRemoveTrackCommand> remove =
            IPtr<MRemoveTrackCommand>::adopt(new MRemoveTrackCommand(track, static_cast<MListNode*>(parent)));
        remove->execute();
    }
    if (processor_)
        purgeHistory(processor_, removed);
    deliverChanges();
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->triggerDeferedUpdates();
    FMessenger* messenger = FMessenger::instance();
    for (int32_t round = 0; round < kPostedMessageRounds && messenger->hasMessages(); ++round)
        messenger->deliverPostedMessages();
    rootFlags_ &= ~kRemovingTracks;
}

void MRoot::deliverChanges()
{
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->cancelUpdates(static_cast<IDependent*>(updater_));
    updater_->processUpdates(this);
    // The changes of an edit are delivered: its replacements are no longer asked for.
    MReplaceCommand::endReplacementBatch();
}

namespace {

constexpr uint32_t kIdTrackList = eventAttributeId("TLID");
constexpr int32_t kTrackListBuckets = 10;

bool takesMixerNumber(const MTrackEvent* track)
{
    int64_t hidden = 0;
    return !track->isAutomationTrack() && !(track->getTrackFlags() & MTrackEvent::kNoMixerChannel) &&
           !(track->getIntAttribute(MEvent::kIdHidden, hidden) && hidden > 0) && track->getTrack();
}

// The track's own list index, else its nearest enclosing track's; 0 when none is in 0 to 9.
int32_t trackListOf(const MTrackEvent* track)
{
    const MEvent* event = track;
    int64_t index = 0;
    while (event && !event->getIntAttribute(kIdTrackList, index)) {
        MDataNode* node = event->getParentNode();
        MEvent* owner = node ? node->getOwner(0) : nullptr;
        event = owner && owner->isTrack() ? owner : nullptr;
    }
    return event && index >= 0 && index < kTrackListBuckets ? int32_t(index) : 0;
}

} // namespace

bool MRoot::activate()
{
    const uint32_t modified = rootFlags_ & kModified;
    rootFlags_ |= kActivating;
    bool result = true;
    if (PStudio* studio = PStudio::instance()) {
        // The project's devices take the states it kept, or let go of another project's.
        if (deviceArchive_) {
            CmObjectArchive archive(*deviceArchive_, false);
            result = studio->readDeviceStates(archive);
        } else if (deviceSetup_) {
            result = studio->restoreDeviceStates(*deviceSetup_);
        } else {
            studio->storedDevicesRestored();
        }
        studio->setActionProcessor(processor_);
    }
    setDeviceArchive(nullptr);
    setDeviceSetup(nullptr);
    // The transport converts and counts by the active project's tempo and signature.
    if (TGTransport* transport = TGTransport::instance())
        transport->setTracks(getTempoTrack(), getSignatureTrack());
    // The transport's positions end at the project's end; its marker buttons use its markers.
    if (TransportDevice* device = TransportDevice::instance()) {
        device->setEnd(TTime(TTimeDomain::secondsDomain(), getLength()));
        device->setMarkerSource(markerEvent_);
    }
    updateMixerOrder();
    // The global tracks the track list does not show are activated here; those it shows with it.
    for (MTrackEvent* global : getGlobalTracks())
        if (!global->getParentNode())
            global->activate();
    std::vector<MTrackEvent*> tracks;
    MTrackEventCollector collector(tracks, MTrackEventCollector::kWithAutomation);
    traverse(collector, false, false);
    IPtr<FMessage> beforeActivate = IPtr<FMessage>::adopt(new FMessage("Before Activate"));
    for (MTrackEvent* track : tracks)
        track->notify(beforeActivate.get());
    result = MGroupEvent::activate() && result;
    // From the first activation on, changed nodes queue with the updater; the root does its
    // idle work while it is active (listed once however often it is activated).
    const bool queuedBefore = hasUpdater_;
    hasUpdater_ = true;
    rootFlags_ = (rootFlags_ & ~(kModified | kActivating)) | modified | kActivated;
    // Nodes written while the root did not queue completed at once and left settling (their
    // seek index) to now.
    if (!queuedBefore) {
        eventLock_.lockWrite();
        settleContentOf(*this);
        for (MTrackEvent* global : getGlobalTracks())
            if (!global->getParentNode())
                settleContentOf(*global);
        eventLock_.unlockWrite();
    }
    if (UController* controller = UController::instance()) {
        controller->removeIdleClient(this);
        controller->addIdleClient(this);
    }
    return result;
}

bool MRoot::deactivate()
{
    uint32_t modified = rootFlags_ & kModified;
    PStudio* studio = PStudio::instance();
    // An inactive project can still be saved with the devices it had.
    if (!isClosing()) {
        // The devices' unsaved changes are this project's; the devices let go of them below.
        if (studio && studio->isModified())
            modified = kModified;
        setDeviceSetup(nullptr);
        if (studio) {
            IPtr<FAttributes> snapshot = IPtr<FAttributes>::adopt(new FAttributes);
            if (studio->storeDeviceStates(*snapshot))
                setDeviceSetup(snapshot.detach());
        }
        // Every connected track keeps its output's state now, before any output is let go.
        MTrack::saveAllOutputStates();
    }
    for (MTrackEvent* global : {static_cast<MTrackEvent*>(markerEvent_), static_cast<MTrackEvent*>(signatureEvent_),
                                static_cast<MTrackEvent*>(tempoEvent_)})
        if (global && !global->getParentNode())
            global->deactivate();
    // The transport no longer counts by this project's tempo and signature once it is not
    // active: it falls back to its own until the next project activates.
    if (TGTransport* transport = TGTransport::instance(); transport && transport->getTempoTrack() == getTempoTrack())
        transport->setTracks(nullptr, nullptr);
    if (TransportDevice* device = TransportDevice::instance(); device && markerEvent_ && device->getMarkerSource() == markerEvent_)
        device->setMarkerSource(nullptr);
    MGroupEvent::deactivate();
    // An inactive project does no idle work: it does not grow while another one plays.
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    if (studio) {
        studio->storedDevicesRestored();
        if (studio->getActionProcessor() == processor_)
            studio->setActionProcessor(nullptr);
    }
    rootFlags_ = (rootFlags_ & ~kModified) | modified;
    if (isClosing())
        if (UpdateHandler* hub = UpdateHandler::instance(false))
            hub->triggerDeferedUpdates();
    return true;
}

FAttributes* MRoot::getDeviceSetup()
{
    if (deviceSetup_) {
        deviceSetup_->addRef();
        return deviceSetup_;
    }
    PStudio* studio = PStudio::instance();
    MProject* list = MProject::getInstance();
    if (!studio || !list || list->getActive() != this)
        return nullptr;
    IPtr<FAttributes> setup = IPtr<FAttributes>::adopt(new FAttributes);
    return studio->storeDeviceStates(*setup) ? setup.detach() : nullptr;
}

void MRoot::setDeviceSetup(FAttributes* setup)
{
    if (deviceSetup_)
        deviceSetup_->release();
    deviceSetup_ = setup;
}

void MRoot::setDeviceArchive(FMemoryStream* archive)
{
    if (deviceArchive_)
        deviceArchive_->release();
    deviceArchive_ = archive;
    // The block's integers are big-endian.
    if (deviceArchive_) {
        deviceArchive_->setByteOrder(FStreamer::kBigEndian);
        deviceArchive_->rewind();
    }
}

void MRoot::markClosing()
{
    setFlag(kClosing, true);
    // Changes of a project that goes are no longer collected: its nodes complete at once.
    hasUpdater_ = false;
}

void MRoot::updateMixerOrder()
{
    std::vector<MTrackEvent*> all;
    collectTracks(all, true);
    std::vector<MTrackEvent*> numbered;
    for (MTrackEvent* track : all)
        if (takesMixerNumber(track))
            numbered.push_back(track);
    if (trackListCount_ > 1) {
        std::vector<MTrackEvent*> buckets[kTrackListBuckets];
        for (MTrackEvent* track : numbered)
            buckets[trackListOf(track)].push_back(track);
        numbered.clear();
        for (int32_t list = kTrackListBuckets - 1; list >= 0; --list)
            numbered.insert(numbered.end(), buckets[list].begin(), buckets[list].end());
    }
    MTrackSorter sorter;
    int32_t counter = 1;
    for (MTrackEvent* track : numbered) {
        track->getTrack()->setMixerIndex(counter++);
        sorter.insert(track->getTrack());
    }
    // The mixer channels take consecutive numbers in the sorted order; a track without one (a
    // folder, a track playing into a port or a plain device) keeps its number as its order
    // value and leaves no gap among the channels.
    int32_t channelNumber = 1;
    for (int32_t i = 0; i < sorter.count(); ++i) {
        MTrack* track = sorter.at(i);
        CmObject* output = track->getOutput();
        if (output && output->isTypeOf("PMixerChannel", true))
            track->setMixerIndex(channelNumber++);
    }
}

} // namespace vorn
