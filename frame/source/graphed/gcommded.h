// The key-commands dialog: GCommandEditController, which shows the command manager by category,
// assigns and removes keys, searches, keeps macros and the alternate key sets; and the start-up
// step that gives a user without alternate key sets the factory sets of the program folder.
#pragma once

#include "graphed/gcommandinformers.h"
#include "gui/shell/udialogcontroller.h"
#include "gui/values/upresetlistvalue.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class GCommand;
class GCommandManager;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UKeyCodeEdit;
class UPresetController;
class UStringList;
class UView;

// Edits the live manager: every change takes effect at once; "ok" also writes the settings
// file. Lives as long as one modal run of the template "KeyCommands". GUI thread only.
class GCommandEditController : public UDialogController, public IMacroRenameListener, public IPresetStorage
{
public:
    VORN_DECLARE_TYPE(GCommandEditController, UDialogController)

    enum Tag : int32_t
    {
        kOk = 1,
        kResetAll = 10000,
        kExpandAll = 10001,
        kCollapseAll = 10002,
        kAssignedCommand = 10003,
        kFindCommandFromKey = 10004,
        kRemoveKeyCommand = 10005,
        kAssignKeyCommand = 10006,
        kResetCurrent = 10007,
        kSearchText = 10008,
        kSearch = 10009,
        kStorageFilter = 10010,
        kImportKeyFile = 10011,
        kStoreAlternateSet = 10012,
        kDeleteAlternateSet = 10013,
        kLoadAlternateSet = 10014,
        kKeyList = 10015,
        kShowMacros = 10016,
        kNewMacro = 10017,
        kDeleteMacro = 10018,
        kAddToMacro = 10019,
    };

    // The manager is not owned; it outlives the dialog.
    explicit GCommandEditController(GCommandManager* manager, const char* templateName = "KeyCommands");
    GCommandEditController(const GCommandEditController&) = delete;
    GCommandEditController& operator=(const GCommandEditController&) = delete;

    // The views the template names: "commandTree", "keyList", "keyInput", "macroView",
    // "altKeySetList"; others are built normally.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // Keeps "showMacros" and "macroControls".
    void viewCreated(UView* view, FTagNode* element) override;
    // Takes the macro panel out of the window.
    void viewsCreated(UView* top, FTagNode* templateElement) override;
    // "macroCommands": the manager allows macros.
    bool testCondition(const char* name) override;
    // "Preset": the presets of the list "KeyCommands" of the preset store, made on first request.
    IController* getSubController(const char* name) override;
    // A preset is the selection store's tree; applying one restores the manager from it and
    // refreshes the dialog as a load does; whether the manager took it (false for anything but
    // an attribute set).
    CmObject* createPresetObject(CmObject* context) override;
    bool applyPresetObject(CmObject* context, CmObject* object) override;
    // "Before Open" (or the modal run's start), "Before Close" and "Interpret" of
    // "File"/"Key Commands", which closes the dialog.
    int64_t notify(FMessage* message) override;
    // The values' edits, the command tree's selection and the key input's captured key.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // A macro renamed in the macro tree: its entry in the command tree is refreshed.
    void macroChanged(GCommand* macro) override;

    GCommandManager* getManager() const { return manager_; }
    GTreeView* getCommandTree() const { return commandTree_; }
    GTreeView* getMacroTree() const { return macroTree_; }
    GCommandInformer* getCommandInformer() const { return commandInformer_; }
    UStringList* getKeyList() const { return keyList_; }
    UStringList* getKeySetList() const { return keySetList_; }
    UKeyCodeEdit* getKeyInput() const { return keyInput_; }
    bool isModified() const { return modified_; }
    // Whether the macro panel is out of the window.
    bool areMacrosHidden() const { return macroPanelOut_; }

    // The command of the command tree's focused entry; null when it holds none.
    GCommand* getSelectedCommand() const;
    // Focuses, selects and shows the command's entry; false when the tree has none.
    bool selectCommand(GCommand* command);

    // The actions of the values, callable directly.
    void assignKey();
    void removeKey();
    void findCommandFromKey();
    void resetCurrent();
    void resetAll();
    void search();
    void setStoreShown(bool shown);
    void toggleMacros();
    void newMacro();
    void deleteFromMacroTree();
    void addToMacro();
    // The alternate key sets: the list of "altKeySetList", and storing the selection under a
    // name, deleting or loading the selected set. Store is false when it wrote nothing.
    void fillAlternateSetList();
    bool storeAlternateSet(const ConstString& name);
    void deleteAlternateSet();
    void loadAlternateSet();
    // The whole manager, or with the "Store" column shown only the marked commands (false when
    // none is marked).
    bool storeSelection(FAttributes& attributes);

    // The command selected at the last close, for the life of the process.
    static GCommand& lastSelectedCommand();

protected:
    ~GCommandEditController() override;

private:
    void valueChanged(int32_t tag, int32_t value);
    // The pointer lies over the control of "search" in the dialog.
    bool isPointerOverSearchButton() const;
    // Fills the key-set list and selects the preselected command, else the command selected at
    // the last close.
    void opening();
    void rebuildTrees();
    void refreshAll(bool rebuild);
    void refillKeyList();
    void updateAssignedCommand();
    void detachViews();
    GTreeViewer* commandViewer() const;
    GTreeViewer* macroViewer() const;

    UPresetController* presetController_ = nullptr;
    UView* macroSwitch_ = nullptr;
    UView* macroPanel_ = nullptr;
    UView* macroPanelParent_ = nullptr;
    UStringList* keyList_ = nullptr;
    UStringList* keySetList_ = nullptr;
    UKeyCodeEdit* keyInput_ = nullptr;
    GMacroCommandInformer* macroInformer_ = nullptr;
    GCommandManager* manager_;
    GCommandInformer* commandInformer_ = nullptr;
    GTreeView* commandTree_ = nullptr;
    GTreeView* macroTree_ = nullptr;
    bool modified_ = false;
    bool macroPanelOut_ = false;
    bool attached_ = false;
    bool opened_ = false;
    // The committed search text was searched as a press on the Search button took the focus:
    // that press's click does not search again.
    bool pressSearched_ = false;
};

// When the skin has the template "KeyCommands", runs the key-commands dialog on the global
// manager with the title "Key Commands"; false (nothing shown) without the template or manager.
bool openKeyCommandsDialog();

// Copies the program folder's "Alt_Keycommands" with its content into the user settings folder
// when the user has no such folder (an empty one counts); always true. The start-up procedure
// "GCommandEditController" runs it.
bool copyFactoryKeySets();

} // namespace vorn
