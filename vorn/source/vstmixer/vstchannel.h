// VSTChannel, the base of every mixer channel of the audio engine, and the channel classes the
// mixer device creates by kind: audio, group, VST-instrument rack, instrument track, effect
// return, and the input-bus and output-bus channels; and the mixer's engine lock.
#pragma once

#include "automation/idevicenodeautomation.h"
#include "base/flock.h"
#include "devices/pmixerchannel.h"
#include "gui/values/fcontroller.h"
#include "storage/fnpath.h"
#include "vstmixer/vstcontrollerface.h"
#include "vstmixer/vstchannelmeter.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class APluginSlot;
class AudioAccessStream;
class AudioFile;
class FFileType;
class FNPath;
class ASendSlot;
class ASlotFolder;
class ASpeakerArrangement;
class UFloatValue;
class UIntValue;
class UStringValue;
class UValue;
class VSTBusValue;
class VSTInputChannel;
class VSTInputGainValue;
class VSTPanValue;
class VstChannelMeterValue;
class VstMeterFloatValue;
class VSTMixerDevice;
class VstDeck;
class VstOpBus;
class VstOpRecorder;
class VstOpVelkorBus;
class VstOpVelkorInputBus;
class VstOpEQ;
class VstOpEffect;
class VstOpFreezePlayer;
class VstOpTrack;
class VstOpVelkorOutputBus;
class VstProcessChannel;
class VstProcessNode;
class VstProcessRecorder;
class VstProcessUnit;
class VstProcessVelkorOutputs;
class VSTVolumeValue;

// Channel kind codes, stored in every channel.
enum VSTChannelKind : int32_t
{
    kChannelAudio = 1,
    kChannelGroup = 2,
    kChannelSynth = 3,
    kChannelInstrument = 4,
    kChannelRewire = 5,
    kChannelFx = 6,
    kChannelInput = 7,
    kChannelOutput = 8,
};

// Whether a stored code is one of the channel kinds.
constexpr bool isChannelKind(int32_t kind)
{
    return kind >= kChannelAudio && kind <= kChannelOutput;
}

// What a channel kind builds: its slot counts, how many of the inserts sit before the fader and
// where the equaliser sits in the channel graph.
struct ChannelConfig
{
    int32_t inserts = 0;
    int32_t sends = 0;
    int32_t preFaderInserts = 0;
    int32_t outputs = 0;
    int32_t studioSends = 0;
    int32_t eqPosition = 0;

    // The counts of the application's defines: inserts "kNumInsertsFx", pre-fader inserts
    // "kNumPreInsertsFx" and the equaliser's place "kEqPosition" ("kNumMasterInsertsFx",
    // "kNumMasterPreInsertsFx" and "kMasterEqPosition" for an output channel), sends
    // "kNumSendsSlotFx" when the kind has sends; no outputs, no studio sends.
    static ChannelConfig fromDefines(bool master, bool withSends);
    // A define as a count: truncated, a negative or too large number 2147483647, a missing
    // define (or one that is not a number) 0.
    static int32_t countOf(const char* define);
};

// The mixer's engine lock: suspends the engine device's processing root from construction to
// destruction (nothing without an engine device); suspends nest. GUI thread.
class EngineLock
{
public:
    EngineLock();
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    VstDeck* deck_;
};

// A mixer channel of the mixer device: it owns the automation state of its subtree (its
// equaliser, panner and inserts) and carries its track's mixer index. The mixer it belongs to is
// not counted: the mixer owns its channels. GUI thread.
class VSTChannel : public PMixerChannel, public IAutomationProcessor
{
public:
    VORN_DECLARE_CMCLASS(VSTChannel, PMixerChannel)

    // Announced on the channel when the mixer removes it.
    static constexpr int32_t kMsgRemoved = 3;

    // The bus values take the routing kinds of the channel kind.
    VSTChannel(const char* name, VSTMixerDevice* mixer, int32_t kind);

    int32_t getKind() const { return kind_; }
    // The name of a kind code shown to the user ("Audio", "Group", ...); "Unknown" for others.
    static const char* getKindName(int32_t kind);
    VSTMixerDevice* getMixer() const { return mixer_; }
    // The meter's fall-back speed, a whole number: how far a level falls per second.
    int32_t getMeterFallback() const { return meterFallback_; }
    void setMeterFallback(int32_t fallback);
    // The peaks the channel graph raises on its real-time thread at the meter position (null
    // without graph), and the meter values they become.
    VSTPeakTap* getPeakTap() const;
    const VSTChannelMeter& getMeter() const { return meter_; }
    // One meter pass at now (nanoseconds of the system tick): takes the peaks at the meter
    // position, shown after the graph's latency; false without graph or when it was too early
    // (within 25 ms or one block of the last pass). The meter values are refreshed on a pass
    // that ran. While the engine lags its timer, and on the pass after the timer reported a stop
    // (timerStopped), every level shows 0.
    bool updateMeters(int64_t nowNs, bool hold, bool timerStopped);
    // The meter values "meter%d" and "meterMax%d" (level and peak of each meter, from 0),
    // "allMeter" and "allMeterMax" (of all together), as amplitudes; made on first request and
    // owned by the channel (no reference added). Null for any other name or a meter the channel
    // does not have.
    UFloatValue* findMeterValue(const char* name);
    // The channel's values by name: the meter values, "meter" (all of them as one
    // VstChannelMeterValue, filled with the current meters when asked for), "inputBus" and
    // "outputBus" (the routing choices), "volume" (the fader, tag 1025), "mute" (tag 1027),
    // "peak", "clip", "inputGain", "inputPhase", "click", "clickVolume", "clickPan", "solo" (1028),
    // "soloDefeat" (8203), "writeEnable", "readEnable" and the entries "name", "selected",
    // "remoted", "ioChanged", "streamCount", "bypassAll", "editInsert", "vuSelect", "vuRange",
    // "vuCount", "listenPos", "listen" and "mixerIndex". Owned by the channel; null for any
    // other name.
    virtual UValue* getValueByName(const char* name);
    // The values a strip binds by name: "listenPos" is the mixer's (the channel's own without a
    // mixer), any other name as getValueByName.
    UValue* getStripValue(const char* name);
    // The fader and mute values; the channel is their controller, so a control's edit reaches
    // the engine at once. Both are automatable and marked (flag 0x4000).
    static constexpr int32_t kVolumeTag = 1025;
    // "editInsert", enabled while the channel has inserts.
    static constexpr int32_t kEditInsertTag = 4096;
    static constexpr int32_t kMuteTag = 1027;
    VSTVolumeValue* getVolumeValue() const { return volume_; }
    UValue* getMuteValue() const { return mute_; }
    // The input gain (tag 4099, "inputGain") and input phase (tag 4100, "inputPhase", 1 inverts
    // the polarity) values; an edit reaches the channel graph's input stage at once.
    static constexpr int32_t kInputGainTag = 4099;
    static constexpr int32_t kInputPhaseTag = 4100;
    VSTInputGainValue* getInputGainValue() const { return inputGainValue_; }
    UValue* getInputPhaseValue() const { return inputPhaseValue_; }
    // The highest level since the last reset ("peak", tag 4012, a reading up to 100000) and
    // whether a level went past full scale ("clip", 4011), refreshed by every meter pass that ran
    // and every reset; an edit of "clip" resets the meters, levels, peak and clip.
    static constexpr int32_t kClipTag = 4011;
    static constexpr int32_t kPeakTag = 4012;
    VstMeterFloatValue* getPeakValue() const { return peakValue_; }
    UValue* getClipValue() const { return clipValue_; }
    // The metronome click into the channel: "click" (tag 4116; disabled, so unused, unless the
    // kind carries a click), "clickVolume" (4117, unity) and "clickPan" (4118, the centre). An
    // edit switches the channel graph's click (its device output bus's) and sets its gains:
    // left the volume's gain times (1 - pan), right times pan, pan normalized.
    static constexpr int32_t kClickTag = 4116;
    static constexpr int32_t kClickVolumeTag = 4117;
    static constexpr int32_t kClickPanTag = 4118;
    UValue* getClickValue() const { return clickValue_; }
    // The automation's switches: "writeEnable" (tag 4013) and "readEnable" (4014), both off
    // until switched. An edit switches the bound automation's write or read; the automation
    // switches them back when it is switched itself, and losing it switches both off.
    static constexpr int32_t kWriteEnableTag = 4013;
    static constexpr int32_t kReadEnableTag = 4014;
    UValue* getWriteEnableValue() const { return writeEnableValue_; }
    UValue* getReadEnableValue() const { return readEnableValue_; }
    VSTVolumeValue* getClickVolumeValue() const { return clickVolumeValue_; }
    VSTPanValue* getClickPanValue() const { return clickPanValue_; }

