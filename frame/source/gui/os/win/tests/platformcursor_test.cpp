// Tests of PlatformCursor: the standard kinds, cursors from pictures and planes, sharing the
// native cursor between copies and making a cursor the one every window shows.
#include "gui/os/win/platformcursor.h"

#include "gui/graphics/udibitmap.h"
#include "gui/os/headlessbackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {

namespace {

// Runs PlatformCursor against a headless display and reads the results back from the OsCursor
// shape it holds and from the cursor each headless window records. The fixture replaces the
// process-wide display before a test body runs and puts the former one back afterwards, so windows
// and cursors made in a body live wholly under the headless one. Factories return a raw pointer
// with one reference, which the tests adopt, or null for input they refuse. Calling set() then
// carries the native cursor to the display and its windows, where recordOf reads it as a name.
class PlatformCursorTest : public ::testing::Test
{
protected:
    // install() hands back the display it replaces; keeping that here is what lets the destructor
    // restore it.
    PlatformCursorTest() : previous_(OsDisplay::install(std::make_unique<HeadlessDisplay>())) {}
    // The test body's locals are already gone when this runs, so no window outlives the headless
    // display that made it.
    ~PlatformCursorTest() override { OsDisplay::install(std::move(previous_)); }

    // The downcast holds only while the display installed by the constructor is the current one.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // The caller owns the window. A child keeps a plain pointer to its parent, so declare the
    // parent first: locals are destroyed in reverse order and the child then goes before it.
    std::unique_ptr<OsWindow> makeWindow(OsWindow* parent = nullptr)
    {
        OsWindowParams params;
        params.style = parent ? OsWindowStyle::kChild : OsWindowStyle::kCaption;
        params.parent = parent;
        params.clientRect = Rect(0, 0, 50, 40);
        return display().createWindow(params, nullptr);
    }

    std::unique_ptr<OsDisplay> previous_;
};

// The text belongs to the window's own record, so compare it at once and don't keep the pointer
// across another set().
const char* recordOf(OsWindow& window)
{
    return static_cast<HeadlessWindow&>(window).cursor().c_str();
}

} // namespace

TEST_F(PlatformCursorTest, StandardKindsGiveTheirShapesAndEveryOtherKindTheArrow)
{
    // Kinds 11, 14 and -1 stand for the values without a shape of their own: a gap inside the
    // range, one past its end and a negative one. They must fall back to the arrow, not to null.
    const struct
    {
        int32_t kind;
        const char* name;
    } cases[] = {
        {0, "default"},      {1, "crosshair"},    {2, "not-allowed"}, {3, "help"},    {4, "text"},
        {5, "ew-resize"},    {6, "ns-resize"},    {7, "nwse-resize"}, {8, "nesw-resize"},
        {9, "move"},         {10, "wait"},        {11, "default"},    {12, "pointer"}, {13, "pointer"},
        {14, "default"},     {-1, "default"},
    };
    for (const auto& c : cases) {
        IPtr<PlatformCursor> cursor = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(c.kind));
        ASSERT_NE(cursor, nullptr) << c.kind;
        ASSERT_NE(cursor->getHandle(), nullptr);
        EXPECT_EQ(cursor->getHandle()->shape().type, OsCursorShape::Type::standard);
        EXPECT_EQ(cursor->getHandle()->shape().name, c.name) << c.kind;
        EXPECT_FALSE(cursor->isOwned()) << "stock cursors are borrowed";
    }
    // Matching names would not prove sharing, so two separately created cursors are compared by
    // native handle.
    IPtr<PlatformCursor> a = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(12));
    IPtr<PlatformCursor> b = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(13));
    EXPECT_EQ(a->getHandle(), b->getHandle()) << "both hands are the one shared system cursor";
}

TEST_F(PlatformCursorTest, SetShowsTheCursorOnEveryWindowAndANullHandleTheArrow)
{
    std::unique_ptr<OsWindow> top = makeWindow();
    std::unique_ptr<OsWindow> child = makeWindow(top.get());
    std::unique_ptr<OsWindow> other = makeWindow();
    IPtr<PlatformCursor> beam = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(4));
    beam->set();
    // The windows existed before set() was called, so this shows that set() reaches open windows,
    // a child and an unrelated top-level one included, and not just those made later.
    for (OsWindow* window : {top.get(), child.get(), other.get()})
        EXPECT_STREQ(recordOf(*window), "text");
    EXPECT_EQ(display().processCursor(), beam->getHandle());

    // A cursor without a native handle is still a valid object. Setting it has to replace the beam
    // left by the previous step, which is why the same windows are read again.
    IPtr<PlatformCursor> empty = IPtr<PlatformCursor>::adopt(new PlatformCursor(nullptr, false));
    empty->set();
    EXPECT_STREQ(recordOf(*top), "default");
    EXPECT_STREQ(recordOf(*child), "default");
    EXPECT_EQ(display().processCursor(), nullptr);
}

