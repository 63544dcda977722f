// HostDrawDevice, HostOffscreen and UHostPolygon: the objects behind the drawing interfaces of
// editors of other modules.
#pragma once

#include "gui/graphics/upolygon.h"
#include "gui/os/win/ihostdrawdevice.h"

namespace vorn {

class UDrawDevice;

// Forwards everything to the wrapped device in its coordinates (a draw port's mapping and clip
// stay in force). GUI thread only.
class HostDrawDevice : public FObject, public IHostDrawDevice
{
public:
    // Retains the device; null makes every operation do nothing.
    explicit HostDrawDevice(UDrawDevice* device);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // Keeps the new device with a reference and lets go of the old one; 1 for none, else 0.
    tresult setDevice(UDrawDevice* device);
    UDrawDevice* getDevice() const { return device_; }

    tresult setPen(uint32_t colour, int32_t width, float opacity) override;
    tresult setBrush(uint32_t colour, float opacity) override;
    tresult setFont(const char16_t* face, int32_t size, int32_t flags, float opacity) override;
    tresult setFontObject(FUnknown* font) override;
    tresult setFontColor(uint32_t colour) override;
    tresult drawLine(const Point& from, const Point& to) override;
    tresult drawRect(const Rect& rect, int32_t mode) override;
    tresult drawEllipse(const Rect& rect, int32_t mode) override;
    tresult drawPolygon(FUnknown* polygon, int32_t mode) override;
    tresult drawPolyline(FUnknown* polygon) override;
    tresult drawString(const char16_t* text, const Rect& rect, uint32_t alignment, int32_t margin) override;
    tresult getStringWidth(const char16_t* text, int32_t& width) override;
    tresult drawBitmap(FUnknown* bitmap, const Rect& source, const Rect& destination) override;
    tresult drawBitmapAt(FUnknown* bitmap, const Point& point) override;
    tresult setClipRect(const Rect& rect) override;
    tresult getClipRect(Rect& rect) override;
    tresult scrollRect(const Rect& rect, const Point& delta) override;
    tresult drawBitmapAlpha(FUnknown* bitmap, const Rect& source, const Rect& destination, uint8_t alpha) override;

    // The full turn that ellipses sweep, in radians.
    static constexpr float kFullTurn = 6.2831855f;

protected:
    ~HostDrawDevice() override;

private:
    UDrawDevice* device_ = nullptr;
};

// A HostDrawDevice over an offscreen of a bitmap of its own, made by one of the create
// operations. GUI thread only.
class HostOffscreen : public HostDrawDevice, public IHostOffscreen
{
public:
    HostOffscreen();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return HostDrawDevice::addRef(); }
    uint32_t release() override { return HostDrawDevice::release(); }

    tresult createFromBitmap(FUnknown* bitmap) override;
    tresult create(int32_t width, int32_t height) override;
    tresult getBitmap(UBitmap*& bitmap) override;

    // The class record creates one, answered as its IHostOffscreen.
    static FUnknown* createInstance();

protected:
    ~HostOffscreen() override;

private:
    tresult drawInto(UBitmap* bitmap);

    UBitmap* bitmap_ = nullptr;
};

// The point list of the polygon operations, 24 points of room at first. GUI thread only.
class UHostPolygon : public CmObject, public IHostPolygon
{
public:
    VORN_DECLARE_CMCLASS(UHostPolygon, CmObject)

    UHostPolygon() = default;
    UHostPolygon(const UHostPolygon& other) : CmObject(other), polygon_(other.polygon_) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UHostPolygon(*this); }

    tresult addPoint(const Point& point) override;
    tresult clear() override;

    const UPolygon& getPolygon() const { return polygon_; }

    // The class record creates one, answered as its IHostPolygon.
    static FUnknown* createInstance();

protected:
    ~UHostPolygon() override = default;

private:
    UPolygon polygon_{48};
};

} // namespace vorn
