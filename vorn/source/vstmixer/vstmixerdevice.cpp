// VSTMixerDevice: the kind lists and the combined channel order, creating and removing channels
// under the engine lock, the input and output busses, routing, the meters, direct monitoring,
// engine restarts and the pan law.
#include "vstmixer/vstmixerdevice.h"

#include "devices/pdevicenode.h"

#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostreamplayer.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "devices/psolohandler.h"
#include "base/onetimeprocedure.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/dialogs/fileselection.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/unumericvalue.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/tscrubclockprovider.h"
#include "velkor/pvelkormanager.h"
#include "vstmixer/pdefaultoutputcontroller.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannelsnode.h"
#include "vstmixer/vstexportchannel.h"
#include "vstmixer/vstmixerpreferences.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstprocesstimer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace vorn {

namespace {

// The alert of an overload that the user should know of.
const UTranslatedString kOverloadAlert("CPU Overload/Audio drop out detected.");

// N of a name made of the prefix and the digits of N, counted from 1; 0 for any other name and
// for numbers that do not fit.
int32_t numberAfterPrefix(const char* name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // The digit test comes before strtol because strtol would itself accept leading blanks and a
    // sign. "outputChannel3" gives 3, while "outputChannel+3" and "outputChannel 3" give 0.
    if (std::strncmp(name, prefix, length) != 0 || !std::isdigit(static_cast<unsigned char>(name[length])))
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would make a valid number look too large.
    errno = 0;
    const long number = std::strtol(name + length, &end, 10);
    // The test of *end refuses trailing text such as "outputChannel3x". The upper bound matters
    // where long is wider than 32 bits and strtol reports no overflow of its own.
    if (errno == ERANGE || *end != 0 || number < 1 || number > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(number);
}

// Filled by the first mixer constructed and emptied by that same mixer's destructor. Both use a
// compare-exchange, so a second mixer neither replaces the first nor clears it on its way out.
std::atomic<VSTMixerDevice*> gMixerDevice{nullptr};
// Rises with every bus channel made, round within VSTMixerDevice::kBusChannelIdCount.
std::atomic<int32_t> gBusChannelCounter{0};

// The bus counter's next number.
int32_t nextBusChannelNumber()
{
    int32_t number = gBusChannelCounter.load();
    // A failed exchange loads the counter's current value into number, so the body has nothing to
    // do and the next attempt starts from fresh data. The number before the step is returned,
    // which gives each caller its own within a round.
    while (!gBusChannelCounter.compare_exchange_weak(number, (number + 1) % VSTMixerDevice::kBusChannelIdCount)) {
    }
    return number;
}

// The identifier of an input or output bus channel; 0 for any other channel.
int32_t busChannelIdentifier(const VSTChannel* channel)
{
    if (channel->isTypeOf("VSTInputChannel"))
        return static_cast<const VSTInputChannel*>(channel)->getIdentifier();
    if (channel->isTypeOf("VSTOutputChannel"))
        return static_cast<const VSTOutputChannel*>(channel)->getIdentifier();
    return 0;
}

FUnknown* createMixerDevice()
{
    return static_cast<FObject*>(static_cast<PMixerDevice*>(new VSTMixerDevice()));
}

// The studio flags of the mixer device: built in, its name hidden in titles, and 0x200.
constexpr uint32_t kMixerDeviceFlags = 770;

// The start procedure "VSTMixerDevice": the stored meter settings of an empty section, the mixer
// device, which makes itself the engine device's mixer, added to the studio (released again when
// the studio refuses it), and then the mixer's preferences where the preference manager exists.
// The preferences come after the device: binding one registers the device's setting as the
// stored default of a first run.
bool startMixerDevice()
{
    if (GCommandManager* commands = GCommandManager::instance())
        VSTMixerDevice::registerCommands(*commands);
    VSTMixerDevice::fillEmptyMeterSettings();
    PStudio* studio = PStudio::instance();
    // The constructor publishes the mixer through gMixerDevice, so when one was already made in
    // another way this step is skipped and the studio gets no second one.
    if (studio && !VSTMixerDevice::getMixerDevice()) {
        auto* mixer = new VSTMixerDevice();
        if (!studio->addDevice(mixer, kMixerDeviceFlags))
            mixer->release();
    }
    if (GPreferenceManager* preferences = GPreferenceManager::global())
        addVSTMixerPreferences(*preferences);
    return true;
}

OneTimeProcedure gStartMixer(true, &startMixerDevice, "VSTMixerDevice", 50);

constexpr float kPanLawMixGains[] = {0.5f, 0.70710677f, 1.0f, 0.59460354f, 0.70710677f};
constexpr float kPanLawPanGains[] = {0.5f, 0.70710677f, 1.0f, 0.59460354f, 1.0f};

// Keeps the table lookups in bounds: a mode such as -1 or 5 becomes 0. A further mode needs an
// entry in both tables and a new upper bound here.
int32_t validPanLaw(int32_t mode)
{
    return mode >= 0 && mode <= 4 ? mode : 0;
}

// The except bus (a bus being renamed) does not take its own name.
bool nameIsTaken(const ConstString& candidate, int32_t busKind, const VstOpBus* bus, const VSTBusCollection* busses,
                 const VstOpBus* except = nullptr)
{
    // With a bus given, only its direct child busses are searched, and the kind, the collection
    // and the except bus play no part. Without one, the busses of that kind in the collection are
    // searched.
    if (bus) {
        for (int32_t i = 0; i < bus->countChildBusses(); ++i) {
            const VstOpBus* child = bus->getChildBus(i);
            if (child && child->getName() == candidate)
                return true;
        }
        return false;
    }
    if (!busses)
        return false;
    const uint32_t mask = busKindMask(busKind);
    const int32_t count = busses->countBusses(mask);
    for (int32_t i = 0; i < count; ++i) {
        const VstOpBus* other = busses->getBus(mask, i);
        if (other && other != except && other->getName() == candidate)
            return true;
    }
    return false;
}

// The target is the bus or one of its child busses.
bool isOnBus(const VstOpBus* target, const VstOpBus* bus)
{
    // Only one level is looked at, so a child of a child bus does not count. Null on either side
    // gives false, which lets the route walks pass targets that are not set.
    return target && bus && (target == bus || target->getParent() == bus);
}

// The bus's first child with the speakers of the given child bus; the given child itself when
// the bus has none, so that a route to it stays.
VstOpBus* childOfEqualArrangement(const VstOpBus& bus, VstOpBus& child)
{
    // A child without an arrangement leaves the loop at once and is returned itself.
    const ASpeakerArrangement* wanted = child.getOutputArrangement(0);
    for (int32_t i = 0; wanted && i < bus.countChildBusses(); ++i) {
        VstOpBus* candidate = bus.getChildBus(i);
        const ASpeakerArrangement* own = candidate ? candidate->getOutputArrangement(0) : nullptr;
        if (own && own->countSpeakers() == wanted->countSpeakers() && own->hasSameSpeakers(*wanted))
            return candidate;
    }
    return &child;
}

} // namespace

MetaClass VSTMixerDevice::metaClass("VSTMixerDevice", &createMixerDevice, nullptr, &PMixerDevice::metaClass);

VSTMixerDevice::VSTMixerDevice()
    : PMixerDevice(kName, kName), routingTargetValue_(new UValue()), busses_(new VSTBusCollection()),
      rack_(new ASlotFolder()), previewChannel_(new VSTPreviewAudioChannel(this)),
      scrubClock_(new TScrubClockProvider()), meterPositionValue_(new UIntValue(0, 3)), writeEnableValue_(new UIntValue(0, 1)),
      readEnableValue_(new UIntValue(0, 1)), cpuLoadValue_(new UIntValue(0, kCpuLoadMaximum)),
      cpuOverloadValue_(new UIntValue(0, 1)),
      listenPositionValue_(new UIntValue(0, 1)), listenDisplayValue_(new UIntValue(0, 1)),
      listenDefeatValue_(new UIntValue(0, 1)), delayConstrainedValue_(new UIntValue(0, 1))
{
    for (int32_t i = 0; i < kRackSlots; ++i)
        rack_->addSlot(IPtr<ASynthSlot>::adopt(new ASynthSlot()).get());
    // The start value is set before the mixer becomes the value's controller, so it does not lead
    // into onChanged while the constructor is still at work. The listen position below follows the
    // same order.
    meterPositionValue_->setInt(1);
    meterPositionValue_->setController(this, kValueMeterPosition, false);
    writeEnableValue_->setController(this, kValueWriteEnable, false);
    readEnableValue_->setController(this, kValueReadEnable, false);
    cpuLoadValue_->setController(this, kValueCpuLoad, false);
    cpuOverloadValue_->setController(this, kValueCpuOverload, false);
    listenPositionValue_->setInt(1);
    listenPositionValue_->setController(this, kValueListenPosition, false);
    listenDisplayValue_->setController(this, kValueListenDisplay, false);
    listenDefeatValue_->setController(this, kValueListenDefeat, false);
    routingTargetValue_->setController(this, kValueRoutingTarget, false);
    delayConstrainedValue_->setController(this, kValueDelayConstrained, false);
    // The mixer's deferred changes need the change-notification hub; it is made here when none
    // exists yet and released with the singletons.
    UpdateHandler::instance();
    VSTMixerDevice* none = nullptr;
    // Both registrations, here and at the engine device, leave a mixer that is already there in
    // place. The destructor mirrors this and withdraws only its own.
    gMixerDevice.compare_exchange_strong(none, this);
    VstDeck* deck = VstDeck::getEngineDevice();
    if (deck && !deck->getMixer())
        deck->setMixer(this);
    // restartEngine(false) returns at once while projectLoading_ is set, so the flag has to be
    // cleared before the call.
    projectLoading_ = false;
    restartEngine(false);
    installScrubClock();
    if (GCommandManager* commands = GCommandManager::instance())
        commands->addCommandHandler(this);
}

VSTMixerDevice::~VSTMixerDevice()
{
    // Whoever follows the mixer stops following it now.
    changed(kMsgDestroyed);
    if (GCommandManager* commands = GCommandManager::instance())
        commands->removeCommandHandler(this);
    // From here on no idle tick should reach the mixer, since the following steps take apart what
    // idle works on.
    leaveIdle();
    if (defaultOutputController_)
        defaultOutputController_->release();
    defaultOutputController_ = nullptr;
    setDirectMonitoringRoot(nullptr);
    // While this is set, removeChannel and removeAllChannels skip their engine restarts. It is not
    // put back, because the mixer itself is going.
    projectLoading_ = true;
    uninstallScrubClock();
    scrubClock_->release();
    // The preview ends before the output channels it may play into are removed and before its own
    // channel is released.
    stopPreview(nullptr);
    emptyInstrumentRack();
    rack_->release();
    removeAllChannels();
    removeExportChannels();
    previewChannel_->release();
    if (clipboard_)
        clipboard_->release();
    busses_->release();
    for (UIntValue* value : hasInputValues_)
        value->release();
    // Messages posted with this mixer as receiver, such as "CPU Overload" from idle, are withdrawn
    // so that none is delivered to it after its end.
    FMessenger::instance()->cancelMessages(this);
    for (UValue* value : {static_cast<UValue*>(meterPositionValue_), static_cast<UValue*>(writeEnableValue_),
                          static_cast<UValue*>(readEnableValue_), static_cast<UValue*>(cpuLoadValue_),
                          static_cast<UValue*>(cpuOverloadValue_), static_cast<UValue*>(listenPositionValue_),
                          static_cast<UValue*>(listenDisplayValue_), static_cast<UValue*>(listenDefeatValue_),
                          routingTargetValue_, static_cast<UValue*>(delayConstrainedValue_)}) {
        // A value may live on through a reference held elsewhere, so it is cut off from the mixer
        // before the mixer's own reference goes.
        value->setController(nullptr, 0, false);
        value->release();
    }
    VstDeck* deck = VstDeck::getEngineDevice();
    if (deck && deck->getMixer() == this)
        deck->setMixer(nullptr);
    VSTMixerDevice* self = this;
    gMixerDevice.compare_exchange_strong(self, nullptr);
}

PDefaultOutputController* VSTMixerDevice::getDefaultOutputController()
{
    // Made on first use. The mixer keeps the creation reference and releases it in the destructor,
    // so callers get a borrowed pointer.
    if (!defaultOutputController_)
        defaultOutputController_ = new PDefaultOutputController(this);
    return defaultOutputController_;
}

PDeviceNode* VSTMixerDevice::createChannelNode()
{
    return new VSTChannelsNode(this);
}

VSTMixerDevice* VSTMixerDevice::getMixerDevice()
{
    return gMixerDevice.load(std::memory_order_acquire);
}

// Appends to the list without clearing it, kind by kind in kKindOrder. A channel is listed once
// when its channel bus is the given bus or has it as a direct child; the inner loop stops at the
// first hit.
void VSTMixerDevice::collectChannelsFedBy(const VstOpBus* bus, std::vector<VSTChannel*>& list) const
{
    if (!bus)
        return;
    for (int32_t kind : kKindOrder) {
        for (VSTChannel* channel : *listOfKind(kind)) {
            VstOpBus* channelBus = channel->getChannelBus();
            if (!channelBus)
                continue;
            bool fed = channelBus == bus;
            for (int32_t i = 0; !fed && i < channelBus->countChildBusses(); ++i)
                fed = channelBus->getChildBus(i) == bus;
            if (fed)
                list.push_back(channel);
        }
    }
}

// Treats the kind lists as one sequence in kKindOrder by taking each list's size off the index. If
// the first two lists hold 2 and 3 channels, index 3 becomes 1 in the second list. Past the end it
// returns null, which is what ends the many loops that count up from 0. Removing a channel inside
// such a loop would shift the ones behind it and skip one.
VSTChannel* VSTMixerDevice::getChannelAt(int32_t index) const
{
    if (index < 0)
        return nullptr;
    for (int32_t kind : kKindOrder) {
        const std::vector<VSTChannel*>& list = *listOfKind(kind);
        if (index < static_cast<int32_t>(list.size()))
            return list[index];
        index -= static_cast<int32_t>(list.size());
    }
    return nullptr;
}

int32_t VSTMixerDevice::indexInOrder(const VSTChannel* channel) const
{
    // Compares addresses only and does not touch the channel, so -1 is also the answer for null or
    // for a channel that is no longer in the lists.
    for (int32_t i = 0; const VSTChannel* other = getChannelAt(i); ++i)
        if (other == channel)
            return i;
    return -1;
}

int32_t VSTMixerDevice::countChannelsOfKind(int32_t kind) const
{
    const std::vector<VSTChannel*>* list = listOfKind(kind);
    return list ? static_cast<int32_t>(list->size()) : 0;
}

FNode* VSTMixerDevice::getChannelOfKind(int32_t kind, int32_t index) const
{
    const std::vector<VSTChannel*>* list = listOfKind(kind);
    // An unknown kind and an index outside the list both give null, so callers can pass numbers
    // taken from a name or a channel code without checking them first.
    return list && index >= 0 && index < static_cast<int32_t>(list->size()) ? (*list)[index] : nullptr;
}

void VSTMixerDevice::collectRecordSpaceChannels(std::vector<RecordSpaceChannel>& channels) const
{
    // An audio channel's input is its record input, as wide as the recorder's arrangement.
    for (int32_t i = 0; i < countChannelsOfKind(kChannelAudio); ++i) {
        auto* channel = static_cast<VSTAudioChannel*>(getChannelOfKind(kChannelAudio, i));
        VstOpRecorder* input = channel ? channel->getRecordInput() : nullptr;
        const ASpeakerArrangement* arrangement = input ? input->getOutputArrangement(0) : nullptr;
        // Audio channels without a record input or without an arrangement are left out, while
        // those not record enabled are listed with a false flag. The list may thus be shorter than
        // the number of audio channels.
        if (arrangement)
            channels.push_back({arrangement->countSpeakers(), channel->isRecordEnabled(), channel->getRecordFolder()});
    }
}

void VSTMixerDevice::followEngineRate()
{
    previewChannel_->followEngineRate();
}

// Bits 16 to 21 of the code select the kind and the bits from 22 up the index; the low 16 bits are
// not read. Code 0x920000 gives 18 and index 2, so the third effect channel. The values 20 to 25
// lead to the first output channel whatever the index says.
VSTChannel* VSTMixerDevice::getChannelForCode(uint32_t code) const
{
    const uint32_t kind = (code >> 16) & 0x3F;
    const int32_t index = static_cast<int32_t>(code >> 22);
    if (kind == 18 || kind == 19)
        return static_cast<VSTChannel*>(getChannelOfKind(kChannelFx, index));
    if (kind >= 20 && kind <= 25)
        return static_cast<VSTChannel*>(getChannelOfKind(kChannelOutput, 0));
    return nullptr;
}

VSTChannel* VSTMixerDevice::createChannel(CmObject* parameter, int32_t kind)
{
    if (kind < kChannelAudio || kind > kChannelFx)
        return nullptr;
    EngineLock lock;
    VSTChannel* channel = makeChannel(parameter, kind);
    // adoptChannel releases a channel it cannot take, so a null result leaves the caller nothing
    // to clean up.
    return channel && adoptChannel(channel) ? channel : nullptr;
}

// The order matters. The channel leaves its kind list first, so the route walks below no longer
// meet it. Then the routes and defaults that point at its busses are cut, the busses leave the
// collection, its processing is released, and only at the end is the mixer's reference dropped.
// Null counts as already removed and gives true.
bool VSTMixerDevice::removeChannel(VSTChannel* channel)
{
    if (!channel)
        return true;
    // An audio channel that goes ends its take first, while the engine still runs: its file
    // keeps what was recorded. Its input no longer counts in the record minutes.
    if (channel->isTypeOf("VSTAudioChannel")) {
        if (VSTRecorder* recorder = VSTRecorder::instance())
            recorder->endTake(static_cast<VSTAudioChannel*>(channel), VSTRecorder::getEngineSeconds());
        if (VstDeck* deck = VstDeck::getEngineDevice())
            deck->setEngineFlag(VstDeck::kCheckRecordSpace, true);
    }
    EngineLock lock;
    const int32_t kind = channel->getKind();
    channel->removeDirectMonitoring(directMonitoring_);
    routingUpdatePending_ = true;
    if (std::vector<VSTChannel*>* list = listOfKind(kind))
        list->erase(std::remove(list->begin(), list->end(), channel), list->end());
    if (kind == kChannelOutput && channel->isTypeOf("VSTOutputChannel")) {
        auto* output = static_cast<VSTOutputChannel*>(channel);
        disconnectRoutesTo(output->getMainBus());
        // No replacement is chosen here. The flag makes the next idle tick call
        // ensureDefaultOutput(false), which picks another output if one is left. The default input
        // is handled the same way below.
        if (defaultOutput_ == output->getMainBus()) {
            defaultOutput_ = nullptr;
            deferUpdate(kMsgDefaultOutputChanged);
            outputBusRebuildPending_ = true;
        }
        // The preview must not feed a bus that goes with its channel.
        if (previewChannel_->getOutputBus() == output->getMainBus()) {
            stopPreview(nullptr);
            previewChannel_->setOutputBus(nullptr);
        }
        busses_->removeBus(output->getMainBus());
        busses_->removeBus(output->getDriverBus());
    } else if (kind == kChannelInput && channel->isTypeOf("VSTInputChannel")) {
        auto* input = static_cast<VSTInputChannel*>(channel);
        if (defaultInput_ == input->getRecorder()) {
            defaultInput_ = nullptr;
            deferUpdate(kMsgDefaultInputChanged);
            inputBusRebuildPending_ = true;
        }
        // No track may record from a recorder that goes with its channel.
        for (VSTChannel* other : *listOfKind(kChannelAudio)) {
            auto* audio = static_cast<VSTAudioChannel*>(other);
            if (audio->recordsFrom(input->getRecorder())) {
                audio->setRecordInput(nullptr);
                // The value is set to 0 along with the record input, so the chosen bus and the
                // actual input stay in step; 0 is also what routeOutputTo writes for no bus.
                audio->getInputBusValue()->setInt(0);
            }
        }
        busses_->removeBus(input->getInputBus());
        busses_->removeBus(input->getRecorder());
    } else if (kind == kChannelGroup || kind == kChannelFx) {
        // Nothing may feed a bus that goes with its channel.
        disconnectRoutesTo(channel->getOwnBus());
        busses_->removeBus(channel->getOwnBus());
    }
    channel->releaseProcessing();
    if (removeOrderedChannel(channel)) {
        if (kind == kChannelInput)
            refreshInputChannelValues();
        deferUpdate(kMsgKindChanged + kind);
        announceRoutingChange();
        // The message goes out before the release, while the channel is still alive for whoever
        // reacts to it.
        channel->changed(VSTChannel::kMsgRemoved);
        channel->release();
        // The default output's proxies may be bound to the output channel just freed: they let
        // go of it now, not only at the deferred update.
        if (kind == kChannelOutput && defaultOutputController_)
            defaultOutputController_->retarget();
    }
    // Only input and output channels cause a restart. removeAllChannels sets projectLoading_
    // around its calls, so that many removals share one restart at the end.
    if ((kind == kChannelInput || kind == kChannelOutput) && !projectLoading_)
        restartEngine(false);
    return true;
}

VSTExportChannel* VSTMixerDevice::createExportChannel(const char* name)
{
    constexpr int32_t kExportChannelIdBase = 55555;
    // The identifier is the base plus the number of export channels present: the first gets 55555,
    // the next 55556. They stay distinct as long as export channels leave the list all at once, as
    // in removeExportChannels. The mixer keeps the creation reference.
    auto* channel = new VSTExportChannel(name, this, kExportChannelIdBase + countExportChannels());
    exportChannels_.push_back(channel);
    return channel;
}

VSTExportChannel* VSTMixerDevice::getExportChannel(int32_t index) const
{
    return index >= 0 && index < countExportChannels() ? exportChannels_[static_cast<size_t>(index)] : nullptr;
}

void VSTMixerDevice::removeExportChannels()
{
    std::vector<VSTExportChannel*> channels;
    // The member list is emptied before the releases, so code that runs while a channel goes no
    // longer finds it there.
    channels.swap(exportChannels_);
    for (VSTExportChannel* channel : channels)
        channel->release();
}

// Takes the channel at position 0 again and again until none is left. The count of removals bounds
// the loop should a channel stay in its list. The engine restarts once at the end, and not at all
// when the caller had already set projectLoading_.
void VSTMixerDevice::removeAllChannels()
{
    const bool wasLoading = projectLoading_;
    projectLoading_ = true;
    for (int32_t removals = 0; VSTChannel* channel = getChannelAt(0); ++removals) {
        if (removals >= kMaxRemovals)
            break;
        removeChannel(channel);
    }
    projectLoading_ = wasLoading;
    if (!wasLoading)
        restartEngine(false);
}

void VSTMixerDevice::makeUniqueName(String& name, int32_t busKind, const VstOpBus* bus) const
{
    makeUniqueNameExcept(name, busKind, bus, nullptr);
}

// A free name is left as it is. Otherwise numbers from 2 up are appended to the whole given name:
// with "Bus" and "Bus 2" taken, "Bus" becomes "Bus 3", while a new "Bus 2" becomes "Bus 2 2".
void VSTMixerDevice::makeUniqueNameExcept(String& name, int32_t busKind, const VstOpBus* bus,
                                          const VstOpBus* except) const
{
    if (!nameIsTaken(name, busKind, bus, busses_, except))
        return;
    const String base(name);
    for (int32_t number = 2; number < std::numeric_limits<int32_t>::max(); ++number) {
        String candidate(base);
        // Large enough for the blank, the up to ten digits of a positive int32_t and the
        // terminating zero.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %d", number);
        candidate.append8(suffix);
        if (!nameIsTaken(candidate, busKind, bus, busses_, except)) {
            name = candidate;
            return;
        }
    }
}

// Passes the channel's own bus as the exception, so that a channel renamed to the name it already
// has gets no number. Inputs are compared by their input bus, outputs by their main bus. For other
// kinds the name stays unchanged.
void VSTMixerDevice::makeUniqueBusName(String& name, const VSTChannel& channel) const
{
    if (channel.getKind() == kChannelInput && channel.isTypeOf("VSTInputChannel"))
        makeUniqueNameExcept(name, kVstBusDeviceInput, nullptr,
                             static_cast<const VSTInputChannel&>(channel).getInputBus());
    else if (channel.getKind() == kChannelOutput && channel.isTypeOf("VSTOutputChannel"))
        makeUniqueNameExcept(name, kVstBusOutputChannel, nullptr,
                             static_cast<const VSTOutputChannel&>(channel).getMainBus());
}

// Returns a channel that is in no list yet; adoptChannel has to follow. Null means that every
// identifier of the range is in use by a channel of this kind. Any kind other than kChannelInput
// makes an output channel.
VSTChannel* VSTMixerDevice::makeBusChannel(int32_t kind, const char* name)
{
    const int32_t base = kind == kChannelInput ? kInputChannelIdBase : kOutputChannelIdBase;
    const std::vector<VSTChannel*>& channels = *listOfKind(kind);
    // Past the end of the range the counter starts again at its beginning, where a bus channel
    // made long ago may still be in the mixer: its identifier is passed over.
    for (int32_t tried = 0; tried < kBusChannelIdCount; ++tried) {
        // Inputs and outputs draw from the same counter. If an input takes number 0, an output
        // made next takes 1 and gets kOutputChannelIdBase + 1.
        const int32_t identifier = base + nextBusChannelNumber();
        const auto same = [identifier](const VSTChannel* channel) { return busChannelIdentifier(channel) == identifier; };
        if (std::any_of(channels.begin(), channels.end(), same))
            continue;
        if (kind == kChannelInput)
            return new VSTInputChannel(name, this, identifier);
        return new VSTOutputChannel(name, this, identifier);
    }
    return nullptr;
}

// The arrangement is set before adoption, so the channel joins the engine with its final width.
// The busses enter the collection only after adoption, so a refused channel leaves no entries
// behind. The speaker child busses, the default input and the connection to the device follow in
// that order.
VstOpVelkorInputBus* VSTMixerDevice::addInputBus(const char* name, const ASpeakerArrangement& arrangement, bool connect)
{
    String unique = deviceNameText(name);
    makeUniqueName(unique, kVstBusDeviceInput, nullptr);
    const std::string text = deviceNameUtf8(unique);
    EngineLock lock;
    auto* channel = static_cast<VSTInputChannel*>(makeBusChannel(kChannelInput, text.c_str()));
    if (!channel)
        return nullptr;
    VstOpVelkorInputBus* bus = channel->getInputBus();
    channel->setBusArrangement(arrangement);
    // On failure adoptChannel has already released the channel, so neither it nor its bus may be
    // touched after this.
    if (!adoptChannel(channel))
        return nullptr;
    busses_->addBus(bus);
    busses_->addBus(channel->getRecorder());
    addSpeakerChildBusses(channel, arrangement);
    if (!defaultInput_)
        setDefaultInput(channel->getRecorder());
    if (PDevice* device = connect ? activeAudioDevice() : nullptr)
        bus->autoConnect(device);
    return bus;
}

// Follows the steps of addInputBus, but with two busses of different roles: the main bus is the
// one that can become the default output, while the driver bus is connected to the device and
// returned to the caller.
VstOpVelkorOutputBus* VSTMixerDevice::addOutputBus(const char* name, const ASpeakerArrangement& arrangement,
                                                   bool connect)
{
    String unique = deviceNameText(name);
    makeUniqueName(unique, kVstBusOutputChannel, nullptr);
    const std::string text = deviceNameUtf8(unique);
    EngineLock lock;
    auto* channel = static_cast<VSTOutputChannel*>(makeBusChannel(kChannelOutput, text.c_str()));
    if (!channel)
        return nullptr;
    channel->setBusArrangement(arrangement);
    if (!adoptChannel(channel))
        return nullptr;
    busses_->addBus(channel->getMainBus());
    busses_->addBus(channel->getDriverBus());
    addSpeakerChildBusses(channel, arrangement);
    if (!defaultOutput_)
        setDefaultOutputBus(channel->getMainBus());
    if (PDevice* device = connect ? activeAudioDevice() : nullptr)
        channel->getDriverBus()->autoConnect(device);
    return channel->getDriverBus();
}

VstOpVelkorInputBus* VSTMixerDevice::addInputBusOfType(const char* name, int32_t arrangementType, bool connect)
{
    return addInputBus(name, ASpeakerArrangement(arrangementType), connect);
}

VstOpVelkorOutputBus* VSTMixerDevice::addOutputBusOfType(const char* name, int32_t arrangementType, bool connect)
{
    return addOutputBus(name, ASpeakerArrangement(arrangementType), connect);
}

int32_t VSTMixerDevice::countInputPins() const
{
    int32_t pins = 0;
    for (const VSTChannel* channel : *listOfKind(kChannelInput))
        pins += static_cast<const VSTInputChannel*>(channel)->getInputBus()->countPins();
    return pins;
}

int32_t VSTMixerDevice::countOutputPins() const
{
    int32_t pins = 0;
    for (const VSTChannel* channel : *listOfKind(kChannelOutput))
        pins += static_cast<const VSTOutputChannel*>(channel)->getDriverBus()->countPins();
    return pins;
}

// An existing default stays, whatever its width. Otherwise the first stereo input is taken, then
// the first input of any width, and only with create a new "Stereo In". idle passes false, so
// removing the last input does not bring one back.
VstOpRecorder* VSTMixerDevice::ensureDefaultInput(bool create)
{
    inputBusRebuildPending_ = false;
    if (defaultInput_)
        return defaultInput_;
    const std::vector<VSTChannel*>& inputs = *listOfKind(kChannelInput);
    VstOpRecorder* chosen = nullptr;
    for (const VSTChannel* channel : inputs) {
        const auto* input = static_cast<const VSTInputChannel*>(channel);
        const ASpeakerArrangement* arrangement = input->getArrangement();
        if (arrangement && arrangement->getArrangementType() == ASpeakerArrangement::kStereo) {
            chosen = input->getRecorder();
            break;
        }
    }
    if (!chosen && !inputs.empty())
        chosen = static_cast<const VSTInputChannel*>(inputs.front())->getRecorder();
    // The new bus has already made itself the default inside addInputBus, as there was none, so
    // the setDefaultInput call below finds the same recorder and sends no second message.
    if (!chosen && create && addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, true))
        chosen = static_cast<const VSTInputChannel*>(listOfKind(kChannelInput)->front())->getRecorder();
    setDefaultInput(chosen);
    return defaultInput_;
}

