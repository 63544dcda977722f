// UColor: the standard colour table, text forms, colour-space conversions and persistence.
#include "gui/graphics/ucolor.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fstring.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslatedstring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// Keeps a colour as three 16-bit channels, with the 8-bit value in the high byte, and converts it
// to and from names, hex text, HSV, HSL and stored forms. Text goes through parseColor, which ends
// in setChannels, setHSV or setStandard. The setters for a single hue, saturation or lightness
// read the colour out, replace one value and write it back; as those conversions cut to whole
// numbers, such a trip can shift a channel slightly. HSV and HSL values run from 0 to 255, hue
// included, and hsvFromDegrees and hsvToDegrees translate to degrees and percent.
struct StandardColor
{
    const char* name;
    uint32_t rgb;
};

// A standard colour's index is its place in this table, and kTitles must keep the same order.
// Entries may share a value, as gray5 and gray10 do; toString then writes the first.
const StandardColor kStandard[UColor::kStandardCount] = {
    {"black", 0x000000},        {"white", 0xFFFFFF},      {"gray5", 0xEBEBEB},        {"gray10", 0xEBEBEB},
    {"gray20", 0xDEDEDE},       {"gray30", 0xC8C8C8},     {"gray40", 0xB4B4B4},       {"gray50", 0xA0A0A0},
    {"gray60", 0x8C8C8C},       {"gray70", 0x787878},     {"gray80", 0x6E6E6E},       {"gray90", 0x505050},
    {"red", 0xFF0000},          {"lightred", 0xFF7D7D},   {"darkred", 0x5A0000},      {"green", 0x00FF00},
    {"lightgreen", 0x8CFF8C},   {"darkgreen", 0x005A00},  {"blue", 0x0000FF},         {"lightblue", 0x99C1FF},
    {"darkblue", 0x00005A},     {"magenta", 0xFF00FF},    {"lightmagenta", 0xFFA3FF}, {"darkmagenta", 0x700070},
    {"yellow", 0xFFFF00},       {"lightyellow", 0xFFFFC8}, {"darkyellow", 0x646400},  {"orange", 0xFFA500},
    {"lightorange", 0xFFD564},  {"darkorange", 0x9F6700}, {"gold", 0xFFCC66},         {"black50", 0x323232},
    {"black70", 0x464646},
};

const UTranslatedString kTitles[UColor::kStandardCount] = {
    UTranslatedString("Black"),        UTranslatedString("White"),        UTranslatedString("Gray 5"),
    UTranslatedString("Gray 10"),      UTranslatedString("Gray 20"),      UTranslatedString("Gray 30"),
    UTranslatedString("Gray 40"),      UTranslatedString("Gray 50"),      UTranslatedString("Gray 60"),
    UTranslatedString("Gray 70"),      UTranslatedString("Gray 80"),      UTranslatedString("Gray 90"),
    UTranslatedString("Red"),          UTranslatedString("Light Red"),    UTranslatedString("Dark Red"),
    UTranslatedString("Green"),        UTranslatedString("Light Green"),  UTranslatedString("Dark Green"),
    UTranslatedString("Blue"),         UTranslatedString("Light Blue"),   UTranslatedString("Dark Blue"),
    UTranslatedString("Magenta"),      UTranslatedString("Light Magenta"), UTranslatedString("Dark Magenta"),
    UTranslatedString("Yellow"),       UTranslatedString("Light Yellow"), UTranslatedString("Dark Yellow"),
    UTranslatedString("Orange"),       UTranslatedString("Light Orange"), UTranslatedString("Dark Orange"),
    UTranslatedString("Gold"),         UTranslatedString("Black 50"),     UTranslatedString("Black 70"),
};

FUnknown* createColor()
{
    return static_cast<CmObject*>(new UColor());
}

// The mask wraps rather than clamps: 255 becomes 0xFF00, 256 becomes 0.
uint16_t channel8(int32_t component)
{
    return uint16_t((component & 0xFF) << 8);
}

int32_t hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An optionally signed decimal integer at pos; 0 and pos unchanged when there is none. Values
// beyond the 32-bit range saturate.
int32_t readInteger(const std::string& text, size_t& pos)
{
    // p runs ahead and pos moves just when digits were found, so a lone sign is not consumed.
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || text[p] < '0' || text[p] > '9')
        return 0;
    int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        // Held at one above INT32_MAX on each step, so a long run of digits cannot overflow the
        // int64_t and -2147483648 can still be formed.
        value = std::min<int64_t>(value * 10 + (text[p] - '0'), int64_t(INT32_MAX) + 1);
        ++p;
    }
    pos = p;
    if (negative)
        value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Reads #RRGGBB, a $ form with hue in degrees and saturation and value in percent, or a standard
