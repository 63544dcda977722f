// A back end of RtAudio's for the tests of the devices over RtAudio: one stereo output, and a
// stereo input when asked (of the output's device or of its own), whose stream starts, stops and
// calls back, and whose devices are listed, as the test scripts it.
#pragma once

#include "velkor/tests/velkortesting.h"

#include "testgate.h"

#include <RtAudio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

// An output buffer the hardware does not let the callback write yet, as a thread descheduled
// inside its write: the first write to it, on whatever thread, waits inside the write until
// release. The page is kept unwritable and the fault it makes waits in the handler, which then
// makes it writable and returns, so that the write goes on. One at a time; faults elsewhere go to
// the handler there was before. The test's thread, except for the write. The destruction lets a
// write still waiting go on and waits until one counted in the handler has left it; a fault just
// then, and the write itself, go on after that, so the writing thread is joined before the
// buffer is destroyed.
class StalledBuffer
{
public:
    explicit StalledBuffer(size_t floats)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes_ = (floats * sizeof(float) + page - 1) / page * page;
        void* memory = mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        memory_ = memory;
        struct sigaction action{};
        action.sa_sigaction = &StalledBuffer::onFault;
        // On the alternate stack when the thread has one: a fault on a thread whose stack is
        // spent is still handled.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        active() = this;
        installed_ = sigaction(SIGSEGV, &action, &previous()) == 0;
        if (!installed_)
            active() = nullptr;
    }
    ~StalledBuffer()
    {
        release();
        if (installed_) {
            // A fault from now on goes to the handler before; one already inside ours returns
            // once it has made the page writable.
            sigaction(SIGSEGV, &previous(), nullptr);
            while (inHandler().load() != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            active() = nullptr;
        }
        if (memory_)
            munmap(memory_, bytes_);
    }
    StalledBuffer(const StalledBuffer&) = delete;
    StalledBuffer& operator=(const StalledBuffer&) = delete;

    // Whether the page was mapped and the handler installed; a buffer that is not ok has no data.
    bool ok() const { return installed_; }
    float* data() const { return static_cast<float*>(memory_); }
    // Whether a write waits, waiting at most 10 s for one to begin.
    bool waitEntered() const
    {
        return waitFor([this] { return entered_.load(); });
    }
    // Lets the write go on; it may be called more than once.
    void release() { released_.store(true); }

private:
    static StalledBuffer*& active()
    {
        static StalledBuffer* buffer = nullptr;
        return buffer;
    }
    static struct sigaction& previous()
    {
        static struct sigaction action{};
        return action;
    }
    // The threads inside the handler now: counted before it looks at the buffer, so that the
    // destruction does not free the buffer under it.
    static std::atomic<int>& inHandler()
    {
        static std::atomic<int> count{0};
        return count;
    }
    // Only what a signal handler may do: atomics, sleeps and the system calls.
    static void onFault(int, siginfo_t* info, void*)
    {
        ++inHandler();
        StalledBuffer* buffer = active();
        const auto* at = static_cast<const char*>(info->si_addr);
        const auto* begin = buffer ? static_cast<const char*>(buffer->memory_) : nullptr;
        if (!buffer || at < begin || at >= begin + buffer->bytes_) {
            // The fault comes again on the return, to the handler before.
            sigaction(SIGSEGV, &previous(), nullptr);
            --inHandler();
            return;
        }
        buffer->entered_.store(true);
        const timespec pause{0, 1000000};
        while (!buffer->released_.load())
            nanosleep(&pause, nullptr);
        mprotect(buffer->memory_, buffer->bytes_, PROT_READ | PROT_WRITE);
        --inHandler();
    }

    void* memory_ = nullptr;
    size_t bytes_ = 0;
    bool installed_ = false;
    std::atomic<bool> entered_{false};
    std::atomic<bool> released_{false};
};

// One stereo output whose stream opens and, as asked, starts or fails to start, and stops or
// fails to stop, the way a back end does: through RtAudio's own error report. It calls back only
// when the test makes it; stops may come from another thread (a watchdog's).
class ScriptedBackEnd final : public RtApi
{
public:
    explicit ScriptedBackEnd(bool startFails, bool withInput = false) : startFails_(startFails), withInput_(withInput)
    {
    }
    // As a back end's end joins its callback thread: a callback that has left the device but not
    // yet the back end finishes first.
    ~ScriptedBackEnd() override
    {
        while (inCallback.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ended)
            ended->store(true);
    }

