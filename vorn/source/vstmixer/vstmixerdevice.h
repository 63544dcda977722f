// VSTMixerDevice, the one mixer of the audio engine ("ZED Udira"): it creates, orders and
// removes the mixer channels by kind, keeps the bus collection and the pan law, and restarts the
// processing graph when its structure changes.
#pragma once

#include "devices/pmixerdevice.h"
#include "gui/values/fcontroller.h"
#include "vstmixer/vstcontrollerface.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

class ASlotFolder;
class ASpeakerArrangement;
class ASynthSlot;
class AudioStreamPlayer;
class CmStreamContext;
class ConstString;
class FAttributes;
class FFileType;
class FUID;
class GCommandManager;
class PDefaultOutputController;
class String;
class TScrubClockProvider;
class UIntValue;
class UProgressDialog;
class UValue;
class VSTBusCollection;
class VSTExportChannel;
class VSTPreviewAudioChannel;
class VstDirectMonitoringRoot;
class VstOpBus;
class VstOpFreezePlayer;
class VstOpRecorder;
class VstOpVelkorInputBus;
class VstOpVelkorOutputBus;

// One per process, reached through getMixerDevice. Every structural change runs in the GUI
// thread between a suspend and a resume of the processing root (the engine lock). The channels
// are child nodes of the device (its "Channels" node); the kind lists do not hold references.
class VSTMixerDevice : public PMixerDevice, public IVstEngineMixer, public IVstBlockHook
{
public:
    VORN_DECLARE_CMCLASS(VSTMixerDevice, PMixerDevice)

    static constexpr const char* kName = "ZED Udira";
    // Deferred to the dependents: kMsgKindChanged + kind after channels of that kind were added
    // or removed.
    static constexpr int32_t kMsgKindChanged = 100;
    static constexpr int32_t kMsgDefaultOutputChanged = 9999;
    static constexpr int32_t kMsgDefaultInputChanged = 10000;
    // Identifiers of bus channels: these plus the process-wide bus counter, which goes round
    // within kBusChannelIdCount, so that the inputs' stay below the outputs' and the outputs'
    // below the export channels' (55555 on).
    static constexpr int32_t kInputChannelIdBase = 10000;
    static constexpr int32_t kOutputChannelIdBase = 20000;
    static constexpr int32_t kBusChannelIdCount = 10000;
    static constexpr int32_t kMaxRemovals = 500000;
    // The highest N of the "hasInputChannel%d" values.
    static constexpr int32_t kMaxInputChannelValues = 256;
    static constexpr double kFastFallback = 4.6;
    static constexpr double kSlowFallback = 2.3;
    static constexpr int32_t kPeakHoldMs = 3000;
    // The settings section of the meter settings ("Meter Hold", "Meter Hold Mode", "Meter Fast").
    static constexpr const char* kSettingsSection = "VSTMixerDevice";

    // Publishes the device as the process-wide mixer and as the engine device's mixer, then
    // restarts the engine once.
    VSTMixerDevice();
    VSTMixerDevice(const VSTMixerDevice&) = delete;
    VSTMixerDevice& operator=(const VSTMixerDevice&) = delete;

    // The process-wide mixer; null before creation and after destruction. Any thread.
    static VSTMixerDevice* getMixerDevice();

    // The channel at the combined index over the kind lists (input busses, instrument tracks,
    // audio, rack, ReWire, groups, effect returns, output busses); null outside.
    VSTChannel* getChannelAt(int32_t index) const;
    // Appends every channel whose channel bus is the bus or has it as a child bus, in the order
    // of getChannelAt.
    void collectChannelsFedBy(const VstOpBus* bus, std::vector<VSTChannel*>& list) const;
    using PMixerDevice::createChannel;
    using PMixerDevice::removeChannel;
    int32_t countChannelsOfKind(int32_t kind) const override;
    FNode* getChannelOfKind(int32_t kind, int32_t index) const override;
    // Every audio channel with a record input, as wide as the input, with its record enable.
    void collectRecordSpaceChannels(std::vector<RecordSpaceChannel>& channels) const override;
    // The preview channel's scrub buffer is sized again at the new rate.
    void followEngineRate() override;
    // The channel of a packed target code: bits 16 to 21 give the target kind (18 or 19: the
    // effect-return channel of the index in the bits from 22 up; 20 to 25: the first output-bus
    // channel); null for other kinds (the VST-instrument rack's slots have no channels of their
    // own yet) and for indexes outside the list.
    VSTChannel* getChannelForCode(uint32_t code) const;
    // Kinds 1 to 6 (ReWire, kind 5, only with a ReWire device, of which this platform has
    // none); the new channel, held by the device, or null. The channel's units go under the
    // engine's processing root; audio, group and effect-return channels play to the first
    // output bus, and the source busses of groups and effect returns join the bus collection.
    VSTChannel* createChannel(CmObject* parameter, int32_t kind);
    // Removes a channel of any kind and releases it; channels that played into its bus play
    // nowhere, and an audio channel's input no longer counts in the record minutes, which are
    // counted again at the next idle. Always true.
    bool removeChannel(VSTChannel* channel);
    // Removes every channel, at most kMaxRemovals times; restarts the engine unless a project
    // was loading before.
    void removeAllChannels();
    // The name when no bus of the kind (or, with a bus, no child of it) has it exactly, else
    // the first free "%s %d" from 2.
    void makeUniqueName(String& name, int32_t busKind, const VstOpBus* bus) const;
    // For a rename of an input or output bus channel: the name made unique as makeUniqueName
    // does among the busses of its direction, its own bus not counted; any other channel's name
    // stays as it is.
    void makeUniqueBusName(String& name, const VSTChannel& channel) const;

