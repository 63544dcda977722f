// The grouped value selector: its rows with their colours and icons, the clicks that choose rows,
// the recent combinations in the user defaults, the controller that builds and sizes the list,
// and the pop-up that shows it.
#include "gui/controls/ugroupvalueselector.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/skin/uskinbitmapfill.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

// Lets the user choose several values from one list, with optional rows for "all" and for recent
// combinations above them. The controller creates the matrix view with a GroupValueSelectorDef,
// which loads the recent combinations and builds its rows when it is attached to the view; after
// that the controller can size the frame to the rows. Clicks work on the marks of the rows, and
// the accessor's values are set when the definition is destroyed. Detaching the view stores the
// combination in the user defaults. The pop-up takes the finished list out of its template and
// runs it alone.
constexpr uint64_t kListStyle = 0x14000000;
constexpr int32_t kListSizeParameter = 16;
constexpr int32_t kExtraWidth = 10;
constexpr uint8_t kSpaceKey = 7;
constexpr int32_t kDataFont = 5;
constexpr int32_t kSmallDataFont = 6;
constexpr int32_t kTitleColour = 1;
constexpr int32_t kSelectionFillWidth = 256;
constexpr int32_t kSelectionFillHeight = 30;
constexpr float kSelectionOpacity = 0.375f;
// The square and the highlight leave this much of the cell at the top and at the bottom.
constexpr int32_t kTopInset = 3;
constexpr int32_t kBottomInset = 2;

// The definition constructed last, without a reference; null once that one is destroyed.
GroupValueSelectorDef* gCurrent = nullptr;

// The names of a combination text, split at its commas.
std::vector<std::u16string> namesOf(const String& combination)
{
    // "a,b," and "a,b" both give two names, because a comma at the end starts no further name.
    // "a,,b" gives three, the middle one empty.
    std::vector<std::u16string> names;
    std::u16string part;
    for (const char16_t* c = combination.text16(); c && *c; ++c) {
        if (*c == u',') {
            names.push_back(part);
            part.clear();
        } else {
            part.push_back(*c);
        }
    }
    if (!part.empty())
        names.push_back(part);
    return names;
}

UColor skinColor(const UScheme& scheme, const char* name, int32_t standardIndex)
{
    // The standard colour is set first and stands unless the scheme puts its own in its place.
    UColor colour(standardIndex);
    scheme.getColor(name, colour);
    return colour;
}

} // namespace

// ---- GroupValueRow ----

GroupValueRow::GroupValueRow(IGroupValueAccessor* accessor, Kind kind, const String& name, const String& title, bool chosen)
    : accessor_(accessor), kind_(kind), name_(name), title_(title), chosen_(chosen), icon_(accessor->getRowIcon(name))
{
}

void GroupValueRow::apply()
{
    // The "all" and recent rows are shortcuts that mark value rows, so they have nothing of their
    // own to write.
    if (kind_ == kValue)
        accessor_->setValueChosen(name_, chosen_);
}

int32_t GroupValueRow::getWidth(const UScheme& scheme, int32_t rowHeight) const
{
    URect size;
    measureStringWithFont(scheme.getFont(kind_ == kRecent ? kSmallDataFont : kDataFont), title_.text16(), size);
    // Room for the square at the left, as wide as the row is high, and the title. The gap of 8
    // that draw leaves between them is not counted here; the kExtraWidth the controller adds
    // covers it. With a row height of 20 and a title of 100 this gives 120, the title ends at 128
    // and the list becomes at least 130 wide.
    return rowHeight + size.getWidth();
}

UColor GroupValueRow::getColor(const UScheme& scheme) const
{
    if (kind_ == kRecent)
        return chosen_ ? skinColor(scheme, "mbMediaRecentSelectColor", 16) : skinColor(scheme, "mbMediaRecentNormalColor", 9);
    return chosen_ ? skinColor(scheme, "mbMediaTypeSelectColor", 1) : skinColor(scheme, "mbMediaTypeNormalColor", 7);
}

