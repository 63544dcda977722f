// IShuttleClockProvider, the clock that moves a position at other speeds than playback (winding,
// shuttle, jog), and DefaultShuttleClockProvider, the plain time integrator the transport device
// uses while no engine clock is installed.
#pragma once

#include <cstdint>

namespace vorn {

class TTime;
class UValue;

// Not reference counted: an installer keeps the clock alive while it is installed. GUI thread.
class IShuttleClockProvider
{
public:
    virtual ~IShuttleClockProvider() = default;

    virtual void attach() = 0;
    virtual void detach() = 0;
    virtual void setSpeed(double speed) = 0;
    // Begins moving from the position at the speed; a start time of -1 means now.
    virtual void start(double position, bool flag, double speed, double startTime) = 0;
    // The device takes the transport out of jog mode or prepares a locate.
    virtual void onTransportStop(bool flag) = 0;
    virtual void stop(bool flag) = 0;
    virtual void locate(const TTime& time, bool restart) = 0;
    // Seconds.
    virtual double getPosition() = 0;
    virtual void attachJogValue(UValue* value) = 0;
    // 1 means idle.
    virtual int32_t getState() = 0;
    // A stop or start of the device waits for the clock.
    virtual void setHolding(bool holding) = 0;
    virtual bool isHolding() = 0;
};

// Integrates the global transport's clock time at its speed; answers the transport's position
// while it is not moving.
class DefaultShuttleClockProvider : public IShuttleClockProvider
{
public:
    // The one instance that serves as the default.
    static DefaultShuttleClockProvider& instance();

    void attach() override {}
    void detach() override {}
    void setSpeed(double speed) override { speed_ = speed; }
    // A speed of 0 keeps the speed it had.
    void start(double position, bool flag, double speed, double startTime) override;
    void onTransportStop(bool flag) override {}
    void stop(bool flag) override { active_ = false; }
    void locate(const TTime& time, bool restart) override;
    // Advanced by the clock time since the last call; never below 0.
    double getPosition() override;
    void attachJogValue(UValue* value) override {}
    int32_t getState() override { return active_ ? 0 : 1; }
    void setHolding(bool holding) override {}
    bool isHolding() override { return false; }

    double getSpeed() const { return speed_; }

private:
    double position_ = 0.0;
    double lastTick_ = 0.0;
    double speed_ = 1.0;
    bool active_ = false;
};

} // namespace vorn
