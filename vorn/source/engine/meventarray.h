// MEventArray, events kept sorted by start in an array and linked in the same order;
// MArrayNode, the node whose events live in one; MArrayAccessor, the cursor over it.
#pragma once

#include "collect/cmarray.h"
#include "collect/cmilinkedlist.h"
#include "engine/mdatanode.h"

namespace vorn {

class MEvent;

// Ascending start; an event goes behind every event of the same start already present, so
// equal starts keep their insertion order. The same events are linked in array order (each
// event can be in one list at a time). Ownership as the container's mode (0 by default).
class MEventArray : public CmOrderedArray
{
public:
    VORN_DECLARE_CMCLASS(MEventArray, CmOrderedArray)

    MEventArray() : CmOrderedArray(0, 10) {}
    MEventArray(const MEventArray& other) = delete;
    MEventArray& operator=(const MEventArray& other) = delete;
    ~MEventArray() override;

    // False for null, a linked event, or when the array cannot grow.
    bool add(CmObject* item) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    MEvent* eventAt(int32_t index) const;
    const CmIDLinkedList& links() const { return links_; }

private:
    CmIDLinkedList links_;
};

class MArrayNode : public MDataNode
{
public:
    VORN_DECLARE_CMCLASS(MArrayNode, MDataNode)

    MArrayNode() = default;
    // The data node's copy holding clones of the events.
    MArrayNode(const MArrayNode& other);

    CmObject* clone() const override { return new MArrayNode(*this); }

    int32_t countEvents() const override { return array_.count(); }
    // Under the root's read lock for the call.
    MEvent* eventAt(int32_t index) const override;
    MAccessor* newAccessor(int32_t kind) const override;
    bool removeEvent(MEvent* event) override;
    bool addEvent(MEvent* event) override;
    void setRoot(MRoot* root) override;
    // The position of that very event by binary search on start; -1 when absent.
    int32_t indexOf(const MEvent* event) const;

    const MEventArray& getArray() const { return array_; }

    // The data node's form, then the events in the object list "Events" in array order.
    // Restoring puts the stored events in start order; one that cannot be made or whose position
    // is not finite is left out. True.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The data node's form, an int32 count and each event as an archived object. Reading puts
    // the events read in start order (a stream out of order cannot break the array's order),
    // skips one that cannot be read unless the archive is broken, and refuses a count the
    // bytes left cannot hold.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    // Releases the events: the node holds one reference per event.
    ~MArrayNode() override;

private:
    MEventArray array_;

    friend class MArrayAccessor;
};

class MArrayAccessor : public MAccessor
{
public:
    VORN_DECLARE_TYPE(MArrayAccessor, MAccessor)

    MArrayAccessor(MArrayNode* node, int32_t kind);

    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override;
    void setTo(MEvent* event) override;
    void seek(double position) override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool add(MEvent* event) override;
    bool contains(MEvent* event) const override;
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    bool removeAll() override;
    bool isDone() const override;
    void first() override;
    void last() override;

    int32_t getCursor() const { return cursor_; }

protected:
    ~MArrayAccessor() override;

private:
    // The cursor to the first event of the start of the event at the index. With a filter, to
    // the first accepted event of that start, else to the last accepted one before it (the
    // first of its start), else to the first accepted one, so that a walk from there visits
    // only accepted events. The index must be inside the array.
    void landOn(int32_t index);

    MArrayNode* node_;
    int32_t cursor_;
};

} // namespace vorn
