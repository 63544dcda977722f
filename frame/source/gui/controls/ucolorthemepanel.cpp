// The colour theme's editor panel, its item list and the list's cells, picking, renaming and
// adding items.
#include "gui/controls/ucolorthemepanel.h"

#include "base/classfactory.h"
#include "collect/utranslatedstring.h"
#include "gui/controls/ucolorselector.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/upresetcontrols.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ucommondialog.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

const UTranslatedString kColorThemeTitle("Color Theme");
const UTranslatedString kClose("Close");
const UTranslatedString kAddItem("Add Item");
const UTranslatedString kRenameItem("Rename Item");
const UTranslatedString kNameLabel("Name:");

// The grey of the add row.
constexpr int32_t kAddRowStandardColour = 7;
constexpr int32_t kNameInset = 2;

// May be null, so callers test the result and fall back to a default font or a margin of 0.
UScheme* currentScheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

// Converts a copy, so the caller's text keeps its form. Callers keep the returned String in a
// variable while they use text16().
String wide(const ConstString& text)
{
    String copy(text);
    copy.toWideString();
    return copy;
}

} // namespace

// ---- UColorThemeItemDef

UColorThemeItemDef::UColorThemeItemDef(UColorTheme* theme) : theme_(theme) {}

bool UColorThemeItemDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    // A row without an item is the add row. This also covers a missing theme, where refreshRows
    // and the editor still give the list its one row. The colour cell of the add row stays
    // unpainted.
    UColorThemeItem* item = theme_ ? theme_->itemAt(row) : nullptr;
    if (item) {
        if (column == kColorColumn) {
            UColor colour;
            item->getColor(colour);
            port.setBrush(UBrush(colour));
            port.fillRect(rect);
        } else if (column == kNameColumn) {
            const String name = wide(item->getName());
            port.drawString(name.text16(), rect, UDrawDevice::kAlignLeft, kNameInset);
        }
        return true;
    }
    if (column == kNameColumn) {
        String text(u"<");
        text.append(ConstString(kAddItem.text()));
        text.append(ConstString(u"...>"));
        text.toWideString();
        UScheme* scheme = currentScheme();
        UFont font(scheme ? scheme->getFont(UScheme::kListFont) : UFont());
        font.setColor(UColor(kAddRowStandardColour));
        port.setFont(font);
        port.drawString(text.text16(), rect, UDrawDevice::kAlignLeft, kNameInset);
    }
    return true;
}

void UColorThemeItemDef::refreshRows()
{
    if (UMatrixView* view = getMatrixView()) {
        // One more row than there are items, for the add row: 5 items give 6 rows, with row 5
        // adding. drawCell and editCell rely on this, as they recognise that row by itemAt finding
        // nothing.
        view->setRowCount(theme_ ? theme_->countItems() + 1 : 1);
        view->invalidate();
    }
}

