// GCommand, GCommandCategory and GCommandManager: registering commands from tables and menus,
// running them as command requests, and the dispatch of requests to windows, handlers and the
// application.
#include "gui/menus/gcommand.h"

#include "base/classfactory.h"
#include "base/stringtable.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/menus/umenu.h"
#include "gui/ueventhookservice.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Registers commands in categories, runs them as GAction requests and routes those requests to a
// receiver. addCommands and addCommand create a command together with its key and, if asked, a
// copy in an alias category. GCommand::execute puts category and name into an action, which
// interpretAction hands to GCommandManager::interpret; that asks certain windows, then the
// handlers, then the application, until one gives a nonzero answer. canExecute takes the same
// route with a question instead of an order. instance installs the manager as interpreter when it
// creates it.
GCommandManager* gManager = nullptr;
// Stays set after the manager is gone. addSingleton received the address of the pointer, not the
// object, so the one registration also serves a manager created later.
bool gManagerRegistered = false;

bool sameText(const ConstString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

String translatedName(const char* name)
{
    String key(name);
    return String(UTranslator::translateText(key.text16()));
}

FUnknown* createCommand() { return static_cast<FObject*>(new GCommand(nullptr, nullptr)); }
FUnknown* createCategory() { return static_cast<FObject*>(new GCommandCategory()); }
FUnknown* createManager() { return static_cast<FObject*>(new GCommandManager()); }

// The fixed commands whose menu items always stay enabled.
constexpr const char* kFixedCommands[][2] = {
    {"File", "PageSetup"}, {"File", "Print"}, {"File", "Close"},   {"File", "New"},         {"File", "Open"},
    {"File", "Save"},      {"File", "Save As"}, {"File", "Revert"}, {"File", "Preferences"}, {"File", "Key Commands"},
    {"File", "Quit"},      {"Edit", "Undo"},  {"Edit", "Redo"},    {"Edit", "Cut"},         {"Edit", "Copy"},
    {"Edit", "Paste"},
};

} // namespace

MetaClass GCommand::metaClass("GCommand", &createCommand, nullptr, &CmObject::metaClass);
MetaClass GCommandCategory::metaClass("GCommandCategory", &createCategory, nullptr, &CmObject::metaClass);
MetaClass GCommandManager::metaClass("GCommandManager", &createManager, nullptr, &CmObject::metaClass);

// ---- GCommand ----

GCommand::GCommand(const char* category, const char* name, const ConstString& title, const char* aliasCategory)
    : category_(category), name_(name), title_(title), aliasCategory_(aliasCategory)
{
    // Only an empty title is replaced by the translated name; a title that was passed in is used
    // as it stands.
    if (title_.isEmpty() && name && *name)
        title_ = translatedName(name);
}

GCommand::GCommand(const GCommand& other) : CmObject(other)
{
    // assign leaves out optional_ and shown_, so a true copy has to add them. execute uses assign
    // alone on the shared record, whose own two settings therefore stay.
    assign(other);
    optional_ = other.optional_;
    shown_ = other.shown_;
}

void GCommand::assign(const GCommand& other)
{
    if (&other == this)
        return;
    category_ = other.category_;
    name_ = other.name_;
    title_ = other.title_;
    aliasCategory_ = other.aliasCategory_;
    defaultKeys_ = other.defaultKeys_;
    flags_ = other.flags_;
}

int32_t GCommand::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("GCommand"))
        return CmObject::compare(other);
    // Only the names are compared, so commands of the same name in different categories count as
    // equal. The result is reduced to -1, 0 or 1.
    int32_t order = name_.compare(static_cast<const GCommand*>(other)->name_);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool GCommand::isHideable() const
{
    return optional_ && !(sameText(category_, "File") && sameText(name_, "PageSetup"));
}

void GCommand::setEnabled(bool enabled)
{
    // A request to disable turns into enabling when the command may not be disabled:
    // setEnabled(false) on "File", "Save" sets the flag.
    if (enabled || !canDisableMenuItem())
        flags_ |= kEnabled;
    else
        flags_ &= ~kEnabled;
}

