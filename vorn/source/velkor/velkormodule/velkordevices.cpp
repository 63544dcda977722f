// The component's driver devices: channel buffers, the per-buffer run, the null device's timed
// thread and the RtAudio streams.
#include "velkor/velkormodule/velkordevices.h"

#include "base/startthread.h"

#include <RtAudio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

namespace vorn::velkormodule {

namespace {

// A sample that is no number or infinite crosses the device as silence, either way: from the
// input it would reach takes and plug-ins, which keep it, and the hardware's integer formats have
// no value for it.
inline float finiteOrSilence(float sample)
{
    return std::isfinite(sample) ? sample : 0.0f;
}

// RtAudio's conversion from floats to a device's integer format does not limit a sample beyond
// full scale: one below -1 wraps to a loud sample of the other sign. Callback thread.
void limitToFullScale(float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

// RtAudio's error callback carries no context: an error is counted for the device whose call to
// its back end runs on the reporting thread (set for the call's length, see OwnCall), and a
// failed transfer for the device whose callback last ran on that thread, so that each device's
// stream notices only its own.
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<int64_t>* tCallingErrors = nullptr;

// Whether callbacks run a buffer, of the device whose callback last ran on this thread: RtAudio
// reports a failed read or write on the stream's own thread, after that stream's callback. In
// the static TLS block: in a loaded module the dynamic model would allocate the thread's block
// at the callback thread's first use.
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<bool>* tCalledBackAdmits = nullptr;
// The failed transfers of that same device, and its stream errors, which count each of them too.
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<int64_t>* tCalledBackFailures = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<int64_t>* tCalledBackErrors = nullptr;

// Counts the errors reported on this thread for the device's stream while it lives: around a
// device's calls to its back end.
class OwnCall
{
public:
    explicit OwnCall(std::atomic<int64_t>& errors) : previous_(tCallingErrors) { tCallingErrors = &errors; }
    ~OwnCall() { tCallingErrors = previous_; }
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;

private:
    std::atomic<int64_t>* previous_;
};

// RtAudio's ALSA and PulseAudio back ends report a failed read or write of a running stream (an
// unplugged or suspended device, an I/O error, an underrun they could not recover from) only as
// a warning, and call back again at once, so the stream spins on without the hardware. Only the
// underrun they recovered from, by preparing the stream again, lets the stream go on.
bool isFailedTransfer(const std::string& text)
{
    static constexpr const char* kFailures[] = {"::callbackEvent: audio write error, ",
                                                "::callbackEvent: audio read error, ",
                                                "::callbackEvent: error preparing device after ",
                                                "::callbackEvent: error, current state is "};
    if (text.find("::callbackEvent: audio write error, underrun.") != std::string::npos)
        return false;
    return std::any_of(std::begin(kFailures), std::end(kFailures),
                       [&text](const char* failure) { return text.find(failure) != std::string::npos; });
}

void countStreamError(RtAudioError::Type type, const std::string& text)
{
    // The buffers a failed transfer left (the input the last block's) reach the engine no more
    // until the device starts again. Counted only for a stream whose callbacks reached the
    // engine: that of a device already shut out (one held after a failed stop) is not the one
    // the watchdog watches.
    if (type == RtAudioError::WARNING) {
        if (isFailedTransfer(text) && tCalledBackAdmits && tCalledBackAdmits->exchange(false)) {
            tCalledBackFailures->fetch_add(1);
            tCalledBackErrors->fetch_add(1);
        }
        return;
    }
    if (type != RtAudioError::DEBUG_WARNING && tCallingErrors)
        tCallingErrors->fetch_add(1);
}

float* allocateFrames(int32_t frames)
{
    const size_t bytes = (static_cast<size_t>(std::max(frames, 1)) * sizeof(float) + 15) & ~size_t(15);
    auto* buffer = static_cast<float*>(std::aligned_alloc(16, bytes));
    if (buffer)
        std::memset(buffer, 0, bytes);
    return buffer;
}

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

constexpr double kNullRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};

// RtAudio answers only the sum of a duplex stream's two latencies. The back end keeps each
// direction's own in the stream record that the library's header declares, reached here
// through the classes that may name it.
struct BackEndOf : RtAudio
{
    static RtApi& of(RtAudio& audio) { return *(audio.*(&BackEndOf::rtapi_)); }
};

// The text of the back end's last error or warning. A device enumeration that fails on the way
// (a card that cannot be opened) only warns and lists the devices it got to.
struct LastError : RtApi
{
    static std::string& of(RtAudio& audio) { return BackEndOf::of(audio).*(&LastError::errorText_); }
};

// The count of entries the back end lists, each probed once, into entries; false when a probe
// failed, as ALSA's does for an entry past those it lists now (a device unplugged since the count):
// that entry and those after it are left unprobed.
bool probeEntries(RtAudio& audio, unsigned int count, std::vector<RtAudio::DeviceInfo>& entries)
{
    entries.assign(count, RtAudio::DeviceInfo{});
    try {
        for (unsigned int i = 0; i < count; ++i)
            entries[i] = audio.getDeviceInfo(i);
    } catch (const RtAudioError&) {
        return false;
    }
    return true;
}

// The names of the entries the back end probed, into probed; answers the count of those it
// could not probe, whose other members are undefined (a busy device: it may be any).
int32_t collectProbedNames(const std::vector<RtAudio::DeviceInfo>& entries, std::vector<std::string>& probed)
{
    int32_t unprobed = 0;
    for (const RtAudio::DeviceInfo& info : entries) {
        if (info.probed)
            probed.push_back(info.name);
        else
            ++unprobed;
    }
    return unprobed;
}

struct StreamLatency : RtApi
{
    // Of the playback side (0) or the record side (1), in frames.
    static int32_t of(RtAudio& audio, int side)
    {
        const unsigned long frames = (BackEndOf::of(audio).*(&StreamLatency::stream_)).latency[side];
        return static_cast<int32_t>(std::min<unsigned long>(frames, std::numeric_limits<int32_t>::max()));
    }
    // The buffers of the stream's ring (the periods of an ALSA device), at least one.
    static int32_t buffers(RtAudio& audio)
    {
        const unsigned int count = (BackEndOf::of(audio).*(&StreamLatency::stream_)).nBuffers;
        return static_cast<int32_t>(std::clamp<unsigned int>(count, 1, 64));
    }
};

// A latency the back end reports, or, where it reports none, the frames the buffers hold.
int32_t latencyOr(int32_t reported, int64_t buffered)
{
    if (reported > 0)
        return reported;
    return static_cast<int32_t>(std::min<int64_t>(buffered, std::numeric_limits<int32_t>::max()));
}

} // namespace

bool sameId(const uint8_t* iid, const InterfaceId& id)
{
    return iid && std::memcmp(iid, id.bytes, 16) == 0;
}

int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::chrono::milliseconds leftUntil(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

// ----------------------------------------------------------------------------------------------

Channel::Channel(const std::string& name, int32_t frames) : name_(name), title_(widen(name)), buffer_(allocateFrames(frames)) {}

tresult Channel::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (sameId(iid, kFUnknownId) || sameId(iid, kIVelkorChannelId)) {
        addRef();
        *obj = static_cast<IVelkorChannel*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void Channel::resize(int32_t frames)
{
    buffer_.reset(allocateFrames(frames));
}

// ----------------------------------------------------------------------------------------------

Device::Device(DeviceHost& host, const std::string& driverName) : host_(host), driverName_(driverName) {}

Device::~Device()
{
    for (auto& list : channels_)
        for (Channel* channel : list)
            channel->release();
}

tresult Device::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (sameId(iid, kFUnknownId) || sameId(iid, kIVelkorDeviceId)) {
        addRef();
        *obj = static_cast<IVelkorDevice*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

int32_t Device::getChannelCount(int32_t direction)
{
    if (direction != kOutputs && direction != kInputs)
        return 0;
    return static_cast<int32_t>(channels_[direction].size());
}

IVelkorChannel* Device::getChannelAt(int32_t direction, int32_t index)
{
    if (index < 0 || index >= getChannelCount(direction))
        return nullptr;
    return channels_[direction][static_cast<size_t>(index)];
}

tresult Device::getLatencies(int32_t* input, int32_t* output)
{
    if (!input || !output)
        return kInvalidArgument;
    *input = inputLatency_;
    *output = outputLatency_;
    return kResultOk;
}

tresult Device::isExternallyClocked(bool* external)
{
    if (!external)
        return kInvalidArgument;
    *external = false;
    return kResultOk;
}

bool Device::setSampleRate(double rate)
{
    if (isRunning() || !supportsSampleRate(rate))
        return false;
    sampleRate_ = rate;
    return true;
}

bool Device::setBlockSize(int32_t frames)
{
    if (isRunning() || !supportsBlockSize(frames))
        return false;
    blockSize_ = frames;
    for (auto& list : channels_)
        for (Channel* channel : list)
            channel->resize(frames);
    return true;
}

void Device::addChannels(int32_t direction, int32_t count, const char* prefix)
{
    for (int32_t i = 0; i < count; ++i)
        channels_[direction].push_back(new Channel(std::string(prefix) + " " + std::to_string(i + 1), blockSize_));
}

void Device::runBuffer(const float* hardwareIn, int32_t inChannels, float* hardwareOut, int32_t outChannels,
                       int64_t systemTimeNs)
{
    const int32_t frames = blockSize_;
    const auto& inputs = channels_[kInputs];
    for (size_t c = 0; c < inputs.size(); ++c) {
        float* buffer = inputs[c]->getBuffer();
        if (hardwareIn && static_cast<int32_t>(c) < inChannels && inputs[c]->isActive()) {
            for (int32_t f = 0; f < frames; ++f)
                buffer[f] = finiteOrSilence(hardwareIn[f * inChannels + static_cast<int32_t>(c)]);
        } else {
            std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(frames));
        }
    }
    // What the engine does not write this time is silence, not the last buffer again.
    for (Channel* channel : channels_[kOutputs])
        std::memset(channel->getBuffer(), 0, sizeof(float) * static_cast<size_t>(frames));
    host_.runProcessor(*this, systemTimeNs, samplePosition_);
    samplePosition_ += frames;
    callbacks_.fetch_add(1, std::memory_order_relaxed);
    if (!hardwareOut)
        return;
    const auto& outputs = channels_[kOutputs];
    for (int32_t c = 0; c < outChannels; ++c) {
        const bool live = c < static_cast<int32_t>(outputs.size()) && outputs[static_cast<size_t>(c)]->isActive();
        const float* buffer = live ? outputs[static_cast<size_t>(c)]->getBuffer() : nullptr;
        for (int32_t f = 0; f < frames; ++f)
            hardwareOut[f * outChannels + c] = buffer ? finiteOrSilence(buffer[f]) : 0.0f;
    }
}

// ----------------------------------------------------------------------------------------------

NullDevice::NullDevice(DeviceHost& host) : Device(host, kVelkorNullDriverName)
{
    sampleRate_ = 44100.0;
    addChannels(kInputs, kChannels, "Null In");
    addChannels(kOutputs, kChannels, "Null Out");
    outputLatency_ = blockSize_.load();
}

NullDevice::~NullDevice()
{
    // The timed thread runs in this object: it is waited for however long the engine keeps it.
    running_.store(false);
    if (thread_.joinable())
        thread_.join();
}

tresult NullDevice::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && sameId(iid, kIVelkorNullDeviceId)) {
        addRef();
        *obj = static_cast<IVelkorNullDevice*>(this);
        return kResultOk;
    }
    return Device::queryInterface(iid, obj);
}

bool NullDevice::supportsSampleRate(double rate)
{
    return std::find(std::begin(kNullRates), std::end(kNullRates), rate) != std::end(kNullRates);
}

bool NullDevice::setBlockSize(int32_t frames)
{
    if (!Device::setBlockSize(frames))
        return false;
    outputLatency_ = blockSize_.load();
    return true;
}

bool NullDevice::start()
{
    std::lock_guard<ControlLock> lock(control_);
    if (running_.load())
        return true;
    if (isRemoved() || !stopThread(std::chrono::steady_clock::now()))
        return false;
    running_.store(true);
    threadEnded_.store(false);
    if (!startThread(thread_, [this] { run(); })) {
        running_.store(false);
        return false;
    }
    return true;
}

bool NullDevice::stop(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock<ControlLock> lock(control_, end);
    return lock.owns_lock() && stopThread(end);
}

Device::TryStop NullDevice::tryStop()
{
    std::unique_lock<ControlLock> lock(control_, std::try_to_lock);
    if (!lock.owns_lock() || inBuffer_.load())
        return TryStop::kCallbackInside;
    // A thread between buffers sleeps until its next deadline, at most one buffer's time.
    const auto buffer = std::chrono::milliseconds(static_cast<int64_t>(1000.0 * blockSize_ / sampleRate_) + 1);
    const auto end = std::chrono::steady_clock::now() + buffer + std::chrono::milliseconds(20);
    return stopThread(end) ? TryStop::kStopped : TryStop::kCallbackInside;
}

bool NullDevice::stopThread(std::chrono::steady_clock::time_point end)
{
    running_.store(false);
    if (!thread_.joinable())
        return true;
    while (!threadEnded_.load()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    return true;
}

void NullDevice::run()
{
    const int64_t period = static_cast<int64_t>(1e9 * blockSize_ / sampleRate_);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (running_.load()) {
        deadline.tv_nsec += period;
        while (deadline.tv_nsec >= 1000000000) {
            deadline.tv_nsec -= 1000000000;
            ++deadline.tv_sec;
        }
        // A signal ends the sleep early (a profiling timer, a debugger): the buffer is not due yet.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        // A thread held back past a further whole buffer (a loaded machine, a buffer the engine
        // took long over) runs this buffer now and paces on from here: the buffers it missed are
        // dropped and the buffer counts as late, as a sound card's would, rather than run back
        // to back, which would hand the engine all that time at once.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t behind =
            (int64_t(now.tv_sec) - int64_t(deadline.tv_sec)) * 1000000000 + (now.tv_nsec - deadline.tv_nsec);
        const bool late = behind > period;
        if (late)
            deadline = now;
        if (!running_.load() || held_.load())
            continue;
        if (late)
            noteOverload();
        inBuffer_.store(true);
        const bool fed = feedInput();
        runBuffer(fed ? inputFrames_ : nullptr, kChannels, outputFrames_, kChannels, nowNs());
        captureOutput();
        inBuffer_.store(false);
    }
    threadEnded_.store(true);
}

void NullDevice::captureOutput()
{
    // Marked before the buffer is looked at: setCapture, which clears the buffer before it looks
    // at the mark, either sees the copy running or makes this pass see no buffer.
    capturing_.store(true);
    float* capture = capture_.load();
    const int64_t done = captured_.load();
    const int64_t room = captureFrames_.load() - done;
    if (capture && room > 0) {
        const int64_t frames = std::min<int64_t>(room, blockSize_);
        std::memcpy(capture + done * kChannels, outputFrames_, sizeof(float) * size_t(frames * kChannels));
        captured_.store(done + frames);
    }
    capturing_.store(false);
}

bool NullDevice::feedInput()
{
    // Marked before the input is looked at, as the capture is.
    feeding_.store(true);
    const float* input = input_.load();
    const int64_t count = inputFrameCount_.load();
    if (input && count > 0) {
        int64_t at = inputAt_.load();
        for (int32_t f = 0; f < blockSize_; ++f) {
            std::memcpy(inputFrames_ + size_t(f) * kChannels, input + size_t(at) * kChannels, sizeof(float) * kChannels);
            if (++at == count)
                at = 0;
        }
        inputAt_.store(at);
    }
    feeding_.store(false);
    return input && count > 0;
}

void NullDevice::setInput(const float* frames, int64_t frameCount)
{
    input_.store(nullptr);
    while (feeding_.load())
        std::this_thread::yield();
    inputFrameCount_.store(frames ? frameCount : 0);
    inputAt_.store(0);
    input_.store(frames);
}

void NullDevice::setCapture(float* frames, int64_t frameCount)
{
    capture_.store(nullptr);
    // A copy into the old buffer ends within one buffer's copy; none starts after this.
    while (capturing_.load())
        std::this_thread::yield();
    captureFrames_.store(frames ? frameCount : 0);
    captured_.store(0);
    // Published last: a pass that sees the buffer sees its size and an empty count.
    capture_.store(frames);
}

void NullDevice::unplug()
{
    // Held to the end: a close on another thread may release the manager's reference while the
    // unplug waits for the last buffer.
    addRef();
    {
        // A thread still inside a buffer ends once it returns: a later stop, or the destruction,
        // joins it.
        std::lock_guard<ControlLock> lock(control_);
        stopThread(std::chrono::steady_clock::now() + kLeaveLimit);
        markRemoved();
    }
    host_.deviceRemoved(this);
    release();
}

// ----------------------------------------------------------------------------------------------

RtDevice::RtDevice(DeviceHost& host, const std::string& driverName, RtAudio* audio)
    : Device(host, driverName), audio_(audio), api_(static_cast<int>(audio->getCurrentApi()))
{
}

RtDevice::~RtDevice()
{
    {
        const OwnCall call(streamErrors_);
        closeStream();
    }
    // A thread that called back may outlive the device: it is not left pointing at it.
    if (tCalledBackAdmits == &admitting_) {
        tCalledBackAdmits = nullptr;
        tCalledBackFailures = nullptr;
        tCalledBackErrors = nullptr;
    }
}

RtDevice* RtDevice::open(DeviceHost& host, const std::string& driverName, int api, std::string& error)
{
    std::unique_ptr<RtAudio> audio;
    try {
        audio = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(api));
    } catch (const RtAudioError& e) {
        error = e.getMessage();
        return nullptr;
    }
    return open(host, driverName, std::move(audio), error);
}

RtDevice* RtDevice::open(DeviceHost& host, const std::string& driverName, std::unique_ptr<RtAudio> backEnd,
                         std::string& error)
{
    RtDevice* device = nullptr;
    std::vector<unsigned int> outputRates;
    bool listedWhole = false;
    std::vector<RtAudio::DeviceInfo> entries;
    try {
        RtAudio* audio = backEnd.get();
        audio->showWarnings(false);
        device = new RtDevice(host, driverName, backEnd.release());
        std::string& lastError = LastError::of(*audio);
        lastError.clear();
        const unsigned int count = audio->getDeviceCount();
        if (count == 0) {
            error = "The driver has no audio device.";
            device->release();
            return nullptr;
        }
        // Each entry is probed once, for the defaults, the choice of the devices and the listing
        // the device keeps: a probe of an ALSA device opens it, and one through a sound server
        // takes a noticeable while. The back ends here answer as their default the first entry
        // their probe marks so, else the first entry; asked for it, they probe the entries again.
        // An entry that fails its probe only warns; an enumeration that warned listed not all.
        const bool countedWhole = lastError.empty();
        listedWhole = probeEntries(*audio, count, entries) && countedWhole;
        const auto firstMarked = [&entries](bool RtAudio::DeviceInfo::*mark) {
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [mark](const RtAudio::DeviceInfo& info) { return info.*mark; });
            return found == entries.end() ? 0u : static_cast<unsigned int>(found - entries.begin());
        };
        // RtAudio's ALSA back end answers its first listed device as the default of both
        // directions, whatever it has (a microphone has no output, a busy device fails its
        // probe): the output is the first listed device that has one then, and the input the
        // output's device's own.
        device->outputDevice_ = firstMarked(&RtAudio::DeviceInfo::isDefaultOutput);
        RtAudio::DeviceInfo out = entries[device->outputDevice_];
        for (unsigned int i = 0; i < count && !(out.probed && out.outputChannels > 0); ++i) {
            out = entries[i];
            device->outputDevice_ = i;
        }
        device->inputDevice_ = firstMarked(&RtAudio::DeviceInfo::isDefaultInput);
        RtAudio::DeviceInfo in = entries[device->inputDevice_];
        if (!(in.probed && in.inputChannels > 0) && device->inputDevice_ != device->outputDevice_) {
            device->inputDevice_ = device->outputDevice_;
            in = out;
        }
        device->outputName_ = out.name;
        device->outChannels_ = out.probed ? static_cast<int32_t>(std::min(out.outputChannels, 2u)) : 0;
        device->inChannels_ = in.probed ? static_cast<int32_t>(std::min(in.inputChannels, 2u)) : 0;
        if (device->inChannels_ > 0 && device->inputDevice_ != device->outputDevice_)
            device->inputName_ = in.name;
        outputRates = out.sampleRates;
        device->rates_ = outputRates;
        // An input of another device runs only at a rate both devices list: ALSA's back end opens
        // it at the nearest rate it has, and the stream would take its input at another rate than
        // it plays. Without a rate in common the device opens without inputs.
        if (!device->inputName_.empty()) {
            std::vector<unsigned int> both;
            for (unsigned int rate : out.sampleRates)
                if (std::find(in.sampleRates.begin(), in.sampleRates.end(), rate) != in.sampleRates.end())
                    both.push_back(rate);
            if (both.empty()) {
                device->inChannels_ = 0;
                device->inputName_.clear();
            } else {
                device->rates_ = both;
            }
        }
        device->limitsOutput_ = (out.nativeFormats & (RTAUDIO_FLOAT32 | RTAUDIO_FLOAT64)) == 0;
        if (out.preferredSampleRate > 0)
            device->sampleRate_ = out.preferredSampleRate;
        // The rate listed nearest the one preferred where the list does not hold it.
        const double preferred = device->sampleRate_;
        const auto nearest =
            std::min_element(device->rates_.begin(), device->rates_.end(), [preferred](unsigned int a, unsigned int b) {
                return std::abs(a - preferred) < std::abs(b - preferred);
            });
        if (nearest != device->rates_.end())
            device->sampleRate_ = *nearest;
    } catch (const RtAudioError& e) {
        error = e.getMessage();
        if (device)
            device->release();
        return nullptr;
    }
    if (device->outChannels_ <= 0) {
        error = "The driver has no audio device with an output.";
        device->release();
        return nullptr;
    }
    const bool opened = [device, &error, &outputRates, listedWhole, &entries] {
        const OwnCall call(device->streamErrors_);
        // The entries the back end cannot probe beside the device now are other devices' (held
        // by another sound server): a later listing with no more of them tells the device gone.
        if (listedWhole) {
            std::vector<std::string> probed;
            const int32_t unprobed = collectProbedNames(entries, probed);
            device->listingOf(std::move(probed), unprobed);
        }
        if (device->openStream(error))
            return true;
        if (device->inChannels_ == 0)
            return false;
        // An input that fails to open (another program holds the microphone) keeps no output
        // from playing: the device opens without inputs.
        device->inChannels_ = 0;
        device->inputName_.clear();
        device->rates_ = outputRates;
        return device->openStream(error);
    }();
    if (!opened) {
        device->release();
        return nullptr;
    }
    device->addChannels(kInputs, device->inChannels_, "In");
    device->addChannels(kOutputs, device->outChannels_, "Out");
    return device;
}

