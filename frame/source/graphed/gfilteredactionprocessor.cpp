// GFilteredActionProcessor and GCombinedActionProcessor: undo through a filter, and one undo
// order over several histories.
#include "graphed/gfilteredactionprocessor.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"

#include <algorithm>

namespace vorn {

namespace {

// Two undo processors built on top of other histories. The filtered one stores no actions: it asks
// its source for the nearest action that passes the filter and hands that action back to the
// source to undo or redo. The combined one keeps two stacks of member pointers and sends undo or
// redo to the member at the back of the matching stack. Undo and redo leave the stacks alone;
// onChanged moves the entries when a member announces what it did. The filtered processor passes
// its source's messages on unchanged, so it can itself be a member of a combined one.
FUnknown* createFiltered() { return static_cast<FObject*>(new GFilteredActionProcessor()); }
FUnknown* createCombined() { return static_cast<FObject*>(new GCombinedActionProcessor()); }

} // namespace

MetaClass GFilteredActionProcessor::metaClass("GFilteredActionProcessor", &createFiltered, nullptr,
                                              &GActionProcessorBase::metaClass);
MetaClass GCombinedActionProcessor::metaClass("GCombinedActionProcessor", &createCombined, nullptr,
                                              &GActionProcessorBase::metaClass);

// ---- GFilteredActionProcessor ----

GFilteredActionProcessor::GFilteredActionProcessor(GActionProcessor* source, CmObjectFilter* filter)
    : source_(source), filter_(filter)
{
    if (source_) {
        source_->addRef();
        FObject::addDependent(static_cast<FObject*>(source_), this);
    }
}

GFilteredActionProcessor::~GFilteredActionProcessor()
{
    // The listener entry goes before the reference, because release() may destroy the source.
    if (source_) {
        FObject::removeDependent(static_cast<FObject*>(source_), this);
        source_->release();
    }
    delete filter_;
}

bool GFilteredActionProcessor::recordPerformedAction(GAction* action)
{
    return source_ && source_->recordPerformedAction(action);
}

bool GFilteredActionProcessor::undo()
{
    // isBusy() comes before the search, so the source is not searched while an action runs. The
    // source does the undo and announces it, and onChanged passes that on.
    return source_ && !isBusy() && source_->undoAction(getUndoAction());
}

bool GFilteredActionProcessor::redo()
{
    return source_ && !isBusy() && source_->redoAction(getRedoAction());
}

GAction* GFilteredActionProcessor::getUndoAction()
{
    return source_ && filter_ ? source_->findUndoableAction(filter_, true) : nullptr;
}

GAction* GFilteredActionProcessor::getRedoAction()
{
    return source_ && filter_ ? source_->findRedoableAction(filter_, true) : nullptr;
}

GAction* GFilteredActionProcessor::findAction(CmObjectFilter* filter)
{
    // The caller's filter is used alone; filter_ narrows only what undo and redo reach.
    return source_ ? source_->findAction(filter) : nullptr;
}

bool GFilteredActionProcessor::collectActions(CmObjectFilter* filter, CmContainer& container)
{
    return source_ && source_->collectActions(filter, container);
}

bool GFilteredActionProcessor::clearHistory()
{
    // The whole source history goes, including actions that filter_ would not pass.
    if (!source_ || !source_->clearHistory())
        return false;
    changed(kChangeCleared);
    return true;
}

bool GFilteredActionProcessor::removeAction(GAction* action)
{
    return source_ && source_->removeAction(action);
}

bool GFilteredActionProcessor::removeTargets(CmObjectFilter* filter)
{
    return source_ && source_->removeTargets(filter);
}

void GFilteredActionProcessor::suspend(bool on)
{
    if (source_)
        source_->suspend(on);
}

bool GFilteredActionProcessor::isBusy() const
{
    return !source_ || source_->isBusy();
}

void GFilteredActionProcessor::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == source_)
        changed(message);
}

// ---- GCombinedActionProcessor ----

GCombinedActionProcessor::~GCombinedActionProcessor()
{
    // The members are still referenced here; members_ releases them after this body, when none of
    // them can notify this object any more.
    for (auto& member : members_)
        FObject::removeDependent(static_cast<FObject*>(member.get()), this);
}

void GCombinedActionProcessor::addProcessor(GActionProcessorBase* processor)
{
    // A second registration is refused, so a processor stands once in members_. Actions it
    // recorded before joining get no place in the undo order.
    if (!processor || isMember(processor))
        return;
    members_.emplace_back(processor);
    FObject::addDependent(static_cast<FObject*>(processor), this);
}

