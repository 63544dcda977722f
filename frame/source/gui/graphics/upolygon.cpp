// The polygon's points, bounds and stored form.
#include "gui/graphics/upolygon.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr int32_t kGrowth = 512;       // values added when the array is full
constexpr int32_t kReadReserve = 4096; // values reserved ahead while reading a stored count

const Rect kInvertedBounds(32000, 32000, -32000, -32000);

FUnknown* createPolygon() { return static_cast<FObject*>(new UPolygon(48)); }

} // namespace

MetaClass UPolygon::metaClass("UPolygon", createPolygon, nullptr, &CmObject::metaClass);

UPolygon::UPolygon(int16_t capacity) : bounds_(kInvertedBounds) { values_.reserve(size_t(std::max<int16_t>(capacity, 0))); }

UPolygon::UPolygon(const UPolygon& other) : CmObject(), bounds_(other.bounds_)
{
    values_.reserve(other.values_.capacity());
    values_ = other.values_;
}

UPolygon& UPolygon::operator=(const UPolygon& other)
{
    values_ = other.values_;
    bounds_ = other.bounds_;
    return *this;
}

void UPolygon::widenBounds(int32_t x, int32_t y)
{
    bounds_.left = std::min(bounds_.left, x);
    bounds_.top = std::min(bounds_.top, y);
    bounds_.right = std::max(bounds_.right, x);
    bounds_.bottom = std::max(bounds_.bottom, y);
}

void UPolygon::moveTo(const Point& point)
{
    values_.clear();
    addPoint(point);
}

void UPolygon::addPoint(int32_t x, int32_t y)
{
    if (values_.size() + 2 > values_.capacity())
        values_.reserve(values_.capacity() + kGrowth);
    values_.push_back(x);
    values_.push_back(y);
    widenBounds(x, y);
}

void UPolygon::setRect(const Rect& rect)
{
    moveTo(Point(rect.left, rect.top));
    addPoint(rect.right, rect.top);
    addPoint(rect.right, rect.bottom);
    addPoint(rect.left, rect.bottom);
    addPoint(rect.left, rect.top);
}

void UPolygon::offset(int32_t dx, int32_t dy)
{
    for (size_t i = 0; i + 1 < values_.size(); i += 2) {
        values_[i] += dx;
        values_[i + 1] += dy;
    }
}

void UPolygon::setPointAt(int32_t index, const Point& point)
{
    values_[size_t(index) * 2] = point.x;
    values_[size_t(index) * 2 + 1] = point.y;
}

bool UPolygon::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    bool ok = streamer.writeInt32(count());
    for (const int32_t value : values_)
        ok = ok && streamer.writeInt32(value);
    return ok;
}

bool UPolygon::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t stored = 0;
    if (!streamer.readInt32(stored) || stored < 0)
        return false;
    values_.clear();
    // The room grows with what is read, so that a damaged count cannot claim the memory at once.
    values_.reserve(size_t(std::min(stored, kReadReserve)));
    for (int32_t i = 0; i < stored; ++i) {
        int32_t value = 0;
        if (!streamer.readInt32(value))
            return false;
        values_.push_back(value);
    }
    return true;
}

} // namespace vorn
