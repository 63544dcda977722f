// Fuzz harness of the classes that restore themselves from attribute trees read from XML
// documents, where every value arrives as text and is converted as the class asks for it: the
// first byte chooses the class, the rest is the document. A new object of the class restores
// itself from the tree; one that could is put through the uses of the class harnesses.
#include "classuse.h"
#include "collect/fxmlattributearchive.h"
#include "fuzzclasses.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const MetaClass* record =
        ClassFactory::instance()->findByName(fuzz::kAttributeClasses[data[0] % fuzz::kAttributeClassCount]);
    if (!record)
        std::abort();
    IPtr<FMemoryStream> stream = fuzz::streamOf(data + 1, size - 1);
    FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
    auto tree = IPtr<FAttributes>::adopt(new FAttributes);
    if (!reader.readAttributes("Object", *tree))
        return 0;
    const fuzz::HeldAlone object(fuzz::newObjectOf(*record));
    if (!object->restore(*tree))
        return 0;
    fuzz::compareWithCopy(*object);
    fuzz::useAsItsClass(*object);
    fuzz::restoreFromStored(*object);
    fuzz::readFromWritten(*object);
    return 0;
}
