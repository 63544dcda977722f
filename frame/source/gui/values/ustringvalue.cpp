// The text, string-list, recent-list and yes/no values.
#include "gui/values/ustringvalue.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/utranslatedstring.h"

#include <cstdint>
#include <new>

namespace vorn {

namespace {

// Implements the values whose content is text: a single text, an indexed list of texts, a recent
// list built on it and a two-state yes/no display. The list keeps its texts as CmString objects in
// a linked list and uses the inherited integer to select one by its distance from the minimum.
// Methods that add or remove entries must therefore keep the range in step with the count. The
// recent list adds no storage for texts; it gets its order by combining indexOf, removeAt and
// insertAt. Text input goes to an attached representation first and is handled here only when that
// declines.
const UTranslatedString kTextYes("Yes");
const UTranslatedString kTextNo("No");

// Entry counts above this are taken for damage.
constexpr int32_t kMaxArchivedEntries = 1 << 20;

FUnknown* createUStringValue() { return static_cast<CmObject*>(new UStringValue); }
FUnknown* createUStringListValue() { return static_cast<CmObject*>(new UStringListValue); }
FUnknown* createURecentStringListValue() { return static_cast<CmObject*>(new URecentStringListValue); }

bool sameText(const ConstString& a, const ConstString& b) { return a.compare(b) == 0; }

// The index of the first entry the test accepts, -1 for none. The list is walked once: a lookup
// by index starts from its head every time.
template <class Test>
int32_t findEntry(const CmLinkedList& entries, Test test)
{
    int32_t index = 0;
    // The index advances together with the iterator, so it names the entry just tested. The cast
    // relies on the list holding nothing but CmString objects.
    for (CmLinkedListIterator it(&entries); !it.done(); ++index) {
        if (test(*static_cast<const CmString*>(it.next())))
            return index;
    }
    return -1;
}

} // namespace

MetaClass UStringValue::metaClass("UStringValue", &createUStringValue, nullptr, &UValue::metaClass);

UStringValue::UStringValue(const char16_t* text) : text_(text) {}

UStringValue::UStringValue(const char* text) : text_(text) {}

bool UStringValue::store(FAttributes& attributes) const
{
    // Only the text is written; this override does not call the base, so no "Value", "Min" or
    // "Max" is stored.
    attributes.setString16("String", text_.isEmpty() ? u"" : const_cast<FString&>(text_).text16(), true);
    return true;
}

bool UStringValue::restore(const FAttributes& attributes)
{
    String text;
    // A missing attribute leaves the current text in place, and the call still succeeds.
    if (attributes.getString("String", text))
        text_ = text;
    changed(kMsgChanged);
    return true;
}

bool UStringValue::readBinary(CmStreamContext& archive)
{
    // The text is read into a local first, so a failed read leaves the value as it was and reports
    // nothing.
    String text;
    if (!readArchivedString(archive.getStreamer(), text))
        return false;
    text_ = text;
    edited();
    changed(kMsgChanged);
    return archive.getResult() == 0;
}

bool UStringValue::writeBinary(CmStreamContext& archive) const
{
    return writeArchivedString(archive.getStreamer(), text_) && archive.getResult() == 0;
}

void UStringValue::copyFrom(UValue& other)
{
    // Values of other types are ignored: neither the text changes nor an edit is reported.
    if (other.isTypeOf("UStringValue", true))
        setStringAndEdit(static_cast<UStringValue&>(other).text_);
}

void UStringValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out = text_;
}

void UStringValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    setStringAndEdit(ConstString(text));
}

bool UStringValue::setString(const ConstString& text)
{
    // Equal text returns before the assignment, so false here means "already so" and not a
    // failure.
    if (sameText(text_, text))
        return false;
    text_ = text;
    changed(kMsgChanged);
    return true;
}

UStringValue& UStringValue::assign(const ConstString& text)
{
    setString(text);
    return *this;
}

void UStringValue::setStringAndEdit(const ConstString& text)
{
    // The result is dropped on purpose of the edit report: the controller hears of an edit even
    // when the text was already the same.
    setString(text);
    edited();
}

MetaClass UStringListValue::metaClass("UStringListValue", &createUStringListValue, nullptr, &UIntDefValue::metaClass);

UStringListValue::UStringListValue(const char* const* texts) : UIntDefValue(-1, -1, 0)
{
    setStyle(3);
    // The list takes over the reference that new creates. The methods below therefore release an
    // entry themselves only when the list did not accept it.
    entries_.setOwnership(CmContainer::kTakesOver);
    if (!texts)
        return;
    for (const char* const* text = texts; *text; ++text)
        add(*text);
}

UStringListValue::UStringListValue(const UStringListValue& other)
    : UIntDefValue(other), IStringList(), entries_(other.entries_)
{
}

