// GCommand, a command of the command table by category and name; GCommandCategory, a category
// of commands; GCommandManager, the process-wide command table with its handlers and the
// dispatch of command requests to windows, handlers and the application.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gplugcommands.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;
class FPath;
class FStream;
class GCommandManager;
class GKeyCommand;
class GMacroCommand;
class UMenu;

// One row of a static table of command definitions. Rows with a null or empty category or name
// are skipped.
struct GCommandDefinition
{
    const char* category;
    const char* name;
    int8_t character; // widened with its sign
    uint8_t keyType;
    uint8_t modifiers;
    const char* titleKey; // null: the translated name
    const char* aliasCategory;
};

// GUI thread only. Carrying a command out sends a request GAction with its category and name to
// the command interpreter; the command itself runs no code of the work.
class GCommand : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GCommand, CmObject)

    static constexpr int32_t kEnabled = 1 << 0;
    static constexpr int32_t kMenuStateManaged = 1 << 1;

    // An empty title gives the name translated through the UI translator.
    GCommand(const char* category, const char* name, const ConstString& title = ConstString(),
             const char* aliasCategory = nullptr);
    GCommand(const GCommand& other);
    GCommand& operator=(const GCommand&) = delete;

    CmObject* clone() const override { return new GCommand(*this); }
    // By name.
    int32_t compare(const CmObject* other) const override;

    const FString& getCategory() const { return category_; }
    const FString& getName() const { return name_; }
    void setName(const ConstString& name) { name_ = name; }
    const FString& getTitle() const { return title_; }
    void setTitle(const ConstString& title) { title_ = title; }
    const FString& getAliasCategory() const { return aliasCategory_; }
    // The category the keys and macros are stored under: the alias category when set.
    const FString& getStorageCategory() const { return aliasCategory_.isEmpty() ? category_ : aliasCategory_; }

    // Optional commands may be hidden from menus, except File/PageSetup.
    void setOptional(bool optional) { optional_ = optional; }
    bool isHideable() const;
    void setShown(bool shown) { shown_ = shown; }
    bool isShown() const { return shown_; }

    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    bool isEnabled() const { return (flags_ & kEnabled) != 0; }
    // Commands whose menu items may not be greyed out stay enabled.
    void setEnabled(bool enabled);

    // Keys with a packed code of 0 are not added.
    void addDefaultKey(const UKeyCode& key);
    void removeDefaultKey(const UKeyCode& key);
    int32_t countDefaultKeys() const { return int32_t(defaultKeys_.size()); }
    // The empty key out of range.
    UKeyCode getDefaultKey(int32_t index) const;
    // Copies category, name, title, alias category, default keys and flags.
    void assign(const GCommand& other);

    // Runs the command: 1 done (or posted to run later), -1 refused or disabled, 0 nobody
    // handled it. keyCode is the packed key that triggered it, 0 otherwise.
    virtual int32_t execute(int32_t keyCode = 0);
    // True when the interpretation query answers above 0; the enabled flag is not looked at.
    // A message holding "MenuItem" hands the item to the handlers as "CommandMenuItem".
    virtual bool canExecute(FMessage* message = nullptr);
    // False for the fixed commands whose menu items are never greyed out, and for commands
    // whose menu state is not managed.
    virtual bool canDisableMenuItem() const;

    // "MenuSelect" executes with the "Key" argument (1); "MenuCanSelect" answers 1 or -1.
    int64_t notify(FMessage* message) override;
    // "Name" and "Key" (one text, or a list for two or more assignments) of the command's
    // assignments; false for a command without a name.
    bool storeKeys(const GCommandManager& manager, FAttributes& attributes) const;

    // A UValue that turns nonzero runs the command.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The command that ran last (File commands and "Key Commands" excepted); plug-ins read it.
    static GCommand& lastExecutedCommand();
    // The command the key-commands editor selects when it next opens, as a copy of its texts
    // and keys; an empty name means none. The editor empties it once it has used it.
    static GCommand& preselectedCommand();

protected:
    ~GCommand() override = default;

private:
    FString category_;
    FString name_;
    FString title_;
    FString aliasCategory_;
    std::vector<UKeyCode> defaultKeys_;
    int32_t flags_ = kEnabled | kMenuStateManaged;
    bool optional_ = false;
    bool shown_ = true;
};

