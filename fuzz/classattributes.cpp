// Fuzz harness of the classes that restore themselves from attribute trees, as documents, presets
// and settings hand them over: the first byte chooses the class, the rest is an attribute tree in
// its binary form inside an object archive (so that it can hold objects). A new object of the
// class restores itself from the tree; one that could is copied and compared, used as its class is, stores itself into
// a new tree from which another new object restores itself, and is written as a binary record
// that is read back.
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "classuse.h"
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
    CmObjectArchive objects(*stream, false);
    FAttributesBinaryArchive reader(*stream, FAttributesBinaryArchive::kInsideObjectArchive, &objects);
    auto tree = IPtr<FAttributes>::adopt(new FAttributes);
    if (!reader.readAttributes(*tree))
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
