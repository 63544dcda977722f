// A component module for the tests: a factory of two classes, a service and a widget, whose
// behaviour follows the words in the module's file name. It links nothing of the framework.
#include "storage/tests/testmodule/testmodule.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

// Declaring the entry points first gives the definitions at the end of the file their C linkage
// and visibility, and lets baseName take the address of InitDll.
VORN_EXPORT bool InitDll();
VORN_EXPORT bool ExitDll();
VORN_EXPORT vorn::IPluginFactory* GetPluginFactory();

namespace {

using namespace vorn;
using namespace vorn::testmodule;

// The base name of this module's file.
const std::string& baseName()
{
    // The path is worked out once, on first use, and kept in a static string, so the character
    // pointers handed out from it stay valid while the module is loaded.
    static const std::string name = [] {
        Dl_info info{};
        std::string path;
        // dladdr finds the loaded file that contains InitDll, which is this library and not the
        // host program. If it fails, the name stays empty and no behaviour word matches.
        if (dladdr(reinterpret_cast<void*>(&InitDll), &info) && info.dli_fname)
            path = info.dli_fname;
        const size_t slash = path.find_last_of('/');
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        // The cut is at the first dot, not the last: "/tmp/OddOne.2.so" gives "OddOne".
        const size_t dot = file.find('.');
        return dot == std::string::npos ? file : file.substr(0, dot);
    }();
    return name;
}

// A case-sensitive search anywhere in the name, so words combine: "LegacyOdd" switches on both
// behaviours.
bool has(const char* word) { return baseName().find(word) != std::string::npos; }

// Opens, appends and closes for each event, so a line can be read as soon as the call returns and
// several modules can share one log. A negative index leaves the number out.
void log(const char* event, int index = -1)
{
    const char* file = std::getenv(kLogVariable);
    if (!file || !*file)
        return;
    if (FILE* out = std::fopen(file, "a")) {
        if (index >= 0)
            std::fprintf(out, "%s %s %d\n", event, baseName().c_str(), index);
        else
            std::fprintf(out, "%s %s\n", event, baseName().c_str());
        std::fclose(out);
    }
}

bool sameId(const uint8_t* a, const InterfaceId& b) { return a && std::memcmp(a, b.bytes, 16) == 0; }

void copyText(char* field, size_t n, const std::string& text)
{
    std::memset(field, 0, n);
    std::strncpy(field, text.c_str(), n - 1);
}

// Here n counts 16-bit units, not bytes, so callers pass 64 and not sizeof. With n = 64 and 70
// characters, units 0 to 62 are copied and unit 63 is zero. The step through unsigned char keeps
// byte 0xE9 as 0x00E9 where char is signed.
void copyText(char16_t* field, size_t n, const std::string& text)
{
    for (size_t i = 0; i < n; ++i)
        field[i] = i < text.size() && i + 1 < n ? char16_t(static_cast<unsigned char>(text[i])) : 0;
}

// Borrowed: no reference is taken, so the host must keep the context alive as long as widgets may
// hand it out.
FUnknown* gFactoryContext = nullptr;

// The count starts at 1, so whoever calls new already owns a reference and must release it.
template <class Interface>
class Counted : public Interface
{
public:
    uint32_t addRef() override { return uint32_t(++count_); }
    uint32_t release() override
    {
        // The result is kept in a local because count_ is gone once the object deletes itself.
        const int32_t left = --count_;
        if (left == 0)
            delete this;
        return uint32_t(left);
    }

protected:
    // Virtual, so that delete in release reaches the derived class; protected, so that outside
    // code has to go through release.
    virtual ~Counted() = default;

private:
    std::atomic<int32_t> count_{1};
};

class Service final : public Counted<IPluginBase>
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId) || sameId(iid, kIPluginBaseId)) {
            addRef();
            *obj = static_cast<IPluginBase*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult initialize(FUnknown* context) override
    {
        log("initialize");
        // Stored before report, which looks for the probe through it. No reference is taken, and
        // terminate uses the pointer again, so the context must outlive that call.
        context_ = context;
        report("initialize");
        // The refusal comes after the event is logged and reported, so a test can see that the
        // call was made.
        return has("FailService") ? kResultFalse : kResultOk;
    }
    tresult terminate() override
    {
        log("terminate");
        report("terminate");
        return has("Stubborn") ? kResultFalse : kResultOk;
    }

private:
    void report(const char* what)
    {
        void* probe = nullptr;
        // A host context without the probe interface is normal: nothing is recorded then. The
        // reference gained by the query is released after the one record.
        if (context_ && context_->queryInterface(kITestProbeId.bytes, &probe) == kResultOk && probe) {
            const std::string event = std::string(what) + " " + baseName();
            static_cast<ITestProbe*>(probe)->record(event.c_str());
            static_cast<ITestProbe*>(probe)->release();
        }
    }

    FUnknown* context_ = nullptr;
};

class Widget final : public Counted<ITestWidget>
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (sameId(iid, kFUnknownId) || sameId(iid, kITestWidgetId)) {
            addRef();
            *obj = static_cast<ITestWidget*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    const char* getModuleName() override { return baseName().c_str(); }
    // Answers the context set most recently, not the one current when the widget was made, and
    // adds no reference for the caller.
    FUnknown* getFactoryContext() override { return gFactoryContext; }
};

