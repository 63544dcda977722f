// IIdNameTable's lookups by id and by name, and the static table of translated names.
#include "collect/idnametable.h"

#include <string_view>

namespace vorn {

// Finds entries by id or by name with a linear scan over the index-based getters that a subclass
// supplies. The id lookups go through indexOf, which returns the first match or -1, and the static
// table answers from a caller's array.
int32_t IIdNameTable::indexOf(int32_t id) const
{
    for (int32_t i = 0; i < getCount(); ++i)
        if (getIdAt(i) == id)
            return i;
    return -1;
}

bool IIdNameTable::appendName(int32_t id, String& text) const
{
    const char16_t* name = getName(id);
    if (!name)
        return false;
    // Appends to what text already holds.
    text.append16(name);
    return true;
}

const char16_t* IIdNameTable::getName(int32_t id) const
{
    const int32_t index = indexOf(id);
    return index < 0 ? nullptr : getNameAt(index);
}

const char16_t* IIdNameTable::getText2(int32_t id) const
{
    const int32_t index = indexOf(id);
    return index < 0 ? nullptr : getText2At(index);
}

const char16_t* IIdNameTable::getText3(int32_t id) const
{
    const int32_t index = indexOf(id);
    return index < 0 ? nullptr : getText3At(index);
}

bool IIdNameTable::findId(const char16_t* name, int32_t& id) const
{
    if (!name)
        return false;
    const std::u16string_view wanted(name);
    for (int32_t i = 0; i < getCount(); ++i) {
        const char16_t* entry = getNameAt(i);
        // Entries without a name are skipped, and id is written only on a match.
        if (entry && wanted == std::u16string_view(entry)) {
            id = getIdAt(i);
            return true;
        }
    }
    return false;
}

int32_t IIdNameTable::getId(const char16_t* name) const
{
    int32_t id = -1;
    // An entry whose own id is -1 looks like a miss here; findId tells them apart.
    return findId(name, id) ? id : -1;
}

// With null entries or a count of -5 the count becomes 0, so the range checks below never reach
// the array.
StaticIdNameTable::StaticIdNameTable(const Entry* entries, int32_t count)
    : entries_(entries), count_(entries && count > 0 ? count : 0)
{
}

const char16_t* StaticIdNameTable::getNameAt(int32_t index) const
{
    return index >= 0 && index < count_ ? entries_[index].name.text() : nullptr;
}

int32_t StaticIdNameTable::getIdAt(int32_t index) const { return index >= 0 && index < count_ ? entries_[index].id : -1; }

} // namespace vorn