void GroupValueRow::draw(UDrawPort& port, const UScheme& scheme, const URect& cell) const
{
    const int32_t side = cell.getHeight();
    // Only the height is trimmed: in a cell 24 high the area is 24 wide and 19 high.
    const URect square(cell.left, cell.top + kTopInset, cell.left + side, cell.bottom - kBottomInset);
    port.setBrush(UBrush(getColor(scheme)));
    port.fillRect(square);
    if (icon_ && icon_->isTypeOf("UBitmap", true)) {
        auto* icon = static_cast<UBitmap*>(icon_.get());
        // Centred in the trimmed area; an icon 16 wide in a square 24 wide starts 4 from its left
        // edge. A larger icon gives a negative offset and reaches over the edges.
        const int32_t left = square.left + (square.getWidth() - icon->getWidth()) / 2;
        const int32_t top = square.top + (square.getHeight() - icon->getHeight()) / 2;
        port.drawBitmapAt(icon, UPoint(left, top), 0);
    }
    // A copy, so that the title colour does not change the scheme's font.
    UFont font(scheme.getFont(kind_ == kRecent ? kSmallDataFont : kDataFont));
    font.setColor(UColor(kTitleColour));
    port.setFont(font);
    URect text(cell);
    text.left += side + 8;
    port.drawString(title_.text16(), text, 1, 0);
}

// ---- GroupValueSelectorDef ----

GroupValueSelectorDef::GroupValueSelectorDef(IGroupValueAccessor* accessor) : accessor_(accessor) { gCurrent = this; }

GroupValueSelectorDef::~GroupValueSelectorDef()
{
    // The rows are written first, since the test below reads the values as they stand after the
    // choice. The accessor must therefore outlive the definition.
    for (const auto& row : rows_)
        row->apply();
    if (!accessor_->keepsExplicitAll()) {
        bool everyChosen = accessor_->countValues() > 0;
        for (int32_t i = 0; i < accessor_->countValues(); ++i) {
            UValue* value = accessor_->getValueAt(i);
            everyChosen = everyChosen && value && value->getInt() != 0;
        }
        // Unless the accessor keeps an explicit "all", a full choice is stored as no choice: three
        // values of 1 all become 0, the state in which buildRows marks the "all" row. The values
        // need no null test here, because everyChosen is true only when each one exists.
        if (everyChosen) {
            for (int32_t i = 0; i < accessor_->countValues(); ++i)
                accessor_->getValueAt(i)->setInt(0);
        }
    }
    // A newer definition may have taken the place since; it must stay current.
    if (gCurrent == this)
        gCurrent = nullptr;
}

GroupValueSelectorDef* GroupValueSelectorDef::current() { return gCurrent; }

const GroupValueRow* GroupValueSelectorDef::rowAt(int32_t row) const
{
    return row >= 0 && row < countRows() ? rows_[size_t(row)].get() : nullptr;
}

void GroupValueSelectorDef::loadRecent()
{
    const String section = accessor_->getDefaultsSection();
    CmObject* stored = FDefaultPool::instance().getObject(section.text8(), kRecentKey, "CmArray", 0);
    if (!stored || !stored->isTypeOf("CmArray", true))
        return;
    auto* list = static_cast<CmArray*>(stored);
    // The list is emptied only after a stored array was found, so a missing or foreign entry in
    // the defaults leaves it unchanged. Elements that are not strings are skipped and do not count
    // towards kMaxRecent.
    recent_.clear();
    for (int32_t i = 0; i < list->count() && int32_t(recent_.size()) < kMaxRecent; ++i) {
        CmObject* entry = list->at(i);
        if (entry && entry->isTypeOf("CmString", true))
            recent_.emplace_back(*static_cast<CmString*>(entry));
    }
}

void GroupValueSelectorDef::storeRecent() const
{
    auto* list = new CmArray();
    // Set before the strings are added, so that the array takes over their creation references and
    // none has to be released here.
    list->setOwnership(CmContainer::kTakesOver);
    for (const String& combination : recent_)
        list->add(new CmString(combination));
    FDefaultPool::instance().setObject(accessor_->getDefaultsSection().text8(), kRecentKey, list, 0);
}

