// UOverlayDrawing: temporary drawing over a view (gesture feedback, drop marks) that remembers
// what it covered so that the view's own content can be restored there.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UDrawPort;
class UOverlayWindow;
class UScheme;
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
    using CmObject::restore;
    // Gives the view its content back in the rectangle as the mode says.
    void restore(const URect& rect, UView* view, bool immediate);
    // Restores the dirty rectangle and empties it; nothing when nothing was drawn.
    void erase(UView* view, bool immediate);
    bool isDirty() const { return !dirty_.isEmpty(); }

    // Drawing helpers; each adds what it drew with addDirty (drawHighlight only in mode
    // kOverlayWindow). The point and rectangles are in the port's drawing coordinates.
    // A text box beside the point: the text in font 5 of the port's view's scheme (style 0,
    // standard colour 0), left-aligned in a white box framed in standard pen 31 whose top-left
    // corner lies 5 pixels right of the point and 3 above it moved down by the box's height. The
    // area added reaches 8 pixels beyond the box.
    void drawTextBox(UDrawPort& port, const char16_t* text, const UPoint& point);
    // The same box with the scheme's font 5 as it is (its own style and colour) and the text
    // 4 pixels further right; nothing without a scheme.
    void drawTextBox(UDrawPort& port, const char16_t* text, const UPoint& point, UScheme* scheme);
    // How the text box takes the scheme's font 5.
    enum BoxFont : int32_t
    {
        // Style 0 and standard colour 0.
        kPlainBoxFont = 0,
        // As the scheme has it, the text 4 pixels further right.
        kSchemeBoxFont = 1,
    };
    // What drawTextBox draws, without adding it: the area drawn (the box and 8 pixels around
    // it), empty for an empty text. Without a scheme the port's font stays. Shared with the
    // string feedback of the graphic editors.
    static URect drawTextBoxAt(UDrawPort& port, const char16_t* text, const UPoint& point, UScheme* scheme,
                               BoxFont font);
    // Mode kOverlayWindow frames the rectangle in the current pen; the other modes invert it.
    void frameOrInvert(UDrawPort& port, const URect& rect);
    // Mode kOverlayWindow: standard brush 1 at opacity 0.8 over the rectangle widened by a pixel
    // left and right, then standard brush 0 at opacity 0.7 over the rectangle; the other modes
    // invert the rectangle (drawing it twice gives the content back) and add nothing.
    void drawHighlight(UDrawPort& port, const URect& rect);
    const URect& getDirty() const { return dirty_; }

private:
    int32_t mode_ = kInvalidate;
    UOverlayWindow* window_ = nullptr;
    URect dirty_;
};

} // namespace vorn
