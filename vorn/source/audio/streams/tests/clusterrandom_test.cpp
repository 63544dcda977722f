// Random edits of an audio cluster, read back at random offsets and lengths after each step and
// checked against the same edits made on a plain buffer of samples.
#include "audio/streams/audiocluster.h"
#include "audio/streams/audiomemorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vorn {
namespace {

// Samples of stream k at frame i, told apart from silence and from the other streams.
int16_t sampleOf(int32_t k, int64_t i) { return int16_t(1 + (k * 7919 + i * 31) % 30000); }

// The position goes back to frame 0 after the write. Frame i of the result always holds
// sampleOf(k, i), so the test can predict any range without reading the stream.
IPtr<AudioMemoryStream> sourceStream(int32_t k, int32_t frames)
{
    // No channel count is set here: the code counts on a new stream taking one int16_t per frame,
    // as v holds exactly that many samples.
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        v[size_t(i)] = sampleOf(k, i);
    stream->write(frames, v.data());
    stream->setPosition(0);
    return stream;
}

// What the cluster's access stream reads: silence outside the frames.
std::vector<int16_t> plainRead(const std::vector<int16_t>& plain, int64_t at, int32_t frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames), 0);
    for (int32_t i = 0; i < frames; ++i)
        if (at + i >= 0 && at + i < int64_t(plain.size()))
            out[size_t(i)] = plain[size_t(at + i)];
    return out;
}

std::vector<int16_t> clusterRead(AudioCluster& cluster, int64_t at, int32_t frames)
{
    // Filled with -1, which neither sampleOf (1 to 30000) nor silence (0) gives, so a frame the
    // read leaves untouched shows up as a difference.
    std::vector<int16_t> out(static_cast<size_t>(frames), -1);
    AudioAccessStream* access = cluster.openAccess(1);
    EXPECT_NE(access, nullptr);
    if (!access)
        return out;
    access->setPosition(at);
    // The full count is expected even where the range lies before the first frame or past the last
    // one, and the position must move on by the same amount.
    EXPECT_EQ(access->read(frames, out.data()), frames);
    EXPECT_EQ(access->getPosition(), at + frames);
    access->dispose();
    return out;
}

// Where the first difference lies, so that a failure names a frame; -1 when they agree.
int64_t firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    // The form with both ends also stops where the shorter buffer runs out: {5, 6} against {5, 6,
    // 7} gives 2, not -1, so a difference in length alone is reported too.
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at.first == a.end() && at.second == b.end() ? -1 : int64_t(at.first - a.begin());
}

