// The plug matrix: columns, the definition's drawing and clicks, and the value's redirections.
#include "gui/dialogs/uplugmatrix.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Scheme colour of a disabled table's texts and marks.
constexpr int32_t kDisabledColour = 14;
// Client colours of a marker: selected and not selected rows.
constexpr int32_t kMarkerSelectedSlot = 3;
constexpr int32_t kMarkerSlot = 4;
// The tag of the value an in-place text editor edits.
constexpr int32_t kTextEditTag = 1;
// Text flags of a cell's text: vertically centred and cut at the cell.
constexpr uint32_t kCellTextFlags = 3;

FUnknown* createMatrixValue()
{
    UMatrixValue* value = new (std::nothrow) UMatrixValue;
    // The cast picks one interface pointer explicitly, because the class inherits from UIntValue
    // as well as IPlugMatrix. A failed allocation gives null.
    return value ? static_cast<IValue2*>(value) : nullptr;
}

const MetaClass matrixValueClass(nullptr, &createMatrixValue, UMatrixValue::classId().data(), nullptr);

std::string columnName(const UPlugColDef& column)
{
    // Works on a copy, since the conversion to multibyte text changes the string. The source and
    // findColumn identify columns by this narrow name.
    String name(column.getName());
    name.toMultiByte();
    return name.text8() ? name.text8() : "";
}

} // namespace

const FUID& IPlugMatrixSource::iid()
{
    static const FUID id = FUID::fromInts(0x60796A4B, 0x556A4B8E, 0x8BCFAFB5, 0xDB6FAEEF);
    return id;
}

const FUID& IPlugMatrix::iid()
{
    static const FUID id = FUID::fromInts(0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF);
    return id;
}

const FUID& UMatrixValue::classId()
{
    static const FUID id = FUID::fromInts(0xC1B3E7B4, 0x72C54C60, 0x8ED701E1, 0xDA039AB6);
    return id;
}

// ---- UPlugColDef ----

UPlugColDef::UPlugColDef(const ConstString& name, int32_t kindAndOptions, int32_t parameter, UBitmap* bitmap)
    : name_(name), kindAndOptions_(kindAndOptions), parameter_(parameter), bitmap_(bitmap)
{
    if (bitmap_)
        bitmap_->addRef();
}

UPlugColDef::UPlugColDef(const UPlugColDef& other)
    : CmObject(other), name_(other.name_), kindAndOptions_(other.kindAndOptions_), parameter_(other.parameter_),
      bitmap_(other.bitmap_)
{
    if (bitmap_)
        bitmap_->addRef();
}

UPlugColDef::~UPlugColDef()
{
    if (bitmap_)
        bitmap_->release();
}

// ---- UPlugMatrixDef ----

UPlugMatrixDef::~UPlugMatrixDef() { setSource(nullptr); }

void UPlugMatrixDef::addColumn(const ConstString& name, int32_t kindAndOptions, int32_t parameter, UBitmap* bitmap)
{
    UPlugColDef* column = new (std::nothrow) UPlugColDef(name, kindAndOptions, parameter, bitmap);
    // adopt takes over the reference from new. Without memory the column is left out silently, and
    // later columns move up one index.
    if (column)
        columns_.push_back(IPtr<UPlugColDef>::adopt(column));
}

int32_t UPlugMatrixDef::findColumn(const char* name) const
{
    if (!name)
        return -1;
    // The comparison is exact and the first match wins, so of two columns with the same name only
    // the first is found by name.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columnName(*columns_[i]) == name)
            return int32_t(i);
    return -1;
}

UPlugColDef* UPlugMatrixDef::getColumn(int32_t index) const
{
    // Callers pass indices unchecked and rely on this range test, which answers null for a
    // negative or too large index.
    return index >= 0 && index < countColumns() ? columns_[size_t(index)].get() : nullptr;
}

void UPlugMatrixDef::setSource(IPlugMatrixSource* source)
{
    // Retaining first keeps a source alive when it is set again while the definition holds its
    // last reference.
    if (source)
        source->addRef();
    if (source_)
        source_->release();
    source_ = source;
}

