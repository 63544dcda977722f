// UWindowManagerController and WindowLayoutListDef: the organizer's values, its two lists, their
// drawing, clicks, keys and in-place renames; and UWindowManager::openOrganizer.
#include "gui/workspace/uwindowmanagercontroller.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/upen.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/ulabel.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr uint64_t kListStyle = 0x24200016;
constexpr int32_t kRowHeight = 16;
// Cell text keeps this distance from both the left and the right edge of its cell; a cell 185 wide
// leaves 179 for the text.
constexpr int32_t kTextInset = 3;
// Menu tags of the ID popup: the numbers are their own tags.
constexpr int32_t kUndefinedTag = 100;

UWindowManager& manager() { return UWindowManager::instance(); }

// A row number is used as the manager's position without any mapping. The callers test the result
// for null before they use it, and a null result is what they treat as a missing row.
UWindowLayout* layoutAt(WindowLayoutListDef::Kind kind, int32_t row)
{
    return kind == WindowLayoutListDef::kWorkspaces ? manager().getWorkspace(row) : manager().getLayout(row);
}

// The row of the workspace or preset in its list now, -1 when it is in none.
int32_t rowOf(WindowLayoutListDef::Kind kind, const UWindowLayout* layout)
{
    // The search compares pointers, not names or IDs, so a layout is found again after other rows
    // were added or removed around it. The count is read anew at each step.
    for (int32_t row = 0; row < UWindowManagerController::countRows(kind); ++row)
        if (layoutAt(kind, row) == layout)
            return row;
    return -1;
}

bool elementNamed(FTagNode* element, const char* name)
{
    return element && String(element->getName()).compare(ConstString(name)) == 0;
}

// The list's window, or null while it is in none.
UWindow* windowOf(UMatrixView* view) { return view ? view->getWindow() : nullptr; }

} // namespace

// ---- WindowLayoutListDef ----

WindowLayoutListDef::WindowLayoutListDef(Kind kind, UValue* keepOpen) : kind_(kind), keepOpen_(keepOpen) {}

// The copy points at the same keep-open value, again without a reference. A double click waiting
// for its edit is not taken over: nameDoubleClick_ starts false from its initializer.
WindowLayoutListDef::WindowLayoutListDef(const WindowLayoutListDef& other)
    : UMatrixDef(other), kind_(other.kind_), keepOpen_(other.keepOpen_)
{
}

int32_t WindowLayoutListDef::countRows() const { return UWindowManagerController::countRows(kind_); }

// A missing row counts as unlocked.
bool WindowLayoutListDef::isLocked(int32_t row) const
{
    const UWindowLayout* layout = layoutAt(kind_, row);
    return layout && (layout->getFlags() & UWindowLayout::kLocked) != 0;
}

// A missing row gives -1, the same number chooseID stores for "Undefined", so the two draw alike.
int32_t WindowLayoutListDef::getID(int32_t row) const
{
    const UWindowLayout* layout = layoutAt(kind_, row);
    return layout ? layout->getID() : -1;
}

// A missing row still yields a text, so a true result does not prove that the row exists. editName
// therefore asks layoutAt itself before it opens an editor.
bool WindowLayoutListDef::getCellText(int32_t row, String& text) const
{
    const UWindowLayout* layout = layoutAt(kind_, row);
    if (layout)
        text = String(layout->getName());
    else
        text = String(UTranslator::translateText(u"Not found"));
    return !text.isEmpty();
}

// The edit ends in onChanged, not here: the name goes into a string value whose tag carries the
// row, and the finished edit comes back with that value. For row 4 the tag is 1004.
bool WindowLayoutListDef::editName(int32_t row)
{
    UMatrixView* view = getMatrixView();
    URect cell;
    // All conditions are tested before anything is created, so a refused edit leaves no editor or
    // value behind.
    if (!view || !layoutAt(kind_, row) || !view->getCellRect(kNameColumn, row, cell))
        return false;
    String name;
    getCellText(row, name);
    // The editor starts without a value of its own; the string value made below is handed over
    // together with it.
    auto* editor = new UTextEdit(cell, 0, static_cast<UValue*>(nullptr), ConstString(), 0);
    if (UScheme* scheme = view->getScheme())
        editor->setTextFont(scheme->getFont(0));
    return editCellValue(new UStringValue(name.text16()), kEditTag + row, 0, cell, editor) != nullptr;
}

