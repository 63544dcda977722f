// GCommand, a command of the command framework by category and name, and GCommandManager, the
// process-wide table of commands and their key assignments, in the form the menus use them.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/ukeycode.h"

#include <memory>
#include <vector>

namespace vorn {

// GUI thread only. Runs by sending "Interpret" (asks with "CanInterpret") to the application
// object, with the command as "Action".
class GCommand : public CmObject
{
public:
    VORN_DECLARE_TYPE(GCommand, CmObject)

    GCommand(const char* category, const char* name, const ConstString& title);

    const FString& getCategory() const { return category_; }
    const FString& getName() const { return name_; }
    const FString& getTitle() const { return title_; }
    // Optional commands may be hidden from menus, except File/PageSetup.
    void setOptional(bool optional) { optional_ = optional; }
    bool isHideable() const;
    void setShown(bool shown) { shown_ = shown; }
    bool isShown() const { return shown_; }

    // True when the application interpreted it.
    bool execute();
    // True when the application answers "CanInterpret" with a positive value.
    bool canExecute();

    // "MenuSelect" executes (1); "MenuCanSelect" answers 1 or -1.
    int64_t notify(FMessage* message) override;

protected:
    ~GCommand() override = default;

private:
    FString category_;
    FString name_;
    FString title_;
    bool optional_ = false;
    bool shown_ = true;
};

class GCommandManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(GCommandManager, CmObject)

    // Made on first use and released at exit; null once shutting down.
    static GCommandManager* instance();

    GCommandManager() = default;

    // The command of (category, name), made with the title when new; a default key that is not
    // empty becomes its first key assignment. Null for a null or empty category or name. The
    // manager keeps the command; no reference is added for the caller.
    GCommand* addCommand(const char* category, const char* name, const ConstString& title,
                         const UKeyCode& defaultKey);
    // Null when either is unknown.
    GCommand* findCommand(const char* category, const char* name) const;
    // Adds a key to the command's assignments (which need not exist as a command yet).
    void assignKey(const char* category, const char* name, const UKeyCode& key);
    // The keys assigned to (category, name), first assignment first.
    std::vector<UKeyCode> getKeys(const char* category, const char* name) const;

protected:
    ~GCommandManager() override;

private:
    struct Entry
    {
        FString category;
        FString name;
        GCommand* command = nullptr; // one reference
        std::vector<UKeyCode> keys;
    };
    Entry* find(const char* category, const char* name) const;

    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace vorn
