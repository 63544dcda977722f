// TMetronome, the studio device "Metronome": MIDI and audio clicks on the beat or count-base
// grid while the transport runs, accented on each bar's first beat, and the count-in that
// clicks the bars before a recording and then starts it.
#pragma once

#include "base/flock.h"
#include "base/fstring.h"
#include "devices/pmididevice.h"
#include "tempobeat/itempotrack.h"
#include "transport/itransport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>
#include <vector>

namespace vorn {

class FDefaults;
class UValue;
class UValueContainer;
class VstAudioClick;
class VstDeck;

// The metronome's settings with their defaults; stored under the keys TMetronome::restoreSettings
// names.
struct TMetronomeSettings
{
    bool midiClick = true;
    int32_t channel = 9;
    int32_t highNote = 60;
    int32_t highVelocity = 100;
    int32_t lowNote = 60;
    int32_t lowVelocity = 80;
    bool audioClick = true;
    // Kept for the set-up dialog; the metronome does not read it.
    bool beep = true;
    // Beep levels and pitch positions, and the sound volumes, 0..32767.
    int32_t beepVolume = 16383;
    int32_t beepVolumeHi = 16383;
    int32_t beepPitchLo = 16383;
    int32_t beepPitchHi = 16383;
    // The two sound files instead of the beeps.
    bool customClick = false;
    String highSound;
    String lowSound;
    int32_t highSoundVolume = 16383;
    int32_t lowSoundVolume = 16383;
    bool precount = true;
    int32_t precountBars = 2;
    // 0 the signature at the record position, 2 the fixed signature below.
    int32_t useSignatureOption = 0;
    int32_t signatureN = 4;
    int32_t signatureD = 4;
    bool useCountBase = false;
    int32_t countBaseN = 1;
    int32_t countBaseD = 4;
    bool inPlay = true;
    bool inRecord = true;
    // Preroll clicks before the left locator instead of beat clicks.
    bool prerollClickMode = false;
    int32_t prerollClicks = 3;
    // Which preroll clicks are high: 0 none, 1 the first, 2 the last, 3 both.
    int32_t useHighBeep = 0;
    double prerollInterval = 1.0;
};

// The task and the listener operations the tick carries out run on the transport's tick thread
// under its task lock. On the GUI thread the messages, the activation, the switches and the
// settings take that lock for what the task reads; a new or changed tempo or signature track
// only asks the task to place the click grid again. The metronome has no lock of its own.
class TMetronome : public PMidiDevice, public ITransport, public IWakeup
{
public:
    VORN_DECLARE_CMCLASS(TMetronome, PMidiDevice)

    static constexpr int32_t kTaskId = 129;
    static constexpr int32_t kWakeAtOnce = 128;
    enum State : int32_t
    {
        kIdle = 130,
        kClicking = 131,
        kCountingIn = 133,
        kCountInDone = 134
    };
    enum Flag : int16_t
    {
        kWillRecord = 1,
        kPastPunchOut = 2,
        kRecordWithPreroll = 8,
    };

    // Follows the transport; its clicks go to the audio click given, or the process-wide one
    // when null (neither is counted).
    explicit TMetronome(TGTransport* transport = TGTransport::instance(), VstAudioClick* audioClick = nullptr);

    // The metronome made last and still alive (the set-up dialog's), or null. Not counted.
    static TMetronome* instance();

    // Tags of the device values "clickLevel" (0..127, initially 127), "tickInRecord" and
    // "tickInPlayback" (mirroring "InRecord" and "InPlay"): 'clvl', 'clvm', 'clvn'.
    static constexpr int32_t kClickLevelTag = 0x636C766C;
    static constexpr int32_t kTickInRecordTag = 0x636C766D;
    static constexpr int32_t kTickInPlaybackTag = 0x636C766E;

