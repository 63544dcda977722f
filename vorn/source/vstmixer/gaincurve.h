// GainCurve, the process-wide laws of faders and meters: fader position to gain and back, gains
// as decibel texts and back, and amplitudes to meter-bar positions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

class ConstString;

// Fader positions run from 0 to 32767 (25856 is 0 dB, 18688 is -6.02 dB, 32767 is +6.02 dB).
// The curves and the meter lookup may be called from any thread, the audio thread included: they
// never allocate or lock. setMeterMaximum rebuilds the meter table and belongs to the GUI thread.
class GainCurve
{
public:
    static constexpr double kUnityPosition = 25856.0;
    static constexpr double kMaxPosition = 32767.0;
    static constexpr int32_t kMeterTableSize = 1000;
    // Sqrt(2) in single precision: the meters reach +3.01 dB.
    static constexpr double kDefaultMeterMaximum = 1.4142135381698608;

    GainCurve();

    // The gain factor of a fader position; positions below 0 count as 0 (silence).
    double positionToGain(double position) const;
    // The position of a gain; with clamp, gains above 2 give 32767. Gains of 0 or less give 0.
    double gainToPosition(double gain, bool clamp) const;
    // Writes 20 log10(gain / reference) with one decimal (when oneDecimal is set or the gain is
    // below 0.01) or two, or "-oo" for a gain of 0 or less, into the buffer of bufferLength
    // characters, cut to fit and always terminated. False, writing nothing, without a buffer or
    // when the reference is not above 0.
    bool gainText(double gain, double reference, bool oneDecimal, char16_t* buffer, int32_t bufferLength) const;
    // gainText of the position's gain against the reference 1. The longest text ("-176.9" for
    // position 1) has six characters.
    bool positionText(double position, char16_t* buffer, int32_t bufferLength, bool oneDecimal) const;
    // The position of a decibel text ("-" and "-oo" are silence; a decimal comma is accepted; a
    // text without a number reads as 0 dB), in single precision.
    float parsePosition(const ConstString& text) const;
    // The bar position (0 to 1) of an amplitude, clamped to the meter range.
    double meterPosition(double amplitude) const;
    // Sets the top of the meter range and rebuilds the table. GUI thread. False, changing
    // nothing, for an amplitude that is not a finite number above 0 or so small that the scale
    // (999 over it) is not finite.
    bool setMeterMaximum(double amplitude);

    double getMeterMinimum() const { return meterMinimum_; }
    double getMeterMaximum() const { return meterMaximum_; }
    double getMeterScale() const { return meterScale_; }

private:
    void buildMeterTable();

    double meterMinimum_ = 0.0;
    double meterMaximum_ = kDefaultMeterMaximum;
    double meterScale_ = 999.0 / kDefaultMeterMaximum;
    double meterTable_[kMeterTableSize];
};

// The one instance, made by a static initialiser before the application starts.
extern GainCurve gGainCurve;

// Writes a level in decibels with that many decimals ("%.*f") into the terminated text of size
// bytes, cut to fit. A level that rounds to zero is written "0.0", without the minus sign of a
// level a hair below 0 dB, so that it reads as the 0 dB it shows. Any thread.
void formatDecibels(double decibels, int32_t decimals, char* text, size_t size);

} // namespace vorn