void VSTMixerDevice::setDefaultInput(VstOpRecorder* recorder)
{
    // Followers hear of a default only when it really changes, and then through a deferred update.
    // setDefaultOutputBus keeps the same rule.
    if (recorder == defaultInput_)
        return;
    defaultInput_ = recorder;
    deferUpdate(kMsgDefaultInputChanged);
}

VSTInputChannel* VSTMixerDevice::getDefaultInputChannel() const
{
    for (VSTChannel* channel : *listOfKind(kChannelInput))
        if (defaultInput_ && static_cast<VSTInputChannel*>(channel)->getRecorder() == defaultInput_)
            return static_cast<VSTInputChannel*>(channel);
    return nullptr;
}

// Chooses by the same steps as ensureDefaultInput, applied to the main busses of the output
// channels.
VstOpBus* VSTMixerDevice::ensureDefaultOutput(bool create)
{
    outputBusRebuildPending_ = false;
    if (defaultOutput_)
        return defaultOutput_;
    const std::vector<VSTChannel*>& outputs = *listOfKind(kChannelOutput);
    VstOpBus* chosen = nullptr;
    for (const VSTChannel* channel : outputs) {
        const auto* output = static_cast<const VSTOutputChannel*>(channel);
        const ASpeakerArrangement* arrangement = output->getArrangement();
        if (arrangement && arrangement->getArrangementType() == ASpeakerArrangement::kStereo) {
            chosen = output->getMainBus();
            break;
        }
    }
    if (!chosen && !outputs.empty())
        chosen = static_cast<const VSTOutputChannel*>(outputs.front())->getMainBus();
    if (!chosen && create && addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, true))
        chosen = static_cast<const VSTOutputChannel*>(listOfKind(kChannelOutput)->front())->getMainBus();
    setDefaultOutputBus(chosen);
    return defaultOutput_;
}

