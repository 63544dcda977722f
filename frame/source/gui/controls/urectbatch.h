// URectBatch: rectangles collected during one drawing pass and filled or framed in one device call.
#pragma once

#include "base/tarray.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"

#include <vector>

namespace vorn {

class UDrawPort;

// Lives for one pass on the GUI thread; the port is not owned and must outlive it. The list keeps
// its room between flushes.
class URectBatch
{
public:
    // Fill mode: the rectangles are filled with a copy of the brush.
    URectBatch(UDrawPort& port, const UBrush& brush);
    // Frame mode: the rectangles are framed with a copy of the pen.
    URectBatch(UDrawPort& port, const UPen& pen);
    URectBatch(const URectBatch&) = delete;
    URectBatch& operator=(const URectBatch&) = delete;
    // Flushes what is still collected.
    ~URectBatch();

    // A copy of the rectangle, in port coordinates.
    void add(const URect& rect);
    // Draws every collected rectangle in one call and empties the list; an empty list sets no
    // brush or pen and draws nothing.
    void flush();
    int32_t count() const { return int32_t(rects_.size()); }
    size_t capacity() const { return rects_.capacity(); }

private:
    static constexpr size_t kFirstRoom = 100;
    static constexpr size_t kMoreRoom = 1000;

    UDrawPort& port_;
    std::vector<URect> rects_;
    TArray<URect*> pointers_;
    UBrush brush_;
    UPen pen_;
    bool fill_;
};

} // namespace vorn
