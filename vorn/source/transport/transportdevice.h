// TransportDevice, the one studio device "Transport": the values the transport panel, key
// commands and remote controls are bound to, the device-side transport state, locating, and the
// interpreter of the "Transport" commands.
#pragma once

#include "base/fstring.h"
#include "devices/pdevice.h"
#include "transport/ishuttleclockprovider.h"
#include "transport/itransportdevice.h"
#include "transport/ttime.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FMessage;
class GAction;
class IMarkerTrack;
class ITransport;
class ITransportControlMaster;
class TGTransport;
class TMetronome;
class TTimeValue;
class TVudSlave;
class UValue;
class IController;
class UValueContainer;
class UWindow;

// GUI thread only. Its values report their edits to the device (handleValueChange); the device
// follows the global transport as its dependent while activated.
class TransportDevice : public PDevice, public ITransportDevice2
{
public:
    VORN_DECLARE_CMCLASS(TransportDevice, PDevice)

    // Tags of the values the device's code addresses.
    enum Tag : int32_t
    {
        kMarkerWindow = 0,
        kReturnToZero = 1,
        kGotoEnd = 2,
        kGotoNextMarker = 3,
        kGotoPrevMarker = 4,
        kStepBar = 5,
        kStepBackBar = 6,
        kShuttleFirst = 2000, // the shuttle play buttons, up to 2013
        kShuttleLast = 2013,
        kToMarkerFirst = 1000, // to marker n = tag - 999, up to 1011
        kSetMarkerFirst = 1100, // set marker n = tag - 1099, up to 1111
        kMarkerButtonFirst = 1200, // "markerButton1" to "markerButton15"
        kMarkerButtons = 15,
        kNumberedMarkers = 12,
        kToLeftLocator = 1300,
        kToRightLocator = 1301,
        kSetLeftLocator = 1302,
        kSetRightLocator = 1303,
        kMarkerButtonL = 1304,
        kMarkerButtonR = 1305,
        kStart = 4015,
        kStop = 4016,
        kForward = 4017,
        kFastRewind = 4112,
        kFastForward = 4113,
        kRewind = 4018,
        kRecord = 4019,
        kPunchIn = 4020,
        kPunchOut = 4021,
        kCycle = 4022,
        kTime = 4023,
        kDisplayTime = 4024,
        kTimeFormat = 4025,
        kTempo = 4026,
        kSignature = 4027,
        kPunchInTime = 4028,
        kPunchOutTime = 4029,
        kCycleLeftTime = 4030,
        kCycleRightTime = 4031,
        kPreRoll = 4032,
        kPostRoll = 4033,
        kSyncActive = 4034,
        kEditMode = 4036,
        kUsePreRoll = 4037,
        kUsePostRoll = 4038,
        kJogActive = 4041,
        kShuttleSpeed = 4043,
        kJog = 4044,
        kNudgeUpFrame = 4045,
        kNudgeDownFrame = 4046,
        kNudgeUp = 4096,
        kNudgeDown = 4097,
        kMessage = 4098,
        kMetronomeOn = 4099,
        kPrecountOn = 4100,
        kMasterOn = 4101,
        kTime2 = 4102,
        kTimeFormat2 = 4103,
        kTimeDomain = 4104,
        kTimeDomain2 = 4105,
        kSwapTimeFormats = 4106,
        kMidiRecordMode = 4107,
        kMidiCycleRecordMode = 4108,
        kRecordFromLeftLocator = 4109,
        kMidiInActivity = 4110,
        kMidiOutActivity = 4111,
        kJogLeft = 4114,
        kJogRight = 4115,
        kOneButtonRecord = 4116,
        kRecordLock = 4117,
        kSetCycleOnLocateMarker = 4118,
        kAudioRecordMode = 4119,
        kMidiRecordModesCombined = 4120,
        kNoteExpressionRecord = 4121
    };

