// The pan and input-gain values of the mixer channels.
#include "vstmixer/vstchannelvalues.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "gui/app/ucontroller.h"
#include "vstmixer/gaincurve.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Converts control positions and meter levels to display text, and typed text back to positions.
// Pan and input gain share a scale of 0 to 32767 with its centre at 16383.5; pan runs along it
// linearly, input gain logarithmically. The parsing helpers read what the toString methods write,
// so a changed text format needs its reader changed too. Typed text reaches a value through
// editFloat or editInt. The combined pan value keeps no position of its own and works on a primary
// and an optional secondary value, while the channel meter keeps a list of levels beside a list of
// maxima.
FUnknown* createPanValue()
{
    return static_cast<CmObject*>(new VSTPanValue());
}

FUnknown* createInputGainValue()
{
    return static_cast<CmObject*>(new VSTInputGainValue());
}

FUnknown* createPanVolumeValue()
{
    return static_cast<CmObject*>(new VSTPanVolumeValue());
}

FUnknown* createMeterFloatValue()
{
    return static_cast<CmObject*>(new VstMeterFloatValue());
}

FUnknown* createChannelMeterValue()
{
    // The class has IMeterValue as a second base, so the step through CmObject settles which base
    // the returned pointer is taken from.
    return static_cast<CmObject*>(new VstChannelMeterValue());
}

// The tag is what tells a level meter from a maximum meter, as both are otherwise built alike with
// the same top.
IPtr<UFloatValue> newMeter(int32_t tag)
{
    auto meter = IPtr<UFloatValue>::adopt(new VstMeterFloatValue(VstChannelMeterValue::kMeterTop));
    meter->setTag(tag);
    return meter;
}

// Gives a copied channel meter its own meter object, so that the two do not move together. The
// meter must not be null, as clone is called through it.
IPtr<UFloatValue> copyOf(const IPtr<UFloatValue>& meter)
{
    return IPtr<UFloatValue>::adopt(static_cast<UFloatValue*>(meter->clone()));
}


constexpr float kScaleTop = 32767.0f;
constexpr float kScaleCentre = 16383.5f;
constexpr double kSilenceLevel = 1e-5;
constexpr double kLowestGain = 1.0 / 256.0;

double decibelsOf(double gain)
{
    return 20.0 * std::log10(gain);
}

// The first number at or after the position, sign included; false when there is none.
bool firstNumberFrom(const std::string& text, size_t from, double& number)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char* start = text.c_str() + i;
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        // strtod also reads words such as "inf" and "nan"; those are passed over and the scan goes
        // on one character later. On failure the caller's number stays untouched.
        if (end != start && std::isfinite(value)) {
            number = value;
            return true;
        }
    }
    return false;
}

// The fraction of the pan range at which one side has the level (dB) under the pan law b: the
// left side when left, else the right side. Below -100 dB the other side has it all, above 0 dB
// this side.
double sideFraction(double level, bool left, double b)
{
    if (level < -100.0)
        return left ? 1.0 : 0.0;
    if (level > 0.0)
        return left ? 0.0 : 1.0;
    // These formulas undo the ones in VSTPanValue::toString, where a side falls from 1 to b over
    // one half of the range and from b to 0 over the other. With b = 0.5, a left level of -20 dB
    // is g = 0.1, giving 1 - 0.1 / 1 = 0.9. As g is at most 1 here, g > b implies b < 1, so b - 1
    // is not zero where it divides.
    const double g = std::pow(10.0, level / 20.0);
    if (left)
        return g > b ? (g - 1.0) / (2.0 * (b - 1.0)) : 1.0 - g / (2.0 * b);
    return g > b ? (1.0 - g) / (2.0 * (b - 1.0)) + 1.0 : g / (2.0 * b);
}

// One level of the side-levels text at from: a number, or "-oo" for silence; the position after
// it in from. False when there is none there (blanks skipped).
bool sideLevelFrom(const std::string& text, size_t& from, double& level)
{
    const size_t start = text.find_first_not_of(" \t", from);
    if (start == std::string::npos)
        return false;
    // The infinite level lies below the -100 dB limit of sideFraction, which then gives the end of
    // the range where this side is silent.
    if (text.compare(start, 3, "-oo") == 0) {
        level = -HUGE_VAL;
        from = start + 3;
        return true;
    }
    const char* begin = text.c_str() + start;
    char* end = nullptr;
    level = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(level))
        return false;
    from = start + size_t(end - begin);
    return true;
}

