// UPen: the line state of the draw devices: mode, style, width, colour, opacity and antialiasing.
#pragma once

#include "gui/graphics/ucolor.h"

namespace vorn {

class UPen : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UPen, CmObject)

    // Black, solid, width 1, opacity 1, not antialiased.
    UPen() = default;
    explicit UPen(int32_t standardIndex) : color(standardIndex) {}
    explicit UPen(const UColor& colour) : color(colour) {}
    UPen(const UPen& other);
    UPen& operator=(const UPen& other);
    ~UPen() override = default;

    CmObject* clone() const override { return new UPen(*this); }
    // Colour (its own binary form), int16 mode, int16 style, int32 width, float opacity, bool
    // antialias; true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // A pen has no attribute form: stores nothing and answers false.
    bool store(FAttributes&) const override { return false; }

    int16_t mode = 0;  // 1 merge, 2 not-xor, any other copy
    int16_t style = 0; // 0 solid, any other dotted
    int32_t width = 1;
    UColor color;
    float opacity = 1.0f;
    bool antialias = false;
};

} // namespace vorn