    // The value that is on while the transport rolls through its pre-roll.
    static constexpr const char* kPrerollingName = "prerolling";
    // The largest value of the position values until the project sets its end.
    static constexpr double kInitialEndSeconds = 1800.0;
    // How long a position shown on the panel waits before it becomes a real locate.
    static constexpr double kDelayedLocateSeconds = 2.0;
    // The shuttle wheel's centre, where it does not move the transport.
    static constexpr int32_t kShuttleCentre = 500;

    TransportDevice();
    TransportDevice(const TransportDevice&) = delete;
    TransportDevice& operator=(const TransportDevice&) = delete;

    // The one device, made by the start procedure; null before it and after the exit.
    static TransportDevice* instance();
    // The start procedure "TransportDevice": makes the device, registers the "Transport"
    // commands with the global command manager and activates the device. False when the device
    // cannot be made.
    static bool startUp();
    // Takes the one device out of the studio, deactivates and releases it, so that the next
    // startUp makes a fresh one; nothing without one. GUI thread.
    static void shutDown();

    // A new device that follows the same transport; its values are copies of this one's.
    CmObject* clone() const override;
    // ITransportDevice2 (which serves as ITransportDevice) under both identifiers.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return PDevice::addRef(); }
    uint32_t release() override { return PDevice::release(); }

    // Becomes the global transport's dependent and the handler of the "Transport" commands, and
    // reads the user's transport settings from the preferences section "Transport". The one
    // device (instance) without a metronome then takes the metronome when it is active
    // (setMetronome), as after a shut-down and a new start-up.
    bool activate() override;
    bool deactivate() override;
    // Writes the user's transport settings into the preferences section "Transport".
    void storeSettings() override;
    bool isActive() const { return active_; }

    // Kind 0: the transport window, opened (and shown) when none is open. Null for other kinds
    // and when no window can be made; the window lives while it is open (no reference).
    UWindow* createView(int32_t kind);

    // The value with that name: a row of the value table, the value "prerolling" (made again
    // when missing), else the first client's value of that name. Null when none; no reference.
    UValue* getValue(const char* name);
    // The controller that holds the device's values (their names are the value table's).
    IController* getValueController() const;
    // The value with the tag, named or not; null when none; no reference.
    UValue* findValue(int32_t tag) const;
    // Setting a value by tag as the generic path does: an edit of the value. Tag 4104
    // ("timeDomain") is never set this way; false for it and for an unknown tag.
    bool setValueByTag(int32_t tag, int32_t value);
    // Query 0 answers the row count of the value table. Any other query answers the tag of the
    // row at index and writes its name, or -1 (name untouched) outside the table.
    int32_t describeValue(int32_t query, int32_t index, String& name) const;
    // Sub-devices whose values a lookup by name falls through to; not referenced, an owner
    // removes its client before it goes.
    bool addClient(UValueContainer* client);
    bool removeClient(UValueContainer* client);

    // A changed value of the device goes to handleValueChange; a change of the global transport
    // runs the follow-up.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The binary form: the version word 0x54320001, the saved values in their own binary forms
    // and the two MIDI record modes. Reading also accepts 0x54320000 (which ends after
    // "syncActive"); the stored position is read and dropped. An unknown version or a short
    // stream fails and changes nothing; a good read applies the settings to the transport.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The attribute form of the project's device set-up; lengths of 0 and switches that are off
    // are not written, and restore takes what is missing as 0 or off.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // "Idle", "EndEdit", "DisplayMessage", "UpdateValue", "Interpret" and "CanInterpret": 1
    // handled, 0 not handled or not possible, -1 refused.
    int64_t notify(FMessage* message) override;
    // The behaviour of a value, dispatched by its tag. Edits of the punch switches and times,
    // the locators and the cycle switch are announced to the device's dependents (a change).
    void handleValueChange(UValue* value);

