// UCustomPartListView, the row of part views the user reorders by dragging, and
// UCustomPartPalette, every template of a custom part list as an image to drag into a row.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class CustomPart;
class UCustomPartController;

// The view attribute that names the part a part view or template image shows.
inline constexpr const char* kCustomPartAttribute = "CustomPart";

// The part held by the view's "CustomPart" attribute; null when it holds none. Not retained.
CustomPart* customPartOf(const UView* view);

// The row of part views of a UCustomPartController in mode 0. A part dragged inside the row moves
// live under the pointer; dragged out of it the part is removed while more than the minimum
// remain, and it comes back when the drag enters again over another part. Only drags that started
// here are accepted. GUI thread only.
class UCustomPartListView : public UView
{
public:
    VORN_DECLARE_TYPE(UCustomPartListView, UView)

    // The controller is not retained; it outlives the view.
    UCustomPartListView(const URect& frame, UCustomPartController* controller);
    UCustomPartListView(const UCustomPartListView&) = delete;
    UCustomPartListView& operator=(const UCustomPartListView&) = delete;

    // A press on a part view starts its drag once the pointer moves; any other press goes to the
    // controls inside the part views.
    bool mouseDown(const UPoint& point) override;
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    bool dragLeave(const UPoint& point, UDragPack* pack) override;
    // 1 for its own drag: the row is in order already.
    int32_t drop(const UPoint& point, UDragPack* pack) override;
    // While a part is dragged, a frame 3 pixels wide in the scheme's selection colour just inside
    // its view.
    bool draw(const URect& updateRect) override;

    // The part being dragged; null between drags.
    CustomPart* getDraggedPart() const { return dragged_; }
    // The part view under the client point; null when none.
    UView* findPartViewAt(const UPoint& point) const;
    // The part view showing the part; null when none.
    UView* findPartView(const CustomPart* part) const;

protected:
    ~UCustomPartListView() override = default;

private:
    bool isOwnDrag(UDragPack* pack) const;
    // The controller rebuilds the row after a change made during the drag.
    void tellController();

    UCustomPartController* controller_;
    IPtr<CustomPart> dragged_;
};

// Every template of the controller as an image of its name, in centred rows that wrap at the
// palette's width (an image wider than the palette stands alone in its row); the palette's height
// follows the rows. A template image is dragged out as its part. GUI thread only.
class UCustomPartPalette : public UView
{
public:
    VORN_DECLARE_TYPE(UCustomPartPalette, UView)

    // Lays out the images of the controller's templates at once; the controller is not retained.
    UCustomPartPalette(const URect& frame, UCustomPartController* controller);
    UCustomPartPalette(const UCustomPartPalette&) = delete;
    UCustomPartPalette& operator=(const UCustomPartPalette&) = delete;

    // A press on a template image starts the drag of its part once the pointer moves, with the
    // image as drag image; any other press is not handled.
    bool mouseDown(const UPoint& point) override;
    // The outline of the palette in black.
    bool drawContent(const URect& rect) override;

protected:
    ~UCustomPartPalette() override = default;
};

} // namespace vorn