void WindowLayoutListDef::closeWindowLater()
{
    // The close is posted, not done at once, because this runs while the list is still inside its
    // own key handling.
    if (UWindow* window = windowOf(getMatrixView()))
        window->postClose();
}

// The manager acts first and the organizer's fate is decided afterwards. Double clicks in the
// number column and Return or Enter both end here.
void WindowLayoutListDef::activateRow(int32_t row)
{
    if (kind_ == kWorkspaces)
        manager().activateWorkspace(row);
    else
        manager().restoreLayout(row);
    UWindow* organizer = windowOf(getMatrixView());
    if (!organizer)
        return;
    // Once the controller is gone, keepOpen_ is null, and that counts as not kept open.
    if (!keepOpen_ || keepOpen_->getInt() == 0) {
        organizer->postClose();
        return;
    }
    if (UDesktop* desktop = UDesktop::peek()) {
        // The loop stops at the first open window of kind 0; further ones are not updated here.
        for (UWindow* window : desktop->getWindows()) {
            if (window->getWindowKind() == 0 && window->isOpen()) {
                window->collectUpdates(false);
                window->redraw();
                break;
            }
        }
    }
    organizer->activate();
}

// The choice is stored through the manager. Without a pointer position inside a client and a
// window there is no place for the popup, and nothing happens.
void WindowLayoutListDef::chooseID(int32_t row)
{
    UMatrixView* view = getMatrixView();
    UMatrixClient* client = view ? view->getMatrixClient() : nullptr;
    UWindow* window = windowOf(view);
    UPoint point;
    if (!client || !window || !client->getMousePosition(point))
        return;
    // The pointer is converted in two steps, from the list's client to the window and from there
    // to the screen, because the popup is opened at a screen position.
    client->localToWindow(point);
    const Point screen = window->clientToScreen(Point(point.x, point.y));
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString()));
    menu->appendItem(UTranslator::translateText(u"Undefined"), kUndefinedTag, nullptr);
    menu->appendSeparator();
    // The tags 1 to 9 equal the IDs they set. kUndefinedTag lies outside that range, so it cannot
    // be mistaken for an ID.
    for (int32_t id = 1; id <= 9; ++id) {
        String number;
        number.printf16(u"%d", id);
        menu->appendItem(number.text16(), id, nullptr);
    }
    const int32_t current = getID(row);
    int32_t tag = 0;
    UMenuItem* chosen = nullptr;
    // The item of the current ID is preselected. A current ID of 4 marks item 4, while -1, 0 or 12
    // has no item of its own and marks "Undefined". A negative result or no chosen item leaves the
    // ID as it was.
    if (menu->popup(UPoint(screen.x, screen.y), -1, &tag, current >= 1 && current <= 9 ? current : kUndefinedTag,
                    &chosen, window) < 0 ||
        !chosen)
        return;
    // Tag 7 becomes ID 7, tag 100 becomes -1.
    const int32_t id = tag == kUndefinedTag ? -1 : tag;
    if (kind_ == kWorkspaces)
        manager().setWorkspaceID(row, id);
    else
        manager().setLayoutID(row, id);
    view->invalidateRow(row);
}

// A press comes here before editCell may open an editor, and nameDoubleClick_ carries the news
// from one to the other. The result is true for every column, whether or not the press did
// something.
bool WindowLayoutListDef::cellHit(int32_t row, int32_t column, bool byMouse)
{
    // Cleared on each call, so an earlier double click on a name cannot open an editor after a
    // later press elsewhere.
    nameDoubleClick_ = false;
    // Selection by key and presses below the rows are accepted without any action.
    if (!byMouse || row < 0)
        return true;
    UController* controller = UController::instance();
    switch (column) {
    case kNumberColumn:
        // A single click in the number column only leaves the row to the list's selection; it
        // takes the second click to activate.
        if (controller && controller->isDoubleClick())
            activateRow(row);
        break;
    case kNameColumn:
        nameDoubleClick_ = controller && controller->isDoubleClick();
        break;
    case kLockColumn: {
        UMatrixView* view = getMatrixView();
        if (!view)
            break;
        // The lock works on the selection, not on the row that was hit. Each selected row is
        // toggled by itself, so a mixed selection swaps its states and does not end up uniform.
        for (int32_t selected = 0; selected < view->getRowCount(); ++selected) {
            if (!view->isRowSelected(selected))
                continue;
            if (kind_ == kWorkspaces)
                manager().toggleWorkspaceLock(selected);
            else
                manager().toggleLayoutLock(selected);
        }
        // Row -1 redraws the whole list, as several rows may have changed.
        view->invalidateRow(-1);
        break;
    }
    case kIDColumn:
        // With layout IDs off the column is inert, which drawCell shows by dimming it.
        if (manager().useLayoutIDs())
            chooseID(row);
        break;
    default:
        break;
    }
    return true;
}

