// Tests of UCursor: the standard names and their kinds, the cache of named cursors, registered
// cursors, cursors from bitmaps and from Windows cursor files, and applying a cursor.
#include "gui/app/ucursor.h"

#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/app/tests/cursortesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/platformcursor.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {

namespace {

using cursortest::cursorFile;
using cursortest::Entry;
using cursortest::nativeOf;

// Swaps in a new headless display for each test and puts the previous one back afterwards. install
// hands over the display it replaces, so previous_ owns the old one in the meantime. The cache of
// named cursors is not part of this and lives on from test to test.
class UCursorTest : public ::testing::Test
{
protected:
    UCursorTest() : previous_(OsDisplay::install(std::make_unique<HeadlessDisplay>())) {}
    ~UCursorTest() override { OsDisplay::install(std::move(previous_)); }

    std::unique_ptr<OsDisplay> previous_;
};


// Builds a stream as a reader expects it: rewound, because writing leaves the position at the end,
// and marked with a file type, because readCursorFile refuses a stream of any other type.
IPtr<FMemoryStream> streamOf(const std::vector<uint8_t>& bytes, const FFileType& type)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    stream->setFileType(type);
    return stream;
}

} // namespace

TEST(UCursorNames, StandardNamesGiveTheirKindsInExactSpelling)
{
    // Seventeen names share the fourteen kinds 0 to 13: the two split names reuse 5 and 6 of the
    // horizontal and vertical size cursors, and "pencil" reuses 12 of "pointhand".
    const struct
    {
        const char* name;
        int32_t kind;
    } cases[] = {
        {"arrow", 0},          {"cross", 1},           {"no", 2},           {"help", 3},
        {"beam", 4},           {"size-horizontal", 5}, {"size-vertical", 6}, {"size-nw-se", 7},
        {"size-sw-ne", 8},     {"size-all", 9},        {"wait", 10},        {"copy", 11},
        {"pointhand", 12},     {"movehand", 13},       {"split-horizontal", 5}, {"split-vertical", 6},
        {"pencil", 12},
    };
    for (const auto& c : cases) {
        // Starts at a value no name has, so a lookup that answers true without writing the kind is
        // noticed.
        int32_t kind = -1;
        EXPECT_TRUE(UCursor::lookupStandardName(c.name, kind)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // A failed lookup must leave the caller's variable alone, so 77 has to survive all three
    // calls.
    int32_t kind = 77;
    EXPECT_FALSE(UCursor::lookupStandardName("Arrow", kind));
    EXPECT_FALSE(UCursor::lookupStandardName("", kind));
    EXPECT_FALSE(UCursor::lookupStandardName(nullptr, kind));
    EXPECT_EQ(kind, 77);
}

TEST_F(UCursorTest, NamedCursorsAreCachedPerNameOnTheStockCursorOfTheirKind)
{
    // The pointer is borrowed from the cache and must not be adopted or released here.
    UCursor* pencil = UCursor::getNamed("pencil");
    ASSERT_NE(pencil, nullptr);
    EXPECT_EQ(UCursor::getNamed("pencil"), pencil) << "the second call creates nothing";
    EXPECT_EQ(pencil->getPlatformName(), "pointer") << "the pencil is the hand";

    UCursor* copy = UCursor::getNamed("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPlatformName(), "default") << "no stock cursor of its own: the arrow";

    // Both names are of kind 5, yet each gets its own UCursor object. Only the platform cursor
    // beneath is the same shape.
    UCursor* split = UCursor::getNamed("split-horizontal");
    UCursor* size = UCursor::getNamed("size-horizontal");
    ASSERT_NE(split, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_NE(split, size) << "separate cache entries";
    // The cache lives for the process, so an entry may come from an earlier test's display:
    // the shared stock cursor shows as the same platform shape.
    EXPECT_EQ(split->getPlatformName(), size->getPlatformName()) << "on the same stock cursor";
    EXPECT_EQ(split->getPlatformName(), "ew-resize");

    EXPECT_EQ(UCursor::getNamed("Arrow"), nullptr);
    EXPECT_EQ(UCursor::getNamed(nullptr), nullptr);
    EXPECT_FALSE(UCursor::setNamed("no-such-cursor"));
}

TEST_F(UCursorTest, ARegisteredCursorWinsOverTheStandardNameOfItsSpelling)
{
    // The named cursors are kept for the process: a fresh one has none of this test's.
    runInFreshProcess([&] {
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(8, 8), 32));
        IPtr<UCursor> own = IPtr<UCursor>::adopt(UCursor::createFromBitmap(bitmap, Point(2, 3)));
        ASSERT_NE(own, nullptr);
        // Counts are compared with this value, so the test does not depend on how many references
        // creation leaves.
        const int32_t before = own->getRefCount();
        UCursor::registerNamed(own, "help");
        EXPECT_EQ(own->getRefCount(), before + 1) << "the cache keeps its own reference";
        EXPECT_EQ(UCursor::getNamed("help"), own.get());
        // An unknown name gives null, and that miss must not stick: the same name is found once it
        // is registered.
        EXPECT_EQ(UCursor::getNamed("ucursor-test-own"), nullptr);
        UCursor::registerNamed(own, "ucursor-test-own");
        EXPECT_EQ(UCursor::getNamed("ucursor-test-own"), own.get()) << "any name once registered";

        // Registering again replaces the entry; the standard cursor is back for a fresh stock one.
        IPtr<PlatformCursor> stock = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(3));
        // Kind 3 is that of "help" in the table of standard names. The cast selects the
        // constructor that takes a platform cursor.
        IPtr<UCursor> standard = IPtr<UCursor>::adopt(new UCursor(static_cast<IPlatformCursor*>(stock.get())));
        UCursor::registerNamed(standard, "help");
        EXPECT_EQ(UCursor::getNamed("help"), standard.get());
        // The bitmap cursor was registered under two names and stood at before + 2. Replacing
        // "help" drops one reference, and "ucursor-test-own" keeps the other.
        EXPECT_EQ(own->getRefCount(), before + 1) << "the replaced entry gave its reference back";
        UCursor::registerNamed(nullptr, "help");
        UCursor::registerNamed(own, "");
        EXPECT_EQ(UCursor::getNamed("help"), standard.get()) << "null and empty names change nothing";
    });
}

TEST_F(UCursorTest, ApplyMakesThePlatformCursorTheOneOfEveryWindowUnlessThePointerIsHidden)
{
    OsWindowParams params;
    params.clientRect = Rect(0, 0, 20, 20);
    std::unique_ptr<OsWindow> window = OsDisplay::instance().createWindow(params, nullptr);
    // The cast is valid because the fixture installed a headless display, whose windows let a test
    // read the cursor they were given.
    auto* headless = static_cast<HeadlessWindow*>(window.get());
    UCursor* beam = UCursor::getNamed("beam");
    UCursor::apply(beam);
    EXPECT_EQ(UCursor::getApplied(), beam);
    EXPECT_EQ(headless->cursor(), "text");
    EXPECT_EQ(headless->cursorObject(), nativeOf(beam));

    // The show count belongs to the process, so only its return to the earlier value is checked.
    const int32_t count = UCursor::getShowCount();
    UCursor::show(false);
    // Applying while hidden is remembered but does not reach the window, which keeps "text" until
    // the pointer is shown again.
    UCursor::apply(UCursor::getNamed("cross"));
    EXPECT_EQ(headless->cursor(), "text") << "nothing is set while hidden";
    UCursor::show(true);
    EXPECT_EQ(UCursor::getShowCount(), count);
    EXPECT_EQ(headless->cursor(), "crosshair") << "showing again sets the cursor applied last";

    // The cast on the null picks the platform cursor constructor among the overloads.
    IPtr<UCursor> empty = IPtr<UCursor>::adopt(new UCursor(static_cast<IPlatformCursor*>(nullptr)));
    empty->apply();
    EXPECT_EQ(headless->cursor(), "crosshair") << "a cursor without platform cursor sets nothing";
    // A clone is a new UCursor that refers to the same platform cursor and does not copy it.
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(beam->clone());
    ASSERT_TRUE(clone->isTypeOf("UCursor"));
    EXPECT_EQ(static_cast<UCursor*>(clone.get())->getPlatformCursor(), beam->getPlatformCursor());
    // The applied cursor outlasts the test, so the arrow is put back for those that follow.
    UCursor::apply(UCursor::getNamed("arrow"));
}

TEST_F(UCursorTest, ACursorFileGivesItsFirst32By32EntryWithRowsTurnedTopFirst)
{
    // Each entry gives width, height and hot spot. The 16 x 16 one comes first and has to be
    // skipped; the hot spot (5, 6) proves that the second was used.
    const std::vector<uint8_t> bytes = cursorFile({{16, 16, 1, 1}, {32, 32, 5, 6}});
    IPtr<FMemoryStream> stream = streamOf(bytes, UCursor::cursorFileType());
    IPtr<UCursor> cursor = IPtr<UCursor>::adopt(UCursor::readCursorFile(*stream));
    ASSERT_NE(cursor, nullptr);
    const OsCursor* native = nativeOf(cursor);
    ASSERT_NE(native, nullptr);
    const OsCursorShape& shape = native->shape();
    EXPECT_EQ(shape.type, OsCursorShape::Type::monochrome);
    EXPECT_EQ(shape.width, 32);
    EXPECT_EQ(shape.height, 32);
    EXPECT_EQ(shape.hotSpot, Point(5, 6)) << "the second entry";
    // One bit per pixel: 32 rows of 4 bytes make 128, so the last row starts at 31 * 4 = 124.
    ASSERT_EQ(shape.xorPlane.size(), 128u);
    // Entry 1's rows hold 16 + r; the file's first row becomes the cursor's last.
    EXPECT_EQ(shape.xorPlane[31 * 4], 16);
    // The file's last row, r = 31, comes out first with 16 + 31 = 47. The AND plane's rows hold
    // 0xF0 | r, so its first row is 0xFF and its last is 0xF0.
    EXPECT_EQ(shape.xorPlane[0], 16 + 31);
    EXPECT_EQ(shape.andPlane[31 * 4], 0xF0);
    EXPECT_EQ(shape.andPlane[0], 0xF0 | 31);
    EXPECT_TRUE(static_cast<PlatformCursor*>(cursor->getPlatformCursor())->isOwned());
}

TEST_F(UCursorTest, WrongTypesHeadersAndTruncatedFilesGiveNull)
{
    const FFileType other(u"Icon", u"ICO ", u"ico", nullptr, nullptr);
    // A file that is valid in every respect, so each case below differs in just one thing and
    // fails for that reason alone.
    const std::vector<uint8_t> good = cursorFile({{32, 32, 0, 0}});
    EXPECT_EQ(UCursor::readCursorFile(*streamOf(good, other)), nullptr) << "a stream of another type";
    EXPECT_EQ(UCursor::readCursorFile(*streamOf(cursorFile({{32, 32, 0, 0}}, 1), UCursor::cursorFileType())),
              nullptr)
        << "an icon file";
    EXPECT_EQ(UCursor::readCursorFile(*streamOf(cursorFile({{16, 16, 0, 0}}), UCursor::cursorFileType())), nullptr)
        << "no 32 x 32 entry";
    EXPECT_EQ(UCursor::readCursorFile(*streamOf(cursorFile({{32, 32, 40, 0}}), UCursor::cursorFileType())), nullptr)
        << "a hot spot outside the image";
    // The cuts fall inside the 6-byte file header, inside the 16-byte directory entry that ends at
    // 22, beyond both, and one byte before the end. Even the last one must give null and not a
    // cursor with a row cut short.
    for (size_t cut : {size_t(3), size_t(10), size_t(30), good.size() - 1}) {
        const std::vector<uint8_t> truncated(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(UCursor::readCursorFile(*streamOf(truncated, UCursor::cursorFileType())), nullptr) << cut;
    }
    std::vector<uint8_t> badReserved = good;
    // The header begins with a reserved field that has to be 0.
    badReserved[0] = 1;
    EXPECT_EQ(UCursor::readCursorFile(*streamOf(badReserved, UCursor::cursorFileType())), nullptr);
}

} // namespace vorn