class Factory final : public IPluginFactory3
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        const bool plain = has("Plain");
        const bool legacy = has("Legacy");
        // The words limit which versions are admitted: "Plain" leaves the first, "Legacy" the
        // first two, and neither word all three. The pointer handed out is the same in each case.
        if (sameId(iid, kFUnknownId) || sameId(iid, kIPluginFactoryId) || (!plain && sameId(iid, kIPluginFactory2Id))
            || (!plain && !legacy && sameId(iid, kIPluginFactory3Id))) {
            addRef();
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count_); }
    // Reaching zero deletes nothing, because the one factory is a static object that lives as long
    // as the loaded module.
    uint32_t release() override { return uint32_t(--count_); }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        copyText(info->vendor, sizeof(info->vendor), "Test Vendor " + baseName());
        copyText(info->url, sizeof(info->url), "http://www.example.com/" + baseName());
        copyText(info->email, sizeof(info->email), baseName() + "@example.com");
        info->flags = 0;
        if (!has("Legacy") && !has("Plain"))
            info->flags |= PFactoryInfo::kUnicode;
        if (has("Discardable"))
            info->flags |= PFactoryInfo::kClassesDiscardable;
        if (has("Resident"))
            info->flags |= PFactoryInfo::kComponentNonDiscardable;
        return kResultOk;
    }
    // With 0 classes, the index checks below refuse every index and createInstance finds nothing
    // to compare.
    int32_t countClasses() override { return has("Empty") ? 0 : 2; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (!info || index < 0 || index >= countClasses())
            return kInvalidArgument;
        // The identifier is derived from the file's base name, so copies of the module under
        // different names offer different classes.
        std::memcpy(info->cid, classIdFor(baseName().c_str(), index).bytes, 16);
        info->cardinality = index == 0 ? 1 : kManyInstances;
        copyText(info->category, sizeof(info->category), category(index));
        copyText(info->name, sizeof(info->name), name(index));
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        PClassInfo plain{};
        // getClassInfo does the range check for this method too, and supplies the fields both
        // versions share.
        if (!info || getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memcpy(info->cid, plain.cid, sizeof(info->cid));
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        std::memcpy(info->name, plain.name, sizeof(info->name));
        // Gives the service 1 and the widget 2, so a mix-up of the two classes shows in the flags.
        info->classFlags = uint32_t(index + 1);
        copyText(info->subCategories, sizeof(info->subCategories), "Sub|" + baseName());
        copyText(info->vendor, sizeof(info->vendor), index == 0 ? std::string() : "Class Vendor");
        copyText(info->version, sizeof(info->version), "1.0." + std::to_string(index));
        copyText(info->sdkVersion, sizeof(info->sdkVersion), "Test SDK");
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        // Checked here because the answer of getClassInfo2 below is not looked at.
        if (!info || index < 0 || index >= countClasses())
            return kInvalidArgument;
        PClassInfo2 narrow{};
        getClassInfo2(index, &narrow);
        std::memcpy(info->cid, narrow.cid, 16);
        info->cardinality = narrow.cardinality;
        std::memcpy(info->category, narrow.category, sizeof(info->category));
        copyText(info->name, 64, name(index));
        info->classFlags = narrow.classFlags;
        std::memcpy(info->subCategories, narrow.subCategories, sizeof(info->subCategories));
        copyText(info->vendor, 64, index == 0 ? std::string() : "Class Vendor");
        copyText(info->version, 64, "1.0." + std::to_string(index));
        copyText(info->sdkVersion, 64, "Test SDK");
        return kResultOk;
    }
    tresult createInstance(const uint8_t* cid, const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        for (int32_t index = 0; index < countClasses(); ++index) {
            if (std::memcmp(cid, classIdFor(baseName().c_str(), index).bytes, 16) != 0)
                continue;
            log("create", index);
            // The new object starts with count 1. If the query succeeds the count is 2, and the
            // release leaves the caller's single reference; if the interface is refused, the
            // release deletes the object and obj stays null. The casts give both branches one
            // type.
            FUnknown* made = index == 0 ? static_cast<FUnknown*>(new Service) : static_cast<FUnknown*>(new Widget);
            const tresult answer = made->queryInterface(iid, obj);
            made->release();
            return answer;
        }
        return kInvalidArgument;
    }
    tresult setHostContext(FUnknown* context) override
    {
        log("context");
        gFactoryContext = context;
        return kResultOk;
    }

private:
    static const char* category(int32_t index)
    {
        if (index == 0)
            return kServiceCategory;
        return has("Odd") ? kOddWidgetCategory : kWidgetCategory;
    }
    static std::string name(int32_t index)
    {
        // Only the widget takes the special name; the service keeps the name built from the
        // file's.
        if (index == 1 && has("EuCon"))
            return "EuCon";
        return baseName() + (index == 0 ? " Service" : " Widget");
    }

    std::atomic<int32_t> count_{0};
};

Factory gFactory;

} // namespace

bool InitDll()
{
    // Logged before the answer, so a refused start still leaves its line in the log.
    log("init");
    return !has("FailInit");
}

bool ExitDll()
{
    log("exit");
    return true;
}

vorn::IPluginFactory* GetPluginFactory()
{
    log("factory");
    if (has("NoFactory"))
        return nullptr;
    // Counts a reference for the caller, who is expected to release it.
    gFactory.addRef();
    return &gFactory;
}
