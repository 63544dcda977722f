// The lists that carry a set of events with their contexts from the editors that gather them to
// the edit operations: MEditCandidateList (pairs in order), MContextCandidateList (events grouped
// by context) and MContextRangeList (the absolute range covered per context).
#pragma once

#include "audio/curves/mrange.h"
#include "base/fobject.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

class MContext;
class MContextCandidateList;
class MDataNode;
class MEvent;

// Pairs of an event and its context in the order they were added. Each context is held with a
// reference, each event only when the list owns its events. GUI thread.
class MEditCandidateList : public CmObject
{
public:
    VORN_DECLARE_TYPE(MEditCandidateList, CmObject)

    explicit MEditCandidateList(bool ownsEvents = false, int32_t capacity = 0);
    MEditCandidateList(const MEditCandidateList& other);
    MEditCandidateList& operator=(const MEditCandidateList&) = delete;

    CmObject* clone() const override { return new MEditCandidateList(*this); }

    bool ownsEvents() const { return ownsEvents_; }
    int32_t count() const { return int32_t(pairs_.size()); }
    // Null for an index outside the pairs.
    MEvent* getEvent(int32_t index) const;
    MContext* getContext(int32_t index) const;

    void add(MEvent* event, MContext* context);
    bool contains(const MEvent* event) const;
    // Removes the first pair of the event; false when there is none.
    bool remove(const MEvent* event);
    bool removeAt(int32_t index);
    void removeAll();
    // Whether one of the events owns the node (it is the event's own list node).
    bool containsOwnerOf(const MDataNode* node) const;
    void collectEvents(std::vector<MEvent*>& events) const;
    // Moves every pair of the other list here (without the events this one has, with
    // skipDuplicates) and empties it; nothing when the two differ in owning their events.
    void takeAll(MEditCandidateList& other, bool skipDuplicates);
    // Appends every event of every entry with its entry's context (without the events this one
    // has, with skipDuplicates) and empties the other list.
    void takeFromContextCandidates(MContextCandidateList& other, bool skipDuplicates);

protected:
    ~MEditCandidateList() override;

private:
    void releasePair(std::pair<MEvent*, MContext*>& pair);

    std::vector<std::pair<MEvent*, MContext*>> pairs_;
    bool ownsEvents_;
};

// One entry per context with the events added for it, optionally kept in order of their local
// starts. Contexts are held with references; events are not. Copies share the event lists of
// their entries. GUI thread.
class MContextCandidateList : public CmObject
{
public:
    VORN_DECLARE_TYPE(MContextCandidateList, CmObject)

    MContextCandidateList() = default;
    MContextCandidateList(const MContextCandidateList& other);
    MContextCandidateList& operator=(const MContextCandidateList&) = delete;

    CmObject* clone() const override { return new MContextCandidateList(*this); }

    // Adds the event to the entry of the context (the same object, or with matchEqual an equal
    // one), or to a new entry; sorted: before the first event whose local start is later.
    void add(MEvent* event, MContext* context, bool sorted, bool matchEqual);
    void addUnsorted(MEvent* event, MContext* context) { add(event, context, false, false); }
    void addSorted(MEvent* event, MContext* context) { add(event, context, true, false); }

    int32_t countEntries() const { return int32_t(entries_.size()); }
    // Null or 0 for a missing entry or event.
    MContext* getContext(int32_t entry) const;
    MEvent* getObject(int32_t entry, int32_t index) const;
    int32_t countAt(int32_t entry) const;
    int32_t totalCount() const;
    bool contains(const MEvent* event) const;
    bool containsAt(int32_t entry, const MEvent* event) const;
    // Moves every event of the other list into the entry of an equal context (or a new one),
    // without the events this one has with skipDuplicates, and empties the other list.
    void merge(MContextCandidateList& other, bool skipDuplicates);
    // Moves the pairs of a list that does not own its events in, grouped by equal contexts, and
    // empties it; nothing for a list that owns its events.
    void takeFromEditCandidates(MEditCandidateList& other, bool skipDuplicates);
    void removeAll();

protected:
    ~MContextCandidateList() override;

private:
    // The events of one entry, shared by copies of the list.
    class Events : public CmObject
    {
    public:
        Events() { events.reserve(32); }
        std::vector<MEvent*> events;

    protected:
        ~Events() override = default;
    };
    struct Entry
    {
        MContext* context;
        Events* events;
    };

    // The entry index of the context; -1 when none.
    int32_t findEntry(const MContext* context, bool matchEqual) const;
    // Appends to an equal context's entry or a new one.
    void append(MEvent* event, MContext* context);

    std::vector<Entry> entries_;
};

// One record per context with the absolute range of the events added for it. GUI thread.
class MContextRangeList : public CmObject
{
public:
    VORN_DECLARE_TYPE(MContextRangeList, CmObject)

    struct ContextRange
    {
        MContext* context;
        MRange range;
    };

    MContextRangeList() = default;
    MContextRangeList(const MContextRangeList&) = delete;
    MContextRangeList& operator=(const MContextRangeList&) = delete;

    // Widens the record of the context (the same object, or with matchEqual an equal one) to the
    // event's absolute start and end, or appends one.
    void add(MEvent* event, MContext* context, bool matchEqual);
    int32_t count() const { return int32_t(ranges_.size()); }
    // Null for an index outside the records.
    MContext* getContext(int32_t index) const;
    // An empty range for an index outside the records.
    MRange getRange(int32_t index) const;

protected:
    ~MContextRangeList() override;

private:
    std::vector<ContextRange> ranges_;
};

} // namespace vorn
