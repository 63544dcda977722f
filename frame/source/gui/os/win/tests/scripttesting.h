// A test helper: the script engine module registered in a registry of its own under a settings
// sandbox, and an engine list over it.
#pragma once

#include "gui/os/win/fscript.h"
#include "gui/os/win/tests/recordingconsole.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnpath.h"
#include "storage/tests/settingssandbox.h"

namespace vorn {

class ScriptEngineSandbox
{
public:
    ScriptEngineSandbox()
    {
        const FNPath module(ConstString(VORN_SCRIPT_ENGINE_PATH), kFile);
        registered = registry.addModule(module);
        engines = IPtr<FScriptEngineList>::adopt(new FScriptEngineList(&registry));
    }
    ~ScriptEngineSandbox()
    {
        engines.reset();
        registry.terminate();
    }
    ScriptEngineSandbox(const ScriptEngineSandbox&) = delete;
    ScriptEngineSandbox& operator=(const ScriptEngineSandbox&) = delete;

    // A new context of the engine with a recording console, or null.
    IPtr<FScriptContext> makeContext()
    {
        IPtr<IScriptContext> engineContext = IPtr<IScriptContext>::adopt(engines->getContext());
        if (!engineContext)
            return {};
        IPtr<FScriptContext> context = IPtr<FScriptContext>::adopt(new FScriptContext(engineContext));
        context->setConsole(console);
        return context;
    }

    SettingsSandbox sandbox;
    FComponentRegistry registry;
    bool registered = false;
    IPtr<FScriptEngineList> engines;
    IPtr<RecordingConsole> console = IPtr<RecordingConsole>::adopt(new RecordingConsole);
};

} // namespace vorn