// A key that packs to 0 stands for no key and is not stored.
void GCommand::addDefaultKey(const UKeyCode& key)
{
    // A table registered again (a second start of the same module) adds no second copy.
    if (key.pack() != 0 && std::find(defaultKeys_.begin(), defaultKeys_.end(), key) == defaultKeys_.end())
        defaultKeys_.push_back(key);
}

void GCommand::removeDefaultKey(const UKeyCode& key)
{
    auto it = std::find(defaultKeys_.begin(), defaultKeys_.end(), key);
    if (it != defaultKeys_.end())
        defaultKeys_.erase(it);
}

UKeyCode GCommand::getDefaultKey(int32_t index) const
{
    return index >= 0 && index < countDefaultKeys() ? defaultKeys_[size_t(index)] : UKeyCode();
}

// Created on the first call and shared from then on. execute copies a command's fields into it
// instead of keeping a pointer, so the record stays usable after that command has been removed.
GCommand& GCommand::lastExecutedCommand()
{
    static GCommand* last = [] {
        static GCommand command(nullptr, nullptr);
        return &command;
    }();
    return *last;
}

GCommand& GCommand::preselectedCommand()
{
    static GCommand* preselected = [] {
        static GCommand command(nullptr, nullptr);
        return &command;
    }();
    return *preselected;
}

int32_t GCommand::execute(int32_t keyCode)
{
    // Handling the request may remove this very command from its category; the extra reference
    // keeps its fields valid until the method returns.
    IPtr<GCommand> keep(this);
    // The record is written before the enabled test, so it also notes commands that are then
    // refused. Commands of "File" and those named "Key Commands" leave it unchanged.
    if (!sameText(category_, "File") && !sameText(name_, "Key Commands"))
        lastExecutedCommand().assign(*this);
    if (!isEnabled())
        return -1;
    if (IActivityBroadcaster* observer = UEventHookService::broadcaster)
        observer->commandExecuted(category_.text8(), name_.text8(), String(title_).text16());
    auto* action = new GAction(category_.text8(), name_.text8());
    action->setTitle(title_.isEmpty() ? ConstString(name_) : ConstString(title_));
    if (keyCode != 0)
        action->setKeyCommand(keyCode);
    UController* controller = UController::instance();
    GCommandManager* manager = GCommandManager::instance();
    if (controller && controller->isCallingIdleClients() && manager && FMessenger::instance()) {
        // Inside the idle pass the work waits for a later delivery pass of the messenger.
        auto* message = new FMessage("PerformAction");
        // The message takes over the action's only reference here, so this branch does not release
        // it; the direct path below does so itself.
        message->setObject("Action", action, true);
        FMessenger::instance()->postMessage(manager, message, false, 1);
        // 1 means that the request was queued. Its real answer is not known yet and does not reach
        // this caller.
        return 1;
    }
    const int32_t answer = interpretAction(action, true);
    action->release();
    return answer;
}

bool GCommand::canExecute(FMessage* message)
{
    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction(category_.text8(), name_.text8()));
    // The menu item travels with the request, so that whoever answers can get at the item in
    // question.
    if (message)
        if (CmObject* item = message->getObject("MenuItem"))
            request->setObject("CommandMenuItem", item, false);
    // Only a positive answer counts: 0, where nobody handled the request, and -1, a refusal, both
    // give false.
    return interpretAction(request, false) > 0;
}

bool GCommand::canDisableMenuItem() const
{
    // Without this flag the command cannot be disabled at all; with it, the fixed table below
    // still makes exceptions.
    if (!(flags_ & kMenuStateManaged))
        return false;
    for (const auto& fixed : kFixedCommands)
        if (sameText(category_, fixed[0]) && sameText(name_, fixed[1]))
            return false;
    return true;
}

int64_t GCommand::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MenuSelect")) {
        // The key from the menu is passed on and ends up on the action. The answer is 1 even if
        // the command was refused, because the menu message itself has been dealt with.
        execute(int32_t(message->getInt("Key")));
        return 1;
    }
    // A refusal is -1 and not 0, since 0 is the answer to a message that this method does not
    // know.
    if (message->isId("MenuCanSelect"))
        return canExecute(message) ? 1 : -1;
    return 0;
}