    // The value table: 37 entries, each a tag, a key, a title, an optional short title and the
    // automatable and marked flags; the value of an entry is the channel's value of its key
    // (getValueByName), none where the channel has no such value. On first access to a value
    // through the table the channel becomes its controller with the entry's tag (when it has
    // none), an automatable entry makes the value automatable and a marked entry sets its flag
    // 0x4000.
    enum ValueTableQuery : int32_t
    {
        kTableCount = 0,        // number: the number of entries
        kTableTagAt = 1,        // number: the tag at the index (-1 past the end)
        kTableKeyOf = 2,        // text: the key of the tag
        kTableTitleOf = 3,      // text: the title of the tag, else its key
        kTableShortTitleOf = 4, // text: the short title, else the title, else the key
        kTableValueOfTag = 5,   // value of the tag
        kTableValueOfKey = 6,   // value of the key
        kTableAutomatable = 7,  // number: 1 when the tag's entry is automatable
        kTableMarked = 8,       // number: 1 when the tag's entry is marked
    };
    struct ValueTableAnswer
    {
        int32_t number = 0;
        String text;
        UValue* value = nullptr;
    };
    // False, the answer untouched, when the query names no entry (or an entry without value for
    // kinds 5 and 6). Titles are translated. No reference for the caller.
    bool queryValueTable(int32_t kind, int32_t tagOrIndex, const char* key, ValueTableAnswer& answer);
    // The title and short title of a tag's entry; false for a tag not in the table.
    bool getParameterTitle(int32_t tag, String& title);
    bool getParameterShortTitle(int32_t tag, String& title);
    // The tag's entry is automatable.
    bool hasParameter(int32_t tag);
    // The value of the tag's entry, bound as the table binds it; null when none.
    UValue* getValueByTag(int32_t tag) const override;
    // The object that owns the parameter of an automation or remote-control identifier, and its
    // tag there: the channel (1025 and 5007 the volume, 1027 the mute), its panner (1026 its pan
    // 4201, "PAN1" 4202, 1066 to 1098 as 4203 to 4235), its equaliser ("EQE0" 4099, "EQO0" to
    // "EQO3" 4119 on, "EQG0" 4127 on, "EQF0" 4131 on, "EQQ0" 4135 on), send slot n ("FXO0" + n
    // its 4096, "FXG0" + n 4097, "FXP0" + n 4098) or the plug-in of an insert slot (1098 to 5193
    // and 6000 to 10096 with 256 parameters per slot, its first 4100, the others 4200 + n; or the
    // slot in bits 22 to 31 with bits 16 to 21 of 20 for 4201 + the low 16 bits, 21 for 4100).
    // Rules of a missing send or plug-in fall through to the later ones. False with tag -2 for
    // 1058 on a channel with sends and for "MVL0" to "MVL0" + 127, -1 for anything else. No
    // reference for the caller.
    bool mapParameterId(int32_t identifier, int32_t& tag, CmObject*& target);
    // The identifiers automation plays: the panner's own first, then 1025 and 1027 on the
    // channel; false otherwise.
    bool mapAutomationId(int32_t identifier, int32_t& tag, CmObject*& target);
    // The automation the channel plays (not counted; null, initially: none).
    void setAutomation(IDeviceNodeAutomation* automation) override;
    void setReadEnabled(bool on) override;
    void setWriteEnabled(bool on) override;
    IAutomationProcessor* getAutomationProcessor() override { return this; }
    // Plays the automation of one interval (project seconds): a changed volume (1025)
    // sets the channel graph's fader to the gain of its normalized position on the fader curve,
    // a changed mute (1027) the fader's mute (on above 0); the values stay as they are. While
    // another channel is soloed and this one is not, the mute automation is held back, and its
    // first read afterwards is a read after the hold. The graph's fields are single stores the
    // processing threads take at their next block. The transport's clock thread, like the solo
    // manager it asks; allocates nothing.
    void processAutomation(double from, double to) override;
    bool isMuteAutomationHeld() const { return muteAutomationHeld_; }
    // For the volume (tag 1025) x is a gain: toNormalized answers its normalized fader position,
    // fromNormalized the gain of a normalized position; every other tag passes x through.
    float toNormalized(int32_t tag, float x) const;
    float fromNormalized(int32_t tag, float x) const;
    // The solo switch and the solo defeat (solo-safe) switch; edits go through the solo manager.
    static constexpr int32_t kSoloTag = 1028;
    static constexpr int32_t kSoloDefeatTag = 8203;
    UValue* getSoloValue() const { return solo_; }
    UValue* getSoloDefeatValue() const { return soloDefeat_; }
    // The channel's controller face (counted with the channel, no reference added): its values
    // by name (getStripValue), no sub-controllers or views.
    IController* getController() { return &controllerPart_; }
    // IController answers the controller face.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The "peak" and "clip" values show the reset.
    void resetMeters(bool clearLevels, bool clearPeakAndClip, int64_t nowNs);
    // "TD Mouse Down" with "Tag" 4012 (a click on the peak display) resets the meters, levels,
    // peak and clip, and answers 1; anything else goes to the base.
    int64_t notify(FMessage* message) override;
    // The entries of the value table the channel's strip, the mixer and remote controls bind:
    // "name" (tag 1024) shows the channel's name, and an edit renames the channel (an empty name
    // is refused: the value shows the name again; an input or output bus channel takes the name
    // made unique among the busses of its direction); "selected" (4000) shows the selection flag,
    // an edit to 1 makes the mixer select the channel alone, one to 0 takes it out of the
    // selection; "remoted" (4047) is 1 while a remote control's strip has the channel, shown by
    // the strip's remote indicator; "ioChanged" (4106) announces a change whenever the output
    // routing changes; "streamCount" (4003, 0 to 100) is the number of channels of the input
    // bus; "bypassAll" (4039) switches every insert off at once and back as they were
    // (setBypassAll). Owned by the channel.
    static constexpr int32_t kNameTag = 1024;
    static constexpr int32_t kSelectedTag = 4000;
    static constexpr int32_t kRemotedTag = 4047;
    static constexpr int32_t kIoChangedTag = 4106;
    static constexpr int32_t kStreamCountTag = 4003;
    static constexpr int32_t kBypassAllTag = 4039;
    UStringValue* getNameValue() const { return nameValue_; }
    UValue* getSelectedValue() const { return selectedValue_; }
    UValue* getRemotedValue() const { return remotedValue_; }
    UValue* getIoChangedValue() const { return ioChangedValue_; }
    UIntValue* getStreamCountValue() const { return streamCountValue_; }
    UValue* getBypassAllValue() const { return bypassAllValue_; }
    bool isSelected() const;
    void setSelected(bool on);
    // The name value follows every rename.
    void setDeviceNodeName(const char* name) override;
    // On: remembers which insert slots are switched off on their own and switches every slot
    // off; off: switches on every slot but the remembered ones. "bypassAll" shows it. A repeated
    // call does nothing.
    void setBypassAll(bool on);
    bool isBypassAll() const { return bypassAll_; }
    // The meter's values: "vuSelect" (tag 4103, 0 to 3) is the meter position, as
    // setMeterPosition sets it, and an edit sets the meter position; "vuRange" (4104) the
    // meter's range, kept and stored; "vuCount" (4114, 0 to 100) the number of meters, which
    // the strip's meter lays its bars out by.
    static constexpr int32_t kMeterSelectTag = 4103;
    static constexpr int32_t kMeterRangeTag = 4104;
    static constexpr int32_t kMeterCountTag = 4114;
    UIntValue* getMeterSelectValue() const { return meterSelectValue_; }
    UIntValue* getMeterRangeValue() const { return meterRangeValue_; }
    UIntValue* getMeterCountValue() const { return meterCountValue_; }
    // "listenPos" (tag 4112, 0 or 1): the listen position, as setListenPosition sets it; an edit
    // sets the listen position.
    static constexpr int32_t kListenPositionTag = 4112;
    UIntValue* getListenPositionValue() const { return listenPositionValue_; }
    // "listen" (tag 4111, 0 or 1): the listen switch, as setListening sets it; an edit switches
    // listening and lets the mixer bring its listen state up to date (updateListenState).
    static constexpr int32_t kListenTag = 4111;
    UIntValue* getListenValue() const { return listenValue_; }
    // The stereo pan-law mode the mixer pushes to its channels.
    int32_t getPanLaw() const { return panLaw_; }
    void setPanLaw(int32_t mode)
    {
        panLaw_ = mode;
        panner_->setPanLaw(mode);
    }
    // The channel's panner, owned by the channel; never null.
    VstCtrlPanner* getPanner() const { return panner_.get(); }
    // The panner's operator in the channel graph, owned by the channel; null before the graph
    // is made or when the panner plug-in could not be made.
    VstOpEffect* getPannerOperator() const { return pannerOperator_; }
    // Where the meters measure: 0 input, 1 post panner (initially), 2 post fader, 3 pre fader.
    // The channel graph meters at its input for 0, behind its fader for 2, else at its output;
    // the meter count follows the channels metered there. Others are ignored.
    int32_t getMeterPosition() const;
    void setMeterPosition(int32_t position);
    // Where the listen tap leaves the channel: 0 before the fader, 1 behind it (initially).
    // The channel graph follows when it has listen taps. Others are ignored.
    int32_t getListenPosition() const;
    void setListenPosition(int32_t position);
    // The channel's listen switch: the "listen" value shows it and the channel graph's listen
    // taps follow it.
    bool isListening() const { return listening_; }
    void setListening(bool on);
    // The delay-compensation constraint the mixer pushes: on, with the largest latency in
    // samples the channel should add while it holds (0 while off).
    void setDelayCompensationConstraint(bool on, int32_t samples)
    {
        delayConstrained_ = on;
        delayLimitSamples_ = samples;
    }
    bool isDelayCompensationConstrained() const { return delayConstrained_; }
    int32_t getDelayCompensationLimit() const { return delayLimitSamples_; }
    // Whether sends before the fader fall silent with the mute, as the mixer pushes it; the
    // channel's graph follows from its next block. GUI thread.
    bool isMutePreSend() const { return mutePreSend_; }
    void setMutePreSend(bool on);

