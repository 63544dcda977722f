// VstAudioClick: the click queues, the click synthesis, loading and playing the click sounds, and
// the process-wide instance.
#include "vstprocessor/vstaudioclick.h"

#include "vstprocessor/vstprocesstimer.h"

#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "transport/tgtransport.h"
#include "vstmixer/gaincurve.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorn {

namespace {

constexpr double kClickSeconds = 0.1;

VstAudioClick* gClick = nullptr;

FUnknown* createClick()
{
    return new VstAudioClick();
}

bool startClick()
{
    auto click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    VstAudioClick::setInstance(click);
    return true;
}

bool stopClick()
{
    VstAudioClick::setInstance(nullptr);
    return true;
}

OneTimeProcedure gStartClick(true, &startClick, "VstAudioClick", 50);
OneTimeProcedure gStopClick(false, &stopClick, "VstAudioClick", 50);

// Raises the count to at least value; a count already beyond it stays.
void raiseTo(std::atomic<int64_t>& count, int64_t value)
{
    int64_t seen = count.load(std::memory_order_relaxed);
    while (seen < value && !count.compare_exchange_weak(seen, value, std::memory_order_release,
                                                        std::memory_order_relaxed)) {
    }
}

std::atomic<uint64_t> gSerials{0};

// The fader position of a beep level x in 0..1; a value outside it (or not a number) is held at
// the nearer end. The product is taken in single precision, as x is: a position n handed over as
// n / 32767 then comes back as n, where the double product falls just short of it for about half
// of them (0 dB among them).
int32_t faderPositionOf(float x)
{
    if (!(x > 0.0f))
        return 0;
    const float top = static_cast<float>(GainCurve::kMaxPosition);
    return static_cast<int32_t>(std::min(std::floor(x * top), top));
}

} // namespace

MetaClass VstAudioClick::metaClass("VstAudioClick", &createClick, nullptr, &CmObject::metaClass);

VstAudioClick::VstAudioClick() : serial_(gSerials.fetch_add(1) + 1)
{
    registerWithTransport(true);
}

VstAudioClick::~VstAudioClick()
{
    registerWithTransport(false);
    delete accentSample_.exchange(nullptr);
    delete normalSample_.exchange(nullptr);
}

CmObject* VstAudioClick::clone() const
{
    auto* copy = new VstAudioClick();
    copy->normalFrequency_.store(getNormalFrequency(), std::memory_order_relaxed);
    copy->accentFrequency_.store(getAccentFrequency(), std::memory_order_relaxed);
    copy->normalLevel_.store(getNormalLevel(), std::memory_order_relaxed);
    copy->accentLevel_.store(getAccentLevel(), std::memory_order_relaxed);
    copy->setAccentSampleGain(getAccentSampleGain());
    copy->setNormalSampleGain(getNormalSampleGain());
    copy->setUseSamples(getUseSamples());
    return copy;
}

VstAudioClick* VstAudioClick::getInstance()
{
    return gClick;
}

void VstAudioClick::setInstance(VstAudioClick* click)
{
    if (click)
        click->addRef();
    VstAudioClick* old = gClick;
    gClick = click;
    if (old)
        old->release();
}

void VstAudioClick::registerWithTransport(bool on)
{
    TGTransport* transport = TGTransport::instance();
    if (on == registered_ || !transport)
        return;
    if (on)
        transport->addListener(this);
    else
        transport->removeListener(this);
    registered_ = on;
}

float VstAudioClick::levelOf(float x)
{
    return static_cast<float>(gGainCurve.positionToGain(faderPositionOf(x)));
}

int32_t VstAudioClick::setNormalLevel(float x)
{
    normalLevel_.store(levelOf(x), std::memory_order_relaxed);
    return faderPositionOf(x);
}

int32_t VstAudioClick::setAccentLevel(float x)
{
    accentLevel_.store(levelOf(x), std::memory_order_relaxed);
    return faderPositionOf(x);
}

void VstAudioClick::setNormalPitch(float x)
{
    const double frequency = x < 0.5f ? 250.0 + 500.0 * x : x > 0.5f ? 500.0 + 1000.0 * (x - 0.5) : 500.0;
    normalFrequency_.store(frequency, std::memory_order_relaxed);
}

