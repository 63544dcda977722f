// The metronome: listening to the transport, the click grid placed at a locate along the
// signature track, the clicks handed out a look-ahead early as time-stamped MIDI notes and
// sample-placed audio clicks, and the count-in that starts the recording.
#include "transport/tmetronome.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "midi/pmidievent.h"
#include "midi/pmidiport.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/ttrackview.h"
#include "transport/teternaltransformer.h"
#include "transport/tmetronomecontroller.h"
#include "transport/transportdevice.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesstimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

FUnknown* createMetronome() { return new TMetronome(nullptr); }

constexpr double kClickLength = 0.1;
// Seconds: slices shorter than this are rounding; clicks closer than kSameClick are one click;
// the slices after a click reach kJumpReach past it.
constexpr double kSliver = 1e-7;
constexpr double kJumpReach = 1e-6;
// The mapping answers no slices for a shorter range.
constexpr double kShortestSlices = 1e-5;
constexpr double kSameClick = 1e-5;
constexpr double kVolumeScale = 32767.0;
// Ticks: a position this close past a grid point is on it (what converting it from seconds
// leaves), far below a sample at any tempo.
constexpr double kOnGrid = 1e-6;

TMetronome* gMetronome = nullptr;

// The stored settings that are integers or switches, with their ranges: a stored value outside
// is held to the range.
struct IntSetting
{
    const char* key;
    int32_t TMetronomeSettings::*member;
    int32_t minimum;
    int32_t maximum;
};
constexpr IntSetting kIntSettings[] = {
    {"Channel", &TMetronomeSettings::channel, 0, 15},
    {"HighNote", &TMetronomeSettings::highNote, 0, 127},
    {"HighVelocity", &TMetronomeSettings::highVelocity, 0, 127},
    {"LowNote", &TMetronomeSettings::lowNote, 0, 127},
    {"LowVelocity", &TMetronomeSettings::lowVelocity, 0, 127},
    {"BeepVolume", &TMetronomeSettings::beepVolume, 0, 32767},
    {"BeepVolumeHi", &TMetronomeSettings::beepVolumeHi, 0, 32767},
    {"BeepPitchLo", &TMetronomeSettings::beepPitchLo, 0, 32767},
    {"BeepPitchHi", &TMetronomeSettings::beepPitchHi, 0, 32767},
    {"HighSoundVolume", &TMetronomeSettings::highSoundVolume, 0, 32767},
    {"LowSoundVolume", &TMetronomeSettings::lowSoundVolume, 0, 32767},
    {"PrecountBars", &TMetronomeSettings::precountBars, 1, 16},
    {"UseSignatureOption", &TMetronomeSettings::useSignatureOption, 0, 2},
    {"SignatureN", &TMetronomeSettings::signatureN, 1, 64},
    {"SignatureD", &TMetronomeSettings::signatureD, 1, 64},
    {"CountBaseN", &TMetronomeSettings::countBaseN, 1, 64},
    {"CountBaseD", &TMetronomeSettings::countBaseD, 1, 64},
    {"prerollClicks", &TMetronomeSettings::prerollClicks, 1, 20},
    {"useHighBeep", &TMetronomeSettings::useHighBeep, 0, 3},
};
struct SwitchSetting
{
    const char* key;
    bool TMetronomeSettings::*member;
};
constexpr SwitchSetting kSwitchSettings[] = {
    {"MidiClick", &TMetronomeSettings::midiClick},   {"AudioClick", &TMetronomeSettings::audioClick},
    {"Beep", &TMetronomeSettings::beep},             {"CustomClick", &TMetronomeSettings::customClick},
    {"Precount", &TMetronomeSettings::precount},     {"UseCountBase", &TMetronomeSettings::useCountBase},
    {"InPlay", &TMetronomeSettings::inPlay},         {"InRecord", &TMetronomeSettings::inRecord},
    {"prerollClickMode", &TMetronomeSettings::prerollClickMode},
};

// Holds the transport's task lock, under which its tick runs the metronome's task: what the GUI
// thread changes of what the task reads is not changed beside it. The tick is no audio or MIDI
// callback (it makes its click events and takes locks itself); the GUI thread holds the lock for
// short changes only.
class TaskLock
{
public:
    explicit TaskLock(TGTransport* transport) : transport_(transport)
    {
        if (transport_)
            transport_->lock();
    }
    ~TaskLock()
    {
        if (transport_)
            transport_->unlock();
    }
    TaskLock(const TaskLock&) = delete;
    TaskLock& operator=(const TaskLock&) = delete;

private:
    TGTransport* transport_;
};

