// The PSOLA pitch-mark analysis that stands in for the other vendor's library: a pitch-mark
// store and an analysis that follows the pitch period by period and places a mark at the start
// of each, delivering the records the pitch analyser reads.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// One record: value 0 the frame of the mark, value 1 the period's energy, value 2 the period
// estimate at the mark, value 3 its tonality (0 ... 1), value 4 zero, value 5 the length of the
// period before the mark (0 for the first).
struct PitchMarkRecord
{
    int32_t position;
    float values[5];
};

class PitchMarkStore
{
public:
    // Reserves room for the expected number of marks; answers 0.
    int32_t setUp(int32_t capacity);
    // The records in ascending position; answers their number and the array through records.
    int32_t getRecords(const PitchMarkRecord** records) const;

private:
    friend class PsolaAnalysis;
    std::vector<PitchMarkRecord> store;
};

// Analyses each mixed-down block as it comes, as far as the samples so far allow; finish
// analyses the rest as the last block. One thread at a time.
class PsolaAnalysis
{
public:
    // Answers 0 on success; -1 for no store, a rate of 0 or less or beyond an audio file's, a
    // grain of 0 or less, or no channels.
    static int32_t create(PsolaAnalysis** place, PitchMarkStore* store, double sampleRate, int32_t initialGrainSize,
                          int32_t channels, int32_t pitchFollowerActive, int32_t enhanced);
    // Adds the block's frames and the marks they complete to the store.
    void process(const float* const* channels, int32_t frames);
    // Completes the store.
    void finish();

    // The period (in samples) and tonality of the analysis frame around a position.
    void periodAt(int64_t position, double& period, double& tonality) const;

private:
    PsolaAnalysis(PitchMarkStore* store, double sampleRate, int32_t grain, int32_t channels);
    // Both carry on from where they stopped; last analyses to the end of the signal.
    void analyseFrames(bool last);
    void placeMarks(bool last);

    PitchMarkStore* store;
    double sampleRate;
    int32_t grain;
    int32_t channels;
    int32_t hop;
    int32_t minLag;
    int32_t maxLag;
    std::vector<float> signal;
    std::vector<double> periods;
    std::vector<double> tonalities;
    std::vector<double> difference;
    // The period of the last voiced frame, for the frames that follow it.
    double lastVoiced;
    // The next mark to place (-1 before the first) and the one placed before it.
    int64_t position = -1;
    int64_t previous = -1;
};

} // namespace vorn
