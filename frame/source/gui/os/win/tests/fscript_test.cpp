// Tests of the script engine host: error lines, compiled scripts and their handles, host objects.
#include "gui/os/win/fscript.h"

#include "collect/cmvariant.h"
#include "gui/os/win/tests/recordingconsole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// An engine context that records the calls it gets.
class RecordingEngineContext : public IScriptContext
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override
    {
        calls.push_back("unref");
        return uint32_t(--count);
    }
    void attach(FUnknown* hostContext) override { attached = hostContext; }
    void setErrorHandler(IScriptErrorHandler* value) override { handler = value; }
    void raiseError(const char* message, int32_t reserved) override {}
    tresult registerClass(const ScriptClassInfo* info) override { return kResultOk; }
    tresult setGlobal(const char* name, IScriptObject* object) override { return kResultOk; }
    tresult registerFunction(const char* name, ScriptFunction function, int32_t argumentCount, int32_t flags) override
    {
        return kResultOk;
    }
    tresult compile(void** handle, const char* source, int32_t length, int32_t reserved,
                    const char* sourceName) override
    {
        calls.push_back("compile " + std::string(source, size_t(length)) + " " + sourceName);
        *handle = &compiled;
        return kResultOk;
    }
    tresult run(void* handle, FVariant* result) override
    {
        calls.push_back("run");
        if (result)
            result->setInt(42);
        return kResultOk;
    }
    void releaseScript(void* handle) override { calls.push_back(handle == &compiled ? "release handle" : "release ?"); }
    tresult callFunction(IScriptObject* thisObject, const FVariant& function, const ScriptArguments& arguments,
                         FVariant& result) override
    {
        return kResultFalse;
    }
    void setTimeBudget(int32_t milliseconds) override { budget = milliseconds; }

    int32_t count = 1;
    int compiled = 0;
    FUnknown* attached = nullptr;
    IScriptErrorHandler* handler = nullptr;
    int32_t budget = 0;
    std::vector<std::string> calls;
};

TEST(FScriptContext, ErrorLinesNameSourceLineCodeTokenAndMessage)
{
    struct Case
    {
        int32_t code;
        const char* token;
        const char* expected;
    };
    // The engine's texts are UTF-8; the console records the system code page.
    const Case cases[] = {
        {0, "x", "panel(3): Error : 'x' undefined\n"},
        {7, "x", "panel(3): Error 7: 'x' undefined\n"},
        {7, nullptr, "panel(3): Error 7: '' undefined\n"},
        {1, "caf\xC3\xA9", "panel(3): Error 1: 'caf\xE9' undefined\n"},
    };
    for (const Case& c : cases) {
        RecordingEngineContext engine;
        IPtr<FScriptContext> context = IPtr<FScriptContext>::adopt(new FScriptContext(&engine));
        IPtr<RecordingConsole> console = IPtr<RecordingConsole>::adopt(new RecordingConsole);
        context->setConsole(console);
        ASSERT_NE(engine.handler, nullptr);
        EXPECT_EQ(engine.attached, static_cast<FUnknown*>(static_cast<CmObject*>(context.get())));
        EXPECT_EQ(engine.budget, FScriptContext::kDefaultTimeBudgetMs);
        ScriptError error{};
        error.code = c.code;
        error.token = c.token;
        error.sourceName = "panel";
        error.line = 3;
        error.message = "undefined";
        engine.handler->reportError(nullptr, error);
        EXPECT_EQ(console->written, c.expected);
    }
}

TEST(FScriptContext, ErrorsWithoutConsoleGoNowhere)
{
    RecordingEngineContext engine;
    IPtr<FScriptContext> context = IPtr<FScriptContext>::adopt(new FScriptContext(&engine));
    ScriptError error{};
    error.message = "lost";
    engine.handler->reportError(nullptr, error);
    IPtr<RecordingConsole> console = IPtr<RecordingConsole>::adopt(new RecordingConsole);
    context->setConsole(console);
    EXPECT_EQ(console->written, "");
}

