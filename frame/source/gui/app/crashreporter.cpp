// The crash reporter. The report is written from the signal handler, so everything it uses there
// is async-signal-safe: plain write(2) of text formatted by hand into fixed buffers. The guard of
// a failed dispatch writes the same report on the GUI thread and then tells the user. A crash
// hook, once registered, is told instead of writing a report.
#include "gui/app/crashreporter.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/writewhole.h"
#include "collect/utranslator.h"
#include "storage/applicationfolders.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace vorn {

namespace {

constexpr const char16_t* kDispatchMessage =
    u"A serious problem has occurred: Please try to save your project under another name and then restart %s. If "
    u"this problem persists please contact Tarvolund Technical Support with a description of what you do to create "
    u"this problem, and the created file %s.";
constexpr const char16_t* kDispatchSuppressHint =
    u"Click 'OK' to be informed about further occurences of serious problems, or 'Cancel' to suppress these warnings "
    u"in case of cascading warnings!";

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
constexpr size_t kPathSize = 4096;

struct CrashState
{
    bool installed = false;
    volatile sig_atomic_t crashed = 0;
    char modulePath[kPathSize] = {0};
    char logPath[kPathSize] = {0};
    char reportPath[kPathSize] = {0};
    char dumpFolders[3][kPathSize] = {{0}};
    char dumpPath[kPathSize] = {0};
    long utcOffsetSeconds = 0;
    char version[64] = {0};
    char build[64] = {0};
    // The executable's modification time (ELF files carry no link time) and its calendar text.
    unsigned long moduleTime = 0;
    char moduleTimeText[32] = {0};
    struct sigaction previous[kSignalCount];
    stack_t previousStack{};
    void* alternateStack = nullptr;
};

CrashState gCrash;
// The thread that handles a fatal signal, 0 while none does: the first one to fault. Lock-free,
// as the handler reads and writes it.
std::atomic<long> gHandlingThread{0};
static_assert(std::atomic<long>::is_always_lock_free);
// How long a thread that faults while another one's fault is handled waits for that handling to
// end the process, in steps of 10 ms, before it takes the default action itself.
constexpr int kOtherFaultWaitSteps = 1000;
// Set when the user asked for no further messages of failed dispatches; kept until the end.
bool gDispatchSuppressed = false;
CrashReporter::DispatchAlert gDispatchAlert = nullptr;

struct ExceptionName
{
    uint32_t code;
    const char* name;
};

constexpr ExceptionName kExceptionNames[] = {
    {0x80000001u, "GUARD_PAGE"},
    {0x80000002u, "DATATYPE_MISALIGNMENT"},
    {0x80000003u, "BREAKPOINT"},
    {0x80000004u, "SINGLE_STEP"},
    {0xC0000005u, "ACCESS_VIOLATION"},
    {0xC0000006u, "IN_PAGE_ERROR"},
    {0xC0000008u, "INVALID_HANDLE"},
    {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "INVALID_DISPOSITION"},
    {0xC000008Cu, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "FLT_INEXACT_RESULT"},
    {0xC0000090u, "FLT_INVALID_OPERATION"},
    {0xC0000091u, "FLT_OVERFLOW"},
    {0xC0000092u, "FLT_STACK_CHECK"},
    {0xC0000093u, "FLT_UNDERFLOW"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "INT_OVERFLOW"},
    {0xC0000096u, "PRIV_INSTRUCTION"},
    {0xC00000FDu, "STACK_OVERFLOW"},
    // abort() has no Windows exception code of its own; this is the code of a fatal application exit.
    {0x40000015u, "FATAL_APP_EXIT"},
};

// The registered crash hook, read by the signal handler: a lock-free atomic pointer.
std::atomic<ICrashHook*> gCrashHook{nullptr};

// The static holder the class registry hands out.
class CrashHookHolder final : public ICrashHookHolder
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (ICrashHookHolder::iid().equals(iid) || FUnknown::iid().equals(iid)) {
            *obj = static_cast<ICrashHookHolder*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool setCrashHook(ICrashHook* hook) override
    {
        if (!hook)
            return false;
        hook->addRef();
        ICrashHook* none = nullptr;
        if (gCrashHook.compare_exchange_strong(none, hook))
            return true;
        hook->release();
        return false;
    }
};

CrashHookHolder gCrashHookHolder;

FUnknown* crashHookHolder() { return &gCrashHookHolder; }

const MetaClass crashHookHolderClass(nullptr, &crashHookHolder, ICrashHookHolder::iid().data(), nullptr);

// A fixed buffer that text and numbers are appended to without allocating.
class ReportLine
{
public:
    void text(const char* s)
    {
        while (s && *s && length_ < sizeof(buffer_) - 1)
            buffer_[length_++] = *s++;
    }
    void repeat(char c, int count)
    {
        for (int i = 0; i < count && length_ < sizeof(buffer_) - 1; ++i)
            buffer_[length_++] = c;
    }
    void number(unsigned long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value && n < 24);
        repeat('0', minDigits - n);
        while (n > 0)
            repeat(digits[--n], 1);
    }
    void hex(unsigned long value, int digits, bool upper = true)
    {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            repeat(set[(value >> shift) & 0xF], 1);
    }
    void writeTo(int fd)
    {
        writeWhole(fd, buffer_, length_);
        length_ = 0;
    }

private:
    char buffer_[1024];
    size_t length_ = 0;
};