// Lets a UValue trigger the command: a change that leaves the value nonzero runs it without a key,
// and a change back to 0 does nothing.
void GCommand::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject->isTypeOf("UValue") && static_cast<UValue*>(changedObject)->getInt() != 0)
        execute(0);
}

// ---- GCommandCategory ----

GCommandCategory::GCommandCategory(const char* name) : name_(name)
{
    if (name && *name)
        title_ = translatedName(name);
}

// The copied list refers to the same command objects, so disabling a command through one category
// shows in the other as well.
GCommandCategory::GCommandCategory(const GCommandCategory& other)
    : CmObject(other), name_(other.name_), title_(other.title_), commands_(other.commands_)
{
}

int32_t GCommandCategory::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("GCommandCategory"))
        return CmObject::compare(other);
    int32_t order = name_.compare(static_cast<const GCommandCategory*>(other)->name_);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

GCommand* GCommandCategory::getCommand(int32_t index) const
{
    return index >= 0 && index < countCommands() ? commands_[size_t(index)].get() : nullptr;
}

GCommand* GCommandCategory::findCommand(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& command : commands_)
        if (sameText(command->getName(), name))
            return command.get();
    return nullptr;
}

// Takes over the caller's reference. Names are not checked for duplicates; with two equal ones
// findCommand returns the one added first.
void GCommandCategory::appendCommand(GCommand* command)
{
    if (command)
        commands_.push_back(IPtr<GCommand>::adopt(command));
}

bool GCommandCategory::removeCommand(GCommand* command)
{
    auto it = std::find_if(commands_.begin(), commands_.end(), [command](const IPtr<GCommand>& held) {
        return held.get() == command;
    });
    if (it == commands_.end())
        return false;
    // This drops the category's reference, so a caller that still needs the command must hold its
    // own, as GCommandManager::removeCommand does.
    commands_.erase(it);
    return true;
}

// ---- GCommandManager ----

GCommandManager* GCommandManager::instance()
{
    // Once shutdown has begun no new manager is made and the result can be null, so callers have
    // to check it as GCommand::execute does.
    if (!gManager && !isShuttingDown()) {
        gManager = new GCommandManager();
        if (!gManagerRegistered) {
            gManagerRegistered = true;
            addSingleton(&gManager);
        }
        setCommandInterpreter(gManager);
    }
    return gManager;
}

GCommandManager* GCommandManager::peek() { return gManager; }

GCommandManager::GCommandManager() = default;

GCommandManager::~GCommandManager()
{
    // The wrappers of plug-in handlers are the manager's own.
    for (CmObject* handler : handlers_)
        if (handler->isTypeOf("GPlugCommandHandler"))
            handler->release();
    // Managers can also be made through createManager. Only the global one clears the global
    // pointer, and it uninstalls the interpreter only if that is still itself.
    if (gManager == this) {
        gManager = nullptr;
        if (getCommandInterpreter() == this)
            setCommandInterpreter(nullptr);
    }
}

// While registration is closed, addCommands, registerCommand and addCategory refuse. addCommand
// can still give a further key to a command that exists.
void GCommandManager::setRegistrationClosed(bool closed)
{
    flags_ = closed ? (flags_ | kRegistrationClosed) : (flags_ & ~kRegistrationClosed);
}

void GCommandManager::setMacrosEnabled(bool enabled)
{
    flags_ = enabled ? (flags_ | kMacrosEnabled) : (flags_ & ~kMacrosEnabled);
}

void GCommandManager::addCommands(const GCommandDefinition* table, int32_t count)
{
    if (!table || isRegistrationClosed())
        return;
    for (int32_t i = 0; i < count; ++i) {
        const GCommandDefinition& row = table[i];
        // A row without category or name is passed over, and the rest of the table is still
        // registered.
        if (!row.category || !*row.category || !row.name || !*row.name)
            continue;
        // The title stays empty for a row without a title key; the GCommand constructor then uses
        // the translated name.
        String title;
        if (row.titleKey)
            title = UTranslator::translateText(StringTable::instance().getString(row.titleKey));
        const UKeyCode key(char16_t(int16_t(row.character)), row.keyType, row.modifiers);
        addCommand(row.category, row.name, title, key, row.aliasCategory);
    }
}