    // Adds a bus channel with the name made unique among the busses of its direction and the
    // arrangement given to its busses; with connect, its pins take ports of the driver front
    // end's active device. The first output bus becomes the default output. Answers the
    // driver-side bus, held by the channel, or null.
    VstOpVelkorInputBus* addInputBus(const char* name, const ASpeakerArrangement& arrangement, bool connect);
    VstOpVelkorOutputBus* addOutputBus(const char* name, const ASpeakerArrangement& arrangement, bool connect);
    VstOpVelkorInputBus* addInputBusOfType(const char* name, int32_t arrangementType, bool connect);
    VstOpVelkorOutputBus* addOutputBusOfType(const char* name, int32_t arrangementType, bool connect);
    // The pins of the driver-side busses of all input (output) bus channels.
    int32_t countInputPins() const;
    int32_t countOutputPins() const;
    // A child bus over the speakers of the arrangement on the bus the channel's routes go to (an
    // input-bus channel's recorder, an output-bus channel's main bus), named uniquely among that
    // bus's children (the name, else the name and " 2", " 3", ...), with the engine stopped; the
    // routing values of the bus are announced. Owned by the bus; null without channel or name,
    // for a channel without such a bus, or when the bus refuses. GUI thread.
    VstOpBus* addChildBus(VSTChannel* channel, const char* name, const ASpeakerArrangement& arrangement);
    // Detaches every route to the child bus (channel inputs and outputs on it or on a child of
    // it, sends to it), then its parent bus drops it and the routing values of the parent are
    // announced. Nothing for null or a bus that is no child bus. GUI thread.
    void removeChildBus(VstOpBus* childBus);
    // A bus channel takes a new arrangement on all its busses (with the engine stopped), and its
    // child busses are made to fit it: a child on a speaker the arrangement lacks goes, with
    // every route to it (removeChildBus); the channel then again has one child per speaker (an
    // input bus of more than one speaker, every output bus), the children that stay keeping
    // their identity and routes and the new ones, named after their speakers, following them in
    // the arrangement's order. False for a channel that is no bus channel. GUI thread.
    bool setBusArrangement(VSTChannel* channel, const ASpeakerArrangement& arrangement);
    // Moves every route (channel inputs and outputs, sends) from the busses of one bus channel to
    // the matching busses of another of the same kind; a route to a child bus goes to the new
    // bus's child of equal arrangement and stays where it is when there is none. Nothing for
    // channels of different kinds or that are no bus channels. GUI thread.
    void replaceBusInRoutes(VSTChannel* oldChannel, VSTChannel* newChannel);
    // Announces a change on every routing value that points to the bus or to a child of it.
    void announceBusChange(const VstOpBus* bus);
    // Every input-bus channel whose input bus is the given one (output-bus channel whose
    // driver-side bus is) attaches its busses again; answers the number of bus channels of the
    // direction. GUI thread.
    int32_t reattachInputBus(const VstOpVelkorInputBus* bus);
    int32_t reattachOutputBus(const VstOpVelkorOutputBus* bus);

    // The first channel in the combined order whose input side (inputSide: its own bus, an
    // output-bus channel's main bus) or output side (an input-bus channel's recorder or input
    // bus) is the bus; null for none or a null bus.
    VSTChannel* findChannelOnBus(const VstOpBus* bus, bool inputSide) const;
    // Selects the channel alone, as the device's selected index and the channels' flags; null
    // deselects every channel.
    void selectOnlyChannel(VSTChannel* channel);

    // The channel-order map of older projects: the speaker position that speaker number n (0 to
    // 7) stands for; n itself unless set, -1 outside the map.
    int32_t getChannelOrder(int32_t n) const { return n >= 0 && n < 8 ? channelOrder_[n] : -1; }
    void setChannelOrder(int32_t n, int32_t position)
    {
        if (n >= 0 && n < 8)
            channelOrder_[n] = position;
    }
    void resetChannelOrder()
    {
        for (int32_t n = 0; n < 8; ++n)
            channelOrder_[n] = n;
    }

    // Keeps a default input; else takes the recorder of the first stereo input-bus channel, else
    // of the first one; with none and create, adds "Stereo In" (connected) first. Answers the
    // default, null when there is none.
    VstOpRecorder* ensureDefaultInput(bool create);
    // Stores the recorder as the default input (message 10000 when it changes).
    void setDefaultInput(VstOpRecorder* recorder);
    VstOpRecorder* getDefaultInput() const { return defaultInput_; }
    VSTInputChannel* getDefaultInputChannel() const;
    // Set when the default input's channel was removed: the next default is chosen at idle.
    bool isInputBusRebuildPending() const { return inputBusRebuildPending_; }