// One side of the combined pan text: the side letter and percent from the centre.
std::string panSideText(UValue& value, const char* far, const char* near)
{
    // For a normalised position from 0 to 1, c runs from 0 to 198. The near side is written from
    // 100 (c = 0) down to 2 (c = 98), 99 and 100 are the centre, and the far side goes from 2 (c =
    // 101) to 99 (c = 198). The format strings passed in must take exactly one int.
    const int c = static_cast<int>(value.getNormalized() * 2.0f * 99.0f);
    char text[16];
    if (c > 100)
        std::snprintf(text, sizeof text, far, c - 99);
    else if (c == 99 || c == 100)
        std::snprintf(text, sizeof text, "C");
    else
        std::snprintf(text, sizeof text, near, 100 - c);
    return text;
}

// Sets one value from the number after its marker (near, else "R") in the typed text.
void typePanSide(UValue& value, const std::string& typed, const char* nearMarkers)
{
    size_t marker = typed.find_first_of(nearMarkers);
    const bool nearSide = marker != std::string::npos;
    if (!nearSide)
        marker = typed.find_first_of("Rr");
    double number = 100.0;
    // A letter without a number means all the way to that side. Text without any marker is
    // searched from its start and its number goes to the far side.
    if (!firstNumberFrom(typed, marker == std::string::npos ? 0 : marker + 1, number))
        number = 100.0;
    number = std::fmin(std::fmax(number, 0.0), 100.0);
    const double range = double(value.getMax()) - double(value.getMin());
    // The 101 matches the numbering of panSideText: on a range starting at 0, a near 30 lands at
    // 0.71 / 2 = 0.355 of it, where c is 70 and the text reads 30 again.
    const double position = nearSide ? range * ((101.0 - number) / 100.0) / 2.0 : range * (number / 100.0 + 1.0) / 2.0;
    value.editInt(static_cast<int32_t>(position));
}

// The sides' parts of the combined text as it is written ("C F 20", "R30 R 20 "): the words
// that begin with a side letter, "L" the primary's, "F" the secondary's, "R" and "C" the first of
// them not named otherwise. False unless the text has one such part for each side.
bool panSideParts(const std::string& typed, std::string& primary, std::string& secondary)
{
    std::vector<size_t> starts;
    // Only a letter at the start or after a blank opens a part, so letters inside a word do not
    // count.
    for (size_t i = 0; i < typed.size(); ++i)
        if ((i == 0 || typed[i - 1] == ' ') && std::strchr("LlRrFfCc", typed[i]))
            starts.push_back(i);
    if (starts.size() != 2)
        return false;
    const std::string parts[] = {typed.substr(starts[0], starts[1] - starts[0]), typed.substr(starts[1])};
    int owner[] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const char letter = char(std::toupper(static_cast<unsigned char>(parts[i][0])));
        owner[i] = letter == 'L' ? 0 : (letter == 'F' ? 1 : -1);
    }
    // An unnamed part takes the side the other one left free; when neither is named, the order
    // decides. "C F 20" gives owners -1 and 1, so "C " becomes the primary's; "R30 R 20 " gives -1
    // twice, so the first is the primary's and the second the secondary's.
    for (int i = 0; i < 2; ++i)
        if (owner[i] < 0)
            owner[i] = owner[1 - i] == 0 ? 1 : (owner[1 - i] == 1 ? 0 : i);
    // Two parts naming the same side, as in "L30 L20", are refused, and the caller then reads the
    // text as a whole.
    if (owner[0] == owner[1])
        return false;
    primary = parts[owner[0] == 0 ? 0 : 1];
    secondary = parts[owner[0] == 0 ? 1 : 0];
    return true;
}

// Sets one value from its part of the combined text: "C" centres, else as typePanSide reads it.
void typePanPart(UValue& value, const std::string& part, const char* nearMarkers)
{
    // The part must not be empty; panSideParts hands out parts that begin with a side letter.
    if (std::toupper(static_cast<unsigned char>(part[0])) != 'C') {
        typePanSide(value, part, nearMarkers);
        return;
    }
    // The half of the range rounded up: the text's "C" begins there.
    const double range = double(value.getMax()) - double(value.getMin());
    // With a range of 32767 this is 16384, where panSideText gets c = 99 and writes "C"; rounded
    // down to 16383, c would be 98 and the text would show 2 on the near side.
    value.editInt(static_cast<int32_t>(std::ceil(range / 2.0)));
}

} // namespace

