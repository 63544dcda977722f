// MEditContext, the context editors and edit operations work in: it knows the edit context of
// its own container, is listed process-wide so that an edit finds every context showing a
// container or a list node, and re-binds itself when the model under it changes.
#pragma once

#include "engine/iprojectcontext.h"
#include "engine/mcontext.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Made on the heap and held by references (IPtr): every form but clone enters the process-wide
// list of edit contexts until it is destroyed. Announces its re-bindings to its dependents with
// message 1. Components reach it as IProjectContext. GUI thread only, like both lists.
class MEditContext : public MContext
{
public:
    VORN_DECLARE_TYPE(MEditContext, MContext)

    // IProjectContext answers the face, with a reference; else the object's answer.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IProjectContext* getProjectContext() { return &face_; }

    enum Flags : uint32_t
    {
        // Registered as a dependent of its list node.
        kFollowsListNode = 0x2,
    };

    // The context of the root's content.
    explicit MEditContext(MEvent* root);
    // The context of a list node; without root it follows the node, re-binding at each of the
    // node's change announcements.
    MEditContext(MEvent* root, MListNode* node);
    // The context of the event's content inside parent, which it holds; adopts the orphaned
    // contexts whose container now lives in this event.
    MEditContext(MEditContext& parent, MEvent* event);
    // Another context of the same container with the same parent, not following the list node.
    MEditContext(const MEditContext& other);

    // A copy that is not listed (no lookup finds it) and does not follow its list node.
    CmObject* clone() const override;
    // A change of the list node re-binds the context; other changes are ignored.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Binds as every context does. The project's context is bound holding the context lock:
    // the player walks it on the transport's thread under that lock, reading origin, end and
    // domain.
    bool setEvent(const MContext* parent, MEvent* event, MListNode* node) override;

    uint32_t getFlags() const { return flags_; }
    MEditContext* getParentContext() const { return parentContext_; }
    double getContainerOffset() const { return containerOffset_; }
    // Takes the new parent (nothing for null or the current one), re-binds and announces it.
    void setParentContext(MEditContext* context);
    // Re-binds with the current parent, container and node and takes the container's offset.
    void rebind();
    // Follows the model after a batch of changes: finds a new parent when the container moved
    // to another container, re-binds and announces a change when origin, end, domain, node or
    // the container's offset changed; force always announces one.
    void refresh(bool force);
    // Makes this context the parent of every orphan whose container now lives in a node this
    // context's container owns.
    void adoptOrphans();

    // Whether a context on the way up from this one (that still has a parent) has a list node
    // with a pending change of its content.
    static bool hasPendingNodeChanges(const MEditContext* context);
    // Appends the listed contexts of the event (no references added); whether any is listed.
    static bool findContextsForEvent(const MEvent* event, std::vector<MEditContext*>& contexts);
    // The first listed context (in order of creation) of the node or of the event and node;
    // null when none. No reference added.
    static MEditContext* findContextForListNode(const MListNode* node);
    static MEditContext* findContext(const MEvent* event, const MListNode* node);
    // Whether the context waits for a new parent.
    static bool isOrphan(const MEditContext* context);
    // Refreshes every listed context of the root in order of creation, each held meanwhile;
    // force as for refresh.
    static void refreshContextsOf(const MEvent* root, bool force);

protected:
    ~MEditContext() override;

private:
    struct Unlisted
    {
    };
    MEditContext(const MEditContext& other, Unlisted);

    void enterList();
    double currentContainerOffset() const;
    // The context lost its parent: takes the first listed context of the container's new
    // holder, or waits in the orphan list. Answers whether it did either.
    bool findNewParent();

    class Face final : public IProjectContext
    {
    public:
        explicit Face(MEditContext& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        IProjectContext* createChildContext(FUnknown* value) override;
        IProjectContext* getParentContext() override;
        IProjectObject* getEvent() override;
        double secondsToTicks(double seconds) override { return owner_.secondsToTicks(seconds); }
        double ticksToSeconds(double ticks) override { return owner_.ticksToSeconds(ticks); }

    private:
        MEditContext& owner_;
    };

    uint32_t flags_ = 0;
    MEditContext* parentContext_ = nullptr;
    double containerOffset_ = 0.0;
    Face face_{*this};
};

} // namespace vorn
