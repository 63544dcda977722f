// UColor: the colour value of the user interface, with its 33 standard colours, its text forms,
// HSV and HSL conversions and the perceptual helpers.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class String;

// Three 16-bit channels holding the 8-bit components in their high bytes. equals/differs compare
// all 16 bits; the catalogued isEqual compares only the 8-bit components.
class UColor : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColor, CmObject)

    static constexpr int32_t kStandardCount = 33;

    // Standard colour 0 (black).
    UColor();
    // Raw 16-bit channel values.
    UColor(uint16_t red, uint16_t green, uint16_t blue) : red(red), green(green), blue(blue) {}
    // From 0x00RRGGBB.
    explicit UColor(uint32_t packed);
    // The standard colour 0 to 32; the caller keeps to that range.
    explicit UColor(int32_t standardIndex);
    // The name parsed as a colour text, else the fallback's channels.
    UColor(const char* name, const UColor& fallback);
    // a's channels with their low bytes cleared, moved toward b by t (truncated toward zero).
    UColor(const UColor& a, const UColor& b, float t);
    UColor(const UColor& other) : CmObject(other), red(other.red), green(other.green), blue(other.blue) {}
    UColor& operator=(const UColor& other)
    {
        red = other.red;
        green = other.green;
        blue = other.blue;
        return *this;
    }
    ~UColor() override = default;

    void setChannels(uint16_t r, uint16_t g, uint16_t b)
    {
        red = r;
        green = g;
        blue = b;
    }
    void setRGB(uint32_t packed);
    // 0x00RRGGBB from the high bytes.
    uint32_t getRGB() const { return (uint32_t(red >> 8) << 16) | (uint32_t(green >> 8) << 8) | (blue >> 8); }
    // getRGB lowest byte first: blue, green, red, then 0.
    void toBytes(uint8_t out[4]) const
    {
        out[0] = uint8_t(blue >> 8);
        out[1] = uint8_t(green >> 8);
        out[2] = uint8_t(red >> 8);
        out[3] = 0;
    }
    // The alpha byte of a packed 0xAARRGGBB colour.
    static uint8_t alphaOf(uint32_t packed) { return uint8_t(packed >> 24); }
    // The drawing layer's 0x00BBGGRR from the high bytes.
    uint32_t toNativeColor() const { return uint32_t(red >> 8) | (uint32_t(green >> 8) << 8) | (uint32_t(blue >> 8) << 16); }
    // 0 to 32; the caller keeps to that range.
    void setStandard(int32_t index);

    bool equals(const UColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
    bool differs(const UColor& o) const { return !equals(o); }

    // The 8-bit complement of each channel.
    void invert();
    // 0.299 R + 0.587 G + 0.114 B over the 16-bit channels, / 65536 (0 to about 0.996).
    float getLuminance() const;
    bool isBrighterThan(float threshold) const { return getLuminance() > threshold; }
    // Weighted squared channel distance; 0 for identical colours, about 0.98 for black and white.
    static float distance(const UColor& a, const UColor& b);
    bool isCloseTo(const UColor& other, float threshold) const { return distance(*this, other) < threshold; }
    // Each channel moves toward the other's by t (truncated toward zero).
    void blend(const UColor& other, float t);

    // HSV and HSL, every value 0 to 255.
    void getHSV(int32_t& hue, int32_t& saturation, int32_t& value) const;
    void setHSV(int32_t hue, int32_t saturation, int32_t value);
    int32_t getHue() const;
    void setHue(int32_t hue);
    int32_t getSaturation() const;
    void setSaturation(int32_t saturation);
    void getHSL(int32_t& hue, int32_t& saturation, int32_t& lightness) const;
    void setHSL(int32_t hue, int32_t saturation, int32_t lightness);
    void setLightness(int32_t lightness);
    int32_t getHSLSaturation() const;
    // Saturation times factor, lightness + 175 modulo 256: a colour that stands out against this one.
    void makeContrasting(float factor);
    void scaleLightness(float factor);
    // The colour transform of skin colour themes: hue shift in degrees, saturation and brightness
    // in percent (-100 to 100).
    void adjust(float hueShift, float saturation, float brightness);

    // Degrees and percent to the 0 to 255 scale and back (rounded up), in place.
    static void hsvFromDegrees(int32_t& h, int32_t& s, int32_t& v);
    static void hsvToDegrees(int32_t& h, int32_t& s, int32_t& v);

    // The translated title of a standard colour; "Unknown Color" outside 0 to 32. The text lives
    // until exit.
    static const char16_t* getStandardColorTitle(int32_t index);
    // The identifier of a standard colour ("black", ...), null outside 0 to 32.
    static const char* getStandardColorName(int32_t index);

    // Parses "#RRGGBB", "$h,s,v" (degrees and percent) or a standard identifier into colour.
    // False, colour unchanged, for a null or empty text and an unknown identifier.
    static bool fromString(const char* text, UColor& colour);
    static bool fromString(const char16_t* text, UColor& colour);
    // Appends the first standard identifier equal in all 16 bits, else "#RRGGBB".
    static void toString(const UColor& colour, String& text);

    // False for an object that is not a UColor; compares the 8-bit components.
    bool isEqual(const CmObject* other) const override;
    // By luminance: -1 darker, 1 brighter, 0 equal.
    int32_t compare(const CmObject* other) const override;
    // The packed 0x00RRGGBB value, whatever the table size.
    uint32_t hash(uint32_t tableSize) const override;
    // Red, blue, green as 16-bit integers; true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Red", "Green", "Blue" with the 16-bit values; restore leaves a channel whose attribute is
    // missing. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new UColor(*this); }

    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

// One channel of the HLS to RGB conversion: m1 and m2 are the lightness bounds, hue in degrees
// (any value; it is wrapped into 0 to 360, and one that is not finite gives m1).
double hlsValue(double m1, double m2, double hue);

} // namespace vorn
