// Tests of the script engine module end to end: results, errors with their lines, runaway
// scripts stopped by the time budget, host objects, classes, functions and raised errors.
#include "collect/cmvariant.h"
#include "gui/os/win/fscript.h"
#include "gui/os/win/tests/scripttesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorn {
namespace {

// A host object with one property (0 "value") and one method (0 "add" 2).
class Counter : public FScriptObject
{
public:
    VORN_DECLARE_TYPE(Counter, FScriptObject)

    static const ScriptClassInfo& info()
    {
        // The tables and the record are static because the record holds plain pointers to them,
        // and those have to stay valid after this function returns.
        static const ScriptMember properties[] = {{0, 0, "value", 0, 0, nullptr}};
        static const ScriptMember methods[] = {{0, 0, "add", 2, 0, nullptr}};
        static const ScriptClassInfo record = {"Counter", &Counter::create, 1, 0, properties, 1, 0, methods};
        return record;
    }
    // Called when a script writes new Counter(...). Without arguments the value stays 0; with
    // Counter(7) it starts at 7, and further arguments are ignored.
    static IScriptObject* create(const ScriptCreation& creation)
    {
        auto* made = new Counter;
        if (creation.count > 0)
            made->value = toInt(creation.values[0]);
        return made;
    }

    const ScriptClassInfo* getClass() override { return &info(); }
    tresult setProperty(int8_t id, const FVariant& v) override
    {
        // Id 0 is the position of "value" in the property table. Any other id is turned down and
        // the value stays as it was.
        if (id != 0)
            return kResultFalse;
        value = toInt(v);
        return kResultOk;
    }
    tresult getProperty(int8_t id, FVariant& v) override
    {
        if (id != 0)
            return kResultFalse;
        v.setInt(value);
        return kResultOk;
    }
    // Method ids are counted apart from property ids, so 0 means "add" here. The sum is added to
    // the stored value, and the script gets the new total: 5 with add(2, 3) gives 10.
    tresult invoke(int8_t id, const ScriptArguments& arguments, FVariant& result) override
    {
        // The count is checked before the values, because both of the first two are read below.
        if (id != 0 || arguments.count < 2)
            return kResultOk;
        value += toInt(arguments.values[0]) + toInt(arguments.values[1]);
        result.setInt(value);
        return kResultOk;
    }

    int32_t value = 0;
};

class ScriptEngine : public ::testing::Test
{
protected:
    // Runs the source in a fresh script of the context; false when compiling or running fails.
    bool runScript(FScriptContext& context, const char* source, CmVariant* result = nullptr)
    {
        // Each call makes a new script, but variables live in the context, so a later script can
        // use what an earlier one declared.
        IPtr<FScript> script = IPtr<FScript>::adopt(new FScript(context.compile(source, -1, "test.js"), &context));
        return script->run(result);
    }