    // The transport operations of the device's components. Start presses "start" and answers
    // whether the device regards the transport as running (true without a locate target); stop
    // answers whether it was not running. With an external machine attached both go to the
    // machine (the locate target) and answer true; stop reaches it through the stop value, so
    // not when the user cancels the record lock's question.
    bool start() override;
    bool stop() override;
    bool isRunning() override { return running_; }
    // Presses record with the flag, unless the record lock is on and the flag switches it off.
    void setRecord(bool on) override;
    bool isRecording() override;
    double getPosition() override;
    void locateSeconds(double seconds) override;
    double getDisplayPosition() override;
    void setDisplayPosition(double seconds) override;
    void setLocatorsSeconds(double left, double right) override;
    double getLeftLocator() override;
    double getRightLocator() override;
    // Switching on is refused while one-button record is armed.
    void setCycle(bool on) override;
    // False while an external machine decides the cycle ("machallowcycle"): the transport does
    // not cycle then, whatever the panel shows.
    bool isCycle() override;
    double getPreRoll() override;
    void setPreRoll(double seconds) override;
    bool isPreRollOn() override;
    void setPreRollOn(bool on) override;
    double getPostRoll() override;
    void setPostRoll(double seconds) override;
    bool isPostRollOn() override;
    void setPostRollOn(bool on) override;
    bool isPunchIn() override;
    void setPunchIn(bool on) override;
    bool isPunchOut() override;
    void setPunchOut(bool on) override;
    bool isSyncActive() override;
    // On: the timecode source is told "SyncActivate" (an answer with "SyncNotPossible" of 1 or
    // more keeps synchronisation off) and the machine control "TransportActivate". Off: a
    // running transport stops, the devices are told "SyncDeactivate" and "TransportDeactivate".
    // The switch then shows the state, without notification.
    void setSyncActive(bool on) override;
    void touchValue(const char* name) override;
    void addTransportDisplay(ITransportDisplay* display) override;
    void removeTransportDisplay(ITransportDisplay* display) override;
    // A null client is ignored.
    void addVudSlave(IVudTransportClient* client) override;
    int32_t removeVudSlave(IVudTransportClient* client) override;

    // Synchronisation devices, read from the preferences "TimecodeSource" and "MachineControl"
    // (device names in the studio): synchronisation and playback are taken down and brought back
    // as they were, unless restart is off (the synchronisation dialog's form). Clears the
    // frame-rate question's ignore flag.
    void readSyncDevices(bool restart = true);
    // Switches synchronisation off, takes the device (null for none, not referenced: the studio
    // owns it) and switches it on again when "syncActive" is on.
    void setTimecodeSource(PDeviceNode* device);
    // The metronome that follows the click and precount switches (not counted): it is told the
    // switches and "Activate" while either is on, else "Deactivate", now and at every change.
    void setMetronome(TMetronome* metronome);
    // Tells the metronome no pre- or post-roll, and forgets it when it is the one remembered.
    // The device going away as the one device does the same for the one it remembers.
    void removeMetronome(TMetronome* metronome);
    PDeviceNode* getTimecodeSource() const { return timecodeSource_; }
    PDeviceNode* getMachineControl() const { return machineControl_; }
    // A frame rate a synchronisation reader detected; the idle step asks the user whether to
    // switch to it. Answers whether it equals the one reported before. Any thread.
    bool reportFrameRate(int32_t kind);
    // The project's frame rate: timecode displays follow, synchronisation restarts around it.
    void setFrameRate(int32_t kind);
    // When cycle is on: off and on again, so that the readers take the cycle anew.
    void reapplyCycle();
    // Synchronisation settings of the preferences section "Transport" for the readers.
    int32_t getDropOutFrames() const { return dropOutFrames_; }
    // In half frames (the preference doubled).
    int32_t getLockFrames() const { return lockFrames_; }
    int32_t getInhibitMilliseconds() const { return inhibitMilliseconds_; }
    int32_t getTimecodeFlags() const { return timecodeFlags_; }
    // The synchronisation dialog sets them for the readers directly (the lock value in half
    // frames); they reach the preferences when the dialog applies.
    void setDropOutFrames(int32_t frames) { dropOutFrames_ = frames; }
    void setLockFrames(int32_t halfFrames) { lockFrames_ = halfFrames; }
    void setInhibitMilliseconds(int32_t milliseconds) { inhibitMilliseconds_ = milliseconds; }
    void setTimecodeFlags(int32_t flags) { timecodeFlags_ = flags; }
    // Reads the tolerances, the timecode flags and the generators' switches from the "Transport"
    // defaults again (as at construction), keeping each one the section does not hold. GUI thread.
    void readSyncSettings();
    // The machine-control options: the bits below, kFollowsJog and kFollowsMouse at the start.
    enum MachineFlag : int32_t
    {
        kMachineAllowsCycle = 1,
        kMachineFollowsJog = 2,
        kMachineFollowsMouse = 4,
        kMachineSendsStill = 8,
        kMachineSendsShuttle = 16,
    };
    int32_t getMachineFlags() const { return machineFlags_; }
    // The transport's cycle follows "machallowcycle" as setExternalTarget says.
    void setMachineFlag(int32_t flag, bool on);
    // Each flag as 0 or 1 under its key ("machallowcycle", "machfollowsjog", "machfollowsmouse",
    // "machsendstill", "machsendshuttle") in the preferences section "Transport".
    void storeMachineFlags() const;
    // Follows jog and mouse; the others off.
    void resetMachineFlags();