// Used up here: the flag is cleared before the editor opens, so one double click opens one editor
// at most. False means that no editor was opened.
bool WindowLayoutListDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    if (column != kNameColumn || !nameDoubleClick_)
        return false;
    nameDoubleClick_ = false;
    return editName(row);
}

bool WindowLayoutListDef::handleKey(const UKeyCode& key)
{
    // The key counts as handled even when no row is selected and nothing is activated.
    if (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) {
        if (UMatrixView* view = getMatrixView(); view && view->getSelectedRow() >= 0)
            activateRow(view->getSelectedRow());
        return true;
    }
    // The close is posted, yet the key is reported as not handled, so the caller may pass it on.
    if (key.type == UKeyType::kEscape)
        closeWindowLater();
    return false;
}

// Name edits are recognised by the type of the changed object and then by its tag; other objects
// go to the base class.
void WindowLayoutListDef::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UStringValue", true)) {
        UMatrixDef::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UStringValue*>(changedObject);
    const int32_t row = value->getTag() - kEditTag;
    // Undoes the tag of editName: 1004 gives row 4. A tag below 1000 gives a negative row and one
    // above 1999 a row over 999; both are ignored, so a rename reaches rows 0 to 999 only.
    if (row < 0 || row > 999)
        return;
    String text;
    value->toString(text);
    if (kind_ == kWorkspaces)
        manager().renameWorkspace(row, text);
    else
        manager().renameLayout(row, text);
    if (getMatrixView())
        getMatrixView()->invalidateRow(row);
}

bool WindowLayoutListDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UMatrixView* view = getMatrixView();
    const bool ids = manager().useLayoutIDs();
    // Dimming shows which number counts. With IDs on, the workspace's position is dimmed and its
    // ID is drawn normally; with IDs off it is the other way round. The number column of the
    // presets is not dimmed.
    const bool dimmed = (kind_ == kWorkspaces && column == kNumberColumn && ids) || (column == kIDColumn && !ids);
    if (dimmed) {
        UFont font(port.getFont());
        font.setColor(UColor(7));
        port.setFont(font);
    }
    URect textRect(rect);
    textRect.left += kTextInset;
    textRect.right -= kTextInset;
    String text;
    switch (column) {
    case kNumberColumn:
        // Rows count from 0, the shown numbers from 1.
        text.printf16(u"%d", row + 1);
        port.drawString(text.text16(), textRect, UDrawDevice::kAlignRight, 0);
        // The frame marks the active workspace and sits one unit inside the cell. Presets get no
        // such mark.
        if (kind_ == kWorkspaces && row == manager().getActiveWorkspaceIndex()) {
            port.setPenColor(19);
            port.frameRect(URect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1));
        }
        break;
    case kNameColumn:
        if (getCellText(row, text))
            port.drawString(text.text16(), textRect, UDrawDevice::kAlignLeft, 0);
        break;
    case kLockColumn: {
        // The box is a square two units inside the cell: a cell 16 high gives a side of 12. The
        // lower limit of 0 keeps a cell lower than 4 from producing a negative size.
        const int32_t side = std::max(0, rect.getHeight() - 4);
        const URect box(rect.left + 2, rect.top + 2, rect.left + 2 + side, rect.top + 2 + side);
        UColor fill(uint32_t(0xFFFFFF));
        // White stays the fill when the list has no view or the view no scheme.
        if (UScheme* scheme = view ? view->getScheme() : nullptr)
            fill = scheme->getColor(28);
        port.setBrush(UBrush(fill));
        port.fillRect(box);
        port.setPenColor(0);
        port.frameRect(box);
        // A locked row gets a cross of two diagonals, each ending two units inside the box.
        if (isLocked(row)) {
            UPen pen(18);
            pen.width = 2;
            port.setPen(pen);
            port.moveTo(UPoint(box.left + 2, box.top + 2));
            port.lineTo(UPoint(box.right - 2, box.bottom - 2));
            port.moveTo(UPoint(box.right - 2, box.top + 2));
            port.lineTo(UPoint(box.left + 2, box.bottom - 2));
        }
        break;
    }
    case kIDColumn: {
        // An ID from 0 up is drawn even with IDs off, then in the dimmed colour. A negative one
        // shows "-" while IDs are on and an empty cell otherwise.
        const int32_t id = getID(row);
        if (id >= 0)
            text.printf16(u"%d", id);
        else if (ids)
            text = String(ConstString("-"));
        if (!text.isEmpty())
            port.drawString(text.text16(), textRect, UDrawDevice::kAlignLeft, 0);
        break;
    }
    default:
        break;
    }
    return true;
}