GCommand* GCommandManager::addCommand(const char* category, const char* name, const ConstString& title,
                                      const UKeyCode& key, const char* aliasCategory)
{
    if (!category || !*category || !name || !*name)
        return nullptr;
    const uint32_t packed = key.pack();
    GCommand* command = findCommand(category, name);
    // For a command that is already registered only the key is used; the title and alias category
    // passed in are ignored.
    if (command) {
        if (packed != 0) {
            command->addDefaultKey(key);
            assignKey(category, name, key);
        }
        return command;
    }
    auto* fresh = new GCommand(category, name, title, aliasCategory);
    if (packed != 0)
        fresh->addDefaultKey(key);
    // registerCommand takes over fresh and may release it at once, so from here on only the
    // returned pointer may be used.
    command = registerCommand(fresh);
    if (aliasCategory && *aliasCategory && !isRegistrationClosed()) {
        GCommandCategory* alias = findAliasCategory(aliasCategory);
        if (!alias) {
            aliasCategories_.push_back(IPtr<GCommandCategory>::adopt(new GCommandCategory(aliasCategory)));
            alias = aliasCategories_.back().get();
        }
        // The alias category gets a separate command that still carries the real category.
        // findAliasTarget reads it there to get from the alias to the registered command.
        auto* copy = new GCommand(category, name, title, aliasCategory);
        if (packed != 0)
            copy->addDefaultKey(key);
        alias->appendCommand(copy);
    }
    // Keys that were waiting for this command have been placed by registerCommand by now. If
    // assignKey refuses the table's key, it is taken off the command's default keys again.
    if (command && packed != 0 && !assignKey(category, name, key))
        command->removeDefaultKey(key);
    return command;
}

GCommand* GCommandManager::registerCommand(GCommand* command)
{
    if (!command)
        return nullptr;
    // The reference is taken over on every path, so a refused command is released here and the
    // caller must not touch it again.
    if (isRegistrationClosed()) {
        command->release();
        return nullptr;
    }
    const char* categoryName = command->getCategory().text8();
    GCommandCategory* category = findCategory(categoryName);
    // addCategory reports only success, hence the second lookup for the new category.
    if (!category && addCategory(categoryName))
        category = findCategory(categoryName);
    if (!category) {
        command->release();
        return nullptr;
    }
    category->appendCommand(command);
    // Keys set for this command before it existed are assigned now. i advances only past an entry
    // that stays; after an erase the next entry has moved into place i.
    for (size_t i = 0; i < pendingKeys_.size();) {
        GKeyCommand* pending = pendingKeys_[i].get();
        if (!pending->isCommand(command->getCategory(), command->getName())) {
            ++i;
            continue;
        }
        const UKeyCode key = pending->getKey();
        // An existing entry with the same key code is removed first, so that the waiting key takes
        // precedence over it. The search stops at the first one found.
        for (size_t k = 0; k < keyCommands_.size(); ++k)
            if (keyCommands_[k]->getCode() == pending->getCode()) {
                removeKeyCommandAt(int32_t(k));
                break;
            }
        assignKey(command->getCategory().text8(), command->getName().text8(), key);
        pendingKeys_.erase(pendingKeys_.begin() + std::ptrdiff_t(i));
    }
    deferUpdate(kMsgChanged);
    return command;
}

GCommandCategory* GCommandManager::findIn(const std::vector<IPtr<GCommandCategory>>& list, const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& category : list)
        if (sameText(category->getName(), name))
            return category.get();
    return nullptr;
}

GCommandCategory* GCommandManager::findCategory(const char* name) const { return findIn(categories_, name); }

GCommandCategory* GCommandManager::findAliasCategory(const char* name) const { return findIn(aliasCategories_, name); }

GCommandCategory* GCommandManager::getCategory(int32_t index) const
{
    return index >= 0 && index < countCategories() ? categories_[size_t(index)].get() : nullptr;
}

// An existing category of the same name is not looked for, so callers check with findCategory
// first, as registerCommand does; lookups would find the older of two.
bool GCommandManager::addCategory(const char* name)
{
    if (isRegistrationClosed() || !name)
        return false;
    categories_.push_back(IPtr<GCommandCategory>::adopt(new GCommandCategory(name)));
    return true;
}