// name, which must match exactly, case included. On failure the colour is untouched.
bool parseColor(const std::string& text, UColor& colour)
{
    if (text.empty())
        return false;
    if (text.size() == 7 && text[0] == '#') {
        // Digits that do not parse leave that component and the following ones at 0.
        int32_t components[3] = {0, 0, 0};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t high = hexDigit(text[1 + 2 * i]);
            const int32_t low = hexDigit(text[2 + 2 * i]);
            if (high < 0 || low < 0)
                break;
            components[i] = high * 16 + low;
        }
        colour.setChannels(channel8(components[0]), channel8(components[1]), channel8(components[2]));
        return true;
    }
    if (text[0] == '$') {
        size_t pos = 0;
        while (pos < text.size() && (isBlank(text[pos]) || text[pos] == '$'))
            ++pos;
        int32_t values[3] = {readInteger(text, pos), 0, 0};
        for (int32_t i = 1; i < 3; ++i) {
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
            if (pos >= text.size())
                break;
            // The separator's kind is not checked, so $120,50,100 and $120;50;100 read alike.
            // Values left out stay 0.
            ++pos; // the separator
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
            values[i] = readInteger(text, pos);
        }
        // The hue turns around the circle both ways: -120 is 240.
        int32_t h = (values[0] % 360 + 360) % 360;
        int32_t s = std::clamp(values[1], 0, 100);
        int32_t v = std::clamp(values[2], 0, 100);
        UColor::hsvFromDegrees(h, s, v);
        colour.setHSV(h, s, v);
        return true;
    }
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        if (text == kStandard[i].name) {
            colour.setStandard(i);
            return true;
        }
    }
    return false;
}

int32_t truncateToInt(double value)
{
    // Converting a double outside the int32_t range is undefined, so it saturates here. The
    // negated tests also catch NaN, which ends as 0.
    if (!(value > double(INT32_MIN)) || !(value < double(INT32_MAX)))
        return value > 0 ? INT32_MAX : (value < 0 ? INT32_MIN : 0);
    return int32_t(value);
}


// Expects 0 to 1: 1 gives 0xFF00, while a larger value wraps through the mask instead of stopping
// at the top.
uint16_t channelFromUnit(double component)
{
    return uint16_t((truncateToInt(component * 255) & 0xFF) << 8);
}

} // namespace

