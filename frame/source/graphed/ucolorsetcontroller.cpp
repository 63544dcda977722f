// The colour set grid: building it, selecting a cell, and keeping grid and set in step; the
// colour fade view.
#include "graphed/ucolorsetcontroller.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/ucolorset.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// Shows a colour set as a grid of cells with optional name fields, writes edits back into the set,
// and draws a gradient between two entries. The tag on a cell's or field's value says which entry
// it stands for, so an edit reaches onChanged as a tag and leaves as a call on the set. Changes of
// the set arrive in the same onChanged, which matches the number of cells before it reloads
// colours and names. Building a grid records the layout flag, container and width that later
// additions rely on.
constexpr uint32_t kCellStyle = 40;
constexpr int32_t kScrollStyle = 258;
constexpr int32_t kScrollStep = 16;
constexpr int32_t kNameWidth = 88;

int32_t metric(int32_t index)
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme())->getMetric(index);
}

// Multiplying by 0x101 repeats the byte in both halves of the 16-bit channel, so 0x80 becomes
// 0x8080 and 0xFF becomes 0xFFFF; a plain shift by 8 would leave white short of the maximum.
UColor colourOf(uint32_t packed)
{
    return UColor(uint16_t(((packed >> 16) & 0xFF) * 0x101), uint16_t(((packed >> 8) & 0xFF) * 0x101),
                  uint16_t((packed & 0xFF) * 0x101));
}

} // namespace

UColorSetController::UColorSetController(UColorSet* set) : set_(set)
{
    if (set_) {
        set_->addRef();
        FObject::addDependent(set_, this);
    }
}

UColorSetController::~UColorSetController()
{
    // Pending messages addressed to this controller are dropped first, before its members are
    // taken apart.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    // A cell or its value can outlive the controller in a view tree, so the value's pointer back
    // to the controller is cleared before the reference held by cells_ is given up.
    for (UColorCell* cell : cells_) {
        if (UValue* value = cell->getValue())
            value->setController(nullptr, 0, false);
        cell->release();
    }
    for (UTextEdit* field : names_) {
        if (UValue* value = field->getValue())
            value->setController(nullptr, 0, false);
        field->release();
    }
    if (set_) {
        // Unhook before releasing: the release may drop the last reference, after which set_ can
        // no longer be passed on.
        FObject::removeDependent(set_, this);
        set_->release();
    }
}

UColorCell* UColorSetController::getCell(int32_t index) const
{
    return index >= 0 && index < int32_t(cells_.size()) ? cells_[size_t(index)] : nullptr;
}

UTextEdit* UColorSetController::getNameField(int32_t index) const
{
    return index >= 0 && index < int32_t(names_.size()) ? names_[size_t(index)] : nullptr;
}

int32_t UColorSetController::selectedIndex() const
{
    if (!selected_ || !selected_->getValue())
        return -1;
    // Works from the tag and not from the position in cells_, because cells from a template may
    // stand in another order: tag 14563 is entry 3.
    return selected_->getValue()->getTag() - kFirstColorTag;
}

// An index without a cell clears the selection and still returns true, so select(-1) is the way to
// unselect.
bool UColorSetController::select(int32_t index)
{
    UColorCell* cell = getCell(index);
    if (cell && cell == selected_)
        return false;
    if (selected_)
        selected_->setSelected(false);
    selected_ = cell;
    if (selected_)
        selected_->setSelected(true);
    return true;
}

// Places cells row by row from left to right, with at least one per row even when the width is
// below one pitch. In the names layout the 110 in the pitch is the cell (22) plus the name field
// (88), so the pitch equals the step used for left.
URect UColorSetController::cellRectOf(int32_t index, int32_t width) const
{
    const int32_t a = metric(0);
    if (flags_ & kNamesLayout) {
        const int32_t h = a / 2;
        const int32_t pitch = h + a + 110;
        const int32_t perRow = std::max(1, width / pitch);
        const int32_t left = (index % perRow) * (kCellSize + h + kNameWidth + a);
        const int32_t top = (index / perRow) * (metric(3) + h);
        return URect(left, top, left + kCellSize, top + kCellSize);
    }
    // The pitch equals the horizontal step, since kCellSize - 2 is 20. With metric 0 at 8 the
    // pitch is 24; a width of 100 gives 4 per row, and index 5 lands in column 1 of row 1 at (24,
    // 24, 46, 46).
    const int32_t pitch = a / 2 + 20;
    const int32_t perRow = std::max(1, width / pitch);
    const int32_t left = (index % perRow) * (kCellSize + a / 2 - 2);
    const int32_t top = (index / perRow) * pitch;
    return URect(left, top, left + kCellSize, top + kCellSize);
}

