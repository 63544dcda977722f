// The command table for plug-ins: GCommandManager's IPlugCommands face, its class registry
// entries, and GPlugCommandHandler.
#include "gui/menus/gplugcommands.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gcommand.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

// Lets plug-ins read, extend and run the command table through plain C strings and result codes.
// The face is a member of the command manager, so a reference to it is counted on the manager, and
// its methods work on the manager's own categories and handlers. Commands run directly on the GUI
// thread and are posted there from other threads. In the other direction, GPlugCommandHandler
// wraps a plug-in's handler so that the manager's messages reach it as interface calls. Title
// answers in 8-bit form share static buffers and last only until the next such call.
constexpr tresult kBadArgument = kInvalidArgument;

// The shared buffers of the title answers.
String& categoryTitleBuffer()
{
    static String buffer;
    return buffer;
}
String& commandTitleBuffer()
{
    static String buffer;
    return buffer;
}

FUnknown* createPlugCommands()
{
    GCommandManager* manager = GCommandManager::instance();
    if (!manager)
        return nullptr;
    // The caller receives this reference along with the face, which has no life of its own apart
    // from the manager.
    manager->addRef();
    return manager->getPlugCommands();
}

// Both ids lead to the same factory, so a plug-in asking for either one gets the same face.
MetaClass gPlugCommandsClass(nullptr, &createPlugCommands, IPlugCommands::iid().data(), nullptr);
MetaClass gPlugCommandsSecondClass(nullptr, &createPlugCommands, IPlugCommands::secondIid().data(), nullptr);

// Runs the command of the table, or a temporary one of that category and name when the table has
// none. GUI thread.
int32_t runCommand(const GCommandManager& manager, const char* category, const char* name)
{
    GCommand* found = manager.resolveCommand(category, name);
    // Either way the pointer holds the command while it runs: a found one gains a reference, so it
    // survives its own removal from the table, and the temporary one is freed on return.
    IPtr<GCommand> command = found ? IPtr<GCommand>(found) : IPtr<GCommand>::adopt(new GCommand(category, name));
    return command->execute(0);
}

// A run asked for from another thread. The command table belongs to the GUI thread, where the
// command is looked up when the posted run arrives; the run holds the manager until then.
class PostedCommandRun : public CmObject
{
public:
    // Both names must be non-null, which executeCommand checks before it builds a run.
    PostedCommandRun(GCommandManager& manager, const char* category, const char* name)
        : manager_(&manager), category_(category), name_(name)
    {
    }
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("MenuSelect"))
            return 0;
        runCommand(*manager_, category_.c_str(), name_.c_str());
        return 1;
    }

private:
    IPtr<GCommandManager> manager_;
    // Copies of the text, because the plug-in's pointers need not be valid any more when the
    // message arrives.
    std::string category_;
    std::string name_;
};

} // namespace

const FUID& IPlugCommands::iid()
{
    // A function-local static is built on first use, so the registry entries above can take its
    // bytes during static initialisation, whatever the order. It lives on afterwards, which keeps
    // the pointer they were given valid.
    static const FUID id = FUID::fromInts(0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F);
    return id;
}

const FUID& IPlugCommands::secondIid()
{
    static const FUID id = FUID::fromInts(0x0BE41FFD, 0xB3594C96, 0x8F5E80F4, 0x9AD84303);
    return id;
}

const FUID& IPlugCommandHandler::iid()
{
    static const FUID id = FUID::fromInts(0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711);
    return id;
}

const FUID& IPlugEditorCommandHandler::iid()
{
    static const FUID id = FUID::fromInts(0x6B9BCBD8, 0xB24F4DFA, 0xA50E2FB9, 0xEC5D18F7);
    return id;
}

// ---- GPlugCommandHandler ----

GPlugCommandHandler::GPlugCommandHandler(IPlugCommandHandler* handler) : handler_(handler)
{
    if (handler_)
        handler_->addRef();
}

GPlugCommandHandler::GPlugCommandHandler(const GPlugCommandHandler& other) : CmObject(other), handler_(other.handler_)
{
    if (handler_)
        handler_->addRef();
}

GPlugCommandHandler::~GPlugCommandHandler()
{
    if (handler_)
        handler_->release();
}