// The reading alone decides on silence and the gain supplies the number, because the two can be on
// different scales: an input gain passes its position as the reading, a meter passes its level for
// both. The test also keeps a zero gain away from the logarithm.
void formatChannelLevel(double reading, double gain, String& out)
{
    char text[32];
    if (reading < 5e-5)
        std::snprintf(text, sizeof text, "-%s", "oo");
    else
        formatDecibels(decibelsOf(gain), 1, text, sizeof text);
    out.assign8(text);
}

// Silence comes back as minus infinity, which 10^(dB / 20) turns into a gain of exactly 0. When
// the result is false, decibels is left as it was.
bool scanChannelLevel(const char16_t* text, double& decibels)
{
    if (!text)
        return false;
    if (ConstString(text) == ConstString("-oo")) {
        decibels = -HUGE_VAL;
        return true;
    }
    double number = 0.0;
    if (!ConstString(text).scanFloat(number) || !std::isfinite(number))
        return false;
    decibels = number;
    return true;
}

MetaClass VSTPanValue::metaClass("VSTPanValue", &createPanValue, nullptr, &UFloatDefValue::metaClass);
MetaClass VSTInputGainValue::metaClass("VSTInputGainValue", &createInputGainValue, nullptr,
                                       &UFloatDefValue::metaClass);
MetaClass VSTPanVolumeValue::metaClass("VSTPanVolumeValue", &createPanVolumeValue, nullptr, &UValue::metaClass);
MetaClass VstChannelMeterValue::metaClass("VstChannelMeterValue", &createChannelMeterValue, nullptr,
                                          &UValue::metaClass);
MetaClass VstMeterFloatValue::metaClass("VstMeterFloatValue", &createMeterFloatValue, nullptr, &UFloatValue::metaClass);

VSTPanValue::VSTPanValue() : UFloatDefValue(0.0f, kScaleTop, kScaleCentre) {}

void VSTPanValue::toShortString(String& out)
{
    const double offset = (double(getNormalized()) - 0.5) * 200.0;
    // Rounds halves away from zero, so equal distances on both sides get the same number. Position
    // 24575 gives an offset just under 50 and is written "R50" in left-right mode.
    const int d = static_cast<int>(offset < 0.0 ? -std::floor(-offset + 0.5) : std::floor(offset + 0.5));
    char text[32] = "C";
    if (d != 0) {
        switch (mode_) {
        case kFrontRear:
            d < 0 ? std::snprintf(text, sizeof text, "F %d", -d) : std::snprintf(text, sizeof text, "R %d ", d);
            break;
        case kLeftRight:
            // The ends are written without a number; fromString reads a missing number as 100, so
            // "L" and "R" lead back to the ends.
            if (d == -100 || d == 100)
                std::snprintf(text, sizeof text, "%s", d < 0 ? "L" : "R");
            else
                d < 0 ? std::snprintf(text, sizeof text, "L%d", -d) : std::snprintf(text, sizeof text, "R%d", d);
            break;
        default:
            d < 0 ? std::snprintf(text, sizeof text, "T %d", -d) : std::snprintf(text, sizeof text, "B %d ", d);
            break;
        }
    }
    out.assign8(text);
}