// ---- UWindowManagerController ----

UWindowManagerController::UWindowManagerController()
{
    // The switches that mirror the manager take their start from its present state. Keep-open
    // belongs to the organizer alone and starts on each time; the rest start off.
    UWindowManager& windows = manager();
    const struct
    {
        Tag tag;
        const char* name;
        bool on;
    } values[] = {
        {kNewWorkspace, "newWorkspace", false},
        {kRemoveWorkspace, "removeWorkspace", false},
        {kActivateWorkspace, "activateWorkspace", false},
        {kNewLayout, "newLayout", false},
        {kRemoveLayout, "removeLayout", false},
        {kRestoreLayout, "restoreLayout", false},
        {kUseIDs, "useIDs", windows.useLayoutIDs()},
        {kKeepOpen, "keepOpen", true},
        {kProjectLayouts, "projectLayouts", windows.useProjectLayouts()},
        {kOk, "ok", false},
        {kLayoutToWorkspace, "layout2workspace", false},
        {kWorkspaceToLayout, "workspace2layout", false},
        {kAutoInstantiate, "autoInstantiateLayouts", windows.isAutoInstantiate()},
    };
    for (const auto& row : values)
        if (UValue* value = newValue(this, row.tag, row.name))
            value->setInt(row.on ? 1 : 0);
    // Registered last, so a change of the manager cannot arrive before the values exist. The
    // destructor undoes it.
    FObject::addDependent(&windows, this);
}

UWindowManagerController::UWindowManagerController(const UWindowManagerController& other)
    : UValueContainer(other), workspaceList_(other.workspaceList_), layoutList_(other.layoutList_),
      titleLabel_(other.titleLabel_)
{
    // The copied pointers need references of their own, because the destructor releases them for
    // the copy as well as for the original.
    for (UView* view : {static_cast<UView*>(workspaceList_), static_cast<UView*>(layoutList_),
                        static_cast<UView*>(titleLabel_)})
        if (view)
            view->addRef();
    FObject::addDependent(&manager(), this);
}

UWindowManagerController::~UWindowManagerController()
{
    // Pending messages and the manager's notices are cut off first, so neither can reach a
    // controller that is half gone.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    FObject::removeDependent(&manager(), this);
    for (UMatrixView* list : {workspaceList_, layoutList_}) {
        if (!list)
            continue;
        // The window may hold the list longer than this controller lives. The keep-open value goes
        // with the controller, so the list's pointer to it is cleared before the reference is
        // given up. The type test guards the cast.
        if (list->getDefinition() && list->getDefinition()->isTypeOf("WindowLayoutListDef", true))
            static_cast<WindowLayoutListDef*>(list->getDefinition())->setKeepOpenValue(nullptr);
        list->release();
    }
    if (titleLabel_)
        titleLabel_->release();
}

int32_t UWindowManagerController::countRows(WindowLayoutListDef::Kind kind)
{
    return kind == WindowLayoutListDef::kWorkspaces ? manager().countWorkspaces() : manager().countLayouts();
}

