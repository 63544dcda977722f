// GMacroCommand: running a list of commands as one undo group.
#include "gui/menus/gmacrocommand.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gundogroup.h"

#include <algorithm>

namespace vorn {

namespace {

// Runs a list of borrowed commands as one step that the user can undo. execute opens the undo
// group, runs a snapshot of the list with idle passes between the steps, then closes the group if
// it was the one to open it. Two flags, one for running and one for asking, stop a macro that
// reaches itself through its own steps. The editing methods change only the list and never release
// a command.
FUnknown* createMacro() { return static_cast<FObject*>(new GMacroCommand()); }

bool sameText(const ConstString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

} // namespace

MetaClass GMacroCommand::metaClass("GMacroCommand", &createMacro, nullptr, &GCommand::metaClass);

bool canUseInMacro(const char* category, const char* name)
{
    ConstString edit("Edit");
    // A null category or name counts as usable, because only the two exact pairs are refused.
    return !(category && name && sameText(edit, category) && (sameText(ConstString(name), "Undo") || sameText(ConstString(name), "Redo")));
}

GMacroCommand::GMacroCommand(const char* name, const ConstString& title) : GCommand("Macro", name, title) {}

GCommand* GMacroCommand::getCommandAt(int32_t index) const
{
    return index >= 0 && index < countCommands() ? commands_[size_t(index)] : nullptr;
}

void GMacroCommand::appendCommand(GCommand* command)
{
    if (command)
        commands_.push_back(command);
}

void GMacroCommand::insertCommand(int32_t index, GCommand* command)
{
    if (!command)
        return;
    // An index outside the list means append: with three commands, both -1 and 7 become 3.
    if (index < 0 || index > countCommands())
        index = countCommands();
    commands_.insert(commands_.begin() + index, command);
}

bool GMacroCommand::removeCommand(GCommand* command)
{
    const size_t before = commands_.size();
    commands_.erase(std::remove(commands_.begin(), commands_.end(), command), commands_.end());
    return commands_.size() != before;
}

bool GMacroCommand::removeCommandAt(int32_t index)
{
    if (index < 0 || index >= countCommands())
        return false;
    commands_.erase(commands_.begin() + index);
    return true;
}

bool GMacroCommand::containsCommand(const GCommand* command) const
{
    return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
}

GCommand* GMacroCommand::addCommand(GCommandManager& manager, const char* category, const char* name,
                                    const ConstString& title)
{
    GCommand* command = manager.addCommand(category, name, title, UKeyCode());
    appendCommand(command);
    return command;
}

bool GMacroCommand::removeCommand(const char* category, const char* name)
{
    // The loop must end with the removal, since erasing from the vector invalidates its iterators.
    for (GCommand* command : commands_)
        if (sameText(command->getCategory(), category) && sameText(command->getName(), name))
            return removeCommand(command);
    return false;
}

int32_t GMacroCommand::execute(int32_t keyCode)
{
    UDesktop* desktop = UDesktop::peek();
    if ((desktop && desktop->findWindowByType(2)) || commands_.empty() || running_)
        return 0;
    // A step may drop the last outside reference to this macro; this one keeps the members valid
    // until the method returns.
    IPtr<GMacroCommand> keep(this);
    running_ = true;
    // False when no group was opened here, as when an outer macro already holds one; that macro
    // then closes it for both.
    const bool opened = beginUndoGroup();
    int32_t answer = 0;
    UController* controller = UController::instance();
    const bool wasBusy = controller && controller->setBusy(true);
    // A copy: a command may change the macro's list while it runs. A step taken out of the list
    // meanwhile (its command removed from the table, and perhaps freed) is not run.
    const std::vector<GCommand*> commands = commands_;
    for (GCommand* command : commands) {
        if (!containsCommand(command))
            continue;
        answer = command->execute(keyCode);
        if (answer == -1)
            break;
        if (controller)
            controller->idle(false);
    }
    running_ = false;
    // Puts back the state found at the start, so a macro run inside a busy operation does not end
    // the busy state early.
    if (controller)
        controller->setBusy(wasBusy);
    // Also reached after a step answered -1, so the steps run before it still end up in a closed
    // group.
    if (opened) {
        if (getTitle().isEmpty())
            setTitle(getName());
        String title(getTitle());
        if (endUndoGroup(title.text16()))
            return 1;
    }
    return answer;
}

bool GMacroCommand::canExecute(FMessage* message)
{
    if (commands_.empty() || asking_)
        return false;
    asking_ = true;
    // Only the first step is asked, as later ones may depend on what earlier ones do. The flag is
    // up during the call because that step can lead back here.
    const bool can = commands_.front()->canExecute(nullptr);
    asking_ = false;
    return can;
}

} // namespace vorn
