// VSTChannel and the class records of the channel kinds.
#include "vstmixer/vstchannel.h"

#include "devices/pdevicenode.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "gui/app/uapplication.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "velkor/pvelkormanager.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

// Builds the strips of a mixer and keeps each strip's values, slot racks, equaliser and processing
// unit in step. An edited value arrives in onChanged, which passes it to the unit, while levels
// run the other way, from the unit's meter cells through meter_ into float values. Code that needs
// the unit fetches it through getProcessUnit and copes with null, since a channel can stand
// without one. The constructors below call buildChannel before creating the unit, because the unit
// is made from the finished racks. A slot added or removed later makes rebuildProcessUnit replace
// the whole unit while an EngineLock suspends processing. The subclasses differ mainly in what
// feeds the unit and where it plays to: a track, a plain bus or a bus on the driver side.
MetaClass VSTChannel::metaClass("VSTChannel", nullptr, nullptr, &PMixerChannel::metaClass);
MetaClass VSTAudioChannel::metaClass("VSTAudioChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTGroupChannel::metaClass("VSTGroupChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTSynthChannel::metaClass("VSTSynthChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VstInstrumentChannel::metaClass("VstInstrumentChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTFxChannel::metaClass("VSTFxChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTInputChannel::metaClass("VSTInputChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTOutputChannel::metaClass("VSTOutputChannel", nullptr, nullptr, &VSTChannel::metaClass);

namespace {

// The routing kinds of a channel kind's input and output bus values.
void routingKindsOf(int32_t kind, int32_t& input, int32_t& output)
{
    // Both results are set first, so kinds without a case, such as the input and output channels,
    // leave with kRoutingNone on both sides.
    input = kRoutingNone;
    output = kRoutingNone;
    switch (kind) {
    case kChannelAudio:
        input = kRoutingAudioInput;
        output = kRoutingAudioOutput;
        break;
    case kChannelGroup:
        input = kRoutingGroupInput;
        output = kRoutingGroupOutput;
        break;
    // These two kinds get an output routing alone; their input stays at kRoutingNone.
    case kChannelSynth:
    case kChannelInstrument:
        output = kRoutingSynthOutput;
        break;
    case kChannelRewire:
        output = kRoutingRewireOutput;
        break;
    case kChannelFx:
        input = kRoutingFxInput;
        output = kRoutingFxOutput;
        break;
    default:
        break;
    }
}

// The racks' slots are made in at most this many.
int32_t builtSlots(int32_t count)
{
    // A negative count gives 0 and the 2147483647 that countOf returns for "no limit" gives
    // kMaxInsertSlots, so the loops in buildChannel stay bounded whatever the define holds.
    return std::clamp(count, 0, VSTChannel::kMaxInsertSlots);
}

} // namespace

// Reads the rack sizes from application defines, with a separate set of names for master channels.
// With withSends false, sends keeps the value the struct starts with, as do outputs and
// studioSends, which are not read here at all.
ChannelConfig ChannelConfig::fromDefines(bool master, bool withSends)
{
    ChannelConfig config;
    config.inserts = countOf(master ? "kNumMasterInsertsFx" : "kNumInsertsFx");
    config.preFaderInserts = countOf(master ? "kNumMasterPreInsertsFx" : "kNumPreInsertsFx");
    config.eqPosition = countOf(master ? "kMasterEqPosition" : "kEqPosition");
    if (withSends)
        config.sends = countOf("kNumSendsSlotFx");
    return config;
}

// Turns a define into a count that fits int32_t. A missing or NaN define counts as 0, a negative
// or too large one as 2147483647: -1 therefore asks for as many slots as possible, and builtSlots
// cuts that down later.
int32_t ChannelConfig::countOf(const char* define)
{
    double value = 0.0;
    if (UApplication::getDefine(define, value) != 0 || std::isnan(value))
        return 0;
    if (value < 0.0 || value >= 2147483647.0)
        return 2147483647;
    // The checks above leave 0 up to just below 2147483647, so the cast is defined. It drops the
    // fraction: 7.9 becomes 7.
    return static_cast<int32_t>(value);
}

// Suspends processing for the lifetime of the object. The deck is looked up once and kept, so the
// destructor resumes the very deck that was suspended here, even if the engine device has changed
// in between. Without a deck both ends do nothing.
EngineLock::EngineLock() : deck_(VstDeck::getEngineDevice())
{
    if (deck_)
        deck_->suspendProcessing();
}

EngineLock::~EngineLock()
{
    if (deck_)
        deck_->resumeProcessing();
}

// The values and folders made with new here belong to the channel through their first reference,
// which the destructor gives back. The unit is not made here but by the subclass constructors,
// after they have filled the racks.
VSTChannel::VSTChannel(const char* name, VSTMixerDevice* mixer, int32_t kind)
    : PMixerChannel(name, name), meter_(kind == kChannelInput), mixer_(mixer), kind_(kind),
      inputBusValue_(new VSTBusValue()), outputBusValue_(new VSTBusValue()), volume_(new VSTVolumeValue()),
      mute_(new UValue()), inputGainValue_(new VSTInputGainValue()), inputPhaseValue_(new UValue()),
      clickValue_(new UValue()), clickVolumeValue_(new VSTVolumeValue()), clickPanValue_(new VSTPanValue()),
      channelMeterValue_(new VstChannelMeterValue()), peakValue_(new VstMeterFloatValue(100000.0f)),
      clipValue_(new UValue()), writeEnableValue_(new UValue()), readEnableValue_(new UValue()),
      solo_(new UValue()), soloDefeat_(new UValue()), inserts_(new ASlotFolder()), sends_(new ASlotFolder()),
      outputs_(new ASlotFolder()), foldbacks_(new ASlotFolder()),
      equaliser_(IPtr<VstCtrlEQ>::adopt(new VstCtrlEQ()))
{
    makeEntryValues(name);
    attachEqualiser();
    // The start positions are set before the values are bound to the channel below, so they are
    // not taken for user edits.
    volume_->setFloat(static_cast<float>(GainCurve::kUnityPosition));
    inputGainValue_->setFloat(VSTInputGainValue::positionOf(1.0f));
    clickVolumeValue_->setFloat(static_cast<float>(GainCurve::kUnityPosition));
    // The middle position: applyClickGains then sends half of the click gain to each side.
    clickPanValue_->setNormalized(0.5f);
    // The kinds that carry a click enable it.
    clickValue_->enable(false);
    // The values whose edits the channel applies are bound through the table now.
    for (int32_t tag : {kVolumeTag, kMuteTag, kSoloTag, kSoloDefeatTag, kInputGainTag, kInputPhaseTag, kClickTag,
                        kClickVolumeTag, kClickPanTag, kPeakTag, kClipTag, kWriteEnableTag, kReadEnableTag})
        getValueByTag(tag);
    int32_t input = 0;
    int32_t output = 0;
    routingKindsOf(kind, input, output);
    // The bus values keep a pointer to this channel from here on, which is why the destructor
    // calls forgetChannel on them.
    inputBusValue_->setKind(input, this);
    outputBusValue_->setKind(output, this);
    // The channel listens to its output bus value alone here. VSTAudioChannel adds itself to the
    // input bus value in its own constructor, because there the input chooses what is recorded.
    outputBusValue_->addDependent(static_cast<IDependent*>(this));
    // This is how onChanged hears of slots that come and go. While buildChannel fills the racks no
    // unit exists yet, so rebuildProcessUnit returns at once for those messages.
    for (ASlotFolder* folder : {inserts_, sends_, outputs_, foldbacks_})
        FObject::addDependent(static_cast<IDependent*>(folder), static_cast<IDependent*>(this));
    FObject::addDependent(static_cast<IDependent*>(panner_.get()), static_cast<IDependent*>(this));
    // Made while a solo is active: the manager muted the channel as it joined.
    if (isMuted())
        mute_->setInt(1);
}

// Takes the channel apart from the outside in: first everything that could still call back into
// it, then the values, then the unit, and last the racks and the panner's operator, which the unit
// was built from.
VSTChannel::~VSTChannel()
{
    releaseMeterValues();
    releaseEntryValues();
    FObject::removeDependent(static_cast<IDependent*>(outputBusValue_), static_cast<IDependent*>(this));
    FObject::removeDependent(static_cast<IDependent*>(panner_.get()), static_cast<IDependent*>(this));
    for (ASlotFolder* folder : {inserts_, sends_, outputs_, foldbacks_})
        FObject::removeDependent(static_cast<IDependent*>(folder), static_cast<IDependent*>(this));
    // Someone else may hold a bus value beyond this point, so its pointer to the channel is
    // cleared before the reference is given back.
    for (VSTBusValue* value : {inputBusValue_, outputBusValue_}) {
        value->forgetChannel();
        value->release();
    }
    for (UValue* value : {static_cast<UValue*>(volume_), mute_, static_cast<UValue*>(inputGainValue_), inputPhaseValue_,
                          clickValue_, static_cast<UValue*>(clickVolumeValue_), static_cast<UValue*>(clickPanValue_),
                          static_cast<UValue*>(channelMeterValue_), static_cast<UValue*>(peakValue_), clipValue_,
                          writeEnableValue_, readEnableValue_, solo_, soloDefeat_}) {
        // A value that outlives the channel in other hands must not report its edits to a
        // destroyed controller, so the binding is cut before the release.
        value->setController(nullptr, 0, false);
        value->release();
    }
    // Whoever still holds the unit must not find the equaliser or the source bus in its chain
    // once they are gone.
    if (VstProcessChannel* unit = getProcessUnit()) {
        unit->setEq(nullptr);
        // Concerns channels that made their bus in createSourceBus. The audio, input and output
        // channels own their sources themselves and clear them in their own destructors, which run
        // before this one.
        if (sourceBus_)
            unit->setSource(nullptr);
    }
    // The parent node still lists the unit as a child; it has to leave that list before the
    // channel's reference goes.
    detachUnit(processUnit_);
    if (processUnit_)
        processUnit_->release();
    if (sourceBus_)
        sourceBus_->release();
    for (ASlotFolder* folder : {inserts_, sends_, outputs_, foldbacks_})
        folder->release();
    if (pannerOperator_)
        pannerOperator_->release();
}

// The extra reference is meant for the child list: addChild takes it over when it succeeds, and it
// is given back here when it fails. The member equaliser_ holds a reference of its own either way.
void VSTChannel::attachEqualiser()
{
    equaliser_->addRef();
    if (!addChild(equaliser_.get()))
        equaliser_->release();
    equaliser_->resetToDefaults();
}

// Clears the chosen parts of the meter and shows the peak and clip values at once, without waiting
// for the next updateMeters pass. The level values are not written here; they follow with that
// pass.
void VSTChannel::resetMeters(bool clearLevels, bool clearPeakAndClip, int64_t nowNs)
{
    meter_.reset(clearLevels, clearPeakAndClip, nowNs);
    showPeakAndClip();
}

void VSTChannel::showPeakAndClip()
{
    peakValue_->setFloat(meter_.getPeak());
    // Any non-zero number counts as clipped, so the states are compared and not the numbers. The
    // value is left alone while its state already agrees with the meter.
    if ((clipValue_->getInt() != 0) != meter_.isClipped())
        clipValue_->setInt(meter_.isClipped() ? 1 : 0);
}

// A mouse press on the peak display clears levels, peak and clip together. Returning 1 marks the
// message as handled; others, including a null message, go on to the base class.
int64_t VSTChannel::notify(FMessage* message)
{
    if (message && message->isId("TD Mouse Down") && message->getInt("Tag") == kPeakTag) {
        resetMeters(true, true, VSTChannelMeter::clockNs());
        return 1;
    }
    return PMixerChannel::notify(message);
}

VSTPeakTap* VSTChannel::getPeakTap() const
{
    VstProcessChannel* unit = getProcessUnit();
    return unit ? unit->getMeterCells() : nullptr;
}

// One meter pass: feeds the unit's cells into meter_ and copies the result into the values that
// were asked for. Returns false when there is no unit, no cells or nothing to show, and true when
// the meter reported an update, even if no value was written.
bool VSTChannel::updateMeters(int64_t nowNs, bool hold, bool timerStopped)
{
    VstProcessChannel* unit = getProcessUnit();
    VSTPeakTap* tap = unit ? unit->getMeterCells() : nullptr;
    if (!tap)
        return false;
    // With the timer stopped, or a root that lags behind it, the cells cannot be matched to the
    // present time, and the meter is told so. The root may be null for a unit that is not
    // attached.
    const bool stale = timerStopped || (unit->getRoot() && unit->getRoot()->lagsTimer());
    if (!meter_.update(nowNs, hold, *tap, true, unit->getLatencySeconds(), unit->getBlockNanoseconds(), stale))
        return false;
    showPeakAndClip();
    const int32_t count = meter_.getCount();
    // Values made for another meter count are no longer refreshed.
    if (meterValues_.size() != static_cast<size_t>(2 * (count + 1)))
        return true;
    // The table holds the levels of all meters, then the level over all, then the peaks in the
    // same order. With count 2 that makes 6 entries: index 4 is above 2, so it is a peak, of meter
    // 4 - 2 - 1 = 1; index 2 is the level over all and index 5 the maximum over all.
    for (size_t i = 0; i < meterValues_.size(); ++i) {
        UFloatValue* value = meterValues_[i];
        // Entries stay null until findMeterValue is asked for them, so a meter nobody looks at
        // costs no update.
        if (!value)
            continue;
        const bool peak = static_cast<int32_t>(i) > count;
        const int32_t meter = peak ? static_cast<int32_t>(i) - count - 1 : static_cast<int32_t>(i);
        if (meter == count)
            value->setFloat(peak ? meter_.getAllMaximum() : meter_.getAllLevel());
        else
            value->setFloat(peak ? meter_.getMaximum(meter) : meter_.getLevel(meter));
    }
    return true;
}

// Maps "meterN", "meterMaxN", "allMeter" and "allMeterMax" to an entry of meterValues_ and makes
// the value on first use. An unknown name or an index out of range gives null. The table keeps
// ownership, so a caller that stores the result must take a reference of its own.
UFloatValue* VSTChannel::findMeterValue(const char* name)
{
    if (!name)
        return nullptr;
    const int32_t count = meter_.getCount();
    int32_t meter = -1;
    bool peak = false;
    int consumed = 0;
    if (std::strcmp(name, "allMeter") == 0 || std::strcmp(name, "allMeterMax") == 0) {
        meter = count;
        // "allMeter" has 8 letters: index 8 is its terminator, but the M of "allMeterMax".
        peak = name[8] != 0;
    } else if (std::sscanf(name, "meterMax%d%n", &meter, &consumed) == 1 && name[consumed] == 0) {
        // The %n stores how many characters were read. Requiring the end of the string there turns
        // away names such as "meterMax1x", which %d alone would accept.
        peak = true;
    } else if (std::sscanf(name, "meter%d%n", &meter, &consumed) != 1 || name[consumed] != 0) {
        return nullptr;
    }
    // The index equal to count is kept for the values over all meters. With count 2, "meter1" is
    // valid and "meter2" is not, while "allMeter" arrives here with meter 2 and passes.
    if (meter < 0 || meter > count || (meter == count && std::strncmp(name, "all", 3) != 0))
        return nullptr;
    // Levels of meters 0..count (count: all), then their peaks.
    const size_t slot = static_cast<size_t>(peak ? count + 1 + meter : meter);
    // With count 2, "meterMax1" lands at 2 + 1 + 1 = 4, in the second half of 6 entries.
    const size_t slots = static_cast<size_t>(2 * (count + 1));
    // A changed meter count moves the entries to other places, so the whole table is dropped and
    // filled again on demand. Values handed out earlier are no longer refreshed after that.
    if (meterValues_.size() != slots) {
        releaseMeterValues();
        meterValues_.assign(slots, nullptr);
    }
    if (!meterValues_[slot])
        meterValues_[slot] = new VstMeterFloatValue(2.0f);
    return meterValues_[slot];
}

// Gives back the table's reference on each value made so far and leaves the table empty. It serves
// both the destructor and a change of the meter count.
void VSTChannel::releaseMeterValues()
{
    for (UFloatValue* value : meterValues_)
        if (value) {
            // Someone else may still hold a meter value that the table bound to the channel.
            if (value->getControllerObject() == this)
                value->setController(nullptr, 0, false);
            value->release();
        }
    meterValues_.clear();
}

// Gives the combined meter value the level and peak of each meter. The first findMeterValue call
// renews the table if the count has changed; the count stays fixed in the loop, so later calls do
// not invalidate pairs already passed on.
VstChannelMeterValue* VSTChannel::refreshChannelMeterValue()
{
    const int32_t count = meter_.getCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        channelMeterValue_->setMeters(i, findMeterValue(("meter" + index).c_str()),
                                      findMeterValue(("meterMax" + index).c_str()));
    }
    // Set last, when each index below the count already has its pair.
    channelMeterValue_->setMeterCount(count);
    return channelMeterValue_;
}

// Looks through the fixed names first, then the entry values, then the single meters, and finally
// asks the base class. A lookup can have effects: "meter" refreshes the combined value, and names
// like "meter0" can create a value or renew the table. Null gives null.
UValue* VSTChannel::getValueByName(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "inputBus") == 0)
        return inputBusValue_;
    if (std::strcmp(name, "outputBus") == 0)
        return outputBusValue_;
    if (std::strcmp(name, "volume") == 0)
        return volume_;
    if (std::strcmp(name, "mute") == 0)
        return mute_;
    if (std::strcmp(name, "inputGain") == 0)
        return inputGainValue_;
    if (std::strcmp(name, "inputPhase") == 0)
        return inputPhaseValue_;
    if (std::strcmp(name, "click") == 0)
        return clickValue_;
    if (std::strcmp(name, "clickVolume") == 0)
        return clickVolumeValue_;
    if (std::strcmp(name, "clickPan") == 0)
        return clickPanValue_;
    if (std::strcmp(name, "meter") == 0)
        return refreshChannelMeterValue();
    if (std::strcmp(name, "peak") == 0)
        return peakValue_;
    if (std::strcmp(name, "clip") == 0)
        return clipValue_;
    if (std::strcmp(name, "writeEnable") == 0)
        return writeEnableValue_;
    if (std::strcmp(name, "readEnable") == 0)
        return readEnableValue_;
    if (std::strcmp(name, "solo") == 0)
        return solo_;
    if (std::strcmp(name, "soloDefeat") == 0)
        return soloDefeat_;
    if (UValue* value = findEntryValue(name))
        return value;
    if (UValue* value = findMeterValue(name))
        return value;
    return getControllerValue(name);
}

