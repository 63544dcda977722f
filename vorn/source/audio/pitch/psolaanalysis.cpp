// The pitch-mark analysis: a cumulative-mean-normalised difference per frame gives the period
// and its tonality; marks follow the signal's peaks one period apart.
#include "audio/pitch/psolaanalysis.h"

#include "audiofile/audiofilehandler.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorn {

namespace {

constexpr double kHighestPitch = 1000.0;
constexpr double kLowestPitch = 50.0;
constexpr double kVoicedThreshold = 0.15;

} // namespace

int32_t PitchMarkStore::setUp(int32_t capacity)
{
    store.clear();
    store.reserve(size_t(std::clamp(capacity, 0, 1 << 16)));
    return 0;
}

int32_t PitchMarkStore::getRecords(const PitchMarkRecord** records) const
{
    if (records)
        *records = store.empty() ? nullptr : store.data();
    return int32_t(store.size());
}

PsolaAnalysis::PsolaAnalysis(PitchMarkStore* store, double sampleRate, int32_t grain, int32_t channels)
    : store(store), sampleRate(sampleRate), grain(grain), channels(channels), lastVoiced(sampleRate / 200.0)
{
    hop = std::max(grain / 4, 1);
    minLag = std::max(int32_t(sampleRate / kHighestPitch), 2);
    maxLag = std::max(std::min(int32_t(sampleRate / kLowestPitch), grain / 2), minLag + 1);
    difference.resize(size_t(maxLag) + 2);
}

int32_t PsolaAnalysis::create(PsolaAnalysis** place, PitchMarkStore* store, double sampleRate, int32_t initialGrainSize,
                              int32_t channels, int32_t pitchFollowerActive, int32_t enhanced)
{
    // The lags are whole samples worked out from the rate: no audio has a rate beyond a file's.
    if (!place || !store || !(sampleRate > 0.0) || !(sampleRate <= AudioFileHandler::kMaxSampleRate) ||
        initialGrainSize <= 0 || channels <= 0)
        return -1;
    *place = new (std::nothrow) PsolaAnalysis(store, sampleRate, initialGrainSize, channels);
    return *place ? 0 : -1;
}

void PsolaAnalysis::process(const float* const* input, int32_t frames)
{
    const size_t at = signal.size();
    signal.resize(at + size_t(std::max(frames, 0)));
    for (int32_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (int32_t c = 0; c < channels; ++c)
            sum += input[c][i];
        signal[at + size_t(i)] = float(sum / channels);
    }
    analyseFrames(false);
    placeMarks(false);
}

void PsolaAnalysis::analyseFrames(bool last)
{
    const int64_t length = int64_t(signal.size());
    for (int64_t start = int64_t(periods.size()) * hop; start < length; start += hop) {
        // Before the last block only frames whose whole window has arrived, so that each frame
        // is analysed as it would be over the whole signal.
        if (!last && start + grain / 2 + maxLag + 1 > length)
            return;
        const int64_t window = std::min<int64_t>(grain / 2, length - start - maxLag - 1);
        double period = lastVoiced;
        double tonality = 0.0;
        if (window > minLag) {
            // d(tau) = sum (x[j] - x[j + tau])^2, normalised by its running mean.
            double running = 0.0;
            difference[0] = 1.0;
            int32_t best = -1;
            double bestValue = 1e30;
            for (int32_t tau = 1; tau <= maxLag; ++tau) {
                double d = 0.0;
                const float* x = signal.data() + start;
                for (int64_t j = 0; j < window; ++j) {
                    const double e = double(x[j]) - double(x[j + tau]);
                    d += e * e;
                }
                running += d;
                difference[size_t(tau)] = running > 0.0 ? d * tau / running : 1.0;
            }
            for (int32_t tau = minLag; tau < maxLag; ++tau) {
                const double v = difference[size_t(tau)];
                if (v < kVoicedThreshold && v <= difference[size_t(tau + 1)]) {
                    best = tau;
                    bestValue = v;
                    break;
                }
                if (v < bestValue) {
                    bestValue = v;
                    best = tau;
                }
            }
            if (best > minLag && best < maxLag) {
                const double a = difference[size_t(best - 1)], b = difference[size_t(best)],
                             c = difference[size_t(best + 1)];
                const double curvature = a - 2.0 * b + c;
                const double shift = curvature > 0.0 ? 0.5 * (a - c) / curvature : 0.0;
                period = best + std::clamp(shift, -0.5, 0.5);
            } else if (best > 0) {
                period = best;
            }
            tonality = std::clamp(1.0 - bestValue, 0.0, 1.0);
            if (bestValue < kVoicedThreshold)
                lastVoiced = period;
            else
                period = lastVoiced;
        }
        periods.push_back(period);
        tonalities.push_back(tonality);
    }
}

void PsolaAnalysis::periodAt(int64_t position, double& period, double& tonality) const
{
    if (periods.empty()) {
        period = sampleRate / 200.0;
        tonality = 0.0;
        return;
    }
    // The frame whose analysis window is centred nearest to the position.
    const int64_t frame = std::clamp<int64_t>((position - grain / 4) / hop, 0, int64_t(periods.size()) - 1);
    period = periods[size_t(frame)];
    tonality = tonalities[size_t(frame)];
}

void PsolaAnalysis::placeMarks(bool last)
{
    const int64_t length = int64_t(signal.size());
    if (length == 0 || (!last && periods.empty()))
        return;
    double period = 0.0, tonality = 0.0;
    if (position < 0) {
        periodAt(0, period, tonality);
        if (!last && int64_t(period) > length)
            return;
        // The first mark on the largest sample of the first period.
        position = 0;
        for (int64_t j = 1; j < std::min<int64_t>(length, int64_t(period)); ++j)
            if (signal[size_t(j)] > signal[size_t(position)])
                position = j;
    }
    while (position < length && position <= INT32_MAX) {
        // Before the last block a mark waits for its frame and for the samples after it that
        // its energy and the search for the next mark read.
        if (!last && std::max<int64_t>((position - grain / 4) / hop, 0) >= int64_t(periods.size()))
            return;
        periodAt(position, period, tonality);
        const int64_t step = std::max<int64_t>(int64_t(std::lround(period)), 1);
        const int64_t reach = std::max<int64_t>(int64_t(period / 8.0), 1);
        if (!last && position + std::max<int64_t>(int64_t(period), step + reach + 1) > length)
            return;
        double energy = 0.0;
        const int64_t end = std::min<int64_t>(length, position + int64_t(period));
        for (int64_t j = position; j < end; ++j)
            energy += double(signal[size_t(j)]) * signal[size_t(j)];
        PitchMarkRecord record{};
        record.position = int32_t(position);
        record.values[0] = float(energy);
        record.values[1] = float(period);
        record.values[2] = float(tonality);
        record.values[3] = 0.0f;
        record.values[4] = previous < 0 ? 0.0f : float(position - previous);
        store->store.push_back(record);
        previous = position;
        // The next mark one period on, moved to the largest sample near it while voiced.
        const int64_t predicted = position + step;
        int64_t next = predicted;
        if (tonality > 1.0 - kVoicedThreshold) {
            for (int64_t j = std::max(predicted - reach, position + 1); j <= predicted + reach && j < length; ++j)
                if (signal[size_t(j)] > signal[size_t(next < length ? next : length - 1)])
                    next = j;
        }
        position = std::max(next, position + 1);
    }
}

void PsolaAnalysis::finish()
{
    analyseFrames(true);
    placeMarks(true);
}

} // namespace vorn
