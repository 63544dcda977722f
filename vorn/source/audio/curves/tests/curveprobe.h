// Test helpers of the curve tests: building curves from point lists and reading their points.
#pragma once

#include "audio/curves/minterpolator.h"

#include "base/classfactory.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <utility>
#include <vector>

namespace vorn {

using PointList = std::vector<std::pair<double, double>>;

inline PointList pointsOf(const MInterpolator& curve)
{
    PointList list;
    for (int32_t i = 0; i < curve.countPoints(); ++i)
        list.emplace_back(curve.getPointX(i), curve.getPointY(i));
    return list;
}

inline void addPoints(MInterpolator& curve, const PointList& list)
{
    for (auto [x, y] : list)
        curve.addPoint(MPoint(x, y));
}

// Holds one reference and releases it.
template <class T>
IPtr<T> adopt(T* object)
{
    return IPtr<T>::adopt(object);
}

// A new curve of the class name, owned by the holder; the pointer is null for an unknown name.
inline IPtr<FUnknown> makeCurve(const char* name, MInterpolator*& curve)
{
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName(name));
    curve = static_cast<MInterpolator*>(toCmObject(made.get()));
    return made;
}

// The curve written in its binary form and read back into a new object made by the class name;
// the pointer is null when either step fails.
inline IPtr<FUnknown> rereadByClassName(const MInterpolator& curve, const char* name, MInterpolator*& read)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        if (!curve.writeBinary(writer))
            return {};
    }
    stream->rewind();
    IPtr<FUnknown> made = makeCurve(name, read);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    if (read && !read->readBinary(reader))
        read = nullptr;
    return made;
}

} // namespace vorn