// The IController interface is a member object and not a base of the channel. The reference is
// therefore counted on the channel itself, which keeps the member alive along with it.
tresult VSTChannel::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IController::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IController*>(&controllerPart_);
        return kResultOk;
    }
    return PMixerChannel::queryInterface(iid, obj);
}

// Shares ownership of a unit made elsewhere, unlike createProcessUnit, which keeps the first
// reference of a unit it makes. The unit need not be a VstProcessChannel; getProcessUnit answers
// null for another type. The old unit is released but not taken out of its parent here.
void VSTChannel::setProcessingUnit(VstProcessUnit* unit)
{
    if (unit == processUnit_)
        return;
    if (unit)
        unit->addRef();
    if (processUnit_)
        processUnit_->release();
    processUnit_ = unit;
}

// Answers null both without a unit and with a unit of another type, so callers need one test for
// both. attachProcessing and detachUnit work on processUnit_ directly, because any unit can be a
// child node.
VstProcessChannel* VSTChannel::getProcessUnit() const
{
    return processUnit_ && processUnit_->isTypeOf("VstProcessChannel", true)
               ? static_cast<VstProcessChannel*>(processUnit_)
               : nullptr;
}

// Fills the four racks from the configuration and keeps the equaliser position for
// createProcessUnit. It has to run before the unit exists: with a unit in place, each added slot
// would set off a full rebuild through onChanged.
void VSTChannel::buildChannel(const ChannelConfig& config)
{
    const int32_t inserts = builtSlots(config.inserts);
    if (inserts > 0)
        inserts_->setName("Inserts", UTranslator::translateText(u"Ins."));
    for (int32_t i = 0; i < inserts; ++i) {
        // The local pointer drops the creation reference at the end of each pass, so the slot
        // lives on through the folder. Slot names count from 1.
        auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
        slot->setName(std::to_string(i + 1).c_str());
        inserts_->addSlot(slot.get());
    }
    // The number goes through as configured, not cut to the slots made above: a negative define
    // arrives here as 2147483647.
    inserts_->setPreFaderCount(config.preFaderInserts);
    editInsertValue_->enable(inserts > 0);
    // The send-like racks differ in count and naming alone, so a table and one loop build all
    // three. A rack with count 0 stays unnamed and empty.
    struct Rack
    {
        ASlotFolder* folder;
        int32_t count;
        const char* name;
        const char16_t* title;
    };
    const Rack racks[] = {{sends_, config.sends, "Sends", u"Sends"},
                          {outputs_, config.outputs, "Outputs", u"Outputs"},
                          {foldbacks_, config.studioSends, "Foldbacks", u"Studio Sends"}};
    String studio(UTranslator::translateText(u"Studio"));
    // text8 is read in the loop below, so the translated text is converted to bytes once
    // beforehand.
    studio.toMultiByte();
    for (const Rack& rack : racks) {
        const int32_t count = builtSlots(rack.count);
        if (count == 0)
            continue;
        rack.folder->setName(rack.name, UTranslator::translateText(rack.title));
        for (int32_t i = 0; i < count; ++i) {
            const std::string number = std::to_string(i + 1);
            auto slot = IPtr<ASendSlot>::adopt(new ASendSlot());
            // Studio sends carry the translated word in front, such as "Studio 1"; the other racks
            // use the bare number. The joined string is a temporary that lives until setName has
            // returned, so its c_str is still valid during the call.
            slot->setName(rack.folder == foldbacks_ ? (std::string(studio.text8()) + " " + number).c_str()
                                                    : number.c_str());
            rack.folder->addSlot(slot.get());
        }
    }
    builtEqPosition_ = config.eqPosition;
}