    // The unit that processes the channel (the channel holds one reference); null until
    // createProcessUnit made it or another unit was set. Adding it to the processing root is the
    // creator's business.
    VstProcessUnit* getProcessingUnit() const { return processUnit_; }
    void setProcessingUnit(VstProcessUnit* unit);
    // The unit as the channel graph it makes, null for any other unit.
    VstProcessChannel* getProcessUnit() const;
    // Makes the channel graph once, with the channel's four slot folders, its equaliser and its
    // panner's operator; false when the channel has a unit.
    bool createProcessUnit();
    // Puts the channel's units (its own and, for bus channels, the unit of the bus it feeds)
    // under the processing root; nothing without a root. Taking them out again leaves the units
    // to the channel. Both with the processing root stopped (the mixer's engine lock).
    virtual void attachProcessing(VstProcessNode* root);
    virtual void releaseProcessing();
    // The channel's "Inserts", "Sends", "Outputs" and "Foldbacks" folders, owned by the channel.
    // A slot added to one of them makes the channel graph anew (see rebuildProcessUnit).
    ASlotFolder* getInserts() const { return inserts_; }
    ASlotFolder* getSends() const { return sends_; }
    ASlotFolder* getOutputs() const { return outputs_; }
    ASlotFolder* getFoldbacks() const { return foldbacks_; }
    // Takes a send, foldback or direct output out of its folder: its signal no longer reaches
    // its bus, its solo relation and direct-monitoring stage go, and the channel graph is made
    // anew for the slots that stay (with the engine stopped). False for a slot of no folder of
    // this channel. GUI thread.
    bool removeSend(ASendSlot* slot);
    // The channel's equaliser device, its child "EQ", made and reset with the channel; never
    // null. Its operator is the one the channel graph runs.
    VstCtrlEQ* getEqualiserDevice() const { return equaliser_.get(); }
    VstOpEQ* getEqualiser() const { return equaliser_->getOperator(); }
    // The channel's face in the solo handling: the channel itself.
    PSoloHandler& getSoloHandler() { return *this; }
    // The bus the channel receives its input through, and the bus its main output feeds; none
    // without a channel graph. Control thread, while the processing root is stopped.
    void setInputBus(VstOpBus* bus);
    VstOpBus* getChannelBus() const;
    void setOutputBus(VstOpBus* bus);
    VstOpBus* getOutputBus() const;
    // A change of the output value routes the channel's main output to another chosen bus (none for
    // no bus), with the processing root stopped, and marks the channel modified. An edit of
    // "volume" goes to the fader (setVolume), one of "mute" to setMute; a "volume" edit outside a
    // drag also clears the meters' maxima, peak and clip. An edit of a stored setting or of the
    // panner's position marks the channel modified.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The mixer's routing update at its next idle pass (nothing without a mixer): asked for
    // when a send is added, a send's routing or pre/post position changes or the panner's
    // stereo pan type changes, so that the direct-monitoring routes follow.
    void requestRoutingUpdate();
    // The routing choices of the channel's input and output, owned by the channel; never null.
    VSTBusValue* getInputBusValue() const { return inputBusValue_; }
    VSTBusValue* getOutputBusValue() const { return outputBusValue_; }
    // The bus through which other channels reach this one, not counted; null when none.
    VstOpBus* getOwnBus() const { return ownBus_; }
    void setOwnBus(VstOpBus* bus) { ownBus_ = bus; }
    // The speaker counts of the channel's arrangement and of its input arrangement (2 and 2 for
    // a new channel).
    int32_t getSpeakerCount() const { return speakerCount_; }
    int32_t getInputSpeakerCount() const { return inputSpeakerCount_; }
    void setSpeakerCounts(int32_t input, int32_t output)
    {
        inputSpeakerCount_ = input;
        speakerCount_ = output;
    }