// Reads one channel off the HSL hue circle: it climbs from m1 to m2 over 0 to 60 degrees, stays at
// m2 up to 180, falls back by 240 and rests at m1. Callers ask for red at hue + 120, green at hue
// and blue at hue - 120, so hue 0 gives red m2 and the other two m1.
double hlsValue(double m1, double m2, double hue)
{
    // A hue far out of range (a huge shift from a setting) is first cut to its remainder: turn
    // after turn it would take millions of them, and beyond the doubles' precision it would never
    // arrive. The usual hues, at most a turn or two out, keep the cheaper turns. A hue that is not
    // finite has no remainder and falls through to the lower bound.
    if (hue < -720 || hue >= 1080)
        hue = std::fmod(hue, 360.0);
    while (hue < 0)
        hue += 360;
    while (hue >= 360)
        hue -= 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

MetaClass UColor::metaClass("UColor", &createColor, nullptr, &CmObject::metaClass);

UColor::UColor()
{
    setStandard(0);
}

UColor::UColor(uint32_t packed)
{
    setRGB(packed);
}

// The argument's signedness decides between this and the packed constructor: UColor(1) is white,
// UColor(1u) a blue close to black.
UColor::UColor(int32_t standardIndex)
{
    setStandard(standardIndex);
}

UColor::UColor(const char* name, const UColor& fallback)
{
    // A null name counts as unreadable too and takes the fallback.
    if (!fromString(name, *this))
        *this = fallback;
}

UColor::UColor(const UColor& a, const UColor& b, float t)
{
    auto mix = [t](uint16_t from, uint16_t to) {
        // Unlike in blend the start loses its low byte, so t 0 gives it back cut to 8 bits. Black
        // to white at 0.5 gives 0x7F80.
        const int32_t start = from & 0xFF00;
        return uint16_t(truncateToInt(start + (double(to) - start) * t));
    };
    red = mix(a.red, b.red);
    green = mix(a.green, b.green);
    blue = mix(a.blue, b.blue);
}

void UColor::setRGB(uint32_t packed)
{
    red = channel8(int32_t(packed >> 16));
    green = channel8(int32_t(packed >> 8));
    blue = channel8(int32_t(packed));
}

void UColor::setStandard(int32_t index)
{
    // Indices out of range are clamped: -1 gives black, one too large the last entry.
    setRGB(kStandard[std::clamp(index, 0, kStandardCount - 1)].rgb);
}

void UColor::invert()
{
    // Mirrors around 0xFF00, the largest value channel8 gives, so 0 and 0xFF00 change places.
    red = uint16_t(0xFF00 - red);
    green = uint16_t(0xFF00 - green);
    blue = uint16_t(0xFF00 - blue);
}

float UColor::getLuminance() const
{
    // Divided by 65536, so white at 0xFF00 gives about 0.996 and the result stays below 1.
    return float((0.299 * red + 0.587 * green + 0.114 * blue) / 65536.0);
}

// A weighted sum of squares with no root taken, so twice the difference gives four times the
// distance. Black to white is about 0.983.
float UColor::distance(const UColor& a, const UColor& b)
{
    const double dr = (double(a.red) - b.red) * 30 / 255;
    const double dg = (double(a.green) - b.green) * 59 / 255;
    const double db = (double(a.blue) - b.blue) * 11 / 255;
    return float((dr * dr + dg * dg + db * db) / 300000000.0);
}

void UColor::blend(const UColor& other, float t)
{
    auto mix = [t](uint16_t from, uint16_t to) {
        return uint16_t(truncateToInt(from + (double(to) - from) * t));
    };
    red = mix(red, other.red);
    green = mix(green, other.green);
    blue = mix(blue, other.blue);
}

// Value is the largest channel and saturation the spread relative to it. A grey has no hue and
// reports 0.
void UColor::getHSV(int32_t& hue, int32_t& saturation, int32_t& value) const
{
    const int32_t r = red >> 8, g = green >> 8, b = blue >> 8;
    const int32_t v = std::max({r, g, b});
    const int32_t mn = std::min({r, g, b});
    value = v;
    hue = 0;
    saturation = 0;
    if (v == 0)
        return;
    saturation = int32_t(float((v - mn) * 255) / float(v));
    // Zero here means v equals mn, as a spread of 1 already gives at least 1. Returning now avoids
    // dividing by a delta of 0.
    if (saturation == 0)
        return;
    const float delta = float(v - mn);
    const float cr = float(v - r) / delta, cg = float(v - g) / delta, cb = float(v - b) / delta;
    float h;
    if (r == v)
        h = cb - cg;
    else if (g == v)
        h = 2 + cr - cb;
    else
        h = 4 + cg - cr;
    if (h < 0)
        h += 6;
    // h counts sixths of the circle: for pure blue cr and cg are 1, so h is 4 and the hue 170.
    hue = int32_t(double(h) / 6 * 255);
}

void UColor::setHSV(int32_t hue, int32_t saturation, int32_t value)
{
    int32_t r, g, b;
    if (saturation == 0) {
        r = g = b = value;
    } else {
        // 256 rather than 255 keeps hue 255 inside sector 5, at 5.98. A hue of 256 or more reaches
        // sector 6 and comes out black through the default case.
        const double x = double(hue) * 6 / 256;
        // A negative hue is no colour: truncation alone would put hues just below 0 into
        // sector 0 with a negative fraction.
        const int32_t sector = hue < 0 ? -1 : truncateToInt(x);
        const double f = x - sector;
        const double s = saturation / 255.0;
        // p is the lowest channel, q falls and t rises across the sector.
        const int32_t p = truncateToInt((1 - s) * value);
        const int32_t q = truncateToInt((1 - s * f) * value);
        const int32_t t = truncateToInt((1 - s * (1 - f)) * value);
        switch (sector) {
        case 0: r = value; g = t; b = p; break;
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        case 5: r = value; g = p; b = q; break;
        default: r = g = b = 0; break;
        }
    }
    red = channel8(r);
    green = channel8(g);
    blue = channel8(b);
}

int32_t UColor::getHue() const
{
    int32_t h, s, v;
    getHSV(h, s, v);
    return h;
}

void UColor::setHue(int32_t hue)
{
    int32_t h, s, v;
    getHSV(h, s, v);
    setHSV(hue, s, v);
}

int32_t UColor::getSaturation() const
{
    int32_t h, s, v;
    getHSV(h, s, v);
    return s;
}

// A grey reports hue 0, so giving it saturation tints it red.
void UColor::setSaturation(int32_t saturation)
{
    int32_t h, s, v;
    getHSV(h, s, v);
    setHSV(h, saturation, v);
}

// Lightness is the mean of the largest and smallest channel, cut to a whole number: pure red gives
// hue 0, saturation 255 and lightness 127, from 127.5.
void UColor::getHSL(int32_t& hue, int32_t& saturation, int32_t& lightness) const
{
    const double r = (red >> 8) / 255.0, g = (green >> 8) / 255.0, b = (blue >> 8) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx != mn) {
        const double delta = mx - mn;
        s = l <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
        if (r == mx)
            h = (g - b) / delta;
        else if (g == mx)
            h = 2 + (b - r) / delta;
        else
            h = 4 + (r - g) / delta;
        h /= 6;
        if (h < 0)
            h += 1;
    }
    hue = truncateToInt(h * 255);
    saturation = truncateToInt(s * 255);
    lightness = truncateToInt(l * 255);
}

