// Tests of the crash reporter: the report file, its place and its content after real crashes.
#include "gui/app/crashreporter.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn {
namespace {

namespace fs = std::filesystem;

class CrashReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-crash-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* previous = std::getenv("XDG_DOCUMENTS_DIR");
        hadPrevious_ = previous != nullptr;
        if (previous)
            previous_ = previous;
        ::setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadPrevious_)
            ::setenv("XDG_DOCUMENTS_DIR", previous_.c_str(), 1);
        else
            ::unsetenv("XDG_DOCUMENTS_DIR");
        fs::remove_all(folder_);
    }
    std::string reportText() const
    {
        std::ifstream in(folder_ + "/Tarvolund/CrashDumps/gui_tests.LOG", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

void crashWith(int signal)
{
    CrashReportScope scope;
    ::raise(signal);
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(CrashReporterTest, FatalSignalAppendsAReportAndEndsTheProcess)
{
    // The child must write into this test's folder, so it is forked, not started afresh.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(crashWith(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(crashWith(SIGFPE), ::testing::KilledBySignal(SIGFPE), "");

    const std::string report = reportText();
    const std::string banner = "\r\n" + std::string(67, '=') + "\r\n";
    EXPECT_EQ(countOf(report, banner), 2u) << report;
    EXPECT_EQ(report.rfind(banner, 0), 0u);
    EXPECT_NE(report.find("gui_tests  Build  - "), std::string::npos);
    EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
    EXPECT_NE(report.find("Exception code: C0000090 FLT_INVALID_OPERATION\r\n"), std::string::npos);
    EXPECT_NE(report.find("Stack:\r\n"), std::string::npos);
}

TEST_F(CrashReporterTest, PathsFollowTheExecutable)
{
    CrashReportScope scope;
    EXPECT_TRUE(CrashReporter::isInstalled());
    const std::string logPath = CrashReporter::getLogPath();
    EXPECT_EQ(fs::path(logPath).filename(), "gui_tests.LOG");
    EXPECT_EQ(std::string(CrashReporter::getReportPath()), folder_ + "/Tarvolund/CrashDumps/gui_tests.LOG");
    EXPECT_FALSE(fs::exists(folder_ + "/Tarvolund")) << "folders are made only when a report is written";
    EXPECT_FALSE(CrashReporter::hasCrashed());
}

TEST(CrashReporter, ScopeRestoresThePreviousHandler)
{
    struct sigaction before{};
    ::sigaction(SIGSEGV, nullptr, &before);
    {
        CrashReportScope scope;
        struct sigaction during{};
        ::sigaction(SIGSEGV, nullptr, &during);
        EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    }
    struct sigaction after{};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    EXPECT_FALSE(CrashReporter::isInstalled());
}

TEST(CrashReporter, SignalsMapToExceptionNames)
{
    struct Case
    {
        int signal;
        int detail;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, "ACCESS_VIOLATION"},
        {SIGFPE, FPE_INTDIV, "INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTDIV, "FLT_DIVIDE_BY_ZERO"},
        {SIGILL, ILL_ILLOPC, "ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, "PRIV_INSTRUCTION"},
        {SIGBUS, BUS_ADRALN, "DATATYPE_MISALIGNMENT"},
        {SIGTRAP, TRAP_BRKPT, "BREAKPOINT"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CrashReporter::getExceptionName(CrashReporter::exceptionCodeForSignal(c.signal, c.detail)), c.name)
            << c.signal << "/" << c.detail;
    EXPECT_STREQ(CrashReporter::getExceptionName(0x12345678u), "");
}

} // namespace
} // namespace vorn
