// The script engine module: one class of the category "ScriptEngine" that runs ECMAScript 5.1
// through Duktape, one heap per context, with a time budget for every run and call. It links
// nothing of the framework but the value record.
#include "gui/os/win/iscriptengine.h"

#include "duktape.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Offers a script engine through a plug-in factory: the exported entry point returns a static
// factory, which makes engines, which make contexts with one Duktape heap each. Host calls push
// values onto the heap's stack, run them in a protected call and convert the result back. Calls
// from scripts arrive in static callbacks that find their context through the heap's user data.
// Compiled scripts and script objects held by the host live in stash tables under slot numbers. An
// error the host raises during a run is stored and thrown once the callback's C++ values are gone.
#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

VORN_EXPORT bool InitDll();
VORN_EXPORT bool ExitDll();
VORN_EXPORT vorn::IPluginFactory* GetPluginFactory();

namespace {

using namespace vorn;
using Clock = std::chrono::steady_clock;

constexpr InterfaceId kEngineClassId = makeInterfaceId(0x3D9A61E2, 0x5B0C4E7F, 0xA4C81D2E, 0x6F7B9035);
constexpr const char* kEngineName = "Duktape ECMAScript";

// The hidden properties the engine keeps on its objects.
constexpr const char* kHostKey = DUK_HIDDEN_SYMBOL("host");
constexpr const char* kClassKey = DUK_HIDDEN_SYMBOL("class");
constexpr const char* kFunctionKey = DUK_HIDDEN_SYMBOL("function");
// The tables can have plain names because they sit in the heap stash, which script code has no way
// to name.
constexpr const char* kScriptsKey = "scripts";
constexpr const char* kValuesKey = "values";
constexpr const char* kPrototypesKey = "prototypes";

// A null id matches nothing.
bool sameId(const uint8_t* a, const InterfaceId& b) { return a && std::memcmp(a, b.bytes, 16) == 0; }

// Reference counting for the objects made with new. The count starts at 1, so the maker already
// holds a reference and has to release it or pass it on.
template <class Interface>
class Counted : public Interface
{
public:
    uint32_t addRef() override { return uint32_t(++count_); }
    uint32_t release() override
    {
        // Kept in a local because count_ is gone once the object has deleted itself.
        const int32_t left = --count_;
        if (left == 0)
            delete this;
        return uint32_t(left);
    }

protected:
    virtual ~Counted() = default;

private:
    std::atomic<int32_t> count_{1};
};

// UTF-16 to UTF-8 for texts the host hands over in 16-bit form; unpaired halves become U+FFFD.
std::string toUtf8(const char16_t* text)
{
    std::string out;
    for (size_t i = 0; text && text[i]; ++i) {
        uint32_t c = text[i];
        // Looking one unit ahead stays inside the text: text[i] is not zero, so text[i + 1] is at
        // worst the terminator, which fails the test.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as
            // the bytes F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            // Skips the low half, which the next turn would otherwise take for an unpaired one.
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Copies by length, so zero bytes inside a script string survive. The block comes from new[] and
// passes to the caller.
char* copyText(const char* text, size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

class Context;

// A script value the host holds (a function or another script object), kept in the heap's
// value table until the last reference goes.
class ValueRef final : public Counted<FUnknown>
{
public:
    ValueRef(Context* owner, uint32_t slot) : owner_(owner), slot_(slot) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    Context* owner() const { return owner_; }
    uint32_t slot() const { return slot_; }
    void orphan() { owner_ = nullptr; }

protected:
    ~ValueRef() override;

private:
    // Not counted, so a reference does not keep its context alive. The context clears it through
    // orphan() when it goes, and the host may release the reference after that.
    Context* owner_;
    uint32_t slot_;
};

class Context final : public Counted<IScriptContext>
{
public:
    Context()
    {
        // Passing this as user data is what lets of() and the timeout check find the context. The
        // member initializers have already run, so timedOut() answers false if it is asked during
        // creation.
        heap_ = duk_create_heap(nullptr, nullptr, nullptr, this, nullptr);
        if (!heap_)
            return;
        duk_push_heap_stash(heap_);
        // The tables are made up front because the table helpers index them without testing
        // whether they exist.
        for (const char* table : {kScriptsKey, kValuesKey, kPrototypesKey}) {
            duk_push_object(heap_);
            duk_put_prop_string(heap_, -2, table);
        }
        duk_pop(heap_);
        creation_.owner = this;
    }

    bool isValid() const { return heap_ != nullptr; }

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId) || sameId(iid, kIScriptContextId)) {
            addRef();
            *obj = static_cast<IScriptContext*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // The host context and the error handler are stored without a reference, so the host has to
    // keep both alive while they are set.
    void attach(FUnknown* hostContext) override { hostContext_ = hostContext; }
    void setErrorHandler(IScriptErrorHandler* handler) override { handler_ = handler; }
    void setTimeBudget(int32_t milliseconds) override { budgetMs_ = milliseconds; }

    void raiseError(const char* message, int32_t reserved) override
    {
        const std::string text = message ? message : "";
        // During a run the message waits until the host callback returns to the script, where
        // finish() throws it; a second message before that replaces the first. Outside a run there
        // is no script to throw into, so the handler is told at once.
        if (depth_ > 0) {
            pendingError_ = text;
            hasPendingError_ = true;
            return;
        }
        report(DUK_ERR_ERROR, "Error", "", 0, text.c_str());
    }

    tresult registerClass(const ScriptClassInfo* info) override
    {
        if (!info || !info->create || !info->name[0])
            return kInvalidArgument;
        // The length is bounded because the name may fill its array without a terminator.
        const std::string name(info->name, strnlen(info->name, ScriptClassInfo::kNameSize));
        duk_push_global_object(heap_);
        duk_push_c_function(heap_, &Context::construct, DUK_VARARGS);
        // The function keeps the address of the record, not a copy, and pushPrototype() uses the
        // same address as its key. The record must therefore stay in place, unchanged, for as long
        // as the context lives.
        duk_push_pointer(heap_, const_cast<ScriptClassInfo*>(info));
        duk_put_prop_string(heap_, -2, kClassKey);
        duk_put_prop_string(heap_, -2, name.c_str());
        duk_pop(heap_);
        return kResultOk;
    }

    tresult setGlobal(const char* name, IScriptObject* object) override
    {
        if (!name || !*name)
            return kInvalidArgument;
        duk_push_global_object(heap_);
        if (object)
            pushHostObject(object);
        else
            duk_push_undefined(heap_);
        duk_put_prop_string(heap_, -2, name);
        duk_pop(heap_);
        return kResultOk;
    }

    tresult registerFunction(const char* name, ScriptFunction function, int32_t argumentCount,
                             int32_t flags) override
    {
        if (!name || !*name || !function)
            return kInvalidArgument;
        duk_push_global_object(heap_);
        duk_push_c_function(heap_, &Context::callHostFunction, DUK_VARARGS);
        // One C callback serves all registered names; the pointer stored on the function object
        // tells doHostFunction() which host function to call.
        duk_push_pointer(heap_, reinterpret_cast<void*>(function));
        duk_put_prop_string(heap_, -2, kFunctionKey);
        duk_put_prop_string(heap_, -2, name);
        duk_pop(heap_);
        return kResultOk;
    }

    tresult compile(void** handle, const char* source, int32_t length, int32_t reserved,
                    const char* sourceName) override
    {
        if (!handle)
            return kInvalidArgument;
        *handle = nullptr;
        if (!source || length <= 0)
            return kInvalidArgument;
        // The compile call takes the file name from the stack and leaves either the compiled
        // function or the error in its place.
        duk_push_string(heap_, sourceName ? sourceName : "");
        if (duk_pcompile_lstring_filename(heap_, 0, source, duk_size_t(length)) != 0) {
            reportTop();
            duk_pop(heap_);
            return kResultFalse;
        }
        // Slots start at 1, so the handle made from one can be told from null, which means no
        // script.
        const uint32_t slot = nextSlot_++;
        putInTable(kScriptsKey, slot);
        *handle = reinterpret_cast<void*>(uintptr_t(slot));
        return kResultOk;
    }

    tresult run(void* handle, FVariant* result) override
    {
        // The compiled function stays in the table, so a handle can be run again until
        // releaseScript(). For an unknown or released handle nothing is pushed and nothing needs
        // popping.
        if (!handle || !getFromTable(kScriptsKey, uint32_t(reinterpret_cast<uintptr_t>(handle))))
            return kInvalidArgument;
        return callTop(0, result);
    }

    void releaseScript(void* handle) override
    {
        if (handle)
            removeFromTable(kScriptsKey, uint32_t(reinterpret_cast<uintptr_t>(handle)));
    }

    tresult callFunction(IScriptObject* thisObject, const FVariant& function, const ScriptArguments& arguments,
                         FVariant& result) override
    {
        // Accepts only a reference this context handed out and still lists, since a slot number
        // has a meaning only in its own heap.
        ValueRef* ref = findValue(function.getObject());
        if (!ref)
            return kInvalidArgument;
        getFromTable(kValuesKey, ref->slot());
        if (!duk_is_callable(heap_, -1)) {
            duk_pop(heap_);
            return kInvalidArgument;
        }
        // The protected method call expects function, this value and arguments in that order, so
        // the this value is pushed even when there is none.
        if (thisObject)
            pushHostObject(thisObject);
        else
            duk_push_undefined(heap_);
        for (int32_t i = 0; i < arguments.count; ++i)
            pushValue(arguments.values[i]);
        return callTop(arguments.count, &result, true);
    }

    // The value table entry of a reference is dropped with it.
    void dropValue(uint32_t slot) { removeFromTable(kValuesKey, slot); }

    // The flag is tested first, so the clock is not read without a deadline. Once the time is up
    // the answer stays true until callTop() clears the flag: a script that catches the timeout
    // error meets it again at the next check.
    bool timedOut() const { return deadlineSet_ && Clock::now() >= deadline_; }

protected:
    ~Context() override
    {
        // This has to come before the heap is destroyed. Destruction runs the finalizers, which
        // release host objects, and those may drop ValueRefs of their own; with the owner still
        // set, these would call forget() on a heap that is being torn down.
        for (ValueRef* ref : refs_)
            ref->orphan();
        if (heap_)
            duk_destroy_heap(heap_);
    }

private:
    // Lives inside the context and is handed to class constructors, so its count is fixed and it
    // is valid just as long as the context.
    class Creation final : public IScriptCreationContext
    {
    public:
        tresult queryInterface(const uint8_t* iid, void** obj) override
        {
            if (sameId(iid, kFUnknownId) || sameId(iid, kIScriptCreationContextId)) {
                *obj = static_cast<IScriptCreationContext*>(this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        IScriptContext* getEngineContext() override { return owner; }
        FUnknown* getHostContext() override { return owner->hostContext_; }

        Context* owner = nullptr;
    };

    // Duktape calls back plain functions without an object; the user data given at heap creation
    // leads to the context.
    static Context& of(duk_context* heap)
    {
        duk_memory_functions functions;
        duk_get_memory_functions(heap, &functions);
        return *static_cast<Context*>(functions.udata);
    }

    // Calls the function below the nargs arguments (and, for a call, its this value) on the
    // stack in a protected call under the budget; reports a failure and pops the result.
    tresult callTop(int32_t nargs, FVariant* result, bool method = false)
    {
        // A call made by host code during a run shares the time of the outermost one: with a
        // budget of 100 ms and 60 ms used, the inner call has 40 ms left. A budget of 0 or less
        // sets no deadline.
        const bool outermost = depth_ == 0;
        if (outermost && budgetMs_ > 0) {
            deadline_ = Clock::now() + std::chrono::milliseconds(budgetMs_);
            deadlineSet_ = true;
        }
        ++depth_;
        // Either form removes the function and its arguments and leaves one value, the result or
        // the error, so the single pop at the end balances the stack. On an error the caller's
        // result is not written.
        const duk_int_t rc = method ? duk_pcall_method(heap_, nargs) : duk_pcall(heap_, nargs);
        --depth_;
        if (outermost)
            deadlineSet_ = false;
        tresult answer = kResultOk;
        if (rc != DUK_EXEC_SUCCESS) {
            reportTop();
            answer = kResultFalse;
        } else if (result) {
            readValue(-1, *result);
        }
        duk_pop(heap_);
        return answer;
    }

    void report(int32_t code, const char* token, const char* source, int32_t line, const char* message)
    {
        if (!handler_)
            return;
        ScriptError error{};
        error.code = code;
        error.token = token;
        error.sourceName = source;
        error.line = line;
        error.message = message;
        handler_->reportError(nullptr, error);
    }

    // Reports the error value on the top of the stack, leaving it there.
    void reportTop()
    {
        int32_t code = duk_get_error_code(heap_, -1);
        std::string token = "Error";
        std::string message;
        std::string source;
        int32_t line = 0;
        if (duk_is_error(heap_, -1)) {
            duk_get_prop_string(heap_, -1, "name");
            token = duk_safe_to_string(heap_, -1);
            duk_pop(heap_);
            duk_get_prop_string(heap_, -1, "message");
            message = duk_safe_to_string(heap_, -1);
            duk_pop(heap_);
            duk_get_prop_string(heap_, -1, "fileName");
            if (duk_is_string(heap_, -1))
                source = duk_get_string(heap_, -1);
            duk_pop(heap_);
            duk_get_prop_string(heap_, -1, "lineNumber");
            line = duk_is_number(heap_, -1) ? int32_t(duk_get_int(heap_, -1)) : 0;
            duk_pop(heap_);
        } else {
            code = DUK_ERR_ERROR;
            duk_dup(heap_, -1);
            message = duk_safe_to_string(heap_, -1);
            duk_pop(heap_);
        }
        report(code, token.c_str(), source.c_str(), line, message.c_str());
    }

    // Table entries live in the heap stash, by slot number.
    void putInTable(const char* table, uint32_t slot)
    {
        duk_push_heap_stash(heap_);
        duk_get_prop_string(heap_, -1, table);
        // The value to store was on the top before the stash and the table were pushed, hence -3.
        // The last pop removes table, stash and the value itself.
        duk_dup(heap_, -3);
        duk_put_prop_index(heap_, -2, slot);
        duk_pop_3(heap_);
    }
    // Leaves the value on the top when it answers true and the stack as it was when it answers
    // false, so callers pop only after a success.
    bool getFromTable(const char* table, uint32_t slot)
    {
        duk_push_heap_stash(heap_);
        duk_get_prop_string(heap_, -1, table);
        const bool found = duk_get_prop_index(heap_, -1, slot) != 0;
        duk_remove(heap_, -2);
        duk_remove(heap_, -2);
        if (!found)
            duk_pop(heap_);
        return found;
    }
    void removeFromTable(const char* table, uint32_t slot)
    {
        duk_push_heap_stash(heap_);
        duk_get_prop_string(heap_, -1, table);
        duk_del_prop_index(heap_, -1, slot);
        duk_pop_2(heap_);
    }

    // The reference of this context that is the object, or null.
    ValueRef* findValue(FUnknown* object) const
    {
        // Compares addresses without touching the object, so null or a foreign pointer may be
        // passed.
        for (ValueRef* ref : refs_)
            if (static_cast<FUnknown*>(ref) == object)
                return ref;
        return nullptr;
    }

public:
    // Called by the destructor of a ValueRef. The list entry has to go, or findValue() and the
    // context's destructor would use a deleted object; removing the slot lets the script value be
    // collected.
    void forget(ValueRef* ref)
    {
        for (auto at = refs_.begin(); at != refs_.end(); ++at)
            if (*at == ref) {
                refs_.erase(at);
                break;
            }
        dropValue(ref->slot());
    }

private:
    // ---- conversions ----

    void pushValue(const FVariant& value)
    {
        // The type is tested bit by bit, not compared, and the first matching kind wins. A null
        // string becomes empty text, and a value with neither number, text nor object becomes
        // undefined.
        const uint16_t type = value.getType();
        if (type & FVariant::kInteger)
            duk_push_number(heap_, double(value.getInt()));
        else if (type & FVariant::kFloat)
            duk_push_number(heap_, value.getFloat());
        else if (type & FVariant::kString8)
            duk_push_string(heap_, value.getString8() ? value.getString8() : "");
        else if (type & FVariant::kString16)
            duk_push_string(heap_, toUtf8(value.getString16()).c_str());
        else if (FUnknown* object = value.getObject())
            pushObject(object);
        else
            duk_push_undefined(heap_);
    }

    void pushObject(FUnknown* object)
    {
        // A reference this context handed out turns back into the very script value it stands for,
        // so identity survives a trip through the host.
        if (ValueRef* ref = findValue(object); ref && getFromTable(kValuesKey, ref->slot()))
            return;
        void* script = nullptr;
        if (object->queryInterface(kIScriptObjectId.bytes, &script) == kResultOk && script) {
            pushHostObject(static_cast<IScriptObject*>(script));
            // The script object has taken a reference of its own, so the one from queryInterface()
            // is given back.
            static_cast<IScriptObject*>(script)->release();
            return;
        }
        duk_push_undefined(heap_);
    }

    // A script object for the host object: the class's prototype, a reference held until the
    // script object is collected.
    void pushHostObject(IScriptObject* object)
    {
        const ScriptClassInfo* info = object->getClass();
        // Each push makes a new script object with its own reference: the same host object pushed
        // twice gives two objects that do not compare equal in the script.
        duk_push_object(heap_);
        object->addRef();
        duk_push_pointer(heap_, object);
        duk_put_prop_string(heap_, -2, kHostKey);
        duk_push_c_function(heap_, &Context::finalizeHostObject, 1);
        duk_set_finalizer(heap_, -2);
        if (info) {
            pushPrototype(*info);
            duk_set_prototype(heap_, -2);
        }
    }

    // Builds a class's prototype on first use and keeps it in the table under the address of its
    // record; later objects share it. Either way just the prototype is left on the stack.
    void pushPrototype(const ScriptClassInfo& info)
    {
        duk_push_heap_stash(heap_);
        duk_get_prop_string(heap_, -1, kPrototypesKey);
        duk_remove(heap_, -2);
        duk_push_pointer(heap_, const_cast<ScriptClassInfo*>(&info));
        duk_dup_top(heap_);
        if (duk_get_prop(heap_, -3)) {
            duk_remove(heap_, -2);
            duk_remove(heap_, -2);
            return;
        }
        duk_pop(heap_);
        duk_push_object(heap_);
        for (int32_t i = 0; i < info.propertyCount && info.properties; ++i) {
            const ScriptMember& member = info.properties[i];
            // Such entries are passed over and do not end the list; the loop runs on to
            // propertyCount.
            if (member.id == ScriptMember::kEmptyMemberId || !member.name || !*member.name)
                continue;
            duk_push_string(heap_, member.name);
            duk_push_c_function(heap_, &Context::getHostProperty, 0);
            // The member id travels as the function's magic number, so one getter and one setter
            // callback can serve all properties.
            duk_set_magic(heap_, -1, member.id);
            duk_push_c_function(heap_, &Context::setHostProperty, 1);
            duk_set_magic(heap_, -1, member.id);
            // Name, getter and setter lie above the prototype, which puts it at -4; the call
            // removes those three.
            duk_def_prop(heap_, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_ENUMERABLE);
        }
        for (int32_t i = 0; i < info.methodCount && info.methods; ++i) {
            const ScriptMember& member = info.methods[i];
            if (member.id == ScriptMember::kEmptyMemberId || !member.name || !*member.name)
                continue;
            duk_push_c_function(heap_, &Context::invokeHostMethod, DUK_VARARGS);
            duk_set_magic(heap_, -1, member.id);
            duk_put_prop_string(heap_, -2, member.name);
        }
        // The stack holds the table, the key and the prototype: keep it in the table.
        duk_dup(heap_, -2);
        // The same index names another entry now: the first copy took the key, and pushing it
        // moved the prototype to -2. The stack then holds table, key, prototype, key, prototype,
        // with the table at -5.
        duk_dup(heap_, -2);
        duk_put_prop(heap_, -5);
        duk_remove(heap_, -2);
        duk_remove(heap_, -2);
    }

    void readValue(duk_idx_t index, FVariant& out)
    {
        // Turned into an absolute position, since -1 would mean something else after the pushes
        // below.
        index = duk_normalize_index(heap_, index);
        switch (duk_get_type(heap_, index)) {
        case DUK_TYPE_BOOLEAN:
            // Stored as a number, so a true that passes through the host comes back to the script
            // as 1.
            out.setInt(duk_get_boolean(heap_, index) ? 1 : 0);
            break;
        case DUK_TYPE_NUMBER: {
            const double number = duk_get_number(heap_, index);
            // Whole numbers become integers: 3.0 gives 3, while 2.5, NaN and the infinities stay
            // floating point. The bound lies under the int64_t limit of about 9.22e18, so the cast
            // cannot overflow.
            if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18)
                out.setInt(int64_t(number));
            else
                out.setFloat(number);
            break;
        }
        case DUK_TYPE_STRING: {
            duk_size_t length = 0;
            const char* text = duk_get_lstring(heap_, index, &length);
            out.setString8(copyText(text, length), true);
            break;
        }
        case DUK_TYPE_OBJECT: {
            if (IScriptObject* host = hostObjectAt(index)) {
                // A host object goes out as itself, and the variant needs a reference of its own.
                host->addRef();
                out.setObject(host, true);
                break;
            }
            duk_dup(heap_, index);
            // Each reading takes a new slot and a new ValueRef, even for an object the host
            // already holds. The table entry keeps the object from being collected. The ValueRef
            // is born with a count of 1, so no addRef() is needed; refs_ does not count.
            const uint32_t slot = nextSlot_++;
            putInTable(kValuesKey, slot);
            auto* ref = new ValueRef(this, slot);
            refs_.push_back(ref);
            out.setObject(ref, true);
            break;
        }
        default:
            out.empty();
            break;
        }
    }

    IScriptObject* hostObjectAt(duk_idx_t index)
    {
        if (!duk_is_object(heap_, index))
            return nullptr;
        // An object without the key yields undefined here, for which duk_get_pointer() answers
        // null. The pointer returned carries no reference.
        duk_get_prop_string(heap_, index, kHostKey);
        auto* object = static_cast<IScriptObject*>(duk_get_pointer(heap_, -1));
        duk_pop(heap_);
        return object;
    }

    void readArguments(std::vector<FVariant>& values, duk_idx_t first)
    {
        const duk_idx_t top = duk_get_top(heap_);
        // Everything from first to the stack top counts as an argument, so a helper must pop its
        // own entries before it calls this.
        values.resize(size_t(top > first ? top - first : 0));
        for (duk_idx_t i = first; i < top; ++i)
            readValue(i, values[size_t(i - first)]);
    }

    // ---- calls from scripts ----
    // Each entry point does its work in a helper whose values are gone before a pending error
    // is thrown, since the throw does not unwind C++ frames.

    duk_ret_t finish(duk_context* heap, duk_ret_t answer)
    {
        if (!hasPendingError_)
            return answer;
        // Cleared before the throw because duk_throw() does not return; otherwise the next
        // callback would throw the same error again.
        hasPendingError_ = false;
        // The message goes through "%s" so that percent signs in it are not read as a format.
        duk_push_error_object(heap, DUK_ERR_ERROR, "%s", pendingError_.c_str());
        return duk_throw(heap);
    }

    duk_ret_t doConstruct()
    {
        duk_push_current_function(heap_);
        duk_get_prop_string(heap_, -1, kClassKey);
        auto* info = static_cast<const ScriptClassInfo*>(duk_get_pointer(heap_, -1));
        duk_pop_2(heap_);
        if (!info)
            return 0;
        IScriptObject* made = nullptr;
        {
            // The argument values live in this inner block and are gone once create has returned.
            std::vector<FVariant> values;
            readArguments(values, 0);
            const ScriptCreation creation{int32_t(values.size()), values.data(), &creation_};
            made = info->create(creation);
        }
        if (!made) {
            // A null result becomes a script exception; this text replaces one that create may
            // have raised itself.
            pendingError_ = std::string(info->name, strnlen(info->name, ScriptClassInfo::kNameSize)) +
                            " cannot be created";
            hasPendingError_ = true;
            return 0;
        }
        // An object returned from a constructor call takes the place of the default this, so the
        // script receives this one. It holds its own reference, and the one from create is
        // released.
        pushHostObject(made);
        made->release();
        return 1;
    }

    duk_ret_t doHostFunction()
    {
        duk_push_current_function(heap_);
        duk_get_prop_string(heap_, -1, kFunctionKey);
        auto function = reinterpret_cast<ScriptFunction>(duk_get_pointer(heap_, -1));
        duk_pop_2(heap_);
        if (!function)
            return 0;
        std::vector<FVariant> values;
        readArguments(values, 0);
        FVariant result;
        function(ScriptArguments{int32_t(values.size()), values.data()}, result);
        pushValue(result);
        return 1;
    }

    IScriptObject* thisHostObject()
    {
        // The accessors and methods sit on the shared prototype, but this is the object the script
        // used, and the host pointer is looked up from there.
        duk_push_this(heap_);
        IScriptObject* object = hostObjectAt(-1);
        duk_pop(heap_);
        return object;
    }

    duk_ret_t doGetProperty()
    {
        IScriptObject* object = thisHostObject();
        FVariant value;
        // Returning 0 gives the script undefined, both for a this without a host object and for a
        // property the object does not deliver.
        if (!object || object->getProperty(int8_t(duk_get_current_magic(heap_)), value) != kResultOk)
            return 0;
        pushValue(value);
        return 1;
    }

    duk_ret_t doSetProperty()
    {
        IScriptObject* object = thisHostObject();
        if (!object)
            return 0;
        FVariant value;
        // The setter is registered with one argument, so index 0 is present on the stack.
        readValue(0, value);
        object->setProperty(int8_t(duk_get_current_magic(heap_)), value);
        return 0;
    }

    duk_ret_t doInvoke()
    {
        IScriptObject* object = thisHostObject();
        if (!object)
            return 0;
        std::vector<FVariant> values;
        readArguments(values, 0);
        FVariant result;
        // An answer other than kResultOk gives undefined, not an exception. A host object that
        // wants one calls raiseError() during the call.
        if (object->invoke(int8_t(duk_get_current_magic(heap_)), ScriptArguments{int32_t(values.size()), values.data()},
                           result) != kResultOk)
            return 0;
        pushValue(result);
        return 1;
    }

    // The helper runs as an argument of finish(), so it has returned and destroyed its locals
    // before finish() can throw. The other callbacks below follow the same form.
    static duk_ret_t construct(duk_context* heap) { return of(heap).finish(heap, of(heap).doConstruct()); }
    static duk_ret_t callHostFunction(duk_context* heap) { return of(heap).finish(heap, of(heap).doHostFunction()); }
    static duk_ret_t getHostProperty(duk_context* heap) { return of(heap).finish(heap, of(heap).doGetProperty()); }
    static duk_ret_t setHostProperty(duk_context* heap) { return of(heap).finish(heap, of(heap).doSetProperty()); }
    static duk_ret_t invokeHostMethod(duk_context* heap) { return of(heap).finish(heap, of(heap).doInvoke()); }

    // Gives back the reference pushHostObject() took, when the script object is collected or the
    // heap destroyed.
    static duk_ret_t finalizeHostObject(duk_context* heap)
    {
        duk_get_prop_string(heap, 0, kHostKey);
        auto* object = static_cast<IScriptObject*>(duk_get_pointer(heap, -1));
        duk_pop(heap);
        if (object) {
            // Removed before the release, so a further run of the finalizer on this object finds
            // no pointer and does not release twice.
            duk_del_prop_string(heap, 0, kHostKey);
            object->release();
        }
        return 0;
    }

    duk_context* heap_ = nullptr;
    FUnknown* hostContext_ = nullptr;
    IScriptErrorHandler* handler_ = nullptr;
    Creation creation_;
    std::vector<ValueRef*> refs_;
    uint32_t nextSlot_ = 1;
    int32_t budgetMs_ = 0;
    // Above 0 while callTop() is inside Duktape. It decides which call sets the deadline and
    // whether raiseError() has to wait.
    int32_t depth_ = 0;
    bool deadlineSet_ = false;
    Clock::time_point deadline_{};
    std::string pendingError_;
    bool hasPendingError_ = false;
};

ValueRef::~ValueRef()
{
    // Null once the context is gone; the table entry went with its heap.
    if (owner_)
        owner_->forget(this);
}

// Keeps no state and is not referenced by its contexts, so a context may outlive the engine that
// made it.
class Engine final : public Counted<IScriptEngine>
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId) || sameId(iid, kIScriptEngineId)) {
            addRef();
            *obj = static_cast<IScriptEngine*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult initialize(FUnknown* hostContext) override { return kResultOk; }
    tresult createContext(IScriptContext** context, int32_t reserved) override
    {
        if (!context)
            return kInvalidArgument;
        // The first reference goes to the caller. Without a heap it is released here, which
        // deletes the context again.
        auto* made = new Context;
        if (!made->isValid()) {
            made->release();
            *context = nullptr;
            return kResultFalse;
        }
        *context = made;
        return kResultOk;
    }
};

// Longer text is cut and still terminated, because the zeroed last character is not written: with
// n = 4, "abcdef" leaves "abc".
void copyField(char* field, size_t n, const char* text)
{
    std::memset(field, 0, n);
    std::strncpy(field, text, n - 1);
}

// Here n counts 16-bit characters, not bytes. Each byte is widened on its own, which fits ASCII
// text; the unsigned cast keeps bytes from 0x80 up from turning into 0xFFxx.
void copyField(char16_t* field, size_t n, const char* text)
{
    std::memset(field, 0, n * sizeof(char16_t));
    for (size_t i = 0; i + 1 < n && text[i]; ++i)
        field[i] = char16_t(static_cast<unsigned char>(text[i]));
}

// Exists once as a static object, so its count is fixed at 1 and queryInterface() hands out the
// pointer without counting.
class Factory final : public IPluginFactory3
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId) || sameId(iid, kIPluginFactoryId) || sameId(iid, kIPluginFactory2Id) ||
            sameId(iid, kIPluginFactory3Id)) {
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        copyField(info->vendor, sizeof(info->vendor), "Vorn");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32_t countClasses() override { return 1; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (!info || index != 0)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kEngineClassId.bytes, 16);
        info->cardinality = kManyInstances;
        copyField(info->category, sizeof(info->category), kScriptEngineCategory);
        copyField(info->name, sizeof(info->name), kEngineName);
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        if (!info || index != 0)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        // Filled by getClassInfo(), so that id, category and name cannot differ between the two
        // records.
        PClassInfo plain;
        getClassInfo(index, &plain);
        std::memcpy(info->cid, plain.cid, 16);
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        std::memcpy(info->name, plain.name, sizeof(info->name));
        copyField(info->version, sizeof(info->version), DUK_GIT_DESCRIBE);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        if (!info || index != 0)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kEngineClassId.bytes, 16);
        info->cardinality = kManyInstances;
        copyField(info->category, sizeof(info->category), kScriptEngineCategory);
        // The sizes are element counts because these fields are 16-bit; sizeof would give twice as
        // many and run past the end.
        copyField(info->name, PClassInfo::kNameSize, kEngineName);
        copyField(info->version, PClassInfo2::kVersionSize, DUK_GIT_DESCRIBE);
        return kResultOk;
    }
    tresult createInstance(const uint8_t* cid, const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!sameId(cid, kEngineClassId))
            return kInvalidArgument;
        // The engine starts with a count of 1, queryInterface() adds the caller's, and the release
        // leaves just that one. For an unsupported iid nothing was added, so the release deletes
        // the engine and the caller gets the error with a null pointer.
        auto* engine = new Engine;
        const tresult answer = engine->queryInterface(iid, obj);
        engine->release();
        return answer;
    }
    tresult setHostContext(FUnknown* context) override { return kResultOk; }
};

Factory gFactory;

} // namespace

// Duktape asks this between instructions: true makes it throw until the outermost call returns.
extern "C" int vorn_duktape_timeout_check(void* udata)
{
    return udata && static_cast<Context*>(udata)->timedOut() ? 1 : 0;
}

// Nothing to set up: the factory is a static object of the module, and heaps are made with their
// contexts.
bool InitDll() { return true; }

bool ExitDll() { return true; }

// The pointer is not counted and stays valid while the module is loaded.
vorn::IPluginFactory* GetPluginFactory() { return &gFactory; }
