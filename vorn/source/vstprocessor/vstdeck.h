// VstDeck, the audio engine's root device "VER Ovirizuzuz": the engine-wide settings, the
// binding of the processing root to the audio driver, the driver's notifications and the sample
// rate; PAudioDevice, the audio device contract it implements; IVstEngineMixer, what the engine
// device asks of the mixer device.
#pragma once

#include "devices/pdevice.h"
#include "engine/mproject.h"
#include "transport/itransport.h"
#include "velkor/ivelkor.h"
#include "vstprocessor/vstheldchange.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstrecordspace.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class FFileType;
class FMessage;
class FNPath;
class UValueContainer;
class VstProcessRoot;

// The audio device contract of the engine root device.
class PAudioDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PAudioDevice, PDevice)

    explicit PAudioDevice(const char* name) : PDevice(name) {}

    virtual bool isClockedExternally() const = 0;
    virtual bool isPullFactorSupported(double pull) const = 0;
    virtual double getPullFactor() const = 0;
    virtual bool isSampleRateSupported(double rate) const = 0;
    virtual double getSampleRate() const = 0;
    // The rate the engine runs at: the sample rate times the pull factor. This one takes two looks;
    // a device whose rate changes while other threads read it answers with one value instead.
    virtual double getEffectiveSampleRate() const { return getSampleRate() * getPullFactor(); }
    // The rate the engine's blocks count their samples at; here the effective rate.
    virtual double getEngineRate() const { return getEffectiveSampleRate(); }
    virtual void setSampleRate(double rate, double pull, bool applyToHardware) = 0;
    virtual double getHardwarePullFactor() const = 0;
    virtual double getHardwareSampleRate() const = 0;
    // True when there is a problem; the warning (or nothing) is appended to text.
    virtual bool checkSampleRate(double rate, bool compareWithHardware, std::string* text) const = 0;
    virtual bool checkPullFactor(double pull, bool compareWithHardware, std::string* text) const = 0;
    virtual bool setRecordBitDepth(int32_t bits) = 0;
    virtual int32_t getRecordBitDepth() const = 0;
    virtual int32_t suspendEngine(bool stopTransport) = 0;
    virtual int32_t resumeEngine() = 0;

protected:
    ~PAudioDevice() override = default;
};

// The engine device as outside components see it: the one observer it keeps.
class IAudioDevice : public FUnknown
{
public:
    // {9A0C6FE3-5921-4710-90E0-018A85A93508}
    static const FUID& iid();

    // Stores the observer (not counted): 0, or kInvalidArgument (nothing changed) when one is
    // stored and another is given; null always clears.
    virtual tresult setObserver(FUnknown* observer) = 0;
};

// The audio drivers as outside components see them. Texts stay valid until the next call.
class IAudioDeviceManager : public FUnknown
{
public:
    // {0AE75BF7-768C-45A0-8635-AF198C4E4693}
    static const FUID& iid();

    // 0 when the driver of that name is current or was activated, else 1.
    virtual int32_t selectDriverByName(const char16_t* name, bool showErrors) = 0;
    // Null without a current device.
    virtual const char16_t* getCurrentDriverName() = 0;
    virtual int32_t countDrivers() = 0;
    // Null out of range.
    virtual const char16_t* getDriverName(int32_t index) = 0;
};

// The mixer device as the engine device calls it; the mixer device registers itself with
// VstDeck::setMixer. Channel kinds: 1 audio, 2 group, 3 rack, 4 instrument, 5 ReWire, 6 effect
// return, 7 input bus, 8 output bus. GUI thread.
class IVstEngineMixer
{
public:
    // Closes and re-opens the processing graph (VstProcessRoot::closeGraph, reopenGraph) with
    // the mixer's own updates; force restarts also when nothing changed.
    virtual void restartEngine(bool force) = 0;
    virtual int32_t countChannelsOfKind(int32_t kind) const = 0;
    virtual FNode* getChannelOfKind(int32_t kind, int32_t index) const = 0;
    // A new channel of the kind, or null.
    virtual FNode* createMixerChannel(CmObject* configuration, int32_t kind) = 0;
    virtual bool removeMixerChannel(FNode* channel) = 0;
    virtual CmObject* getMixerParameter(int32_t id) = 0;
    // "overloadDetected" and "resyncRequested"; "Update Monitoring Activation".
    virtual int64_t notifyMixer(FMessage* message) = 0;
    virtual void stopPreview() = 0;
    virtual void releaseFreezeFiles() = 0;
    // Appends every audio channel that has an input bus, as the record-space check sees it.
    virtual void collectRecordSpaceChannels(std::vector<RecordSpaceChannel>& channels) const = 0;
    // The engine clock counts at a new rate: what the mixer sized in seconds of the old rate is
    // sized again. GUI thread, the engine running; nothing by default.
    virtual void followEngineRate() {}

protected:
    ~IVstEngineMixer() = default;
};