void VSTPanValue::toString(String& out)
{
    if (mode_ != kSideLevels) {
        toShortString(out);
        return;
    }
    const float position = getFloat();
    double e = getNormalized();
    // Positions close to the centre or an end are snapped to it, so that the text shows the exact
    // centre levels or a fully silent side rather than a value slightly off.
    if (position >= 16128.0f && position <= 16640.0f)
        e = 0.5;
    else if (position < 256.0f)
        e = 0.0;
    else if (position > 32256.0f)
        e = 1.0;
    // b is the gain of both sides at the centre. With b = 0.5 and e = 0.25, left is 0.75 (-2.5 dB)
    // and right is 0.25 (-12.0 dB). At an end one side is 1 and the other 0, whose infinite
    // decibels are replaced by "-oo" below.
    const double b = panLawGain_;
    const double left = e < 0.5 ? (b - 1.0) * 2.0 * e + 1.0 : b * 2.0 * (1.0 - e);
    const double right = e < 0.5 ? b * 2.0 * e : (b - 1.0) * 2.0 * (1.0 - e) + 1.0;
    char leftText[24];
    char rightText[24];
    formatDecibels(decibelsOf(left), 1, leftText, sizeof leftText);
    formatDecibels(decibelsOf(right), 1, rightText, sizeof rightText);
    char text[sizeof leftText + sizeof rightText + 8];
    if (left < kSilenceLevel)
        std::snprintf(text, sizeof text, "-%s  %s", "oo", rightText);
    else if (right < kSilenceLevel)
        std::snprintf(text, sizeof text, "%s  -%s", leftText, "oo");
    else if (decibelsOf(left) > -10.0 && decibelsOf(right) > -10.0)
        std::snprintf(text, sizeof text, "%s  %s", leftText, rightText);
    else
        std::snprintf(text, sizeof text, "%s %s", leftText, rightText);
    out.assign8(text);
}

void VSTPanValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    std::string typed(String(text).text8());
    const float range = getMaxFloat() - getMinFloat();
    // A "C" centres in every mode, the side levels' included.
    if (typed.find_first_of("Cc") != std::string::npos) {
        editFloat(getMinFloat() + range / 2.0f);
        return;
    }
    for (char& c : typed)
        if (c == ',')
            c = '.';
    // The near side's marker: "L", and on the front-rear and third axes also the letter their
    // own texts begin with for it ("F 30", "T 30"); only as the first letter, so that the far
    // side's words ("Bottom 30") do not read as the near side.
    size_t marker = typed.find_first_of("Ll");
    // The side levels as this value writes them, the left level then the right one: the quieter
    // side tells the place, as the louder one stays at or near full gain over half the range.
    // Its "-" is a sign, not the left side's marker.
    if (mode_ == kSideLevels && marker == std::string::npos) {
        size_t at = 0;
        double leftLevel = 0.0;
        double rightLevel = 0.0;
        // Both levels must be there with nothing but blanks after them, else the text is read
        // further down as the level of one side. With a pan law gain of 0.5, "-2.5  -12.0" goes by
        // the right side: g is about 0.251, and so is the fraction.
        if (sideLevelFrom(typed, at, leftLevel) && sideLevelFrom(typed, at, rightLevel) &&
            typed.find_first_not_of(" \t", at) == std::string::npos) {
            const bool byLeft = leftLevel <= rightLevel;
            const double fraction = sideFraction(byLeft ? leftLevel : rightLevel, byLeft, panLawGain_);
            editFloat(static_cast<float>(getMinFloat() + fraction * range));
            return;
        }
    }
    const char ownMarker = mode_ == kFrontRear ? 'F' : (mode_ == kTopBottom ? 'T' : '\0');
    const size_t first = typed.find_first_not_of(" \t");
    if (marker == std::string::npos && ownMarker != '\0' && first != std::string::npos &&
        std::toupper(static_cast<unsigned char>(typed[first])) == ownMarker)
        marker = first;
    // In the percent modes a minus sign stands for the near side: "-30" is read as "L30" would be.
    if (marker == std::string::npos)
        marker = typed.find('-');
    const bool left = marker != std::string::npos;
    double number = 0.0;
    if (!firstNumberFrom(typed, left ? marker + 1 : 0, number))
        number = 100.0;
    double position = 0.0;
    if (mode_ != kSideLevels) {
        number = std::fmin(std::fmax(number, 0.0), 100.0);
        // On the range of 32767, "L30" gives 0.7 / 2 of it, about 11468, and "R30" gives 1.3 / 2,
        // about 21299; toShortString shows both as 30 again.
        position = left ? range * ((100.0 - number) / 100.0) / 2.0 : range * (number / 100.0 + 1.0) / 2.0;
    } else {
        // The number is the level of one side in dB: the left side with a marker.
        position = getMinFloat() + sideFraction(number, left, panLawGain_) * range;
    }
    editFloat(static_cast<float>(position));
}

VSTInputGainValue::VSTInputGainValue() : UFloatDefValue(0.0f, kScaleTop, kScaleCentre)
{
    setStepByUnit(true);
}