    // How stops go: the stream stops; the back end reports an error after it marked the stream
    // stopped, the hardware still playing; the stop throws; the stream neither stops nor closes;
    // the stream stops once no callback runs, as a back end waits for its callback thread.
    enum class StopKind
    {
        kStops,
        kReportsError,
        kThrows,
        kStuck,
        kAfterCallbacks
    };

    // Opens from now on fail, or succeed with the given block size (0: the size asked for).
    bool opensFail = false;
    // Set: the input's side of every open fails (another program holds the microphone), the
    // output's opens.
    bool inputOpensFail = false;
    // Cleared: the device was unplugged. The back end lists no device, and the stream neither
    // opens nor starts.
    std::atomic<bool> present{true};
    // Set before the open: the input asked for is a device of its own, "Scripted In", listed
    // after the output. Cleared: that device was unplugged, as present says for the output's.
    bool inputOfItsOwn = false;
    // Set before the open: a device listed before the others, which RtAudio's ALSA back end then
    // answers as the default of both directions, whatever it has: one its probe fails for (busy:
    // nothing but that), or a microphone (one input, no output).
    enum class First
    {
        kNone,
        kBusy,
        kMicrophone
    };
    First listedFirst = First::kNone;
    // Set before the open: a device of no use to the stream ("Other", output and input alike)
    // listed after the others, unplugged once this many entries were probed; a probe of an entry
    // the back end lists no more fails then, as RtAudio's ALSA back end fails it. Negative: none.
    int otherUnpluggedAfter = -1;
    // Set: the output's device is listed as an entry the back end cannot probe (another sound
    // server holds it), in its place.
    std::atomic<bool> busy{false};
    // Set before the open: the rates the output's device lists and prefers, and those the input's
    // device of its own lists (empty: the output's). An input opened at a rate its device does
    // not list runs at the nearest it lists, as RtAudio's ALSA back end opens it, and the stream
    // reports that rate.
    std::vector<unsigned int> outputRates{44100, 48000};
    unsigned int preferredRate = 48000;
    std::vector<unsigned int> inputRates;
    // The devices the last stream opened for its output and its input.
    unsigned int openedOutput = ~0u;
    unsigned int openedInput = ~0u;
    std::atomic<bool> inputPresent{true};
    // How the devices are listed: as they are; as one entry the back end could not probe (a busy
    // device: no name, nothing else); by an enumeration that fails on the way, which the back end
    // only warns of, listing none.
    enum class Listing
    {
        kAsTheyAre,
        kUnprobed,
        kFailing
    };
    std::atomic<Listing> listing{Listing::kAsTheyAre};
    // The enumerations of the devices asked so far, and the probes of an entry; and the stream
    // opens that reached the output's device, each of which RtAudio begins with an enumeration.
    std::atomic<int> listings{0};
    std::atomic<int> probes{0};
    std::atomic<int> outputOpens{0};
    unsigned int chosenFrames = 0;
    // The sample formats the devices take natively, as their listing reports them; set before
    // the open.
    RtAudioFormat nativeFormats = RTAUDIO_FLOAT32;
    // What the opened stream reports as the latency of its output and of its input, in frames.
    unsigned long outputLatency = 0;
    unsigned long inputLatency = 0;
    // The buffers the opened stream holds, as RtAudio's ALSA back end reports the periods of its
    // ring (0: it reports none).
    unsigned int buffers = 0;
    std::atomic<StopKind> stopKind{StopKind::kStops};
    // The hardware plays from a start until a stop that succeeds or a close.
    std::atomic<bool> playing{false};
    // The stops asked of the stream.
    std::atomic<int> stops{0};
    // The closes of the stream, counted as they return (a stop that fails ends with one).
    std::atomic<int> closes{0};
    // Callbacks running now.
    std::atomic<int> inCallback{0};
    // Set: a close waits until no callback runs, as a back end's close joins its callback thread.
    std::atomic<bool> closeJoinsCallbacks{false};
    // The calls of the stream's opens, starts, stops and closes and of the device listing under
    // way now, and the most that were under way at once.
    std::atomic<int> inCalls{0};
    std::atomic<int> mostInCalls{0};
    // What the last callback played, interleaved; the test's thread.
    std::vector<float> played;
    // Set: every buffer's transfer to or from the hardware fails after its callback, as a device
    // that was unplugged, suspended or ran under does, and the back end reports it with this
    // text the way RtAudio's ALSA back end does: only as a warning, the next callback following
    // at once. Empty: transfers succeed. The test's thread.
    std::string transferWarning;
    // Set: every buffer's read overruns and the back end recovers by preparing the stream again,
    // reporting it the way RtAudio's ALSA back end does: as a warning with no text of its own, so
    // that the report carries whatever text its last error or warning left. The test's thread.
    bool recoveredOverrun = false;
    // Set before the first call: while answering is cleared, every enumeration of the devices
    // waits at this gate first, as one through a sound server that accepts the connection and
    // does not answer. Shared, so that the test opens it whether or not the back end still lives.
    std::shared_ptr<TestGate> answers;
    std::atomic<bool> answering{true};
    // Set before the first call: marked when the back end is destroyed.
    std::shared_ptr<std::atomic<bool>> ended;
    // Called in every stop of the stream before it stops, on the stopping thread; set while no
    // stop is under way. onStart the same for the starts; onStarted in every start that
    // succeeded, once the stream runs.
    std::function<void()> onStop;
    std::function<void()> onStart;
    std::function<void()> onStarted;
    // Called in every close of the stream before it closes, on the closing thread; set while no
    // close is under way.
    std::function<void()> onClose;
    // Set: a start runs the stream, then the back end reports an error, and the abort RtAudio
    // makes of the stream at the report fails, so that it runs on, as with a back end that
    // started the stream before it met the error.
    std::atomic<bool> startErrsRunning{false};
    // The back end it reports itself as; set before the open.
    RtAudio::Api reportedApi = RtAudio::LINUX_ALSA;
    // Shared by the back ends over one device that only one stream may hold: the back end whose
    // stream holds it; an open of another's fails as busy meanwhile.
    std::shared_ptr<std::atomic<ScriptedBackEnd*>> holder;

