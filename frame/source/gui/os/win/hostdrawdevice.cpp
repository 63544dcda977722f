// HostDrawDevice, HostOffscreen and UHostPolygon: forwarding to the framework's draw devices, the
// interface identifiers and the class records.
#include "gui/os/win/hostdrawdevice.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ufonttable.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

// Lets code outside the framework draw through reference-counted wrapper objects. A HostDrawDevice
// turns plain colours, points and rectangles into the framework's own types and passes them to the
// device it holds, answering kResultFalse while it holds none. HostOffscreen starts without a
// device and gains one when a create operation succeeds, after which the inherited drawing
// operations reach its bitmap. UHostPolygon collects points that the polygon operations read back.
// The two class records here tie the creating functions to the interface identifiers.
const MetaClass gHostOffscreenClass(nullptr, &HostOffscreen::createInstance, IHostOffscreen::iid().data(), nullptr);
const MetaClass gHostPolygonClass(nullptr, &UHostPolygon::createInstance, IHostPolygon::iid().data(), nullptr);

// The framework object of the class behind an interface pointer, or null.
template <class T>
T* objectOf(FUnknown* unknown, const char* className)
{
    // The static_cast is unchecked, so className has to name T itself. The isTypeOf test before it
    // is what keeps an object of another class from being treated as a T.
    CmObject* object = toCmObject(unknown);
    return object && object->isTypeOf(className, true) ? static_cast<T*>(object) : nullptr;
}

} // namespace

// The polygon operations look their argument up by this same string, so renaming it here alone
// would make them refuse the polygons.
MetaClass UHostPolygon::metaClass("UHostPolygon", nullptr, nullptr, &CmObject::metaClass);

const FUID& IHostDrawDevice::iid()
{
    // A function-local static is built on first use, so an identifier is ready even when a class
    // record asks for it during static initialisation, and the bytes it hands out stay in place
    // afterwards.
    static const FUID id = FUID::fromInts(0xC2E0503B, 0x2162487B, 0xAE0B1DEF, 0x5C41B8B8);
    return id;
}

const FUID& IHostOffscreen::iid()
{
    static const FUID id = FUID::fromInts(0x23E02587, 0xE5554F77, 0x98869E82, 0xD7FEB4E9);
    return id;
}

const FUID& IHostPolygon::iid()
{
    static const FUID id = FUID::fromInts(0x5C208435, 0xB7864DC6, 0xBD23ED67, 0x324F04E1);
    return id;
}

HostDrawDevice::HostDrawDevice(UDrawDevice* device)
{
    setDevice(device);
}

HostDrawDevice::~HostDrawDevice()
{
    setDevice(nullptr);
}