void UColorSetController::addEntry(UView* container, int32_t index, const URect& cellRect, bool withName)
{
    IPtr<UColorValue> value = IPtr<UColorValue>::adopt(new UColorValue());
    // The colour is written before the controller is attached, so filling the cell does not come
    // back through onChanged as an edit.
    value->setInt(int32_t(set_->getColor(index)));
    value->setController(this, kFirstColorTag + index, false);
    auto* cell = new UColorCell(cellRect, value.get(), kCellStyle, 0);
    // A second reference for cells_; the first one goes to the container with addView.
    // removeLastEntry gives back both.
    cell->addRef();
    cells_.push_back(cell);
    container->addView(cell);
    if (!withName)
        return;
    IPtr<UStringValue> name = IPtr<UStringValue>::adopt(new UStringValue());
    // Same order as for the colour: text first, controller second. Fields are appended in entry
    // order, which lets refreshFromSet match them by position.
    name->setString(set_->getName(index));
    name->setController(this, kFirstNameTag + index, false);
    const int32_t left = cellRect.right + metric(0) / 2;
    auto* field = new UTextEdit(URect(left, cellRect.top, left + kNameWidth, cellRect.top + metric(3)), 2, name.get(),
                                ConstString(""), -1);
    field->setAlignment(1);
    field->addRef();
    names_.push_back(field);
    container->addView(field);
}

UView* UColorSetController::buildGrid(const URect& rect)
{
    // Must be set before the loop, and before any later entriesChanged, because the layout flags
    // decide which placement cellRectOf computes.
    flags_ |= kStandardLayout;
    gridWidth_ = rect.getWidth();
    auto* container = new UView(rect, ConstString("ColorSetGrid"));
    int32_t bottom = 0;
    for (int32_t i = 0; set_ && i < set_->count() && i < kMaxEntries; ++i) {
        const URect cell = cellRectOf(i, gridWidth_);
        addEntry(container, i, cell, false);
        bottom = cell.bottom;
    }
    // The height of the given rectangle is replaced by what the rows need plus a margin of metric
    // 0; an empty set leaves just that margin.
    container->setFrame(URect(rect.left, rect.top, rect.right, rect.top + bottom + metric(0)), false);
    container_ = container;
    return container;
}

UView* UColorSetController::buildNamesGrid(const URect& rect)
{
    flags_ |= kNamesLayout;
    gridWidth_ = rect.getWidth();
    auto* container = new UView(rect, ConstString("ColorSetGrid"));
    int32_t bottom = 0;
    for (int32_t i = 0; set_ && i < set_->count() && i < kMaxEntries; ++i) {
        const URect cell = cellRectOf(i, gridWidth_);
        addEntry(container, i, cell, true);
        // The name field may be taller than the 22 of the cell, so the taller of the two closes
        // the row.
        bottom = std::max(cell.top + metric(3), cell.bottom);
    }
    container->setFrame(URect(rect.left, rect.top, rect.right, rect.top + bottom + metric(0)), false);
    container_ = container;
    return container;
}

