// Tests of the drawing interfaces of editor modules: what reaches the device for each operation
// and mode, wrong objects, the offscreen that is drawn into and read back, and the class records.
#include "gui/os/win/hostdrawdevice.h"

#include "base/classfactory.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// Records the shape calls that reach it and draws nothing.
class RecordingDevice : public UPhysicalDrawDevice
{
public:
    void frameRect(const URect& rect) override { record("frameRect", rect); }
    void fillRect(const URect& rect) override { record("fillRect", rect); }
    void drawArc(const URect& box, float start, float sweep) override
    {
        record("drawArc", box);
        angles.push_back(start);
        angles.push_back(sweep);
    }
    void fillPie(const URect& box, float start, float sweep) override
    {
        record("fillPie", box);
        angles.push_back(start);
        angles.push_back(sweep);
    }
    void framePolygon(const UPolygon& polygon) override { record("framePolygon", polygon.getBounds()); }
    void fillPolygon(const UPolygon& polygon) override { record("fillPolygon", polygon.getBounds()); }
    void drawPolyline(const UPolygon& polygon) override { record("drawPolyline", polygon.getBounds()); }

    void record(const char* name, const Rect& rect)
    {
        calls.push_back(name);
        rects.push_back(rect);
    }

    std::vector<std::string> calls;
    std::vector<Rect> rects;
    std::vector<float> angles;
};

template <class I>
IPtr<I> createByClassId()
{
    FUnknown* made = ClassFactory::instance()->createInstance(I::iid().data());
    return IPtr<I>::adopt(static_cast<I*>(made));
}

} // namespace

TEST(HostDrawDevice, ShapeModesFillFirstAndOutlineSecond)
{
    struct Case
    {
        int32_t mode;
        std::vector<std::string> rectCalls;
        std::vector<std::string> ellipseCalls;
        tresult result;
    };
    const Case cases[] = {
        {0, {"frameRect"}, {"drawArc"}, kResultOk},
        {1, {"fillRect"}, {"fillPie"}, kResultOk},
        {2, {"fillRect", "frameRect"}, {"fillPie", "drawArc"}, kResultOk},
        {3, {}, {}, kResultFalse},
        {-1, {}, {}, kResultFalse},
    };
    for (const Case& c : cases) {
        IPtr<RecordingDevice> device = IPtr<RecordingDevice>::adopt(new RecordingDevice());
        IPtr<HostDrawDevice> host = IPtr<HostDrawDevice>::adopt(new HostDrawDevice(device));
        EXPECT_EQ(host->drawRect(Rect(1, 2, 30, 40), c.mode), c.result) << c.mode;
        EXPECT_EQ(device->calls, c.rectCalls) << c.mode;
        for (const Rect& rect : device->rects)
            EXPECT_EQ(rect, Rect(1, 2, 30, 40));
        device->calls.clear();
        EXPECT_EQ(host->drawEllipse(Rect(0, 0, 10, 10), c.mode), c.result) << c.mode;
        EXPECT_EQ(device->calls, c.ellipseCalls) << c.mode;
        for (size_t i = 0; i + 1 < device->angles.size(); i += 2) {
            EXPECT_EQ(device->angles[i], 0.0f);
            EXPECT_EQ(device->angles[i + 1], 6.2831855f);
        }
    }
}

TEST(HostDrawDevice, PolygonsMustBeHostPolygons)
{
    IPtr<RecordingDevice> device = IPtr<RecordingDevice>::adopt(new RecordingDevice());
    IPtr<HostDrawDevice> host = IPtr<HostDrawDevice>::adopt(new HostDrawDevice(device));
    IPtr<IHostPolygon> polygon = createByClassId<IHostPolygon>();
    ASSERT_NE(polygon, nullptr);
    for (const Point& point : {Point(5, 5), Point(20, 8), Point(9, 30)})
        EXPECT_EQ(polygon->addPoint(point), kResultOk);
    EXPECT_EQ(host->drawPolygon(polygon, 2), kResultOk);
    EXPECT_EQ(host->drawPolyline(polygon), kResultOk);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"fillPolygon", "framePolygon", "drawPolyline"}));
    EXPECT_EQ(device->rects[0], Rect(5, 5, 20, 30));

    IPtr<IHostOffscreen> notAPolygon = createByClassId<IHostOffscreen>();
    device->calls.clear();
    EXPECT_EQ(host->drawPolygon(notAPolygon, 0), kResultFalse);
    EXPECT_EQ(host->drawPolyline(nullptr), kResultFalse);
    EXPECT_TRUE(device->calls.empty());

    polygon->clear();
    CmObject* object = toCmObject(polygon);
    ASSERT_TRUE(object && object->isTypeOf("UHostPolygon", false));
    EXPECT_EQ(static_cast<UHostPolygon*>(object)->getPolygon().count(), 0);
}

