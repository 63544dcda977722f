// The line batch's merging and drawing.
#include "gui/os/win/ulinebatch.h"

#include "gui/os/win/udrawport.h"

#include <algorithm>

namespace vorn {

ULineBatch::ULineBatch(UDrawPort& port, int32_t maximumSegments)
    : port_(port), capacity_(size_t(std::max(maximumSegments, 1)) * 4), pen_(port.getPen())
{
    segments_.reserve(capacity_);
}

ULineBatch::~ULineBatch() { flush(); }

void ULineBatch::setPen(const UPen& pen)
{
    pen_.style = pen.style;
    pen_.width = pen.width;
    pen_.color = pen.color;
}

void ULineBatch::addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (y1 == y2 && x2 < x1)
        std::swap(x1, x2);
    if (x1 == x2 && y2 < y1)
        std::swap(y1, y2);
    if (!segments_.empty()) {
        int32_t* last = &segments_[segments_.size() - 4];
        const auto inside = [](int32_t v, int32_t from, int32_t to) { return v >= from && v <= to; };
        if (x1 == x2 && last[0] == last[2] && last[0] == x1 &&
            (inside(y1, last[1], last[3]) || inside(y2, last[1], last[3]))) {
            last[1] = std::min(last[1], y1);
            last[3] = std::max(last[3], y2);
            return;
        }
        if (y1 == y2 && last[1] == last[3] && last[1] == y1 &&
            (inside(x1, last[0], last[2]) || inside(x2, last[0], last[2]))) {
            last[0] = std::min(last[0], x1);
            last[2] = std::max(last[2], x2);
            return;
        }
    }
    segments_.insert(segments_.end(), {x1, y1, x2, y2});
    if (segments_.size() >= capacity_)
        flush();
}

void ULineBatch::flush()
{
    if (segments_.empty())
        return;
    // Other drawing between two flushes may have changed the port's pen.
    port_.setPen(pen_);
    port_.drawLines(segments_.data(), int32_t(segments_.size()));
    segments_.clear();
}

} // namespace vorn
