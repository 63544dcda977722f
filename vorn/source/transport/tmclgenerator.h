// TMCLGenerator, the studio device "MIDI Clock Generator": MIDI clock at 24 per quarter note,
// Start, Continue, Stop and Song Position Pointer, made ahead of time from the transport.
#pragma once

#include "devices/pmididevice.h"
#include "transport/itransport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>
#include <limits>

namespace vorn {

class PMidiTimingCorrectionOutput;

// The global synchronisation switches of the clock generator.
struct TMidiClockFlags
{
    static inline std::atomic<bool> useStartAlways{false};
    static inline std::atomic<bool> followsSong{false};
    static inline std::atomic<bool> clockInStop{false};
};

// Listener and task callbacks run on the transport's tick under its lock; activation and the
// destination list belong to the GUI thread.
class TMCLGenerator : public PMidiDevice, public ITransport, public IWakeup
{
public:
    VORN_DECLARE_CMCLASS(TMCLGenerator, PMidiDevice)

    static constexpr int32_t kPlayTask = 1;
    static constexpr int32_t kStopTask = 2;

    // Follows the global transport; null makes a generator that never becomes active.
    explicit TMCLGenerator(TGTransport* transport = TGTransport::instance());

    // Connects to the destinations stored as "Transport"/"MCLSendPorts"; inactive without any.
    bool activate() override;
    bool deactivate() override;
    // Stores the output's connections as the destinations.
    void savePortSettings() override;
    // Follows a changed destination list: connects to the stored one, deactivates without any.
    bool reconfigure();
    void startStopClock();
    bool isActive() const { return active_; }
    PMidiTimingCorrectionOutput* getClockOutput() const;

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime& left, const TTime& right) override {}
    void wakeup(int32_t id, double time) override;

protected:
    ~TMCLGenerator() override;

private:
    void runClock(int32_t id);
    void runStoppedClock(double time);
    // Withdrawable events carry the generator as their sender.
    void send(uint8_t status, uint8_t data1, uint8_t data2, double time, uint16_t flags = 0, bool withdrawable = false);
    void sendSongPosition(int32_t sixteenths, double time);
    void withdrawQueued();
    void removeStopTask();

    TGTransport* transport_;
    double clockPosition_ = 0.0;
    double stopClockTime_ = 0.0;
    double stopClockTempo_ = 0.0;
    TGTransport::TTask* playTask_ = nullptr;
    TGTransport::TTask* stopTask_ = nullptr;
    bool active_ = false;
    bool resync_ = false;
    double tickCarry_ = 0.0;
    double lastSliceEnd_ = 0.0;
    double lastSendTime_ = 0.0;
    // The clock's start where a locate before the project start raised it to 0 (a pre-roll),
    // in playback seconds; minus infinity otherwise.
    double prerollEnd_ = -std::numeric_limits<double>::infinity();
    // The slices of a batch's look-ahead, kept from batch to batch so that the tick's thread
    // cuts them into storage it has.
    TProjectSlices slices_{32, -1};
};

} // namespace vorn