bool UColorThemeItemDef::editCell(const URect&, int32_t column, int32_t row, bool continued)
{
    if (continued || !theme_ || row < 0)
        return true;
    // The picker and the prompts run while this call is still on the stack, and the panel may be
    // closed meanwhile, for instance by a change of skin. The reference keeps the definition alive
    // until the call returns.
    IPtr<UColorThemeItemDef> keepSelf(this);
    UColorThemeItem* item = theme_->itemAt(row);
    if (item && column == kColorColumn) {
        UColor colour;
        item->getColor(colour);
        // The constructor announces its colour before this object is a dependent, so the opening
        // colour does not come back as a pick. Passing 0 chooses the framework's own dialog, where
        // several presses of Apply can report several colours in one run.
        IPtr<UColorSelector> picker = IPtr<UColorSelector>::adopt(new (std::nothrow) UColorSelector(colour, 0));
        if (!picker)
            return true;
        // Set before the run because onChanged takes a picker's colour only while an item is being
        // edited. Afterwards the dependency is removed before the field is cleared and the picker
        // is released.
        edited_ = item;
        FObject::addDependent(picker.get(), static_cast<IDependent*>(this));
        picker->run();
        FObject::removeDependent(picker.get(), static_cast<IDependent*>(this));
        edited_ = nullptr;
        return true;
    }
    if (item && column == kNameColumn) {
        const String current = wide(item->getName());
        String name;
        // A dismissed prompt changes nothing, while a confirmed empty name removes the item.
        // Removal alters the number of rows and needs refreshRows; a rename keeps the rows, so
        // redrawing one is enough.
        if (!askText(kRenameItem.text(), kNameLabel.text(), &current, name, false))
            return true;
        if (name.isEmpty()) {
            theme_->removeItem(item);
            refreshRows();
        } else {
            item->setName(name);
            if (UMatrixView* view = getMatrixView())
                view->invalidateRow(row);
        }
        return true;
    }
    if (!item && column == kNameColumn) {
        IPtr<UStringListValue> names = IPtr<UStringListValue>::adopt(new (std::nothrow) UStringListValue);
        if (!names)
            return true;
        // Fills the choices with the scheme's own colour names, each prefixed with "scheme.". They
        // are offers only: the code below checks the answer for emptiness, not for being one of
        // them.
        for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
            String entry("scheme.");
            entry.append(ConstString(UScheme::colorName(i)));
            entry.toWideString();
            names->add(entry.text16());
        }
        String name;
        if (askChoice(kAddItem.text(), kNameLabel.text(), nullptr, name, names.get()) && !name.isEmpty()) {
            // The item returned is not needed here. refreshRows reads the count from the theme
            // afresh instead of adding one, so the list is right whether or not the call made a
            // new item.
            theme_->getItem(name, true);
            refreshRows();
        }
    }
    return true;
}

void UColorThemeItemDef::onChanged(CmObject* changedObject, int32_t message)
{
    if (!edited_ || !changedObject || !changedObject->isTypeOf("UColorSelector")) {
        UMatrixDef::onChanged(changedObject, message);
        return;
    }
    const UColor& chosen = static_cast<UColorSelector*>(changedObject)->getColor();
    UColor current;
    edited_->getColor(current);
    // The picker announces every store, even of an equal colour. After Apply with a new colour,
    // pressing OK sends the same one again; it equals the item's colour by then, and the theme is
    // not applied a second time.
    if (chosen.getRGB() == current.getRGB())
        return;
    edited_->setColor(chosen);
    UColorThemeManager::instance().applyTheme(theme_, edited_);
    // UColorThemeEditor::themeChanged passes over the item being picked, so the changed colour
    // cell has to be redrawn here. The focus row stands for the edited item's row.
    if (UMatrixView* view = getMatrixView())
        view->invalidateRow(view->getFocusRow());
}

// ---- UColorThemeEditor

UColorThemeEditor::UColorThemeEditor(const URect& frame) : UView(frame, ConstString(""))
{
    UColorThemeManager& manager = UColorThemeManager::instance();
    UColorTheme* theme = manager.getCurrentTheme();
    const int32_t width = getWidth();
    // The list keeps at least one row's height: a view 250 high gives it 190, while one 70 high
    // would leave 10 and gets 16 instead. The preset selector is placed from the bottom of this
    // rectangle, so it moves with it.
    const URect listFrame(0, 0, width, std::max(getHeight() - kBottomSpace, kRowHeight));
    auto* columns = new UColumnList(0);
    columns->addColumn(kColorColumnWidth, ConstString(""));
    columns->addColumn(std::max(width - kColorColumnWidth, 1), ConstString(""));
    definition_ = new UColorThemeItemDef(theme);
    list_ = new UMatrixView(listFrame, UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UScrollView::kVerticalBar,
                            definition_,
                            columns, 0, 0);
    list_->setRowHeight(kRowHeight);
    list_->setRowCount(theme ? theme->countItems() + 1 : 1);
    list_->setAttachment(kAttachAll);
    addView(list_);

    UScheme* scheme = currentScheme();
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    presetValue_ = new UPresetListValue(theme, theme ? theme->getPresetList() : nullptr,
                                        &UColorThemeManager::getPresetHandler());
    auto* presets = new UPresetView(UPoint(listFrame.left, listFrame.bottom + margin), presetValue_, true);
    presets->setAttachment(kAttachBottom);
    addView(presets);
    // Comes last because themeChanged uses list_ and definition_ without testing them; both must
    // exist before the manager can call.
    manager.addDependent(this, 0);
}

