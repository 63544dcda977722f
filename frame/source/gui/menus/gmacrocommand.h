// GMacroCommand, a command of the category "Macro" that runs a list of commands in turn as one
// undo group.
#pragma once

#include "gui/menus/gcommand.h"

#include <vector>

namespace vorn {

// The listed commands belong to their categories: the macro holds them without references, and
// the manager takes a command out of every macro when it removes it. GUI thread only.
class GMacroCommand : public GCommand
{
public:
    VORN_DECLARE_CMCLASS(GMacroCommand, GCommand)

    // An empty title gives the translated name.
    explicit GMacroCommand(const char* name = nullptr, const ConstString& title = ConstString());
    // The same steps; the copy is neither running nor being asked.
    GMacroCommand(const GMacroCommand& other) : GCommand(other), commands_(other.commands_) {}

    CmObject* clone() const override { return new GMacroCommand(*this); }

    // Nothing while a modal dialog is open (0), without commands (0) or when reached again
    // through its own steps while it runs (0: a step naming it, or another macro that runs it,
    // would go round without end). Runs the commands in order with an idle pass between them
    // and stops at the first answer of -1; when the macro opened the global undo group it
    // closes it with its title and answers 1 when that recorded, else the last command's
    // answer.
    int32_t execute(int32_t keyCode = 0) override;
    // The first command's answer; false without commands, and when asked again through that
    // command while it answers (a macro that begins with itself).
    bool canExecute(FMessage* message = nullptr) override;

    int32_t countCommands() const { return int32_t(commands_.size()); }
    GCommand* getCommandAt(int32_t index) const;
    void appendCommand(GCommand* command);
    void insertCommand(int32_t index, GCommand* command);
    // Every entry of the command; false when it was not listed.
    bool removeCommand(GCommand* command);
    bool removeCommandAt(int32_t index);
    bool containsCommand(const GCommand* command) const;

    // Registers (category, name) with the manager (no key) and appends it.
    GCommand* addCommand(GCommandManager& manager, const char* category, const char* name, const ConstString& title);
    // Takes (category, name) out of the macro.
    bool removeCommand(const char* category, const char* name);

protected:
    ~GMacroCommand() override = default;

private:
    std::vector<GCommand*> commands_;
    bool running_ = false;
    bool asking_ = false;
};

// False for "Edit"/"Undo" and "Edit"/"Redo", which a macro may not run.
bool canUseInMacro(const char* category, const char* name);

} // namespace vorn