int32_t storedInt(FDefaults* stored, const char* key, int32_t fallback)
{
    int32_t value = fallback;
    if (stored)
        stored->getIntChecked(key, value);
    return value;
}

} // namespace

MetaClass TMetronome::metaClass("TMetronome", &createMetronome, nullptr, &PMidiDevice::metaClass);

TMetronome::TMetronome(TGTransport* transport, VstAudioClick* audioClick)
    : PMidiDevice("Metronome"), transport_(transport), audioClick_(audioClick)
{
    addOutput(new PMidiOutput(this, "Metronome Output"), false);
    setSettings(settings_);
    values_ = new UValueContainer();
    values_->addValue(new UIntValue(0, 127), this, kClickLevelTag, "clickLevel");
    values_->setInt(kClickLevelTag, 127);
    values_->addValue(new UIntValue(0, 1), this, kTickInRecordTag, "tickInRecord");
    values_->setInt(kTickInRecordTag, settings_.inRecord ? 1 : 0);
    values_->addValue(new UIntValue(0, 1), this, kTickInPlaybackTag, "tickInPlayback");
    values_->setInt(kTickInPlaybackTag, settings_.inPlay ? 1 : 0);
    gMetronome = this;
    if (transport_) {
        FObject::addDependent(static_cast<CmObject*>(transport_), this);
        followTracks();
    }
    engine_ = VstDeck::getEngineDevice();
    if (engine_)
        FObject::addDependent(static_cast<CmObject*>(engine_), this);
}

TMetronome::~TMetronome()
{
    deactivate();
    // An engine device that went first is not touched.
    if (engine_ && engine_ == VstDeck::getEngineDevice())
        FObject::removeDependent(static_cast<CmObject*>(engine_), this);
    if (transport_)
        FObject::removeDependent(static_cast<CmObject*>(transport_), this);
    unfollowTracks();
    if (gMetronome == this)
        gMetronome = nullptr;
    values_->release();
}

TMetronome* TMetronome::instance()
{
    return gMetronome;
}

UValue* TMetronome::getDeviceValue(const char* name) const
{
    return values_->getValueByName(name);
}

UValue* TMetronome::getValueByTag(int32_t tag) const
{
    return values_->findValue(tag);
}

double TMetronome::getClickLevel() const
{
    return values_->getInt(kClickLevelTag) / 127.0;
}

VstAudioClick* TMetronome::getAudioClick() const
{
    return audioClick_ ? audioClick_ : VstAudioClick::getInstance();
}

void TMetronome::restoreSettings()
{
    FDefaults* stored = PStudio::getDeviceSettings(getName(), false);
    // Read into a copy, which takes effect at once under the task lock.
    TMetronomeSettings read = settings_;
    if (stored) {
        for (const IntSetting& setting : kIntSettings)
            read.*setting.member =
                std::clamp(storedInt(stored, setting.key, read.*setting.member), setting.minimum, setting.maximum);
        for (const SwitchSetting& setting : kSwitchSettings)
            read.*setting.member = storedInt(stored, setting.key, read.*setting.member ? 1 : 0) != 0;
        double interval = read.prerollInterval;
        if (stored->getFloatChecked("prerollInterval", interval) && std::isfinite(interval))
            read.prerollInterval = std::clamp(interval, 0.1, 20.0);
        if (const char16_t* path = stored->getString("HighSound"))
            read.highSound = path;
        if (const char16_t* path = stored->getString("LowSound"))
            read.lowSound = path;
    }
    setSettings(read);
    values_->setInt(kTickInRecordTag, settings_.inRecord ? 1 : 0);
    values_->setInt(kTickInPlaybackTag, settings_.inPlay ? 1 : 0);
    if (VstAudioClick* audio = getAudioClick()) {
        audio->setNormalPitch(float(settings_.beepPitchLo / kVolumeScale));
        audio->setAccentPitch(float(settings_.beepPitchHi / kVolumeScale));
        audio->setUseSamples(settings_.customClick);
        // Read again at every activation, so that a new engine rate resamples them.
        if (!settings_.highSound.isEmpty())
            audio->loadAccentSample(settings_.highSound);
        if (!settings_.lowSound.isEmpty())
            audio->loadNormalSample(settings_.lowSound);
    }
    applyLevels(nullptr, getClickLevel());
}