void UPlugMatrixDef::setRowCount(int32_t count)
{
    // While a view is attached it owns the row count; rowCount_ serves only the time without one,
    // and setMatrixView carries the number across.
    if (UMatrixView* view = getMatrixView())
        view->setRowCount(count);
    else
        rowCount_ = count;
}

int32_t UPlugMatrixDef::getRowCount() const
{
    UMatrixView* view = getMatrixView();
    return view ? view->getRowCount() : rowCount_;
}

void UPlugMatrixDef::setMatrixView(UMatrixView* view)
{
    // The count must be read before the base call lets go of the view. For example, setMax(9)
    // without a view stores 10, an attached view receives 10, and whatever it holds on detaching
    // is stored here again.
    if (!view && getMatrixView())
        rowCount_ = getMatrixView()->getRowCount();
    UMatrixDef::setMatrixView(view);
    if (view)
        view->setRowCount(rowCount_);
}

bool UPlugMatrixDef::rowSelected(int32_t row)
{
    // The owner's integer is the view's selection already: it announces the change as an edit.
    if (owner_) {
        // The owner is null once the value has been destroyed while a view still keeps the
        // definition; a selection is then reported to nobody.
        owner_->changed(kMsgChanged);
        owner_->edited();
    }
    return true;
}

bool UPlugMatrixDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UMatrixView* view = getMatrixView();
    UPlugColDef* def = getColumn(column);
    // True is returned for every cell, even when nothing is drawn: a missing source, a source that
    // fails or a column out of range just leaves the cell blank.
    if (!source_ || !view || !def)
        return true;
    // A definition without an owner counts as enabled.
    const bool enabled = !owner_ || owner_->isEnabled();
    UScheme* scheme = view->getScheme();
    const std::string name = columnName(*def);
    switch (def->getType()) {
    case UPlugColDef::kText:
    case UPlugColDef::kRowNumber: {
        String text;
        if (def->getType() == UPlugColDef::kText) {
            if (source_->getText(row, name.c_str(), text) != kResultOk || text.isEmpty())
                return true;
        } else {
            char number[16];
            // Rows count from 0 but are shown from 1, so row 0 reads "1". Sixteen bytes hold any
            // 32-bit number with its sign and terminator.
            std::snprintf(number, sizeof(number), "%d", row + 1);
            text.assign8(number);
        }
        text.toWideString();
        if (!enabled && scheme) {
            UFont font(port.getFont());
            font.color = scheme->getColor(kDisabledColour);
            port.setFont(font);
        }
        // The column's parameter adds its bits to the fixed cell flags: a parameter of 4 gives 4 |
        // 3 = 7.
        port.drawString(text.text16(), rect, uint32_t(def->getParameter()) | kCellTextFlags, 0);
        return true;
    }
    case UPlugColDef::kCheckBox: {
        uint8_t flag = 0;
        if (source_->getFlag(row, name.c_str(), flag) != kResultOk || !scheme)
            return true;
        const UColor mark = enabled ? UColor(18) : scheme->getColor(kDisabledColour);
        scheme->drawCheckBox(port, rect, flag ? 1 : 0, UColor(7), scheme->getColor(28), mark, 13);
        return true;
    }
    case UPlugColDef::kMarker: {
        uint8_t flag = 0;
        // Unlike the check box, which is drawn in both states, a marker leaves no trace when its
        // flag is 0.
        if (source_->getFlag(row, name.c_str(), flag) != kResultOk || !flag)
            return true;
        UColor colour = getClientColor(view->isRowSelected(row) ? kMarkerSelectedSlot : kMarkerSlot);
        // The disabled colour replaces the one chosen by selection, so selected and other rows
        // look alike in a disabled table.
        if (!enabled && scheme)
            colour = scheme->getColor(kDisabledColour);
        port.setBrush(UBrush(colour));
        port.fillRect(rect);
        return true;
    }
    case UPlugColDef::kIcon: {
        uint8_t flag = 0;
        if (source_->getFlag(row, name.c_str(), flag) != kResultOk || !flag || !def->getBitmap())
            return true;
        // The bitmap keeps its own size and is centred in the cell: 16 by 16 in a cell 20 high
        // leaves 2 above and below.
        Rect place(0, 0, def->getBitmap()->getWidth(), def->getBitmap()->getHeight());
        place.centerIn(rect);
        port.drawBitmapAt(def->getBitmap(), UPoint(place.left, place.top), UDrawDevice::kTransferColorKey);
        return true;
    }
    default:
        return true;
    }
}

