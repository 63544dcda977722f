// Tests of the engine load meter and the performance validation: the load every 8 blocks with
// its limits, the run of measured blocks, the report's lines and figures, the dropout line, and
// the runs that cannot start or cannot be written.
#include "vstprocessor/vstperformanceanalyser.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstprocessroot.h"

#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// The load is the sum of eight block times over eight block durations, held between 0 and 1.1.
// Eight blocks of 250000 ns make 2 ms over 8 ms, so 0.25; eight of 5000000 ns make 40 ms over 8
// ms, which would be 5 and is cut to 1.1.
TEST(VstEngineLoadMeter, LoadIsTheMeanOfEightBlocksOverTheBlockDurationWithinItsLimits)
{
    struct Case
    {
        int64_t blockTime;  // ns each block takes
        double expected;
    };
    // 64 frames at 64000 Hz: 1 ms blocks.
    const Case cases[] = {{250000, 0.25}, {1000000, 1.0}, {5000000, 1.1}, {0, 0.0}};
    for (const Case& c : cases) {
        VstEngineLoadMeter meter;
        int64_t now = 1000;
        for (int32_t b = 0; b < 7; ++b) {
            meter.beginBlockAt(now);
            now += c.blockTime;
            meter.endBlockAt(now, 64, 64000.0);
        }
        // Seven blocks publish nothing, so a reader sees the old load, here the initial 0, until a
        // group of eight is complete.
        EXPECT_EQ(meter.getLoad(), 0.0) << "before the 8th block";
        meter.beginBlockAt(now);
        // The end time comes back unchanged, also from the call that closes the group and works
        // out the load.
        EXPECT_EQ(meter.endBlockAt(now + c.blockTime, 64, 64000.0), now + c.blockTime);
        EXPECT_DOUBLE_EQ(meter.getLoad(), c.expected) << c.blockTime;
    }
}

// A rate of 0 gives no block duration to divide by. The eighth block then neither publishes a load
// nor clears the sum, so the time measured so far still counts once a rate arrives.
TEST(VstEngineLoadMeter, WithoutASampleRateItKeepsSummingUntilItHasOne)
{
    VstEngineLoadMeter meter;
    for (int32_t b = 0; b < 8; ++b) {
        meter.beginBlockAt(0);
        meter.endBlockAt(500000, 64, 0.0);
    }
    EXPECT_EQ(meter.getLoad(), 0.0);
    // The ninth block has the duration: the sixteen halves of a millisecond make 9 blocks' sum
    // of 4.5 ms, over 8 blocks of 1 ms each.
    meter.beginBlockAt(0);
    meter.endBlockAt(500000, 64, 64000.0);
    EXPECT_DOUBLE_EQ(meter.getLoad(), 0.5625);
}

// A block of 64 frames at 64000 Hz lasts 1 ms, so a time in nanoseconds reads directly as a share
// of the block: 250000 ns is 25%.
class PerformanceReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info_.driverName = "Null Device";
        info_.threadCount = 4;
        info_.blockFrames = 64;
        info_.sampleRate = 64000.0;
        // The name is given without an extension. The tests read "run.txt", so the analyser has to
        // add the ".txt" itself.
        String name;
        name.assignUtf8(folder_.native("run").c_str());
        analyser_.setFileName(name);
    }

    // Measures blocks of the given lengths, 2 ms apart.
    void measure(std::initializer_list<int64_t> lengths)
    {
        // Only the distance from start to end matters to the figures. The 2 ms step keeps the
        // blocks from overlapping, as the longest one used here takes 1000001 ns.
        int64_t start = 0;
        for (int64_t length : lengths) {
            analyser_.addMeasurement(start, start + length);
            start += 2000000;
        }
    }

    TempFolder folder_;
    VstRootPerformanceAnalyser analyser_;
    VstPerformanceReportInfo info_;
};

