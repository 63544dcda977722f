// UFinderView, the finder's filters, Start and Stop, result list and location line; UFinderDef,
// the result list's definition; and the "Finder" thread of a threaded search.
#pragma once

#include "base/fthread.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class CmIterator;
class UControl;
class UFinder;
class UFrame;
class ULabel;
class UMatrixView;
class UObjectFilter;
class UOptionMenu;
class UStringListValue;
class UValue;

// The result list's definition: a cell shows the finder's text of its result, 3 pixels from the
// left. A drawing pass walks the results with one iterator. GUI thread only.
class UFinderDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UFinderDef, UMatrixDef)

    // The finder is not retained: the view that shows the list holds it.
    explicit UFinderDef(UFinder* finder) : finder_(finder) {}
    UFinderDef(const UFinderDef& other) : UMatrixDef(other), finder_(other.finder_) {}

    // The list style bit that lets results be dragged out (open flag kDragResults).
    static constexpr uint64_t kDragResultsStyle = 0x2000000;
    CmObject* clone() const override { return new UFinderDef(*this); }

    // False, drawing nothing, without a finder, result or text.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // A press on a result's first column in a list with the drag style (kDragResultsStyle)
    // drags that result out, the list as source, once the controller sees a drag start; true
    // then. Every other press and Return are left to the list (false).
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    void beginDraw(const URect& updateRect) override;
    void endRow() override;
    void endDraw() override;

    UFinder* getFinder() const { return finder_; }

protected:
    ~UFinderDef() override;

    // The result of the row: the pass's current one while a pass runs, else the one at the row.
    // Call with the results locked.
    CmObject* resultAt(int32_t row) const;

private:
    // Whether the pass's iterator still stands in the result list: a threaded search may have
    // removed the results since the pass began. Call with the results locked.
    bool iteratorIsCurrent() const;

    UFinder* finder_;
    CmIterator* iterator_ = nullptr;
    uint64_t passRemovals_ = 0;
};

// Shows a finder: the parameter view of the chosen filter, the filter menu (two filters or more),
// Start and Stop, the result list and, with kLocationLine, the location line. Holds a reference
// to the finder and is its view while it exists. GUI thread only.
class UFinderView : public UView
{
public:
    VORN_DECLARE_TYPE(UFinderView, UView)

    // Open flags of the finder's window and dialog, passed on to the view.
    enum OpenFlags : int32_t
    {
        kStartAtOnce = 0x1,
        kSearchInThread = 0x2,
        kDragResults = 0x4,
        kListStyle10000000 = 0x8,
        kLocationLine = 0x10,
        kNoListStyle400000 = 0x20,
    };
    enum Tags : int32_t
    {
        kStartTag = 2000,
        kStopTag = 2001,
        kFilterMenuTag = 2002,
    };
    static constexpr int32_t kRowHeight = 16;

    // Builds the parts; grows beyond the rectangle when the largest filter view needs it.
    UFinderView(const URect& frame, UFinder* finder, int32_t openFlags);
    UFinderView(const UFinderView&) = delete;
    UFinderView& operator=(const UFinderView&) = delete;

    // "MsgStart" presses Start, "MsgUpdateList" shows the new result count, "MsgFindFinished"
    // ends a threaded search; 1 for these.
    int64_t notify(FMessage* message) override;
    // Start, Stop and the filter menu.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The filter at the menu's index (0 without a menu); null when there is none.
    UObjectFilter* getCurrentFilter() const;
    // The parameter view of the filter at the index, or null.
    UView* getFilterView(int32_t index) const;
    // False without a current filter; else the search takes the current filter, and Start goes
    // off, Stop on and the filter's editing off.
    bool startSearchControls();
    // The search's filter gets its editing back; Start on, Stop off.
    void finishSearchControls();
    // search of the finder with the search's filter and its view.
    void runSearch();
    // The list's row count becomes the result count.
    void updateList();
    void setSearching(bool on) { searching_ = on; }
    bool isSearching() const { return searching_; }
    // Presses Start (as "MsgStart" does). A threaded search whose thread the system refuses runs
    // in the calling (GUI) thread instead.
    void pressStart();

    UFinder* getFinder() const { return finder_; }
    UMatrixView* getResultList() const { return resultList_; }
    UControl* getStartButton() const { return startButton_; }
    UControl* getStopButton() const { return stopButton_; }
    ULabel* getLocationLabel() const { return locationLabel_; }
    UOptionMenu* getFilterMenu() const { return filterMenu_; }
    UFrame* getFilterFrame() const { return filterFrame_; }
    // Waits, processing events, until a threaded search has ended: for a window that closes.
    // Sets the stop bit first.
    void stopAndWait();

protected:
    // Cancels the messages queued for the view, leaves the finder and waits for a running search
    // thread.
    ~UFinderView() override;

private:
    class SearchThread;

    void showFilterView(int32_t index);
    void joinThread();

    UFinder* finder_;
    UMatrixView* resultList_ = nullptr;
    UControl* startButton_ = nullptr;
    UControl* stopButton_ = nullptr;
    ULabel* locationLabel_ = nullptr;
    std::vector<UView*> filterViews_;
    UOptionMenu* filterMenu_ = nullptr;
    UFrame* filterFrame_ = nullptr;
    IPtr<UValue> startValue_;
    IPtr<UValue> stopValue_;
    IPtr<UStringListValue> menuValue_;
    // The menu's index when the search started. The search thread reads this rather than the
    // menu's value, which the user may change on the GUI thread meanwhile.
    int32_t searchIndex_ = 0;
    bool searching_ = false;
    std::unique_ptr<SearchThread> thread_;
};

} // namespace vorn
