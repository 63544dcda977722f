// Tests of the crash reporter: the report file, its place and its content after real crashes,
// and a crash hook taking the crashes over.
#include "gui/app/crashreporter.h"

#include "gui/app/uhostapplication.h"
#include "environmentsetting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Writes to an address that no page holds: a real access violation, not a raised signal.
__attribute__((noinline)) void writeToUnmappedAddress()
{
    // Read through a volatile, so that the optimiser sees no constant address to warn about.
    volatile uintptr_t where = 16;
    volatile int* address = reinterpret_cast<volatile int*>(uintptr_t(where));
    *address = 1;
}

uintptr_t faultingFunction() { return reinterpret_cast<uintptr_t>(&writeToUnmappedAddress); }

// The faulting function is far smaller than this.
constexpr uintptr_t kFunctionReach = 512;

void crashByFault()
{
    CrashReportScope scope;
    writeToUnmappedAddress();
}

void crashByAbort()
{
    CrashReportScope scope;
    std::abort();
}

void crashInNamedThread()
{
    CrashReportScope scope;
    std::thread worker([] {
        pthread_setname_np(pthread_self(), "Finder");
        writeToUnmappedAddress();
    });
    worker.join();
}

// The text after the marker up to the end of its line.
std::string lineAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + marker.size();
    return text.substr(start, text.find("\r\n", start) - start);
}

// Every "[0x...]" address of the stack lines.
std::vector<uintptr_t> stackAddresses(const std::string& report)
{
    std::vector<uintptr_t> addresses;
    const size_t stack = report.find("Stack:");
    for (size_t at = report.find("[0x", stack); stack != std::string::npos && at != std::string::npos;
         at = report.find("[0x", at + 1))
        addresses.push_back(uintptr_t(std::strtoull(report.c_str() + at + 1, nullptr, 16)));
    return addresses;
}

bool reachesInto(const std::vector<uintptr_t>& addresses, uintptr_t function)
{
    for (uintptr_t address : addresses)
        if (address >= function && address < function + kFunctionReach)
            return true;
    return false;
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

TEST_F(CrashReporterTest, AnAccessViolationIsReportedWithTheFaultingCodeAndStack)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(crashByFault(), ::testing::KilledBySignal(SIGSEGV), "");

    const std::string report = reportText();
    EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos) << report;
    // "Fault address:  " the instruction, its segment:offset and module.
    const std::string fault = lineAfter(report, "Fault address:  ");
    ASSERT_GE(fault.size(), 16u) << report;
    const uintptr_t address = uintptr_t(std::strtoull(fault.substr(0, 16).c_str(), nullptr, 16));
    EXPECT_GE(address, faultingFunction());
    EXPECT_LT(address, faultingFunction() + kFunctionReach);
    EXPECT_NE(fault.find(" gui_tests"), std::string::npos) << fault;
    EXPECT_NE(fault.substr(16, 4), " 00:") << "the segment is counted from 1";

    // The child was forked: its code lay where this process's does.
    std::string expected;
    const auto* code = reinterpret_cast<const unsigned char*>(address);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 16; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%02x ", code[row * 16 + i]);
            expected += hex;
        }
        expected += "\r\n";
    }
    EXPECT_NE(report.find("Bytes at CS:EIP:\r\n" + expected), std::string::npos) << report;
    EXPECT_TRUE(reachesInto(stackAddresses(report), faultingFunction())) << report;
    EXPECT_NE(report.find("Thread: gui_tests ("), std::string::npos) << report;
    EXPECT_NE(report.find("Timestamp is "), std::string::npos) << report;
}

TEST_F(CrashReporterTest, AnAbortIsReported)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(crashByAbort(), ::testing::KilledBySignal(SIGABRT), "");
    const std::string report = reportText();
    EXPECT_NE(report.find("Exception code: 40000015 FATAL_APP_EXIT\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Stack:\r\n"), std::string::npos);
}

