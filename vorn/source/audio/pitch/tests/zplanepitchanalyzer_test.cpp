// Tests of the pitch-mark analyser: the period of synthetic voiced signals of known pitch,
// blocks, progress and cancel, the kept analysis and the compatibility of stored settings; and
// the analysis block by block.
#include "audio/pitch/zplanepitchanalyzer.h"
#include "audio/algorithms/tests/memoryinput.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/pitch/psolaanalysis.h"

#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vorn::Tarvolund::AudioAlgorithm {
namespace {

// Used for the signals, the input and the expected values alike, so kRate / f is the period in
// samples: 294 at 150 Hz.
constexpr double kRate = 44100.0;

// A buzzy voiced tone: five harmonics of falling strength, the pitch gliding from f0 to f1.
std::vector<float> voiced(double f0, double f1, int64_t frames)
{
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        const double f = f0 + (f1 - f0) * double(i) / double(frames);
        // Sums the phase sample by sample, because f changes on the way; f times the elapsed time
        // would give a glide of the wrong pitch.
        phase += 2.0 * M_PI * f / kRate;
        double v = 0.0;
        for (int h = 1; h <= 5; ++h)
            v += std::sin(h * phase + 0.3 * h) / h;
        // The strengths add up to 1 + 1/2 + 1/3 + 1/4 + 1/5, about 2.28, so the factor keeps the
        // signal within about 0.69.
        x[size_t(i)] = float(0.3 * v);
    }
    return x;
}

// Keeps only the last value of each call. The step count starts at -1, so a run that never sets it
// differs from one that sets 0.
class CountingProgress : public AnalysisProgress
{
public:
    void setText(const char16_t* value) override { text = value ? value : u""; }
    void setStepCount(int64_t value) override { steps = value; }
    void setStep(int32_t value) override { step = value; }
    std::u16string text;
    int64_t steps = -1;
    int32_t step = 0;
};

IPtr<PPitchMarkList> analyse(ZPlanePitchAnalyzer& analyzer, std::vector<float> signal,
                             AnalysisProgress* progress = nullptr, const uint8_t* cancel = nullptr)
{
    auto input = IPtr<MemoryInput>::adopt(new MemoryInput({std::move(signal)}, kRate));
    IAnalysisData* data = analyzer.analyze(input, progress, cancel);
    // A failed or cancelled analysis gives an empty pointer. Otherwise the pointer takes over the
    // reference that analyze answered, and toCmObject leads from the interface back to the object
    // before the downcast.
    return IPtr<PPitchMarkList>::adopt(data ? static_cast<PPitchMarkList*>(toCmObject(data)) : nullptr);
}

TEST(ZPlanePitchAnalyzer, FindsThePeriodOfVoicedSignalsOfKnownPitch)
{
    auto analyzer = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
    for (double f0 : {82.0, 110.0, 150.0, 220.0, 330.0, 440.0}) {
        auto list = analyse(*analyzer, voiced(f0, f0, 22050));
        ASSERT_TRUE(list) << f0;
        const double period = kRate / f0;
        // At 150 Hz the signal holds 22050 / 294 = 75 periods, and more than 30 marks are asked
        // for.
        ASSERT_GT(list->countMarks(), int32_t(0.4 * 22050 / period)) << f0;
        std::vector<double> lengths;
        for (int32_t i = 0; i < list->countMarks(); ++i)
            lengths.push_back(list->getMark(i)->length);
        std::sort(lengths.begin(), lengths.end());
        // The median ignores a few odd periods. The lengths are whole samples, so the tolerance
        // must leave room for rounding: at 440 Hz the period is 100.23 and 0.5 % of it is 0.5,
        // which lets 100 pass.
        EXPECT_NEAR(lengths[lengths.size() / 2], period, 0.005 * period) << f0;
        int32_t close = 0;
        for (double length : lengths)
            close += std::fabs(length - period) < 0.02 * period ? 1 : 0;
        EXPECT_GE(close, int32_t(0.9 * double(lengths.size()))) << f0;
        for (int32_t i = 0; i + 1 < list->countMarks(); ++i) {
            EXPECT_LT(list->getMark(i)->position, list->getMark(i + 1)->position);
            // A mark's length is exactly the distance to the next mark, so the periods join
            // without gap or overlap. The last mark has no follower and is left out.
            EXPECT_EQ(double(list->getMark(i)->length),
                      double(list->getMark(i + 1)->position - list->getMark(i)->position));
        }
        EXPECT_GT(list->getMark(list->countMarks() / 2)->tonality, 0.8f) << f0;
    }
}

