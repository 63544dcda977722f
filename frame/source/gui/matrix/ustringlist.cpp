// UStringList: rows of texts in a list view with the selection mirrored in a value; and the
// drawing of its rows.
#include "gui/matrix/ustringlist.h"

#include "collect/cmcontainer.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/utextedit.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/clipboardshortcuts.h"

#include <algorithm>
#include <memory>

namespace vorn {

namespace {

constexpr char16_t kSeparator[] = u"~-~";

// The list view's style: the view keeps the selection itself, and a title shows the header.
uint64_t listStyle(uint64_t style, const char16_t* headerTitle)
{
    style &= ~(uint64_t(0x1000000) | uint64_t(0x8000000));
    if (headerTitle)
        style |= UScrollView::kHeader;
    return style;
}

UColumnList* titledColumns(const char16_t* headerTitle)
{
    if (!headerTitle)
        return nullptr;
    auto* columns = new UColumnList(0);
    columns->addColumn(100, ConstString(headerTitle));
    return columns;
}

const CmString* rowAt(const CmLinkedList& rows, int32_t index)
{
    if (index < 0 || index >= rows.count())
        return nullptr;
    return static_cast<const CmString*>(rows.at(index));
}

} // namespace

UStringListDef::UStringListDef(const CmLinkedList& rows, const UFont& font, int32_t listFlags)
    : rows_(rows), font_(font), listFlags_(listFlags)
{
}

UStringListDef::UStringListDef(const UStringListDef& other)
    : UMatrixDef(other), rows_(other.rows_), font_(other.font_), listFlags_(other.listFlags_),
      markedRow_(other.markedRow_)
{
}

void UStringListDef::beginDraw(const URect&)
{
    drawRows_.reset(rows_.newIterator());
    drawRow_ = 0;
}

void UStringListDef::endRow()
{
    if (!drawRows_)
        return;
    drawRows_->next();
    ++drawRow_;
}

void UStringListDef::endDraw()
{
    drawRows_.reset();
    drawRow_ = -1;
}

const char16_t* UStringListDef::displayText(const char16_t* text) const
{
    return (listFlags_ & UStringList::kTranslateRows) != 0 ? UTranslator::translateText(text) : text;
}

bool UStringListDef::editCell(const URect& rect, int32_t column, int32_t row, bool forced)
{
    const CmString* text = rowAt(rows_, row);
    UMatrixView* view = getMatrixView();
    if (!text || !view || (listFlags_ & (UStringList::kRenameOnDoubleClick | UStringList::kRenameOnClick)) == 0)
        return false;
    if ((listFlags_ & UStringList::kRenameOnClick) == 0 && !forced) {
        UController* controller = UController::instance();
        if (!controller || !controller->isDoubleClick())
            return false;
    }
    auto* value = new UStringValue(text->text16());
    auto* edit = new UTextEdit(rect, 0, value, ConstString(""), -1);
    value->attach(this, 0, false);
    value->release();
    edit->setTextFont(font_);
    if (UScheme* scheme = view->getScheme())
        edit->setBackgroundBrush(scheme->getBrush(UScheme::kListBack));
    edit->setAlignment(1);
    view->setEditControl(edit, true);
    return true;
}

void UStringListDef::onChanged(CmObject* changedObject, int32_t message)
{
    UMatrixView* view = getMatrixView();
    if (!changedObject || !changedObject->isTypeOf("UStringValue", true) || !view || !view->isTypeOf("UStringList", true))
        return;
    String text;
    static_cast<UStringValue*>(changedObject)->toString(text);
    static_cast<UStringList*>(view)->renameSelectedRow(text.text16());
}

bool UStringListDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    const CmString* text = drawRows_ && row == drawRow_ ? static_cast<const CmString*>(drawRows_->current())
                                                         : rowAt(rows_, row);
    if (!text)
        return true;
    if (text->compare(ConstString(kSeparator)) == 0) {
        const int32_t middle = rect.top + (rect.bottom - rect.top) / 2;
        port.moveTo(UPoint(rect.left, middle));
        port.lineTo(UPoint(rect.right, middle));
        return true;
    }
    UFont font(font_);
    font.setColor(port.getFont().color);
    if (row == markedRow_)
        font.addFlags(UFont::kBold);
    port.setFont(font);
    URect textRect(rect);
    textRect.left += 3;
    port.drawString(displayText(text->text16()), textRect, 1, 0);
    return true;
}

UStringList::UStringList(const URect& frame, uint64_t style, int32_t listFlags, const char16_t* headerTitle)
    : UMatrixView(frame, listStyle(style, headerTitle),
                  new UStringListDef(rows_, font_, listFlags), titledColumns(headerTitle),
                  -1, 0),
      listFlags_(listFlags),
      selection_(new UIntValue(-1, -1))
{
    stringDef_ = static_cast<UStringListDef*>(getDefinition());
    rows_.setOwnership(CmContainer::kTakesOver);
    UScheme* scheme = getScheme();
    const int32_t rowHeight = scheme ? scheme->getMetric(7) : 18;
    if (rowHeight > 0) {
        URect trimmed(getFrameRect());
        trimmed.bottom -= getHeight() % rowHeight;
        setFrame(trimmed, false);
    }
    if (scheme)
        font_ = scheme->getFont(UScheme::kListFont);
    setRowHeight(rowHeight);
    setScrollSteps(getHorizontalStep(), rowHeight);
    selection_->setInt(-1);
}