const char* fileNamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool copyText(char* destination, const char* source, size_t size)
{
    const size_t length = std::strlen(source);
    if (length >= size)
        return false;
    std::memcpy(destination, source, length + 1);
    return true;
}

void buildLogPath()
{
    copyText(gCrash.logPath, gCrash.modulePath, kPathSize - 5);
    char* name = const_cast<char*>(fileNamePart(gCrash.logPath));
    char* dot = std::strrchr(name, '.');
    if (dot && std::strlen(dot + 1) > 2) {
        std::memcpy(dot + 1, "LOG", 4);
        return;
    }
    std::strcat(gCrash.logPath, ".LOG");
}

bool makeFolder(const char* path)
{
    return ::mkdir(path, 0755) == 0 || errno == EEXIST;
}

// The report's place: the crash-dump folder under the user's documents folder, else the log
// path beside the executable. Only the texts are made here; the folders are made when a report
// is written, so that a run without a crash leaves nothing behind.
void buildReportPath()
{
    copyText(gCrash.reportPath, gCrash.logPath, kPathSize);
    gCrash.dumpFolders[0][0] = 0;
    const char* documents = absoluteEnvironmentFolder("XDG_DOCUMENTS_DIR");
    char folder[kPathSize];
    if (documents) {
        if (!copyText(folder, documents, kPathSize))
            return;
    } else {
        const char* home = absoluteEnvironmentFolder("HOME");
        if (!home || std::strlen(home) + 16 >= kPathSize)
            return;
        std::strcpy(folder, home);
        std::strcat(folder, "/Documents");
    }
    const char* name = fileNamePart(gCrash.logPath);
    if (std::strlen(folder) + std::strlen("/Tarvolund/CrashDumps/") + std::strlen(name) >= kPathSize)
        return;
    copyText(gCrash.dumpFolders[0], folder, kPathSize);
    std::strcat(folder, "/Tarvolund");
    copyText(gCrash.dumpFolders[1], folder, kPathSize);
    std::strcat(folder, "/CrashDumps");
    copyText(gCrash.dumpFolders[2], folder, kPathSize);
    std::strcat(folder, "/");
    std::strcat(folder, name);
    copyText(gCrash.dumpPath, folder, kPathSize);
    copyText(gCrash.reportPath, folder, kPathSize);
}

