// The size expressions of skin descriptions: up to four comma-separated parts (x, y, width,
// height) over numbers, geometry names of views, scheme metrics and skin definitions.
#pragma once

#include <cstdint>

namespace vorn {

class FViewNode;
struct Rect;

// Evaluates the expression with the context element into (x, y, x + width, y + height). A view
// the expression names (of the context's template) is resolved first with depth + 1. False,
// rectangle unchanged, for a null or empty text, a depth above 10, or a named view that cannot
// be resolved (only beyond that depth); names that do not resolve give 0. GUI thread only.
bool evaluateViewExpression(const FViewNode& context, const char* text, Rect& rect, int32_t depth);

} // namespace vorn