// Makes the unit from the racks, the equaliser and the panner, and gives it the channel's current
// settings. Returns false, changing nothing, when a unit of any type is already there;
// rebuildProcessUnit therefore clears processUnit_ before it calls this.
bool VSTChannel::createProcessUnit()
{
    if (processUnit_)
        return false;
    // The panner's operator is made once and used again for each rebuilt unit. It belongs to the
    // channel, which releases it in the destructor.
    if (!pannerOperator_)
        pannerOperator_ = panner_->createEffectOperator();
    auto* unit =
        new VstProcessChannel(this, inserts_, sends_, getEqualiser(), pannerOperator_, false, false, outputs_, foldbacks_);
    // The first reference of the new unit becomes the channel's, so there is no addRef.
    processUnit_ = unit;
    if (pannerOperator_)
        pannerOperator_->setEnabled(true);
    // A fresh unit knows nothing of choices made earlier, so the positions and mute settings kept
    // in the channel are written into it here. The meter position is stored as a choice from 0 to
    // 3 and has to be translated for the unit.
    unit->setMeterPosition(VstProcessChannel::meterPositionFor(getMeterPosition()));
    unit->setEqPosition(builtEqPosition_);
    unit->setListenPreFader(getListenPosition() == 0);
    // A channel muted before its graph exists (by its own mute or by a solo) stays silent.
    unit->getPreSplitter()->muteRamp = isMuted();
    unit->getPreSplitter()->fadeSendsOnMute = mutePreSend_;
    return true;
}

// The flag is kept in the channel as well as in the splitter, so that createProcessUnit can hand
// it to a later unit.
void VSTChannel::setMutePreSend(bool on)
{
    mutePreSend_ = on;
    if (VstProcessChannel* unit = getProcessUnit())
        unit->getPreSplitter()->fadeSendsOnMute = on;
}

// Accepts 0 to 3 and ignores anything else. The meter count is worked out again at the end, once
// the unit meters at the new place.
void VSTChannel::setMeterPosition(int32_t position)
{
    if (position < 0 || position > 3)
        return;
    meterSelectValue_->setInt(position);
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setMeterPosition(VstProcessChannel::meterPositionFor(position));
    updateMeterCount();
}

// Position 0 listens before the fader, position 1 after it; other numbers are ignored. The value
// keeps the choice, so createProcessUnit can apply it to a new unit.
void VSTChannel::setListenPosition(int32_t position)
{
    if (position < 0 || position > 1)
        return;
    listenPositionValue_->setInt(position);
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setListenPreFader(position == 0);
}

// Tells whether the strip is untouched: no plug-in in an insert, the equaliser at its defaults,
// the sends off and unrouted, and the fader at gain 1.0. Mute, solo, pan and input gain are not
// looked at.
bool VSTChannel::isInDefaultState() const
{
    if (!insertsWithPlugins().empty() || !getEqualiser()->isInDefaultState())
        return false;
    for (const ASlotFolder* folder : {sends_, outputs_, foldbacks_}) {
        for (int32_t i = 0; i < folder->countSlots(); ++i) {
            ASlot* slot = folder->getSlot(i);
            if (!slot->isTypeOf("ASendSlot"))
                continue;
            const auto* send = static_cast<const ASendSlot*>(slot);
            // One deviation is enough, even on a send that is off: a level other than exactly 1.0
            // or a chosen destination counts as a setting.
            if (send->isOn() || send->isPreFader() || send->getLevel() != 1.0f || send->getDestination())
                return false;
        }
    }
    const VstProcessChannel* unit = getProcessUnit();
    // Without a unit or its splitter there is no fader gain to compare, and the fader counts as
    // untouched.
    return !unit || !unit->getPreSplitter() || unit->getPreSplitter()->targetVolume == 1.0f;
}

// Switches the inserts off for scrubbing and back on afterwards. Only slots that were on are
// remembered, so an insert the user had switched off stays off. Repeating the same state does
// nothing; otherwise a second call with true could add to the list while the first bypass still
// holds.
void VSTChannel::setScrubBypass(bool on)
{
    if (on == scrubBypassed_)
        return;
    scrubBypassed_ = on;
    if (!on) {
        for (const IPtr<APluginSlot>& slot : scrubBypassedSlots_)
            slot->setOn(true);
        scrubBypassedSlots_.clear();
        return;
    }
    for (int32_t i = 0; i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (!slot->isTypeOf("APluginSlot") || !static_cast<APluginSlot*>(slot)->isOn())
            continue;
        // The list holds references, so a slot taken out of the rack in the meantime still exists
        // when it is switched on again.
        scrubBypassedSlots_.emplace_back(static_cast<APluginSlot*>(slot));
        static_cast<APluginSlot*>(slot)->setOn(false);
    }
}

// Collects, in rack order, the insert slots that hold a plug-in operator. Empty slots and slots of
// other types are left out. The pointers are borrowed from the rack and good as long as the slots
// stay in it.
std::vector<APluginSlot*> VSTChannel::insertsWithPlugins() const
{
    std::vector<APluginSlot*> slots;
    for (int32_t i = 0; i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (slot->isTypeOf("APluginSlot") && static_cast<APluginSlot*>(slot)->getPluginOperator())
            slots.push_back(static_cast<APluginSlot*>(slot));
    }
    return slots;
}