// Callers name the driver bus, while the default is kept as the main bus of the same channel, so
// the channel is looked up first. Null or a bus of no output channel leaves the default as it was.
void VSTMixerDevice::setDefaultOutput(const VstOpBus* driverBus)
{
    for (const VSTChannel* channel : *listOfKind(kChannelOutput)) {
        const auto* output = static_cast<const VSTOutputChannel*>(channel);
        if (driverBus && output->getDriverBus() == driverBus) {
            setDefaultOutputBus(output->getMainBus());
            return;
        }
    }
}

void VSTMixerDevice::setDefaultOutputBus(VstOpBus* bus)
{
    if (bus == defaultOutput_)
        return;
    defaultOutput_ = bus;
    deferUpdate(kMsgDefaultOutputChanged);
}

VSTOutputChannel* VSTMixerDevice::getDefaultOutputChannel() const
{
    for (VSTChannel* channel : *listOfKind(kChannelOutput))
        if (defaultOutput_ && static_cast<VSTOutputChannel*>(channel)->getMainBus() == defaultOutput_)
            return static_cast<VSTOutputChannel*>(channel);
    return nullptr;
}

// Called from the constructor and again from activate. The clock provider is set only if another
// one is in place, and the block hook only where none is set, so a repeated call catches up on
// what was not there earlier.
void VSTMixerDevice::installScrubClock()
{
    scrubClock_->attach();
    TransportDevice* transport = TransportDevice::instance();
    if (transport && transport->getShuttleClockProvider() != scrubClock_)
        transport->setShuttleClockProvider(scrubClock_);
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    if (root && !root->getBlockHook()) {
        EngineLock lock;
        root->setBlockHook(this);
    }
}

