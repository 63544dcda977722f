// MMidiTrack, the implementation object of a MIDI track: its port objects, input connection,
// MIDI channel number, program, drum-map name and flags with their stored forms; a client of the
// process-wide MIDI player while connected, marked to be collected again when its content
// changes.
#pragma once

#include "devices/psolohandler.h"
#include "engine/mtrack.h"
#include "midi/mmidichannelstate.h"
#include "midi/mmidichasestate.h"
#include "midi/pmidiport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace vorn {

class MPlayer;
class PMidiChannel;

// The track is the receiver of its input port object: input arrives on the thread that delivers
// it (a MIDI input thread).
class MMidiTrack : public MTrack, public PSoloHandler, public IMidiReceiver
{
public:
    VORN_DECLARE_CMCLASS(MMidiTrack, MTrack)

    // The MIDI track's own flag word (hasMidiFlag); every bit is set and cleared alone, with no
    // further effect.
    enum MidiFlags : uint16_t
    {
        kDrumMapNamed = 0x2,
        // Record-disabled because another track records in an editor with editor record solo.
        kRecordDisabledByEditor = 0x4,
        kArmedBeforeEditorRecord = 0x8,
        kPlaybackLive = 0x10,
        // Input is taken regardless of record enable.
        kMonitoring = 0x40,
        kReenableRecordAfterStop = 0x80,
        kEditingRecordPart = 0x100,
        kRecordInterrupted = 0x200,
        kReplaceRecording = 0x400,
        kStopWithoutUndo = 0x800,
    };
    // The channel number that lets events keep their own channel.
    static constexpr int32_t kAnyChannel = -1;

    // Without port objects: they are made when the track is restored or read (the class
    // registry's form).
    explicit MMidiTrack(MRoot* root = nullptr);
    // With the output connection record, the port objects "MIDI In" and "MIDI Out" and a
    // channel object of its own.
    MMidiTrack(MRoot* root, const MTrackConnection& output);
    // Shares the other's port objects and channel object; copies its settings, input
    // connection and solo flags. Not connected and no player's client, as MTrack's copy;
    // connecting makes it the receiver of the shared input port, which the other's
    // destruction then leaves connected.
    MMidiTrack(const MMidiTrack& other);

    CmObject* clone() const override { return new MMidiTrack(*this); }

    // Connecting makes the track a client of the process-wide MIDI player when one exists and
    // activates its channel object, which the MIDI mixer device lists while the track belongs
    // to a project; in a project the track also joins the solo manager, linked with its
    // channel, so that a solo or mute of either reaches the other. The output port is connected
    // to the port the output connection names and the input port to the one the input
    // connection names; a missing port is replaced by a stand-in until it comes back.
    // Disconnecting undoes it all (the input connection first takes the names of the port the
    // input is connected to) and ends the notes the track left sounding. GUI thread.
    bool connect() override;
    bool disconnect() override;
    // The player collects the track again at the GUI system's next idle pass, so that an edit
    // to a playing project is heard (what the track's sending handed its output before goes out
    // as it was, and once, unless the edit took it away: then the output is rid of it). Nothing
    // while the track is no player's client.
    void invalidateRange(double start, double end) override;
    // The player whose client the track is; null while it is none.
    MPlayer* getPlayer() const { return player_.get(); }

