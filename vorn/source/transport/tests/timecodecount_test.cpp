// The time-code fields of every frame-rate kind, against labels counted frame by frame through a
// whole day (drop-frame labels skipping as they do), and back from the fields.
#include "base/fstring.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>
#include <string>

namespace vorn {
namespace {

// Checks time-code conversion in two ways. Label is an independent counter that knows only the
// carry rules, so the first test can step it once per frame and compare it with the fields a TTime
// gives for the same frame number, then turn those fields back into a value. The second test sends
// random times through text and back, using asciiText to carry the string. Both use fixed random
// seeds, so a failure repeats on the next run.
struct Label
{
    int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;

    // The next frame's label: drop-frame counting skips the labels 0 and 1 of every minute not
    // divisible by ten.
    void advance(int64_t perSecond, bool drop)
    {
        if (++frames < perSecond)
            return;
        frames = 0;
        if (++seconds == 60) {
            seconds = 0;
            if (++minutes == 60) {
                minutes = 0;
                ++hours;
            }
            // Runs only on a minute carry, after minutes has its new value: 0:59:29 is followed by
            // 1:00:02, but 9:59:29 by 10:00:00. An hour carry leaves minutes at 0, so it skips
            // nothing.
            if (drop && minutes % 10 != 0)
                frames = 2;
        }
    }
};

struct RateCase
{
    int32_t kind;
    // Labels per counted second, a whole number even for fractional rates: kTime2997 counts 30.
    int64_t perSecond;
    bool drop;
};

TEST(TimecodeCounting, FieldsOfEveryFrameOfADayMatchTheLabelsCountedFrameByFrame)
{
    const RateCase cases[] = {
        {kTime24, 24, false},  {kTime25, 25, false},   {kTime2997, 30, false},   {kTime30, 30, false},
        {kTime2997Drop, 30, true}, {kTime30Drop, 30, true}, {kTime2398, 24, false}, {kTime2498, 25, false},
        {kTime5994, 60, false}, {kTime60, 60, false},
    };
    std::mt19937 random(4805);
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const TTimeDomain domain(c.kind, 44100.0);
        const int64_t perDay = int64_t(domain.unitsPerDay());
        Label label;
        int64_t failures = 0;
        // The label advances in the loop header, so the continue statements below cannot put it
        // out of step with frame.
        for (int64_t frame = 0; frame < perDay && failures < 5; ++frame, label.advance(c.perSecond, c.drop)) {
            // Every frame of the first twelve minutes and near each minute's start, a sample elsewhere.
            const bool nearMinute = label.seconds == 0 && label.frames < 4;
            // Twelve minutes take in both a skipping minute start and the tenth, which does not
            // skip.
            if (frame >= 12 * 60 * c.perSecond && !nearMinute && random() % 61 != 0)
                continue;
            const int64_t subframe = int64_t(random() % 80);
            const TTime time(domain, double(frame) + double(subframe) / 80.0);
            int64_t numbers[7] = {};
            time.getFieldNumbers(numbers);
            const int64_t expected[6] = {0, label.hours, label.minutes, label.seconds, label.frames, subframe};
            bool same = true;
            for (int i = 0; i < 6; ++i)
                same = same && numbers[i] == expected[i];
            if (!same) {
                ++failures;
                ADD_FAILURE() << "frame " << frame << " shows " << numbers[1] << ":" << numbers[2] << ":" << numbers[3]
                              << ":" << numbers[4] << "." << numbers[5] << ", counted " << label.hours << ":"
                              << label.minutes << ":" << label.seconds << ":" << label.frames << "." << subframe;
                continue;
            }
            const double back = time.fieldsToValue(numbers);
            // Exact equality is intended: most eightieths have no exact binary form, so the fields
            // must rebuild the very same double.
            if (back != time.getValue()) {
                ++failures;
                ADD_FAILURE() << "frame " << frame << "." << subframe << " reads back as " << back;
            }
        }
        // The units of a day are the frames of 24 hours of labels.
        if (failures == 0) {
            // Hours never wrap in Label, so a full day ends at 24:00:00:00. One frame too few
            // would leave 23:59:59 and the last frame.
            EXPECT_EQ(label.hours, 24);
            EXPECT_EQ(label.minutes * 10000 + label.seconds * 100 + label.frames, 0);
        }
    }
}

std::string asciiText(const TTime& time)
{
    String text;
    time.toString(text);
    std::string out;
    for (int32_t i = 0; i < text.length(); i++)
        out += static_cast<char>(text.getChar16(i));
    // Narrowing each 16-bit character keeps the text intact only while it is ASCII.
    return out;
}

TEST(TimecodeCounting, RandomTimesOfEveryLinearKindReadBackFromTheirText)
{
    std::mt19937 random(4813);
    std::uniform_real_distribution<double> span(-3.0 * 86400.0, 3.0 * 86400.0);
    for (bool subframes : {false, true}) {
        setTimeDisplayFlags(kFeetFromProjectStart | (subframes ? kShowTimecodeSubframes : 0));
        // Relies on the linear kinds being numbered consecutively below kTimeBars.
        for (int32_t kind = kTimeSeconds; kind < kTimeBars; kind++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (subframes ? " with subframes" : ""));
            int failures = 0;
            for (int probe = 0; probe < 400 && failures < 3; ++probe) {
                // Every fourth probe shrinks to within 259.2 seconds of zero, as the full span
                // rarely gives short times.
                const double seconds = probe % 4 == 0 ? span(random) / 1000.0 : span(random);
                // A value at the text's resolution, so that the text holds all of it.
                TTime time(kind, 48000, TTime(TTimeDomain::secondsDomain(), seconds));
                TTimeFields fields(kind);
                toFields(fields, time);
                int32_t first = 0;
                int32_t last = 0;
                fields.visibleRange(true, first, last);
                for (int32_t i = last + 1; i < fields.fieldCount(); i++)
                    fields.numbers[i] = 0;
                ASSERT_TRUE(fromFields(fields, time));
                const std::string text = asciiText(time);
                // Starts from an unrelated value, so a parse that changes nothing shows as a
                // mismatch.
                TTime back(kind, 48000, 123.0);
                String typed;
                typed.assign8(text.c_str());
                back.fromString(typed);
                // The tolerance is absolute up to 1 and relative above: a value of 250000 may
                // differ by 0.00025.
                if (std::fabs(back.getValue() - time.getValue()) > 1e-9 * std::max(1.0, std::fabs(time.getValue()))) {
                    ++failures;
                    ADD_FAILURE() << "value " << std::setprecision(17) << time.getValue() << " text " << text
                                  << " reads back as " << back.getValue();
                }
            }
        }
    }
    // The display flags outlast the call, so subframes are switched off again for later code.
    setTimeDisplayFlags(kFeetFromProjectStart);
}

} // namespace
} // namespace vorn
