// MRootUpdater: change propagation, the constraint test and the recording of finished takes.
#include "engine/mrootupdater.h"

#include "automation/mautomationnode.h"
#include "base/classfactory.h"
#include "base/iupdatehandler.h"
#include "base/telllisted.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "engine/iprojectedit.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "engine/pprojectedit.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gaction.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"

#include <algorithm>
#include <unordered_set>

namespace vorn {

namespace {

FUnknown* createUpdater() { return new MRootUpdater; }

const UTranslatedString kRecordTitle("Record");

// The mask bits passed on to the node that contains a node's owner.
constexpr uint32_t kPassedUp = MDataNode::kModified | MDataNode::kChanged | MDataNode::kChildOfTrackChanged;

MTrackEvent* asTrackEvent(MEvent* event)
{
    return event && event->isTrack() && event->isTypeOf("MTrackEvent", true) ? static_cast<MTrackEvent*>(event)
                                                                             : nullptr;
}

// Nodes in the order they were reached, each once, with a reference.
class NodeList
{
public:
    bool contains(MDataNode* node) const { return seen_.count(node) != 0; }
    // The list takes over a reference when adopt is set, else adds its own.
    void append(MDataNode* node, bool adopt)
    {
        if (!adopt)
            node->addRef();
        nodes_.push_back(IPtr<MDataNode>::adopt(node));
        seen_.insert(node);
    }
    void appendOnce(MDataNode* node)
    {
        if (!contains(node))
            append(node, false);
    }
    size_t size() const { return nodes_.size(); }
    MDataNode* at(size_t index) const { return nodes_[index].get(); }

private:
    std::vector<IPtr<MDataNode>> nodes_;
    std::unordered_set<MDataNode*> seen_;
};

// Asks every storage listener of the root that is an edit hook for its follow-ups. What a hook
// collected goes into followUps (made done on first need): performed now when the hook's edit
// collected it, as it is when the edit performed it already, dropped when the edit ended in the
// mode without undo.
void addFollowUps(MRoot* root, MMacroCommand*& followUps)
{
    // A hook, or what its follow-ups perform, may add and remove storage listeners: one removed
    // meanwhile is not asked, one added is asked after the next edit.
    tellListed(root->getStorageListeners(), [root, &followUps](FUnknown* listener) {
        IPtr<IProjectEditHook> hook = vorn::queryInterface<IProjectEditHook>(listener);
        if (!hook)
            return false;
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        hook->testConstraints(static_cast<CmObject*>(root), edit.get());
        MMacroCommand* collected = edit->getMacroCommand(false);
        if (!collected || edit->getMode() == PProjectEdit::kPerformWithoutUndo)
            return false;
        if (!followUps)
            followUps = new MMacroCommand(kActionDone);
        collected->addRef();
        if (edit->getMode() != PProjectEdit::kCollect)
            followUps->addCommand(collected);
        else if (followUps->getState() == kActionDone)
            followUps->performAndAdd(collected);
        else
            collected->release();
        return false;
    });
}

} // namespace

MetaClass MRootUpdater::metaClass("MRootUpdater", &createUpdater, nullptr, &CmObject::metaClass);

MRootUpdater::MRootUpdater(const MRootUpdater& other)
    : CmObject(other), tempoOwed_(other.tempoOwed_), signatureOwed_(other.signatureOwed_)
{
    FScopedLock guard(other.lock_);
    for (MDataNode* node : other.queuedNodes_) {
        node->addRef();
        queuedNodes_.push_back(node);
    }
    for (MMacroCommand* macro : other.pendingCommands_) {
        macro->addRef();
        pendingCommands_.push_back(macro);
    }
}

MRootUpdater::~MRootUpdater()
{
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->cancelUpdates(static_cast<IDependent*>(this));
    // Released outside the lock: a node whose last reference the queue held leaves the queue
    // from its destructor.
    std::vector<MDataNode*> nodes;
    {
        FScopedLock guard(lock_);
        nodes.swap(queuedNodes_);
    }
    for (MDataNode* node : nodes) {
        node->setNodeFlag(MDataNode::kQueued, false);
        node->release();
    }
    for (MMacroCommand* macro : pendingCommands_)
        macro->release();
}

bool MRootUpdater::queueNode(MDataNode* node)
{
    if (!node || !FObject::getUpdateHandler())
        return false;
    {
        FScopedLock guard(lock_);
        if (node->getNodeFlags() & MDataNode::kQueued)
            return true;
        node->setNodeFlag(MDataNode::kQueued, true);
        node->addRef();
        queuedNodes_.push_back(node);
    }
    deferUpdate(kMsgChanged);
    return true;
}

void MRootUpdater::removeNode(MDataNode* node)
{
    {
        FScopedLock guard(lock_);
        auto it = std::find(queuedNodes_.begin(), queuedNodes_.end(), node);
        if (it == queuedNodes_.end())
            return;
        queuedNodes_.erase(it);
        node->setNodeFlag(MDataNode::kQueued, false);
    }
    node->release();
}

void MRootUpdater::discardNodes()
{
    std::vector<MDataNode*> nodes;
    {
        FScopedLock guard(lock_);
        nodes.swap(queuedNodes_);
        for (MDataNode* node : nodes)
            node->setNodeFlag(MDataNode::kQueued, false);
    }
    for (MDataNode* node : nodes) {
        node->updateDone(kMsgChanged);
        node->release();
    }
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->cancelUpdates(static_cast<IDependent*>(this));
}

int32_t MRootUpdater::countQueuedNodes() const
{
    FScopedLock guard(lock_);
    return int32_t(queuedNodes_.size());
}

void MRootUpdater::processUpdates(MRoot* root)
{
    if (!root)
        return;
    IPtr<MRoot> hold(root);
    FRwLock& treeLock = root->getEventLock();
    treeLock.lockRead();

    const bool dragging = root->isDragUnderWay();
    UDesktop* desktop = UController::instance() ? UDesktop::peek() : nullptr;
    bool cursorWasOn = false;
    bool cursorChanged = false;
    if (desktop) {
        const bool wanted = !dragging && !root->isRecordMacroOpen() && countQueuedNodes() > kWaitCursorNodes;
        cursorWasOn = desktop->isWaitCursor();
        if (wanted != cursorWasOn && !cursorWasOn) {
            desktop->setWaitCursor(true);
            cursorChanged = true;
        }
    }

    NodeList done;
    {
        FScopedLock guard(lock_);
        for (MDataNode* node : queuedNodes_) {
            node->setNodeFlag(MDataNode::kQueued, false);
            done.append(node, true);
        }
        queuedNodes_.clear();
    }

    MListNode* rootNode = root->getListNode();
    std::vector<IPtr<MTrackEvent>> invalidated;
    for (size_t i = 0; i < done.size(); ++i) {
        MDataNode* node = done.at(i);
        const uint32_t mask = node->getPending();
        for (int32_t o = 0; o < node->countOwners(); ++o) {
            MEvent* owner = node->getOwner(o);
            if (MTrackEvent* track = asTrackEvent(owner)) {
                if ((mask & MDataNode::kModified) &&
                    std::none_of(invalidated.begin(), invalidated.end(), [&](const IPtr<MTrackEvent>& t) { return t.get() == track; }))
                    invalidated.emplace_back(track);
                // Automation tracks report straight to the project.
                if (track->isAutomationTrack()) {
                    if (rootNode)
                        rootNode->addDirtyFlags(mask & kPassedUp);
                    continue;
                }
            }
            MDataNode* container = owner->getParentNode();
            if (!container)
                continue;
            // A renamed or invalidated node changes how its owner shows in the container.
            if (mask & (MDataNode::kNameChanged | MDataNode::kInvalidated))
                container->childChanged(owner, false);
            if ((mask & MDataNode::kEventsAddedOrRemoved) && node->isTypeOf("MTrackList", true))
                container->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
            container->addDirtyFlags(mask & kPassedUp);
            done.appendOnce(container);
        }
    }
    if (rootNode && rootNode->getPending() != 0)
        done.appendOnce(rootNode);
    const uint32_t rootMask = rootNode ? rootNode->getPending() : 0;
    treeLock.unlockRead();

    bool tempoChanged = false;
    bool signatureChanged = false;
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    MSignatureTrackEvent* signature = root->getSignatureTrackEvent();
    for (size_t i = 0; i < done.size(); ++i) {
        MDataNode* node = done.at(i);
        const uint32_t mask = node->getPending();
        if (tempo && node == tempo->getListNode() && (mask & MDataNode::kModified))
            tempoChanged = true;
        if (signature && node == signature->getListNode() && (mask & MDataNode::kModified))
            signatureChanged = true;
        node->applyUpdate();
    }
    // Both move what counts in musical units: every context is counted anew.
    MEditContext::refreshContextsOf(root, tempoChanged || signatureChanged);
    // Tracks that count ticks hear of a new tempo at once. Folders hear of a new tempo or
    // signature, their playback and the curves of the lanes that count ticks (holding seconds)
    // are redone, only without a drag: a tempo changed during a drag is followed at the first
    // pass after it. A new signature moves what counts bars, whose playback and lane curves are
    // redone the same way.
    tempoOwed_ = tempoOwed_ || tempoChanged;
    signatureOwed_ = signatureOwed_ || signatureChanged;
    const bool tempoFollows = tempoOwed_ && !dragging;
    const bool signatureFollows = signatureOwed_ && !dragging;
    const auto follows = [&](const TTimeDomain& domain) {
        return (tempoFollows && domain.isMusical()) || (signatureFollows && domain.getKind() == kTimeBars);
    };
    std::vector<MTrackEvent*> tracks;
    if (tempoChanged || signatureChanged || tempoFollows || signatureFollows)
        root->collectTracks(tracks, true);
    for (MTrackEvent* track : tracks) {
        MListNode* content = track->getListNode();
        const bool musical = content && content->getDomain().isMusical();
        // A folder hears once per pass, of the tempo when it follows (what that moves takes in
        // what a signature moves), else of the signature when that follows.
        if (track->isFolder()) {
            if (tempoFollows)
                track->onChanged(static_cast<MTrackEvent*>(tempo), kMsgChanged);
            else if (signatureFollows)
                track->onChanged(static_cast<MTrackEvent*>(signature), kMsgChanged);
        } else if (tempoChanged && musical) {
            track->onChanged(static_cast<MTrackEvent*>(tempo), kMsgChanged);
        }
        const bool redone = (tempoFollows && track->isFolder()) || (content && follows(content->getDomain()));
        if (redone &&
            std::none_of(invalidated.begin(), invalidated.end(), [&](const IPtr<MTrackEvent>& t) { return t.get() == track; }))
            invalidated.emplace_back(track);
    }
    if (tempoFollows || signatureFollows) {
        if (tempoFollows)
            tempoOwed_ = false;
        if (signatureFollows)
            signatureOwed_ = false;
        std::vector<MAutomationTrackEvent*> lanes;
        for (MTrackEvent* track : tracks) {
            MAutomationNode* automation = track->getAutomationNode();
            for (int32_t i = 0, n = automation ? automation->countEvents() : 0; i < n; ++i) {
                MEvent* lane = automation->eventAt(i);
                MListNode* points = lane->getListNode();
                if (points && follows(points->getDomain()) && lane->isTypeOf("MAutomationTrackEvent", true))
                    lanes.push_back(static_cast<MAutomationTrackEvent*>(lane));
            }
        }
        MAutomationTrackEvent::followTempo(lanes);
    }
    if (!dragging)
        for (const IPtr<MTrackEvent>& track : invalidated)
            track->invalidatePlayback();
    if (rootMask & MDataNode::kEventsAddedOrRemoved)
        root->updateMixerOrder();
    if (rootMask != 0 || tempoChanged || signatureChanged)
        root->changed(kMsgChanged);
    if (tempoChanged || signatureChanged)
        root->setModified();
    // The transport's musical locators keep their place in bars and beats.
    if ((tempoChanged || signatureChanged) && root->isActiveRoot())
        if (TGTransport* transport = TGTransport::instance())
            transport->reapplyLocators();
    if (IUpdateHandler* hub = FObject::getUpdateHandler())
        for (size_t i = 0; i < done.size(); ++i)
            hub->triggerUpdates(static_cast<IDependent*>(done.at(i)), kMsgChanged);
    // A node queued again meanwhile keeps its mask for the next pass.
    for (size_t i = 0; i < done.size(); ++i)
        if (!(done.at(i)->getNodeFlags() & MDataNode::kQueued))
            done.at(i)->updateDone(kMsgChanged);

    if (desktop && cursorChanged && UDesktop::peek() == desktop)
        desktop->setWaitCursor(cursorWasOn);
}

void MRootUpdater::dragEnded()
{
    if (tempoOwed_ || signatureOwed_)
        deferUpdate(kMsgChanged);
}

bool MRootUpdater::owesPass(bool dragging) const
{
    return countQueuedNodes() > 0 || ((tempoOwed_ || signatureOwed_) && !dragging);
}

void MRootUpdater::testConstraints(MRoot* root, GAction* action)
{
    if (!root)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("TestConstraints"));
    if (action)
        message->setObject("Action", action, false);
    message->setObject("Root", root, false);