void TMetronome::applyLevels(FDefaults* stored, double level)
{
    VstAudioClick* audio = getAudioClick();
    if (!audio)
        return;
    const auto scaled = [&](const char* key, int32_t current) {
        return float(std::clamp(storedInt(stored, key, current), 0, 32767) / kVolumeScale * level);
    };
    audio->setNormalLevel(scaled("BeepVolume", settings_.beepVolume));
    audio->setAccentLevel(scaled("BeepVolumeHi", settings_.beepVolumeHi));
    audio->setAccentSampleGain(scaled("HighSoundVolume", settings_.highSoundVolume));
    audio->setNormalSampleGain(scaled("LowSoundVolume", settings_.lowSoundVolume));
}

void TMetronome::followTracks()
{
    unfollowTracks();
    tempoTrack_ = transport_->getTempoTrack();
    signatureTrack_ = transport_->getSignatureTrack();
    for (CmObject* track : {toCmObject(tempoTrack_.get()), toCmObject(signatureTrack_.get())})
        if (track)
            FObject::addDependent(track, this);
}

bool TMetronome::tempoTrackReportsChange() const
{
    // A project's tempo track announces no change of its own: the project delivers an edit of
    // its points (also its undo and redo) and the transport announces its change while the
    // track still holds it. The accents follow a signature edit click by click.
    const auto* tempo = dynamic_cast<const MTempoTrackEvent*>(tempoTrack_.get());
    return tempo && tempo->hasPendingChanges();
}

void TMetronome::unfollowTracks()
{
    for (CmObject* track : {toCmObject(tempoTrack_.get()), toCmObject(signatureTrack_.get())})
        if (track)
            FObject::removeDependent(track, this);
    tempoTrack_ = nullptr;
    signatureTrack_ = nullptr;
}

void TMetronome::placeGridAtTransport()
{
    if (!listening_ || state == kTransportOffline || state_ == kCountingIn)
        return;
    const double position = transport_->getPositionSeconds();
    if (state_ != kClicking || !transport_->isPlaying()) {
        placeGrid(position, position);
        return;
    }
    // The clicks up to a look-ahead on are given already; the grid point the last one played at
    // may be found again, a rounding short of the look-ahead point.
    placeGridInPlay(transport_->getEnginePosition().getValue() + lookAhead_);
    if (nextClickPlayback_ < givenPlayback_ + kSameClick) {
        stepGrid();
        followJump(givenPlayback_);
    }
    nextClickTime_ = transport_->playbackToEventTime(nextClickPlayback_);
}

double TMetronome::placeGridInPlay(double playback)
{
    const double position = projectPositionAt(playback);
    placeGrid(position, playback);
    // The grid point found may lie past the loop end, where the loop start plays instead.
    placeGridAtJump(playback, position);
    return position;
}

double TMetronome::projectPositionAt(double playback) const
{
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        return mapping->eternalToProject(playback, TTimeDomain::secondsDomain());
    return playback - (transport_->getEnginePosition().getValue() - transport_->getPositionSeconds());
}

void TMetronome::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    if (engine_ && changedObject == static_cast<CmObject*>(engine_) && engine_ == VstDeck::getEngineDevice()) {
        if (message == VstDeck::kMsgSampleRateHandled)
            reconfigure();
        return;
    }
    if (transport_ && changedObject == static_cast<CmObject*>(transport_)) {
        if (message != kMsgChanged)
            return;
        if (transport_->getTempoTrack() != tempoTrack_.get() || transport_->getSignatureTrack() != signatureTrack_.get()) {
            followTracks();
            gridRequested_.store(true);
        } else if (tempoTrackReportsChange()) {
            gridRequested_.store(true);
        }
        return;
    }
    if (changedObject == toCmObject(tempoTrack_.get()) || changedObject == toCmObject(signatureTrack_.get())) {
        if (message == kMsgChanged)
            gridRequested_.store(true);
        return;
    }
    if (!changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    if (values_->indexOfValue(value) < 0)
        return;
    switch (value->getTag()) {
    case kClickLevelTag: {
        // The level scales what is stored, not what an earlier level made of it.
        FDefaults* stored = PStudio::getDeviceSettings(getName(), false);
        const double level = getClickLevel();
        applyLevels(stored, level);
        const int32_t high = std::clamp(int32_t(storedInt(stored, "HighVelocity", 100) * level), 0, 127);
        const int32_t low = std::clamp(int32_t(storedInt(stored, "LowVelocity", 80) * level), 0, 127);
        TaskLock guard(transport_);
        settings_.highVelocity = high;
        settings_.lowVelocity = low;
        break;
    }
    case kTickInRecordTag:
    case kTickInPlaybackTag: {
        const bool record = value->getTag() == kTickInRecordTag;
        const bool on = value->getInt() != 0;
        {
            TaskLock guard(transport_);
            (record ? settings_.inRecord : settings_.inPlay) = on;
        }
        if (FDefaults* stored = PStudio::getDeviceSettings(getName(), true))
            stored->setInt(record ? "InRecord" : "InPlay", on ? 1 : 0);
        break;
    }
    default:
        break;
    }
}

