// What scripts of the user interface reach: UIScriptContext, the process-wide context with its
// global objects (port, scheme, skin, alert, console, view), the script classes Bitmap, Rect and Timer, and
// UIScript, a script compiled in that context.
#pragma once

#include "gui/graphics/urect.h"
#include "gui/os/win/fscript.h"
#include "gui/skin/uiwizard.h"

#include <cstdint>
#include <map>
#include <string>

namespace vorn {

class FMessage;
class UBitmap;
class UDrawPort;
class UTimer;
class UView;

// The global "port": draws through the draw port of the view being drawn. Without a bound port
// every method answers 1.
class USDrawDevice : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USDrawDevice, FScriptObject)

    enum Method : int8_t
    {
        kLineTo = 0,
        kMoveTo = 1,
        kSetPen = 2,
        kDrawString = 3,
        kDrawBitmap = 4,
    };

    USDrawDevice() = default;

    const ScriptClassInfo* getClass() override;
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;

    // Takes over the caller's reference; null releases the port.
    void setPort(UDrawPort* port);
    UDrawPort* getPort() const { return port_; }

protected:
    ~USDrawDevice() override;

private:
    UDrawPort* port_ = nullptr;
};

// The global "view": the view being drawn (not retained). Without one every handler answers 1.
class USView : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USView, FScriptObject)

    enum Property : int8_t
    {
        kTitle = 0,
        kWidth = 1,
        kHeight = 2,
    };

    const ScriptClassInfo* getClass() override;
    tresult getProperty(int8_t id, FVariant& value) override;
    tresult setProperty(int8_t id, const FVariant& value) override;

    void setView(UView* view) { view_ = view; }
    UView* getView() const { return view_; }

private:
    UView* view_ = nullptr;
};

// The global "scheme": the metrics (ids 0 to 22) and colours (ids 23 to 62, as 0x00BBGGRR) of
// the default scheme, read only.
class USScheme : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USScheme, FScriptObject)

    static constexpr int8_t kFirstColorId = 23;

    const ScriptClassInfo* getClass() override;
    tresult getProperty(int8_t id, FVariant& value) override;
    tresult setProperty(int8_t id, const FVariant& value) override { return kResultFalse; }
    // getColor(name): the colour of that name, black when the scheme has none.
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;
};

// The global "skin": the bitmaps of the global wizard's skin description. getBitmap(name)
// answers the same object for a name until the skin changes; addBitmap(name, bitmap) adds a
// bitmap resource of that name that later skin lookups find.
class USSkin : public FScriptObject, public ISkinDependent
{
public:
    VORN_DECLARE_TYPE(USSkin, FScriptObject)

    enum Method : int8_t
    {
        kGetBitmap = 0,
        kAddBitmap = 1,
    };

    const ScriptClassInfo* getClass() override;
    // getBitmap answers 1 when the skin has no bitmap of that name.
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;
    // Empties the cache.
    void skinChanged() override;

private:
    std::map<std::string, IPtr<FScriptObject>> cache_;
};

// The global "alert": warn(text) shows a warning alert with the default button.
class USAlert : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USAlert, FScriptObject)

    const ScriptClassInfo* getClass() override;
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;
};

// The global "console": print(text) writes to the context's console.
class USConsole : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USConsole, FScriptObject)

    // The context is not retained: the context owns the console object.
    explicit USConsole(FScriptContext* context) : context_(context) {}

    const ScriptClassInfo* getClass() override;
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;

private:
    FScriptContext* context_;
};

// The script class "Rect".
class USRect : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USRect, FScriptObject)

    enum Property : int8_t
    {
        kLeft = 0,
        kTop = 1,
        kRight = 2,
        kBottom = 3,
        kWidth = 4,
        kHeight = 5,
    };

    // Two arguments: (0, 0, a, b); four: (a, b, c, d); any other count: empty.
    explicit USRect(const ScriptArguments& arguments);

    static const ScriptClassInfo& classInfo();
    const ScriptClassInfo* getClass() override { return &classInfo(); }
    tresult getProperty(int8_t id, FVariant& value) override;
    tresult setProperty(int8_t id, const FVariant& value) override;
    // set(l, t, r, b) with four or more arguments.
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;

    URect getRect() const { return URect(left_, top_, right_, bottom_); }

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};

