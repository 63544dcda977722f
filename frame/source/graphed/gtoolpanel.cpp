// GToolPanel.
#include "graphed/gtoolpanel.h"

#include "graphed/geditor.h"
#include "graphed/gtool.h"
#include "gui/app/udesktop.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <algorithm>

namespace vorn {

namespace {

// Bits 4, 6, 7, 13 and 25: a small floating tool window.
constexpr uint32_t kPanelStyle = 33562832;
constexpr uint32_t kSwitchStyle = 0x102;
constexpr int32_t kPanelLeft = 100;
constexpr int32_t kPanelTop = 100;
// The switch that is on while no option is marked lies far outside the panel.
constexpr int32_t kHiddenSwitchPlace = 10000;

// Null without a global wizard; build then falls back to squares of kDefaultSwitchSide.
UBitmap* switchStrip()
{
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard ? wizard->findBitmap("bmToolbarSwitchM") : nullptr;
}

} // namespace

GToolPanel::GToolPanel(GTool* tool, GEditController* editor)
    : UPanel(URect(kPanelLeft, kPanelTop, kPanelLeft + kDefaultSwitchSide, kPanelTop + kDefaultSwitchSide),
             kPanelStyle, tool ? ConstString(tool->getTitle()) : ConstString()),
      values_(new UValueContainer), tool_(tool), editor_(editor)
{
    // The palette belongs to the front document window: it stays in front of it and goes with it.
    if (UDesktop* desktop = UDesktop::peek())
        if (UWindow* document = desktop->findWindowByType(0))
            document->addChildWindow(this);
    // Runs last because it reads tool_, fills values_ and sizes the panel.
    build();
}

GToolPanel::~GToolPanel()
{
    values_->removeAllValues();
    values_->release();
}

// The bound is the option count, so the value of the switch outside the panel, whose tag follows
// the last option's, is not handed out.
UValue* GToolPanel::optionValue(int32_t index) const
{
    return tool_ && index >= 0 && index < tool_->countOptions() ? values_->findValue(kFirstOptionTag + index)
                                                               : nullptr;
}

void GToolPanel::rebuild()
{
    if (grid_) {
        removeView(grid_);
        grid_->release();
        grid_ = nullptr;
    }
    // The old values go before build makes new ones under the same tags.
    values_->removeAllValues();
    build();
}

void GToolPanel::build()
{
    if (grid_) {
        removeView(grid_);
        grid_->release();
        grid_ = nullptr;
    }
    const int32_t n = tool_ ? tool_->countOptions() : 0;
    // Rounds the row count up, then spreads the options over the rows: 7 options give 2 rows and
    // perRow 4, so 4 and 3 switches; 13 give 3 rows of 5, 5 and 3. Without options there is still
    // one row, and the grid keeps the size of one cell.
    const int32_t rows = n <= kOptionsPerRow ? 1 : (n + kOptionsPerRow - 1) / kOptionsPerRow;
    const int32_t perRow = std::max(1, (n + rows - 1) / rows);
    UBitmap* strip = switchStrip();
    const int32_t width = strip ? strip->getWidth() : kDefaultSwitchSide;
    // A switch is a quarter of the strip's height: a strip 30 wide and 120 high gives switches of
    // 30 by 30.
    const int32_t height = strip ? strip->getHeight() / 4 : kDefaultSwitchSide;
    const int32_t current = tool_ ? tool_->getOptionIndex() : -1;

    const int32_t columns = std::min(n, perRow);
    // The switches are one choice: the group's own value is the index of the switch that is on.
    grid_ = new URadioGroup(URect(0, 0, std::max(columns, 1) * width, rows * height), ConstString(), nullptr, 0, -1);
    for (int32_t j = 0; j < n; ++j) {
        UValue* value = values_->newValue(this, kFirstOptionTag + j, nullptr);
        if (!value)
            continue;
        value->setInt(j == current ? 1 : 0, false);
        // The place comes from j alone, so an option skipped above leaves its cell empty. With
        // perRow 4 and 30 by 30 switches, option 5 lands at (30, 30).
        const int32_t left = (j % perRow) * width;
        const int32_t top = (j / perRow) * height;
        grid_->addView(new UIconSwitch(URect(left, top, left + width, top + height), strip, tool_->getOptionIcon(j),
                                       nullptr, kSwitchStyle, value));
    }
    // Takes the tag after the last option's, 1007 with 7 options, and is added last, so
    // markCurrentOption can address it like the others.
    if (UValue* none = values_->newValue(this, kFirstOptionTag + n, nullptr)) {
        none->setInt(current < 0 ? 1 : 0, false);
        grid_->addView(new UIconSwitch(URect(kHiddenSwitchPlace, kHiddenSwitchPlace, kHiddenSwitchPlace + 1,
                                             kHiddenSwitchPlace + 1),
                                       nullptr, nullptr, nullptr, kSwitchStyle, none));
    }
    addView(grid_);
    const URect& frame = getFrameRect();
    // Only the size follows the grid; the top left corner stays, so a rebuild does not move the
    // palette.
    setFrame(URect(frame.left, frame.top, frame.left + grid_->getWidth(), frame.top + grid_->getHeight()), isOpen());
}

void GToolPanel::markCurrentOption(bool showCurrent)
{
    if (!grid_)
        return;
    UValue* choice = grid_->getValue();
    if (!choice->isTypeOf("UIntValue", true))
        return;
    const int32_t current = tool_ ? tool_->getOptionIndex() : -1;
    // With 7 options and option 2 current this is 2, or the group's maximum when showCurrent is
    // false or the tool has no current option.
    const int32_t marked = showCurrent && current >= 0 ? current : int32_t(choice->getMax());
    // The switches follow at once, as plain changes, so that nobody hears of an option chosen.
    marking_ = true;
    choice->setValue(marked);
    // Runs over the outside switch too, so exactly the marked one ends up at 1. While marking_ is
    // set, onChanged passes these changes to the base class only.
    for (int32_t j = 0; j < grid_->countMembers(); ++j)
        values_->setInt(kFirstOptionTag + j, j == marked ? 1 : 0);
    marking_ = false;
}

void GToolPanel::onChanged(CmObject* changedObject, int32_t message)
{
    if (marking_ || !tool_ || !changedObject || !changedObject->isTypeOf("UValue", true)) {
        UPanel::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    const int32_t index = value->getTag() - kFirstOptionTag;
    // Passes on foreign values, switches turning off and the outside switch: with 7 options its
    // tag 1007 gives index 7, which is no option.
    if (values_->indexOfValue(value) < 0 || value->getInt() == 0 || index < 0 || index >= tool_->countOptions()) {
        UPanel::onChanged(changedObject, message);
        return;
    }
    // Holds the tool through the calls below, since a listener that closes the palette clears
    // tool_.
    IPtr<GTool> tool(tool_);
    tool->setOptionByIndex(index);
    if (editor_)
        editor_->onChanged(tool.get(), kMsgChanged);
}

bool GToolPanel::close(bool byUser)
{
    // Keeps the panel alive to the end, as paletteClosed drops the tool's reference. When the base
    // class refuses to close, the tool stays attached.
    IPtr<GToolPanel> keep(this);
    if (!UPanel::close(byUser))
        return false;
    if (GTool* tool = tool_) {
        // Cleared before the call, so that a nested close or cancel does not tell the tool twice.
        tool_ = nullptr;
        tool->paletteClosed(this);
    }
    return true;
}

void GToolPanel::cancel()
{
    IPtr<GToolPanel> keep(this);
    GTool* tool = tool_;
    if (tool && !isCanceled() && !(getState() & kOpening)) {
        // The tool's reference is the one cancel releases: the tool lets go without releasing.
        tool_ = nullptr;
        // Makes up for the reference paletteClosed gives back, leaving one for UPanel::cancel to
        // release.
        addRef();
        tool->paletteClosed(this);
    }
    UPanel::cancel();
}

void GToolPanel::toolGone()
{
    IPtr<GToolPanel> keep(this);
    // Both pointers go before closing, so nothing on the way out calls back into the vanishing
    // tool.
    tool_ = nullptr;
    editor_ = nullptr;
    if (isOpen())
        UPanel::close(false);
}

} // namespace vorn
