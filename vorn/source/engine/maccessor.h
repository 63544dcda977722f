// MAccessor, the cursor through which every walk, search and change of a node's events runs.
#pragma once

#include "base/fobject.h"
#include "engine/iprojectiterator.h"

#include <cstdint>

namespace vorn {

class MAccessor;
class MEvent;
class MEventFilter;

// The outside face of an accessor, a part of it that counts with it.
class MProjectIterator : public IProjectIterator
{
public:
    explicit MProjectIterator(MAccessor& accessor) : accessor_(accessor) {}
    MProjectIterator(const MProjectIterator&) = delete;
    MProjectIterator& operator=(const MProjectIterator&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    IProjectObject* next() override;
    bool isDone() override;
    void first() override;
    void last() override;
    int32_t count() override;
    IProjectObject* at(int32_t index) override;

private:
    MAccessor& accessor_;
};

// Kind 0 (read) holds the read side of the project root's reader/writer lock while it lives,
// kind 1 (write) the write side, any other kind takes none (used by code that holds the lock
// already). A node without root takes no lock. An accessor must not outlive the operation that
// asked for it: whoever asks for one releases it. With a filter, only events it accepts are
// visited and counted. Events handed out carry no added reference.
class MAccessor : public CmObject
{
public:
    VORN_DECLARE_TYPE(MAccessor, CmObject)

    enum Kind : int32_t
    {
        kRead = 0,
        kWrite = 1,
        kUnlocked = 2,
    };

    int32_t getKind() const { return kind_; }

    // Answers IProjectIterator with the face below.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IProjectIterator* getProjectIterator() { return &face_; }

    // Answers the event at the cursor, then moves on to the next accepted one; null when done.
    virtual MEvent* next() { return nullptr; }
    virtual MEvent* previous() { return nullptr; }
    virtual MEvent* current() const { return nullptr; }
    virtual void setTo(MEvent* event) {}
    // Places the cursor on the last event whose start is not after the local position (the
    // first of several with that start); on the first event when every event starts later.
    virtual void seek(double position);
    // The event whose start is closest to the position; ties go to the earlier one.
    virtual MEvent* nearest(double position);
    // Removal hands the node's reference on the event to the caller.
    virtual bool removeCurrent() { return true; }
    virtual bool remove(MEvent* event) { return true; }
    // Insertion in order; the node takes over the caller's reference when it inserts.
    virtual bool add(MEvent* event) { return true; }
    virtual bool contains(MEvent* event) const { return false; }
    virtual int32_t indexOf(MEvent* event) const { return -1; }
    virtual MEvent* at(int32_t index) const { return nullptr; }
    virtual int32_t count() const { return 0; }
    // Removes and releases every accepted event.
    virtual bool removeAll() { return false; }
    // Stores the filter (not owned) and moves to the first accepted event.
    virtual void setFilter(const MEventFilter* filter);
    const MEventFilter* getFilter() const { return filter_; }

    // The outward iterator operations.
    virtual bool isDone() const { return true; }
    virtual void first() {}
    virtual void last() {}

protected:
    explicit MAccessor(int32_t kind) : kind_(kind) {}
    ~MAccessor() override = default;

    bool accepts(MEvent* event) const;
    // Moves the cursor back over the events of the current event's start.
    void toFirstOfEqualStarts();

    int32_t kind_;
    const MEventFilter* filter_ = nullptr;

private:
    MProjectIterator face_{*this};
};

} // namespace vorn