bool RtDevice::openStream(std::string& error)
{
    RtAudio::StreamParameters output;
    output.deviceId = outputDevice_;
    output.nChannels = static_cast<unsigned int>(outChannels_);
    RtAudio::StreamParameters input;
    input.deviceId = inputDevice_;
    input.nChannels = static_cast<unsigned int>(inChannels_);
    unsigned int frames = static_cast<unsigned int>(blockSize_);
    try {
        audio_->openStream(&output, inChannels_ > 0 ? &input : nullptr, RTAUDIO_FLOAT32,
                           static_cast<unsigned int>(sampleRate_), &frames, &RtDevice::callback, this, nullptr,
                           &countStreamError);
        if (frames != static_cast<unsigned int>(blockSize_)) {
            // The back end chose its own size: the buffers follow it.
            blockSize_ = static_cast<int32_t>(frames);
            for (auto& list : channels_)
                for (Channel* channel : list)
                    channel->resize(blockSize_);
        }
        // ALSA's back end measures the latencies only once the stream runs, PulseAudio's never:
        // a direction it reports none for has at least what its buffers hold, the ring of the
        // output and the period an input fills before it is read.
        outputLatency_ =
            latencyOr(StreamLatency::of(*audio_, 0), int64_t(blockSize_) * StreamLatency::buffers(*audio_));
        inputLatency_ = inChannels_ > 0 ? latencyOr(StreamLatency::of(*audio_, 1), blockSize_) : 0;
    } catch (const RtAudioError& e) {
        error = e.getMessage();
        return false;
    }
    return true;
}

