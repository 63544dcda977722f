// The plug-in interfaces between the host and component modules: the plug-in factory in its three
// versions with the factory and class information records, and the plug-in base of services.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// A 16-byte identifier laid out as FUID::fromInts lays it out, built at compile time so that
// module code, which links nothing of the framework, can name interfaces too.
struct InterfaceId
{
    uint8_t bytes[16];
};

constexpr InterfaceId makeInterfaceId(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
    return InterfaceId{{uint8_t(l1), uint8_t(l1 >> 8), uint8_t(l1 >> 16), uint8_t(l1 >> 24), uint8_t(l2 >> 16),
                        uint8_t(l2 >> 24), uint8_t(l2), uint8_t(l2 >> 8), uint8_t(l3 >> 24), uint8_t(l3 >> 16),
                        uint8_t(l3 >> 8), uint8_t(l3), uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8),
                        uint8_t(l4)}};
}

inline constexpr InterfaceId kFUnknownId = makeInterfaceId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr InterfaceId kIPluginBaseId = makeInterfaceId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr InterfaceId kIPluginFactoryId = makeInterfaceId(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr InterfaceId kIPluginFactory2Id = makeInterfaceId(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr InterfaceId kIPluginFactory3Id = makeInterfaceId(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// The factory information: 452 bytes, texts terminated within their fields.
struct PFactoryInfo
{
    enum Flags : int32_t
    {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,       // the class list may change: classes are not cached
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,  // the module stays loaded once loaded
        kUnicode = 1 << 4,                  // the factory answers 16-bit class information
    };
    static constexpr int32_t kNameSize = 64;
    static constexpr int32_t kURLSize = 256;
    static constexpr int32_t kEmailSize = 128;

    char vendor[kNameSize];
    char url[kURLSize];
    char email[kEmailSize];
    int32_t flags;
};
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo is a fixed 452-byte record");

// The cardinality of a class that allows any number of instances.
constexpr int32_t kManyInstances = 0x7FFFFFFF;

// The plain class information: 116 bytes.
struct PClassInfo
{
    static constexpr int32_t kCategorySize = 32;
    static constexpr int32_t kNameSize = 64;

    uint8_t cid[16];
    int32_t cardinality;
    char category[kCategorySize];
    char name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116, "PClassInfo is a fixed 116-byte record");

// The second class information: 440 bytes; its first 116 bytes are a PClassInfo.
struct PClassInfo2
{
    static constexpr int32_t kVendorSize = 64;
    static constexpr int32_t kVersionSize = 64;
    static constexpr int32_t kSubCategoriesSize = 128;

    uint8_t cid[16];
    int32_t cardinality;
    char category[PClassInfo::kCategorySize];
    char name[PClassInfo::kNameSize];
    uint32_t classFlags;
    char subCategories[kSubCategoriesSize];
    char vendor[kVendorSize];
    char version[kVersionSize];
    char sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 is a fixed 440-byte record");

// The class information with 16-bit name, vendor, version and SDK version: 696 bytes.
struct PClassInfoW
{
    uint8_t cid[16];
    int32_t cardinality;
    char category[PClassInfo::kCategorySize];
    char16_t name[PClassInfo::kNameSize];
    uint32_t classFlags;
    char subCategories[PClassInfo2::kSubCategoriesSize];
    char16_t vendor[PClassInfo2::kVendorSize];
    char16_t version[PClassInfo2::kVersionSize];
    char16_t sdkVersion[PClassInfo2::kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW is a fixed 696-byte record");

// The factory a module answers from its entry point "GetPluginFactory". Called by the host on
// the thread that loaded the module. Results: 0 done, 1 refused, 0x80070057 bad argument.
class IPluginFactory : public FUnknown
{
public:
    // {7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F}
    static const FUID& iid();

    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // A new instance of the class answering the interface, with one reference, in obj.
    virtual tresult createInstance(const uint8_t* cid, const uint8_t* iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory
{
public:
    // {0007B650-F24B-4C0B-A464-EDB9F00B2ABB}
    static const FUID& iid();

    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2
{
public:
    // {4555A2AB-C123-4E57-9B12-291036878931}
    static const FUID& iid();

    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    // The host context the factory hands to what it creates; not reference-counted here.
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// The base interface of plug-ins that run between initialize and terminate (services).
class IPluginBase : public FUnknown
{
public:
    // {22888DDB-156E-45AE-8358-B34808190625}
    static const FUID& iid();

    // 0 when the plug-in runs; it may keep the context until terminate.
    virtual tresult initialize(FUnknown* context) = 0;
    // 0 when the plug-in stopped; any other answer means it keeps running.
    virtual tresult terminate() = 0;
};

// The entry points a module exports, by the names "InitDll", "ExitDll" and "GetPluginFactory".
using InitModuleProc = bool (*)();
using ExitModuleProc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();

// Copies the class information into its 16-bit form: identifier, cardinality, category, class
// flags and sub-categories as they are, name, vendor, version and SDK version widened byte by
// byte; every text cut at its field and padded with zeros.
void convertClassInfo(const PClassInfo2& info, PClassInfoW& out);
// The class information of the index in its 16-bit form: from the third factory when given,
// else from the second, else the plain information (the rest zero), converted. False when the
// factory refuses the index.
bool readClassInfo(IPluginFactory& factory, IPluginFactory2* second, IPluginFactory3* third, int32_t index,
                   PClassInfoW& out);

} // namespace vorn
