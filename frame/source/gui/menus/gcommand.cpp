// GCommand and GCommandManager: commands by category and name, their running through the
// application object, and the key assignments the menus show.
#include "gui/menus/gcommand.h"

#include "collect/fmessage.h"
#include "gui/app/uapplication.h"

namespace vorn {

namespace {

GCommandManager* gManager = nullptr;
bool gManagerRegistered = false;

bool sameText(const FString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

} // namespace

// ---- GCommand ----

GCommand::GCommand(const char* category, const char* name, const ConstString& title)
    : category_(category), name_(name), title_(title)
{
}

bool GCommand::isHideable() const
{
    return optional_ && !(sameText(category_, "File") && sameText(name_, "PageSetup"));
}

bool GCommand::execute()
{
    UApplication* application = UApplication::getApplication();
    if (!application)
        return false;
    FMessage message("Interpret");
    message.setObject("Action", this, false);
    return application->notify(&message) != 0;
}

bool GCommand::canExecute()
{
    UApplication* application = UApplication::getApplication();
    if (!application)
        return false;
    FMessage message("CanInterpret");
    message.setObject("Action", this, false);
    return application->notify(&message) > 0;
}

int64_t GCommand::notify(FMessage* message)
{
    if (message->isId("MenuSelect")) {
        IPtr<GCommand> keep(this);
        execute();
        return 1;
    }
    if (message->isId("MenuCanSelect"))
        return canExecute() ? 1 : -1;
    return CmObject::notify(message);
}

// ---- GCommandManager ----

GCommandManager* GCommandManager::instance()
{
    if (!gManager && !isShuttingDown()) {
        gManager = new GCommandManager();
        if (!gManagerRegistered) {
            gManagerRegistered = true;
            addSingleton(&gManager);
        }
    }
    return gManager;
}

GCommandManager::~GCommandManager()
{
    for (auto& entry : entries_)
        if (entry->command)
            entry->command->release();
    if (gManager == this)
        gManager = nullptr;
}

GCommandManager::Entry* GCommandManager::find(const char* category, const char* name) const
{
    if (!category || !name)
        return nullptr;
    for (const auto& entry : entries_)
        if (sameText(entry->category, category) && sameText(entry->name, name))
            return entry.get();
    return nullptr;
}

GCommand* GCommandManager::addCommand(const char* category, const char* name, const ConstString& title,
                                      const UKeyCode& defaultKey)
{
    if (!category || !name || !*category || !*name)
        return nullptr;
    Entry* entry = find(category, name);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->category = category;
        entry->name = name;
    }
    if (!entry->command) {
        entry->command = new GCommand(category, name, title);
        if (!defaultKey.isEmpty())
            entry->keys.insert(entry->keys.begin(), defaultKey);
    }
    return entry->command;
}

GCommand* GCommandManager::findCommand(const char* category, const char* name) const
{
    Entry* entry = find(category, name);
    return entry ? entry->command : nullptr;
}

void GCommandManager::assignKey(const char* category, const char* name, const UKeyCode& key)
{
    if (!category || !name || !*category || !*name || key.isEmpty())
        return;
    Entry* entry = find(category, name);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->category = category;
        entry->name = name;
    }
    entry->keys.push_back(key);
}

std::vector<UKeyCode> GCommandManager::getKeys(const char* category, const char* name) const
{
    Entry* entry = find(category, name);
    return entry ? entry->keys : std::vector<UKeyCode>();
}

} // namespace vorn
