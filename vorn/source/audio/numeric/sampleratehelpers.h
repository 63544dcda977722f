// The project sample rates, the pull-up and pull-down factors with their names, conversions
// between ratios, semitones and cents, and between lengths in samples, beats, bars and tempo.
#pragma once

#include <cstdint>

namespace vorn {

class String;

// The project sample rate of an index 0 to 11 (11025 to 384000 Hz); 0 outside.
float getSampleRate(int32_t index);
// 12.
int32_t countSampleRates();
// The pull factor of an index 0 to 8 (index 4 is 1.0, "Off"); 0 outside.
double getPullFactor(int32_t index);
// The name of the first pull factor equal to the factor or within 1e-6 of it, else the name of
// index 0. The names are made on first use ("Off" translated then) and kept until exit; any
// thread, though the first call should come from the GUI thread, which owns the translation.
void getPullFactorName(double factor, String& name);
// True when a equals b or |a - b| < tolerance.
bool almostEqual(double a, double b, double tolerance);

// The whole semitones nearest to a frequency ratio; 0 for a ratio that is not a finite number
// above 0.
int32_t ratioToSemitones(double ratio);
// The cents left after the whole semitones are taken out, -49 to +51; 0 for a ratio that is not
// a finite number above 0.
int32_t ratioToCents(double ratio);
// 2^(cents / 1200).
double centsToRatio(int32_t cents);
// 2^(semitones / 12); whole octaves are exact (12 gives 2, -12 gives 0.5).
double semitonesToRatio(int32_t semitones);
double semitonesAndCentsToRatio(int32_t semitones, int32_t cents);
// x^n by repeated squaring; for negative n, 1 / x^|n|.
double powerOf(double x, int32_t n);

// Quarter notes per minute of ticks (480 a quarter) played in seconds; -1 when either is 0 or
// less.
double tempoFromTicks(double ticks, double seconds);
// The tempo at which the beats fill the length; 120 when the length is 0 or less.
double tempoFromBeats(double sampleRate, int64_t length, double beats);
// The whole beats nearest to the length at the tempo; 0 when the sample rate is 0 or less.
int32_t beatsInLength(double sampleRate, int64_t length, double tempo);
// The quarter notes of a bar and beat in a time signature; 0 when the denominator is 0 or less.
int32_t quartersFromBars(int32_t bar, int32_t beat, int32_t numerator, int32_t denominator);
// The bar and beat of quarter notes; false, both 0, when numerator or denominator is below 1.
bool barsFromQuarters(int32_t quarters, int32_t numerator, int32_t denominator, int32_t& bars, int32_t& beat);
// Estimates the bars and tempo of a loop of the length in the time signature. A tempo of 0 or
// less (set to 120 then) lets the estimate choose a power of two of bars; a given tempo is the
// one to come near. False when nothing usable (1 to 300 beats a minute) was found, or for a
// sample rate, length, numerator or denominator of 0 or less.
bool estimateLoopTempo(double sampleRate, int64_t length, int32_t numerator, int32_t denominator, int32_t& bars,
                       double& tempo);

} // namespace vorn
