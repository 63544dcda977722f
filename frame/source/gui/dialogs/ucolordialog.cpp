// The framework's colour dialog and the process's custom colours.
#include "gui/dialogs/ucolordialog.h"

#include "collect/utranslatedstring.h"
#include "gui/app/ukeycode.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

namespace {

const UTranslatedString kOkText("OK");
const UTranslatedString kCancelText("Cancel");

constexpr const char* kPositionSection = "UColorSelector";
constexpr const char* kLocationKey = "Location";
constexpr int32_t kDefaultPosition = 300;

const char16_t* const kComponentLabels[3] = {u"Red:", u"Green:", u"Blue:"};

// One table for the whole process, so a colour stored from one dialog is there in the next. It is
// filled on the first call, entry i with UColor(i), and later calls leave it alone so that stored
// colours are kept.
UColor* customColors()
{
    static UColor colours[kCustomColorCount];
    static bool filled = false;
    if (!filled) {
        for (int32_t i = 0; i < kCustomColorCount; ++i)
            colours[i] = UColor(i);
        filled = true;
    }
    return colours;
}

// The channels hold 16 bits and the dialog works with 0 to 255, so the high byte is taken: 0x80FF
// gives 0x80, which is 128.
int32_t componentOf(const UColor& colour, int32_t index)
{
    const uint16_t channel = index == 0 ? colour.red : index == 1 ? colour.green : colour.blue;
    return channel >> 8;
}

} // namespace

// An index outside the table gives a default colour instead of reading past the array.
UColor getCustomColor(int32_t index)
{
    return index >= 0 && index < kCustomColorCount ? customColors()[index] : UColor();
}

// Rebuilds the colour from its RGB value, so nothing else it carried enters the table. An index
// out of range is ignored.
void setCustomColor(int32_t index, const UColor& colour)
{
    if (index >= 0 && index < kCustomColorCount)
        customColors()[index] = UColor(colour.getRGB());
}

// The caller's colour is written only after the dialog was accepted; otherwise it stays untouched
// and the result is false. The dialog must still be alive when its colour is read, and the IPtr
// releases it on return.
bool runColorDialog(UColor& colour)
{
    IPtr<UColorDialog> dialog = IPtr<UColorDialog>::adopt(new UColorDialog(colour));
    if (!dialog->runModal())
        return false;
    colour = UColor(dialog->getColor().getRGB());
    return true;
}

UColorDialog::UColorDialog(const UColor& initial)
    : UCommonDialogWindow(URect(kDefaultPosition, kDefaultPosition, kDefaultPosition + kWidth, kDefaultPosition + kHeight),
              kFramed | kCaption | kSystemCaption, ConstString(u"")),
      colour_(initial.getRGB())
{
    setBackgroundBrush(UBrush(UColor(dialogcolours::kFace)));
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = kFieldTop + i * kFieldPitch;
        fields_[i] = new UDialogTextField(URect(170, top, 230, top + 22));
        // The index is captured by value, so each field tells handleKey its own place, from which
        // Tab works out the next one.
        fields_[i]->keyHandler = [this, i](const UKeyCode& key) { return handleKey(i, key); };
        fields_[i]->changeHandler = [this] { componentEdited(); };
        addView(fields_[i]);
    }
    // Top edge of the OK and Cancel row, measured up from the dialog's bottom. The button for
    // custom colours ends 10 pixels above it.
    const int32_t top = kHeight - kMargin - 22;
    addView(new UDialogButton(URect(kMargin, top - 32, kMargin + 180, top - 10), ConstString(u"Add to Custom Colors"),
                              [this] { addCustomColor(); }));
    ok_ = new UDialogButton(URect(kWidth - 200, top, kWidth - 110, top + 22), ConstString(kOkText.text()),
                            [this] { accept(); });
    ok_->setDefault(true);
    addView(ok_);
    addView(new UDialogButton(URect(kWidth - 100, top, kWidth - 10, top + 22), ConstString(kCancelText.text()),
                              [this] { cancelDialog(); }));
    // Has to follow the loop above, because it writes the components into the three fields.
    setColor(colour_);

    FDefaults* section = FDefaultPool::instance().getSection(kPositionSection, 0, false);
    // The settings file may hold any place: one the user could not reach leaves the first one.
    const auto* location = section ? static_cast<UPoint*>(section->getObject(kLocationKey, "UPoint")) : nullptr;
    // Only the corner is taken from the settings. The size comes from the constants, so a stored
    // place cannot change the layout.
    if (location && isReachableDialogCorner(*location))
        setRects(URect(*location, kWidth, kHeight), URect(0, 0, kWidth, kHeight));
}

bool UColorDialog::openDialog()
{
    // A window that does not open returns early, before any field begins its edit.
    if (!open())
        return false;
    for (UDialogTextField* field : fields_)
        field->beginEdit();
    fields_[0]->focus();
    return true;
}

// Stores the upper left corner that the constructor reads back. The section is asked for with true
// here and with false there, so opening a dialog does not need one to exist.
void UColorDialog::beforeClose()
{
    if (FDefaults* section = FDefaultPool::instance().getSection(kPositionSection, 0, true)) {
        const URect& frame = getFrameRect();
        section->setObject(kLocationKey, new UPoint(frame.left, frame.top));
    }
}

