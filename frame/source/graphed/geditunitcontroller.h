// GEditUnitController, the controller of one edit unit of an editor window: its viewers (the
// focused one first), its tools and current tool, and the message routing to its viewers;
// GEditFrame, the view that frames a unit and activates it on a click.
#pragma once

#include "gui/values/fcontroller.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GEditController;
class GManipulator;
class GTool;
class GViewer;
class UWindow;

// GUI thread only.
class GEditUnitController : public FController
{
public:
    VORN_DECLARE_TYPE(GEditUnitController, FController)

    GEditUnitController() = default;

    // Passed to every viewer.
    void onChanged(CmObject* changed, int32_t message) override;
    bool store(FAttributes& attributes) const override { return true; }
    bool restore(const FAttributes& attributes) override { return true; }
    // "ContextMenu" and "Wheel" answer 0, "Idle" 1; otherwise the focus viewer first, then the
    // others while the answer is 2.
    int64_t notify(FMessage* message) override;

    virtual UView* createFrame(const URect& rect) { return nullptr; }
    virtual int32_t getExtent() const { return 300; }
    virtual bool getMinimumSize(int32_t& height, int32_t& width) const { return false; }
    virtual UView* createToolbar() { return nullptr; }
    virtual bool getTitle(String& title) const { return false; }
    virtual bool getWindowKey(String& key) const { return false; }
    // The class name and index 0.
    virtual bool getDefaultsName(String& name, int32_t& index) const;
    // Told by the edit controller when the unit becomes active (true) or inactive. Either way
    // the editor's window, where there is one, takes the unit's title when it has one.
    virtual void setActive(bool active);
    // Makes this unit its edit controller's active unit; false without one.
    virtual bool activate();
    virtual bool isActive() const;
    virtual void windowActivated(bool active) {}
    // Moves a viewer of the list to the front; false when it is not in the list.
    virtual bool setFocusViewer(GViewer* viewer);
    virtual bool canClose() { return true; }
    // Holds the tool and gives every viewer that takes the unit's tool a copy of it.
    virtual void setTool(GTool* tool);
    // Added once; the list holds a reference; a viewer that takes the unit's tool gets a copy.
    virtual void addViewer(GViewer* viewer);
    virtual void removeViewer(GViewer* viewer);
    GViewer* getViewer(int32_t index) const;
    int32_t countViewers() const { return int32_t(viewers_.size()); }
    // The first viewer (the most recently focused first) that wants the focus and is enabled.
    virtual GViewer* getFocusViewer() const;
    virtual bool invalidateViewers();
    virtual UWindow* getWindow() const;
    // A viewer tells its unit each manipulator it is about to run.
    virtual void manipulatorCreated(GManipulator* manipulator) {}
    // The cross-hair of the source viewer (the point in its coordinates) is mirrored into the
    // unit's other viewers: they start theirs there without the horizontal line, move it, or
    // end it, without telling the unit again.
    void startCrossHairs(const UPoint& point, GViewer* source);
    void moveCrossHairs(const UPoint& point, GViewer* source);
    void removeCrossHairs(GViewer* source);

    UView* getFrame() const { return frame_; }
    void setFrame(UView* frame) { frame_ = frame; }
    GEditController* getEditController() const { return editController_; }
    void setEditController(GEditController* controller) { editController_ = controller; }
    GTool* getCurrentTool() const { return currentTool_; }

    // Takes over the caller's reference; the order of adding is the order of the tool list.
    void addTool(GTool* tool);
    int32_t countTools() const { return int32_t(tools_.size()); }
    GTool* getTool(int32_t index) const;

protected:
    ~GEditUnitController() override;

private:
    void giveTool(GViewer* viewer) const;

    GEditController* editController_ = nullptr;
    UView* frame_ = nullptr;
    std::vector<GViewer*> viewers_;
    std::vector<GTool*> tools_;
    GTool* currentTool_ = nullptr;
};

// A mouse-down or a context-menu request in the frame makes its unit the active one first.
class GEditFrame : public UView
{
public:
    VORN_DECLARE_TYPE(GEditFrame, UView)

    GEditFrame() = default;
    // Tells the unit, when given, that this is its frame.
    GEditFrame(const URect& frame, GEditUnitController* unit);

    int64_t notify(FMessage* message) override;
    bool mouseDown(const UPoint& point) override;
    GEditUnitController* getUnit() const { return unit_; }
    GEditController* getEditController() const;

protected:
    ~GEditFrame() override = default;

private:
    GEditUnitController* unit_ = nullptr;
};

} // namespace vorn