    // One buffer of the stream's callback, as the hardware's thread would make it; false while
    // the stream does not run. The test's thread.
    bool callBack() { return callBack(stream_.bufferSize); }
    // One buffer of at most the stream's frames: fewer make a short buffer, as a back end may
    // call back with.
    bool callBack(unsigned int frames)
    {
        std::vector<float> out(outputFloats());
        return callBack(out.data(), frames, &out);
    }
    // One buffer into the output given, of outputFloats() floats (a stalled one, say); false
    // while the stream does not run. Any thread.
    bool callBackInto(float* out, unsigned int frames) { return callBack(out, frames, nullptr); }
    // The floats of one buffer of the stream's output, interleaved.
    size_t outputFloats() const { return size_t(stream_.bufferSize) * stream_.nUserChannels[0]; }

private:
    // The buffer played is kept while the callback still counts as inside, as a back end's
    // close that joins its callback thread waits for the whole callback, copy to the hardware
    // included.
    bool callBack(float* out, unsigned int frames, const std::vector<float>* kept)
    {
        if (!running_.load())
            return false;
        std::vector<float> in(size_t(stream_.bufferSize) * stream_.nUserChannels[1]);
        const auto callback = reinterpret_cast<RtAudioCallback>(stream_.callbackInfo.callback);
        ++inCallback;
        callback(out, in.empty() ? nullptr : in.data(), std::min(frames, stream_.bufferSize), 0.0, 0,
                 stream_.callbackInfo.userData);
        if (kept)
            played = *kept;
        if (recoveredOverrun)
            error(RtAudioError::WARNING);
        if (!transferWarning.empty()) {
            errorText_ = transferWarning;
            error(RtAudioError::WARNING);
        }
        --inCallback;
        return true;
    }

public:

