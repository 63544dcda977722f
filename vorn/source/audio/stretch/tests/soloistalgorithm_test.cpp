// Tests of the Soloist algorithm over evenly spaced pitch marks: analysis data, factors and
// curves refused beyond their range, straight copies, stretching and shifting a periodic tone
// (length and spectrum peak), low-pitch mode, seeking, renders over curve values no check saw,
// and curves copied as the input comes.
#include "audio/stretch/soloistalgorithm.h"
#include "audio/algorithms/curve.h"
#include "audio/algorithms/tests/memoryinput.h"
#include "audio/curves/basicinterpolators.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/pitch/zplanepitchanalyzer.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorn::Tarvolund::AudioAlgorithm {
namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kPeriod = 200; // 220.5 Hz

std::vector<float> periodicTone(int64_t frames)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * M_PI * double(i % kPeriod) / kPeriod;
        x[size_t(i)] = float(0.4 * std::sin(phase) + 0.2 * std::sin(2 * phase + 0.5) + 0.1 * std::sin(3 * phase));
    }
    return x;
}

// Marks every kPeriod frames; the mark of damagedIndex (when not -1) at damagedPosition instead.
IPtr<PPitchMarkList> evenMarks(int64_t frames, int32_t grainSize = 2048, int32_t damagedIndex = -1,
                               int64_t damagedPosition = 0)
{
    auto list = IPtr<PPitchMarkList>::adopt(new PPitchMarkList);
    for (int64_t p = 0; p + kPeriod <= frames; p += kPeriod) {
        PitchMark mark;
        mark.position = p / kPeriod == damagedIndex ? damagedPosition : p;
        mark.length = float(kPeriod);
        mark.tonality = 1.0f;
        list->addMark(mark);
    }
    auto info = IPtr<FAttributes>::adopt(new FAttributes);
    info->setString16("manufacturer", u"zplane", true);
    info->setInt("pitch follower active", 1);
    info->setInt("initial grain size", grainSize);
    info->setInt("efficient mode", 0);
    list->setAnalyzerInfo(info);
    return list;
}

struct Rig
{
    IPtr<SoloistAlgorithm> soloist = IPtr<SoloistAlgorithm>::adopt(new SoloistAlgorithm);
    IPtr<MemoryInput> input;
    IPtr<PPitchMarkList> marks;
    std::vector<float> source;

    explicit Rig(int64_t frames) : source(periodicTone(frames))
    {
        input = IPtr<MemoryInput>::adopt(new MemoryInput({source}, kRate));
        marks = evenMarks(frames);
    }
    tresult attach()
    {
        if (soloist->setAnalysisData(static_cast<IPitchMarks*>(marks.get())) != 0)
            return -1;
        return soloist->setInput(input);
    }
    std::vector<float> pull(int32_t chunk, tresult& result)
    {
        const int64_t length = soloist->getTargetLength(input);
        std::vector<float> out(size_t(length) + size_t(chunk));
        int64_t done = 0;
        result = 0;
        while (done < length) {
            float* pointers[1] = {out.data() + done};
            int32_t produced = 0;
            result = soloist->process(chunk, pointers, produced);
            if (result != 0 || produced == 0)
                break;
            done += produced;
        }
        out.resize(size_t(done));
        return out;
    }
};

// A stretch factor beyond its range is refused when the input comes, before any plan.
TEST(SoloistAlgorithm, AnInputIsRefusedForAStretchFactorBeyondItsRange)
{
    const struct
    {
        double stretch;
        bool taken;
    } cases[] = {{2.0, true},
                 {1000.0, true},
                 {1e300, false},
                 {std::numeric_limits<double>::infinity(), false},
                 {1e-300, false},
                 {std::nan(""), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretch);
        Rig rig(20000);
        ASSERT_TRUE(rig.soloist->setStretchFactor(c.stretch));
        EXPECT_EQ(rig.attach() == 0, c.taken);
    }
}

IPtr<Curve> curveThrough(const std::vector<MPoint>& points)
{
    auto line = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
    for (const MPoint& point : points)
        line->addPoint(point);
    line->update();
    return IPtr<Curve>::adopt(new Curve(line));
}

