// VSTPreviewAudioChannel: its unit over a track operator, the playback that puts the unit under
// the processing root, and scrubbing: the time buffer's window and the interpolated blocks.
#include "vstmixer/vstpreviewaudiochannel.h"

#include "audio/resample/vsresamplepolynomial.h"
#include "audio/resample/vsresampler.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "gui/app/ueventloop.h"
#include "transport/tscrubclockprovider.h"
#include "transport/ttime.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vorn {

MetaClass VSTPreviewAudioChannel::metaClass("VSTPreviewAudioChannel", nullptr, nullptr, &VSTAudioChannel::metaClass);

VSTPreviewAudioChannel::VSTPreviewAudioChannel(VSTMixerDevice* mixer)
    : VSTAudioChannel(kName, mixer, nullptr), scrubClock_(new TScrubClockProvider())
{
    track_->setName(kName);
    // A preview plays whether the transport runs or not.
    track_->setPlayWhileStopped(1);
    scrubClock_->attach();
}

VSTPreviewAudioChannel::~VSTPreviewAudioChannel()
{
    stopPlayback();
    scrubClock_->detach();
    scrubClock_->release();
}

namespace {

// How long the end of a scrub waits for the clock to come to rest, and how often it looks.
constexpr uint32_t kScrubRestPollMs = 25;
constexpr int32_t kScrubRestPolls = 4;
// The stream could not render the range the time buffer asked for.
constexpr int32_t kReadFailed = static_cast<int32_t>(0x80000000u);
// The resampling strategies of the scrub playback: quadratic, or the six-point spline in the
// engine's scrub quality mode.
constexpr int32_t kScrubStrategy = 2;
constexpr int32_t kScrubQualityStrategy = 6;

// The time of the sample at the rate the engine clock counts at, which the previewer renders at:
// the hardware's, also under a pull factor it refused.
TTime sampleTime(int64_t sample)
{
    return TTime(TTimeDomain::secondsDomain(), double(sample) / VSTRecorder::getEngineRate());
}

// How one scrubbed block moves: the speed of its first chunk of samples and its growth from
// chunk to chunk, and the gain of its first sample and its growth from sample to sample.
struct ScrubRamp
{
    int32_t chunk = 1;
    double firstSpeed = 0.0;
    double increment = 0.0;
    double gain = 0.0;
    double gainStep = 0.0;
};

// One channel of a scrubbed block interpolated out of the frames the block reads (span of them)
// from the fractional frame x on. The strategy's own operations are called by their class, so
// that its formula is inlined into the loop instead of a virtual call for every sample.
template <class Strategy>
void renderScrubbed(Strategy& strategy, const float* frames, int32_t span, double x, const ScrubRamp& ramp,
                    int32_t count, float* out)
{
    const int32_t centre = strategy.Strategy::centre();
    const int32_t lastWindow = span - strategy.getLength();
    double speed = ramp.firstSpeed;
    // The gain in single precision: a block's ramp loses nothing audible, and the sample's
    // product needs no conversions.
    auto gain = static_cast<float>(ramp.gain);
    const auto gainStep = static_cast<float>(ramp.gainStep);
    for (int32_t k = 0; k < count; speed += ramp.increment) {
        for (const int32_t chunkEnd = std::min(count, k + ramp.chunk); k < chunkEnd; ++k) {
            const double whole = std::floor(x);
            const int32_t window = std::clamp(static_cast<int32_t>(whole) - centre, 0, lastWindow);
            float value = 0.0f;
            strategy.Strategy::interpolateMono(frames + window, &value, static_cast<float>(x - whole));
            out[k] = value * gain;
            x += speed;
            gain += gainStep;
        }
    }
}

// The block's channels rendered with the strategy.
template <class Strategy>
void renderChannels(Strategy& strategy, float* const* frames, int32_t channels, int32_t span, double x,
                    const ScrubRamp& ramp, int32_t count, float* const* buffers)
{
    for (int32_t c = 0; c < channels; ++c)
        renderScrubbed(strategy, frames[c], span, x, ramp, count, buffers[c]);
}

void silence(int32_t frames, int16_t channelCount, float* const* buffers)
{
    for (int16_t c = 0; c < channelCount; ++c)
        std::fill(buffers[c], buffers[c] + frames, 0.0f);
}

} // namespace

int32_t VSTPreviewAudioChannel::StreamLoader::read(int64_t position, int32_t frames, int32_t channelCount,
                                                   float** buffers)
{
    IAudioPlaybackStream* stream = channel_.previewStream_;
    if (!stream || channelCount <= 0)
        return kReadFailed;
    return stream->pullSamples(position, position + frames, static_cast<int16_t>(channelCount), buffers) ? frames
                                                                                                         : kReadFailed;
}

