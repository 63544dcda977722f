// UCursor: a named mouse cursor over a platform cursor, the process-wide cache of named cursors,
// the cursor applied last and the counting show/hide of the pointer.
#pragma once

#include "base/fobject.h"
#include "gui/os/oswindow.h"

#include <string>

namespace vorn {

class FFileType;
class FStream;
class IPlatformCursor;
class UBitmap;

// Holds one reference to its platform cursor. GUI thread only; the cache is not locked.
class UCursor : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UCursor, CmObject)

    // A cursor on the platform cursor (retained; null: a cursor that shows nothing of its own).
    explicit UCursor(IPlatformCursor* platformCursor);
    // A cursor of the display's standard shape of that theme name ("watch", "grab", ...), for
    // shapes beyond the standard kinds.
    explicit UCursor(const char* themeName);

    CmObject* clone() const override { return new UCursor(platformCursor_); }

    // The kind of a standard name (exact comparison): "arrow" 0, "cross" 1, "no" 2, "help" 3,
    // "beam" 4, "size-horizontal" 5, "size-vertical" 6, "size-nw-se" 7, "size-sw-ne" 8,
    // "size-all" 9, "wait" 10, "copy" 11, "pointhand" 12, "movehand" 13, "split-horizontal" 5,
    // "split-vertical" 6, "pencil" 12. False for any other name.
    static bool lookupStandardName(const char* name, int32_t& kind);
    // The cursor registered or cached under the name, else a new cached cursor of a standard
    // name's kind; null for any other name, or when the stock cursor cannot be had. The cache
    // keeps the reference (the caller adds one to keep it).
    static UCursor* getNamed(const char* name);
    // Stores the cursor (retained) under the name, replacing an earlier entry; it wins over a
    // standard name of the same spelling. Null or an empty name does nothing.
    static void registerNamed(UCursor* cursor, const char* name);
    // Looks the named cursor up and applies it; false for a name that gives no cursor (nothing
    // changes).
    static bool setNamed(const char* name);
    // Makes the cursor the current one (kept, retained, as the cursor applied last) and sets its
    // platform cursor, unless the pointer is hidden. Null is ignored.
    static void apply(UCursor* cursor);
    // Sets the platform cursor; nothing without one.
    void apply();
    // The cursor last applied, null before the first; no reference added.
    static UCursor* getApplied();
    // The counting show (true) and hide (false) of the pointer: it is shown while the count is 0
    // or above. Answers the new count.
    static int32_t show(bool on);
    static int32_t getShowCount();
    // Puts the process's cursor (or the hidden pointer) on one native window, as a window that
    // is shown or entered needs it. Null is ignored.
    static void applyTo(OsWindow* window);

    // A new cursor of the bitmap's colours with the hot spot, or null.
    static UCursor* createFromBitmap(UBitmap* bitmap, Point hotSpot);
    // A new cursor from the first 32 x 32 monochrome image of a Windows cursor file that gives a
    // cursor; null for a stream of another file type than cursorFileType, a header that is not
    // a cursor file's, or no usable image. Reads from the stream's position.
    static UCursor* readCursorFile(FStream& stream);
    // Mac type "curs", extension "cur".
    static const FFileType& cursorFileType();

    // No reference added; null when the cursor has none.
    IPlatformCursor* getPlatformCursor() const { return platformCursor_; }
    // The theme name of a standard platform cursor's shape, empty for pictures and without one.
    std::string getPlatformName() const;

protected:
    ~UCursor() override;

private:
    IPlatformCursor* platformCursor_ = nullptr;
};

} // namespace vorn
