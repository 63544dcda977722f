// FDynLibrary: one dynamically loaded library.
#include "base/flibrary.h"

#include "base/textconvert.h"

#include <dlfcn.h>

#include <memory>
#include <new>

namespace vorn {

FDynLibrary::FDynLibrary(const ConstString& name, bool appendExtension)
{
    if (!name.isEmpty())
        load(name, appendExtension);
}

FDynLibrary::~FDynLibrary() { unload(); }

bool FDynLibrary::load(const ConstString& name, bool appendExtension)
{
    if (loaded_)
        return true;
    if (name.isEmpty())
        return false;
    String fileName(name);
    if (appendExtension)
        fileName.append8(kExtension);

    // File names reach the system as UTF-8.
    const char16_t* wide = fileName.text16();
    const int32_t needed = wideToMultiByte(kCodePageUtf8, wide, -1, nullptr, 0);
    if (needed <= 0)
        return false;
    std::unique_ptr<char[]> utf8(new (std::nothrow) char[static_cast<size_t>(needed)]);
    if (!utf8 || wideToMultiByte(kCodePageUtf8, wide, -1, utf8.get(), needed) != needed)
        return false;

    handle_ = dlopen(utf8.get(), RTLD_NOW | RTLD_LOCAL);
    loaded_ = handle_ != nullptr;
    return loaded_;
}

bool FDynLibrary::unload()
{
    if (!loaded_)
        return false;
    dlclose(handle_);
    handle_ = nullptr;
    loaded_ = false;
    return true;
}

void* FDynLibrary::getProcAddress(const char* entryPoint) const
{
    if (!loaded_ || !entryPoint)
        return nullptr;
    return dlsym(handle_, entryPoint);
}

} // namespace vorn
