// Fuzz harness of the binary form of attribute trees, standalone and inside an object archive
// (whose old object records can hold one set under several names, or a set inside itself): what
// was read is cloned, its read positions reset, and written back in the binary and XML forms.
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "collect/fxmlattributearchive.h"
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
        auto copy = IPtr<CmObject>::adopt(set->clone());
        set->resetReadPositions();
        for (FAttributes* written : {set.get(), static_cast<FAttributes*>(copy.get())}) {
            auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            FAttributesBinaryArchive writer(*out, FAttributesBinaryArchive::kStandalone, nullptr);
            writer.writeAttributes(*written);
            auto document = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            FAttributesXmlArchive xml(*document, FAttributesXmlArchive::kSaving);
            xml.writeAttributes("Settings", *written);
        }
    }
    return 0;
}