// The column order must match WindowLayoutListDef::Column, because its numbers are used as column
// indices. Workspaces get four columns, 25 + 185 + 55 + 25 = 290 wide; presets have no ID column
// and take 265.
UMatrixView* UWindowManagerController::makeListView(const URect& frame, WindowLayoutListDef::Kind kind)
{
    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList());
    columns->addColumn(25, ConstString(u"#"));
    columns->addColumn(185, ConstString(UTranslator::translateText(u"Name")));
    columns->addColumn(55, ConstString(UTranslator::translateText(u"Locked")));
    if (kind == WindowLayoutListDef::kWorkspaces)
        columns->addColumn(25, ConstString(UTranslator::translateText(u"ID")));
    auto* definition = new WindowLayoutListDef(kind, findValue(kKeepOpen));
    // The local pointer drops its reference when the function returns; this extra one is left for
    // the view.
    columns->addRef();
    auto* view = new UMatrixView(frame, kListStyle, definition, columns.get(), -1, 0);
    view->setRowHeight(kRowHeight);
    view->setRowCount(countRows(kind));
    const int32_t active = kind == WindowLayoutListDef::kWorkspaces ? manager().getActiveWorkspaceIndex()
                                                                     : manager().getActiveLayoutIndex();
    // A negative index means that nothing is active, and then no row starts selected.
    if (active >= 0)
        view->selectRow(active);
    return view;
}

// The two list names pick both the slot and the kind of list. A null result means that this
// controller has no view for the element.
UView* UWindowManagerController::createView(FTagNode* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    UMatrixView** slot = nullptr;
    WindowLayoutListDef::Kind kind = WindowLayoutListDef::kWorkspaces;
    if (elementNamed(element, "workspaceList")) {
        slot = &workspaceList_;
    } else if (elementNamed(element, "layoutList")) {
        slot = &layoutList_;
        kind = WindowLayoutListDef::kPresets;
    }
    // A slot is filled once: a second element of the same name gets null and does not replace the
    // list already kept.
    if (!slot || *slot)
        return nullptr;
    *slot = makeListView(frame, kind);
    // One reference for the window, one kept here.
    (*slot)->addRef();
    return *slot;
}

// The view is handed back unchanged in every case. The first fitting label is kept with a
// reference, because setTitleText writes to it again whenever the preset source is switched.
UView* UWindowManagerController::verifyView(UView* view, FTagNode* element)
{
    const bool label = view && (view->isTypeOf("ULabel", true) || view->isTypeOf("UTextDisplay", true));
    if (label && elementNamed(element, "layoutsTitle") && !titleLabel_) {
        titleLabel_ = view;
        titleLabel_->addRef();
        setTitleText();
    }
    return view;
}

void UWindowManagerController::setTitleText()
{
    if (!titleLabel_)
        return;
    const ConstString title(UTranslator::translateText(getInt(kProjectLayouts) > 0 ? u"Workspace Presets (in Project)"
                                                                                   : u"Workspace Presets (Global)"));
    // A control with a string value shows what that value holds, so the title goes there; any
    // other label shows its name.
    UValue* shown = titleLabel_->isTypeOf("UControl", true) ? static_cast<UControl*>(titleLabel_)->getValue() : nullptr;
    if (shown && shown->isTypeOf("UStringValue", true))
        static_cast<UStringValue*>(shown)->setString(title);
    else
        titleLabel_->setName(title);
    titleLabel_->invalidate();
}

void UWindowManagerController::refreshList(UMatrixView* view)
{
    // The type test comes before the cast below. A null view is accepted, so callers need not
    // check whether a list was built.
    if (!view || !view->getDefinition() || !view->getDefinition()->isTypeOf("WindowLayoutListDef", true))
        return;
    const int32_t rows = countRows(static_cast<WindowLayoutListDef*>(view->getDefinition())->getKind());
    // A rename keeps the count and only redraws. Going from 5 rows to 6 also changes the list's
    // extent, so the client size is updated too.
    if (view->getRowCount() != rows) {
        view->setRowCount(rows);
        view->updateClientSize();
    }
    view->invalidateRow(-1);
}

// The window is looked up on each call and not stored, so no pointer to a closed window can remain
// here. The const_cast only suits the parameter type of the lookup.
UWindow* UWindowManagerController::getWindow() const
{
    UDesktop* desktop = UDesktop::peek();
    return desktop ? desktop->findWindowByController(static_cast<CmObject*>(const_cast<UWindowManagerController*>(this))) : nullptr;
}

void UWindowManagerController::closeLater()
{
    if (UWindow* window = getWindow())
        window->postClose();
}