UView* UColorSetController::createSetupView(const URect& rect)
{
    UView* view = nullptr;
    if (set_ && !set_->getSetName().isEmpty())
        if (UIWizard* wizard = UIWizard::getGlobal()) {
            // Creating the template calls back into this controller: getValue supplies cell
            // values, createView may build a grid, and viewCreated collects cells. container_ and
            // the layout flags may therefore be set when the call returns.
            std::string name = String(set_->getSetName()).text8();
            name += " SetupView";
            view = wizard->createView(name.c_str(), asController());
        }
    if (view && (flags_ & (kNamesLayout | kStandardLayout))) {
        // The grid's cells move into the template's top view.
        if (UView* grid = view->getFirstSubView(); grid && grid == container_) {
            // removeView leaves the parent's reference with the caller. For the children it passes
            // straight on to the new parent through addView; for the emptied grid it is dropped by
            // the release below.
            view->removeView(grid);
            while (UView* child = grid->getFirstSubView()) {
                grid->removeView(child);
                view->addView(child);
            }
            grid->release();
            container_ = view;
        }
    }
    if (!view)
        view = buildGrid(rect);
    // Applies to a template's view as well as to the standard grid. A height equal to the
    // rectangle's still fits without scrolling.
    if (view->getFrameRect().getHeight() > rect.getHeight())
        view = wrapInScrollView(view, rect);
    setupView_ = view;
    return view;
}

UView* UColorSetController::wrapInScrollView(UView* content, const URect& place)
{
    const URect frame = content->getFrameRect();
    content->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    auto* scroll = new UScrollView(place, kScrollStyle, content, 0);
    scroll->setScrollSteps(kScrollStep, kScrollStep);
    return scroll;
}

UValue* UColorSetController::getValue(const char* name)
{
    if (!name || std::strncmp(name, "colorCell", 9) != 0 || !set_)
        return nullptr;
    // Reads the digits after the nine letters of the prefix, so "colorCell12" is entry 12. Without
    // digits the result is entry 0, and an entry beyond the set shows white because getColor
    // answers so.
    const int32_t index = std::atoi(name + 9);
    auto* value = new UColorValue();
    value->setInt(int32_t(set_->getColor(index)));
    value->setController(this, kFirstColorTag + index, false);
    return value;
}

UView* UColorSetController::createView(FTagNode* element, UIDescription*)
{
    if (!element || !element->isKind(kTagView))
        return nullptr;
    auto* node = static_cast<FViewNode*>(element);
    const std::string name = String(node->getName()).text8();
    if (name == "ColorSet StdSetupView")
        return buildGrid(URect(node->getRect()));
    if (name == "ColorSet EditNamesSetupView")
        return buildNamesGrid(URect(node->getRect()));
    auto* control = element->getKind() == kTagControl ? static_cast<FControlNode*>(element) : nullptr;
    const char* className = control ? control->getControlAttribute("class") : nullptr;
    // Either the element's own name or a control's class selects the gradient; anything else
    // returns null.
    if (name != "colorfadeview" && !(className && std::strcmp(className, "colorfadeview") == 0))
        return nullptr;
    const char* cellA = control ? control->getControlAttribute("cellA") : nullptr;
    const char* cellB = control ? control->getControlAttribute("cellB") : nullptr;
    // A missing attribute reads as an empty text.
    if (!cellA || !*cellA || !cellB || !*cellB)
        return nullptr;
    // Just the first character of each attribute counts: "3" gives entry 3, and "12" gives entry
    // 1.
    return new UColorFadeView(URect(node->getRect()), set_, cellA[0] - '0', cellB[0] - '0');
}

void UColorSetController::viewCreated(UView* view, FTagNode*)
{
    if (!view || !view->isTypeOf("UColorCell", true))
        return;
    auto* cell = static_cast<UColorCell*>(view);
    // A cell already held is skipped, since a second copy would raise cells_.size(), which is
    // compared with the set's count to decide whether cells must be added or removed.
    if (!cell->getValue() || std::find(cells_.begin(), cells_.end(), cell) != cells_.end())
        return;
    cell->addRef();
    cells_.push_back(cell);
}

int64_t UColorSetController::notify(FMessage* message)
{
    if (!message || !message->isId("ColorCell Selected"))
        return FController::notify(message);
    CmObject* object = message->getObject("ColorCell");
    if (object && object->isTypeOf("UColorCell", true)) {
        if (selected_)
            selected_->setSelected(false);
        selected_ = static_cast<UColorCell*>(object);
        selected_->setSelected(true);
    }
    if (message->getInt("Dbl Click") > 0)
        return 1;
    // The message itself is extended and sent on, so the window receives the original cell along
    // with the set and the entry number.
    message->setObject("ColorSet", set_, false);
    message->setInt("Index", selectedIndex());
    if (selected_)
        if (UWindow* window = selected_->getWindow())
            window->notify(message);
    return 1;
}

