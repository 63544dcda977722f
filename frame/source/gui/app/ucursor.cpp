// UCursor: the standard names and their kinds, the cache of named cursors, applying a cursor and
// hiding the pointer.
#include "gui/app/ucursor.h"

#include "base/classfactory.h"
#include "collect/fattributelist.h"
#include "collect/fattributevalue.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/platformcursor.h"

#include <cstring>
#include <new>

namespace vorn {

// Turns cursor names, theme names, bitmaps and cursor files into UCursor objects over platform
// cursors, and applies them. A name is looked up in a process-wide list first, then in the table
// of standard names, whose kind selects a stock cursor that is cached under that name. The cursor
// applied last and the show count are shared static state: applying a cursor while the pointer is
// hidden only stores it, and show sets it once the count is back at 0.
MetaClass UCursor::metaClass("UCursor", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Names may share a kind: "split-horizontal" and "size-horizontal" both give 5. The cache goes by
// name, so each still gets its own UCursor.
struct StandardName
{
    const char* name;
    int32_t kind;
};

// Searched in this order.
constexpr StandardName kStandardNames[] = {
    {"arrow", 0},
    {"cross", 1},
    {"no", 2},
    {"help", 3},
    {"beam", 4},
    {"size-horizontal", 5},
    {"size-vertical", 6},
    {"size-nw-se", 7},
    {"size-sw-ne", 8},
    {"size-all", 9},
    {"wait", 10},
    {"copy", 11},
    {"pointhand", 12},
    {"movehand", 13},
    {"split-horizontal", 5},
    {"split-vertical", 6},
    {"pencil", 12},
};

// From cursor name to UCursor; made on first use, released at process exit. The cursors hold
// native cursors of the display they were made on: once another display is current (the
// connection they were made on closed), they would name cursors it does not have, and the list
// starts afresh.
FAttributeList& namedCursors()
{
    static FAttributeList list;
    static uint64_t madeOn = 0;
    // During shutdown the list is left as it is and the display is not asked for.
    if (!isShuttingDown()) {
        const uint64_t display = OsDisplay::instance().getSerial();
        if (display != madeOn) {
            // This also drops cursors added through registerNamed, so a custom name must be
            // registered again after a change of display. A pointer from getNamed that was kept
            // without a reference may dangle from here on.
            list = FAttributeList();
            madeOn = display;
        }
    }
    return list;
}

// Owns one reference, taken in apply, so the cursor outlives its cache entry when the list starts
// afresh or the name is registered again.
UCursor* gApplied = nullptr;
bool gAppliedRegistered = false;
int32_t gShowCount = 0;

// Shows the process's cursor, or hides the pointer, on every window of the desktop.
void applyToDesktop()
{
    if (UDesktop* desktop = UDesktop::peek())
        for (UWindow* window : desktop->getWindows())
            UCursor::applyTo(window->getNativeWindow());
}

} // namespace

UCursor::UCursor(IPlatformCursor* platformCursor) : platformCursor_(platformCursor)
{
    if (platformCursor_)
        platformCursor_->addRef();
}

UCursor::UCursor(const char* themeName)
{
    // Only the name of the kind 0 shape is replaced, so a null or empty theme name yields that
    // standard shape.
    OsCursorShape shape = PlatformCursor::standardShape(0);
    if (themeName && *themeName)
        shape.name = themeName;
    std::shared_ptr<OsCursor> handle = OsDisplay::instance().createCursor(shape);
    if (handle)
        platformCursor_ = new (std::nothrow) PlatformCursor(std::move(handle), false);
}

UCursor::~UCursor()
{
    if (platformCursor_)
        platformCursor_->release();
}

bool UCursor::lookupStandardName(const char* name, int32_t& kind)
{
    if (!name)
        return false;
    for (const StandardName& entry : kStandardNames)
        if (std::strcmp(entry.name, name) == 0) {
            kind = entry.kind;
            return true;
        }
    return false;
}

UCursor* UCursor::getNamed(const char* name)
{
    if (!name)
        return nullptr;
    FAttributeList& list = namedCursors();
    if (FStringIDAttribute* entry = list.find(ConstString(name))) {
        CmObject* object = entry->getObject();
        // An entry that holds no UCursor is passed over, and a standard name then replaces it with
        // a stock cursor.
        if (object && object->isTypeOf("UCursor", true))
            return static_cast<UCursor*>(object);
    }
    int32_t kind = 0;
    if (!lookupStandardName(name, kind) || isShuttingDown())
        return nullptr;
    IPtr<PlatformCursor> stock = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(kind));
    if (!stock)
        return nullptr;
    // The new cursor adds its own reference to the platform cursor, and the one held by stock goes
    // at the end of this method.
    UCursor* cursor = new (std::nothrow) UCursor(static_cast<IPlatformCursor*>(stock.get()));
    if (!cursor)
        return nullptr;
    // The list takes over the creation reference, so it is released here only when storing fails.
    if (!list.setObject(ConstString(name), cursor, FAttributeList::kTakeOver)) {
        cursor->release();
        return nullptr;
    }
    return cursor;
}

void UCursor::registerNamed(UCursor* cursor, const char* name)
{
    if (!cursor || !name || !*name)
        return;
    namedCursors().setObject(ConstString(name), cursor, FAttributeList::kAddReference);
}

bool UCursor::setNamed(const char* name)
{
    UCursor* cursor = getNamed(name);
    if (!cursor)
        return false;
    apply(cursor);
    return true;
}

