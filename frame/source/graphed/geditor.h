// GEditController, the controller of one editor window: it owns the edit units, keeps one of
// them active, routes the window's messages and commands to them, and performs through its
// undo history the actions the units only added to.
#pragma once

#include "graphed/gactionprocessor.h"
#include "gui/app/iviewstorage.h"
#include "gui/graphics/urect.h"
#include "gui/values/fcontroller.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FDefaults;
class FTagNode;
class UIDescription;
class GAction;
class GEditUnitController;
class GTool;
class GViewer;
class UIntValue;
class UMenu;
class UMenuItem;
class UView;
class UWindow;
class UWindowController;

// GUI thread only. Message answers: 0 not handled, 1 handled, -1 handled and refused, 2 handled
// by adding to the action that is still to be performed.
class GEditController : public FController, public IViewStorage, public IActionProcessorProvider
{
public:
    VORN_DECLARE_TYPE(GEditController, FController)

    enum Options : uint32_t
    {
        kNoContextMenuMirror = 0x1,
        kNoActionProcessor = 0x2,
    };

    // The tool value's tag.
    static constexpr int32_t kToolValueTag = 500000;

    GEditController();

    // A change of the tool value makes the tool at its index current; a change of a tool's
    // option reaches the tools of its class in every viewer of the window.
    void onChanged(CmObject* changed, int32_t message) override;
    // The window's own values ("window.minimize", "window.maximize", "window.close",
    // "window.title", "window.opacity") first, then the units' answers, then "tool": the tool
    // value.
    UValue* getValue(const char* name) override;
    // True when any unit answers true.
    bool testCondition(const char* name) override;
    // The first unit's sub-controller of that name; null when none has one.
    IController* getSubController(const char* name) override;
    // The element "toolGroup": the tool switches over its rectangle; else the first unit's view.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // The first unit's answer that differs from the view; else the view.
    UView* verifyView(UView* view, FTagNode* element) override;
    // Every unit is told.
    void viewCreated(UView* view, FTagNode* element) override;
    // Each unit in list order under the list "Controller".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // "MsgWindowSized" with its "Window" and "OldSize" reaches windowSized; answers 1.
    // "ContextMenu" (without option bit 0) adds the commands the editor can run now to its
    // "Menu", then asks the active unit; -1 while the right-click toolbox opens.
    int64_t notify(FMessage* message) override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }
    // The window's stored layout keeps the units' states: store and restore above.
    bool storeViewState(UView* view, FAttributes& attributes) override { return store(attributes); }
    bool restoreViewState(UView* view, const FAttributes& attributes) override { return restore(attributes); }

    // The editor's window at the rectangle's top-left corner, of createView's size: a document
    // window with the style and the base view's window style, titled by getTitle (else the
    // view's name), its size limits from getSizeLimits and its defaults name extended by the
    // editor's. The caller takes the reference.
    virtual UWindow* createWindow(const URect& rect, uint32_t style);
    // The base view with this controller: the toolbar at the top (createToolbar, addToolbar) and
    // the unit's frame below it (createUnitFrame), following all four edges. The caller takes
    // the reference.
    virtual UView* createView(const URect& rect);
    // With exactly one unit and an active unit: that unit's toolbar, else null.
    virtual UView* createToolbar();
    // With exactly one unit and an active unit: its frame, following all four edges, given to
    // the unit; else null.
    virtual UView* createUnitFrame(const URect& rect);
    // The window's size limits (minimum width, minimum height, maximum width, maximum height):
    // the active unit's minimum size, else 300 wide and the rectangle's bottom less 150 high;
    // at most 1.5 times the screen. True.
    virtual bool getSizeLimits(URect& limits) const;
    virtual bool getTitle(String& title) const;
    virtual bool getDefaultsName(String& name, int32_t& index) const;
    virtual bool getWindowKey(String& key) const;
    // Takes over the caller's reference; false when the unit is in the list already. The first
    // unit becomes the active one.
    virtual bool addUnit(GEditUnitController* unit);
    // The first remaining unit becomes active when the active one goes.
    virtual bool removeUnit(GEditUnitController* unit);
    // False when the unit is the active one already; null only deactivates.
    virtual bool setActiveUnit(GEditUnitController* unit);
    // Takes over the caller's reference and releases the previous processor.
    virtual void setActionProcessor(GActionProcessorBase* processor);
    virtual void manipulationStateChanged(bool begins) {}
    // Derived editors react to the window's resizing here.
    virtual void windowSized(const URect& oldSize, const URect& newBounds) {}
    virtual bool windowActivated(bool active);
    // Replaces the container's child "__Toolbar__" with the toolbar (30 pixels high when it has
    // no height), at the top, following the left, top and right edges.
    virtual bool addToolbar(UView* toolbar, UView* container);

    // The units' tools in order, one per class (the first found); hidden ones when asked.
    bool collectTools(std::vector<GTool*>& tools, bool withHidden) const;
    GTool* getCurrentTool() const;
    // Hands the tool to every unit, then updateCursor; answers its viewer.
    virtual GViewer* setTool(GTool* tool);
    // The first viewer under the mouse among the units with a frame and a window: its tool's
    // cursor for the mouse (a select tool back to cursor kind 0) and its mouseMoved there.
    // Null when no viewer with a tool is under the mouse.
    GViewer* updateCursor();
    // With two tools or more (hidden ones counted): a "Tool" command entry per visible tool,
    // titled with its title, with its icon.
    void appendToolMenu(UMenu* menu) const;
    // The tool commands: "Next Tool", "Previous Tool", "Tool 1" to "Tool 10" or a tool's name;
    // choosing the current tool steps through its options. False when there is no tool, no
    // unit has a current tool or no tool has the name.
    virtual bool switchTool(GAction* action, bool checkOnly);
    void setToolIndex(int32_t index);
    int32_t findToolIndex(const char* className) const;
    void selectToolByClass(const char* className);
    int32_t getCurrentToolOption() const;
    void setCurrentToolOption(int32_t index);
    // The tool value's range follows the tools; the first tool becomes current.
    void updateToolRange();
    bool storeToolState(FAttributes& attributes) const;
    bool restoreToolState(const FAttributes& attributes);
    bool hasUnitWithSeveralTools() const;
    // The toolbar's tool switches: a radio group over the rectangle bound to the tool value, with
    // a GToolButton per collected tool (hidden tools counted, without size) on the bitmaps that
    // the skin's element "ToolBarSwitches" names ("left" for the first visible tool, "middle",
    // "right" for the last), sized to its switches. Null without tools or without that element;
    // the caller takes the reference.
    UView* createToolSwitches(const URect& rect);
    UIntValue* getToolValue() const { return toolValue_; }

    // Null with option bit 1; else the editor's own processor, else the application's default
    // one (null without a GApplication). Not retained.
    GActionProcessorBase* getActionProcessor() const override;
    // The editor's section of the user defaults (created when missing): by getDefaultsName,
    // else by the active unit's; null without an active unit.
    FDefaults* getDefaults() const;
    // The layout of the outermost view of this controller around the first unit's first viewer
    // (a base view or window whose controller this is). False without such a view.
    bool storeViewLayout(FAttributes& attributes) const;
    bool restoreViewLayout(FAttributes& attributes);
    GEditUnitController* unitAt(int32_t index) const;
    int32_t countUnits() const { return int32_t(units_.size()); }
    GEditUnitController* getActiveUnit() const { return activeUnit_; }
    // The first unit's window (by its frame or focus viewer); else the window this controller
    // controls; null when there is none.
    UWindow* getWindow() const;
    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options) { options_ = options; }

    // The preference "Popup Toolbox on right Click": with it on, a right click without modifier
    // keys opens the toolbox of an editor whose units have several tools; with it off, only a
    // right click with a modifier key does. Process-wide, on at start.
    static bool popsUpToolboxOnRightClick();
    static void setPopupToolboxOnRightClick(bool on);
    // Called once at start-up: the switch above as the preference "Popup Toolbox on right
    // Click" under "Editing" / "Tools", stored as "Popup Toolbox" of the section "GEditor". False
    // without a preference manager.
    static bool registerPreferences();

    // The navigation commands: "Left"/"Add Left" 11, "Right"/"Add Right" 13, "Up"/"Add Up" 12,
    // "Down"/"Add Down" 14, "Top" 10, "Bottom" 9; add for the "Add" forms.
    static bool getNavigationKey(const char* command, int32_t& keyCode, bool& add);

