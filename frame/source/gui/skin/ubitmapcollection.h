// UBitmapCollection, an ordered list of bitmaps with optional names and a current selection, and
// USkinBitmapCollection, which answers from the loaded skin's collection of a name.
#pragma once

#include "base/fstring.h"
#include "gui/skin/uiwizard.h"

#include <vector>

namespace vorn {

class UBitmap;

// Holds one reference per bitmap. GUI thread only.
class UBitmapCollection : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UBitmapCollection, CmObject)

    UBitmapCollection() = default;
    // add (first, name), then the first bitmap is the current one.
    UBitmapCollection(UBitmap* first, const char* name);
    // The same bitmaps, each with a reference of the copy's own, the names and the current one.
    UBitmapCollection(const UBitmapCollection& other);
    UBitmapCollection& operator=(const UBitmapCollection&) = delete;
    ~UBitmapCollection() override;

    CmObject* clone() const override { return new UBitmapCollection(*this); }

    virtual bool isValid() const { return true; }
    // Appends the bitmap, taking over the caller's reference, and the name (empty for null).
    // False, and nothing added, for a null bitmap.
    virtual bool add(UBitmap* bitmap, const char* name);
    virtual int32_t count() const { return int32_t(bitmaps_.size()); }
    // The bitmap at the index becomes the current one (none outside 0 .. count - 1); true.
    virtual bool select(int32_t index);
    // Not retained for the caller; null when none is selected.
    virtual UBitmap* getCurrent() const { return current_; }
    // Not retained; null outside 0 .. count - 1.
    virtual UBitmap* at(int32_t index) const;
    // The bitmap of the first entry of exactly that name, not retained; null when none.
    virtual UBitmap* find(const char* name) const;

    // The names the look's callers use.
    int32_t getCount() const { return count(); }
    UBitmap* getBitmap(int32_t index) const { return at(index); }
    void setIndex(int32_t index) { select(index); }
    UBitmap* getCurrentBitmap() const { return getCurrent(); }

private:
    struct Entry
    {
        UBitmap* bitmap;
        String name;
    };
    std::vector<Entry> bitmaps_;
    UBitmap* current_ = nullptr;
};

// Follows the skin's collection of a name across skin changes. Answers nothing (not loaded) until
// the first skin change after a skin with that collection is loaded. GUI thread only.
class USkinBitmapCollection : public UBitmapCollection, public ISkinDependent
{
public:
    VORN_DECLARE_CMCLASS(USkinBitmapCollection, UBitmapCollection)

    // The name is kept as given and must outlive the object. Registers with the wizard; does not
    // look the collection up yet.
    explicit USkinBitmapCollection(const char* name);
    // Holds the same skin collection with a reference of its own, and registers too.
    USkinBitmapCollection(const USkinBitmapCollection& other);
    ~USkinBitmapCollection() override;

    CmObject* clone() const override { return new USkinBitmapCollection(*this); }

    // Takes the loaded skin's collection of the name anew (none when no skin has it).
    void skinChanged() override;

    bool isValid() const override { return skinCollection_ != nullptr; }
    bool isLoaded() const { return isValid(); }
    int32_t count() const override;
    bool select(int32_t index) override;
    UBitmap* getCurrent() const override;
    UBitmap* at(int32_t index) const override;
    UBitmap* find(const char* name) const override;
    const char* getName() const { return name_; }

private:
    UBitmapCollection* skinCollection_ = nullptr;
    const char* name_;
};

} // namespace vorn