    RtAudio::Api getCurrentApi() override { return reportedApi; }
    unsigned int getDeviceCount() override
    {
        if (answers && !answering)
            answers->pass();
        const Call call(*this);
        ++listings;
        switch (listing.load()) {
        case Listing::kAsTheyAre:
            return static_cast<unsigned int>(listed().size());
        case Listing::kUnprobed:
            return 1;
        case Listing::kFailing:
            errorText_ = "The card cannot be opened.";
            error(RtAudioError::WARNING);
            return 0;
        }
        return 0;
    }
    RtAudio::DeviceInfo getDeviceInfo(unsigned int device) override
    {
        const Call call(*this);
        RtAudio::DeviceInfo info{};
        const std::vector<std::string> names = listed();
        ++probes;
        if (otherUnpluggedAfter >= 0 && device >= names.size()) {
            errorText_ = "RtApiAlsa::getDeviceInfo: device ID is invalid!";
            error(RtAudioError::INVALID_USE);
            return info;
        }
        if (listing != Listing::kAsTheyAre || device >= names.size() || names[device] == "Busy")
            return info;
        info.probed = true;
        info.name = names[device];
        // The defaults are the first entries marked so, else the first entry: an entry listed
        // before the others is marked the default of both directions, whatever it has, as
        // RtAudio's ALSA back end marks its first device.
        if (info.name == "Microphone") {
            info.inputChannels = 1;
            info.isDefaultInput = true;
            info.isDefaultOutput = true;
            info.sampleRates = {44100, 48000};
            info.preferredSampleRate = 48000;
            info.nativeFormats = nativeFormats;
            return info;
        }
        const bool input = info.name == "Scripted In";
        info.outputChannels = input ? 0 : 2;
        info.isDefaultOutput = !input && listedFirst == First::kNone;
        info.inputChannels = withInput_ && input == inputOfItsOwn ? 2 : 0;
        info.isDefaultInput = info.inputChannels > 0 && listedFirst == First::kNone;
        info.sampleRates = input ? ratesOfInput() : outputRates;
        info.preferredSampleRate = input ? info.sampleRates.back() : preferredRate;
        info.nativeFormats = nativeFormats;
        return info;
    }
    void closeStream() override
    {
        const Call call(*this);
        if (onClose)
            onClose();
        if (stopKind == StopKind::kStuck) {
            errorText_ = "The device cannot close.";
            error(RtAudioError::SYSTEM_ERROR);
            ++closes;
            return;
        }
        while (closeJoinsCallbacks && inCallback.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        playing = false;
        setState(STREAM_CLOSED);
        ScriptedBackEnd* self = this;
        if (holder)
            holder->compare_exchange_strong(self, nullptr);
        ++closes;
    }
    void startStream() override
    {
        const Call call(*this);
        if (onStart)
            onStart();
        if (startFails_ || !present || !inputPresent) {
            errorText_ = "The device cannot start.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        }
        setState(STREAM_RUNNING);
        playing = true;
        if (startErrsRunning) {
            errorText_ = "The device cannot start.";
            aborts_ = false;
            error(RtAudioError::SYSTEM_ERROR);
            aborts_ = true;
            return;
        }
        if (onStarted)
            onStarted();
    }
    void stopStream() override
    {
        const Call call(*this);
        ++stops;
        if (onStop)
            onStop();
        switch (stopKind.load()) {
        case StopKind::kAfterCallbacks:
            while (inCallback.load() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            abortStream();
            return;
        case StopKind::kStops:
            abortStream();
            return;
        case StopKind::kReportsError:
            setState(STREAM_STOPPED);
            errorText_ = "The device cannot stop.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        case StopKind::kThrows:
            throw RtAudioError("The device cannot stop.", RtAudioError::SYSTEM_ERROR);
        case StopKind::kStuck:
            errorText_ = "The device cannot stop.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        }
    }
    void abortStream() override
    {
        if (stopKind == StopKind::kStuck || !aborts_)
            return;
        playing = false;
        setState(STREAM_STOPPED);
    }

private:
    // Counts a call under way for as long as it lives.
    class Call
    {
    public:
        explicit Call(ScriptedBackEnd& backEnd) : backEnd_(backEnd)
        {
            const int now = ++backEnd_.inCalls;
            int most = backEnd_.mostInCalls.load();
            while (now > most && !backEnd_.mostInCalls.compare_exchange_weak(most, now)) {
            }
        }
        ~Call() { --backEnd_.inCalls; }

    private:
        ScriptedBackEnd& backEnd_;
    };

    // RtAudio's state is a plain field, written by a stop from another thread than the one the
    // test calls back on: the callbacks go by an atomic copy of whether the stream runs.
    void setState(StreamState state)
    {
        stream_.state = state;
        running_.store(state == STREAM_RUNNING);
    }

    bool probeDeviceOpen(unsigned int device, StreamMode mode, unsigned int channels, unsigned int,
                         unsigned int sampleRate, RtAudioFormat, unsigned int* bufferSize,
                         RtAudio::StreamOptions*) override
    {
        const Call call(*this);
        if (mode == OUTPUT)
            ++outputOpens;
        if (opensFail || !present || !inputPresent || (mode == INPUT && inputOpensFail)) {
            errorText_ = "The device cannot open.";
            return FAILURE;
        }
        ScriptedBackEnd* none = nullptr;
        if (holder && !holder->compare_exchange_strong(none, this) && none != this) {
            errorText_ = "The device is busy.";
            return FAILURE;
        }
        if (chosenFrames != 0)
            *bufferSize = chosenFrames;
        // The output is opened first; an input opened after it makes the stream duplex.
        const int side = mode == INPUT ? 1 : 0;
        stream_.mode = mode == INPUT && stream_.mode == OUTPUT ? DUPLEX : mode;
        stream_.sampleRate = sampleRate;
        if (mode == INPUT && inputOfItsOwn) {
            const std::vector<unsigned int> rates = ratesOfInput();
            const auto away = [sampleRate](unsigned int rate) { return std::abs(int64_t(rate) - int64_t(sampleRate)); };
            stream_.sampleRate = *std::min_element(
                rates.begin(), rates.end(), [&away](unsigned int a, unsigned int b) { return away(a) < away(b); });
        }
        stream_.bufferSize = *bufferSize;
        stream_.nUserChannels[side] = channels;
        stream_.latency[side] = side == 0 ? outputLatency : inputLatency;
        stream_.nBuffers = buffers;
        (side == 0 ? openedOutput : openedInput) = device;
        return SUCCESS;
    }

    // The names of the devices listed, in order.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> names;
        if (listedFirst == First::kBusy)
            names.push_back("Busy");
        else if (listedFirst == First::kMicrophone)
            names.push_back("Microphone");
        if (present)
            names.push_back(busy ? "Busy" : "Scripted");
        if (withInput_ && inputOfItsOwn && inputPresent)
            names.push_back("Scripted In");
        if (otherUnpluggedAfter >= 0 && probes.load() < otherUnpluggedAfter)
            names.push_back("Other");
        return names;
    }

    std::vector<unsigned int> ratesOfInput() const { return inputRates.empty() ? outputRates : inputRates; }

    bool startFails_;
    bool withInput_;
    std::atomic<bool> running_{false};
    // Cleared while a start that runs the stream reports its error: the abort RtAudio makes of
    // it then fails.
    bool aborts_ = true;
};

// At the back end's first stop from now, a callback of the frames given enters on a hardware
// thread of its own, as a back end's stop may let one begin, and stays inside its write to a
// stalled output buffer until release. The test's thread, but for release; the back end's
// stops call it until the test clears its onStop or the back end is gone.
class CallbackDuringStop
{
public:
    CallbackDuringStop(ScriptedBackEnd& api, unsigned int frames) : out_(api.outputFloats())
    {
        if (!out_.ok())
            return;
        api.onStop = [this, &api, frames] {
            if (hardware_.joinable())
                return;
            hardware_ = std::thread([this, &api, frames] { api.callBackInto(out_.data(), frames); });
            entered_ = out_.waitEntered();
        };
    }
    ~CallbackDuringStop() { leave(); }
    CallbackDuringStop(const CallbackDuringStop&) = delete;
    CallbackDuringStop& operator=(const CallbackDuringStop&) = delete;

    // Whether the stalled buffer is there; the stops enter no callback without it.
    bool ok() const { return out_.ok(); }
    // Lets the callback's write go on; any thread, more than once.
    void release() { out_.release(); }
    // Lets the callback go and waits until it has left: whether it entered during a stop.
    bool leave()
    {
        out_.release();
        if (hardware_.joinable())
            hardware_.join();
        return entered_.load();
    }

private:
    StalledBuffer out_;
    std::thread hardware_;
    std::atomic<bool> entered_{false};
};

// An RtAudio object whose back end is the scripted one (RtAudio owns it).
struct BackEndAccess : RtAudio
{
    static std::unique_ptr<RtAudio> over(RtApi* api)
    {
        auto audio = std::make_unique<RtAudio>(RtAudio::LINUX_ALSA);
        RtApi*& held = (*audio).*(&BackEndAccess::rtapi_);
        delete held;
        held = api;
        return audio;
    }
};

} // namespace vorn::testing
