// The class registry: one static MetaClass record per catalogued class, indexed by the
// process-wide ClassFactory by name and by class identifier.
#pragma once

#include "base/fobject.h"
#include "base/thashtable.h"

namespace vorn {

using CreateFunction = FUnknown* (*)();

// A plain static record, built by a static initialiser and alive until the process ends.
struct MetaClass
{
    // Registers the record when it has a create function or a base record.
    MetaClass(const char* className, CreateFunction create, const uint8_t* classId, const MetaClass* base,
              int16_t version = 0);
    // An alias: reading the alias name creates an object of the aliased class, and the aliased
    // class is written under the alias from now on.
    MetaClass(MetaClass& aliased, const char* aliasName);

    bool isDerivedFrom(const char* name) const;

    const char* className;
    const char* persistentName;
    FUID classId;
    CreateFunction create;
    const MetaClass* base;
    int16_t version;
};

namespace MetaClasses {

struct SorterByName
{
    const MetaClass* record = nullptr;
    bool operator==(const SorterByName& other) const;
};

struct SorterByCID
{
    const MetaClass* record = nullptr;
    bool operator==(const SorterByCID& other) const;
};

} // namespace MetaClasses

// h = (h * 64 + c) mod n over the text's units (8-bit ones taken signed); null hashes to 0.
uint32_t hashText(const char* text, uint32_t buckets);
uint32_t hashText(const char16_t* text, uint32_t buckets);

class ClassFactory : public FObject
{
public:
    const char* className() const override { return "ClassFactory"; }
    bool isTypeOf(const char* name, bool askBase = true) const override;

    // The singleton; made on first use unless shutting down.
    static ClassFactory* instance(bool create = true);

    void registerClass(const MetaClass* record);
    // The first record registered under the name, or null.
    const MetaClass* findByName(const char* name) const;
    const MetaClass* findById(const uint8_t* classId) const;
    // A new object (count 1) from a registered name, else from a 32-digit identifier text; or null.
    FUnknown* createInstanceByName(const char* text) const;
    FUnknown* createInstance(const uint8_t* classId) const;

private:
    ClassFactory();
    ~ClassFactory() override;

    static uint32_t hashByName(const MetaClasses::SorterByName& entry, uint32_t buckets);
    static uint32_t hashByCID(const MetaClasses::SorterByCID& entry, uint32_t buckets);

    struct Indexes
    {
        Indexes();
        THashTable<MetaClasses::SorterByName> byName;
        THashTable<MetaClasses::SorterByCID> byId;
    };
    Indexes* indexes_;
};

} // namespace vorn
