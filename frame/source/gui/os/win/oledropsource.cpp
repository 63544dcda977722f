// OleDropSource, the drag loop over the display's windows and their drop targets, and the start
// of a drag from a view.
#include "gui/os/win/oledropsource.h"

#include "gui/app/ueventloop.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/keytable.h"
#include "gui/os/osclipboard.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/oledroptarget.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

std::function<void()>& idleHandler()
{
    static std::function<void()> handler;
    return handler;
}

const char* cursorFor(uint32_t effect)
{
    if (effect & DropEffect::kCopy)
        return "dnd-copy";
    if (effect & DropEffect::kMove)
        return "dnd-move";
    if (effect & DropEffect::kLink)
        return "dnd-link";
    return "no-drop";
}

// One run of the drag loop. It listens to a window of its own that holds the pointer, so the
// windows under the pointer hear of the drag only through their drop targets.
class DragLoop : private OsWindowListener
{
public:
    DragLoop(FUnknown* dataObject, OleDropSource* source, uint32_t allowed)
        : dataObject_(dataObject), source_(source), allowed_(allowed)
    {
    }

    tresult run(uint32_t& effect);

private:
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    // Asks the source whether the drag goes on and ends it when not; true while it goes on.
    bool check();
    void step(Point screen);
    void finish(tresult result);
    // The drag over other programs, begun when the pointer first leaves this program's targets;
    // null where there are no other programs or the data cannot be offered to them.
    OsForeignDrag* foreign();

    FUnknown* dataObject_;
    OleDropSource* source_;
    uint32_t allowed_;
    std::unique_ptr<OsWindow> capture_;
    // Whether capture_ took the mouse capture.
    bool captured_ = false;
    IPtr<OleDropTarget> target_;
    std::unique_ptr<OsForeignDrag> foreign_;
    bool foreignTried_ = false;
    bool overForeign_ = false;
    Point position_;
    uint32_t buttons_ = 0;
    uint32_t effect_ = DropEffect::kNone;
    bool finished_ = false;
    tresult result_ = kDragDropCancel;
    uint32_t resultEffect_ = DropEffect::kNone;
};

tresult DragLoop::run(uint32_t& effect)
{
    OsDisplay& display = OsDisplay::instance();
    OsWindowParams params;
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow | OsWindowStyle::kNoActivate |
                   OsWindowStyle::kInputTransparent;
    // Out of sight: it only holds the pointer (a grab needs a mapped window).
    params.clientRect = Rect(-10, -10, -9, -9);
    capture_ = display.createWindow(params, this);
    if (!capture_) {
        effect = DropEffect::kNone;
        return kDragDropCancel;
    }
    capture_->setOpacity(0);
    capture_->show(OsShowCommand::showNoActivate);
    capture_->setMouseCapture(true);
    captured_ = display.captureWindow() == capture_.get();
    buttons_ = display.mouseButtons();
    position_ = display.mousePosition();
    if (check())
        step(position_);
    UEventLoop& loop = UEventLoop::instance();
    const TrackingLoopMark tracking(loop);
    while (!finished_) {
        if (!check())
            break;
        if (const std::function<void()>& idle = idleHandler()) {
            idle();
            if (finished_ || !check())
                break;
        } else if (display.isHeadless() && !display.hasPendingEvents()) {
            // Nothing can change any more: the drag cannot end by the user's hand.
            finish(kDragDropCancel);
            break;
        }
        // Messages and timers go on during the drag; a stopped loop (a lost connection or a
        // quit among the reasons) cancels it, and so does a quit held meanwhile.
        if (!loop.dispatchOne() || loop.isTrackingEnding()) {
            if (!finished_)
                finish(kDragDropCancel);
            break;
        }
        // Another program answers a position asynchronously: its answer shows at once.
        if (overForeign_ && (foreign_->effect() & allowed_) != effect_) {
            effect_ = foreign_->effect() & allowed_;
            if (source_->giveFeedback(effect_) == kDragDropUseDefaultCursors)
                capture_->setCursor(cursorFor(effect_));
        }
    }
    capture_->setMouseCapture(false);
    capture_->setListener(nullptr);
    capture_.reset();
    foreign_.reset();
    source_->giveFeedback(DropEffect::kNone);
    effect = resultEffect_;
    return result_;
}