TEST(AudioClusterAtRandom, ReadsMatchAPlainBufferThroughInsertsRemovalsCopiesAndSilence)
{
    // The fixed seed makes a failing step repeat. Each draw moves the sequence on, so adding or
    // reordering one changes every later step.
    std::mt19937 random(4804);
    std::vector<IPtr<AudioMemoryStream>> sources;
    for (int32_t k = 0; k < 4; ++k)
        sources.push_back(sourceStream(k, 200 + 50 * k));
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(sources[0].get()));
    std::vector<int16_t> plain(200);
    for (int64_t i = 0; i < 200; ++i)
        plain[size_t(i)] = sampleOf(0, i);
    // Counts anew at each call, while size below stays at the length the step began with.
    auto frames = [&] { return int64_t(plain.size()); };
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        // Of ten values, three insert from a source, one inserts silence, two remove, two copy and
        // paste, and two silence a range. The last two kinds are passed over while the cluster is
        // empty.
        const int what = int(random() % 10);
        const int64_t size = frames();
        if (what < 3) {
            // A range of a source stream, sometimes past the end (a silent gap comes first).
            const int32_t k = int32_t(random() % sources.size());
            const int64_t available = sources[size_t(k)]->getFrameCount();
            const int64_t from = int64_t(random() % uint64_t(available));
            const int64_t length = 1 + int64_t(random() % uint64_t(available));
            const int64_t at = int64_t(random() % uint64_t(size + 20));
            // With 200 frames available, from 150 and length 50 just fit, while length 51 does
            // not. A refused insert leaves plain alone, so the checks at the end of the step prove
            // that the cluster did not change either.
            const bool fits = from + length <= available;
            ASSERT_EQ(cluster->insertRange(at, length, sources[size_t(k)].get(), from), fits);
            if (fits) {
                // With size 100 and at 110, plain first grows by ten zeros and the piece then
                // starts at 110.
                if (at > size)
                    plain.resize(size_t(at), 0);
                std::vector<int16_t> piece(static_cast<size_t>(length));
                for (int64_t i = 0; i < length; ++i)
                    piece[size_t(i)] = sampleOf(k, from + i);
                plain.insert(plain.begin() + at, piece.begin(), piece.end());
            }
        } else if (what < 4) {
            const int64_t length = 1 + int64_t(random() % 40);
            const int64_t at = int64_t(random() % uint64_t(size + 1));
            ASSERT_TRUE(cluster->insertRange(at, length, nullptr, 0));
            plain.insert(plain.begin() + at, size_t(length), int16_t(0));
        } else if (what < 6) {
            const int64_t at = int64_t(random() % uint64_t(size + 10)) - 5;
            const int64_t length = 1 + int64_t(random() % 60);
            ASSERT_TRUE(cluster->removeRange(at, length));
            // Clamping cuts the range to the frames that exist: at -5 with length 20 removes
            // frames 0 to 14, and a range wholly outside gives from == to and removes nothing.
            const int64_t from = std::clamp<int64_t>(at, 0, size), to = std::clamp<int64_t>(at + length, 0, size);
            if (at <= 0 && at + length >= size)
                plain.clear();
            else if (from < to)
                plain.erase(plain.begin() + from, plain.begin() + to);
        } else if (what < 8 && size > 0) {
            // A copy of a range of the cluster itself, pasted back elsewhere as a cluster.
            const int64_t at = int64_t(random() % uint64_t(size + 10)) - 10;
            const int64_t length = 1 + int64_t(random() % 80);
            IPtr<AudioCluster> copy = IPtr<AudioCluster>::adopt(cluster->copyRange(at, length));
            const std::vector<int16_t> copied = [&] {
                std::vector<int16_t> c;
                for (int64_t i = at; i < std::min(at + length, size); ++i)
                    c.push_back(i < 0 ? int16_t(0) : plain[size_t(i)]);
                return c;
            }();
            ASSERT_EQ(copy != nullptr, !copied.empty());
            if (!copy)
                continue;
            ASSERT_EQ(copy->getFrameCount(), int64_t(copied.size()));
            EXPECT_EQ(firstDifference(clusterRead(*copy, 0, int32_t(copied.size())), copied), -1);
            const int64_t to = int64_t(random() % uint64_t(size + 1));
            // A range that lies inside the copy: of 10 copied frames, taking 4 leaves first
            // between 0 and 6.
            const int64_t taken = 1 + int64_t(random() % uint64_t(copied.size()));
            const int64_t first = int64_t(random() % uint64_t(int64_t(copied.size()) - taken + 1));
            // The reference to copy ends with this branch, yet its frames are read from the
            // cluster below and in later steps.
            ASSERT_TRUE(cluster->insertRange(to, taken, copy.get(), first));
            plain.insert(plain.begin() + to, copied.begin() + first, copied.begin() + first + taken);
        } else if (size > 0) {
            const int64_t at = int64_t(random() % uint64_t(size));
            const int64_t length = 1 + int64_t(random() % uint64_t(size - at));
            IPtr<AudioCluster> removed = IPtr<AudioCluster>::adopt(cluster->silenceRange(at, length));
            ASSERT_NE(removed, nullptr);
            // Compared before plain is zeroed below, as plain still holds the samples that the
            // returned cluster must have kept.
            EXPECT_EQ(firstDifference(clusterRead(*removed, 0, int32_t(length)),
                                      std::vector<int16_t>(plain.begin() + at, plain.begin() + at + length)),
                      -1);
            std::fill(plain.begin() + at, plain.begin() + at + length, int16_t(0));
        }
        // The cluster is kept small.
        if (plain.size() > 3000) {
            // Keeps the last 1000 frames. The count must be taken before plain is cut in the next
            // line.
            ASSERT_TRUE(cluster->removeRange(0, frames() - 1000));
            plain.erase(plain.begin(), plain.end() - 1000);
        }

        ASSERT_EQ(cluster->getFrameCount(), frames());
        // The segments must follow each other from frame 0 without gap or overlap, silence
        // included.
        for (int32_t i = 0; i < cluster->countSegments(); ++i) {
            const AClusterSegment* s = cluster->getSegment(i);
            ASSERT_EQ(s->start, i == 0 ? 0 : cluster->getSegment(i - 1)->end()) << "segment " << i;
        }
        for (int probe = 0; probe < 4; ++probe) {
            // Starts between 20 frames before the cluster and 19 past its end, so reads also cross
            // into the silence on both sides. The added 40 keeps the modulo valid for an empty
            // cluster.
            const int64_t at = int64_t(random() % uint64_t(frames() + 40)) - 20;
            const int32_t length = 1 + int32_t(random() % 300);
            SCOPED_TRACE(testing::Message() << length << " frames at " << at);
            EXPECT_EQ(firstDifference(clusterRead(*cluster, at, length), plainRead(plain, at, length)), -1);
        }
    }
}

} // namespace
} // namespace vorn