void UColor::setHSL(int32_t hue, int32_t saturation, int32_t lightness)
{
    const double l = lightness / 255.0, s = saturation / 255.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    if (saturation == 0) {
        red = green = blue = channelFromUnit(l);
        return;
    }
    // Here 255 is the full circle, unlike the 256 in setHSV, so hue 255 equals hue 0. A hue past
    // either end is fine, as hlsValue wraps it.
    const double degrees = hue / 255.0 * 360;
    red = channelFromUnit(hlsValue(m1, m2, degrees + 120));
    green = channelFromUnit(hlsValue(m1, m2, degrees));
    blue = channelFromUnit(hlsValue(m1, m2, degrees - 120));
}

void UColor::setLightness(int32_t lightness)
{
    int32_t h, s, l;
    getHSL(h, s, l);
    setHSL(h, s, lightness);
}

int32_t UColor::getHSLSaturation() const
{
    int32_t h, s, l;
    getHSL(h, s, l);
    return s;
}

void UColor::makeContrasting(float factor)
{
    int32_t h, s, l;
    getHSL(h, s, l);
    // Lightness moves on by 175 around a circle of 256: 0 becomes 175, 200 becomes 119.
    setHSL(h, truncateToInt(double(s) * factor), (l + 175) % 256);
}

void UColor::scaleLightness(float factor)
{
    int32_t h, s, l;
    getHSL(h, s, l);
    // Multiplying a lightness of 0 would leave black as it is, so a factor above 1 sets it from
    // the excess: 1.5 gives 127.
    int32_t scaled = (l == 0 && factor > 1) ? truncateToInt((double(factor) - 1) * 255)
                                            : truncateToInt(double(l) * factor);
    setHSL(h, s, std::min(scaled, 255));
}

void UColor::adjust(float hueShift, float saturation, float brightness)
{
    // The transform with all three at 0 is the identity; the HSL round trip is not exact.
    if (hueShift == 0 && saturation == 0 && brightness == 0)
        return;
    // Degrees become the 0 to 255 scale of getHSL, so 180 gives 127; the sum with h may pass the
    // circle's end, which hlsValue wraps.
    const int32_t hueDelta = truncateToInt(hueShift / 360.0f * 255.0f);
    const int32_t sign = brightness < 0 ? -1 : (brightness > 0 ? 1 : 0);
    const float amount = std::clamp(std::fabs(brightness) / 100.0f, 0.0f, 1.0f);
    const float satFactor = std::clamp(saturation / 100.0f, -1.0f, 1.0f) + 1.0f;
    int32_t h, s, l;
    getHSL(h, s, l);
    const float k = (amount * 0.5f + 1.0f) * (amount * 0.5f + 1.0f);
    float base = 1.0f - float(l) / 255.0f;
    float exponent = k;
    // Darkening: the 0.1 keeps base above 0 for white, which otherwise would not move. At
    // brightness -100 a lightness of 255 becomes 188.
    if (sign < 0) {
        base = base * 0.9f + 0.1f;
        exponent = 1.0f / k;
    }
    // At brightness 0 the exponent is 1 and the lightness stays as read; at 100 it is 2.25, and
    // 127 becomes 200.
    const int32_t newL = truncateToInt((base - std::pow(base, exponent)) * 255.0f + float(l));
    const int32_t newS = std::clamp(truncateToInt(float(s) * satFactor), 0, 255);
    setHSL(h + hueDelta, newS, newL);
}