bool GCommandManager::removeCategory(const char* name)
{
    GCommandCategory* category = findCategory(name);
    if (category)
        categories_.erase(std::find(categories_.begin(), categories_.end(), category));
    return false;
}

GCommand* GCommandManager::findCommand(const char* category, const char* name) const
{
    GCommandCategory* found = findCategory(category);
    return found ? found->findCommand(name) : nullptr;
}

// The category is tried as a real one first and as an alias second. Through an alias the result is
// the registered command, not the alias copy, so its flags and keys are the ones in use.
GCommand* GCommandManager::resolveCommand(const char* category, const char* name) const
{
    if (GCommand* command = findCommand(category, name))
        return command;
    String real;
    return findAliasTarget(category, name, real) ? findCommand(real.text8(), name) : nullptr;
}

bool GCommandManager::findAliasTarget(const char* aliasCategory, const char* name, String& realCategory) const
{
    GCommandCategory* alias = findAliasCategory(aliasCategory);
    GCommand* copy = alias ? alias->findCommand(name) : nullptr;
    if (!copy)
        return false;
    realCategory = copy->getCategory();
    return true;
}

void GCommandManager::removeCommand(const char* category, const char* name)
{
    if (GCommandCategory* found = findCategory(category))
        if (GCommand* command = found->findCommand(name)) {
            // The category may hold the last reference, and the macros below are still given this
            // pointer after the command has left its category.
            IPtr<GCommand> keep(command);
            unassignKeys(category, name);
            found->removeCommand(command);
            // Macros are commands in the category "Macro"; each one is told to drop the command,
            // so that it does not go on using one that was removed.
            if (GCommandCategory* macros = findCategory("Macro"))
                for (int32_t i = 0; i < macros->countCommands(); ++i)
                    if (GCommand* macro = macros->getCommand(i); macro->isTypeOf("GMacroCommand"))
                        static_cast<GMacroCommand*>(macro)->removeCommand(command);
            deferUpdate(kMsgChanged);
        }
    if (category && sameText(ConstString(category), "Macro"))
        updateMacroMenus();
}

void GCommandManager::removeAllCommands()
{
    // Clearing the key lists first leaves unassignKeys little to do for the commands removed one
    // by one below.
    keyCommands_.clear();
    pendingKeys_.clear();
    while (!categories_.empty()) {
        IPtr<GCommandCategory> category = categories_.front();
        while (GCommand* command = category->getCommand(0)) {
            // A copy of the name is passed on, so that the argument does not depend on the command
            // being removed.
            String name(command->getName());
            removeCommand(category->getName().text8(), name.text8());
        }
        categories_.erase(categories_.begin());
    }
    // Alias categories hold copies of their own, which removeCommand does not touch, so they are
    // dropped separately.
    aliasCategories_.clear();
}

void GCommandManager::renameCommand(const char* category, const char* name, const char* newName)
{
    GCommand* command = findCommand(category, name);
    if (!command || !newName)
        return;
    command->setName(ConstString(newName));
    command->setTitle(ConstString(newName));
    // Key entries refer to their command by category and name, so they have to be renamed with it
    // or they would no longer match.
    for (auto& keyCommand : keyCommands_)
        if (keyCommand->isCommand(ConstString(category), ConstString(name)))
            keyCommand->setName(ConstString(newName));
    // The new name can change an entry's place in the order given by compare. The stable sort
    // leaves entries that compare equal in their present sequence.
    std::stable_sort(keyCommands_.begin(), keyCommands_.end(),
                     [](const IPtr<GKeyCommand>& a, const IPtr<GKeyCommand>& b) { return a->compare(b) < 0; });
}

// Each handler is listed once and no reference is added. It must be taken out with
// removeCommandHandler before it dies, or the next dispatch would call a dead object.
void GCommandManager::addCommandHandler(CmObject* handler)
{
    if (handler && std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end())
        handlers_.push_back(handler);
}

void GCommandManager::removeCommandHandler(CmObject* handler)
{
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it != handlers_.end())
        handlers_.erase(it);
}

