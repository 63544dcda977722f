// Fuzz harness of the MIDI timecode reader fed from outside: system-exclusive messages of any
// length (full frames, time-code responses and machine-control command walks among them), short
// messages of any status and data, and ticks of the transport clock in between, which run the
// reader's task and the transport's queued locates and starts.
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tgtransport.h"
#include "transport/tmtcreader.h"
#include "transport/ttimer.h"

#include "collect/fmessage.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace vorn;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The clock of the transport: its timer thread waits until the input ends, and the harness
// ticks it at the user interface's idle message at the times the input gives.
class InputClock final : public ITimerSource
{
public:
    void wait(int32_t) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    double milliseconds() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void tickAfter(double milliseconds)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now_ += milliseconds;
        }
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        TTimer::current()->notify(idle.get());
    }
    double seconds()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_ / 1000.0;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    double now_ = 1000.0;
};

} // namespace

// Byte 0: bit 0 frame-rate detection, bits 1-3 half the lock frames; byte 1: the project's
// timecode kind. Then a byte below 80 ticks the clock that many times 10 ms on; F0 starts a
// system-exclusive message as long as the next byte says, taken from the bytes after it; any
// other byte is the status of a short message with the next two bytes as its data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 14)
        return 0;
    InputClock clock;
    auto transport = IPtr<TGTransport>::adopt(new TGTransport(&clock));
    require(transport->initialise());
    transport->setFrameRateKind(data[1] % kTimeKindCount);
    auto reader = IPtr<TMtcReader>::adopt(new TMtcReader(transport.get()));
    TMtcTolerances tolerances;
    tolerances.detectFrameRate = (data[0] & 1) != 0;
    tolerances.lockValue = 2 * ((data[0] >> 1) & 7);
    reader->setTolerances(tolerances);
    reader->activate();
    reader->syncActivate();
    for (size_t at = 2; at < size;) {
        const uint8_t op = data[at];
        if (op < 0x80) {
            clock.tickAfter(10.0 * op);
            at++;
        } else if (op == 0xF0 && at + 1 < size) {
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            auto sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(data + at + 2, int32_t(length), clock.seconds()));
            require(reader->receiveEvent(sysex.get()) == 0);
            at += 2 + length;
        } else {
            const uint8_t first = at + 1 < size ? data[at + 1] : 0;
            const uint8_t second = at + 2 < size ? data[at + 2] : 0;
            auto event = IPtr<PMidiEvent>::adopt(new PMidiEvent(op, first, second, clock.seconds()));
            require(reader->receiveEvent(event.get()) == 0);
            at += 3;
        }
        const int32_t state = reader->getLockState();
        require(state == TMtcReader::kIdle || state == TMtcReader::kLocking || state == TMtcReader::kLocked);
        require(std::isfinite(transport->getLocateTarget().getSeconds()));
        require(std::isfinite(transport->getPositionSeconds()));
        reader->getStatusText();
    }
    reader->deactivate();
    reader = nullptr;
    clock.open();
    transport->shutdown();
    return 0;
}