    // Direct monitoring: the channel's input, fader and panner stages and those of its sends
    // with a destination in the "Foldbacks" and "Outputs" folders join the root's graph at
    // gain 0 (create; the panner's stages follow the pan mode of the channel's speaker counts
    // then) and leave it (remove); nothing without a root, or for stages that are (not) there.
    // GUI thread.
    void createDirectMonitoring(VstDirectMonitoringRoot* root);
    void removeDirectMonitoring(VstDirectMonitoringRoot* root);
    // Held by the channel while it is in a graph; null otherwise.
    VstDirectMonitoringGainNode* getDirectMonitoringInputNode() const { return inputNode_; }
    VstDirectMonitoringGainNode* getDirectMonitoringFaderNode() const { return faderNode_; }
    // Appends the hardware routes the channel's signal reaches from its input stage on, as
    // streams of the input arrangement's speakers, each route attached to the channel's stages.
    // depth bounds the walk through groups, effect returns and recorders.
    void collectDirectMonitoringPaths(const ASpeakerArrangement& input, VstDirectMonitoringStreams& out,
                                      int32_t depth);
    // The routes a bus's signal reaches: the device ports of a device output bus, the paths of
    // the audio channels that record from a recorder, else those of the channel reading the bus.
    static void collectBusPaths(VSTMixerDevice* mixer, VstOpBus* bus, VstDirectMonitoringStreams& out, int32_t depth);
    // Every stage lets go of the routes that never reached a device input.
    void dropDetachedDirectMonitoring();
    // The stages take their gains: the fader's volume (0 while muted), the panner's positions,
    // the input stage's input gain.
    void refreshDirectMonitoring();

    // The fader: the "volume" value takes the gain factor (clamped to its travel; one that is
    // no positive number is silence), and the gain it shows goes to the channel graph and,
    // while the channel is not muted, to the fader stage. The mute (the channel's own, shown by
    // the "mute" value, or one by another channel's solo) ramps the channel graph's fader to
    // silence and sets the fader stage to 0. Control thread.
    void setVolume(float gain);
    // The channel graph's fader gain; 1 without a channel graph.
    float getVolume() const;
    // The channel's own mute, from code and from an edit of the "mute" value alike, goes
    // through the solo manager, so that a group's mute reaches the channels routed into it
    // while "Mute Group Sources" is on.
    void setMute(bool on);
    // The solo manager's mute (the channel's own or one by another channel's solo): the
    // channel takes the state, the "mute" value shows it and the fader follows; answers the
    // state.
    bool applyMute(bool on) override;
    // The solo manager's solo: the "solo" value shows it (0 while solo-defeated); answers the
    // state.
    bool applySolo(bool on) override;
    // The input gain factor and phase: the channel graph's input stage takes the factor,
    // negated while the phase is inverted, and so does the direct-monitoring input stage (an
    // audio channel's only while it monitors). Control thread.
    void setInputGain(float gain);
    void setInputPhase(bool inverted);
    float getInputFactor() const { return inputPhaseInverted_ ? -inputGain_ : inputGain_; }

    // Bus channels: the bus whose pins take the device's ports, and the arrangement of the
    // channel's busses; null for the other channels.
    virtual VstOpVelkorBus* getDriverSideBus() const { return nullptr; }
    virtual ASpeakerArrangement* getBusArrangement() const { return nullptr; }
    // Bus channels: gives the arrangement to every bus of the channel.
    virtual void setBusArrangement(const ASpeakerArrangement& arrangement) {}
    // Bus channels: the bus whose child busses the channels route to (an input-bus channel's
    // recorder, an output-bus channel's main bus); null for the other channels.
    virtual VstOpBus* getRoutingBus() const { return nullptr; }
    // The channel's name, and that of its busses.
    virtual void setChannelName(const char* name) { setDeviceNodeName(name); }
    // The channel's tag, a free text the user gives it; empty initially.
    const std::string& getTagText() const { return tag_; }
    void setTagText(const char* text) { tag_ = text ? text : ""; }
    // Whether the channel's settings are all as made: no insert holds a plug-in, the equaliser
    // is not bypassed and has no band switched on or away from 0 dB, no send, direct output or
    // foldback is switched on, before the fader, away from unity or routed, and the fader of its
    // channel graph is at unity.
    bool isInDefaultState() const;
    // Scrubbing without inserts: on remembers which insert slots are switched on and switches
    // them off; off switches the remembered ones on again. A repeated call does nothing.
    void setScrubBypass(bool on);
    bool isScrubBypassed() const { return scrubBypassed_; }

    // The channel's state as projects, the mixer settings file and the channel clipboard keep
    // it: "Name" (the name's tree, its "String"), "Type" (the kind), "InputGain" and "Volume"
    // (the values' own trees), "InputPhase" and "Mute" (0 or 1, the user's mute),
    // "hasAudioInserts" (1, only while an insert holds a plug-in), "InsertFolder" (the insert
    // rack's tree, with "Bypass" 1 while bypass-all is on and each slot's own switch),
    // "EQPosition" (the channel graph's equaliser position, 0 without graph), "hasEQ" (1, only
    // while the equaliser is active), "EQ" (the equaliser's tree), "SendFolder" (the send slots'
    // on, level and pre-fader states, storeSends), "Panner" (the panner's tree), "Solo" (1,
    // only while soloed), "SoloFlag" (1 for the user's mute plus 8 for the solo defeat, only
    // when not 0), "VUSelect" and "VURange" (the meter select and range), for an audio channel
    // "Monitor" (a tree whose "Value" is the monitor mode) and "RecordDir" (its own record
    // folder, only when it has one), "Listen Mode" (0 or 1),
    // "FreezePosition" (the channel graph's freeze position, only with a graph; a restore does
    // not read it back: the graph keeps its own), "ChannelFreezePlayer" (the freeze player's
    // tree, only while frozen; an audio channel restores its file as its frozen stream, and a
    // record without it, or whose file is gone, unfreezes the channel), "Tag" (the tag text, only when not empty),
    // "IDString" (the node's identifier), "foldbackSendFolder" (the foldback slots as the send
    // slots) and while the click is enabled "clickEnable" (0 or 1), "clickVolume" and
    // "clickPan"; a bus channel adds its bus (storeBus). Always true.
    bool store(FAttributes& attributes) const override;
    // What a restore takes: a project load everything; a preset all but "Name", "Solo",
    // "SoloFlag", "IDString" and "Tag", the mute as an edit; settings (the mixer settings file and
    // the channel clipboard) as a preset without a bus channel's bus (its name, ports and child
    // busses); the partial restore as settings without the foldbacks and an audio channel's
    // record folder. Settings and the partial
    // restore empty the insert rack first, so that it holds the stored inserts alone. (Every
    // restore here is a whole one: the restore of a device's state for undo, which leaves out
    // more, does not exist.)
    enum RestoreMode : int32_t
    {
        kRestoreProject = 0,
        kRestoreSettings = 1,
        kRestorePreset = 2,
        kRestorePartial = 3,
    };
    // restoreState for a project load.
    bool restore(const FAttributes& attributes) override;
    // Takes the parts the attributes hold that the mode restores, each as an edit that reaches
    // the engine; a missing key leaves its part as it is. A bus channel takes its bus first
    // (restoreBus). Refuse a damaged record with isRestorable before. Always true.
    bool restoreState(const FAttributes& attributes, int32_t mode);
    // Whether a stored state can be restored into a channel of the kind (any kind for -1): a
    // "Type" of that kind, a "Name" tree with a text, "SendFolder" and "foldbackSendFolder"
    // trees whose slots hold "On" and "PreFader" of 0 or 1 and a finite "Level" not below 0,
    // "InputPhase", "Mute", "Solo",
    // "hasAudioInserts", "hasEQ", "Listen Mode" and "clickEnable" of 0 or 1, an "InsertFolder"
    // tree the insert rack can take (ASlotFolder::isRestorable) with a "Bypass" of 0 or 1, an
    // "EQPosition" not below 0, a "Monitor" tree with a "Value" of 0 to 2, an "IDString" and a
    // "Tag" text, a "ChannelFreezePlayer" tree,
    // a "SoloFlag" made of 1 and 8, a "VUSelect" of 0 to 3, a "VURange"
    // not below 0, "Volume", "InputGain",
    // "clickVolume" and "clickPan" trees whose positions are finite numbers on the 0 to 32767
    // scale, a "BusName" text, a "SpeakerArr" number and a "Panner" tree the panner can take
    // (VstCtrlPanner::isRestorable); false for anything else
    // under these keys.
    static bool isRestorable(const FAttributes& attributes, int32_t kind);
    // Whether a stored state's "Type", when there is one, is an integer of the kind (any for -1).
    static bool isOfKind(const FAttributes& attributes, int32_t kind);
    // The keys of a stored state whose values isRestorable refuses, in the order they are
    // checked; removeDamagedKeys takes them out of the state, so that it restores the rest and
    // the parts of those keys stay as they are, and answers them.
    static std::vector<std::string> damagedKeys(const FAttributes& attributes);
    static std::vector<std::string> removeDamagedKeys(FAttributes& attributes);
    // The most insert slots a restore makes: a damaged record cannot make a channel remake its
    // graph for thousands of slots. Building makes at most as many slots in each rack (a count
    // of 2147483647 makes this many).
    static constexpr int32_t kMaxInsertSlots = 32;
    // The bits of the stored "SoloFlag".
    static constexpr int32_t kStoredUserMute = 1;
    static constexpr int32_t kStoredSoloDefeat = 8;