// Replaces the unit by a new one built from the present slots, in three steps: read what must
// survive, empty the old unit, then make and wire the new one. Without a unit there is nothing to
// do, as createProcessUnit will see the present slots anyway.
void VSTChannel::rebuildProcessUnit()
{
    VstProcessChannel* old = getProcessUnit();
    if (!old)
        return;
    // Held to the end of the method, so that processing stays suspended while neither graph is
    // complete.
    EngineLock lock;
    // These settings live in the old unit and are read before the lines below clear it.
    VstOpBus* source = old->getSource();
    VstOpBus* output = old->getOutputBus();
    VstProcessNode* parent = old->getParent();
    const float volume = old->getPreSplitter()->targetVolume;
    const int32_t meterPosition = old->getMeterPosition();
    const int32_t eqPosition = old->getEqPosition();
    // A frozen channel plays its file from the new graph: the old one lets go of the player, so
    // that its end cannot stop the streaming the new graph starts.
    IPtr<VstOpFreezePlayer> frozen(old->getFreezePlayer());
    if (frozen)
        old->setFreezePlayer(nullptr);
    // The old graph lets go of everything the slots own, so that nothing of it holds them once
    // the new graph has linked them, however long someone else holds the old unit.
    for (APluginSlot* slot : insertsWithPlugins())
        old->placeInsert(slot, true);
    // A null target cuts the send but leaves its patcher in the splitter, so the number of sends
    // does not change during the loop.
    for (VstOpChannelSplitter* splitter : {static_cast<VstOpChannelSplitter*>(old->getPreSplitter()),
                                           static_cast<VstOpChannelSplitter*>(old->getPostSplitter()),
                                           static_cast<VstOpChannelSplitter*>(old->getOutputSplitter())})
        for (int32_t s = 0; s < splitter->getSendCount(); ++s)
            if (VstOpOutputPatcher* patcher = splitter->getSendPatcher(s))
                splitter->setSend(s, patcher, nullptr);
    old->setEq(nullptr);
    old->setPanner(nullptr);
    old->setOutputBus(nullptr);
    old->setSource(nullptr);
    detachUnit(old);
    // Cleared before createProcessUnit, which refuses to work while a unit is set.
    processUnit_ = nullptr;
    old->release();

    createProcessUnit();
    VstProcessChannel* unit = getProcessUnit();
    unit->setSource(source);
    unit->setOutputBus(output);
    unit->setVolume(volume);
    // The input gain and phase come from the channel's own members, not from the old unit.
    unit->getInputSplitter()->targetVolume = getInputFactor();
    // This position was read from a unit and is already in the unit's terms, so it does not go
    // through meterPositionFor as in createProcessUnit.
    unit->setMeterPosition(meterPosition);
    unit->setEqPosition(eqPosition);
    for (ASlotFolder* folder : {sends_, foldbacks_, outputs_}) {
        for (int32_t i = 0; i < folder->countSlots(); ++i) {
            ASlot* slot = folder->getSlot(i);
            if (!slot->isTypeOf("ASendSlot"))
                continue;
            auto* send = static_cast<ASendSlot*>(slot);
            const bool direct = folder == outputs_;
            // A send is linked first and given its target operator second. The two are tested
            // apart because a send can have a destination whose operator is not there yet.
            if (send->getDestination())
                direct ? unit->connectDirectOutput(send) : unit->connectSend(send);
            if (send->getDestinationOperator())
                direct ? unit->setDirectOutputTarget(send) : unit->setSendTarget(send);
        }
    }
    for (APluginSlot* slot : insertsWithPlugins())
        unit->placeInsert(slot, false);
    // The unit joins the tree after its inserts and sends are in place. Had the old unit no
    // parent, the new one stays unattached until attachProcessing.
    if (parent)
        parent->addChild(unit);
    if (frozen)
        unit->setFreezePlayer(frozen.get());
}

// Passing null also switches the read and write values off, since nothing would serve them. The
// pointer is replaced first, so those edits find automation_ null in onChanged and do not reach
// the automation just removed.
void VSTChannel::setAutomation(IDeviceNodeAutomation* automation)
{
    automation_ = automation;
    if (automation_)
        return;
    readEnableValue_->setInt(0);
    writeEnableValue_->setInt(0);
}

// Goes through the value and not straight to the automation, so that the display and automation_
// follow the same change by way of onChanged. setWriteEnabled works alike.
void VSTChannel::setReadEnabled(bool on)
{
    readEnableValue_->setInt(on ? 1 : 0);
}

void VSTChannel::setWriteEnabled(bool on)
{
    writeEnableValue_->setInt(on ? 1 : 0);
}

// Lists the values whose edits mark the project as modified. A value that is newly stored has to
// be added here, or closing the project could lose its edit without a question. The output bus and
// the panner are missing on purpose of the code's flow: onChanged marks the project for them in
// their own branches.
bool VSTChannel::isStoredSetting(const CmObject* value) const
{
    if (!value)
        return false;
    const CmObject* const stored[] = {nameValue_,       volume_,           mute_,
                                      solo_,            soloDefeat_,       inputGainValue_,
                                      inputPhaseValue_, bypassAllValue_,   writeEnableValue_,
                                      readEnableValue_, meterSelectValue_, meterRangeValue_,
                                      listenValue_,     clickValue_,       clickVolumeValue_,
                                      clickPanValue_};
    return std::find(std::begin(stored), std::end(stored), value) != std::end(stored);
}

// Receives the changes of everything the channel watches. The order matters: stored settings are
// marked as modified first, before any branch returns. Most branches return once they have handled
// their object; the output bus and unknown objects go on to the base class.
void VSTChannel::onChanged(CmObject* changedObject, int32_t message)
{
    // The project keeps the mix: its save question must know of the edit.
    if (message == kMsgChanged && isStoredSetting(changedObject))
        markModified();
    if (message == kMsgChanged && applyEntryEdit(changedObject))
        return;
    if (changedObject == volume_ && message == kMsgChanged) {
        // The volume value holds a fader position, so the gain is asked for and passed on, not the
        // raw number.
        applyVolume(volume_->getGain());
        // A fader set outside a drag starts the held maxima, the peak and the clip anew.
        if (!volume_->isEditing())
            resetMeters(false, true, VSTChannelMeter::clockNs());
        return;
    }
    if (changedObject == mute_ && message == kMsgChanged) {
        setMute(mute_->getInt() != 0);
        return;
    }
    if ((changedObject == solo_ || changedObject == soloDefeat_) && message == kMsgChanged) {
        if (changedObject == solo_)
            onSoloEdited();
        else
            onSoloDefeatEdited();
        return;
    }
    if (changedObject == inputGainValue_ && message == kMsgChanged) {
        // Gain and phase are kept apart in the channel and reach the unit as one factor through
        // applyInputFactor, so a change of either has to apply both.
        inputGain_ = inputGainValue_->getGain();
        applyInputFactor();
        return;
    }
    if (changedObject == inputPhaseValue_ && message == kMsgChanged) {
        inputPhaseInverted_ = inputPhaseValue_->getInt() >= 1;
        applyInputFactor();
        return;
    }
    if (changedObject == clipValue_ && message == kMsgChanged) {
        // An edit of the clip value, such as a click on its light, clears the levels and the peak
        // as well.
        resetMeters(true, true, VSTChannelMeter::clockNs());
        return;
    }
    // The held maximum of all meters is the last of the meter values; edited to 0 it starts the
    // levels and maxima anew, which the next pass would otherwise show again.
    if (message == kMsgChanged && !meterValues_.empty() && changedObject == meterValues_.back()) {
        if (meterValues_.back()->getFloat() == 0.0f)
            resetMeters(true, false, VSTChannelMeter::clockNs());
        return;
    }
    if ((changedObject == readEnableValue_ || changedObject == writeEnableValue_) && message == kMsgChanged) {
        // Without automation the value keeps the edit and nothing else happens.
        if (!automation_)
            return;
        if (changedObject == readEnableValue_)
            automation_->setReadEnabled(readEnableValue_->getInt() != 0);
        else
            automation_->setWriteEnabled(writeEnableValue_->getInt() != 0);
        return;
    }
    if (changedObject == clickValue_ && message == kMsgChanged) {
        if (VstProcessChannel* unit = getProcessUnit())
            unit->setClickEnabled(clickValue_->getInt() > 0 ? 1 : 0);
        return;
    }
    if ((changedObject == clickVolumeValue_ || changedObject == clickPanValue_) && message == kMsgChanged) {
        applyClickGains();
        return;
    }
    if ((message == ASlotFolder::kMsgSlotAdded || message == ASlotFolder::kMsgSlotRemoved) &&
        (changedObject == inserts_ || changedObject == sends_ || changedObject == outputs_ ||
         changedObject == foldbacks_)) {
        // The graph is fixed when the unit is made, so a changed number of slots needs a new unit.
        // Sends and outputs also lead to other channels, hence the routing update that inserts do
        // not need.
        rebuildProcessUnit();
        if (changedObject != inserts_)
            requestRoutingUpdate();
        return;
    }
    // The panner is stored with the channel.
    if (changedObject == panner_.get() && message == VstCtrlPanner::kMsgPositionEdited) {
        markModified();
        return;
    }
    // A new stereo pan type brings the panner's direct-monitoring stages of its new mode.
    if (changedObject == panner_.get() && message == kMsgChanged) {
        requestRoutingUpdate();
        return;
    }
    if (changedObject == outputBusValue_ && message == kMsgChanged) {
        VstOpBus* chosen = outputBusValue_->getChosenBus();
        // The value may report a change that names the bus already in use. Comparing first avoids
        // suspending the engine and marking the project for nothing.
        if (chosen != getOutputBus()) {
            EngineLock lock;
            setOutputBus(chosen);
            markModified();
        }
    }
    PMixerChannel::onChanged(changedObject, message);
}

