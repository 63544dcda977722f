// VstOpFreezeExporter and VstFreezeExporter: the freeze point's pass-through and capture, and the
// freeze sink's silence and tail bookkeeping.
#include "vstprocessor/vstfreezeexporter.h"

#include "devices/pdevicenode.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesssynth.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/utranslator.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"

#include "base/classfactory.h"
#include "base/textconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace vorn {

namespace {

FUnknown* createFreezeExporter()
{
    return new VstOpFreezeExporter();
}

constexpr float kSilence = 6e-8f;
constexpr double kSilenceSeconds = 10.0;
// The run goes on this long behind the end for the tail.
constexpr double kTailRunSeconds = 120.0;

// Whether the freeze's start, its run's end and its tail's end are samples the export counts:
// a damaged time, not a number or beyond the count, would be converted to samples undefined.
bool freezeRangeCounts(double startSeconds, double lengthSeconds, double tailEndSeconds, double sampleRate)
{
    return VstExporter::countsInSamples(startSeconds, sampleRate) &&
           VstExporter::countsInSamples(startSeconds + lengthSeconds + kTailRunSeconds, sampleRate) &&
           (!(startSeconds < tailEndSeconds) || VstExporter::countsInSamples(tailEndSeconds, sampleRate));
}

} // namespace

MetaClass VstOpFreezeExporter::metaClass("VstOpFreezeExporter", &createFreezeExporter, nullptr,
                                         &VstOpExportBus::metaClass);

// VstOpFreezeExporter

bool VstOpFreezeExporter::prepareBuffers(ABufferPool* pool)
{
    VstOperator::prepareBuffers(pool);
    prepareRing(pool);
    return true;
}

bool VstOpFreezeExporter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inputActive = getInputActivity(0);
    const uint8_t* outputActive = getOutputActivity(0);
    const int32_t channels = std::min(getInputChannels(), getOutputChannels());
    const auto bytes = sizeof(float) * static_cast<size_t>(blockFrames_);
    for (int32_t i = 0; i < channels && inputs && outputs; ++i) {
        if (outputs[i] == inputs[i] || !outputActive || !outputActive[i])
            continue;
        if (inputActive && inputActive[i])
            std::memcpy(outputs[i], inputs[i], bytes);
        else
            std::memset(outputs[i], 0, bytes);
    }
    VstProcessRoot* root = getProcessRoot();
    blockStart_ = (root ? root->getProjectSamplePosition(false) : 0) + getTimeOffsetSamples();
    captureBlock();
    clearOutputs();
    return true;
}

// VstFreezeExporter

VstFreezeExporter::VstFreezeExporter(const char* folder) : folder_(folder ? folder : "") {}

void VstFreezeExporter::setLimits(double startSeconds, double lengthSeconds, double tailEndSeconds, double sampleRate)
{
    endSample_ = static_cast<int64_t>((startSeconds + lengthSeconds) * sampleRate);
    silenceLimit_ = static_cast<int32_t>(kSilenceSeconds * sampleRate);
    tailLimit_ = startSeconds < tailEndSeconds ? static_cast<int64_t>(tailEndSeconds * sampleRate) - endSample_ : -1;
}

bool VstFreezeExporter::openFile(VstOpExportBus* bus, const std::string& path, int32_t channels, double sampleRate,
                                 int64_t leadingSilence)
{
    // Keyed by the bus, not its name: channels of the same name each freeze into their own file.
    if (!files_.addBusFile(bus, path.c_str(), channels, sampleRate))
        return false;
    return leadingSilence <= 0 || files_.writeSilence(bus, leadingSilence);
}

bool VstFreezeExporter::isFinished()
{
    for (VstOpExportBus* bus : busses_) {
        if (bus->isFinished())
            return true;
        if (bus->getSilentFrames() < silenceLimit_)
            return false;
    }
    return true;
}

