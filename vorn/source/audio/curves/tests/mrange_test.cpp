// Tests of MRange and MRanges: setting, tests, merging, clipping, intersection and complement.
#include "audio/curves/mrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using Spans = std::vector<std::pair<double, double>>;

// Reads the list through getRange and expects each index below the count to succeed, so every
// comparison of spans tests that access too.
Spans spansOf(const MRanges& list)
{
    Spans spans;
    for (int32_t i = 0; i < list.count(); ++i) {
        double a = 0.0;
        double b = 0.0;
        EXPECT_TRUE(list.getRange(i, a, b));
        spans.emplace_back(a, b);
    }
    return spans;
}

// Builds the list with addRange, so spans that touch or overlap are already merged in the result.
// The caller owns the list and has to release it.
MRanges* listOf(const Spans& spans)
{
    auto* list = new MRanges;
    for (auto [a, b] : spans)
        list->addRange(a, b);
    return list;
}

TEST(MRange, SetOrdersAnEmptyRangeAndTestsExcludeTheEnds)
{
    MRange range;
    // An end before the start is raised to the start, so 5...3 becomes the empty range 5...5. An
    // empty range contains nothing and overlaps nothing, not even a span that surrounds it.
    range.set(5.0, 3.0);
    EXPECT_EQ(range.start, 5.0);
    EXPECT_EQ(range.end, 5.0);
    EXPECT_TRUE(range.isEmpty());
    EXPECT_FALSE(range.contains(5.0));
    EXPECT_FALSE(range.overlaps(0.0, 10.0));

    range.set(1.0, 4.0);
    EXPECT_FALSE(range.contains(1.0));
    EXPECT_TRUE(range.contains(2.0));
    // Both ends are exclusive: 1...4 and 4...6 share only the position 4, which is no overlap,
    // while 3.9 reaches inside.
    EXPECT_FALSE(range.overlaps(4.0, 6.0));
    EXPECT_TRUE(range.overlaps(3.9, 6.0));
}

TEST(MRange, MoveIncludeAndUnite)
{
    MRange range(2.0, 5.0);
    // Moving keeps the length: 2...5 is 3 long, so it becomes 10...13.
    range.moveTo(10.0);
    EXPECT_EQ(range.start, 10.0);
    EXPECT_EQ(range.end, 13.0);

    // The two ways of growing differ for an empty range: include takes over the new span alone and
    // gives 2...3, while unite keeps the old start as well and gives 0...3.
    MRange empty(0.0, 0.0);
    empty.include(2.0, 3.0);
    EXPECT_EQ(empty.start, 2.0);
    EXPECT_EQ(empty.end, 3.0);

    MRange united(0.0, 0.0);
    united.unite(2.0, 3.0);
    EXPECT_EQ(united.start, 0.0);
    EXPECT_EQ(united.end, 3.0);

    MRange copy(range);
    auto* cloned = static_cast<MRange*>(range.clone());
    EXPECT_EQ(cloned->start, copy.start);
    EXPECT_EQ(cloned->end, copy.end);
    cloned->release();
}

TEST(MRanges, AddRangeMergesTouchingAndOverlappingSpans)
{
    struct Case { Spans before; std::pair<double, double> added; Spans after; };
    // Touching is enough to merge: 2...3 closes the gap between 1...2 and 3...4 and leaves one
    // span. Adding 0...5.5 swallows the first two spans and reaches into 5...6, whose end is kept,
    // giving 0...6, while 8...9 is not reached.
    const Case cases[] = {
        {{}, {1, 2}, {{1, 2}}},
        {{{1, 2}, {3, 4}}, {2, 3}, {{1, 4}}},
        {{{1, 2}, {3, 4}, {5, 6}}, {1.5, 10}, {{1, 10}}},
        {{{3, 4}}, {0, 1}, {{0, 1}, {3, 4}}},
        {{{3, 4}}, {5, 6}, {{3, 4}, {5, 6}}},
        {{{1, 2}, {3, 4}, {5, 6}, {8, 9}}, {0, 5.5}, {{0, 6}, {8, 9}}},
        {{{1, 2}, {5, 6}}, {3, 4}, {{1, 2}, {3, 4}, {5, 6}}},
    };
    for (const Case& c : cases) {
        MRanges* list = listOf(c.before);
        list->addRange(c.added.first, c.added.second);
        EXPECT_EQ(spansOf(*list), c.after) << c.added.first << " ... " << c.added.second;
        list->release();
    }
}