    // Bus channels store "BusName", "SpeakerArr" (the arrangement code) and, per pin with a
    // port whose speaker is in the arrangement, a "Connections" entry ("PortId", "Speaker");
    // the others store as device nodes. Always true.
    bool storeBus(FAttributes& attributes) const;
    // Bus channels take the name, the arrangement while their busses have none, and the ports
    // of the stored identifiers on the pins of those speakers (unknown ports leave their pins
    // unconnected, pins without an entry are disconnected); the others keep their state.
    // Always true.
    bool restoreBus(const FAttributes& attributes);

protected:
    // The bus values forget the channel before they are released.
    ~VSTChannel() override;

    // Takes the unit out of its parent node, when it has one.
    static void detachUnit(VstProcessUnit* unit);
    // Replaces the channel graph by one made from the folders as they are now, with the engine
    // stopped: the new graph takes the old one's source, output bus, parent, fader, meter
    // position and equaliser position, and every slot's send, direct output and insert is
    // connected again. Nothing when the channel's unit is not a channel graph.
    void rebuildProcessUnit();
    // The insert slots that hold a plug-in, in folder order.
    std::vector<APluginSlot*> insertsWithPlugins() const;
    // Fills the racks, before the channel graph is made (each subclass constructor calls it
    // once): "Inserts" (titled "Ins.") with one insert slot per insert and the pre-fader count,
    // "editInsert" enabled only with inserts; "Sends" with one send slot per send; "Outputs"
    // with one switched-off send slot per output; "Foldbacks" (titled "Studio Sends") with one
    // per studio send, named "Studio 1", "Studio 2", ... in the translated word. The other slots
    // are named "1", "2", ...; at most kMaxInsertSlots in a rack. The equaliser's place is the
    // one the channel graph takes.
    void buildChannel(const ChannelConfig& config);
    // Makes the channel graph with a new stereo bus of the kind as its source, held by the
    // channel: the bus through which other channels reach this one.
    void createSourceBus(const char* busName, int32_t busKind);
    VstOpBus* getSourceBus() const { return sourceBus_; }
    // The gain of the direct-monitoring input stage: the input factor.
    virtual float getInputStageGain() const { return getInputFactor(); }
    // The arrangement of the channel's own signal: its source's; null without one.
    ASpeakerArrangement* getSignalArrangement() const;

    // The meters start again with the count, which "vuCount" shows.
    void setMeterCount(int32_t count);
    // The meter count follows the channels the channel graph meters at the meter position
    // (none without a graph).
    void updateMeterCount();
    // "streamCount" takes the number of channels of the channel graph's source (0 without one).
    void updateStreamCount();

    VSTChannelMeter meter_;

private:
    // The stored "ChildBusses" of a bus channel: each entry takes the first untaken child of its
    // arrangement (renamed to the stored name) or adds one; children of more than one speaker
    // that no entry took are removed with their routes. Announces the kind's change when
    // anything changed.
    void restoreChildBusses(VstOpBus& routing, FAttributes& stored);
    // Lets go of the meter values, unbound from the channel.
    void releaseMeterValues();
    // The "peak" and "clip" values take the meter's.
    void showPeakAndClip();
    // The values of the table entries above: made and bound to the channel (the name value
    // showing the name), let go of, found by key (null for another key), and an edit of one of
    // them applied (false for any other object).
    void makeEntryValues(const char* name);
    void releaseEntryValues();
    UValue* findEntryValue(const char* name) const;
    bool applyEntryEdit(CmObject* changedObject);
    // The value is one of the settings the channel stores (its edits change the project's mix);
    // selection, meters and clip are not.
    bool isStoredSetting(const CmObject* value) const;
    // An insert slot holds a plug-in, or the record of one the host did not have.
    bool hasInsertContent() const;
    // "hasAudioInserts" and "InsertFolder" of the stored state.
    void storeInserts(FAttributes& attributes) const;
    // Bypass-all off, then every insert slot empty and switched on.
    void resetInserts();
    // The stored insert rack into the insert slots (the rack grows to the stored slots, at
    // most kMaxInsertSlots), its bypass-all, and a channel graph made anew when its pre-fader
    // count changed.
    void restoreInserts(const FAttributes& attributes, int32_t mode);
    // An audio channel's stored monitor mode; the automatic monitoring's 2 becomes 0.
    void restoreMonitor(const FAttributes& attributes);
    // A stored "ChannelFreezePlayer" becomes an audio channel's frozen stream; none unfreezes it.
    // A stored file that is gone is looked for in the active project's "Freeze" folder
    // (relocateFreezeFile), and the file found there becomes the frozen stream. A file found
    // nowhere, or no sound file, unfreezes the channel too and adds "The cache file for frozen
    // channel "%s" could not be found. The channel will be unfrozen." (the channel's name) to
    // the load report.
    void restoreFreezePlayer(const FAttributes& attributes);
    // The player's missing file in the "Freeze" folder of the folder the application answers to
    // "GetFreezeParams" (the active project's); nothing changes without an answer.
    static void relocateFreezeFile(VstOpFreezePlayer& player);
    // "VUSelect" and "VURange" of the stored state, and their restore (each as an edit).
    void storeMeterSettings(FAttributes& attributes) const;
    void restoreMeterSettings(const FAttributes& attributes);
    // The "meter" value holds the level and peak value of every meter.
    VstChannelMeterValue* refreshChannelMeterValue();
    // The channel graph's click gains from the click volume and pan.
    void applyClickGains();
    // The insert rules of mapParameterId; false when none applies or the slot holds no plug-in.
    bool mapInsertParameter(int32_t identifier, int32_t& tag, CmObject*& target) const;
    // The channel graph's fader and the fader stage follow the effective mute.
    void applyFaderMute();
    // The solo flags rebuilt from "Solo", "SoloFlag" and "Mute" and applied through the solo
    // manager, the "solo" and "soloDefeat" values showing them.
    void restoreSolo(const FAttributes& attributes);
    // "SendFolder" (the sends) and "foldbackSendFolder" (the foldbacks): one "Slot" entry per
    // slot of the folder, in order, with "On", "Level" (the gain) and "PreFader" (0 or 1) of a
    // send slot (an entry of another slot is empty), stored under the key.
    static void storeSends(const ASlotFolder& folder, const char* key, FAttributes& attributes);
    // The stored slots' states under the key into the send slots of the same place.
    static void restoreSends(ASlotFolder& folder, const char* key, const FAttributes& attributes);
    // A non-empty stored "Name" becomes the channel's name.
    void restoreName(const FAttributes& attributes);
    // An edit of the "solo" or "soloDefeat" value, as a request to the solo manager.
    void onSoloEdited();
    void onSoloDefeatEdited();
    // The channel graph's fader and the fader stage take the gain.
    void applyVolume(float gain);
    // The channels that a group, effect or output channel's bus feeds take this channel as a
    // solo source (on) or no longer, and a group channel reading the bus lists it as a mute
    // source.
    void followRoutedSolo(VstOpBus* bus, bool on);
    // The channel graph's input stage and the direct-monitoring input stage follow the input
    // factor.
    void applyInputFactor();
    // The equaliser device becomes the child "EQ" and takes its reset.
    void attachEqualiser();
    // The routes that the output bus reaches become streams of the channel's own speakers,
    // through the panner's stages; without them a mono channel takes every route on its one
    // speaker and any other channel the routes of the speakers it has.
    void collectPannerPaths(const ASpeakerArrangement& own, VstDirectMonitoringStreams& out, int32_t depth);
    // The routes the output bus reaches and, through their stages, those of the sends in the
    // "Outputs" folder, of the speakers of the target arrangement.
    void collectOutputPaths(const ASpeakerArrangement& target, VstDirectMonitoringStreams& out, int32_t depth);

