// UStretchedBitmapCache, copies of a bitmap stretched to requested lengths kept per rounded
// length, and USkinStretchedBitmapCache, whose source is a skin bitmap found again by name when
// the skin changes.
#pragma once

#include "base/fstring.h"
#include "gui/skin/uiwizard.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

class UBitmap;
class UDIBitmap;
class UDrawPort;
class URect;

// GUI thread only; not locked. The list grows by one entry per new rounded length and is
// emptied only when the source changes.
class UStretchedBitmapCache
{
public:
    enum Mode : int32_t
    {
        kKeepHeight = 0x1,
        kKeepWidth = 0x2,
        kStep16 = 0x4,
        kStep32 = 0x8,
        kStep64 = 0x10,
    };

    // Keeps a reference to the source (null allowed).
    UStretchedBitmapCache(UBitmap* source, int32_t mode);
    UStretchedBitmapCache(const UStretchedBitmapCache&) = delete;
    UStretchedBitmapCache& operator=(const UStretchedBitmapCache&) = delete;
    virtual ~UStretchedBitmapCache();

    // A different source releases the old one and every cached bitmap; the same one keeps them.
    void setSource(UBitmap* source);
    UBitmap* getSource() const { return source_; }
    // The source stretched for the length (rounded up by the step); the cache keeps it, the
    // caller only draws it. Null without source or when no bitmap can be made.
    UBitmap* getStretched(int32_t length, const URect& rect, const URect& update);
    // The bitmap for the rectangle's height repeated along the rectangle; nothing without one.
    void draw(UDrawPort& port, const URect& rect, const URect& update);

    int32_t countEntries() const { return int32_t(entries_.size()); }
    // n + step - n % step: a multiple of the step grows by one whole step. n itself without step
    // or for 0; INT32_MAX where the rounded length lies beyond it.
    int32_t roundLength(int32_t length) const;

private:
    void clearEntries();

    std::vector<std::pair<int32_t, UDIBitmap*>> entries_; // newest first
    UBitmap* source_ = nullptr;
    int32_t mode_;
    int32_t step_ = 0;
};

// The source is the current skin's bitmap of that name, looked up again when the skin changes.
class USkinStretchedBitmapCache : public UStretchedBitmapCache, public ISkinDependent
{
public:
    USkinStretchedBitmapCache(const char* bitmapName, int32_t mode);
    void skinChanged() override;

private:
    UBitmap* findSource() const;

    String name_;
};

} // namespace vorn