UColorThemeEditor::~UColorThemeEditor()
{
    // Leaves the manager first, so no theme change can reach an editor that is being taken apart.
    // Then the one reference held on the preset value since the constructor is given up.
    UColorThemeManager::instance().removeDependent(this);
    presetValue_->release();
}

void UColorThemeEditor::themeChanged(UColorTheme* theme, UColorThemeItem* item)
{
    // The test of item itself is needed: a change of the whole theme comes with null, and outside
    // a pick the edited item is null too, so comparing alone would skip the refresh. While a pick
    // is on, a change of any other item still refreshes the list.
    if (item && item == definition_->getEditedItem())
        return;
    list_->setRowCount((theme ? theme->countItems() : 0) + 1);
    list_->invalidate();
    if (UWindow* window = getWindow())
        window->redraw();
}

// ---- UColorThemePanel

MetaClass UColorThemePanel::metaClass("UColorThemePanel", nullptr, nullptr, &UPanel::metaClass);

UColorThemePanel::UColorThemePanel()
    : UPanel(URect(0, 0, kWidth, kHeight), 0, ConstString(kColorThemeTitle.text())), closeValue_(new UIntValue(0, 1))
{
    setSizeLimits(URect(kWidth, kHeight, 0, 0));
    UScheme* scheme = getDefaultScheme();
    const int32_t m = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    const int32_t w = scheme ? scheme->getMetric(UScheme::kButtonWidth) : 0;
    const int32_t h = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 0;
    // Leaves room below for the button and a margin on either side of it. With a margin of 8 and a
    // button of 80 by 20 the editor spans 8 to 392 across and 8 to 264 down, and the button takes
    // 312 to 392 and 272 to 292. Without a scheme all three metrics are 0 and no button is made.
    const URect editorFrame(m, m, kWidth - m, kHeight - h - m - m);
    editor_ = new UColorThemeEditor(editorFrame);
    editor_->setAttachment(kAttachAll);
    addView(editor_);

    closeValue_->setController(this, 0, false);
    const URect buttonFrame(editorFrame.right - w, editorFrame.bottom + m, editorFrame.right, editorFrame.bottom + m + h);
    closeButton_ = scheme ? scheme->createControl(UScheme::kTextButtonControl, buttonFrame, 0, closeValue_, kClose.text())
                          : nullptr;
    if (closeButton_) {
        closeButton_->setAttachment(kAttachRight | kAttachBottom);
        addView(closeButton_);
    }
}

UColorThemePanel::~UColorThemePanel()
{
    // The button is a child view and can hold this value until the base class has destroyed its
    // views. Detaching first means a late change cannot call the panel after its own part is gone.
    closeValue_->setController(nullptr, 0, false);
    closeValue_->release();
}

void UColorThemePanel::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == closeValue_) {
        // Only a value other than 0 counts, so the button's return to 0 does not close the panel.
        // The close is posted, not carried out here, because this call comes from the button's own
        // value and closing would take the button down beneath it.
        if (closeValue_->getInt() != 0)
            postClose();
        return;
    }
    UPanel::onChanged(changedObject, message);
}

void UColorThemePanel::skinChanged() { postClose(); }

bool UColorThemePanel::close(bool byUser)
{
    // If the base class refuses to close, the panel stays open and must keep its reference, so
    // cancelOnceClosed runs only after a successful close.
    if (!UPanel::close(byUser))
        return false;
    cancelOnceClosed();
    return true;
}

} // namespace vorn