    // Who a locate is meant for while an external machine is attached: kLocateEverywhere moves
    // the machine (the locate target) and the global transport, kLocateTarget the machine only.
    // Without an external machine both run the locate sequence.
    enum LocateReason : int32_t
    {
        kLocateEverywhere = 0,
        kLocateTarget = 8,
    };
    // The locate sequence; false when nothing was located (no target, or jog mode that may not
    // be left).
    bool locate(const TTime& time, LocateReason reason = kLocateEverywhere);
    // After a tempo edit: without an external machine the transport is located at once to the
    // time (a running transport plays on from there); with one, a transport that runs or starts
    // is stopped, the machine and the transport are located and started again. GUI thread.
    void relocate(const TTime& time);
    // Only the display position changes; the real locate follows after the delay in the idle
    // step, or at the next start. Not direct, while an external machine is attached and follows
    // the mouse and the device winds neither forward nor backward itself, the machine is located
    // at once instead.
    void setPosition(const TTime& time, bool direct = false);
    // The synchronisation readers' and the machine-control master's position: shown, and located
    // after the delay as setPosition does. Ignored while an external machine is attached and the
    // device jogs without a shuttle or wind, or shuttles by itself after the machine refused.
    void followExternalPosition(const TTime& time);
    // Drops the locate a shown position is waiting for.
    void cancelDelayedLocate() { pendingLocateDeadline_ = 0.0; }
    bool hasDelayedLocate() const { return pendingLocateDeadline_ > 0.0; }
    // Sets the locators, their values and the punch points; with play cycles from the left
    // locator (less the pre-roll when it is on). Nothing while recording is engaged.
    void setLocators(const TTime& left, const TTime& right, bool play);
    void getPosition(TTime& out) const;
    void getDisplayPosition(TTime& out) const;
    void getLeftLocator(TTime& out) const;
    void getRightLocator(TTime& out) const;
    // The project end: the largest value of "time" and "displayTime".
    void setEnd(const TTime& end);
    void getEnd(TTime& out) const;
    const TTime& getStartPosition() const { return startPosition_; }
    // The project's start and display offset as its setup gives them, and its bar offset
    // (added to the bar field of musical displays). Setting a different one refreshes the
    // device's time values.
    void setProjectStart(const TTime& start);
    const TTime& getProjectStart() const { return projectStart_; }
    void setDisplayOffset(const TTime& offset);
    const TTime& getDisplayOffset() const { return displayOffset_; }
    void setBarOffset(int32_t bars);
    int32_t getBarOffset() const { return barOffset_; }
    // The time shown for project time 0, the project's timecode start: the project start minus
    // the display offset, in the start's domain.
    TTime getTimecodeStart() const;
    // The display format: "timeDomain" takes the kind and "timeFormat" its domain, as the user
    // chooses them.
    void setDisplayKind(int32_t kind);
    // The time kind "timeDomain" shows.
    int32_t getDisplayKind() const;
    // The record settings as their values hold them; the MIDI cycle mode 4 (stacked) reads as 3,
    // and the stack mode tells 4 from 3.
    bool isEditMode() const { return intOf(kEditMode) != 0; }
    int32_t getAudioRecordMode() const { return intOf(kAudioRecordMode); }
    int32_t getMidiRecordMode() const { return intOf(kMidiRecordMode); }
    int32_t getMidiCycleRecordMode() const;
    int32_t getMidiCycleStackMode() const;
    // The one device's (instance) timecode start in seconds as it last published it when its
    // project start or display offset changed, for the MIDI input, task and driver threads; 0
    // while there is no device. Any thread, real-time ones included.
    static double getPublishedTimecodeStartSeconds();
    // Incoming timecode in seconds to project seconds: the published timecode start subtracted,
    // and the result taken within half a day of it (timecode wraps after 24 h of its labels,
    // daySeconds, which at 29.97 frames a second is not 86400): one more than half a day before
    // it is the next day's, one half a day or more after it the day before's, as a pre-roll from
    // 23:59 before a start at 00:00. Any thread.
    static double timecodeToProjectSeconds(double timecodeSeconds, double daySeconds);
    // The receiver of start, stop and locate; null gives the global transport again.
    void setLocateTarget(ITransport* target);
    ITransport* getLocateTarget() const { return locateTarget_; }
    // The external machine of the machine-control master, which takes shuttles, winds and the
    // end of jogging; not owned. Null detaches it and forgets its shuttle and cycle state. The
    // transport cycles as "cycle" asks unless the machine now decides the cycle.
    void setExternalTarget(ITransportControlMaster* machine);
    // The active project's marker track, whose markers the marker buttons and commands locate
    // to and set; null leaves them doing nothing. The device holds one reference. GUI thread.
    void setMarkerSource(IMarkerTrack* source);
    IMarkerTrack* getMarkerSource() const { return markerSource_; }
    // The text of the "message" value.
    void getMessage(String& out);