    // Keeps a default output; else takes the main bus of the first stereo output-bus channel,
    // else of the first one; with none and create, adds "Stereo Out" (connected) first.
    // Answers the default, null when there is none.
    VstOpBus* ensureDefaultOutput(bool create);
    // Makes the main bus of the output-bus channel whose driver-side bus is the given one the
    // default; nothing when no channel has it.
    void setDefaultOutput(const VstOpBus* driverBus);
    // Stores the bus as the default without looking it up.
    void setDefaultOutputBus(VstOpBus* bus);
    VstOpBus* getDefaultOutputBus() const { return defaultOutput_; }
    VSTOutputChannel* getDefaultOutputChannel() const;
    // Set when the default output's channel was removed: the next default is chosen at idle.
    bool isOutputBusRebuildPending() const { return outputBusRebuildPending_; }

    // Writes the bus channels of the direction as the preset tree of the connections window:
    // "Busses" (name, arrangement code, the pins' port identifiers) and "Default Bus Index".
    // Always true.
    bool storeBusSetup(FAttributes& attributes, bool isInput) const;
    // Re-creates the stored set-up of the direction: with keepExisting, channels of equal
    // arrangement are reused (renamed, their ports replaced) and the rest removed; without it
    // every bus of the direction is made anew. Either way the bus of the entry at "Default Bus
    // Index" becomes the default input or output. An entry without an arrangement of speakers
    // (none stored, or one not known here) is skipped. Ports the registry does not know leave
    // their pins unconnected. Always true.
    bool restoreBusSetup(FAttributes& attributes, bool isInput, bool keepExisting);

    // The mixer's part of a project: "Input Channels" and "Output Channels" (each bus channel's
    // own tree, in list order), "Default Input" and "Default Output" (indexes, 0 when none
    // matches), "Synth Rack" (the instrument rack, storeInstrumentRack) and "MutePreSendInMute"
    // (1, only while the setting is on). True unless a channel cannot store itself.
    bool store(FAttributes& attributes) const override;
    // Removes every channel, then makes the stored bus channels again; a "Default Input"
    // ("Default Output") inside the list makes that channel's recorder (bus) the default; the
    // emptied rack takes the stored "Synth Rack". An absent "MutePreSendInMute" keeps the
    // setting. A progress window shows "Loading Mixer" meanwhile where there is a user interface.
    // A value of a channel's record that the channel cannot take (VSTChannel::damagedKeys) is
    // left out, its part at the new channel's default, with a line in the load report; the rest
    // reads as stored. False, with the mixer unchanged, when a record is of another kind of
    // channel; false when a channel cannot be made or restored, what was made staying then.
    bool restore(const FAttributes& attributes) override;
    // The binary mixer archive of older projects, read as the project's device states hand it
    // over (read only; never written). A first int32 from 0x60000000 (the newer family) is
    // refused with the mixer unchanged. The older family: effect returns, master inserts and
    // rack instruments are read record by record; their plug-ins cannot be found here and each
    // is reported to the load report with its number, its state stepped over. The master insert
    // target is the first output bus, else an output bus "Master" (its "click" on) is added; the
    // stereo output busses take every second master level as their fader position; a "vBus"
    // block asks the engine device for its audio driver, renames the first stereo input (output)
    // bus after its first active pair of entries, adds a stereo bus for every other one and
    // routes effect return i to the output bus its assignment names. False for a count, size
    // or tag out of range or running past the end, and for an archive that holds mixer sets
    // (their reader is the track mixer's, absent here), with what was read so far kept.
    bool readBinary(CmStreamContext& archive) override;
    // When it differs: stores the setting and tells every channel and the preview channel.
    // Initially on.
    void setMutePreSendInMute(bool on);
    bool isMutePreSendInMute() const { return mutePreSendInMute_; }

    // The mixer settings file ("VSMX"): one "CHA2" chunk per channel in the combined order (only
    // the selected ones with selectedOnly) with its kind code and the tree it stores of itself.
    // False, writing no file, with the alert text in message when no channel is selected, or
    // with "The mixer settings could not be saved." and the system's reason on a line below
    // (when it gave one) when the file cannot be written (a file there stays as it was).
    bool saveMixerSettings(const ConstString& path, bool selectedOnly, String& message) const;
    // Loads such a file into the selected channels in order, or into all channels from the first
    // on. The whole file is read first: one that is no settings file, is damaged anywhere (a
    // chunk's identifier, or a kind code that is no channel's or not its settings') or is cut
    // short (even between two chunks, or before the writer filled its length in) changes no
    // channel and answers false with the invalid-data text. A value of a chunk's settings that
    // the channel cannot take (VSTChannel::damagedKeys) is left out, its part as the channel had
    // it, and named in the message; the rest reads. A chunk of another kind than its channel
    // ends the loading with the mismatch text; the channels filled before stay filled. More
    // chunks than channels are ignored.
    bool loadMixerSettings(const ConstString& path, bool selectedOnly, String& message);

