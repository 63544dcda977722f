// UHostMenuBar: command items of plug-in components in the application's menus, marked with
// their owner's id.
#include "graphed/uhostmenubar.h"

#include "base/classfactory.h"
#include "graphed/gapp.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/imenu.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"

#include <cinttypes>
#include <cstdio>

namespace vorn {

namespace {

// Lets a plug-in component add command items to the application's main menus and take them away by
// owner id. insertCommand finds the menu by name, places the item by counting separators,
// registers the command and appends the owner id to the item's name. removeCommands later searches
// the menus for items whose name is that id. No list of items is kept here; the menus themselves
// hold the state.
FUnknown* createHostMenuBar() { return static_cast<CmObject*>(new UHostMenuBar); }

// The owner id as the items carry it: an unsigned decimal number.
String ownerText(uint64_t owner)
{
    // The largest 64-bit number has 20 digits, so with the closing zero 21 of the 24 characters
    // are used.
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, owner);
    return String(ConstString(text));
}

UMenuBar* mainMenuBar()
{
    // Looked up on each call instead of being stored; null while there is no application
    // controller.
    UController* controller = UController::instance();
    return controller ? controller->getMenuBar() : nullptr;
}

} // namespace

const FUID& IHostMenuBar::iid()
{
    // A function-local static is initialised on first use, so the id is ready when the initialiser
    // of metaClass below asks for it.
    static const FUID id = FUID::fromInts(0xA42A9119, 0x161E4547, 0x98A26FB7, 0x69140E24);
    return id;
}

MetaClass UHostMenuBar::metaClass("UHostMenuBar", &createHostMenuBar, IHostMenuBar::iid().data(), &CmObject::metaClass);

tresult UHostMenuBar::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IHostMenuBar>(&face_, iid, obj))
        return kResultOk;
    // The application's own menu bar answers for this interface, so the pointer handed out belongs
    // to that object, not to this one. It is cleared first so that a failure leaves null.
    if (IMenuBar::iid().equals(iid)) {
        *obj = nullptr;
        UMenuBar* bar = mainMenuBar();
        return bar ? bar->queryInterface(iid, obj) : kNoInterface;
    }
    return CmObject::queryInterface(iid, obj);
}

tresult UHostMenuBar::insertCommand(uint64_t owner, const char* menuName, const char16_t* title, int32_t position,
                                    const char* category, const char* name)
{
    GApplication* application = GApplication::get();
    UMenuBar* bar = mainMenuBar();
    if (!application || !bar)
        return kFailed;
    if (!menuName || !category || !name)
        return kInvalidArgument;
    UMenu* menu = nullptr;
    // The first menu with a matching name ends the search.
    for (int32_t i = 0; i < bar->countMenus() && !menu; ++i)
        if (UMenu* candidate = bar->getMenu(i); candidate && candidate->getName().compare(ConstString(menuName), true) == 0)
            menu = candidate;
    if (!menu)
        return kInvalidArgument;
    // The item ends the section of that number: it goes where that section's separator is.
    int32_t index = -1;
    // Separators are counted from 0. For items A, separator, B, separator, C, position 1 gives
    // index 3, in front of the second separator; position 2 finds none and leaves -1.
    int32_t separators = 0;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (!item || !item->isSeparator())
            continue;
        if (separators++ == position) {
            index = i;
            break;
        }
    }
    GCommandManager* commands = GCommandManager::instance();
    if (GCommand* command = commands ? commands->addCommand(category, name, ConstString(), UKeyCode()) : nullptr)
        command->setFlags(command->getFlags() & ~GCommand::kMenuStateManaged);
    if (UCommandMenuItem* item = application->insertCommandItem(*menu, category, name, title, index)) {
        String tag(item->getName());
        tag.append(ownerText(owner));
        item->setName(tag);
        item->setFlags(0x100, true);
    }
    return kResultOk;
}

tresult UHostMenuBar::removeCommands(uint64_t owner)
{
    // While the application quits, the menus are left untouched and the call still counts as a
    // success.
    UController* controller = UController::instance();
    if (controller && controller->isQuitting())
        return kResultOk;
    UMenuBar* bar = mainMenuBar();
    if (!GApplication::get() || !bar)
        return kFailed;
    const String tag = ownerText(owner);
    for (int32_t i = 0; i < bar->countMenus(); ++i) {
        UMenu* menu = bar->getMenu(i);
        // Runs from the last item down, so a removal does not shift the items still to be checked.
        // Whole names are compared, so owner 12 does not match an item named 123.
        for (int32_t position = menu ? menu->countItems() - 1 : -1; position >= 0; --position)
            if (UMenuItem* item = menu->getItem(position); item && String(item->getName()).compare(tag) == 0)
                menu->removeItem(item);
    }
    return kResultOk;
}

} // namespace vorn