    // The clock of winding, shuttle and jog; null installs the default clock. Not owned.
    void setShuttleClockProvider(IShuttleClockProvider* provider);
    IShuttleClockProvider* getShuttleClockProvider() const { return shuttleClock_; }
    // The zoom of a time editor, stored in any case; in the adjust-to-zoom wind mode the wind
    // speed becomes the larger of 4 and 250 times it. The scrub clock limits the jog's and the
    // mouse's speed by it.
    void setZoom(double secondsPerPixel);
    // The last zoom a time editor reported; 0 while none has.
    double getZoom() const { return zoomSecondsPerPixel_.load(std::memory_order_relaxed); }
    // Wind settings: mode 1 adjusts to the zoom, 0 keeps the fixed speed factor.
    void setWindMode(int32_t mode) { windMode_ = mode; }
    int32_t getWindMode() const { return windMode_; }
    void setFixWindSpeed(double factor) { fixWindSpeed_ = factor; }
    double getFixWindSpeed() const { return fixWindSpeed_; }
    void setFastWindFactor(double factor) { fastWindFactor_ = factor; }
    double getFastWindFactor() const { return fastWindFactor_; }
    double getCurrentWindFactor() const { return currentWindFactor_; }
    bool isWinding() const { return forwarding_ || rewinding_; }
    // True while the shuttle or jog runs the transport (the "jogActive" switch is on).
    bool isShuttling() const;
    // isShuttling and isWinding of the one device (instance) as it last published them after an
    // edit of its values or a change of its buttons, for the MIDI input and transport clock
    // threads; false while there is no device. Any thread.
    static bool isShuttlingPublished();
    static bool isWindingPublished();
    // Record and sync both on, as the one device last published them: a start the
    // synchronisation source gives then records. Any thread.
    static bool isRecordUnderSyncPublished();
    // Has the displays show the transport's position again, through the GUI thread's message
    // queue; any thread but a real-time one.
    void locateDisplays();
    // Running, winding, or an external machine shuttling.
    bool isMoving() const { return running_ || forwarding_ || rewinding_ || externalShuttling_; }
    bool isCountingIn() const { return countingIn_; }