    NodeList work;
    {
        FScopedLock guard(lock_);
        for (MDataNode* node : queuedNodes_)
            work.append(node, false);
    }
    for (size_t i = 0; i < work.size(); ++i) {
        MDataNode* node = work.at(i);
        node->notify(message);
        for (int32_t o = 0; o < node->countOwners(); ++o) {
            MEvent* owner = node->getOwner(o);
            if (owner->getListNode() != node)
                continue;
            if (owner != root)
                owner->notify(message);
            MDataNode* container = owner->getParentNode();
            if (container && (container->getPending() & (MDataNode::kModified | MDataNode::kChanged)))
                work.appendOnce(container);
        }
    }

    MMacroCommand* followUps = nullptr;
    addFollowUps(root, followUps);
    if (followUps) {
        if (action)
            action->addTarget(followUps, true);
        followUps->release();
    }
    root->fitLengthToContent();
}

void MRootUpdater::queueCommand(MMacroCommand* macro)
{
    if (macro)
        pendingCommands_.push_back(macro);
}

void MRootUpdater::runPendingCommands(MRoot* root)
{
    if (pendingCommands_.empty() || !root)
        return;
    std::vector<MMacroCommand*> macros;
    macros.swap(pendingCommands_);
    for (MMacroCommand* macro : macros) {
        macro->recordInNewAction(kRecordTitle.text(), root);
        addFollowUps(root, macro);
        macro->release();
    }
}

} // namespace vorn