// The gain is 256^(2n - 1) for the normalised position n: 1 at the centre, 256 (about 48 dB) at
// the top, and close to 1/256 just above the bottom. The bottom itself is made exactly 0, which
// the power would not reach.
float VSTInputGainValue::getGain()
{
    const double normalized = getNormalized();
    return normalized > 0.0 ? static_cast<float>(std::pow(256.0, 2.0 * normalized - 1.0)) : 0.0f;
}

// The inverse of getGain: a gain of 2 is 1/8 on the logarithm to base 256, so n = (1/8 + 1) / 2 =
// 0.5625. Gains below 1/256, zero included, go to the bottom before a logarithm is taken, and
// gains above 256 stop at the top.
float VSTInputGainValue::positionOf(float gain)
{
    const double normalized = gain < kLowestGain ? 0.0 : (std::log(double(gain)) / std::log(256.0) + 1.0) / 2.0;
    return static_cast<float>(std::fmin(normalized, 1.0) * kScaleTop);
}

void VSTInputGainValue::setGain(float gain)
{
    editFloat(positionOf(gain));
}

void VSTInputGainValue::stepDecibels(double step)
{
    UController* controller = UController::instance();
    if (controller && (controller->getModifiers() & 1))
        step /= 10.0;
    const double gain = getGain();
    // Silence has no decibel value to step from, so a step in either direction leaves the value
    // silent.
    if (gain <= 0.0) {
        setGain(0.0f);
        return;
    }
    // A step down that passes 1/256 (about -48.2 dB) ends in silence through positionOf: one
    // decibel below -48 dB gives a gain of 0.
    setGain(static_cast<float>(std::pow(10.0, (decibelsOf(gain) + step) / 20.0)));
}

void VSTInputGainValue::decrement()
{
    stepDecibels(-1.0);
}

void VSTInputGainValue::increment()
{
    stepDecibels(1.0);
}

void VSTInputGainValue::toString(String& out)
{
    // The position is the reading here, so "-oo" appears at the bottom of the scale, where getGain
    // gives 0.
    formatChannelLevel(getFloat(), getGain(), out);
}

void VSTInputGainValue::fromString(const char16_t* text)
{
    double decibels = 0.0;
    if (!scanChannelLevel(text, decibels))
        return;
    setGain(static_cast<float>(std::pow(10.0, decibels / 20.0)));
}

VSTPanVolumeValue::VSTPanVolumeValue(UValue* primary, UValue* secondary) : primary_(primary), secondary_(secondary) {}

// The copy refers to the same two values as the original, so an edit through either one moves the
// same pan.
VSTPanVolumeValue::VSTPanVolumeValue(const VSTPanVolumeValue& other)
    : UValue(other), primary_(other.primary_), secondary_(other.secondary_)
{
}

// Number, range and edit calls go to the primary value alone; the secondary is reached through the
// text methods. Without a primary they do nothing, or answer 0 or false.
void VSTPanVolumeValue::setInt(int32_t value)
{
    if (primary_)
        primary_->setInt(value);
}

int32_t VSTPanVolumeValue::getMin()
{
    return primary_ ? primary_->getMin() : 0;
}

int32_t VSTPanVolumeValue::getMax()
{
    return primary_ ? primary_->getMax() : 0;
}

void VSTPanVolumeValue::beginEdit()
{
    if (primary_)
        primary_->beginEdit();
}

void VSTPanVolumeValue::endEdit(bool success)
{
    if (primary_)
        primary_->endEdit(success);
}

bool VSTPanVolumeValue::isEditing()
{
    return primary_ && primary_->isEditing();
}

void VSTPanVolumeValue::setNotify(bool notify)
{
    if (primary_)
        primary_->setNotify(notify);
}

void VSTPanVolumeValue::editInt(int32_t value)
{
    if (primary_)
        primary_->editInt(value);
}

void VSTPanVolumeValue::decrement()
{
    // Steps by 256 of the primary's own integer units; what happens beyond its ends is left to its
    // editInt.
    if (primary_)
        primary_->editInt(primary_->getInt() - 256);
}

void VSTPanVolumeValue::increment()
{
    if (primary_)
        primary_->editInt(primary_->getInt() + 256);
}

