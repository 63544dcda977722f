// The fixture of the transport device tests over the test transport: a fresh, activated device,
// its values edited and read by name, its idle step and its "Transport" commands.
#pragma once

#include "collect/fmessage.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/values/uvalue.h"
#include "transport/tests/transportfixture.h"
#include "transport/ishuttleclockprovider.h"
#include "transport/transportdevice.h"

#include <vector>

namespace vorn::testing {

// Over any test base (a plain test, or one with a headless display and a GUI controller).
template <class Base>
struct DeviceOn : TransportFixtureOn<Base>
{
    IPtr<TransportDevice> device;

    void SetUp() override
    {
        TransportFixtureOn<Base>::SetUp();
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        ASSERT_TRUE(device->activate());
    }
    void TearDown() override
    {
        device->deactivate();
        device = nullptr;
        TransportFixtureOn<Base>::TearDown();
    }
    int32_t valueOf(const char* name) { return device->getValue(name)->getInt(); }
    void edit(const char* name, int32_t state) { device->getValue(name)->editInt(state); }
    void idle()
    {
        FMessage message("Idle");
        device->notify(&message);
    }
    // The device's position after the transport has carried out what was asked of it.
    double position() { return device->getPosition(); }
    int32_t perform(const char* name, int32_t keyCode = 0)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Transport", name));
        if (keyCode != 0)
            action->setKeyCommand(keyCode);
        return interpretAction(action.get(), true);
    }
    // Locates the device and lets the transport get there at the clock time.
    void standAt(double seconds, double clock)
    {
        device->locate(this->seconds(seconds));
        this->tickAt(clock);
        ASSERT_DOUBLE_EQ(this->transport->getPositionSeconds(), seconds);
    }
};

// Records what the device asks of its shuttle clock; position and holding are what the test sets.
class RecordingClock : public IShuttleClockProvider
{
public:
    void attach() override {}
    void detach() override {}
    void setSpeed(double speed) override {}
    void start(double position, bool flag, double speed, double startTime) override
    {
        starts.push_back(speed);
        active = true;
    }
    void onTransportStop(bool flag) override {}
    void stop(bool flag) override { active = false; }
    void locate(const TTime& time, bool restart) override {}
    double getPosition() override { return position; }
    void attachJogValue(UValue* value) override { jog = value; }
    int32_t getState() override { return active ? 0 : 1; }
    void setHolding(bool on) override { holding = on && canHold; }
    bool isHolding() override { return holding; }

    std::vector<double> starts;
    UValue* jog = nullptr;
    double position = 0.0;
    bool active = false;
    bool canHold = false;
    bool holding = false;
};

} // namespace vorn::testing