int64_t GPlugCommandHandler::notify(FMessage* message)
{
    if (!handler_ || !message)
        return 0;
    auto* action = static_cast<GAction*>(message->getObject("Action"));
    if (!action || !action->isTypeOf("GAction"))
        return 0;
    // Asking and running share one call; the flag tells the handler to answer without acting.
    const bool query = message->isId("CanInterpret");
    if (query || message->isId("Interpret")) {
        const tresult result = handler_->interpretCommand(action->getCategory().text8(), action->getName().text8(), query);
        // Translates to the manager's answers: kPlugFailed gives -1, kResultOk gives 1, and other
        // results give 0, meaning not handled.
        return result == kPlugFailed ? -1 : (result == kResultOk ? 1 : 0);
    }
    if (message->isId("EditorCanInterpret")) {
        // The editor interface is optional. A handler that does not offer it answers 0, the same
        // as one that declines.
        IPtr<IPlugEditorCommandHandler> editor = vorn::queryInterface<IPlugEditorCommandHandler>(handler_);
        return editor && editor->canInterpretInEditor(action->getCategory().text8(), action->getName().text8()) == kResultOk
                   ? 1
                   : 0;
    }
    return 0;
}

// ---- GCommandManager ----

tresult GCommandManager::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IPlugCommands::iid().equals(iid) || IPlugCommands::secondIid().equals(iid)) {
        // The reference goes to the manager because the pointer handed out is to its member.
        addRef();
        *obj = &plugFace_;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

GCommand* GCommandManager::PlugFace::commandAt(int32_t categoryIndex, int32_t commandIndex) const
{
    GCommandCategory* category = owner_.getCategory(categoryIndex);
    return category ? category->getCommand(commandIndex) : nullptr;
}

tresult GCommandManager::PlugFace::addCommand(const char* category, const char* name)
{
    GCommand* command = owner_.addCommand(category, name, ConstString(), UKeyCode());
    if (!command)
        return kResultFalse;
    // Clears this one flag and leaves the others as the manager set them.
    command->setFlags(command->getFlags() & ~GCommand::kMenuStateManaged);
    return kResultOk;
}

tresult GCommandManager::PlugFace::removeCommand(const char* category, const char* name)
{
    // Removing a command that is not in the table also answers kResultOk.
    owner_.removeCommand(category, name);
    return kResultOk;
}

tresult GCommandManager::PlugFace::addCommandHandler(IPlugCommandHandler* handler)
{
    if (!handler)
        return kBadArgument;
    // The handler list holds no references: the wrapper is released when it is removed.
    owner_.addCommandHandler(new GPlugCommandHandler(handler));
    return kResultOk;
}

tresult GCommandManager::PlugFace::removeCommandHandler(IPlugCommandHandler* handler)
{
    // The list can hold handlers other than plug-in wrappers, so the type is checked before the
    // cast. One call removes one wrapper: a handler added twice has two and needs two calls.
    for (CmObject* entry : owner_.handlers_)
        if (entry->isTypeOf("GPlugCommandHandler") && static_cast<GPlugCommandHandler*>(entry)->getHandler() == handler) {
            owner_.removeCommandHandler(entry);
            // Gives up the reference from the wrapper's creation, which in turn lets go of the
            // plug-in's handler. It comes after the removal so that the list never holds a freed
            // entry.
            entry->release();
            return kResultOk;
        }
    return kResultFalse;
}

tresult GCommandManager::PlugFace::executeCommand(const char* category, const char* name)
{
    if (!category || !name)
        return kBadArgument;
    UController* controller = UController::instance();
    // Without a controller there is no main thread to compare with, and the command runs directly.
    if (controller && !controller->isMainThread()) {
        // Off the GUI thread the command runs there later, and is looked up there: the table
        // is not read here while the GUI thread may change it. The message owns the run, its
        // target, so that the run is alive when it arrives.
        auto* message = new FMessage("MenuSelect");
        auto* run = new PostedCommandRun(owner_, category, name);
        message->setObject("Command", run, true);
        if (FMessenger* messenger = FMessenger::instance())
            messenger->postMessage(run, message, false);
        else
            message->release();
        // Answered before the command has run, so it says nothing about the outcome.
        return kResultOk;
    }
    const int32_t answer = runCommand(owner_, category, name);
    // The reverse of the mapping in GPlugCommandHandler::notify: 1 gives kResultOk, -1 gives
    // kPlugFailed, and the rest kResultFalse.
    return answer == 1 ? kResultOk : (answer == -1 ? kPlugFailed : kResultFalse);
}

tresult GCommandManager::PlugFace::canExecuteCommand(const char* category, const char* name)
{
    if (!category || !name)
        return kBadArgument;
    GCommand* found = owner_.resolveCommand(category, name);
    // Uses the same lookup and temporary command as runCommand, so the question is put to the
    // command that a run would use.
    IPtr<GCommand> command = found ? IPtr<GCommand>(found) : IPtr<GCommand>::adopt(new GCommand(category, name));
    return command->canExecute(nullptr) ? kResultOk : kResultFalse;
}

tresult GCommandManager::PlugFace::getCategoryName(int32_t index, const char** name)
{
    GCommandCategory* category = owner_.getCategory(index);
    if (!category || !name)
        return kBadArgument;
    *name = category->getName().text8();
    return kResultOk;
}

int32_t GCommandManager::PlugFace::findCategoryIndex(const char* name)
{
    // A null name skips the loop and gives -1, like a name that is not found.
    for (int32_t i = 0; name && i < owner_.countCategories(); ++i)
        if (String(owner_.getCategory(i)->getName()).compare(ConstString(name)) == 0 &&
            owner_.getCategory(i)->getName().length() == ConstString(name).length())
            return i;
    return -1;
}

tresult GCommandManager::PlugFace::getCategoryTitle(int32_t index, const char** title)
{
    GCommandCategory* category = owner_.getCategory(index);
    if (!category || !title)
        return kBadArgument;
    // The next category title overwrites this text, so the caller must copy it first. Command
    // titles have a buffer of their own, and one of each can be held together.
    String& buffer = categoryTitleBuffer();
    buffer = category->getTitle();
    *title = buffer.text8();
    return kResultOk;
}

int32_t GCommandManager::PlugFace::countCommands(int32_t categoryIndex)
{
    GCommandCategory* category = owner_.getCategory(categoryIndex);
    // Tells a bad index (-1) from an existing category without commands (0).
    return category ? category->countCommands() : -1;
}

tresult GCommandManager::PlugFace::getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name)
{
    GCommand* command = commandAt(categoryIndex, commandIndex);
    if (!command || !name)
        return kBadArgument;
    *name = command->getName().text8();
    return kResultOk;
}