void UCursor::apply(UCursor* cursor)
{
    if (!cursor)
        return;
    if (cursor != gApplied) {
        // The new reference is taken before the old one is dropped, and applying the same cursor
        // again leaves the counts alone.
        cursor->addRef();
        if (gApplied)
            gApplied->release();
        gApplied = cursor;
        if (!gAppliedRegistered) {
            gAppliedRegistered = true;
            // The address of the variable is registered, not the cursor, so once is enough however
            // often the cursor changes.
            addSingleton(&gApplied);
        }
    }
    if (gShowCount >= 0)
        cursor->apply();
}

void UCursor::apply()
{
    if (platformCursor_)
        platformCursor_->set();
}

UCursor* UCursor::getApplied()
{
    return gApplied;
}

int32_t UCursor::show(bool on)
{
    const bool wasShown = gShowCount >= 0;
    gShowCount += on ? 1 : -1;
    // Only a crossing between -1 and 0 touches the screen. Two hides and two shows from 0 run
    // through -1, -2, -1, 0, and only the first and last of them act.
    if (wasShown != (gShowCount >= 0)) {
        if (gShowCount >= 0 && gApplied)
            gApplied->apply();
        else
            applyToDesktop();
    }
    return gShowCount;
}

int32_t UCursor::getShowCount()
{
    return gShowCount;
}

void UCursor::applyTo(OsWindow* window)
{
    if (!window)
        return;
    if (gShowCount < 0)
        window->setCursor("");
    else
        window->setCursor(OsDisplay::instance().processCursor());
}

UCursor* UCursor::createFromBitmap(UBitmap* bitmap, Point hotSpot)
{
    IPtr<PlatformCursor> platform = IPtr<PlatformCursor>::adopt(PlatformCursor::createBitmapCursor(bitmap, hotSpot));
    if (!platform)
        return nullptr;
    return new (std::nothrow) UCursor(static_cast<IPlatformCursor*>(platform.get()));
}

const FFileType& UCursor::cursorFileType()
{
    static const FFileType type(u"Cursor", u"curs", u"cur", nullptr, nullptr);
    return type;
}

UCursor* UCursor::readCursorFile(FStream& stream)
{
    if (!stream.getFileType().isEqual(&cursorFileType()))
        return nullptr;
    stream.setByteOrder(FStreamer::kLittleEndian);
    const int64_t start = stream.tell();
    uint16_t reserved = 0, type = 0, count = 0;
    if (!stream.readInt16u(reserved) || !stream.readInt16u(type) || !stream.readInt16u(count) || reserved != 0 ||
        type != 2)
        return nullptr;
    constexpr int32_t kSide = 32;
    // One bit per pixel makes 4 bytes a row, 128 bytes for 32 rows.
    constexpr int32_t kPlaneBytes = kSide * 4;
    // Past the 40-byte bitmap header and the two-colour palette.
    constexpr int64_t kPlanesOffset = 48;
    for (uint16_t i = 0; i < count; ++i) {
        // The header takes 6 bytes and each directory entry 16, so the third entry (i = 2) begins
        // at start + 38.
        const int64_t entry = start + 6 + int64_t(i) * 16;
        uint8_t size[4] = {};
        uint16_t hotX = 0, hotY = 0;
        uint32_t imageSize = 0, imageOffset = 0;
        if (stream.seek(entry, FStreamer::kSeekSet) != entry || stream.readRaw(size, 4) != 4 ||
            !stream.readInt16u(hotX) || !stream.readInt16u(hotY) || !stream.readInt32u(imageSize) ||
            !stream.readInt32u(imageOffset))
            return nullptr;
        if (size[0] != kSide || size[1] != kSide)
            continue;
        uint8_t xorPlane[kPlaneBytes];
        uint8_t andPlane[kPlaneBytes];
        const int64_t planes = start + int64_t(imageOffset) + kPlanesOffset;
        // An unreadable image only skips its entry, while an unreadable directory entry above ends
        // the search.
        if (stream.seek(planes, FStreamer::kSeekSet) != planes ||
            stream.readRaw(xorPlane, kPlaneBytes) != kPlaneBytes || stream.readRaw(andPlane, kPlaneBytes) != kPlaneBytes)
            continue;
        // The file lists the rows from the bottom up.
        uint8_t xorTop[kPlaneBytes];
        uint8_t andTop[kPlaneBytes];
        for (int32_t row = 0; row < kSide; ++row) {
            // Row 0 at the top comes from file row 31, bytes 124 to 127.
            std::memcpy(xorTop + row * 4, xorPlane + (kSide - 1 - row) * 4, 4);
            std::memcpy(andTop + row * 4, andPlane + (kSide - 1 - row) * 4, 4);
        }
        IPtr<PlatformCursor> platform = IPtr<PlatformCursor>::adopt(
            PlatformCursor::createMonochromeCursor(Point(kSide, kSide), andTop, xorTop, Point(hotX, hotY)));
        if (!platform)
            continue;
        return new (std::nothrow) UCursor(static_cast<IPlatformCursor*>(platform.get()));
    }
    return nullptr;
}

std::string UCursor::getPlatformName() const
{
    CmObject* object = platformCursor_ ? toCmObject(platformCursor_) : nullptr;
    // The type check must come before the cast, since the constructor accepts any IPlatformCursor.
    if (!object || !object->isTypeOf("PlatformCursor", true))
        return std::string();
    auto* platform = static_cast<PlatformCursor*>(object);
    if (!platform->getHandle())
        return std::string();
    const OsCursorShape& shape = platform->getHandle()->shape();
    return shape.type == OsCursorShape::Type::standard ? shape.name : std::string();
}

} // namespace vorn
