// What the test module and the tests that load it share: its behaviour by file name, its class
// identifiers, its event log and the interfaces of its classes.
#pragma once

#include "base/ipluginbase.h"

#include <cstdint>
#include <cstring>

namespace vorn::testmodule {

// The module behaves by words in its file's base name:
//   "FailInit"      InitDll answers false
//   "NoFactory"     GetPluginFactory answers null
//   "Empty"         the factory offers no class
//   "Legacy"        the factory answers only the second version (8-bit class information)
//   "Plain"         the factory answers only the first version
//   "Discardable"   factory flag kClassesDiscardable
//   "Resident"      factory flag kComponentNonDiscardable
//   "EuCon"         the widget class is named "EuCon"
//   "Odd"           the widget class has the category "Odd Widget"
//   "FailService"   the service refuses initialize
//   "Stubborn"      the service refuses terminate
// Without "Legacy" and "Plain" the factory has the flag kUnicode.

// The environment variable naming the file the module appends its events to, one per line:
// "init <base>", "exit <base>", "factory <base>", "context <base>", "create <base> <index>",
// "initialize <base>", "terminate <base>".
constexpr const char* kLogVariable = "VORN_TESTMODULE_LOG";

constexpr const char* kServiceCategory = "Service";
constexpr const char* kWidgetCategory = "Test Widget";
constexpr const char* kOddWidgetCategory = "Odd Widget";

// The widget's interface: which module made it and the context its factory was given.
class ITestWidget : public FUnknown
{
public:
    virtual const char* getModuleName() = 0;
    virtual FUnknown* getFactoryContext() = 0;
};
inline constexpr InterfaceId kITestWidgetId = makeInterfaceId(0x5D1C2B7A, 0x44E94F0B, 0x9A6E1C3D, 0x7B20F415);

// An interface the tests add to the host context; services report to it.
class ITestProbe : public FUnknown
{
public:
    virtual void record(const char* event) = 0;
};
inline constexpr InterfaceId kITestProbeId = makeInterfaceId(0x1E6F4C2D, 0x8B3A4D57, 0xA1C2E3F4, 0x05162738);

// The identifier of class index (0 service, 1 widget) of the module with that base name.
inline InterfaceId classIdFor(const char* baseName, int32_t index)
{
    uint64_t hash = 1469598103934665603ull;
    for (const char* c = baseName; *c; ++c)
        hash = (hash ^ uint8_t(*c)) * 1099511628211ull;
    InterfaceId id{};
    for (int i = 0; i < 8; ++i)
        id.bytes[i] = uint8_t(hash >> (8 * i));
    const uint8_t tail[8] = {0x76, 0x6F, 0x72, 0x6E, 0x74, 0x65, 0x73, uint8_t(index)};
    std::memcpy(id.bytes + 8, tail, sizeof(tail));
    return id;
}

} // namespace vorn::testmodule
