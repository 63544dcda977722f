// MpexAlgorithm over Rubber Band's real-time stretcher, its description and its preset.
#include "audio/algorithms/mpexalgorithm.h"

#include "base/clampedint.h"
#include "base/classfactory.h"
#include "base/stringtable.h"
#include "collect/fattributes.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Stretches and pitch-shifts an attached input block by block through one real-time stretcher.
// prepare builds the stretcher and its buffers; render then pulls output, calling feed when
// nothing is ready and restartAt when the wanted position does not follow the previous render.
// sourcePosition, delayToDrop and inputDone carry the state between those calls, and reset frees
// the stretcher and buffers. The description and the preset create algorithms, the preset with its
// stored quality.
FUnknown* createAlgorithm()
{
    // The class inherits FUnknown by more than one path, so a direct conversion would be
    // ambiguous; the casts pick the path through CmObject.
    return static_cast<FObject*>(static_cast<CmObject*>(new MpexAlgorithm));
}

FUnknown* createDescription()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new MpexDescription));
}

FUnknown* createPreset()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new MpexPreset));
}

bool inRange(double factor)
{
    // A factor that is no number fails both comparisons and so counts as out of range.
    return factor >= MpexAlgorithm::kMinFactor && factor <= MpexAlgorithm::kMaxFactor;
}

} // namespace

MetaClass MpexAlgorithm::metaClass("MpexAlgorithm", createAlgorithm, nullptr, &AudioAlgorithmBase::metaClass);
MetaClass MpexDescription::metaClass("MpexDescription", createDescription, nullptr, &CmObject::metaClass);
// Registered under the archived record name, while the type checks below ask for "MpexPreset"; the
// two names are not interchangeable.
MetaClass MpexPreset::metaClass("MpexAlgoDescription", createPreset, nullptr, &AudioAlgorithmPreset::metaClass);

MpexAlgorithm::MpexAlgorithm(Quality quality) : quality(quality) {}

MpexAlgorithm::~MpexAlgorithm()
{
    reset();
}

tresult MpexAlgorithm::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<ITimeStretchAlgorithm>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IPitchAlgorithm>(this, iid, obj))
        return kResultOk;
    return AudioAlgorithmBase::queryInterface(iid, obj);
}

bool MpexAlgorithm::setStretchFactor(double factor)
{
    // prepare hands the factors to the stretcher when it builds it. A change after that would put
    // getTargetLength and targetToSource out of step with the audio rendered.
    if (hasInput())
        return false;
    // Stored without a range check; checkSettings tests it, and prepare refuses to build a
    // stretcher when that fails.
    stretchFactor = factor;
    return true;
}

bool MpexAlgorithm::setPitchFactor(double factor)
{
    if (hasInput())
        return false;
    pitchFactor = factor;
    return true;
}

bool MpexAlgorithm::setQuality(Quality value)
{
    if (hasInput())
        return false;
    quality = value;
    return true;
}

tresult MpexAlgorithm::checkSettings(bool* changesAudio)
{
    if (!inRange(stretchFactor) || !inRange(pitchFactor))
        return kOutOfRange;
    if (changesAudio)
        *changesAudio = stretchFactor != 1.0 || pitchFactor != 1.0;
    return kOk;
}

IAudioAlgorithm* MpexAlgorithm::createConfiguredCopy()
{
    auto* copy = new (std::nothrow) MpexAlgorithm(quality);
    if (!copy)
        return nullptr;
    // The settings go in before the input, because prepare reads them to build the copy's own
    // stretcher.
    copy->stretchFactor = stretchFactor;
    copy->pitchFactor = pitchFactor;
    copy->setInput(getInput());
    return copy;
}

int64_t MpexAlgorithm::getTargetLength(IAudioAlgorithmInput* source)
{
    if (!source)
        return 0;
    return truncateToInt64(double(source->getLength()) * stretchFactor);
}

double MpexAlgorithm::targetToSource(int64_t target)
{
    // Positions past the end are held at the target length: with 1000 source frames and a factor
    // of 2, target 2500 is cut to 2000 and maps to source frame 1000.
    return double(std::min(target, getTargetLength(getInput()))) / stretchFactor;
}

