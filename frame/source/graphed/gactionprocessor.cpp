// GActionProcessor: recording actions with groups, merging and the undo limit, undo and redo
// along the tree, tree surgery, and the process-wide undo settings.
#include "graphed/gactionprocessor.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gapp.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"
#include "gui/menus/gundogroup.h"
#include "gui/app/uapplication.h"
#include "gui/app/ueventloop.h"
#include "gui/ueventhookservice.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace vorn {

const FUID& IActionProcessorProvider::iid()
{
    static const FUID id = FUID::fromInts(0xF10BCB6D, 0x382540E1, 0x87260AF2, 0x2FD25BD0);
    return id;
}

namespace {

int32_t gMaximumUndoCount = -1;
int32_t gMergeWindow = 800;
bool gUndoBranches = false;
GActionProcessor* gGlobalProcessor = nullptr;
bool gGlobalGroupRequested = false;
GActionProcessor* gGlobalGroupHolder = nullptr;

std::vector<GActionProcessor*>& processors()
{
    static std::vector<GActionProcessor*> list;
    return list;
}

uint32_t ticksNow() { return UEventLoop::instance().getTicks(); }

// Gives the macro commands of the command table the global undo group.
class GlobalGroupProvider final : public IUndoGroupProvider
{
public:
    GlobalGroupProvider() { setUndoGroupProvider(this); }
    bool beginGroup() override { return beginGlobalGroup(); }
    bool endGroup(const char16_t* title) override { return endGlobalGroup(title); }
};
GlobalGroupProvider gGroupProvider;

FUnknown* createPlainObject() { return static_cast<FObject*>(new CmObject()); }
FUnknown* createHistory() { return static_cast<FObject*>(new GActionProcessor()); }

} // namespace

MetaClass GActionProcessorBase::metaClass("GActionProcessorBase", &createPlainObject, nullptr, &CmObject::metaClass);
MetaClass GActionProcessor::metaClass("GActionProcessor", &createHistory, nullptr, &GActionProcessorBase::metaClass);

// ---- GActionProcessorBase ----

bool GActionProcessorBase::performAction(GAction* action, const char16_t* title)
{
    if (!action)
        return false;
    if (title)
        action->setTitle(ConstString(title));
    if (!action->perform())
        return false;
    return recordPerformedAction(action);
}

void GActionProcessorBase::suspend(bool on)
{
    // A release without a request would leave the count below zero and the history busy for
    // good once the requests come: it is ignored.
    if (!on && suspendCount_ == 0)
        return;
    suspendCount_ += on ? 1 : -1;
    if ((on && suspendCount_ == 1) || (!on && suspendCount_ == 0))
        sendUpdateEditMenus();
}

// ---- GActionProcessor ----

GActionProcessor::GActionProcessor() : root_(new GActionNode()), current_(root_), nodes_{root_}
{
    processors().push_back(this);
}