    // Playback is silent while the track is muted (the event's mute) or the solo manager mutes
    // it (its own mute, its channel's, or another track's solo).
    bool isPlaybackMuted() const { return MTrack::isMuted() || PSoloHandler::isMuted(); }
    // Muting drops what the output's connections still hold of the track and ends the notes it
    // left sounding, so that nothing more is heard from the mute on; unmuting has the player
    // collect the track again at once, so that it plays on from the engine position. The
    // change is announced.
    bool setMuted(bool muted) override;
    // The solo manager's mute, with the same effect on playback. Answers the request.
    bool applyMute(bool on) override;
    // Moves the queued events that start before the engine time to the output port, each sent
    // by the track (its sender) with its start in engine time (flag kInputClockTime), a channel
    // message on the track's MIDI channel (its own with kAnyChannel or a number beyond 15, which
    // only a damaged file gives), and notes them in the channel state; while playback is muted
    // they are taken without being sent, and a note the channel state holds as sounding (the
    // same start and end) is not sent again. While nothing is connected to the output port they
    // are taken and dropped. The player's transport task: no allocation and no wait; while the
    // GUI thread holds the channel state's lock an output change or an unmute sends them to the
    // output as it ends, a mute, a stop or a closing leaves them to the next call.
    void sendQueuedEvents(double before) override;
    // At the transport's stop, and at a reset, the queue is dropped, the output's connections
    // drop what they still hold of the track and the notes sounding at the engine position end.
    void stopPlayback() override;
    void resetPlayback() override;
    // A locate's start drops what a chase gathered before. Its end keeps of the chased notes
    // those still sounding at the time and queues, ahead of them, the messages that bring the
    // output to the chased state (each continuous message's last value, MMidiChaseState), at
    // the time, or at the earliest start of those notes when it lies before: an output sends
    // in time order, and the state must reach it before the notes it colours. The end of a
    // refresh (the player collecting the track again) ends at once, by no sender, the notes
    // sounding that it no longer finds, stamps the state by the notes it strikes, not by those
    // the channel state holds as sounding, and queues only the chased values the output
    // does not hold from what the track last sent it (MMidiChaseState::emit), after the returns
    // to rest of what the track holds away from rest there (pressure, pitch bend, the pedals)
    // that the chase no longer gives. The player's lock is held (the transport's task or, for a
    // refresh, the GUI thread).
    void beginLocate() override;
    void endLocate(double time) override;
    // The engine time before which the track's sending has handed its output everything that
    // fell due (the bound of its last pass that sent), so that a refresh does not hand it over
    // again; minus infinity after a locate's start, a closing (a stop, a reset, a mute, leaving
    // the project, an output change) or while nothing hears the track. Any thread.
    double getSentBefore() const { return sentBefore_.load(); }
    // Whether the sending handed the output this event (the same message at the same time, of
    // the same length), collected again by a refresh before the sent-up-to time: the output
    // holds it then, and the refresh leaves it there. An event the edit entered or changed there
    // answers false and is still heard. The refresh's thread, under the player's lock.
    bool wasHanded(const PMidiEvent& event);
    // The end of a refresh: what the sending handed the output for the time or later and the
    // refresh no longer collected (a note removed, moved or changed, its part muted or removed)
    // is withdrawn from the output, one event at a time, so that the track's other events and
    // those of other senders stay; the channel state forgets the notes withdrawn. Then what the
    // refresh queued before the time the sending had reached goes to the output at once, the
    // chased state first, as the sending would have handed it. The player's lock is held (the GUI
    // thread).
    void endRefresh(double time) override;
    // What the player's chase hands the track, under the player's lock: a note is held for the
    // locate's end; the value of another message becomes the last of its kind in the chase
    // state, on the track's MIDI channel unless it keeps its own. The queue takes a reference to
    // a note it holds. No allocation, no wait. A note heldOver is one a refresh's chase starts
    // at the start of the cycle's turn, where the wrap struck it, sounding from before the turn:
    // found sounding from there, it sounds on as the wrap struck it, whatever end the chase
    // gives it now (locators moved in the turn end the turn elsewhere), once a turn.
    void chaseEvent(PMidiEvent* event, bool heldOver = false);

    // The channel's record-enable and monitor switches: while either is on the track takes its
    // input (and is an idle client of the GUI controller, for its meter); monitoring also sets
    // kMonitoring. When the track stops taking input, the notes it passed thru that still sound
    // end, after what it passed thru and holds away from rest (pressure, pitch bend, the
    // sustain, sostenuto and hold 2 pedals) goes back, those of a delivery running meanwhile
    // too (the switch-off waits for it). GUI thread (the channel calls it on a change;
    // connecting takes the channel's switches, disconnecting stops taking input).
    void setInputSwitches(bool recordEnabled, bool monitoring);
    bool isInputTaken() const { return inputTaken_.load(); }
    // The channel's record-enable switch; false without a channel. GUI thread.
    bool isRecordEnabled() const;
    // The input thread's delivery: a taken channel message goes thru to the output port at once
    // (marked immediate, so that no output ends a note-on of it), on the track's MIDI channel
    // (its own with kAnyChannel or a number beyond 15), a note-off on the channel its note-on
    // went out on, sent by the track, and moves the activity meter. A return to rest of a
    // pedal, the wheel or the pressure that another input channel still holds away on the
    // output channel is not passed: the output's returns to rest go out with the last of them.
    // System exclusive, system messages and "All Notes Off" (controller 123) are filtered, as the
    // MIDI filter's defaults ask.
    // Answers 0, so that the input goes on to its other receivers. No allocation beyond the
    // event pool, no lock, no wait.
    int32_t receiveEvent(PMidiEvent* event) override;
    void dropEventsOf(const void*) override {}
    // The MIDI input activity meter, 0 to 127: the velocity of the last note-on taken, 64 for
    // another message. Any thread.
    int32_t getInputActivity() const { return int32_t(activity_.load() & 0xFFFFFFFF); }
    // "Idle": the meter decays (by 2 once the hold time after the last input is over, else by
    // 1); answers 1. Other messages as MTrack answers them. GUI thread.
    int64_t notify(FMessage* message) override;
    // The idle decay in its two steps, apart so that an input taken between them can be shown
    // to stand: what the meter falls to from what it shows and its hold time at the engine
    // time, and the fall, made only while the meter still shows what was read (an input taken
    // since keeps its level and hold time for this step). GUI thread.
    struct ActivityDecay
    {
        uint32_t inputs;
        int32_t from;
        int32_t to;
        double holdFrom;
        bool endsHold;
    };
    ActivityDecay planActivityDecay(double now) const;
    void applyActivityDecay(const ActivityDecay& decay);

