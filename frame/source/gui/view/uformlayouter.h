// UFormLayouter, a cursor that lays out labels, buttons, edits, frames and lists in rows of a view.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UControl;
class UFrame;
class ULabel;
class USeparator;
class UStringList;
class UTextEdit;
class UView;

// GUI thread only. Made for one layout pass over a parent view; holds no references. Sizes come
// from the parent's scheme (margin, button height and width, text row height). Items that do not
// fit the area are placed anyway.
class UFormLayouter : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UFormLayouter, CmObject)

    enum Alignment : int16_t
    {
        kCentred = 0,
        kLeft = 1,
        kRight = 2,
        // Spread over the area by placeItems; otherwise centred.
        kDistributed = 3,
    };

    // The area is the parent's client area; the cursor starts at its top-left margin. parent
    // receives every created view.
    explicit UFormLayouter(UView* parent);
    UFormLayouter(const UFormLayouter& other) = default;
    CmObject* clone() const override { return new UFormLayouter(*this); }

    void setAlignment(int16_t kind);
    void newLine();
    void lineUp();
    void halfLineDown();
    void halfLineUp();
    void moveDown(int32_t d);
    void moveUp(int32_t d);
    // The following rows are laid out from the area's bottom upwards; height -1 is one row.
    void startBottomRows(int32_t height);
    bool restartAtTop();

    // The rectangle for the next item of that width in the current row; moves the cursor for
    // left and right alignment.
    void placeItem(int32_t width, URect& out);
    // From the cursor to the margin on the alignment's side (left and right alignment only:
    // otherwise out is left as it is).
    void placeRestOfRow(URect& out);
    // Places items.size() items of one width in the current row; answers the last step or gap.
    int32_t placeItems(int32_t width, std::vector<URect>& items);
    // An item over the inner width, height high; the cursor moves below it.
    void placeFullWidthItem(int32_t height, URect& out);
    // The free room below the cursor, or after startBottomRows between the saved row and the
    // bottom rows.
    void getRemainingRect(URect& out) const;

    // The creators add the view to the parent (which owns it) and answer it; attach bits 0
    // leave the view's attachment as it is.
    ULabel* addLabel(int32_t width, const char16_t* text, uint16_t attach);
    ULabel* addLabelLine(const char16_t* text, uint16_t attach);
    // Null when the scheme makes no button.
    UControl* addButton(int32_t width, const char16_t* title, uint16_t attach, int32_t tag);
    UControl* addStandardButton(const char16_t* title, uint16_t attach, int32_t tag);
    UTextEdit* addTextEdit(int32_t width, int32_t option, const char16_t* text, const char* initialText,
                           uint16_t attach);
    UTextEdit* addTextEditLine(int32_t option, const char16_t* text, const char* initialText, uint16_t attach);
    UFrame* addFrame(int32_t width, int32_t height, int32_t style, const char16_t* title);
    UFrame* addFrameLine(int32_t height, int32_t style, const char16_t* title);
    UStringList* addStringList(int32_t width, int32_t height);
    UStringList* addStringListLine(int32_t height);
    USeparator* addSeparator();

    // Gives every view the largest of their widths and minimumWidth, keeping left edges, and adds
    // each to parent when one is given; answers the largest right edge (0 for no views).
    static int32_t equalizeWidths(const std::vector<UView*>& views, int32_t minimumWidth, UView* parent);

    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    int32_t getRowHeight() const { return rowHeight_; }
    int32_t getMargin() const { return margin_; }

private:
    void resetX();
    int32_t metric(int32_t index) const;
    // Sets the attachment when given and adds the view to the parent.
    template <class View>
    View* adopt(View* view, uint16_t attach);
    // The cursor moves below an item of that height.
    void moveBelow(int32_t height);

    URect area_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t rowHeight_ = 0;
    int32_t margin_ = 0;
    int32_t savedY_ = -1;
    int16_t alignment_ = kLeft;
    int16_t inTopRows_ = 1;
    UView* parent_ = nullptr;
};

} // namespace vorn
