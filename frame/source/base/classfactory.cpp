// The class registry.
#include "base/classfactory.h"

#include <cstring>

namespace vorn {

namespace {

// Static MetaClass constructors enter their records into one process-wide factory, which creates
// objects from a class name or identifier. The pointer is initialised at compile time, so records
// in other source files can register during static initialisation in whatever order they run; the
// first one creates the factory. The two indexes hold pointers to records without owning them.
// Lookups wrap the key in a temporary MetaClass and let the hash table compare it with the
// registered ones.
ClassFactory* gClassFactory = nullptr;

} // namespace

MetaClass::MetaClass(const char* className, CreateFunction create, const uint8_t* classId, const MetaClass* base,
                     int16_t version)
    : className(className), persistentName(className), classId(classId), create(create), base(base), version(version)
{
    // This keeps the temporary probes of findByName and findById, which have neither, out of the
    // registry.
    if (!create && !base)
        return;
    if (ClassFactory* factory = ClassFactory::instance(true))
        factory->registerClass(this);
}

MetaClass::MetaClass(MetaClass& aliased, const char* aliasName)
    : className(aliasName), persistentName(aliasName), create(aliased.create), base(nullptr), version(0)
{
    // The aliased record must be constructed already: its own constructor would reset this name,
    // and its create function would be read too early. A later alias replaces an earlier one, and
    // the name changes even when there is no create function.
    aliased.persistentName = aliasName;
    if (!create)
        return;
    if (ClassFactory* factory = ClassFactory::instance(true))
        factory->registerClass(this);
}

bool MetaClass::isDerivedFrom(const char* name) const
{
    if (!name)
        return false;
    // Starts with the record itself, so a class counts as derived from its own name. An alias
    // record has no base and answers only to the alias.
    for (const MetaClass* record = this; record; record = record->base)
        if (record->className && std::strcmp(record->className, name) == 0)
            return true;
    return false;
}

namespace MetaClasses {

bool SorterByName::operator==(const SorterByName& other) const
{
    return record && other.record && record->className && other.record->className
           && std::strcmp(record->className, other.record->className) == 0;
}

bool SorterByCID::operator==(const SorterByCID& other) const
{
    return record && other.record && record->classId == other.record->classId;
}

} // namespace MetaClasses

uint32_t hashText(const char* text, uint32_t buckets)
{
    if (!text || buckets == 0)
        return 0;
    uint32_t h = 0;
    // With 50 buckets "AB" gives 65 % 50 = 15, then (15 * 64 + 66) % 50 = 26. The explicit signed
    // char makes bytes from 0x80 up hash alike on platforms whose plain char is unsigned.
    for (; *text; ++text)
        h = (h * 64 + uint32_t(int32_t(static_cast<signed char>(*text)))) % buckets;
    return h;
}

uint32_t hashText(const char16_t* text, uint32_t buckets)
{
    if (!text || buckets == 0)
        return 0;
    uint32_t h = 0;
    // Agrees with the 8-bit version for ASCII only: unit 0xE9 adds 233 here, but as a byte it adds
    // -23 modulo 2^32.
    for (; *text; ++text)
        h = (h * 64 + uint32_t(*text)) % buckets;
    return h;
}

ClassFactory::Indexes::Indexes() : byName(&ClassFactory::hashByName, 50), byId(&ClassFactory::hashByCID, 20) {}

ClassFactory::ClassFactory() : indexes_(new Indexes) {}

ClassFactory::~ClassFactory() { delete indexes_; }

bool ClassFactory::isTypeOf(const char* name, bool askBase) const
{
    return classNameIs(name, "ClassFactory") || (askBase && FObject::isTypeOf(name, true));
}

ClassFactory* ClassFactory::instance(bool create)
{
    // During shutdown no new factory is made, but an existing one is still returned, so callers
    // must expect null.
    if (!gClassFactory && create && !isShuttingDown()) {
        gClassFactory = new ClassFactory;
        addSingleton(&gClassFactory);
    }
    return gClassFactory;
}

uint32_t ClassFactory::hashByName(const MetaClasses::SorterByName& entry, uint32_t buckets)
{
    return entry.record ? hashText(entry.record->className, buckets) : 0;
}

uint32_t ClassFactory::hashByCID(const MetaClasses::SorterByCID& entry, uint32_t buckets)
{
    if (!entry.record || buckets == 0)
        return 0;
    const FUID& id = entry.record->classId;
    // The sum may wrap modulo 2^32; equal identifiers still land in the same bucket, as the lookup
    // needs.
    return (id.getLong1() + id.getLong2() + id.getLong3() + id.getLong4()) % buckets;
}

void ClassFactory::registerClass(const MetaClass* record)
{
    // The record's address is kept, so it must outlive its use through the factory. Name and
    // identifier are indexed independently; a record may be in just one index.
    if (record->className)
        indexes_->byName.add(MetaClasses::SorterByName{record});
    if (record->classId.isValid())
        indexes_->byId.add(MetaClasses::SorterByCID{record});
}

const MetaClass* ClassFactory::findByName(const char* name) const
{
    if (!name)
        return nullptr;
    // Lives only for this call; the table compares its name by content, so the caller's text need
    // not be the registered pointer.
    MetaClass probe(name, nullptr, nullptr, nullptr);
    return indexes_->byName.find(MetaClasses::SorterByName{&probe}).record;
}

const MetaClass* ClassFactory::findById(const uint8_t* classId) const
{
    if (!classId)
        return nullptr;
    MetaClass probe(nullptr, nullptr, classId, nullptr);
    return indexes_->byId.find(MetaClasses::SorterByCID{&probe}).record;
}

FUnknown* ClassFactory::createInstanceByName(const char* text) const
{
    const MetaClass* record = findByName(text);
    // A registered name wins over reading the same text as an identifier.
    if (!record) {
        FUID id;
        if (id.fromString(text) && id.isValid())
            record = findById(id.data());
    }
    return record && record->create ? record->create() : nullptr;
}

FUnknown* ClassFactory::createInstance(const uint8_t* classId) const
{
    const MetaClass* record = findById(classId);
    // A record registered only for its base has no create function and gives null.
    return record && record->create ? record->create() : nullptr;
}

} // namespace vorn
