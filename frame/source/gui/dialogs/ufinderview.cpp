// The finder's view: its layout, Start and Stop, the filter menu, the result list and the search
// thread.
#include "gui/dialogs/ufinderview.h"

#include "collect/cmcontainer.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/dialogs/ufinder.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/udragpack.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

// Lays out the finder's controls and drives its search from them. The buttons and the filter menu
// report through their values to onChanged; pressStart then runs the search in a SearchThread, or
// on the spot for an unthreaded finder. While the thread works, list updates reach the view as
// posted messages, and a last message makes notify reset the controls and join the thread, so
// controls change in the GUI thread only. searching_ stays true from a threaded start until that
// last message is handled. UFinderDef draws the rows from the locked results, with an iterator
// kept for one drawing pass.
constexpr uint64_t kListStyle = 0xA00012;


UScheme* finderScheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

} // namespace

// ---- UFinderDef

UFinderDef::~UFinderDef()
{
    // endDraw normally deletes it; this covers a definition destroyed in the middle of a pass.
    delete iterator_;
}

bool UFinderDef::iteratorIsCurrent() const
{
    // Call with the results locked. An iterator made at removal count 3 is stale once the count
    // reads 4, because its nodes went with the removal; results appended meanwhile do not matter.
    return iterator_ && finder_ && finder_->countResultRemovals() == passRemovals_;
}

CmObject* UFinderDef::resultAt(int32_t row) const
{
    // During a pass the row number is ignored and the iterator's place counts, which saves walking
    // the linked list from its start for each row. This relies on endRow moving on once per row.
    // Outside a pass, as in editCell, the row is the index. Callers hold the lock and have checked
    // finder_.
    if (iteratorIsCurrent())
        return iterator_->current();
    const CmLinkedList& results = finder_->getResults();
    return row >= 0 && row < results.count() ? results.at(row) : nullptr;
}

bool UFinderDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    if (!finder_)
        return false;
    String text;
    {
        // The lock spans both the lookup and the reading of the text, since the list holds no
        // references and a search thread could remove the result in between. The drawing below
        // needs only the text and runs unlocked.
        FScopedLock lock(finder_->lockResults());
        CmObject* result = resultAt(row);
        if (!result || !finder_->getItemText(result, text))
            return false;
    }
    URect place(rect);
    place.left += 3;
    port.drawString(text.text16(), place, UDrawDevice::kAlignLeft, 0);
    return true;
}

bool UFinderDef::editCell(const URect&, int32_t column, int32_t row, bool continued)
{
    UMatrixView* list = getMatrixView();
    if (continued || column != 0 || row < 0 || !finder_ || !list || !list->hasStyle(kDragResultsStyle))
        return false;
    UController* controller = UController::instance();
    if (!controller || !controller->isDragStarted())
        return false;
    IPtr<CmObject> result;
    {
        FScopedLock lock(finder_->lockResults());
        // The reference is taken while the lock is held, because the list has none of its own. The
        // drag then runs without the lock, and a new search may clear the list meanwhile.
        result = IPtr<CmObject>(resultAt(row));
    }
    if (!result)
        return false;
    // The drag loop runs events: the list is held in case its window closes meanwhile.
    IPtr<UMatrixView> source(list);
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(result.get(), list, 0));
    pack->startDrag(nullptr, nullptr);
    return true;
}

void UFinderDef::beginDraw(const URect&)
{
    // Drops an iterator left by a pass that did not reach endDraw.
    delete iterator_;
    iterator_ = nullptr;
    if (!finder_)
        return;
    FScopedLock lock(finder_->lockResults());
    // The iterator and the removal count are taken under one lock, so both describe the same state
    // of the list.
    iterator_ = finder_->getResults().newIterator();
    passRemovals_ = finder_->countResultRemovals();
}

void UFinderDef::endRow()
{
    if (!iterator_ || !finder_)
        return;
    FScopedLock lock(finder_->lockResults());
    // Results removed meanwhile took the iterator's nodes: the rest of the pass goes by row.
    if (!iteratorIsCurrent()) {
        delete iterator_;
        iterator_ = nullptr;
        return;
    }
    // Rows past the last result must not push the iterator beyond its end.
    if (!iterator_->done())
        iterator_->next();
}

void UFinderDef::endDraw()
{
    delete iterator_;
    iterator_ = nullptr;
}

// ---- the search thread

// Runs one search for the view and tells the view when it is over. The view joins it.
class UFinderView::SearchThread : public FThread
{
public:
    explicit SearchThread(UFinderView* view) : FThread("Finder"), view_(view) {}