UStringList::~UStringList()
{
    selection_->release();
}

void UStringList::rowsChanged()
{
    selection_->setMax(rows_.count() - 1);
    setRowCount(rows_.count());
}

void UStringList::fitColumnTo(const char16_t* text)
{
    if ((getMatrixStyle() & kGrowColumn) == 0 || !text)
        return;
    UColumnList* columns = getColumnList();
    if (!columns || columns->getColumnCount() == 0)
        return;
    URect size;
    measureStringWithFont(font_, text, size);
    const int32_t wanted = size.getWidth() + 6;
    if (columns->totalVisibleWidth() < wanted)
        columns->setColumnWidth(columns->columnNumberOfVisible(0), wanted);
}

bool UStringList::insertText(int32_t index, const char16_t* text)
{
    auto* row = new CmString(text ? text : u"");
    if (!rows_.insertAt(index, row)) {
        row->release();
        return false;
    }
    fitColumnTo(row->text16());
    rowsChanged();
    return true;
}

void UStringList::addRowString(const char16_t* text)
{
    insertText(rows_.count(), text);
}

void UStringList::insertRow(int32_t index, const char16_t* text)
{
    if (index >= 0 && index <= rows_.count())
        insertText(index, text);
}

void UStringList::addRowSorted(const char16_t* text)
{
    const String shown(stringDef_->displayText(text ? text : u""));
    int32_t index = 0;
    // One walk of the list: looking each row up by index would start from its head every time.
    std::unique_ptr<CmIterator> rows(rows_.newIterator());
    while (rows && !rows->done()) {
        const auto* row = static_cast<const CmString*>(rows->next());
        if (ConstString(stringDef_->displayText(row->text16())).compare(shown) > 0)
            break;
        ++index;
    }
    insertText(index, text);
}

void UStringList::setRowText(int32_t index, const char16_t* text)
{
    auto* row = const_cast<CmString*>(rowAt(rows_, index));
    if (!row)
        return;
    static_cast<FString&>(*row) = FString(text ? text : u"");
    fitColumnTo(row->text16());
    invalidateRow(index);
}

void UStringList::renameSelectedRow(const char16_t* text)
{
    const int32_t row = selection_->getInt();
    if (row < 0 || row >= rows_.count())
        return;
    setRowText(row, text);
    selection_->edit(row);
}

void UStringList::clearSelectionReported()
{
    if (selection_->getInt() != -1)
        selection_->edit(-1);
}

void UStringList::removeRow(int32_t index)
{
    if (index >= 0 && index < rows_.count()) {
        if (selection_->getInt() == index)
            clearSelectionReported();
        rows_.removeAt(index);
    }
    rowsChanged();
}

void UStringList::removeAllRows()
{
    clearSelectionReported();
    rows_.removeAll();
    rowsChanged();
}

void UStringList::setRows(const CmContainer& strings)
{
    removeAllRows();
    for (int32_t i = 0; i < strings.count(); ++i) {
        CmObject* item = strings.at(i);
        if (item && item->isTypeOf("CmString", true))
            insertText(rows_.count(), static_cast<CmString*>(item)->text16());
    }
}

void UStringList::widenToFit(int32_t extra, int32_t maximum)
{
    int32_t widest = 0;
    std::unique_ptr<CmIterator> rows(rows_.newIterator());
    while (rows && !rows->done()) {
        URect size;
        measureStringWithFont(font_, stringDef_->displayText(static_cast<const CmString*>(rows->next())->text16()), size);
        widest = std::max(widest, size.getWidth());
    }
    const int32_t wanted = std::min(widest + extra, maximum);
    if (wanted <= getWidth())
        return;
    URect frame(getFrameRect());
    frame.right += wanted - getWidth();
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, false);
}

const char16_t* UStringList::getRowText(int32_t index) const
{
    const CmString* row = rowAt(rows_, index);
    return row ? row->text16() : u"";
}

void UStringList::setMarkedRow(int32_t row)
{
    stringDef_->setMarkedRow(row);
    invalidateRow(-1);
}

int64_t UStringList::notify(FMessage* message)
{
    if (message && (listFlags_ & kCopyToClipboard)) {
        if (message->isId("ContextMenu")) {
            CmObject* menu = message->getObject("Menu");
            if (menu && menu->isTypeOf("UMenu", true)) {
                static_cast<UMenu*>(menu)->appendItem(u"Copy To Clipboard", kCopyTag, this);
                return 2;
            }
        } else if (message->isId("MenuSelect") && message->getInt("Tag") == kCopyTag) {
            copyRowsToClipboard();
            return 1;
        }
    }
    return UMatrixView::notify(message);
}

void UStringList::copyRowsToClipboard()
{
    String text;
    std::unique_ptr<CmIterator> rows(rows_.newIterator());
    while (rows && !rows->done()) {
        text.append16(static_cast<const CmString*>(rows->next())->text16());
        text.appendChar16(u'\n');
    }
    IPtr<CmString> copy = IPtr<CmString>::adopt(new CmString(text));
    copyObjectToClipboard(copy.get());
}

void UStringList::selectRow(int32_t row)
{
    UMatrixView::selectRow(row);
    if (row >= 0 && row < rows_.count())
        selection_->edit(row);
}

void UStringList::deselectRow(int32_t row)
{
    UMatrixView::deselectRow(row);
    clearSelectionReported();
}

void UStringList::deselectAll()
{
    UMatrixView::deselectAll();
    clearSelectionReported();
}

} // namespace vorn
