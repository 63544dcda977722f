// UWindowManager, the process's register of window factories and keeper of the workspaces and
// window layout presets.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmStreamContext;
class FAttributes;
class FMessage;
class UMenu;
class String;
class UWindow;
class UWindowFactory;
class UWindowLayout;
class UWindowState;

// Keeps the window factories in registration order (a factory ID is looked up in that order, so
// of two factories with one ID the first registered is found), the workspaces of the active
// project with the active one, and the presets: the global ones of the file "Window Layouts" and
// the project's own. Positions are 0-based; a position that holds nothing answers false (or -1)
// and changes nothing. GUI thread only.
class UWindowManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(UWindowManager, CmObject)

    enum Flags : uint16_t
    {
        kModified = 0x02,
        kApplying = 0x04,
        kWorkspacesEnabled = 0x08,
        kUseLayoutIDs = 0x10,
        kUseProjectLayouts = 0x20,
        kAutoInstantiate = 0x40,
    };

    // The presets file in the user settings folder and its root element.
    static constexpr const char* kPresetsFileName = "Window Layouts";
    static constexpr const char* kPresetsRootName = "Layouts";

    // The process's manager, made on first use (again after releaseInstance) and released at
    // exit. No reference added.
    static UWindowManager& instance();
    // The process's manager when it was made and is not gone yet; null otherwise.
    static UWindowManager* peek();
    // Releases the process's manager with its factories (the application's end); the next
    // instance makes a new one. Nothing when there is none.
    static void releaseInstance();

    // Appends the factory with a reference of the list's own; a null factory is ignored.
    void addFactory(UWindowFactory* factory);
    // Takes the factory out of the list and gives up the list's reference, which may destroy
    // it; false when it is not listed.
    bool removeFactory(UWindowFactory* factory);
    // The first factory with the ID (compared case-sensitively), or null. Not retained.
    UWindowFactory* findFactory(const char* factoryId) const;
    int32_t countFactories() const { return int32_t(factories_.size()); }
    // The factory at the position in registration order, or null. Not retained.
    UWindowFactory* getFactory(int32_t index) const;
    // The first factory that owns the window, or null. Not retained.
    UWindowFactory* findFactoryForWindow(UWindow* window) const;

    // Set while workspaces or the project's layout are captured or applied: captures record the
    // screen size then (presets do not, and so are never scaled), and window controllers tell a
    // layout restore from other restores by it.
    void setApplyingLayout(bool on) { setFlag(kApplying, on); }
    bool isApplyingLayout() const { return (flags_ & kApplying) != 0; }
    // Set while one layout is applied; a second apply meanwhile is refused.
    void setLayoutInProgress(bool on) { layoutInProgress_ = on; }
    bool isLayoutInProgress() const { return layoutInProgress_; }

    bool isModified() const { return (flags_ & kModified) != 0; }
    void setModified() { setFlag(kModified, true); }
    void clearModified() { setFlag(kModified, false); }
    bool useLayoutIDs() const { return (flags_ & kUseLayoutIDs) != 0; }
    // Both switches refresh the menus and mark the manager modified.
    void setUseLayoutIDs(bool on);
    bool useProjectLayouts() const { return (flags_ & kUseProjectLayouts) != 0; }
    // Switches the current preset list; drops the active preset.
    void setUseProjectLayouts(bool on);
    bool isAutoInstantiate() const { return (flags_ & kAutoInstantiate) != 0; }
    void setAutoInstantiate(bool on) { setFlag(kAutoInstantiate, on); }
    // The object handed to every factory call (the active project's root), or null. Not retained.
    void setContext(CmObject* context) { context_ = context; }
    CmObject* getContext() const { return context_; }

    // Workspaces.
    int32_t countWorkspaces() const { return int32_t(workspaces_.size()); }
    // Null when missing; owned by the manager.
    UWindowLayout* getWorkspace(int32_t index) const;
    int32_t getActiveWorkspaceIndex() const;
    // Appends a workspace named "Workspace <n>" that records nothing yet, activates it (so the
    // open windows stay as they are) and answers its position. Interactive, the new-layout dialog
    // asks for the name first; cancelled, nothing is made and the answer is -1.
    int32_t newWorkspace(bool interactive = false);
    // Records the open windows into the workspace that is left (unless it is locked), then
    // applies the one entered. False for a missing position and for the active, unlocked one.
    bool activateWorkspace(int32_t index);
    // Locking the active workspace records the open windows first; a locked workspace keeps
    // them when it is left.
    bool toggleWorkspaceLock(int32_t index);
    // False for the active workspace.
    bool removeWorkspace(int32_t index);
    // Renaming and setting IDs refresh the menus and mark the manager modified; false (nothing
    // changed) for a missing position.
    bool renameWorkspace(int32_t index, const ConstString& name);
    bool setWorkspaceID(int32_t index, int32_t id);
    // The workspaces of a project that stores none: copies of the global presets when
    // auto-instantiate is on and there are some, else one workspace "Main"; the first is active.
    void resetWorkspaces();
    // "Workspaces" ("Active Workspace Index", "Layouts") and "Project Layouts" ("Layouts": the
    // current preset list); true.
    bool storeWorkspaces(FAttributes& attributes) const;
    // Replaces the workspaces (and the project presets when stored); false without "Workspaces".
    bool restoreWorkspaces(const FAttributes& attributes);

    // Presets of the current list: the project's when project presets are on, else the global.
    int32_t countLayouts() const { return int32_t(currentLayouts().size()); }
    UWindowLayout* getLayout(int32_t index) const;
    int32_t getActiveLayoutIndex() const;
    // Captures the open windows into a new preset "Layout <n>", which becomes the active one;
    // its position. Interactive, the new-layout dialog asks for the name first and the answer
    // is 1; cancelled, nothing is kept and the answer is -1.
    int32_t newLayout(bool interactive = false);
    // Captures the open windows into the active preset after the new-layout dialog showed its
    // name for editing; false without an active preset or when the dialog was cancelled.
    bool recaptureLayout();
    // Applies the preset with no context; an active, unlocked workspace takes a copy of it under
    // its own name.
    bool restoreLayout(int32_t index);
    bool removeLayout(int32_t index);
    bool renameLayout(int32_t index, const ConstString& name);
    bool setLayoutID(int32_t index, int32_t id);
    bool toggleLayoutLock(int32_t index);
    // A preset made from the workspace (the open windows for the active, unlocked one).
    bool workspaceToLayout(int32_t index);
    // A workspace made from a copy of the preset; the active workspace stays.
    bool layoutToWorkspace(int32_t index);

    // The workspace functions are on while a project is open; off, the menus and commands answer
    // nothing.
    bool areWorkspacesEnabled() const { return (flags_ & kWorkspacesEnabled) != 0; }
    void setWorkspacesEnabled(bool on) { setFlag(kWorkspacesEnabled, on); }
    // The position of the workspace with the ID; -1 when none has it.
    int32_t indexOfID(int32_t id) const;

    // Registers the 13 commands of the category "Workspaces" and makes the manager a handler of
    // the command manager; once.
    void initialize();
    // Whether initialize ran: the window menus made afterwards get a Workspaces submenu.
    bool isInitialized() const { return initialized_; }
    // A new, empty Workspaces menu that updateMenus keeps filled (the manager keeps a reference).
    UMenu* createWorkspacesMenu();
    // Stops keeping a Workspaces menu made here; false for any other menu.
    bool forgetMenu(UMenu* menu);
    // Appends the lock, new and organize items, a separator and one item per workspace (at most
    // nine, then "More..."), all targeted at the manager.
    void fillWorkspacesMenu(UMenu& menu);
    // "Window", with the workspaces on and an active workspace followed by " (n)" (" (n.)" when
    // locked), n its position from 1.
    void getWindowMenuTitle(String& out) const;
    // Refills the Workspaces menus (disabled and empty while the workspaces are off) and titles
    // the window-list menus; then announces change 1.
    void updateMenus();
    // Brings the open organizer to the front, or builds the skin template "WindowLayoutManager"
    // with a new UWindowManagerController as a panel, a child window of the main window. False
    // when the skin has no such template or no window could be made.
    bool openOrganizer();
    // "MenuSelect" (by "Tag") and the commands ("Interpret" with "Action") of the categories
    // "Workspaces" and "Window Layout": 1 when handled; -1 for "MenuSelect" and 0 for "Interpret"
    // while the workspaces are off, and -1 for a command that would do nothing ("CanInterpret"
    // alike).
    int64_t notify(FMessage* message) override;

    // Restores the window from the layout's first state of the factory that owns the window, with
    // a layout in progress, and remembers the pair, so that the next apply of a layout takes this
    // window for that state and does not close it. A restored window that is not minimised is
    // activated. False when no factory owns the window or no state is of its factory.
    bool restoreWindowFromLayout(UWindowLayout& layout, UWindow* window);
    // The pair restoreWindowFromLayout restored; null when none. takeRestoredInAdvance hands the
    // pair over once (the caller gets the references) and forgets it.
    UWindowState* getStateRestoredInAdvance() const { return advanceState_.get(); }
    UWindow* getWindowRestoredInAdvance() const { return advanceWindow_.get(); }
    void takeRestoredInAdvance(IPtr<UWindowState>& state, IPtr<UWindow>& window);
    // Opens a project's layout: with the manager applying, the project window is restored first
    // and, only when that worked, the whole layout applied with the context (the applying flag is
    // cleared afterwards). Otherwise the window is shown and activated as it is. Answers whether
    // the window was restored; false also for an object that is no layout.
    bool applyProjectLayout(UWindow* window, CmObject* context, CmObject* layout);

    // A new layout captured from the open windows with the manager applying (the screen size is
    // recorded); one reference for the caller.
    UWindowLayout* captureLayout(CmObject* context);
    // Older binary projects keep their window layout as a binary layout list (int32 marker, -1
    // for an empty list with nothing behind it; int32 count; each layout's binary form) and the
    // int32 position of the one in use: that layout with one reference for the caller. Null
    // for an empty list, a list that cannot be read whole and a position that holds nothing.
    static UWindowLayout* readLayoutSelection(CmStreamContext& archive);

    // The presets file's content: the global presets as "Layouts" and the integers
    // "UseLayoutIDs", "UseProjectLayouts" and "AutoInstantiate". Restoring takes each flag only
    // when its key is there.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The file "Window Layouts" in the user settings folder (read also from the program folder).
    // Loading fails, the presets as they were, when there is none or it cannot be read; a failed
    // save leaves the previous file.
    bool loadPresets();
    bool savePresets() const;
    // The user defaults' after-load and before-save callbacks: they read and write the presets
    // file, and do nothing until the workspace functions are initialised.
    static void loadPresetsWithDefaults();
    static void savePresetsWithDefaults();
    // Whether the last savePresetsWithDefaults left the presets file unwritten (its previous
    // version kept); false before the first and without a manager. Read after the defaults'
    // save, which runs it as a before-save callback and would otherwise not learn of it.
    static bool didPresetsSaveFail();