bool DragLoop::check()
{
    if (finished_)
        return false;
    OsDisplay& display = OsDisplay::instance();
    // The capture taken away (a modal window opened, the window system ended the grab): the
    // release would go elsewhere, and the drag is cancelled.
    if (captured_ && display.captureWindow() != capture_.get()) {
        finish(kDragDropCancel);
        return false;
    }
    uint32_t keyState = dragKeyStateOf(buttons_, display.modifiers());
    tresult answer = source_->queryContinueDrag(display.isKeyHeld(OsVirtualKey::kEscape), keyState);
    if (answer == kDragDropCancel || answer == kDragDropDrop) {
        finish(answer);
        return false;
    }
    return true;
}

void DragLoop::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    if (finished_)
        return;
    if (event.type == OsMouseEventType::left || event.type == OsMouseEventType::wheel ||
        event.type == OsMouseEventType::horizontalWheel)
        return;
    position_ = window.clientToScreen(event.point);
    buttons_ = event.buttons;
    if (check())
        step(position_);
}

OsForeignDrag* DragLoop::foreign()
{
    if (foreignTried_)
        return foreign_.get();
    foreignTried_ = true;
    CmObject* object = toCmObject(dataObject_);
    if (!object || !object->isTypeOf("OleExportDataObject", true))
        return nullptr;
    std::shared_ptr<OsClipboardContent> content = static_cast<OleExportDataObject*>(object)->makeContent();
    if (content)
        foreign_ = OsDisplay::instance().beginForeignDrag(std::move(content), allowed_);
    return foreign_.get();
}

void DragLoop::step(Point screen)
{
    OsDisplay& display = OsDisplay::instance();
    uint32_t keyState = dragKeyStateOf(buttons_, display.modifiers());
    OsWindow* window = display.windowAt(screen);
    IPtr<OleDropTarget> under(OleDropTarget::findFor(window));
    uint32_t effect = allowed_;
    // Where none of this program's windows lies, another program's may take the drop.
    const bool foreignPlace = !window && !display.isHeadless();
    if (overForeign_ && !foreignPlace) {
        foreign_->leave();
        overForeign_ = false;
    }
    if (foreignPlace) {
        if (target_) {
            target_->dragLeave();
            target_ = nullptr;
        }
        OsForeignDrag* drag = foreign();
        overForeign_ = drag && drag->moveTo(screen, display.modifiers());
        effect_ = overForeign_ ? drag->effect() & allowed_ : DropEffect::kNone;
        source_->moveTo(screen);
        if (source_->giveFeedback(effect_) == kDragDropUseDefaultCursors && capture_)
            capture_->setCursor(cursorFor(effect_));
        return;
    }
    if (under.get() != target_.get()) {
        if (target_)
            target_->dragLeave();
        target_ = under;
        if (target_)
            target_->dragEnter(dataObject_, keyState, screen, effect);
        else
            effect = DropEffect::kNone;
    } else if (target_) {
        target_->dragOver(keyState, screen, effect);
    } else {
        effect = DropEffect::kNone;
    }
    effect_ = effect & allowed_;
    source_->moveTo(screen);
    if (source_->giveFeedback(effect_) == kDragDropUseDefaultCursors && capture_)
        capture_->setCursor(cursorFor(effect_));
}

void DragLoop::finish(tresult result)
{
    finished_ = true;
    if (overForeign_) {
        overForeign_ = false;
        // The other program's answer may have come after the last move.
        const uint32_t performed = result == kDragDropDrop ? foreign_->drop() & allowed_ : DropEffect::kNone;
        if (result != kDragDropDrop)
            foreign_->leave();
        result_ = performed ? kDragDropDrop : kDragDropCancel;
        resultEffect_ = performed;
        return;
    }
    IPtr<OleDropTarget> target = target_;
    target_ = nullptr;
    if (result == kDragDropDrop && target && effect_ != DropEffect::kNone) {
        uint32_t effect = allowed_;
        uint32_t keyState = dragKeyStateOf(buttons_, OsDisplay::instance().modifiers());
        target->drop(dataObject_, keyState, position_, effect);
        result_ = kDragDropDrop;
        resultEffect_ = effect & allowed_;
        return;
    }
    // A cancelled drag, or a release where no target takes the data.
    if (target)
        target->dragLeave();
    result_ = kDragDropCancel;
    resultEffect_ = DropEffect::kNone;
}

} // namespace

