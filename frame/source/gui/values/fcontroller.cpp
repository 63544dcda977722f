// The controller base, the named controller entries and the controller list.
#include "gui/values/fcontroller.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/values/uvalue.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Provides a controller base and a list that joins named sub-controllers into one controller. The
// list passes messages and condition tests on to its entries, and finds a controller by plain name
// or by a dotted path that descends through nested controllers. Each entry holds a counted
// reference to its controller, and the list takes over the entries, so removing an entry can end
// its controller's life. That is why notify holds each controller while calling it.
FUnknown* createFController() { return static_cast<CmObject*>(new FController); }
FUnknown* createFControllerList() { return static_cast<CmObject*>(new FControllerList); }

MetaClass gControllerListRecord("FControllerList", &createFControllerList, nullptr, &FController::metaClass);

} // namespace

const FUID& IController::iid()
{
    static const FUID id = FUID::fromInts(0x02020322, 0x37B3424C, 0xBF9B8830, 0x61A00370);
    return id;
}

const FUID& IHostController::iid()
{
    static const FUID id = FUID::fromInts(0x332A3CCA, 0xDBA8482B, 0xACCBB8BC, 0x30BBE28D);
    return id;
}

MetaClass FController::metaClass("FController", &createFController, nullptr, &CmObject::metaClass);

FController::~FController()
{
    // Cancels what is still queued for this object, so that no message is delivered to it after
    // its end. The messenger itself may not exist.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
}

tresult FController::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && (answerInterface<IController>(this, iid, obj) || answerInterface<IHostController>(this, iid, obj)))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

IValue2* FController::getParameter(const char* name)
{
    // Looks the value up through the controller interface, so a subclass's own getValue is used.
    // An unknown name gives null.
    UValue* value = asController()->getValue(name);
    return value ? value->retainParameter() : nullptr;
}

FControllerEntry::FControllerEntry(const char* name, IController* controller) : name_(name), controller_(controller)
{
    if (controller_)
        controller_->addRef();
}

// The copy shares the controller and adds a reference of its own, because each entry's destructor
// releases one.
FControllerEntry::FControllerEntry(const FControllerEntry& other)
    : CmObject(), name_(other.name_), controller_(other.controller_)
{
    if (controller_)
        controller_->addRef();
}

FControllerEntry::~FControllerEntry()
{
    if (controller_)
        controller_->release();
}

FControllerList::FControllerList() { entries_.setOwnership(CmContainer::kTakesOver); }

FControllerList::FControllerList(const FControllerList& other)
    : FController(other), entries_(other.entries_), resolvePaths_(other.resolvePaths_)
{
}

// An answer of 1 ends the round and is the result; a 2 is remembered while the round goes on.
// Answers 0, 2, 0 give 2; answers 2, 1 give 1, and later entries are not asked.
int64_t FControllerList::notify(FMessage* message)
{
    // A message that a sub-controller sends back to this list during the round is answered 0,
    // which prevents endless recursion.
    if (inNotify_)
        return 0;
    inNotify_ = true;
    int64_t result = 0;
    // The count is read again at each step, since handlers may change the list.
    for (int32_t i = 0; i < entries_.count(); ++i) {
        // Held for the call: a sub-controller may take itself out of the list while it handles
        // the message, and the entry's reference may be the last one.
        IPtr<IController> controller(entryAt(i)->getController());
        if (!controller)
            continue;
        const int64_t answer = controller->notify(message);
        // One that left the list leaves the next one at its index.
        if (!entryAt(i) || entryAt(i)->getController() != controller.get())
            --i;
        if (answer == 1) {
            result = 1;
            break;
        }
        if (answer == 2)
            result = 2;
    }
    // The break above also ends up here, so the list accepts messages again after an early stop.
    inNotify_ = false;
    return result;
}

bool FControllerList::testCondition(const char* name)
{
    for (int32_t i = 0; i < entries_.count(); ++i) {
        IController* controller = entryAt(i)->getController();
        if (controller && controller->testCondition(name))
            return true;
    }
    return false;
}

IController* FControllerList::addController(const char* name, IController* controller)
{
    if (!controller)
        return nullptr;
    // The entry adds its own reference; the caller keeps its own. Names are not checked for
    // duplicates, and a search by name gives the earliest entry.
    FControllerEntry* entry = new (std::nothrow) FControllerEntry(name, controller);
    if (!entry)
        return nullptr;
    if (!entries_.append(entry)) {
        // The list takes over the entry only when append succeeds, so a failed one is released
        // here, and the controller's added reference with it.
        entry->release();
        return nullptr;
    }
    return controller;
}

void FControllerList::removeController(IController* controller)
{
    for (int32_t i = 0; i < entries_.count(); ++i) {
        if (entryAt(i)->getController() == controller) {
            // Returns after one removal, so a controller added twice needs two calls.
            entries_.removeAt(i);
            return;
        }
    }
}

IController* FControllerList::findController(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // For "a.b" the list is asked for "a", and what it returns is asked for "b". A step that gives
    // null ends the walk.
    if (resolvePaths_ && std::strchr(path, '.')) {
        IController* current = asController();
        const char* part = path;
        while (current && *part) {
            const char* end = std::strchr(part, '.');
            const size_t length = end ? size_t(end - part) : std::strlen(part);
            // Empty parts are skipped, so ".a..b" walks like "a.b".
            if (length > 0) {
                const String name(part, int32_t(length));
                current = current->getSubController(name.text8());
            }
            // After the last part this points at the terminating zero, which ends the loop.
            part = end ? end + 1 : part + length;
        }
        // A path of dots alone leaves the walk at this list, which does not count as found. That
        // case and a failed walk go on to the search below, so an entry whose whole name is "a.b"
        // can still be found.
        if (current && current != asController())
            return current;
    }
    for (int32_t i = 0; i < entries_.count(); ++i) {
        FControllerEntry* entry = entryAt(i);
        // The whole path is compared, with case, against each entry's name.
        if (std::strcmp(entry->getName().text8(), path) == 0)
            return entry->getController();
    }
    return nullptr;
}

IController* FControllerList::controllerAt(int32_t index) const
{
    FControllerEntry* entry = entryAt(index);
    return entry ? entry->getController() : nullptr;
}

const char* FControllerList::nameAt(int32_t index) const
{
    FControllerEntry* entry = entryAt(index);
    // The text belongs to the entry's name, so it must not be used after the entry is gone.
    return entry ? entry->getName().text8() : nullptr;
}

FControllerEntry* FControllerList::entryAt(int32_t index) const
{
    return static_cast<FControllerEntry*>(entries_.at(index));
}

} // namespace vorn
