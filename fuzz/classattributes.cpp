// Fuzz harness of the classes that restore themselves from attribute trees, as documents, presets
// and settings hand them over: the first byte chooses the class, the rest is an attribute tree in
// its binary form inside an object archive (so that it can hold objects). A new object of the
// class restores itself from the tree; one that could stores itself into a new tree, from which
// another new object restores itself.
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "fuzzclasses.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

#include <cstdlib>

using namespace vorn;

namespace {

IPtr<CmObject> newObjectOf(const MetaClass& record)
{
    FUnknown* made = record.create ? record.create() : nullptr;
    CmObject* object = made ? toCmObject(made) : nullptr;
    if (!object)
        std::abort();
    return IPtr<CmObject>::adopt(object);
}

} // namespace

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
    IPtr<CmObject> object = newObjectOf(*record);
    if (!object->restore(*tree))
        return 0;
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    if (!object->store(*stored))
        return 0;
    newObjectOf(*record)->restore(*stored);
    return 0;
}
