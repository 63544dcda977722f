// The crash reporter: a process-wide handler of fatal signals that appends a short report to
// the crash log, installed around the program's run by CrashReportScope; and the holder through
// which a component takes crash handling over with a hook of its own.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// What a crash hook is told of a crash: the Windows-style exception code and its name (a C++
// exception's text for a failed dispatch), the faulting instruction (0 when unknown) and the
// signal's processor context (a ucontext_t; null for a failed dispatch).
struct CrashInfo
{
    uint32_t code = 0;
    const char* name = "";
    uintptr_t address = 0;
    const void* context = nullptr;
};

// An object that takes crash handling over. A fatal signal calls it from the signal handler,
// on the faulting thread: only async-signal-safe calls belong there.
class ICrashHook : public FUnknown
{
public:
    virtual void handleCrash(const CrashInfo& info) = 0;

protected:
    ~ICrashHook() override = default;
};

// The one holder of the crash hook, made through the class registry by its class identifier
// {05C15D6C-3EA3-41C1-B41A-86E441AC35FE}, which also names this interface. It is static: its
// reference counting does nothing.
class ICrashHookHolder : public FUnknown
{
public:
    static const FUID& iid();

    // Keeps the hook (one reference) for the rest of the process; false when a hook is kept
    // already or none is given.
    virtual bool setCrashHook(ICrashHook* hook) = 0;

protected:
    ~ICrashHookHolder() override = default;
};

// Installs the crash handler on construction and restores the previous handlers on destruction.
// Construct it on the main thread before other threads start.
class CrashReportScope
{
public:
    CrashReportScope();
    ~CrashReportScope();
    CrashReportScope(const CrashReportScope&) = delete;
    CrashReportScope& operator=(const CrashReportScope&) = delete;
};

namespace CrashReporter {

// Installs the handlers (once; a second call does nothing) and fixes the log path.
void installCrashHandler();
void removeCrashHandler();
bool isInstalled();
// True once a report was written in this process.
bool hasCrashed();
// The executable's path with its extension replaced by "LOG" (a name without such an
// extension gets ".LOG" appended, never the executable's own path).
const char* getLogPath();
// The file the next report goes to: the crash-dump folder under the user's documents folder
// (made when the report is written), else the log path beside the executable. Empty before
// installation.
const char* getReportPath();
// The version and build texts of the report's title line, copied (8-bit, each cut at 63 bytes);
// null is empty. Set on the GUI thread while no report is written.
void setVersionStrings(const char* version, const char* build);
// The name of a Windows-style exception code ("ACCESS_VIOLATION"), empty for unknown codes.
const char* getExceptionName(uint32_t code);
// The exception code that stands for a fatal signal and its detail code.
uint32_t exceptionCodeForSignal(int signal, int detail);

// The exception code of a C++ exception, as the report names it.
constexpr uint32_t kCppExceptionCode = 0xE06D7363u;
// Shows the message that tells the user of a failed dispatch and answers true when the user
// wants no further ones (Cancel). The application shell sets it; none shows nothing.
using DispatchAlert = bool (*)(const char16_t* message);
// Answers the previous alert.
DispatchAlert setDispatchAlert(DispatchAlert alert);
// The guard of one dispatch of the message loop that ended with an exception (its text, null
// when it has none). A registered crash hook is told first (once). Nothing more once the user
// suppressed these messages. Otherwise, without a hook, the report is appended (when the
// handler is installed: the exception code kCppExceptionCode named by the text, no fault
// address, the stack of the loop), then the dispatch alert tells the user, with the program's
// file name and the report's path. True: the dispatch is given up and the loop goes on. GUI
// thread only.
bool dispatchExceptionFilter(const char* what);

} // namespace CrashReporter

} // namespace vorn
