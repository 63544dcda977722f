// The candidate and range lists: pairs, grouping by context, and the conversions between them.
#include "engine/meditcandidatelist.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <algorithm>

namespace vorn {

namespace {

// Holds events together with the contexts they are edited in, in three shapes: a flat list of
// pairs, a list grouped by context, and one time range for each context. The first two convert
// into each other by adding everything to the target and then emptying the source. All three hold
// references to their contexts; events are referenced only by a flat list made with ownsEvents, so
// elsewhere they must outlive the list.
bool sameOrEqual(const MContext* a, const MContext* b, bool matchEqual)
{
    return a == b || (matchEqual && a && a->isEqual(b));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MEditCandidateList

MEditCandidateList::MEditCandidateList(bool ownsEvents, int32_t capacity) : ownsEvents_(ownsEvents)
{
    // A capacity of 0 or less reserves 50 places; this is no limit, as the vector still grows.
    pairs_.reserve(size_t(capacity > 0 ? capacity : 50));
}

MEditCandidateList::MEditCandidateList(const MEditCandidateList& other) : CmObject(), ownsEvents_(other.ownsEvents_)
{
    // Going through add() gives the copy its own references, which its destructor releases;
    // ownsEvents_ is already set by then.
    for (const auto& pair : other.pairs_)
        add(pair.first, pair.second);
}

MEditCandidateList::~MEditCandidateList()
{
    removeAll();
}

void MEditCandidateList::releasePair(std::pair<MEvent*, MContext*>& pair)
{
    // The exact counterpart of add(): the context reference is always given back, the event's only
    // when this list took one.
    if (pair.second)
        pair.second->release();
    if (ownsEvents_ && pair.first)
        pair.first->release();
}

MEvent* MEditCandidateList::getEvent(int32_t index) const
{
    return index >= 0 && index < count() ? pairs_[size_t(index)].first : nullptr;
}

MContext* MEditCandidateList::getContext(int32_t index) const
{
    return index >= 0 && index < count() ? pairs_[size_t(index)].second : nullptr;
}

void MEditCandidateList::add(MEvent* event, MContext* context)
{
    if (context)
        context->addRef();
    if (ownsEvents_ && event)
        event->addRef();
    pairs_.emplace_back(event, context);
}

bool MEditCandidateList::contains(const MEvent* event) const
{
    return std::any_of(pairs_.begin(), pairs_.end(), [event](const auto& pair) { return pair.first == event; });
}

bool MEditCandidateList::remove(const MEvent* event)
{
    // Only the first pair with the event goes; further pairs of the same event, perhaps with other
    // contexts, stay.
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].first == event)
            return removeAt(int32_t(i));
    return false;
}

bool MEditCandidateList::removeAt(int32_t index)
{
    if (index < 0 || index >= count())
        return false;
    // The pair leaves the list before its references are released, so a destructor that runs then
    // does not find a dead entry here.
    std::pair<MEvent*, MContext*> pair = pairs_[size_t(index)];
    pairs_.erase(pairs_.begin() + index);
    releasePair(pair);
    return true;
}

void MEditCandidateList::removeAll()
{
    // Swapping first means the list is already empty while the references are released, should
    // that lead back to it.
    std::vector<std::pair<MEvent*, MContext*>> pairs;
    pairs.swap(pairs_);
    for (auto& pair : pairs)
        releasePair(pair);
}

bool MEditCandidateList::containsOwnerOf(const MDataNode* node) const
{
    return node && std::any_of(pairs_.begin(), pairs_.end(), [node](const auto& pair) {
               // The comparison needs both pointers as MDataNode.
               return pair.first && static_cast<const MDataNode*>(pair.first->getListNode()) == node;
           });
}

void MEditCandidateList::collectEvents(std::vector<MEvent*>& events) const
{
    for (const auto& pair : pairs_)
        events.push_back(pair.first);
}

void MEditCandidateList::takeAll(MEditCandidateList& other, bool skipDuplicates)
{
    // Taking from itself would end with the list emptied by removeAll(). Lists that differ in
    // ownership are left as they are, both of them.
    if (&other == this || other.ownsEvents_ != ownsEvents_)
        return;
    // Each add() takes new references before the source drops its own. Duplicates are judged by
    // event alone: {A} taking {A, B} gives {A, B}, even if the second A had another context, and
    // the source ends up empty all the same.
    for (const auto& pair : other.pairs_)
        if (!skipDuplicates || !contains(pair.first))
            add(pair.first, pair.second);
    other.removeAll();
}

void MEditCandidateList::takeFromContextCandidates(MContextCandidateList& other, bool skipDuplicates)
{
    // Flattens group by group: X with a and b, then Y with c, become the pairs a-X, b-X, c-Y.
    for (int32_t entry = 0; entry < other.countEntries(); ++entry) {
        for (int32_t i = 0; i < other.countAt(entry); ++i) {
            MEvent* event = other.getObject(entry, i);
            if (!skipDuplicates || !contains(event))
                add(event, other.getContext(entry));
        }
    }
    other.removeAll();
}

// ---------------------------------------------------------------------------------------------
// MContextCandidateList

MContextCandidateList::MContextCandidateList(const MContextCandidateList& other) : CmObject(), entries_(other.entries_)
{
    // The copied entries point to the same contexts and the same Events objects, so each needs one
    // more reference for the removeAll() of this list to give back. The event lists themselves are
    // shared, not duplicated.
    for (Entry& entry : entries_) {
        entry.context->addRef();
        entry.events->addRef();
    }
}

MContextCandidateList::~MContextCandidateList()
{
    removeAll();
}

void MContextCandidateList::removeAll()
{
    std::vector<Entry> entries;
    entries.swap(entries_);
    for (Entry& entry : entries) {
        entry.events->release();
        entry.context->release();
    }
}

int32_t MContextCandidateList::findEntry(const MContext* context, bool matchEqual) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameOrEqual(entries_[i].context, context, matchEqual))
            return int32_t(i);
    return -1;
}

