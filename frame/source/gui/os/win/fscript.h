// The host side of the script engine: FScriptEngineList, which finds and starts the engine
// component, FScriptContext, FScript (a compiled script) and FScriptObject, the base of every host
// object scripts can see.
#pragma once

#include "base/fobject.h"
#include "gui/os/win/iscriptengine.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vorn {

class CmVariant;
class FComponentRegistry;
class FConsole;

// The started engines. The first list made becomes the process-wide one until it is destroyed.
// GUI thread only.
class FScriptEngineList : public CmObject
{
public:
    VORN_DECLARE_TYPE(FScriptEngineList, CmObject)

    // Engines come from the registry given (the program's registry by default), which must
    // outlive the list.
    explicit FScriptEngineList(FComponentRegistry* registry = nullptr);

    // The process-wide list, or null.
    static FScriptEngineList* instance();

    // A new context of the first engine (starting the engine of index 0 of the category
    // "ScriptEngine" when none runs yet) with one reference for the caller; null when there is no
    // engine, it fails to initialise or refuses a context.
    IScriptContext* getContext();
    int32_t countEngines() const { return int32_t(engines_.size()); }

protected:
    ~FScriptEngineList() override;

private:
    struct Holder
    {
        IPtr<IScriptEngine> engine;
        IPtr<CmObject> component;
    };

    FComponentRegistry* registry_;
    std::vector<Holder> engines_;
};

// A context of the engine. Reports errors of its scripts to its console. GUI thread only.
class FScriptContext : public CmObject
{
public:
    VORN_DECLARE_TYPE(FScriptContext, CmObject)

    // Every run and call of the context's scripts gets this budget unless it is changed.
    static constexpr int32_t kDefaultTimeBudgetMs = 2000;

    // Takes a reference to the engine context, installs the error handler and attaches itself.
    explicit FScriptContext(IScriptContext* engineContext);
    FScriptContext(const FScriptContext& other);

    CmObject* clone() const override { return new FScriptContext(*this); }

    // The engine's handle for the source, or null: for a null or empty text or when the engine
    // refuses it (its messages then went to the error handler). A negative length reads up to the
    // terminating zero.
    void* compile(const char* text, int32_t length, const char* sourceName);

    // Keeps a reference; null clears it.
    void setConsole(FConsole* console);
    FConsole* getConsole() const { return console_; }
    IScriptContext* getEngineContext() const { return engineContext_; }
    // Passed on to the engine: a run longer than this is stopped.
    void setTimeBudget(int32_t milliseconds);
    int32_t getTimeBudget() const { return timeBudgetMs_; }

    // Writes the error as the line "source(line): Error code: 'token' message" to the console;
    // nothing without console.
    void reportError(const ScriptError& error);

protected:
    ~FScriptContext() override;

private:
    class ErrorHandler : public IScriptErrorHandler
    {
    public:
        explicit ErrorHandler(FScriptContext& owner) : owner_(owner) {}
        void reportError(void* unused, const ScriptError& error) override { owner_.reportError(error); }

    private:
        FScriptContext& owner_;
    };

    void connect();

    ErrorHandler errorHandler_{*this};
    IPtr<IScriptContext> engineContext_;
    IPtr<FConsole> console_;
    int32_t timeBudgetMs_ = kDefaultTimeBudgetMs;
};

// A compiled script, which keeps its context alive. A copy shares the handle; the last holder
// gives it back to the engine. GUI thread only.
class FScript : public CmObject
{
public:
    VORN_DECLARE_TYPE(FScript, CmObject)

    // Takes the handle (may be null) and a reference to the context.
    FScript(void* handle, FScriptContext* context);
    FScript(const FScript& other);

    CmObject* clone() const override { return new FScript(*this); }

    // Runs the script; with a result, the script's value is converted into it. False when there
    // is no handle or the run fails (the error was reported).
    bool run(CmVariant* result = nullptr);

    void* getHandle() const { return handle_ ? handle_->handle : nullptr; }
    FScriptContext* getContext() const { return context_; }

protected:
    ~FScript() override;

private:
    // The handle shared by copies; given back when the last copy goes.
    struct SharedHandle
    {
        void* handle;
        int32_t holders;
    };

    SharedHandle* handle_ = nullptr;
    IPtr<FScriptContext> context_;
};

// The base of host objects scripts can see: IScriptObject over an optional store of properties
// by id. GUI thread only.
class FScriptObject : public CmObject, public IScriptObject
{
public:
    VORN_DECLARE_TYPE(FScriptObject, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Without a store: 1. Numbers, texts and objects are stored under the id.
    tresult setProperty(int8_t id, const FVariant& value) override;
    // Without a store or a value under the id: 1.
    tresult getProperty(int8_t id, FVariant& value) override;
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override { return 1; }

    // Gives the object a property store; the classes of the framework attach none.
    void attachPropertyStore();

    // The host object behind a value that holds a script object, or null.
    static FScriptObject* fromVariant(const FVariant& value);
    // A number read as int32 (a double is truncated toward zero); numbers beyond the range read
    // as its nearest end, not a number and any other value as 0.
    static int32_t toInt(const FVariant& value);
    // True when the value is an object whose script class has that name.
    static bool isOfClass(const FVariant& value, const char* className);

protected:
    FScriptObject() = default;
    ~FScriptObject() override;

private:
    std::map<int8_t, FVariant>* store_ = nullptr;
};

} // namespace vorn