// Splits the click gain linearly between two sides whose sum is the gain. With gain 0.8 and pan
// 0.25 the first side gets 0.8 * 0.75 = 0.6 and the second 0.25 * 0.8 = 0.2.
void VSTChannel::applyClickGains()
{
    VstProcessChannel* unit = getProcessUnit();
    if (!unit)
        return;
    const float gain = clickVolumeValue_->getGain();
    const float pan = clickPanValue_->getNormalized();
    unit->setClickGains(gain * (1.0f - pan), pan * gain);
}

// Removes a slot from the sends, studio sends or outputs of this channel. Null, or a slot from
// another folder, gives false and changes nothing.
bool VSTChannel::removeSend(ASendSlot* slot)
{
    ASlotFolder* folder = slot ? slot->getFolder() : nullptr;
    if (!folder || (folder != sends_ && folder != foldbacks_ && folder != outputs_))
        return false;
    // The monitoring node goes while the slot is still whole, since removeSlot may drop the last
    // reference to it.
    if (mixer_)
        slot->removeMonitoringNode(mixer_->getDirectMonitoringRoot());
    return folder->removeSlot(slot);
}

void VSTChannel::requestRoutingUpdate()
{
    if (mixer_)
        mixer_->requestRoutingUpdate();
}

// Adds the unit to the processing tree. Subclasses with a second processor override this and add
// theirs after calling it. A null root or a missing unit is ignored.
void VSTChannel::attachProcessing(VstProcessNode* root)
{
    if (root && processUnit_)
        root->addChild(processUnit_);
}

void VSTChannel::releaseProcessing()
{
    detachUnit(processUnit_);
}

// Does nothing for null or for a unit without a parent, so callers need no test. The channel's own
// reference is not touched.
void VSTChannel::detachUnit(VstProcessUnit* unit)
{
    if (VstProcessNode* parent = unit ? unit->getParent() : nullptr)
        parent->removeChild(unit);
}

// Gives group and FX channels a stereo bus of their own that other channels can play into. It
// works once; later calls return with the first bus kept.
void VSTChannel::createSourceBus(const char* busName, int32_t busKind)
{
    if (sourceBus_)
        return;
    sourceBus_ = new VstOpBus(busName, busKind);
    ASpeakerArrangement input(ASpeakerArrangement::kStereo);
    ASpeakerArrangement output(ASpeakerArrangement::kStereo);
    sourceBus_->setArrangements(&input, &output);
    // The unit has to exist before setInputBus, which hands the bus to it.
    createProcessUnit();
    setInputBus(sourceBus_);
    setOwnBus(sourceBus_);
}

// The stream and meter counts are worked out after the source has changed, because they depend on
// it. The mixer hears of the change last, when the channel is consistent again.
void VSTChannel::setInputBus(VstOpBus* bus)
{
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setSource(bus);
    updateStreamCount();
    updateMeterCount();
    if (mixer_)
        mixer_->announceRoutingChange();
}

VstOpBus* VSTChannel::getChannelBus() const
{
    VstProcessChannel* unit = getProcessUnit();
    return unit ? unit->getSource() : nullptr;
}

// Moves the output and carries the solo and mute links along: those of the old bus are undone
// while the unit still names it, and those of the new bus are made once it is in place. A null bus
// leaves the channel without output; without a unit nothing happens.
void VSTChannel::setOutputBus(VstOpBus* bus)
{
    VstProcessChannel* unit = getProcessUnit();
    if (!unit)
        return;
    followRoutedSolo(unit->getOutputBus(), false);
    unit->setOutputBus(bus);
    followRoutedSolo(bus, true);
    updateMeterCount();
    ioChangedValue_->changed(kMsgChanged);
    if (mixer_)
        mixer_->announceRoutingChange();
}

// Adds or removes this channel as a source of the channels that its bus plays into, so that solo
// can follow the signal. The same walk serves both directions: each link made with on true is
// undone by a call with on false for the same bus.
void VSTChannel::followRoutedSolo(VstOpBus* bus, bool on)
{
    if (!mixer_ || !bus)
        return;
    const int32_t type = bus->getBusType();
    // Only these bus types lead into other channels of the mixer, so the search is skipped for
    // others.
    if (type == kVstBusGroup || type == kVstBusFxChannel || type == kVstBusOutputChannel) {
        std::vector<VSTChannel*> fed;
        mixer_->collectChannelsFedBy(bus, fed);
        for (VSTChannel* channel : fed) {
            // A channel must not become its own source, which a bus routed back to it would cause.
            if (channel == this)
                continue;
            if (on)
                channel->addSource(this);
            else
                channel->removeSource(this);
        }
    }
    // Mute links are made for a group alone, and just for the one that sits on this bus, not for
    // channels further along.
    VSTChannel* group = mixer_->findChannelOnBus(bus, true);
    if (!group || group == this || group->getKind() != kChannelGroup)
        return;
    if (on)
        group->addMuteSource(this);
    else
        group->removeMuteSource(this);
}

VstOpBus* VSTChannel::getOutputBus() const
{
    VstProcessChannel* unit = getProcessUnit();
    return unit ? unit->getOutputBus() : nullptr;
}

void VSTChannel::setMeterFallback(int32_t fallback)
{
    meterFallback_ = fallback;
    meter_.setFallOff(static_cast<float>(fallback));
}

const char* VSTChannel::getKindName(int32_t kind)
{
    static constexpr const char* kNames[] = {"Audio", "Group", "VST Instrument", "Instrument",
                                             "ReWire", "FX", "Input", "Output"};
    // Kinds count from 1, so kind 1 reads entry 0. The names must stay in the order of the kinds,
    // and a new kind needs its name at the matching place.
    return isChannelKind(kind) ? kNames[kind - 1] : "Unknown";
}

// Writes the name, the speakers and the port connections of a channel with a driver-side bus, and
// the child busses of its routing bus. Other channels are stored by the base class. restoreBus
// reads the same keys, so the two have to change together.
bool VSTChannel::storeBus(FAttributes& attributes) const
{
    const VstOpVelkorBus* bus = getDriverSideBus();
    if (!bus)
        return PMixerChannel::store(attributes);
    const FString name = deviceNameText(getDeviceNodeName());
    attributes.setString16("BusName", name.text16(), true);
    const ASpeakerArrangement* arrangement = getBusArrangement();
    attributes.setInt("SpeakerArr", arrangement ? arrangement->getArrangementType() : ASpeakerArrangement::kEmpty);
    // Stops at the shorter of pins and speakers, since an entry needs both. Pins without a port
    // are skipped and come back unconnected.
    for (int32_t pin = 0; arrangement && pin < bus->countPins() && pin < arrangement->countSpeakers(); ++pin) {
        const VstVelkorBusPin* busPin = bus->getPin(pin);
        const PPort* port = busPin ? busPin->getRegisteredConnection() : nullptr;
        PPortID id;
        if (!port || !port->getPortID(id))
            continue;
        // Not released here: addSubAttributes takes the new object over.
        auto* connection = new FAttributes();
        const String idText(id.text().c_str());
        connection->setString16("PortId", idText.text16(), true);
        // The entry names the speaker and not the pin number, so that restoreBus can find the pin
        // by its speaker.
        connection->setInt("Speaker", arrangement->getSpeakerType(pin));
        attributes.addSubAttributes("Connections", connection);
    }
    VstOpBus* routing = getRoutingBus();
    for (int32_t i = 0; routing && i < routing->countChildBusses(); ++i) {
        VstOpBus* child = routing->getChildBus(i);
        const ASpeakerArrangement* speakers = child ? child->getOutputArrangement(0) : nullptr;
        // Children with a single speaker are not written, and restoreChildBusses leaves such
        // children alone to match.
        if (!speakers || speakers->countSpeakers() <= 1)
            continue;
        auto* entry = new FAttributes();
        entry->setString16("BusName", child->getName().text16(), true);
        entry->setInt("SpeakerArr", speakers->getArrangementType());
        attributes.addSubAttributes("ChildBusses", entry);
    }
    return true;
}

namespace {

// The port of an entry of an older set: the "PortIndex" port of the driver front end's device
// named "AudioDevice", from the device's outputs for an input bus and from its inputs for an
// output bus. Null when either key is missing or names nothing there.
PPort* olderSetPort(const FAttributes& connection, bool inputBus)
{
    String deviceName;
    int32_t index = 0;
    if (!connection.getString("AudioDevice", deviceName) || deviceName.isEmpty() ||
        !connection.getInt32("PortIndex", index))
        return nullptr;
    PVelkorManager* frontEnd = PVelkorManager::instance();
    if (!frontEnd)
        return nullptr;
    // The devices' names are UTF-8, or bytes of the system code page, which a document gives back
    // as their characters too.
    const std::string name = PPortID::nameOf(deviceName);
    PDevice* device = frontEnd->findDevice(name.c_str());
    // The code page name is a second try, used when the first name found no device and a
    // conversion exists.
    if (const std::string bytes = deviceNameInSystemCodePage(name.c_str()); !device && !bytes.empty())
        device = frontEnd->findDevice(bytes.c_str());
    if (!device)
        return nullptr;
    return inputBus ? device->getOutput(index) : device->getInput(index);
}

} // namespace