void GroupValueSelectorDef::buildRows()
{
    rows_.clear();
    String offered;
    for (int32_t i = 0; i < accessor_->countValues(); ++i) {
        const String name = accessor_->getValueName(i);
        if (accessor_->isValueOffered(name))
            offered.append(name).append16(u",");
    }
    // A divider is the index of the row that gets a line along its top, and 0 means no line. With
    // an "all" row and three recent combinations they are 1 and 4; without the "all" row they are
    // 0 and 3. With an "all" row and no recent ones both are 1 and the lines coincide.
    firstDivider_ = accessor_->hasAllRow() ? 1 : 0;
    secondDivider_ = accessor_->hasRecentCombinations() ? int32_t(recent_.size()) + firstDivider_ : 0;
    if (accessor_->hasAllRow()) {
        // The "all" row starts marked when no value is set; a null value counts as not set.
        bool none = true;
        for (int32_t i = 0; i < accessor_->countValues(); ++i) {
            UValue* value = accessor_->getValueAt(i);
            none = none && !(value && value->getInt() != 0);
        }
        rows_.push_back(std::make_unique<GroupValueRow>(accessor_, GroupValueRow::kAll, String(), accessor_->getAllTitle(), none));
    }
    for (const String& combination : recent_) {
        rows_.push_back(std::make_unique<GroupValueRow>(accessor_, GroupValueRow::kRecent, combination,
                                                        accessor_->getCombinationTitle(combination),
                                                        combination.compare(offered) == 0));
    }
    for (int32_t i = 0; i < accessor_->countValues(); ++i) {
        const String name = accessor_->getValueName(i);
        // Values that are not offered get no row, so a row's position says nothing about the index
        // of its value. Rows and values are matched by name instead.
        if (!accessor_->isValueOffered(name))
            continue;
        rows_.push_back(std::make_unique<GroupValueRow>(accessor_, GroupValueRow::kValue, name, accessor_->getValueTitle(i),
                                                        accessor_->isValueChosen(name)));
    }
}

void GroupValueSelectorDef::setMatrixView(UMatrixView* view)
{
    // Null while a view is attached means the list is closing. This has to come before the base
    // call, which changes the view that getMatrixView answers. A second null finds no view and
    // stores nothing.
    if (!view && getMatrixView()) {
        addRecent(buildChoiceText());
        storeRecent();
    }
    UMatrixDef::setMatrixView(view);
    if (!view)
        return;
    scheme_ = view->getScheme();
    // The recent combinations must be loaded before the rows are built from them, and the rows
    // built before their count goes to the view below.
    loadRecent();
    buildRows();
    // The default height holds unless a description supplies "MediaTypeRowHeight". The same number
    // is the width of the icon square in getWidestRow and drawSelection.
    rowHeight_ = kDefaultRowHeight;
    UIWizard* wizard = UIWizard::peekGlobal();
    if (UIDescription* description = wizard ? wizard->getDescription() : nullptr)
        description->getInteger("MediaTypeRowHeight", rowHeight_);
    view->setRowHeight(rowHeight_);
    view->setRowCount(countRows());
    static const struct
    {
        int32_t slot;
        const char* name;
    } kColours[] = {
        {0, "mbCommonMvBackColor"},   {1, "mbCommonMvForeColor"},       {2, "mbCommonMvSelectColor"},
        {3, "mbCommonMvSelectTextColor"}, {4, "mbCommonMvSortedTextColor"}, {5, "mbCommonMvLine1Color"},
        {6, "mbCommonMvLine2Color"},  {7, "mbCommonMvFocusColor"},      {10, "mbCommonMvStripedRowColor"},
    };
    // Slots 8 and 9 are not in the table and keep the colours they have.
    for (const auto& colour : kColours)
        setColumnColor(colour.slot, colour.name);
    selectionFill_ = IPtr<USkinBitmapFill>::adopt(new USkinBitmapFill(
        Point(kSelectionFillWidth, kSelectionFillHeight), "mbResultMvSelectColor", UColor(19).getRGB(), kSelectionOpacity));
}

bool GroupValueSelectorDef::drawSelection(UDrawPort& port, const URect& rect, int32_t row)
{
    if (!selectionFill_)
        return false;
    // The highlight starts to the right of the icon square, so the square keeps its own colour.
    // For a cell from 0 to 200 and a row height of 24 it covers 24 to 200; in a cell no wider than
    // the square it is empty and nothing is drawn.
    const URect over(rect.left + rowHeight_, rect.top + kTopInset, rect.right, rect.bottom - kBottomInset);
    if (!over.isEmpty())
        port.drawBitmap(selectionFill_, URect(0, 0, kSelectionFillWidth, kSelectionFillHeight), over, 0);
    return true;
}

int32_t GroupValueSelectorDef::getWidestRow() const
{
    // The result is 0 before a view is attached, as there are no rows and no scheme to measure
    // with.
    int32_t widest = 0;
    for (const auto& row : rows_)
        widest = std::max(widest, scheme_ ? row->getWidth(*scheme_, rowHeight_) : 0);
    return widest;
}