// One per process, reached through getEngineDevice. The driver component's front end hands it
// the component's messages in the GUI thread (notify); the driver's callback thread runs the
// processing root through the device's processor. Everything else: GUI thread.
class VstDeck : public PAudioDevice, public IVstRecorderCallback
{
public:
    VORN_DECLARE_CMCLASS(VstDeck, PAudioDevice)

    static constexpr const char* kName = "VER Ovirizuzuz";

    // Change messages to the dependents.
    static constexpr int32_t kMsgRecordMinutesLeft = 100;
    static constexpr int32_t kMsgSampleRateHandled = 101;
    static constexpr int32_t kMsgRecordBitDepth = 102;
    static constexpr int32_t kMsgRecordState = 103;

    enum EngineFlags : uint32_t
    {
        kAudioChannelsAdded = 0x001,
        kTransportWasRunning = 0x002,
        kAudioBoost = 0x008,
        kSyncActive = 0x020,
        kApplicationActive = 0x040,
        kRecordingEnded = 0x080,
        kRefreshFileSystem = 0x100,
        kCheckRecordSpace = 0x200,
        kReleaseHardware = 0x400,
        kRecordLatencyCompensation = 0x800,
    };

    // Takes a reference to the processing root (null: none), makes and publishes the recorder
    // and publishes the device; the engine's process timer becomes the reference clock of the
    // global transport, when there is one.
    explicit VstDeck(VstProcessRoot* root);

    // The process-wide engine device, or null.
    static VstDeck* getEngineDevice();
    // Its parts for outside components, one reference for the caller; null without an engine
    // device. The class records under the interfaces' identifiers make these.
    static FUnknown* createDeviceInterface();
    static FUnknown* createDriversInterface();
    // The start procedure "VstDeckPreInit": the engine device added to the studio (when there
    // is one) as a hidden built-in device, a high process priority and the GUI thread at
    // level 1. True.
    static bool preInit();

    // Takes the engine's processing root when the device has none, becomes an idle client of the
    // GUI controller, hands the driver front end
    // the device and the processor, applies the hardware's rate, loads the settings and starts
    // the engine. True.
    // IAudioDevice and IAudioDeviceManager (a reference added to the device), else as PDevice.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    bool activate() override;
    // Closes the graph, leaves the transport and detaches from the driver front end (waiting for
    // a running callback). False when that callback does not end in time: the graph stays open
    // and the device lets go of its root, which the callback keeps running.
    bool deactivate() override;
    bool reset() override { return true; }
    int64_t notify(FMessage* message) override;
    CmObject* getParameter(int32_t id) override;
    int32_t countChannels() const override;
    FNode* getChannel(int32_t index) const override;
    // Types 1 audio, 4 group, 5 effect, 6 ReWire, 7 rack, 8 instrument, made under the
    // recorder's edit lock; null for others or without a mixer device.
    FNode* createChannel(int32_t type, int32_t argument) override;
    // Under the recorder's edit lock and then its own lock.
    bool removeChannel(FNode* channel) override;
    void suspendProcessing() override;
    void resumeProcessing() override;
    // The studio's suspension, while the projects change places: the engine's blocks stop, so
    // that none reads the tracks and settings the switch changes, until the resumption. A root
    // that was stopped already stays so. GUI thread.
    void suspend() override;
    void resume() override;
    // The section "VER Ovirizuzuz".
    void storeSettings() override;
    // Also "PreloadSeconds", held in the preference's 2 to 6 seconds. A processor setting the
    // root could not switch to (a thread stayed inside the graph) is stored as the root runs.
    void loadSettings();
    // The old keys of the section: "PreloadAmount" becomes "PreloadSeconds" (+2) and
    // "InputLatency" "RecordShiftSamples".
    static bool migrateSettings();

