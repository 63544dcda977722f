// FPluginComponent: a class offered by a component module's plug-in factory, registered in the
// component registry, which creates its components and raw instances through the module.
#pragma once

#include "base/flock.h"
#include "base/ipluginbase.h"
#include "storage/fcomponentregistry.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FModule;
class FNPath;

// GUI thread, except that raw instances may be made and given back from any thread (the list of
// instances has a lock of its own; the module's lock guards its use count).
class FPluginComponent : public FComponentDescription
{
public:
    VORN_DECLARE_TYPE(FPluginComponent, FComponentDescription)

    // The module is not owned (the module list keeps it). A non-empty path text gives the class
    // a path of its own. Texts of the information are read within their fields.
    FPluginComponent(FModule* module, const PClassInfoW& info, const ConstString& pathText);

    const char16_t* getVendor() const override { return vendor_.text16(); }
    const char16_t* getURL() const override { return url_.text16(); }
    const char16_t* getEmail() const override { return email_.text16(); }
    const char16_t* getFileName() const override;
    // The class's own path, else the module's (an empty path without either).
    const FNPath& getPath() const override;
    // The instance from the factory (loading the module) in a wrapper that holds a use of the
    // module, passed through the first wrapper for its category or interface that answers an
    // object; null when the factory refuses or every applicable wrapper answers null.
    CmObject* createComponent(CmObject* context) override;
    // As an object: the wrapper holding a module use. Else the factory's instance itself,
    // recorded with one module use until it is given back (releaseInstance).
    FUnknown* createInstance(bool asObject) override;

    // Sets or clears the module's keep-loaded flag; false without module.
    bool setResident(bool resident);
    // Gives back a raw instance: false when the component did not hand it out; else releases it
    // once and ends its module use (which may unload the module).
    bool releaseInstance(FUnknown* object);

    FModule* getModule() const { return module_; }
    int32_t countInstances() const;

protected:
    ~FPluginComponent() override;

private:
    // A new instance from the module's factory with one reference, or null.
    FUnknown* createRawInstance();

    FModule* module_;
    FNPath* path_ = nullptr;
    FString vendor_;
    FString url_;
    FString email_;
    mutable FLock instancesLock_;
    std::vector<FUnknown*> instances_; // not counted: the holder's reference is the factory's
};

// A CmDelegatingUnknown that also holds one use of a module, so that the module stays loaded
// while the wrapped object lives.
CmObject* newModuleObjectWrapper(FUnknown* object, FModule* module);

} // namespace vorn