    uint32_t run() override
    {
        view_->runSearch();
        // Posted after the search has returned, so it follows the list updates that this search
        // posted. Little more than the return is left for the thread then, which keeps the join in
        // notify short.
        FMessenger::instance()->postMessage(view_, new FMessage("MsgFindFinished"));
        return 0;
    }

private:
    UFinderView* view_;
};

// ---- UFinderView

UFinderView::UFinderView(const URect& frame, UFinder* finder, int32_t openFlags)
    : UView(frame, ConstString("UFinderView")), finder_(finder)
{
    setAttachment(kAttachAll);
    // Without a finder the view stays empty; the later methods test the pointers they use.
    if (!finder_)
        return;
    // This reference lasts until the destructor. The finder's pointer back to the view is a plain
    // one, which the destructor clears.
    finder_->addRef();
    finder_->setView(this);

    UScheme* scheme = finderScheme();
    const int32_t margin = scheme->getMetric(0);
    const int32_t buttonHeight = scheme->getMetric(1);
    const int32_t buttonWidth = scheme->getMetric(2);
    const int32_t lineHeight = scheme->getMetric(3);

    // The filters' parameter views and the room the largest needs.
    int32_t widest = 0;
    int32_t tallest = 0;
    const int32_t filterCount = finder_->getFilters().count();
    // With one filter there is nothing to choose: menuValue_ stays null and index 0 is used
    // wherever the menu would be asked.
    if (filterCount >= 2)
        menuValue_ = IPtr<UStringListValue>::adopt(new UStringListValue());
    for (int32_t i = 0; i < filterCount; ++i) {
        UObjectFilter* filter = finder_->getFilter(i);
        if (menuValue_) {
            const String title = filter->getTitle();
            menuValue_->add(title.text16());
        }
        // One entry per filter, null for a filter without a view, so that the entries keep the
        // filters' indexes.
        UView* view = filter->createView();
        filterViews_.push_back(view);
        if (!view)
            continue;
        const URect& own = view->getFrameRect();
        // Parked with its own size for now; showFilterView stretches it to the frame.
        view->setFrame(URect(margin, margin, margin + own.getWidth(), margin + own.getHeight()), false);
        view->setAttachment(uint16_t(kAttachLeft | kAttachTop | kAttachRight));
        widest = std::max(widest, own.getWidth());
        tallest = std::max(tallest, own.getHeight());
    }

    // The right column: the filter menu, Start, Stop; the frame takes the room left of it.
    const int32_t menuHeight = menuValue_ ? lineHeight + margin : 0;
    // Must agree with the steps of y below. With margin 10, line height 16 and button height 20,
    // the menu takes 26 and Stop ends at 10 + 26 + 40 + 10 = 86, which gives the frame a height of
    // 76.
    const int32_t stopBottom = margin + menuHeight + 2 * buttonHeight + margin;
    int32_t width = getFrameRect().getWidth();
    int32_t height = getFrameRect().getHeight();
    const int32_t frameWidth = width - 3 * margin - buttonWidth;
    const int32_t frameHeight = stopBottom - margin;
    // The view grows by just what the largest parameter view lacks. With margin 10, a frame width
    // of 290 and a widest view of 300, 320 are needed and the width grows by 30. The added height
    // is the amount by which the frame reaches below Stop, so the list keeps its room.
    if (widest + 2 * margin > frameWidth || tallest + 2 * margin > frameHeight) {
        width += std::max(0, widest + 2 * margin - frameWidth);
        height += std::max(0, tallest + 2 * margin - frameHeight);
        const URect& now = getFrameRect();
        setFrame(URect(now.left, now.top, now.left + width, now.top + height), false);
    }

    const int32_t column = width - margin - buttonWidth;
    int32_t y = margin;
    if (menuValue_) {
        // The view becomes the controller of each value, and the tag is what onChanged tells them
        // apart by.
        menuValue_->setController(this, kFilterMenuTag, false);
        filterMenu_ = new UOptionMenu(URect(column, y, column + buttonWidth, y + lineHeight), 0x40001,
                                      menuValue_.get(), ConstString(""), -1);
        filterMenu_->setAttachment(uint16_t(kAttachRight));
        addView(filterMenu_);
        y += lineHeight + margin;
    }
    startValue_ = IPtr<UValue>::adopt(new UValue());
    startValue_->setController(this, kStartTag, false);
    startButton_ = scheme->createControl(UScheme::kTextButtonControl, URect(column, y, column + buttonWidth, y + buttonHeight),
                                         0, startValue_.get(), UTranslator::translateText(u"Start"));
    y += buttonHeight + margin;
    stopValue_ = IPtr<UValue>::adopt(new UValue());
    stopValue_->setController(this, kStopTag, false);
    stopButton_ = scheme->createControl(UScheme::kTextButtonControl, URect(column, y, column + buttonWidth, y + buttonHeight),
                                        0, stopValue_.get(), UTranslator::translateText(u"Stop"));
    // The lower of the Stop button's edge and the tallest view with a margin above and below it
    // inside the frame. With Stop ending at 86, margin 10 and a tallest view of 90, that is
    // max(86, 10 + 90 + 20) = 120.
    const int32_t frameBottom = std::max(y + buttonHeight, margin + tallest + 2 * margin);
    for (UControl* button : {startButton_, stopButton_}) {
        // createControl may answer null, so the buttons are tested here and wherever they are
        // enabled or disabled.
        if (!button)
            continue;
        button->setAttachment(uint16_t(kAttachRight));
        addView(button);
    }
    if (stopButton_)
        stopButton_->setEnabled(false);

    filterFrame_ = new UFrame(URect(margin, margin, column - margin, frameBottom), 2, ConstString(""));
    filterFrame_->setAttachment(uint16_t(kAttachLeft | kAttachTop | kAttachRight));
    addView(filterFrame_);
    // Comes after the frame is made, because the parameter view is sized from it.
    showFilterView(0);

    const int32_t listTop = frameBottom + margin;
    const int32_t listBottom = height - margin - ((openFlags & kLocationLine) ? lineHeight : 0);
    UColumnList* columns = finder_->createColumns();
    uint64_t style = kListStyle;
    if (openFlags & kListStyle10000000)
        style |= 0x10000000;
    if (openFlags & kDragResults)
        style |= UFinderDef::kDragResultsStyle;
    // This flag works the other way round: the style bit is set unless the caller asks for its
    // absence.
    if (!(openFlags & kNoListStyle400000))
        style |= 0x400000;
    if (columns)
        style |= 0x4;
    // In a view too low for the layout the bottom edge is held at the top edge, so the list gets
    // height 0 and not a negative one.
    resultList_ = new UMatrixView(URect(margin, listTop, width - margin, std::max(listTop, listBottom)), style,
                                  finder_->createListDef(), columns, -1, 0);
    resultList_->setRowHeight(kRowHeight);
    resultList_->setAttachment(kAttachAll);
    addView(resultList_);

    if (openFlags & kLocationLine) {
        // Lies in the margin left free between the list and the location line.
        auto* separator = new UFrame(URect(margin, height - lineHeight - 2, width - margin, height - lineHeight), 2,
                                     ConstString(""));
        separator->setAttachment(uint16_t(kAttachLeft | kAttachRight | kAttachBottom));
        addView(separator);
        locationLabel_ = new ULabel(URect(margin, height - lineHeight, width - margin, height), ConstString(u""),
                                    kVisible, 0);
        locationLabel_->setAttachment(uint16_t(kAttachLeft | kAttachRight | kAttachBottom));
        addView(locationLabel_);
    }
    if (openFlags & kSearchInThread)
        finder_->setThreaded(true);
    // Posted and not called, since the view is still under construction and has no place in a
    // window yet.
    if (openFlags & kStartAtOnce)
        FMessenger::instance()->postMessage(this, new FMessage("MsgStart"), true);
}