void TMetronome::reconfigure()
{
    // An inactive metronome takes the settings now and its ports at its activation.
    if (!deviceActive_) {
        restoreSettings();
        return;
    }
    // Only a clicking metronome keeps its next click's place; a stopped one places its grid
    // anew at its next start.
    double offset = 0.0;
    {
        TaskLock guard(transport_);
        if (state_ == kClicking)
            offset = nextClickPlayback_ - lastSliceEnd_;
    }
    deactivate();
    playbackOffset_ = offset;
    activate();
}

void TMetronome::openSetupDialog()
{
    TMetronomeController::openDialog();
}

void TMetronome::setHighVelocity(int32_t velocity)
{
    TaskLock guard(transport_);
    settings_.highVelocity = velocity;
}

void TMetronome::setLowVelocity(int32_t velocity)
{
    TaskLock guard(transport_);
    settings_.lowVelocity = velocity;
}

void TMetronome::setRolls(double preRoll, bool postRollOn, double postRoll)
{
    preRoll_.store(preRoll);
    postRollOn_.store(postRollOn);
    postRoll_.store(postRoll);
}

void TMetronome::setClickSwitch(bool on)
{
    TaskLock guard(transport_);
    clickOn_ = on;
}

void TMetronome::setPrecountSwitch(bool on)
{
    TaskLock guard(transport_);
    precountOn_ = on;
}

void TMetronome::setSettings(const TMetronomeSettings& settings)
{
    TaskLock guard(transport_);
    settings_ = settings;
    countBaseTicks_ = settings_.countBaseD ? 1920 / settings_.countBaseD * settings_.countBaseN : 1920;
}

TMetronomeSettings TMetronome::getSettings() const
{
    TaskLock guard(transport_);
    return settings_;
}

int32_t TMetronome::stepTicks(int32_t denominator) const
{
    const int32_t step = settings_.useCountBase ? countBaseTicks_ : (denominator ? 1920 / denominator : 480);
    // A count base of no length would never advance: the beat stands in.
    return step > 0 ? step : 480;
}

bool TMetronome::activate()
{
    if (deviceActive_ || !transport_)
        return true;
    {
        TaskLock guard(transport_);
        state_ = kIdle;
        if (listening_)
            startListening();
    }
    deviceActive_ = true;
    if (TransportDevice* device = TransportDevice::instance())
        device->setMetronome(this);
    PMidiDevice::activate();
    restoreSettings();
    return true;
}

bool TMetronome::deactivate()
{
    if (!deviceActive_)
        return true;
    if (listening_) {
        TaskLock guard(transport_);
        stopListening();
    }
    PMidiDevice::deactivate();
    if (TransportDevice* device = TransportDevice::instance())
        device->removeMetronome(this);
    deviceActive_ = false;
    return true;
}

int64_t TMetronome::notify(FMessage* message)
{
    if (!message)
        return 0;
    TaskLock guard(transport_);
    if (message->isId("Activate")) {
        if (deviceActive_ && !listening_) {
            listening_ = true;
            startListening();
        }
        return 1;
    }
    if (message->isId("Deactivate")) {
        if (deviceActive_ && listening_) {
            stopListening();
            listening_ = false;
        }
        return 1;
    }
    if (message->isId("CountIn")) {
        countIn();
        return 1;
    }
    if (message->isId("CountInStop")) {
        state_ = kIdle;
        if (transport_)
            transport_->cancelRecordStart();
        countInEndTime_ = 0.0;
        return 1;
    }
    if (message->isId("IsPrecountActive"))
        return settings_.precount ? 1 : -1;
    if (message->isId("WillRecord"))
        flags_ |= kWillRecord;
    if (message->isId("Record with Preroll")) {
        if (message->getInt("State") > 0)
            flags_ |= kRecordWithPreroll;
        else
            flags_ &= ~kRecordWithPreroll;
    }
    return 0;
}