bool VstFreezeExporter::writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                                   VstOpExportBus* bus)
{
    if (!bus)
        return false;
    bool loud = false;
    for (int32_t c = 0; c < bus->getRecordChannels() && !loud; ++c) {
        for (int32_t f = 0; f < frames && !loud; ++f)
            loud = std::fabs(channels[c][f]) >= kSilence;
    }
    if (!(loud ? files_.writeBlock(start, end, channels, frames, bus) : files_.writeSilence(bus, frames)))
        return false;
    if (!bus->isTypeOf("VstOpFreezeExporter"))
        return true;
    const int64_t position = files_.getFramesWritten(bus);
    if (position > endSample_) {
        if (tailLimit_ >= 0 && position - endSample_ > tailLimit_)
            bus->setFinished(true);
        bus->setSilentFrames(loud ? 0 : bus->getSilentFrames() + frames);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// VstInstrumentFreezeExporter

namespace {

constexpr int32_t kTitleLimit = 1023;

// The folder "Freeze" inside folder, made when missing; empty when it cannot be had.
std::string freezeFolderIn(const std::string& folder)
{
    if (folder.empty())
        return {};
    const std::string freezeFolder = folder + "/Freeze";
    std::error_code error;
    std::filesystem::create_directories(freezeFolder, error);
    return std::filesystem::is_directory(freezeFolder, error) ? freezeFolder : std::string();
}

bool declinedRealTimeFreeze()
{
    return showAlert(UTranslator::translateText(u"External plugin is used. Freezing will be done in realtime."),
                     kAlertQuestion, UTranslator::translateText(u"OK"), UTranslator::translateText(u"Cancel")) != 1;
}

// The bytes of one freeze file of the channel count: its header and 32-bit frames from the
// project start (the file is aligned with it, the silence before the freeze start written too),
// or from the start when that lies before it, to the run's end. Beyond the count, the largest.
uint64_t freezeFileBytes(int64_t startSample, int64_t lastSample, int32_t channels)
{
    constexpr uint64_t kHeaderBytes = 1000;
    const auto frames = uint64_t(std::max<int64_t>(lastSample - std::min<int64_t>(startSample, 0), 0));
    const uint64_t frameBytes = uint64_t(std::max(channels, 0)) * sizeof(float);
    if (frameBytes > 0 && frames > (UINT64_MAX - kHeaderBytes) / frameBytes)
        return UINT64_MAX;
    return frames * frameBytes + kHeaderBytes;
}

// Adds without passing the largest count.
uint64_t addBytes(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

bool enoughSpace(const std::string& folder, uint64_t needed)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (!error && space.available >= needed)
        return true;
    showAlert(UTranslator::translateText(u"There is not enough disk space for this operation!"), kAlertWarning);
    return false;
}

// The name of a mixer object (UTF-8) as a legal file name, in UTF-8. It is made legal as text, not
// as its bytes read in the system code page, so that the trim and the cut take whole characters:
// the last byte of "Voil\xC3\xA0", read so, is a no-break space.
std::string legalFileName(const std::string& name)
{
    String text;
    text.assignUtf8(name.c_str());
    FNFileSystem::instance().makeValidName(text, 0, true);
    text.toMultiByte(kCodePageUtf8);
    return text.text8();
}

// The file of name in folder; numbered (" 2", " 3", ...) when taken holds that path already
// (the files of this freeze, and the frozen streams others play), letters of either case and
// either form of an accented letter counting as the same, so that no two frozen outputs share a
// file. A file on disk that a taken path names under another spelling (a link to the folder, a
// project opened through one) is taken too.
std::string distinctPath(const std::string& folder, const std::string& name, const std::vector<std::string>& taken)
{
    std::vector<std::u16string> folded;
    std::vector<std::pair<dev_t, ino_t>> files;
    folded.reserve(taken.size());
    for (const std::string& path : taken) {
        folded.push_back(foldedPath(path));
        struct stat info;
        if (::stat(path.c_str(), &info) == 0)
            files.emplace_back(info.st_dev, info.st_ino);
    }
    const auto isTaken = [&folded, &files](const std::string& path) {
        if (std::find(folded.begin(), folded.end(), foldedPath(path)) != folded.end())
            return true;
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 &&
               std::find(files.begin(), files.end(), std::make_pair(info.st_dev, info.st_ino)) != files.end();
    };
    std::string path = folder + "/" + name + ".wav";
    for (int32_t n = 2; isTaken(path); ++n)
        path = folder + "/" + name + " " + std::to_string(n) + ".wav";
    return path;
}

// The frozen streams of the mixer's audio channels and instrument slots other than those of a
// freeze (its channels, or its slot): their files are theirs while they play them, and a freeze
// of a channel or instrument of the same name must not replace one.
std::vector<std::string> frozenStreamsBeside(const std::vector<VSTChannel*>& channels, const ASynthSlot* slot)
{
    std::vector<std::string> streams;
    const VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!mixer)
        return streams;
    const auto take = [&streams](const std::string& stream) {
        if (!stream.empty())
            streams.push_back(stream);
    };
    for (int32_t i = 0; VSTChannel* channel = mixer->getChannelAt(i); ++i)
        if (channel->isTypeOf("VSTAudioChannel") && std::find(channels.begin(), channels.end(), channel) == channels.end())
            take(static_cast<VSTAudioChannel*>(channel)->getFrozenStream());
    std::vector<ASynthSlot*> slots;
    mixer->collectInstrumentSlots(slots, VSTMixerDevice::kRackInstrumentSlots | VSTMixerDevice::kTrackInstrumentSlots);
    for (const ASynthSlot* other : slots) {
        const VstProcessSynth* unit = other != slot ? other->getProcessUnit() : nullptr;
        for (int32_t output = 0; unit && output < unit->countOutputs(); ++output)
            take(other->getFrozenStream(output));
    }
    return streams;
}

} // namespace

void VstInstrumentFreezeExporter::getTitles(String& title, String& text)
{
    title.append16(UTranslator::translateText(u"Freeze Instrument"));
    text = slot_ && slot_->getPluginOperator() ? slot_->getInstrumentName() : String();
}

bool VstInstrumentFreezeExporter::attachExporters(VstProcessSynth* unit, int64_t startSample, int64_t lastSample,
                                                  const std::string& freezeFolder)
{
    uint64_t needed = 0;
    for (int32_t i = 0; i < unit->countOutputs(); ++i) {
        ASpeakerArrangement* arrangement = unit->getInstrumentOutputArrangement(i);
        if (!unit->getOutputDestination(i) || !arrangement)
            continue;
        frozenOutputs_.push_back(i);
        needed = addBytes(needed, freezeFileBytes(startSample, lastSample, arrangement->countSpeakers()));
    }
    // Without a connected output there is nothing to freeze: no success without a file.
    if (frozenOutputs_.empty() || !enoughSpace(freezeFolder, needed)) {
        frozenOutputs_.clear();
        return false;
    }
    for (int32_t i : frozenOutputs_) {
        auto* exporter = new VstOpFreezeExporter(deviceNameUtf8(slot_->getOutputName(i)).c_str(), this);
        exporter->setRange(startSample, lastSample);
        ASpeakerArrangement* arrangement = unit->getInstrumentOutputArrangement(i);
        exporter->setArrangements(arrangement, arrangement);
        unit->setFreezeExporter(i, exporter);
        addBus(exporter);
        exporter->release();
    }
    return true;
}

void VstInstrumentFreezeExporter::detachExporters(VstProcessSynth* unit)
{
    for (int32_t i : frozenOutputs_)
        unit->setFreezeExporter(i, nullptr);
    frozenOutputs_.clear();
    releaseBusses();
}

bool VstInstrumentFreezeExporter::freeze(double startSeconds, double lengthSeconds, double tailEndSeconds, bool realTime)
{
    VstProcessSynth* unit = slot_ ? slot_->getProcessUnit() : nullptr;
    if (!VSTMixerDevice::getMixerDevice() || lengthSeconds <= 0.0 || !unit || unit->countTargets() == 0 ||
        !unit->getRoot())
        return false;
    const double rate = unit->getSampleRate();
    if (rate <= 0.0 || !freezeRangeCounts(startSeconds, lengthSeconds, tailEndSeconds, rate))
        return false;
    const std::vector<VstProcessUnit*> keep{unit};
    if (!realTime && unit->hasExternalEffect()) {
        realTime = true;
        if (declinedRealTimeFreeze())
            return false;
    }
    const int32_t blockFrames = unit->getBlockFrames();
    setLimits(startSeconds, lengthSeconds, tailEndSeconds, rate);
    const std::string freezeFolder = freezeFolderIn(folder_);
    if (freezeFolder.empty())
        return false;

    setProcessRoot(unit->getRoot());
    prepareEngine();
    const double endTime = startSeconds + lengthSeconds + kTailRunSeconds;
    const int64_t startSample = std::llround(startSeconds * rate);
    const auto lastSample = static_cast<int64_t>(std::ceil(endTime * rate));
    if (!attachExporters(unit, startSample, lastSample, freezeFolder)) {
        restoreEngine();
        return false;
    }
    bool result = true;
    paths_.clear();
    std::vector<std::string> taken = frozenStreamsBeside({}, slot_);
    for (size_t k = 0; k < busses_.size() && result; ++k) {
        VstOpExportBus* bus = busses_[k];
        const std::string fileName =
            legalFileName(deviceNameUtf8(slot_->getInstrumentName()) + " - " + deviceNameUtf8(bus->getName()));
        paths_.push_back(distinctPath(freezeFolder, fileName, taken));
        taken.push_back(paths_.back());
        result = openFile(bus, paths_.back(), bus->getOutputChannels(), rate, startSample);
    }
    if (result)
        result = runExport(this, TTime(TTimeDomain::secondsDomain(), startSeconds),
                           TTime(TTimeDomain::secondsDomain(), endTime), blockFrames, rate, 1.0 / rate, realTime, false,
                           keep, kTailRunSeconds);
    // Frozen streams only for files that are all in place.
    result = closeFiles(result) && result;
    // The exporters leave the outputs first: the freeze players take their places.
    const std::vector<int32_t> outputs = frozenOutputs_;
    detachExporters(unit);
    if (result)
        for (size_t k = 0; k < outputs.size(); ++k)
            slot_->setFrozenStream(outputs[k], paths_[k]);
    restoreEngine();
    return result;
}

// ---------------------------------------------------------------------------------------------
// VstChannelFreezeExporter


void VstChannelFreezeExporter::getTitles(String& title, String& text)
{
    title.append16(UTranslator::translateText(u"Freeze Channel"));
    text = String();
    for (VSTChannel* channel : channels_) {
        VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr;
        if (!unit)
            continue;
        const String& name = unit->getName();
        const int32_t separator = text.length() > 0 ? 2 : 0;
        if (text.length() + separator + name.length() > kTitleLimit)
            continue;
        if (separator)
            text.append8(", ");
        text.append(name);
    }
}

void VstChannelFreezeExporter::detachExporters()
{
    for (VSTChannel* channel : channels_)
        if (VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr)
            unit->setFreezeExporter(nullptr);
    releaseBusses();
}

bool VstChannelFreezeExporter::freeze(double startSeconds, double lengthSeconds, double tailEndSeconds, bool realTime)
{
    VstProcessChannel* first = channels_.empty() || !channels_.front() ? nullptr : channels_.front()->getProcessUnit();
    if (!VSTMixerDevice::getMixerDevice() || lengthSeconds <= 0.0 || !first || !first->getRoot() ||
        first->getSampleRate() <= 0.0 ||
        !freezeRangeCounts(startSeconds, lengthSeconds, tailEndSeconds, first->getSampleRate()))
        return false;
    // A frozen channel runs neither its source nor what lies before its freeze point: its render
    // would be silence in place of its file, and the exporter would take its player's place.
    const auto frozen = [](VSTChannel* channel) {
        VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr;
        return unit && unit->isFrozen();
    };
    if (std::any_of(channels_.begin(), channels_.end(), frozen))
        return false;
    std::vector<VstProcessUnit*> keep;
    for (VSTChannel* channel : channels_)
        if (VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr)
            unit->collectUpstream(keep);
    // What sits behind the freeze point must not sound in the file.
    std::vector<APluginSlot*> switchedOff;
    for (VSTChannel* channel : channels_) {
        VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr;
        ASlotFolder* inserts = channel ? channel->getInserts() : nullptr;
        for (int32_t i = unit ? unit->getFreezePosition() + 1 : 0; inserts && unit && i < inserts->countSlots(); ++i) {
            ASlot* slot = inserts->getSlot(i);
            if (!slot || !slot->isTypeOf("APluginSlot") || !static_cast<APluginSlot*>(slot)->isOnWithPlugin())
                continue;
            auto* insert = static_cast<APluginSlot*>(slot);
            insert->setValue(APluginSlot::kOnTag, 0);
            switchedOff.push_back(insert);
        }
    }
    setLimits(startSeconds, lengthSeconds, tailEndSeconds, first->getSampleRate());
    const bool result = run(startSeconds, lengthSeconds, realTime, keep);
    for (APluginSlot* insert : switchedOff)
        insert->setValue(APluginSlot::kOnTag, 1);
    return result;
}

bool VstChannelFreezeExporter::run(double startSeconds, double lengthSeconds, bool realTime,
                                   const std::vector<VstProcessUnit*>& keep)
{
    if (!realTime && std::any_of(keep.begin(), keep.end(), [](VstProcessUnit* unit) { return unit->hasExternalEffect(); })) {
        realTime = true;
        if (declinedRealTimeFreeze())
            return false;
    }
    VstProcessChannel* first = channels_.front()->getProcessUnit();
    const int32_t blockFrames = first->getBlockFrames();
    const double rate = first->getSampleRate();
    const std::string freezeFolder = freezeFolderIn(folder_);
    if (freezeFolder.empty())
        return false;
    setProcessRoot(first->getRoot());
    prepareEngine();
    const double endTime = startSeconds + lengthSeconds + kTailRunSeconds;
    const auto startSample = static_cast<int64_t>(startSeconds * rate);
    const auto lastSample = static_cast<int64_t>(endTime * rate);
    uint64_t needed = 0;
    std::vector<VSTChannel*> frozen;
    for (VSTChannel* channel : channels_) {
        VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr;
        if (!unit)
            continue;
        auto* exporter = new VstOpFreezeExporter(deviceNameUtf8(unit->getName()).c_str(), this);
        exporter->setRange(startSample, lastSample);
        unit->setFreezeExporter(exporter);
        addBus(exporter);
        exporter->release();
        frozen.push_back(channel);
        needed = addBytes(needed, freezeFileBytes(startSample, lastSample, exporter->getOutputChannels()));
    }
    if (!enoughSpace(freezeFolder, needed)) {
        detachExporters();
        restoreEngine();
        return false;
    }
    bool result = true;
    paths_.clear();
    std::vector<std::string> taken = frozenStreamsBeside(channels_, nullptr);
    for (size_t k = 0; k < busses_.size() && result; ++k) {
        paths_.push_back(distinctPath(freezeFolder, legalFileName(deviceNameUtf8(busses_[k]->getName())), taken));
        taken.push_back(paths_.back());
        result = openFile(busses_[k], paths_.back(), busses_[k]->getOutputChannels(), rate, startSample);
    }
    if (result)
        result = runExport(this, TTime(TTimeDomain::secondsDomain(), startSeconds),
                           TTime(TTimeDomain::secondsDomain(), endTime), blockFrames, rate, 1.0 / rate, realTime, false,
                           keep, kTailRunSeconds);
    // Frozen streams only for files that are all in place.
    result = closeFiles(result) && result;
    // The exporters leave the freeze points first: the freeze players take their places.
    detachExporters();
    for (size_t k = 0; result && k < frozen.size(); ++k)
        if (frozen[k]->isTypeOf("VSTAudioChannel"))
            static_cast<VSTAudioChannel*>(frozen[k])->setFrozenStream(paths_[k]);
    restoreEngine();
    return result;
}

} // namespace vorn
