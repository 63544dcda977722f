// OleDropSource (the source side of a drag: when it goes on, drops or is cancelled, and its drag
// image), the modal drag loop doDragDrop, and startPlatformDrag, which runs a drag of the
// framework's data from a view.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/urect.h"
#include "gui/os/oswindow.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

class IDataSource;
class UView;

// GUI thread.
class OleDropSource : public CmObject, private OsWindowListener
{
public:
    VORN_DECLARE_TYPE(OleDropSource, CmObject)

    OleDropSource() = default;

    // kDragDropCancel when Escape was pressed, kDragDropDrop when neither the left nor the right
    // button is held (key state bits), else kResultOk.
    tresult queryContinueDrag(bool escapePressed, uint32_t keyState);
    // With a drag image and a copy or move effect the image follows the pointer (kResultOk);
    // otherwise it is hidden and kDragDropUseDefaultCursors asks for the standard cursors.
    tresult giveFeedback(uint32_t effect);
    // The image shown at the pointer during the drag, the hot spot (the image point under the
    // pointer) at (0, 0) when null; null removes the image.
    void setDragImage(UBitmap* bitmap, const UPoint* hotSpot);
    // Places the image for the pointer at the screen point.
    void moveTo(Point screen);

    // The window that shows the drag image, or null without an image.
    OsWindow* getImageWindow() const { return imageWindow_.get(); }

    CmObject* clone() const override { return new OleDropSource(); }

protected:
    ~OleDropSource() override;

private:
    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;

    IPtr<UDIBitmap> image_;
    Point hotSpot_;
    std::unique_ptr<OsWindow> imageWindow_;
};

// The modal drag loop: the pointer is captured, every move asks the drop target of the window
// under it (enter, over, leave), and the source decides after each event whether the drag goes
// on. kDragDropDrop with the target's effect when it dropped, kDragDropCancel (effect none) when
// the drag was cancelled or ended where no target accepted it. allowedEffects limits the effect.
// GUI thread; the data object is handed to the targets as it is.
tresult doDragDrop(FUnknown* dataObject, OleDropSource* source, uint32_t allowedEffects, uint32_t& effect);

// Drags the source's data from the view: 0 nothing, 1 moved, 2 copied or linked. With an image it
// follows the pointer with the hot spot (at (0, 0) when null) under the pointer.
int32_t startPlatformDrag(UView* view, IDataSource* source, UBitmap* image, const UPoint* hotSpot);

// Called once on every pass of the drag loop before it waits for events; tests drive the loop
// with injected input from it. An empty function removes it. Without it a headless display
// ends a drag that has no events left to dispatch as cancelled.
void setDragLoopIdleHandler(std::function<void()> handler);

} // namespace vorn