    // The mixer settings operations of the "File" commands: kSaveSelectedChannels and
    // kSaveAllChannels ask for a file to save to, kLoadSelectedChannels and kLoadAllChannels for
    // one to load, and run the settings file's saving or loading on it, showing its message as
    // an alert; kSaveInstruments and kLoadInstruments only ask (what an instruments file
    // holds is not given). Returns when the dialog was cancelled or the operation ended: false
    // then, or for an unknown code, or when the operation failed. GUI thread.
    enum SettingsCommand : int32_t
    {
        kSaveSelectedChannels = 5101,
        kLoadSelectedChannels = 5102,
        kSaveInstruments = 5103,
        kLoadInstruments = 5104,
        kSaveAllChannels = 5105,
        kLoadAllChannels = 5106,
    };
    bool runMixerSettingsCommand(int32_t code);
    // The classes of the channel-settings windows and of the plug-in editors' controllers.
    static constexpr const char* kChannelSettingsWindowClass = "PTrackEffectWindow";
    static constexpr const char* kPluginEditorControllerClass = "VstCtrlEffect";
    // Registers the command the mixer answers in its own right, "Audio" / "Constrain Delay
    // Compensation"; the start procedure runs it. The "Mixer" commands are the track mixer's
    // to register. GUI thread.
    static void registerCommands(GCommandManager& manager);
    // The file type of the mixer settings file: "ZED Udira Settings", extension "vmx".
    static const FFileType& getSettingsFileType();

    // The channel clipboard: copying stores the first selected channel's settings as a tree of
    // stored copies (none selected: the clipboard is dropped); pasting restores every selected
    // channel from it. False when there is nothing to copy or paste.
    bool copyChannelSettings();
    bool pasteChannelSettings();
    bool hasChannelClipboard() const { return clipboard_ != nullptr; }

    // Closes and re-opens the processing graph; skipped while a project loads unless forced.
    void restartEngine(bool force) override;
    bool isRestartPending() const { return restartPending_; }
    void setRestartPending() { restartPending_ = true; }
    bool isProjectLoading() const { return projectLoading_; }
    // The text of the progress window a project's mixer shows while it loads; nothing without one.
    void showLoadingProgress(const char16_t* text);
    void setProjectLoading(bool on) { projectLoading_ = on; }
    bool isRoutingUpdatePending() const { return routingUpdatePending_; }
    // Asks for a routing update at the next idle pass: the direct-monitoring graph is set up
    // again from every channel's routing. GUI thread.
    void requestRoutingUpdate() { routingUpdatePending_ = true; }
    // The direct-monitoring graph's root while the driver offers direct monitoring (held by the
    // mixer), else null.
    VstDirectMonitoringRoot* getDirectMonitoringRoot() const { return directMonitoring_; }
    // Replaces the root (held; null: none): every channel's stages leave the old one, and the
    // next idle rebuilds the graph over the new one.
    void setDirectMonitoringRoot(VstDirectMonitoringRoot* root);
    // A root over the driver front end while the driver offers direct monitoring, none
    // otherwise ("Update Monitoring Activation"); the next idle rebuilds the routing.
    void updateMonitoringActivation();
    // Every channel's stages leave the graph and join it again, the routes are collected from
    // the device outputs back to the device inputs, and the stages take their gains while the
    // root holds its updates. Nothing without a root.
    void rebuildDirectMonitoring();

    // The delay-compensation constraint: with on, channels keep the latency they add within the
    // threshold (seconds) while recording. Nothing when both are as they are; otherwise, with the
    // engine suspended, a constraint switched off or loosened is first lifted from every
    // channel, both are stored, applied, and the processing root plans its delay compensation
    // again. The constrained value follows. GUI thread.
    static constexpr double kDelayThresholdSeconds = 0.0;
    void setDelayCompensationConstraint(bool on, double thresholdSeconds);
    bool isDelayCompensationConstrained() const { return delayConstrained_; }
    double getDelayCompensationThreshold() const { return delayThresholdSeconds_; }
    // Pushes the constraint to the channels: record-enabled audio channels and every instrument,
    // rack, ReWire, group, effect-return and output-bus channel get (constraint, threshold x
    // sample rate), the other audio channels (off, 0). Also run after each engine restart while
    // the constraint is on.
    void applyDelayCompensationConstraint();
    // The preference "Map InputBus Metering"; a change marks the direct-monitoring routing for
    // an update at the next idle tick.
    void setMapInputBusMetering(bool on);
    bool isMapInputBusMetering() const { return mapInputBusMetering_; }

    // Pan-law modes 0 to 4 (others become 0); every channel is told the mode.
    void setPanLaw(int32_t mode);
    int32_t getPanLaw() const { return panLaw_.load(std::memory_order_relaxed); }
    // The gain that scales two channels summed to one, and the centre gain of the pan values.
    // Any thread.
    float panLawMixGain() const;
    float panLawPanGain() const;
    static float panLawMixGain(int32_t mode);
    static float panLawPanGain(int32_t mode);

    // A meter pass of every channel (throttled per channel to one per 25 ms); with hold the
    // maxima only rise. The idle tick runs it with the peak-hold setting.
    void refreshMeters(bool hold);
    // Every channel clears its maxima; with all also the levels, the peak and the clip value.
    void resetMeters(bool all);
    // Positions 0 to 3 (others are ignored); the meter-position value and every channel's meter
    // position follow, and new channels take it.
    void setMeterPosition(int32_t position);
    int32_t getMeterPosition() const;