// In the signal handler: mkdir and open are async-signal-safe.
int openReportFile()
{
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC;
    if (gCrash.dumpFolders[0][0] && makeFolder(gCrash.dumpFolders[0]) && makeFolder(gCrash.dumpFolders[1])
        && makeFolder(gCrash.dumpFolders[2])) {
        const int fd = ::open(gCrash.dumpPath, flags, 0644);
        if (fd >= 0)
            return fd;
    }
    return ::open(gCrash.logPath, flags, 0644);
}

// Local calendar fields from a UTC time and the offset taken at installation (localtime_r is
// not async-signal-safe).
void localFields(time_t now, int& day, int& month, int& year, int& hour, int& minute)
{
    long long t = (long long)now + gCrash.utcOffsetSeconds;
    long long days = t / 86400;
    long long seconds = t % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    hour = int(seconds / 3600);
    minute = int(seconds % 3600 / 60);
    // Civil date from days since 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yearOfEra + era * 400 + (month <= 2));
}

// The instruction that faulted; 0 where the context does not tell it.
uintptr_t instructionAddress(const void* context)
{
    if (!context)
        return 0;
    const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(user->uc_mcontext.pc);
#else
    return 0;
#endif
}

// The loaded object and its loadable segment (counted from 1) that hold an address.
struct ModuleHit
{
    uintptr_t address = 0;
    const char* name = nullptr;
    int segment = 0;
    uintptr_t offset = 0;
};

int findModule(dl_phdr_info* info, size_t, void* data)
{
    auto* hit = static_cast<ModuleHit*>(data);
    int segment = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++segment;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (hit->address >= start && hit->address < start + header.p_memsz) {
            hit->name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : gCrash.modulePath;
            hit->segment = segment;
            hit->offset = hit->address - start;
            return 1;
        }
    }
    return 0;
}

// The report of an exception of the code, named by the text, at the instruction address (0
// when unknown).
void writeCrashReport(int fd, uint32_t code, const char* name, uintptr_t address)
{
    ReportLine line;
    line.text("\r\n");
    line.repeat('=', 67);
    line.text("\r\n");
    line.writeTo(fd);

    int day, month, year, hour, minute;
    localFields(::time(nullptr), day, month, year, hour, minute);
    line.text(fileNamePart(gCrash.modulePath));
    line.text(" ");
    line.text(gCrash.version);
    line.text(" Build ");
    line.text(gCrash.build);
    line.text(" - ");
    line.number(unsigned(day));
    line.text(".");
    line.number(unsigned(month));
    line.text(".");
    line.number(unsigned(year), 4);
    line.text(" ");
    line.number(unsigned(hour));
    line.text(":");
    line.number(unsigned(minute), 2);
    line.text("\r\n");
    line.repeat('-', 67);
    line.text("\r\n");
    if (gCrash.moduleTimeText[0]) {
        line.text("Timestamp is ");
        line.hex(gCrash.moduleTime, 8, false);
        line.text(" (");
        line.text(gCrash.moduleTimeText);
        line.text(")\r\n");
        line.text(gCrash.modulePath);
        line.text("\r\n");
        line.repeat('-', 67);
        line.text("\r\n");
    }
    line.writeTo(fd);

    line.text("Exception code: ");
    line.hex(code, 8);
    line.text(" ");
    line.text(name);
    line.text("\r\n");
    // The address of the faulting instruction, its segment and offset in the module that holds it.
    ModuleHit hit;
    hit.address = address;
    if (hit.address)
        dl_iterate_phdr(&findModule, &hit);
    line.text("Fault address:  ");
    line.hex(hit.address, 16);
    line.text(" ");
    line.hex((unsigned long)hit.segment, 2);
    line.text(":");
    line.hex(hit.offset, 8);
    line.text(" ");
    line.text(hit.name ? fileNamePart(hit.name) : "");
    line.text("\r\n");
    line.writeTo(fd);

    // The code bytes there, read by the kernel so that an unreadable address fails cleanly.
    unsigned char bytes[32];
    iovec local{bytes, sizeof(bytes)};
    iovec remote{reinterpret_cast<void*>(hit.address), sizeof(bytes)};
    const bool readable = hit.address && ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof(bytes));
    line.text("Bytes at CS:EIP:\r\n");
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 16; ++i) {
            if (readable)
                line.hex(bytes[row * 16 + i], 2, false);
            else
                line.text("??");
            line.text(" ");
        }
        line.text("\r\n");
    }
    line.writeTo(fd);

    // The thread that faulted, by the name it was given and its id.
    char threadName[17] = {0};
    ::prctl(PR_GET_NAME, threadName, 0, 0, 0);
    line.text("Thread: ");
    line.text(threadName);
    line.text(" (");
    line.number((unsigned long)::syscall(SYS_gettid));
    line.text(")\r\n");
    line.text("Stack:\r\n");
    line.writeTo(fd);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    line.text("\r\n");
    line.writeTo(fd);
}

