// GCommandManager's key assignments: assigning and removing keys, the pending keys of commands
// not registered yet, and running the command of a pressed key.
#include "gui/menus/gcommand.h"

#include "base/updatehandler.h"
#include "gui/menus/gkeycommand.h"

#include <algorithm>

namespace vorn {

// Takes over the caller's reference. upper_bound puts the new entry after those that compare
// equal, so the list stays sorted and keys inserted earlier stay in front; readBinary relies on
// equal entries being neighbours.
void GCommandManager::insertKeyCommand(GKeyCommand* keyCommand)
{
    auto at = std::upper_bound(keyCommands_.begin(), keyCommands_.end(), keyCommand,
                               [](GKeyCommand* key, const IPtr<GKeyCommand>& held) { return key->compare(held) < 0; });
    keyCommands_.insert(at, IPtr<GKeyCommand>::adopt(keyCommand));
}

void GCommandManager::removeKeyCommandAt(int32_t index)
{
    keyCommands_.erase(keyCommands_.begin() + index);
}

GKeyCommand* GCommandManager::getKeyCommand(int32_t index) const
{
    return index >= 0 && index < countKeyCommands() ? keyCommands_[size_t(index)].get() : nullptr;
}

bool GCommandManager::assignKey(const char* category, const char* name, const UKeyCode& key)
{
    if (isRegistrationClosed())
        return false;
    // An empty key is a success with nothing stored, so importing a line without a key leaves the
    // command without one.
    if (key.character == 0 && key.type == UKeyType::kNone)
        return true;
    // A key that is already held is refused, not moved to the new command. Callers that want to
    // move it call unassignKey first, as the import does.
    if (findKeyCommand(key))
        return false;
    insertKeyCommand(new GKeyCommand(category, name, key));
    return true;
}

GKeyCommand* GCommandManager::findKeyCommand(const UKeyCode& key) const
{
    // Keys are matched by normalized code, so two UKeyCode values that normalize alike count as
    // the same key.
    const uint32_t code = GKeyCommand::normalizedCode(key);
    for (const auto& keyCommand : keyCommands_)
        if (keyCommand->getCode() == code)
            return keyCommand.get();
    return nullptr;
}

bool GCommandManager::unassignKey(const UKeyCode& key)
{
    GKeyCommand* found = findKeyCommand(key);
    if (!found)
        return false;
    // Erasing the entry drops the list's reference, so found must not be used afterwards.
    keyCommands_.erase(std::find(keyCommands_.begin(), keyCommands_.end(), found));
    return true;
}

// Appends to out without clearing it. The pointers are borrowed from keyCommands_ and last only as
// long as the entries stay there. They come in list order, so the first one is the key that menus
// show.
bool GCommandManager::collectKeyCommands(const char* category, const char* name, std::vector<GKeyCommand*>& out) const
{
    if (!category || !name)
        return false;
    bool any = false;
    for (const auto& keyCommand : keyCommands_)
        if (keyCommand->isCommand(ConstString(category), ConstString(name))) {
            out.push_back(keyCommand.get());
            any = true;
        }
    return any;
}

bool GCommandManager::hasKeyCommand(const char* category, const char* name) const
{
    std::vector<GKeyCommand*> found;
    return collectKeyCommands(category, name, found);
}

bool GCommandManager::unassignKeys(const char* category, const char* name)
{
    if (!category || !name)
        return false;
    const size_t before = keyCommands_.size();
    // remove_if keeps the order of the remaining entries, so the list stays sorted.
    keyCommands_.erase(std::remove_if(keyCommands_.begin(), keyCommands_.end(),
                                      [category, name](const IPtr<GKeyCommand>& held) {
                                          return held->isCommand(ConstString(category), ConstString(name));
                                      }),
                       keyCommands_.end());
    return keyCommands_.size() != before;
}

// Appends the keys in brackets, two keys with the texts X and Y giving "(X, Y)". Without keys it
// returns false and leaves out as it was.
bool GCommandManager::describeKeys(const char* category, const char* name, String& out) const
{
    std::vector<GKeyCommand*> found;
    if (!collectKeyCommands(category, name, found))
        return false;
    out.append8("(");
    for (size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            out.append8(", ");
        String text;
        found[i]->getKey().toString(text, true, false);
        out.append(text);
    }
    out.append8(")");
    return true;
}

std::vector<UKeyCode> GCommandManager::getKeys(const char* category, const char* name) const
{
    std::vector<GKeyCommand*> found;
    collectKeyCommands(category, name, found);
    std::vector<UKeyCode> keys;
    for (GKeyCommand* keyCommand : found)
        keys.push_back(keyCommand->getKey());
    return keys;
}

// The result tells whether the key was used up here. A modifier pressed alone, or a key without an
// assignment, is left to the caller.
bool GCommandManager::performKey(const UKeyCode& key)
{
    if (key.type == UKeyType::kShiftKey || key.type == UKeyType::kControlKey || key.type == UKeyType::kAltKey)
        return false;
    GKeyCommand* assignment = findKeyCommand(key);
    if (!assignment)
        return false;
    // Holds a reference during execute, since running a command may change the manager's lists and
    // drop this very command.
    IPtr<GCommand> command(findCommand(assignment->getCategory().text8(), assignment->getName().text8()));
    // An assigned key counts as used even when its command is not registered.
    if (!command)
        return true;
    const int32_t answer = command->execute(int32_t(key.pack()));
    if (answer != 0) {
        if (UpdateHandler* hub = UpdateHandler::instance(false))
            hub->triggerDeferedUpdates(nullptr);
        return true;
    }
    // The command declined the key. It is passed on unless Alt is down, in which case it still
    // counts as used.
    return (key.modifiers & UModifier::kAlt) != 0;
}

// Pending keys go as well. Since assignKey refuses a key in use, a default key shared by two
// commands stays with the one that comes first in category and command order.
void GCommandManager::resetKeyCommands()
{
    clearKeyCommands();
    for (const auto& category : categories_)
        for (int32_t i = 0; i < category->countCommands(); ++i) {
            GCommand* command = category->getCommand(i);
            for (int32_t k = 0; k < command->countDefaultKeys(); ++k)
                assignKey(category->getName().text8(), command->getName().text8(), command->getDefaultKey(k));
        }
}

void GCommandManager::clearKeyCommands()
{
    keyCommands_.clear();
    pendingKeys_.clear();
}

// Takes over the caller's reference; a null pointer is ignored.
void GCommandManager::addPendingKey(GKeyCommand* keyCommand)
{
    if (keyCommand)
        pendingKeys_.push_back(IPtr<GKeyCommand>::adopt(keyCommand));
}

// The matches are only lent: pendingKeys_ keeps the entries and still owns them, so out must not
// outlive them there.
bool GCommandManager::takePendingKeys(const char* category, const char* name, std::vector<GKeyCommand*>& out) const
{
    if (!category || !name)
        return false;
    bool any = false;
    for (const auto& pending : pendingKeys_)
        if (pending->isCommand(ConstString(category), ConstString(name))) {
            out.push_back(pending.get());
            any = true;
        }
    return any;
}

} // namespace vorn
