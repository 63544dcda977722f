// Helpers of the preview tests: a temporary folder of the test's own, audio files written into it
// by libsndfile from a function of frame and channel, and a signal whose played frames tell
// which frame of the file they are.
#pragma once

#include "base/fstring.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::previewtest {

class TempFolder
{
public:
    TempFolder()
        : folder_(std::filesystem::temp_directory_path() /
                  ("preview-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~TempFolder() { std::filesystem::remove_all(folder_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    FNPath path(const std::string& name) const { return FNPath(ConstString(file(name).c_str()), kFile); }

private:
    std::filesystem::path folder_;
};

// A 32-bit float Wave file; false when libsndfile could not write it all.
inline bool writeWave(const std::string& file, int channels, int rate, int64_t frames,
                      const std::function<float(int64_t frame, int channel)>& sample)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out)
        return false;
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[size_t(f) * size_t(channels) + size_t(c)] = sample(f, c);
    const sf_count_t written = sf_writef_float(out, data.data(), frames);
    sf_close(out);
    return written == frames;
}

// Distinct for every frame and channel, never 0: (frame + 1) / 65536, negated on channel 1.
inline float rampSample(int64_t frame, int channel)
{
    return float(frame + 1) / 65536.0f * (channel == 0 ? 1.0f : -1.0f);
}

// The last 1000 frames of a stereo capture of a ramp file are consecutive frames of the file,
// in order, on both sides, scaled by the gain the capture was played at (the frames before them
// may be faded or silent); at least half the capture's length into the file. At unity every
// frame is the file's own; another gain may round each by a millionth. Call through
// ASSERT_NO_FATAL_FAILURE.
inline void expectRampPlayed(const std::vector<float>& played, float gain = 1.0f)
{
    const auto last = int64_t(played.size() / 2) - 1;
    ASSERT_GT(last, 1000);
    ASSERT_GT(gain, 0.0f);
    const float tolerance = gain == 1.0f ? 0.0f : 1e-6f;
    const auto frame = int64_t(played[size_t(last) * 2] / gain * 65536.0f + 0.5f) - 1;
    ASSERT_GT(frame, last / 2);
    for (int64_t i = last - 1000; i <= last; ++i) {
        ASSERT_NEAR(played[size_t(i) * 2], gain * rampSample(frame - (last - i), 0), tolerance) << i;
        ASSERT_NEAR(played[size_t(i) * 2 + 1], gain * rampSample(frame - (last - i), 1), tolerance) << i;
    }
}

} // namespace vorn::previewtest