void MContextCandidateList::add(MEvent* event, MContext* context, bool sorted, bool matchEqual)
{
    if (!context)
        return;
    const int32_t found = findEntry(context, matchEqual);
    if (found < 0) {
        // The entry keeps one reference to the context and the one that comes with the new Events
        // object; removeAll() releases both.
        context->addRef();
        auto* events = new Events;
        events->events.push_back(event);
        entries_.push_back({context, events});
        return;
    }
    std::vector<MEvent*>& events = entries_[size_t(found)].events->events;
    // A null event has no start to sort by, so it goes to the end.
    if (!sorted || !event) {
        events.push_back(event);
        return;
    }
    const double start = event->getStart();
    // The event goes before the first one that starts later, so equal starts keep the order in
    // which they were added: 3 added to 1, 3, 5 lands between 3 and 5. Null entries are passed
    // over.
    auto later = std::find_if(events.begin(), events.end(),
                              [start](const MEvent* other) { return other && other->getStart() > start; });
    events.insert(later, event);
}

void MContextCandidateList::append(MEvent* event, MContext* context)
{
    add(event, context, false, true);
}

MContext* MContextCandidateList::getContext(int32_t entry) const
{
    return entry >= 0 && entry < countEntries() ? entries_[size_t(entry)].context : nullptr;
}

MEvent* MContextCandidateList::getObject(int32_t entry, int32_t index) const
{
    if (entry < 0 || entry >= countEntries())
        return nullptr;
    const std::vector<MEvent*>& events = entries_[size_t(entry)].events->events;
    return index >= 0 && index < int32_t(events.size()) ? events[size_t(index)] : nullptr;
}

int32_t MContextCandidateList::countAt(int32_t entry) const
{
    return entry >= 0 && entry < countEntries() ? int32_t(entries_[size_t(entry)].events->events.size()) : 0;
}

int32_t MContextCandidateList::totalCount() const
{
    int32_t total = 0;
    for (const Entry& entry : entries_)
        total += int32_t(entry.events->events.size());
    return total;
}

bool MContextCandidateList::contains(const MEvent* event) const
{
    for (int32_t i = 0; i < countEntries(); ++i)
        if (containsAt(i, event))
            return true;
    return false;
}

bool MContextCandidateList::containsAt(int32_t entry, const MEvent* event) const
{
    if (entry < 0 || entry >= countEntries())
        return false;
    const std::vector<MEvent*>& events = entries_[size_t(entry)].events->events;
    return std::find(events.begin(), events.end(), event) != events.end();
}

void MContextCandidateList::merge(MContextCandidateList& other, bool skipDuplicates)
{
    if (&other == this)
        return;
    for (int32_t entry = 0; entry < other.countEntries(); ++entry) {
        for (int32_t i = 0; i < other.countAt(entry); ++i) {
            MEvent* event = other.getObject(entry, i);
            // append() also matches equal contexts, so events from the other list can join an
            // entry whose context is a different but equal object.
            if (!skipDuplicates || !contains(event))
                append(event, other.getContext(entry));
        }
    }
    other.removeAll();
}

void MContextCandidateList::takeFromEditCandidates(MEditCandidateList& other, bool skipDuplicates)
{
    // This list takes no references to events, so emptying an owning list at the end could destroy
    // the events just taken over.
    if (other.ownsEvents())
        return;
    for (int32_t i = 0; i < other.count(); ++i) {
        MEvent* event = other.getEvent(i);
        if (!skipDuplicates || !contains(event))
            append(event, other.getContext(i));
    }
    other.removeAll();
}

// ---------------------------------------------------------------------------------------------
// MContextRangeList

MContextRangeList::~MContextRangeList()
{
    for (ContextRange& record : ranges_)
        record.context->release();
}

void MContextRangeList::add(MEvent* event, MContext* context, bool matchEqual)
{
    if (!event || !context)
        return;
    // Positions are taken through the context, so the stored range is in absolute terms. A second
    // event of a known context only widens it: 4 to 8 and then 10 to 12 give 4 to 12, gap
    // included.
    const double start = context->getAbsoluteStart(event);
    const double end = context->getAbsoluteEnd(event);
    for (ContextRange& record : ranges_) {
        if (sameOrEqual(record.context, context, matchEqual)) {
            record.range.include(start, end);
            return;
        }
    }
    context->addRef();
    ranges_.push_back({context, MRange()});
    ranges_.back().range.set(start, end);
}

MContext* MContextRangeList::getContext(int32_t index) const
{
    return index >= 0 && index < count() ? ranges_[size_t(index)].context : nullptr;
}

MRange MContextRangeList::getRange(int32_t index) const
{
    // A bad index gives a default range; getContext() returning null for the same index tells the
    // two cases apart.
    return index >= 0 && index < count() ? ranges_[size_t(index)].range : MRange();
}

} // namespace vorn
