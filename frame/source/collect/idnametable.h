// IIdNameTable, a lookup of integer ids and their names (with two further texts) over a fixed
// list of entries, and StaticIdNameTable, the one over a static array of translated names.
#pragma once

#include "base/fstring.h"
#include "collect/utranslatedstring.h"

#include <cstdint>

namespace vorn {

// Lookups scan the entries in index order; the first match wins. An empty table finds nothing.
// Not reference counted. Any thread once the entries are set up.
class IIdNameTable
{
public:
    virtual ~IIdNameTable() = default;

    // Appends the name of the id; false (text unchanged) when no entry has the id.
    virtual bool appendName(int32_t id, String& text) const;
    // The texts of the first entry with the id; null when none.
    virtual const char16_t* getName(int32_t id) const;
    virtual const char16_t* getText2(int32_t id) const;
    virtual const char16_t* getText3(int32_t id) const;
    // The id of the first entry whose name is exactly the text (case-sensitive); -1 when none.
    virtual int32_t getId(const char16_t* name) const;
    virtual bool findId(const char16_t* name, int32_t& id) const;

    virtual int32_t getCount() const = 0;
    virtual const char16_t* getNameAt(int32_t index) const = 0;
    virtual const char16_t* getText2At(int32_t index) const = 0;
    virtual const char16_t* getText3At(int32_t index) const = 0;
    virtual int32_t getIdAt(int32_t index) const = 0;

private:
    // The index of the first entry with the id, or -1.
    int32_t indexOf(int32_t id) const;
};

// Over a static array of {id, translated name}; the array must outlive the table. The second
// text is null, the third the name.
class StaticIdNameTable : public IIdNameTable
{
public:
    struct Entry
    {
        int32_t id;
        const UTranslatedString& name;
    };

    // A negative count counts as 0; null entries make an empty table.
    StaticIdNameTable(const Entry* entries, int32_t count);

    int32_t getCount() const override { return count_; }
    // Null outside 0..count - 1.
    const char16_t* getNameAt(int32_t index) const override;
    const char16_t* getText2At(int32_t index) const override { return nullptr; }
    const char16_t* getText3At(int32_t index) const override { return getNameAt(index); }
    // -1 outside 0..count - 1.
    int32_t getIdAt(int32_t index) const override;

private:
    const Entry* entries_;
    int32_t count_;
};

} // namespace vorn