tresult GCommandManager::PlugFace::getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title)
{
    GCommand* command = commandAt(categoryIndex, commandIndex);
    if (!command || !title)
        return kBadArgument;
    String& buffer = commandTitleBuffer();
    buffer = command->getTitle();
    *title = buffer.text8();
    return kResultOk;
}

int32_t GCommandManager::PlugFace::findCommandIndex(int32_t categoryIndex, const char* name)
{
    GCommandCategory* category = owner_.getCategory(categoryIndex);
    if (!category || !name)
        return kBadArgument;
    // Matching is left to findCommand and the loop only turns its result into a position, so index
    // and lookup follow the same rules for names.
    for (int32_t i = 0; i < category->countCommands(); ++i)
        if (category->getCommand(i) == category->findCommand(name))
            return i;
    return -1;
}

tresult GCommandManager::PlugFace::getLastCommand(const char** category, const char** name)
{
    if (!category || !name)
        return kBadArgument;
    const GCommand& last = GCommand::lastExecutedCommand();
    // Empty names mean that there is no last command to report; both outputs then stay untouched.
    if (last.getCategory().isEmpty() || last.getName().isEmpty())
        return kResultFalse;
    *category = last.getCategory().text8();
    *name = last.getName().text8();
    return kResultOk;
}

tresult GCommandManager::PlugFace::getCategoryTitleW(int32_t index, const char16_t** title)
{
    // The wide form hands out the title's own text and leaves the shared 8-bit buffer alone.
    GCommandCategory* category = owner_.getCategory(index);
    if (!category || !title)
        return kBadArgument;
    *title = category->getTitle().text16();
    return kResultOk;
}

tresult GCommandManager::PlugFace::getCommandTitleW(int32_t categoryIndex, int32_t commandIndex, const char16_t** title)
{
    GCommand* command = commandAt(categoryIndex, commandIndex);
    if (!command || !title)
        return kBadArgument;
    *title = command->getTitle().text16();
    return kResultOk;
}

} // namespace vorn