void RtDevice::closeStream()
{
    if (!audio_)
        return;
    // Apart: a stop that fails must not keep the stream from its close, which also ends a stream
    // still running.
    try {
        if (audio_->isStreamOpen() && audio_->isStreamRunning())
            audio_->stopStream();
    } catch (const RtAudioError&) {
        // The close ends it.
    }
    try {
        if (audio_->isStreamOpen())
            audio_->closeStream();
    } catch (const RtAudioError&) {
        // A stream that fails to close is gone with the RtAudio object.
    }
    closeOwed_.store(false);
}

int RtDevice::callback(void* out, void* in, unsigned int frames, double, unsigned int status, void* self)
{
    auto* device = static_cast<RtDevice*>(self);
    // Counted inside before the admission is looked at: a stop that shuts callbacks out and
    // then looks at the count either sees this one inside or makes it play silence.
    device->inside_.fetch_add(1);
    tCalledBackAdmits = &device->admitting_;
    tCalledBackFailures = &device->failedTransfers_;
    tCalledBackErrors = &device->streamErrors_;
    const bool admitted = device->admitting_.load();
    if (admitted && (status != 0 || frames != static_cast<unsigned int>(device->blockSize_)))
        device->noteOverload();
    if (!admitted || frames != static_cast<unsigned int>(device->blockSize_))
        std::memset(out, 0, sizeof(float) * frames * static_cast<size_t>(device->outChannels_));
    else {
        device->runBuffer(static_cast<const float*>(in), device->inChannels_, static_cast<float*>(out),
                          device->outChannels_, nowNs());
        if (device->limitsOutput_)
            limitToFullScale(static_cast<float*>(out), size_t(frames) * static_cast<size_t>(device->outChannels_));
    }
    device->inside_.fetch_sub(1);
    return 0;
}

