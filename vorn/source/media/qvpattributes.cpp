// QvMedia::PAttributes: the sorted entries, their setters and the stored form.
#include "media/qvpattributes.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>

namespace vorn::QvMedia {

namespace {

// Keeps a medium's named values in one vector sorted by name and converts them to and from the
// stored form. The setters go through setWith and entryFor, which find or insert the entry by
// binary search before the value is assigned; find uses the same search. Storing writes one
// sub-set per entry, and restoring builds and checks a separate vector before it replaces
// entries_, so a failed read changes nothing. The searches rely on sorted, unique names, so new
// code that changes entries_ must keep both.
FUnknown* createEntry() { return new PStringIDMediaAttribute; }
FUnknown* createSet() { return new PAttributes; }

constexpr const char* kList = "PAttr";

// An empty text is answered as null.
const char16_t* textOrEmpty(const char16_t* text) { return text ? text : u""; }

// The stored type of a value's kind.
enum StoredType : int64_t
{
    // These numbers are written into the stored form, so changing one would make sets already
    // stored read wrongly.
    kEmpty = 0,
    kInteger = 1,
    kObject = 2,
    kFloat = 4,
    kText = 8,
    // Written without a value key; an interface is not kept in the stored form.
    kInterface = 0x100,
};

// Every bit a writer keeps of a value's kind.
constexpr int64_t kStoredTypeMask = 0x30F;

// Whether the stored entry's kind is one this build reads. An entry without a kind, or with a
// bit no writer stores, is damage, which the entry's restore refuses.
bool isReadableKind(const FAttributes& entry)
{
    int64_t type = 0;
    // True here does not mean that the entry is good: it passes damage on to the entry's restore,
    // whose refusal fails the whole set. Type 0x10 lies outside the mask and takes this path. Type
    // 3 lies inside the mask but matches no case below, so the answer is false and just that entry
    // is left out.
    if (!entry.getInt64("Type", type) || (type & ~kStoredTypeMask) != 0)
        return true;
    switch (type) {
    case kEmpty:
    case kInteger:
    case kObject:
    case kFloat:
    case kText:
    case kInterface:
        return true;
    default:
        return false;
    }
}

} // namespace

MetaClass PStringIDMediaAttribute::metaClass("QvMedia::PStringIDMediaAttribute", &createEntry, nullptr,
                                             &FStringIDAttribute::metaClass);
MetaClass PAttributes::metaClass("QvMedia::PAttributes", &createSet, nullptr, &CmObject::metaClass);

PStringIDMediaAttribute::PStringIDMediaAttribute(const ConstString& name, int32_t flags)
    : FStringIDAttribute(name), mediaFlags_(flags)
{
}

bool PStringIDMediaAttribute::store(FAttributes& attributes) const
{
    // The readers convert a value in place; the value stays the same.
    auto& value = const_cast<PStringIDMediaAttribute&>(*this);
    attributes.setString("ID", getName(), true);
    attributes.setInt("Flags", mediaFlags_);
    switch (getKind()) {
    case FAttributeValue::kInteger:
        attributes.setInt("Type", kInteger);
        attributes.setInt("Long", value.getInt());
        break;
    case FAttributeValue::kObject:
        attributes.setInt("Type", kObject);
        if (CmObject* object = getObject())
            attributes.setObject("Object", object->clone(), true);
        break;
    case FAttributeValue::kFloat:
        attributes.setInt("Type", kFloat);
        attributes.setFloat("Float", getFloat());
        break;
    case FAttributeValue::kString:
        attributes.setInt("Type", kText);
        attributes.setString16("String", textOrEmpty(value.getString16()), true);
        break;
    default:
        // A kind other than the four above lands here, an interface among them, and is read back
        // as an empty value.
        attributes.setInt("Type", kEmpty);
        break;
    }
    return true;
}

bool PStringIDMediaAttribute::restore(const FAttributes& attributes)
{
    String name;
    int64_t type = 0;
    int32_t flags = 0;
    // The entry must already bear the stored name; PAttributes::restore makes it with the "ID" it
    // has just read. The number reads below also come before their setters, so an entry refused
    // for a missing key or number keeps its old value and flags.
    if (!attributes.getString("ID", name) || name.compare(getName()) != 0 || !attributes.getInt64("Type", type) ||
        !attributes.getInt32("Flags", flags))
        return false;
    switch (type) {
    case kEmpty:
    case kInterface:
        clear();
        break;
    case kInteger: {
        int64_t number = 0;
        if (!attributes.getInt64("Long", number))
            return false;
        setInt(number);
        break;
    }
    case kObject:
        if (CmObject* object = attributes.getObject("Object"))
            setObject(object, FAttributeValue::kOwned);
        else
            clear();
        break;
    case kFloat: {
        double number = 0.0;
        if (!attributes.getDouble("Float", number))
            return false;
        setFloat(number);
        break;
    }
    case kText: {
        // The binary attribute format keeps no empty text: a text without "String" is empty.
        String text;
        attributes.getString("String", text);
        setString16(textOrEmpty(text.text16()), false);
        break;
    }
    default:
        return false;
    }
    mediaFlags_ = flags;
    return true;
}

PAttributes::PAttributes(const PAttributes& other) : CmObject(other)
{
    entries_.reserve(other.entries_.size());
    // Each entry is cloned, so setting a value in the copy leaves the original set alone. Adopting
    // takes over the reference that clone returns instead of adding another.
    for (const IPtr<PStringIDMediaAttribute>& entry : other.entries_)
        entries_.push_back(IPtr<PStringIDMediaAttribute>::adopt(static_cast<PStringIDMediaAttribute*>(entry->clone())));
}

size_t PAttributes::placeOf(const ConstString& name) const
{
    // With "Album" and "Genre" held, "Date" and "Genre" both give 1, and "Title" gives 2, which is
    // the end. A caller must therefore test for the end and compare the name before it uses the
    // place.
    const auto place = std::lower_bound(entries_.begin(), entries_.end(), name,
                                        [](const IPtr<PStringIDMediaAttribute>& entry, const ConstString& key) {
                                            return entry->getName().compare(key) < 0;
                                        });
    return size_t(place - entries_.begin());
}

PStringIDMediaAttribute* PAttributes::find(const ConstString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const size_t place = placeOf(name);
    // A removed entry stays in the vector, so count and at still include it although this lookup
    // hides it.
    if (place == entries_.size() || !entries_[place]->hasName(name) || (entries_[place]->getMediaFlags() & kRemoved))
        return nullptr;
    return entries_[place].get();
}

PStringIDMediaAttribute* PAttributes::at(int32_t index) const
{
    return index >= 0 && index < count() ? entries_[size_t(index)].get() : nullptr;
}

// The assign step runs before this returns, so the setters' lambdas may capture raw pointers and
// references to locals.
template <class Assign>
bool PAttributes::setWith(const ConstString& name, int32_t flags, Assign assign)
{
    PStringIDMediaAttribute* entry = entryFor(name, flags);
    if (entry)
        assign(*entry);
    return entry != nullptr;
}

PStringIDMediaAttribute* PAttributes::entryFor(const ConstString& name, int32_t flags)
{
    if (name.isEmpty())
        return nullptr;
    const size_t place = placeOf(name);
    // Inserting at the found place keeps the order without a new sort. An entry marked removed
    // still matches here, so it is reused and the name is not doubled.
    if (place == entries_.size() || !entries_[place]->hasName(name))
        entries_.insert(entries_.begin() + std::ptrdiff_t(place),
                        IPtr<PStringIDMediaAttribute>::adopt(new PStringIDMediaAttribute(name)));
    PStringIDMediaAttribute* entry = entries_[place].get();
    // The flags are replaced, not merged: setting a removed name with the default flags of 0
    // clears kRemoved, and find sees the entry again.
    entry->setMediaFlags(flags);
    return entry;
}

bool PAttributes::setInt(const ConstString& name, int64_t value, int32_t flags)
{
    return setWith(name, flags, [value](PStringIDMediaAttribute& entry) { entry.setInt(value); });
}

bool PAttributes::setFloat(const ConstString& name, double value, int32_t flags)
{
    return setWith(name, flags, [value](PStringIDMediaAttribute& entry) { entry.setFloat(value); });
}

bool PAttributes::setString8(const ConstString& name, const char* text, int32_t flags)
{
    // A null text is set as the empty text, so the entry still becomes a text value.
    return setWith(name, flags, [text](PStringIDMediaAttribute& entry) { entry.setString(text ? text : "", false); });
}

bool PAttributes::setString16(const ConstString& name, const ConstString& text, int32_t flags)
{
    // The copy supplies the 16-bit text that the lambda hands to the entry, and it lives until
    // setWith has returned.
    const String copy(text);
    return setWith(name, flags,
                   [&copy](PStringIDMediaAttribute& entry) { entry.setString16(textOrEmpty(copy.text16()), false); });
}

bool PAttributes::setObject(const ConstString& name, CmObject* object, int32_t flags)
{
    return setWith(name, flags,
                   [object](PStringIDMediaAttribute& entry) { entry.setObject(object, FAttributeValue::kRetained); });
}

bool PAttributes::store(FAttributes& attributes) const
{
    for (const IPtr<PStringIDMediaAttribute>& entry : entries_) {
        // Only the kNotStored bit decides: flags of 0x28 are skipped, while 0x20, a removed entry,
        // is written with its flags and so stays hidden after it is read back.
        if (entry->getMediaFlags() & kNotStored)
            continue;
        auto* set = new FAttributes;
        entry->store(*set);
        attributes.addSubAttributes(kList, set);
    }
    return true;
}

bool PAttributes::restore(const FAttributes& attributes)
{
    // The list's read position is the set's own bookkeeping, not its content.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList(kList);
    std::vector<IPtr<PStringIDMediaAttribute>> read;
    bool ok = true;
    // The loop goes on after a failure so that each remaining set is still fetched and released;
    // ok keeps their contents from being read.
    while (FAttributes* set = source.getNextSubAttributes(kList)) {
        String name;
        if (ok && set->getString("ID", name) && !name.isEmpty()) {
            // A value of a kind a newer writer gave it is left out; the others still restore.
            if (isReadableKind(*set)) {
                IPtr<PStringIDMediaAttribute> entry =
                    IPtr<PStringIDMediaAttribute>::adopt(new PStringIDMediaAttribute(name));
                ok = entry->restore(*set);
                read.push_back(entry);
            }
        } else {
            ok = false;
        }
        set->release();
    }
    // Rewinds on success and failure alike, so that a later reading of the same set starts at its
    // first element.
    source.resetList(kList);
    if (!ok)
        return false;
    const auto byName = [](const IPtr<PStringIDMediaAttribute>& a, const IPtr<PStringIDMediaAttribute>& b) {
        return a->getName().compare(b->getName()) < 0;
    };
    // The stored order is not relied on. Sorting gives the order that placeOf needs and brings
    // equal names together, so comparing neighbours is enough to find duplicates: "B", "A", "B"
    // becomes "A", "B", "B" and is refused. An entry left out for its kind takes no part in this
    // check.
    std::stable_sort(read.begin(), read.end(), byName);
    for (size_t i = 1; i < read.size(); ++i)
        if (read[i]->hasName(read[i - 1]->getName()))
            return false;
    entries_ = std::move(read);
    return true;
}

bool PAttributes::writeBinary(CmStreamContext& archive) const
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    return store(*set) && set->writeBinary(archive);
}

bool PAttributes::readBinary(CmStreamContext& archive)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    // The archive is read into a temporary set first, so an archive error ends here before restore
    // can touch the entries.
    return set->readBinary(archive) && restore(*set);
}

} // namespace vorn::QvMedia
