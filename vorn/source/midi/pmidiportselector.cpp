// PMidiPortSelector: the rows of the ports found, the check boxes drawn from the caller's list,
// and the clicks that toggle a port and tell the listener.
#include "midi/pmidiportselector.h"

#include "base/classfactory.h"
#include "collect/cmlinkedlist.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "devices/pport.h"
#include "devices/pportregistry.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"

#include <algorithm>

namespace vorn {

namespace {

// Shows the ports a registry query found as rows with a check box and a name, and lets clicks
// choose among them. The definition runs the query once and holds a reference to each port, while
// the caller's list alone records which are chosen. Drawing looks each port up in that list; a
// click changes the list, redraws the row and then tells the listener. A change made to the list
// elsewhere shows only when the row is next drawn.
constexpr uint64_t kSelectorStyle = 0x20000002;
// The scheme's colours of the check mark and of the box.
constexpr int32_t kCheckColorIndex = 19;
constexpr int32_t kBoxColorIndex = 6;

UColor schemeColor(int32_t index)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    return scheme ? scheme->getColor(index) : UColor();
}

// The order of the columns must match the Column enum: the first added is kCheckColumn, the second
// kPortColumn.
UColumnList* selectorColumns()
{
    auto* columns = new UColumnList();
    columns->addColumn(25, ConstString(), 25);
    columns->addColumn(300, ConstString(UTranslator::translateText(u"Port")), 220);
    return columns;
}

} // namespace

MetaClass PMidiPortSelector::metaClass("PMidiPortSelector", nullptr, nullptr, &UMatrixView::metaClass);

PMidiPortSelectionDef::PMidiPortSelectionDef(const PPortQuery& query, CmLinkedList* selected, bool coloured,
                                             CmObject* listener)
    : selected_(selected), coloured_(coloured), listener_(listener), checkColor_(schemeColor(kCheckColorIndex)),
      boxColor_(schemeColor(kBoxColorIndex))
{
    PPortRegistry::instance().findPorts(query, ports_);
    // The references keep each row's port valid even if it leaves the registry meanwhile; the
    // destructor gives them back.
    for (PPort* port : ports_)
        port->addRef();
}

PMidiPortSelectionDef::~PMidiPortSelectionDef()
{
    for (PPort* port : ports_)
        port->release();
}

PPort* PMidiPortSelectionDef::getPort(int32_t row) const
{
    // A row outside the list, such as -1, yields null, which drawing and clicking both test for.
    return row >= 0 && row < getPortCount() ? ports_[static_cast<size_t>(row)] : nullptr;
}

bool PMidiPortSelectionDef::isChosen(int32_t row) const
{
    PPort* port = getPort(row);
    return port && selected_ && selected_->containsObject(port);
}

void PMidiPortSelectionDef::setMatrixView(UMatrixView* view)
{
    if (view) {
        view->setRowCount(getPortCount());
        if (coloured_) {
            for (const int32_t slot : {0, 2})
                setClientColor(slot, checkColor_);
            for (const int32_t slot : {1, 3})
                setClientColor(slot, boxColor_);
        }
    }
    UMatrixDef::setMatrixView(view);
}

bool PMidiPortSelectionDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    if (column == kCheckColumn) {
        drawCheckBox(port, rect, isChosen(row));
    } else if (column == kPortColumn) {
        if (PPort* shown = getPort(row))
            port.drawString(String(shown->getDisplayName().c_str()).text16(), rect, UDrawDevice::kAlignLeft, 0);
    }
    return true;
}

void PMidiPortSelectionDef::drawCheckBox(UDrawPort& port, const URect& rect, bool chosen) const
{
    // A square of the cell's height, centred in the cell.
    URect box(rect);
    // In a cell 25 wide and 18 high the inset leaves a height of 16, and the width is then cut to
    // 16 as well.
    box.insetUniform(1);
    box.right = box.left + (box.bottom - box.top);
    box.centerIn(rect);
    if (!chosen) {
        port.setPen(UPen(boxColor_));
        box.insetUniform(1);
        port.frameRect(box);
        return;
    }
    port.setBrush(UBrush(boxColor_));
    port.setPen(UPen(checkColor_));
    port.fillRect(box);
    port.frameRect(box);
    UPen mark(checkColor_);
    mark.width = 2;
    port.setPen(mark);
    // The strokes use fixed pixel offsets from the lower left corner, so the mark does not scale
    // with the row. With left 4 and bottom 17 they run from (6, 9) to (10, 13) and from (9, 13) to
    // (16, 6).
    port.moveTo(UPoint(box.left + 2, box.bottom - 8));
    port.lineTo(UPoint(box.left + 6, box.bottom - 4));
    port.moveTo(UPoint(box.left + 5, box.bottom - 4));
    port.lineTo(UPoint(box.left + 12, box.bottom - 11));
}

bool PMidiPortSelectionDef::editCell(const URect& rect, int32_t column, int32_t row, bool continued)
{
    // A continued edit leaves the list alone, as toggling again would undo the first toggle.
    if (continued || row < 0)
        return false;
    if (column != kCheckColumn && column != kPortColumn)
        return true;
    PPort* port = getPort(row);
    if (!port || !selected_)
        return true;
    // The list changes before the redraw and the message, since both hand on its new state.
    if (selected_->containsObject(port))
        selected_->remove(port);
    else
        selected_->add(port);
    if (UMatrixView* view = getMatrixView())
        view->invalidateRow(row);
    if (listener_) {
        // The message lives on the stack, so the listener must take what it needs from it during
        // notify.
        FMessage message("EditCell");
        message.setObject("PortSelection", selected_, false);
        listener_->notify(&message);
    }
    return true;
}

// The selector's own style bits are added to the caller's, which therefore cannot switch them off.
PMidiPortSelector::PMidiPortSelector(const URect& frame, uint64_t style, const PPortQuery& query,
                                     CmLinkedList* selected, bool coloured, CmObject* listener)
    : UMatrixView(frame, style | kSelectorStyle | kSunkenFrame,
                  new PMidiPortSelectionDef(query, selected, coloured, listener), selectorColumns(), -1, 0)
{
}

} // namespace vorn