bool GroupValueSelectorDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    const GroupValueRow* entry = rowAt(row);
    if (!entry || !scheme_)
        return true;
    // Row 0 never gets a line, since 0 stands for no divider. The line lies on the top edge, and
    // the square drawn afterwards starts kTopInset lower and does not cover it.
    if ((firstDivider_ != 0 && firstDivider_ == row) || (secondDivider_ != 0 && secondDivider_ == row)) {
        port.setPen(UPen(skinColor(*scheme_, "mbMediaTypeDivideColor", 1)));
        port.moveTo(UPoint(rect.left, rect.top));
        port.lineTo(UPoint(rect.right, rect.top));
    }
    entry->draw(port, *scheme_, rect);
    return true;
}

String GroupValueSelectorDef::buildChoiceText() const
{
    String choice;
    bool every = true;
    for (const auto& row : rows_) {
        if (row->getKind() != GroupValueRow::kValue)
            continue;
        every = every && row->isChosen();
        if (row->isChosen() && accessor_->isValueOffered(row->getName()))
            choice.append(row->getName()).append16(u",");
    }
    int32_t values = 0;
    for (const auto& row : rows_)
        values += row->getKind() == GroupValueRow::kValue ? 1 : 0;
    // With every value row chosen the text is empty, just as when none is, and clickRow takes an
    // empty text as "all". Of rows a, b and c, choosing a and c gives "a,c,"; choosing all three
    // gives an empty text, or "a,b,c," when the accessor keeps an explicit "all".
    if (!accessor_->keepsExplicitAll() && every && values > 0)
        return String();
    return choice;
}

void GroupValueSelectorDef::chooseRowsOf(const String& combination)
{
    // Rows are only added to the choice, so the caller clears the old marks first. A name without
    // a value row, such as a value no longer offered, is passed over.
    for (const std::u16string& name : namesOf(combination)) {
        for (const auto& row : rows_) {
            if (row->getKind() == GroupValueRow::kValue && row->getName().compare(ConstString(name.c_str())) == 0)
                row->choose();
        }
    }
}

void GroupValueSelectorDef::clickRow(int32_t row)
{
    if (row < 0 || row >= countRows())
        return;
    GroupValueRow* clicked = rows_[size_t(row)].get();
    switch (clicked->getKind()) {
    case GroupValueRow::kAll:
        // Clears the value rows too: "all" is held as no value being chosen.
        for (const auto& each : rows_)
            each->unchoose();
        clicked->choose();
        break;
    case GroupValueRow::kRecent:
        for (const auto& each : rows_)
            each->unchoose();
        clicked->choose();
        chooseRowsOf(clicked->getName());
        break;
    case GroupValueRow::kValue:
        // The other value rows keep their marks, which is what makes a choice of several possible.
        for (const auto& each : rows_) {
            if (each->getKind() != GroupValueRow::kValue)
                each->unchoose();
        }
        clicked->toggle();
        break;
    }
    // The marks of the "all" and recent rows are worked out anew from the value rows after each
    // click. Choosing a and then b marks a recent row "a,b,"; unchoosing the last value marks
    // "all". A recent row that was clicked loses its mark again if some of its names have no row,
    // since the texts then differ.
    const String choice = buildChoiceText();
    for (const auto& each : rows_) {
        if (each->getKind() == GroupValueRow::kRecent) {
            if (each->getName().compare(choice) == 0)
                each->choose();
            else
                each->unchoose();
        } else if (each->getKind() == GroupValueRow::kAll) {
            if (choice.isEmpty())
                each->choose();
            else
                each->unchoose();
        }
    }
    if (UMatrixView* view = getMatrixView())
        view->invalidateRow(-1);
}

bool GroupValueSelectorDef::cellHit(int32_t row, int32_t column, bool byMouse)
{
    // Hits that do not come from the mouse leave the choice alone, so that moving through the list
    // does not toggle rows; the keyboard chooses through handleKey.
    if (byMouse && row >= 0)
        clickRow(row);
    return true;
}

bool GroupValueSelectorDef::handleKey(const UKeyCode& key)
{
    UMatrixView* view = getMatrixView();
    if (key.type != kSpaceKey || !view)
        return false;
    // clickRow checks the range, so a focus row outside the list changes nothing.
    clickRow(view->getFocusRow());
    return true;
}

