// GSelection, the set of objects selected in one viewer, whose changes reach the viewer and the
// dependents batched when asked; GSelectionList, the framework's list of selected objects.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GViewer;

// GUI thread only.
class GSelection : public CmContainer
{
public:
    VORN_DECLARE_TYPE(GSelection, CmContainer)

    enum Kind : int32_t
    {
        kObjects = 1,
        kTimeRanges = 2,
    };
    enum Flags : int32_t
    {
        kNotifies = 0x1,
        kReplaced = 0x2,
    };

    explicit GSelection(GViewer* viewer = nullptr) : viewer_(viewer) {}

    // The dependents are told through the base; then the viewer through its onChanged.
    void updateDone(int32_t message) override;
    bool removeAt(int32_t index) override { return false; }

    // A cursor over the selected items; the caller deletes it.
    virtual CmIterator* newSelectionIterator() const { return newIterator(); }
    virtual int32_t getKind() const = 0;
    // Enabling announces one change; disabling announces nothing. Nothing when unchanged.
    virtual void setNotify(bool enable);
    virtual void markReplaced() { flags_ |= kReplaced; }
    virtual void reset() {}

    bool notifies() const { return (flags_ & kNotifies) != 0; }
    GViewer* getViewer() const { return viewer_; }
    int32_t getSelectionFlags() const { return flags_; }

protected:
    ~GSelection() override = default;
    // Announces a change when notifying.
    void announce();
    // A cursor over at(0) to at(count() - 1); the caller deletes it.
    CmIterator* newIndexIterator() const;

private:
    GViewer* viewer_;
    int32_t flags_ = kNotifies;
};

// The selected objects in the order they were added, not owned.
class GSelectionList : public GSelection
{
public:
    VORN_DECLARE_TYPE(GSelectionList, GSelection)

    explicit GSelectionList(GViewer* viewer = nullptr) : GSelection(viewer) {}

    int32_t count() const override { return int32_t(items_.size()); }
    // False when the object is selected already.
    bool add(CmObject* object) override;
    bool remove(CmObject* object) override;
    bool removeAtIterator(CmIterator& iterator) override;
    void removeAll() override;
    bool contains(const CmObject* object) const override;
    CmObject* at(int32_t index) const override;
    // A cursor over the items in order; the caller deletes it.
    CmIterator* newIterator() const override;
    CmObject* clone() const override;
    int32_t getKind() const override { return kObjects; }

    // Empties the list and takes the objects, announcing one change at most.
    void replaceWith(const std::vector<CmObject*>& objects);

protected:
    ~GSelectionList() override = default;

private:
    std::vector<CmObject*> items_;
};

} // namespace vorn