// A curve the settings check refuses is refused when the input comes, and nothing is rendered
// from it; one it takes is rendered. Tape style checks the stretch curve's ratios as pitches and
// leaves the pitch curve unused.
TEST(SoloistAlgorithm, AnInputIsRefusedForACurveBeyondItsRange)
{
    const double nan = std::nan("");
    const struct
    {
        const char* name;
        std::vector<MPoint> stretch;
        std::vector<MPoint> pitch;
        bool tapeStyle;
        bool taken;
    } cases[] = {
        {"stretch twice", {MPoint(0, 0), MPoint(40000, 20000)}, {}, false, true},
        {"stretch at the largest ratio", {MPoint(0, 0), MPoint(10000000, 10000)}, {}, false, true},
        {"stretch past the largest ratio", {MPoint(0, 0), MPoint(10000000, 9000)}, {}, false, false},
        {"stretch below the smallest ratio", {MPoint(0, 0), MPoint(9, 10000)}, {}, false, false},
        {"stretch through no number", {MPoint(0, 0), MPoint(5000, nan), MPoint(10000, 10000)}, {}, false, false},
        {"stretch beyond any frame", {MPoint(0, 0), MPoint(5000, 5000), MPoint(10000, 1e300)}, {}, false, false},
        {"pitch within", {}, {MPoint(0, 0.5), MPoint(20000, 2.0)}, false, true},
        {"pitch at the ends", {}, {MPoint(0, 0.001), MPoint(20000, 1000.0)}, false, true},
        {"pitch too high", {}, {MPoint(0, 1.0), MPoint(20000, 1001.0)}, false, false},
        {"pitch too low", {}, {MPoint(0, 0.0009), MPoint(20000, 1.0)}, false, false},
        {"pitch of no number", {}, {MPoint(0, 1.0), MPoint(20000, nan)}, false, false},
        {"tape stretch within", {MPoint(0, 0), MPoint(40000, 20000)}, {}, true, true},
        {"tape stretch below the smallest ratio", {MPoint(0, 0), MPoint(9, 10000)}, {}, true, false},
        {"tape leaves the pitch curve unused", {}, {MPoint(0, 1.0), MPoint(20000, 1001.0)}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(20000);
        if (!c.stretch.empty()) {
            ASSERT_TRUE(rig.soloist->setStretchCurve(curveThrough(c.stretch)));
        }
        if (!c.pitch.empty()) {
            ASSERT_TRUE(rig.soloist->setPitchCurve(curveThrough(c.pitch)));
        }
        rig.soloist->setTapeStyle(c.tapeStyle);
        EXPECT_EQ(rig.soloist->checkSettings(nullptr) == 0, c.taken);
        EXPECT_EQ(rig.attach() == 0, c.taken);
        std::vector<float> out(1024);
        float* pointers[1] = {out.data()};
        int32_t produced = 0;
        EXPECT_EQ(rig.soloist->process(1024, pointers, produced) == 0, c.taken);
        EXPECT_EQ(produced, c.taken ? 1024 : 0);
    }
}

TEST(SoloistAlgorithm, NeedsCompatiblePitchMarksBeforeAnInput)
{
    Rig rig(20000);
    EXPECT_TRUE(rig.soloist->needsAnalysis());
    EXPECT_STREQ(rig.soloist->getAnalysisDataType(), "OLA src segments");
    EXPECT_EQ(rig.soloist->setInput(rig.input), 4);
    auto wrongGrain = evenMarks(20000, 1024);
    EXPECT_NE(rig.soloist->setAnalysisData(static_cast<IPitchMarks*>(wrongGrain.get())), 0);
    EXPECT_EQ(rig.soloist->getAnalysisData(), nullptr);
    ASSERT_EQ(rig.attach(), 0);
    EXPECT_NE(rig.soloist->getAnalysisData(), nullptr);
    EXPECT_FALSE(rig.soloist->setStretchFactor(2.0));
    EXPECT_NE(rig.soloist->setAnalysisData(static_cast<IPitchMarks*>(rig.marks.get())), 0);
    auto analyzer = IPtr<FUnknown>::adopt(rig.soloist->createAnalyzer());
    EXPECT_TRUE(toCmObject(analyzer.get())->isA("ZPlanePitchAnalyzer"));
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("SoloistAlgorithm"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(toCmObject(made.get())->isTypeOf("AudioAlgorithmBase"));
    EXPECT_EQ(rig.soloist->checkSettings(nullptr), 0);
}

TEST(SoloistAlgorithm, UnitFactorsCopyEachPeriodStraight)
{
    Rig rig(20000);
    ASSERT_EQ(rig.attach(), 0);
    tresult result = 0;
    const std::vector<float> out = rig.pull(1024, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(out.size(), rig.source.size());
    for (size_t i = kPeriod; i + kPeriod < out.size(); ++i)
        ASSERT_EQ(out[i], rig.source[i]) << i;
    bool changes = true;
    EXPECT_EQ(rig.soloist->checkSettings(&changes), 0);
    EXPECT_FALSE(changes);
}

TEST(SoloistAlgorithm, StretchKeepsThePitchAndShiftMovesIt)
{
    struct Case { double stretch; double pitch; double frequency; };
    const Case cases[] = {{2.0, 1.0, 220.5}, {0.7, 1.0, 220.5}, {1.0, 2.0, 441.0}, {1.5, 0.75, 165.375},
                          {1.0, 0.5, 110.25}};
    for (const Case& c : cases) {
        Rig rig(44100);
        rig.soloist->setStretchFactor(c.stretch);
        rig.soloist->setPitchFactor(c.pitch);
        ASSERT_EQ(rig.attach(), 0);
        tresult result = 0;
        const std::vector<float> out = rig.pull(700, result);
        ASSERT_EQ(result, 0) << c.stretch << " / " << c.pitch;
        EXPECT_EQ(int64_t(out.size()), int64_t(44100 * c.stretch));
        const size_t middle = out.size() / 2;
        const double peak = spectrumPeak(out, middle - 4096, 8192, kRate, c.frequency * 0.8, c.frequency * 1.2, 0.5);
        EXPECT_NEAR(peak, c.frequency, 0.01 * c.frequency) << c.stretch << " / " << c.pitch;
    }
}

TEST(SoloistAlgorithm, TapeStyleFollowsTheStretchIntoLowPitchMode)
{
    Rig rig(30000);
    rig.soloist->setStretchFactor(2.0);
    rig.soloist->setTapeStyle(true);
    ASSERT_EQ(rig.attach(), 0);
    tresult result = 0;
    const std::vector<float> out = rig.pull(1024, result);
    ASSERT_EQ(result, 0);
    ASSERT_GT(rig.soloist->countSourceSegments(), 2);
    EXPECT_DOUBLE_EQ(rig.soloist->sourceSegment(1).factor, 0.5);
    const double peak = spectrumPeak(out, out.size() / 2 - 4096, 8192, kRate, 80.0, 160.0, 0.5);
    EXPECT_NEAR(peak, 110.25, 1.5);
}

TEST(SoloistAlgorithm, RenderingARangeAgainAfterSeekingBackGivesTheSameSamples)
{
    Rig rig(30000);
    rig.soloist->setStretchFactor(1.3);
    rig.soloist->setPitchFactor(1.2);
    ASSERT_EQ(rig.attach(), 0);
    std::vector<float> first(5000), second(5000);
    int64_t actual = 0;
    ASSERT_EQ(rig.soloist->setPosition(12000, &actual), 0);
    float* p1[1] = {first.data()};
    int32_t produced = 0;
    ASSERT_EQ(rig.soloist->process(5000, p1, produced), 0);
    ASSERT_EQ(produced, 5000);
    ASSERT_EQ(rig.soloist->setPosition(12000, &actual), 0);
    float* p2[1] = {second.data()};
    ASSERT_EQ(rig.soloist->process(5000, p2, produced), 0);
    EXPECT_EQ(first, second);
}

// A stored list may hold any 64-bit position. A mark the plan reaches (one far below the input
// does not end the search for the last mark) whose distance to its neighbours overflows 64 bits
// or exceeds a 32-bit period fails the render.
TEST(SoloistAlgorithm, ADamagedMarkPositionFailsTheRender)
{
    struct Case { int64_t position; double pitch; };
    const Case cases[] = {{INT64_MIN, 1.0}, {INT64_MIN, 1.2}, {INT64_MIN + 150, 1.0}, {-(int64_t(1) << 40), 1.2}};
    for (const Case& c : cases) {
        Rig rig(20000);
        rig.marks = evenMarks(20000, 2048, 5, c.position);
        rig.soloist->setPitchFactor(c.pitch);
        ASSERT_EQ(rig.attach(), 0);
        tresult result = 0;
        const std::vector<float> out = rig.pull(1024, result);
        EXPECT_NE(result, 0) << c.position << " at pitch " << c.pitch;
        EXPECT_LT(out.size(), rig.source.size()) << c.position << " at pitch " << c.pitch;
    }
}

// A curve whose values leave the points the settings check sees: a constant curve answers its
// value wherever its points lie.
IPtr<Curve> constantCurve(double value, const std::vector<MPoint>& points)
{
    auto constant = IPtr<MConstantInterpolator>::adopt(new MConstantInterpolator(value));
    for (const MPoint& point : points)
        constant->addPoint(point);
    constant->update();
    return IPtr<Curve>::adopt(new Curve(constant));
}

// A pitch near 0 makes a grain step beyond any input, and one that is no number none at all:
// the render fails instead of converting it. Such a pitch comes from a curve whose values are not
// its points, which the check sees.
TEST(SoloistAlgorithm, APitchWithoutAGrainStepFailsTheRender)
{
    for (double pitch : {1e-30, 1e-300, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        Rig rig(20000);
        ASSERT_TRUE(rig.soloist->setPitchCurve(constantCurve(pitch, {MPoint(0, 1.0), MPoint(20000, 1.0)})));
        ASSERT_EQ(rig.attach(), 0);
        tresult result = 0;
        const std::vector<float> out = rig.pull(1024, result);
        EXPECT_NE(result, 0) << pitch;
        EXPECT_LT(out.size(), rig.source.size()) << pitch;
    }
}

// A stretch curve whose source values are no number or beyond any frame, where its points are
// in range, passes the check; a seek or render on it converts them clamped: a position past the
// source seeks to its end.
TEST(SoloistAlgorithm, AStretchCurveBeyondAnyFrameSeeksClamped)
{
    const struct
    {
        double source;
        int64_t seekedTo;
    } cases[] = {{std::nan(""), 0}, {1e300, 20000}, {-1e300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Rig rig(20000);
        ASSERT_TRUE(rig.soloist->setStretchCurve(
            constantCurve(c.source, {MPoint(0, 0), MPoint(5000, 5000), MPoint(10000, 10000)})));
        EXPECT_EQ(rig.soloist->checkSettings(nullptr), 0);
        ASSERT_EQ(rig.attach(), 0);
        int64_t actual = 0;
        ASSERT_EQ(rig.soloist->setPosition(9000, &actual), 0);
        EXPECT_EQ(rig.input->getPosition(), c.seekedTo);
        std::vector<float> out(1024);
        float* pointers[1] = {out.data()};
        int32_t produced = 0;
        rig.soloist->process(1024, pointers, produced);
        EXPECT_LE(produced, 1024);
    }
}

// A stretch curve whose source stands still, or is no number where its points are in range, over
// a long target span plans only the targets a block needs: one standing still renders each block
// from one mark, one that is no number ends the plan and fails the render.
TEST(SoloistAlgorithm, AStandingOrUnnumberedCurvePlansOnlyWhatABlockNeeds)
{
    const struct
    {
        const char* name;
        IPtr<Curve> curve;
        bool renders;
    } cases[] = {
        {"standing", curveThrough({MPoint(0, 0), MPoint(5000, 0), MPoint(1e7, 100)}), true},
        {"no number", constantCurve(std::nan(""), {MPoint(0, 0), MPoint(5000, 5000), MPoint(1e7, 1e7)}), false},
        {"no number, far", constantCurve(std::nan(""), {MPoint(0, 0), MPoint(5000, 5000), MPoint(1e12, 1e12)}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(20000);
        ASSERT_TRUE(rig.soloist->setStretchCurve(c.curve));
        ASSERT_EQ(rig.attach(), 0);
        std::vector<float> out(1024);
        float* pointers[1] = {out.data()};
        int32_t produced = 0;
        // The blocks reach into a second fill of the ring, which plans further.
        const int64_t ring = int64_t(AudioAlgorithmBase::kRingBlocks) * 1024;
        for (int64_t block = 0; block <= AudioAlgorithmBase::kRingBlocks; ++block) {
            const tresult result = rig.soloist->process(1024, pointers, produced);
            EXPECT_EQ(result == 0, c.renders) << block;
            EXPECT_EQ(produced, c.renders ? 1024 : 0) << block;
            // One target per period up to the end of the ring fills, and one past it.
            const int64_t rendered = ((block + 1) * 1024 + ring - 1) / ring * ring;
            EXPECT_LE(rig.soloist->countTargetSegments(), rendered / kPeriod + 2) << block;
        }
        EXPECT_EQ(rig.soloist->countSourceSegments(), 1);
        for (int32_t i = 0; i < rig.soloist->countTargetSegments(); ++i)
            EXPECT_EQ(rig.soloist->targetSegment(i).sourceIndex, 0) << i;
    }
}

// The owner moves a curve's points beyond the range after the input came: the render goes on
// with the curve the check saw, sample for sample, and the next attach checks the moved curve and
// refuses it.
TEST(SoloistAlgorithm, ACurveMovedAfterTheInputCameRendersAsTheCheckSawIt)
{
    const struct
    {
        const char* name;
        bool pitch;
        std::vector<MPoint> checked;
        std::vector<MPoint> moved;
    } cases[] = {
        {"pitch", true, {MPoint(0, 1.5), MPoint(20000, 0.8)}, {MPoint(0, 1e-30), MPoint(20000, 1e-30)}},
        {"stretch",
         false,
         {MPoint(0, 0), MPoint(15000, 10000), MPoint(30000, 20000)},
         {MPoint(0, 0), MPoint(15000, std::nan("")), MPoint(30000, 1e300)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> renders;
        for (bool moves : {false, true}) {
            Rig rig(20000);
            auto line = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
            for (const MPoint& point : c.checked)
                line->addPoint(point);
            line->update();
            auto curve = IPtr<Curve>::adopt(new Curve(line));
            ASSERT_TRUE(c.pitch ? rig.soloist->setPitchCurve(curve) : rig.soloist->setStretchCurve(curve));
            ASSERT_EQ(rig.attach(), 0);
            if (moves) {
                for (int32_t i = 0; i < int32_t(c.moved.size()); ++i)
                    ASSERT_NE(line->replacePointAt(i, c.moved[size_t(i)]), -1);
                line->update();
                EXPECT_NE(rig.soloist->checkSettings(nullptr), 0);
            }
            tresult result = 0;
            renders.push_back(rig.pull(1024, result));
            EXPECT_EQ(result, 0) << moves;
            EXPECT_EQ(int64_t(renders.back().size()), c.pitch ? 20000 : 30000) << moves;
            if (moves) {
                ASSERT_EQ(rig.soloist->setInput(nullptr), 0);
                EXPECT_NE(rig.soloist->setInput(rig.input), 0);
            }
        }
        EXPECT_EQ(renders[0], renders[1]);
    }
}

// A curve that is not the framework's: a line from (0, first) to (20000, last).
class OtherCurve : public ICurve
{
public:
    OtherCurve(double first, double last) : first(first), last(last) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<ICurve>(this, iid, obj) || answerInterface<FUnknown>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++references; }
    uint32_t release() override { return --references; }
    double evaluate(double x) override { return first + (last - first) * x / 20000.0; }
    int32_t countPoints() override { return 2; }
    void getPoint(int32_t index, double& x, double& y) override
    {
        x = 20000.0 * index;
        y = index == 0 ? first : last;
    }

    const double first;
    const double last;
    uint32_t references = 1;
};

// A curve of another kind, which the algorithm cannot copy, is refused when the input comes,
// though the check takes it, and nothing is rendered; the algorithm lets it go with itself.
TEST(SoloistAlgorithm, AnInputIsRefusedForACurveThatIsNotTheFrameworks)
{
    for (bool pitch : {false, true}) {
        SCOPED_TRACE(pitch ? "pitch" : "stretch");
        OtherCurve other(pitch ? 1.0 : 0.0, pitch ? 1.0 : 20000.0);
        {
            Rig rig(20000);
            ASSERT_TRUE(pitch ? rig.soloist->setPitchCurve(&other) : rig.soloist->setStretchCurve(&other));
            EXPECT_EQ(rig.soloist->checkSettings(nullptr), 0);
            EXPECT_EQ(rig.attach(), IAudioAlgorithm::kPrepareFailed);
            std::vector<float> out(1024);
            float* pointers[1] = {out.data()};
            int32_t produced = 0;
            EXPECT_NE(rig.soloist->process(1024, pointers, produced), 0);
            EXPECT_EQ(produced, 0);
        }
        EXPECT_EQ(other.references, 1u);
    }
}

} // namespace
} // namespace vorn::Tarvolund::AudioAlgorithm
