// VstExporter, what every render of the engine into files shares (preparing and restoring the
// engine, the render loop offline or in real time), and VstChannelExporter, which exports a list
// of mixer channels, each through its own export bus.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

#include <cstdint>
#include <vector>

namespace vorn {

class ASpeakerArrangement;
class IAudioExportProcessor;
class VSTChannel;
class VstOpBus;
class VstOpExportBus;
class VstProcessRoot;
class VstProcessUnit;

// Built for one export and destroyed afterwards; every operation runs in the GUI thread that
// started the export, which renders offline blocks itself or, in real time, watches the engine.
// Between prepareEngine and restoreEngine the root is stopped except while runExport drives it.
class VstExporter : public CmObject
{
public:
    // Waits of the run: the settling pauses and the real-time pacing. Tests replace it.
    using Pause = void (*)(int32_t milliseconds);
    // The millisecond clock of the run's time-out and display pacing. Tests replace it.
    using Clock = int64_t (*)();

    VstExporter();
    VstExporter(const VstExporter&) = delete;

    // Switches off the units of the mixer's output busses that are enabled, remembering them.
    virtual void deactivateOutputUnits(bool realTime);
    virtual void reactivateOutputUnits();
    // A hook after the run.
    virtual void afterRun() {}
    // True when any export bus has finished (a freeze sink reached its tail limit): the run then
    // ends with success before the end position.
    virtual bool isFinished();

    // The render loop shared by every exporter: pre-roll of 1.2 s, rendering from there to end
    // (offline block by block on this thread, in real time by the driver while this thread
    // watches), progress, cancel and the 5 s real-time time-out, then the ending steps in their
    // fixed order. The root is that of the first unit to keep. True when the whole range was
    // rendered and written and the sink kept it. A root that came stopped (prepareEngine) stays stopped for the
    // caller's restoreEngine; one that came running is left running. A reset the preparation
    // owes is made by the run's restart, once the thread has left; while it has not, the root
    // stays stopped and the run fails. When the run's stop finds a thread still inside the order
    // past the leave limit (a block left unfinished), the way back to real time and the restart
    // look once and stay owed (VstProcessRoot::isRestartOwed).
    bool runExport(IAudioExportProcessor* processor, const TTime& start, const TTime& end, int32_t blockFrames,
                   double sampleRate, double secondsPerSample, bool realTime, bool updateDisplay,
                   const std::vector<VstProcessUnit*>& unitsToKeep, double excludedTailSeconds);

    // Stops the transport (remembering its position) and the root, and resets the root's units
    // unless the stop found a thread still inside the order past the leave limit: then the reset
    // is owed to the root's next restart, which makes it once the thread has left
    // (VstProcessRoot::resetWhenOrderLeft). Only once until restoreEngine, and only with a
    // transport and a root.
    void prepareEngine();
    // Resets the root's units and restarts it; while a thread the last stop waited the leave
    // limit for is still inside the order, only looks once and leaves the reset and the restart
    // owed to a later round (VstProcessRoot::isRestartOwed), which resets the units before it
    // starts them.
    void restoreEngine();
    // Offline: disables the mixer's channel units that are enabled and not to be kept.
    void suspendOtherUnits(const std::vector<VstProcessUnit*>& unitsToKeep);
    void resumeSuspendedUnits();

    // The root that prepareEngine stops and restoreEngine restarts.
    void setProcessRoot(VstProcessRoot* root) { root_ = root; }
    VstProcessRoot* getProcessRoot() const { return root_; }
    bool isEnginePrepared() const { return enginePrepared_; }
    bool isCancelled() const { return cancelled_; }
    const std::vector<VstOpExportBus*>& getBusses() const { return busses_; }
    const std::vector<VstProcessUnit*>& getSuspendedUnits() const { return suspendedUnits_; }

    static void setPause(Pause pause);
    static void setClock(Clock clock);

    // Whether the time at the rate is a sample an export can count: far within the 64-bit count,
    // so that the pre-roll and the block steps stay inside it too. Not a number, or beyond the
    // count, is none, and its conversion to an integer would be undefined.
    static bool countsInSamples(double seconds, double sampleRate);

protected:
    ~VstExporter() override;

    // Holds one reference to each bus.
    void addBus(VstOpExportBus* bus);
    void releaseBusses();
    // The units visited by suspendOtherUnits, in its order.
    static void collectMixerUnits(std::vector<VstProcessUnit*>& units);
    static void pause(int32_t milliseconds);
    static int64_t nowMs();

    std::vector<VstOpExportBus*> busses_;
    std::vector<VstProcessUnit*> suspendedUnits_;
    std::vector<VstProcessUnit*> deactivatedOutputUnits_;
    TTime savedPosition_;
    VstProcessRoot* root_ = nullptr;
    bool cancelled_ = false;
    bool enginePrepared_ = false;
};

class VstChannelExporter : public VstExporter
{
public:
    // The channels (not counted; they must outlive the exporter) are exported in list order
    // over [start, end). With a downmix arrangement exportChannels answers false: this mixer
    // makes no downmix export channels.
    VstChannelExporter(IAudioExportProcessor* processor, const std::vector<VSTChannel*>& channels,
                       ASpeakerArrangement* downmix, const TTime& start, const TTime& end, bool realTime,
                       bool updateDisplay);

    // Routes each channel into an export bus named after it (through an export channel of the
    // mixer, "Export - " and the channel's name), renders the range and restores the routing,
    // also after a failure. True when the whole range was rendered and written. False at once
    // without a mixer device, when the first channel has no channel graph or for a list with a
    // missing (null) channel.
    bool exportChannels();

protected:
    ~VstChannelExporter() override = default;

    TTime start_;
    TTime end_;
    IAudioExportProcessor* processor_;
    std::vector<VSTChannel*> channels_;
    ASpeakerArrangement* downmix_;
    bool realTime_;
    bool updateDisplay_;
};

} // namespace vorn