// Brings back what storeBus wrote, in this order: name, speakers, connections, child busses. A
// channel without a driver-side bus has nothing to read and reports success.
bool VSTChannel::restoreBus(const FAttributes& attributes)
{
    VstOpVelkorBus* bus = getDriverSideBus();
    if (!bus)
        return true;
    String name;
    if (attributes.getString("BusName", name)) {
        // Goes through the virtual setChannelName, so the busses of the channel are renamed too.
        setChannelName(deviceNameUtf8(name).c_str());
    }
    int32_t code = ASpeakerArrangement::kEmpty;
    const ASpeakerArrangement* own = getBusArrangement();
    // Stored speakers are taken when the channel has none yet; an arrangement already in place
    // wins. This must come before the connections, whose pins are found by speaker.
    if ((!own || own->countSpeakers() == 0) && attributes.getInt32("SpeakerArr", code))
        setBusArrangement(ASpeakerArrangement(code));
    // The stored list is read through a copy of its own, so the caller's read positions stay.
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    // The stored list replaces the present connections as a whole, so a pin without an entry ends
    // up with none.
    for (int32_t pin = 0; pin < bus->countPins(); ++pin)
        bus->getPin(pin)->disconnectAll();
    while (FAttributes* connection = copy->getNextSubAttributes("Connections")) {
        int32_t speaker = 0;
        // Only an entry a pin takes is looked up: a lookup may make a stand-in port, which
        // nothing would connect then.
        VstVelkorBusPin* pin = connection->getInt32("Speaker", speaker) ? bus->findPinBySpeaker(speaker) : nullptr;
        const char* id = connection->getString8("PortId");
        PPort* port = nullptr;
        // A valid port identifier is looked up in the registry. An entry with none, or with an
        // unreadable one, is tried in the form of older sets.
        if (pin)
            port = id && PPortID(id).isValid() ? PPortRegistry::instance().findAlias(id)
                                               : olderSetPort(*connection, bus->isInputBus());
        if (port)
            pin->connect(port);
        // Each entry comes with a reference that the reader has to give back.
        connection->release();
    }
    // The children are read from the same copy, which is released after that.
    if (VstOpBus* routing = getRoutingBus())
        restoreChildBusses(*routing, *copy);
    copy->release();
    return true;
}

// Makes the children match the stored list while keeping busses in use where possible. A stored
// entry takes over the first untaken child with the same speakers, or a new child is made;
// children left over are removed. With two stereo children and one stored stereo entry, the first
// gets the stored name and the second goes.
void VSTChannel::restoreChildBusses(VstOpBus& routing, FAttributes& stored)
{
    // Only the children of more than one speaker are stored; single speakers stay as they are.
    std::vector<VstOpBus*> untaken;
    for (int32_t i = 0; i < routing.countChildBusses(); ++i) {
        VstOpBus* child = routing.getChildBus(i);
        const ASpeakerArrangement* speakers = child ? child->getOutputArrangement(0) : nullptr;
        if (speakers && speakers->countSpeakers() > 1)
            untaken.push_back(child);
    }
    bool changedAny = false;
    while (FAttributes* entry = stored.getNextSubAttributes("ChildBusses")) {
        int32_t code = 0;
        // Declared inside the loop, so an entry without a name does not inherit the one before it.
        String name;
        entry->getString("BusName", name);
        const bool valid = entry->getInt32("SpeakerArr", code);
        // Name and speaker code are already copied out, so the entry can go before the checks that
        // may skip the rest.
        entry->release();
        ASpeakerArrangement arrangement(code);
        if (!valid || arrangement.countSpeakers() <= 1)
            continue;
        const std::string text = deviceNameUtf8(name);
        auto taken = std::find_if(untaken.begin(), untaken.end(), [&arrangement](VstOpBus* child) {
            return child->getOutputArrangement(0)->hasSameSpeakers(arrangement);
        });
        if (taken != untaken.end()) {
            if (!((*taken)->getName() == name)) {
                (*taken)->setName(text.c_str());
                changedAny = true;
            }
            // A child leaves the list once taken, so two stored entries with equal speakers get
            // two different children.
            untaken.erase(taken);
        } else if (routing.createChildBus(text.c_str(), &arrangement)) {
            changedAny = true;
        }
    }
    // With a mixer the removal goes through it, and straight to the bus otherwise.
    for (VstOpBus* child : untaken) {
        if (mixer_)
            mixer_->removeChildBus(child);
        else
            routing.removeChildBus(child);
        changedAny = true;
    }
    // One deferred message, made from the channel kind, covers all the changes above instead of
    // one per child.
    if (changedAny && mixer_)
        mixer_->deferUpdate(VSTMixerDevice::kMsgKindChanged + getKind());
}

namespace {

// The output arrangement of the recorder fits the arrangement: the same speakers.
bool fits(VstOpRecorder* recorder, const ASpeakerArrangement& arrangement)
{
    // A null recorder or one with no speakers never fits, not even an empty arrangement.
    const ASpeakerArrangement* own = recorder ? recorder->getOutputArrangement(0) : nullptr;
    return own && own->countSpeakers() > 0 && own->hasSameSpeakers(arrangement);
}

// The first child of the recorder that is a recorder and fits; null when none.
VstOpRecorder* fittingChild(VstOpRecorder* recorder, const ASpeakerArrangement& arrangement)
{
    // A null recorder ends the loop at once, so callers can pass on a missing first recorder
    // untested.
    for (int32_t i = 0; recorder && i < recorder->countChildBusses(); ++i) {
        VstOpBus* child = recorder->getChildBus(i);
        if (child && child->isTypeOf("VstOpRecorder") && fits(static_cast<VstOpRecorder*>(child), arrangement))
            return static_cast<VstOpRecorder*>(child);
    }
    return nullptr;
}

// The recorder a recorder child belongs to, else the recorder itself.
const VstOpBus* mainRecorderOf(const VstOpRecorder* recorder)
{
    // Tracks may record from a child bus, while input channels are known by their main recorder.
    // Stepping up to the parent makes the two comparable. Null comes back as null.
    if (recorder && recorder->isTypeOf("VstOpRecorderChild", false) && recorder->getParent() &&
        recorder->getParent()->isTypeOf("VstOpRecorder"))
        return static_cast<const VstOpBus*>(recorder->getParent());
    return recorder;
}

} // namespace

// An audio channel plays from a track instead of a bus. The racks are filled first, then the unit
// is made, and then the track becomes its source, each step needing the one before.
VSTAudioChannel::VSTAudioChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter)
    : VSTChannel(name, mixer, kChannelAudio), track_(new VstOpTrack("Track", nullptr, nullptr)),
      recordEnable_(new UIntValue(0, 1)), monitorMode_(new UIntValue(0, 2))
{
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerArrangement output(stereo);
    track_->setArrangements(&stereo, &output);
    buildChannel(ChannelConfig::fromDefines(false, true));
    createProcessUnit();
    attachTrack();
    recordEnable_->setTag(kRecordEnableTag);
    // The channel starts to listen once the track and unit are ready, because the handlers of
    // these values use the track.
    for (UValue* value : {static_cast<UValue*>(getInputBusValue()), static_cast<UValue*>(recordEnable_),
                          static_cast<UValue*>(monitorMode_)})
        value->addDependent(static_cast<IDependent*>(this));
    setRecordBaseName(getDeviceNodeName());
}

// Sets or clears the file that a frozen channel plays instead of its live signal. An empty path
// takes the player away. The path is remembered before the unit is looked for.
void VSTAudioChannel::setFrozenStream(const std::string& path)
{
    frozenStream_ = path;
    VstProcessChannel* unit = getProcessUnit();
    if (!unit)
        return;
    if (path.empty()) {
        unit->setFreezePlayer(nullptr);
        return;
    }
    String text;
    FNFileSystem::nativeToText(path.c_str(), text);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(text, kFile)));
    // Both local pointers let go on return, so file and player live on through the references the
    // player and the unit hold.
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer(getName(), file.get()));
    unit->setFreezePlayer(player.get());
}

// Runs before the base destructor, which still has the unit. So the track has to be taken out of
// the unit here, before it is released.
VSTAudioChannel::~VSTAudioChannel()
{
    for (UValue* value : {static_cast<UValue*>(getInputBusValue()), static_cast<UValue*>(recordEnable_),
                          static_cast<UValue*>(monitorMode_)})
        FObject::removeDependent(static_cast<IDependent*>(value), static_cast<IDependent*>(this));
    // Gives back the count taken in setRecordInput, or the recorder would go on counting a channel
    // that no longer exists.
    countConsumer(track_->getRecorder(), false);
    // A prepared record file was never put on disk: its writer, disposed unclosed, leaves none.
    dropRecordWriter();
    releaseProcessing();
    // The unit goes after the track: it must not keep the track as its child.
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setSource(nullptr);
    track_->release();
    recordEnable_->release();
    monitorMode_->release();
}

VstOpRecorder* VSTAudioChannel::getRecordInput() const
{
    return track_->getRecorder();
}

// Tells the recorder's owner how many channels record from it. Each call with joined true needs a
// later one with false for the same recorder. Null and recorders with another kind of owner are
// passed over.
void VSTAudioChannel::countConsumer(VstOpRecorder* recorder, bool joined)
{
    VstProcessUnit* unit = recorder ? recorder->getOwnerUnit() : nullptr;
    if (!unit || !unit->isTypeOf("VstProcessBusRecorder"))
        return;
    auto* counting = static_cast<VstProcessBusRecorder*>(unit);
    if (joined)
        counting->startRecording();
    else
        counting->stopRecording();
}

