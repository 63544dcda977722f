// MEditContext: the process-wide lists of edit contexts, parents, orphans and refreshing.
#include "engine/meditcontext.h"

#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"

#include <algorithm>
#include <mutex>

namespace vorn {

namespace {

// Neither list holds references: a context leaves both when it is destroyed. The lists are
// never destroyed, so that a context released late at exit still finds them.
std::vector<MEditContext*>& listedContexts()
{
    static auto* contexts = new std::vector<MEditContext*>;
    return *contexts;
}

std::vector<MEditContext*>& orphanedContexts()
{
    static auto* orphans = new std::vector<MEditContext*>;
    return *orphans;
}

// Drops each occurrence and keeps the order of the rest, on which the lookups that answer the
// oldest context depend. A context that is not in the list changes nothing, so callers need not
// check first.
void unlist(std::vector<MEditContext*>& list, const MEditContext* context)
{
    list.erase(std::remove(list.begin(), list.end(), context), list.end());
}

// A node can have several owners, so each is compared. A null node has none and answers false.
bool ownsNode(const MEvent* owner, const MDataNode* node)
{
    for (int32_t i = 0; node && i < node->countOwners(); ++i)
        if (node->getOwner(i) == owner)
            return true;
    return false;
}

bool hasContentChange(const MListNode* node)
{
    return node && (node->getPending() & (MDataNode::kModified | MDataNode::kChanged)) != 0;
}

} // namespace

MEditContext::MEditContext(MEvent* root) : MContext(root)
{
    enterList();
}

MEditContext::MEditContext(MEvent* root, MListNode* node) : MContext(root, node)
{
    containerOffset_ = currentContainerOffset();
    // Without a root nobody else is expected to refresh this context, so it listens to its node.
    // The flag records the registration, and the destructor undoes it only where the flag is set.
    if (!root && getListNode()) {
        FObject::addDependent(static_cast<CmObject*>(getListNode()), this);
        flags_ |= kFollowsListNode;
    }
    enterList();
}

MEditContext::MEditContext(MEditContext& parent, MEvent* event) : MContext(parent, event), parentContext_(&parent)
{
    parent.addRef();
    containerOffset_ = currentContainerOffset();
    enterList();
    // Adoption comes last because it announces a change of each adopted orphan. Whoever reacts to
    // that can already find this context in the list, with its offset set.
    adoptOrphans();
}

// The delegated constructor copies the binding and takes the parent's reference. This one then
// reads the offset anew and enters the list, while flags_ stays 0 because the copy is not
// registered with the node.
MEditContext::MEditContext(const MEditContext& other) : MEditContext(other, Unlisted{})
{
    containerOffset_ = currentContainerOffset();
    enterList();
}

MEditContext::MEditContext(const MEditContext& other, Unlisted)
    : MContext(other), parentContext_(other.parentContext_), containerOffset_(other.containerOffset_)
{
    if (parentContext_)
        parentContext_->addRef();
}

MEditContext::~MEditContext()
{
    // The node must forget this object before it is gone. Both lists are cleared without asking
    // whether the context was in them, which also covers clones and contexts that never were
    // orphans.
    if (flags_ & kFollowsListNode)
        FObject::removeDependent(static_cast<CmObject*>(getListNode()), this);
    if (parentContext_)
        parentContext_->release();
    unlist(listedContexts(), this);
    unlist(orphanedContexts(), this);
}

const FUID& IProjectContext::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x506DDF3C, 0x719D4A51, 0x838C6843, 0x002C2BEC));
    return id;
}

tresult MEditContext::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IProjectContext>(&face_, iid, obj))
        return kResultOk;
    return MContext::queryInterface(iid, obj);
}

IProjectContext* MEditContext::Face::createChildContext(FUnknown* value)
{
    CmObject* object = toCmObject(value);
    if (!object || !object->isTypeOf("MEvent", true))
        return nullptr;
    auto* event = static_cast<MEvent*>(object);
    // A context below one of another project would map and edit through the wrong root.
    if (!event->getListNode() || static_cast<MEvent*>(event->getRoot()) != owner_.getRoot())
        return nullptr;
    // The caller receives the reference the new context was created with and gives it up through
    // the face, whose release goes to the context. getParentContext, in contrast, adds no
    // reference.
    return (new MEditContext(owner_, event))->getProjectContext();
}

