// UOverlayDrawing: temporary drawing over a view (gesture feedback, drop marks) that remembers
// what it covered so that the view's own content can be restored there.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UDrawPort;
class UOverlayWindow;
class UView;

// GUI thread only. The dirty rectangle is the union of what was drawn since the last erase, in
// the view's coordinates (in the overlay window's in mode kOverlayWindow).
class UOverlayDrawing : public CmObject
{
public:
    VORN_DECLARE_TYPE(UOverlayDrawing, CmObject)

    // How erased areas get the view's content back.
    enum Mode : int32_t
    {
        // The overlay window repaints the area.
        kOverlayWindow = 0,
        // The view invalidates the area; immediate also repaints its window at once.
        kInvalidate = 1,
        // Immediate repaints the area at once, otherwise it is invalidated.
        kUpdate = 2,
        // The area is always repainted at once.
        kRedraw = 3,
    };

    UOverlayDrawing() = default;
    // The mode only: no overlay window, nothing dirty.
    UOverlayDrawing(const UOverlayDrawing& other);
    UOverlayDrawing& operator=(const UOverlayDrawing&) = delete;
    ~UOverlayDrawing() override;
    CmObject* clone() const override { return new UOverlayDrawing(*this); }

    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    // Holds a reference on the window and follows it: when it announces its destruction the
    // drawing forgets it. Null lets go of the old one.
    void setOverlayWindow(UOverlayWindow* window);
    UOverlayWindow* getOverlayWindow() const { return window_; }
    // Forgets the overlay window when it goes (message 2).
    void onChanged(CmObject* changedObject, int32_t message) override;

    // A new port on the view, owned by the caller; null without a view.
    UDrawPort* getDrawPort(UView* view) const;
    // Adds what was drawn through the port: the rectangle in the port's drawing coordinates,
    // scaled by the port's scale where it is not 1 (not in mode kOverlayWindow).
    void addDirty(UDrawPort& port, const URect& rect);
    // Gives the view its content back in the rectangle as the mode says.
    void restore(const URect& rect, UView* view, bool immediate);
    // Restores the dirty rectangle and empties it; nothing when nothing was drawn.
    void erase(UView* view, bool immediate);
    bool isDirty() const { return !dirty_.isEmpty(); }
    const URect& getDirty() const { return dirty_; }

private:
    int32_t mode_ = kInvalidate;
    UOverlayWindow* window_ = nullptr;
    URect dirty_;
};

} // namespace vorn