// Switches the recorder that the track takes its input from. A bus that is no recorder counts as
// no input, and choosing the present input again does nothing, so a running take is not ended for
// it.
void VSTAudioChannel::setRecordInput(VstOpBus* bus)
{
    VstOpRecorder* recorder =
        bus && bus->isTypeOf("VstOpRecorder") ? static_cast<VstOpRecorder*>(bus) : nullptr;
    if (recorder == track_->getRecorder())
        return;
    // The take reads its input while it runs, in steps sized for the input's channels.
    if (VSTRecorder* takes = VSTRecorder::instance(); takes && isRecording())
        takes->endTake(this, VSTRecorder::getEngineSeconds());
    // Called before the swap, while the track still names the old recorder; the new one is counted
    // after it.
    countConsumer(track_->getRecorder(), false);
    {
        // The root's stop asks the recorder, whose preload thread takes the record lock while it
        // holds the recorder's: the stop comes first, then the record lock, in that order.
        VstScopedRootStop change(track_->getProcessRoot(), VstScopedRootStop::Wait::kUntilLeft);
        // At the end of the block the locks go in reverse order: the record lock first, then the
        // stop of the root.
        FScopedLock guard(recordLock_);
        track_->setRecorder(recorder);
    }
    countConsumer(recorder, true);
    // The new input may have another number of channels, so a prepared file is replaced. While a
    // take is still running its file is left alone.
    if (!isRecording())
        renewRecordFile();
    // The record minutes count the input's channels.
    if (VstDeck* deck = VstDeck::getEngineDevice())
        deck->setEngineFlag(VstDeck::kCheckRecordSpace, true);
    bindInputMeter(recorder);
    // Without a record input there is nothing to monitor.
    if (!recorder)
        setMonitor(0);
}

// Asks by main recorder: a track that records from a child counts as recording from the parent.
// Passing the child itself gives false, since the track's side is already raised to the parent.
// Null gives false.
bool VSTAudioChannel::recordsFrom(const VstOpRecorder* recorder) const
{
    return recorder && mainRecorderOf(track_->getRecorder()) == recorder;
}

// Searches the mixer's input channels for the one whose recorder is the main recorder of the
// track. Null when the track has no input or the channel no mixer.
VSTInputChannel* VSTAudioChannel::getSourceInputChannel() const
{
    const VstOpBus* main = mainRecorderOf(track_->getRecorder());
    VSTMixerDevice* mixer = getMixer();
    for (int32_t i = 0; main && mixer && i < mixer->countChannelsOfKind(kChannelInput); ++i) {
        auto* input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, i));
        if (input->getRecorder() == main)
            return input;
    }
    return nullptr;
}

// Collects the level and peak values of the input channel that belong to the speakers this track
// records. The lists are emptied first, so without a source channel no meters remain.
void VSTAudioChannel::bindInputMeter(VstOpRecorder* recorder)
{
    inputLevels_.clear();
    inputPeaks_.clear();
    VSTInputChannel* input = recorder ? getSourceInputChannel() : nullptr;
    const ASpeakerArrangement* own = recorder ? recorder->getOutputArrangement(0) : nullptr;
    if (!input || !own)
        return;
    // A child's speakers are metered by their place in the input channel's arrangement.
    const ASpeakerArrangement* parent = recorder != input->getRecorder() ? input->getArrangement() : nullptr;
    for (int32_t j = 0; j < own->countSpeakers(); ++j) {
        // For a child whose speakers stand at places 4 and 5 of the input's arrangement, entries 0
        // and 1 show "meter4" and "meter5". A speaker not found there gives a name findMeterValue
        // refuses, and the entry is null, which keeps the places of the others right.
        const int32_t meter = parent ? parent->indexOfSpeaker(own->getSpeakerType(j)) : j;
        char level[24];
        char peak[24];
        std::snprintf(level, sizeof level, "meter%d", meter);
        std::snprintf(peak, sizeof peak, "meterMax%d", meter);
        inputLevels_.emplace_back(input->findMeterValue(level));
        inputPeaks_.emplace_back(input->findMeterValue(peak));
    }
}

// Null for a speaker out of range, and also for one that found no meter in bindInputMeter.
UFloatValue* VSTAudioChannel::getInputMeterLevel(int32_t speaker) const
{
    return speaker >= 0 && speaker < countInputMeters() ? inputLevels_[static_cast<size_t>(speaker)].get() : nullptr;
}

UFloatValue* VSTAudioChannel::getInputMeterPeak(int32_t speaker) const
{
    return speaker >= 0 && speaker < countInputMeters() ? inputPeaks_[static_cast<size_t>(speaker)].get() : nullptr;
}

// Picks an input for the wanted speakers by falling preference: the present input, the first input
// channel that fits, a single-speaker first input for a stereo request, a fitting child of the
// first input, then children of the others. If none is found, the channel is left without input.
void VSTAudioChannel::selectRecordInput(const ASpeakerArrangement& arrangement)
{
    std::vector<VstOpRecorder*> recorders;
    VSTMixerDevice* mixer = getMixer();
    for (int32_t i = 0; mixer && i < mixer->countChannelsOfKind(kChannelInput); ++i)
        recorders.push_back(static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, i))->getRecorder());
    VstOpRecorder* first = recorders.empty() ? nullptr : recorders.front();
    VstOpRecorder* chosen = fits(getRecordInput(), arrangement) ? getRecordInput() : nullptr;
    for (size_t i = 0; i < recorders.size() && !chosen; ++i)
        if (fits(recorders[i], arrangement))
            chosen = recorders[i];
    const ASpeakerArrangement* firstArrangement = first ? first->getOutputArrangement(0) : nullptr;
    if (!chosen && firstArrangement && firstArrangement->countSpeakers() == 1 &&
        arrangement.getArrangementType() == ASpeakerArrangement::kStereo)
        chosen = first;
    if (!chosen)
        chosen = fittingChild(first, arrangement);
    // Runs from the last input back to the first. The index is unsigned, so the loop counts down
    // to 1 and reads entry i - 1.
    for (size_t i = recorders.size(); i > 0 && !chosen; --i)
        chosen = fittingChild(recorders[i - 1], arrangement);
    setRecordInput(chosen);
    // Set after the input itself, so that onChanged finds the chosen bus already in use and does
    // not switch again. Zero stands for no bus.
    getInputBusValue()->setInt(chosen ? static_cast<int32_t>(chosen->getBusUid()) : 0);
}

// Changes just the three record bits, whatever else the caller passes, so the monitoring bit in
// the same word cannot be touched from here. The atomic operations keep changes by other threads
// to other bits.
void VSTAudioChannel::setRecordState(uint32_t bits, bool on)
{
    const uint32_t state = bits & (kFlagRecordFinishing | kFlagRecordStarting | kFlagRecording);
    if (on)
        channelFlags_.fetch_or(state);
    else
        channelFlags_.fetch_and(~state);
}

bool VSTAudioChannel::isRecordingOrStarting() const
{
    // Read once, so that all the tests see the same state. A take that is finishing does not count
    // as recording, but a new one that is starting does, even while the old one finishes.
    const uint32_t flags = channelFlags_.load();
    return ((flags & kFlagRecording) && !(flags & kFlagRecordFinishing)) || (flags & kFlagRecordStarting);
}

// The mode is kept as given, while the track only learns whether it is zero: any other mode asks
// it to mute playback.
void VSTAudioChannel::setPlaybackMode(int32_t mode)
{
    playbackMode_ = mode;
    track_->setPlaybackMuteRequested(mode != 0);
}

bool VSTAudioChannel::isRecordEnabled() const
{
    return recordEnable_->getInt() >= 1;
}

int32_t VSTAudioChannel::getMonitorMode() const
{
    return monitorMode_->getInt();
}

// Switches monitoring on for any mode but 0, either in the track itself or through the direct
// monitoring of the hardware. Returns true on each path.
bool VSTAudioChannel::setMonitor(int32_t mode)
{
    const bool on = mode != 0;
    if (on)
        channelFlags_.fetch_or(kFlagMonitoring);
    else
        channelFlags_.fetch_and(~kFlagMonitoring);
    // Written only when different, because an edit of this value comes back here through
    // onChanged.
    if (monitorMode_->getInt() != mode)
        monitorMode_->setInt(mode);
    VSTMixerDevice* mixer = getMixer();
    VstDirectMonitoringRoot* root = mixer ? mixer->getDirectMonitoringRoot() : nullptr;
    VstDirectMonitoringGainNode* input = getDirectMonitoringInputNode();
    if (!root || !input || !root->getManager()) {
        // Without a direct monitoring manager or input node the track monitors by itself, and just
        // while it has a recorder to listen to.
        track_->setMonitoringRequested(on && track_->getRecorder());
        track_->setDirectMonitoring(false);
        return true;
    }
    // The hardware gains go first when monitoring ends, last when it starts; the manager
    // switches the track's own monitoring in between.
    if (!on)
        input->setGain(0.0f);
    root->getManager()->switchNativeMonitoring(track_, on);
    if (on)
        input->setGain(getInputStageGain());
    track_->setDirectMonitoring(true);
    return true;
}

UValue* VSTAudioChannel::getValueByName(const char* name)
{
    if (name && std::strcmp(name, "recordEnable") == 0)
        return recordEnable_;
    if (name && std::strcmp(name, "monitorMode") == 0)
        return monitorMode_;
    return VSTChannel::getValueByName(name);
}