    // Jog mode: on lights stop and start and takes the transport into its jog state (stopping
    // it first); off centres the shuttle wheel. The transport is located again when its state
    // changed.
    void setJogMode(bool on);
    // Sets the "message" value to the text later, through the GUI thread's message queue; any
    // thread.
    void displayMessage(const char16_t* text);
    // The "Transport" command "Shuttle Play ..." or a wind command held while its key is down:
    // without a key (menus, macros) the value toggles; with one that is on it goes off; else it
    // is on until the key that triggered it is let go, the user interface running meanwhile.
    void hold(int32_t tag, int32_t keyCode);

    // The MIDI activity meters: a level above the meter is added to it, up to 127; the idle step
    // lets them fall.
    void signalMidiIn(int32_t level);
    void signalMidiOut(int32_t level);

    // Sets the lights of start, stop, forward, rewind and record from the state, without
    // notification.
    void updateButtonStates();

    // The switches of the "Transport" preference page, process-wide.
    static bool isReturnToStartOnStop();
    static void setReturnToStartOnStop(bool on);
    static bool isDeactivatePunchInOnStop();
    static void setDeactivatePunchInOnStop(bool on);
    static bool isStopPlaybackWhileWinding();
    static void setStopPlaybackWhileWinding(bool on);
    static bool isStopAfterAutoPunchOut();
    static void setStopAfterAutoPunchOut(bool on);

protected:
    ~TransportDevice() override;

private:
    // The one device publishes its shuttling, winding, record under sync and its timecode start,
    // for the other threads.
    void publishMotion() const;
    void publishTimecodeStart() const;
    // Tells the metronome the pre- and post-roll as they are now, for the transport's task. At
    // every value change and idle, so that also lengths and switches set without an edit notice
    // reach it.
    void publishRolls();
    void buildValues();
    UValue* makeValue(int32_t row);
    TTimeValue* timeValue(int32_t tag) const;
    int32_t intOf(int32_t tag) const;
    // Sets without notification; the bound controls redraw.
    void show(int32_t tag, int32_t state);
    // Every time value of the device announces a change, so that its displays redraw.
    void refreshTimeValues();
    void tellMetronome();
    // Sets to 1 with notification.
    void press(int32_t tag);
    // Sets to the inverse with notification.
    void toggle(int32_t tag);
    TGTransport* transport() const;
    bool transportRunsOrStarts() const;

