// IGuiServices, the GUI controller's service interface for other modules, and ITickClient,
// the objects that get one call per idle pass.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// Called on the GUI thread once per idle pass, under the controller's idle lock.
class ITickClient
{
public:
    virtual void onTick() = 0;

protected:
    ~ITickClient() = default;
};

// Answered by the controller to {9E871847-F1AB-4776-A06C-6F945D7FDD4D} (iid) and
// {1BC82887-0EE8-4A33-8981-D81E7B58EC93} (secondIid). Results: 0 done, 0x80004005 refused,
// 0x80070057 bad argument, 0x80004001 not available here. GUI thread, except addTickClient,
// removeTickClient, sleep, getTicks and isMainThread, which any thread may call.
class IGuiServices : public FUnknown
{
public:
    static const FUID& iid();
    static const FUID& secondIid();

    static constexpr tresult kRefused = int32_t(0x80004005u);
    static constexpr tresult kNotAvailable = int32_t(0x80004001u);

    // Refreshes the modifier state and runs the light pump once; true.
    virtual bool yieldStep() = 0;
    // The client is not referenced; it removes itself before it goes. Always 0.
    virtual tresult addTickClient(ITickClient* client) = 0;
    // 0x80070057 when the client is not registered.
    virtual tresult removeTickClient(ITickClient* client) = 0;
    virtual tresult setWaitCursor(bool on) = 0;
    virtual bool isWaitCursor() = 0;
    // Changes the cursor display counter by step and answers the new count.
    virtual int32_t showCursor(int32_t step) = 0;
    virtual tresult disableApplication(const char16_t* text) = 0;
    virtual tresult disableApplicationWithWindow(FUnknown* window) = 0;
    virtual tresult enableApplication() = 0;
    virtual bool isModalActive() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
    // The system millisecond tick counter.
    virtual uint32_t getTicks() = 0;
    virtual bool isQuitting() = 0;
    virtual bool isApplicationActive() = 0;
    virtual bool isMainThread() = 0;
    virtual bool isEscapePressed() = 0;
    virtual uint32_t getModifiers() = 0;
    virtual bool isDoubleClick() = 0;
    virtual bool isDragStarted() = 0;
};

} // namespace vorn
