// fitInThreeParts: a bitmap (or each of its frames) stretched to a new size by repeating its
// middle between unscaled end caps, as skin strips and bars are fitted to their views.
#pragma once

#include "base/rect.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UDIBitmap;

// A new 32-bit bitmap of the size, owned by the caller; null when no pixels can be had. With
// vertical the source holds frames stacked frames, each drawn into size.y / frames rows with caps
// of cap rows; otherwise the whole source is drawn across size.x with caps of cap columns.
// GUI thread.
UDIBitmap* fitInThreeParts(UBitmap* source, const Point& size, int32_t frames, bool vertical, int32_t cap);

} // namespace vorn
