// VstAudioClick: the click queues, the click synthesis and sound playback, and the process-wide
// instance.
#include "vstprocessor/vstaudioclick.h"

#include "vstprocessor/vstprocesstimer.h"

#include "transport/tgtransport.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"

#include <cmath>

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

} // namespace

MetaClass VstAudioClick::metaClass("VstAudioClick", &createClick, nullptr, &CmObject::metaClass);

VstAudioClick::VstAudioClick()
{
    registerWithTransport(true);
}

VstAudioClick::~VstAudioClick()
{
    registerWithTransport(false);
}

CmObject* VstAudioClick::clone() const
{
    auto* copy = new VstAudioClick();
    copy->normalFrequency_ = normalFrequency_;
    copy->accentFrequency_ = accentFrequency_;
    copy->normalLevel_ = normalLevel_;
    copy->accentLevel_ = accentLevel_;
    copy->accentSampleGain_ = accentSampleGain_;
    copy->normalSampleGain_ = normalSampleGain_;
    copy->useSamples_ = useSamples_;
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

void VstAudioClick::setNormalPitch(float x)
{
    if (x < 0.5f)
        normalFrequency_ = 250.0 + 500.0 * x;
    else if (x > 0.5f)
        normalFrequency_ = 500.0 + 1000.0 * (x - 0.5);
    else
        normalFrequency_ = 500.0;
}

void VstAudioClick::setAccentPitch(float x)
{
    if (x < 0.5f)
        accentFrequency_ = 500.0 + 1000.0 * x;
    else if (x > 0.5f)
        accentFrequency_ = 1000.0 + 2000.0 * (x - 0.5);
    else
        accentFrequency_ = 1000.0;
}

void VstAudioClick::Queue::push(bool accent, int64_t time)
{
    int32_t at = write.load(std::memory_order_relaxed);
    entries[at].time = time;
    entries[at].accent = accent ? 1 : 0;
    write.store((at + 1) % kQueueSize, std::memory_order_release);
}

void VstAudioClick::Queue::clear()
{
    write.store(0);
    read.store(0);
}

void VstAudioClick::queuePlayClick(bool accent, int64_t samplePosition)
{
    playQueue_.push(accent, samplePosition);
}

void VstAudioClick::queueFreeClick(bool accent, int64_t samplePosition)
{
    freeQueue_.push(accent, samplePosition);
}

bool VstAudioClick::hasPendingClicks() const
{
    return !playQueue_.isEmpty() || !freeQueue_.isEmpty();
}

bool VstAudioClick::stop()
{
    playQueue_.clear();
    freeQueue_.clear();
    return true;
}

void VstAudioClick::render(bool clockRunning, int32_t frames, int64_t blockStart, float gainLeft, float gainRight,
                           float* left, float* right)
{
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const auto duration = static_cast<int64_t>(rate * kClickSeconds);
    while (frames > 0) {
        Queue* queue = nullptr;
        if (!freeQueue_.isEmpty())
            queue = &freeQueue_;
        else if (clockRunning && !playQueue_.isEmpty())
            queue = &playQueue_;
        if (!queue)
            return;
        const Entry& entry = queue->entries[queue->read.load(std::memory_order_relaxed)];
        int64_t diff = blockStart - entry.time;
        if (diff + frames < 0)
            return;
        if (diff >= duration) {
            queue->advance();
            continue;
        }
        int64_t skip = 0;
        if (diff < 0) {
            skip = -diff;
        } else {
            int64_t n = diff + frames > duration ? duration - diff : frames;
            addSegment(entry, diff, static_cast<int32_t>(n), gainLeft, gainRight, left, right);
            skip = n;
        }
        frames -= static_cast<int32_t>(skip);
        blockStart += skip;
        left += skip;
        right += skip;
    }
}

void VstAudioClick::addSegment(const Entry& entry, int64_t c, int32_t n, float gainLeft, float gainRight, float* left,
                               float* right) const
{
    const Sound& sound = entry.accent ? accentSample_ : normalSample_;
    if (useSamples_ && sound.samples && sound.length > 0) {
        const float g = (entry.accent ? accentSampleGain_ : normalSampleGain_) * 2.0f;
        for (int32_t i = 0; i < n && c < sound.length; ++i, ++c) {
            left[i] += g * sound.samples[static_cast<size_t>(c)] * gainLeft;
            right[i] += g * sound.samples[static_cast<size_t>(c)] * gainRight;
        }
        return;
    }
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const double frequency = entry.accent ? accentFrequency_ : normalFrequency_;
    const auto period = static_cast<int64_t>(rate / frequency);
    if (period <= 0)
        return;
    const float amplitude = (entry.accent ? accentLevel_ : normalLevel_) * 0.499999f;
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
