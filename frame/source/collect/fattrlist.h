// The list values of attribute sets: FAttrList with its read position, and its kinds FIntList,
// FFloatList, FStringList, FObjectList and FSubList.
#pragma once

#include "base/fobject.h"
#include "base/tarray.h"

#include <cstdint>

namespace vorn {

class CmArray;
class FAttributes;

// A list of values of one kind with the position of the next entry a reader takes. Not
// synchronised; the position is shared by every reader of the list.
class FAttrList : public CmObject
{
public:
    VORN_DECLARE_TYPE(FAttrList, CmObject)

    virtual int32_t count() const = 0;

    int32_t getReadPosition() const { return readPosition_; }
    void setReadPosition(int32_t position) { readPosition_ = position; }
    void rewind() { readPosition_ = 0; }

protected:
    // The growth step of every list's entries: doubling, as a fixed step made every tenth entry
    // copy the whole list, which is quadratic in its length when a long list is read.
    static constexpr int32_t kGrowth = -1;

    FAttrList() = default;
    FAttrList(const FAttrList& other) : CmObject(other), readPosition_(other.readPosition_) {}
    ~FAttrList() override = default;

    int32_t readPosition_ = 0;
};

class FIntList : public FAttrList
{
public:
    VORN_DECLARE_TYPE(FIntList, FAttrList)

    FIntList() = default;
    // The entries and the read position.
    FIntList(const FIntList& other);

    CmObject* clone() const override { return new FIntList(*this); }
    int32_t count() const override { return entries_.total(); }

    // False when the list cannot grow.
    bool add(int64_t value) { return entries_.add(value); }
    // 0 out of range.
    int64_t at(int32_t index) const { return entries_[index]; }

protected:
    ~FIntList() override = default;

private:
    TArray<int64_t> entries_{0, kGrowth};
};

class FFloatList : public FAttrList
{
public:
    VORN_DECLARE_TYPE(FFloatList, FAttrList)

    FFloatList() = default;
    FFloatList(const FFloatList& other);

    CmObject* clone() const override { return new FFloatList(*this); }
    int32_t count() const override { return entries_.total(); }

    bool add(double value) { return entries_.add(value); }
    double at(int32_t index) const { return entries_[index]; }

protected:
    ~FFloatList() override = default;

private:
    TArray<double> entries_{0, kGrowth};
};

// Terminated 16-bit texts. A list that owns its texts holds copies from the C heap and frees
// them when destroyed; one that does not points at its callers' texts, which must outlive it.
class FStringList : public FAttrList
{
public:
    VORN_DECLARE_TYPE(FStringList, FAttrList)

    explicit FStringList(bool ownsTexts = true) : ownsTexts_(ownsTexts) {}
    // An owning list of copies of the other's texts, read position 0.
    FStringList(const FStringList& other);

    CmObject* clone() const override { return new FStringList(*this); }
    int32_t count() const override { return entries_.total(); }

    // An owning list stores a copy, any other the caller's pointer; false for null or when
    // the copy or the list cannot grow.
    bool add(const char16_t* text);
    // Null out of range.
    const char16_t* at(int32_t index) const { return entries_[index]; }
    bool ownsTexts() const { return ownsTexts_; }
    // Replaces every pointer by a copy of its text, after which the list owns its texts; false
    // when a copy cannot be had (the list unchanged, still pointing at the caller's texts).
    bool makeOwned();

protected:
    ~FStringList() override;

private:
    TArray<char16_t*> entries_{0, kGrowth};
    bool ownsTexts_;
};

// Objects; an owning list takes over the reference of every object added (mode 1), a
// non-owning one keeps plain pointers (mode 0).
class FObjectList : public FAttrList
{
public:
    VORN_DECLARE_TYPE(FObjectList, FAttrList)

    explicit FObjectList(bool owning = true);
    // The array copied by its mode (an owning list clones the objects) and the read position.
    FObjectList(const FObjectList& other);

    CmObject* clone() const override { return new FObjectList(*this); }
    int32_t count() const override;

    bool isOwning() const;
    // False for null or when the list cannot grow (an owning list then leaves the reference
    // with the caller).
    bool add(CmObject* object);
    CmObject* at(int32_t index) const;
    CmArray& getArray() const { return *array_; }

protected:
    ~FObjectList() override;

private:
    CmArray* array_;
};

// Attribute sets, each held with one reference (mode 1).
class FSubList : public FAttrList
{
public:
    VORN_DECLARE_TYPE(FSubList, FAttrList)

    FSubList();
    // Clones of the other's sets and its read position.
    FSubList(const FSubList& other);

    CmObject* clone() const override { return new FSubList(*this); }
    int32_t count() const override;

    // Takes over the caller's reference; false for null or when the list cannot grow.
    bool add(FAttributes* set);
    FAttributes* at(int32_t index) const;
    CmArray& getArray() const { return *array_; }

protected:
    ~FSubList() override;

private:
    CmArray* array_;
};

} // namespace vorn