    // The locators, cycle, pre- and post-roll switches and punch switches to the transport, and
    // the position shown and located again.
    void applySettings();
    void readSettings();
    // The idle step: the position display follows the transport, a shown position is located
    // once its delay has passed, the tempo and signature follow the position and their tracks,
    // and the meters fall.
    void idle();
    // The idle step's question about a detected frame rate.
    void askFrameRate();
    void followTransport();
    // Drops the dependency on the followed transport.
    void stopFollowing();
    // "signature" shows the numerator and denominator of the bar at the position.
    void showSignatureAt(const TTime& position);
    void onStart();
    void onStop();
    // The stop of a pressed stop value, with the record-pressed and started-by-device flags as
    // they were.
    void finishStop(bool pressedRecord, bool startedHere);
    // Rewind, forward, fast rewind and fast forward off, without notification.
    void releaseWindValues();
    void onRecord();
    // With "Stop after Automatic Punch Out" and punch-out on, the cycle off and the start position
    // before the right locator: the transport stops at the right locator (plus the post-roll when
    // it is on) and locates there.
    void setPunchOutStop();
    void onWind(int32_t tag);
    // Tells the external machine that the shuttle ends. True when the machine ran the shuttle
    // and took its end; otherwise the device was shuttling by itself, and the wind lights go out.
    bool endExternalShuttle();
    // Offers the shuttle speed to the external machine: true when it took it.
    bool offerExternalShuttle(double speed);
    // An external machine decides the cycle (the transport's cycle stays off meanwhile).
    bool machineControlsCycle() const;
    // After the machine or "machallowcycle" changed: the transport cycles when "cycle" is on and
    // no machine decides it (the transport's cycle is left as it is while recording is engaged).
    void followMachineCycle();
    // The idle step's cycle on an external machine: at the end point it is stopped, located to
    // the left locator (less the pre-roll when it is on) and started, one step per idle.
    void runMachineCycle();
    void onShuttlePlay(int32_t tag);
    // The wind direction of a shuttle the device runs: presses forward or rewind, or with an
    // external machine (which refused the shuttle) sets the winding and its lights only.
    void windWithShuttle(bool forward);
    void onShuttleWheel();
    void onJog();
    void onJogStep(bool right);
    // The end of jog mode once the clock has come to rest (or cannot hold): stop, locate to
    // where the clock has got to, and start when a start waits.
    void endJogAt(const TTime& position);
    // "Do you want to stop recording?": true when the user chose to stop.
    bool askStopRecording();
    void onOneButtonRecord();
    void recordSwitch();
    // Locates to the start of the record start's bar and has the metronome count in; the
    // metronome starts the transport and the recording when it has counted.
    void beginCountIn();
    // Runs the view component "SyncDialog" made for the device, when it is a TSyncDialog.
    void openSyncDialog();
    // Tells the metronome to stop counting in; the record switch goes off. Nothing without a
    // count-in.
    void stopCountIn();
    // "tempo": in the tempo track's fixed state the track takes it as its fixed tempo; the value
    // then shows the track's tempo at the display position.
    void onTempo();
    // "signature": the signature track gives the bar at the display position the value's
    // signature; the value then shows what the track answers there.
    void onSignature();
    // "masterOn": the tempo track is active when on, in its fixed state when off; the device
    // announces a change.
    void onMasterOn(bool on);
    // The transport's position as a musical time (bar and beat kept across a tempo change);
    // false without a musical domain.
    bool musicalPosition(TTime& out) const;
    // A tempo edit made here keeps the transport at the bar it stood at. A transport that plays
    // on its own clock follows the new tempo by itself.
    void keepBarAfterTempoEdit(const TTime& bar);
    // The command "Project" / "Open Tempo Track"; nothing where no one takes it.
    void openTempoTrack();
    // The metronome's own dialog, or the "Metronome Setup" dialog when there is no metronome.
    void openMetronomeSetup();
    // The transport's dependents read the device's settings again (a deferred change of the
    // transport).
    void rereadTransportSettings();
    void onCycle();
    void onLocators();
    // A punch switch or time goes to the transport.
    void onPunch(int32_t tag, bool on);
    void onTime();
    void onTimeFormat();
    void onTimeFormat2();
    void onSwapTimeFormats();
    void onRecordModes(bool fromRecordMode);
    void nudgeFrames(bool forward);
    void nudgeCursor(bool forward);
    void nudgeBar(bool forward);
    void returnToZero();
    void gotoEnd();
    // Marker actions (transportdevicemarkers.cpp); each does nothing without a marker source.
    // The nearest marker after (before) the display position; none: the project end (0 s).
    void gotoNeighbourMarker(bool next);
    // Marker n, or cycle marker n when n is no position marker.
    void gotoMarker(int32_t id);
    void gotoCycleMarker(int32_t id);
    // The locators to cycle marker n, without playing.
    void recallCycleMarker(int32_t id);
    // Marker n (-1: a new one) at the display position.
    void setMarkerHere(int32_t id);
    // With "setCycleOnLocateMarker" on, the locators go to every cycle marker starting at the time.
    void followCycleMarkerAt(double seconds);
    // The marker commands of the "Transport" category: their answer, or kNoMarkerCommand for a
    // name that is none of them.
    static constexpr int32_t kNoMarkerCommand = -2;
    int32_t performMarkerCommand(const std::string& text);

