// The project model's storing options.
#include "engine/mstoreoptions.h"

namespace vorn {

namespace {
int32_t gStoreOptions = 0;
}

int32_t MStoreOptions::get()
{
    return gStoreOptions;
}

void MStoreOptions::set(int32_t options)
{
    gStoreOptions = options;
}

} // namespace vorn