void VSTPanVolumeValue::toString(String& out)
{
    if (!primary_) {
        out.assign8("");
        return;
    }
    if (!secondary_) {
        primary_->toString(out);
        return;
    }
    // Gives texts such as "L30 F 20" or "C R 20 ". The blank between the parts is needed, as
    // panSideParts recognises the second part by it.
    const std::string text = panSideText(*primary_, "R%d", "L%d") + " " + panSideText(*secondary_, "R %d ", "F %d");
    out.assign8(text.c_str());
}

void VSTPanVolumeValue::fromString(const char16_t* text)
{
    if (!text || !primary_)
        return;
    if (!secondary_) {
        primary_->fromString(text);
        return;
    }
    std::string typed(String(text).text8());
    for (char& c : typed)
        if (c == ',')
            c = '.';
    std::string primaryPart;
    std::string secondaryPart;
    if (panSideParts(typed, primaryPart, secondaryPart)) {
        typePanPart(*primary_, primaryPart, "Ll");
        typePanPart(*secondary_, secondaryPart, "Ff");
        return;
    }
    // Without two separate parts, both values read the whole text, each looking for its own near
    // marker: a plain "30" puts both on their far sides.
    typePanSide(*primary_, typed, "Ll");
    typePanSide(*secondary_, typed, "Ff");
}

VstMeterFloatValue::VstMeterFloatValue(float maximum) : UFloatValue(0.0f, maximum) {}

// A level of 0 gives minus infinity.
double VstMeterFloatValue::getDecibels()
{
    return decibelsOf(getFloat());
}

void VstMeterFloatValue::toString(String& out)
{
    formatChannelLevel(getFloat(), getFloat(), out);
}

const FUID& IMeterValue::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xF9F19014, 0x4CAE431D, 0xA34DE52D, 0xBBED271C));
    return id;
}

VstChannelMeterValue::VstChannelMeterValue(const VstChannelMeterValue& other) : UValue(other), IMeterValue()
{
    // The meters are cloned one by one in order, so the copy keeps its indices but shares no meter
    // with the original.
    for (const IPtr<UFloatValue>& level : other.levels_)
        levels_.push_back(copyOf(level));
    for (const IPtr<UFloatValue>& maximum : other.maxima_)
        maxima_.push_back(copyOf(maximum));
}

tresult VstChannelMeterValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IMeterValue::iid().equals(iid)) {
        // The caller receives a reference of its own, which it must release. The cast is needed
        // because the IMeterValue part can lie at another address than the object.
        addRef();
        *obj = static_cast<IMeterValue*>(this);
        return kResultOk;
    }
    return UValue::queryInterface(iid, obj);
}

// Both lists are brought to the same length by adding or dropping meters at the end, so those at
// lower indices stay the same objects. A negative count empties them. The change is announced
// once, after both lists are done, and not at all when the count was already right.
void VstChannelMeterValue::setMeterCount(int32_t count)
{
    const size_t wanted = static_cast<size_t>(count < 0 ? 0 : count);
    bool changedAny = false;
    for (auto* list : {&levels_, &maxima_}) {
        const int32_t tag = list == &levels_ ? kLevelTag : kMaximumTag;
        while (list->size() < wanted) {
            list->push_back(newMeter(tag));
            changedAny = true;
        }
        while (list->size() > wanted) {
            list->pop_back();
            changedAny = true;
        }
    }
    if (changedAny)
        changed();
}

void VstChannelMeterValue::setMeters(int32_t index, UFloatValue* level, UFloatValue* maximum)
{
    if (index < 0)
        return;
    for (auto* list : {&levels_, &maxima_}) {
        IPtr<UFloatValue> meter(list == &levels_ ? level : maximum);
        if (static_cast<size_t>(index) < list->size())
            (*list)[static_cast<size_t>(index)] = meter;
        else
            list->push_back(meter);
    }
}

UFloatValue* VstChannelMeterValue::getLevelMeter(int32_t index)
{
    return index >= 0 && index < countMeters() ? levels_[static_cast<size_t>(index)].get() : nullptr;
}

UFloatValue* VstChannelMeterValue::getMaxMeter(int32_t index)
{
    // Checked against the list of maxima itself, not against countMeters; an index out of range
    // gives null.
    return index >= 0 && static_cast<size_t>(index) < maxima_.size() ? maxima_[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

} // namespace vorn
