// The colour selector and its dialog: building the dialog and keeping its settings in step.
#include "gui/controls/ucolorselector.h"

#include "base/classfactory.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/dialogs/ucolordialog.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createColorSelector() { return static_cast<CmObject*>(new UColorSelector); }

constexpr uint32_t kDialogWindowStyle = 0xD0;
constexpr int32_t kDialogWidth = 400;
constexpr int32_t kDialogHeight = 310;
constexpr int32_t kComponentMax = 255;
constexpr int32_t kStandardMax = UColor::kStandardCount - 1;
constexpr int32_t kBoxLeft = 55;
constexpr int32_t kSliderLeft = 110;
constexpr int32_t kRowOffset = 6;
constexpr int32_t kLabelWidth = 50;
constexpr int32_t kPreviewWidth = 100;
constexpr int32_t kPreviewHeight = 50;
constexpr int32_t kPreviewCellWidth = 94;
constexpr int32_t kPreviewCellHeight = 44;
constexpr uint32_t kBorder = 0x1;
constexpr uint32_t kNoTitle = 0x2;

// Set while the dialog itself sets red, green and blue from the value setting.
bool settingComponents = false;

// channel = component x f and back, f being white's red channel / 255.
double channelFactor() { return double(UColor(1).red) / 255.0; }

// Adding a half before the truncating cast rounds to the nearest channel. The ends map exactly:
// component 0 gives channel 0, and 255 gives white's own red channel. toComponent undoes this
// scaling with the same factor, so the two must change together.
uint16_t toChannel(int32_t component) { return uint16_t(double(component) * channelFactor() + 0.5); }

int32_t toComponent(uint16_t channel) { return int32_t(double(channel) / channelFactor() + 0.5); }

uint16_t largestChannel(const UColor& colour) { return std::max({colour.red, colour.green, colour.blue}); }

// The largest channel on the scale 0 to 255, truncated (plus a half to round).
int32_t valueOf(const UColor& colour, double half)
{
    return int32_t(double(largestChannel(colour)) * 255.0 / double(UColor(1).red) + half);
}

// The initial number is set before the caller attaches a controller, so filling the dialog does
// not reach onChanged as an edit. The range starts at 0 and maximum is inclusive. The caller
// receives the only reference.
IPtr<UIntValue> makeValue(int32_t maximum, int32_t initial)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, maximum));
    value->setInt(initial);
    return value;
}

ULabel* makeLabel(const URect& frame, const char16_t* text)
{
    return new ULabel(frame, ConstString(text), UView::kVisible, ULabel::kAutoBoth);
}

} // namespace

// ---- UColorSelector

MetaClass UColorSelector::metaClass("UColorSelector", createColorSelector, nullptr, &CmObject::metaClass);

UColorSelector::UColorSelector(int32_t usePlatformDialog) : usePlatformDialog_(usePlatformDialog) {}

UColorSelector::UColorSelector(const UColor& colour, int32_t usePlatformDialog)
    : colour_(colour), usePlatformDialog_(usePlatformDialog)
{
    changed(1);
}

// Takes over the colour and the choice of dialog but, unlike the constructor from a colour,
// announces no change.
UColorSelector::UColorSelector(const UColorSelector& other)
    : CmObject(other), colour_(other.colour_), usePlatformDialog_(other.usePlatformDialog_)
{
}

// There is no comparison with the old colour, so storing the same one again still announces a
// change. Dependents that care must compare for themselves, as UColorThemeItemDef::onChanged does.
void UColorSelector::setColor(const UColor& colour)
{
    colour_ = colour;
    changed(1);
}

bool UColorSelector::run()
{
    if (!usePlatformDialog_)
        return runDialog();
    // The platform dialog works on a copy, so a cancelled run leaves colour_ untouched and
    // announces nothing. On this path a colour is stored at most once, after the dialog has ended,
    // while runDialog can store one at each Apply.
    UColor chosen(colour_);
    if (!runColorDialog(chosen))
        return false;
    setColor(chosen);
    return true;
}