    // The port objects, no reference added; null until made.
    PMidiInput* getMidiInput() const { return midiInput_.get(); }
    PMidiOutput* getMidiOutput() const { return midiOutput_.get(); }
    PPort* getInputPort() const override { return midiInput_.get(); }
    PPort* getOutputPort() const override { return midiOutput_.get(); }
    const MTrackConnection& getInputConnection() const { return inputConnection_; }
    // Sends the track's output to the port (null: to none): the notes the track left sounding
    // end first, those it passed thru on the ports they sound on (after what it passed thru and
    // holds away from rest goes back there); the output port leaves every port it was
    // connected to and is connected to the given one, whose identifier becomes the
    // default output of new MIDI tracks; the output connection names the port (no port for
    // null), so that the track finds it again after its project is saved and opened. The change
    // is announced deferred. The track has no channel chain: its output port is its direct
    // output. GUI thread; the transport task's sending does not wait for the change, and what a
    // pass of it skips meanwhile goes to the new port as the change ends. True.
    bool setOutputPort(PPort* port);
    // Connects the track's input port to the port (null: to none) after it leaves every port it
    // was connected to, ending the notes passed thru that still sound, whose keys' releases no
    // longer come, after what was passed thru and held away from rest goes back; the input
    // connection names the port (no port for null). The change is announced deferred. GUI
    // thread. True.
    bool setInputPort(PPort* port);
    // The input connection takes the names of the registered port the input port is connected
    // to; without one it keeps its names.
    void updateInputConnection();
    // The channel object; null until made (a track of the class registry's form before it is
    // restored or read). No reference added.
    PMidiChannel* getChannel() const { return channel_.get(); }
    // Also the mixer index of the channel object the track owns, which places it in the MIDI
    // mixer.
    void setMixerIndex(int32_t index) override;
    // 0 to 15, or kAnyChannel.
    int32_t getMidiChannelNumber() const { return midiChannel_; }
    // A number beyond 0 to 15 sets kAnyChannel, as a stored one is read. A change of channel
    // first brings back to rest, at once, what the track holds away from rest on the channels
    // but the new one, on every channel for kAnyChannel (pressure, pitch bend, the pedals), where
    // its later messages need not go; the notes sounding there end as the output ends them. The
    // channel object shows the number; the change is announced. True.
    bool setMidiChannelNumber(int32_t channel);
    // The channel after the one of the track whose channel object the MIDI mixer device lists
    // before this track's (from its third place on), else the count of listed channels, both
    // modulo 16.
    void assignDefaultMidiChannel();
    // -1 when none.
    int32_t getBank() const { return bank_; }
    int32_t getPatch() const { return patch_; }
    int32_t getPresetIndex() const { return presetIndex_; }
    // The stored preset object not yet matched with a device's presets; null when none. No
    // reference added.
    CmObject* getPresetObject() const { return presetObject_.get(); }
    // Keep the values as read from a file; sending the program to the output is not done here.
    void setProgram(int32_t bank, int32_t patch)
    {
        bank_ = bank;
        patch_ = patch;
    }
    // Null leaves no preset object; the track holds a reference to one.
    void setPreset(int32_t index, CmObject* object)
    {
        presetIndex_ = index;
        presetObject_ = object;
    }
    const FString& getDrumMapName() const { return drumMapName_; }
    bool hasMidiFlag(uint16_t flag) const { return (midiFlags_ & flag) != 0; }
    void setMidiFlag(uint16_t flag, bool on) { midiFlags_ = on ? (midiFlags_ | flag) : (midiFlags_ & ~flag); }