    VSTMixerDevice* mixer_;
    int32_t kind_;
    int32_t meterFallback_ = 0;
    int32_t panLaw_ = 1;
    bool mutePreSend_ = true;
    bool delayConstrained_ = false;
    int32_t delayLimitSamples_ = 0;
    bool listening_ = false;
    std::string tag_;
    VstProcessUnit* processUnit_ = nullptr;
    VSTBusValue* inputBusValue_;
    VSTBusValue* outputBusValue_;
    VSTVolumeValue* volume_;
    UValue* mute_;
    VSTInputGainValue* inputGainValue_;
    UValue* inputPhaseValue_;
    UValue* clickValue_;
    VSTVolumeValue* clickVolumeValue_;
    VSTPanValue* clickPanValue_;
    VstChannelMeterValue* channelMeterValue_;
    VstMeterFloatValue* peakValue_;
    UValue* clipValue_;
    UValue* writeEnableValue_;
    UValue* readEnableValue_;
    IDeviceNodeAutomation* automation_ = nullptr;
    bool muteAutomationHeld_ = false;
    UValue* solo_;
    UValue* soloDefeat_;
    UStringValue* nameValue_;
    UValue* selectedValue_;
    UValue* remotedValue_;
    UValue* ioChangedValue_;
    UIntValue* streamCountValue_;
    UValue* bypassAllValue_;
    UValue* editInsertValue_;
    UIntValue* meterSelectValue_;
    UIntValue* meterRangeValue_;
    UIntValue* meterCountValue_;
    UIntValue* listenPositionValue_;
    UIntValue* listenValue_;
    bool bypassAll_ = false;
    // The insert slots that were switched off on their own when bypass-all went on (held).
    std::vector<IPtr<APluginSlot>> bypassedAlone_;
    VstOpBus* ownBus_ = nullptr;
    VstOpBus* sourceBus_ = nullptr;
    ASlotFolder* inserts_;
    ASlotFolder* sends_;
    ASlotFolder* outputs_;
    ASlotFolder* foldbacks_;
    IPtr<VstCtrlEQ> equaliser_;
    int32_t speakerCount_ = 2;
    int32_t inputSpeakerCount_ = 2;
    VstDirectMonitoringGainNode* inputNode_ = nullptr;
    VstDirectMonitoringGainNode* faderNode_ = nullptr;
    IPtr<VstCtrlPanner> panner_ = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    // The panner's operator in the channel graph, held; null until the graph is made.
    VstOpEffect* pannerOperator_ = nullptr;
    float inputGain_ = 1.0f;
    bool inputPhaseInverted_ = false;
    bool scrubBypassed_ = false;
    // The insert slots the scrub bypass switched off (held).
    std::vector<IPtr<APluginSlot>> scrubBypassedSlots_;
    // The equaliser's place a new channel graph takes, from the channel's build.
    int32_t builtEqPosition_ = 0;
    // Levels then peaks of each meter, then the two of all meters; null until asked for.
    std::vector<UFloatValue*> meterValues_;
    VstControllerFace<VSTChannel, &VSTChannel::getStripValue> controllerPart_{*this};
};

// The channels made by VSTMixerDevice::createChannel. The creation parameter is handed on
// unchanged; these channels take nothing from it yet.