TEST(FScriptContext, EmptyTextsAreNotCompiled)
{
    RecordingEngineContext engine;
    IPtr<FScriptContext> context = IPtr<FScriptContext>::adopt(new FScriptContext(&engine));
    EXPECT_EQ(context->compile("", -1, "a"), nullptr);
    EXPECT_EQ(context->compile(nullptr, -1, "a"), nullptr);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_NE(context->compile("1+1;ignored", 4, "a"), nullptr);
    EXPECT_NE(context->compile("2+2", -1, "b"), nullptr);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"compile 1+1; a", "compile 2+2 b"}));
}

TEST(FScript, TheLastCopyGivesTheHandleBackBeforeTheContextGoes)
{
    RecordingEngineContext engine;
    {
        FScriptContext* context = new FScriptContext(&engine);
        FScript* script = new FScript(context->compile("1", -1, "s"), context);
        context->release();
        CmObject* copy = script->clone();
        script->release();
        EXPECT_EQ(engine.calls.size(), 1u) << "a copy still holds the handle";
        CmVariant result;
        EXPECT_TRUE(static_cast<FScript*>(copy)->run(&result));
        EXPECT_EQ(result.getInt(), 42);
        copy->release();
    }
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"compile 1 s", "run", "release handle", "unref"}));
}

TEST(FScript, AScriptWithoutHandleDoesNotRun)
{
    RecordingEngineContext engine;
    IPtr<FScriptContext> context = IPtr<FScriptContext>::adopt(new FScriptContext(&engine));
    IPtr<FScript> script = IPtr<FScript>::adopt(new FScript(nullptr, context));
    EXPECT_FALSE(script->run());
    EXPECT_TRUE(engine.calls.empty());
}

// A host object that keeps only the default property handling.
class Plain : public FScriptObject
{
public:
    const ScriptClassInfo* getClass() override { return nullptr; }
};

TEST(FScriptObject, DefaultPropertiesNeedAStore)
{
    IPtr<Plain> object = IPtr<Plain>::adopt(new Plain);
    FVariant value;
    value.setInt(5);
    EXPECT_EQ(object->setProperty(1, value), kResultFalse);
    EXPECT_EQ(object->getProperty(1, value), kResultFalse);
    object->attachPropertyStore();
    FVariant text;
    text.setString8("seven");
    EXPECT_EQ(object->setProperty(1, text), kResultOk);
    FVariant back;
    EXPECT_EQ(object->getProperty(1, back), kResultOk);
    EXPECT_STREQ(back.getString8(), "seven");
    EXPECT_EQ(object->getProperty(2, back), kResultFalse);
}

TEST(FScriptObject, NumbersReadAsInt32TruncatedTowardZero)
{
    struct Case
    {
        FVariant value;
        int32_t expected;
    };
    Case cases[4];
    cases[0].value.setInt(12);
    cases[0].expected = 12;
    cases[1].value.setFloat(-2.9);
    cases[1].expected = -2;
    cases[2].value.setString8("3");
    cases[2].expected = 0;
    cases[3].expected = 0;
    for (const Case& c : cases)
        EXPECT_EQ(FScriptObject::toInt(c.value), c.expected);
}

TEST(FScriptObject, NumbersBeyondInt32ReadAsTheNearestInt32)
{
    // A script's division by zero or a huge coordinate must not crash its host object.
    struct Case
    {
        double number;
        int32_t expected;
    };
    const Case floats[] = {{1e10, INT32_MAX},
                           {-1e10, INT32_MIN},
                           {std::numeric_limits<double>::infinity(), INT32_MAX},
                           {-std::numeric_limits<double>::infinity(), INT32_MIN},
                           {std::numeric_limits<double>::quiet_NaN(), 0},
                           {2147483647.5, INT32_MAX}};
    for (const Case& c : floats) {
        FVariant value;
        value.setFloat(c.number);
        EXPECT_EQ(FScriptObject::toInt(value), c.expected) << c.number;
    }
    FVariant large;
    large.setInt(int64_t(3000000000));
    EXPECT_EQ(FScriptObject::toInt(large), INT32_MAX);
    large.setInt(-int64_t(3000000000));
    EXPECT_EQ(FScriptObject::toInt(large), INT32_MIN);
}

} // namespace
} // namespace vorn