TEST_F(PerformanceReportTest, ReportGivesMeanDeviationAndMaximumAgainstTheBlock)
{
    analyser_.setFramesCount(4);
    ASSERT_TRUE(analyser_.arm());
    // A second arm is refused while a run is on, so it can't restart a run halfway; only the end
    // of the run makes arming possible again.
    EXPECT_FALSE(analyser_.arm());
    measure({100000, 200000, 300000});
    EXPECT_FALSE(analyser_.isReportDue());
    // Asking for the report too early returns false but leaves the run alive: the next measurement
    // still completes it.
    EXPECT_FALSE(analyser_.writePendingReport(info_));
    measure({400001});
    ASSERT_TRUE(analyser_.isReportDue());
    // A fifth block arrives between the end of the run and its report, and is dropped. If it
    // counted, the count would be 5 and the maximum 0.90 ms instead of 0.40 ms.
    measure({900000});
    EXPECT_EQ(analyser_.getCount(), 4);
    // The deviation divides by one less than the count. The distances -150000, -50000, 50000 and
    // 150001 have squares summing to about 5.0e10; a third of that has the root 129100 ns, shown
    // as 0.13 ms and 12.91%. Dividing by 4 would show 11.18%.
    ASSERT_TRUE(analyser_.writePendingReport(info_));
    EXPECT_FALSE(analyser_.isArmed());

    // Mean 250000 ns (integer division of 1000001 by 4); sample deviation of the four around it.
    const std::string expected =
        "Performance Validation Results:\n\n"
        "ASIO Driver:               Null Device"
        "\n\nAudio Priority:            Normal\n"
        "CPU Energy Saving:         enabled (!)\n"
        "Control Room:              disabled\n"
        "\nFrames measured:           4\n\n"
        "Audio Thread Count:        4\n"
        "ASIO Block Size:           64 Samples (1.00 ms)\n\n"
        "Mean Processing Time:      0.25 ms (25.00%)\n"
        "Sample Standard Deviation: 0.13 ms (12.91%)\n\n"
        "Maximum Processing Time:   0.40 ms (40.00%)\n";
    // The whole text is compared, so this also proves that no version line and no dropout line
    // appear in this report.
    EXPECT_EQ(folder_.read("run.txt"), expected);
    EXPECT_TRUE(analyser_.arm());
}

TEST_F(PerformanceReportTest, OneBlockHasNoDeviationAndALongBlockIsADropout)
{
    struct Case
    {
        int64_t length;
        bool dropout;
    };
    // The limit is the block's own duration of 1 ms: a block that takes exactly that long is in
    // time, and one nanosecond more is a dropout.
    const Case cases[] = {{1000000, false}, {1000001, true}};
    for (const Case& c : cases) {
        analyser_.setFramesCount(1);
        info_.hasApplication = true;
        info_.versionText = "1.0";
        info_.buildText = "7";
        info_.boostedPriority = true;
        info_.energySavingDisabled = true;
        // Both cases share one analyser, so arming works the second time only because the first
        // report ended its run.
        ASSERT_TRUE(analyser_.arm());
        measure({c.length});
        ASSERT_TRUE(analyser_.writePendingReport(info_));
        const std::string report = folder_.read("run.txt");
        EXPECT_NE(report.find("Sequencer Version:         1.0 (Build 7)\n"), std::string::npos);
        EXPECT_NE(report.find("Audio Priority:            Boost\n"), std::string::npos);
        EXPECT_NE(report.find("CPU Energy Saving:         disabled\n"), std::string::npos);
        // With one block the divisor, count minus one, is 0. The report has to show a plain zero
        // here, not the result of that division.
        EXPECT_NE(report.find("Sample Standard Deviation: 0.00 ms (0.00%)\n"), std::string::npos);
        EXPECT_EQ(report.find("DROPOUTS DETECTED!") != std::string::npos, c.dropout) << c.length;
    }
}

TEST_F(PerformanceReportTest, AFullRunOf1024BlocksIsReportedAfterItsLastBlock)
{
    analyser_.setFramesCount(5000);
    // A count above the capacity is cut to it when set, so 5000 becomes 1024 and the run can still
    // end.
    EXPECT_EQ(analyser_.getFramesCount(), VstRootPerformanceAnalyser::kMaxMeasurements);
    ASSERT_TRUE(analyser_.arm());
    for (int32_t b = 0; b < 1023; ++b)
        analyser_.addMeasurement(0, 1000);
    EXPECT_FALSE(analyser_.isReportDue());
    analyser_.addMeasurement(0, 1000);
    EXPECT_TRUE(analyser_.isReportDue());
    ASSERT_TRUE(analyser_.writePendingReport(info_));
    EXPECT_NE(folder_.read("run.txt").find("Frames measured:           1024\n"), std::string::npos);
}

TEST_F(PerformanceReportTest, TheTypedFileNameIsANativePathWhoseBackslashIsPartOfTheName)
{
    String name;
    // The literal holds a single backslash. Taken as a separator it would lead to a file "2.txt"
    // in a folder "run", and the read below would not find the report.
    name.assignUtf8(folder_.native("run\\2").c_str());
    analyser_.setFileName(name);
    analyser_.setFramesCount(1);
    ASSERT_TRUE(analyser_.arm());
    measure({10});
    ASSERT_TRUE(analyser_.writePendingReport(info_));
    EXPECT_NE(folder_.read("run\\2.txt").find("Frames measured:"), std::string::npos) << "one file in the folder";
}