    // Device values by identifier: kValueMeterPosition (integer 0 to 3, initially 1) and the
    // global automation switches kValueWriteEnable and kValueReadEnable (0 or 1, initially 0).
    // Owned by the mixer (no reference added); null for any other identifier. An edit of the
    // meter-position value sets the meter position. GUI thread.
    static constexpr int32_t kValueMeterPosition = 4101;
    static constexpr int32_t kValueWriteEnable = 4013;
    static constexpr int32_t kValueReadEnable = 4014;
    // "cpuLoadMeter": the engine's processing load, 0 to 32767 (full load and above), taken at
    // every idle tick.
    static constexpr int32_t kValueCpuLoad = 4098;
    static constexpr int32_t kCpuLoadMaximum = 32767;
    // "cpuOverload": on while the overload countdown runs (0 or 1).
    static constexpr int32_t kValueCpuOverload = 4100;
    // "delayCompConstrained": the delay-compensation constraint, off initially; an edit applies
    // it with the current threshold.
    static constexpr int32_t kValueDelayConstrained = 4103;
    // "listenPos": where the channels' listen taps leave them, 0 before the fader, 1 behind it
    // (initially); an edit gives every channel the new listen position, and new channels take it.
    static constexpr int32_t kValueListenPosition = 4104;
    // "listenDisplay": 1 while some channel listens (updateListenState). "listen defeat" (by
    // identifier only): a switch. An edit of either switches every listening channel off and
    // both values to 0.
    static constexpr int32_t kValueListenDisplay = 4105;
    static constexpr int32_t kValueListenDefeat = 4106;
    // "routingTarget": announced as changed whenever a channel's route or the busses change
    // (announceRoutingChange), so that the routing choices bound to it look again.
    static constexpr int32_t kValueRoutingTarget = 4107;
    void announceRoutingChange();
    CmObject* getParameter(int32_t id) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // IController (the mixer's controller face, counted with the mixer), else the device's.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Values by name: "readEnable" and "writeEnable" (the global automation switches),
    // "cpuLoadMeter", "cpuOverload", "listenPos", "listenDisplay", "routingTarget",
    // "delayCompConstrained", the solo manager's "soloDisplay" and "muteDisplay", and
    // "hasInputChannel" followed by N from 1 (1 while input-bus channel N exists); null for
    // other names. Owned by the mixer.
    UValue* getValueByName(const char* name);
    // Sub-controllers by name: "defaultOutputChannel", the default output controller;
    // "outputChannel" and "fxReturnChannel" followed by N from 1, the controller of output-bus
    // (effect-return) channel N; null for other names and channels that do not exist. Not
    // counted: the mixer holds them.
    IController* getSubControllerByName(const char* name);
    // The global automation read and write switches.
    void setAutomationRead(bool on);
    void setAutomationWrite(bool on);
    bool isAnyAutomationRead() const;
    bool isAnyAutomationWrite() const;

    // The listen mode; mode 2 makes listening exclusive.
    void setListenMode(int32_t mode) { listenMode_ = mode; }
    int32_t getListenMode() const { return listenMode_; }
    // With exclusive listening and a changed channel, every other channel stops listening; then
    // the listen display shows whether any channel listens. Not re-entered.
    void updateListenState(VSTChannel* changedChannel);
    bool isListenDisplayed() const;

    // Switching the peak hold off clears every channel's meters.
    void setMeterHold(bool on);
    bool isMeterHold() const { return meterHold_; }
    // Nonzero: held maxima are released every peak-hold time while the hold is on.
    void setMeterHoldMode(int32_t mode) { meterHoldMode_ = mode; }
    int32_t getMeterHoldMode() const { return meterHoldMode_; }
    // 500 to 30000 ms (clamped); the next release is then due at once.
    void setPeakHoldTime(int32_t milliseconds);
    int32_t getPeakHoldTime() const { return peakHoldMs_; }
    // Every channel's meter fallback becomes the whole part.
    void setMeterFallback(double fallback);
    // The fast fallback (else the slow one) for every channel, now and when made.
    void setMeterFast(bool on);
    bool isMeterFast() const { return meterFast_; }
    // The fallbacks as the preferences show them, in dB per second: fast = internal x 40 / 4.6,
    // slow = internal x 20 / 2.3, rounded; setting them stores the inverse and gives the
    // channels the fallback of the current state.
    int32_t getFastFallbackDecibels() const;
    int32_t getSlowFallbackDecibels() const;
    void setFastFallbackDecibels(int32_t decibelsPerSecond);
    void setSlowFallbackDecibels(int32_t decibelsPerSecond);
    double getFastFallback() const { return fastFallback_; }
    double getSlowFallback() const { return slowFallback_; }
    // The stored meter settings of the settings section; loadMeterSettings runs on activation.
    void loadMeterSettings();
    // An empty settings section gets the three meter settings as 0; a section with entries, or
    // none, stays as it is. Run by the start procedure.
    static void fillEmptyMeterSettings();
    void storeSettings() override;
    // The idle tick at the system tick nowMs: a new default output after the default was
    // removed, the pending routing update and engine restart, the peak-hold release, a meter
    // pass and the CPU load. GUI thread; notify("Idle") runs it at the current tick.
    void idle(int64_t nowMs);

    VSTBusCollection* getBusCollection() const { return busses_; }
    // The controller that follows the first output-bus channel, made on first request and held
    // by the mixer (no reference added). GUI thread.
    PDefaultOutputController* getDefaultOutputController();