bool UPlugMatrixDef::editCell(const URect& rect, int32_t column, int32_t row, bool continued)
{
    UPlugColDef* def = getColumn(column);
    // False means the click is not used for editing. A continued click is refused here, so holding
    // the button down does not flip a flag again and again.
    if (continued || row < 0 || !def || !source_ || !def->hasOption(UPlugColDef::kEditable))
        return false;
    if (owner_ && !owner_->isEnabled())
        return false;
    // The click itself carries no double-click mark, so the application's controller is asked;
    // without one the cell cannot be edited.
    if (def->hasOption(UPlugColDef::kDoubleClickOnly)) {
        UController* controller = UController::instance();
        if (!controller || !controller->isDoubleClick())
            return false;
    }
    const int32_t type = def->getType();
    if (type == UPlugColDef::kRowNumber)
        return false;
    const std::string name = columnName(*def);
    if (type == UPlugColDef::kText) {
        String text;
        // An empty text is refused like a failed read, so a blank text cell opens no editor.
        if (source_->getText(row, name.c_str(), text) != kResultOk || text.isEmpty())
            return false;
        text.toWideString();
        auto* editor = new (std::nothrow) UTextEdit(rect, 0, static_cast<UValue*>(nullptr), ConstString(), 0);
        auto* edited = new (std::nothrow) UStringValue(text.text16());
        // Either allocation may fail alone, so the one that succeeded is released before giving
        // up.
        if (!editor || !edited) {
            if (editor)
                editor->release();
            if (edited)
                edited->release();
            return false;
        }
        // Only the low eight bits of the parameter reach the editor: 0x102 becomes 0x02.
        editor->setAlignment(uint8_t(def->getParameter()));
        // The string value is a working copy of the cell's text. Its change comes back through
        // onChanged, which passes the new text to the source.
        return editCellValue(edited, kTextEditTag, 0, rect, editor) != nullptr;
    }
    // The other column types are edited by flipping their flag, with no editor: 0 becomes 1 and
    // any other number becomes 0.
    uint8_t flag = 0;
    if (source_->getFlag(row, name.c_str(), flag) != kResultOk)
        return true;
    // The row is redrawn only if the source accepts the new flag, and drawing then asks the source
    // again, so the table shows the source's state and not an assumed one.
    if (source_->setFlag(row, name.c_str(), flag ? 0 : 1) == kResultOk)
        if (UMatrixView* view = getMatrixView())
            view->invalidateRow(row);
    return true;
}

void UPlugMatrixDef::onChanged(CmObject* changedObject, int32_t message)
{
    UMatrixView* view = getMatrixView();
    // Only a string value is taken as edited cell text; anything else, or a change arriving
    // without a view or source, goes to the base class.
    if (!changedObject || !changedObject->isTypeOf("UStringValue", true) || !view || !source_) {
        UMatrixDef::onChanged(changedObject, message);
        return;
    }
    // The cell is not remembered by editCell but read from the view's focus, so the focus must
    // still be on the edited cell when the change arrives.
    UPlugColDef* def = getColumn(view->getFocusColumn());
    if (!def || def->getType() != UPlugColDef::kText)
        return;
    String text;
    static_cast<UStringValue*>(changedObject)->toString(text);
    text.toWideString();
    const int32_t row = view->getFocusRow();
    // An empty string stands in for a null text pointer, so clearing a cell still hands the source
    // a valid string.
    if (source_->setText(row, columnName(*def).c_str(), text.text16() ? text.text16() : u"") == kResultOk)
        view->invalidateRow(row);
}

// ---- UMatrixValue ----

UMatrixValue::UMatrixValue() : UIntValue(0, 0), definition_(new UPlugMatrixDef(this)) {}