    // After MTrack's values (the input connection first taken from the input port's
    // connection): "Input Type", "Input Device Name", "Input Channel ID", "Input Port
    // Name", "Solo Flags" (never the soloed bit), "DrummapName" (while a name is set), "Midi
    // Channel", "Bank", "Patch", "PresetIndex" and "PresetObject" (while one is held), then the
    // channel object's own entries.
    bool store(FAttributes& attributes) const override;
    // Connection kind 2 of either side becomes 3; "Bank", "Patch" and "PresetIndex" absent give
    // -1; missing port objects are made ("Midi In", "Midi Out"). A channel object archived
    // under "OutputChannelData" (older lists) becomes the track's; otherwise the channel, made
    // when missing, takes its entries (a list without them keeps the channel's values). Either
    // then takes the track's settings. False, with nothing changed, when the channel's entries
    // or archive are damaged; false when MTrack refuses.
    bool restore(const FAttributes& attributes) override;
    // After MTrack's record (the input connection first taken from the input port's connection
    // while the track is connected): int16 input kind, input device name, int16 input channel
    // identifier, input port name (archived strings), int32 MIDI channel, int32 solo flags
    // (never the soloed bit), int32 0, the channel object, an int16 flag and, when it is 1, the
    // drum-map name. Reading takes the solo flags from class version 1, the channel object from
    // 2 (a new one when the record holds none, as older files have it; a stored one takes the
    // track's settings) and the drum-map name from 3; false on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMidiTrack() override;

private:
    void leavePlayer();
    void takeInput(bool taken);
    // Takes the notes passed thru and not yet ended, and hands each one's note-off, sent by the
    // track, to the sending function. GUI thread.
    template <class Send> void endThruNotes(Send send);
    // The sending of sendQueuedEvents, the channel state's lock held.
    void sendDueEvents(double before);
    // Counts the message the output was sent among those that move values on its channel (a
    // system-exclusive one on every channel) and notes the count it made.
    void noteValueMove(const PMidiEvent& sent);
    // Sends what a pass of the task skipped while the GUI thread held the channel state's lock
    // left due, once the lock is let go. GUI thread.
    void sendSkippedPass();
    // Follows a change of the playback mute from before to now.
    void playbackMuteChanged(bool before, bool now);
    // The output's connections drop the track's events, then the notes sounding at the time
    // end; muting also stops sendQueuedEvents sending.
    void silenceOutput(double time, bool muting);
    // Sends, at once and with no sender, what brings the output back to rest: a note-off for
    // each note sent that sounds at the time (all of them for a negative time), pitch bend and
    // pressure back to rest. The channel state's lock is held.
    void closeNotes(double time);
    // The time the track's notes are closed at: the transport's engine position (its copy for
    // other threads), -1 (every note sent) without a transport. Any thread.
    static double enginePositionNow();
    // Makes the port objects that are missing, named as given.
    void makePorts(const char* inputName, const char* outputName);
    // Takes the channel object (a new one for null) and makes it follow this track.
    void attachChannel(PMidiChannel* channel);
    // The channel object follows this track (a copy shares the channel of the track it was
    // made from, which goes on following that one).
    bool ownsChannel() const;
    // Whether the MIDI mixer device lists the channel object: while connected in a project.
    void listChannel(bool listed);