void TMetronome::startListening()
{
    // The grid is placed here at the transport position.
    gridRequested_.store(false);
    const bool running = transport_->isPlaying();
    transport_->addListener(this);
    task_ = transport_->addTask(this, kTaskId, 0.01, 1, true);
    latency_ = transport_->getLatency();
    lookAhead_ = latency_ + 0.15;
    const double position = transport_->getPositionSeconds();
    recordPosition_ = position;
    if (!running) {
        locate(TTime(TTimeDomain::secondsDomain(), position));
        return;
    }
    // The first click a look-ahead on.
    playbackOffset_ = 0.0;
    recordPosition_ = placeGridInPlay(transport_->getEnginePosition().getValue() + lookAhead_);
    start();
}

void TMetronome::stopListening()
{
    stop();
    transport_->removeTask(task_);
    task_ = nullptr;
    transport_->removeListener(this);
}

bool TMetronome::start()
{
    if (state == kTransportOffline)
        return true;
    if (settings_.prerollClickMode) {
        if (clickOn_)
            schedulePrerollClicks();
        return true;
    }
    latency_ = transport_->getLatency();
    lookAhead_ = latency_ + 0.15;
    // Inside the start broadcast the transport does not play yet: a track change since the
    // locate places the grid again at the start position before the first click is given.
    if (!transport_->isPlaying() && gridRequested_.exchange(false)) {
        const double position = transport_->getPositionSeconds();
        placeGrid(position, position);
    }
    if (!hasClickBar_)
        locate(TTime(TTimeDomain::secondsDomain(), transport_->getPositionSeconds() + lookAhead_));
    // Started just before the loop end, the grid point past it plays the loop start instead.
    // Listening started while playing has placed the grid from the look-ahead on already.
    if (!transport_->isPlaying())
        placeGridAtJump(transport_->getEnginePosition().getValue(), transport_->getPositionSeconds());
    nextClickPlayback_ += playbackOffset_;
    playbackOffset_ = 0.0;
    nextClickTime_ = transport_->playbackToEventTime(nextClickPlayback_);
    givenPlayback_ = -std::numeric_limits<double>::infinity();
    state_ = kClicking;
    wakeup(kWakeAtOnce, transport_->getCurrentPosition());
    return true;
}

bool TMetronome::stop()
{
    if (state == kTransportOffline)
        return true;
    {
        FScopedLock guard(prerollLock_);
        prerollQueue_.clear();
    }
    if (state_ != kCountingIn)
        state_ = kIdle;
    flags_ &= ~kWillRecord;
    countInEndTime_ = 0.0;
    return true;
}

bool TMetronome::locate(const TTime& position)
{
    if (state == kTransportOffline)
        return true;
    const double seconds = position.getSeconds();
    // A locate with a start asked after it (the pre-roll of a record) keeps the pre-roll record.
    if (!transport_->isPlaying() && transport_->getRequestedState() != TGTransport::kRequestStart)
        flags_ &= ~kRecordWithPreroll;
    recordPosition_ = seconds;
    placeGrid(seconds, seconds);
    return true;
}

void TMetronome::placeGrid(double position, double playback)
{
    // Every lookup of the grid by the same tempo and signature maps.
    const TTrackView tracks(transport_->getTempoTrack(), transport_->getSignatureTrack());
    nextClickTicks_ = tracks.secondsToTicks(position);
    nextClickPlayback_ = playback;
    lastSliceEnd_ = position;
    BarInfo bar;
    if (!tracks.barInfo(nextClickTicks_, bar))
        return;
    const double step = stepTicks(bar.denominator);
    const double beat = bar.denominator ? 1920.0 / bar.denominator : 480.0;
    // The position's ticks into its bar, their fraction kept: one cut to a whole tick finds a
    // grid point up to a tick before the position, a click before the start or the loop start.
    const double offset = bar.beatIndex * beat + bar.ticksInBeat;
    const double clickTicks = bar.barStart + step * std::ceil((offset - kOnGrid) / step);
    if (!tracks.barInfo(clickTicks, clickBarInfo_))
        return;
    hasClickBar_ = true;
    const double shift = tracks.ticksToSeconds(clickTicks) - position;
    nextClickTicks_ = clickTicks;
    nextClickPlayback_ += shift;
    lastSliceEnd_ += shift;
}