UFinderView::~UFinderView()
{
    // The thread uses both the view and the finder, so it is stopped and joined before either is
    // let go. Its last messages are then still waiting, which is why cancelMessages comes after
    // the join.
    if (thread_) {
        if (finder_)
            finder_->setStopRequested(true);
        joinThread();
    }
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    // Something else may still hold a value; cut off here, it cannot report to a destroyed
    // controller.
    for (UValue* value : {startValue_.get(), stopValue_.get(), static_cast<UValue*>(menuValue_.get())})
        if (value)
            value->setController(nullptr, 0, false);
    // The view shown in the frame belongs to the frame. The others still carry the reference from
    // createView, which is given back here.
    for (UView* view : filterViews_)
        if (view && !view->getParent())
            view->release();
    if (finder_) {
        // Another view may have registered with the finder since; its entry is left alone.
        if (finder_->getView() == this)
            finder_->setView(nullptr);
        finder_->release();
    }
}

void UFinderView::joinThread()
{
    if (!thread_)
        return;
    // The thread object may go only after its run has ended, so the wait has no time limit.
    thread_->waitForEnd(-1);
    thread_.reset();
}

UView* UFinderView::getFilterView(int32_t index) const
{
    return index >= 0 && index < int32_t(filterViews_.size()) ? filterViews_[size_t(index)] : nullptr;
}

void UFinderView::showFilterView(int32_t index)
{
    if (!filterFrame_)
        return;
    // The old view is only taken out. It stays in filterViews_ with its parameters and can be
    // shown again later.
    if (UView* shown = filterFrame_->getFirstSubView())
        filterFrame_->removeView(shown);
    UView* view = getFilterView(index);
    // A filter without a view leaves the frame empty.
    if (!view)
        return;
    const int32_t margin = finderScheme()->getMetric(0);
    view->setFrame(URect(margin, margin, filterFrame_->getFrameRect().getWidth() - margin,
                         filterFrame_->getFrameRect().getHeight() - margin),
                   false);
    filterFrame_->addView(view);
}