// The commands of one category, in registration order; the category holds one reference to
// each.
class GCommandCategory : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GCommandCategory, CmObject)

    // The title is the name translated through the UI translator.
    explicit GCommandCategory(const char* name = nullptr);
    GCommandCategory(const GCommandCategory& other);
    GCommandCategory& operator=(const GCommandCategory&) = delete;

    CmObject* clone() const override { return new GCommandCategory(*this); }
    int32_t compare(const CmObject* other) const override;

    const FString& getName() const { return name_; }
    const FString& getTitle() const { return title_; }
    int32_t countCommands() const { return int32_t(commands_.size()); }
    // Null out of range; no reference added.
    GCommand* getCommand(int32_t index) const;
    // The first command of the name (compared exactly), or null.
    GCommand* findCommand(const char* name) const;
    // Takes over the caller's reference.
    void appendCommand(GCommand* command);
    // Releases the command; false when it is not in the category.
    bool removeCommand(GCommand* command);

protected:
    ~GCommandCategory() override = default;

private:
    FString name_;
    FString title_;
    std::vector<IPtr<GCommand>> commands_;
};

// The process-wide command table. GUI thread only; other threads post their requests.
class GCommandManager : public CmObject, public ICommandInterpreter
{
public:
    VORN_DECLARE_CMCLASS(GCommandManager, CmObject)

    static constexpr int32_t kSavesKeyCommands = 1 << 0;
    static constexpr int32_t kRegistrationClosed = 1 << 1;
    static constexpr int32_t kMacrosEnabled = 1 << 2;

    // The global manager, made on first use (and then the global command interpreter) and
    // released at exit; null once shutting down. No reference is added.
    static GCommandManager* instance();
    // The global manager when it was made and is not gone yet; null otherwise. Makes none.
    static GCommandManager* peek();

    GCommandManager();

    // Registers the rows in order; nothing while registration is closed.
    void addCommands(const GCommandDefinition* table, int32_t count);
    // The command of (category, name), made with the title (the translated name when empty) and
    // registered when new; a key is added to its default keys and assigned unless another
    // command holds it. Null for a null or empty category or name, or while registration is
    // closed. The manager keeps the command; no reference is added for the caller.
    GCommand* addCommand(const char* category, const char* name, const ConstString& title,
                         const UKeyCode& key, const char* aliasCategory = nullptr);
    // Takes over the caller's reference; null (the command released) when it cannot be
    // registered.
    GCommand* registerCommand(GCommand* command);

    bool addCategory(const char* name);
    // Removes and releases the category; answers false in every case.
    bool removeCategory(const char* name);
    GCommandCategory* findCategory(const char* name) const;
    GCommandCategory* findAliasCategory(const char* name) const;
    GCommandCategory* getCategory(int32_t index) const;

    // Null when either is unknown; names compare exactly.
    GCommand* findCommand(const char* category, const char* name) const;

    // findCommand, else through the alias categories.
    GCommand* resolveCommand(const char* category, const char* name) const;
    // The real category of a command listed under an alias category; false when unknown.
    bool findAliasTarget(const char* aliasCategory, const char* name, String& realCategory) const;
    void removeCommand(const char* category, const char* name);
    void removeAllCommands();
    void renameCommand(const char* category, const char* name, const char* newName);

    // The handler list holds no references: an owner removes its handler before it goes. The
    // manager itself is always asked first.
    void addCommandHandler(CmObject* handler);
    void removeCommandHandler(CmObject* handler);
    // Every handler in order (the manager first); the first answer other than 0.
    int32_t dispatchToHandlers(FMessage* message);
    // Asks the handlers "EditorCanInterpret"; the first that claims the command gets the message.
    bool editorCanInterpret(FMessage* message);

    // The global dispatch: a modal dialog alone, else a popup, a panel, a document window, the
    // handlers and the application, until one answers other than 0.
    int32_t interpret(FMessage* message) override;
    // "PerformAction" runs a posted command request (1).
    int64_t notify(FMessage* message) override;

    // The plug-ins' face of the table: IPlugCommands under both its identifiers.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IPlugCommands* getPlugCommands() { return &plugFace_; }

    int32_t countCategories() const { return int32_t(categories_.size()); }
    int32_t getFlags() const { return flags_; }
    bool savesKeyCommands() const { return (flags_ & kSavesKeyCommands) != 0; }
    bool isRegistrationClosed() const { return (flags_ & kRegistrationClosed) != 0; }
    void setRegistrationClosed(bool closed);
    bool areMacrosEnabled() const { return (flags_ & kMacrosEnabled) != 0; }
    void setMacrosEnabled(bool enabled);