TEST(HostDrawDevice, PenBrushAndFontReachTheDevice)
{
    IPtr<RecordingDevice> device = IPtr<RecordingDevice>::adopt(new RecordingDevice());
    IPtr<HostDrawDevice> host = IPtr<HostDrawDevice>::adopt(new HostDrawDevice(device));
    EXPECT_EQ(host->setPen(0xFF0000, 2, 1.0f), kResultOk);
    EXPECT_EQ(device->getPen().color.getRGB(), 0xFF0000u);
    EXPECT_EQ(device->getPen().width, 2);
    EXPECT_EQ(device->getPen().opacity, 1.0f);
    EXPECT_EQ(host->setBrush(0x123456, 0.5f), kResultOk);
    EXPECT_EQ(device->getBrush().color.getRGB(), 0x123456u);
    EXPECT_EQ(device->getBrush().alpha, 0.5f);
    EXPECT_EQ(host->setFont(nullptr, 17, 3, 0.25f), kResultOk);
    EXPECT_EQ(device->getFont().size, 17);
    EXPECT_EQ(device->getFont().flags, 3);
    EXPECT_EQ(device->getFont().floatValue, 0.25f);
    EXPECT_EQ(host->setFontColor(0x00FF00), kResultOk);
    EXPECT_EQ(device->getFont().color.getRGB(), 0x00FF00u);
    EXPECT_EQ(device->getFont().size, 17);
    IPtr<UFont> font = IPtr<UFont>::adopt(new UFont());
    font->setSize(33);
    EXPECT_EQ(host->setFontObject(static_cast<CmObject*>(font.get())), kResultOk);
    EXPECT_EQ(device->getFont().size, 33);
    EXPECT_EQ(host->setFontObject(nullptr), kResultFalse);
    EXPECT_EQ(host->setClipRect(Rect(3, 4, 50, 60)), kResultOk);
    Rect clip;
    EXPECT_EQ(host->getClipRect(clip), kResultOk);
    EXPECT_EQ(clip, Rect(3, 4, 50, 60));
}

TEST(HostDrawDevice, WithoutADeviceNothingHappens)
{
    IPtr<HostDrawDevice> host = IPtr<HostDrawDevice>::adopt(new HostDrawDevice(nullptr));
    Rect clip(1, 2, 3, 4);
    EXPECT_EQ(host->getClipRect(clip), kResultFalse);
    EXPECT_EQ(clip, Rect(1, 2, 3, 4));
    int32_t width = -5;
    EXPECT_EQ(host->getStringWidth(u"text", width), kResultFalse);
    EXPECT_EQ(width, -5);
    EXPECT_EQ(host->drawLine(Point(0, 0), Point(4, 4)), kResultFalse);
    EXPECT_EQ(host->setPen(0, 1, 1.0f), kResultFalse);
    EXPECT_EQ(host->scrollRect(Rect(0, 0, 4, 4), Point(1, 0)), kResultFalse);
    EXPECT_EQ(host->setDevice(nullptr), kResultFalse);
}

TEST(HostOffscreen, MadeOnceItIsDrawnIntoAndReadBack)
{
    IPtr<IHostOffscreen> offscreen = createByClassId<IHostOffscreen>();
    ASSERT_NE(offscreen, nullptr);
    UBitmap* bitmap = nullptr;
    EXPECT_EQ(offscreen->getBitmap(bitmap), kResultFalse);
    EXPECT_EQ(offscreen->create(0, 50), kResultFalse);
    EXPECT_EQ(offscreen->create(100, 50), kResultOk);
    EXPECT_EQ(offscreen->create(100, 50), kResultFalse);
    ASSERT_EQ(offscreen->getBitmap(bitmap), kResultOk);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 100);
    EXPECT_EQ(bitmap->getHeight(), 50);

    IPtr<IHostDrawDevice> device = queryInterface<IHostDrawDevice>(offscreen.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->setBrush(0x00FF00, 1.0f), kResultOk);
    EXPECT_EQ(device->drawRect(Rect(10, 10, 40, 30), 1), kResultOk);
    ASSERT_NE(bitmap->getHandle(), nullptr);
    EXPECT_EQ(bitmap->getHandle()->pixelAt(20, 20) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(bitmap->getHandle()->pixelAt(50, 20) & 0xFFFFFFu, 0x000000u);
    int32_t width = 0;
    EXPECT_EQ(device->getStringWidth(u"Wide text", width), kResultOk);
    EXPECT_GT(width, 0);

    IPtr<UDIBitmap> other = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(8, 8), 32));
    EXPECT_EQ(offscreen->createFromBitmap(static_cast<CmObject*>(other.get())), kResultFalse);
}

TEST(HostOffscreen, DrawsIntoABitmapItIsGiven)
{
    IPtr<IHostOffscreen> offscreen = createByClassId<IHostOffscreen>();
    ASSERT_NE(offscreen, nullptr);
    EXPECT_EQ(offscreen->createFromBitmap(nullptr), kResultFalse);
    IPtr<UDIBitmap> target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(20, 20), 32));
    ASSERT_EQ(offscreen->createFromBitmap(static_cast<CmObject*>(target.get())), kResultOk);
    UBitmap* bitmap = nullptr;
    ASSERT_EQ(offscreen->getBitmap(bitmap), kResultOk);
    EXPECT_EQ(bitmap, target.get());
    IPtr<IHostDrawDevice> device = queryInterface<IHostDrawDevice>(offscreen.get());
    device->setBrush(0x0000FF, 1.0f);
    device->drawRect(Rect(0, 0, 20, 20), 1);
    EXPECT_EQ(target->getHandle()->pixelAt(5, 5) & 0xFFFFFFu, 0x0000FFu);
}

} // namespace vorn
