// Fuzz harness of the binary form of attribute trees, standalone and inside an object archive
// (whose records older versions used for objects); what was read is written back.
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const int32_t mode : {FAttributesBinaryArchive::kStandalone, FAttributesBinaryArchive::kInsideObjectArchive}) {
        IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
        CmObjectArchive objects(*stream, false);
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesBinaryArchive reader(*stream, mode, mode == FAttributesBinaryArchive::kStandalone ? nullptr : &objects);
        reader.readAttributes(*set);
        auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesBinaryArchive writer(*out, FAttributesBinaryArchive::kStandalone, nullptr);
        writer.writeAttributes(*set);
    }
    return 0;
}