// Needs at least one cell, which the loop in entriesChanged ensures by running only while there
// are more than wanted.
void UColorSetController::removeLastEntry()
{
    UColorCell* cell = cells_.back();
    cells_.pop_back();
    // selected_ holds no reference of its own, so it has to be cleared before the cell can go
    // away.
    if (cell == selected_)
        selected_ = nullptr;
    // Two references are given back: the parent's, when removeView hands it over, and below it the
    // one of cells_. The second keeps the cell valid while its value is detached.
    if (UView* parent = cell->getParent())
        if (parent->removeView(cell))
            cell->release();
    if (UValue* value = cell->getValue())
        value->setController(nullptr, 0, false);
    cell->release();
    // In the standard layout names_ stays empty and this is skipped; in the names layout it brings
    // the fields back to one per cell.
    if (names_.size() > cells_.size()) {
        UTextEdit* field = names_.back();
        names_.pop_back();
        if (UView* parent = field->getParent())
            if (parent->removeView(field))
                field->release();
        if (UValue* value = field->getValue())
            value->setController(nullptr, 0, false);
        field->release();
    }
}

void UColorSetController::entriesChanged()
{
    // Without a grid built here there is no layout to extend. Cells placed singly by a template
    // keep their number and are just recoloured afterwards.
    if (!container_ || !(flags_ & (kNamesLayout | kStandardLayout)))
        return;
    UView* parent = setupView_ ? setupView_->getParent() : nullptr;
    auto* scroll = parent && setupView_->isTypeOf("UScrollView", true) ? static_cast<UScrollView*>(setupView_) : nullptr;
    // A scroll view that shows something other than the grid is not the wrapper made here and must
    // not be taken apart.
    if (scroll && scroll->getContent() != container_)
        scroll = nullptr;
    // Read before cells change: the container can be the setup view itself, and the setFrame below
    // would overwrite the height that the fit is judged against.
    const URect place = setupView_ ? setupView_->getFrameRect() : URect();
    const int32_t wanted = std::min(set_->count(), kMaxEntries);
    while (int32_t(cells_.size()) > wanted)
        removeLastEntry();
    while (int32_t(cells_.size()) < wanted) {
        const int32_t index = int32_t(cells_.size());
        // Uses the width recorded at build time, so new cells continue the existing columns.
        addEntry(container_, index, cellRectOf(index, gridWidth_), (flags_ & kNamesLayout) != 0);
    }
    int32_t bottom = cells_.empty() ? 0 : cells_.back()->getFrameRect().bottom;
    if (!names_.empty())
        bottom = std::max(bottom, names_.back()->getFrameRect().bottom);
    const int32_t needed = bottom + metric(0);
    const URect frame = container_->getFrameRect();
    // A grid in its place keeps the place's height; only a scrolled one shrinks to its cells.
    if (!parent || scroll || frame.getHeight() < needed)
        container_->setFrame(URect(frame.left, frame.top, frame.right, frame.top + needed), false);
    if (!parent)
        return;
    if (scroll && place.getHeight() >= needed) {
        // The cells fit again: the grid takes the scroll view's place.
        const int32_t index = parent->indexOfSubView(scroll);
        // The content is detached first so that the grid does not go down with the scroll view.
        // The position among the siblings was read before the removal, which keeps the stacking
        // order. With a place 100 high, a need of 90 leads here and a need of 130 keeps the scroll
        // view.
        scroll->setContent(nullptr);
        parent->removeView(scroll);
        container_->setFrame(place, false);
        parent->insertView(index, container_);
        setupView_ = container_;
        scroll->release();
    } else if (scroll) {
        scroll->updateScrollBars();
    } else if (setupView_ == container_ && needed > place.getHeight()) {
        // The last cells lie below the place: the grid scrolls inside it.
        const int32_t index = parent->indexOfSubView(container_);
        // The reference given back by the parent is the one that wrapInScrollView takes over; the
        // new scroll view's reference then goes to the parent with insertView.
        parent->removeView(container_);
        setupView_ = wrapInScrollView(container_, place);
        parent->insertView(index, setupView_);
    }
}