    // Activating reads the settings (restoreSettings) once the MIDI device base has connected.
    bool activate() override;
    bool deactivate() override;
    // Between an activation and the next deactivation. GUI thread.
    bool isActive() const { return deviceActive_; }
    // Deactivates and activates again, keeping the next click's distance from the playback
    // position, so that changed settings and ports take effect; an inactive metronome only
    // reads its settings.
    void reconfigure();
    // Reads every setting from the device's settings (PStudio::getDeviceSettings under
    // "Metronome"), each with its current value as default; counts, bars, intervals and
    // signatures out of their ranges are held to them. Then gives the audio click its levels,
    // pitches and sound gains. GUI thread.
    void restoreSettings();
    // The device value of that name ("clickLevel", "tickInRecord", "tickInPlayback"), or null.
    // Owned by the metronome.
    UValue* getDeviceValue(const char* name) const;
    UValue* getValueByTag(int32_t tag) const override;
    // The click level as 0..1.
    double getClickLevel() const;
    // The audio click the metronome feeds: the one given at construction, else the process-wide
    // one; may be null.
    VstAudioClick* getAudioClick() const;
    // Velocities the dialog sets while the user tries them (not stored).
    void setHighVelocity(int32_t velocity);
    void setLowVelocity(int32_t velocity);
    // Runs the "Metronome Setup" dialog modally over the one set-up controller. GUI thread.
    void openSetupDialog();
    // The changes of the device values: the click level scales the beep levels, sound gains and
    // velocities from the stored settings; the two switches store "InRecord" and "InPlay". New
    // audio settings of the engine device reconfigure the metronome. New tempo or signature
    // tracks of the transport, or a change either track announces, have the task place the click
    // grid again at its next run or at a start before it, at the transport position (while
    // clicking, after the clicks given: a look-ahead on, inside the loop while cycling). GUI
    // thread.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Activate", "Deactivate", "CountIn", "CountInStop" and "IsPrecountActive" as the transport
    // device sends them, "WillRecord", and "Record with Preroll" (its "State" above 0 sets
    // kRecordWithPreroll, else clears it); 0 for other messages.
    int64_t notify(FMessage* message) override;

    void setSettings(const TMetronomeSettings& settings);
    // A copy taken under the transport's task lock, under which the settings change. Any thread
    // but a real-time one.
    TMetronomeSettings getSettings() const;
    // The transport device's pre-roll and post-roll lengths (seconds) and post-roll switch as
    // the device published them last: the task reads these, never the device's values, which
    // the GUI thread changes. Any thread; never waits.
    void setRolls(double preRoll, bool postRollOn, double postRoll);
    // The transport device's click ("MetronomeOn") and precount ("PrecountOn") switches.
    void setClickSwitch(bool on);
    void setPrecountSwitch(bool on);
    // The count-in of the coming recording: its first click's project position and event time,
    // and the record position; false unless the precount is on and a count-in is under way or
    // still to end. Any thread but a real-time one: waits for the transport's task lock.
    bool getCountIn(double& startPosition, double& startTime, double& recordPosition) const;
    // The task and the GUI thread change these under the transport's task lock; any thread may
    // read them, without waiting.
    int32_t getState() const { return state_.load(); }
    int16_t getFlags() const { return flags_.load(); }
    bool isListening() const { return listening_.load(); }

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    // In preroll-click mode with the click switch on, the preroll clicks are placed again.
    void setLocators(const TTime& left, const TTime& right) override;
    void wakeup(int32_t id, double now) override;

protected:
    ~TMetronome() override;

private:
    // Follows the transport's tempo and signature tracks in place of those followed so far.
    void followTracks();
    void unfollowTracks();
    // Whether the followed tempo track holds a change its project is delivering.
    bool tempoTrackReportsChange() const;
    // The task's part of a track change. Task thread.
    void placeGridAtTransport();
    // The project position that plays at the playback time: inside the loop while cycling.
    double projectPositionAt(double playback) const;
    // Under the transport's task lock.
    void startListening();
    void stopListening();
    void countIn();
    // The first grid point at or after the project position, playing at the playback time.
    void placeGrid(double position, double playback);
    // The first grid point that plays at or after the playback time while playing: inside the
    // loop while cycling. Answers the project position playing at the playback time.
    double placeGridInPlay(double playback);
    // A cycle wrap or play-order step in the slices from the playback time, where the project
    // position plays, up to a hair past the next click places the grid again where the playback
    // jumped to; answers whether it did.
    bool placeGridAtJump(double playback, double position);
    int32_t stepTicks(int32_t denominator) const;
    // The task's clicks, count-in and record start.
    void runTask(double now);
    void giveNextClick(double now);
    // The next click one grid step on.
    void stepGrid();
    // A cycle wrap or play-order step from the click played at oldPlayback up to the next click
    // places the grid again where the playback jumped to; otherwise the next click's project
    // position becomes the last slice end.
    void followJump(double oldPlayback);
    void giveCountInClick();
    // Ticks in a bar of the count-in's signature (1920 without a denominator).
    double countInBarLength() const;
    // The bar information at the count-in position becomes the count-in's (the signature-track
    // count-in).
    void takeCountInBar(ISignatureTrack* signature);
    // The time is an event time, or a playback time for preroll clicks.
    void click(double time, bool high, bool playbackTime = false);
    void schedulePrerollClicks();
    void playPrerollClick(double now);
    bool shouldClick(bool recording);
    // The audio click's levels and gains from the stored volumes scaled by the level.
    void applyLevels(FDefaults* stored, double level);