// Withdraws the clock provider and the block hook only where they are this mixer's own; ones set
// by somebody else stay.
void VSTMixerDevice::uninstallScrubClock()
{
    scrubClock_->detach();
    TransportDevice* transport = TransportDevice::instance();
    if (transport && transport->getShuttleClockProvider() == scrubClock_)
        transport->setShuttleClockProvider(nullptr);
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    if (root && root->getBlockHook() == this) {
        EngineLock lock;
        root->setBlockHook(nullptr);
    }
}

void VSTMixerDevice::onProcessBlock(int32_t frames)
{
    scrubClock_->process(frames);
}

void VSTMixerDevice::onProcessingStalled()
{
    raiseOverload();
}

void VSTMixerDevice::raiseOverload()
{
    constexpr int32_t kDriverOverloadCount = 20;
    constexpr int32_t kRunningDown = 10;
    // A countdown at 10 or above is left alone, so a report neither cuts the 100 that idle sets
    // after a clock stop nor restarts a fresh 20. Only below 10 does a new report raise it to 20
    // again.
    if (overloadCountdown_.load() < kRunningDown)
        overloadCountdown_.store(kDriverOverloadCount);
}

void VSTMixerDevice::restartStalledProcessing()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    if (!root || !root->isStalled())
        return;
    // A worker fell a whole ring behind (the machine was too busy for a moment): the root only
    // restarts on the next structural change, which may never come, so the output would stay
    // silent. Stopping acknowledges at once while stalled; the restart clears the stall.
    root->stopProcessing();
    root->resumeProcessing();
}

bool VSTMixerDevice::activate()
{
    // The transport device may have been made after the mixer.
    installScrubClock();
    // The flag prevents a second registration when activate runs again. Without a controller it
    // stays false, so a later activate makes another attempt.
    if (!idleClient_) {
        if (UController* controller = UController::instance()) {
            controller->addIdleClient(this);
            idleClient_ = true;
        }
    }
    // The meter settings are read before the busses are made, because adoptChannel hands the fast
    // or slow fallback to each new channel.
    loadMeterSettings();
    updateMonitoringActivation();
    addDefaultBusses();
    return true;
}

void VSTMixerDevice::addDefaultBusses()
{
    addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, true);
    addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, true);
    // The click goes to the default output's driver bus. That is the bus just made only when there
    // was no default output before.
    if (VSTOutputChannel* output = getDefaultOutputChannel())
        output->getDriverBus()->setClickEnabled(true);
}

void VSTMixerDevice::resetNode()
{
    emptyInstrumentRack();
    removeAllChannels();
    addDefaultBusses();
}

bool VSTMixerDevice::deactivate()
{
    leaveIdle();
    const bool wasLoading = projectLoading_;
    // Setting the flag around removeAllChannels suppresses even the single restart it would
    // otherwise do at its end.
    projectLoading_ = true;
    emptyInstrumentRack();
    removeAllChannels();
    projectLoading_ = wasLoading;
    return true;
}

// Answers 1 for what the mixer takes itself and hands the rest to the base class. "Idle" does the
// mixer's tick and then still reaches the base class, since its branch does not return.
int64_t VSTMixerDevice::notify(FMessage* message)
{
    if (message && message->isId("Idle"))
        idle(VSTChannelMeter::clockNs() / 1000000);
    if (message && (message->isId("CanInterpret") || message->isId("Interpret"))) {
        CmObject* object = message->getObject("Action");
        if (object && object->isTypeOf("GAction", true)) {
            const auto* action = static_cast<GAction*>(object);
            if (action->getCategory().compare(ConstString("Mixer")) == 0) {
                const std::string name(action->getName().text8());
                return runMixerCommand(name.c_str(), message->isId("Interpret")) ? 1 : 0;
            }
            if (action->getCategory().compare(ConstString("Audio")) == 0 &&
                action->getName().compare(ConstString("Constrain Delay Compensation")) == 0) {
                // While the value is disabled the command still counts as known and gives 1, but
                // it toggles nothing. Only the switch is turned; the threshold stays.
                if (message->isId("Interpret") && delayConstrainedValue_->isEnabled())
                    setDelayCompensationConstraint(!delayConstrained_, delayThresholdSeconds_);
                return 1;
            }
        }
    }
    if (message && message->isId("CPU Overload")) {
        // A "CPU Overload" that arrives while the alert is still open is taken and dropped, so
        // that alerts do not pile up.
        if (!overloadAlertOpen_) {
            overloadAlertOpen_ = true;
            showAlert(kOverloadAlert.text(), kAlertWarning);
            overloadAlertOpen_ = false;
        }
        return 1;
    }
    if (message && message->isId("Change Selection Channel")) {
        // The message names the channel without holding it: it is looked for among the
        // channels, never touched, since one removed after the posting may be gone.
        const CmObject* object = message->getObject("VSTChannel");
        for (int32_t i = 0; VSTChannel* channel = object ? getChannelAt(i) : nullptr; ++i)
            if (static_cast<const CmObject*>(channel) == object) {
                selectOnlyChannel(channel);
                break;
            }
        return 1;
    }
    return PMixerDevice::notify(message);
}

// With inputSide, a channel matches by its own bus or, for an output channel, by its main bus.
// Without it, only input channels are considered, by recorder or input bus. The first match in
// channel order wins.
VSTChannel* VSTMixerDevice::findChannelOnBus(const VstOpBus* bus, bool inputSide) const
{
    if (!bus)
        return nullptr;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        if (inputSide) {
            if (channel->getOwnBus() == bus)
                return channel;
            if (channel->isTypeOf("VSTOutputChannel") && static_cast<VSTOutputChannel*>(channel)->getMainBus() == bus)
                return channel;
        } else if (channel->isTypeOf("VSTInputChannel")) {
            auto* input = static_cast<VSTInputChannel*>(channel);
            if (bus == input->getRecorder() || bus == input->getInputBus())
                return channel;
        }
    }
    return nullptr;
}

