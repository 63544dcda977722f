// Fuzz harness of the user defaults file (and the component cache, stored alike): the attribute
// document read as a separate pool loads it, each loaded section asked for every key in each
// form and registered as a module's cached classes, as the component registry does at start,
// and the pool saved again: a saved document must read back.
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fstoredobject.h"
#include "collect/fxmlattributearchive.h"
#include "fuzzinput.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fmodule.h"

#include <cstdlib>
#include <string>

using namespace vorn;

namespace {

IPtr<FDefaultPool> newPool()
{
    FUnknown* made = ClassFactory::instance()->createInstance(FDefaultPool::separatePoolClassId().data());
    return IPtr<FDefaultPool>::adopt(static_cast<FDefaultPool*>(toCmObject(made)));
}

// A module without a file: a cache section that asks for the module's factory finds none.
void registerCachedClasses(FDefaults& section)
{
    FComponentRegistry registry;
    auto module = IPtr<FModule>::adopt(new FModule);
    registry.registerFromCache(section, *module);
}

void askEveryKey(FDefaultPool& pool, const FAttributes& stored)
{
    FAttributes& entries = const_cast<FAttributes&>(stored);
    entries.resetList("Entries");
    while (FAttributes* entry = entries.getNextSubAttributes("Entries")) {
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        String group;
        if (!entry->getString("Group", group) || group.isEmpty())
            continue;
        const std::string name = group.text8();
        int32_t version = 0;
        entry->getInt32("Version", version);
        FDefaults* section = pool.getSection(name.c_str(), version, false);
        FAttributes* values = section ? section->getValues() : nullptr;
        for (int32_t i = 0; values && i < values->countAttributes(); ++i) {
            const std::string key = values->attributeAt(i)->getName().text8();
            int32_t number = 0;
            double real = 0.0;
            section->getIntChecked(key.c_str(), number);
            section->getFloatChecked(key.c_str(), real);
            section->getString(key.c_str());
            section->getString8(key.c_str());
            section->getObject(key.c_str());
            // A stored copy whose object was asked for keeps its object or, when none can be
            // made, what it read, so that the pool is saved with it.
            CmObject* value = values->attributeAt(i)->getObject();
            if (value && value->isTypeOf("FXmlInstance", true)) {
                auto* copy = static_cast<FXmlInstance*>(value);
                if (!copy->peekObject() && !copy->getAttributes())
                    std::abort();
            }
        }
        if (section)
            registerCachedClasses(*section);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    auto root = IPtr<FAttributes>::adopt(new FAttributes);
    {
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        if (!reader.readAttributes(FDefaultPool::kRootName, *root))
            return 0;
    }
    IPtr<FDefaultPool> pool = newPool();
    if (!pool->restore(*root))
        return 0;
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    pool->store(*stored);
    askEveryKey(*pool, *stored);
    auto again = IPtr<FAttributes>::adopt(new FAttributes);
    pool->store(*again);
    // The writer refuses a text too long for the reader; what it writes must read back.
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive writer(*out, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes(FDefaultPool::kRootName, *again))
            return 0;
    }
    out->rewind();
    auto reread = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesXmlArchive reader(*out, FAttributesXmlArchive::kLoading);
    if (!reader.readAttributes(FDefaultPool::kRootName, *reread))
        std::abort();
    return 0;
}