    // The overload countdown: 20 after the driver reported an overload or a resynchronisation,
    // 100 after the engine clock reported a discontinuity (taken at idle), counted down at idle.
    // An export in real time reads and resets it. Any thread.
    int32_t getOverloadCountdown() const { return overloadCountdown_.load(); }
    void setOverloadCountdown(int32_t count) { overloadCountdown_.store(count); }
    // The preference "OverloadWarnings": when the countdown reaches 15 while the transport
    // device runs, the mixer posts itself "CPU Overload", which shows the overload alert unless
    // one is open already. Off until the preference sets it. GUI thread.
    bool isOverloadWarning() const { return overloadWarnings_; }
    void setOverloadWarning(bool on) { overloadWarnings_ = on; }

    // An export channel with its channel graph, channel id 55555 + the number of export
    // channels; held by the mixer until removeExportChannels. Adding its unit to the processing
    // root is the exporter's business. GUI thread.
    VSTExportChannel* createExportChannel(const char* name);
    int32_t countExportChannels() const { return static_cast<int32_t>(exportChannels_.size()); }
    VSTExportChannel* getExportChannel(int32_t index) const;
    void removeExportChannels();

    // Registers for the GUI thread's idle ticks, adds "Stereo In" and "Stereo Out" (stereo,
    // connected to the active audio device) and lets the metronome click play through the
    // default output. True.
    bool activate() override;
    // Leaves the idle ticks and removes every channel. True.
    bool deactivate() override;
    // The project's part of the mixer back to its defaults, as the studio asks when a project's
    // stored states are let go or absent (a new project): the rack emptied, every channel
    // removed, "Stereo In" and "Stereo Out" added as activation adds them. GUI thread.
    void resetNode() override;

    // The global scrub and shuttle clock: the transport device's shuttle clock, advanced by the
    // block hook once per processed block. Never null.
    TScrubClockProvider* getScrubClock() const { return scrubClock_; }
    // The processing root's block hook: the scrub clock's block.
    void onProcessBlock(int32_t frames) override;
    // Starts the overload indication (as a driver report does); the next idle tick restarts the
    // stalled processing.
    void onProcessingStalled() override;
    // "Idle": the idle tick (a new default output after the default was removed, the pending
    // routing update and engine restart); then the device's own handling. "CanInterpret" and
    // "Interpret" of a "Mixer" action: 1 for the meter commands (run by "Interpret"), 0 for the
    // others; of the "Audio" action "Constrain Delay Compensation": 1, and "Interpret" inverts
    // the constraint while its value is enabled. "Change Selection Channel": selects the channel of "VSTChannel" alone.
    int64_t notify(FMessage* message) override;

    // The engine device's side.
    FNode* createMixerChannel(CmObject* configuration, int32_t kind) override;
    bool removeMixerChannel(FNode* channel) override;
    CmObject* getMixerParameter(int32_t id) override { return getParameter(id); }
    // "overloadDetected" and "resyncRequested" set the overload countdown to 20; 1. Others: 0.
    int64_t notifyMixer(FMessage* message) override;
    // Ends a running preview for no new player.
    void stopPreview() override { stopPreview(nullptr); }
    // The freeze player of every frozen audio channel and of every frozen output of the
    // instrument slots (collectInstrumentSlots with both bits) closes its file; the next load
    // opens it again. Called when the engine suspends its disk access.
    void releaseFreezeFiles() override;
    // Appends the file path of every freeze player that releaseFreezeFiles reaches; true when
    // there was any.
    bool collectFreezeFiles(std::vector<String>& list) const;

    // The VST-instrument rack "VST Instruments": kRackSlots instrument slots told their indexes
    // 0, 1, ..., made with the mixer and held by it; never null. The slots' units are put under
    // the processing root by whoever loads an instrument into them.
    static constexpr int32_t kRackSlots = 64;
    static constexpr const char* kRackName = "VST Instruments";
    ASlotFolder* getInstrumentRack() const { return rack_; }
    // The rack slot at the index; null outside.
    ASynthSlot* getRackSlot(int32_t index) const;
    // Every rack slot gives up its instrument, its frozen files and its unit, which leaves the
    // graph. With the engine suspended. GUI thread.
    void emptyInstrumentRack();
    // A new instance of the registered instrument class goes into the first rack slot without
    // an instrument, named after its class, switched on with the slot; its unit joins the
    // processing root under the engine lock. The slot (not counted), or null when the class is
    // unknown or no audio processor or the rack is full. GUI thread.
    ASynthSlot* loadRackInstrument(const FUID& classId);
    // The rack's part of a project, "Synth Rack": one "Slots" entry per slot with an instrument
    // of a registered class ("Index", "ClassID" as 32 hexadecimal digits, "On", and "Plugin",
    // the instrument's controller with the plug-in's own state). Restoring loads each entry's
    // class into its slot, hands it its stored state before it is processed and sets its on
    // state; entries whose slot or class is unknown are passed over, a state of another class
    // is not applied.
    void storeInstrumentRack(FAttributes& rack) const;
    void restoreInstrumentRack(FAttributes& rack);
    // Which instrument slots collectInstrumentSlots gathers: the rack's, and the first slot of
    // each instrument-track and external channel. Those channels hold no slots here yet, so
    // kTrackInstrumentSlots adds none.
    enum InstrumentSlotKinds : int32_t
    {
        kRackInstrumentSlots = 8,
        kTrackInstrumentSlots = 32,
    };
    // Empties the list, then appends the slots of the kinds in which (not counted).
    void collectInstrumentSlots(std::vector<ASynthSlot*>& list, int32_t which) const;

