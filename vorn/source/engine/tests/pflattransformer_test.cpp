// Tests of the flat transformer: overlapping playback events become a sequence without
// overlaps in which the higher group key, and among equals the later read event, wins.
#include "engine/pflattransformer.h"

#include "midi/mmidipartflattransformer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Runs the flat transformer over short lists of spans and compares the pieces that come out.
// SpanSource turns a span into a playback event when the transformer asks for one, and flatten()
// drains the transformer into a list of pieces. The tag travels in the first payload byte, so a
// piece can be traced to its span even when that span was cut in two.
struct Span
{
    double start;
    double end;
    int64_t key;
    int32_t tag;
};

// Hands out events made from spans in the given order.
class SpanSource : public PEventSource
{
public:
    explicit SpanSource(std::vector<Span> spans) : spans_(std::move(spans)) {}
    PEvent* nextEvent() override
    {
        if (next_ >= spans_.size())
            return nullptr;
        const Span& s = spans_[next_++];
        auto* e = new PEvent;
        e->setTime(s.start);
        // The end is kept as a length from the time, so the time has to be set first.
        e->setEnd(s.end);
        e->setGroupKey(s.key);
        e->setPayload(0, uint8_t(s.tag));
        return e;
    }

private:
    std::vector<Span> spans_;
    size_t next_ = 0;
};

struct Piece
{
    double start;
    double end;
    int32_t tag;
    bool operator==(const Piece& o) const { return start == o.start && end == o.end && tag == o.tag; }
};

std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << p.tag << ":" << p.start << ".." << p.end;
}

std::vector<Piece> flatten(std::vector<Span> spans)
{
    SpanSource source(std::move(spans));
    MMidiPartFlatTransformer flat(&source);
    std::vector<Piece> out;
    while (PEvent* e = flat.next()) {
        out.push_back({e->getTime(), e->getEnd(), e->getPayload(0)});
        e->release();
    }
    return out;
}

TEST(PFlatTransformer, TheLaterReadEventWinsAmongEqualKeys)
{
    // Tag 2 is read later and wins from 4 to 6. Tag 1 is split around it and comes out twice.
    EXPECT_EQ(flatten({{0, 10, 0, 1}, {4, 6, 0, 2}}), (std::vector<Piece>{{0, 4, 1}, {4, 6, 2}, {6, 10, 1}}));
}

TEST(PFlatTransformer, AHigherKeyCutsALowerOneAndALowerKeyInsideAHigherVanishes)
{
    EXPECT_EQ(flatten({{0, 10, 0, 1}, {3, 5, 7, 2}}), (std::vector<Piece>{{0, 3, 1}, {3, 5, 2}, {5, 10, 1}}));
    EXPECT_EQ(flatten({{0, 10, 7, 1}, {3, 5, 0, 2}}), (std::vector<Piece>{{0, 10, 1}}));
}

TEST(PFlatTransformer, ARemainderWithoutLengthIsDropped)
{
    // Both spans end at 6, so the part of tag 1 behind tag 2 would run from 6 to 6.
    EXPECT_EQ(flatten({{0, 6, 0, 1}, {4, 6, 0, 2}}), (std::vector<Piece>{{0, 4, 1}, {4, 6, 2}}));
}

TEST(PFlatTransformer, SeparateEventsPassUnchanged)
{
    EXPECT_EQ(flatten({{0, 1, 0, 1}, {2, 3, 0, 2}, {3, 4, 0, 3}}),
              (std::vector<Piece>{{0, 1, 1}, {2, 3, 2}, {3, 4, 3}}));
    EXPECT_TRUE(flatten({}).empty());
}

TEST(PFlatTransformer, ALaterEventThatLosesIsCutToStartAfterTheWinner)
{
    // The first, higher one covers the start of the second.
    EXPECT_EQ(flatten({{0, 5, 3, 1}, {2, 8, 1, 2}}), (std::vector<Piece>{{0, 5, 1}, {5, 8, 2}}));
}

TEST(PFlatTransformer, ResetDropsWhatWasReadAhead)
{
    // The spans overlap, so the first piece can be cut only after the second span was read. The
    // source is then used up, and reset does not rewind it: anything next() still gave would be
    // left over from before.
    SpanSource source({{0, 2, 0, 1}, {1, 3, 0, 2}});
    MMidiPartFlatTransformer flat(&source);
    PEvent* first = flat.next();
    ASSERT_TRUE(first);
    first->release();
    flat.reset();
    EXPECT_EQ(flat.next(), nullptr);
}

} // namespace
} // namespace vorn