// Handles the values of the audio channel and then passes each message on to the base class, which
// marks stored settings and serves the rest.
void VSTAudioChannel::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == getInputBusValue() && message == kMsgChanged) {
        VstOpBus* chosen = getInputBusValue()->getChosenBus();
        if (chosen != getRecordInput()) {
            EngineLock lock;
            setRecordInput(chosen);
            markModified();
        }
    }
    if (changedObject == recordEnable_ && message == kMsgChanged) {
        VSTRecorder* recorder = VSTRecorder::instance();
        // With no recorder to arm, the button falls back to off.
        if (!recorder)
            recordEnable_->setInt(0);
        else
            recorder->recordStateChanged(this);
    }
    if (changedObject == monitorMode_ && message == kMsgChanged)
        setMonitor(monitorMode_->getInt());
    VSTChannel::onChanged(changedObject, message);
}

void VSTAudioChannel::setDeviceNodeName(const char* name)
{
    VSTChannel::setDeviceNodeName(name);
    // The name is read back from the node rather than taken from the argument, so record files
    // follow the name the node really has.
    setRecordBaseName(getDeviceNodeName());
}

// Sets the track straight into the unit and not through setInputBus, so the counts are renewed
// here and no routing change is announced.
void VSTAudioChannel::attachTrack()
{
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setSource(track_);
    updateStreamCount();
    updateMeterCount();
}

// A group has sends of its own and a bus under its name for other channels to play into.
// createSourceBus also makes the unit, which is why the racks are built before it.
VSTGroupChannel::VSTGroupChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter)
    : VSTChannel(name, mixer, kChannelGroup)
{
    buildChannel(ChannelConfig::fromDefines(false, true));
    createSourceBus(name, kVstBusGroup);
}

void VSTGroupChannel::setChannelName(const char* name)
{
    VSTChannel::setChannelName(name);
    // The bus carries the channel's name, so it is renamed along with it. The constructor has made
    // the source bus, so it is there for each call.
    getSourceBus()->setName(name);
}

VSTFxChannel::VSTFxChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter)
    : VSTChannel(name, mixer, kChannelFx)
{
    // The second argument leaves the sends undefined by the configuration, unlike in a group
    // channel.
    buildChannel(ChannelConfig::fromDefines(false, false));
    createSourceBus("FxBus", kVstBusFxChannel);
    // The bus is made under a fixed name and then gets the channel's name, which it keeps
    // following in setChannelName.
    getSourceBus()->setName(name);
}

void VSTFxChannel::setChannelName(const char* name)
{
    VSTChannel::setChannelName(name);
    getSourceBus()->setName(name);
}

// An input channel carries the signal from a driver bus through the unit into a recorder, from
// which audio channels record. recorder_ is borrowed from recorderProcessor_, so releasing the
// processor is enough.
VSTInputChannel::VSTInputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier)
    : VSTChannel(name, mixer, kChannelInput), inputBus_(new VstOpVelkorInputBus(name)),
      recorderProcessor_(new VstProcessRecorder("recorder processor", kVstBusRecorder)),
      recorder_(static_cast<VstOpRecorder*>(recorderProcessor_->getOperator())), identifier_(identifier)
{
    recorder_->setName(name);
    // The engine's input channels take part in mute, never in a solo.
    PSoloManager& solo = PSoloManager::instance();
    solo.unregisterHandler(this);
    solo.registerInputHandler(this);
    // A mute that came from an active solo while the base class was built is taken back. A mute
    // set by the user stays.
    if (isMuted() && !isUserMuted())
        applyMute(false);
    buildChannel(ChannelConfig::fromDefines(false, false));
    createProcessUnit();
    connectBusses();
}

VSTInputChannel::~VSTInputChannel()
{
    // The recorder processor is known to this class alone, so it has to leave the tree here; the
    // base destructor detaches just the channel unit.
    releaseProcessing();
    // The unit outlives the busses here: it must hold neither of them when they go.
    if (VstProcessChannel* unit = getProcessUnit()) {
        unit->setOutputBus(nullptr);
        unit->setSource(nullptr);
    }
    recorderProcessor_->release();
    inputBus_->release();
}

// Driver bus in, recorder out. setBusArrangement calls this again after a change of speakers, so
// that the unit and the stream count take up the new widths.
void VSTInputChannel::connectBusses()
{
    if (VstProcessChannel* unit = getProcessUnit()) {
        unit->setSource(inputBus_);
        unit->setOutputBus(recorder_);
    }
    updateStreamCount();
}

void VSTInputChannel::attachProcessing(VstProcessNode* root)
{
    VSTChannel::attachProcessing(root);
    if (root) {
        // The recorder processor is added after the channel unit that feeds it. Its ring length is
        // renewed once it is part of the tree.
        root->addChild(recorderProcessor_);
        refreshRecorder();
    }
}

void VSTInputChannel::refreshRecorder()
{
    recorder_->updateRingLength();
}

// Takes the processors out in the reverse order of attachProcessing.
void VSTInputChannel::releaseProcessing()
{
    detachUnit(recorderProcessor_);
    VSTChannel::releaseProcessing();
}

ASpeakerArrangement* VSTInputChannel::getArrangement() const
{
    return inputBus_->getOutputArrangement(0);
}

// Driver-side and routing bus differ here: storeBus takes the port connections from the input bus
// and the child busses from the recorder.
VstOpVelkorBus* VSTInputChannel::getDriverSideBus() const
{
    return inputBus_;
}

VstOpBus* VSTInputChannel::getRoutingBus() const
{
    return recorder_;
}

// Both busses must have the same speakers, as the unit connects one to the other. Each call gets
// copies of its own, because setArrangements takes pointers to changeable objects and the argument
// is const.
void VSTInputChannel::setBusArrangement(const ASpeakerArrangement& arrangement)
{
    ASpeakerArrangement input(arrangement);
    ASpeakerArrangement output(arrangement);
    inputBus_->setArrangements(&input, &output);
    ASpeakerArrangement recorderInput(arrangement);
    ASpeakerArrangement recorderOutput(arrangement);
    recorder_->setArrangements(&recorderInput, &recorderOutput);
    connectBusses();
    setMeterCount(arrangement.countSpeakers());
}

// Channel, driver bus and recorder share one name, so they are renamed together.
void VSTInputChannel::setChannelName(const char* name)
{
    VSTChannel::setChannelName(name);
    inputBus_->setName(name);
    recorder_->setName(name);
}

// The mirror image of the input channel: other channels play into mainBus_, and the unit carries
// it to driverBus_. The driver bus is borrowed from outputsProcessor_ and goes with it. The racks
// use the master set of defines.
VSTOutputChannel::VSTOutputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier)
    : VSTChannel(name, mixer, kChannelOutput), mainBus_(new VstOpBus(name, kVstBusOutputChannel)),
      outputsProcessor_(new VstProcessVelkorOutputs(name, true)),
      driverBus_(static_cast<VstOpVelkorOutputBus*>(outputsProcessor_->getOperator())), identifier_(identifier)
{
    // The metronome click can be routed to output channels.
    getClickValue()->enable(true);
    buildChannel(ChannelConfig::fromDefines(true, false));
    createProcessUnit();
    connectBusses();
}

// Clears both ends of the unit before the busses go, because the unit itself is released later, in
// the base destructor.
VSTOutputChannel::~VSTOutputChannel()
{
    releaseProcessing();
    if (VstProcessChannel* unit = getProcessUnit()) {
        unit->setOutputBus(nullptr);
        unit->setSource(nullptr);
    }
    outputsProcessor_->release();
    mainBus_->release();
}

// Wires the unit between the two busses directly, without setOutputBus: the driver bus leads to no
// other channel, so there are no solo links to move.
void VSTOutputChannel::connectBusses()
{
    if (VstProcessChannel* unit = getProcessUnit()) {
        unit->setSource(mainBus_);
        unit->setOutputBus(driverBus_);
    }
    updateStreamCount();
}

void VSTOutputChannel::attachProcessing(VstProcessNode* root)
{
    VSTChannel::attachProcessing(root);
    if (root)
        root->addChild(outputsProcessor_);
}

void VSTOutputChannel::releaseProcessing()
{
    detachUnit(outputsProcessor_);
    VSTChannel::releaseProcessing();
}

ASpeakerArrangement* VSTOutputChannel::getArrangement() const
{
    // The main bus stands for both, as setBusArrangement gives the two busses equal speakers.
    return mainBus_->getOutputArrangement(0);
}

VstOpVelkorBus* VSTOutputChannel::getDriverSideBus() const
{
    return driverBus_;
}

// Sets the speakers of both busses, wires the unit again and makes one meter per speaker.
void VSTOutputChannel::setBusArrangement(const ASpeakerArrangement& arrangement)
{
    for (VstOpBus* bus : {mainBus_, static_cast<VstOpBus*>(driverBus_)}) {
        ASpeakerArrangement input(arrangement);
        ASpeakerArrangement output(arrangement);
        bus->setArrangements(&input, &output);
    }
    connectBusses();
    setMeterCount(arrangement.countSpeakers());
}

void VSTOutputChannel::setChannelName(const char* name)
{
    VSTChannel::setChannelName(name);
    mainBus_->setName(name);
    driverBus_->setName(name);
}

} // namespace vorn
