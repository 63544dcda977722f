// UObjectFilter, the finder's filters, and UFinder, the search that asks a subclass for
// candidates one by one, tests each with a filter and keeps those that pass.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class CmContainer;
class UColumnList;
class UFinderView;
class UFinderWindow;
class UMatrixDef;
class UView;

// A filter the user chooses in the finder: a title for the filter menu, a parameter view, and the
// test. matches runs in the search thread of a threaded finder; the rest in the GUI thread.
class UObjectFilter : public CmObject
{
public:
    VORN_DECLARE_TYPE(UObjectFilter, CmObject)

    virtual bool matches(CmObject* object) = 0;
    // The text shown in the filter menu.
    virtual String getTitle() const = 0;
    // The parameter view, one reference for the caller; null when the filter has none.
    virtual UView* createView() = 0;
    // The parameters are editable (true) or fixed for a search that starts (false).
    virtual void enableEditing(UView* filterView, bool enable) {}

protected:
    ~UObjectFilter() override = default;
};

// The search. The results are held without references (subclasses that need them decide); every
// access to the result list goes through lockResults, since a threaded search changes it while
// the GUI thread draws it. The filters are owned.
class UFinder : public CmObject
{
public:
    VORN_DECLARE_TYPE(UFinder, CmObject)

    enum Flags : int32_t
    {
        kStopRequested = 0x1,
        kThreaded = 0x2,
    };

    UFinder();
    // Both lists (same ownership) and the flags; the copy starts without a view.
    UFinder(const UFinder& other);
    UFinder& operator=(const UFinder&) = delete;

    // Takes over the caller's reference; false for null.
    bool addFilter(UObjectFilter* filter);
    const CmLinkedList& getFilters() const { return filters_; }
    UObjectFilter* getFilter(int32_t index) const;

    // One whole search with the filter (nothing without one): the stop bit cleared (by the view
    // before the thread starts, for a threaded finder), the location
    // line emptied, the results cleared, then every candidate tested until none is left or a stop
    // was requested after a candidate; the location line then shows the count of results. Runs
    // in the search thread of a threaded finder, else in the GUI thread.
    void search(UObjectFilter* filter, UView* filterView);

    virtual void beginSearch(UObjectFilter* filter) {}
    virtual void endSearch() {}
    // The next object to test, or null when none is left.
    virtual CmObject* nextCandidate() = 0;
    // Removes every result and refreshes the list; the dependents hear of a change (deferred).
    virtual void clearResults();
    // Appends the object and refreshes the list; false when it cannot be appended.
    virtual bool addResult(CmObject* object);
    // The list's definition, one reference for the caller.
    virtual UMatrixDef* createListDef();
    // The list's columns, one reference for the caller; null for the list's single column.
    virtual UColumnList* createColumns() { return nullptr; }
    // The text of a result's row; the base has none.
    virtual bool getItemText(CmObject* result, String& text) { return false; }

    // "MsgSetSearchLocation" ("Loc", a string object): the location line shows it. 1 then.
    int64_t notify(FMessage* message) override;

    // A document window showing the finder, not yet shown; it lives while open (no reference for
    // the caller). Null when the finder has no filters. Open flag 0x2 makes the finder threaded.
    UFinderWindow* openWindow(const ConstString& title, int32_t openFlags);
    // Runs the finder's modal dialog and answers the first selected result (not retained; null
    // when nothing was selected or Close cleared the results). Open flag 0x2 makes the finder
    // threaded.
    CmObject* runDialog(const ConstString& title, int32_t openFlags);

    // Shows the text in the view's location line; nothing without a view or line. A threaded
    // finder posts it to itself for the GUI thread.
    void setSearchLocation(const ConstString& text);

    void setStopRequested(bool on);
    bool isStopRequested() const { return (flags_.load() & kStopRequested) != 0; }
    void setThreaded(bool on);
    bool isThreaded() const { return (flags_.load() & kThreaded) != 0; }

    // The result at the index, or null. Not retained for the caller.
    CmObject* getResult(int32_t index) const;
    int32_t countResults() const;
    ILock& lockResults() { return resultsLock_; }
    const CmLinkedList& getResults() const { return results_; }
    // How often the results were removed, so that a walk over them sees that its place went.
    // Call with the results locked.
    uint64_t countResultRemovals() const { return resultRemovals_; }

    UFinderView* getView() const { return view_; }
    // Set by the view while it shows the finder.
    void setView(UFinderView* view) { view_ = view; }
    // The first result whose row is selected in the view's list; null without a view.
    CmObject* getFirstSelectedResult() const;
    // Adds every selected result to the container (by its ownership); true when one was added.
    bool collectSelectedResults(CmContainer& container) const;

protected:
    ~UFinder() override;

    // The list shows the new count: posted to the view in a threaded finder, else at once with a
    // yield to the message pump.
    void refreshList();
    // Removes the results; the caller holds no lock.
    void removeResults();

private:
    CmLinkedList results_;
    CmLinkedList filters_;
    std::atomic<int32_t> flags_{0};
    UFinderView* view_ = nullptr;
    mutable FLock resultsLock_{"FLock"};
    uint64_t resultRemovals_ = 0;
};

} // namespace vorn