// ---- OleDropSource ----

OleDropSource::~OleDropSource()
{
    if (imageWindow_)
        imageWindow_->setListener(nullptr);
}

tresult OleDropSource::queryContinueDrag(bool escapePressed, uint32_t keyState)
{
    if (escapePressed)
        return kDragDropCancel;
    if (!(keyState & (DragKeyState::kLeftButton | DragKeyState::kRightButton)))
        return kDragDropDrop;
    return kResultOk;
}

tresult OleDropSource::giveFeedback(uint32_t effect)
{
    if (imageWindow_ && (effect & (DropEffect::kCopy | DropEffect::kMove))) {
        if (!imageWindow_->isVisible())
            imageWindow_->show(OsShowCommand::showNoActivate);
        return kResultOk;
    }
    if (imageWindow_)
        imageWindow_->show(OsShowCommand::hide);
    return kDragDropUseDefaultCursors;
}

void OleDropSource::setDragImage(UBitmap* bitmap, const UPoint* hotSpot)
{
    if (imageWindow_)
        imageWindow_->setListener(nullptr);
    imageWindow_.reset();
    image_ = nullptr;
    if (!bitmap)
        return;
    // A picture of the drawing layer's own form, whatever kind of bitmap it came as.
    image_ = IPtr<UDIBitmap>::adopt(new UDIBitmap(bitmap));
    if (!image_->hasPixels()) {
        image_ = nullptr;
        return;
    }
    hotSpot_ = hotSpot ? Point(hotSpot->x, hotSpot->y) : Point(0, 0);
    OsWindowParams params;
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow | OsWindowStyle::kNoActivate |
                   OsWindowStyle::kTopmost | OsWindowStyle::kInputTransparent;
    params.clientRect = Rect(0, 0, image_->getWidth(), image_->getHeight());
    imageWindow_ = OsDisplay::instance().createWindow(params, this);
}

void OleDropSource::moveTo(Point screen)
{
    if (!imageWindow_)
        return;
    Rect r = imageWindow_->clientRect();
    int32_t left = screen.x - hotSpot_.x;
    int32_t top = screen.y - hotSpot_.y;
    imageWindow_->setClientRect(Rect(left, top, left + r.getWidth(), top + r.getHeight()));
    imageWindow_->update();
}

void OleDropSource::onPaint(OsWindow&, OsGraphics& g, const Rect&)
{
    OsSurface* surface = image_ ? image_->getHandle() : nullptr;
    if (!surface)
        return;
    Rect all(0, 0, image_->getWidth(), image_->getHeight());
    g.bitBlt(all, *surface, Point(0, 0), OsRop::kSrcCopy);
}

// ---- the loop and its start ----

tresult doDragDrop(FUnknown* dataObject, OleDropSource* source, uint32_t allowedEffects, uint32_t& effect)
{
    effect = DropEffect::kNone;
    if (!dataObject || !source)
        return kDragDropCancel;
    IPtr<OleDropSource> keep(source);
    DragLoop loop(dataObject, source, allowedEffects);
    return loop.run(effect);
}

int32_t startPlatformDrag(UView* view, IDataSource* source, UBitmap* image, const UPoint* hotSpot)
{
    if (!view || !source)
        return 0;
    // The nudge of the pointer lets the windows under it see it move before the loop holds it.
    OsDisplay& display = OsDisplay::instance();
    Point start = display.mousePosition();
    display.warpPointer(Point(start.x - 4, start.y));
    display.warpPointer(start);

    IPtr<OleExportDataObject> data = IPtr<OleExportDataObject>::adopt(new OleExportDataObject(source));
    IPtr<OleDropSource> dropSource = IPtr<OleDropSource>::adopt(new OleDropSource());
    if (image)
        dropSource->setDragImage(image, hotSpot);
    uint32_t effect = DropEffect::kNone;
    tresult result = doDragDrop(data.get(), dropSource.get(), DropEffect::kMove | DropEffect::kCopy, effect);
    if (result != kDragDropDrop)
        return 0;
    if (effect & (DropEffect::kCopy | DropEffect::kLink))
        return 2;
    return (effect & DropEffect::kMove) ? 1 : 0;
}

void setDragLoopIdleHandler(std::function<void()> handler)
{
    idleHandler() = std::move(handler);
}

} // namespace vorn