// The channel of an audio track: its unit reads the track source operator "Track" (stereo at
// first), which plays the stream it is given.
class VSTAudioChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTAudioChannel, VSTChannel)
    VSTAudioChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter);

    // The track source, held by the channel; never null.
    VstOpTrack* getTrack() const { return track_; }
    // The file a channel freeze rendered the channel into, as the native path's bytes (empty: not
    // frozen): a freeze player over it is installed in the channel's unit, which then plays the
    // file in place of its source and the inserts before the freeze point; empty takes the
    // player out. GUI thread.
    void setFrozenStream(const std::string& path);
    const std::string& getFrozenStream() const { return frozenStream_; }
    // The recorder bus of an input-bus channel the track records and monitors from (not
    // counted: the input channel holds it); null when none.
    VstOpRecorder* getRecordInput() const;
    // A recorder (or a recorder's child) becomes the record input; any other bus, or none,
    // leaves the channel without one and switches monitoring off. A recorder whose unit counts
    // its recordings is told that this channel joined or left. The input meter follows the
    // input channel that feeds the record input. The "inputBus" value is not changed. A running
    // take ends first, kept whole, a prepared record file is made again for the new input and
    // the record minutes are counted again at the next idle.
    // With the processing root stopped.
    void setRecordInput(VstOpBus* bus);
    // Chooses the record input for the arrangement among the input channels' recorders and their
    // children: the current one while its speakers fit; the first recorder that fits, the first
    // one fitting when it is mono and the arrangement stereo; a fitting child of the first
    // recorder, else of the last recorder that has one; else none. Shows it in the "inputBus"
    // value. With the processing root stopped.
    void selectRecordInput(const ASpeakerArrangement& arrangement);
    // The record input is the recorder or one of its children.
    bool recordsFrom(const VstOpRecorder* recorder) const;
    // The input channel whose recorder is the record input or the record input's parent; null
    // when none.
    VSTInputChannel* getSourceInputChannel() const;
    // The input meter: per speaker of the record input, the level and peak values of the input
    // channel that feeds it (held by the channel; stale values of a changed input channel stay
    // valid until the next binding). Null out of range.
    int32_t countInputMeters() const { return static_cast<int32_t>(inputLevels_.size()); }
    UFloatValue* getInputMeterLevel(int32_t speaker) const;
    UFloatValue* getInputMeterPeak(int32_t speaker) const;

    // The record state bits of the channel flags, set by the recording tasks and the take.
    static constexpr uint32_t kFlagMonitoring = 0x2;
    static constexpr uint32_t kFlagRecordFinishing = 0x4;
    static constexpr uint32_t kFlagRecordStarting = 0x8;
    static constexpr uint32_t kFlagRecording = 0x10;
    // A write of the take failed, or its file was not put in place at its stop: nothing more
    // is written, the stop keeps what was. Cleared as the next take starts.
    static constexpr uint32_t kFlagRecordError = 0x40;
    uint32_t getChannelFlags() const { return channelFlags_.load(); }
    void setRecordState(uint32_t bits, bool on);
    // Recording and not finishing, or about to start.
    bool isRecordingOrStarting() const;
    // Recording a take. The record file is made while the channel is armed, so that a start
    // costs no more than flags; the recorder starts the take, its preload thread writes what the
    // record input captured, and the stop writes the rest and puts the file in place with a
    // header counting exactly the frames written. A write that fails ends the writing of the
    // take and keeps what was written. The record lock serialises the GUI thread's operations
    // and the preload thread's writes.
    //
    // A record file exists afterwards: the one made before (unless, prepared and not recording,
    // it was made for other speakers than the record input has now, which has some), or a new
    // one, named after the record base name and a counter ("Guitar_01"), in the channel's own
    // record folder or else the engine's, with the engine's record rate, bit depth and type and
    // the record input's speakers. False without a record input or a record folder, or when the
    // file cannot be made (the alert "Could not create record file!" is shown then). GUI thread.
    bool prepareRecordFile();
    // The channel's own record folder (a reference is taken), or none for the engine's. A path
    // that is not a folder changes nothing (false). While no take records, a prepared file is
    // made again in the new folder; a running take keeps its file. The engine's record space is
    // checked at its next idle. True. GUI thread.
    bool setRecordFolder(FNPath* folder);
    // The folder the track's takes go to when it has one of its own (no reference added), null
    // without one. A relative own folder stands for the engine's record folder, the active
    // project's Audio folder, and answers that one; null while the engine has none, never a
    // folder the relative path would name on its own. GUI thread.
    FNPath* getRecordFolder() const;
    // The own record folder as it was set or restored, relative or not (what a project keeps),
    // or null.
    const FNPath* getOwnRecordFolder() const { return recordFolder_.get(); }
    // A stored "RecordDir" (a path object), a copy of it, becomes the own record folder. A
    // relative one is kept as it is: the project's channel states come back before the engine
    // hears which project opened, so it takes the record folder of whichever project is active
    // when the track records (getRecordFolder), and a save stores it relative again. Nothing
    // without one. GUI thread.
    void restoreRecordFolder(const FAttributes& attributes);
    // "Set Record Folder": the argument "Path", when it is a path, becomes the own record folder
    // (setRecordFolder), anything else resets it to none; 1. "Has Extern Record Folder": 1 with
    // an own record folder, else 0. Others as VSTChannel. GUI thread.
    int64_t notify(FMessage* message) override;
    // Drops the prepared file, which is never on disk before a take; while recording nothing
    // happens (false). True otherwise. GUI thread.
    bool discardRecordFile();
    // A prepared file is made again under the current name, folder, rate, format and record
    // input (the counter starts again); while recording the running file stays. False without a
    // file before or after. GUI thread.
    bool renewRecordFile();
    // The base of the record file names: the text with the characters a file name cannot hold
    // and every "." made "_", cut to its first 32 characters; the counter starts again. While
    // no take records, a prepared file is made again under the new name; a running take keeps
    // its file. The channel calls it when its name changes. GUI thread.
    void setRecordBaseName(const char* text);
    const std::string& getRecordBaseName() const { return recordBaseName_; }
    // The frames by which the record input's audio comes late: 0 without a record input fed by
    // an input channel; else the engine's "RecordShiftSamples" plus the latency of the input
    // channel's device bus, plus the input channel's own processing latency while the engine's
    // "RecordLatencyCompensation" is on; within -kMaxLatencySamples and kMaxLatencySamples.
    // GUI thread.
    int32_t getRecordLatency() const;
    // Starts the take at the time (project seconds): the take's frames are those the record
    // input captured the record latency after the time. A time in a run of the engine clock
    // (VSTRecorder::getEngineSeconds) finds them by that run, also once the clock has stopped;
    // one of no run (-1) by the clock's next run. False without a record input or file, or when
    // the file's channel count is not the record input's (the alert "Can't record: Record File
    // to Input Bus channel count mismatch!" is shown then). GUI thread.
    bool startRecording(double startSeconds, int64_t clockRun = -1);
    // Writes what the record input holds of the take and the file lacks, at most 65536 frames
    // without a stop time, up to the stop time with one; 1 when frames were written, else 0. A
    // ring that overwrote frames before they were written, or a write the file refused, sets
    // kFlagRecordError and leaves the failure for the GUI thread (takeRecordFailure). The
    // recorder's preload thread, and stopRecording.
    int32_t writeRecordedAudio();
    // The running take ends at the time (project seconds): kFlagRecordFinishing. A take with an
    // earlier stop time keeps it; a channel that records no take is left alone.
    void setStopTime(double seconds);
    // Waits (about 1 s at most, less once the engine stops) until the record input has captured
    // the take up to the time (or its earlier stop time), writes the rest and puts the file in place;
    // a take that kept no frame leaves no file. GUI thread.
    void stopRecording(double stopSeconds);
    // The same with the wait ending at the time point, which the takes ended together share:
    // a driver that stopped calling back holds them up once, not once a take.
    void stopRecording(double stopSeconds, std::chrono::steady_clock::time_point waitUntil);
    static constexpr std::chrono::milliseconds kStopWait{1004};
    bool isRecording() const { return (channelFlags_.load() & kFlagRecording) != 0; }
    bool hasStopTime() const { return (channelFlags_.load() & kFlagRecordFinishing) != 0; }
    // The project time of the take's first frame (pre-recorded audio included); 0 until set.
    double getActualRecordStart() const;
    // The record file: the take's, the prepared one, else the last take's until a prepare that
    // made no file or a discard of the prepared one; empty before any and after those.
    std::string getRecordFilePath() const;
    // The failures of the take's writes, for the GUI thread, the gravest last.
    enum class RecordFailure : int32_t
    {
        kNone,
        // Without a message: a write beyond the stop time's range.
        kSilent,
        // "Recording Error: Too many tracks recording.": the ring overwrote unwritten frames, or
        // the take came too late to find the run of the clock it was recorded in.
        kTooManyTracks,
        // "Recording Error: Disk write error.": the file refused frames.
        kDiskWrite,
        // "Recording Error: Disk write error.": the take's file could not be put in place when
        // it closed.
        kFileNotPlaced,
    };
    // What takeRecordFailure answers: the gravest failure the write steps left since the last
    // call, of the running take and the takes before it, and whether the take still running
    // (recording or stopping) met one of them; a finished take's failure is not the running take's.
    struct TakenRecordFailure
    {
        RecordFailure failure = RecordFailure::kNone;
        bool ofRunningTake = false;
    };
    // Takes both at once, so that a failure met after it waits whole for the next call; none from
    // then on. Any thread.
    TakenRecordFailure takeRecordFailure();

    // 0 plays the track; any other mode (2 while scrubbing) plays nothing of it, monitoring
    // goes on.
    void setPlaybackMode(int32_t mode);
    int32_t getPlaybackMode() const { return playbackMode_; }
    // "recordEnable" (tag 4002; 1 armed) and "monitorMode" (0 off, 2 on), owned by the channel.
    static constexpr int32_t kRecordEnableTag = 4002;
    UIntValue* getRecordEnableValue() const { return recordEnable_; }
    bool isRecordEnabled() const;
    UIntValue* getMonitorModeValue() const { return monitorMode_; }
    int32_t getMonitorMode() const;
    // Input monitoring: the monitoring flag and "monitorMode"; the track plays its record input
    // while on, or, while the channel is in a direct-monitoring graph, the hardware monitors it
    // (the manager switches the track's own monitoring in step with the hardware gains). True.
    bool setMonitor(int32_t mode);
    // Also "recordEnable" and "monitorMode".
    UValue* getValueByName(const char* name) override;
    // A change of the "inputBus" value makes another chosen bus the record input, with the
    // processing root stopped, and marks the channel modified. A change of "recordEnable" goes to
    // the recorder, which may arm the channel (without a recorder it is disarmed at once);
    // "monitorMode" switches input monitoring.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Also the record base name.
    void setDeviceNodeName(const char* name) override;

protected:
    ~VSTAudioChannel() override;

    // Makes the track the unit's source (again), so the chain takes its arrangement.
    void attachTrack();

    VstOpTrack* track_;
    std::string frozenStream_;

    // The input factor while monitoring, else 0.
    float getInputStageGain() const override;