// The channels drop their parts of the old root before it is deactivated and released. The mixer
// takes its own reference to the new root, so the caller keeps and releases its own. The parts for
// the new root are made later, by the rebuild in idle.
void VSTMixerDevice::setDirectMonitoringRoot(VstDirectMonitoringRoot* root)
{
    if (root == directMonitoring_)
        return;
    if (directMonitoring_) {
        for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
            channel->removeDirectMonitoring(directMonitoring_);
        directMonitoring_->deactivate();
        directMonitoring_->release();
    }
    directMonitoring_ = root;
    if (root)
        root->addRef();
    routingUpdatePending_ = true;
}

void VSTMixerDevice::updateMonitoringActivation()
{
    PVelkorManager* driver = PVelkorManager::instance();
    const bool offered = driver && driver->supportsDirectMonitoring();
    // Set before the early return, so that a call which changes nothing about the root still has
    // the routing rebuilt at the next idle tick.
    routingUpdatePending_ = true;
    if (offered == (directMonitoring_ != nullptr))
        return;
    if (!offered) {
        setDirectMonitoringRoot(nullptr);
        return;
    }
    auto root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot());
    setDirectMonitoringRoot(root.get());
}

// Builds the direct monitoring graph anew under a hold: the old parts are removed, the root is
// switched off and on, and each channel makes its parts again. The hold is lifted only when
// everything is connected and refreshed, so a step added here belongs before the last line.
void VSTMixerDevice::rebuildDirectMonitoring()
{
    if (!directMonitoring_)
        return;
    directMonitoring_->setHold(true);
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->removeDirectMonitoring(directMonitoring_);
    directMonitoring_->deactivate();
    directMonitoring_->activate();
    directMonitoring_->setHold(true);
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->createDirectMonitoring(directMonitoring_);
    // The inputs are connected in a pass of their own, after all channels have made their parts,
    // so the result does not depend on the order of the channels.
    for (VSTChannel* input : *listOfKind(kChannelInput))
        static_cast<VSTInputChannel*>(input)->connectDirectMonitoringInputs();
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        channel->dropDetachedDirectMonitoring();
        channel->refreshDirectMonitoring();
    }
    directMonitoring_->setHold(false);
}

// Null deselects every channel and selects index -1.
void VSTMixerDevice::selectOnlyChannel(VSTChannel* channel)
{
    for (int32_t i = 0; VSTChannel* each = getChannelAt(i); ++i)
        each->setSelected(each == channel);
    selectChannel(channel ? getChannelIndex(channel) : -1);
}

int64_t VSTMixerDevice::notifyMixer(FMessage* message)
{
    if (message && message->isId("Update Monitoring Activation")) {
        updateMonitoringActivation();
        return 1;
    }
    // An overload and a request to resync are treated alike: both only start the countdown that
    // idle shows and warns from. Other messages give 0.
    if (!message || !(message->isId("overloadDetected") || message->isId("resyncRequested")))
        return 0;
    raiseOverload();
    return 1;
}

// The mixer's periodic work in a fixed order: the overload display first, then the repairs that
// other methods only marked through flags, then the load display and the meters. Methods that set
// such a flag rely on this tick to carry the work out.
void VSTMixerDevice::idle(int64_t nowMs)
{
    constexpr int32_t kDiscontinuityCount = 100;
    constexpr int32_t kWarningCount = 15;
    constexpr int32_t kRunningDown = 10;
    // A stop of the clock also drops this tick's meter levels to 0. A stop while the countdown
    // still runs down leaves it running down, so that overloads at every tick reach the warning.
    const bool timerStopped = VstProcessTimer::getInstance()->takeRestarted();
    // A clock stop starts the countdown at 100. With one step per tick the warning falls on the
    // 85th tick after it, when 15 are left, and only while the transport runs. A countdown of 20
    // from raiseOverload gets there on its fifth tick.
    if (timerStopped && overloadCountdown_.load() < kRunningDown) {
        overloadCountdown_.store(kDiscontinuityCount);
        cpuOverloadValue_->setInt(1);
    } else if (const int32_t count = overloadCountdown_.load(); count > 0) {
        overloadCountdown_.fetch_sub(1);
        // The indicator stays lit for the whole countdown and goes out on the tick that takes it
        // from 1 to 0.
        cpuOverloadValue_->setInt(count != 1 ? 1 : 0);
        TransportDevice* transport = TransportDevice::instance();
        if (count - 1 == kWarningCount && overloadWarnings_ && transport && transport->isRunning())
            if (FMessenger* messenger = FMessenger::instance())
                messenger->postMessage(this, new FMessage("CPU Overload"), true);
    }
    if (inputBusRebuildPending_)
        ensureDefaultInput(false);
    if (outputBusRebuildPending_)
        ensureDefaultOutput(false);
    if (routingUpdatePending_) {
        // Cleared before the rebuild, so that a request raised while it runs is not lost but
        // served by the next tick.
        routingUpdatePending_ = false;
        rebuildDirectMonitoring();
    }
    // A restart asked for while a project loads stays pending until a tick after the loading.
    if (restartPending_ && !projectLoading_)
        restartEngine(false);
    restartStalledProcessing();
    const double load = VstEngineLoadMeter::instance().getLoad();
    // A load of 0.5 gives half of kCpuLoadMaximum, cut to a whole number; loads above 1 are shown
    // as the maximum.
    cpuLoadValue_->setInt(load > 1.0 ? kCpuLoadMaximum : int32_t(kCpuLoadMaximum * load));
    if (countChannels() == 0)
        return;
    // While hold is on, the interval starts again each time it runs out, whatever the hold mode.
    // Only a nonzero mode resets the meters at that moment.
    if (meterHold_ && nowMs >= peakHoldDeadlineMs_) {
        peakHoldDeadlineMs_ = nowMs + peakHoldMs_;
        if (meterHoldMode_ != 0)
            resetMeters(false);
    }
    // The channels expect nanoseconds, as in refreshMeters, where the clock value is passed on
    // directly. 2 ms become 2000000.
    const int64_t now = nowMs * 1000000;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->updateMeters(now, meterHold_, timerStopped);
}

void VSTMixerDevice::refreshMeters(bool hold)
{
    const int64_t now = VSTChannelMeter::clockNs();
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->updateMeters(now, hold, false);
}

// Positions outside 0 to 3 change nothing. A change made at the value itself arrives here through
// onChanged; the setInt then writes the number the value already holds, and the channels are told
// as for a direct call.
void VSTMixerDevice::setMeterPosition(int32_t position)
{
    if (position < 0 || position > 3)
        return;
    meterPositionValue_->setInt(position);
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->setMeterPosition(position);
}

int32_t VSTMixerDevice::getMeterPosition() const
{
    return meterPositionValue_->getInt();
}

// The ids are the ones given to setController in the constructor. A new value needs its id in both
// places, and its release in the destructor. Ids not listed go to the base class.
CmObject* VSTMixerDevice::getParameter(int32_t id)
{
    switch (id) {
    case kValueMeterPosition:
        return meterPositionValue_;
    case kValueWriteEnable:
        return writeEnableValue_;
    case kValueReadEnable:
        return readEnableValue_;
    case kValueCpuLoad:
        return cpuLoadValue_;
    case kValueCpuOverload:
        return cpuOverloadValue_;
    case kValueListenPosition:
        return listenPositionValue_;
    case kValueListenDisplay:
        return listenDisplayValue_;
    case kValueListenDefeat:
        return listenDefeatValue_;
    case kValueRoutingTarget:
        return routingTargetValue_;
    case kValueDelayConstrained:
        return delayConstrainedValue_;
    default:
        return PMixerDevice::getParameter(id);
    }
}

void VSTMixerDevice::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == meterPositionValue_)
        setMeterPosition(meterPositionValue_->getInt());
    if (changedObject == delayConstrainedValue_)
        setDelayCompensationConstraint(delayConstrainedValue_->getInt() > 0, delayThresholdSeconds_);
    if (changedObject == listenPositionValue_) {
        for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
            channel->setListenPosition(listenPositionValue_->getInt());
    }
    // Any change at the listen display or at the listen defeat value ends listening on all
    // channels and puts both values back to 0, so either one acts as a common reset.
    if (changedObject == listenDisplayValue_ || changedObject == listenDefeatValue_) {
        for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
            if (channel->isListening())
                channel->setListening(false);
        }
        listenDefeatValue_->setInt(0);
        listenDisplayValue_->setInt(0);
    }
    PMixerDevice::onChanged(changedObject, message);
}

tresult VSTMixerDevice::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IController::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IController*>(&controllerPart_);
        return kResultOk;
    }
    return PMixerDevice::queryInterface(iid, obj);
}

// The strings are the names callers bind to, so changing one breaks that binding. The pointers are
// borrowed. The meter position and listen defeat values cannot be reached by name, only through
// getParameter.
UValue* VSTMixerDevice::getValueByName(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "readEnable") == 0)
        return readEnableValue_;
    if (std::strcmp(name, "writeEnable") == 0)
        return writeEnableValue_;
    if (std::strcmp(name, "cpuLoadMeter") == 0)
        return cpuLoadValue_;
    if (std::strcmp(name, "cpuOverload") == 0)
        return cpuOverloadValue_;
    if (std::strcmp(name, "listenPos") == 0)
        return listenPositionValue_;
    if (std::strcmp(name, "listenDisplay") == 0)
        return listenDisplayValue_;
    if (std::strcmp(name, "routingTarget") == 0)
        return routingTargetValue_;
    // The solo manager's indicators stay bound to the manager.
    if (std::strcmp(name, "soloDisplay") == 0)
        return PSoloManager::instance().getSoloIndicator();
    if (std::strcmp(name, "muteDisplay") == 0)
        return PSoloManager::instance().getMuteIndicator();
    if (std::strcmp(name, "delayCompConstrained") == 0)
        return delayConstrainedValue_;
    // No more values than there can be input busses.
    const int32_t number = numberAfterPrefix(name, "hasInputChannel");
    if (number < 1 || number > kMaxInputChannelValues)
        return nullptr;
    // Asking for "hasInputChannel3" also makes the values for 1 and 2 if needed and returns the
    // one at index 2. The limit above keeps a large number in a name from growing the list. Values
    // once made stay until the destructor.
    while (static_cast<int32_t>(hasInputValues_.size()) < number)
        hasInputValues_.push_back(new UIntValue(0, 1));
    refreshInputChannelValues();
    return hasInputValues_[static_cast<size_t>(number - 1)];
}

