// UColorDialog, the framework's own modal colour dialog (the custom colours, red, green and blue
// fields and a preview), runColorDialog and the process's custom colours.
#pragma once

#include "gui/dialogs/ucommondialogwindow.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

class UDialogButton;
class UDialogTextField;

// The process's custom colours: 33 values filled once from the standard colours 0 to 32; the
// dialog shows and edits the first kShownCustomColors. Out-of-range indexes read black and are
// not written. GUI thread only.
constexpr int32_t kCustomColorCount = 33;
constexpr int32_t kShownCustomColors = 16;
UColor getCustomColor(int32_t index);
void setCustomColor(int32_t index, const UColor& colour);

// Shows the colour dialog starting on the colour; on OK the colour becomes the chosen one (its
// channels hold whole 8-bit components) and the answer is true; otherwise the colour is left
// alone. Blocks until the dialog closes; GUI thread only.
bool runColorDialog(UColor& colour);

// A click on a custom colour chooses it; the fields show and take the components 0 to 255; "Add
// to Custom Colors" puts the current colour into the custom colour chosen last (the first one
// when none was). Return is OK, Escape Cancel, Tab moves to the next field. The dialog opens at
// "Location" of the user defaults section "UColorSelector" when that lies on the desktop (5
// pixels in from its right and bottom edges, as for the file dialogs), else at 300, 300, and
// stores its place there when it closes. GUI thread only.
class UColorDialog : public UCommonDialogWindow
{
public:
    VORN_DECLARE_TYPE(UColorDialog, UCommonDialogWindow)

    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 230;
    static constexpr int32_t kCellSize = 28;
    static constexpr int32_t kCellPitch = 32;
    static constexpr int32_t kCellsPerRow = 8;
    static constexpr int32_t kMargin = 10;
    static constexpr int32_t kFieldTop = 84;
    static constexpr int32_t kFieldPitch = 26;

    explicit UColorDialog(const UColor& initial);

    int32_t getWindowKind() const override { return 2; }

    bool openDialog() override;

    const UColor& getColor() const { return colour_; }
    // Shows the colour in the preview and the fields.
    void setColor(const UColor& colour);
    // The cell's client rectangle; the custom colour index under a client point, or -1.
    static URect cellRect(int32_t index);
    static int32_t cellAt(const UPoint& point);
    void chooseCell(int32_t index);
    void addCustomColor();
    void accept();
    void cancelDialog();
    // 0 red, 1 green, 2 blue; null for other indexes. No reference added.
    UDialogTextField* getComponentField(int32_t index) const;
    UDialogButton* getOkButton() const { return ok_; }

    bool mouseDown(const UPoint& point) override;
    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;

protected:
    ~UColorDialog() override = default;

private:
    bool handleKey(int32_t field, const UKeyCode& key);
    void componentEdited();
    void beforeClose() override;

    UColor colour_;
    UDialogTextField* fields_[3] = {};
    UDialogButton* ok_ = nullptr;
    int32_t chosenCell_ = -1;
};

} // namespace vorn