    bool isClockedExternally() const override;
    bool isPullFactorSupported(double pull) const override;
    double getPullFactor() const override { return pullFactor_.load(std::memory_order_relaxed); }
    bool isSampleRateSupported(double rate) const override;
    double getSampleRate() const override { return sampleRate_.load(std::memory_order_relaxed); }
    // Published with each rate change as one value, any thread: a reader never pairs the new pull
    // factor with the old rate.
    double getEffectiveSampleRate() const override { return effectiveRate_.load(std::memory_order_relaxed); }
    // The rate the engine clock counts at (VSTRecorder::getEngineRate): the root's, which plays at
    // the hardware's rate also under a rate or pull factor the hardware does not take. Without a
    // root, the effective rate. Any thread.
    double getEngineRate() const override;
    // A rate of 0 or less, one that is no number or beyond what an audio file holds, or a pull
    // factor that is no number above 0, does nothing. Restarts the engine when the effective rate changed or
    // the hardware was asked to change; a new effective rate relocates the transport to where it
    // stands (one that played plays on); announces kMsgSampleRateHandled. A rate or pull factor
    // the driver refuses is said in a warning alert with the text of checkSampleRate, or of
    // checkPullFactor, against the hardware; the engine runs the project at the requested rate.
    // So it does while a thread stays inside the graph (VstProcessRoot::closeGraph): the
    // hardware is not asked, which is said as a refusal, and the engine stays stopped; the idle
    // that finds the thread left asks the hardware for the project's rate then and restarts the
    // engine.
    void setSampleRate(double rate, double pull, bool applyToHardware) override;
    double getHardwarePullFactor() const override;
    double getHardwareSampleRate() const override;
    bool checkSampleRate(double rate, bool compareWithHardware, std::string* text) const override;
    bool checkPullFactor(double pull, bool compareWithHardware, std::string* text) const override;
    // The values of the question asked when the hardware's rate changes under a project:
    // "asioSR" (tag 100) and "asioPF" (101), the hardware's rate and pull factor, "projectSR"
    // (102) and "projectPF" (103), the project's, and "question" (104). The caller owns it.
    UValueContainer* createSampleRateQuestion() const;
    // The rate truncated to whole hertz as "%d.%03d kHz": 44100 gives "44.100 kHz".
    static std::string formatKilohertz(double rate);
    bool setRecordBitDepth(int32_t bits) override;
    int32_t getRecordBitDepth() const override { return recordBitDepth_; }
    // Nests. The first suspension ends a preview, stops a playing transport when asked, takes
    // the recorder's edit lock and lets the freeze players release their files; the last resume
    // starts that transport again and releases the edit lock.
    int32_t suspendEngine(bool stopTransport) override;
    int32_t resumeEngine() override;

    // The application gains or loses the foreground. With "ReleaseHardware" set, losing it stops
    // a playing transport and releases the driver's hardware; regaining it re-acquires the
    // hardware, relocates the transport and starts it again when it was playing.
    void setApplicationActive(bool active);
    // Switches the driver (null: no driver) with the transport stopped and its tick held off;
    // a transport that played starts again after a switch that succeeded. False with the
    // reason kept for getLastDriverError.
    bool activateDriver(const char* driverId, bool showErrors);
    const std::string& getLastDriverError() const { return lastDriverError_; }
    // The driver's block size; false when the driver refuses it (the engine runs on unchanged),
    // and when a thread stays inside the graph (VstProcessRoot::closeGraph: the size stays, the
    // engine stays stopped until an idle after the thread has left restarts it). While the
    // engine runs it is stopped and restarted around the change.
    bool setBlockSize(int32_t frames);
    // Closes and re-opens the processing graph through the mixer device, or directly without
    // one, and lets the driver stream again. Whatever close gave up on a thread inside the graph
    // (VstProcessRoot::isReopenOwed), the idle restarts the engine once the thread has left
    // (VstProcessRoot::pollOrderLeft), and waits for no thread while one is inside.
    void restartEngine(bool force);

    // The audio device manager's side: 0 when the driver is current or was activated, else 1.
    int32_t selectDriverByName(const char16_t* name, bool showErrors);
    // Empty without a current device.
    std::u16string getCurrentDriverName() const;
    int32_t countDrivers() const;
    // Empty out of range.
    std::u16string getDriverName(int32_t index) const;

