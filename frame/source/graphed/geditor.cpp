// GEditController: units, message routing and the editor's undo history.
#include "graphed/geditor.h"

#include "base/telllisted.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gmessagerouting.h"
#include "graphed/gtool.h"
#include "graphed/gtoolpopup.h"
#include "graphed/gviewer.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uradiogroup.h"
#include "gui/menus/contextmenu.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/uview.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// addToolbar gives this name to the toolbar it inserts and looks for it on the next call, so a new
// toolbar takes the place of the old one.
constexpr const char* kToolbarName = "__Toolbar__";
// The category whose commands the context menu never offers.
constexpr const char* kFileCategory = "File";

// 1 means a message was handled and -1 that it was refused; both end the handling. Other answers,
// such as 0 or the 2 that notifyUnits tests for, leave the message open.
bool decides(int64_t answer)
{
    return answer == 1 || answer == -1;
}

// Tells every unit, in order; a unit may remove units while it is told, and one removed
// meanwhile is not told.
void tellUnits(const std::vector<GEditUnitController*>& units, FMessage* message)
{
    tellListed(units, [message](GEditUnitController* unit) {
        unit->notify(message);
        return false;
    });
}

// Passes the views that belong to the controller: base views and windows it controls.
class OwnViewFilter : public CmObjectFilter
{
public:
    explicit OwnViewFilter(IController* controller) : controller_(controller) {}
    bool test(CmObject* item) override
    {
        if (item->isTypeOf("UBaseView", true))
            return sameObject(static_cast<UBaseView*>(item)->getController(), controller_);
        if (item->isTypeOf("UWindow", true))
            return sameObject(static_cast<UWindow*>(item)->getController(), controller_);
        return false;
    }

private:
    // Held without a reference; findLayoutView keeps the filter on the stack for a single search.
    IController* controller_;
};

} // namespace

GEditController::GEditController() : toolValue_(new UIntValue(0, 0)), windowController_(new UWindowController)
{
    // From here on a change of the value, for instance by the tool switches, arrives in onChanged,
    // which turns the index into a tool.
    toolValue_->setController(this, kToolValueTag, false);
    windowController_->setOwnerController(static_cast<IController*>(this));
}

GEditController::~GEditController()
{
    // An open toolbox refers to its editor without a reference.
    GToolPopup::closeAllOf(this);
    // Releases the editor's own processor, if one was set.
    setActionProcessor(nullptr);
    // Detached before the release, because a control may still hold the value and would otherwise
    // report changes to a deleted editor.
    toolValue_->setController(nullptr, 0, false);
    toolValue_->release();
    for (GEditUnitController* unit : units_) {
        // The back pointer is cleared first, since a unit that others still hold lives on after
        // the editor.
        unit->setEditController(nullptr);
        unit->release();
    }
    windowController_->release();
}

bool GEditController::store(FAttributes& attributes) const
{
    // The units are stored under one shared name, so their order is what tells them apart. restore
    // has to meet the same units in the same order.
    for (GEditUnitController* unit : units_)
        attributes.addStoredObject("Controller", *unit, false);
    return true;
}

bool GEditController::restore(const FAttributes& attributes)
{
    auto& source = const_cast<FAttributes&>(attributes);
    for (GEditUnitController* unit : units_)
        source.restoreNextObject("Controller", *unit);
    source.resetList("Controller");
    return true;
}

UView* GEditController::createToolbar()
{
    // An editor with several units gets no toolbar from here, and createView then leaves the whole
    // area to the frame.
    return units_.size() == 1 && activeUnit_ ? activeUnit_->createToolbar() : nullptr;
}

UView* GEditController::createUnitFrame(const URect& rect)
{
    if (units_.size() != 1 || !activeUnit_)
        return nullptr;
    UView* frame = activeUnit_->createFrame(rect);
    if (frame) {
        frame->setAttachment(0xF00);
        // The unit has to know its frame: updateCursor passes over units that have none.
        activeUnit_->setFrame(frame);
    }
    return frame;
}

bool GEditController::getTitle(String& title) const
{
    return activeUnit_ && activeUnit_->getTitle(title);
}

bool GEditController::getDefaultsName(String& name, int32_t& index) const
{
    return activeUnit_ && activeUnit_->getDefaultsName(name, index);
}

bool GEditController::getWindowKey(String& key) const
{
    return activeUnit_ && activeUnit_->getWindowKey(key);
}

bool GEditController::addUnit(GEditUnitController* unit)
{
    // Refusing null and duplicates keeps a unit in the list once at most, so the single release in
    // removeUnit or the destructor matches the single reference taken over here.
    if (!unit || std::find(units_.begin(), units_.end(), unit) != units_.end())
        return false;
    // No reference is added: the list takes over the caller's.
    units_.push_back(unit);
    unit->setEditController(this);
    if (units_.size() == 1)
        setActiveUnit(unit);
    // This also selects tool 0 again, so adding a unit to a running editor drops the user's tool
    // choice.
    updateToolRange();
    return true;
}

bool GEditController::removeUnit(GEditUnitController* unit)
{
    if (!unit)
        return false;
    auto it = std::find(units_.begin(), units_.end(), unit);
    if (it == units_.end())
        return false;
    unit->setEditController(nullptr);
    units_.erase(it);
    if (unit == activeUnit_) {
        // Cleared before the successor is chosen; otherwise setActiveUnit would call
        // setActive(false) on the unit that is leaving. With no unit left, both sides are null and
        // setActiveUnit does nothing.
        activeUnit_ = nullptr;
        setActiveUnit(units_.empty() ? nullptr : units_.front());
    }
    // Released last, because this may delete the unit and the steps above still use it.
    unit->release();
    return true;
}

