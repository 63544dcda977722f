// The font dialog: its layout, the face list drawn in each face, the style panel, and taking the
// user's choice into the font.
#include "gui/controls/ufontdialog.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ucolorselector.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/ufonttable.h"
#include "gui/controls/uvaluebox.h"
#include "gui/os/win/udrawport.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ulabel.h"

#include <new>

namespace vorn {

namespace {

const UTranslatedString kSelectFont("Select Font");
const UTranslatedString kFontStyles("Font Styles");
const UTranslatedString kSize("Size");
const UTranslatedString kColor("Color");
const UTranslatedString kStyleTitles[UFontStylePanel::kStyleCount] = {
    UTranslatedString("Bold"),
    UTranslatedString("Italic"),
    UTranslatedString("Underline"),
    UTranslatedString("Strikeout"),
};

constexpr uint32_t kDialogWindowStyle = 0x3001;
// Vertical scrolling, a header and a sunken frame; grids and single row selection. Unlike a list
// that is never empty, the list may show no selection (a face that is not installed).
constexpr uint64_t kFaceListStyle = UScrollView::kVerticalBar | UScrollView::kHeader | UScrollView::kSunkenFrame |
                                    UMatrixView::kVerticalGrid | UMatrixView::kHorizontalGrid |
                                    UMatrixView::kRowSelection | UMatrixView::kSingleSelection;
constexpr int32_t kFaceListHeaderHeight = 16;
constexpr int32_t kFaceListWidth = 200;
constexpr int32_t kFaceListHeight = 300;
constexpr int32_t kStylePanelWidth = 100;
constexpr uint32_t kSizeBoxStyle = 5;
constexpr uint32_t kColorCellStyle = 10;
constexpr int32_t kColorLabelInset = 25;
constexpr int32_t kColorLabelWidth = 50;
constexpr int32_t kColorCellHeight = 50;
constexpr int32_t kMinimumDialogSide = 300;
// Centred vertically, from the left.
constexpr uint32_t kFaceAlignment = 1;
constexpr int32_t kFaceInset = 2;

} // namespace

// ---- UFontStylePanel

UFontStylePanel::UFontStylePanel(const URect& frame, int32_t margin, int32_t checkBoxHeight)
    : UFrame(frame, kGroupFrameStyle, ConstString(kFontStyles.text()))
{
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    int32_t top = margin;
    for (int32_t i = 0; i < kStyleCount; ++i) {
        values_[i] = new UIntValue(0, 1);
        const URect box(margin, top, margin + getWidth(), top + checkBoxHeight);
        UControl* control =
            scheme ? scheme->createControl(UScheme::kCheckBoxControl, box, 0, values_[i], kStyleTitles[i].text()) : nullptr;
        if (control)
            addView(control);
        top += checkBoxHeight;
    }
    sizeToSubViews(margin, margin);
}

UFontStylePanel::UFontStylePanel(const UFontStylePanel& other) : UFrame(other)
{
    for (int32_t i = 0; i < kStyleCount; ++i) {
        values_[i] = other.values_[i];
        if (values_[i])
            values_[i]->addRef();
    }
}

UFontStylePanel::~UFontStylePanel()
{
    for (UIntValue* value : values_)
        if (value)
            value->release();
}

int16_t UFontStylePanel::getStyle() const
{
    int16_t bits = 0;
    for (int32_t i = 0; i < kStyleCount; ++i)
        if (values_[i] && values_[i]->getInt() != 0)
            bits = int16_t(bits | (1 << i));
    return bits;
}

void UFontStylePanel::setStyle(int16_t bits)
{
    for (int32_t i = 0; i < kStyleCount; ++i)
        if (values_[i])
            values_[i]->setInt((bits >> i) & 1);
}

UIntValue* UFontStylePanel::getStyleValue(int32_t index) const
{
    return index >= 0 && index < kStyleCount ? values_[index] : nullptr;
}

// ---- UFontListDef

bool UFontListDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UFontTable* table = UFontTable::instance();
    UFontDesc* face = table ? table->getFont(row) : nullptr;
    if (!face)
        return false;
    UFont font(*face);
    UMatrixView* view = getMatrixView();
    if (view && view->isRowSelected(row)) {
        UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
        if (scheme)
            font.setColor(scheme->getColor(UScheme::kListSelectText));
    }
    port.setFont(font);
    String name(face->face);
    name.toWideString();
    port.drawString(name.text16(), rect, kFaceAlignment, kFaceInset);
    return true;
}

// ---- UFontDialog

MetaClass UFontDialog::metaClass("UFontDialog", nullptr, nullptr, &UModalDialog::metaClass);