void VSTPreviewAudioChannel::prepareScrub()
{
    Tarvolund::VsResampler<float>::getInstance();
    const ASpeakerArrangement* arrangement = getArrangement();
    const int32_t channels = arrangement ? std::min(arrangement->countSpeakers(), VSTTimeBuffer::kMaxChannels) : 0;
    const auto frames = static_cast<int32_t>(kBufferSeconds * VSTRecorder::getEngineRate());
    if (timeBuffer_.getChannelCount() != channels || timeBuffer_.getCapacity() != frames)
        timeBuffer_.resize(channels, frames);
    scratchFrames_ = kMaxScrubBlock + kMaxScrubTaps + 2;
    scratch_.assign(size_t(timeBuffer_.getChannelCount()) * size_t(scratchFrames_), 0.0f);
    for (int32_t c = 0; c < VSTTimeBuffer::kMaxChannels; ++c)
        scratchChannels_[c] = c < timeBuffer_.getChannelCount() ? scratch_.data() + size_t(c) * size_t(scratchFrames_)
                                                                 : nullptr;
}

void VSTPreviewAudioChannel::followEngineRate()
{
    if (scratchFrames_ == 0)
        return;
    EngineLock lock;
    prepareScrub();
}

void VSTPreviewAudioChannel::startAt(int64_t position, UView* follower)
{
    {
        // The engine's blocks run the clock and set the play position from it.
        EngineLock lock;
        previewPosition_.store(position, std::memory_order_relaxed);
        timeBuffer_.invalidate();
        scrubClock_->onTransportStop(true);
        scrubClock_->locate(sampleTime(position), false);
        scrubClock_->reset();
    }
    if (follower)
        scrubClock_->beginMouseCapture(follower);
}

void VSTPreviewAudioChannel::sampleScrubSpeed()
{
    scrubClock_->onMouseMove();
}

void VSTPreviewAudioChannel::stopScrubClock()
{
    scrubClock_->endMouseCapture();
    {
        EngineLock lock;
        scrubClock_->setHolding(true);
    }
    // The engine's blocks bring the clock to rest; the GUI thread waits a little for them.
    for (int32_t poll = 0; poll < kScrubRestPolls && scrubClock_->getState() != 1; ++poll)
        UEventLoop::instance().sleep(kScrubRestPollMs);
    EngineLock lock;
    scrubClock_->stop(true);
    scrubClock_->onTransportStop(false);
    scrubClock_->setHolding(false);
    scrubClock_->locate(sampleTime(getPreviewPosition()), true);
}

void VSTPreviewAudioChannel::loadScrubWindow(int64_t position)
{
    const double rate = VSTRecorder::getEngineRate();
    const auto half = static_cast<int64_t>(kBufferSeconds * 0.5 * rate);
    const auto least = static_cast<int64_t>(0.5 * rate);
    const int64_t d = std::max(position, half);
    int64_t low = 0;
    int64_t high = 0;
    timeBuffer_.getRange(low, high);
    if (low == high || high < d - half || low > d + half)
        timeBuffer_.request(d - half, d + half);
    else if (high < d + half && d + half - high > least)
        timeBuffer_.request(high, d + half);
    else if (d - half < low && low - (d - half) > least)
        timeBuffer_.request(d - half, low);
}

bool VSTPreviewAudioChannel::pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers)
{
    if (end <= start || channelCount < 1 || !buffers)
        return false;
    const auto frames = static_cast<int32_t>(std::min<int64_t>(end - start, INT32_MAX));
    if (isScrubbing() && frames <= kMaxScrubBlock) {
        scrubClock_->process(frames);
        previewPosition_.store(static_cast<int64_t>(scrubClock_->getPositionSamples()), std::memory_order_relaxed);
        if (readScrubbed(frames, channelCount, buffers))
            return true;
    }
    silence(frames, channelCount, buffers);
    return false;
}