void GroupValueSelectorDef::addRecent(const String& combination)
{
    // An empty text and a single name like "a," are not worth a row of their own; "a,b," is the
    // shortest kind that is kept.
    if (namesOf(combination).size() < 2)
        return;
    // Comparing texts is enough to find a repeated set, because buildChoiceText follows the order
    // of the rows and not of the clicks. A combination already present keeps its place and does
    // not move to the front.
    for (const String& existing : recent_) {
        if (existing.compare(combination) == 0)
            return;
    }
    // The newest stands first, so cutting the list to kMaxRecent drops the oldest.
    recent_.insert(recent_.begin(), combination);
    if (int32_t(recent_.size()) > kMaxRecent)
        recent_.resize(size_t(kMaxRecent));
}

// ---- GroupValueSelectorController ----

UView* GroupValueSelectorController::createView(FTagNode* element, UIDescription* description)
{
    // Answers null for elements of other kinds or names. The view is remembered because
    // viewsCreated sizes it and the pop-up asks for it later.
    auto* node = dynamic_cast<FViewNode*>(element);
    if (!node || node->getName().compare(ConstString("GroupValueSelector")) != 0)
        return nullptr;
    view_ = new UMatrixView(URect(node->getRect()), kListStyle, new GroupValueSelectorDef(accessor_), nullptr,
                            kListSizeParameter, 0);
    return view_;
}

void GroupValueSelectorController::viewsCreated(UView* top, FTagNode* templateElement)
{
    if (!view_ || !view_->getDefinition())
        return;
    auto* definition = static_cast<GroupValueSelectorDef*>(view_->getDefinition());
    const URect& frame = view_->getFrameRect();
    // What the frame adds to the height of the view itself. With a frame of 104 around a view of
    // 100 this is 4, and ten rows of 24 need a frame of 244.
    const int32_t border = frame.getHeight() - view_->getHeight();
    const int32_t width = std::max(definition->getWidestRow() + kExtraWidth, kMinimumWidth);
    const int32_t height = view_->getRowCount() * view_->getRowHeight() + border;
    view_->setFrame(URect(frame.left, frame.top, frame.left + width, frame.top + height), true);
}

// ---- GroupValueSelectorPopup ----

bool GroupValueSelectorPopup::popup(const char* templateName, const UPoint& where, uint32_t style)
{
    // Only one matrix pop-up can be open at a time; a second request is turned down before any
    // view is built.
    if (UMatrixPopupSelector::getOpenPopup())
        return false;
    UIWizard* wizard = UIWizard::getGlobal();
    auto controller = IPtr<GroupValueSelectorController>::adopt(new GroupValueSelectorController(accessor_));
    IPtr<UView> top = IPtr<UView>::adopt(wizard ? wizard->createView(templateName, controller) : nullptr);
    IPtr<UMatrixView> list(controller->getMatrixView());
    if (!top || !list || !list->getParent())
        return false;
    // The selector shows the list alone: it leaves the template's views for the pop-up.
    list->getParent()->removeView(list);
    // Gives up one reference besides the one the pointer holds; the pointer's own keeps the list
    // alive while the pop-up runs.
    list->release();
    // The rest of the template goes before the pop-up runs, which is possible only because the
    // list has already left it.
    top = nullptr;
    UMatrixPopupSelector selector(list, owner_);
    // The selector lives on this stack frame, so the pointer is valid only while runPopup is
    // running. It is reset directly afterwards, and the methods below test it before use.
    selector_ = &selector;
    int32_t row = -1;
    int32_t column = -1;
    runPopup(list, this, owner_, nullptr, where, row, column, style);
    selector_ = nullptr;
    // True says that the pop-up ran, not that something was chosen. Row and column are not read,
    // because the choice is held by the rows and written when the definition is destroyed.
    return true;
}

bool GroupValueSelectorPopup::findCell(const UPoint& point, int32_t& row, int32_t& column)
{
    return selector_ && selector_->findCell(point, row, column);
}

void GroupValueSelectorPopup::highlightCell(int32_t row, int32_t column, bool on)
{
    if (selector_)
        selector_->highlightCell(row, column, on);
}

bool GroupValueSelectorPopup::getSelection(int32_t& row, int32_t& column)
{
    return selector_ && selector_->getSelection(row, column);
}

bool GroupValueSelectorPopup::handleClick(const UPoint& point)
{
    // The click goes on to the list's view and is not turned into a selection here.
    if (selector_)
        selector_->getMatrixView()->mouseDown(point);
    return true;
}

} // namespace vorn
