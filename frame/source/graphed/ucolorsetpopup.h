// UColorSetPopup, the option pop-up that shows a colour of a colour set and picks another from a
// strip of swatches, and UColorSwatchStrip, that strip with the name of the swatch under the mouse.
#pragma once

#include "graphed/ucolorset.h"
#include "gui/controls/uoptionpopup.h"
#include "gui/controls/upopupselector.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

// Cell 0 is the default swatch, cell k + 1 the set's colour k. The set is not retained: the
// strip lives only while a strip pop-up runs. GUI thread only.
class UColorSwatchStrip : public UView, public UPopupSelector
{
public:
    static constexpr int32_t kMargin = 2;

    // The cells of the given size in a row from (2, 2); with names, the caption area below them.
    UColorSwatchStrip(int32_t cellWidth, int32_t cellHeight, UColorSet* set, const UColor& defaultColour,
                      bool measureNames);

    // The ground, the swatches (the hover one marked) and the hover swatch's name.
    bool drawContent(const URect& rect) override;

    // The cell whose column of the strip holds the point (as the column; the row is left),
    // when the point is inside the strip.
    bool findCell(const UPoint& point, int32_t& row, int32_t& column) override;
    // Highlighting makes the cell the hover cell and redraws a shown strip at once.
    void highlightCell(int32_t row, int32_t column, bool on) override;
    // The hover cell as the column; false when there is none.
    bool getSelection(int32_t& row, int32_t& column) override;

    void setHover(int32_t index) { hover_ = index; }
    int32_t getHover() const { return hover_; }
    const URect& getCellArea() const { return cellArea_; }
    // The cell's rectangle in the strip.
    URect getCellRect(int32_t index) const;
    // Where the caption of the hover cell is drawn (empty before the first drawing with a hover).
    const URect& getCaptionRect() const { return caption_; }

protected:
    ~UColorSwatchStrip() override = default;

private:
    UColor cellColor(int32_t index) const;

    UColorSet* set_;
    UColor defaultColour_;
    int32_t hover_ = -1;
    URect cellArea_;
    URect caption_;
};

// The value is an index into the set; -1 stands for the default colour (the own colour, or the
// set's colour at the colour index). Holds a reference to the set. GUI thread only.
class UColorSetPopup : public UOptionPopup
{
public:
    VORN_DECLARE_CMCLASS(UColorSetPopup, UOptionPopup)

    enum Style : uint32_t
    {
        kMarker = 0x8000000,
        kWheelNeedsModifier = 0x20000000,
        kClickNeedsModifier = 0x40000000,
    };
    static constexpr int32_t kCellWidth = 22;

    // "nodropdown" and "transparent" are added; no name, display width -1.
    UColorSetPopup(UColorSet* set, const URect& frame, uint32_t style, UValue* value);
    UColorSetPopup(const UColorSetPopup& other);
    UColorSetPopup& operator=(const UColorSetPopup&) = delete;

    CmObject* clone() const override { return new UColorSetPopup(*this); }
    // With kClickNeedsModifier a click without a modifier key is not taken (false).
    bool mouseDown(const UPoint& point) override;
    // With kWheelNeedsModifier a "Wheel" without a modifier key is not taken (0); otherwise the
    // option menu's stepping.
    int64_t notify(FMessage* message) override;
    // The whole view in the colour of the value, and the marker with kMarker.
    bool drawContent(const URect& rect) override;
    // Opens the strip at the top-right corner of the visible part; a choice is a user edit.
    // False without a strip ("alwaysnotify"); else true.
    bool runPopup(const UPoint& point) override;

    // The set's colour at the colour index, or the own colour when the index is -1.
    UColor getDisplayColor() const;
    // Resets the own colour to standard colour 7; redraws.
    void setColorIndex(int32_t index);
    // Sets the colour index to -1; redraws.
    void setOwnColor(const UColor& colour);
    int32_t getColorIndex() const { return colorIndex_; }
    UColorSet* getColorSet() const { return set_; }

protected:
    ~UColorSetPopup() override;

private:
    // The colour the control shows now.
    UColor shownColor() const;
    bool modifierHeld() const;

    UColorSet* set_ = nullptr;
    int32_t colorIndex_ = -1;
    UColor ownColour_;
};

} // namespace vorn