bool VSTPreviewAudioChannel::readScrubbed(int32_t frames, int16_t channelCount, float* const* buffers)
{
    TScrubClockProvider& clock = *scrubClock_;
    if (clock.getState() == 1)
        return false;
    const double p = clock.getPositionSamples();
    const double speed = clock.getSpeed();
    const double q = clock.advancePosition(frames);
    if (q == 0.0 && speed <= 0.0)
        return false;
    int64_t held = 0;
    int64_t heldEnd = 0;
    timeBuffer_.getRange(held, heldEnd);
    const double low = std::min(p, q);
    const double high = std::max(p, q);
    if (held == heldEnd || low < double(held) || high > double(heldEnd)) {
        clock.cancelStart();
        return false;
    }

    const VstDeck* deck = VstDeck::getEngineDevice();
    const double volume = deck ? deck->getScrubVolume() : 0.5;
    const double rampLength = std::max(clock.getRampLength(), 1);
    const double rampCount = clock.getRampCount();
    double gain = volume;
    double gainStep = 0.0;
    switch (clock.getRampState()) {
    case TScrubClockProvider::kRest:
        return false;
    case TScrubClockProvider::kStarting:
        gain = volume * (1.0 - rampCount / rampLength);
        gainStep = volume / (rampLength * frames);
        break;
    case TScrubClockProvider::kStopping:
        gain = volume * rampCount / rampLength;
        gainStep = -volume / (rampLength * frames);
        break;
    default:
        break;
    }

    Tarvolund::VsIResampleStrategy<float>* strategy = Tarvolund::VsResampler<float>::getStrategy(
        deck && deck->getScrubQualityMode() != 0 ? kScrubQualityStrategy : kScrubStrategy);
    // The strategy's own class, for the loop that inlines its formula.
    auto* spline = dynamic_cast<Tarvolund::VsResampleSpline<float>*>(strategy);
    auto* quadratic = dynamic_cast<Tarvolund::VsResampleQuadratic<float>*>(strategy);
    const int32_t channels = std::min<int32_t>(timeBuffer_.getChannelCount(), channelCount);
    if ((!spline && !quadratic) || strategy->getLength() > kMaxScrubTaps || channels < 1 || scratch_.empty())
        return false;
    const int32_t taps = strategy->getLength();
    const int32_t centre = strategy->centre();

    // The taps the block reads, copied out of the time buffer; zeros where the window reaches
    // beyond what it holds.
    const int64_t first = static_cast<int64_t>(std::floor(low)) - centre;
    const int64_t last = static_cast<int64_t>(std::floor(high)) + taps - centre + 1;
    const int64_t from = std::max(first, held);
    const int64_t to = std::min(last, heldEnd);
    const auto span = static_cast<int32_t>(last - first);
    if (span > scratchFrames_)
        return false;
    float* copy[VSTTimeBuffer::kMaxChannels] = {};
    for (int32_t c = 0; c < timeBuffer_.getChannelCount(); ++c) {
        float* scratch = scratchChannels_[c];
        std::fill(scratch, scratch + (from - first), 0.0f);
        std::fill(scratch + (to - first), scratch + span, 0.0f);
        copy[c] = scratch + (from - first);
    }
    if (!timeBuffer_.read(from, to, copy))
        return false;

    ScrubRamp ramp;
    ramp.increment = clock.getSpeedRamp(frames, ramp.chunk, ramp.firstSpeed);
    ramp.gain = gain;
    ramp.gainStep = gainStep;
    if (spline)
        renderChannels(*spline, scratchChannels_, channels, span, p - double(first), ramp, frames, buffers);
    else
        renderChannels(*quadratic, scratchChannels_, channels, span, p - double(first), ramp, frames, buffers);
    for (int16_t c = static_cast<int16_t>(channels); c < channelCount; ++c)
        std::fill(buffers[c], buffers[c] + frames, 0.0f);
    return true;
}

void VSTPreviewAudioChannel::resetStream()
{
    track_->setStream(nullptr);
}

ASpeakerArrangement* VSTPreviewAudioChannel::getArrangement() const
{
    return track_->getOutputArrangement(0);
}

void VSTPreviewAudioChannel::setArrangement(const ASpeakerArrangement& arrangement)
{
    ASpeakerArrangement input(arrangement);
    ASpeakerArrangement output(arrangement);
    track_->setArrangements(&input, &output);
    setSpeakerCounts(arrangement.countSpeakers(), arrangement.countSpeakers());
    attachTrack();
}

void VSTPreviewAudioChannel::startPlayback()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    VstProcessChannel* unit = getProcessUnit();
    if (playing_ || !root || !unit)
        return;
    root->addChild(unit);
    playing_ = true;
}

void VSTPreviewAudioChannel::stopPlayback()
{
    VstProcessChannel* unit = getProcessUnit();
    if (!playing_ || !unit)
        return;
    playing_ = false;
    if (VstProcessNode* root = unit->getParent())
        root->removeChild(unit);
}

} // namespace vorn