void VSTMixerDevice::refreshInputChannelValues()
{
    const int32_t inputs = countChannelsOfKind(kChannelInput);
    // The value at index i is 1 while there are more than i input channels: with two inputs the
    // first two values are 1 and a third is 0.
    for (size_t i = 0; i < hasInputValues_.size(); ++i)
        hasInputValues_[i]->setInt(static_cast<int32_t>(i) < inputs ? 1 : 0);
}

IController* VSTMixerDevice::getSubControllerByName(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "defaultOutputChannel") == 0)
        return getDefaultOutputController();
    VSTChannel* channel = nullptr;
    // The numbers in the names count from 1 and the lists from 0, so "outputChannel1" is the first
    // output channel. A number beyond the list gives null.
    if (const int32_t output = numberAfterPrefix(name, "outputChannel"); output > 0)
        channel = static_cast<VSTChannel*>(getChannelOfKind(kChannelOutput, output - 1));
    else if (const int32_t fx = numberAfterPrefix(name, "fxReturnChannel"); fx > 0)
        channel = static_cast<VSTChannel*>(getChannelOfKind(kChannelFx, fx - 1));
    return channel ? channel->getController() : nullptr;
}

void VSTMixerDevice::setAutomationRead(bool on)
{
    readEnableValue_->setInt(on ? 1 : 0);
}

void VSTMixerDevice::setAutomationWrite(bool on)
{
    writeEnableValue_->setInt(on ? 1 : 0);
}

bool VSTMixerDevice::isAnyAutomationRead() const
{
    return readEnableValue_->getInt() != 0;
}

bool VSTMixerDevice::isAnyAutomationWrite() const
{
    return writeEnableValue_->getInt() != 0;
}

void VSTMixerDevice::updateListenState(VSTChannel* changedChannel)
{
    // Switching a channel's listening off below can lead back into this method; the flag ends such
    // an inner call before it starts a second walk.
    if (updatingListen_)
        return;
    updatingListen_ = true;
    bool anyListening = false;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        // In mode 2 only the channel that changed may go on listening. Without a changed channel
        // nothing is switched off and only the display is brought up to date.
        if (listenMode_ == 2 && changedChannel && channel != changedChannel)
            channel->setListening(false);
        anyListening = anyListening || channel->isListening();
    }
    listenDisplayValue_->setInt(anyListening ? 1 : 0);
    updatingListen_ = false;
}

bool VSTMixerDevice::isListenDisplayed() const
{
    return listenDisplayValue_->getInt() != 0;
}

void VSTMixerDevice::setMeterHold(bool on)
{
    const bool was = meterHold_;
    meterHold_ = on;
    // Peaks held so far would otherwise remain on show after the hold is switched off.
    if (was && !on)
        resetMeters(true);
}

void VSTMixerDevice::setPeakHoldTime(int32_t milliseconds)
{
    // Times outside 500 to 30000 ms are moved to the nearer end, so 200 becomes 500. The deadline
    // of 0 has already passed, so with hold on the new time counts from the next idle tick.
    peakHoldMs_ = std::clamp(milliseconds, 500, 30000);
    peakHoldDeadlineMs_ = 0;
}

void VSTMixerDevice::setMeterFallback(double fallback)
{
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->setMeterFallback(static_cast<int32_t>(fallback));
}

void VSTMixerDevice::setMeterFast(bool on)
{
    meterFast_ = on;
    setMeterFallback(on ? fastFallback_ : slowFallback_);
}

// Reverses setFastFallbackDecibels: 40 dB per second is stored as 4.6 and comes back as 40. The
// rounding takes up the small error of the floating-point division.
int32_t VSTMixerDevice::getFastFallbackDecibels() const
{
    return static_cast<int32_t>(std::lround(fastFallback_ * 40.0 / 4.6));
}

int32_t VSTMixerDevice::getSlowFallbackDecibels() const
{
    return static_cast<int32_t>(std::lround(slowFallback_ * 20.0 / 2.3));
}

void VSTMixerDevice::setFastFallbackDecibels(int32_t decibelsPerSecond)
{
    fastFallback_ = decibelsPerSecond * 4.6 / 40.0;
    // Called with the unchanged mode just to send the channels the fallback now in force. If slow
    // mode is active, they get the slow value again and the new fast one waits for the next
    // switch.
    setMeterFast(meterFast_);
}

void VSTMixerDevice::setSlowFallbackDecibels(int32_t decibelsPerSecond)
{
    // 20 dB per second gives 2.3, the same 0.115 per decibel as in the fast variant.
    slowFallback_ = decibelsPerSecond * 2.3 / 20.0;
    setMeterFast(meterFast_);
}

// A section or key that does not exist leaves the present setting alone.
void VSTMixerDevice::loadMeterSettings()
{
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, false);
    if (!section)
        return;
    int32_t value = 0;
    if (section->getIntChecked("Meter Hold", value))
        meterHold_ = value != 0;
    if (section->getIntChecked("Meter Hold Mode", value))
        meterHoldMode_ = value;
    if (section->getIntChecked("Meter Fast", value))
        setMeterFast(value != 0);
}

void VSTMixerDevice::fillEmptyMeterSettings()
{
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, false);
    // A section with even one entry is left as it is, so stored settings are not overwritten.
    if (!section || !section->isEmpty())
        return;
    for (const char* key : {"Meter Hold", "Meter Hold Mode", "Meter Fast"})
        section->setInt(key, 0);
}

// The keys must match the ones loadMeterSettings reads.
void VSTMixerDevice::storeSettings()
{
    FDefaults* section = FDefaultPool::instance().getSection(kSettingsSection, 0, true);
    if (!section)
        return;
    section->setInt("Meter Hold", meterHold_ ? 1 : 0);
    section->setInt("Meter Hold Mode", meterHoldMode_);
    section->setInt("Meter Fast", meterFast_ ? 1 : 0);
}

// The command and the end of peak hold pass true; idle passes false when a hold interval runs out.
// All channels get the same clock value.
void VSTMixerDevice::resetMeters(bool all)
{
    const int64_t now = VSTChannelMeter::clockNs();
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->resetMeters(all, all, now);
}

void VSTMixerDevice::leaveIdle()
{
    // Lets deactivate and the destructor both call this: the second call finds the flag cleared
    // and returns.
    if (!idleClient_)
        return;
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    idleClient_ = false;
}

// Inputs are compared by recorder and outputs by main bus, the same objects that setDefaultInput
// and setDefaultOutputBus store. While no default is set the answer is false, as it is for
// channels of other kinds.
bool VSTMixerDevice::isDefaultBusChannel(const VSTChannel* channel) const
{
    if (channel->getKind() == kChannelInput && channel->isTypeOf("VSTInputChannel"))
        return defaultInput_ && static_cast<const VSTInputChannel*>(channel)->getRecorder() == defaultInput_;
    if (channel->getKind() == kChannelOutput && channel->isTypeOf("VSTOutputChannel"))
        return defaultOutput_ && static_cast<const VSTOutputChannel*>(channel)->getMainBus() == defaultOutput_;
    return false;
}

void VSTMixerDevice::makeDefaultBusChannel(VSTChannel* channel)
{
    if (channel->getKind() == kChannelInput && channel->isTypeOf("VSTInputChannel"))
        setDefaultInput(static_cast<VSTInputChannel*>(channel)->getRecorder());
    else if (channel->getKind() == kChannelOutput && channel->isTypeOf("VSTOutputChannel"))
        setDefaultOutputBus(static_cast<VSTOutputChannel*>(channel)->getMainBus());
}

// During project loading only a forced call goes through. The early return leaves restartPending_
// as it was, so idle can still carry out a restart that is waiting.
void VSTMixerDevice::restartEngine(bool force)
{
    if (projectLoading_ && !force)
        return;
    restartPending_ = false;
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    EngineLock lock;
    // A thread still inside the graph keeps it open and stopped: nothing is made anew under it.
    if (root && root->closeGraph()) {
        root->reopenGraph();
        // Still stopped by the engine lock: the recorders take the new rate and block size.
        for (VSTChannel* channel : *listOfKind(kChannelInput))
            static_cast<VSTInputChannel*>(channel)->refreshRecorder();
        // The channels hold the threshold in samples, which depends on the rate just taken up:
        // 0.25 seconds are 11025 samples at 44100 and 12000 at 48000. Without this step they would
        // keep the old count.
        if (delayConstrained_)
            applyDelayCompensationConstraint();
    }
    routingUpdatePending_ = true;
}

// One preview runs at a time. Another player's preview is stopped first and its place taken over.
// The player that is already previewing gets null, as does any player while the transport is
// offline or when there is no output bus to play to.
VSTPreviewAudioChannel* VSTMixerDevice::startPreview(AudioStreamPlayer* player, bool bypassOutputEffects)
{
    if (previewActive_ && previewPlayer_ != player)
        stopPreview(player);
    const TGTransport* transport = TGTransport::instance();
    if ((transport && transport->state == kTransportOffline) || previewActive_)
        return nullptr;
    VstOpBus* target = defaultOutput_;
    // Without a default output the first output bus of the collection serves.
    if (!target)
        target = busses_->getBus(busKindMask(kVstBusOutputChannel), 0);
    if (!target)
        return nullptr;
    previewActive_ = true;
    previewPlayer_ = player;
    EngineLock lock;
    const ASpeakerArrangement* wanted = target->getOutputArrangement(0);
    const ASpeakerArrangement* own = previewChannel_->getArrangement();
    // The width follows the target's and is changed only when it differs, before the channel is
    // connected and started.
    if (wanted && wanted->countSpeakers() > 0 && (!own || !own->isEqual(wanted)))
        previewChannel_->setArrangement(*wanted);
    previewChannel_->setOutputBus(target);
    previewChannel_->startPlayback();
    return previewChannel_;
}

