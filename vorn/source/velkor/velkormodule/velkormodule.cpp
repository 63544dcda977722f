// The audio driver component module: its entry points and its factory of the one class "Device
// Manager" in the category "Velkor" (see DeviceManager).
#include "velkor/ivelkor.h"
#include "velkor/velkormodule/velkordevicemanager.h"

#include <cstdio>
#include <cstring>
#include <new>

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

VORN_EXPORT bool InitDll();
VORN_EXPORT bool ExitDll();
VORN_EXPORT vorn::IPluginFactory* GetPluginFactory();

namespace vorn::velkormodule {

namespace {

inline constexpr InterfaceId kDeviceManagerClassId = makeInterfaceId(0x4F0C7D21, 0x9A3B4E58, 0xB6E1027C, 0x5D38A914);

} // namespace

// A factory of 16-bit class information (flag kUnicode): the component registry takes its
// classes whatever their category; a plain factory's classes must belong to the registry's
// module categories, which "Velkor" is not among.
class Factory final : public IPluginFactory3
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (sameId(iid, kFUnknownId) || sameId(iid, kIPluginFactoryId) || sameId(iid, kIPluginFactory2Id) ||
            sameId(iid, kIPluginFactory3Id)) {
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::snprintf(info->vendor, sizeof(info->vendor), "%s", kVendor);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32_t countClasses() override { return 1; }

    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (!info || index != 0)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kDeviceManagerClassId.bytes, 16);
        info->cardinality = 1;
        std::snprintf(info->category, sizeof(info->category), "%s", kVelkorCategory);
        std::snprintf(info->name, sizeof(info->name), "%s", kVelkorDeviceManagerName);
        return kResultOk;
    }

    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        PClassInfo plain;
        if (!info || getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, plain.cid, sizeof(info->cid));
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        std::memcpy(info->name, plain.name, sizeof(info->name));
        std::snprintf(info->vendor, sizeof(info->vendor), "%s", kVendor);
        return kResultOk;
    }

    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        PClassInfo plain;
        if (!info || getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, plain.cid, sizeof(info->cid));
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        for (size_t i = 0; i < sizeof(plain.name) && plain.name[i]; ++i)
            info->name[i] = static_cast<char16_t>(static_cast<unsigned char>(plain.name[i]));
        for (size_t i = 0; i < sizeof(kVendor) - 1; ++i)
            info->vendor[i] = static_cast<char16_t>(kVendor[i]);
        return kResultOk;
    }

    tresult setHostContext(FUnknown*) override { return kResultOk; }

    tresult createInstance(const uint8_t* cid, const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!sameId(cid, kDeviceManagerClassId))
            return kResultFalse;
        auto* manager = new DeviceManager();
        const tresult result = manager->queryInterface(iid, obj);
        manager->release();
        return result;
    }

private:
    static constexpr char kVendor[] = "Vorn";
};

// Built in static storage and never destroyed: a host that releases the factory while the
// process exits (after this module's static objects were destroyed) still finds it intact.
Factory& theFactory()
{
    alignas(Factory) static unsigned char storage[sizeof(Factory)];
    static Factory* const factory = new (storage) Factory();
    return *factory;
}

} // namespace vorn::velkormodule

bool InitDll()
{
    return true;
}

bool ExitDll()
{
    return true;
}

vorn::IPluginFactory* GetPluginFactory()
{
    return &vorn::velkormodule::theFactory();
}