void UColorDialog::setColor(const UColor& colour)
{
    // Stored before the loop because componentOf reads colour_ for each field's text.
    colour_ = UColor(colour.getRGB());
    for (int32_t i = 0; i < 3; ++i) {
        String text;
        text.printf16(u"%d", componentOf(colour_, i));
        fields_[i]->setText(text);
    }
    invalidate();
}

// Counts the cells row by row: the remainder gives the column and the quotient the row. Drawing
// and hit testing both use this, so a click lands on the cell that is seen.
URect UColorDialog::cellRect(int32_t index)
{
    const int32_t left = kMargin + (index % kCellsPerRow) * kCellPitch;
    const int32_t top = kMargin + (index / kCellsPerRow) * kCellPitch;
    return URect(left, top, left + kCellSize, top + kCellSize);
}

// A point in the gap between two cells belongs to neither and gives -1.
int32_t UColorDialog::cellAt(const UPoint& point)
{
    for (int32_t i = 0; i < kShownCustomColors; ++i)
        if (cellRect(i).pointInside(point))
            return i;
    return -1;
}

void UColorDialog::chooseCell(int32_t index)
{
    if (index < 0 || index >= kShownCustomColors)
        return;
    // Remembered as the cell that addCustomColor will overwrite, and drawn with a frame around it.
    chosenCell_ = index;
    setColor(getCustomColor(index));
}

void UColorDialog::addCustomColor()
{
    // With no cell chosen yet, chosenCell_ is negative and the colour goes to the first cell.
    setCustomColor(chosenCell_ < 0 ? 0 : chosenCell_, colour_);
    invalidate();
}

void UColorDialog::accept() { finish(true); }

void UColorDialog::cancelDialog() { finish(false); }

UDialogTextField* UColorDialog::getComponentField(int32_t index) const
{
    return index >= 0 && index < 3 ? fields_[index] : nullptr;
}

// Reads all three fields again after an edit to any of them. Numbers are clamped, so 300 counts as
// 255 and -5 as 0, and a text that is not a number, such as an emptied field, keeps the channel's
// old value. The fields are not rewritten, so the user's typing is left as it is.
void UColorDialog::componentEdited()
{
    int32_t components[3];
    for (int32_t i = 0; i < 3; ++i) {
        String text;
        fields_[i]->getText(text);
        int32_t value = 0;
        components[i] = text.scanInt32(value, 0, false) ? std::clamp(value, 0, 255) : componentOf(colour_, i);
    }
    // Packs the bytes as red, green, blue from the top: 255, 128 and 0 give 0xFF8000. The clamping
    // above keeps a component from spilling into its neighbour.
    colour_ = UColor(uint32_t(components[0] << 16 | components[1] << 8 | components[2]));
    invalidate();
}

bool UColorDialog::handleKey(int32_t field, const UKeyCode& key)
{
    // Once the dialog has ended, a further key must not end it a second time or move the focus.
    if (isFinished())
        return false;
    switch (key.type) {
    case UKeyType::kReturn:
    case UKeyType::kEnter:
        accept();
        return true;
    case UKeyType::kEscape:
        cancelDialog();
        return true;
    case UKeyType::kTab: {
        // With three fields, two steps forward are one step back, so Shift goes from field 0 to
        // field 2 without a negative remainder.
        const int32_t step = (key.modifiers & UModifier::kShift) ? 2 : 1;
        fields_[(field + step) % 3]->focus();
        return true;
    }
    default:
        return false;
    }
}

// A click on a cell loads its colour and puts the focus in the red field; other clicks go to the
// window, which passes them on.
bool UColorDialog::mouseDown(const UPoint& point)
{
    const int32_t cell = cellAt(point);
    if (cell >= 0) {
        chooseCell(cell);
        fields_[0]->focus();
        return true;
    }
    return UWindow::mouseDown(point);
}

bool UColorDialog::keyDown(const UKeyCode& key)
{
    // A key that reaches the window itself is treated as if it came from the red field, so Tab
    // moves on to the green one.
    if (handleKey(0, key))
        return true;
    return UWindow::keyDown(key);
}

bool UColorDialog::drawContent(const URect& rect)
{
    // Comes first, since the boxes and labels are drawn on top of what the window paints.
    UWindow::drawContent(rect);
    UDrawPort port(this);
    for (int32_t i = 0; i < kShownCustomColors; ++i) {
        const URect cell = cellRect(i);
        drawDialogBox(port, cell, getCustomColor(i).getRGB());
        if (i == chosenCell_) {
            port.setBrush(UBrush(UColor(dialogcolours::kText)));
            // The frame lies 2 pixels outside the cell, so it does not cover the colour.
            port.frameRect(URect(cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2));
        }
    }
    // The sample of the current colour spans the three field rows: two pitches and the last row's
    // 22 pixels.
    drawDialogBox(port, URect(kMargin, kFieldTop, kMargin + 90, kFieldTop + 2 * kFieldPitch + 22), colour_.getRGB());
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = kFieldTop + i * kFieldPitch;
        // The labels end at 170, where the fields begin, and share the fields' top and height so
        // that each stands level with its own.
        drawDialogText(port, kComponentLabels[i], URect(115, top, 170, top + 22));
    }
    return true;
}

} // namespace vorn
