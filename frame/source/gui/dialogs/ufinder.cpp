// The finder's search, its results and the location line it reports to.
#include "gui/dialogs/ufinder.h"

#include "collect/cmcontainer.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/dialogs/ufinderview.h"
#include "gui/dialogs/ufinderwindow.h"
#include "gui/matrix/umatrixview.h"
#include "gui/view/ulabel.h"

#include <string>

namespace vorn {

namespace {

// Tests the candidates that a subclass supplies against one filter and keeps the matches in a list
// guarded by resultsLock_. In a threaded finder the search changes the list under the lock and
// posts messages for anything visible; notify then sets the location text in the GUI thread.
// Without a thread the same methods update the view directly and yield to the message pump, so
// that the window goes on reacting during the search. Selected results are found through the
// view's list, whose row numbers are the positions in the result list.
void yieldToPump()
{
    if (UController* controller = UController::instance())
        controller->yieldIfDue();
}

// The translated count line with the number in place of its "%d". The translation is data, so
// it is never used as a format.
String countLine(int32_t count)
{
    const char16_t* translated = UTranslator::translateText(u"%d file(s) found");
    String line(translated ? translated : u"%d file(s) found");
    const int32_t at = line.findNext(0, ConstString(u"%d"));
    // A translation without "%d" is shown unchanged. For 12 results the default text has it at
    // position 0, and replacing two characters gives "12 file(s) found".
    if (at >= 0)
        line.replace8(at, 2, std::to_string(count).c_str());
    return line;
}

} // namespace

UFinder::UFinder()
{
    filters_.setOwnership(CmContainer::kTakesOver);
}

UFinder::UFinder(const UFinder& other) : CmObject(other), results_(other.results_), filters_(other.filters_)
{
    // An atomic has no copy constructor, so the value goes over by load and store. The lock and
    // the removal count start new.
    flags_.store(other.flags_.load());
}

UFinder::~UFinder()
{
    // Location messages that the finder posted to itself may still be waiting; they are withdrawn
    // before their receiver goes.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    FScopedLock lock(resultsLock_);
    results_.removeAll();
}

bool UFinder::addFilter(UObjectFilter* filter)
{
    return filter && filters_.append(filter);
}

UObjectFilter* UFinder::getFilter(int32_t index) const
{
    if (index < 0 || index >= filters_.count())
        return nullptr;
    // The cast needs no type test, because addFilter lets nothing but filters into the list.
    return static_cast<UObjectFilter*>(filters_.at(index));
}

void UFinder::setStopRequested(bool on)
{
    // Both threads use the flag word, so one bit is changed atomically and the other survives:
    // clearing 0x1 in 0x3 leaves 0x2.
    if (on)
        flags_.fetch_or(kStopRequested);
    else
        flags_.fetch_and(~kStopRequested);
}

void UFinder::setThreaded(bool on)
{
    if (on)
        flags_.fetch_or(kThreaded);
    else
        flags_.fetch_and(~kThreaded);
}

void UFinder::search(UObjectFilter* filter, UView* filterView)
{
    if (!filter)
        return;
    // A threaded search has its stop bit cleared by the view before the thread starts, so that
    // a stop asked for before the thread gets going is not lost.
    if (!isThreaded())
        setStopRequested(false);
    setSearchLocation(ConstString(u""));
    clearResults();
    beginSearch(filter);
    while (CmObject* candidate = nextCandidate()) {
        if (filter->matches(candidate))
            addResult(candidate);
        if (isStopRequested())
            break;
    }
    // Reached after a stop as well, so a subclass can undo in endSearch what it set up in
    // beginSearch.
    endSearch();
    setSearchLocation(countLine(countResults()));
}

UFinderWindow* UFinder::openWindow(const ConstString& title, int32_t openFlags)
{
    // The open flag can only switch threading on; without it an earlier setThreaded(true) stays in
    // force.
    if (openFlags & UFinderView::kSearchInThread)
        setThreaded(true);
    if (filters_.count() == 0)
        return nullptr;
    return new UFinderWindow(this, title, openFlags);
}

CmObject* UFinder::runDialog(const ConstString& title, int32_t openFlags)
{
    if (openFlags & UFinderView::kSearchInThread)
        setThreaded(true);
    // The run consumes the dialog's own reference; the holder keeps it until the run is over.
    IPtr<UFinderDialog> dialog(new UFinderDialog(this, title, openFlags));
    dialog->runModal();
    // Read while the dialog is still held, since the selection lives in the view's list and a
    // destroyed view takes itself out of the finder.
    return getFirstSelectedResult();
}

void UFinder::setSearchLocation(const ConstString& text)
{
    if (!view_ || !view_->getLocationLabel())
        return;
    // The threaded bit decides here, not the calling thread. The label is touched in the GUI
    // thread only, so the text travels in a string object owned by the message.
    if (isThreaded()) {
        auto* message = new FMessage("MsgSetSearchLocation");
        message->setObject("Loc", new CmString(text.text16()), true);
        FMessenger::instance()->postMessage(this, message);
        return;
    }
    view_->getLocationLabel()->setName(text);
    view_->getLocationLabel()->invalidate();
    yieldToPump();
}

int64_t UFinder::notify(FMessage* message)
{
    if (!message || !message->isId("MsgSetSearchLocation"))
        return CmObject::notify(message);
    CmObject* location = message->getObject("Loc");
    // Tested again, because the view may have gone between posting and delivery.
    if (view_ && view_->getLocationLabel() && location && location->isTypeOf("CmString", true)) {
        view_->getLocationLabel()->setName(ConstString(static_cast<CmString*>(location)->text16()));
        view_->getLocationLabel()->invalidate();
    }
    return 1;
}

void UFinder::removeResults()
{
    FScopedLock lock(resultsLock_);
    results_.removeAll();
    // Counted under the same lock as the removal, so that an iterator made earlier can be
    // recognised as stale. Appending is not counted, as it leaves the nodes of a linked list in
    // place.
    ++resultRemovals_;
}

void UFinder::clearResults()
{
    removeResults();
    refreshList();
    deferUpdate(kMsgChanged);
}

bool UFinder::addResult(CmObject* object)
{
    {
        // The block gives the lock back before refreshList, which may yield to the pump and so
        // lead to drawing that takes the same lock.
        FScopedLock lock(resultsLock_);
        if (!results_.append(object))
            return false;
    }
    refreshList();
    return true;
}

void UFinder::refreshList()
{
    if (!view_)
        return;
    if (isThreaded()) {
        FMessenger::instance()->postMessage(view_, new FMessage("MsgUpdateList"));
        return;
    }
    view_->updateList();
    yieldToPump();
}

UMatrixDef* UFinder::createListDef()
{
    return new UFinderDef(this);
}

CmObject* UFinder::getResult(int32_t index) const
{
    FScopedLock lock(resultsLock_);
    return index >= 0 && index < results_.count() ? results_.at(index) : nullptr;
}

int32_t UFinder::countResults() const
{
    FScopedLock lock(resultsLock_);
    return results_.count();
}

CmObject* UFinder::getFirstSelectedResult() const
{
    UMatrixView* list = view_ ? view_->getResultList() : nullptr;
    if (!list)
        return nullptr;
    FScopedLock lock(resultsLock_);
    for (int32_t row = 0; row < results_.count(); ++row)
        if (list->isRowSelected(row))
            return results_.at(row);
    return nullptr;
}

bool UFinder::collectSelectedResults(CmContainer& container) const
{
    UMatrixView* list = view_ ? view_->getResultList() : nullptr;
    if (!list)
        return false;
    bool added = false;
    FScopedLock lock(resultsLock_);
    // A result the container refuses does not count as added.
    for (int32_t row = 0; row < results_.count(); ++row)
        if (list->isRowSelected(row) && container.add(results_.at(row)))
            added = true;
    return added;
}

} // namespace vorn