TEST(ZPlanePitchAnalyzer, FollowsAGlidingPitch)
{
    auto analyzer = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
    const int64_t frames = 44100;
    auto list = analyse(*analyzer, voiced(200.0, 260.0, frames));
    ASSERT_TRUE(list);
    int32_t checked = 0;
    for (int32_t i = 0; i < list->countMarks(); ++i) {
        const PitchMark* mark = list->getMark(i);
        // Leaves out the marks near both ends and checks those with plenty of signal on either
        // side.
        if (mark->position < 4096 || mark->position > frames - 4096)
            continue;
        // The same glide as in voiced: at position 22050 the pitch is 230 Hz, so the length must
        // be within 3 % of 191.7.
        const double f = 200.0 + 60.0 * double(mark->position) / double(frames);
        EXPECT_NEAR(mark->length, kRate / f, 0.03 * kRate / f) << mark->position;
        ++checked;
    }
    // Without this the test would pass with no marks at all. The checked stretch of 35908 samples
    // holds about 187 periods.
    EXPECT_GT(checked, 150);
}

TEST(ZPlanePitchAnalyzer, ReportsProgressPerBlockAndHonoursCancel)
{
    auto analyzer = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
    CountingProgress progress;
    auto list = analyse(*analyzer, voiced(150.0, 150.0, 3 * 8192), &progress);
    ASSERT_TRUE(list);
    EXPECT_EQ(progress.text, u"Analyzing Audio...");
    // The signal is 3 * 8192 frames long, which makes one step for each block of 8192.
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.step, 3);
    EXPECT_EQ(ZPlanePitchAnalyzer::lastAnalysis(), list.get());

    const uint8_t cancel = 1;
    CountingProgress cancelled;
    EXPECT_FALSE(analyse(*analyzer, voiced(150.0, 150.0, 3 * 8192), &cancelled, &cancel));
    // The flag is set before the start, and still one step is reported before the run stops.
    EXPECT_EQ(cancelled.step, 1);
    // A cancelled run must not replace the analysis kept from the last complete one.
    EXPECT_EQ(ZPlanePitchAnalyzer::lastAnalysis(), list.get());

    EXPECT_FALSE(analyse(*analyzer, {}));
    // Shorter than one block: 3000 samples at 147 a period hold about 20 periods.
    auto shortList = analyse(*analyzer, voiced(300.0, 300.0, 3000));
    ASSERT_TRUE(shortList);
    EXPECT_GT(shortList->countMarks(), 10);
    EXPECT_EQ(analyzer->analyze(nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(ZPlanePitchAnalyzer::releaseLastAnalysis());
    EXPECT_EQ(ZPlanePitchAnalyzer::lastAnalysis(), nullptr);
}

// Each block's marks are placed as it comes, so that the marks left for finish are those of the
// last few thousand samples whatever the length, and the marks are those of the whole signal
// analysed in one go.
TEST(PsolaAnalysis, MarksEachBlockAsItComesAndLeavesFinishOnlyTheEnd)
{
    constexpr int32_t kBlock = 8192;
    constexpr int64_t kTail = 4096;
    const int64_t frames = 40 * kBlock;
    const std::vector<float> signal = voiced(120.0, 240.0, frames);
    // The analysis keeps a pointer to the store, so each store below is declared before its
    // analysis and outlives it.
    const auto analysis = [](PitchMarkStore& store) {
        PsolaAnalysis* made = nullptr;
        EXPECT_EQ(PsolaAnalysis::create(&made, &store, kRate, 2048, 1, 1, 1), 0);
        return std::unique_ptr<PsolaAnalysis>(made);
    };
    const PitchMarkRecord* records = nullptr;

    PitchMarkStore whole;
    auto oneGo = analysis(whole);
    ASSERT_TRUE(oneGo);
    const float* channel = signal.data();
    oneGo->process(&channel, int32_t(frames));
    oneGo->finish();
    const int32_t wholeCount = whole.getRecords(&records);
    ASSERT_GT(wholeCount, 1000);
    // A copy, because records is pointed at the other store further down.
    const std::vector<PitchMarkRecord> expected(records, records + wholeCount);

    PitchMarkStore blocks;
    auto blockwise = analysis(blocks);
    ASSERT_TRUE(blockwise);
    int32_t count = 0;
    for (int64_t at = 0; at < frames; at += kBlock) {
        channel = signal.data() + at;
        blockwise->process(&channel, kBlock);
        const int32_t now = blocks.getRecords(&records);
        ASSERT_GT(now, count) << at;
        // After each block the newest mark may lie at most kTail samples before the end of what
        // was handed in.
        EXPECT_GE(records[now - 1].position, at + kBlock - kTail) << at;
        count = now;
    }
    blockwise->finish();
    const int32_t total = blocks.getRecords(&records);
    // At the highest pitch, 240 Hz, 4096 samples hold 22.3 periods, so finish may add 23 marks at
    // most.
    EXPECT_LE(total - count, int32_t(double(kTail) * 240.0 / kRate) + 1);
    // Stops the test on a different count, as the loop would otherwise index past the end of
    // expected.
    ASSERT_EQ(total, wholeCount);
    for (int32_t i = 0; i < total; ++i) {
        EXPECT_EQ(records[i].position, expected[size_t(i)].position) << i;
        // Exact equality is meant: block borders must not change even the last bit of a value.
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(records[i].values[v], expected[size_t(i)].values[v]) << i << " " << v;
    }
}

// The lags are whole samples worked out from the rate: rates that are no audio's are refused.
TEST(PsolaAnalysis, RatesBeyondAudioOnesAreRefused)
{
    PitchMarkStore store;
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e12, 0.0, -44100.0}) {
        PsolaAnalysis* made = nullptr;
        EXPECT_EQ(PsolaAnalysis::create(&made, &store, rate, 2048, 1, 1, 1), -1) << rate;
        EXPECT_EQ(made, nullptr) << rate;
    }
    PsolaAnalysis* made = nullptr;
    // 1e7 is accepted and 1e12 above is refused, so the limit lies between them.
    ASSERT_EQ(PsolaAnalysis::create(&made, &store, 1e7, 2048, 1, 1, 1), 0);
    delete made;

    auto analyzer = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
    // The samples are an ordinary voiced tone, so only the infinite rate can make the analyser
    // answer null.
    auto input = IPtr<MemoryInput>::adopt(new MemoryInput({voiced(150.0, 150.0, 8192)}, inf));
    EXPECT_EQ(analyzer->analyze(input, nullptr, nullptr), nullptr);
}