bool GEditController::setActiveUnit(GEditUnitController* unit)
{
    // Activating the active unit again is no change, so it is not switched off and on.
    if (unit == activeUnit_)
        return false;
    if (activeUnit_)
        activeUnit_->setActive(false);
    if (unit) {
        activeUnit_ = unit;
        unit->setActive(true);
    }
    return true;
}

void GEditController::setActionProcessor(GActionProcessorBase* processor)
{
    // Without this test, setting the processor already held would release it and then go on using
    // it.
    if (actionProcessor_ == processor)
        return;
    if (actionProcessor_)
        actionProcessor_->release();
    // The caller's reference is taken over; the next call or the destructor gives it back.
    actionProcessor_ = processor;
}

tresult GEditController::queryInterface(const uint8_t* iid, void** obj)
{
    // A null obj skips the two interfaces added here and is left to the base class.
    if (obj && (answerInterface<IViewStorage>(this, iid, obj) || answerInterface<IActionProcessorProvider>(this, iid, obj)))
        return kResultOk;
    return FController::queryInterface(iid, obj);
}

GActionProcessorBase* GEditController::getActionProcessor() const
{
    // The option wins over a processor that was set, and a processor that was set wins over the
    // application's default. A null result means that notifyUnits leaves an open action
    // unperformed.
    if (options_ & kNoActionProcessor)
        return nullptr;
    if (actionProcessor_)
        return actionProcessor_;
    GApplication* application = GApplication::get();
    return application ? application->getDefaultProcessor() : nullptr;
}

FDefaults* GEditController::getDefaults() const
{
    String name;
    int32_t index = 0;
    if (getDefaultsName(name, index))
        return FDefaultPool::instance().getSection(name.text8(), index, true);
    name = String();
    if (activeUnit_ && activeUnit_->getDefaultsName(name, index))
        return FDefaultPool::instance().getSection(name.text8(), index, true);
    return nullptr;
}

UView* GEditController::findLayoutView() const
{
    // The search climbs from the first viewer of the first unit to a base view or window that this
    // editor controls. Without a unit or a viewer there is no layout view, and storing and
    // restoring a layout both answer false.
    GViewer* viewer = units_.empty() ? nullptr : units_.front()->getViewer(0);
    if (!viewer)
        return nullptr;
    OwnViewFilter filter(const_cast<GEditController*>(this)->asController());
    return viewer->findAncestor(filter, true);
}

bool GEditController::storeViewLayout(FAttributes& attributes) const
{
    UView* view = findLayoutView();
    return view && view->storeViewState(attributes);
}

bool GEditController::restoreViewLayout(FAttributes& attributes)
{
    UView* view = findLayoutView();
    return view && view->restoreViewState(attributes);
}

bool GEditController::windowActivated(bool active)
{
    // The inactive units are told as well.
    for (GEditUnitController* unit : units_)
        unit->windowActivated(active);
    return true;
}

bool GEditController::addToolbar(UView* toolbar, UView* container)
{
    if (!container)
        return false;
    for (UView* child = container->getFirstSubView(); child; child = container->getNextSubView(child)) {
        if (child->getName().compare(ConstString(kToolbarName)) == 0) {
            // The container held the old toolbar's reference: removing hands it back to us.
            if (container->removeView(child))
                child->release();
            // The walk must end here: the child may just have been deleted, and asking for its
            // next sibling would use it again. One match is enough, as a toolbar is inserted after
            // the former one was removed.
            break;
        }
    }
    // Passing null is the way to remove the toolbar without a new one, and counts as success.
    if (!toolbar)
        return true;
    int32_t height = toolbar->getFrameRect().getHeight();
    // The toolbar spans the container's width at its top edge. One without a height gets 30: in a
    // container 800 wide its frame becomes 0, 0, 800, 30.
    URect frame(0, 0, container->getFrameRect().getWidth(), height > 0 ? height : 30);
    toolbar->setFrame(frame, false);
    toolbar->setAttachment(0x500);
    // Needed for the search above to find this toolbar at the next call.
    toolbar->setName(ConstString(kToolbarName));
    return container->insertView(0, toolbar);
}

GEditUnitController* GEditController::unitAt(int32_t index) const
{
    return index >= 0 && index < countUnits() ? units_[size_t(index)] : nullptr;
}

UWindow* GEditController::getWindow() const
{
    // The first unit that knows a window decides; the desktop is asked when none does.
    for (GEditUnitController* unit : units_)
        if (UWindow* window = unit->getWindow())
            return window;
    // An editor whose units show no frame nor viewer yet still has the window it controls.
    UDesktop* desktop = UDesktop::peek();
    return desktop ? desktop->findWindowByController(const_cast<GEditController*>(this)->asController()) : nullptr;
}

bool GEditController::getNavigationKey(const char* command, int32_t& keyCode, bool& add)
{
    struct Entry { const char* name; int32_t code; bool add; };
    // The "Add" commands share the key code of the plain ones and differ in the flag: "Left" gives
    // 11 and false, "Add Left" gives 11 and true. Top and Bottom have no such variant.
    static const Entry entries[] = {
        {"Left", 11, false}, {"Add Left", 11, true}, {"Right", 13, false}, {"Add Right", 13, true},
        {"Up", 12, false},   {"Add Up", 12, true},   {"Down", 14, false},  {"Add Down", 14, true},
        {"Top", 10, false},  {"Bottom", 9, false},
    };
    if (!command)
        return false;
    for (const Entry& e : entries)
        if (std::strcmp(e.name, command) == 0) {
            // The outputs are written on a match alone; for an unknown command the caller's values
            // stay as they were.
            keyCode = e.code;
            add = e.add;
            return true;
        }
    return false;
}