GActionProcessor::~GActionProcessor()
{
    if (gGlobalGroupHolder == this)
        gGlobalGroupHolder = nullptr;
    if (gGlobalProcessor == this)
        gGlobalProcessor = nullptr;
    // The application falls back to its default history when it acted on this one.
    if (GApplication* application = GApplication::get())
        if (application->getCurrentProcessor() == this)
            application->setCurrentProcessor(nullptr);
    if (group_)
        group_->release();
    deleteSubtree(root_);
    auto& list = processors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GActionProcessor::updateDone(int32_t)
{
    flags_ &= ~(kTreeChangedFlag | kBranchOptionChangedFlag);
}

void GActionProcessor::markShapeChanged()
{
    flags_ &= ~kNumbersValidFlag;
    flags_ |= kTreeChangedFlag;
}

bool GActionProcessor::ownsNode(const GActionNode* node) const
{
    return node && nodes_.count(node) != 0;
}

bool GActionProcessor::recordPerformedAction(GAction* action)
{
    if (!action || action->getState() != kActionDone)
        return false;
    // The hook sees the global group open from its first action on, as it sees any group.
    if (gGlobalGroupRequested && !gGlobalGroupHolder) {
        gGlobalGroupHolder = this;
        beginGroup();
    }
    if (hook_)
        hook_->willRecord(action);
    if (groupDepth_ > 0) {
        group_->takeTargets(action);
        return true;
    }
    const uint32_t now = ticksNow();
    // Only the newest action merges: one with undone actions after it would hand them a state
    // they were not done on, and redoing and undoing them would then corrupt the document.
    GAction* previous = current_->countChildren() == 0 ? current_->getAction() : nullptr;
    // Unsigned: a pause longer than half the tick range is long, not negative.
    if (previous && gMergeWindow > 0 && now - lastRecordTime_ < uint32_t(gMergeWindow) && previous->merge(action)) {
        previous->setTitle(action->getTitle());
        // The Undo item shows the title of the action it undoes, which may have changed.
        sendUpdateEditMenus();
        lastRecordTime_ = now;
        return true;
    }
    if (IActivityBroadcaster* observer = UEventHookService::broadcaster) {
        String description;
        action->getDescription(description);
        String title(action->getTitle());
        observer->actionRecorded(action->getCategory().text8(), action->getName().text8(), title.text16(),
                                 description.text16());
    }
    recordAction(action);
    return true;
}

bool GActionProcessor::recordAction(GAction* action)
{
    if (!action)
        return false;
    // A root whose steps go stands for the document as they left it. The Undo and Redo items
    // are asked again: they would still offer the actions that went.
    if (gMaximumUndoCount == 0) {
        const bool dropped = root_->countChildren() > 0;
        deleteChildren(root_);
        root_->renewSerial();
        if (dropped)
            sendUpdateEditMenus();
        return false;
    }
    lastRecordTime_ = ticksNow();
    CmTime stamp;
    stamp.setNow();
    action->setTimeStamp(stamp);
    auto* node = new GActionNode(action);
    if (!gUndoBranches)
        deleteChildren(current_);
    current_->appendChild(node);
    nodes_.insert(node);
    current_ = node;
    if (gMaximumUndoCount > 0) {
        int32_t counted = 0;
        for (GActionNode* walk = node; walk && walk != root_; walk = walk->getParent()) {
            if (walk->getAction() && ++counted == gMaximumUndoCount) {
                GActionNode* parent = walk->getParent();
                if (parent != root_) {
                    parent->removeChild(walk);
                    deleteChildren(root_);
                    root_->appendChild(walk);
                    root_->renewSerial();
                }
                break;
            }
        }
    }
    markShapeChanged();
    sendUpdateEditMenus();
    changed(kChangeRecorded);
    return true;
}

bool GActionProcessor::beginGroup()
{
    if (groupDepth_ > 0) {
        ++groupDepth_;
        return true;
    }
    group_ = new GAction();
    groupDepth_ = 1;
    return true;
}

bool GActionProcessor::endGroup(const char16_t* title)
{
    if (groupDepth_ <= 0)
        return false;
    if (--groupDepth_ > 0)
        return false;
    GAction* group = group_;
    group_ = nullptr;
    bool recorded = false;
    if (group->countTargets() > 0) {
        if (title)
            group->setTitle(ConstString(title));
        recordAction(group);
        recorded = true;
    }
    group->release();
    return recorded;
}

GAction* GActionProcessor::getUndoAction()
{
    return current_->getAction();
}

GAction* GActionProcessor::getRedoAction()
{
    GActionNode* next = current_->getSelectedChild();
    return next ? next->getAction() : nullptr;
}

bool GActionProcessor::undo()
{
    return undoAction(getUndoAction());
}

bool GActionProcessor::redo()
{
    return redoAction(getRedoAction());
}

bool GActionProcessor::undoAction(GAction* action)
{
    if (isBusy() || !action)
        return false;
    GActionNode* node = action->getNode();
    if (!ownsNode(node) || action->getState() != kActionDone)
        return false;
    // An action out of line is moved directly below the current node, which is possible only
    // while that node has at most one child: refused before anything is undone otherwise.
    const bool outOfLine = node != current_;
    if (outOfLine && current_->hasManyChildren())
        return false;
    if (!action->undo())
        return false;
    if (outOfLine) {
        node->moveBelow(current_);
        markShapeChanged();
    }
    current_ = node->getParent();
    sendUpdateEditMenus();
    changed(kChangeUndone);
    if (hook_)
        hook_->didUndo(action);
    return true;
}

bool GActionProcessor::redoAction(GAction* action)
{
    if (isBusy() || !action)
        return false;
    GActionNode* node = action->getNode();
    if (!ownsNode(node) || action->getState() != kActionUndone)
        return false;
    // A child of the current node on another branch is selected; any other node out of line is
    // moved below the current node, which needs that node to have at most one child.
    const bool isChild = node->getParent() == current_;
    const bool outOfLine = node != current_->getSelectedChild();
    if (outOfLine && !isChild && current_->hasManyChildren())
        return false;
    if (!action->redo())
        return false;
    if (outOfLine) {
        if (isChild)
            current_->selectChild(node);
        else
            node->moveBelow(current_);
        markShapeChanged();
    }
    current_ = node;
    sendUpdateEditMenus();
    changed(kChangeRedone);
    if (hook_)
        hook_->didRedo(action);
    return true;
}

bool GActionProcessor::clearHistory()
{
    deleteChildren(root_);
    sendUpdateEditMenus();
    changed(kChangeCleared);
    return true;
}

bool GActionProcessor::removeAction(GAction* action)
{
    if (!action || !ownsNode(action->getNode()) || action->getNode() == root_)
        return false;
    if (!removeNode(action->getNode()))
        return false;
    sendUpdateEditMenus();
    changed(kChangeTree);
    return true;
}

bool GActionProcessor::deleteSubtree(GActionNode* node)
{
    if (!node)
        return false;
    GActionNode* parent = node->getParent();
    if (parent)
        parent->removeChild(node);
    else if (node == root_)
        root_ = current_ = nullptr;
    std::deque<GActionNode*> queue{node};
    while (!queue.empty()) {
        GActionNode* next = queue.front();
        queue.pop_front();
        for (int32_t i = 0; i < next->countChildren(); ++i)
            queue.push_back(next->getChild(i));
        if (next == current_)
            current_ = parent;
        nodes_.erase(next);
        delete next;
    }
    markShapeChanged();
    return true;
}

bool GActionProcessor::deleteChildren(GActionNode* node)
{
    if (!node)
        return false;
    while (GActionNode* child = node->getChild(0))
        deleteSubtree(child);
    return true;
}

bool GActionProcessor::removeNode(GActionNode* node)
{
    if (!node)
        return false;
    GActionNode* parent = node->getParent();
    if (!node->unlink())
        return false;
    if (node == current_)
        current_ = parent;
    nodes_.erase(node);
    delete node;
    markShapeChanged();
    return true;
}

// ---- process-wide settings and helpers ----

int32_t getMaximumUndoCount() { return gMaximumUndoCount; }
void setMaximumUndoCount(int32_t count) { gMaximumUndoCount = count < -1 ? -1 : count; }
int32_t getUndoMergeWindow() { return gMergeWindow; }
void setUndoMergeWindow(int32_t milliseconds) { gMergeWindow = milliseconds; }
bool getUndoBranches() { return gUndoBranches; }

void setUndoBranches(bool on)
{
    if (on == gUndoBranches)
        return;
    gUndoBranches = on;
    // A copy: a dependent told of the change may make or destroy a processor. One destroyed
    // has left the live list and is skipped.
    const std::vector<GActionProcessor*> list = processors();
    for (GActionProcessor* processor : list) {
        const auto& live = processors();
        if (std::find(live.begin(), live.end(), processor) == live.end())
            continue;
        IPtr<GActionProcessor> keep(processor);
        processor->markBranchOptionChanged();
        if (on || !processor->pruneBranches())
            processor->changed(kChangeTree);
    }
}

bool anyProcessorHasBranches()
{
    for (GActionProcessor* processor : processors())
        if (processor->countPositions() > 1)
            return true;
    return false;
}

GActionProcessor* getGlobalProcessor() { return gGlobalProcessor; }
void setGlobalProcessor(GActionProcessor* processor) { gGlobalProcessor = processor; }

bool performAndRecord(IActionTarget* target, const char16_t* title, GActionProcessorBase* processor)
{
    if (!processor)
        processor = gGlobalProcessor;
    if (!processor || !target)
        return false;
    auto* action = new GAction();
    action->addTarget(target, true);
    const bool result = processor->performAction(action, title);
    action->release();
    return result;
}

void sendUpdateEditMenus()
{
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return;
    messenger->postMessage(UApplication::getApplication(), new FMessage("UpdateEditMenus"), true);
}

bool beginGlobalGroup()
{
    if (gGlobalGroupRequested)
        return false;
    gGlobalGroupRequested = true;
    gGlobalGroupHolder = nullptr;
    return true;
}

bool endGlobalGroup(const char16_t* title)
{
    GActionProcessor* holder = gGlobalGroupHolder;
    gGlobalGroupHolder = nullptr;
    gGlobalGroupRequested = false;
    return holder ? holder->endGroup(title) : false;
}

} // namespace vorn