TEST_F(CrashReporterTest, AFaultInAnotherThreadNamesThatThreadAndItsStack)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(crashInNamedThread(), ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = reportText();
    EXPECT_NE(report.find("Thread: Finder ("), std::string::npos) << report;
    EXPECT_TRUE(reachesInto(stackAddresses(report), faultingFunction())) << report;
}

TEST_F(CrashReporterTest, TheTitleLineCarriesTheVersionAndBuild)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    CrashReporter::setVersionStrings("1.2.0", "345");
    EXPECT_EXIT(crashWith(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
    CrashReporter::setVersionStrings(nullptr, nullptr);
    EXPECT_NE(reportText().find("gui_tests 1.2.0 Build 345 - "), std::string::npos) << reportText();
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

TEST_F(CrashReporterTest, RelativeFolderTextsInTheEnvironmentNameNoDocumentsFolder)
{
    // A relative text would put the report below whatever folder the program ran in when it
    // crashed.
    const std::string home = folder_ + "/home";
    const struct
    {
        const char* documents;
        const char* home;
        std::string report;
    } cases[] = {
        {"relative/documents", home.c_str(), home + "/Documents/Tarvolund/CrashDumps/gui_tests.LOG"},
        {nullptr, "relative/home", ""},
        {"documents", "home", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.documents ? c.documents : "(none)") + " " + c.home);
        testing::EnvironmentSetting documents("XDG_DOCUMENTS_DIR", c.documents);
        testing::EnvironmentSetting homeSetting("HOME", c.home);
        CrashReportScope scope;
        EXPECT_EQ(std::string(CrashReporter::getReportPath()), c.report.empty() ? CrashReporter::getLogPath() : c.report);
    }
}

// A hook that appends what it was told to a file, with open and write alone as in a signal
// handler: "hook", the name, and "at the fault" when the address lies in the faulting function
// and a context came with it.
class FileHook final : public ICrashHook
{
public:
    explicit FileHook(const std::string& path) : path_(path) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void handleCrash(const CrashInfo& info) override
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        const bool atFault = info.context && info.address >= faultingFunction()
                             && info.address < faultingFunction() + kFunctionReach;
        for (const char* piece : {"hook ", info.name, atFault ? " at the fault" : "", "\n"}) {
            ssize_t written = ::write(fd, piece, std::strlen(piece));
            (void)written;
        }
        ::close(fd);
    }

private:
    std::string path_;
};

// The holder as a component reaches it: through the host's class registry.
ICrashHookHolder* holderFromRegistry()
{
    void* made = nullptr;
    if (UHostApplication::instance().createInstance(ICrashHookHolder::iid().data(), &made) != kResultOk || !made)
        return nullptr;
    void* holder = nullptr;
    if (static_cast<FUnknown*>(made)->queryInterface(ICrashHookHolder::iid().data(), &holder) != kResultOk)
        return nullptr;
    return static_cast<ICrashHookHolder*>(holder);
}

// Exit codes of a child whose hook could not be registered as the holder should allow.
constexpr int kNoHolder = 3;
constexpr int kHolderRefused = 4;

void registerHookOrExit(FileHook& hook)
{
    ICrashHookHolder* holder = holderFromRegistry();
    if (!holder)
        ::_exit(kNoHolder);
    static FileHook second("/dev/null");
    if (holder->setCrashHook(nullptr) || !holder->setCrashHook(&hook) || holder->setCrashHook(&second))
        ::_exit(kHolderRefused);
}

void faultWithHook(const std::string& hookFile)
{
    CrashReportScope scope;
    static FileHook hook(hookFile);
    registerHookOrExit(hook);
    writeToUnmappedAddress();
}

int gAlerts = 0;
bool countAlertAndSuppress(const char16_t*)
{
    ++gAlerts;
    return true;
}

