// UrlPathConverter, the converter between native paths and "file" URLs, with the object-converter
// interface and base it plugs into (IObjectConverter, ObjectConverter, castToFNPath).
#pragma once

#include "base/fobject.h"

namespace vorn {

class FNPath;

// Converts objects of one kind into objects of another class, as the converter registry
// (Converter) asks it to.
class IObjectConverter : public FUnknown
{
public:
    // {6C1B2F4E-93A1-4D57-8E0C-2B7A51D6F390}
    static const FUID& iid();

    // Whether convert turns the source into an object of the target class (8-bit name): 0 yes,
    // 0x80004005 no and the registry is to ask no other converter, any other value no.
    virtual tresult canConvert(FUnknown* source, const char* targetClassName) = 0;
    // A new object of the target class (one reference for the caller), or null.
    virtual FUnknown* convert(FUnknown* source, const char* targetClassName) = 0;
};

// The base of converters: it converts nothing. Reference counted; any thread, no state.
class ObjectConverter : public CmObject, public IObjectConverter
{
public:
    VORN_DECLARE_TYPE(ObjectConverter, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult canConvert(FUnknown* source, const char* targetClassName) override { return kResultFalse; }
    FUnknown* convert(FUnknown* source, const char* targetClassName) override { return nullptr; }
    CmObject* clone() const override { return new ObjectConverter; }

protected:
    ~ObjectConverter() override = default;
};

// The object when it is an FNPath (no reference added), else null.
FNPath* castToFNPath(FUnknown* object);

// Native paths become "file" URLs (the full text with "/" separators, not encoded but for "%",
// written "%25") and "file" URLs native paths (the file part decoded, "\" separators, kind kFile).
class UrlPathConverter : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(UrlPathConverter, ObjectConverter)

    // Yes for a native path to "FUrl", "FPath" or "CmObject", and for a "file" URL to
    // "FNPath", "FPath" or "CmObject".
    tresult canConvert(FUnknown* source, const char* targetClassName) override;
    // The new object as its CmObject, one reference for the caller; null for other sources.
    // The target name is not consulted: each source has one conversion.
    FUnknown* convert(FUnknown* source, const char* targetClassName) override;
    CmObject* clone() const override { return new UrlPathConverter; }

protected:
    ~UrlPathConverter() override = default;
};

} // namespace vorn