UObjectFilter* UFinderView::getCurrentFilter() const
{
    if (!finder_)
        return nullptr;
    return finder_->getFilter(menuValue_ ? menuValue_->getInt() : 0);
}

bool UFinderView::startSearchControls()
{
    UObjectFilter* filter = getCurrentFilter();
    if (!filter)
        return false;
    // Fixed for the whole search. The menu can still be changed meanwhile, which swaps the view
    // shown, but the running search and the unlocking in finishSearchControls stay with the filter
    // it started with.
    searchIndex_ = menuValue_ ? menuValue_->getInt() : 0;
    if (startButton_)
        startButton_->setEnabled(false);
    if (stopButton_)
        stopButton_->setEnabled(true);
    filter->enableEditing(getFilterView(searchIndex_), false);
    return true;
}

void UFinderView::finishSearchControls()
{
    if (UObjectFilter* filter = finder_ ? finder_->getFilter(searchIndex_) : nullptr)
        filter->enableEditing(getFilterView(searchIndex_), true);
    if (startButton_)
        startButton_->setEnabled(true);
    if (stopButton_)
        stopButton_->setEnabled(false);
}

void UFinderView::runSearch()
{
    if (finder_)
        finder_->search(finder_->getFilter(searchIndex_), getFilterView(searchIndex_));
}

void UFinderView::updateList()
{
    if (resultList_ && finder_) {
        // The count is asked for now and not carried in the message, so a late or repeated update
        // still gives the right number of rows.
        resultList_->setRowCount(finder_->countResults());
        resultList_->invalidate();
    }
}

void UFinderView::pressStart()
{
    if (!finder_)
        return;
    const bool threaded = finder_->isThreaded();
    if (threaded) {
        // searching_ is tested first, because "MsgStart" can arrive without the button, whose
        // disabling would otherwise prevent a second start.
        if (searching_ || !startSearchControls())
            return;
        searching_ = true;
        finder_->setStopRequested(false);
        thread_ = std::make_unique<SearchThread>(this);
        thread_->start();
        // A handle other than 0 means that the thread is running; "MsgFindFinished" does the rest.
        if (thread_->getHandle() != 0)
            return;
        // The system refused the thread (the thread limit, no room for its stack): nothing would
        // ever end the search, and a close would wait for it for good. It runs here instead, as
        // a synchronous search that shows its results and yields to the pump, so that Stop is
        // heard; the next Start asks for a thread again.
        thread_.reset();
        searching_ = false;
        // With the bit off, search clears the stop bit itself and updates the view directly. The
        // controls are already set for a search, so this way skips startSearchControls.
        finder_->setThreaded(false);
    } else if (!startSearchControls()) {
        return;
    }
    // The search yields to the pump, and an event handled there may close the window. These
    // references keep the view and the finder alive until the controls and the threaded bit are
    // restored.
    IPtr<UFinderView> self(this);
    IPtr<UFinder> finder(finder_);
    runSearch();
    finishSearchControls();
    // Goes by the local value, since the finder's own bit was switched off above.
    if (threaded)
        finder->setThreaded(true);
}

void UFinderView::stopAndWait()
{
    if (!finder_)
        return;
    finder_->setStopRequested(true);
    // searching_ falls only when notify handles "MsgFindFinished", so the loop delivers messages
    // itself; simply blocking the GUI thread would never end. An unthreaded search leaves
    // searching_ false, and then only the stop bit is set. The short sleep keeps the loop from
    // using a whole processor.
    while (searching_) {
        FMessenger::instance()->deliverPostedMessages();
        if (searching_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void UFinderView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case kStartTag: pressStart(); break;
    case kStopTag:
        // Only a request: the search ends after the candidate in hand, and the buttons change back
        // when it is over.
        if (finder_)
            finder_->setStopRequested(true);
        break;
    case kFilterMenuTag: showFilterView(menuValue_ ? menuValue_->getInt() : 0); break;
    default: break;
    }
}

int64_t UFinderView::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MsgStart")) {
        pressStart();
        return 1;
    }
    if (message->isId("MsgUpdateList")) {
        updateList();
        return 1;
    }
    if (message->isId("MsgFindFinished")) {
        // searching_ falls last, because it ends the wait in stopAndWait; by then the controls are
        // reset and the thread is gone.
        finishSearchControls();
        joinThread();
        searching_ = false;
        return 1;
    }
    return UView::notify(message);
}

} // namespace vorn