tresult HostDrawDevice::queryInterface(const uint8_t* iid, void** obj)
{
    // Identifiers not matched here go on to the base class, which settles the answer and the
    // result code.
    if (obj && answerInterface<IHostDrawDevice>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult HostDrawDevice::setDevice(UDrawDevice* device)
{
    // The new device is referenced before the old one is released. Setting the device already held
    // would otherwise risk destroying it when this wrapper has the last reference.
    if (device)
        device->addRef();
    if (device_)
        device_->release();
    device_ = device;
    return device ? kResultOk : kResultFalse;
}

tresult HostDrawDevice::setPen(uint32_t colour, int32_t width, float opacity)
{
    if (!device_)
        return kResultFalse;
    // The pen is built afresh, so nothing of the device's previous pen carries over; what is not
    // set here keeps the UPen defaults.
    UPen pen{UColor(colour)};
    pen.width = width;
    pen.opacity = opacity;
    device_->setPen(pen);
    return kResultOk;
}

tresult HostDrawDevice::setBrush(uint32_t colour, float opacity)
{
    if (!device_)
        return kResultFalse;
    UBrush brush{UColor(colour)};
    brush.alpha = opacity;
    device_->setBrush(brush);
    return kResultOk;
}

tresult HostDrawDevice::setFont(const char16_t* face, int32_t size, int32_t flags, float opacity)
{
    if (!device_)
        return kResultFalse;
    // Works on a copy of the device's current font. When no font table exists or the face is not
    // found, that copy stays in use and the call still succeeds with the new size, flags and
    // opacity.
    UFont font(device_->getFont());
    if (face && *face) {
        if (UFontTable* table = UFontTable::instance())
            if (UFontDesc* installed = table->findFont(ConstString(face)))
                font = *installed;
    }
    font.setSize(size);
    // Only the low 16 bits of the flags are kept: 0x10001 arrives as 1.
    font.setFlags(int16_t(flags));
    font.floatValue = opacity;
    device_->setFont(font);
    return kResultOk;
}

tresult HostDrawDevice::setFontObject(FUnknown* font)
{
    UFont* object = objectOf<UFont>(font, "UFont");
    if (!device_ || !object)
        return kResultFalse;
    device_->setFont(*object);
    return kResultOk;
}

tresult HostDrawDevice::setFontColor(uint32_t colour)
{
    if (!device_)
        return kResultFalse;
    // Changes the colour on a copy of the current font and sets it back, so face and size stay as
    // they were.
    UFont font(device_->getFont());
    font.setColor(UColor(colour));
    device_->setFont(font);
    return kResultOk;
}

tresult HostDrawDevice::drawLine(const Point& from, const Point& to)
{
    if (!device_)
        return kResultFalse;
    device_->moveTo(UPoint(from));
    device_->lineTo(UPoint(to));
    return kResultOk;
}

tresult HostDrawDevice::drawRect(const Rect& rect, int32_t mode)
{
    if (!device_ || mode < 0 || mode > 2)
        return kResultFalse;
    const URect box(rect);
    // Mode 2 passes both tests. The fill comes first so that it cannot cover the outline.
    if (mode != 0)
        device_->fillRect(box);
    if (mode != 1)
        device_->frameRect(box);
    return kResultOk;
}

tresult HostDrawDevice::drawEllipse(const Rect& rect, int32_t mode)
{
    if (!device_ || mode < 0 || mode > 2)
        return kResultFalse;
    const URect box(rect);
    // A pie or arc from angle 0 over a full turn closes into the whole ellipse inscribed in the
    // box.
    if (mode != 0)
        device_->fillPie(box, 0.0f, kFullTurn);
    if (mode != 1)
        device_->drawArc(box, 0.0f, kFullTurn);
    return kResultOk;
}

tresult HostDrawDevice::drawPolygon(FUnknown* polygon, int32_t mode)
{
    UHostPolygon* object = objectOf<UHostPolygon>(polygon, "UHostPolygon");
    // All conditions are tested before any drawing, so a wrong object or a mode such as 3 leaves
    // the device untouched.
    if (!device_ || !object || mode < 0 || mode > 2)
        return kResultFalse;
    if (mode != 0)
        device_->fillPolygon(object->getPolygon());
    if (mode != 1)
        device_->framePolygon(object->getPolygon());
    return kResultOk;
}

tresult HostDrawDevice::drawPolyline(FUnknown* polygon)
{
    UHostPolygon* object = objectOf<UHostPolygon>(polygon, "UHostPolygon");
    if (!device_ || !object)
        return kResultFalse;
    device_->drawPolyline(object->getPolygon());
    return kResultOk;
}

tresult HostDrawDevice::drawString(const char16_t* text, const Rect& rect, uint32_t alignment, int32_t margin)
{
    if (!device_ || !text)
        return kResultFalse;
    device_->drawString(text, URect(rect), alignment, margin);
    return kResultOk;
}

tresult HostDrawDevice::getStringWidth(const char16_t* text, int32_t& width)
{
    if (!device_ || !text)
        return kResultFalse;
    width = device_->getStringWidth(text);
    return kResultOk;
}

tresult HostDrawDevice::drawBitmap(FUnknown* bitmap, const Rect& source, const Rect& destination)
{
    UBitmap* object = objectOf<UBitmap>(bitmap, "UBitmap");
    if (!device_ || !object)
        return kResultFalse;
    device_->drawBitmap(object, URect(source), URect(destination), 3);
    return kResultOk;
}

tresult HostDrawDevice::drawBitmapAt(FUnknown* bitmap, const Point& point)
{
    UBitmap* object = objectOf<UBitmap>(bitmap, "UBitmap");
    if (!device_ || !object)
        return kResultFalse;
    device_->drawBitmapAt(object, UPoint(point), 0);
    return kResultOk;
}

tresult HostDrawDevice::setClipRect(const Rect& rect)
{
    if (!device_)
        return kResultFalse;
    device_->setClipRect(URect(rect));
    return kResultOk;
}

tresult HostDrawDevice::getClipRect(Rect& rect)
{
    if (!device_)
        return kResultFalse;
    // The caller's rectangle is written only after the device has filled the local one.
    URect clip;
    device_->getClipRect(clip);
    rect = clip;
    return kResultOk;
}

tresult HostDrawDevice::scrollRect(const Rect& rect, const Point& delta)
{
    // The type test must precede the cast below, because only a draw port can lead to a view and
    // from there to the native window.
    if (!device_ || !device_->isTypeOf("UDrawPort", true))
        return kResultFalse;
    UView* view = static_cast<UDrawPort*>(device_)->getView();
    UWindow* window = view ? view->getWindow() : nullptr;
    IPlatformWindow* platform = window ? window->getPlatformWindow() : nullptr;
    if (!platform)
        return kResultFalse;
    // The platform window expects window coordinates, so the view's offset is added to the
    // rectangle. With an offset of (10, 20), the rectangle 0, 0, 100, 50 becomes 10, 20, 110, 70.
    // The delta is a distance and needs no offset.
    UPoint offset(0, 0);
    view->addOffsetToWindow(offset);
    const URect moved(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y);
    platform->scrollRect(moved, UPoint(delta));
    return kResultOk;
}

tresult HostDrawDevice::drawBitmapAlpha(FUnknown* bitmap, const Rect& source, const Rect& destination, uint8_t alpha)
{
    UBitmap* object = objectOf<UBitmap>(bitmap, "UBitmap");
    if (!device_ || !object)
        return kResultFalse;
    device_->drawBitmapAlpha(object, URect(source), URect(destination), alpha, 6);
    return kResultOk;
}

HostOffscreen::HostOffscreen() : HostDrawDevice(nullptr)
{
}

HostOffscreen::~HostOffscreen()
{
    // Lets go of the offscreen before the bitmap it draws into. The base destructor then finds no
    // device and releases nothing twice.
    setDevice(nullptr);
    if (bitmap_)
        bitmap_->release();
}

FUnknown* HostOffscreen::createInstance()
{
    // The object inherits FUnknown along several paths; the cast picks the one belonging to the
    // interface the class record is registered under.
    return static_cast<IHostOffscreen*>(new HostOffscreen());
}

tresult HostOffscreen::queryInterface(const uint8_t* iid, void** obj)
{
    // The fallback to HostDrawDevice makes the same object answer IHostDrawDevice too, which is
    // how a caller gets to draw into the offscreen.
    if (obj && answerInterface<IHostOffscreen>(this, iid, obj))
        return kResultOk;
    return HostDrawDevice::queryInterface(iid, obj);
}

// Shared last step of both create operations; they make sure that the bitmap is not null and that
// none is held yet. Without a native context nothing is stored, so a later create can still
// succeed.
tresult HostOffscreen::drawInto(UBitmap* bitmap)
{
    auto* offscreen = new UOffscreen(bitmap, nullptr);
    if (!offscreen->getNativeContext()) {
        offscreen->release();
        return kResultFalse;
    }
    bitmap->addRef();
    bitmap_ = bitmap;
    setDevice(offscreen);
    // setDevice took its own reference, so the one from creation is given up here and the wrapper
    // alone keeps the offscreen alive.
    offscreen->release();
    return kResultOk;
}

tresult HostOffscreen::createFromBitmap(FUnknown* bitmap)
{
    UBitmap* object = objectOf<UBitmap>(bitmap, "UBitmap");
    // A held bitmap is not replaced before destruction, so one HostOffscreen serves a single
    // bitmap for its lifetime.
    if (bitmap_ || !object)
        return kResultFalse;
    return drawInto(object);
}

tresult HostOffscreen::create(int32_t width, int32_t height)
{
    if (bitmap_ || width < 1 || height < 1)
        return kResultFalse;
    // The local pointer owns the creation reference and drops it on every return. On success the
    // bitmap lives on through the reference drawInto added.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    if (!bitmap->hasPixels())
        return kResultFalse;
    return drawInto(bitmap);
}

tresult HostOffscreen::getBitmap(UBitmap*& bitmap)
{
    // setDevice is public and can swap the device while bitmap_ stays, so the bitmap is answered
    // only while an offscreen is still the device. On failure the caller's pointer is left
    // unchanged.
    if (!bitmap_ || !getDevice() || !getDevice()->isTypeOf("UOffscreen", true))
        return kResultFalse;
    bitmap = bitmap_;
    return kResultOk;
}

FUnknown* UHostPolygon::createInstance()
{
    // Answers the IHostPolygon side of the object, matching the identifier in its class record.
    return static_cast<IHostPolygon*>(new UHostPolygon());
}

tresult UHostPolygon::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IHostPolygon>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

tresult UHostPolygon::addPoint(const Point& point)
{
    polygon_.addPoint(point);
    return kResultOk;
}

tresult UHostPolygon::clear()
{
    polygon_.clear();
    return kResultOk;
}

} // namespace vorn
