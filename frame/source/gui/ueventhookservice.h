// UEventHookService: the process-wide service through which components watch the input of every
// window and the user's activity (commands, recorded actions, value edits, trigger events).
#pragma once

#include "base/fobject.h"
#include "base/tarray.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/iwindow.h"

#include <cstdint>

namespace vorn {

class IValue;

// Told of window input. The window is the IWindow of the UWindow the event happened in (null for
// a wheel turn or a showing that names none); x and y are in its client coordinates. Answering 0
// consumes a press, release, move, wheel turn or key; the answers to the window notifications are
// not used.
class IInputHandler : public FUnknown
{
public:
    virtual tresult onMouseDown(IWindow* window, int32_t x, int32_t y, uint16_t buttons) = 0;
    virtual tresult onMouseUp(IWindow* window, int32_t x, int32_t y, uint16_t buttons) = 0;
    virtual tresult onMouseMove(IWindow* window, int32_t x, int32_t y) = 0;
    virtual tresult onMouseWheel(IWindow* window, int32_t x, int32_t y, int32_t distance1, int32_t distance2) = 0;
    virtual tresult onWindowMoved(IWindow* window, int32_t left, int32_t top) = 0;
    virtual tresult onWindowSized(IWindow* window, int32_t width, int32_t height) = 0;
    virtual tresult onWindowShown(IWindow* window, bool shown) = 0;
    virtual tresult onKeyDown(char16_t character, uint8_t virtualKey, uint8_t modifiers) = 0;
    virtual tresult onKeyUp(char16_t character, uint8_t virtualKey, uint8_t modifiers) = 0;

protected:
    ~IInputHandler() override = default;
};

// Told of the user's activity; results are not used.
class IActivityObserver : public FUnknown
{
public:
    virtual tresult commandExecuted(const char* category, const char* name, const char16_t* title) = 0;
    virtual tresult actionRecorded(const char* category, const char* name, const char16_t* title,
                                   const char16_t* description) = 0;
    virtual tresult parameterEdited(IValue* value) = 0;
    virtual tresult triggerEvent(const char* name, intptr_t argument) = 0;

protected:
    ~IActivityObserver() override = default;
};

// What the senders of activity call: each call reaches every observer. Answers 0.
class IActivityBroadcaster : public FUnknown
{
public:
    static const FUID& iid();

    // Before an enabled command performs.
    virtual tresult commandExecuted(const char* category, const char* name, const char16_t* title) = 0;
    // When an undoable action enters the history unmerged.
    virtual tresult actionRecorded(const char* category, const char* name, const char16_t* title,
                                   const char16_t* description) = 0;
    // At the begin of an edit gesture on a value, at each user change and at the gesture's end.
    virtual tresult parameterEdited(IValue* value) = 0;
    virtual tresult triggerEvent(const char* name, intptr_t argument) = 0;

protected:
    ~IActivityBroadcaster() override = default;
};

// Registration of input handlers and activity observers; each entry holds a reference. Answers
// 0, or kInvalidArgument for a null entry and for removing one that is not listed.
class IEventHookRegistry : public FUnknown
{
public:
    // Also the service's class identifier.
    static const FUID& iid();

    virtual tresult addInputHandler(IInputHandler* handler) = 0;
    virtual tresult removeInputHandler(IInputHandler* handler) = 0;
    virtual tresult addActivityObserver(IActivityObserver* observer) = 0;
    virtual tresult removeActivityObserver(IActivityObserver* observer) = 0;

protected:
    ~IEventHookRegistry() override = default;
};

// One per process, made on the first request (ClassFactory::createInstance with
// IEventHookRegistry's identifier, or instance(true)) and released with the singletons at exit.
// It is an input hook of the window layer exactly while it has an input handler. GUI thread only.
class UEventHookService : public FObject, public IEventHookRegistry, public IActivityBroadcaster, public IInputHook
{
public:
    // The service's broadcaster while it has an observer, else null: senders test it first so
    // that reporting costs nothing while nobody listens. No reference.
    static IActivityBroadcaster* broadcaster;

    // The service, made when create is true and none exists (never while shutting down); null
    // otherwise. No reference added.
    static UEventHookService* instance(bool create);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult addInputHandler(IInputHandler* handler) override;
    tresult removeInputHandler(IInputHandler* handler) override;
    tresult addActivityObserver(IActivityObserver* observer) override;
    tresult removeActivityObserver(IActivityObserver* observer) override;
    int32_t countInputHandlers() const { return inputHandlers_.total(); }
    int32_t countActivityObservers() const { return observers_.total(); }

    tresult commandExecuted(const char* category, const char* name, const char16_t* title) override;
    tresult actionRecorded(const char* category, const char* name, const char16_t* title,
                           const char16_t* description) override;
    tresult parameterEdited(IValue* value) override;
    tresult triggerEvent(const char* name, intptr_t argument) override;

    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool onMouseDown(UWindow* window, const UPoint& point, uint32_t buttons) override;
    bool onMouseUp(UWindow* window, const UPoint& point, uint32_t buttons) override;
    bool onMouseTrack(UWindow* window) override;
    bool onWheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical) override;
    void onWindowMoved(UWindow* window, int32_t x, int32_t y) override;
    void onWindowResized(UWindow* window) override;
    void onWindowShown(UWindow* window, bool shown) override;

protected:
    UEventHookService() = default;
    // Leaves the window layer's hooks, clears the broadcaster and releases every entry.
    ~UEventHookService() override;

private:
    // Each input handler listed now that is still listed when its turn comes (held for its
    // call), until one answers 0; true when one did.
    template <class Call>
    bool offerUntilConsumed(Call call);
    // Each input handler in turn, answers ignored.
    template <class Call>
    void tellAll(Call call);
    template <class Call>
    void tellObservers(Call call);

    TArray<IPtr<IInputHandler>> inputHandlers_{0, 10};
    TArray<IPtr<IActivityObserver>> observers_{0, 10};
};

} // namespace vorn
