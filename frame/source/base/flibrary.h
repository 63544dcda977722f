// FDynLibrary: one dynamically loaded library, with its entry points.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

// Loads a shared library (a .so file here) by name, looks up entry points and unloads it with
// the object. Not synchronised: one thread uses one object.
class FDynLibrary : public FObject
{
public:
    VORN_DECLARE_TYPE(FDynLibrary, FObject)

    // The file extension that load appends when asked to.
    static constexpr const char* kExtension = ".so";

    FDynLibrary() = default;
    // With a name, calls load; the caller tests isLoaded afterwards and releases the object when
    // it failed.
    explicit FDynLibrary(const ConstString& name, bool appendExtension = false);

    // True at once when already loaded, whatever the name; otherwise loads the library (the name
    // followed by kExtension when appendExtension is set) and answers whether it is loaded now.
    // A name without a folder is searched as the system searches shared libraries.
    bool load(const ConstString& name, bool appendExtension = false);
    // False when not loaded; otherwise frees the library. Entry points taken from it are dead.
    bool unload();
    // The address of the entry point, or null when not loaded or not found.
    void* getProcAddress(const char* entryPoint) const;

    bool isLoaded() const { return loaded_; }

protected:
    ~FDynLibrary() override;

private:
    bool loaded_ = false;
    void* handle_ = nullptr;
};

} // namespace vorn