bool MpexAlgorithm::prepare()
{
    IAudioAlgorithmInput* source = getInput();
    channelCount = source ? source->getChannelCount() : 0;
    const double rate = source ? source->getSampleRate() : 0.0;
    // The negated comparison also rejects a rate that is no number, and the finite test keeps
    // infinity from the cast to size_t below. The settings check keeps the stretch factor at 0.25
    // or more, so targetToSource never divides by zero.
    if (channelCount <= 0 || !(rate > 0.0) || !std::isfinite(rate) || checkSettings(nullptr) != kOk ||
        getTargetLength(source) <= 0)
        return false;
    inputBlockFrames = kBlockSize;
    inputBlock.reset(new (std::nothrow) float[size_t(channelCount) * size_t(inputBlockFrames)]);
    inputChannels.reset(new (std::nothrow) float*[size_t(channelCount)]);
    retrieveChannels.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!inputBlock || !inputChannels || !retrieveChannels)
        return false;
    // The channels lie one after another in a single allocation, channel c starting at c * 1024,
    // which lets restartAt silence them with one memset.
    for (int32_t c = 0; c < channelCount; ++c)
        inputChannels[c] = inputBlock.get() + size_t(c) * size_t(inputBlockFrames);
    using Stretcher = RubberBand::RubberBandStretcher;
    const Stretcher::Options engine = quality == kFiner ? Stretcher::OptionEngineFiner : Stretcher::OptionEngineFaster;
    const Stretcher::Options options = Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighConsistency | engine;
    // The library may throw on allocation; the framework answers a failed preparation instead.
    try {
        stretcher =
            std::make_unique<Stretcher>(size_t(rate), size_t(channelCount), options, stretchFactor, pitchFactor);
        // Both places that feed the stretcher keep to this limit: feed reads at most one block,
        // and restartAt cuts the start pad into blocks.
        stretcher->setMaxProcessSize(size_t(inputBlockFrames));
    } catch (...) {
        stretcher.reset();
        return false;
    }
    // No previous render to continue, so the first one goes through restartAt, which seeks the
    // input and feeds the start pad.
    nextRender = -1;
    return true;
}

bool MpexAlgorithm::reset()
{
    stretcher.reset();
    inputBlock.reset();
    inputChannels.reset();
    retrieveChannels.reset();
    inputBlockFrames = 0;
    channelCount = 0;
    nextRender = -1;
    return true;
}

bool MpexAlgorithm::restartAt(int64_t target)
{
    IAudioAlgorithmInput* source = getInput();
    stretcher->reset();
    sourcePosition = int64_t(std::trunc(targetToSource(target)));
    int64_t actual = -1;
    // A seek that lands elsewhere fails the restart, since sourcePosition would no longer tell
    // where the input reads.
    if (source->seek(sourcePosition, actual) != 0 || actual != sourcePosition)
        return false;
    inputDone = false;
    // The stretcher's own latency: pad its start with silence and drop the delay it reports.
    std::memset(inputBlock.get(), 0, sizeof(float) * size_t(channelCount) * size_t(inputBlockFrames));
    // A pad of 2500 frames goes in as 1024, 1024 and 452.
    size_t pad = stretcher->getPreferredStartPad();
    while (pad > 0) {
        const size_t n = std::min(pad, size_t(inputBlockFrames));
        stretcher->process(inputChannels.get(), n, false);
        pad -= n;
    }
    // render discards this many output frames before it keeps the first one, so that the kept
    // audio lines up with the target position.
    delayToDrop = int64_t(stretcher->getStartDelay());
    return true;
}

bool MpexAlgorithm::feed()
{
    IAudioAlgorithmInput* source = getInput();
    const int64_t remaining = source->getLength() - sourcePosition;
    // With 1500 frames left, one call takes 1024 and the next 476, which reaches the length and
    // sets inputDone. At the end of the source the block is empty but still goes in as the final
    // one, so the stretcher can give out its tail.
    const int64_t wanted = std::min<int64_t>(inputBlockFrames, std::max<int64_t>(remaining, 0));
    int64_t got = 0;
    // A source that cannot be read whole up to its length fails the render: ending it early
    // would put silence in place of the rest unnoticed.
    if (wanted > 0 && (source->read(wanted, inputChannels.get(), got) != 0 || got != wanted))
        return false;
    // The stretcher keeps phases from block to block: one sample that is no number or infinite
    // would make all it gives from there on no number. Such a sample goes in as silence.
    for (int32_t c = 0; c < channelCount; ++c)
        std::replace_if(inputChannels[c], inputChannels[c] + wanted, [](float x) { return !std::isfinite(x); }, 0.0f);
    sourcePosition += wanted;
    inputDone = sourcePosition >= source->getLength();
    stretcher->process(inputChannels.get(), size_t(wanted), inputDone);
    return true;
}

