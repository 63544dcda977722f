// Hash tables keyed by text: THashDictionary, the dictionary kind of THashTable, the named-value
// table from text keys to variants, the name set, and the process-wide table of each kind.
#pragma once

#include "base/fstring.h"
#include "base/fuid.h"
#include "base/tarray.h"
#include "base/thashtable.h"

#include <cstdint>

namespace vorn {

// Associations in a hash table, found by key; an absent key finds the table's empty entry.
template <class K, class V>
class THashDictionary : public THashTable<TAssociation<K, V>>
{
public:
    using Association = TAssociation<K, V>;
    using HashFunction = typename THashTable<Association>::HashFunction;

    THashDictionary(HashFunction hash, int32_t buckets) : THashTable<Association>(hash, buckets) {}

    // Adds the pair only when no entry has an equal key.
    bool addNew(const K& key, const V& value)
    {
        if (contains(key))
            return false;
        return this->add(Association{key, value});
    }
    bool contains(const K& key) { return THashTable<Association>::contains(probe(key)); }
    using THashTable<Association>::contains;
    // The entry with an equal key, else the empty entry.
    Association& findKey(const K& key) { return this->find(probe(key)); }
    // The value under the key, else the empty entry's empty value.
    V& valueOf(const K& key) { return findKey(key).value; }

private:
    static Association probe(const K& key)
    {
        Association association;
        association.key = key;
        return association;
    }
};

// Keys are views: their texts must outlive the table.
using NamedValueTable = THashDictionary<ConstString, FVariant>;
using NameSet = THashTable<ConstString>;

// h = (h x 64 + c) modulo the bucket count over the key's characters as signed bytes (16-bit
// keys narrowed through the system code page); 0 for an empty key.
uint32_t hashTextKey(const ConstString& key, uint32_t buckets);
uint32_t hashNamedValue(const TAssociation<ConstString, FVariant>& entry, uint32_t buckets);

// The process-wide tables: named values in 40 buckets, names in 10.
NamedValueTable& namedValues();
NameSet& names();

} // namespace vorn
