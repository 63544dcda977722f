// ULineBatch, which collects horizontal and vertical segments for a draw port, merges those
// that continue each other and draws them in one call.
#pragma once

#include "gui/graphics/upen.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UDrawPort;

// Segments for one port, drawn together with one pen. Not shared between threads.
class ULineBatch
{
public:
    // Takes the port's current pen; room for maximum segments.
    ULineBatch(UDrawPort& port, int32_t maximumSegments);
    ULineBatch(const ULineBatch&) = delete;
    ULineBatch& operator=(const ULineBatch&) = delete;
    // Draws what is left.
    ~ULineBatch();

    // Style, width and colour of the pen for the segments from now on.
    void setPen(const UPen& pen);
    // Extends the last segment when the new one continues it on the same vertical or
    // horizontal line with an end inside it; else appends, drawing when the batch is full.
    void addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Draws the collected segments with the batch's pen and empties the batch.
    void flush();

    int32_t countSegments() const { return int32_t(segments_.size() / 4); }
    const std::vector<int32_t>& getSegments() const { return segments_; }

private:
    UDrawPort& port_;
    size_t capacity_;
    std::vector<int32_t> segments_; // x1, y1, x2, y2 per segment
    UPen pen_;
};

} // namespace vorn