    // Key assignments. Keys match by their normalised codes.

    // Adds a key to the command's assignments (the command need not be registered); false while
    // registration is closed or when any command holds the key; true (nothing added) for the
    // empty key.
    bool assignKey(const char* category, const char* name, const UKeyCode& key);
    // The first assignment in table order with the key's code; null when none. No reference.
    GKeyCommand* findKeyCommand(const UKeyCode& key) const;
    // Removes the assignment findKeyCommand finds; false when none.
    bool unassignKey(const UKeyCode& key);
    // Appends the assignments of exactly (category, name), in table order; no references.
    bool collectKeyCommands(const char* category, const char* name, std::vector<GKeyCommand*>& out) const;
    bool hasKeyCommand(const char* category, const char* name) const;
    bool unassignKeys(const char* category, const char* name);
    // Appends "(" the translated key texts joined by ", " ")"; false when the command has none.
    bool describeKeys(const char* category, const char* name, String& out) const;
    // The keys assigned to (category, name), first assignment first.
    std::vector<UKeyCode> getKeys(const char* category, const char* name) const;
    // Runs the command assigned to the key; true when the key was used.
    bool performKey(const UKeyCode& key);
    // Every command's default keys again, first claim first.
    void resetKeyCommands();
    // Removes every assignment and every pending key.
    void clearKeyCommands();
    int32_t countKeyCommands() const { return int32_t(keyCommands_.size()); }
    GKeyCommand* getKeyCommand(int32_t index) const;
    // Keeps a key read for a command that is not registered; takes over the caller's reference.
    void addPendingKey(GKeyCommand* keyCommand);
    int32_t countPendingKeys() const { return int32_t(pendingKeys_.size()); }
    // Appends the pending assignments of (category, name), in list order; no references.
    bool takePendingKeys(const char* category, const char* name, std::vector<GKeyCommand*>& out) const;
    // Shows the command's first assigned key (letters upper case) on every menu item bound to
    // it, in the controller's menu bar and every window's.
    void updateCommandShortcut(GCommand* command, const UKeyCode& key);
    void updateMenuShortcuts();

    // The stored forms: "Categories" (storage categories with their commands and keys, and the
    // keys still waiting for commands that are not registered) and "Macros". Each answers true.
    bool storeKeyCommands(FAttributes& attributes) const;
    // Commands listed get exactly the listed keys (a key another command holds moves); keys of
    // commands not registered wait in the pending list when it was empty.
    bool restoreKeyCommands(const FAttributes& attributes);
    bool storeMacros(FAttributes& attributes) const;
    bool storeMacros(FAttributes& attributes, const std::vector<GCommand*>& macros) const;
    // The macros read replace those of their names; of two entries of one name the later wins.
    bool restoreMacros(const FAttributes& attributes);
    // storeKeyCommands, then storeMacros; true when anything was written.
    bool store(FAttributes& attributes) const override;
    // Macros, keys, the macro menus and the menu shortcuts; true.
    bool restore(const FAttributes& attributes) override;
    // The legacy binary form: a count, then one GKeyCommand record per assignment of a
    // registered command and one empty record per registered command without keys.
    bool writeBinary(CmStreamContext& archive) const override;
    // Stops at the first unreadable record ("Could not read keycommands"); records read before
    // stay in effect.
    bool readBinary(CmStreamContext& archive) override;

    // The settings file "Key Commands" (root "KeyCommands") of the user settings folder.
    // Loading falls back to the program folder's "Key Commands.bin", which is deleted when it
    // cannot be read; a settings file that cannot be read is set aside first, so that the next
    // save does not write over it. Both do nothing while the saving flag is clear.
    void loadKeyCommands();
    void saveKeyCommands();
    // Whether the last saveKeyCommands left the file unwritten (its previous version kept); false
    // before the first. Read after the defaults' save, which runs it as a before-save callback
    // and would otherwise not learn of the failure.
    bool didKeyCommandsSaveFail() const { return keyCommandsSaveFailed_; }
    void setSavesKeyCommands(bool saves);
    // Writes the settings file whatever the flag says; false when that failed.
    bool writeKeyCommandsFile();

