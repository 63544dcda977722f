// The text values: UStringValue (a text), UStringListValue (a choice among texts),
// URecentStringListValue (recent entries, newest first) and UYesNoValue (shown as "Yes" or "No").
#pragma once

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

class CmContainer;

// Its integer is 1 while the text is not empty; setting the integer uses the plain value's state.
class UStringValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(UStringValue, UValue)

    // Null gives an empty text.
    explicit UStringValue(const char16_t* text = nullptr);
    explicit UStringValue(const char* text);
    UStringValue(const UStringValue& other) : UValue(other), text_(other.text_) {}

    CmObject* clone() const override { return new UStringValue(*this); }

    // "String". Restoring announces message 1 whether or not the text changed.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The archived-string form; reading reports an edit and a change, and answers false for a
    // damaged record.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;

    int32_t getInt() override { return text_.isEmpty() ? 0 : 1; }
    void copyFrom(UValue& other) override;
    void toString(String& out) override;
    void fromString(const char16_t* text) override;
    int32_t getKind() override { return 3; }

    using UValue::getString;
    using UValue::setString;
    // The text itself; valid until the value changes.
    const FString& getString() const { return text_; }
    // Copies the text when it differs (exact comparison) and announces message 1; true then.
    bool setString(const ConstString& text);
    UStringValue& assign(const ConstString& text);
    // As setString, then reports an edit in every case.
    void setStringAndEdit(const ConstString& text);
    void editString(const ConstString& text) { setStringAndEdit(text); }

protected:
    ~UStringValue() override = default;

private:
    FString text_;
};

// The integer is the index of the selected entry counted from the minimum. Empty, the range and
// the value are -1; adding entries makes the range 0 to count - 1. Texts compare exactly.
class UStringListValue : public UIntDefValue, public IStringList
{
public:
    VORN_DECLARE_CMCLASS(UStringListValue, UIntDefValue)

    // Each text of the null-terminated array is added; null adds none.
    explicit UStringListValue(const char* const* texts = nullptr);
    UStringListValue(const UStringListValue& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    CmObject* clone() const override { return new UStringListValue(*this); }

    // "Value", "Min", "Max", then one "Strings" text per entry.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The entry count and the entries; reading appends them, reports an edit and answers
    // false for a damaged record (the entries read so far stay).
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;

    void toString(String& out) override;
    void fromString(const char16_t* text) override;
    int32_t getKind() override { return 1; }

    // The texts.
    void add(const char16_t* text) override;
    void add(const char* text);
    void addStrings(const char16_t* const* texts) override;
    using UValue::getString;
    using UValue::setString;
    bool setString(int32_t index, const char16_t* text) override;
    const char16_t* getString(int32_t index) override;
    void removeAll() override;
    bool removeAt(int32_t index) override;
    int32_t count() override { return entries_.count(); }
    bool contains(const char16_t* text) override { return indexOf(text) >= 0; }

    // Before the first entry that compares greater (ordinal), else at the end.
    virtual void addSorted(const char16_t* text);
    // Keeps the same entry selected.
    virtual void prepend(const char16_t* text);
    // The value is not adjusted; false for an index outside 0 to count.
    virtual bool insertAt(int32_t index, const char16_t* text);

    // As fromString without the representation; edits only when the index changes.
    void selectString(const char16_t* text);
    // The position of the first entry equal to the text, or -1.
    int32_t indexOf(const char16_t* text) const;
    // Adds the entries to the container by its ownership mode (clones when it owns).
    void appendTo(CmContainer& container) const;
    const CmLinkedList& getEntries() const { return entries_; }

protected:
    ~UStringListValue() override = default;

    // Minimum 0, maximum count - 1, and message 1.
    void updateRange();

private:
    CmLinkedList entries_;
};

class URecentStringListValue : public UStringListValue
{
public:
    VORN_DECLARE_CMCLASS(URecentStringListValue, UStringListValue)

    explicit URecentStringListValue(int32_t maxRecent = 5) : maxRecent_(maxRecent) {}
    URecentStringListValue(const URecentStringListValue& other) = default;

    CmObject* clone() const override { return new URecentStringListValue(*this); }

    // Adds "Max Recent"; restoring reads it back without trimming.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    using UStringListValue::add;
    // Moves an equal entry to the front, or inserts the text first, dropping the oldest entry
    // when the list is full.
    void add(const char16_t* text) override;
    // Drops the oldest entries beyond n.
    void setMaxRecent(int32_t n);
    int32_t getMaxRecent() const { return maxRecent_; }

protected:
    ~URecentStringListValue() override = default;

private:
    int32_t maxRecent_;
};

// A two-state value shown as "Yes" or "No"; it answers the class name and record of UValue.
class UYesNoValue : public UValue
{
public:
    UYesNoValue() = default;
    UYesNoValue(const UYesNoValue& other) = default;

    CmObject* clone() const override { return new UYesNoValue(*this); }
    void toString(String& out) override;

protected:
    ~UYesNoValue() override = default;
};

} // namespace vorn
