// GSelection and GSelectionList.
#include "graphed/gselection.h"

#include "graphed/gviewer.h"

#include <algorithm>

namespace vorn {

void GSelection::updateDone(int32_t message)
{
    // The viewer is optional: the constructor's default is null, and such a selection has no
    // viewer to call.
    if (viewer_)
        viewer_->onChanged(this, kMsgChanged);
}

void GSelection::setNotify(bool enable)
{
    // Without this test a second setNotify(true) would announce once more.
    if (notifies() == enable)
        return;
    if (enable) {
        // The flag is set before changed() runs, so code reacting to the change already finds
        // notifies() true.
        flags_ |= kNotifies;
        // This one change stands for everything done while announcing was off; it is sent even
        // when nothing was done.
        changed(kMsgChanged);
    } else {
        flags_ &= ~kNotifies;
    }
}

void GSelection::announce()
{
    if (notifies())
        changed(kMsgChanged);
}

namespace {

// A position in a selection's items; positions outside them are done.
class SelectionIterator : public CmIterator
{
public:
    explicit SelectionIterator(const CmContainer* list) : CmIterator(list), list_(list) {}

    bool done() const override { return index_ < 0 || index_ >= list_->count(); }
    CmObject* next() override
    {
        CmObject* item = current();
        // The index stops at count(), and in previous() at -1, so a finished cursor can turn
        // round: with 3 items, previous() at index 3 returns null and moves to 2.
        if (index_ < list_->count())
            ++index_;
        return item;
    }
    CmObject* previous() override
    {
        CmObject* item = current();
        if (index_ >= 0)
            --index_;
        return item;
    }
    CmObject* current() const override { return list_->at(index_); }
    void first() override { index_ = 0; }
    void last() override { index_ = list_->count() - 1; }

private:
    const CmContainer* list_;
    int32_t index_ = 0;
};

} // namespace

CmIterator* GSelection::newIndexIterator() const
{
    return new SelectionIterator(this);
}

CmIterator* GSelectionList::newIterator() const
{
    return newIndexIterator();
}

bool GSelectionList::add(CmObject* object)
{
    if (!object || contains(object))
        return false;
    items_.push_back(object);
    announce();
    return true;
}

bool GSelectionList::remove(CmObject* object)
{
    auto it = std::find(items_.begin(), items_.end(), object);
    if (it == items_.end())
        return false;
    items_.erase(it);
    announce();
    return true;
}

bool GSelectionList::removeAtIterator(CmIterator& iterator)
{
    // The cursor's index does not move: after removing B from A, B, C a cursor from newIterator()
    // stands on C, and a next() would skip it.
    return remove(iterator.current());
}

void GSelectionList::removeAll()
{
    items_.clear();
    announce();
}

bool GSelectionList::contains(const CmObject* object) const
{
    return std::find(items_.begin(), items_.end(), object) != items_.end();
}

CmObject* GSelectionList::at(int32_t index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

CmObject* GSelectionList::clone() const
{
    auto* copy = new GSelectionList(getViewer());
    // The copy points to the same objects and starts out notifying, whatever the state of this
    // list.
    copy->items_ = items_;
    return copy;
}

void GSelectionList::replaceWith(const std::vector<CmObject*>& objects)
{
    // Remembered so that a caller who has already switched announcing off keeps its own batch
    // open.
    bool wasNotifying = notifies();
    setNotify(false);
    items_.clear();
    // Null and repeated pointers are dropped: A, null, B, A becomes A, B.
    for (CmObject* object : objects)
        if (object && !contains(object))
            items_.push_back(object);
    if (wasNotifying)
        setNotify(true);
}

} // namespace vorn