// Takes changes from two sources. A new index in the tool value sets that tool in the units; a
// change in a tool carries its option over to the tools of the same class in the viewers. Several
// methods here call it directly after changing a tool or the index.
void GEditController::onChanged(CmObject* changed, int32_t message)
{
    if (changed == toolValue_ && message == kMsgChanged) {
        std::vector<GTool*> tools;
        // Hidden tools must be included, because the index counts them too. Leaving them out would
        // shift the tools behind a hidden one.
        collectTools(tools, true);
        int32_t index = toolValue_->getInt();
        // An index outside the list, as with no tools at all, sets a null tool.
        setTool(index >= 0 && index < int32_t(tools.size()) ? tools[size_t(index)] : nullptr);
    } else if (changed && changed->isTypeOf("GTool", true)) {
        spreadOption(static_cast<GTool*>(changed));
    }
}

UValue* GEditController::getValue(const char* name)
{
    // The window controller's values come first, then the units' in order. The editor's own value
    // answers to "tool" last, so a unit may offer another value under that name.
    if (UValue* value = windowController_->getValue(name))
        return value;
    for (GEditUnitController* unit : units_)
        if (UValue* value = unit->getValue(name))
            return value;
    return name && std::strcmp(name, "tool") == 0 ? toolValue_ : nullptr;
}

bool GEditController::testCondition(const char* name)
{
    return std::any_of(units_.begin(), units_.end(),
                       [name](GEditUnitController* unit) { return unit->testCondition(name); });
}

IController* GEditController::getSubController(const char* name)
{
    for (GEditUnitController* unit : units_)
        if (IController* controller = unit->getSubController(name))
            return controller;
    return nullptr;
}

UView* GEditController::verifyView(UView* view, FTagNode* element)
{
    // The first unit that returns a different view ends the round; the units after it do not see
    // the replacement.
    for (GEditUnitController* unit : units_)
        if (UView* verified = unit->verifyView(view, element); verified != view)
            return verified;
    return view;
}

void GEditController::viewCreated(UView* view, FTagNode* element)
{
    for (GEditUnitController* unit : units_)
        unit->viewCreated(view, element);
}

namespace {

// The tool switches lie in a row; a switch without a skin bitmap is this wide and high.
constexpr uint32_t kToolSwitchesStyle = 1;
constexpr int32_t kDefaultSwitchSide = 30;

} // namespace

UView* GEditController::createView(FTagNode* element, UIDescription* description)
{
    // The tool group is built here without asking the units, even when the result is null because
    // there are no tools or the skin has no switch element.
    if (element && element->getName().compare(ConstString("toolGroup")) == 0 && element->isKind(kTagView))
        return createToolSwitches(URect(static_cast<FViewNode*>(element)->getRect()));
    for (GEditUnitController* unit : units_)
        if (UView* view = unit->createView(element, description))
            return view;
    return nullptr;
}

UView* GEditController::createToolSwitches(const URect& rect)
{
    std::vector<GTool*> tools;
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* root = description ? description->getRoot() : nullptr;
    FTagNode* element = root ? root->findChild("ToolBarSwitches", kTagUnknown, true) : nullptr;
    // Past this test the description is known to exist, since an element can be found only through
    // it; the bitmap lookup below relies on that.
    if (!collectTools(tools, true) || !element)
        return nullptr;
    // The end pieces belong to the first and last visible tools, not to the ends of the list. With
    // tools A to D and A hidden, B gets "left", C "middle" and D "right". A single visible tool
    // gets "right", as the last one is tested first.
    const auto first = std::find_if(tools.begin(), tools.end(), [](GTool* tool) { return !tool->isHidden(); });
    const auto last = std::find_if(tools.rbegin(), tools.rend(), [](GTool* tool) { return !tool->isHidden(); });
    auto* group = new URadioGroup(rect, ConstString(), toolValue_, kToolSwitchesStyle, -1);
    // Hidden tools get a button too, so the buttons keep the order and number of the tool list, in
    // which toolValue_ counts. Their empty frame makes them take no room.
    for (auto it = tools.begin(); it != tools.end(); ++it) {
        GTool* tool = *it;
        URect frame;
        UBitmap* strip = nullptr;
        if (!tool->isHidden()) {
            const char* part = (last != tools.rend() && *it == *last) ? "right" : (it == first ? "left" : "middle");
            // The element's attribute for the part names the bitmap. A strip of 30 by 120 gives a
            // switch of 30 by 30, one of its four states.
            strip = description->getBitmap(getDescriptionAttribute(*element, part, 0));
            // The strips hold four states one above the other.
            frame = strip ? URect(0, 0, strip->getWidth(), strip->getHeight() / 4)
                          : URect(0, 0, kDefaultSwitchSide, kDefaultSwitchSide);
        }
        auto* button = new GToolButton(frame, strip, tool, 0, nullptr);
        // A switch left without a frame would take the scheme's button size.
        if (tool->isHidden())
            button->setFrame(URect(), false);
        group->addView(button);
    }
    // The group is fitted to its buttons, so the given rectangle decides only the position. If the
    // buttons reach 90 to the right and the rectangle starts at 10, the group ends at 100.
    int32_t right = 0;
    int32_t bottom = 0;
    for (UView* view = group->getFirstSubView(); view; view = group->getNextSubView(view)) {
        right = std::max(right, view->getFrameRect().right);
        bottom = std::max(bottom, view->getFrameRect().bottom);
    }
    group->setFrame(URect(rect.left, rect.top, rect.left + right, rect.top + bottom), false);
    return group;
}

