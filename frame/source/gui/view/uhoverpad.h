// UHoverPad, an invisible control that sets its value while the mouse rests over it, and
// HoverHandler, the one poller per window that tells the window's pads where the mouse is.
#pragma once

#include "gui/app/inputhookregistry.h"
#include "gui/controls/ucontrol.h"

#include <cstdint>
#include <vector>

namespace vorn {

class HoverHandler;
class UTimer;

// Off (value 0), switch-on pending, on (value = setting), switch-off pending. Pads sharing one
// value act as one area. The values are set through the parameter interface (user edits). GUI
// thread only.
class UHoverPad : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UHoverPad, UControl)

    enum Style : uint32_t
    {
        kHesitate = 0x1,
        kPersist = 0x2,
        kModified = 0x4,
        kOffOnRemove = 0x8,
    };
    static constexpr int32_t kShowTimerId = 1000;
    static constexpr int32_t kHideTimerId = 2000;
    static constexpr int32_t kDefaultShowDelay = 75;
    static constexpr int32_t kDefaultHideDelay = 500;

    // Delays of 0 or less take the defaults.
    UHoverPad(const URect& frame, UValue* value, uint32_t style, int32_t showDelay, int32_t hideDelay, int32_t setting);
    // Every field but the timers: the copy has no pending switch.
    UHoverPad(const UHoverPad& other);
    UHoverPad& operator=(const UHoverPad&) = delete;
    CmObject* clone() const override { return new UHoverPad(*this); }
    bool isOperable() const override { return false; }

    // "Wheel": 0. "Timer": a due switch-on sets the setting when the mouse is still inside, a due
    // switch-off sets 0; 1 for every timer. Other messages go to the control.
    int64_t notify(FMessage* message) override;
    // Deactivation resets the pad: no pending switch, the value 0.
    bool windowActivated(bool active) override;
    bool attached(UView* parent) override;
    // With "off-on-remove" the value goes to 0; the pad leaves its window's handler.
    bool removed(UView* parent) override;

    int32_t getShowDelay() const;
    int32_t getHideDelay() const;
    int32_t getSetting() const { return setting_; }
    // The value is not 0 or a switch-on is pending.
    bool isHovering() const;
    bool isSwitchOnPending() const { return showTimer_ != nullptr; }
    bool isSwitchOffPending() const { return hideTimer_ != nullptr; }
    UTimer* getShowTimer() const { return showTimer_; }
    UTimer* getHideTimer() const { return hideTimer_; }

    // The window's handler, made and stored under "HoverHandler" on first use; null for null.
    static HoverHandler* getHoverHandler(UWindow* window);

    // Used by the handler.
    void reset();
    void switchOn();
    void switchOff();
    // Drops a pending switch-off.
    void cancelSwitchOff();
    void track(const UPoint& windowPoint, bool buttonHeld);
    bool isInside() const { return (hoverState_ & kInside) != 0; }

protected:
    ~UHoverPad() override;

private:
    static constexpr uint32_t kInside = 0x1;
    static constexpr uint32_t kButtonHeld = 0x2;

    void disposeTimer(UTimer*& timer);
    void edit(int32_t value);

    UTimer* showTimer_ = nullptr;
    UTimer* hideTimer_ = nullptr;
    int32_t showDelay_;
    int32_t hideDelay_;
    int32_t setting_;
    uint32_t hoverState_ = 0;
    UPoint lastPoint_;
};

// Polls the mouse every 100 milliseconds for the hover pads of one window. The window's
// attribute list owns it; polling stops for good when the window is hidden or closed.
class HoverHandler : public CmObject, public IInputHook
{
public:
    static constexpr int32_t kPollInterval = 100;

    explicit HoverHandler(UWindow* window);
    HoverHandler(const HoverHandler&) = delete;
    HoverHandler& operator=(const HoverHandler&) = delete;

    // "Timer": a poll; 1. Other messages 0.
    int64_t notify(FMessage* message) override;
    void onWindowShown(UWindow* window, bool shown) override;

    // One poll of the mouse.
    void poll();
    void addPad(UHoverPad* pad);
    void removePad(UHoverPad* pad);
    int32_t countPads() const { return int32_t(pads_.size()); }
    bool isPolling() const { return pollTimer_ != nullptr; }

protected:
    ~HoverHandler() override;

private:
    void resetAll();

    UWindow* window_;
    UTimer* pollTimer_ = nullptr;
    UPoint lastPoint_{-100000, -100000};
    // Held with references, so that a pad that leaves without being told is never left dangling.
    std::vector<IPtr<UHoverPad>> pads_;
};

} // namespace vorn