void VstAudioClick::setAccentPitch(float x)
{
    const double frequency = x < 0.5f ? 500.0 + 1000.0 * x : x > 0.5f ? 1000.0 + 2000.0 * (x - 0.5) : 1000.0;
    accentFrequency_.store(frequency, std::memory_order_relaxed);
}

VstAudioClick::LoadResult VstAudioClick::loadAccentSample(const String& path)
{
    return loadSample(true, path);
}

VstAudioClick::LoadResult VstAudioClick::loadNormalSample(const String& path)
{
    return loadSample(false, path);
}

int64_t VstAudioClick::getAccentSampleLength() const
{
    const Sound* sound = accentSample_.load();
    return sound ? sound->length : 0;
}

int64_t VstAudioClick::getNormalSampleLength() const
{
    const Sound* sound = normalSample_.load();
    return sound ? sound->length : 0;
}

VstAudioClick::LoadResult VstAudioClick::loadSample(bool accent, const String& path)
{
    auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(path, kFile)));
    return loadSample(accent, *file);
}

VstAudioClick::LoadResult VstAudioClick::loadSample(bool accent, AudioStream& file)
{
    // The sound in place plays on until the new one is read; a refused file leaves none.
    const auto refuse = [&](LoadResult result) {
        installSound(accent, nullptr);
        return result;
    };
    const double fileRate = file.getSampleRate();
    if (!file.isValid() || !std::isfinite(fileRate) || fileRate < 1.0)
        return refuse(kSoundNotReadable);
    // One second at most: the click plays its first 100 ms.
    const int64_t frames = std::min<int64_t>(file.getFrameCount(), static_cast<int64_t>(fileRate));
    if (frames <= 0)
        return refuse(kSoundEmpty);
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(&file, 1));
    if (!accessor->isOpen())
        return refuse(kSoundNotReadable);
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    accessor->setByteOrder(0);
    accessor->setChannelCount(1);
    // The sound at the engine's rate: the accessor converts a file of another rate as it reads.
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    accessor->setSampleRate(static_cast<float>(rate));
    const int64_t length = AudioAccessor::framesAtRate(frames, fileRate, rate);
    auto sound = std::make_unique<Sound>();
    sound->samples.reset(new (std::nothrow) float[static_cast<size_t>(std::max<int64_t>(length, 1))]);
    const int32_t got = sound->samples ? accessor->read(static_cast<int32_t>(length), sound->samples.get()) : 0;
    // A read error (a file on a share that went away, a failing disk, a rate too far from the
    // engine's to convert) is no silent file.
    if (got < 0)
        return refuse(kSoundNotReadable);
    if (got == 0)
        return refuse(kSoundEmpty);
    sound->length = got;
    installSound(accent, std::move(sound));
    return kSoundLoaded;
}

void VstAudioClick::installSound(bool accent, std::unique_ptr<Sound> sound)
{
    Sound* old = (accent ? accentSample_ : normalSample_).exchange(sound.release());
    if (old)
        retired_.emplace_back(old);
    freeRetired();
}

void VstAudioClick::freeRetired()
{
    // Every replaced sound left its slot before this read: a bus that counts itself in later
    // reads the new ones.
    if (renderers_.load() == 0)
        retired_.clear();
}

