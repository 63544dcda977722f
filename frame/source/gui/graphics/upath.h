// UPath: a figure that builds itself on a draw device's context, for stroking, filling and
// clipping through the path operations of the draw devices.
#pragma once

#include "base/fobject.h"

namespace vorn {

class OsGraphics;

class UPath : public CmObject
{
public:
    VORN_DECLARE_TYPE(UPath, CmObject)

    // Adds the figures to the context's path, which the device has opened; coordinates are
    // mapped by the transform fields (multiplied by the scale, then moved by the offset).
    virtual void emit(OsGraphics& context) = 0;

    // Written by draw ports before they hand the path on.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t scaleX = 1;
    int32_t scaleY = 1;

protected:
    ~UPath() override = default;
};

} // namespace vorn