    // The recorder's callback: the record space is checked at the next idle; a record state
    // change is announced (kMsgRecordState), a recording that ended is remembered; without a
    // controller the end of the last take applies a latency change held for the takes.
    void recordStateChanged(FNode* channel) override;
    void recordingSwitched(FNode* channel, bool started) override;
    // Estimates the recording minutes the record volumes hold; a change becomes the record
    // minutes left and is announced (kMsgRecordMinutesLeft). Less than two minutes on a volume
    // that a running take writes to ends the takes and the transport's recording, and says the
    // disk is full. Without a record folder nothing happens; else the check is no longer due and
    // nowMs (the steady clock's milliseconds) becomes the last check.
    // The volumes of a check that ended takes on a full disk are asked again by hasRecordRoom:
    // the deck keeps a reference to them until a later check, or a record start, finds room.
    void checkRecordSpace(IRecordVolumes& volumes = IRecordVolumes::native(), int64_t nowMs = tickMs());
    // Whether a new take may start in the folder (a track's own, else null for the record
    // folder): after a check ended the takes on a full disk, the volumes of that check are asked
    // again, and the record minutes left take their estimate; while one of them is still full,
    // a take on it is held back (one on another volume, or on one whose free space cannot be
    // read or whose root is not found, may start), until they all hold two minutes again. The
    // armed tracks of one start of the recorder (VSTRecorder::countStarts) share one estimate.
    // GUI thread.
    bool hasRecordRoom(const FNPath* folder = nullptr);
    int32_t getRecordMinutesLeft() const { return recordMinutesLeft_; }
    // The "Idle" handling's part: the check runs while it is due, and while the transport is
    // asked to play and records, once more than 15000 ms passed since the last check. While a
    // check has found the disk full, the volumes of that check are asked.
    void idleRecordSpace(int64_t nowMs, IRecordVolumes& volumes = IRecordVolumes::native());
    // The "Idle" handling's part: once the root's performance analyser has measured its run,
    // writes the report with the driver, priority, power scheme, threads and block of now
    // (the driver thread only stores the times). False when no report was due or writing failed.
    bool writePendingPerformanceReport();
    int64_t getLastRecordSpaceCheck() const { return lastRecordSpaceCheckMs_; }
    static int64_t tickMs();
    // The recorder's record-start mark.
    bool markRecordStart(bool mark);
    VSTRecorder* getRecorder() const { return recorder_; }

    // The record formats: the built-in audio file types, in order.
    static void collectRecordFileTypes(std::vector<const FFileType*>& list);
    const FFileType* getRecordFileType() const;
    int32_t getRecordFileTypeIndex() const { return recordFileTypeIndex_; }
    // False, nothing changed, for an index outside the list or the current one.
    bool setRecordFileTypeIndex(int32_t index);
    // The folder new recordings go to (no reference added), null when none.
    FNPath* getRecordFolder() const { return recordFolder_; }
    // Takes a reference to the folder (null: none) and marks the record space for a check; the
    // prepared takes crashed copies left there are removed. True.
    bool setRecordFolder(FNPath* folder);
    // Removes from a folder that takes go to the prepared takes that copies of the program left
    // when they crashed: only temporaries the program made, none another running copy holds.
    // GUI thread; failures are ignored.
    static void removeLeftPreparedTakes(const FNPath& folder);
    // The folder "Audio" inside the project's folder (MRoot::findProjectFolder: the folder of
    // the project's file when it has one), made when missing, becomes the record folder. False,
    // the record folder unchanged, without a project. False too, the record folder cleared so
    // that no take goes into another project's folder, without a project folder, and when
    // "Audio" is no folder and cannot be made, which an alert tells the user. The device calls it,
    // while active, each time a project of the installed project list becomes the active one;
    // the active project's document calls it when a new path of its file gives it another
    // folder. made, when given, receives the "Audio" folder when this call made it and it became
    // the record folder.
    bool setRecordFolderFromProject(IProject* project, IPtr<FNPath>* made = nullptr);

    // The one observer of the audio device interface, not counted: 0, or kInvalidArgument (and
    // nothing changed) when one is stored and another is given; null always clears.
    tresult setObserver(FUnknown* observer);
    FUnknown* getObserver() const { return observer_; }

