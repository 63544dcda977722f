// Fuzz harness of the XML form of attribute trees: an attribute document read and written back,
// and the same bytes read as a root-objects document with either entity table.
#include "collect/fattributes.h"
#include "collect/fxmlattributearchive.h"
#include "fuzzinput.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        reader.readAttributes("Settings", *set);
        auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesXmlArchive writer(*out, FAttributesXmlArchive::kSaving);
        writer.writeAttributes("Settings", *set);
    }
    for (const bool macEntities : {false, true}) {
        stream->rewind();
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        if (!reader.readRootObjects("Settings", nullptr, macEntities))
            continue;
        auto restored = IPtr<FAttributes>::adopt(new FAttributes);
        reader.restoreRootObject("Main", *restored);
        CmObject* object = reader.getRootReference("Main", nullptr);
        if (object)
            object->release();
    }
    return 0;
}
