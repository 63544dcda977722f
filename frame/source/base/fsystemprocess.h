// FSystemProcess: an external program started with arguments, watched for its end by the
// process-wide monitor thread, and ISystemProcessListener, which hears of that end.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class FSystemProcess;

class ISystemProcessListener
{
public:
    // The program has ended. Called from the monitor thread ("FSystemProcess Monitor Thread"),
    // or from the thread that calls poll or stop: implementations tolerate both.
    virtual void onProcessEnded(FSystemProcess* process) = 0;

protected:
    ~ISystemProcessListener() = default;
};

// Starts a program with arguments, can bring its window to the front and stops it. A process
// with a listener is watched by the monitor thread, which tells the listener within about 200 ms
// after the program has ended (where the system refuses that thread, the next watched start makes
// it again, and poll tells meanwhile). The program's arguments reach it exactly as given (no shell reads
// them); it inherits the environment and the current folder, but no open files: its standard
// input and output are the null device, and it runs in a session of its own, out of reach of the
// terminal this program was started from. start, stop, poll, bringToFront and the destructor
// belong to the GUI thread.
class FSystemProcess : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FSystemProcess, CmObject)

    // Flag bit 0: leave the program running when the object stops or is destroyed.
    static constexpr int32_t kLeaveRunning = 1 << 0;

    FSystemProcess();
    // The listener is not referenced and must outlive the object.
    explicit FSystemProcess(const ConstString& program, ISystemProcessListener* listener = nullptr,
                            int32_t flags = 0);
    FSystemProcess(const FSystemProcess&) = delete;
    FSystemProcess& operator=(const FSystemProcess&) = delete;

    // Starts the program (searched along PATH when the path has no folder) with the arguments
    // (null: none). False when it cannot be started, and while an earlier program of this object
    // still runs; the object then stays as it was.
    bool start(const std::vector<String>* arguments = nullptr);
    // False before start and after stop. Otherwise true; when the program has ended and a
    // listener is set, the listener is told (again on every poll) and the monitor forgets it.
    bool poll();
    // Kills the program (unless kLeaveRunning is set) and forgets it. Does nothing when not running.
    void stop();
    // Hides and shows again the first top-level window of the running program, which brings it
    // up; false when nothing runs, the program has no window, or there is no display.
    bool bringToFront();
    // Brings the running program's window to the front; when there is none, starts the program.
    void launchOrShow(const std::vector<String>* arguments = nullptr);

    const String& getProgram() const { return program_; }
    int32_t getFlags() const { return flags_; }
    // The command line of the last start, kept as a record: the quoted program path, then for
    // every argument a blank and the argument in double quotes. The system gets the arguments
    // one by one, never this text.
    const String& getCommandLine() const { return commandLine_; }

    // An idle process object with the same program, listener and flags.
    CmObject* clone() const override;

protected:
    ~FSystemProcess() override;

private:
    struct ProcessBlock;
    friend class MonitorThread;

    // The program has ended. Under the process lock.
    bool hasEnded();
    // Gives up the started program; one still running is no longer waited for here.
    void closeHandle();

    ISystemProcessListener* listener_ = nullptr;
    std::unique_ptr<ProcessBlock> process_;
    std::atomic<bool> running_{false};
    int32_t flags_ = 0;
    String program_;
    String commandLine_;
};

} // namespace vorn