// Two failed dispatches with a hook: both told to the hook once each, the first alerted and
// suppressing the second; exits with the number of alerts, or 9 when a report was written.
void failDispatchesWithHook(const std::string& hookFile, const std::string& reportFile)
{
    CrashReportScope scope;
    static FileHook hook(hookFile);
    registerHookOrExit(hook);
    CrashReporter::setDispatchAlert(&countAlertAndSuppress);
    CrashReporter::dispatchExceptionFilter("vector::_M_range_check");
    CrashReporter::dispatchExceptionFilter("second");
    ::_exit(fs::exists(reportFile) || CrashReporter::hasCrashed() ? 9 : gAlerts);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A hook that, told of the first fault, has a second thread fault as well and goes on only once
// that thread sleeps (in its own handler) or after 5 s; then it notes that it finished its work.
class SlowHook final : public ICrashHook
{
public:
    explicit SlowHook(const std::string& path) : path_(path) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void handleCrash(const CrashInfo& info) override
    {
        secondMayFault.store(true);
        const std::string stat = "/proc/self/task/" + std::to_string(second.load()) + "/stat";
        for (int i = 0; i < 5000 && !sleeps(stat.c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        for (const char* piece : {"hook ", info.name, " finished\n"}) {
            ssize_t written = ::write(fd, piece, std::strlen(piece));
            (void)written;
        }
        ::close(fd);
    }
    std::atomic<bool> secondMayFault{false};
    std::atomic<pid_t> second{0};

private:
    // Whether the thread's state is sleeping ("S" after the name in parentheses).
    static bool sleeps(const char* statPath)
    {
        char text[512] = {0};
        const int fd = ::open(statPath, O_RDONLY);
        if (fd < 0)
            return false;
        const ssize_t n = ::read(fd, text, sizeof(text) - 1);
        ::close(fd);
        const char* nameEnd = n > 0 ? std::strrchr(text, ')') : nullptr;
        return nameEnd && nameEnd[1] == ' ' && nameEnd[2] == 'S';
    }
    std::string path_;
};

// Two threads fault at once: the first is told, the second faults while the first handles it.
void faultInTwoThreads(const std::string& hookFile)
{
    CrashReportScope scope;
    static SlowHook hook(hookFile);
    ICrashHookHolder* holder = holderFromRegistry();
    if (!holder || !holder->setCrashHook(&hook))
        ::_exit(kNoHolder);
    std::thread secondThread([] {
        hook.second.store(pid_t(::syscall(SYS_gettid)));
        while (!hook.secondMayFault.load()) {
        }
        writeToUnmappedAddress();
    });
    while (hook.second.load() == 0) {
    }
    writeToUnmappedAddress();
    secondThread.join();
}

// A second thread's fault while the first one's is handled (a damaged structure that several
// threads read) waits for that handling, which then ends the process: the report is not cut off
// by the second fault's default action.
TEST_F(CrashReporterTest, AFaultOfAnotherThreadWhileOneIsReportedWaitsForTheReport)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string hookFile = folder_ + "/hook.txt";
    EXPECT_EXIT(faultInTwoThreads(hookFile), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(fileText(hookFile), "hook ACCESS_VIOLATION finished\n");
}

TEST_F(CrashReporterTest, ARegisteredHookTakesAFaultOverAndNoReportIsWritten)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string hookFile = folder_ + "/hook.txt";
    EXPECT_EXIT(faultWithHook(hookFile), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(fileText(hookFile), "hook ACCESS_VIOLATION at the fault\n");
    EXPECT_FALSE(fs::exists(folder_ + "/Tarvolund")) << reportText();
}

TEST_F(CrashReporterTest, AHookIsToldOfEachFailedDispatchOnceAndTheAlertStillComes)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string hookFile = folder_ + "/hook.txt";
    EXPECT_EXIT(failDispatchesWithHook(hookFile, folder_ + "/Tarvolund/CrashDumps/gui_tests.LOG"),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(fileText(hookFile), "hook vector::_M_range_check\nhook second\n");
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