void GEditController::spreadOption(GTool* tool)
{
    for (GEditUnitController* unit : units_)
        for (int32_t i = 0; i < unit->countViewers(); ++i) {
            GTool* viewerTool = unit->getViewer(i)->getTool();
            // The changed tool itself is left out, as are tools that already have the option.
            // Tools are matched by class because the viewers may hold objects of their own.
            if (viewerTool && viewerTool != tool && viewerTool->isA(tool->className()) &&
                viewerTool->getOption() != tool->getOption())
                viewerTool->setOption(tool->getOption());
        }
}

// Gathers one tool per class, in the order of the units and of their tools. With Select and Draw
// in the first unit and Select and Erase in the second, the list is Select, Draw, Erase, and index
// 2 means Erase. The tool indexes in this class count in this list with hidden tools included, so
// a change of this order changes what a stored index means.
bool GEditController::collectTools(std::vector<GTool*>& tools, bool withHidden) const
{
    for (GEditUnitController* unit : units_)
        for (int32_t i = 0; i < unit->countTools(); ++i) {
            GTool* tool = unit->getTool(i);
            if (tool->isHidden() && !withHidden)
                continue;
            // Compared with what the list already holds, so the tool of the earlier unit stands
            // for its class.
            bool known = std::any_of(tools.begin(), tools.end(),
                                     [tool](GTool* t) { return t->isA(tool->className()); });
            if (!known)
                tools.push_back(tool);
        }
    return !tools.empty();
}

GTool* GEditController::getCurrentTool() const
{
    std::vector<GTool*> tools;
    collectTools(tools, true);
    int32_t index = toolValue_->getInt();
    return index >= 0 && index < int32_t(tools.size()) ? tools[size_t(index)] : nullptr;
}

GViewer* GEditController::setTool(GTool* tool)
{
    for (GEditUnitController* unit : units_)
        unit->setTool(tool);
    // Brings the cursor in line with the new tool at once, without waiting for the mouse to move.
    return updateCursor();
}

GViewer* GEditController::updateCursor()
{
    for (GEditUnitController* unit : units_) {
        // A unit that is not on screen has no viewer the mouse could be over.
        if (!unit->getFrame() || !unit->getWindow())
            continue;
        for (int32_t i = 0; i < unit->countViewers(); ++i) {
            GViewer* viewer = unit->getViewer(i);
            UPoint mouse;
            if (!viewer->getMousePosition(mouse) || !URect(0, 0, viewer->getWidth(), viewer->getHeight()).pointInside(mouse))
                continue;
            GTool* tool = viewer->getTool();
            // The viewer under the mouse ends the search even if it has no tool; the caller then
            // gets null, just as when no viewer is under the mouse.
            if (!tool)
                return nullptr;
            if (UCursor* cursor = tool->getCursor(mouse))
                viewer->setCursor(cursor);
            if (tool->isTypeOf("GSelectTool", true))
                tool->setCursorKind(0);
            // Replays the unmoved mouse point, so that the viewer reacts to it with the new tool.
            viewer->mouseMoved(mouse);
            return viewer;
        }
    }
    return nullptr;
}

void GEditController::applyDefaultsName(UWindow* window)
{
    String name;
    int32_t index = 0;
    if (getDefaultsName(name, index)) {
        // The window's name goes in front, so the same editor keeps separate defaults in
        // differently named windows: "Main" and "Keys" become "MainKeys".
        String layout(window->getWindowName());
        layout.append(name);
        window->setDefaultsName(layout, index);
    }
}

void GEditController::windowized(UWindow* window)
{
    String title;
    // A title the window already has is kept. The defaults name is applied in either case.
    if (window->getTitle().isEmpty() && getTitle(title))
        window->setTitle(title);
    applyDefaultsName(window);
}

namespace {

// Shared by all editors of the program; the preference reads and writes it, and rightClick tests
// it.
bool popupToolboxSwitch = true;
// The value tag the toolbox preference reports its changes with.
constexpr int32_t kPopupToolboxTag = 1;
// Size limits without a unit's minimum size.
constexpr int32_t kMinimumWidth = 300;
constexpr int32_t kHeightBelowMinimum = 150;
// The window style of an editor's base view.
constexpr uint32_t kBaseViewStyle = 0x31FD;
// Set only while a right click decides whether the toolbox opens.
bool openingToolbox = false;

} // namespace

bool GEditController::popsUpToolboxOnRightClick()
{
    return popupToolboxSwitch;
}

void GEditController::setPopupToolboxOnRightClick(bool on)
{
    popupToolboxSwitch = on;
}

bool GEditController::registerPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::global();
    if (!manager)
        return false;
    const char16_t* const folder[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Tools"),
                                      nullptr};
    // The callback works in both directions: when the setting is shown it copies the switch into
    // the value, and for other reasons it takes the switch from the value.
    auto* preference = new GPreferenceValue(
        GPreferenceValue::kCheckBox, UTranslator::translateText(u"Popup Toolbox on right Click"),
        [](UValue* value, int32_t reason) {
            if (reason == GPreferenceValue::kShowSetting)
                value->setInt(popupToolboxSwitch ? 1 : 0);
            else
                popupToolboxSwitch = value->getInt() != 0;
        },
        kPopupToolboxTag, nullptr);
    preference->bind("GEditor", "Popup Toolbox");
    return manager->addPreference(preference, folder, nullptr, false);
}

