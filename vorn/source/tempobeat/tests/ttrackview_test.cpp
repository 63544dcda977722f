// Tests of TTrackView: the lookups of one answer count by the maps the view holds, whatever is
// published meanwhile; tracks that publish no maps are asked themselves.
#include "tempobeat/ttrackview.h"

#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TTrackView, TheLookupsOfOneViewCountByTheMapsItHeldThroughAnEdit)
{
    auto tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    auto signature = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(4, 4));
    // Taken before the edits, so this view has to go on answering with 120 BPM and 4/4.
    const TTrackView before(tempo.get(), signature.get());
    // Edits made and published on this, the editing thread, after the view was taken.
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    signature->setSignature(0.0, 3, 4);
    const TTrackView after(tempo.get(), signature.get());

    struct Expected
    {
        const TTrackView& view;
        double ticksOfOneSecond;
        double startOfBar1;
        int16_t numerator;
    };
    // Both views are asked only after the edits, so an old view that looked at its tracks again
    // would fail. At 120 BPM a second is 960 ticks and a 4/4 bar 4 * 480 = 1920; at 60 BPM it is
    // 480 ticks and a 3/4 bar 1440.
    for (const Expected& e : {Expected{before, 960.0, 1920.0, 4}, Expected{after, 480.0, 1440.0, 3}}) {
        EXPECT_DOUBLE_EQ(e.view.secondsToTicks(1.0), e.ticksOfOneSecond);
        EXPECT_DOUBLE_EQ(e.view.ticksToSeconds(e.ticksOfOneSecond), 1.0);
        EXPECT_DOUBLE_EQ(e.view.barToTicks(1, 0, 0.0), e.startOfBar1);
        BarInfo bar;
        // A position exactly on a bar line belongs to the bar that starts there, hence bar 1 and
        // not 0.
        ASSERT_TRUE(e.view.barInfo(e.startOfBar1, bar));
        EXPECT_EQ(bar.barIndex, 1);
        EXPECT_EQ(bar.numerator, e.numerator);
    }
}

TEST(TTrackView, TracksWithoutMapsAreAskedAndMissingTracksAnswerNothing)
{
    auto tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(60.0f));
    auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(3, 4));
    const TTrackView plain(tempo.get(), signature.get());
    // The expected values come from the tracks themselves, so this checks that the view hands on
    // their answers unchanged.
    EXPECT_DOUBLE_EQ(plain.secondsToTicks(2.0), tempo->secondsToTicks(2.0));
    EXPECT_DOUBLE_EQ(plain.ticksToSeconds(960.0), tempo->ticksToSeconds(960.0));
    EXPECT_DOUBLE_EQ(plain.barToTicks(2, 1, 0.0), signature->barToTicks(2, 1, 0.0));
    BarInfo bar;
    // Tick 1440 is where bar 1 starts in 3/4.
    ASSERT_TRUE(plain.barInfo(1440.0, bar));
    EXPECT_EQ(bar.numerator, 3);

    // Null tracks are accepted: conversions then give 0.0, and barInfo reports failure through its
    // result.
    const TTrackView none(nullptr, nullptr);
    EXPECT_EQ(none.secondsToTicks(2.0), 0.0);
    EXPECT_EQ(none.ticksToSeconds(960.0), 0.0);
    EXPECT_EQ(none.barToTicks(2, 1, 0.0), 0.0);
    EXPECT_FALSE(none.barInfo(1440.0, bar));
}

} // namespace
} // namespace vorn