    // Key-commands files. Imports a key-commands file (an attribute document with the root
    // "KeyCommands", else the old text format) or, for the extension "mac", a macro-commands
    // file (root "MacroCommands"). A file that is neither, or a text file of another version,
    // is refused with an alert and changes nothing. True when something was imported.
    bool importKeyCommandsFile(FPath* path);
    // The same over an open stream, read from its start; macroFile for a macro-commands file.
    bool importKeyCommandsFromStream(FStream& stream, bool macroFile);
    // Asks for a key-commands or macro-commands file ("Import Key Commands") and imports it;
    // false when the user cancelled or nothing was imported.
    bool importKeyCommands();
    // Loads the next key set of the user's "Alt_Keycommands" folder, cycling, and says so in a
    // popup message that closes itself ("'<set>' Key Commands Loaded"); false when the folder
    // holds none. True once a set was chosen, even when it could not be read (the cycle then
    // stays on it and nothing is said).
    bool loadNextAlternateSet();
    // Reads a key-set file (root "KeyCommands") and restores the manager from it; false when it
    // cannot be opened or read.
    bool loadKeySet(FPath* path);
    // The key sets (".xml" files) of the user's "Alt_Keycommands" folder, by name ignoring case.
    static std::vector<IPtr<FPath>> collectAlternateSets();
    // A key set's name as the user sees it: its file name without the extension.
    static String getAlternateSetName(FPath* path);

    // Macros: nothing (null) while macros are disabled.
    GMacroCommand* createMacro(const char* name, const ConstString& title);
    // Empties the menu and lists every macro with its first key.
    void fillMacroMenu(UMenu* menu);
    void updateMacroMenus();
    // A new "Macros" menu (flags 0x404) listing every macro, refilled whenever the macros change;
    // the manager keeps a reference, the caller gets one. Null while macros are disabled.
    UMenu* createMacroMenu();
    // Stops keeping a macro menu made here; false for any other menu.
    bool forgetMenu(UMenu* menu);

protected:
    ~GCommandManager() override;

private:
    class PlugFace final : public IPlugCommands
    {
    public:
        explicit PlugFace(GCommandManager& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult addCommand(const char* category, const char* name) override;
        tresult removeCommand(const char* category, const char* name) override;
        tresult addCommandHandler(IPlugCommandHandler* handler) override;
        tresult removeCommandHandler(IPlugCommandHandler* handler) override;
        tresult executeCommand(const char* category, const char* name) override;
        tresult canExecuteCommand(const char* category, const char* name) override;
        int32_t countCategories() override { return owner_.countCategories(); }
        tresult getCategoryName(int32_t index, const char** name) override;
        int32_t findCategoryIndex(const char* name) override;
        tresult getCategoryTitle(int32_t index, const char** title) override;
        int32_t countCommands(int32_t categoryIndex) override;
        tresult getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name) override;
        tresult getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title) override;
        int32_t findCommandIndex(int32_t categoryIndex, const char* name) override;
        tresult getLastCommand(const char** category, const char** name) override;
        tresult getCategoryTitleW(int32_t index, const char16_t** title) override;
        tresult getCommandTitleW(int32_t categoryIndex, int32_t commandIndex, const char16_t** title) override;
        int32_t interpret(FMessage* message) override { return owner_.interpret(message); }

    private:
        GCommand* commandAt(int32_t categoryIndex, int32_t commandIndex) const;
        GCommandManager& owner_;
    };

    GCommandCategory* findIn(const std::vector<IPtr<GCommandCategory>>& list, const char* name) const;
    // Inserts after the equal entries; takes over the caller's reference.
    void insertKeyCommand(GKeyCommand* keyCommand);
    void removeKeyCommandAt(int32_t index);

    std::vector<CmObject*> handlers_;
    std::vector<IPtr<GCommandCategory>> categories_;
    std::vector<IPtr<GCommandCategory>> aliasCategories_;
    // Kept in GKeyCommand order: the assignments of one command lie together.
    std::vector<IPtr<GKeyCommand>> keyCommands_;
    std::vector<IPtr<GKeyCommand>> pendingKeys_;
    std::vector<IPtr<UMenu>> macroMenus_;
    PlugFace plugFace_{*this};
    int32_t flags_ = kSavesKeyCommands;
    bool keyCommandsSaveFailed_ = false;
};

} // namespace vorn