UWindow* GEditController::createWindow(const URect& rect, uint32_t style)
{
    // New views take the application's scheme while the window is built.
    USchemeScope scheme(UDelegatingScheme::getDefaultScheme());
    // The pointer gives up the creation reference when the method ends. The window therefore needs
    // a reference of its own, which is added after the view is inserted; without it the view would
    // be deleted inside its window.
    IPtr<UView> view = IPtr<UView>::adopt(createView(URect(0, 0, rect.getWidth(), rect.getHeight())));
    // The size is taken from the finished view and only the position from the rectangle, as the
    // view may have come out in another size.
    URect frame = view->getFrameRect();
    frame.moveTo(Point(rect.left, rect.top));
    // A base view contributes its window style to the requested one; other views add nothing.
    auto* base = view->isTypeOf("UBaseView", true) ? static_cast<UBaseView*>(view.get()) : nullptr;
    auto* window = new UDocWindow(frame, style | (base ? base->getWindowStyle() : 0u), ConstString());
    window->setController(static_cast<IController*>(this));
    String title;
    window->setTitle(getTitle(title) ? ConstString(title) : ConstString(view->getName()));
    view->setAttachment(UView::kAttachAll);
    window->addView(view.get());
    view->addRef();
    // Starts as the frame rather than empty, because getSizeLimits may work out the minimum height
    // from the bottom value passed in.
    URect limits = frame;
    getSizeLimits(limits);
    window->setSizeLimits(limits);
    applyDefaultsName(window);
    return window;
}

UView* GEditController::createView(const URect& rect)
{
    String title;
    getTitle(title);
    auto* base = new UBaseView(rect, kBaseViewStyle, ConstString(title));
    base->setController(static_cast<IController*>(this));
    URect area(0, 0, rect.getWidth(), rect.getHeight());
    // The toolbar comes first, as the frame gets the room left below it.
    if (UView* toolbar = createToolbar()) {
        addToolbar(toolbar, base);
        // Read after addToolbar, which sets the toolbar's final frame. In a view of 800 by 600
        // with a toolbar 30 high, the area runs from 30 to 600.
        area.top = toolbar->getFrameRect().bottom;
    }
    if (UView* frame = createUnitFrame(area)) {
        frame->setAttachment(UView::kAttachAll);
        base->addView(frame);
    }
    return base;
}

// Left and top carry the minimum width and height, right and bottom the maximum. The values in
// limits on entry matter when the active unit names no minimum.
bool GEditController::getSizeLimits(URect& limits) const
{
    int32_t height = 0;
    int32_t width = 0;
    // The height comes before the width in this call.
    if (activeUnit_ && activeUnit_->getMinimumSize(height, width)) {
        limits.left = width;
        limits.top = height;
    } else {
        limits.left = kMinimumWidth;
        // Uses the bottom value as passed in, so it must run before the maximum overwrites it: 700
        // gives a minimum height of 550.
        limits.top = limits.bottom - kHeightBelowMinimum;
    }
    const URect& screen = UDesktop::instance()->getMainScreenRect();
    // The maximum is one and a half times the main screen: 1920 by 1080 allows 2880 by 1620.
    limits.right = int32_t(screen.getWidth() * 1.5);
    limits.bottom = int32_t(screen.getHeight() * 1.5);
    return true;
}

bool GEditController::rightClick(FMessage* message)
{
    UController* controller = UController::instance();
    const bool modified = controller && controller->getModifiers() != 0;
    // A modifier key reverses the preference. Switched on, a plain right click opens the toolbox
    // and one with a modifier does not; switched off, it is the other way round. On false, notify
    // passes the click on to the units.
    if (!hasUnitWithSeveralTools() || popupToolboxSwitch == modified)
        return false;
    // While this is set, notify answers "ContextMenu" with -1 and adds no entries, so the editor
    // contributes nothing to the menu being tried here.
    openingToolbox = true;
    CmObject* object = message->getObject("MouseView");
    const bool shown = object && object->isTypeOf("UView", true) && showContextMenu(static_cast<UView*>(object), true);
    // The toolbox opens when no context menu came up, which includes a message without a view.
    if (!shown)
        openToolbox(GToolPopup::kByRightClick);
    // Must be reset before returning: the flag is shared, and left on it would make all editors
    // refuse their context menus.
    openingToolbox = false;
    return true;
}

void GEditController::openToolbox(int32_t mode)
{
    // An open toolbox keeps itself until it closes; one that could not open goes at once.
    auto* toolbox = new GToolPopup(this, mode);
    if (!toolbox->isOpen())
        toolbox->release();
}

void GEditController::appendToolMenu(UMenu* menu) const
{
    std::vector<GTool*> tools;
    // Hidden tools count towards the two, so a menu with a single entry is possible.
    if (!menu || !collectTools(tools, true) || tools.size() < 2)
        return;
    for (GTool* tool : tools) {
        if (tool->isHidden())
            continue;
        String name(tool->getName());
        String title(tool->getTitle());
        // The command carries the tool's name, by which switchTool finds the tool again when the
        // command comes back.
        menu->appendCommand("Tool", name.text8(), title.text16(), -1, -1, tool->getIcon());
    }
}

void GEditController::selectToolIndex(int32_t index)
{
    toolValue_->setInt(index);
    // Called directly so that the tool is set even if the index has not changed. updateToolRange
    // depends on this: the index may already be 0 while a new unit has no tool yet.
    onChanged(toolValue_, kMsgChanged);
}