private:
    // The recorder's unit counts this channel in or out, when it counts its recordings.
    static void countConsumer(VstOpRecorder* recorder, bool joined);
    void bindInputMeter(VstOpRecorder* recorder);

    // The take's name for the counter's next value; empty when the counter is at the end of its
    // range, where no name is left to try.
    std::string makeRecordFileName();
    // Makes the record file under the first free name in the folder, of the speakers, type and
    // bit depth, with its writer, reserving the name; false when it cannot be made. Under the
    // record lock; shows nothing.
    bool makeRecordFile(const FNPath& folder, const ASpeakerArrangement& arrangement, const FFileType& type,
                        int32_t bits);
    // Drops the take's writer, which wrote nothing yet, and makes its file again under the next
    // free name, with the take's values and in its form; false when that cannot be done, and the
    // channel then has no file. Under the record lock.
    bool moveTakeToFreeName();
    // The write step under the record lock.
    int32_t writeTakeLocked();
    // Ends the take's writing with the failure (kFlagRecordError), kept for takeRecordFailure
    // unless a graver one waits there, and marked as the running take's while the take records or
    // stops. Under the record lock; without waits on the failure word.
    void failTake(RecordFailure failure);

    // Disposes a prepared record file's writer, which leaves nothing on disk, and frees its
    // name for other files.
    void dropRecordWriter();

    UIntValue* recordEnable_;
    UIntValue* monitorMode_;
    std::atomic<uint32_t> channelFlags_{0};
    mutable FLock recordLock_{"recordLock"};
    IPtr<AudioFile> recordFile_;
    // The speakers the record file was made for.
    IPtr<ASpeakerArrangement> recordSpeakers_;
    // The writer of the record file, made with it, kept by the take's end even after a failure.
    AudioAccessStream* recordWriter_ = nullptr;
    std::string recordFilePath_;
    std::string recordBaseName_;
    IPtr<FNPath> recordFolder_;
    double recordStart_ = 0.0;
    // The engine clock's run the start lies in, -1 for none.
    int64_t recordRun_ = -1;
    // The record latency as the take started.
    int32_t recordLatency_ = 0;
    double stopTime_ = -1.0;
    double actualStart_ = kRecordStartNotSet;
    static constexpr double kRecordStartNotSet = -10000.0;
    int64_t fileStartPosition_ = 0;
    int64_t writtenFrames_ = 0;
    int32_t recordFileCounter_ = 0;
    int32_t recordBits_ = 16;
    int32_t recordByteOrder_ = 0;
    // The frames of one write step, as read and as stored; sized by startRecording.
    std::vector<float> takeFloats_;
    std::vector<uint8_t> takeBytes_;
    // The gravest failure not yet taken (a RecordFailure) in the low bits, with kRunningTakeFailed.
    // Raised by failTake only; taken by exchange to none; the mark is cleared as the take ends.
    std::atomic<int32_t> recordFailure_{0};
    static constexpr int32_t kFailureBits = 0xff;
    static constexpr int32_t kRunningTakeFailed = 0x100;
    int32_t playbackMode_ = 0;
    std::vector<IPtr<UFloatValue>> inputLevels_;
    std::vector<IPtr<UFloatValue>> inputPeaks_;
};

// The channel of a group: other channels route into its source bus (kind 14, named after the
// channel), which its unit reads.
class VSTGroupChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTGroupChannel, VSTChannel)
    VSTGroupChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter);

    // Renames the source bus too.
    void setChannelName(const char* name) override;
};

class VSTSynthChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTSynthChannel, VSTChannel)
    VSTSynthChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter)
        : VSTChannel(name, mixer, kChannelSynth)
    {
        buildChannel(ChannelConfig::fromDefines(false, true));
    }
};

class VstInstrumentChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VstInstrumentChannel, VSTChannel)
    VstInstrumentChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter)
        : VSTChannel(name, mixer, kChannelInstrument)
    {
        buildChannel(ChannelConfig::fromDefines(false, true));
    }
};

// The channel of an effect return: sends and outputs route into its source bus (kind 17), which
// its unit reads. The bus is made as "FxBus" and takes the channel's name at once, as a
// configured effect return's bus does, so that routing menus name it after its channel.
class VSTFxChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTFxChannel, VSTChannel)
    VSTFxChannel(const char* name, VSTMixerDevice* mixer, CmObject* parameter);

    // Renames the source bus too.
    void setChannelName(const char* name) override;
};

// The channel of a hardware input bus: its input bus is the driver-side bus whose pins take the
// device's input ports and the source of the channel's unit; its recorder is the bus audio
// channels record from, fed by the channel's unit and scheduled by the channel's recorder unit.
// The channel holds one reference to the input bus and to the recorder unit, which holds the
// recorder.
class VSTInputChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTInputChannel, VSTChannel)
    VSTInputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier);

    VstOpVelkorInputBus* getInputBus() const { return inputBus_; }
    VstOpRecorder* getRecorder() const { return recorder_; }
    // The unit "recorder processor" that holds the recorder; never null.
    VstProcessRecorder* getRecorderProcessor() const { return recorderProcessor_; }
    int32_t getIdentifier() const { return identifier_; }
    // The bus's arrangement; null before the mixer gave it one.
    ASpeakerArrangement* getArrangement() const;

    VstOpVelkorBus* getDriverSideBus() const override;
    ASpeakerArrangement* getBusArrangement() const override { return getArrangement(); }
    void setBusArrangement(const ASpeakerArrangement& arrangement) override;
    VstOpBus* getRoutingBus() const override;
    void setChannelName(const char* name) override;
    void attachProcessing(VstProcessNode* root) override;
    void releaseProcessing() override;
    // Sizes the recorder's ring anew for the engine's pre-record time, sample rate and block
    // size. With the processing root stopped.
    void refreshRecorder();
    // Collects the hardware routes its input reaches and gives each the device input port of
    // its speaker; routes whose speaker has no port that the driver can route stay without one.
    void connectDirectMonitoringInputs();
    // Attaches the busses to the unit again: the input bus into the unit, the unit into the
    // recorder. With the processing root stopped.
    void connectBusses();

protected:
    ~VSTInputChannel() override;

private:

    VstOpVelkorInputBus* inputBus_;
    VstProcessRecorder* recorderProcessor_;
    VstOpRecorder* recorder_;
    int32_t identifier_;
};

// The channel of a hardware output bus: channels and sends route to its main bus, the source of
// the channel's unit; the unit feeds the driver-side bus, which carries the mix to the device's
// output ports and is scheduled by the channel's device output unit. The channel holds one
// reference to the main bus and to the device output unit, which holds the driver-side bus.
// Its "click" value is enabled: the metronome click can be routed to it.
class VSTOutputChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTOutputChannel, VSTChannel)
    VSTOutputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier);

    VstOpBus* getMainBus() const { return mainBus_; }
    VstOpVelkorOutputBus* getDriverBus() const { return driverBus_; }
    // The device output unit that holds the driver-side bus; never null.
    VstProcessVelkorOutputs* getOutputsProcessor() const { return outputsProcessor_; }
    int32_t getIdentifier() const { return identifier_; }
    // The main bus's arrangement; null before the mixer gave it one.
    ASpeakerArrangement* getArrangement() const;

    VstOpVelkorBus* getDriverSideBus() const override;
    ASpeakerArrangement* getBusArrangement() const override { return getArrangement(); }
    void setBusArrangement(const ASpeakerArrangement& arrangement) override;
    VstOpBus* getRoutingBus() const override { return mainBus_; }
    void setChannelName(const char* name) override;
    void attachProcessing(VstProcessNode* root) override;
    void releaseProcessing() override;
    // Attaches the busses to the unit again: the main bus into the unit, the unit into the
    // driver-side bus. With the processing root stopped.
    void connectBusses();

protected:
    ~VSTOutputChannel() override;

private:

    VstOpBus* mainBus_;
    VstProcessVelkorOutputs* outputsProcessor_;
    VstOpVelkorOutputBus* driverBus_;
    int32_t identifier_;
};

} // namespace vorn
