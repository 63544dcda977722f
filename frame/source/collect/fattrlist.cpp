// The list values of attribute sets.
#include "collect/fattrlist.h"

#include "collect/cmarray.h"
#include "collect/fattributes.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// A copy from the C heap, or null.
char16_t* copyText16(const char16_t* text)
{
    // Counts 16-bit units without the terminator: u"ab" gives 2, so 3 units or 6 bytes are
    // allocated and copied, the terminator with them.
    size_t length = 0;
    while (text[length])
        ++length;
    auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
    return copy;
}

} // namespace

FIntList::FIntList(const FIntList& other) : FAttrList(other)
{
    for (int64_t value : other.entries_)
        entries_.add(value);
}

FFloatList::FFloatList(const FFloatList& other) : FAttrList(other)
{
    for (double value : other.entries_)
        entries_.add(value);
}

// Starts as non-owning so that add() stores the other's bare pointers; makeOwned() then copies all
// the texts in one step that either succeeds or changes nothing.
FStringList::FStringList(const FStringList& other) : FAttrList(other), ownsTexts_(false)
{
    for (char16_t* text : other.entries_)
        entries_.add(text);
    // Without every copy the list must not keep the other's pointers.
    if (!makeOwned()) {
        // The borrowed pointers go before the flag is set, or the destructor would free texts that
        // belong to the other list.
        entries_.removeAll();
        ownsTexts_ = true;
    }
    // The base copied the other's position; this kind starts over at the first entry instead.
    readPosition_ = 0;
}

FStringList::~FStringList()
{
    if (ownsTexts_)
        for (char16_t* text : entries_)
            std::free(text);
}

bool FStringList::add(const char16_t* text)
{
    if (!text)
        return false;
    // The cast only lets both cases share one entry type: a borrowed text is never freed here.
    char16_t* entry = ownsTexts_ ? copyText16(text) : const_cast<char16_t*>(text);
    if (!entry)
        return false;
    if (entries_.add(entry))
        return true;
    // Only a copy made above is freed; a borrowed text stays the caller's.
    if (ownsTexts_)
        std::free(entry);
    return false;
}

bool FStringList::makeOwned()
{
    // Copying again would lose the only pointers to the copies already held.
    if (ownsTexts_)
        return true;
    // Until every entry is a copy the list cannot free any of them: copies made so far are
    // kept aside and put in only when all succeeded.
    TArray<char16_t*> copies(entries_.total(), 10);
    for (char16_t* text : entries_) {
        char16_t* copy = text ? copyText16(text) : nullptr;
        if ((text && !copy) || !copies.add(copy)) {
            // Null when the allocation failed, otherwise a copy that did not get into the array;
            // free accepts both.
            std::free(copy);
            for (char16_t* made : copies)
                std::free(made);
            return false;
        }
    }
    // Nothing is allocated from here on, and each copy takes the index of its original.
    for (int32_t i = 0; i < copies.total(); ++i)
        entries_[i] = copies[i];
    ownsTexts_ = true;
    return true;
}

FObjectList::FObjectList(bool owning) : array_(new CmArray(0, kGrowth))
{
    array_->setOwnership(owning ? CmContainer::kTakesOver : CmContainer::kHoldsPlain);
}

FObjectList::FObjectList(const FObjectList& other) : FAttrList(other), array_(new CmArray(*other.array_)) {}

FObjectList::~FObjectList() { array_->release(); }

int32_t FObjectList::count() const { return array_->count(); }

bool FObjectList::isOwning() const { return array_->getOwnership() == CmContainer::kTakesOver; }

bool FObjectList::add(CmObject* object) { return array_->add(object); }

CmObject* FObjectList::at(int32_t index) const { return array_->at(index); }

FSubList::FSubList() : array_(new CmArray(0, kGrowth)) { array_->setOwnership(CmContainer::kTakesOver); }

FSubList::FSubList(const FSubList& other) : FAttrList(other), array_(new CmArray(*other.array_)) {}

FSubList::~FSubList() { array_->release(); }

int32_t FSubList::count() const { return array_->count(); }

bool FSubList::add(FAttributes* set) { return array_->add(set); }

// The cast is unchecked: whatever is put in through getArray() must be an FAttributes too.
FAttributes* FSubList::at(int32_t index) const { return static_cast<FAttributes*>(array_->at(index)); }

} // namespace vorn