TEST(MRanges, BoundsCoversAndOverlap)
{
    MRanges* list = listOf({});
    double lo = 0.0;
    double hi = 0.0;
    EXPECT_FALSE(list->getBounds(lo, hi));
    EXPECT_FALSE(list->getRange(0, lo, hi));
    list->addRange(1.0, 2.0);
    list->addRange(5.0, 9.0);
    ASSERT_TRUE(list->getBounds(lo, hi));
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 9.0);
    EXPECT_FALSE(list->getRange(-1, lo, hi));
    EXPECT_FALSE(list->getRange(2, lo, hi));
    EXPECT_EQ(list->getStart(1), 5.0);
    EXPECT_EQ(list->getEnd(1), 9.0);

    EXPECT_TRUE(list->overlaps(1.5, 3.0));
    // 2...5 exactly fills the gap between the spans and only touches them, so nothing overlaps.
    EXPECT_FALSE(list->overlaps(2.0, 5.0));
    // Only the first overlap is reported, cut to the span asked for: 0...6 also meets 5...9, but
    // the answer is 1...2.
    ASSERT_TRUE(list->getOverlap(0.0, 6.0, lo, hi));
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 2.0);
    EXPECT_FALSE(list->getOverlap(2.0, 5.0, lo, hi));
    list->release();

    MRanges* one = listOf({{1, 5}});
    // The last argument is how far the span may stick out at either end: 0.9 and 5.1 lie 0.1
    // outside 1...5, which 0.2 allows and 0 does not.
    EXPECT_TRUE(one->covers(0.9, 5.1, 0.2));
    EXPECT_FALSE(one->covers(0.9, 5.1, 0.0));
    EXPECT_TRUE(one->covers(1.0, 5.0, 0.0));
    one->release();
}

// Over many spans, in and between every pair and around the whole list, the first span ending
// from a position and whether a span overlaps any are what a walk of every span answers.
TEST(MRanges, LookUpsOverManySpansAnswerAsAWalkOfEverySpan)
{
    // Spans 4 k ... 4 k + 2 for k = 0 ... 49, added from the back, from the front and alternately.
    for (const int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        std::vector<int> ks;
        // The alternating order goes 0, 49, 1, 48 and so on, so each insertion lands in the middle
        // of the list. All three orders add every k once and must give the same list.
        for (int k = 0; k < 50; ++k)
            ks.push_back(order == 0 ? 49 - k : order == 1 ? k : (k % 2 == 0 ? k / 2 : 49 - k / 2));
        MRanges* list = listOf({});
        for (int k : ks)
            list->addRange(4.0 * k, 4.0 * k + 2.0);
        Spans expected;
        for (int k = 0; k < 50; ++k)
            expected.emplace_back(4.0 * k, 4.0 * k + 2.0);
        ASSERT_EQ(spansOf(*list), expected);
        for (double a = -1.0; a <= 201.0; a += 0.5) {
            int32_t first = 0;
            // A span that ends exactly at the position still counts: 2 finds span 0, while 2.5
            // finds span 1. Beyond the last end, 198, the answer is the count, 50, so it must be
            // checked before it is used as an index.
            while (first < int32_t(expected.size()) && expected[size_t(first)].second < a)
                ++first;
            EXPECT_EQ(list->firstEndingFrom(a), first) << a;
            for (const double length : {0.0, 0.5, 1.0, 2.0, 3.0}) {
                bool any = false;
                // Both comparisons are strict, so touching spans do not overlap. A length of 0
                // does overlap when it lies inside a span, as 1...1 in 0...2, but not at either
                // edge.
                for (const auto& [start, end] : expected)
                    any = any || (a < end && a + length > start);
                EXPECT_EQ(list->overlaps(a, a + length), any) << a << " ... " << a + length;
            }
        }
        list->release();
    }
}