    // Routes the preview channel to the default output (else the first output bus) and starts
    // its playback for the player, which is not counted: it ends the preview before it goes.
    // A running preview of another player is ended first. Null, nothing started, while the
    // transport renders offline, while a preview of the same player runs, or without an output
    // bus. The output effects of the target are not bypassed yet: the output-bus channels have
    // no insert rack or equaliser values. GUI thread.
    VSTPreviewAudioChannel* startPreview(AudioStreamPlayer* player, bool bypassOutputEffects);
    // Ends a running preview: the previous player, unless it is the new one, is stopped; the
    // preview channel's track operator gets the channel's own stream back and the playback
    // stops. GUI thread.
    void stopPreview(AudioStreamPlayer* newPlayer);
    // Made with the mixer and held by it; never null.
    VSTPreviewAudioChannel* getPreviewChannel() const { return previewChannel_; }
    // The player of the running preview; null when none runs.
    AudioStreamPlayer* getPreviewPlayer() const { return previewActive_ ? previewPlayer_ : nullptr; }
    bool isPreviewActive() const { return previewActive_; }

protected:
    // Announces kMsgDestroyed to the dependents, removes every channel and clears the
    // process-wide pointers.
    ~VSTMixerDevice() override;

    // A VSTChannelsNode.
    PDeviceNode* createChannelNode() override;

private:
    // Every entry of "Input Channels" and "Output Channels" is a record of the kind of bus
    // channel of its list (VSTChannel::isOfKind); the lists' read positions go back to their
    // starts.
    static bool areChannelsRestorable(FAttributes& attributes);
    // The identifiers of an input bus's speaker children lie this far above the counter's.
    static constexpr int32_t kInputChildUidOffset = 1000000;

    // A new input or output bus channel (by kind) with the next bus channel identifier that no
    // channel of the kind in the mixer has; null when every identifier of the kind is taken.
    VSTChannel* makeBusChannel(int32_t kind, const char* name);
    // "Stereo In" and "Stereo Out", connected to the hardware, the click on the default output.
    void addDefaultBusses();
    // makeUniqueName with the except bus (null: none) not taking its own name.
    void makeUniqueNameExcept(String& name, int32_t busKind, const VstOpBus* bus, const VstOpBus* except) const;
    // Whether a bus channel of the kind and arrangement has a child of each speaker: every output
    // bus, also of one speaker, so that a channel can feed one side; an input bus of more than one
    // speaker, so that a mono track can record any one side.
    static bool hasSpeakerChildBusses(int32_t kind, const ASpeakerArrangement& arrangement);
    // Where the bus channel has them (hasSpeakerChildBusses), one child bus per speaker of the
    // arrangement, in its order, named after the speaker, on the channel's routing bus, for each
    // speaker that has no child of its own yet; an input's children take identifiers of their own.
    void addSpeakerChildBusses(VSTChannel* channel, const ASpeakerArrangement& arrangement);
    // The overload countdown starts at 20 unless it is still running down (10 or more).
    void raiseOverload();
    // Restarts the processing root when it stalled.
    void restartStalledProcessing();
    // The freeze players that releaseFreezeFiles and collectFreezeFiles reach, not counted.
    void collectFreezePlayers(std::vector<VstOpFreezePlayer*>& players) const;
    // The "Mixer" commands of the meters ("Meters: Reset", "Meters: Hold Peaks", "Meters: Hold
    // Forever", "Meters: Fast Release" and the four meter positions), of the settings file
    // ("File: ..."), "Settings: Next Settings" (showNextSettingsWindow), "Settings: Close All"
    // (every open channel-settings window) and "Windows: Close All Plug-Ins" (every open plug-in
    // editor), run when perform is set; false for any other name.
    bool runMixerCommand(const char* name, bool perform);
    // Of the open channel-settings windows in the registry's order, with at least two: the last
    // one's view takes the window type of the first one's when they differ, and its window is
    // activated.
    static void showNextSettingsWindow();
    // Closes every open window of the class or whose top view is of it (byController: whose
    // controller is of the class).
    static void closeWindows(const char* className, bool byController);
    // Activates the scrub clock (an idle client of the GUI controller) and makes it the
    // transport device's shuttle clock and the mixer the processing root's block hook, where
    // they exist and are not so yet; uninstalling undoes all three.
    void installScrubClock();
    void uninstallScrubClock();
    // The "hasInputChannel%d" values show whether their input-bus channels exist.
    void refreshInputChannelValues();
    // Whether the bus channel holds the default input (its recorder) or default output (its main
    // bus), and making it so.
    bool isDefaultBusChannel(const VSTChannel* channel) const;
    void makeDefaultBusChannel(VSTChannel* channel);
    static constexpr int32_t kKindCount = 8;
    // The kind codes in the order of the combined index.
    static constexpr int32_t kKindOrder[kKindCount] = {kChannelInput, kChannelInstrument, kChannelAudio,
                                                        kChannelSynth, kChannelRewire, kChannelGroup,
                                                        kChannelFx,    kChannelOutput};

