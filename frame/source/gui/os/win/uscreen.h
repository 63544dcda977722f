// UScreen: the draw device that paints straight onto a window's client pixels.
#pragma once

#include "gui/graphics/uphysicaldrawdevice.h"

#include <memory>

namespace vorn {

class UView;

// GUI thread only. The device registers itself as its target's draw device (without a
// reference) and unregisters when it goes. It must go before the target's native window does.
class UScreen : public UPhysicalDrawDevice
{
public:
    VORN_DECLARE_CMCLASS(UScreen, UPhysicalDrawDevice)

    // On target's window: with a context given, draws into it (the caller keeps it alive);
    // else into a context of its own on the window's client surface. Without a native window
    // the device has no context and draws nothing.
    explicit UScreen(UView* target, OsGraphics* context = nullptr);
    // Draws into the same context and never frees it; it does not register with the target.
    UScreen(const UScreen& other);
    ~UScreen() override;

    CmObject* clone() const override { return new UScreen(*this); }

    UView* getTarget() const { return target_; }
    bool ownsDeviceContext() const { return ownsContext_; }

private:
    UView* target_ = nullptr;
    bool ownsContext_ = false;
    bool registered_ = false;
    std::unique_ptr<OsGraphics> ownContext_;
};

} // namespace vorn
