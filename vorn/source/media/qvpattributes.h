// QvMedia::PAttributes, the attribute set of a medium (the "Metadata" of a project file among
// them): named values, each with a flags word, kept in name order; QvMedia::PStringIDMediaAttribute,
// one entry of it.
#pragma once

#include "base/fobject.h"
#include "collect/fattributevalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;

namespace QvMedia {

// A named value with its attribute flags (PAttributes::Flags).
class PStringIDMediaAttribute : public FStringIDAttribute
{
public:
    const char* className() const override { return "QvMedia::PStringIDMediaAttribute"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "QvMedia::PStringIDMediaAttribute") ||
               (askBase && FStringIDAttribute::isTypeOf(name, true));
    }
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    // An empty value.
    explicit PStringIDMediaAttribute(const ConstString& name = ConstString(), int32_t flags = 0);
    PStringIDMediaAttribute(const PStringIDMediaAttribute& other) = default;
    CmObject* clone() const override { return new PStringIDMediaAttribute(*this); }

    int32_t getMediaFlags() const { return mediaFlags_; }
    void setMediaFlags(int32_t flags) { mediaFlags_ = flags; }

    // "ID" (the name), "Type" (the value's kind: 1 integer, 2 object, 4 float, 8 text, 0 empty),
    // "Flags", and the value as "Long", "Object" (left out for none), "Float" or "String" (16-bit
    // text). An interface value is stored without its value.
    bool store(FAttributes& attributes) const override;
    // False without "ID" or "Flags", with a kind that is not one of those, or without the
    // value of an integer or float; a text without "String" is the empty text, and the kind
    // 0x100 (an interface value, as the stored form gives it) an empty value.
    bool restore(const FAttributes& attributes) override;

protected:
    ~PStringIDMediaAttribute() override = default;

private:
    int32_t mediaFlags_ = 0;
};

// A name is found case-sensitively; a null or empty name never is. GUI thread.
class PAttributes : public CmObject
{
public:
    const char* className() const override { return "QvMedia::PAttributes"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "QvMedia::PAttributes") || (askBase && CmObject::isTypeOf(name, true));
    }
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    // Attribute flags this set reads; the others are kept as they are.
    enum Flags : int32_t
    {
        // Left out when the set is stored.
        kNotStored = 0x8,
        // The entry stands for a removed attribute: it is not found.
        kRemoved = 0x20,
    };

    PAttributes() = default;
    // Copies of every entry.
    PAttributes(const PAttributes& other);
    CmObject* clone() const override { return new PAttributes(*this); }

    // Each replaces the value and flags under the name; false (nothing set) for an empty name.
    bool setInt(const ConstString& name, int64_t value, int32_t flags = 0);
    bool setFloat(const ConstString& name, double value, int32_t flags = 0);
    bool setString8(const ConstString& name, const char* text, int32_t flags = 0);
    bool setString16(const ConstString& name, const ConstString& text, int32_t flags = 0);
    // The set holds a reference to the object.
    bool setObject(const ConstString& name, CmObject* object, int32_t flags = 0);

    // The entry of the name that is not marked removed; null when there is none. No reference.
    PStringIDMediaAttribute* find(const ConstString& name) const;
    bool has(const ConstString& name) const { return find(name) != nullptr; }
    int32_t count() const { return int32_t(entries_.size()); }
    // Null out of range.
    PStringIDMediaAttribute* at(int32_t index) const;

    // The object list "PAttr", one stored entry each in name order, without the entries marked
    // kNotStored. True.
    bool store(FAttributes& attributes) const override;
    // Replaces every entry by those of "PAttr"; an entry of a kind this build does not know is
    // left out. False, with the set left as it was, when an element of the list is not a
    // readable entry or two have one name.
    bool restore(const FAttributes& attributes) override;
    // The stored form in the binary attribute format.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~PAttributes() override = default;

private:
    // The entry of the name, made in its place when missing; its flags become the given ones.
    PStringIDMediaAttribute* entryFor(const ConstString& name, int32_t flags);
    // The entry of the name (entryFor) given its value by assign; false for an empty name.
    template <class Assign>
    bool setWith(const ConstString& name, int32_t flags, Assign assign);
    // The place of the first entry whose name is not before the name.
    size_t placeOf(const ConstString& name) const;

    std::vector<IPtr<PStringIDMediaAttribute>> entries_;
};

} // namespace QvMedia
} // namespace vorn