void GEditController::setToolIndex(int32_t index)
{
    // Unlike selectToolIndex, choosing the current index again does nothing here.
    if (index != toolValue_->getInt())
        selectToolIndex(index);
}

int32_t GEditController::findToolIndex(const char* className) const
{
    std::vector<GTool*> tools;
    collectTools(tools, true);
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i]->isA(className))
            return int32_t(i);
    // An unknown class gives the first tool's index, so selectToolByClass falls back to that tool.
    return 0;
}

void GEditController::selectToolByClass(const char* className)
{
    setToolIndex(findToolIndex(className));
}

int32_t GEditController::getCurrentToolOption() const
{
    GTool* tool = getCurrentTool();
    return tool ? tool->getOptionIndex() : 0;
}

void GEditController::setCurrentToolOption(int32_t index)
{
    GTool* tool = getCurrentTool();
    if (!tool || tool->getOptionIndex() == index)
        return;
    tool->setOptionByIndex(index);
    // Carries the new option over to the same tool in the other viewers.
    onChanged(tool, kMsgChanged);
}

void GEditController::updateToolRange()
{
    std::vector<GTool*> tools;
    collectTools(tools, true);
    // The maximum is the last index: 4 tools give 3, while 1 tool or none gives 0.
    toolValue_->setMax(std::max(0, int32_t(tools.size()) - 1));
    selectToolIndex(0);
}

// Answers the commands of the "Tool" category: next, previous, by number or by tool name. With
// checkOnly it finds the target in the same way but changes nothing, so asking and doing agree on
// which commands are known.
bool GEditController::switchTool(GAction* action, bool checkOnly)
{
    std::vector<GTool*> tools;
    if (!action || !collectTools(tools, true))
        return false;
    int32_t n = int32_t(tools.size());
    GTool* reference = nullptr;
    // The starting point is the tool in use in the first unit that has one, not the index in the
    // tool value.
    for (GEditUnitController* unit : units_)
        if ((reference = unit->getCurrentTool()) != nullptr)
            break;
    if (!reference)
        return false;
    int32_t index = -1;
    // Matched by class, because the unit's current tool may be another object than the one
    // collected.
    for (int32_t i = 0; i < n && index < 0; ++i)
        if (tools[size_t(i)]->isA(reference->className()))
            index = i;
    if (index < 0)
        return false;
    const FString& name = action->getName();
    int32_t target = -1;
    if (name.compare(ConstString("Next Tool")) == 0) {
        // Steps wrap at both ends: of 4 tools, next after index 3 is 0 and previous before 0 is 3.
        target = index + 1 < n ? index + 1 : 0;
    } else if (name.compare(ConstString("Previous Tool")) == 0) {
        target = index > 0 ? index - 1 : n - 1;
    } else {
        // The labels count from 1, the indexes from 0: "Tool 1" is index 0 and "Tool 10" index 9.
        for (int32_t number = 1; number <= 10 && target < 0; ++number) {
            String label("Tool ");
            label.append8(std::to_string(number).c_str());
            if (name.compare(label) == 0)
                target = number - 1;
        }
        // Tried last, so a tool whose own name is "Next Tool" or "Tool 1" cannot be reached by
        // that name.
        for (int32_t i = 0; i < n && target < 0; ++i)
            if (tools[size_t(i)]->getName().compare(name) == 0)
                target = i;
    }
    if (target < 0)
        return false;
    if (checkOnly)
        return true;
    // Choosing the current tool again moves on to its next option and wraps after the last: with 3
    // options, 2 is followed by 0. With a single tool, "Next Tool" ends up here too.
    if (target == index) {
        GTool* tool = tools[size_t(index)];
        int32_t next = tool->getOptionIndex() + 1;
        tool->setOptionByIndex(next < tool->countOptions() ? next : 0);
        onChanged(tool, kMsgChanged);
    } else {
        selectToolIndex(target);
    }
    return true;
}

bool GEditController::storeToolState(FAttributes& attributes) const
{
    std::vector<GTool*> tools;
    if (!collectTools(tools, true))
        return false;
    // The options are stored under the tools' names, so they survive a changed tool order; the
    // selected index does not.
    for (GTool* tool : tools)
        attributes.setInt(tool->getName(), tool->getOptionIndex());
    attributes.setInt("SelectedToolIndex", toolValue_->getInt());
    return true;
}

bool GEditController::restoreToolState(const FAttributes& attributes)
{
    std::vector<GTool*> tools;
    int32_t index = 0;
    // Without a stored index nothing is restored, not even the options.
    if (!collectTools(tools, true) || !attributes.getInt32("SelectedToolIndex", index))
        return false;
    // The stored index may come from an editor with more tools; the first tool is taken instead.
    if (index > toolValue_->getMax() || index < 0)
        index = 0;
    setToolIndex(index);
    for (GTool* tool : tools) {
        int32_t option = 0;
        // Options that are missing or unchanged are skipped; the others are also spread to the
        // viewers.
        if (attributes.getInt32(tool->getName(), option) && option != tool->getOptionIndex()) {
            tool->setOptionByIndex(option);
            onChanged(tool, kMsgChanged);
        }
    }
    return true;
}

bool GEditController::hasUnitWithSeveralTools() const
{
    // Looks at the units one by one: two units with one tool each do not count, even if their
    // tools differ.
    return std::any_of(units_.begin(), units_.end(), [](GEditUnitController* u) { return u->countTools() > 1; });
}

