// The interfaces and records exchanged between the framework and a script engine component:
// IScriptEngine, IScriptContext, IScriptErrorHandler, IScriptObject, the class and member tables
// and the error record. Header only, so that an engine module can use it without the framework.
#pragma once

#include "base/fuid.h"
#include "base/ipluginbase.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

class FVariant;
class IScriptContext;
class IScriptObject;

inline constexpr InterfaceId kIScriptEngineId = makeInterfaceId(0xFA57B748, 0x74B14BD8, 0x9E19D58E, 0x8F047380);
inline constexpr InterfaceId kIScriptObjectId = makeInterfaceId(0x2E7C3C7C, 0x5DFA4340, 0xBD91244A, 0x51679FE7);
inline constexpr InterfaceId kIScriptContextId = makeInterfaceId(0x6B1D0E57, 0x3C2A4F81, 0x9D4E5A6B, 0x7C8D9E0F);
inline constexpr InterfaceId kIScriptCreationContextId =
    makeInterfaceId(0x0F4E2D1C, 0x9A8B4C7D, 0x8E6F5A4B, 0x3C2D1E0F);

// The category of engine components.
inline constexpr const char* kScriptEngineCategory = "ScriptEngine";

// A list of arguments: count consecutive values.
struct ScriptArguments
{
    int32_t count;
    const FVariant* values;
};

// One entry of a property or method table (32 bytes). A table without members is the one marker
// entry kEmptyMemberId with the empty name.
struct ScriptMember
{
    static constexpr int32_t kEmptyMemberId = 128;

    int32_t id;
    int32_t padding0;
    const char* name;
    int32_t argumentCount;
    int32_t padding1;
    const char* text;
};
static_assert(sizeof(ScriptMember) == 32, "ScriptMember is a fixed 32-byte record");

// What a class's create function receives; getHostContext of the engine interface answers the
// FScriptContext the object is made in.
class IScriptCreationContext : public FUnknown
{
public:
    virtual IScriptContext* getEngineContext() = 0;
    virtual FUnknown* getHostContext() = 0;
};

struct ScriptCreation
{
    int32_t count;
    const FVariant* values;
    IScriptCreationContext* context;
};

// Answers the new object with one reference for the engine, or null.
using ScriptCreateFunction = IScriptObject* (*)(const ScriptCreation& creation);

// The static description of a class scripts can see (144 bytes).
struct ScriptClassInfo
{
    static constexpr size_t kNameSize = 104;

    char name[kNameSize];
    ScriptCreateFunction create;
    int32_t propertyCount;
    int32_t padding0;
    const ScriptMember* properties;
    int32_t methodCount;
    int32_t padding1;
    const ScriptMember* methods;
};
static_assert(sizeof(ScriptClassInfo) == 144, "ScriptClassInfo is a fixed 144-byte record");

// The error record an engine hands to the error handler; fields not named are unused.
struct ScriptError
{
    int32_t unused0[3];
    int32_t code;
    const char* token;
    const char* sourceName;
    int32_t line;
    int32_t unused1;
    const void* unused2;
    const char* message;
};
static_assert(offsetof(ScriptError, code) == 12 && offsetof(ScriptError, token) == 16 &&
                  offsetof(ScriptError, sourceName) == 24 && offsetof(ScriptError, line) == 32 &&
                  offsetof(ScriptError, message) == 48,
              "ScriptError keeps its field offsets");

// A table of one operation, without reference counting.
class IScriptErrorHandler
{
public:
    virtual void reportError(void* unused, const ScriptError& error) = 0;

protected:
    ~IScriptErrorHandler() = default;
};

// Answers 0 handled, 1 not handled.
class IScriptObject : public FUnknown
{
public:
    static const FUID& iid();

    virtual const ScriptClassInfo* getClass() = 0;
    virtual tresult setProperty(int8_t id, const FVariant& value) = 0;
    virtual tresult getProperty(int8_t id, FVariant& value) = 0;
    virtual tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) = 0;
};

// A host function scripts can call by name; 0 for success.
using ScriptFunction = tresult (*)(const ScriptArguments& arguments, FVariant& result);

// One script context of an engine. Handles are opaque; every operation runs on the GUI thread.
class IScriptContext : public FUnknown
{
public:
    static const FUID& iid();

    virtual void attach(FUnknown* hostContext) = 0;
    virtual void setErrorHandler(IScriptErrorHandler* handler) = 0;
    virtual void raiseError(const char* message, int32_t reserved) = 0;
    virtual tresult registerClass(const ScriptClassInfo* info) = 0;
    virtual tresult setGlobal(const char* name, IScriptObject* object) = 0;
    virtual tresult registerFunction(const char* name, ScriptFunction function, int32_t argumentCount,
                                     int32_t flags) = 0;
    virtual tresult compile(void** handle, const char* source, int32_t length, int32_t reserved,
                            const char* sourceName) = 0;
    virtual tresult run(void* handle, FVariant* result) = 0;
    virtual void releaseScript(void* handle) = 0;
    virtual tresult callFunction(IScriptObject* thisObject, const FVariant& function,
                                 const ScriptArguments& arguments, FVariant& result) = 0;
    // The longest a run or call may take; a script still running then is stopped and reported
    // as an error. 0 or less: no limit.
    virtual void setTimeBudget(int32_t milliseconds) = 0;
};

class IScriptEngine : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult initialize(FUnknown* hostContext) = 0;
    // The new context with one reference for the caller in context.
    virtual tresult createContext(IScriptContext** context, int32_t reserved) = 0;
};

} // namespace vorn