void crashFilter(int signal, siginfo_t* info, void* context)
{
    // A crash while reporting goes straight to the default action. A fault of another thread
    // meanwhile (several threads reading one damaged structure) waits for the report, which then
    // ends the process, rather than end it at once with the report cut off.
    const long self = ::syscall(SYS_gettid);
    long handling = 0;
    if (!gHandlingThread.compare_exchange_strong(handling, self) && handling != self) {
        const timespec step{0, 10 * 1000 * 1000};
        for (int i = 0; i < kOtherFaultWaitSteps; ++i)
            ::nanosleep(&step, nullptr);
    } else if (handling == 0) {
        const uint32_t code = CrashReporter::exceptionCodeForSignal(signal, info ? info->si_code : 0);
        if (ICrashHook* hook = gCrashHook.load()) {
            CrashInfo crash;
            crash.code = code;
            crash.name = CrashReporter::getExceptionName(code);
            crash.address = instructionAddress(context);
            crash.context = context;
            hook->handleCrash(crash);
        } else {
            gCrash.crashed = 1;
            const int fd = openReportFile();
            if (fd >= 0) {
                writeCrashReport(fd, code, CrashReporter::getExceptionName(code), instructionAddress(context));
                ::close(fd);
            }
        }
    }
    // Continuing after a fatal signal is not safe: restore the default action and raise again,
    // so the process ends as it would have without the reporter.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

const FUID& ICrashHookHolder::iid()
{
    static const FUID id = FUID::fromInts(0x05C15D6C, 0x3EA341C1, 0xB41A86E4, 0x41AC35FE);
    return id;
}

CrashReportScope::CrashReportScope() { CrashReporter::installCrashHandler(); }

CrashReportScope::~CrashReportScope() { CrashReporter::removeCrashHandler(); }

namespace CrashReporter {

void installCrashHandler()
{
    if (gCrash.installed)
        return;
    const ssize_t length = ::readlink("/proc/self/exe", gCrash.modulePath, kPathSize - 1);
    gCrash.modulePath[length > 0 ? length : 0] = 0;
    if (length <= 0)
        copyText(gCrash.modulePath, "vorn", kPathSize);
    buildLogPath();
    buildReportPath();

    const time_t now = ::time(nullptr);
    struct tm local{};
    if (::localtime_r(&now, &local))
        gCrash.utcOffsetSeconds = local.tm_gmtoff;
    struct stat file{};
    char text[32] = {0};
    if (::stat(gCrash.modulePath, &file) == 0 && ::ctime_r(&file.st_mtime, text)) {
        gCrash.moduleTime = (unsigned long)file.st_mtime;
        if (char* end = std::strchr(text, '\n'))
            *end = 0;
        copyText(gCrash.moduleTimeText, text, sizeof(gCrash.moduleTimeText));
    }

    // backtrace loads its unwinder on first use, which may allocate: do it now, not in the handler.
    void* frame;
    ::backtrace(&frame, 1);

    // An alternate stack lets the handler run after a stack overflow.
    const size_t stackSize = size_t(SIGSTKSZ) < 65536 ? 65536 : size_t(SIGSTKSZ);
    gCrash.alternateStack = std::malloc(stackSize);
    if (gCrash.alternateStack) {
        stack_t stack{};
        stack.ss_sp = gCrash.alternateStack;
        stack.ss_size = stackSize;
        ::sigaltstack(&stack, &gCrash.previousStack);
    }

    struct sigaction action{};
    action.sa_sigaction = &crashFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &gCrash.previous[i]);
    gCrash.installed = true;
}

void removeCrashHandler()
{
    if (!gCrash.installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &gCrash.previous[i], nullptr);
    if (gCrash.alternateStack) {
        ::sigaltstack(&gCrash.previousStack, nullptr);
        std::free(gCrash.alternateStack);
        gCrash.alternateStack = nullptr;
    }
    gCrash.installed = false;
}

bool isInstalled() { return gCrash.installed; }

void setVersionStrings(const char* version, const char* build)
{
    auto cut = [](char* destination, size_t size, const char* source) {
        size_t n = 0;
        for (; source && source[n] && n + 1 < size; ++n)
            destination[n] = source[n];
        destination[n] = 0;
    };
    cut(gCrash.version, sizeof(gCrash.version), version);
    cut(gCrash.build, sizeof(gCrash.build), build);
}

bool hasCrashed() { return gCrash.crashed != 0; }

const char* getLogPath() { return gCrash.logPath; }

const char* getReportPath() { return gCrash.reportPath; }

const char* getExceptionName(uint32_t code)
{
    for (const ExceptionName& entry : kExceptionNames)
        if (entry.code == code)
            return entry.name;
    return "";
}

uint32_t exceptionCodeForSignal(int signal, int detail)
{
    switch (signal) {
    case SIGSEGV:
        return 0xC0000005u;
    case SIGBUS:
        return detail == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return detail == ILL_PRVOPC ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (detail) {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        default:
            return 0xC0000090u;
        }
    case SIGTRAP:
        return detail == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    case SIGABRT:
        return 0x40000015u;
    default:
        return 0;
    }
}

DispatchAlert setDispatchAlert(DispatchAlert alert)
{
    const DispatchAlert previous = gDispatchAlert;
    gDispatchAlert = alert;
    return previous;
}

bool dispatchExceptionFilter(const char* what)
{
    ICrashHook* hook = gCrashHook.load();
    if (hook) {
        CrashInfo crash;
        crash.code = kCppExceptionCode;
        crash.name = what ? what : "";
        hook->handleCrash(crash);
    }
    if (gDispatchSuppressed)
        return true;
    if (!hook && gCrash.installed) {
        gCrash.crashed = 1;
        const int fd = openReportFile();
        if (fd >= 0) {
            writeCrashReport(fd, kCppExceptionCode, what ? what : "", 0);
            ::close(fd);
        }
    }
    if (!gDispatchAlert)
        return true;
    String program;
    program.assignUtf8(fileNamePart(gCrash.modulePath));
    String report;
    report.assignUtf8(gCrash.reportPath);
    const char16_t* const inserts[] = {program.text16(), report.text16()};
    std::u16string message;
    size_t insert = 0;
    for (const char16_t* c = UTranslator::translateText(kDispatchMessage); *c; ++c) {
        if (c[0] == u'%' && c[1] == u's' && insert < 2) {
            message += inserts[insert++];
            ++c;
        } else {
            message += *c;
        }
    }
    message += u"\n\n";
    message += UTranslator::translateText(kDispatchSuppressHint);
    if (gDispatchAlert(message.c_str()))
        gDispatchSuppressed = true;
    return true;
}

} // namespace CrashReporter

} // namespace vorn