// The argument is the player about to take over, which is not stopped if it is also the previous
// one; null stops whichever was playing.
void VSTMixerDevice::stopPreview(AudioStreamPlayer* newPlayer)
{
    if (!previewActive_)
        return;
    AudioStreamPlayer* previous = previewPlayer_;
    // The state is cleared before the player is told to stop, so that a call coming back here from
    // its stop finds no active preview and returns.
    previewActive_ = false;
    previewPlayer_ = nullptr;
    if (previous && previous != newPlayer)
        previous->stop();
    EngineLock lock;
    previewChannel_->resetStream();
    previewChannel_->stopPlayback();
}

void VSTMixerDevice::setPanLaw(int32_t mode)
{
    // The checked mode is stored, so the readers and the channels below see only 0 to 4. Channels
    // made later get it in adoptChannel.
    panLaw_.store(validPanLaw(mode), std::memory_order_relaxed);
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->setPanLaw(panLaw_);
}

float VSTMixerDevice::panLawMixGain() const
{
    return panLawMixGain(panLaw_.load(std::memory_order_relaxed));
}

float VSTMixerDevice::panLawPanGain() const
{
    return panLawPanGain(panLaw_.load(std::memory_order_relaxed));
}

float VSTMixerDevice::panLawMixGain(int32_t mode)
{
    // Checks the mode itself, so this static form also accepts a number that has not been through
    // setPanLaw.
    return kPanLawMixGains[validPanLaw(mode)];
}

float VSTMixerDevice::panLawPanGain(int32_t mode)
{
    return kPanLawPanGains[validPanLaw(mode)];
}

FNode* VSTMixerDevice::createMixerChannel(CmObject* configuration, int32_t kind)
{
    return createChannel(configuration, kind);
}

bool VSTMixerDevice::removeMixerChannel(FNode* channel)
{
    // A null or foreign node gives false, unlike removeChannel, which takes null as already
    // removed.
    return channel && channel->isTypeOf("VSTChannel") && removeChannel(static_cast<VSTChannel*>(channel));
}

std::vector<VSTChannel*>* VSTMixerDevice::listOfKind(int32_t kind)
{
    // Kinds count from 1 and the array from 0, so kind 1 uses kindLists_[0]. Other kinds give
    // null, which callers that pass a fixed kind do not test.
    return kind >= 1 && kind <= kKindCount ? &kindLists_[kind - 1] : nullptr;
}

const std::vector<VSTChannel*>* VSTMixerDevice::listOfKind(int32_t kind) const
{
    return kind >= 1 && kind <= kKindCount ? &kindLists_[kind - 1] : nullptr;
}

// Takes over the creation reference of a new channel and brings it to the state of the channels
// already there. On refusal it undoes the list entry and releases the channel. The kind must be
// one that has a list, and its callers here hold the engine lock.
bool VSTMixerDevice::adoptChannel(VSTChannel* channel)
{
    std::vector<VSTChannel*>& list = *listOfKind(channel->getKind());
    list.push_back(channel);
    if (!insertOrderedChannel(channel)) {
        list.pop_back();
        channel->release();
        return false;
    }
    deferUpdate(kMsgKindChanged + channel->getKind());
    announceRoutingChange();
    if (channel->getKind() == kChannelInput)
        refreshInputChannelValues();
    routingUpdatePending_ = true;
    VstDeck* deck = VstDeck::getEngineDevice();
    // Without an engine device the channel is attached to null.
    channel->attachProcessing(deck ? deck->getProcessRoot() : nullptr);
    const int32_t kind = channel->getKind();
    // Groups and effect returns are routing targets: their source busses join the collection.
    if (kind == kChannelGroup || kind == kChannelFx)
        busses_->addBus(channel->getOwnBus());
    if (kind == kChannelAudio || kind == kChannelGroup || kind == kChannelFx)
        connectDefaultOutput(channel);
    if (kind == kChannelAudio) {
        auto* audio = static_cast<VSTAudioChannel*>(channel);
        // The record input is selected by the arrangement at the track's input; a track without
        // one gets no selection here.
        if (const ASpeakerArrangement* arrangement = audio->getTrack()->getInputArrangement(0))
            audio->selectRecordInput(*arrangement);
    }
    // The setters of these settings reach only the channels that exist when they are called, so a
    // new channel is given the current state here. A new setting of that sort needs a line in this
    // block as well.
    channel->setMeterFallback(static_cast<int32_t>(meterFast_ ? fastFallback_ : slowFallback_));
    channel->setPanLaw(panLaw_);
    channel->setMutePreSend(mutePreSendInMute_);
    channel->setMeterPosition(getMeterPosition());
    channel->setListenPosition(listenPositionValue_->getInt());
    // The first channel to arrive is selected, so a mixer that has just been filled has a
    // selection to start from.
    if (countChannels() == 1) {
        channel->setSelected(true);
        selectChannel(0);
    }
    // Comes last, because the steps above are set-up and should not make the new channel count as
    // modified.
    channel->clearModifiedDeep();
    return true;
}

void VSTMixerDevice::connectDefaultOutput(VSTChannel* channel)
{
    // Takes the first output bus of the collection rather than defaultOutput_. With no output bus
    // present the channel ends up without a route.
    routeOutputTo(channel, busses_->getBus(busKindMask(kVstBusOutputChannel), 0));
}

// The bus and the value that shows it are set together, with 0 for no bus. Setting only one would
// let the display and the sound go apart.
void VSTMixerDevice::routeOutputTo(VSTChannel* channel, VstOpBus* bus)
{
    channel->setOutputBus(bus);
    channel->getOutputBusValue()->setInt(bus ? bus->getBusUid() : 0);
}

// The map sends the bus and its direct children to null and returns any other target unchanged.
// Inputs are left alone, so a caller that removes a recording source has to see to those itself.
void VSTMixerDevice::disconnectRoutesTo(const VstOpBus* bus)
{
    retargetRoutes([bus](VstOpBus* target) { return isOnBus(target, bus) ? nullptr : target; }, false);
}

// The map decides for each target: the same pointer means no change, null cuts the route, another
// bus moves it there. It is also called with null for sends and channels that have no target, so
// it must cope with that. Sends and outputs are covered in every call, inputs only on request.
void VSTMixerDevice::retargetRoutes(const RouteMap& map, bool inputs)
{
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        // Sends do not count their destination: none may keep a bus that goes.
        ASlotFolder* sends = channel->getSends();
        for (int32_t s = 0; sends && s < sends->countSlots(); ++s) {
            ASlot* slot = sends->getSlot(s);
            if (!slot || !slot->isTypeOf("ASendSlot", true))
                continue;
            auto* send = static_cast<ASendSlot*>(slot);
            VstOpBus* mapped = map(send->getDestination());
            if (mapped == send->getDestination())
                continue;
            if (!mapped)
                send->setDestinationOperator(nullptr);
            send->setDestination(mapped);
        }
        if (inputs) {
            VSTBusValue* value = channel->getInputBusValue();
            VstOpBus* target = value->getChosenBus();
            auto* audio = channel->getKind() == kChannelAudio ? static_cast<VSTAudioChannel*>(channel) : nullptr;
            // For an audio channel the recorder it really records from goes before the bus its
            // value names.
            if (audio && audio->getRecordInput())
                target = audio->getRecordInput();
            VstOpBus* mapped = map(target);
            if (mapped != target) {
                if (audio)
                    audio->setRecordInput(mapped);
                value->setInt(mapped ? mapped->getBusUid() : 0);
            }
        }
        VstOpBus* mapped = map(channel->getOutputBus());
        if (mapped == channel->getOutputBus())
            continue;
        channel->setOutputBus(mapped);
        channel->getOutputBusValue()->setInt(mapped ? mapped->getBusUid() : 0);
    }
}

// Makes the name unique among the bus's children by appending a number from 2 up, so a second
// "Left" becomes "Left 2". Null is returned for a channel without a routing bus and for a null or
// empty name. Followers are told only when a child was made.
VstOpBus* VSTMixerDevice::addChildBus(VSTChannel* channel, const char* name, const ASpeakerArrangement& arrangement)
{
    VstOpBus* bus = channel ? channel->getRoutingBus() : nullptr;
    if (!bus || !name || !*name)
        return nullptr;
    auto taken = [bus](const String& candidate) {
        for (int32_t i = 0; i < bus->countChildBusses(); ++i)
            if (VstOpBus* child = bus->getChildBus(i); child && child->getName() == candidate)
                return true;
        return false;
    };
    const String base = deviceNameText(name);
    String unique = base;
    for (int32_t number = 2; taken(unique) && number < std::numeric_limits<int32_t>::max(); ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %d", number);
        unique = base;
        unique.append8(suffix);
    }
    const std::string text = deviceNameUtf8(unique);
    ASpeakerArrangement speakers(arrangement);
    EngineLock lock;
    VstOpBus* child = bus->createChildBus(text.c_str(), &speakers);
    if (child)
        announceBusChange(bus);
    return child;
}

