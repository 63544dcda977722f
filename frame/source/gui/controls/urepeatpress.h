// runRepeatedPress: the loop of a held button that steps at once, after a first delay and then at
// a steady interval while the mouse stays on it.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn {

class UView;

// Runs until the view's mouse buttons are released or pending events can no longer be processed.
// Each pass asks inside (the mouse on the button; it may redraw the button's state) and, when
// the step is due and the mouse is inside, calls step: the first at once, the next first ms
// later, then every interval ms. Moving off pauses, moving back resumes. GUI thread.
void runRepeatedPress(UView& view, const std::function<bool()>& inside, const std::function<void()>& step,
                      uint32_t first, uint32_t interval);

} // namespace vorn
