// UFontSelector, which carries a font into the font dialog and back, and UFontDialog, the modal
// dialog of the installed faces (each drawn in its own face), the style check boxes, the size
// and the colour, with its style panel and face list.
#pragma once

#include "gui/graphics/ufont.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/shell/umodaldialog.h"
#include "gui/view/uframe.h"

#include <cstdint>

namespace vorn {

class UColorCell;
class UIntValue;
class UMatrixView;

// A font and an option word the caller keeps with it (the dialog does not read the option).
class UFontSelector : public CmObject
{
public:
    VORN_DECLARE_TYPE(UFontSelector, CmObject)

    // The default font.
    explicit UFontSelector(int32_t option = 0) : option_(option) {}
    UFontSelector(const UFont& font, int32_t option) : font_(font), option_(option) {}
    UFontSelector(const UFontSelector& other) = default;
    CmObject* clone() const override { return new UFontSelector(*this); }

    const UFont& getFont() const { return font_; }
    void setFont(const UFont& font) { font_.assign(font); }
    int32_t getOption() const { return option_; }

protected:
    ~UFontSelector() override = default;

private:
    UFont font_;
    int32_t option_ = 0;
};

// The group frame "Font Styles" with the check boxes "Bold", "Italic", "Underline" and
// "Strikeout" over values of its own; the style bits are the font's flags 1, 2, 4 and 8.
class UFontStylePanel : public UFrame
{
public:
    VORN_DECLARE_TYPE(UFontStylePanel, UFrame)

    static constexpr int32_t kStyleCount = 4;

    // The boxes start at (margin, margin) inside the frame, one under the other, each as wide as
    // the frame and checkBoxHeight high; the panel then fits them with the margin around.
    UFontStylePanel(const URect& frame, int32_t margin, int32_t checkBoxHeight);
    UFontStylePanel(const UFontStylePanel& other);
    UFontStylePanel& operator=(const UFontStylePanel&) = delete;
    CmObject* clone() const override { return new UFontStylePanel(*this); }

    // Bit 1 << i for each value i that is not 0.
    int16_t getStyle() const;
    // Each value takes its bit (0 or 1).
    void setStyle(int16_t bits);
    // The value of style i (0 to 3); null outside. Owned by the panel.
    UIntValue* getStyleValue(int32_t index) const;

protected:
    ~UFontStylePanel() override;

private:
    UIntValue* values_[kStyleCount] = {};
};

// The face list's cells: each installed face's name drawn in that face.
class UFontListDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UFontListDef, UMatrixDef)

    UFontListDef() = default;
    UFontListDef(const UFontListDef& other) = default;
    CmObject* clone() const override { return new UFontListDef(*this); }
    // False for a row without an installed face. A selected row is drawn in the scheme's
    // "listselecttext" colour.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;

protected:
    ~UFontListDef() override = default;
};

// Made for one run by runFontDialog. GUI thread only.
class UFontDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UFontDialog, UModalDialog)

    static constexpr int32_t kMinimumSize = 1;
    static constexpr int32_t kMaximumSize = 200;

    UFontDialog();
    // A dialog with controls and a window of its own, on the other's font.
    UFontDialog(const UFontDialog& other);
    UFontDialog& operator=(const UFontDialog&) = delete;
    CmObject* clone() const override { return new UFontDialog(*this); }

    // Runs the dialog on the selector's font; accepted, the selector takes the dialog's font and
    // the answer is true. Cancelled (or not run), the selector is unchanged: false.
    static bool runFontDialog(UFontSelector& selector);

    // The face list selects and shows the face's row (none for a face that is not installed);
    // the style boxes, the size and the colour cell take the font's.
    void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }

    // The action button (tag 1) takes the selected face (or keeps the font's), the styles, the
    // size and the colour into the font and accepts; the cancel button (tag -1) closes.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "ColorCell Selected": the colour dialog on the cell's colour; an accepted colour goes to
    // the cell. Answers 1; other messages go to the dialog.
    int64_t notify(FMessage* message) override;

    UMatrixView* getFaceList() const { return faceList_; }
    UFontStylePanel* getStylePanel() const { return stylePanel_; }
    UIntValue* getSizeValue() const { return sizeValue_; }
    UColorCell* getColorCell() const { return colorCell_; }

protected:
    ~UFontDialog() override;

private:
    UFont font_;
    UMatrixView* faceList_ = nullptr;
    UFontStylePanel* stylePanel_ = nullptr;
    UIntValue* sizeValue_ = nullptr; // one reference
    UColorCell* colorCell_ = nullptr;
};

} // namespace vorn
