// GToolButton, the switch that stands for one tool with the tool's icon, and GToolPopup, the
// toolbox: a popup window with a button for every tool of an editor, which remembers per number
// of tools how many rows the user gave it.
#pragma once

#include "gui/controls/upopupwindow.h"
#include "gui/controls/uswitchvariants.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GEditController;
class GTool;
class USizeHandle;
class UTimer;

// Holds a reference to its tool and follows it. GUI thread.
class GToolButton : public UIconSwitch
{
public:
    VORN_DECLARE_TYPE(GToolButton, UIconSwitch)

    // Leaves no strip under the icon.
    static constexpr uint32_t kPopupStyle = 0x800000;
    // The height of the strip under the icon of a toolbar button.
    static constexpr int32_t kStripHeight = 10;

    // The icon (see onChanged) on the strip bitmap, the tool's title as tooltip and name; a null value
    // lets the switch make its own. Without kPopupStyle the frame is kStripHeight taller than the
    // switch, and the strip lies below the size area.
    GToolButton(const URect& frame, UBitmap* strip, GTool* tool, uint32_t style, UValue* value);
    GToolButton(const GToolButton& other);

    CmObject* clone() const override { return new GToolButton(*this); }
    GTool* getTool() const { return tool_; }
    // A change of the tool refreshes the icon: the current option's, else the tool's own.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // On the button of the current tool (switched on) of a tool with options: a menu of the
    // options under the button, the current one checked; choosing another makes it the tool's
    // option and tells the controller of the button's value (or of the parent control's) of
    // the tool. Otherwise the switch's own mouse-down, which selects the tool.
    bool mouseDown(const UPoint& point) override;
    // A press on the strip under the icon counts as one on the button.
    bool mouseDownInFrame(const UPoint& point) override;
    // The size area is the frame's size less the strip (none with kPopupStyle).
    void updateSizeFromFrame() override;
    // The switch; while it is on, a toolbar button of a tool with options marks the strip under
    // its icon with the scheme's arrow pointing down in the skin colour "datafieldfore".
    bool drawContent(const URect& rect) override;

protected:
    ~GToolButton() override;

private:
    void refreshIcon();

    GTool* tool_;
};

// Opened by the command "Tool" / "Popup Tools" (mode kByCommand) or by a right click
// (kByRightClick). The edit controller is not referenced; without one the toolbox is empty.
// GUI thread.
class GToolPopup : public UPopupWindow
{
public:
    VORN_DECLARE_TYPE(GToolPopup, UPopupWindow)

    enum Mode : int32_t
    {
        kByCommand = 0,
        kByRightClick = 1,
    };
    // The stored rows of a toolbox one column wide.
    static constexpr int32_t kOneColumn = 1000;
    static constexpr const char* kDefaultsSection = "GToolPopupDefaults";

    // Buttons for the editor's tools that are not hidden, laid out by the rows stored for that
    // number of tools (held to 1 up to kOneColumn); placed with the first button under the mouse, shown and made active.
    GToolPopup(GEditController* controller, int32_t mode);

    int32_t getRows() const { return rows_; }
    int32_t countTools() const { return int32_t(tools_.size()); }
    const UPoint& getSwitchSize() const { return switchSize_; }
    // The button of the tool at the index among the shown tools; null out of range.
    GToolButton* getButton(int32_t index) const;
    // The sizing pad in the lower-right corner; null without an edit controller.
    USizeHandle* getPad() const { return pad_; }
    // The timer that hands the user the pad when the mouse rests for kPadDelay; null once it
    // went. No reference for the caller.
    UTimer* getTimer() const { return timer_; }
    bool isTimerRunning() const;
    static constexpr int32_t kPadDelay = 2000;
    static constexpr int32_t kPadSide = 10;

    // The frame holds as many rows as fit its height and as many columns as the tools need;
    // the rows are remembered (kOneColumn for a single column).
    bool setFrame(const URect& frame, bool redraw) override;
    // The buttons are laid out left to right, a new row where the next would reach past the
    // width.
    void updateSizeFromFrame() override;
    // A button's value posts "Select Tool" with the tool's index in the editor's tool list
    // (hidden tools counted) to the edit controller; an option chosen for a tool tells the
    // controller of the tool.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The button under the point is highlighted, the others not.
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // Opened by a right click, releasing the button over a tool selects it; in both modes the
    // toolbox then closes.
    bool mouseUp(const UPoint& point) override;
    // Its own "Timer": the timer goes and, unless a menu is being tracked, the pointer moves 4
    // pixels inside the lower-right corner and the pad gets a mouse-down there, so the user
    // drags the toolbox's size. Other messages go to the window.
    int64_t notify(FMessage* message) override;

    // The defaults key of the rows for that number of tools.
    static FString rowsKey(int32_t toolCount);
    // kByCommand or kByRightClick.
    int32_t getMode() const { return mode_; }
    // Closes the open toolboxes of the editor, which is going: each stores its rows and forgets
    // the editor, so that a click still reaching it chooses nothing.
    static void closeAllOf(const GEditController* controller);

protected:
    // Drops the timer and stores the rows for the number of tools.
    ~GToolPopup() override;

private:
    void highlightAt(const UPoint* point);
    void dropTimer();
    // The rows for the number of tools, in the user defaults; nothing without an edit controller.
    void storeRows() const;

    GEditController* controller_;
    int32_t mode_;
    int32_t rows_ = 1;
    UPoint switchSize_;
    std::vector<GTool*> tools_;
    USizeHandle* pad_ = nullptr;
    UTimer* timer_ = nullptr;
};

} // namespace vorn