// The result is a snapshot: callers may change the rows or the selection while they walk it. A
// null list gives an empty result.
std::vector<int32_t> UWindowManagerController::selectedRows(UMatrixView* list)
{
    std::vector<int32_t> rows;
    for (int32_t row = 0; list && row < list->getRowCount(); ++row)
        if (list->isRowSelected(row))
            rows.push_back(row);
    return rows;
}

// The caller makes sure that the list exists and the row is not negative. The refresh must come
// first: until the row count includes the new row, it can be neither scrolled to nor selected. The
// editor comes last, since it is placed over the cell's position after scrolling.
void UWindowManagerController::editNewRow(UMatrixView* list, int32_t row)
{
    refreshList(list);
    list->scrollCellIntoView(WindowLayoutListDef::kNameColumn, row);
    list->deselectAll();
    list->selectRow(row);
    static_cast<WindowLayoutListDef*>(list->getDefinition())->editName(row);
}

void UWindowManagerController::removeSelected(UMatrixView* list, WindowLayoutListDef::Kind kind)
{
    // The alert's modal loop runs the other windows: the organizer may be closed meanwhile, and
    // with it go its lists and this controller.
    IPtr<UWindowManagerController> self(this);
    IPtr<UMatrixView> keep(list);
    // The rows change meanwhile too (a remove in the same loop): each chosen one is found again
    // before its turn, and one gone already is passed over.
    std::vector<IPtr<UWindowLayout>> chosen;
    // The row numbers are turned into held layouts before the first removal, because each removal
    // shifts the rows behind it.
    for (int32_t row : selectedRows(list))
        if (UWindowLayout* layout = layoutAt(kind, row))
            chosen.emplace_back(layout);
    // Handled from the last chosen row to the first.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const int32_t row = rowOf(kind, it->get());
        if (row < 0)
            continue;
        // Only the workspace branch tests the result. Each refused workspace raises its own alert,
        // and the loop then goes on with the remaining ones.
        if (kind == WindowLayoutListDef::kPresets) {
            manager().removeLayout(row);
        } else if (!manager().removeWorkspace(row)) {
            showAlert(UTranslator::translateText(u"The active workspace cannot be removed!"), kAlertWarning,
                      UTranslator::translateText(u"OK"));
        }
    }
    // After the removals the selected row numbers may stand for other entries, so the selection is
    // dropped before the redraw.
    list->deselectAll();
    refreshList(list);
}

// Only the close request is treated here; other messages, null included, go to the base class.
int64_t UWindowManagerController::notify(FMessage* message)
{
    if (message && message->isId("MsgCloseRequest")) {
        // The closed organizer goes with the deferred releases, which the end of the GUI runs
        // too: a posted message that held it would not be delivered after the quit's close.
        UWindow::cancelOnceClosedBy(message);
        return 0;
    }
    return UValueContainer::notify(message);
}

// Three sources are told apart in this order: the manager, one of the controller's own values, and
// anything else, which the base class gets.
void UWindowManagerController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    if (changedObject == &manager()) {
        // The manager does not say what changed, so both lists are checked; one that was not built
        // is passed over.
        refreshList(workspaceList_);
        refreshList(layoutList_);
        if (UWindow* window = getWindow())
            window->invalidate();
        return;
    }
    // The type test makes the cast valid, and the index test keeps out values that belong to
    // others.
    if (changedObject->isTypeOf("UValue", true) && indexOfValue(static_cast<UValue*>(changedObject)) >= 0) {
        valueChanged(static_cast<UValue*>(changedObject)->getTag(), *static_cast<UValue*>(changedObject));
        return;
    }
    UValueContainer::onChanged(changedObject, message);
}