void TMetronome::setLocators(const TTime& left, const TTime& right)
{
    if (state != kTransportOffline && settings_.prerollClickMode && clickOn_)
        schedulePrerollClicks();
}

void TMetronome::schedulePrerollClicks()
{
    const double left = transport_->getLeftLocator().getSeconds();
    const double position = transport_->getPositionSeconds();
    FScopedLock guard(prerollLock_);
    prerollQueue_.clear();
    if (left <= position)
        return;
    const int32_t count = settings_.prerollClicks;
    for (int32_t i = 0; i < count; i++) {
        const double time = left - (count - i) * settings_.prerollInterval;
        if (time < 0.0 || time < position)
            continue;
        const bool first = i == 0 && (settings_.useHighBeep == 1 || settings_.useHighBeep == 3);
        const bool last = i == count - 1 && (settings_.useHighBeep == 2 || settings_.useHighBeep == 3);
        prerollQueue_.push_back({time, first || last});
    }
}

void TMetronome::playPrerollClick(double now)
{
    const double position = transport_->systemToProjectTime(now);
    FScopedLock guard(prerollLock_);
    if (prerollQueue_.empty() || position < prerollQueue_.front().time - lookAhead_)
        return;
    const PrerollClick due = prerollQueue_.front();
    prerollQueue_.erase(prerollQueue_.begin());
    const bool playing = transport_->isPlaying();
    const bool recording = transport_->isRecording() || (flags_ & kRecordWithPreroll) != 0;
    if ((settings_.inPlay && playing) || (settings_.inRecord && recording))
        click(due.time, due.high, true);
}

void TMetronome::wakeup(int32_t id, double now)
{
    if (state == kTransportOffline || !listening_)
        return;
    runTask(now);
    // A track changed since the last run: the clicks due up to a look-ahead from now are given,
    // the grid is placed again from there.
    if (gridRequested_.exchange(false))
        placeGridAtTransport();
}

void TMetronome::runTask(double now)
{
    if (settings_.prerollClickMode) {
        if (transport_->isPlaying())
            playPrerollClick(now);
        return;
    }
    if (state_ == kCountingIn) {
        if (now > countInEndTime_ - latency_) {
            flags_ |= kWillRecord;
            transport_->startAt(countInEndTime_, TTime(TTimeDomain::secondsDomain(), recordPosition_));
            transport_->queueStartRecording();
            state_ = kCountInDone;
        } else if (now > nextClickTime_ - lookAhead_ && std::fabs(nextClickTime_ - countInEndTime_) >= 0.01) {
            giveCountInClick();
        }
        return;
    }
    if (state_ == kClicking && now > nextClickTime_ - lookAhead_)
        giveNextClick(now);
}

bool TMetronome::shouldClick(bool recording)
{
    const double position = transport_->getPositionSeconds();
    const double next = transport_->ticksToSeconds(nextClickTicks_);
    // The next click crosses the point when the transport is before it and the click at or after.
    const auto crosses = [&](double point) { return position < point && next >= point; };
    const bool withPreroll = (flags_ & kRecordWithPreroll) && preRoll_.load() > 0.0;
    if (recording) {
        flags_ &= ~(kWillRecord | kRecordWithPreroll);
        if (transport_->isPunchOutOn() && postRollOn_.load() && postRoll_.load() > 0.0 &&
            crosses(transport_->getPunchOutTime().getSeconds()))
            flags_ |= kPastPunchOut;
    } else {
        flags_ &= ~kPastPunchOut;
        if (transport_->isPunchInOn() || withPreroll) {
            const double start = withPreroll ? transport_->getRecordStartTime().getSeconds()
                                             : transport_->getPunchInTime().getSeconds();
            if (crosses(start))
                flags_ |= kWillRecord;
        }
    }
    const bool willRecord = (flags_ & kWillRecord) != 0;
    const bool pastPunchOut = (flags_ & kPastPunchOut) != 0;
    // Counting the pre-roll in: the precount switch decides, not the click switch.
    if ((flags_ & kRecordWithPreroll) && !recording && !willRecord && precountOn_)
        return true;
    if (!clickOn_)
        return false;
    if (settings_.inPlay && ((!recording && !willRecord) || (recording && pastPunchOut)))
        return true;
    return settings_.inRecord && ((recording && !pastPunchOut) || (!recording && willRecord));
}

