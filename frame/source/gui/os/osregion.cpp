// OsRegion: band-wise boolean operations on sets of disjoint rectangles.
#include "gui/os/osregion.h"

#include <algorithm>

namespace vorn {

namespace {

// Stores an area as horizontal bands of half-open rectangles and reduces each boolean operation to
// one dimension. combine cuts both regions at every top and bottom edge, so a rectangle covers
// each resulting band wholly or not at all. For each band, spansInBand gets the horizontal spans
// of both sides, combineSpans joins them under the operation, and appendBand adds the result.
// fromPredicate feeds appendBand one pixel row at a time. Both must deliver bands from top to
// bottom, because appendBand compares only with the last band, and spansInBand and contains stop
// early on the order by top.
struct Span
{
    int32_t left;
    int32_t right;
    bool operator==(const Span& o) const { return left == o.left && right == o.right; }
};

// The spans of one region that cover the band [top, bottom), sorted and merged.
std::vector<Span> spansInBand(const std::vector<Rect>& rects, int32_t top, int32_t bottom)
{
    std::vector<Span> spans;
    for (const Rect& r : rects) {
        // Rectangles are sorted by top, so no later one can reach this band.
        if (r.top > top)
            break;
        if (r.top <= top && r.bottom >= bottom)
            spans.push_back({r.left, r.right});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        // The <= also joins spans that merely touch: [0, 5) and [5, 9) become [0, 9).
        if (!merged.empty() && s.left <= merged.back().right)
            merged.back().right = std::max(merged.back().right, s.right);
        else
            merged.push_back(s);
    }
    return merged;
}

bool inside(bool a, bool b, OsRegionOp op)
{
    switch (op) {
    case OsRegionOp::unite:
        return a || b;
    case OsRegionOp::intersect:
        return a && b;
    case OsRegionOp::exclusiveOr:
        return a != b;
    case OsRegionOp::subtract:
        return a && !b;
    }
    return false;
}

// Between two neighbouring edges neither side changes, so testing the left edge decides the whole
// piece. With a = [0, 10) and b = [5, 15) the edges are 0, 5, 10, 15: subtract keeps [0, 5),
// exclusiveOr keeps [0, 5) and [10, 15), and unite joins its three pieces into [0, 15).
std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, OsRegionOp op)
{
    std::vector<int32_t> edges;
    for (const Span& s : a) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    for (const Span& s : b) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    auto covers = [](const std::vector<Span>& spans, int32_t x) {
        for (const Span& s : spans)
            if (s.left <= x && x < s.right)
                return true;
        return false;
    };
    std::vector<Span> out;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int32_t x0 = edges[i];
        if (!inside(covers(a, x0), covers(b, x0), op))
            continue;
        if (!out.empty() && out.back().right == x0)
            out.back().right = edges[i + 1];
        else
            out.push_back({x0, edges[i + 1]});
    }
    return out;
}

// Appends one band, joining it to the band above when that ends here with the same spans.
void appendBand(std::vector<Rect>& rects, size_t& lastBandStart, const std::vector<Span>& spans, int32_t top,
                int32_t bottom)
{
    // An empty band adds nothing, and the gap it leaves stops the next band from joining, since
    // that one's top no longer equals the last bottom.
    if (spans.empty())
        return;
    size_t lastCount = rects.size() - lastBandStart;
    if (lastCount == spans.size() && lastCount > 0 && rects[lastBandStart].bottom == top) {
        bool same = true;
        for (size_t i = 0; i < lastCount && same; ++i)
            same = rects[lastBandStart + i].left == spans[i].left && rects[lastBandStart + i].right == spans[i].right;
        if (same) {
            for (size_t i = 0; i < lastCount; ++i)
                rects[lastBandStart + i].bottom = bottom;
            return;
        }
    }
    lastBandStart = rects.size();
    for (const Span& s : spans)
        rects.push_back(Rect(s.left, top, s.right, bottom));
}

} // namespace

OsRegion::OsRegion(const Rect& rect)
{
    if (!rect.isEmpty())
        rects_.push_back(rect);
}

// The predicate must answer the same each time for a pixel: the one that starts a run is asked
// about by both inner loops. Three rows that each hold [2, 5) end as one rectangle (2, 0, 5, 3).
OsRegion OsRegion::fromPredicate(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& in)
{
    OsRegion region;
    size_t lastBandStart = 0;
    std::vector<Span> spans;
    for (int32_t y = 0; y < height; ++y) {
        spans.clear();
        int32_t x = 0;
        while (x < width) {
            while (x < width && !in(x, y))
                ++x;
            int32_t start = x;
            while (x < width && in(x, y))
                ++x;
            if (x > start)
                spans.push_back({start, x});
        }
        appendBand(region.rects_, lastBandStart, spans, y, y + 1);
    }
    return region;
}

Rect OsRegion::bounds() const
{
    if (rects_.empty())
        return Rect();
    Rect b = rects_.front();
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool OsRegion::contains(const Point& p) const
{
    for (const Rect& r : rects_) {
        // This and all later rectangles start below the point.
        if (r.top > p.y)
            return false;
        if (r.pointInside(p))
            return true;
    }
    return false;
}

void OsRegion::combine(const OsRegion& other, OsRegionOp op)
{
    std::vector<int32_t> ys;
    for (const Rect& r : rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    for (const Rect& r : other.rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<Rect> result;
    size_t lastBandStart = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        std::vector<Span> spans =
            combineSpans(spansInBand(rects_, ys[i], ys[i + 1]), spansInBand(other.rects_, ys[i], ys[i + 1]), op);
        appendBand(result, lastBandStart, spans, ys[i], ys[i + 1]);
    }
    // The result is built apart because rects_ is read for every band; this also lets a region be
    // combined with itself.
    rects_ = std::move(result);
}

// One shift for all rectangles keeps their order and bands, so nothing needs sorting or joining
// again.
void OsRegion::offset(int32_t dx, int32_t dy)
{
    for (Rect& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool OsRegion::operator==(const OsRegion& other) const
{
    return rects_ == other.rects_;
}

} // namespace vorn