    // What follows the transport: registered with the global transport while the device is
    // active. Modes: 0, 1, 2 (scrub).
    ITransport& getTransportListener() { return transportListener_; }
    int32_t getTransportMode() const { return transportListener_.state; }
    // The transport's last locate position in samples at the effective rate.
    int64_t getLastLocatedSample() const { return lastLocatedSample_; }

    void setMixer(IVstEngineMixer* mixer) { mixer_ = mixer; }
    IVstEngineMixer* getMixer() const { return mixer_; }
    VstProcessRoot* getProcessRoot() const { return root_; }

    // The flags change on the GUI thread and, at the transport's stop, on its "Timer" thread: each
    // change touches only its own flags. Any thread; never waits.
    uint32_t getEngineFlags() const { return engineFlags_.load(); }
    bool hasEngineFlag(uint32_t flag) const { return (engineFlags_.load() & flag) != 0; }
    void setEngineFlag(uint32_t flag, bool on)
    {
        if (on)
            engineFlags_.fetch_or(flag);
        else
            engineFlags_.fetch_and(~flag);
    }
    // Seconds of audio kept before the record start, 0 to 60. A time that changes the length of
    // the input channels' recorder rings sizes them anew under a stop of the processing root
    // (resizePreRecordRings); while takes run, or while a thread stays inside the order (of a
    // stopped root, or past the leave limit of that stop), that is left to the first idle
    // after. GUI thread.
    void setPreRecordSeconds(double seconds);
    double getPreRecordSeconds() const { return preRecordSeconds_.load(std::memory_order_relaxed); }
    // Passes the boost to the driver's device, then broadcastUpdatePriority.
    void setAudioBoost(bool on);
    // "UpdatePriority" with the integer "level" 1 to every device of the studio, in order; then
    // the processing root's workers take the level the driver's boost asks for.
    void broadcastUpdatePriority();
    int32_t getRecordShiftSamples() const { return recordShiftSamples_; }
    void setRecordShiftSamples(int32_t samples) { recordShiftSamples_ = samples; }
    // Set on the GUI thread; the preview channel's scrubbed blocks read them on the engine's
    // thread, each on its own.
    double getScrubVolume() const { return scrubVolume_.load(std::memory_order_relaxed); }
    void setScrubVolume(double volume) { scrubVolume_.store(volume, std::memory_order_relaxed); }
    int32_t getScrubQualityMode() const { return scrubQualityMode_.load(std::memory_order_relaxed); }
    void setScrubQualityMode(int32_t mode) { scrubQualityMode_.store(mode, std::memory_order_relaxed); }
    int32_t getScrubWithInserts() const { return scrubWithInserts_; }
    void setScrubWithInserts(int32_t on) { scrubWithInserts_ = on; }
    int32_t getAutoMonitoringMode() const { return autoMonitoringMode_; }
    // Stores the mode (0 manual, 1 while record enabled, 2 while record running, 3 tapemachine
    // style) and brings every audio channel's monitoring up to date.
    void setAutoMonitoringMode(int32_t mode);
    // Switches an audio channel's monitoring on (2) or off (0) as the mode wants it from its
    // record enable, its recording and whether the transport is asked to play; nothing in
    // manual mode or for any other node. GUI thread.
    void updateAutoMonitoring(FNode* channel);
    void updateAutoMonitoringOfAll();
    // What the transport's start and stop ask of the monitoring: at once on the GUI thread (or
    // without a controller), else at the GUI thread's next idle, as the transport's "Timer"
    // thread changes no channel value. Any thread; never waits or allocates.
    void updateAutoMonitoringAfterTransport();
    // Scrubbing: with scrub with inserts only the audio channels leave their playback (mode 2);
    // otherwise every channel also bypasses its inserts. Leaving restores both, whatever the
    // setting is by then. GUI thread.
    void enterScrubMode();
    void leaveScrubMode();
    int32_t getSuspendCount() const { return suspendCount_; }

protected:
    ~VstDeck() override;

private:
    // Runs the root's per-buffer call from the driver's callback thread.
    class Processor final : public IVelkorProcessor
    {
    public:
        explicit Processor(VstDeck& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override;
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        int32_t process(int64_t systemTimeNs, int64_t samplePosition) override;

    private:
        VstDeck& owner_;
    };

