// Fuzz harness of the RIFF object archive: the index of named roots and the objects read from
// their archive chunks.
#include "fuzzinput.h"
#include "storage/friffarchive.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    FRiffArchive archive(*stream);
    if (!archive.readIndexFromStream())
        return 0;
    for (int32_t i = 0; i < archive.getEntryCount() && i < 64; ++i) {
        const char16_t* name = archive.getEntryName(i);
        if (CmObject* object = name ? archive.getObject(ConstString(name)) : nullptr)
            object->release(); // the caller's reference; the entry keeps its own

    }
    return 0;
}