UMatrixValue::UMatrixValue(const UMatrixValue& other)
    : UIntValue(other), IPlugMatrix(), definition_(new UPlugMatrixDef(this))
{
    // Columns are rebuilt one by one in a definition owned by the copy, so later additions to one
    // table do not show in the other; bitmaps are shared by reference. Source and view are not
    // taken over, so the copy draws no cells until setSource is called.
    for (int32_t i = 0; i < other.definition_->countColumns(); ++i) {
        const UPlugColDef* column = other.definition_->getColumn(i);
        definition_->addColumn(column->getName(), column->getKindAndOptions(), column->getParameter(),
                               column->getBitmap());
    }
    definition_->setRowCount(other.definition_->getRowCount());
}

UMatrixValue::~UMatrixValue()
{
    // A view may keep the definition longer than the value lives.
    definition_->clearOwner();
    definition_->release();
}

tresult UMatrixValue::queryInterface(const uint8_t* iid, void** obj)
{
    // The matrix interface is tried first; other ids go on to UIntValue.
    if (answerInterface<IPlugMatrix>(this, iid, obj))
        return kResultOk;
    return UIntValue::queryInterface(iid, obj);
}

UMatrixView* UMatrixValue::view() const { return definition_->getMatrixView(); }

void UMatrixValue::setInt(int32_t value)
{
    // The integer of this value is the selected row and lives in the view. Without a view the call
    // has no effect, and the number is not kept for later.
    if (UMatrixView* table = view())
        table->selectRow(value);
}

int32_t UMatrixValue::getInt()
{
    UMatrixView* table = view();
    // Without a view this answers 0, whereas getSelectedRow answers -1, so only the latter tells a
    // missing table from a selected first row.
    return table ? table->getSelectedRow() : 0;
}

// The maximum is the last row index, so 9 gives 10 rows and -1 gives none.
void UMatrixValue::setMax(int32_t value) { definition_->setRowCount(value + 1); }

void UMatrixValue::enable(bool state)
{
    // The old state has to be compared before the base call overwrites it; cells read it while
    // drawing, so a real change needs a redraw.
    const bool changed = state != isEnabled();
    UIntValue::enable(state);
    if (changed)
        redrawRow(-1);
}

tresult UMatrixValue::setSource(IPlugMatrixSource* source)
{
    definition_->setSource(source);
    return kResultOk;
}

tresult UMatrixValue::setRowCount(int32_t count)
{
    // An unchanged count still asks for a redraw, so a source whose contents changed can refresh
    // the table by setting the same count again.
    if (count == definition_->getRowCount())
        return redrawRow(-1);
    definition_->setRowCount(count);
    return kResultOk;
}

tresult UMatrixValue::redrawRow(int32_t row)
{
    if (UMatrixView* table = view())
        table->invalidateRow(row);
    return kResultOk;
}

tresult UMatrixValue::selectRow(int32_t row)
{
    // Row -1 stands for all rows, here and in deselectRow. Without a view nothing happens, yet the
    // result is still kResultOk.
    if (UMatrixView* table = view()) {
        if (row == -1)
            table->selectAll();
        else
            table->selectRow(row);
    }
    return kResultOk;
}

tresult UMatrixValue::deselectRow(int32_t row)
{
    if (UMatrixView* table = view()) {
        if (row == -1)
            table->deselectAll();
        else
            table->deselectRow(row);
    }
    return kResultOk;
}

int32_t UMatrixValue::getRowCount() { return definition_->getRowCount(); }

bool UMatrixValue::isRowSelected(int32_t row)
{
    UMatrixView* table = view();
    return table && table->isRowSelected(row);
}

int32_t UMatrixValue::getSelectedRow()
{
    UMatrixView* table = view();
    return table ? table->getSelectedRow() : -1;
}

tresult UMatrixValue::showCell(const char* column, int32_t row)
{
    if (UMatrixView* table = view()) {
        // A null or unknown column name gives -1 and falls back to column 0, so the row is still
        // scrolled into view.
        const int32_t index = definition_->findColumn(column);
        table->scrollCellIntoView(index < 0 ? 0 : index, row);
    }
    return kResultOk;
}

} // namespace vorn