// The script class "Bitmap": a bitmap of its own (width, height, depth; by default 1, 1, 0) or
// one it wraps.
class USBitmap : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USBitmap, FScriptObject)

    // Without a bitmap when the width is not 1 to 16384 or the height not 1 to 16384 either way
    // (a negative height is top-down).
    explicit USBitmap(const ScriptArguments& arguments);
    // Keeps a reference to the bitmap.
    explicit USBitmap(UBitmap* bitmap);

    static const ScriptClassInfo& classInfo();
    const ScriptClassInfo* getClass() override { return &classInfo(); }
    tresult getProperty(int8_t id, FVariant& value) override;

    UBitmap* getBitmap() const { return bitmap_; }

protected:
    ~USBitmap() override;

private:
    UBitmap* bitmap_ = nullptr;
};

// The script class "Timer": calls its onTimer function every period (milliseconds, 100 by
// default) while started; the function keeps it running by answering a non-zero integer.
class USTimer : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(USTimer, FScriptObject)

    enum Property : int8_t
    {
        kPeriod = 0,
        kOnTimer = 1,
    };
    enum Method : int8_t
    {
        kStart = 0,
        kKill = 1,
    };
    static constexpr int32_t kDefaultPeriod = 100;

    // The context is not retained: it outlives the objects its scripts make.
    USTimer(FScriptContext* context, const ScriptArguments& arguments);

    static const ScriptClassInfo& classInfo();
    const ScriptClassInfo* getClass() override { return &classInfo(); }
    tresult getProperty(int8_t id, FVariant& value) override;
    tresult setProperty(int8_t id, const FVariant& value) override;
    // start answers 1 and starts the timer when none runs; without onTimer it raises
    // "Timer::onTimer not assigned!" in the script and answers 0. kill stops it.
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override;
    // "Timer": calls onTimer; a failed call or a result that is not a non-zero integer stops it.
    int64_t notify(FMessage* message) override;

    bool isRunning() const { return timer_ != nullptr; }
    int32_t getPeriod() const { return period_; }

protected:
    ~USTimer() override;

private:
    void kill();

    FScriptContext* context_;
    int32_t period_ = kDefaultPeriod;
    FVariant onTimer_;
    UTimer* timer_ = nullptr;
};

// The process-wide context of the user interface. GUI thread only.
class UIScriptContext : public FScriptContext
{
public:
    VORN_DECLARE_TYPE(UIScriptContext, FScriptContext)

    // The first context made becomes the global one until it is destroyed.
    explicit UIScriptContext(IScriptContext* engineContext);

    // Makes the global context from the engine list (made when there is none) when there is no
    // global context yet; true when one exists afterwards.
    static bool ensureGlobal();
    // The global context, or null.
    static UIScriptContext* global();
    // Gives up the global context (it goes unless someone else holds it; it is global no
    // longer) and the engine list this made (application end); ensureGlobal makes new ones.
    static void releaseGlobal();

    // Sets the globals port, scheme, skin, alert, console and view, the classes Bitmap, Rect and Timer and
    // the function "DebugPrint". True.
    bool registerGlobals();
    // Binds port and view to the view (a new draw port on it with the scheme's label font); null
    // unbinds both.
    void setView(UView* view);

    USDrawDevice* getPortObject() const { return portObject_; }
    USView* getViewObject() const { return viewObject_; }

protected:
    ~UIScriptContext() override;

private:
    IPtr<USDrawDevice> portObject_;
    IPtr<USView> viewObject_;
    IPtr<FScriptObject> schemeObject_;
    IPtr<FScriptObject> skinObject_;
    IPtr<FScriptObject> alertObject_;
    IPtr<FScriptObject> consoleObject_;
};

// A script compiled in the global context.
class UIScript : public FScript
{
public:
    VORN_DECLARE_TYPE(UIScript, FScript)

    // Compiles the text in the global context: null when there is none or compiling fails.
    static UIScript* compile(const char* text, int32_t length, const char* sourceName);

    UIScript(void* handle, UIScriptContext* context) : FScript(handle, context) {}

    // With a view: binds it, runs, and unbinds; without one it runs leaving the bindings as they
    // are. False when the run fails.
    bool runForView(UView* view);
};

} // namespace vorn