protected:
    ~UWindowManager() override;

private:
    UWindowManager() = default;

    void setFlag(uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); }
    std::vector<IPtr<UWindowLayout>>& currentLayouts();
    const std::vector<IPtr<UWindowLayout>>& currentLayouts() const;
    void setActiveLayout(UWindowLayout* layout);
    // A new layout of the flags, named and numbered as the given one, captured from the open
    // windows with the manager applying.
    IPtr<UWindowLayout> recapture(const UWindowLayout& like, uint16_t flags);

    // "Workspace X" asks for the number; the others carry it from the 11th character.
    bool activateWorkspaceCommand(const ConstString& name);
    bool restoreLayoutCommand(const ConstString& name);
    // The position of the workspace a command's number names (the first for none) and of the
    // preset (none for none); -1 where there is no such workspace or preset.
    int32_t workspaceOfNumber(int32_t number) const;
    int32_t layoutOfNumber(int32_t number) const;

    std::vector<UWindowFactory*> factories_;
    std::vector<IPtr<UMenu>> workspacesMenus_;
    IPtr<UWindowState> advanceState_;
    IPtr<UWindow> advanceWindow_;
    bool initialized_ = false;
    bool presetsSaveFailed_ = false;
    uint16_t flags_ = kAutoInstantiate;
    std::vector<IPtr<UWindowLayout>> globalLayouts_;
    std::vector<IPtr<UWindowLayout>> workspaces_;
    std::vector<IPtr<UWindowLayout>> projectLayouts_;
    UWindowLayout* activeWorkspace_ = nullptr;
    UWindowLayout* activeLayout_ = nullptr;
    CmObject* context_ = nullptr;
    bool layoutInProgress_ = false;
};

} // namespace vorn