UFontDialog::UFontDialog()
    : UModalDialog(URect(0, 0, 1, 1), kDialogWindowStyle, ConstString(kSelectFont.text())),
      sizeValue_(new UIntValue(kMinimumSize, kMaximumSize))
{
    const UScheme* scheme = getDefaultScheme();
    const int32_t m = scheme->getMetric(UScheme::kMargin);
    const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
    const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);

    UFontTable* table = UFontTable::instance();
    faceList_ = new UMatrixView(URect(m, m, m + kFaceListWidth, m + kFaceListHeight), kFaceListStyle,
                                new UFontListDef, nullptr, kFaceListHeaderHeight, 0);
    faceList_->setRowCount(table ? table->countFonts() : 0);
    faceList_->setRowHeight(scheme->getMetric(UScheme::kListRowHeight));
    faceList_->setScrollSteps(-1, faceList_->getRowHeight());
    faceList_->setAttachment(kAttachAll);
    addView(faceList_);

    stylePanel_ = new UFontStylePanel(URect(2 * m + kFaceListWidth, m, 2 * m + kFaceListWidth + kStylePanelWidth,
                                            m + kFaceListHeight),
                                      m, scheme->getMetric(UScheme::kCheckBoxHeight));
    stylePanel_->setAttachment(kAttachRight);
    addView(stylePanel_);

    const URect panel = stylePanel_->getFrameRect();
    const URect sizeFrame(panel.left, panel.bottom + m, panel.left + 2 * bw, panel.bottom + m + bh);
    auto* sizeBox = new UValueBox(sizeFrame, kSizeBoxStyle, sizeValue_, ConstString(kSize.text()), bw / 2);
    sizeBox->setAttachment(kAttachRight);
    addView(sizeBox);

    const URect labelFrame(sizeFrame.left + kColorLabelInset, sizeFrame.bottom + 2 * m,
                           sizeFrame.left + kColorLabelInset + kColorLabelWidth, sizeFrame.bottom + 2 * m + bh / 2);
    auto* label = new ULabel(labelFrame, ConstString(kColor.text()), 0, 0);
    label->setAttachment(kAttachRight);
    addView(label);

    const URect cellFrame(labelFrame.left, labelFrame.bottom + m, labelFrame.right,
                          labelFrame.bottom + m + kColorCellHeight);
    colorCell_ = new UColorCell(cellFrame, UColor(0), kColorCellStyle, 0);
    colorCell_->getValue()->setController(this, 0, false);
    colorCell_->setAttachment(kAttachRight);
    addView(colorCell_);

    sizeToSubViews(m, bh + 2 * m);
    makeStandardLayout(kActionTag, kCancelTag, nullptr);
    setSizeLimits(URect(kMinimumDialogSide, kMinimumDialogSide, 0, 0));
}

UFontDialog::UFontDialog(const UFontDialog& other) : UFontDialog()
{
    setFont(other.font_);
}

UFontDialog::~UFontDialog()
{
    if (sizeValue_)
        sizeValue_->release();
}

bool UFontDialog::runFontDialog(UFontSelector& selector)
{
    IPtr<UFontSelector> keepSelector(&selector);
    // The run consumes the dialog's own reference; the holder keeps it until the run is over.
    IPtr<UFontDialog> dialog(new UFontDialog);
    dialog->setFont(selector.getFont());
    const int32_t result = dialog->runModal();
    const bool accepted = result == kModalAccepted && !dialog->isCancelled();
    if (accepted)
        selector.setFont(dialog->getFont());
    return accepted;
}

void UFontDialog::setFont(const UFont& font)
{
    font_.assign(font);
    UFontTable* table = UFontTable::instance();
    String face(font.face);
    face.toWideString();
    const int32_t row = table ? table->indexOfFont(face.text16()) : -1;
    faceList_->deselectAll();
    if (row >= 0) {
        faceList_->selectRow(row);
        faceList_->scrollCellIntoView(0, row);
    }
    stylePanel_->setStyle(font.flags);
    sizeValue_->setInt(font.size);
    colorCell_->setColor(font.color);
}

void UFontDialog::onChanged(CmObject* changedObject, int32_t message)
{
    auto* value = changedObject && changedObject->isTypeOf("UValue") ? static_cast<UValue*>(changedObject) : nullptr;
    if (value && value->getTag() == kActionTag && value->getInt() > 0) {
        UFontTable* table = UFontTable::instance();
        const int32_t row = faceList_->getSelectedRow();
        if (UFontDesc* face = table && row >= 0 ? table->getFont(row) : nullptr) {
            UFont chosen(*face);
            font_.assign(chosen);
        }
        font_.setFlags(stylePanel_->getStyle());
        font_.setSize(sizeValue_->getInt());
        font_.setColor(colorCell_->getColor());
    }
    UModalDialog::onChanged(changedObject, message);
}

int64_t UFontDialog::notify(FMessage* message)
{
    if (!message || !message->isId("ColorCell Selected"))
        return UModalDialog::notify(message);
    IPtr<UColorSelector> chooser =
        IPtr<UColorSelector>::adopt(new (std::nothrow) UColorSelector(colorCell_->getColor(), 1));
    if (chooser && chooser->run())
        colorCell_->setColor(chooser->getColor());
    return 1;
}

} // namespace vorn