TEST_F(PerformanceReportTest, RunsThatCannotEndOrCannotBeWrittenEndCleanly)
{
    // A run of no blocks would never end: it does not start.
    analyser_.setFramesCount(0);
    EXPECT_FALSE(analyser_.arm());
    // A measurement outside a run is ignored, so blocks may be passed in whether or not the
    // analyser is armed.
    analyser_.addMeasurement(0, 10);
    EXPECT_EQ(analyser_.getCount(), 0);

    // A folder that is a file: nothing is written and the run is over.
    folder_.write("blocker", "x");
    String missing;
    missing.assignUtf8(folder_.native("blocker/run").c_str());
    analyser_.setFileName(missing);
    // An empty name is ignored and the earlier one stays, which keeps the path that can't be
    // written in place for the run below.
    analyser_.setFileName("");
    EXPECT_EQ(analyser_.getFileName(), missing);
    analyser_.setFramesCount(1);
    ASSERT_TRUE(analyser_.arm());
    measure({10});
    // A failed write returns false yet still ends the run. Otherwise the analyser would stay armed
    // and refuse each later run.
    EXPECT_FALSE(analyser_.writePendingReport(info_));
    EXPECT_FALSE(analyser_.isArmed());
    EXPECT_EQ(folder_.read("blocker"), "x");
    EXPECT_TRUE(analyser_.arm());
}

TEST_F(PerformanceReportTest, TheTriggerCommandArmsOnceAndUnknownCommandsAreNotHandled)
{
    const ConstString category("PerformanceValidation");
    struct Case { const char* category; const char* name; };
    // Category and name must match in full and in case: a shortened name, a lower-case one, a
    // foreign category and a category with one letter too many are all turned down.
    const Case unhandled[] = {{"PerformanceValidation", "Trigger"}, {"PerformanceValidation", "exportsettings"},
                              {"Edit", "TriggerExport"}, {"PerformanceValidationX", "TriggerExport"}};
    for (const Case& c : unhandled)
        for (bool perform : {false, true})
            EXPECT_EQ(analyser_.interpretCommand(ConstString(c.category), ConstString(c.name), perform), 0)
                << c.category << " " << c.name;
    EXPECT_FALSE(analyser_.isArmed());
    EXPECT_EQ(analyser_.interpretCommand(category, ConstString("TriggerExport"), false), 1);
    EXPECT_FALSE(analyser_.isArmed()) << "asking does not arm";
    EXPECT_EQ(analyser_.interpretCommand(category, ConstString("TriggerExport"), true), 1);
    EXPECT_TRUE(analyser_.isArmed());
    // During a run even the question is answered with 0, so the answer tells whether the command
    // could be carried out now, not just whether it is known.
    EXPECT_EQ(analyser_.interpretCommand(category, ConstString("TriggerExport"), false), 0);
    EXPECT_EQ(analyser_.interpretCommand(category, ConstString("TriggerExport"), true), 0) << "already armed";
    // The count is changed after arming and still applies to the current run: two blocks are
    // enough to make its report writable.
    analyser_.setFramesCount(2);
    measure({100, 100});
    ASSERT_TRUE(analyser_.writePendingReport(info_));
    EXPECT_EQ(analyser_.interpretCommand(category, ConstString("TriggerExport"), true), 1) << "armed again after the report";
}

// The root is given no analyser and measures into the shared instance. The test therefore ends its
// run by writing the report, so that later users don't find it armed.
TEST(VstRootPerformanceAnalyser, TheRootMeasuresEveryBlockItProcesses)
{
    // The shared buffers are allocated before the root exists and released after the inner scope
    // has let go of it, so the root does not outlive them.
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(64));
    {
        auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 48000.0));
        auto unit = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("unit"));
        root->addChild(unit);
        root->requestRestart();
        root->processPendingRestarts();
        VstRootPerformanceAnalyser& analyser = VstRootPerformanceAnalyser::instance();
        analyser.setFramesCount(3);
        ASSERT_TRUE(analyser.arm());
        for (int64_t b = 0; b < 2; ++b)
            root->processBuffer(0, b * 64);
        EXPECT_EQ(analyser.getCount(), 2);
        EXPECT_FALSE(analyser.isReportDue());
        root->processBuffer(0, 128);
        EXPECT_TRUE(analyser.isReportDue());
        EXPECT_EQ(unit->processCount.load(), 3);
        // The report ends the run.
        VstPerformanceReportInfo info;
        TempFolder folder;
        String name;
        name.assignUtf8(folder.native("root").c_str());
        analyser.setFileName(name);
        EXPECT_TRUE(analyser.writePendingReport(info));
        EXPECT_FALSE(analyser.isArmed());
        root->stopProcessing();
        root->removeChild(unit);
    }
    VstProcessRoot::releaseSharedBuffers();
}

// Arming succeeds, but the measurement is not stored even with a run on, and no report is written.
TEST(VstUnitPerformanceAnalyser, DoesNothing)
{
    VstUnitPerformanceAnalyser analyser;
    EXPECT_EQ(analyser.getFileName(), String("PerformanceAnalyserExport"));
    analyser.setFramesCount(1);
    ASSERT_TRUE(analyser.arm());
    analyser.addMeasurement(0, 10);
    EXPECT_EQ(analyser.getCount(), 0);
    EXPECT_FALSE(analyser.writeReport(VstPerformanceReportInfo()));
}

} // namespace
} // namespace vorn
