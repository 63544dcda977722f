// The text hash of the text-keyed tables and the two process-wide tables.
#include "collect/stringhashtables.h"

#include "base/textconvert.h"

namespace vorn {

// Turns text keys into bucket numbers and holds the two process-wide tables built on that hash.
// The hash functions of both tables go through hashTextKey, which answers 0 when there are no
// buckets and so avoids a division by zero.
uint32_t hashTextKey(const ConstString& key, uint32_t buckets)
{
    if (buckets == 0)
        return 0;
    uint32_t h = 0;
    const int32_t length = key.length();
    for (int32_t i = 0; i < length; ++i) {
        char c = '?';
        if (key.isWide())
            narrowSystemChar(key.text16()[i], c);
        else
            c = key.text8()[i];
        // Worked for "ab" in 40 buckets: 97 % 40 = 17, then (17 * 64 + 98) % 40 = 26.
        h = (h * 64 + uint32_t(int32_t(static_cast<signed char>(c)))) % buckets;
    }
    return h;
}

uint32_t hashNamedValue(const TAssociation<ConstString, FVariant>& entry, uint32_t buckets)
{
    return hashTextKey(entry.key, buckets);
}

namespace {

uint32_t hashName(const ConstString& name, uint32_t buckets) { return hashTextKey(name, buckets); }

NamedValueTable gNamedValues(&hashNamedValue, 40);
NameSet gNames(&hashName, 10);

} // namespace

NamedValueTable& namedValues() { return gNamedValues; }
NameSet& names() { return gNames; }

} // namespace vorn