// Answers 1 for handled and -1 for refused. The window controller is asked first, then the
// editor's own messages are tested, and what is left goes to notifyUnits. Branches that do not
// return let the message run on to that last step.
int64_t GEditController::notify(FMessage* message)
{
    if (!message)
        return 0;
    // The window's maximised, minimised and title states.
    if (windowController_->notify(message) == 1)
        return 1;
    // "CanInterpret" takes the same path as "Interpret" but must have no effect; this flag keeps
    // the two apart.
    bool interpret = message->isId("Interpret");
    if (interpret || message->isId("CanInterpret")) {
        CmObject* object = message->getObject("Action");
        if (object && object->isTypeOf("GAction", true)) {
            auto* action = static_cast<GAction*>(object);
            const bool tools = action->getCategory().compare(ConstString("Tool")) == 0;
            if (tools && action->getName().compare(ConstString("Popup Tools")) == 0) {
                if (interpret)
                    openToolbox(GToolPopup::kByCommand);
                return 1;
            }
            // A tool command that is not recognised here still reaches the units.
            if (tools && switchTool(action, !interpret))
                return 1;
        }
    }
    if (message->isId("Select Tool")) {
        setToolIndex(int32_t(message->getInt("Index")));
        return 1;
    }
    if (message->isId("MsgWindowSizeStart") || message->isId("MsgWindowSizeEnd"))
        return 1;
    if (message->isId("MsgWindowSized")) {
        CmObject* window = message->getObject("Window");
        CmObject* oldSize = message->getObject("OldSize");
        if (window && window->isTypeOf("UView", true) && oldSize && oldSize->isTypeOf("URect", true)) {
            URect bounds;
            static_cast<UView*>(window)->getBounds(bounds);
            windowSized(*static_cast<URect*>(oldSize), bounds);
        }
        windowController_->notify(message);
        return 1;
    }
    if (message->isId("ContextMenu")) {
        // This request comes from rightClick, which is finding out whether another menu would
        // appear.
        if (openingToolbox)
            return -1;
        CmObject* menu = message->getObject("Menu");
        if (!(options_ & kNoContextMenuMirror) && menu && menu->isTypeOf("UMenu", true)) {
            CmObject* window = message->getObject("Window");
            addContextMenuEntries(*static_cast<UMenu*>(menu),
                                  window && window->isTypeOf("UWindow", true) ? static_cast<UWindow*>(window) : nullptr);
        }
        // The active unit is asked after the mirrored entries are in the menu, so it sees them and
        // can still refuse the whole menu.
        if (activeUnit_ && activeUnit_->notify(message) == -1)
            return -1;
        return 1;
    }
    if (message->isId("Begin Manipulation") || message->isId("End Manipulation")) {
        // The editor notes the state before the units hear of it.
        manipulationStateChanged(message->isId("Begin Manipulation"));
        tellUnits(units_, message);
        return 1;
    }
    if (message->isId("RightMouseClick") && rightClick(message))
        return 1;
    if (message->isId("MsgWindowOnActivate")) {
        windowActivated(message->getInt("State") != 0);
        return 1;
    }
    if (message->isId("MsgCloseRequest")) {
        // One unit that cannot close is enough to refuse the request, and the units after it are
        // not asked.
        for (GEditUnitController* unit : units_)
            if (!unit->canClose())
                return -1;
        return 1;
    }
    if (message->isId("MsgWindowized")) {
        CmObject* object = message->getObject("Window");
        if (object && object->isTypeOf("UWindow", true))
            windowized(static_cast<UWindow*>(object));
        return 1;
    }
    if (message->isId("Before Open")) {
        tellUnits(units_, message);
        return 1;
    }
    return notifyUnits(message);
}

bool GEditController::canInterpretCommand(const char* category, const char* name, UWindow* window, bool askTable)
{
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
    FMessage message("CanInterpret");
    message.setObject("Action", action, false);
    // Any positive answer counts, including the 2 that has notifyUnits hand a new action to the
    // action processor.
    if (notify(&message) > 0)
        return true;
    // Menu items ask the command handlers as well; the walk over the command categories is content
    // with this editor's own answer.
    if (!askTable)
        return false;
    GCommandManager* manager = GCommandManager::instance();
    if (!manager)
        return false;
    message.setObject("Window", window, false);
    return manager->dispatchToHandlers(&message) > 0;
}

bool GEditController::acceptsContextItem(UMenuItem* item, UWindow* window)
{
    CmObject* target = item ? item->getTarget() : nullptr;
    // Items without a command behind them, hidden items and file commands are left out.
    if (!target || !target->isTypeOf("GCommand", true) || item->hasFlag(UMenuItemFlag::kHidden))
        return false;
    auto* command = static_cast<GCommand*>(target);
    String category(command->getCategory());
    String name(command->getName());
    return category.compare(ConstString(kFileCategory)) != 0 &&
           canInterpretCommand(category.text8(), name.text8(), window, true);
}