void TMetronome::giveNextClick(double now)
{
    if (shouldClick(transport_->isRecording())) {
        const bool high = clickBarInfo_.beatIndex == 0 && std::fabs(clickBarInfo_.ticksInBeat) < 0.001;
        click(nextClickTime_, high);
    }

    givenPlayback_ = nextClickPlayback_;
    stepGrid();
    followJump(givenPlayback_);
    nextClickTime_ = transport_->playbackToEventTime(nextClickPlayback_);
}

void TMetronome::stepGrid()
{
    const double clickSeconds = transport_->ticksToSeconds(nextClickTicks_);
    nextClickTicks_ += stepTicks(clickBarInfo_.denominator);
    if (ISignatureTrack* signature = transport_->getSignatureTrack())
        signature->barInfo(nextClickTicks_, clickBarInfo_);
    nextClickPlayback_ += transport_->ticksToSeconds(nextClickTicks_) - clickSeconds;
}

void TMetronome::followJump(double oldPlayback)
{
    if (placeGridAtJump(oldPlayback, lastSliceEnd_)) {
        // A click the jump puts where the last one played has been given already.
        if (nextClickPlayback_ < oldPlayback + kSameClick) {
            stepGrid();
            lastSliceEnd_ = transport_->ticksToSeconds(nextClickTicks_);
        }
        return;
    }
    lastSliceEnd_ = transport_->ticksToSeconds(nextClickTicks_);
}

bool TMetronome::placeGridAtJump(double playback, double position)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    TProjectSlices& slices = jumpSlices_;
    slices.removeAll();
    // A hair past the next click, so that a click on the loop end, which plays the loop start,
    // is seen as the loop start's click; at least a range the mapping takes, for a next click
    // on the playback time.
    const double reach = std::max(nextClickPlayback_ + kJumpReach, playback + kShortestSlices);
    if (mapping)
        mapping->getProjectSlices(playback, reach, TTimeDomain::secondsDomain(), slices);
    double sliceEnd = position;
    for (int32_t i = 0; i < slices.total(); i++) {
        const TProjectSlice slice = slices[i];
        // What rounding leaves of the loop end before the loop start plays nothing.
        if (slice.end - slice.start < kSliver)
            continue;
        if (slice.startsAtLoopStart() && std::fabs(slice.start - sliceEnd) >= kSliver) {
            placeGrid(slice.start, slice.start + slice.offset);
            return true;
        }
        sliceEnd = slice.end;
    }
    return false;
}

void TMetronome::countIn()
{
    if (!transport_)
        return;
    if (!precountOn_ || settings_.prerollClickMode) {
        flags_ |= kWillRecord;
        transport_->startAt(transport_->getCurrentPosition() + latency_,
                            TTime(TTimeDomain::secondsDomain(), recordPosition_));
        transport_->queueStartRecording();
        flags_ &= ~kWillRecord;
        state_ = kCountInDone;
        return;
    }
    latency_ = transport_->getLatency();
    lookAhead_ = latency_ + 0.15;
    BarInfo bar;
    if (ISignatureTrack* signature = transport_->getSignatureTrack())
        signature->barInfo(transport_->secondsToTicks(recordPosition_), bar);
    countInStartTime_ = transport_->getCurrentPosition() + lookAhead_;
    countInNumerator_ = bar.numerator;
    countInDenominator_ = bar.denominator;
    if (settings_.useSignatureOption == 2) {
        countInNumerator_ = settings_.signatureN;
        countInDenominator_ = settings_.signatureD;
    }
    countInBeat_ = bar.beatIndex;
    countInTicks_ = bar.ticksInBeat;
    ISignatureTrack* signature = transport_->getSignatureTrack();
    if (settings_.useSignatureOption == 1 && signature) {
        // Along the signature track: the same beat the given number of bars earlier, whatever
        // signatures and tempi lie between.
        countInPosition_ = signature->barToTicks(bar.barIndex - settings_.precountBars, bar.beatIndex, bar.ticksInBeat);
        takeCountInBar(signature);
        countInStartPosition_ = transport_->ticksToSeconds(countInPosition_);
        countInEndTime_ = countInStartTime_ + (recordPosition_ - countInStartPosition_);
    } else {
        const double tempo = transport_->getTempo(recordPosition_);
        const double perTick = tempo > 0.0 ? 60.0 / 480.0 / tempo : 0.5 / 480.0;
        const double beat = (countInDenominator_ ? 1920.0 / countInDenominator_ : 480.0) * perTick;
        countInInterval_ = settings_.useCountBase ? stepTicks(countInDenominator_) * perTick : beat;
        const double duration = countInNumerator_ * settings_.precountBars * beat;
        countInStartPosition_ = recordPosition_ - duration;
        countInEndTime_ = countInStartTime_ + duration;
        // The clicks count their ticks into a bar of the count-in's signature from the record
        // position's place in its bar, so that the accents fall on the bar starts also when the
        // recording starts within a bar.
        // A bar of no length (no signature known) leaves every click on a bar start.
        const double projectBeat = bar.denominator ? 1920.0 / bar.denominator : 480.0;
        const double barLength = countInBarLength();
        // A place before the project start comes as negative ticks from the bar start.
        countInTicks_ = barLength > 0.0 ? std::fmod(bar.beatIndex * projectBeat + bar.ticksInBeat, barLength) : 0.0;
        if (countInTicks_ < 0.0)
            countInTicks_ += barLength;
        countInBeat_ = 0;
    }
    // The engine time runs along the count-in's project time, a look-ahead early. A clock that
    // runs or waits to start keeps its position: that is where the engine plays.
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    if (!clock->isRunning() && !clock->isArmed())
        clock->setSamplePosition(std::llround((countInStartPosition_ - lookAhead_) * transport_->getSampleRate()));
    nextClickTime_ = countInStartTime_;
    giveCountInClick();
    state_ = kCountingIn;
}

