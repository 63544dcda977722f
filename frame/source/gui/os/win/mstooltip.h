// MsTooltip: the tooltip window of a native window, its tools (views with a text) and the showing
// and hiding of a tip as the pointer rests on a tool, moves off it or presses a button.
#pragma once

#include "base/fstring.h"
#include "base/ftimer.h"
#include "gui/os/oswindow.h"
#include "gui/os/pixelops.h"

#include <memory>
#include <vector>

namespace vorn {

class UView;

// The tip window and its timers belong to the GUI thread that made them.
class MsTooltip final : private OsWindowListener, private ITimerCallback
{
public:
    // The colours of a tip where the tool gives none: the system's info colours.
    static constexpr OsColorRef kInfoBackground = osRgb(0xFF, 0xFF, 0xE1);
    static constexpr OsColorRef kInfoText = osRgb(0, 0, 0);
    // The time a tip stays up at most, unless set otherwise (TTDT_AUTOPOP as the windows set it).
    static constexpr int32_t kAutoPopTime = 32767;

    struct Tool
    {
        UView* view = nullptr; // the tool id; not retained
        Rect rect;             // the owner window's client coordinates
        String text;
        int32_t maxWidth = 1000; // wider texts wrap at word boundaries
        OsColorRef background = kInfoBackground;
        OsColorRef textColor = kInfoText;
    };

    // Takes over the tip window (hidden, a popup owned by owner); owner is the window whose
    // client coordinates the tools use.
    MsTooltip(std::unique_ptr<OsWindow> tipWindow, OsWindow* owner);
    ~MsTooltip();
    MsTooltip(const MsTooltip&) = delete;
    MsTooltip& operator=(const MsTooltip&) = delete;

    OsWindow* getWindow() const { return tip_.get(); }
    const std::vector<Tool>& getTools() const { return tools_; }
    // Replaces the tool of the same view, or adds it.
    void addTool(const Tool& tool);
    // False when the view has no tool; a tip showing for it goes.
    bool removeTool(UView* view);
    // The longest time a tip stays up, in milliseconds.
    void setAutoPopTime(int32_t milliseconds) { autoPop_ = milliseconds; }

    // A mouse event of the owner window (relayed as TTM_RELAYEVENT does): resting on a tool
    // shows its tip after the initial delay (the double-click time; a fifth of it when a tip was
    // up just before); a button hides it until the pointer leaves the tool.
    void relay(const OsMouseEvent& event);
    // Hides the tip now.
    void hide();

    // Every tip window of the process hears of a view that leaves its window or is hidden: a tip
    // showing for it goes. A destroyed view also loses its tools, which do not retain it.
    static void viewGone(UView* view, bool destroyed);

    // The tool a tip shows for, or null.
    UView* getShownTool() const { return shown_; }
    bool isShown() const { return shown_ != nullptr; }

private:
    const Tool* toolAt(Point client) const;
    const Tool* findTool(UView* view) const;
    void startTimer(int32_t milliseconds);
    void stopTimer();
    void show(const Tool& tool);
    // The text broken into lines that fit the width in the tip's font.
    std::vector<std::string> wrap(const Tool& tool, OsGraphics& g) const;

    void onTimer(Timer* timer) override;
    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;

    std::unique_ptr<OsWindow> tip_;
    OsWindow* owner_;
    std::vector<Tool> tools_;
    UView* hover_ = nullptr;   // the tool under the pointer
    UView* shown_ = nullptr;   // the tool whose tip is up
    bool suppressed_ = false;  // a button went down on the hovered tool
    bool showing_ = false;     // the timer runs for the auto-pop, not for showing
    bool recentlyShown_ = false;
    int32_t autoPop_ = kAutoPopTime;
    Timer* timer_ = nullptr;
    std::vector<std::string> lines_;
};

} // namespace vorn