    int32_t interpretCommand(GAction* action, bool perform);
    int32_t performCommand(GAction* action, const FString& name);
    // Hands the command to the open transport window's controller, opening the window first
    // when asked; false when there is no window.
    bool passToWindow(GAction* action, bool open);

    IPtr<UValueContainer> values_;
    std::vector<UValueContainer*> clients_;
    ITransport* locateTarget_ = nullptr;
    ITransportControlMaster* externalMachine_ = nullptr;
    // The external machine took the running wind or shuttle.
    bool externalShuttling_ = false;
    // The external machine refused the last wind or shuttle: the device shuttles by itself and
    // locates the machine along.
    bool shuttlingWithoutExternal_ = false;
    // The machine-control cycle: 0 watching, 1 armed, 2 stopped at the end, 3 located to the
    // start.
    int32_t machineControlState_ = 0;
    IMarkerTrack* markerSource_ = nullptr;
    TGTransport* followed_ = nullptr;
    TTime startPosition_;
    TTime projectStart_;
    TTime displayOffset_;
    int32_t barOffset_ = 0;
    double pendingLocateDeadline_ = 0.0;
    double lastShownDisplaySeconds_ = -1.0;
    bool active_ = false;
    IShuttleClockProvider* shuttleClock_ = nullptr;
    double fixWindSpeed_ = 4.0;
    // Read by the scrub clock's jog on the transport's clock thread.
    std::atomic<double> zoomSecondsPerPixel_{0.0};
    // The transport's sample rate and factor the time values were last given.
    double followedRate_ = 0.0;
    double followedRateFactor_ = 1.0;
    double fastWindFactor_ = 4.0;
    double currentWindFactor_ = 4.0;
    int32_t windMode_ = 1;
    bool running_ = false;
    bool forwarding_ = false;
    bool rewinding_ = false;
    bool recordingEngaged_ = false;
    // The metronome counts in towards the recording.
    bool countingIn_ = false;
    bool startedByDevice_ = false;
    bool recordPressed_ = false;
    bool oneButtonRecord_ = false;
    // Jog, shuttle and the stops and starts that wait for the shuttle clock.
    double shuttleStart_ = 0.0;
    double deferredStartDeadline_ = 0.0;
    double deferredStopDeadline_ = 0.0;
    bool startWaiting_ = false;
    // An edit of the position: its first step seen, and whether the transport played then.
    bool timeEditBegun_ = false;
    bool timeEditWhileRunning_ = false;
    bool shuttleNotedRunning_ = false;
    std::vector<ITransportDisplay*> displays_;
    std::vector<IPtr<TVudSlave>> vudSlaves_;
    PDeviceNode* timecodeSource_ = nullptr;
    TMetronome* metronome_ = nullptr;
    PDeviceNode* machineControl_ = nullptr;
    std::atomic<int32_t> lastDetectedFrameRate_{-1};
    int32_t dropOutFrames_ = 10;
    int32_t lockFrames_ = 6;
    int32_t inhibitMilliseconds_ = 500;
    int32_t timecodeFlags_ = 0;
    int32_t machineFlags_ = kMachineFollowsJog | kMachineFollowsMouse;
};

} // namespace vorn