void TMetronome::takeCountInBar(ISignatureTrack* signature)
{
    BarInfo bar;
    if (!signature->barInfo(countInPosition_, bar))
        return;
    countInNumerator_ = bar.numerator;
    countInDenominator_ = bar.denominator;
    countInBeat_ = bar.beatIndex;
    countInTicks_ = bar.ticksInBeat;
}

double TMetronome::countInBarLength() const
{
    return countInNumerator_ * (countInDenominator_ ? 1920.0 / countInDenominator_ : 1920.0);
}

void TMetronome::giveCountInClick()
{
    // Along a signature track a place before the project start can come as negative ticks in
    // beat 0 of the bar after it: that is no bar start.
    click(nextClickTime_, countInBeat_ == 0 && std::fabs(countInTicks_) < 1e-9);
    ISignatureTrack* signature = transport_->getSignatureTrack();
    if (settings_.useSignatureOption == 1 && signature) {
        countInPosition_ += stepTicks(countInDenominator_);
        takeCountInBar(signature);
        nextClickTime_ = countInStartTime_ + (transport_->ticksToSeconds(countInPosition_) - countInStartPosition_);
        return;
    }
    const double barLength = countInBarLength();
    countInTicks_ += stepTicks(countInDenominator_);
    if (countInTicks_ >= barLength - 1e-9)
        countInTicks_ = 0.0;
    nextClickTime_ += countInInterval_;
}

bool TMetronome::getCountIn(double& startPosition, double& startTime, double& recordPosition) const
{
    // The task and the GUI thread change the count-in and the precount switch under this lock.
    TaskLock guard(transport_);
    startPosition = countInStartPosition_;
    startTime = countInStartTime_;
    recordPosition = recordPosition_;
    return transport_ && precountOn_ && (state_ == kCountingIn || countInEndTime_ > transport_->getCurrentPosition());
}

void TMetronome::click(double time, bool high, bool playbackTime)
{
    const double eventTime = playbackTime ? transport_->playbackToEventTime(time) : time;
    PPort* output = getOutput(0);
    if (settings_.midiClick && output) {
        const uint8_t status = static_cast<uint8_t>(PMidiEvent::kNoteOn | (settings_.channel & 0x0f));
        const int32_t note = high ? settings_.highNote : settings_.lowNote;
        const int32_t velocity = high ? settings_.highVelocity : settings_.lowVelocity;
        auto* event = new PMidiEvent(status, static_cast<uint8_t>(std::clamp(note, 0, 127)),
                                     static_cast<uint8_t>(std::clamp(velocity, 0, 127)), eventTime);
        event->setFlags(PMidiEvent::kImmediate);
        event->setEnd(eventTime + kClickLength);
        event->setSender(this);
        output->deliver(event);
        event->release();
    }
    VstAudioClick* audio = audioClick_ ? audioClick_ : VstAudioClick::getInstance();
    if (settings_.audioClick && audio) {
        const double rate = transport_->getSampleRate();
        if (playbackTime)
            audio->queuePlayClick(high, std::llround(time * rate));
        else
            audio->queueFreeClick(high, std::llround(transport_->systemToEngineTime(eventTime) * rate));
    }
}

} // namespace vorn