void VstAudioClick::Queue::push(bool accent, int64_t time)
{
    const int64_t at = write.load(std::memory_order_relaxed);
    Slot& slot = slots[at % kQueueSize];
    // The mark goes before the fields: a reader that loads a field stored here then sees it.
    slot.stamp.store(kRewriting, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.time.store(time, std::memory_order_relaxed);
    slot.accent.store(accent ? 1 : 0, std::memory_order_relaxed);
    slot.stamp.store(at, std::memory_order_release);
    write.store(at + 1, std::memory_order_release);
}

void VstAudioClick::Queue::discard()
{
    raiseTo(discardTo, write.load(std::memory_order_acquire));
}

int64_t VstAudioClick::Queue::firstKept(int64_t read) const
{
    // The mark first: the write count read after it is never below it.
    const int64_t mark = discardTo.load(std::memory_order_acquire);
    const int64_t at = write.load(std::memory_order_acquire);
    return std::max({read, mark, at - kQueueSize + 1});
}

void VstAudioClick::queuePlayClick(bool accent, int64_t samplePosition)
{
    playQueue_.push(accent, samplePosition);
}

void VstAudioClick::queueFreeClick(bool accent, int64_t samplePosition)
{
    freeQueue_.push(accent, samplePosition);
}

bool VstAudioClick::stop()
{
    playQueue_.discard();
    freeQueue_.discard();
    return true;
}

void VstAudioClick::render(Reader& reader, bool clockRunning, int32_t frames, int64_t blockStart, float gainLeft,
                           float gainRight, float* left, float* right)
{
    renderers_.fetch_add(1);
    if (reader.click != serial_)
        reader = {0, 0, serial_};
    reader.play = playQueue_.firstKept(reader.play);
    reader.free = freeQueue_.firstKept(reader.free);
    const Sound* accentSound = accentSample_.load();
    const Sound* normalSound = normalSample_.load();
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const auto duration = static_cast<int64_t>(rate * kClickSeconds);
    while (frames > 0) {
        Queue* queue = nullptr;
        int64_t* read = nullptr;
        if (!freeQueue_.isEmpty(reader.free)) {
            queue = &freeQueue_;
            read = &reader.free;
        } else if (clockRunning && !playQueue_.isEmpty(reader.play)) {
            queue = &playQueue_;
            read = &reader.play;
        }
        if (!queue)
            break;
        Entry entry;
        if (!queue->copy(*read, entry)) {
            // A newer click took the slot: this one went the way of the oldest of 64.
            *read = queue->firstKept(*read + 1);
            continue;
        }
        int64_t diff = blockStart - entry.time;
        if (diff + frames < 0)
            break;
        // A click sounds until the next of its queue starts, so that a click before the last one
        // ended (clicks closer than a click's length) begins whole.
        int64_t length = duration;
        Entry next;
        if (!queue->isEmpty(*read + 1) && queue->copy(*read + 1, next) && next.time > entry.time)
            length = std::min(next.time - entry.time, duration);
        if (diff >= length) {
            ++*read;
            continue;
        }
        int64_t skip = 0;
        if (diff < 0) {
            skip = -diff;
        } else {
            int64_t n = diff + frames > length ? length - diff : frames;
            addSegment(entry, entry.accent ? accentSound : normalSound, diff, static_cast<int32_t>(n), gainLeft,
                       gainRight, left, right);
            skip = n;
        }
        frames -= static_cast<int32_t>(skip);
        blockStart += skip;
        left += skip;
        right += skip;
    }
    renderers_.fetch_sub(1);
}

void VstAudioClick::addSegment(const Entry& entry, const Sound* sound, int64_t c, int32_t n, float gainLeft,
                               float gainRight, float* left, float* right) const
{
    if (getUseSamples() && sound && sound->length > 0) {
        const float g = (entry.accent ? getAccentSampleGain() : getNormalSampleGain()) * 2.0f;
        for (int32_t i = 0; i < n && c < sound->length; ++i, ++c) {
            left[i] += g * sound->samples[static_cast<size_t>(c)] * gainLeft;
            right[i] += g * sound->samples[static_cast<size_t>(c)] * gainRight;
        }
        return;
    }
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const double frequency = entry.accent ? getAccentFrequency() : getNormalFrequency();
    const auto period = static_cast<int64_t>(rate / frequency);
    if (period <= 0)
        return;
    const float amplitude = (entry.accent ? getAccentLevel() : getNormalLevel()) * 0.499999f;
    const auto length = static_cast<double>(static_cast<int64_t>(rate * kClickSeconds));
    const int64_t half = period / 2;
    int64_t phase = c % period;
    for (int32_t i = 0; i < n; ++i, ++c) {
        double e = 1.0 - static_cast<double>(c) / length;
        double e2 = e * e;
        auto value = static_cast<float>(e2 * e2 * amplitude * (phase > half ? 1.0 : -1.0));
        left[i] += value * gainLeft;
        right[i] += value * gainRight;
        if (++phase == period)
            phase = 0;
    }
}

} // namespace vorn