namespace {

// The bus's child on exactly that one speaker; null for none.
VstOpBus* speakerChildOf(const VstOpBus& bus, int32_t speakerType)
{
    for (int32_t i = 0; i < bus.countChildBusses(); ++i) {
        VstOpBus* child = bus.getChildBus(i);
        const ASpeakerArrangement* speakers = child ? child->getOutputArrangement(0) : nullptr;
        // A child with two speakers does not count even if it contains the wanted one.
        if (speakers && speakers->countSpeakers() == 1 && speakers->getSpeakerType(0) == speakerType)
            return child;
    }
    return nullptr;
}

// Whether the arrangement holds a speaker of exactly that type (a mono speaker is no left one).
bool hasSpeakerOfType(const ASpeakerArrangement& arrangement, int32_t speakerType)
{
    for (int32_t i = 0; i < arrangement.countSpeakers(); ++i)
        if (arrangement.getSpeakerType(i) == speakerType)
            return true;
    return false;
}

} // namespace

bool VSTMixerDevice::hasSpeakerChildBusses(int32_t kind, const ASpeakerArrangement& arrangement)
{
    // An input with a single speaker gets no child busses, as its one child would carry the same
    // signal as the bus. Outputs get one even then.
    return kind != kChannelInput || arrangement.countSpeakers() > 1;
}

// Skips speakers that already have a child bus of their own, so it can run again after a change of
// arrangement and adds only what is missing.
void VSTMixerDevice::addSpeakerChildBusses(VSTChannel* channel, const ASpeakerArrangement& arrangement)
{
    if (!channel || !hasSpeakerChildBusses(channel->getKind(), arrangement))
        return;
    VstOpBus* routing = channel->getRoutingBus();
    const int32_t uidOffset = channel->getKind() == kChannelInput ? kInputChildUidOffset : 0;
    for (int32_t i = 0; routing && i < arrangement.countSpeakers(); ++i) {
        if (speakerChildOf(*routing, arrangement.getSpeakerType(i)))
            continue;
        ASpeakerArrangement single;
        single.addSpeaker(arrangement.getSpeakerType(i));
        String name;
        arrangement.getSpeaker(i)->getName(name);
        const std::string text = deviceNameUtf8(name);
        // The offset is 0 except for inputs and is added only to children made in this call, so a
        // repeated run does not move the identifiers of older ones.
        if (VstOpBus* child = addChildBus(channel, text.c_str(), single))
            child->setBusUid(child->getBusUid() + uidOffset);
    }
}

// Children that still fit keep their routes. Going from a wide arrangement to stereo, the children
// on the left and the right speaker stay, while one on a centre speaker is removed and its routes
// cut. Channels without a driver-side bus or a routing bus are refused.
bool VSTMixerDevice::setBusArrangement(VSTChannel* channel, const ASpeakerArrangement& arrangement)
{
    VstOpBus* routing = channel && channel->getDriverSideBus() ? channel->getRoutingBus() : nullptr;
    if (!routing)
        return false;
    EngineLock lock;
    channel->setBusArrangement(arrangement);
    channel->getDriverSideBus()->refitPins(arrangement);
    const bool perSpeaker = hasSpeakerChildBusses(channel->getKind(), arrangement);
    // Collected first and removed afterwards, because removeChildBus changes the child list this
    // loop counts through.
    std::vector<VstOpBus*> misfits;
    for (int32_t i = 0; i < routing->countChildBusses(); ++i) {
        VstOpBus* child = routing->getChildBus(i);
        const ASpeakerArrangement* speakers = child ? child->getOutputArrangement(0) : nullptr;
        // A child fits when the new arrangement holds each of its speakers. Where single-speaker
        // children are not wanted, as on a mono input, a child with one speaker is dropped even if
        // its speaker remains.
        bool fits = speakers && speakers->countSpeakers() > 0 && (perSpeaker || speakers->countSpeakers() > 1);
        for (int32_t s = 0; fits && s < speakers->countSpeakers(); ++s)
            fits = hasSpeakerOfType(arrangement, speakers->getSpeakerType(s));
        if (child && !fits)
            misfits.push_back(child);
    }
    for (VstOpBus* child : misfits)
        removeChildBus(child);
    addSpeakerChildBusses(channel, arrangement);
    announceBusChange(routing);
    deferUpdate(kMsgKindChanged + channel->getKind());
    return true;
}

// The routes to the child are cut, inputs included, before the parent drops it, so nothing keeps
// pointing at it. Null, or a bus whose parent is not a bus, is ignored.
void VSTMixerDevice::removeChildBus(VstOpBus* childBus)
{
    VstProcessNode* owner = childBus ? childBus->getParent() : nullptr;
    if (!owner || !owner->isTypeOf("VstOpBus"))
        return;
    auto* parent = static_cast<VstOpBus*>(owner);
    EngineLock lock;
    retargetRoutes([childBus](VstOpBus* target) { return isOnBus(target, childBus) ? nullptr : target; }, true);
    parent->removeChildBus(childBus);
    announceBusChange(parent);
}

// Moves routes only; both channels stay in the mixer. They must be different channels of one kind,
// either inputs or outputs. Each bus is paired with the one of the same role, so a route to the
// old main bus ends at the new main bus.
void VSTMixerDevice::replaceBusInRoutes(VSTChannel* oldChannel, VSTChannel* newChannel)
{
    if (!oldChannel || !newChannel || oldChannel == newChannel || oldChannel->getKind() != newChannel->getKind())
        return;
    std::vector<std::pair<VstOpBus*, VstOpBus*>> moves;
    if (oldChannel->isTypeOf("VSTOutputChannel") && newChannel->isTypeOf("VSTOutputChannel")) {
        auto* from = static_cast<VSTOutputChannel*>(oldChannel);
        auto* to = static_cast<VSTOutputChannel*>(newChannel);
        moves = {{from->getMainBus(), to->getMainBus()}, {from->getDriverBus(), to->getDriverBus()}};
    } else if (oldChannel->isTypeOf("VSTInputChannel") && newChannel->isTypeOf("VSTInputChannel")) {
        auto* from = static_cast<VSTInputChannel*>(oldChannel);
        auto* to = static_cast<VSTInputChannel*>(newChannel);
        moves = {{from->getInputBus(), to->getInputBus()}, {from->getRecorder(), to->getRecorder()}};
    } else {
        return;
    }
    EngineLock lock;
    retargetRoutes(
        [&moves](VstOpBus* target) {
            for (const auto& [from, to] : moves) {
                if (target == from)
                    return to;
                // A route to a child bus goes to the new bus's child with the same speakers; if
                // there is none, it stays on the old child.
                if (target && target->getParent() == from)
                    return childOfEqualArrangement(*to, *target);
            }
            return target;
        },
        true);
}

void VSTMixerDevice::announceRoutingChange()
{
    routingTargetValue_->changed();
}

void VSTMixerDevice::announceBusChange(const VstOpBus* bus)
{
    if (!bus)
        return;
    announceRoutingChange();
    // Besides the general notice, each input or output value that has chosen the bus or one of its
    // children reports a change, so that it shows the new state.
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        for (VSTBusValue* value : {channel->getInputBusValue(), channel->getOutputBusValue()}) {
            if (isOnBus(value->getChosenBus(), bus))
                value->changed();
        }
    }
}

// Returns the number of input channels in the mixer, not how many were connected again. A null bus
// connects none.
int32_t VSTMixerDevice::reattachInputBus(const VstOpVelkorInputBus* bus)
{
    EngineLock lock;
    const std::vector<VSTChannel*>& channels = *listOfKind(kChannelInput);
    for (VSTChannel* channel : channels) {
        auto* input = static_cast<VSTInputChannel*>(channel);
        if (bus && input->getInputBus() == bus)
            input->connectBusses();
    }
    return static_cast<int32_t>(channels.size());
}

// The counterpart for outputs, matched by the driver bus, with the number of all output channels
// as result.
int32_t VSTMixerDevice::reattachOutputBus(const VstOpVelkorOutputBus* bus)
{
    EngineLock lock;
    const std::vector<VSTChannel*>& channels = *listOfKind(kChannelOutput);
    for (VSTChannel* channel : channels) {
        auto* output = static_cast<VSTOutputChannel*>(channel);
        if (bus && output->getDriverBus() == bus)
            output->connectBusses();
    }
    return static_cast<int32_t>(channels.size());
}

// The first child of the manager is taken as the active device. Null when there is no manager, no
// child or a child that is not a device; the callers then leave the bus unconnected.
PDevice* VSTMixerDevice::activeAudioDevice()
{
    PVelkorManager* frontEnd = PVelkorManager::instance();
    FNode* first = frontEnd ? frontEnd->childAt(0) : nullptr;
    return first && first->isTypeOf("PDevice") ? static_cast<PDevice*>(first) : nullptr;
}

VSTChannel* VSTMixerDevice::makeChannel(CmObject* parameter, int32_t kind)
{
    // Numbering starts one above the channel count and goes up from there, so gaps are not filled:
    // with "FX 1" and "FX 3" left, the count of 2 gives 3, which is taken, and the new channel
    // becomes "FX 4".
    int32_t next = countChannelsOfKind(kind) + 1;
    // A group or effect channel's name is its bus's in every routing menu: a number another
    // channel of the kind still shows is passed over. An audio channel takes its track's name.
    if (const char* prefix = kind == kChannelGroup ? "Group " : kind == kChannelFx ? "FX " : nullptr) {
        const std::vector<VSTChannel*>& others = *listOfKind(kind);
        const auto taken = [&others, prefix](int32_t candidate) {
            const std::string text = prefix + std::to_string(candidate);
            return std::any_of(others.begin(), others.end(),
                               [&text](const VSTChannel* other) { return text == other->getDeviceNodeName(); });
        };
        while (taken(next))
            ++next;
    }
    const std::string number = std::to_string(next);
    switch (kind) {
    case kChannelAudio:
        return new VSTAudioChannel(("Audio " + number).c_str(), this, parameter);
    case kChannelGroup:
        return new VSTGroupChannel(("Group " + number).c_str(), this, parameter);
    case kChannelSynth:
        return new VSTSynthChannel("Synth", this, parameter);
    case kChannelInstrument:
        return new VstInstrumentChannel("Instrument", this, parameter);
    case kChannelFx:
        return new VSTFxChannel(("FX " + number).c_str(), this, parameter);
    default:
        // ReWire channels need a ReWire device; this platform has none.
        return nullptr;
    }
}

} // namespace vorn
