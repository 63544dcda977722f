// URectBatch: collecting rectangles and drawing them with one call of the port.
#include "gui/controls/urectbatch.h"

#include "gui/os/win/udrawport.h"

namespace vorn {

// Collects copies of rectangles and draws them in one port call, filled or framed as the
// constructor chose. The destructor flushes the rest, so the port must still be usable then.
URectBatch::URectBatch(UDrawPort& port, const UBrush& brush)
    : port_(port), pointers_(int32_t(kFirstRoom), int32_t(kMoreRoom)), fill_(true)
{
    brush_.assign(brush);
    rects_.reserve(kFirstRoom);
}

URectBatch::URectBatch(UDrawPort& port, const UPen& pen)
    : port_(port), pointers_(int32_t(kFirstRoom), int32_t(kMoreRoom)), pen_(pen), fill_(false)
{
    rects_.reserve(kFirstRoom);
}

URectBatch::~URectBatch() { flush(); }

void URectBatch::add(const URect& rect)
{
    // Grows by a fixed amount: 100, then 1100, then 2100.
    if (rects_.size() == rects_.capacity())
        rects_.reserve(rects_.capacity() + kMoreRoom);
    rects_.push_back(rect);
}

void URectBatch::flush()
{
    if (rects_.empty())
        return;
    if (fill_)
        port_.setBrush(brush_);
    else
        port_.setPen(pen_);
    // Pointers are taken only now, because growth in add may move the rectangles.
    pointers_.removeAll();
    for (URect& r : rects_)
        pointers_.add(&r);
    port_.drawRects(pointers_, fill_);
    pointers_.removeAll();
    rects_.clear();
}

} // namespace vorn