void UWindowManagerController::valueChanged(int32_t tag, UValue& value)
{
    const bool isSwitch = tag == kUseIDs || tag == kKeepOpen || tag == kProjectLayouts || tag == kOk ||
                          tag == kAutoInstantiate;
    // The remaining tags are push buttons and act only when their value reaches its maximum. With
    // a maximum of 1, the press to 1 acts and the return to 0 does nothing. Switches act on either
    // change, and kOk is listed among them.
    if (!isSwitch && value.getInt() != value.getMax())
        return;
    UWindowManager& windows = manager();
    switch (tag) {
    case kNewWorkspace:
    case kNewLayout: {
        UMatrixView* list = tag == kNewWorkspace ? workspaceList_ : layoutList_;
        // Tested before the manager is asked, so nothing new is created when no list could show
        // it.
        if (!list)
            return;
        const int32_t row = tag == kNewWorkspace ? windows.newWorkspace(false) : windows.newLayout(false);
        if (row >= 0)
            editNewRow(list, row);
        break;
    }
    case kRemoveWorkspace:
        if (workspaceList_)
            removeSelected(workspaceList_, WindowLayoutListDef::kWorkspaces);
        break;
    case kRemoveLayout:
        if (layoutList_)
            removeSelected(layoutList_, WindowLayoutListDef::kPresets);
        break;
    case kActivateWorkspace:
    case kRestoreLayout: {
        UMatrixView* list = tag == kActivateWorkspace ? workspaceList_ : layoutList_;
        // Without a selection there is nothing to activate, and the organizer stays open.
        if (!list || list->getSelectedRow() < 0)
            return;
        if (tag == kActivateWorkspace)
            windows.activateWorkspace(list->getSelectedRow());
        else
            windows.restoreLayout(list->getSelectedRow());
        // Read after the action, so the close is posted only once the workspace or preset has been
        // asked for.
        if (getInt(kKeepOpen) == 0)
            closeLater();
        break;
    }
    case kUseIDs:
        // Only the workspace list has an ID column and dims its numbers, so the preset list needs
        // no redraw.
        windows.setUseLayoutIDs(value.getInt() > 0);
        if (workspaceList_)
            workspaceList_->invalidateRow(-1);
        break;
    case kProjectLayouts:
        // The switch changes which presets the list stands for, so their count may differ and the
        // full refresh is needed. The title then names the new source.
        windows.setUseProjectLayouts(value.getInt() > 0);
        refreshList(layoutList_);
        setTitleText();
        break;
    case kOk:
        windows.updateMenus();
        closeLater();
        break;
    case kLayoutToWorkspace:
        // The selected rows are collected once before the loop, so refreshes caused by the new
        // workspaces do not disturb the walk.
        if (workspaceList_ && layoutList_)
            for (int32_t row : selectedRows(layoutList_))
                windows.layoutToWorkspace(row);
        break;
    case kWorkspaceToLayout:
        if (workspaceList_ && layoutList_)
            for (int32_t row : selectedRows(workspaceList_))
                windows.workspaceToLayout(row);
        break;
    case kAutoInstantiate:
        windows.setAutoInstantiate(value.getInt() >= 1);
        break;
    default:
        break;
    }
}

// ---- the organizer window ----

bool UWindowManager::openOrganizer()
{
    // At most one organizer is opened: an existing one is found by the class of its controller and
    // brought to the front.
    UDesktop* desktop = UDesktop::instance();
    if (!desktop)
        return false;
    if (UWindow* open = desktop->findWindowByControllerClass("UWindowManagerController")) {
        open->activate();
        return true;
    }
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    // Checked before the controller is made, since its constructor already registers it with the
    // manager.
    if (!description || !description->findTemplate("WindowLayoutManager"))
        return false;
    IPtr<UWindowManagerController> controller = IPtr<UWindowManagerController>::adopt(new UWindowManagerController());
    // The controller is passed in because the wizard asks it for the two lists and shows it the
    // title label while it builds the view.
    UView* view = wizard->createView("WindowLayoutManager", static_cast<IController*>(controller.get()), nullptr);
    if (!view)
        return false;
    // The window's title comes from the template; the kind is tested before the cast.
    if (FTagNode* found = description->findTemplate("WindowLayoutManager"); found && found->getKind() == kTagTemplate)
        view->setName(static_cast<FTemplateNode*>(found)->getTitle());
    // The window takes over the view's reference and holds the controller.
    if (view->isTypeOf("UBaseView", true)) {
        auto* base = static_cast<UBaseView*>(view);
        base->setController(static_cast<CmObject*>(controller.get()));
        if (UWindow* window = base->setWindowType(UBaseView::kPanel, true, true, desktop->getMainWindow())) {
            // Opened by the user, it takes the keys at once (Return activates, Escape closes).
            window->activate();
            return true;
        }
    }
    // Reached when the view is no UBaseView or no window came about: the view's reference is still
    // ours and is given back here. The controller's goes with its local pointer.
    view->release();
    return false;
}

} // namespace vorn