bool UColorSelector::runDialog()
{
    // The dialog keeps only a plain pointer to this selector. Holding a reference here keeps that
    // pointer valid to the end of the modal run, even if a dependent reacting to a new colour
    // drops its own reference.
    IPtr<UColorSelector> keepSelf(this);
    // The run consumes the dialog's own reference; the holder keeps it until the run is over.
    IPtr<UColorSelectorDialog> dialog(new UColorSelectorDialog(URect(0, 0, kDialogWidth, kDialogHeight), this));
    dialog->runModal();
    return true;
}

// ---- UColorSelectorDialog

MetaClass UColorSelectorDialog::metaClass("UColorSelectorDialog", nullptr, nullptr, &UModalDialog::metaClass);

UColorSelectorDialog::UColorSelectorDialog(const URect& frame, UColorSelector* selector)
    : UModalDialog(frame, kDialogWindowStyle, ConstString(u"Color Selector")), model_(selector), baseColour_(UColor(1))
{
    const UScheme* scheme = getDefaultScheme();
    const int32_t m = scheme->getMetric(UScheme::kMargin);
    const int32_t h = scheme->getMetric(UScheme::kDataFieldHeight);
    const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
    const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
    // One row's pitch: a field height plus a margin. With a margin of 5 and a field height of 20,
    // p is 25; the value row then starts at y 76 and the red, green and blue rows follow at 101,
    // 126 and 151.
    const int32_t p = m + h;
    const int32_t W = frame.getWidth();
    const int32_t H = frame.getHeight();
    const UColor c = selector ? selector->getColor() : UColor();

    auto* panel = new UFrame(URect(m, m, W - m, H - 2 * m - bh), UFrame::kGroupFrameStyle, ConstString(""));
    addView(panel);
    const int32_t FW = panel->getWidth();
    const int32_t FH = panel->getHeight();

    panel->addView(makeLabel(URect(m, m, FW - m, h), u"Standard Colors"));
    // The index starts at 0 whatever the selector's colour is; that colour is shown by the value,
    // the components, the preview and the result instead. The cell array edits this same value
    // object, and a pick arrives in onChanged under kStandardColorTag.
    standardIndex_ = makeValue(kStandardMax, 0);
    standardIndex_->setController(this, kStandardColorTag, false);
    cellArray_ = new UColorCellArray(URect(m, m + h, FW - m, m + 3 * h), standardIndex_.get());
    panel->addView(cellArray_);

    valueSetting_ = makeValue(kComponentMax, valueOf(c, 0.0));
    valueSlider_ = addSettingRow(panel, u"Value", URect(m, 3 * m + 3 * h, FW - m, 3 * m + 4 * h),
                                 2 * m + 3 * h + kRowOffset, valueSetting_.get(), kValueSettingTag, &valueBox_);

    const uint16_t channels[3] = {c.red, c.green, c.blue};
    const char16_t* names[3] = {u"Red", u"Green", u"Blue"};
    IPtr<UIntValue>* components[3] = {&red_, &green_, &blue_};
    // The three components share one tag, so a report does not say which of them moved;
    // componentEdited therefore reads all three again. The local box pointer is dropped because
    // only the value row's box is kept in a field.
    for (int32_t i = 0; i < 3; ++i) {
        *components[i] = makeValue(kComponentMax, channels[i] >> 8);
        const int32_t labelTop = 4 * m + 4 * h + i * p;
        UValueBox* box = nullptr;
        componentSliders_[i] = addSettingRow(panel, names[i], URect(m, labelTop, m + kLabelWidth, labelTop + h),
                                             2 * m + 3 * h + kRowOffset + (i + 1) * p, components[i]->get(),
                                             kComponentTag, &box);
    }

    const int32_t previewLeft = m + (FW - kPreviewWidth) / 2;
    const int32_t previewTop = 7 * m + 7 * h;
    auto* previewFrame = new UFrame(URect(previewLeft, previewTop, previewLeft + kPreviewWidth, previewTop + kPreviewHeight),
                                    UFrame::kGroupFrameStyle, ConstString(""));
    preview_ = new UColorCell(URect(0, 0, kPreviewCellWidth, kPreviewCellHeight), c, 0, 0);
    previewFrame->addView(preview_);
    panel->addView(previewFrame);

    result_ = IPtr<UColorValue>::adopt(new UColorValue());
    // Set before the controller is attached, so the starting colour is not taken for an edit of
    // the result and resultEdited does not run during construction.
    result_->setInt(int32_t(c.getRGB()));
    resultEdit_ = new UTextEdit(URect(FW - bw - m, FH - bh - m, FW - m, FH - m), kBorder | kNoTitle, result_.get(),
                                ConstString(""), 0);
    addView(resultEdit_);
    result_->setController(this, kResultTag, false);

    struct Button
    {
        const char16_t* title;
        int32_t tag;
    };
    const Button buttons[3] = {{u"Cancel", kCancelTag}, {u"OK", kOkTag}, {u"Apply", kApplyTag}};
    // The buttons are placed from the right edge leftwards, so Cancel is rightmost, then OK, then
    // Apply. The rectangle moves on only after a control was made; if the scheme supplies none,
    // the next button takes the same place and no gap is left.
    URect place(W - m - bw, H - m - bh, W - m, H - m);
    for (const Button& button : buttons) {
        auto value = IPtr<UValue>::adopt(new UValue());
        value->setController(this, button.tag, false);
        UControl* control = getDefaultScheme()->createControl(UScheme::kTextButtonControl, place, 0, value.get(),
                                                              button.title);
        if (!control)
            continue;
        addView(control);
        if (button.tag == kOkTag)
            setFocusView(control);
        place.left -= bw + m;
        place.right -= bw + m;
    }
}

