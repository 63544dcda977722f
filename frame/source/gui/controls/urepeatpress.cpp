// runRepeatedPress: the timed steps of a held button.
#include "gui/controls/urepeatpress.h"

#include "gui/app/ucontroller.h"
#include "gui/view/uview.h"

namespace vorn {

// Without a controller the loop makes one pass, so a press still gives one step if the mouse is
// inside.
void runRepeatedPress(UView& view, const std::function<bool()>& inside, const std::function<void()>& step,
                      uint32_t first, uint32_t interval)
{
    UController* controller = UController::instance();
    uint32_t next = controller ? controller->getTicks() : 0;
    int32_t steps = 0;
    do {
        const bool on = inside();
        const uint32_t now = controller ? controller->getTicks() : 0;
        // Wrap-safe on 32 bits.
        if (on && int32_t(now - next) >= 0) {
            step();
            ++steps;
            // Counts from this pass, not from the due time, so steps missed during a pause are not
            // made up. With first 300 and interval 50, a step at tick 1000 is followed at 1300 and
            // 1350.
            next = now + (steps == 1 ? first : interval);
        }
    } while (controller && controller->yieldStep() && view.getMouseButtons() != 0);
}

} // namespace vorn