    // The interfaces for outside components; their references are the device's.
    class DevicePart final : public IAudioDevice
    {
    public:
        explicit DevicePart(VstDeck& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult setObserver(FUnknown* observer) override { return owner_.setObserver(observer); }

    private:
        VstDeck& owner_;
    };
    class DriversPart final : public IAudioDeviceManager
    {
    public:
        explicit DriversPart(VstDeck& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        int32_t selectDriverByName(const char16_t* name, bool showErrors) override
        {
            return owner_.selectDriverByName(name, showErrors);
        }
        const char16_t* getCurrentDriverName() override;
        int32_t countDrivers() override { return owner_.countDrivers(); }
        const char16_t* getDriverName(int32_t index) override;

    private:
        VstDeck& owner_;
        std::u16string text_;
    };

    // The transport's calls, in the GUI thread.
    class TransportListener final : public ITransport
    {
    public:
        explicit TransportListener(VstDeck& owner) : owner_(owner) {}
        // Outside mode 1 the audio channels' automatic monitoring follows the start.
        bool start() override;
        // The process timer's position is cleared; a recording that ended in the take asks for
        // a refresh of the file system at the next idle; the automatic monitoring follows.
        bool stop() override;
        // Not in scrub mode: the last located sample; outside mode 1 also the process timer.
        bool locate(const TTime& position) override;
        void setLocators(const TTime&, const TTime&) override {}
        // The processing root's latency in seconds.
        double getLatency() override;
        // Entering state 2 enters the scrub mode, leaving it leaves the scrub mode.
        bool setState(int32_t newState) override;

    private:
        VstDeck& owner_;
    };

    // The project list's calls, in the GUI thread.
    class ProjectListener final : public IProjectNotification
    {
    public:
        explicit ProjectListener(VstDeck& owner) : owner_(owner) {}
        void projectActivated(IProject* project) override { owner_.setRecordFolderFromProject(project); }

    private:
        VstDeck& owner_;
    };

    // Starts or stops listening to the installed project list.
    void listenToProjects(bool on);
    // The channel of that index (getChannel) when it is an audio channel, else null.
    VSTAudioChannel* getAudioChannel(int32_t index) const;
    // The estimate of the record volumes of the mixer's channels: its minutes -1 when none can
    // be read. Needs the record folder.
    RecordSpaceEstimate estimateRecordSpace(IRecordVolumes& volumes) const;
    // Takes record their frames at the engine clock's rate.
    RecordSpaceFormat recordSpaceFormat() const { return {recordBitDepth_, getEngineRate()}; }
    // Minutes of 0 or more that differ become the record minutes left and are announced.
    void takeRecordMinutes(int32_t minutes);
    // Whether a running take writes to a volume of the estimate that holds less than two
    // minutes: a track held back on a full disk, which writes nothing, ends none of the takes
    // with room.
    bool isTakeShortOfRoom(const RecordSpaceEstimate& estimate) const;
    // The alert that the disk is full.
    void tellDiskFull();
    // A record start that held takes back on a full disk: while others record, the user is told
    // the disk is full. One that held them all left the transport recording nothing: its
    // recording ends, and the user is told (in a cycle only when the disk has had room since the
    // check that told it). GUI thread, at idle.
    void endRecordingHeldOnFullDisk();
    // Ends the running takes at the engine's position, before a change that restarts the engine
    // (its record inputs' rings and positions start afresh): what was recorded is kept in whole
    // files, and the transport's recording ends with a running take.
    void endTakes();
    // The driver's latencies changed: the processing order is rebuilt with a latency pass.
    void applyLatencyChange();
    // The rings' resize a new pre-record time owes, once no take runs and no thread stays
    // inside the order; nothing when none is owed.
    void resizePreRecordRings();
    // The audio channels that do not record make their prepared record files again, after a
    // change of the record rate, bit depth, file type or folder.
    void renewRecordFiles();
    // The prepared record files, the record minutes and the mixer's buffers of seconds follow
    // the rate the engine clock counts at: made again, and checked again, when it differs from
    // the rate they were last made at.
    // A graph reopened at the hardware's rate moves that clock also where the project's rate
    // stays (the hardware taking a rate it ran the project without, a device reset).
    void followEngineRate();
    // The failures the takes' writes left: the failure's alert is shown, also for a failure met
    // once the recording had ended (the take's last writes at the stop). When a take still
    // running (recording or stopping) failed, the takes end with what was written and a
    // transport that still records is stopped; a failure only of a finished take (another take
    // started, or ran on, since) ends nothing. GUI thread, at idle.
    void reportRecordFailures();