void UColorSetController::refreshFromSet()
{
    for (int32_t i = 0; i < int32_t(cells_.size()); ++i) {
        UColorCell* cell = cells_[size_t(i)];
        // The tag leads to the entry, with the position as a fallback for a cell without a value.
        const int32_t index = cell->getValue() ? cell->getValue()->getTag() - kFirstColorTag : i;
        cell->setColor(colourOf(set_->getColor(index)));
    }
    for (int32_t i = 0; i < int32_t(names_.size()); ++i)
        if (UValue* value = names_[size_t(i)]->getValue(); value && value->isTypeOf("UStringValue", true))
            static_cast<UStringValue*>(value)->setString(set_->getName(i));
}

// Setting a cell's colour changes its value, and editing the set makes it announce; both would
// re-enter here. kUpdating makes the nested call return at once, and it must be lowered on each
// path that raised it.
void UColorSetController::onChanged(CmObject* changedObject, int32_t message)
{
    if ((flags_ & kUpdating) || !changedObject || !set_)
        return;
    if (changedObject == set_) {
        flags_ |= kUpdating;
        if (set_->count() != int32_t(cells_.size()))
            entriesChanged();
        refreshFromSet();
        flags_ &= uint16_t(~kUpdating);
        return;
    }
    if (changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        const int32_t tag = value->getTag();
        flags_ |= kUpdating;
        // The two tag ranges do not meet: names cover 1456 to 11455 and colours 14560 to 24559.
        // Tag 1459 therefore renames entry 3, and tag 14563 recolours it. Other tags change
        // nothing.
        if (tag >= kFirstColorTag && tag < kFirstColorTag + kMaxEntries) {
            // The mask keeps the packed 0xRRGGBB part and drops whatever the value carries in its
            // top byte.
            set_->setColorAt(tag - kFirstColorTag, uint32_t(value->getInt()) & 0xFFFFFF);
        } else if (tag >= kFirstNameTag && tag < kFirstNameTag + kMaxEntries) {
            String text;
            value->toString(text);
            set_->setNameAt(tag - kFirstNameTag, text);
        }
        flags_ &= uint16_t(~kUpdating);
        return;
    }
    CmObject::onChanged(changedObject, message);
}

UColorFadeView::UColorFadeView(const URect& frame, UColorSet* set, int32_t indexA, int32_t indexB)
    : UView(frame, ConstString("colorfadeview")), set_(set), indexA_(indexA), indexB_(indexB),
      colorA_(colourOf(UColorSet::kWhite)), colorB_(colourOf(UColorSet::kWhite))
{
    if (set_) {
        set_->addRef();
        FObject::addDependent(set_, this);
    }
    reload();
}

UColorFadeView::~UColorFadeView()
{
    if (set_) {
        FObject::removeDependent(set_, this);
        set_->release();
    }
}

void UColorFadeView::reload()
{
    if (!set_)
        return;
    // An index outside the set gives white, so the gradient stays drawable after entries were
    // removed.
    colorA_ = colourOf(set_->getColor(indexA_));
    colorB_ = colourOf(set_->getColor(indexB_));
}

UColor UColorFadeView::colorAt(int32_t x) const
{
    const int32_t width = getWidth();
    // In a view 200 wide, x = 50 gives the fraction 0.25. The width test avoids a division by
    // zero.
    return width > 0 ? UColor(colorA_, colorB_, float(x) / float(width)) : UColor(colorA_);
}

bool UColorFadeView::drawContent(const URect& rect)
{
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    if (width <= 0 || height <= 0)
        return true;
    UDrawPort port(this);
    // Limited to the rectangle being redrawn, so a small update does not repaint the whole
    // gradient.
    for (int32_t x = std::max(0, rect.left); x <= std::min(width, rect.right); ++x) {
        port.setBrush(UBrush(colorAt(x)));
        port.fillRect(URect(x, 0, x + 1, height));
    }
    return true;
}

void UColorFadeView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == set_) {
        // The colours are cached, so they must be read again before the redraw is requested.
        reload();
        invalidate();
        return;
    }
    UView::onChanged(changedObject, message);
}

} // namespace vorn