TEST_F(PlatformCursorTest, BitmapCursorTakesThePicturesColoursAndHotSpot)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 3), 32));
    ASSERT_TRUE(bitmap->hasPixels());
    // Column 0 is fully clear and the rest is opaque with its position in the low byte. Pixel (3,
    // 2) gets 2 * 16 + 3 = 35, that is 0xFF000023, so swapped axes or a wrong row length would
    // show.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            bitmap->setPixel(Point(x, y), x == 0 ? 0u : 0xFF000000u | uint32_t(y * 16 + x));
    IPtr<PlatformCursor> cursor =
        IPtr<PlatformCursor>::adopt(PlatformCursor::createBitmapCursor(bitmap, Point(3, 2)));
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isOwned());
    const OsCursorShape& shape = cursor->getHandle()->shape();
    EXPECT_EQ(shape.type, OsCursorShape::Type::picture);
    EXPECT_EQ(shape.width, 4);
    EXPECT_EQ(shape.height, 3);
    EXPECT_EQ(shape.hotSpot, Point(3, 2));
    // Pixels are stored row by row without padding: 4 * 3 = 12 entries, with (x, y) at y * 4 + x.
    // The pixel checked below at index 11 is the last one and also the hot spot.
    ASSERT_EQ(shape.pixels.size(), 12u);
    EXPECT_EQ(shape.pixels[0], 0u) << "a see-through pixel stays see-through";
    EXPECT_EQ(shape.pixels[2 * 4 + 3], 0xFF000023u);

    // A picture without any alpha shows opaque, as the all-clear mask says.
    IPtr<UDIBitmap> flat = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    // Colour is set but alpha stays 0 across the whole picture. Unlike the first bitmap, where a
    // zero alpha means see-through, this one must come out opaque: index 3 is (1, 1), and the
    // untouched index 0 becomes opaque black.
    flat->setPixel(Point(1, 1), 0x00123456u);
    IPtr<PlatformCursor> opaque = IPtr<PlatformCursor>::adopt(PlatformCursor::createBitmapCursor(flat, Point(0, 0)));
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->getHandle()->shape().pixels[3], 0xFF123456u);
    EXPECT_EQ(opaque->getHandle()->shape().pixels[0], 0xFF000000u);
}

TEST_F(PlatformCursorTest, UnusableInputGivesNull)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    EXPECT_EQ(PlatformCursor::createBitmapCursor(nullptr, Point(0, 0)), nullptr);
    // For a width of 4 the valid columns are 0 to 3, so 4 is the first one outside; the next line
    // tests the other side with -1.
    EXPECT_EQ(PlatformCursor::createBitmapCursor(bitmap, Point(4, 0)), nullptr) << "hot spot outside";
    EXPECT_EQ(PlatformCursor::createBitmapCursor(bitmap, Point(-1, 0)), nullptr);
    // The hot spot (0, 0) is inside and the height is small, so it is the width of 300 that gets
    // refused.
    IPtr<UDIBitmap> huge = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(300, 10), 32));
    EXPECT_EQ(PlatformCursor::createBitmapCursor(huge, Point(0, 0)), nullptr);

    // Rows of 32 pixels take 4 bytes, and 32 rows make 128 bytes. The buffer is large enough for
    // the sizes below, so each refusal comes from the one bad argument and not from a short plane.
    std::vector<uint8_t> plane(4 * 32, 0);
    EXPECT_EQ(PlatformCursor::createMonochromeCursor(Point(32, 32), nullptr, plane.data(), Point(0, 0)), nullptr);
    EXPECT_EQ(PlatformCursor::createMonochromeCursor(Point(32, 32), plane.data(), nullptr, Point(0, 0)), nullptr);
    EXPECT_EQ(PlatformCursor::createMonochromeCursor(Point(0, 32), plane.data(), plane.data(), Point(0, 0)), nullptr);
    EXPECT_EQ(PlatformCursor::createMonochromeCursor(Point(32, 32), plane.data(), plane.data(), Point(32, 0)),
              nullptr);
}