    std::vector<VSTChannel*>* listOfKind(int32_t kind);
    const std::vector<VSTChannel*>* listOfKind(int32_t kind) const;
    VSTChannel* makeChannel(CmObject* parameter, int32_t kind);
    // The channel's combined index, -1 when the mixer does not hold it.
    int32_t indexInOrder(const VSTChannel* channel) const;
    // Appends a new channel to its kind list and the device, announces it and gives it the meter
    // fallback and pan law; false (the channel released) when the device refuses it.
    bool adoptChannel(VSTChannel* channel);
    static PDevice* activeAudioDevice();
    // The channel's output goes to the first output bus, its output value names it; none
    // without output busses.
    void connectDefaultOutput(VSTChannel* channel);
    // The channel's output goes to the bus (null: none), its output value names it.
    static void routeOutputTo(VSTChannel* channel, VstOpBus* bus);
    // The parts of the older binary archive (readBinary): the archive after its first int32,
    // the master inserts, the rack instruments, the sections after the surround master, the
    // master levels on the stereo output busses, the "vBus" block and its entries of one
    // direction (false at an entry of the other direction).
    bool readOlderArchive(CmStreamContext& archive, int32_t first);
    bool readMasterInserts(CmStreamContext& archive, int32_t version);
    bool readRackInstruments(CmStreamContext& archive);
    static bool readOlderTrailer(CmStreamContext& archive, int32_t version);
    void applyMasterLevels(const std::vector<int32_t>& levels);
    bool importBusRecord(const std::vector<uint8_t>& block);
    bool importBusEntries(const uint8_t* entries, int32_t count, bool isInput);
    // Every channel whose output goes to the bus or one of its child busses outputs nowhere, and
    // every send that feeds them feeds nothing.
    void disconnectRoutesTo(const VstOpBus* bus);
    // Each route's target passes through the map: a channel's output, its input routing (with
    // inputs) and every send take the bus the map answers (null: none) where it differs from
    // the target they have. With the processing root stopped.
    using RouteMap = std::function<VstOpBus*(VstOpBus*)>;
    void retargetRoutes(const RouteMap& map, bool inputs);
    void leaveIdle();

    // Made first: channels made with the mixer announce their routes through it.
    UValue* routingTargetValue_;
    VSTBusCollection* busses_;
    ASlotFolder* rack_;
    VSTPreviewAudioChannel* previewChannel_;
    TScrubClockProvider* scrubClock_;
    AudioStreamPlayer* previewPlayer_ = nullptr;
    bool previewActive_ = false;
    std::vector<VSTChannel*> kindLists_[kKindCount];
    std::vector<VSTExportChannel*> exportChannels_;
    // Not counted: the output-bus channel holds it.
    int32_t channelOrder_[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    VstOpRecorder* defaultInput_ = nullptr;
    bool inputBusRebuildPending_ = false;
    VstOpBus* defaultOutput_ = nullptr;
    bool outputBusRebuildPending_ = false;
    bool idleClient_ = false;
    bool mutePreSendInMute_ = true;
    bool meterHold_ = false;
    UIntValue* meterPositionValue_;
    UIntValue* writeEnableValue_;
    UIntValue* readEnableValue_;
    UIntValue* cpuLoadValue_;
    UIntValue* cpuOverloadValue_;
    UIntValue* listenPositionValue_;
    UIntValue* listenDisplayValue_;
    UIntValue* listenDefeatValue_;
    UIntValue* delayConstrainedValue_;
    bool delayConstrained_ = false;
    double delayThresholdSeconds_ = kDelayThresholdSeconds;
    bool mapInputBusMetering_ = true;
    bool overloadWarnings_ = false;
    // The one permit of the overload alert: set while it is open.
    bool overloadAlertOpen_ = false;
    int32_t listenMode_ = 0;
    bool updatingListen_ = false;
    int32_t meterHoldMode_ = 0;
    int32_t peakHoldMs_ = kPeakHoldMs;
    int64_t peakHoldDeadlineMs_ = 0;
    double fastFallback_ = kFastFallback;
    double slowFallback_ = kSlowFallback;
    FAttributes* clipboard_ = nullptr;
    PDefaultOutputController* defaultOutputController_ = nullptr;
    // The "hasInputChannel%d" values made so far, N - 1 as the index.
    std::vector<UIntValue*> hasInputValues_;
    // The controller face: the named values and sub-controllers, the rest neutral.
    VstControllerFace<VSTMixerDevice, &VSTMixerDevice::getValueByName, nullptr, &VSTMixerDevice::getSubControllerByName>
        controllerPart_{*this};
    // Read by the stream users on the real-time threads.
    std::atomic<int32_t> panLaw_{1};
    std::atomic<int32_t> overloadCountdown_{0};
    bool meterFast_ = false;
    bool restartPending_ = false;
    bool projectLoading_ = false;
    UProgressDialog* loadingProgress_ = nullptr;
    bool routingUpdatePending_ = false;
    VstDirectMonitoringRoot* directMonitoring_ = nullptr;
};

} // namespace vorn