// The manager answers first, then the handlers in list order. The first nonzero answer ends the
// walk, so a refusal of -1 also keeps the message from the later handlers.
int32_t GCommandManager::dispatchToHandlers(FMessage* message)
{
    // A handler may remove itself or others while it answers: the walk goes over a copy and
    // skips those that left.
    if (int32_t answer = int32_t(notify(message)))
        return answer;
    const std::vector<CmObject*> handlers = handlers_;
    for (CmObject* handler : handlers) {
        // The manager has been asked above already, so it is skipped if it is in its own list.
        if (handler == this || std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end())
            continue;
        if (int32_t answer = int32_t(handler->notify(message)))
            return answer;
    }
    return 0;
}

bool GCommandManager::editorCanInterpret(FMessage* message)
{
    CmObject* action = message ? message->getObject("Action") : nullptr;
    if (!action)
        return false;
    FMessage ask("EditorCanInterpret");
    ask.setObject("Action", action, false);
    // The first handler with a positive answer to the preliminary question is the only one to get
    // the real message. If it declines that, the result is false and no further handler is tried.
    const std::vector<CmObject*> handlers = handlers_;
    for (CmObject* handler : handlers)
        if (handler->notify(&ask) > 0)
            return handler->notify(message) > 0;
    return false;
}

int32_t GCommandManager::interpret(FMessage* message)
{
    if (!message)
        return 0;
    // Receivers run arbitrary command code, so the manager holds itself until the walk is over.
    IPtr<GCommandManager> keep(this);
    UDesktop* desktop = UDesktop::peek();
    auto ask = [message](UWindow* window) -> int32_t {
        if (!window)
            return 0;
        // The command may close the very window that handles it; the reference keeps the window
        // alive until notify returns.
        IPtr<UWindow> held(window);
        return int32_t(window->notify(message));
    };
    UWindow* popup = nullptr;
    UWindow* panel = nullptr;
    if (desktop) {
        // A window of type 2 answers alone. Even its 0 is returned, so no other window, handler or
        // application sees the message while it is there.
        if (UWindow* modal = desktop->findWindowByType(2))
            return ask(modal);
        popup = desktop->findWindowByType(3);
        if (int32_t answer = ask(popup))
            return answer;
        panel = desktop->findWindowByType(1);
        if (int32_t answer = ask(panel))
            return answer;
        UApplication* application = UApplication::getApplication();
        UWindow* document = nullptr;
        // In mode 3 the active window counts as the document, with a window of type 7 as the
        // fallback; in other modes a window of type 0 is asked.
        if (application && application->getMode() == 3) {
            document = desktop->getActiveWindow();
            if (!document)
                document = desktop->findWindowByType(7);
            // The active window may be one of the two that have just answered 0; dropping it
            // avoids delivering the same message twice.
            if (document == popup || document == panel)
                document = nullptr;
        } else {
            document = desktop->findWindowByType(0);
        }
        if (int32_t answer = ask(document))
            return answer;
    }
    // Reached when there is no desktop or when the windows asked gave no answer.
    if (int32_t answer = dispatchToHandlers(message))
        return answer;
    if (UApplication* application = UApplication::getApplication()) {
        IPtr<UApplication> held(application);
        return int32_t(application->notify(message));
    }
    return 0;
}

int64_t GCommandManager::notify(FMessage* message)
{
    // The manager carries out one command itself. It is recognised by its name alone, whatever
    // category the action carries.
    if (message && (message->isId("Interpret") || message->isId("CanInterpret")))
        if (auto* action = static_cast<GAction*>(message->getObject("Action"));
            action && action->isTypeOf("GAction") && sameText(action->getName(), "Toggle Alternate Key Commands")) {
            if (message->isId("CanInterpret"))
                return 1;
            // A failed switch gives -1 and not 0, so dispatchToHandlers stops here and does not
            // offer the command to the handlers.
            return loadNextAlternateSet() ? 1 : -1;
        }
    // Delivers a request that execute posted during the idle pass. It takes the full route through
    // interpret, so it meets the windows as they are now; the answer is dropped because execute
    // has returned long since.
    if (message && message->isId("PerformAction"))
        if (auto* action = static_cast<GAction*>(message->getObject("Action")); action && action->isTypeOf("GAction")) {
            interpretAction(action, true);
            return 1;
        }
    return 0;
}

} // namespace vorn
