// MContextListAccessor: merging the accessors of several contexts in absolute time.
#include "engine/mcontextlistaccessor.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"

namespace vorn {

// Merges the event streams of several contexts by absolute start. Each record pairs a context with
// an accessor and caches the absolute start of that accessor's current event; the list accessor
// compares these cached values and keeps the chosen record in index_. Whatever moves an accessor
// must therefore update its record before a choice is made. first, last, seek or positionAt has to
// come before stepping, as index_ begins at -1 and next and previous then answer null without
// moving.
MContextInfo::MContextInfo(MContext* context, int32_t mode) : context_(context)
{
    if (context_)
        context_->addRef();
    if (MListNode* node = context_ ? context_->getListNode() : nullptr)
        accessor_ = node->newAccessor(mode);
}

MContextInfo::MContextInfo(const MContextInfo& other)
    : CmObject(), context_(other.context_), accessor_(other.accessor_), position_(other.position_),
      valid_(other.valid_)
{
    // The copy needs references of its own, since each record's destructor releases both objects.
    if (context_)
        context_->addRef();
    if (accessor_)
        accessor_->addRef();
}

MContextInfo::~MContextInfo()
{
    // The accessor goes before the context, so if this was its last reference, it gives back its
    // lock and hands on pending changes while the context is still held.
    if (accessor_)
        accessor_->release();
    if (context_)
        context_->release();
}

void MContextInfo::update()
{
    MEvent* event = accessor_ ? accessor_->current() : nullptr;
    // Without a current event position_ keeps its old value, so a position means something only
    // while isValid() is true.
    valid_ = event && context_;
    if (valid_)
        position_ = context_->getAbsoluteStart(event);
}

MContextListAccessor::MContextListAccessor() : MAccessor(kUnlocked) {}

// The order of the contexts matters: it numbers the records and decides which comes first on equal
// starts.
MContextListAccessor::MContextListAccessor(const std::vector<MContext*>& contexts, int32_t mode) : MAccessor(mode)
{
    for (MContext* context : contexts)
        infos_.push_back(new MContextInfo(context, mode));
}

MContextListAccessor::~MContextListAccessor()
{
    for (MContextInfo* info : infos_)
        info->release();
}

CmObject* MContextListAccessor::clone() const
{
    auto* copy = new MContextListAccessor();
    copy->kind_ = kind_;
    // Copied directly, as the shared accessors already have the filter. Stepping either object
    // moves those accessors for both, while index_ and the cached positions stay separate.
    copy->filter_ = filter_;
    copy->index_ = index_;
    for (MContextInfo* info : infos_)
        copy->infos_.push_back(static_cast<MContextInfo*>(info->clone()));
    return copy;
}

MContextInfo* MContextListAccessor::currentInfo() const
{
    return index_ >= 0 && index_ < int32_t(infos_.size()) ? infos_[size_t(index_)] : nullptr;
}

void MContextListAccessor::select(bool earliest)
{
    // A sole record is chosen even when it is invalid; current() then answers what its accessor
    // does, null at the end.
    if (infos_.size() == 1) {
        index_ = 0;
        return;
    }
    index_ = -1;
    double best = earliest ? 1e34 : -1e34;
    for (size_t i = 0; i < infos_.size(); ++i) {
        const double position = infos_[i]->getPosition();
        // The strict comparison keeps the earlier record on ties. With positions 4.0, 2.5 and 2.5,
        // earliest gives index 1 and latest gives index 0.
        if (infos_[i]->isValid() && (earliest ? position < best : position > best)) {
            best = position;
            index_ = int32_t(i);
        }
    }
}

MEvent* MContextListAccessor::current() const
{
    MContextInfo* info = currentInfo();
    return info && info->getAccessor() ? info->getAccessor()->current() : nullptr;
}

MEvent* MContextListAccessor::step(bool forward)
{
    // Read before anything moves, because the answer is the event being left.
    MEvent* event = current();
    MContextInfo* leader = currentInfo();
    if (!leader)
        return event;
    // Contexts left behind the current position (after positionAt) catch up first.
    if (leader->isValid() && infos_.size() > 1) {
        for (MContextInfo* info : infos_) {
            if (info == leader)
                continue;
            // Going forward with the leader at 10.0, a record at 6.0 with further events at 9.0
            // and 12.0 walks on to 12.0; otherwise 6.0 would be handed out after 10.0. Events at
            // exactly the leader's position are not skipped.
            while (info->isValid() && !info->getAccessor()->isDone() &&
                   (forward ? info->getPosition() < leader->getPosition() : info->getPosition() > leader->getPosition())) {
                forward ? info->getAccessor()->next() : info->getAccessor()->previous();
                info->update();
            }
        }
    }
    if (MAccessor* accessor = leader->getAccessor())
        forward ? accessor->next() : accessor->previous();
    // select compares cached positions, so the leader's must be renewed first. A leader that ran
    // out becomes invalid here and drops out of the choice among several records.
    leader->update();
    select(forward);
    return event;
}

void MContextListAccessor::seek(double seconds)
{
    for (MContextInfo* info : infos_) {
        // An accessor exists only where the constructor was given a context, so getContext() is
        // not null inside this branch.
        if (MAccessor* accessor = info->getAccessor())
            accessor->seek(info->getContext()->absoluteToLocal(seconds));
        info->update();
    }
    index_ = -1;
    double best = -1e34;
    for (size_t i = 0; i < infos_.size(); ++i) {
        const MContextInfo* info = infos_[i];
        // For a seek to 5.0 with records landing at 3.0, 4.5 and 7.0, the second is chosen; 7.0
        // lies after the time.
        if (info->isValid() && info->getPosition() <= seconds && info->getPosition() > best) {
            best = info->getPosition();
            index_ = int32_t(i);
        }
    }
    if (index_ < 0)
        select(true);
}

int32_t MContextListAccessor::count() const
{
    int32_t total = 0;
    for (const MContextInfo* info : infos_)
        total += info->getAccessor() ? info->getAccessor()->count() : 0;
    return total;
}

void MContextListAccessor::setFilter(const MEventFilter* filter)
{
    for (MContextInfo* info : infos_)
        if (MAccessor* accessor = info->getAccessor())
            accessor->setFilter(filter);
    MAccessor::setFilter(filter);
}

bool MContextListAccessor::isDone() const
{
    // Records without an accessor count as done, so a list with no accessors at all is done.
    for (const MContextInfo* info : infos_)
        if (info->getAccessor() && !info->getAccessor()->isDone())
            return false;
    return true;
}

void MContextListAccessor::first()
{
    for (MContextInfo* info : infos_) {
        if (MAccessor* accessor = info->getAccessor())
            accessor->first();
        info->update();
    }
    select(true);
}

void MContextListAccessor::last()
{
    for (MContextInfo* info : infos_) {
        if (MAccessor* accessor = info->getAccessor())
            accessor->last();
        info->update();
    }
    select(false);
}

void MContextListAccessor::positionAt(MEvent* event, MContext* context)
{
    if (!event || !context)
        return;
    const double start = context->getAbsoluteStart(event);
    for (size_t i = 0; i < infos_.size(); ++i) {
        MContextInfo* info = infos_[i];
        MAccessor* accessor = info->getAccessor();
        if (info->getContext() == context) {
            if (accessor)
                accessor->setTo(event);
            // Set directly instead of through select, since another record may hold an earlier or
            // later event; step lets those behind catch up.
            index_ = int32_t(i);
        } else if (accessor) {
            accessor->seek(info->getContext()->absoluteToLocal(start));
        }
        info->update();
    }
}

MContext* MContextListAccessor::getCurrentContext() const
{
    MContextInfo* info = currentInfo();
    return info ? info->getContext() : nullptr;
}

} // namespace vorn
