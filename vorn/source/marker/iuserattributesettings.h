// IUserAttributeSettings, the read-only view other components take of a project's attribute
// definitions, and the accessor component that finds it for a project.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// {2DC6F5FF-50F3-4343-95F8-182C4CAB74E6}. Indices run over built-in and user attributes; texts
// belong to the settings and stay valid while the definition exists.
class IUserAttributeSettings : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countAttributes() = 0;
    // Null out of range.
    virtual const char* getAttributeID(int32_t index) = 0;
    // -1 out of range.
    virtual int32_t getAttributeSet(int32_t index) = 0;
    virtual int32_t getAttributeType(int32_t index) = 0;
    // The translated name of a built-in attribute, a user attribute's name as given; null out of
    // range.
    virtual const char16_t* getAttributeTitle(int32_t index) = 0;
    virtual int32_t countAttributeSets() = 0;
    // Null outside 0 to 6.
    virtual const char16_t* getAttributeSetTitle(int32_t set) = 0;
    virtual const char* getAttributeSetName(int32_t set) = 0;

protected:
    ~IUserAttributeSettings() override = default;
};

// {1AE74C26-CA06-4513-BBF4-2E0C7AAE0C56}.
class IUserAttributeSettingsAccessor : public FUnknown
{
public:
    static const FUID& iid();

    // The settings of a project root for the kind "marker" (exactly); null for anything else.
    // No reference for the caller: the project owns the settings.
    virtual IUserAttributeSettings* getUserAttributeSettings(FUnknown* project, const char* kind) = 0;

protected:
    ~IUserAttributeSettingsAccessor() override = default;
};

// The accessor component, catalogued under its interface's identifier. No state.
class PUserAttributeSettingsAccessor : public CmObject, public IUserAttributeSettingsAccessor
{
public:
    VORN_DECLARE_TYPE(PUserAttributeSettingsAccessor, CmObject)

    PUserAttributeSettingsAccessor() = default;
    CmObject* clone() const override { return new PUserAttributeSettingsAccessor; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    IUserAttributeSettings* getUserAttributeSettings(FUnknown* project, const char* kind) override;

protected:
    ~PUserAttributeSettingsAccessor() override = default;
};

} // namespace vorn