UColorSelectorDialog::~UColorSelectorDialog()
{
    // The values are reference counted and can outlive the dialog through another holder. Clearing
    // the controller first keeps a later change of such a value from calling into a destroyed
    // dialog.
    for (UValue* value : {static_cast<UValue*>(valueSetting_.get()), static_cast<UValue*>(red_.get()),
                          static_cast<UValue*>(green_.get()), static_cast<UValue*>(blue_.get()),
                          static_cast<UValue*>(standardIndex_.get()), static_cast<UValue*>(result_.get())})
        if (value)
            value->setController(nullptr, 0, false);
}

// The box and the slider are built over the same value object, so typing and dragging edit one
// number and need no code to copy between them. The controller is attached last, once both views
// exist. The frame takes the views; the returned slider and *box are plain pointers into its view
// tree.
USlider* UColorSelectorDialog::addSettingRow(UView* frame, const char16_t* label, const URect& labelRect, int32_t y,
                                             UIntValue* value, int32_t tag, UValueBox** box)
{
    const int32_t FW = frame->getWidth();
    const int32_t m = getDefaultScheme()->getMetric(UScheme::kMargin);
    const int32_t h = getDefaultScheme()->getMetric(UScheme::kDataFieldHeight);
    frame->addView(makeLabel(labelRect, label));
    *box = new UValueBox(URect(kBoxLeft, y, kSliderLeft, y + h), kBorder, value, ConstString(""), 0);
    frame->addView(*box);
    auto* slider = new USlider(URect(kSliderLeft, y, FW - m, y + h), USlider::kHorizontal | USlider::kBorder, value);
    slider->setAttachment(uint16_t(UView::kAttachRight));
    frame->addView(slider);
    value->setController(this, tag, false);
    return slider;
}

USlider* UColorSelectorDialog::getComponentSlider(int32_t index) const
{
    return index >= 0 && index < 3 ? componentSliders_[index] : nullptr;
}

void UColorSelectorDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    // Storing the colour wakes the selector's dependents, and cancel() ends the run. Either could
    // drop another holder's reference, so this one keeps the dialog alive until the switch is
    // done.
    IPtr<UColorSelectorDialog> keepSelf(this);
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case kOkTag:
    case kApplyTag:
        // The colour is rebuilt from the component values rather than read from the preview or the
        // result. OK and Apply share this step; OK then also ends the dialog through cancel(),
        // which by itself stores nothing.
        if (model_)
            model_->setColor(UColor(toChannel(red_->getInt()), toChannel(green_->getInt()), toChannel(blue_->getInt())));
        if (static_cast<UValue*>(changedObject)->getTag() == kOkTag)
            cancel();
        break;
    case kCancelTag: cancel(); break;
    case kStandardColorTag: standardColorChosen(); break;
    case kValueSettingTag: valueSettingEdited(); break;
    case kComponentTag: componentEdited(); break;
    case kResultTag: resultEdited(); break;
    default: break;
    }
}

void UColorSelectorDialog::showColor(const UColor& colour)
{
    preview_->setColor(colour);
    result_->setInt(int32_t(colour.getRGB()));
}

void UColorSelectorDialog::takeBaseColor(const UColor& colour)
{
    // Black has no proportions to scale: every component would stay 0 however far the value is
    // raised. With white as the base, raising the value to 128 after black gives the grey 128,
    // 128, 128.
    baseColour_ = largestChannel(colour) == 0 ? UColor(1) : colour;
}

void UColorSelectorDialog::standardColorChosen()
{
    const int32_t index = std::clamp(standardIndex_->getInt(), 0, kStandardMax);
    const UColor k(index);
    // The order matters. Passing true reports the new value as an edit, so valueSettingEdited
    // first rescales the components from the old base colour. The lines below then overwrite that
    // interim result with the chosen colour, and the base is replaced last.
    valueSetting_->setInt(valueOf(k, 0.0), true);
    red_->setInt(toComponent(k.red));
    green_->setInt(toComponent(k.green));
    blue_->setInt(toComponent(k.blue));
    showColor(k);
    takeBaseColor(k);
}

void UColorSelectorDialog::valueSettingEdited()
{
    const double v = valueSetting_->getInt();
    const uint16_t most = largestChannel(baseColour_);
    // The factor turns base channels straight into components, with the largest one landing on v.
    // For a base made from 200, 100, 50 and a value of 100 the components become 100, 50, 25.
    const double s = most == 0 ? 0.0 : v / double(most);
    settingComponents = true;
    red_->setInt(int32_t(double(baseColour_.red) * s + 0.5));
    green_->setInt(int32_t(double(baseColour_.green) * s + 0.5));
    // Only blue is set with true, so componentEdited runs once, when all three components are
    // already new. The flag makes it refresh the preview and the result but leave the base alone,
    // so lowering the value to 0 and raising it again brings back the same proportions.
    blue_->setInt(int32_t(double(baseColour_.blue) * s + 0.5), true);
    settingComponents = false;
}

void UColorSelectorDialog::componentEdited()
{
    const UColor k(toChannel(red_->getInt()), toChannel(green_->getInt()), toChannel(blue_->getInt()));
    showColor(k);
    if (settingComponents)
        return;
    // The base must be replaced before the value is set, because that report runs
    // valueSettingEdited, which scales from it. With 200, 100, 50 the value becomes 200 and
    // scaling the new base returns the same three numbers; the flag then stops the round.
    takeBaseColor(k);
    valueSetting_->setInt(valueOf(k, 0.5), true);
}

void UColorSelectorDialog::resultEdited()
{
    // Only the low 24 bits count as colour, so 0xFF102030 is read as 0x102030. The settings are
    // written without true, so none of them reports back, and only the preview is updated, which
    // leaves the text being edited as it is.
    const UColor k(uint32_t(result_->getInt()) & 0xFFFFFFu);
    valueSetting_->setInt(valueOf(k, 0.0));
    red_->setInt(toComponent(k.red));
    green_->setInt(toComponent(k.green));
    blue_->setInt(toComponent(k.blue));
    preview_->setColor(k);
    takeBaseColor(k);
}

} // namespace vorn
