// Test helpers of the curve tests: building curves from point lists and reading their points.
#pragma once

#include "audio/curves/minterpolator.h"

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

} // namespace vorn