    // Whether the driver runs and called back within the last four buffers (at least 100 ms):
    // only then can a stop of the processing wait for the driver's fade-out.
    bool isDriverCallingBack() const;
    // Relocates and starts the transport when kTransportWasRunning says it played, and clears
    // the flag.
    void restartStoppedTransport();
    // The hardware changed its rate: the engine follows it without a project; with one, unless
    // the hardware runs on an external clock, the user is asked whether the project takes the
    // hardware's rate or runs at its own. Announces kMsgSampleRateHandled.
    void applySampleRateChange();
    void applyProjectSampleRate();
    // A hardware rate not taken: the rate check's warning against the hardware, else the pull
    // factor check's, is kept for the next idle (nothing when neither warns). The refusal comes
    // inside callers' locks (the driver's selection holds the transport's task lock), where a
    // modal alert would block the threads that need them.
    void noteHardwareRateNotTaken(double rate, double pull);
    // The alert of the warning kept by noteHardwareRateNotTaken, if any. GUI thread, at idle.
    void reportHardwareRateNotTaken();

    VstProcessRoot* root_ = nullptr;
    VSTRecorder* recorder_ = nullptr;
    IVstEngineMixer* mixer_ = nullptr;
    // On the heap: a driver call that does not end in time keeps it, with the root, after the
    // device is gone (deactivate).
    std::unique_ptr<Processor> processor_ = std::make_unique<Processor>(*this);
    TransportListener transportListener_{*this};
    ProjectListener projectListener_{*this};
    // The project list listened to while active, with a reference.
    IPtr<MProject> projectList_;
    DevicePart devicePart_{*this};
    DriversPart driversPart_{*this};
    int32_t recordFileTypeIndex_ = 0;
    FNPath* recordFolder_ = nullptr;
    FUnknown* observer_ = nullptr;
    int64_t lastLocatedSample_ = 0;
    std::atomic<int64_t> lastCallbackNs_{0};
    // Read by the engine's blocks while the GUI thread changes them; what the blocks count by is
    // their product, stored after both.
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<double> pullFactor_{1.0};
    std::atomic<double> effectiveRate_{44100.0};
    int32_t recordBitDepth_ = 16;
    // Set on the GUI thread while takes run; read by the takes' writer thread.
    std::atomic<double> preRecordSeconds_{1.0};
    std::atomic<double> scrubVolume_{0.5};
    std::atomic<int32_t> scrubQualityMode_{1};
    int32_t scrubWithInserts_ = 0;
    int32_t suspendCount_ = 0;
    // The studio's suspension stopped the root: its resumption restarts it.
    bool suspensionStopped_ = false;
    int32_t recordShiftSamples_ = 0;
    int32_t autoMonitoringMode_ = 0;
    int32_t recordMinutesLeft_ = 0;
    int64_t lastRecordSpaceCheckMs_ = 0;
    // The engine clock's rate the prepared record files and the record minutes were made at.
    double followedEngineRate_ = 0.0;
    // The volumes of the check that ended takes on a full disk, and told the user so; null once
    // one found room.
    IPtr<IRecordVolumes> fullVolumes_;
    // hasRecordRoom's estimate, made for the recorder's start of that number (countStarts).
    std::optional<RecordSpaceEstimate> startEstimate_;
    int64_t startEstimateOf_ = 0;
    std::atomic<uint32_t> engineFlags_{kRecordLatencyCompensation | kCheckRecordSpace | kApplicationActive};
    bool restartPending_ = false;
    // A latency change held while takes record. Without a controller the end of the last take,
    // on the thread that ended it, takes it over.
    VstHeldChange latencyChange_;
    // A new pre-record time's resize of the input rings waits for the takes' end.
    bool preRecordRingsOwed_ = false;
    // Registered with the GUI controller for "Idle" while active.
    bool idleClient_ = false;
    // A start or stop of the transport off the GUI thread left the monitoring to the next idle.
    std::atomic<bool> autoMonitoringOwed_{false};
    std::string lastDriverError_;
    // The warning of the last hardware rate not taken, shown at the next idle.
    std::string rateWarning_;
    // The last setSampleRate did not ask the hardware for its rate: a thread stayed inside the
    // graph. The idle asks once the thread has left.
    bool hardwareRateOwed_ = false;
};

} // namespace vorn