IProjectContext* MEditContext::Face::getParentContext()
{
    return owner_.parentContext_ ? owner_.parentContext_->getProjectContext() : nullptr;
}

IProjectObject* MEditContext::Face::getEvent()
{
    return owner_.getContainer() ? owner_.getContainer()->getProjectObject() : nullptr;
}

CmObject* MEditContext::clone() const
{
    return new MEditContext(*this, Unlisted{});
}

void MEditContext::enterList()
{
    listedContexts().push_back(this);
}

double MEditContext::currentContainerOffset() const
{
    return getContainer() ? getContainer()->getOffset() : 0.0;
}

void MEditContext::onChanged(CmObject* changedObject, int32_t message)
{
    // Binding again with the same parent, container and node looks redundant, but it makes the
    // base class take over what changed in the node.
    if (changedObject && changedObject == static_cast<CmObject*>(getListNode()))
        setEvent(parentContext_, getContainer(), getListNode());
}

bool MEditContext::setEvent(const MContext* parent, MEvent* event, MListNode* node)
{
    MProject* list = MProject::getInstance();
    if (!list || list->getContext() != this)
        return MContext::setEvent(parent, event, node);
    // The lock is recursive, so a thread already holding it can bind the project's context again.
    // Other contexts skip it.
    std::lock_guard<std::recursive_mutex> guard(MProject::getContextLock());
    return MContext::setEvent(parent, event, node);
}

void MEditContext::setParentContext(MEditContext* context)
{
    if (!context || context == parentContext_)
        return;
    // The new parent is referenced before the old one is released: the old one may hold the last
    // reference to it, as when a context moves up to its grandparent.
    context->addRef();
    if (parentContext_)
        parentContext_->release();
    parentContext_ = context;
    // Binding precedes the announcement, so dependents that react to it read the positions under
    // the new parent.
    setEvent(parentContext_, getContainer(), getListNode());
    changed(kMsgChanged);
}

void MEditContext::rebind()
{
    setEvent(parentContext_, getContainer(), getListNode());
    containerOffset_ = currentContainerOffset();
}

bool MEditContext::findNewParent()
{
    MEvent* container = getContainer();
    MDataNode* holder = container ? container->getParentNode() : nullptr;
    if (!parentContext_ || !holder || container->isStructuralEvent())
        return false;
    MListNode* parentNode = parentContext_->getListNode();
    // A container can only have left if the parent's node has events added or removed pending.
    // Without that mark the search ends here, and refresh goes on with its normal path.
    if (!parentNode || !(parentNode->getPending() & MDataNode::kEventsAddedOrRemoved))
        return false;
    // The parent still owns the node that holds the container, so the change concerned other
    // events.
    if (ownsNode(parentContext_->getContainer(), holder))
        return false;
    for (int32_t i = 0; i < holder->countOwners(); ++i) {
        std::vector<MEditContext*> found;
        if (findContextsForEvent(holder->getOwner(i), found)) {
            // found lists contexts in order of creation, so the front one is the oldest.
            // setParentContext also binds and announces, which is why refresh can stop after a
            // true answer.
            setParentContext(found.front());
            unlist(orphanedContexts(), this);
            return true;
        }
    }
    // A context that still waits is refreshed again with later batches; the test keeps it from
    // entering the list twice.
    if (!isOrphan(this))
        orphanedContexts().push_back(this);
    return true;
}