    TGTransport* transport_;
    VstAudioClick* audioClick_;
    // The engine device whose audio settings the metronome follows (not counted).
    VstDeck* engine_ = nullptr;
    IPtr<ITempoTrack> tempoTrack_;
    IPtr<ISignatureTrack> signatureTrack_;
    UValueContainer* values_ = nullptr;
    TMetronomeSettings settings_;
    std::atomic<double> preRoll_{0.0};
    std::atomic<bool> postRollOn_{false};
    std::atomic<double> postRoll_{0.0};
    bool clickOn_ = false;
    bool precountOn_ = false;
    std::atomic<bool> listening_{false};
    bool deviceActive_ = false;
    double playbackOffset_ = 0.0;
    double nextClickPlayback_ = 0.0;
    // The playback time of the grid point passed last while clicking, given out or silent.
    double givenPlayback_ = 0.0;
    double lastSliceEnd_ = 0.0;
    double nextClickTicks_ = 0.0;
    BarInfo clickBarInfo_{};
    bool hasClickBar_ = false;
    double latency_ = 0.2;
    double lookAhead_ = 0.2;
    int32_t countBaseTicks_ = 480;
    double nextClickTime_ = 0.0;
    // Set on the GUI thread when a track changed; the task places the grid again.
    std::atomic<bool> gridRequested_{false};
    TGTransport::TTask* task_ = nullptr;
    std::atomic<int32_t> state_{kIdle};
    std::atomic<int16_t> flags_{0};
    double countInStartTime_ = 0.0;
    double countInEndTime_ = 0.0;
    int32_t countInBeat_ = 0;
    double countInTicks_ = 0.0;
    // The signature-track count-in's position in ticks.
    double countInPosition_ = 0.0;
    int32_t countInNumerator_ = 4;
    int32_t countInDenominator_ = 4;
    double countInInterval_ = 0.5;
    double recordPosition_ = 0.0;
    double countInStartPosition_ = 0.0;
    struct PrerollClick
    {
        double time;
        bool high;
    };
    // Filled at start and locator changes, drained by the task.
    FLock prerollLock_{"FLock"};
    std::vector<PrerollClick> prerollQueue_;
    // The slices a jump is looked for in, kept from one look to the next so that the tick's
    // thread cuts them into storage it has.
    TProjectSlices jumpSlices_{32, -1};
};

} // namespace vorn
