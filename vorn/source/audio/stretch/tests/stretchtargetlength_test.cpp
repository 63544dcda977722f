// Tests of the stretchers' target lengths from factors no render would accept: a length the
// factor puts beyond the 64-bit range holds at its end, and a factor that is no number gives 0.
#include "audio/algorithms/mpexalgorithm.h"
#include "audio/algorithms/tests/memoryinput.h"
#include "audio/stretch/solaalgorithm.h"
#include "audio/stretch/soloistalgorithm.h"

#include <gtest/gtest.h>

#include <string>
#include <limits>
#include <vector>

namespace vorn {
namespace {

using Tarvolund::AudioAlgorithm::SoloistAlgorithm;

// The target length a stretcher of class T gives the input at the factor; -1 when it refuses
// the factor.
template <class T>
int64_t targetLength(double factor, IAudioAlgorithmInput* input)
{
    IPtr<T> algorithm = IPtr<T>::adopt(new T);
    if (!algorithm->setStretchFactor(factor))
        return -1;
    return algorithm->getTargetLength(input);
}

struct Stretcher
{
    const char* name;
    int64_t (*length)(double, IAudioAlgorithmInput*);
};

TEST(StretchTargetLength, AFactorBeyondTheRangeHoldsAtItsEnds)
{
    const Stretcher stretchers[] = {{"sola", targetLength<SolaAlgorithm>},
                                    {"soloist", targetLength<SoloistAlgorithm>},
                                    {"mpex", targetLength<MpexAlgorithm>}};
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct
    {
        double factor;
        int64_t length;
    } cases[] = {{2.0, 2000},
                 {1e300, kMax},
                 {std::numeric_limits<double>::infinity(), kMax},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    IPtr<MemoryInput> input =
        IPtr<MemoryInput>::adopt(new MemoryInput({std::vector<float>(1000, 0.0f)}, 44100.0));
    for (const Stretcher& stretcher : stretchers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(stretcher.name) + " " + std::to_string(c.factor));
            EXPECT_EQ(stretcher.length(c.factor, input.get()), c.length);
        }
    }
}

} // namespace
} // namespace vorn
