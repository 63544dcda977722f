// ALSampleRateConverter.
#include "audio/buffers/alsamplerateconverter.h"

#include <cmath>

namespace vorn {

ALSampleRateConverter::ALSampleRateConverter(int32_t channelCount, double inputRate, double outputRate, int32_t quality)
    : ratio(outputRate > 0.0 ? inputRate / outputRate : 0.0)
{
    usable = channelCount > 0 && std::isfinite(ratio) && ratio >= 0.01 && ratio <= 100.0;
}

int64_t ALSampleRateConverter::convert(const void* input, void* output, int64_t inputFrames, int32_t sampleType,
                                       int32_t flags)
{
    if (!usable || !input || !output || inputFrames <= 0 || sampleType != kFloat32)
        return 0;
    const auto* in = static_cast<const float*>(input);
    auto* out = static_cast<float*>(output);
    // Output frame j reads the input at j * ratio; every position below inputFrames is produced.
    const int64_t produced = int64_t(std::ceil(double(inputFrames) / ratio));
    for (int64_t j = 0; j < produced; ++j) {
        const double position = double(j) * ratio;
        const int64_t i = int64_t(position);
        if (i >= inputFrames - 1) {
            out[j] = in[inputFrames - 1];
            continue;
        }
        const double fraction = position - double(i);
        out[j] = float(double(in[i]) + (double(in[i + 1]) - double(in[i])) * fraction);
    }
    return produced;
}

} // namespace vorn
