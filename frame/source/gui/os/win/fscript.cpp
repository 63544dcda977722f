// The host side of the script engine: engine list, contexts, compiled scripts and host objects.
#include "gui/os/win/fscript.h"

#include "base/fstring.h"
#include "collect/cmvariant.h"
#include "collect/fconsole.h"
#include "storage/fcomponentregistry.h"
#include "storage/fservicemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {

const FUID& IScriptObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID(kIScriptObjectId.bytes));
    return id;
}

const FUID& IScriptContext::iid()
{
    static const FUID& id = lastingIdentifier(FUID(kIScriptContextId.bytes));
    return id;
}

const FUID& IScriptEngine::iid()
{
    static const FUID& id = lastingIdentifier(FUID(kIScriptEngineId.bytes));
    return id;
}

namespace {

FScriptEngineList* gEngineList = nullptr;

} // namespace

// ---- FScriptEngineList ----

FScriptEngineList::FScriptEngineList(FComponentRegistry* registry) : registry_(registry)
{
    if (!gEngineList)
        gEngineList = this;
}

FScriptEngineList::~FScriptEngineList()
{
    engines_.clear();
    if (gEngineList == this)
        gEngineList = nullptr;
}

FScriptEngineList* FScriptEngineList::instance() { return gEngineList; }

IScriptContext* FScriptEngineList::getContext()
{
    if (engines_.empty()) {
        FComponentRegistry& registry = registry_ ? *registry_ : FComponentRegistry::instance();
        IPtr<CmObject> component =
            IPtr<CmObject>::adopt(registry.createComponentByIndex(nullptr, kScriptEngineCategory, 0));
        if (!component)
            return nullptr;
        IPtr<IScriptEngine> engine = vorn::queryInterface<IScriptEngine>(component.get());
        if (!engine || engine->initialize(getHostContext()) != kResultOk)
            return nullptr;
        engines_.push_back(Holder{engine, component});
    }
    IScriptContext* context = nullptr;
    if (engines_.front().engine->createContext(&context, 0) != kResultOk)
        return nullptr;
    return context;
}

// ---- FScriptContext ----

FScriptContext::FScriptContext(IScriptContext* engineContext) : engineContext_(engineContext) { connect(); }

FScriptContext::FScriptContext(const FScriptContext& other)
    : CmObject(other), engineContext_(other.engineContext_), console_(other.console_),
      timeBudgetMs_(other.timeBudgetMs_)
{
    connect();
}

FScriptContext::~FScriptContext()
{
    if (engineContext_) {
        engineContext_->setErrorHandler(nullptr);
        engineContext_->attach(nullptr);
    }
}

void FScriptContext::connect()
{
    if (!engineContext_)
        return;
    engineContext_->setErrorHandler(&errorHandler_);
    engineContext_->attach(static_cast<CmObject*>(this));
    engineContext_->setTimeBudget(timeBudgetMs_);
}

void* FScriptContext::compile(const char* text, int32_t length, const char* sourceName)
{
    if (!text || !*text || length == 0 || !engineContext_)
        return nullptr;
    if (length < 0)
        length = int32_t(std::strlen(text));
    void* handle = nullptr;
    if (engineContext_->compile(&handle, text, length, 0, sourceName ? sourceName : "") != kResultOk)
        return nullptr;
    return handle;
}

void FScriptContext::setConsole(FConsole* console) { console_ = console; }

void FScriptContext::setTimeBudget(int32_t milliseconds)
{
    timeBudgetMs_ = milliseconds;
    if (engineContext_)
        engineContext_->setTimeBudget(milliseconds);
}

void FScriptContext::reportError(const ScriptError& error)
{
    if (!console_)
        return;
    const auto text = [](const char* value) { return value ? value : ""; };
    const std::string code = error.code != 0 ? std::to_string(error.code) : std::string();
    const int size = std::snprintf(nullptr, 0, "%s(%d): Error %s: '%s' %s\n", text(error.sourceName), error.line,
                                   code.c_str(), text(error.token), text(error.message));
    if (size < 0)
        return;
    std::string line(size_t(size) + 1, '\0');
    std::snprintf(line.data(), line.size(), "%s(%d): Error %s: '%s' %s\n", text(error.sourceName), error.line,
                  code.c_str(), text(error.token), text(error.message));
    line.resize(size_t(size));
    // The engine's texts are UTF-8.
    String wide;
    wide.assignUtf8(line.c_str());
    console_->write(wide.text16());
}

// ---- FScript ----

FScript::FScript(void* handle, FScriptContext* context) : context_(context)
{
    if (handle)
        handle_ = new SharedHandle{handle, 1};
}

FScript::FScript(const FScript& other) : CmObject(other), handle_(other.handle_), context_(other.context_)
{
    if (handle_)
        ++handle_->holders;
}

FScript::~FScript()
{
    if (handle_ && --handle_->holders == 0) {
        if (context_ && context_->getEngineContext())
            context_->getEngineContext()->releaseScript(handle_->handle);
        delete handle_;
    }
    handle_ = nullptr;
    context_.reset();
}

bool FScript::run(CmVariant* result)
{
    if (!handle_ || !context_ || !context_->getEngineContext())
        return false;
    IScriptContext* engine = context_->getEngineContext();
    if (!result)
        return engine->run(handle_->handle, nullptr) == kResultOk;
    FVariant value;
    if (engine->run(handle_->handle, &value) != kResultOk)
        return false;
    result->fromFVariant(value);
    return true;
}

// ---- FScriptObject ----

FScriptObject::~FScriptObject() { delete store_; }

tresult FScriptObject::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IScriptObject>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void FScriptObject::attachPropertyStore()
{
    if (!store_)
        store_ = new std::map<int8_t, FVariant>;
}

tresult FScriptObject::setProperty(int8_t id, const FVariant& value)
{
    if (!store_)
        return kResultFalse;
    (*store_)[id] = value;
    return kResultOk;
}

tresult FScriptObject::getProperty(int8_t id, FVariant& value)
{
    if (!store_)
        return kResultFalse;
    const auto found = store_->find(id);
    if (found == store_->end())
        return kResultFalse;
    value = found->second;
    return kResultOk;
}

FScriptObject* FScriptObject::fromVariant(const FVariant& value)
{
    FUnknown* object = value.getObject();
    CmObject* host = object ? toCmObject(object) : nullptr;
    return host && host->isTypeOf("FScriptObject") ? static_cast<FScriptObject*>(host) : nullptr;
}

int32_t FScriptObject::toInt(const FVariant& value)
{
    // Scripts compute with doubles: an infinity or a huge value is an ordinary result there.
    if (value.getType() & FVariant::kInteger)
        return int32_t(std::clamp<int64_t>(value.getInt(), INT32_MIN, INT32_MAX));
    if (value.getType() & FVariant::kFloat) {
        const double number = value.getFloat();
        if (std::isnan(number))
            return 0;
        return int32_t(std::clamp<double>(number, INT32_MIN, INT32_MAX));
    }
    return 0;
}

bool FScriptObject::isOfClass(const FVariant& value, const char* className)
{
    FUnknown* object = value.getObject();
    if (!object)
        return false;
    IPtr<IScriptObject> script = vorn::queryInterface<IScriptObject>(object);
    const ScriptClassInfo* info = script ? script->getClass() : nullptr;
    return info && std::strncmp(info->name, className, ScriptClassInfo::kNameSize) == 0;
}

} // namespace vorn