bool MpexAlgorithm::render(int64_t count)
{
    const int64_t start = renderPosition();
    // nextRender is the frame after the last one rendered; equality means the stretcher's state
    // can simply run on.
    if (start != nextRender && !restartAt(start))
        return false;
    float** out = outputChannels();
    int64_t written = 0;
    while (written < count) {
        // Negative means the stretcher has finished and is drained, zero that it needs more input
        // first.
        const int available = stretcher->available();
        if (available < 0)
            break;
        if (available == 0) {
            // After the final block nothing more can be fed, so the loop must end here instead of
            // feeding again.
            if (inputDone)
                break;
            if (!feed())
                return false;
            continue;
        }
        // Dropped frames land in the output and are overwritten by the frames kept.
        const int64_t room = count - written;
        // A pass is either wholly dropped or wholly kept. With count 1024, 2000 frames available
        // and 1500 to drop, the passes take 1024 and 476 as dropped frames, then keep the
        // remaining 500 before feeding again.
        const int64_t n = std::min<int64_t>(available, delayToDrop > 0 ? std::min(delayToDrop, room) : room);
        for (int32_t c = 0; c < channelCount; ++c)
            retrieveChannels[c] = out[c] + written;
        const int64_t retrieved = int64_t(stretcher->retrieve(retrieveChannels.get(), size_t(n)));
        if (delayToDrop > 0)
            delayToDrop -= retrieved;
        else
            written += retrieved;
        // Without progress the loop would never end.
        if (retrieved <= 0)
            break;
    }
    // Past the stretcher's last frame the target is silent.
    for (int32_t c = 0; c < channelCount; ++c)
        std::fill(out[c] + written, out[c] + count, 0.0f);
    // Advances by count and not by written, so a render that ended in silence is still continued
    // without a restart.
    nextRender = start + count;
    return true;
}

const char16_t* MpexDescription::getName()
{
    return StringTable::instance().getString("MPEX");
}

const char16_t* MpexDescription::getVendor()
{
    return StringTable::instance().getString("Rubber Band");
}

const char16_t* MpexDescription::getVersion()
{
    return StringTable::instance().getString(RUBBERBAND_VERSION);
}

bool MpexDescription::hasCapability(int32_t capability)
{
    return capability == kCapabilityTimeStretch || capability == kCapabilityPitchShift;
}

bool MpexDescription::getRange(int32_t capability, double* min, double* max)
{
    if (!hasCapability(capability))
        return false;
    if (min)
        *min = MpexAlgorithm::kMinFactor;
    if (max)
        *max = MpexAlgorithm::kMaxFactor;
    return true;
}

IAudioAlgorithm* MpexDescription::createAlgorithm(FUnknown* preset)
{
    // No preset gives the default quality, kFiner; a preset of another class gives null instead of
    // falling back to it.
    if (!preset)
        return new (std::nothrow) MpexAlgorithm;
    auto* mpex = static_cast<MpexPreset*>(objectOfClass(preset, "MpexPreset"));
    return mpex ? mpex->createAlgorithm() : nullptr;
}

IAudioAlgorithm* MpexPreset::createAlgorithm()
{
    return new (std::nothrow) MpexAlgorithm(quality);
}

bool MpexPreset::isEqual(FUnknown* other)
{
    auto* preset = static_cast<MpexPreset*>(objectOfClass(other, "MpexPreset"));
    return preset && preset->quality == quality;
}

bool MpexPreset::store(FAttributes& attributes) const
{
    return attributes.setInt("quality", quality);
}

bool MpexPreset::restore(const FAttributes& attributes)
{
    int64_t value = -1;
    // Tested as a 64-bit number before the cast, so that a stored 4294967297 is refused and not
    // cut down to 1, which is kFiner.
    if (!attributes.getInt64("quality", value) || (value != MpexAlgorithm::kFaster && value != MpexAlgorithm::kFiner))
        return false;
    quality = MpexAlgorithm::Quality(value);
    return true;
}

} // namespace vorn