bool GCombinedActionProcessor::isMember(const CmObject* object) const
{
    return std::any_of(members_.begin(), members_.end(),
                       [object](const IPtr<GActionProcessorBase>& member) { return member.get() == object; });
}

bool GCombinedActionProcessor::recordPerformedAction(GAction* action)
{
    // The action enters undoOrder_ only when a member announces kChangeRecorded. A recorder that
    // is not a member therefore leaves the order as it was.
    GActionProcessorBase* recorder = recorder_ ? recorder_ : getGlobalProcessor();
    return recorder && recorder->recordPerformedAction(action);
}

bool GCombinedActionProcessor::undo()
{
    // The temporary reference holds the member until its undo returns, while onChanged takes its
    // pointer off undoOrder_.
    return !undoOrder_.empty() && IPtr<GActionProcessorBase>(undoOrder_.back())->undo();
}

bool GCombinedActionProcessor::redo()
{
    return !redoOrder_.empty() && IPtr<GActionProcessorBase>(redoOrder_.back())->redo();
}

GAction* GCombinedActionProcessor::getUndoAction()
{
    return undoOrder_.empty() ? nullptr : undoOrder_.back()->getUndoAction();
}

GAction* GCombinedActionProcessor::getRedoAction()
{
    return redoOrder_.empty() ? nullptr : redoOrder_.back()->getRedoAction();
}

GAction* GCombinedActionProcessor::findAction(CmObjectFilter* filter)
{
    for (auto& member : members_)
        if (GAction* found = member->findAction(filter))
            return found;
    return nullptr;
}

bool GCombinedActionProcessor::collectActions(CmObjectFilter* filter, CmContainer& container)
{
    for (auto& member : members_)
        member->collectActions(filter, container);
    return false;
}

bool GCombinedActionProcessor::clearHistory()
{
    // Members that announce the clearing have their entries removed through onChanged; the two
    // clear() calls below empty the orders in any case.
    for (auto& member : members_)
        member->clearHistory();
    undoOrder_.clear();
    redoOrder_.clear();
    changed(kChangeCleared);
    return true;
}

bool GCombinedActionProcessor::removeAction(GAction* action)
{
    for (auto& member : members_)
        if (member->removeAction(action))
            return true;
    return false;
}

bool GCombinedActionProcessor::removeTargets(CmObjectFilter* filter)
{
    bool any = false;
    // The member call stands left of the ||, so each member is asked even after an earlier one has
    // removed something.
    for (auto& member : members_)
        any = member->removeTargets(filter) || any;
    return any;
}

void GCombinedActionProcessor::suspend(bool on)
{
    for (auto& member : members_)
        member->suspend(on);
}

bool GCombinedActionProcessor::isBusy() const
{
    // One busy member makes the whole group busy; without members the answer is false.
    return std::any_of(members_.begin(), members_.end(),
                       [](const IPtr<GActionProcessorBase>& member) { return member->isBusy(); });
}

void GCombinedActionProcessor::removeTopmost(std::vector<GActionProcessorBase*>& order, GActionProcessorBase* member)
{
    // Searches from the back for the newest entry of the member. A reverse iterator's base()
    // points one past its element, hence the std::next: in [A, B, A] removing A erases index 2 and
    // leaves [A, B].
    auto it = std::find(order.rbegin(), order.rend(), member);
    if (it != order.rend())
        order.erase(std::next(it).base());
}

void GCombinedActionProcessor::removeAll(std::vector<GActionProcessorBase*>& order, GActionProcessorBase* member)
{
    order.erase(std::remove(order.begin(), order.end(), member), order.end());
}

void GCombinedActionProcessor::onChanged(CmObject* changedObject, int32_t message)
{
    // The type check and the member check both come before the cast, as other objects may notify
    // too.
    if (!changedObject || !changedObject->isTypeOf("GActionProcessorBase") || !isMember(changedObject))
        return;
    auto* member = static_cast<GActionProcessorBase*>(changedObject);
    // Recording in A and then B gives undo [A, B]. Undoing B gives undo [A], redo [B]; redoing it
    // restores the first state. If A is undone directly instead, its own topmost entry moves,
    // leaving undo [B], redo [A].
    switch (message) {
    case kChangeRecorded:
        // A new action in one member ends redo through this processor for all members.
        redoOrder_.clear();
        undoOrder_.push_back(member);
        break;
    case kChangeUndone:
        redoOrder_.push_back(member);
        removeTopmost(undoOrder_, member);
        break;
    case kChangeRedone:
        undoOrder_.push_back(member);
        removeTopmost(redoOrder_, member);
        break;
    case kChangeCleared:
        removeAll(undoOrder_, member);
        removeAll(redoOrder_, member);
        break;
    default:
        break;
    }
}

} // namespace vorn