tresult UStringListValue::queryInterface(const uint8_t* iid, void** obj)
{
    // The list interface is answered here, and other ids go on to the base. A null obj skips the
    // first test.
    if (obj && answerInterface<IStringList>(this, iid, obj))
        return kResultOk;
    return UIntDefValue::queryInterface(iid, obj);
}

bool UStringListValue::store(FAttributes& attributes) const
{
    UValue::store(attributes);
    // The old list is removed first because the loop only adds; storing twice into the same
    // attributes would otherwise double the entries.
    attributes.removeAttribute("Strings");
    for (CmLinkedListIterator it(&entries_); !it.done();)
        attributes.addString16("Strings", static_cast<CmString*>(it.next())->text16(), true);
    return true;
}

bool UStringListValue::restore(const FAttributes& attributes)
{
    // The base restores the range and the value from the attributes. They are not recomputed from
    // the number of texts read below.
    UValue::restore(attributes);
    entries_.removeAll();
    FAttributes& source = const_cast<FAttributes&>(attributes);
    // Reading the list moves a position inside the attributes, hence the cast above and the reset
    // to start from the first text.
    source.resetList("Strings");
    String text;
    while (source.getNextString("Strings", text)) {
        CmString* entry = new (std::nothrow) CmString(text);
        if (entry && !entries_.append(entry))
            entry->release();
    }
    changed(kMsgChanged);
    return true;
}

bool UStringListValue::readBinary(CmStreamContext& archive)
{
    int32_t n = 0;
    // The count is checked before the loop, so a damaged negative or huge number leaves the list
    // untouched and allocates nothing.
    if (!archive.getStreamer().readInt32(n) || n < 0 || n > kMaxArchivedEntries)
        return false;
    bool intact = true;
    for (int32_t i = 0; i < n; ++i) {
        CmString* entry = new (std::nothrow) CmString;
        // An entry that cannot be read has not been given to the list yet, so it is released here
        // before the loop ends.
        if (!entry || !entry->readBinary(archive)) {
            if (entry)
                entry->release();
            intact = false;
            break;
        }
        if (!entries_.append(entry))
            entry->release();
    }
    // The maximum is set from the real count even after a broken record, so it covers the entries
    // that were kept. The edit and change reports follow in that case too.
    setMax(entries_.count() - 1);
    edited();
    changed(kMsgChanged);
    return intact;
}

bool UStringListValue::writeBinary(CmStreamContext& archive) const
{
    // The count goes first because readBinary uses it to know how many entries follow.
    if (!archive.getStreamer().writeInt32(entries_.count()))
        return false;
    for (CmLinkedListIterator it(&entries_); !it.done();) {
        if (!it.next()->writeBinary(archive))
            return false;
    }
    return archive.getResult() == 0;
}

void UStringListValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    // Taken in 64 bits, since the difference of two int32 numbers may not fit in one. In an empty
    // list value and minimum are both -1, so the position is 0, which fails the count test and
    // gives an empty text.
    const int64_t position = int64_t(value_) - minimum_;
    if (position >= 0 && position < entries_.count())
        out = *static_cast<CmString*>(entries_.at(int32_t(position)));
    else
        out.assign16(u"");
}

void UStringListValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    if (entries_.count() == 0)
        return;
    // A text that is not in the list leaves the value alone. A match reports an edit even when
    // that entry is already selected, which selectString avoids.
    const int32_t position = indexOf(text);
    if (position >= 0)
        editInt(minimum_ + position);
}

void UStringListValue::updateRange()
{
    // The first entry moves the range from -1 to -1 to 0 to 0; with three entries it is 0 to 2.
    // This must run after the list has changed, because it reads the count.
    setMin(0);
    setMax(entries_.count() - 1);
    changed(kMsgChanged);
}

void UStringListValue::add(const char16_t* text)
{
    if (!text)
        return;
    CmString* entry = new (std::nothrow) CmString(text);
    if (!entry)
        return;
    if (!entries_.append(entry)) {
        entry->release();
        return;
    }
    updateRange();
}

void UStringListValue::add(const char* text)
{
    // The temporary String lives until the call returns, and add copies the text into its own
    // entry, so the pointer stays valid long enough.
    if (text)
        add(String(text).text16());
}

void UStringListValue::addStrings(const char16_t* const* texts)
{
    if (!texts)
        return;
    for (const char16_t* const* text = texts; *text; ++text)
        add(*text);
}

bool UStringListValue::setString(int32_t index, const char16_t* text)
{
    if (index < 0 || index >= entries_.count() || !text)
        return false;
    // An equal text counts as success but sends no message.
    if (sameText(*static_cast<CmString*>(entries_.at(index)), ConstString(text)))
        return true;
    CmString* entry = new (std::nothrow) CmString(text);
    if (!entry)
        return false;
    // The entry object is exchanged, not rewritten, so a pointer obtained earlier from getString
    // for this index must not be used afterwards.
    if (!entries_.replaceAt(index, entry)) {
        entry->release();
        return false;
    }
    changed(kMsgChanged);
    return true;
}