TEST_F(PlatformCursorTest, MonochromeCursorKeepsBothPlanesRowsOfWholeWords)
{
    // 20 pixels wide: rows of two 16-bit units, 4 bytes.
    const int32_t stride = OsCursorShape::planeStride(20);
    // 20 bits need two 16-bit units, so a row has 32 bits, of which the last 12 are padding. Three
    // rows make planes of 12 bytes.
    ASSERT_EQ(stride, 4);
    std::vector<uint8_t> andPlane(size_t(stride) * 3), xorPlane(size_t(stride) * 3);
    // The planes get different patterns, for instance 0xF0 and 0 at index 0, 0xFB and 77 at index
    // 11, so exchanged planes or a shifted row would be noticed. Whole bytes are compared later,
    // padding bits included.
    for (size_t i = 0; i < andPlane.size(); ++i) {
        andPlane[i] = uint8_t(0xF0 ^ i);
        xorPlane[i] = uint8_t(i * 7);
    }
    IPtr<PlatformCursor> cursor = IPtr<PlatformCursor>::adopt(
        PlatformCursor::createMonochromeCursor(Point(20, 3), andPlane.data(), xorPlane.data(), Point(19, 2)));
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isOwned());
    const OsCursorShape& shape = cursor->getHandle()->shape();
    EXPECT_EQ(shape.type, OsCursorShape::Type::monochrome);
    EXPECT_EQ(shape.andPlane, andPlane);
    EXPECT_EQ(shape.xorPlane, xorPlane);
    EXPECT_EQ(shape.hotSpot, Point(19, 2));

    std::unique_ptr<OsWindow> window = makeWindow();
    cursor->set();
    EXPECT_STREQ(recordOf(*window), "monochrome");
    // The window must refer to the very native cursor held by the handle, not to an equal copy.
    EXPECT_EQ(static_cast<HeadlessWindow&>(*window).cursorObject(), cursor->getHandle().get());
}

TEST_F(PlatformCursorTest, CopiesShareTheNativeCursorWhichOutlivesTheOriginal)
{
    std::vector<uint8_t> plane(size_t(OsCursorShape::planeStride(16)) * 16, 0);
    IPtr<PlatformCursor> cursor = IPtr<PlatformCursor>::adopt(
        PlatformCursor::createMonochromeCursor(Point(16, 16), plane.data(), plane.data(), Point(0, 0)));
    ASSERT_NE(cursor, nullptr);
    // A weak pointer watches the native cursor without adding a holder; a shared one would keep it
    // alive and make the last check fail.
    std::weak_ptr<OsCursor> handle = cursor->getHandle();
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(cursor->clone());
    // clone() returns the general base type, so the type is confirmed before the static downcast
    // below relies on it.
    ASSERT_TRUE(copy->isTypeOf("PlatformCursor"));
    auto* platformCopy = static_cast<PlatformCursor*>(copy.get());
    EXPECT_EQ(platformCopy->getHandle(), cursor->getHandle());
    // Both copies report ownership of one handle. That works because the shared count, not the
    // flag on either copy, decides when the native cursor goes.
    EXPECT_TRUE(platformCopy->isOwned());
    cursor = nullptr;
    EXPECT_FALSE(handle.expired()) << "the copy still holds it";
    copy = nullptr;
    EXPECT_TRUE(handle.expired()) << "the last holder destroys it";
}

TEST_F(PlatformCursorTest, AnswersItsInterfaceAndTypeNames)
{
    const FUID& id = IPlatformCursor::iid();
    // The identifier is pinned word by word, since callers find the interface by this value and a
    // change would break them.
    EXPECT_EQ(id.getLong1(), 0xE6F7A48Du);
    EXPECT_EQ(id.getLong2(), 0xD8B64DB5u);
    EXPECT_EQ(id.getLong3(), 0xB421442Au);
    EXPECT_EQ(id.getLong4(), 0xCCE06277u);
    IPtr<PlatformCursor> cursor = IPtr<PlatformCursor>::adopt(PlatformCursor::createStockCursor(1));
    // The query starts from the CmObject base, so finding the interface depends on the object's
    // own lookup and not on a compile-time conversion.
    IPtr<IPlatformCursor> face = queryInterface<IPlatformCursor>(static_cast<CmObject*>(cursor.get()));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(static_cast<IPlatformCursor*>(cursor.get()), face.get());
    EXPECT_STREQ(cursor->className(), "PlatformCursor");
    // With true the base classes count as a match; with false only the object's own class does,
    // which is why the same name is refused two lines down.
    EXPECT_TRUE(cursor->isTypeOf("CmObject", true));
    EXPECT_TRUE(cursor->isTypeOf("FObject", true));
    EXPECT_FALSE(cursor->isTypeOf("CmObject", false));
}

} // namespace vorn