protected:
    ~GEditController() override;

private:
    int64_t notifyUnits(FMessage* message);
    UView* findLayoutView() const;
    // Extends the window's defaults name by the editor's, when the editor has one.
    void applyDefaultsName(UWindow* window);
    // A view of the editor became a window: the window takes the editor's title when it has
    // none, and its defaults name is extended by the editor's.
    void windowized(UWindow* window);
    // The toolbox of the editor's tools, opened in that mode of GToolPopup.
    void openToolbox(int32_t mode);
    // "RightMouseClick": when the right-click toolbox applies, the view under the mouse shows
    // its context menu, during which this controller cancels every "ContextMenu"; when none was
    // shown the toolbox opens in right-click mode. False when the toolbox does not apply.
    bool rightClick(FMessage* message);
    // The context menu's commands: mirrored from the window's own menu bar in application mode
    // 1, else from the controller's main bar; without a bar, from the command table's
    // categories. A separator comes first when the menu has items. "File" commands never come.
    void addContextMenuEntries(UMenu& menu, UWindow* window);
    // Mirrors the source's accepted items into target (null: the context menu itself): one
    // entry titled "menu - item", or a submenu of them; nested sources always get a submenu.
    void mirrorMenu(UMenu& source, UMenu& context, UMenu* target, bool& separatorNeeded, UWindow* window);
    // A visible item of a command other than "File" that this controller, or the command
    // table's handlers for the window, can interpret now.
    bool acceptsContextItem(UMenuItem* item, UWindow* window);
    bool canInterpretCommand(const char* category, const char* name, UWindow* window, bool askTable);
    // Sets the tool value and makes the tool at its index current.
    void selectToolIndex(int32_t index);
    void spreadOption(GTool* tool);

    GActionProcessorBase* actionProcessor_ = nullptr;
    UIntValue* toolValue_ = nullptr;
    // The controller of the window's own values, with this controller as its owner; owned.
    UWindowController* windowController_ = nullptr;
    uint32_t options_ = 0;
    std::vector<GEditUnitController*> units_;
    GEditUnitController* activeUnit_ = nullptr;
};

} // namespace vorn