void UColor::hsvFromDegrees(int32_t& h, int32_t& s, int32_t& v)
{
    h = truncateToInt(std::ceil(h / 360.0 * 255));
    s = truncateToInt(std::ceil(s * 255 / 100.0));
    v = truncateToInt(std::ceil(v * 255 / 100.0));
}

// Rounds up like its counterpart, so a trip through both can gain a step: 90 degrees becomes 64
// and then 91.
void UColor::hsvToDegrees(int32_t& h, int32_t& s, int32_t& v)
{
    h = truncateToInt(std::ceil(h * 360 / 255.0));
    s = truncateToInt(std::ceil(s / 255.0 * 100));
    v = truncateToInt(std::ceil(v / 255.0 * 100));
}

const char16_t* UColor::getStandardColorTitle(int32_t index)
{
    if (index < 0 || index >= kStandardCount)
        return u"Unknown Color";
    return kTitles[index].text();
}

// Null marks an index outside the table, where getStandardColorTitle answers a fixed text.
const char* UColor::getStandardColorName(int32_t index)
{
    return index >= 0 && index < kStandardCount ? kStandard[index].name : nullptr;
}

bool UColor::fromString(const char* text, UColor& colour)
{
    return text && parseColor(std::string(text), colour);
}

bool UColor::fromString(const char16_t* text, UColor& colour)
{
    if (!text)
        return false;
    // Colour texts are ASCII; anything else matches no form.
    std::string narrow;
    for (const char16_t* p = text; *p; ++p)
        narrow += *p < 128 ? char(*p) : '\x7F';
    return parseColor(narrow, colour);
}

// Writes a standard name when one matches, else #RRGGBB; fromString reads both forms. The hex form
// drops the low byte of each channel.
void UColor::toString(const UColor& colour, String& text)
{
    for (int32_t i = 0; i < kStandardCount; ++i) {
        if (colour.equals(UColor(i))) {
            text.append8(kStandard[i].name);
            return;
        }
    }
    // The # sign, six digits and the closing zero fill the 8 bytes exactly.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", colour.red >> 8, colour.green >> 8, colour.blue >> 8);
    text.append8(buffer);
}

bool UColor::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("UColor"))
        return false;
    return static_cast<const UColor*>(other)->getRGB() == getRGB();
}

// Orders by luminance, so different colours can compare as 0, and a 0 does not imply isEqual.
int32_t UColor::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("UColor"))
        return CmObject::compare(other);
    const float mine = getLuminance(), theirs = static_cast<const UColor*>(other)->getLuminance();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

uint32_t UColor::hash(uint32_t) const
{
    // The same packed value that isEqual compares, so equal colours have equal hashes.
    return getRGB();
}

// The stored order is red, blue, green, and writeBinary must match it. Channels above 0x7FFF
// travel as negative int16_t values, and the cast back to uint16_t restores them.
bool UColor::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    int16_t r = 0, b = 0, g = 0;
    s.readInt16(r);
    s.readInt16(b);
    s.readInt16(g);
    setChannels(uint16_t(r), uint16_t(g), uint16_t(b));
    return archive.getResult() == 0;
}

bool UColor::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    s.writeInt16(int16_t(red));
    s.writeInt16(int16_t(blue));
    s.writeInt16(int16_t(green));
    return archive.getResult() == 0;
}

// Stored under names and with the full 16 bits, so the order does not matter here as it does in
// the binary form.
bool UColor::store(FAttributes& attributes) const
{
    attributes.setInt("Red", red);
    attributes.setInt("Green", green);
    attributes.setInt("Blue", blue);
    return true;
}

bool UColor::restore(const FAttributes& attributes)
{
    attributes.getUInt16("Red", red);
    attributes.getUInt16("Green", green);
    attributes.getUInt16("Blue", blue);
    return true;
}

} // namespace vorn
