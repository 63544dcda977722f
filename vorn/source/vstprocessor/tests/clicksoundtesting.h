// A test helper: sound files (click sounds, frozen channels' files) written by libsndfile, a
// writer independent of the program's.
#pragma once

#include "base/fstring.h"

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::testing {

// Writes frames × channels interleaved samples as a Wave file with the sample format (an
// SF_FORMAT_ subtype); false when libsndfile refused.
inline bool writeWave(const std::string& path, int32_t format, int32_t rate, int32_t channels,
                      const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

inline String textOf(const std::string& native)
{
    String text;
    text.assignUtf8(native.c_str());
    return text;
}

} // namespace vorn::testing
