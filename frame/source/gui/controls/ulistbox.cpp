// UListBox: the rows of its value's range in an inner list view, the selection kept on the
// value's row, and the list definition that draws the rows and edits the value.
#include "gui/controls/ulistbox.h"

#include "base/classfactory.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

namespace {

FUnknown* createListBox() { return static_cast<CmObject*>(new UListBox(URect(), 0, ConstString(""), nullptr)); }

constexpr int32_t kTitledColumnWidth = 100;
constexpr int32_t kTextInset = 3;

// The list's definition: draws the first column's text and turns a selected row into a value edit.
// The list box owns the inner view, which owns this definition, so the back pointer stays valid.
class UListBoxDef : public UMatrixDef
{
public:
    explicit UListBoxDef(UListBox* box) : box_(box) {}

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override
    {
        if (column != 0)
            return false;
        String text;
        if (!getCellText(row, text))
            return true;
        port.drawString(text.text16(), rect, 1, kTextInset);
        return true;
    }
    bool rowSelected(int32_t row) override
    {
        box_->selectValueRow(row);
        return true;
    }
    bool getCellText(int32_t row, String& text) const
    {
        box_->getRowText(row, text);
        return !text.isEmpty();
    }

protected:
    ~UListBoxDef() override = default;

private:
    UListBox* box_;
};

} // namespace

MetaClass UListBox::metaClass("UListBox", &createListBox, nullptr, &UControl::metaClass);

UListBox::UListBox(const URect& frame, uint64_t style, const ConstString& title, UValue* value)
    : UControl(frame, title, value, 0), listStyle_(style), title_(title)
{
    buildList();
}

UListBox::UListBox(const UListBox& other) : UControl(other), listStyle_(other.listStyle_), title_(other.title_)
{
    buildList();
}

void UListBox::buildList()
{
    UColumnList* columns = nullptr;
    if (!title_.isEmpty()) {
        columns = new UColumnList(0);
        columns->addColumn(kTitledColumnWidth, title_);
    }
    list_ = new UMatrixView(URect(0, 0, getWidth(), getHeight()), listStyle_, new UListBoxDef(this), columns, -1, 0);
    addView(list_);
    list_->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    const int32_t rowHeight = list_->getScheme()->getMetric(UScheme::kListRowHeight);
    list_->setRowHeight(rowHeight);
    list_->setScrollSteps(list_->getHorizontalStep(), rowHeight);
    refresh((listStyle_ & kSelectCurrent) != 0);
    // Only a row the list has: a range beyond any list leaves it without rows.
    const int32_t row = rowOf(value_->getInt());
    if (row >= 0 && row < list_->getRowCount())
        list_->scrollCellIntoView(0, row);
}

int32_t UListBox::rowOf(int32_t value) const
{
    // Wide: the distance from the minimum of a range over all of int32 does not fit 32 bits.
    const int64_t row = int64_t(value) - value_->getMin();
    return int32_t(std::clamp<int64_t>(row, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t UListBox::countRows() const
{
    if (value_->isTypeOf("UStringListValue", true))
        return static_cast<UStringListValue*>(value_)->count();
    const int64_t count = int64_t(value_->getMax()) - int64_t(value_->getMin()) + 1;
    return count > std::numeric_limits<int32_t>::max() ? -1 : int32_t(count);
}

void UListBox::getRowText(int32_t row, String& out) const
{
    value_->toStringAtValue(int32_t(int64_t(value_->getMin()) + row), out);
}

void UListBox::selectValueRow(int32_t row)
{
    const int32_t target = int32_t(int64_t(value_->getMin()) + row);
    // A row that shows the current value changes nothing, so no report would clear the flag.
    if (value_->constrain(target) != value_->getInt())
        changing_ = 1;
    IPtr<UValue> keep(value_);
    value_->setInt(target, true);
}

void UListBox::refresh(bool select)
{
    IPtr<UValue> keep(value_);
    const int32_t current = value_->getInt();
    const int32_t rows = countRows();
    list_->setRowCount(rows);
    const int32_t currentRow = rowOf(current);
    if (select && list_->getSelectedRow() != currentRow)
        list_->selectRow(currentRow);

    UColumnList* columns = list_->getColumnList();
    if (!columns || columns->getColumnCount() == 0)
        return;
    const UFont& font = list_->getScheme()->getFont(UScheme::kListFont);
    int32_t widest = 0;
    for (int32_t row = 0; row < list_->getRowCount(); ++row) {
        String text;
        getRowText(row, text);
        URect size;
        measureStringWithFont(font, text.text16(), size);
        if (size.getWidth() > widest)
            widest = size.getWidth();
    }
    if (columns->totalVisibleWidth() < widest + 2 * kTextInset)
        columns->setColumnWidth(columns->columnNumberOfVisible(0), widest + 2 * kTextInset);
}

void UListBox::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || changedObject != static_cast<CmObject*>(value_) || message != kMsgChanged) {
        UControl::onChanged(changedObject, message);
        return;
    }
    IPtr<UListBox> self(this);
    refresh(true);
    if (changing_)
        setEnabled(value_->isEnabled());
    else
        UControl::onChanged(changedObject, message);
    changing_ = 0;
    changed(kMsgChanged);
}

} // namespace vorn
