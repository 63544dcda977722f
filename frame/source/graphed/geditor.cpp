// GEditController: units, message routing and the editor's undo history.
#include "graphed/geditor.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditunitcontroller.h"
#include "gui/menus/gaction.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

constexpr const char* kToolbarName = "__Toolbar__";

bool decides(int64_t answer)
{
    return answer == 1 || answer == -1;
}

} // namespace

GEditController::~GEditController()
{
    setActionProcessor(nullptr);
    for (GEditUnitController* unit : units_) {
        unit->setEditController(nullptr);
        unit->release();
    }
}

bool GEditController::store(FAttributes& attributes) const
{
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
    return units_.size() == 1 && activeUnit_ ? activeUnit_->createToolbar() : nullptr;
}

UView* GEditController::createUnitFrame(const URect& rect)
{
    if (units_.size() != 1 || !activeUnit_)
        return nullptr;
    UView* frame = activeUnit_->createFrame(rect);
    if (frame) {
        frame->setAttachment(0xF00);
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
    if (!unit || std::find(units_.begin(), units_.end(), unit) != units_.end())
        return false;
    units_.push_back(unit);
    unit->setEditController(this);
    if (units_.size() == 1)
        setActiveUnit(unit);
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
        activeUnit_ = nullptr;
        setActiveUnit(units_.empty() ? nullptr : units_.front());
    }
    unit->release();
    return true;
}

bool GEditController::setActiveUnit(GEditUnitController* unit)
{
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
    if (actionProcessor_ == processor)
        return;
    if (actionProcessor_)
        actionProcessor_->release();
    actionProcessor_ = processor;
}

GActionProcessorBase* GEditController::getActionProcessor() const
{
    return (options_ & kNoActionProcessor) ? nullptr : actionProcessor_;
}

bool GEditController::windowActivated(bool active)
{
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
            container->removeView(child);
            break;
        }
    }
    if (!toolbar)
        return true;
    int32_t height = toolbar->getFrameRect().getHeight();
    URect frame(0, 0, container->getFrameRect().getWidth(), height > 0 ? height : 30);
    toolbar->setFrame(frame, false);
    toolbar->setAttachment(0x500);
    toolbar->setName(ConstString(kToolbarName));
    return container->insertView(0, toolbar);
}

GEditUnitController* GEditController::unitAt(int32_t index) const
{
    return index >= 0 && index < countUnits() ? units_[size_t(index)] : nullptr;
}

UWindow* GEditController::getWindow() const
{
    for (GEditUnitController* unit : units_)
        if (UWindow* window = unit->getWindow())
            return window;
    return nullptr;
}

bool GEditController::getNavigationKey(const char* command, int32_t& keyCode, bool& add)
{
    struct Entry { const char* name; int32_t code; bool add; };
    static const Entry entries[] = {
        {"Left", 11, false}, {"Add Left", 11, true}, {"Right", 13, false}, {"Add Right", 13, true},
        {"Up", 12, false},   {"Add Up", 12, true},   {"Down", 14, false},  {"Add Down", 14, true},
        {"Top", 10, false},  {"Bottom", 9, false},
    };
    if (!command)
        return false;
    for (const Entry& e : entries)
        if (std::strcmp(e.name, command) == 0) {
            keyCode = e.code;
            add = e.add;
            return true;
        }
    return false;
}

int64_t GEditController::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MsgWindowSizeStart") || message->isId("MsgWindowSizeEnd"))
        return 1;
    if (message->isId("ContextMenu")) {
        if (activeUnit_ && activeUnit_->notify(message) == -1)
            return -1;
        return 1;
    }
    if (message->isId("Begin Manipulation") || message->isId("End Manipulation")) {
        manipulationStateChanged(message->isId("Begin Manipulation"));
        std::vector<GEditUnitController*> units = units_;
        for (GEditUnitController* unit : units)
            unit->notify(message);
        return 1;
    }
    if (message->isId("MsgWindowOnActivate")) {
        windowActivated(message->getInt("State") != 0);
        return 1;
    }
    if (message->isId("MsgCloseRequest")) {
        for (GEditUnitController* unit : units_)
            if (!unit->canClose())
                return -1;
        return 1;
    }
    if (message->isId("Before Open")) {
        std::vector<GEditUnitController*> units = units_;
        for (GEditUnitController* unit : units)
            unit->notify(message);
        return 1;
    }
    return notifyUnits(message);
}

int64_t GEditController::notifyUnits(FMessage* message)
{
    int64_t result = 0;
    if (activeUnit_) {
        result = activeUnit_->notify(message);
        if (decides(result))
            return result;
    }
    std::vector<GEditUnitController*> units = units_;
    for (GEditUnitController* unit : units) {
        if (unit == activeUnit_)
            continue;
        if (result == 2) {
            unit->notify(message);
            continue;
        }
        result = unit->notify(message);
        if (decides(result))
            return result;
    }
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