// Copies what can be used from one menu into the context menu, then does the same for its
// submenus. A null target means the context menu itself. separatorNeeded is shared by the whole
// walk, so one separator at most is added, ahead of the first accepted entry.
void GEditController::mirrorMenu(UMenu& source, UMenu& context, UMenu* target, bool& separatorNeeded, UWindow* window)
{
    std::vector<UMenuItem*> accepted;
    std::vector<UMenu*> submenus;
    for (int32_t i = 0; i < source.countItems(); ++i) {
        UMenuItem* item = source.getItem(i);
        // An item that opens a submenu is not an entry itself; its menu is handled after this
        // menu's own entries.
        if (UMenu* submenu = item ? item->getSubmenu() : nullptr)
            submenus.push_back(submenu);
        else if (acceptsContextItem(item, window))
            accepted.push_back(item);
    }
    if (!accepted.empty() && separatorNeeded) {
        context.appendSeparator();
        separatorNeeded = false;
    }
    UMenu& destination = target ? *target : context;
    const bool nested = source.getParentMenu() != nullptr;
    UMenu* mirrored = nullptr;
    // A single entry gets no submenu but carries the menu's title: "Copy" from "Edit" becomes
    // "Edit - Copy".
    if (accepted.size() == 1) {
        UMenuItem* item = accepted.front();
        String title(source.getTitle());
        title.append8(" - ");
        title.append(String(item->getTitle()));
        if (UCommandMenuItem* entry = destination.appendItem(title.text16(), item->getTag(), item->getTarget(), item->getIcon()))
            entry->setFlags(UMenuItemFlag::kChecked, item->isChecked());
    } else if (accepted.size() > 1 || nested) {
        mirrored = new UMenu(source.getTitle());
        if (!destination.addItemObject(mirrored)) {
            // On success the destination owns the new menu; on failure it is given up here, and
            // the submenus of this source are left out with it.
            mirrored->release();
            return;
        }
        // Set once inserted: a menu takes its parent's mnemonic flag when it is inserted.
        mirrored->setFlags(UMenuItemFlag::kNoMnemonic, true);
        for (UMenuItem* item : accepted)
            mirrored->appendItem(String(item->getTitle()).text16(), item->getTag(), item->getTarget(), item->getIcon());
    }
    // Submenus go inside a copy only if the source is itself nested. If "Edit" has no parent menu
    // and holds Cut, Copy and a submenu "Select", then "Select" lands beside the copy of "Edit",
    // not in it.
    UMenu* inner = nested && mirrored ? mirrored : target;
    for (UMenu* submenu : submenus)
        mirrorMenu(*submenu, context, inner, separatorNeeded, window);
}

void GEditController::addContextMenuEntries(UMenu& menu, UWindow* window)
{
    // A separator is due only if the menu already has entries to be set apart.
    bool separatorNeeded = menu.countItems() > 0;
    UApplication* application = UApplication::getApplication();
    UMenuBar* bar = nullptr;
    // In this mode the menu belongs to the window, so without a window there is no bar and the
    // command categories below are used.
    if (application && application->getMode() == 1)
        bar = window ? window->getWindowMenu() : nullptr;
    else if (UController* controller = UController::instance())
        bar = controller->getMenuBar();
    if (bar) {
        // Holds the bar during the walk, as asking whether a command is possible runs the code of
        // units and handlers.
        IPtr<UMenuBar> keep(bar);
        for (int32_t i = 0; i < bar->countMenus(); ++i)
            if (UMenu* source = bar->getMenu(i))
                mirrorMenu(*source, menu, nullptr, separatorNeeded, window);
        return;
    }
    GCommandManager* manager = GCommandManager::instance();
    if (!manager)
        return;
    for (int32_t c = 0; c < manager->countCategories(); ++c) {
        GCommandCategory* category = manager->getCategory(c);
        if (!category || category->getName().compare(ConstString(kFileCategory)) == 0)
            continue;
        String categoryName(category->getName());
        std::vector<GCommand*> commands;
        for (int32_t i = 0; i < category->countCommands(); ++i) {
            GCommand* command = category->getCommand(i);
            // Passes false, so only commands that this editor or its units answer for are offered
            // here.
            if (command && canInterpretCommand(categoryName.text8(), String(command->getName()).text8(), window, false))
                commands.push_back(command);
        }
        if (commands.empty())
            continue;
        if (separatorNeeded) {
            menu.appendSeparator();
            separatorNeeded = false;
        }
        // Same rule as in mirrorMenu: a lone command is shown with its category's title in front
        // instead of in a submenu.
        if (commands.size() == 1) {
            String title(category->getTitle());
            title.append8(" - ");
            title.append(String(commands.front()->getName()));
            menu.appendCommand(categoryName.text8(), String(commands.front()->getName()).text8(), title.text16(), -1, 0);
            continue;
        }
        auto* submenu = new UMenu(category->getTitle());
        if (!menu.addItemObject(submenu)) {
            submenu->release();
            continue;
        }
        GApplication* builder = GApplication::get();
        for (GCommand* command : commands) {
            String name(command->getName());
            if (builder)
                builder->insertCommandItem(*submenu, categoryName.text8(), name.text8(), nullptr, -1);
            else
                submenu->appendCommand(categoryName.text8(), name.text8(), nullptr, -1, 0);
        }
    }
}

// Last step of notify: the units get the message through routeMessage, which also knows the active
// one. An answer of 1 or -1 is final.
int64_t GEditController::notifyUnits(FMessage* message)
{
    int64_t result = routeMessage(message, activeUnit_, units_);
    if (decides(result))
        return result;
    // With 2, an "Interpret" whose action is still new is performed by the action processor and
    // counts as handled. An action in another state, or an editor without a processor, leaves the
    // 2 to the caller.
    if (result == 2 && message->isId("Interpret")) {
        CmObject* object = message->getObject("Action");
        GActionProcessorBase* processor = getActionProcessor();
        if (object && object->isTypeOf("GAction", true) && processor) {
            auto* action = static_cast<GAction*>(object);
            if (action->getState() == kActionNew) {
                processor->performAction(action);
                return 1;
            }
        }
    }
    return result;
}

} // namespace vorn