TEST(ZPlanePitchAnalyzer, StoredSettingsAreCompatibleOnlyWithTheSameSettings)
{
    auto analyzer = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 2048, 0));
    auto list = analyse(*analyzer, voiced(200.0, 200.0, 9000));
    ASSERT_TRUE(list);
    EXPECT_TRUE(analyzer->isCompatible(list->getAnalyzerInfo()));
    auto other = IPtr<ZPlanePitchAnalyzer>::adopt(new ZPlanePitchAnalyzer(1, 1024, 0));
    EXPECT_FALSE(other->isCompatible(list->getAnalyzerInfo()));
    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    // Settings without entries are compatible: what is missing does not count against them, while
    // an entry that is there and differs does.
    EXPECT_TRUE(analyzer->isCompatible(empty->getIAttributes()));
    auto integerVersion = IPtr<FAttributes>::adopt(new FAttributes);
    integerVersion->setInt("version", 2);
    EXPECT_FALSE(analyzer->isCompatible(integerVersion->getIAttributes()));
    auto otherMaker = IPtr<FAttributes>::adopt(new FAttributes);
    otherMaker->setString16("manufacturer", u"Zplane", true);
    EXPECT_FALSE(analyzer->isCompatible(otherMaker->getIAttributes()));
    EXPECT_STREQ(analyzer->getDataType(), "OLA src segments");
    // The kept analysis is shared by all analysers and would otherwise outlast this test.
    ZPlanePitchAnalyzer::releaseLastAnalysis();
}

} // namespace
} // namespace vorn::Tarvolund::AudioAlgorithm