    IPtr<MPlayer> player_;
    MTrackConnection inputConnection_;
    IPtr<PMidiInput> midiInput_;
    IPtr<PMidiOutput> midiOutput_;
    IPtr<PMidiChannel> channel_;
    uint16_t midiFlags_ = 0;
    // Read by the input thread for the thru.
    std::atomic<int32_t> midiChannel_{0};
    std::atomic<bool> inputTaken_{false};
    // The meter's level (low 32 bits) with the count of inputs that stored one (high 32 bits): a
    // note leaving the level the decay read still counts as new.
    std::atomic<uint64_t> activity_{0};
    // The transport's engine position until which the meter holds; -1 when none.
    std::atomic<double> activityHoldUntil_{-1.0};
    // The notes passed thru and not yet ended, one bit per channel and key: set and cleared by
    // the input thread, ended by the GUI thread when the track stops taking input.
    std::atomic<uint64_t> thruNotes_[16 * 128 / 64]{};
    // For each channel and key of the input, the output channel plus one of its note passed thru
    // and not yet ended, 0 for none: its note-off goes out there; kThruEnded for a note ended
    // when the track stopped taking input, the output went to another port or the input to
    // another source: its note-off is dropped. Set and cleared by the input thread, marked
    // ended by the GUI thread.
    static constexpr uint8_t kThruEnded = 0xFF;
    std::atomic<uint8_t> thruChannels_[16 * 128]{};
    // What the thru holds away from rest, for each output channel and held place (index
    // channel * kHeld + place; the held values of MMidiChannelState: pressure, pitch bend, the
    // pedals): the input channels (a bit each) whose move away from rest passed thru there and
    // has not come back. The output returns to rest as the last of them comes back, though the
    // track's channel has changed since, and with the notes passed thru, whose pedals would hold
    // them on. Set and cleared by the input thread, emptied by the GUI thread.
    std::atomic<uint16_t> thruHolders_[16 * MMidiChannelState::kHeld]{};
    // The input threads' deliveries that may pass an event thru, counted from before they look
    // at inputTaken_ until the event has gone out: the GUI thread ends the notes passed thru
    // only once none runs.
    std::atomic<int32_t> thruDeliveries_{0};
    FString drumMapName_;
    int32_t bank_ = -1;
    int32_t patch_ = -1;
    int32_t presetIndex_ = -1;
    IPtr<CmObject> presetObject_;
    MMidiChannelState channelState_;
    // What a chase gathers between a locate's start and end (guarded by the player's lock):
    // the notes it found, in time order, and the last values of the other messages.
    PEventQueue chasedNotes_;
    // The keys (channel << 7 | pitch, as collected) of the notes the chase handed over held over
    // a cycle's turn, from a locate's start to its end.
    uint64_t heldOverKeys_[MMidiChannelState::kChannels * MMidiChannelState::kNotes / 64] = {};
    MMidiChaseState chaseState_;
    // The values the track last sent to its output, per channel, which a refresh's chase
    // compares with: noted as they go out and emptied by a closing or a change of the output's
    // ports, under the channel state's lock, and read by a refresh under the player's lock, which
    // the task's sending holds too.
    MMidiChaseState sentState_;
    // The output's count of connection changes when sentState_ was noted: a port connected since
    // (through setOutputPort or straight to the output port, as the port registry does) never
    // received what the table holds.
    std::atomic<uint32_t> sentOverChanges_{0};
    // Per channel, the count of messages other than notes sent or passed thru by any track that
    // the track's own last such message made (noteValueMove): another count at a refresh leaves
    // what sentState_ holds for the channel unknown.
    uint32_t valueMovesSeen_[16] = {};
    // The time before which the task's pass that found the channel state's lock held would have
    // sent; kNoSkippedPass when there is none.
    static constexpr double kNoSkippedPass = -std::numeric_limits<double>::infinity();
    std::atomic<double> skippedPassBefore_{kNoSkippedPass};
    std::atomic<double> sentBefore_{-std::numeric_limits<double>::infinity()};
    // What the sending handed the output, by time and message as collected: a fixed ring whose
    // oldest entry gives way (an event it no longer names is handed over again by a refresh).
    // Entries of an earlier round (before a locate's start or a closing) name nothing. Guarded by
    // the channel state's lock.
    // The message as collected and the status it went out with (on the track's channel); a
    // refresh marks the entries it collected again as wanted, and those the sending hands over
    // while it runs.
    struct Handed
    {
        double time = 0.0;
        double length = 0.0;
        uint32_t round = 0;
        uint8_t status = 0, data1 = 0, data2 = 0;
        uint8_t sentStatus = 0;
        bool named = false;
        bool wanted = false;
    };
    static constexpr size_t kHandedRoom = 512;
    std::array<Handed, kHandedRoom> handed_{};
    size_t handedNext_ = 0;
    std::atomic<uint32_t> handedRound_{0};
    // From a refresh's start to its end: what the sending hands over meanwhile comes from the
    // queue the refresh fills, so its entries are wanted.
    std::atomic<bool> refreshing_{false};
    // Guarded by the channel state's lock: whether sendQueuedEvents sends.
    bool silenced_ = false;
};

} // namespace vorn
