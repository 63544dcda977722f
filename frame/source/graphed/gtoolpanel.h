// GToolPanel, the option palette: a small floating panel that shows the options of one tool as a
// grid of icon switches, of which the one of the current option is on.
#pragma once

#include "gui/shell/udocwindow.h"

#include <cstdint>

namespace vorn {

class GEditController;
class GTool;
class URadioGroup;
class UValueContainer;

// Opened by the tool (GTool::openPalette), which holds it while it is open; closing it lets the
// tool go of it. GUI thread only.
class GToolPanel : public UPanel
{
public:
    VORN_DECLARE_TYPE(GToolPanel, UPanel)

    // The tag of the first option's switch value; option j has kFirstOptionTag + j.
    static constexpr int32_t kFirstOptionTag = 1000;
    // More options than this take more than one row.
    static constexpr int32_t kOptionsPerRow = 6;
    static constexpr int32_t kDefaultSwitchSide = 30;

    // A panel at (100, 100) titled with the tool's title, its grid built, a child window of the
    // front document window when one is open. Neither the tool nor the edit controller (which
    // hears of option changes; may be null) is referenced.
    GToolPanel(GTool* tool, GEditController* editor);

    // Empties the switches' values and builds the grid again.
    void rebuild();
    // One switch per option, in rows of equal length (one row up to kOptionsPerRow options), the
    // current option's on, and one switch far outside the panel that is on when no option is
    // marked. The panel is sized to the grid.
    void build();
    // The group's value becomes the current option's index with showCurrent, else its maximum:
    // the switch outside the panel, so that none of the options' is on.
    void markCurrentOption(bool showCurrent);
    // A switch turned on: the tool takes its option and the edit controller hears of it
    // (onChanged with the tool and message 1); the group turns the other switches off.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // After the window closed the tool lets go of the panel.
    bool close(bool byUser = false) override;
    // Also when its document window goes without asking: the tool lets go of the panel first.
    void cancel() override;
    // The tool went: the panel keeps no pointer to it and closes.
    void toolGone();

    GTool* getTool() const { return tool_; }
    // The radio group holding the switches; not referenced.
    URadioGroup* getGrid() const { return grid_; }
    // The value of the option's switch, by index; null out of range.
    UValue* optionValue(int32_t index) const;

protected:
    ~GToolPanel() override;

private:
    UValueContainer* values_;
    GTool* tool_;
    GEditController* editor_;
    URadioGroup* grid_ = nullptr;
    bool marking_ = false;
};

} // namespace vorn