void MEditContext::refresh(bool force)
{
    if (findNewParent())
        return;
    MEvent* container = getContainer();
    // The container's node is read afresh because an edit may have given the container another
    // one. For the root's content, or without a container, the context keeps the node it has.
    MListNode* node = !container || container == getRoot() ? getListNode() : container->getListNode();
    const bool sameNodeDomain = !node || MContext::sameDomain(node->getDomain(), getDomain());
    // Short path: same node, same domain and no content change pending above mean the binding
    // still holds. Only a moved container offset is then taken over and announced.
    if (!force && node == getListNode() && parentContext_ && sameNodeDomain) {
        MEditContext* grandParent = parentContext_->getParentContext();
        if (!grandParent ||
            (!hasContentChange(parentContext_->getListNode()) && !hasPendingNodeChanges(grandParent))) {
            const double offset = currentContainerOffset();
            if (offset != containerOffset_) {
                containerOffset_ = offset;
                changed(kMsgChanged);
            }
            return;
        }
    }
    // Origin, end, domain difference and node are noted before setEvent, which overwrites them;
    // the comparison below needs the old values.
    const double origin = getOrigin().getValue();
    const double end = getEnd().getValue();
    const bool domainNote = !sameNodeDomain || (node && (node->getPending() & MDataNode::kPropagate));
    MListNode* previousNode = getListNode();
    setEvent(parentContext_, container, node);
    const double offset = currentContainerOffset();
    const bool announce = origin != getOrigin().getValue() || end != getEnd().getValue() ||
                          offset != containerOffset_ || node != previousNode || force || domainNote;
    containerOffset_ = offset;
    if (announce)
        changed(kMsgChanged);
}

void MEditContext::adoptOrphans()
{
    MEvent* container = getContainer();
    if (!container || orphanedContexts().empty())
        return;
    // Works on a copy, because unlist shortens the real list and the announcements of
    // setParentContext run other code during the loop.
    const std::vector<MEditContext*> orphans = orphanedContexts();
    for (MEditContext* orphan : orphans) {
        MEvent* orphanContainer = orphan->getContainer();
        if (orphanContainer && ownsNode(container, orphanContainer->getParentNode())) {
            unlist(orphanedContexts(), orphan);
            orphan->setParentContext(this);
        }
    }
}

// The topmost context is not tested, as it has no parent. In a chain of root, track and part
// contexts, the part's and the track's nodes are looked at, the root's is not.
bool MEditContext::hasPendingNodeChanges(const MEditContext* context)
{
    for (; context; context = context->getParentContext())
        if (context->getParentContext() && hasContentChange(context->getListNode()))
            return true;
    return false;
}

bool MEditContext::findContextsForEvent(const MEvent* event, std::vector<MEditContext*>& contexts)
{
    // The vector is not cleared, so the answer compares sizes: contexts a caller collected earlier
    // do not count as found.
    const size_t before = contexts.size();
    for (MEditContext* context : listedContexts())
        if (event && context->getContainer() == event)
            contexts.push_back(context);
    return contexts.size() > before;
}

MEditContext* MEditContext::findContextForListNode(const MListNode* node)
{
    for (MEditContext* context : listedContexts())
        if (node && context->getListNode() == node)
            return context;
    return nullptr;
}

// Null is compared like any other value here: a null event matches a context without a container,
// whereas findContextForListNode never matches a null node.
MEditContext* MEditContext::findContext(const MEvent* event, const MListNode* node)
{
    for (MEditContext* context : listedContexts())
        if (context->getContainer() == event && context->getListNode() == node)
            return context;
    return nullptr;
}

bool MEditContext::isOrphan(const MEditContext* context)
{
    const std::vector<MEditContext*>& orphans = orphanedContexts();
    return std::find(orphans.begin(), orphans.end(), context) != orphans.end();
}

void MEditContext::refreshContextsOf(const MEvent* root, bool force)
{
    if (!root)
        return;
    // The contexts are gathered with references first, since a refresh announces changes and the
    // reactions can create or destroy contexts, which would disturb a walk over the list itself.
    std::vector<IPtr<MEditContext>> contexts;
    for (MEditContext* context : listedContexts())
        if (context->getRoot() == root)
            contexts.emplace_back(context);
    for (const IPtr<MEditContext>& context : contexts)
        context->refresh(force);
}

} // namespace vorn
