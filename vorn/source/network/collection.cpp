// Collection: its class record and attribute form.
#include "network/collection.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "network/listedobjects.h"
#include "network/localnode.h"

namespace vorn {

namespace {

FUnknown* createCollection() { return static_cast<CmObject*>(new Collection); }

} // namespace

MetaClass Collection::metaClass("Collection", createCollection, nullptr, &CmArray::metaClass);

bool Collection::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < count(); ++i) {
        CmObject* item = at(i);
        if (item->isTypeOf("Object", true))
            item = &static_cast<Object*>(item)->reference;
        if (!attributes.addObject("obj", item, false))
            return false;
    }
    return true;
}

bool Collection::restore(const FAttributes& attributes)
{
    // Reading moves the list's position, which is bookkeeping of the set, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    // The values read die with the set unless the collection holds them.
    if (getOwnership() == kHoldsPlain && isEmpty())
        setOwnership(kAddsReference);
    // An entry that cannot be made, a reference with a zero id among them, drops only itself.
    forEachListedObject(source, "obj", nullptr, [this](CmObject* item) {
        CmObject* value = item;
        if (item->isTypeOf("Reference", false))
            if (Object* resolved = Remote::LocalNode::getInstance()->resolveReference(*static_cast<Reference*>(item)))
                value = resolved;
        const bool takesOver = getOwnership() == kTakesOver;
        if (takesOver)
            value->addRef();
        if (!add(value) && takesOver)
            value->release();
    });
    return true;
}

} // namespace vorn