TEST(MRanges, ClipIntersectAndInvert)
{
    MRanges* list = listOf({{1, 2}, {3, 4}, {5, 6}});
    MRanges* other = listOf({{100, 200}});
    // The result replaces what the target held, so 100...200 must be gone. When nothing
    // intersects, the target is emptied and the result is false.
    EXPECT_TRUE(list->intersect(1.5, 3.5, *other));
    EXPECT_EQ(spansOf(*other), (Spans{{1.5, 2}, {3, 3.5}}));
    EXPECT_FALSE(list->intersect(10, 20, *other));
    EXPECT_EQ(other->count(), 0);
    // Clipping makes the same cut in the list itself, so the spans must match those of the
    // intersection above.
    list->clip(1.5, 3.5);
    EXPECT_EQ(spansOf(*list), (Spans{{1.5, 2}, {3, 3.5}}));
    list->release();
    other->release();

    struct Case { Spans items; Spans pieces; };
    // The pieces are the gaps within 0...10: spans beyond the limits, as -5...1 and 9...20, count
    // only with the part inside and leave 1...9. An empty list or one that lies wholly outside
    // gives the full 0...10.
    const Case cases[] = {
        {{{2, 3}, {5, 6}}, {{0, 2}, {3, 5}, {6, 10}}},
        {{{0, 10}}, {}},
        {{}, {{0, 10}}},
        {{{-5, 1}, {9, 20}}, {{1, 9}}},
        {{{20, 30}}, {{0, 10}}},
    };
    for (const Case& c : cases) {
        MRanges* inverted = listOf(c.items);
        inverted->invert(0, 10);
        EXPECT_EQ(spansOf(*inverted), c.pieces);
        inverted->release();
    }
}

TEST(MRanges, CopiesOwnTheirItems)
{
    MRanges* list = listOf({{1, 2}, {4, 5}});
    auto* copy = static_cast<MRanges*>(list->clone());
    // Emptying the original must not reach the copy, which would lose its spans if the two shared
    // their items.
    list->removeAllRanges();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(spansOf(*copy), (Spans{{1, 2}, {4, 5}}));
    list->release();
    copy->release();
}

// The spans covered cells make: runs of covered unit cells [i, i + 1), touching runs joined.
Spans runsOf(const std::vector<bool>& cells, int32_t from = 0, int32_t to = -1)
{
    if (to < 0)
        to = int32_t(cells.size());
    Spans runs;
    for (int32_t i = from; i < to; ++i) {
        if (!cells[size_t(i)])
            continue;
        int32_t end = i;
        while (end < to && cells[size_t(end)])
            ++end;
        runs.emplace_back(double(i), double(end));
        // The cell at end is either uncovered or past the limit, so the loop's own increment may
        // skip it.
        i = end;
    }
    return runs;
}

TEST(MRanges, RandomSpansMergeAndAnswerAsTheCellsTheyCover)
{
    // The seed is fixed, so a failing round and step come up again in every run.
    std::mt19937 random(4815);
    constexpr int32_t kCells = 120;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        MRanges list;
        std::vector<bool> cells(kCells, false);
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            const int32_t a = int32_t(random() % (kCells - 1));
            // The length is 1 to 12 cells, fewer near the end. As a is at most 118, the divisor is
            // at least 1, and b never exceeds 119, so the last cell stays uncovered.
            const int32_t b = a + 1 + int32_t(random() % std::min<uint32_t>(12, uint32_t(kCells - a - 1)));
            list.addRange(a, b);
            for (int32_t i = a; i < b; ++i)
                cells[size_t(i)] = true;
            // Stops at the first difference, as the list and the cells would stay apart in all
            // later steps.
            ASSERT_EQ(spansOf(list), runsOf(cells));
            const int32_t x = int32_t(random() % kCells);
            const int32_t y = x + 1 + int32_t(random() % uint32_t(kCells - x));
            const Spans inside = runsOf(cells, x, y);
            EXPECT_EQ(list.overlaps(x, y), !inside.empty()) << x << " to " << y;
            // The runs are already cut to x...y, so the span is covered exactly when a single run
            // fills it; two runs mean a gap between them.
            EXPECT_EQ(list.covers(x, y, 0.0), inside.size() == 1 && inside[0] == std::make_pair(double(x), double(y)))
                << x << " to " << y;
            double start = -1.0;
            double end = -1.0;
            ASSERT_EQ(list.getOverlap(x, y, start, end), !inside.empty());
            if (!inside.empty()) {
                EXPECT_EQ(std::make_pair(start, end), inside.front()) << x << " to " << y;
            }
            MRanges within;
            EXPECT_EQ(list.intersect(x, y, within), !inside.empty());
            EXPECT_EQ(spansOf(within), inside) << x << " to " << y;
            // Inverting works in place, so it is done on a copy: the list itself has to carry its
            // spans into the next step.
            MRanges complement(list);
            complement.invert(x, y);
            std::vector<bool> uncovered(cells.size(), false);
            // Only cells within x...y may be marked, since the complement must not reach beyond
            // the limits it was given.
            for (int32_t i = x; i < y; ++i)
                uncovered[size_t(i)] = !cells[size_t(i)];
            EXPECT_EQ(spansOf(complement), runsOf(uncovered)) << x << " to " << y;
        }
    }
}

} // namespace
} // namespace vorn