bool RtDevice::shutOutCallbacks(std::chrono::steady_clock::time_point end)
{
    admitting_.store(false);
    while (inside_.load() != 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool RtDevice::start()
{
    std::lock_guard<ControlLock> lock(control_);
    const OwnCall call(streamErrors_);
    if (isRemoved())
        return false;
    const bool started = startStream();
    noteState();
    if (started)
        return true;
    // A stream its back end started before it reported the error plays silence until stopped.
    admitting_.store(false);
    if (isGone())
        retire();
    return false;
}

void RtDevice::giveUp()
{
    std::lock_guard<ControlLock> lock(control_);
    const OwnCall call(streamErrors_);
    retire();
}

void RtDevice::retire()
{
    // It never starts again: its stream would hold the back end's handles for nothing. A back
    // end's close joins its callback thread, so a stream a callback is still inside (the stop's
    // wait ran out, or a late start left it running) is closed by a later stop, once it has
    // left; until then its callbacks play silence, since the engine counts the device gone.
    admitting_.store(false);
    if (inside_.load() == 0)
        closeStream();
    else
        closeOwed_.store(true);
    markRemoved();
}

bool RtDevice::isBack()
{
    std::unique_lock<ControlLock> lock(control_, std::try_to_lock);
    if (!lock)
        return false;
    const OwnCall call(streamErrors_);
    return isRemoved() && listing() == Listing::kListed;
}

RtDevice::Listing RtDevice::listing()
{
    try {
        std::string& lastError = LastError::of(*audio_);
        lastError.clear();
        const unsigned int count = audio_->getDeviceCount();
        if (!lastError.empty())
            return Listing::kUnknown;
        std::vector<RtAudio::DeviceInfo> entries;
        if (!probeEntries(*audio_, count, entries))
            return Listing::kUnknown;
        std::vector<std::string> probed;
        const int32_t unprobed = collectProbedNames(entries, probed);
        return listingOf(std::move(probed), unprobed);
    } catch (const RtAudioError&) {
        return Listing::kUnknown;
    }
}

RtDevice::Listing RtDevice::listingOf(std::vector<std::string> probed, int32_t unprobed)
{
    const auto listed = [&probed](const std::string& name) {
        return std::find(probed.begin(), probed.end(), name) != probed.end();
    };
    const bool outputListed = listed(outputName_);
    const bool inputListed = inputName_.empty() || listed(inputName_);
    if (outputListed && inputListed) {
        unprobedBeside_ = unprobed;
        probedBeside_ = std::move(probed);
        return Listing::kListed;
    }
    // The entries it could not probe beside the device's hardware when that was last listed
    // are other devices (held by another sound server), less those probed now that were not
    // then (one of them came free, and the device may be busy in its place): no more entries
    // than those others cannot hold the device's.
    int32_t others = unprobedBeside_;
    for (const std::string& name : probed)
        if (std::find(probedBeside_.begin(), probedBeside_.end(), name) == probedBeside_.end())
            --others;
    return unprobed == 0 || (unprobedBeside_ >= 0 && unprobed <= others) ? Listing::kGone : Listing::kUnknown;
}

bool RtDevice::startStream()
{
    // The stream has an error callback: RtAudio reports a failed start there and returns
    // instead of throwing, so the start counts only when no error came and the stream runs.
    const int64_t errors = countStreamErrors();
    try {
        if (!audio_->isStreamOpen()) {
            const int32_t frames = blockSize_;
            std::string error;
            if (!openStream(error))
                return false;
            if (blockSize_ != frames) {
                // The back end chose another size (the stream was closed by a failed change):
                // the engine still runs on the replaced buffers. It rebuilds and starts again.
                host_.blockSizeChanged();
                return false;
            }
        }
        // A stream whose stop failed runs on with its callbacks shut out: they are let in again.
        admitting_.store(true);
        if (!audio_->isStreamRunning()) {
            // RtAudio's ALSA back end reports an overrun it recovered from with the text its last
            // error left: that of a failed transfer before this start would count again.
            LastError::of(*audio_).clear();
            audio_->startStream();
        }
    } catch (const RtAudioError&) {
        return false;
    }
    // A start whose back end reported an error may have left the stream running: the caller
    // stops it, bounded, outside its own locks.
    return countStreamErrors() == errors && streamRuns();
}

bool RtDevice::stop(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock<ControlLock> lock(control_, end);
    if (!lock.owns_lock())
        return false;
    const OwnCall call(streamErrors_);
    const bool stopped = stopWithin(end) == TryStop::kStopped;
    noteState();
    return stopped;
}

Device::TryStop RtDevice::tryStop()
{
    std::unique_lock<ControlLock> lock(control_, std::try_to_lock);
    if (!lock.owns_lock())
        return TryStop::kCallbackInside;
    const OwnCall call(streamErrors_);
    const TryStop stopped = stopWithin(std::chrono::steady_clock::now());
    noteState();
    return stopped;
}

void RtDevice::askStop()
{
    // Shut out even when another thread's call holds the device; a callback that begins from now
    // on plays silence and leaves. The try asks the back end nothing while one is inside: the
    // end's round of stops in turns stops the stream once it has left.
    admitting_.store(false);
    tryStop();
}

Device::TryStop RtDevice::stopWithin(std::chrono::steady_clock::time_point end)
{
    // A back end's stop may wait for the callback inside (one that joins its callback thread
    // does, without a timeout): it is asked nothing until none is inside, and one that begins
    // meanwhile plays silence and leaves. One still inside at the deadline fails the stop; the
    // stream plays silence until a later stop or try completes it. Every wait here counts against
    // that one deadline.
    if (!shutOutCallbacks(end))
        return TryStop::kCallbackInside;
    // As at the start, the error callback makes RtAudio report a failed stop there and return
    // instead of throwing; its state may then say stopped while the hardware still plays.
    const int64_t errors = countStreamErrors();
    bool failed = false;
    try {
        if (streamRuns())
            audio_->stopStream();
    } catch (const RtAudioError&) {
        failed = true;
    }
    // The close ends the stream for certain, but a back end's close joins its callback thread:
    // only once no callback is inside, else the stop fails and the close is owed to the next one
    // (the stream's state may already say stopped). Callbacks are shut out first: a hardware
    // that still plays must not run the engine through a device no longer open.
    if (closeOwed_.load() || failed || countStreamErrors() != errors || streamRuns()) {
        closeOwed_.store(true);
        if (!shutOutCallbacks(end))
            return TryStop::kCallbackInside;
        closeStream();
    }
    // Even the close left it running: its callbacks stay shut out.
    if (streamRuns())
        return TryStop::kFailed;
    // A back end's stop may return while its last callback, shut out, still runs.
    return shutOutCallbacks(end) ? TryStop::kStopped : TryStop::kCallbackInside;
}

bool RtDevice::streamRuns() const
{
    return audio_->isStreamOpen() && audio_->isStreamRunning();
}

bool RtDevice::supportsSampleRate(double rate)
{
    // Only a whole rate that an unsigned int holds is converted (NaN fails every comparison).
    if (!(rate >= 1.0 && rate <= static_cast<double>(std::numeric_limits<unsigned int>::max())) ||
        rate != std::floor(rate))
        return false;
    return std::find(rates_.begin(), rates_.end(), static_cast<unsigned int>(rate)) != rates_.end();
}

bool RtDevice::setSampleRate(double rate)
{
    std::lock_guard<ControlLock> lock(control_);
    const OwnCall call(streamErrors_);
    const double old = sampleRate_;
    noteState();
    if (isRunning() || !supportsSampleRate(rate) || !shutOutCallbacks(std::chrono::steady_clock::now() + kLeaveLimit))
        return false;
    Device::setSampleRate(rate);
    // A stream reopened at a size of the back end's choice replaces the buffers: closed first.
    closeStream();
    std::string error;
    if (openStream(error))
        return true;
    sampleRate_ = old;
    openStream(error);
    return false;
}

bool RtDevice::setBlockSize(int32_t frames)
{
    std::lock_guard<ControlLock> lock(control_);
    const OwnCall call(streamErrors_);
    const int32_t old = blockSize_;
    noteState();
    if (isRunning() || !supportsBlockSize(frames) || !shutOutCallbacks(std::chrono::steady_clock::now() + kLeaveLimit))
        return false;
    // The buffers are replaced only once the stream, and with it its callback thread, is closed.
    closeStream();
    Device::setBlockSize(frames);
    std::string error;
    if (openStream(error))
        return blockSize_ == frames;
    Device::setBlockSize(old);
    openStream(error);
    return false;
}

} // namespace vorn::velkormodule