const char16_t* UStringListValue::getString(int32_t index)
{
    CmObject* entry = entries_.at(index);
    return entry ? static_cast<CmString*>(entry)->text16() : nullptr;
}

void UStringListValue::removeAll()
{
    entries_.removeAll();
    // The three fields are written directly to return to the empty state of the constructor, with
    // one message for the whole change.
    minimum_ = -1;
    maximum_ = -1;
    value_ = -1;
    changed(kMsgChanged);
}

bool UStringListValue::removeAt(int32_t index)
{
    if (index < 0 || index >= entries_.count())
        return false;
    entries_.removeAt(index);
    setMax(entries_.count() - 1);
    return true;
}

void UStringListValue::addSorted(const char16_t* text)
{
    if (!text)
        return;
    // A maximum of -1 marks the empty list, where there is nothing to compare with.
    if (maximum_ == -1) {
        add(text);
        return;
    }
    CmString* entry = new (std::nothrow) CmString(text);
    if (!entry)
        return;
    const ConstString added(text);
    // The test is strictly greater, so a text equal to existing ones goes after them. Adding "c"
    // to "b", "d" finds index 1 and gives "b", "c", "d". The result is sorted only if the list was
    // sorted before.
    const int32_t greater = findEntry(entries_, [&added](const CmString& entry) { return entry.compare(added) > 0; });
    if (!entries_.insertAt(greater >= 0 ? greater : entries_.count(), entry)) {
        entry->release();
        return;
    }
    updateRange();
}

void UStringListValue::prepend(const char16_t* text)
{
    if (!text)
        return;
    CmString* entry = new (std::nothrow) CmString(text);
    if (!entry)
        return;
    if (!entries_.prepend(entry)) {
        entry->release();
        return;
    }
    // The new entry is already counted, so a count of 1 means the list was empty and there is no
    // selection to keep.
    const bool wasEmpty = entries_.count() == 1;
    setMin(0);
    setMax(entries_.count() - 1);
    // Every old entry moved up by one, so a selected index 0 becomes 1. The range is widened first
    // so that the new index lies inside it.
    if (!wasEmpty)
        setInt(value_ + 1);
    changed(kMsgChanged);
}

bool UStringListValue::insertAt(int32_t index, const char16_t* text)
{
    // An index equal to the count is allowed and appends.
    if (!text || index < 0 || index > entries_.count())
        return false;
    CmString* entry = new (std::nothrow) CmString(text);
    if (!entry)
        return false;
    if (!entries_.insertAt(index, entry)) {
        entry->release();
        return false;
    }
    updateRange();
    return true;
}

void UStringListValue::selectString(const char16_t* text)
{
    if (!text || entries_.count() == 0)
        return;
    const int32_t position = indexOf(text);
    // The entry's position is turned into a value by adding the minimum, the reverse of the
    // subtraction in toString.
    if (position >= 0 && minimum_ + position != value_)
        editInt(minimum_ + position);
}

int32_t UStringListValue::indexOf(const char16_t* text) const
{
    if (!text)
        return -1;
    const ConstString wanted(text);
    return findEntry(entries_, [&wanted](const CmString& entry) { return sameText(entry, wanted); });
}

void UStringListValue::appendTo(CmContainer& container) const { container.appendAll(entries_); }

MetaClass URecentStringListValue::metaClass("URecentStringListValue", &createURecentStringListValue, nullptr,
                                            &UStringListValue::metaClass);

bool URecentStringListValue::store(FAttributes& attributes) const
{
    UStringListValue::store(attributes);
    attributes.setInt("Max Recent", maxRecent_);
    return true;
}

bool URecentStringListValue::restore(const FAttributes& attributes)
{
    UStringListValue::restore(attributes);
    int32_t n = 0;
    if (attributes.getInt32("Max Recent", n))
        maxRecent_ = n;
    return true;
}

void URecentStringListValue::add(const char16_t* text)
{
    if (!text)
        return;
    // An equal entry is taken out before the limit is checked, so using a listed text again does
    // not push out another one.
    const int32_t existing = indexOf(text);
    if (existing >= 0)
        removeAt(existing);
    // With a limit of 5 and five entries, index 4, the oldest, goes before the new text enters at
    // 0. The first test protects an empty list when the limit is 0 or less; the new text is still
    // inserted then.
    if (count() > 0 && count() >= maxRecent_)
        removeAt(count() - 1);
    insertAt(0, text);
}

void URecentStringListValue::setMaxRecent(int32_t n)
{
    // Removal works from the end, where the oldest entries are. A negative n empties the list and
    // the loop stops at 0.
    while (count() > 0 && count() > n)
        removeAt(count() - 1);
    maxRecent_ = n;
}

void UYesNoValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out.assign16(getInt() ? kTextYes.text() : kTextNo.text());
}

} // namespace vorn