    ScriptEngineSandbox engine;
};

TEST_F(ScriptEngine, TheModuleRegistersAnEngineThatRunsScripts)
{
    ASSERT_TRUE(engine.registered);
    EXPECT_EQ(engine.registry.countComponents(kScriptEngineCategory), 1);
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(engine.engines->countEngines(), 1);
    CmVariant result;
    EXPECT_TRUE(runScript(*context, "var a = [1, 2, 3]; a.length * 14;", &result));
    EXPECT_EQ(result.getInt(), 42);
    EXPECT_TRUE(runScript(*context, "'abc' + 'def'", &result));
    EXPECT_STREQ(result.getString8(), "abcdef");
    // The array comes from the first script. Its first element is 1, and 1 / 4 gives 0.25, so the
    // result has to arrive as a floating-point value.
    EXPECT_TRUE(runScript(*context, "a[0] / 4", &result)) << "globals stay between scripts";
    EXPECT_DOUBLE_EQ(result.getDouble(), 0.25);
    EXPECT_EQ(engine.console->written, "");
}

TEST_F(ScriptEngine, ErrorsReachTheConsoleWithTheirLine)
{
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    // The call to an undefined name stands on the third line, which is the line expected in the
    // message. The script compiles and fails only when it runs.
    EXPECT_FALSE(runScript(*context, "var a = 1;\nvar b = 2;\nmissing(a);\n"));
    EXPECT_NE(engine.console->written.find("test.js(3): Error "), std::string::npos) << engine.console->written;
    EXPECT_NE(engine.console->written.find("'ReferenceError'"), std::string::npos) << engine.console->written;
    EXPECT_NE(engine.console->written.find("missing"), std::string::npos) << engine.console->written;
    // Emptied so that the checks below cannot be met by the first error's text.
    engine.console->written.clear();
    EXPECT_EQ(context->compile("var ok = 1;\n\nvar = ;", -1, "broken.js"), nullptr);
    EXPECT_NE(engine.console->written.find("broken.js(3): Error "), std::string::npos) << engine.console->written;
    EXPECT_NE(engine.console->written.find("'SyntaxError'"), std::string::npos) << engine.console->written;
}

TEST_F(ScriptEngine, ARunawayScriptIsStoppedByTheTimeBudget)
{
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    context->setTimeBudget(100);
    // The second script catches whatever is thrown into its inner loop and starts over. It ends
    // only if the stop cannot be held by a catch in the script.
    const char* runaways[] = {"for (;;) {}", "while (true) { try { for (;;) {} } catch (e) {} }"};
    for (const char* source : runaways) {
        engine.console->written.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(runScript(*context, source));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_NE(engine.console->written.find("execution timeout"), std::string::npos) << engine.console->written;
    }
    CmVariant result;
    // The stop ends the script, not the context: a script after it gets its time anew.
    EXPECT_TRUE(runScript(*context, "6 * 7", &result)) << "the context runs again after a stop";
    EXPECT_EQ(result.getInt(), 42);
}

TEST_F(ScriptEngine, ScriptsUseHostObjectsClassesAndFunctions)
{
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    IScriptContext* engineContext = context->getEngineContext();
    IPtr<Counter> counter = IPtr<Counter>::adopt(new Counter);
    EXPECT_EQ(engineContext->setGlobal("counter", counter), kResultOk);
    EXPECT_EQ(engineContext->registerClass(&Counter::info()), kResultOk);
    // Static so that the lambda can use it without capturing anything.
    static int32_t lastArgument = 0;
    const ScriptFunction remember = [](const ScriptArguments& arguments, FVariant& result) -> tresult {
        lastArgument = arguments.count > 0 ? FScriptObject::toInt(arguments.values[0]) : -1;
        result.setInt(lastArgument * 2);
        return kResultOk;
    };
    EXPECT_EQ(engineContext->registerFunction("remember", remember, 1, 0), kResultOk);
    CmVariant result;
    EXPECT_TRUE(runScript(*context, "counter.value = 5; counter.add(2, 3);", &result));
    EXPECT_EQ(result.getInt(), 10);
    // The script worked on the host's own object and not on a copy, so the new value can be read
    // here directly.
    EXPECT_EQ(counter->value, 10);
    EXPECT_TRUE(runScript(*context, "var c = new Counter(7); c.add(1, 1); c.value + remember(21);", &result));
    // The new counter goes from 7 to 9 by add(1, 1), and remember(21) returns 42, so the script
    // ends with 51.
    EXPECT_EQ(result.getInt(), 9 + 42);
    EXPECT_EQ(lastArgument, 21);
}

TEST_F(ScriptEngine, AHostErrorRaisedDuringAScriptIsThrownIntoIt)
{
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    // Static for the lambda's sake, which has no capture. It is a plain pointer, set again on each
    // run of the test and good only while the context lives.
    static IScriptContext* raising = nullptr;
    raising = context->getEngineContext();
    const ScriptFunction fail = [](const ScriptArguments&, FVariant&) -> tresult {
        // The error travels through raiseError alone. The function still returns kResultOk, and
        // the script sees an exception with this message.
        raising->raiseError("host says no", 0);
        return kResultOk;
    };
    raising->registerFunction("fail", fail, 0, 0);
    CmVariant result;
    EXPECT_TRUE(runScript(*context, "var m = ''; try { fail(); } catch (e) { m = e.message; } m", &result));
    EXPECT_STREQ(result.getString8(), "host says no");
    // Nothing catches the error this time, so the run fails and the message goes to the console.
    EXPECT_FALSE(runScript(*context, "\nfail();"));
    EXPECT_NE(engine.console->written.find("host says no"), std::string::npos) << engine.console->written;
}

TEST_F(ScriptEngine, ScriptFunctionsComeBackAsValuesTheHostCanCall)
{
    IPtr<FScriptContext> context = engine.makeContext();
    ASSERT_TRUE(context);
    // The parentheses make the function an expression, so it becomes the value of the script.
    void* handle = context->compile("(function (a, b) { return a * b + 1; })", -1, "f.js");
    IPtr<FScript> script = IPtr<FScript>::adopt(new FScript(handle, context));
    FVariant value;
    // Run directly on the engine's context to get the function as an FVariant, the form
    // callFunction takes.
    ASSERT_EQ(context->getEngineContext()->run(handle, &value), kResultOk);
    ASSERT_NE(value.getObject(), nullptr);
    FVariant arguments[2];
    arguments[0].setInt(4);
    arguments[1].setInt(5);
    FVariant result;
    EXPECT_EQ(context->getEngineContext()->callFunction(nullptr, value, ScriptArguments{2, arguments}, result),
              kResultOk);
    // The function gets 4 and 5 and returns 4 * 5 + 1 = 21.
    EXPECT_EQ(result.getInt(), 21);
    FVariant number;
    number.setInt(3);
    // A number cannot be called, and the call has to report that by its return value.
    EXPECT_NE(context->getEngineContext()->callFunction(nullptr, number, ScriptArguments{0, nullptr}, result),
              kResultOk);
}

} // namespace
} // namespace vorn
