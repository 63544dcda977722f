// Tests of the memory stream (silence outside the frames, growth, stored forms) and of the
// manipulation stream's overlay (combined reads, extending writes, gaps, nested opens).
#include "audio/streams/audiomemorystream.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmbuffer.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "addressspacelimit.h"
#include "freshprocess.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>


namespace vorn {
namespace {

// Builds the fixture with one 16-bit sample per frame, so the vector's size serves directly as the
// frame count passed to write. The write moves the position to the end, hence the second
// setPosition(0): callers get a stream that reads from frame 0.
IPtr<AudioMemoryStream> memoryWith(const std::vector<int16_t>& frames)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setPosition(0);
    EXPECT_EQ(stream->write(int32_t(frames.size()), frames.data()), int32_t(frames.size()));
    stream->setPosition(0);
    return stream;
}

// Returns n consecutive values, so a misplaced frame shows up by its value: ramp(3, -10) gives
// -10, -9, -8. The default start of 1 keeps frame 0 distinguishable from silence. The last value,
// start + n - 1, has to fit in int16_t.
std::vector<int16_t> ramp(int32_t n, int16_t start = 1)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        v[size_t(i)] = int16_t(start + i);
    return v;
}

// Moves the stream's position as a side effect. The buffer starts at 9, not 0, so a read that
// claims n frames but leaves some untouched cannot pass for silence. It has room for one 16-bit
// sample per frame, so the stream must be mono 16-bit.
std::vector<int16_t> readAt(AudioMemoryStream& stream, int64_t at, int32_t n)
{
    std::vector<int16_t> out(static_cast<size_t>(n), 9);
    stream.setPosition(at);
    EXPECT_EQ(stream.read(n, out.data()), n);
    return out;
}

TEST(AudioMemoryStream, ReadsOutsideTheFramesAreSilenceAndNeverShort)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    // A negative position is accepted, and reading advances through it like any other: 10 frames
    // from -3 end at 7, although the stream holds no frames at all.
    stream->setPosition(-3);
    std::vector<int16_t> out(10, 7);
    EXPECT_EQ(stream->read(10, out.data()), 10);
    EXPECT_EQ(out, std::vector<int16_t>(10, 0));
    EXPECT_EQ(stream->getPosition(), 7);

    // Silence depends on the format: unsigned 8-bit rests at the midpoint 0x80, signed at 0.
    // Changing the format of the same empty stream must change what the next read fills in.
    auto bytes = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    bytes->setSampleSize(8);
    bytes->setSampleFormat(kSampleUnsigned8);
    uint8_t b[4] = {};
    bytes->read(4, b);
    EXPECT_EQ(b[3], 0x80);
    bytes->setSampleFormat(kSampleSigned);
    bytes->setPosition(0);
    bytes->read(4, b);
    EXPECT_EQ(b[0], 0);

    auto some = memoryWith(ramp(5));
    // Nine frames from -2 cover -2 to 6, so one read crosses both edges: two silent frames, the
    // five stored ones, then two silent ones.
    some->setPosition(-2);
    std::vector<int16_t> mixed(9, 7);
    some->read(9, mixed.data());
    EXPECT_EQ(mixed, (std::vector<int16_t>{0, 0, 1, 2, 3, 4, 5, 0, 0}));
}

TEST(AudioMemoryStream, WritingBeyondTheEndGrowsAndLeavesTheGapAsItWas)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    // The first write lands at frame 50 of an empty stream, so the count becomes 50 + 100 = 150,
    // with the gap included.
    stream->setPosition(50);
    EXPECT_EQ(stream->write(100, ramp(100).data()), 100);
    EXPECT_EQ(stream->getFrameCount(), 150);
    EXPECT_EQ(stream->getPosition(), 150);
    std::vector<int16_t> out(3);
    // Frame 49 is the last of the gap and frame 50 the first one written, so out[1] and out[2]
    // must be the ramp's 1 and 2.
    stream->setPosition(49);
    stream->read(3, out.data());
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 2);
    // Unlike a read, a write at a negative position is refused: it reports 0 frames.
    stream->setPosition(-1);
    EXPECT_EQ(stream->write(1, out.data()), 0);
    // The stream acts as its own access object, so openAccess answers the same pointer, while
    // openWriteAccess answers null.
    EXPECT_EQ(stream->openAccess(2), stream.get());
    EXPECT_EQ(stream->openWriteAccess(0), nullptr);
    EXPECT_TRUE(stream->close());
}

// The sample formats by the byte their silence is stored as.
struct SilenceKind
{
    // In bits; the tests divide it by 8 to get the bytes of a mono frame.
    int16_t size;
    int32_t format;
    uint8_t silence;
};
constexpr SilenceKind kSilenceKinds[] = {{16, kSampleSigned, 0}, {8, kSampleUnsigned8, 0x80}};

// The block grows in whole steps, and its stored form holds the whole block: the bytes it gains
// hold silence (the leading word 0), so that frames never written read as silence and the
// stored block carries no stray memory of the process, the same bytes on every save.
TEST(AudioMemoryStream, TheBytesTheBlockGainsHoldSilenceAndAreStoredAsSuch)
{
    // Stores the stream and returns its "Data" bytes. They are copied into a vector because the
    // attributes that hold them are released when the lambda returns. A missing entry gives an
    // empty vector, which then fails the comparison with the expected block.
    const auto storedData = [](const AudioMemoryStream& stream) {
        auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_TRUE(stream.store(*attributes));
        const auto* data = static_cast<const uint8_t*>(attributes->getBinaryData("Data"));
        return data ? std::vector<uint8_t>(data, data + attributes->getBinarySize("Data")) : std::vector<uint8_t>();
    };

    // Written beyond the end: the gap before the frames and the room after them.
    auto gapped = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    gapped->setPosition(50);
    ASSERT_EQ(gapped->write(100, ramp(100).data()), 100);
    // Frames start after the 4-byte leading word, so frame 50 sits at byte 4 + 50 * 2 = 104 and
    // the 100 frames end at byte 304. That fits in one 4096-byte step, and the other bytes must be
    // 0.
    std::vector<uint8_t> expected(4096, 0);
    const std::vector<int16_t> frames = ramp(100);
    std::memcpy(expected.data() + 4 + 50 * 2, frames.data(), 200);
    EXPECT_TRUE(storedData(*gapped) == expected);
    EXPECT_EQ(readAt(*gapped, 0, 50), std::vector<int16_t>(50, 0));

    // Growing past the first step keeps what was written and clears only what is new.
    gapped->setPosition(2040);
    // Frames 2040 to 2049 take bytes 4084 to 4103 and straddle the 4096 boundary, which forces a
    // second step while part of the write still falls in the first.
    ASSERT_EQ(gapped->write(10, ramp(10, 500).data()), 10);
    expected.resize(8192, 0);
    const std::vector<int16_t> later = ramp(10, 500);
    std::memcpy(expected.data() + 4 + 2040 * 2, later.data(), 20);
    EXPECT_TRUE(storedData(*gapped) == expected);

    // Frames counted but never written, in each format's silence.
    for (const SilenceKind& kind : kSilenceKinds) {
        SCOPED_TRACE(kind.size);
        auto counted = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
        counted->setSampleSize(kind.size);
        counted->setSampleFormat(kind.format);
        // Raises the count without writing a frame. 5000 frames need 4 + 10000 bytes at 16 bits,
        // rounded up to three steps (12288), and 4 + 5000 bytes at 8 bits, rounded up to two
        // (8192).
        ASSERT_TRUE(counted->setFrameCount(5000));
        std::vector<uint8_t> block(kind.size == 16 ? 12288 : 8192, kind.silence);
        // The leading word is not sample data, so it stays 0 even where silence is 0x80.
        std::fill_n(block.begin(), 4, 0);
        EXPECT_TRUE(storedData(*counted) == block);
        std::vector<uint8_t> out(size_t(kind.size / 8) * 5000, 9);
        counted->setPosition(0);
        ASSERT_EQ(counted->read(5000, out.data()), 5000);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint8_t b) { return b == kind.silence; }));
    }
}

// An older file's block holds what that program's memory held beyond its frames, and a leading
// word that need not be 0: read back, the frames are kept, and the rest reads and is stored again
// as silence, in the attribute form and the binary one alike, once counted or written past.
TEST(AudioMemoryStream, AnOlderBlocksBytesBeyondItsFramesReadAndStoreAsSilence)
{
    for (const SilenceKind& kind : kSilenceKinds) {
        SCOPED_TRACE(kind.size);
        const int64_t frameSize = kind.size / 8;
        // The filler 0x5A differs from both silence bytes, so any leftover that survives is
        // visible. The ten real frames hold 1, 2, 3 and so on, and the leading word is made
        // nonzero on purpose.
        std::vector<uint8_t> block(4096, 0x5A);
        block[0] = 0x11;
        for (int64_t i = 0; i < 10 * frameSize; ++i)
            block[size_t(4 + i)] = uint8_t(i + 1);
        auto older = IPtr<FAttributes>::adopt(new FAttributes);
        older->setBinary("Data", block.data(), int32_t(block.size()), true);
        // The count is what separates frames from leftovers: bytes from 4 + 10 * frameSize onwards
        // do not belong to the recording.
        older->setInt("FrameCount", 10);
        older->setInt("Sample Size", kind.size);
        older->setInt("Format", kind.format);
        auto fromAttributes = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
        ASSERT_TRUE(fromAttributes->restore(*older));
        auto archived = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            // The same block and format in the binary form.
            CmObjectArchive writer(*archived, true);
            auto raw = IPtr<CmBuffer>::adopt(new CmBuffer);
            ASSERT_TRUE(raw->setSize(uint32_t(block.size())));
            std::memcpy(raw->getData(), block.data(), block.size());
            ASSERT_TRUE(raw->writeBinary(writer));
            FStreamer& s = writer.getStreamer();
            // The values follow the block in the order and widths readBinary expects: the frame
            // count, the sample rate, the bits per sample, the channel count and the format.
            // Changing that layout in the stream means changing it here too.
            ASSERT_TRUE(s.writeInt64(10) && s.writeFloat(44100.0f) && s.writeInt16(kind.size) && s.writeInt16(1) &&
                        s.writeInt32(kind.format) && s.writeInt32(0));
        }
        archived->rewind();
        auto fromBinary = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
        CmObjectArchive reader(*archived, false);
        ASSERT_TRUE(fromBinary->readBinary(reader));

        // What both streams must hold afterwards: a cleared leading word, the ten frames
        // unchanged, and silence in place of the 0x5A filler up to the end of the block.
        std::vector<uint8_t> expected(4096, kind.silence);
        std::fill_n(expected.begin(), 4, 0);
        std::copy_n(block.begin() + 4, 10 * frameSize, expected.begin() + 4);
        for (AudioMemoryStream* stream : {fromAttributes.get(), fromBinary.get()}) {
            // Counting up to 40 brings 30 leftover frames into range. At most 4 + 80 bytes are
            // needed, so the block does not grow, and clearing only newly gained bytes would leave
            // the filler audible.
            ASSERT_TRUE(stream->setFrameCount(40));
            std::vector<uint8_t> out(size_t(40 * frameSize), 9);
            stream->setPosition(0);
            ASSERT_EQ(stream->read(40, out.data()), 40);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin() + 4));
            auto stored = IPtr<FAttributes>::adopt(new FAttributes);
            ASSERT_TRUE(stream->store(*stored));
            const auto* data = static_cast<const uint8_t*>(stored->getBinaryData("Data"));
            // Has to stop the test on a mismatch, since the comparison below reads 4096 bytes from
            // data.
            ASSERT_EQ(stored->getBinarySize("Data"), 4096u);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
        }
    }
}

TEST(AudioMemoryStream, StoredFormsKeepEveryFrameAndTheFormat)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setSampleRate(48000.0f);
    stream->setChannelCount(2);
    // The count is in frames, not samples: 3000 stereo frames take all 6000 values. With the
    // leading word that is 12004 bytes, so the stored block has to be padded to a multiple of
    // 4096.
    ASSERT_EQ(stream->write(3000, ramp(6000).data()), 3000);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(stream->store(*attributes));
    EXPECT_EQ(attributes->getBinarySize("Data") % 4096, 0u);
    auto restored = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getChannelCount(), 2);
    EXPECT_EQ(restored->getSampleRate(), 48000.0f);
    EXPECT_EQ(restored->getFrameCount(), 3000);
    EXPECT_TRUE(restored->isEqual(stream));

    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    // Attributes without a "Data" entry are refused.
    EXPECT_FALSE(restored->restore(*empty));
    // A frame count beyond the data is held to the frames there are.
    auto lying = IPtr<FAttributes>::adopt(new FAttributes);
    // After the 4-byte leading word 8 bytes remain. These attributes name no format, so the stereo
    // 16-bit one from the earlier restore still applies: 4 bytes per frame, hence 2 frames rather
    // than the million claimed.
    const uint8_t block[12] = {};
    lying->setBinary("Data", block, 12, true);
    lying->setInt("FrameCount", 1000000);
    ASSERT_TRUE(restored->restore(*lying));
    EXPECT_EQ(restored->getFrameCount(), 2);
    // Four stereo frames need 8 samples. Frames 2 and 3 lie past the end, yet the read still
    // reports all four.
    std::vector<int16_t> out(8, 9);
    restored->setPosition(0);
    EXPECT_EQ(restored->read(4, out.data()), 4);

    auto archived = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*archived, true);
        ASSERT_TRUE(stream->writeBinary(writer));
    }
    archived->rewind();
    auto back = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    CmObjectArchive reader(*archived, false);
    EXPECT_TRUE(back->readBinary(reader));
    EXPECT_TRUE(back->isEqual(stream));
    EXPECT_EQ(back->getFrameCount(), 3000);
    EXPECT_EQ(back->getSampleRate(), 48000.0f);

    // Creation by name works only while the class is registered with the factory under exactly
    // this string.
    auto created = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("AudioMemoryStream"));
    ASSERT_TRUE(created);
    auto copy = IPtr<AudioMemoryStream>::adopt(static_cast<AudioMemoryStream*>(stream->clone()));
    EXPECT_TRUE(copy->isEqual(stream));
    EXPECT_EQ(copy->openAccess(0), copy.get());
}

TEST(AudioMemoryStream, ADamagedStoredFormatIsRefusedAndTheStreamKeepsWhatItHeld)
{
    struct Damage
    {
        int16_t channels;
        int16_t sampleSize;
    };
    // In the last case the two negative values multiply to +16 bits, the same 2-byte frame as
    // valid mono audio. A check on the frame size alone would let it through, so each value has to
    // be checked by itself.
    for (const Damage damage : {Damage{-1, 16}, Damage{2, -16}, Damage{-2, -8}}) {
        SCOPED_TRACE(::testing::Message() << damage.channels << " channels, " << damage.sampleSize << " bits");
        auto damaged = memoryWith(ramp(100));
        // The setters, store and writeBinary accept the bad values; the refusal is expected on the
        // reading side, in both forms.
        damaged->setChannelCount(damage.channels);
        damaged->setSampleSize(damage.sampleSize);
        auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(damaged->store(*attributes));
        auto archived = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            CmObjectArchive writer(*archived, true);
            ASSERT_TRUE(damaged->writeBinary(writer));
        }
        archived->rewind();

        // Holds other content than the damaged stream, so a partial restore would show in the
        // count, the format or the samples.
        auto restored = memoryWith(ramp(5));
        EXPECT_FALSE(restored->restore(*attributes));
        CmObjectArchive reader(*archived, false);
        EXPECT_FALSE(restored->readBinary(reader));
        // Must end the test on failure: the buffer below has room for seven 2-byte frames, and a
        // larger frame size would overrun it.
        ASSERT_EQ(restored->getFrameSize(), 2);
        EXPECT_EQ(restored->getChannelCount(), 1);
        EXPECT_EQ(restored->getSampleSize(), 16);
        EXPECT_EQ(restored->getFrameCount(), 5);
        std::vector<int16_t> out(7, 9);
        EXPECT_EQ(restored->read(7, out.data()), 7);
        EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 5, 0, 0}));
    }
}

TEST(AudioMemoryStream, PositionsAndCountsBeyondWhatABlockHoldsChangeNothing)
{
    // Chosen for what arithmetic in too few bits makes of it: the byte offset (2^62 + 1000) * 2
    // has 2000 as its low 32 bits, which would land on frame 1000 inside the stored data.
    constexpr int64_t kFar = (int64_t(1) << 62) + 1000;
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    // The third value is the first count too large for a 32-bit block size: 4 + 2 * 2147483646 is
    // exactly 2^32, while one frame fewer still fits.
    for (const int64_t at : {kFar, kLast - 1, (int64_t(UINT32_MAX) - 4) / 2 + 1}) {
        SCOPED_TRACE(at);
        auto stream = memoryWith(ramp(2000));
        stream->setPosition(at);
        const int16_t written = 77;
        EXPECT_EQ(stream->write(1, &written), 0);
        // A refused write also leaves the position where it was set, even though no frame exists
        // there.
        EXPECT_EQ(stream->getPosition(), at);
        EXPECT_EQ(stream->getFrameCount(), 2000);
        EXPECT_FALSE(stream->setFrameCount(at));
        EXPECT_EQ(stream->getFrameCount(), 2000);
        // Looks at frames 998 to 1001, around the place where a wrapped offset for kFar would have
        // written 77.
        EXPECT_EQ(readAt(*stream, 998, 4), ramp(4, 999));
    }
    // Reading 5 frames from kLast - 2 would overflow if the end were computed as position plus
    // count, and the smallest int64_t cannot be negated. Both reads must give plain silence.
    for (const int64_t at : {kLast - 2, std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(at);
        auto stream = memoryWith(ramp(10));
        EXPECT_EQ(readAt(*stream, at, 5), std::vector<int16_t>(5, 0));
    }
}

// A grow the memory cannot supply, inside what a block can hold: a limit on the address space
// a little above what is mapped, in a fresh process, refuses the gigabytes asked for.
TEST(AudioMemoryStream, AGrowTheMemoryCannotSupplyChangesNothing)
{
    testing::runWhereMemoryCanRunOut([] {
        // 2^30 mono 16-bit frames take about 2 GiB. That is below the 32-bit block limit, so the
        // size check passes and the refusal has to come from the failed allocation.
        constexpr int64_t kFar = int64_t(1) << 30;
        struct Case
        {
            const char* name;
            // A plain function pointer is enough because the lambdas capture nothing; kFar is a
            // constexpr constant and needs no capture.
            bool (*refused)(AudioMemoryStream& stream);
        };
        const Case cases[] = {
            {"frame count", [](AudioMemoryStream& stream) { return !stream.setFrameCount(kFar); }},
            {"write", [](AudioMemoryStream& stream) {
                 const int16_t frame = 77;
                 stream.setPosition(kFar);
                 return stream.write(1, &frame) == 0;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto stream = memoryWith(ramp(5000));
            // The reference copy is made before the limit is set, since cloning needs memory
            // itself.
            auto copy = IPtr<AudioMemoryStream>::adopt(static_cast<AudioMemoryStream*>(stream->clone()));
            bool refused = false;
            {
                // Leaves 64 MiB of headroom, far less than the grow asks for. The scope ends
                // before the checks, which allocate buffers of their own; only the result is
                // carried out in refused.
                const testing::AddressSpaceLimit limit(uint64_t(64) << 20);
                ASSERT_TRUE(limit.isSet());
                refused = c.refused(*stream);
            }
            EXPECT_TRUE(refused);
            EXPECT_EQ(stream->getFrameCount(), 5000);
            EXPECT_TRUE(stream->isEqual(copy.get()));
            EXPECT_EQ(readAt(*stream, 0, 5000), ramp(5000));
        }
    });
}

// The same helper for the manipulation stream, which must be open: a closed one answers
// kStreamFailure and the count check fails.
std::vector<int16_t> readAt(AudioManipStream& manip, int64_t at, int32_t n)
{
    std::vector<int16_t> out(static_cast<size_t>(n));
    manip.setPosition(at);
    EXPECT_EQ(manip.read(n, out.data()), n);
    return out;
}

TEST(AudioManipStream, TheOverlayReplacesTheSourceWhereItWasWritten)
{
    // Source frame i holds 1000 + i and the overlay gets negative values, so each sample tells
    // which side it came from and which frame it was.
    auto source = memoryWith(ramp(400, 1000));
    auto manip = IPtr<AudioManipStream>::adopt(new AudioManipStream(source));
    ASSERT_EQ(manip->openAccess(1), manip.get());
    manip->setPosition(100);
    ASSERT_EQ(manip->write(100, ramp(100, -100).data()), 100);
    EXPECT_EQ(manip->getPosition(), 200);
    // Frames 50 to 249 take one read through three pieces: the source up to 99, the overlay from
    // 100 to 199, then the source again. Index i is frame 50 + i, so out[50] is the overlay's
    // first value, -100.
    const std::vector<int16_t> out = readAt(*manip, 50, 200);
    EXPECT_EQ(out[0], 1050);
    EXPECT_EQ(out[49], 1099);
    EXPECT_EQ(out[50], -100);
    EXPECT_EQ(out[149], -1);
    EXPECT_EQ(out[150], 1200);
    EXPECT_EQ(out[199], 1249);
    EXPECT_EQ(manip->getPosition(), 250);
    // These three reads cover the remaining positions: wholly inside the overlay (frame 120 is
    // -100 + 20), wholly before it, and across its end, where index 15 is source frame 205.
    EXPECT_EQ(readAt(*manip, 120, 10)[0], -80);
    EXPECT_EQ(readAt(*manip, 0, 10)[9], 1009);
    EXPECT_EQ(readAt(*manip, 190, 20)[15], 1205);

    // Frames 90 to 109 overlap the overlay's start: the range grows downwards by ten frames and
    // its first ten old frames are replaced. The last frame is inclusive and stays 199.
    manip->setPosition(90);
    manip->write(20, ramp(20, 5000).data());
    EXPECT_EQ(manip->getOverlayFirst(), 90);
    EXPECT_EQ(manip->getOverlayLast(), 199);
    // Index i is frame 85 + i: 4 is the last source frame, 5 to 24 are the new write, 25 is frame
    // 110 with its old value -90, and 115 is source frame 200.
    const std::vector<int16_t> extended = readAt(*manip, 85, 120);
    EXPECT_EQ(extended[4], 1089);
    EXPECT_EQ(extended[5], 5000);
    EXPECT_EQ(extended[24], 5019);
    EXPECT_EQ(extended[25], -90);
    EXPECT_EQ(extended[114], -1);
    EXPECT_EQ(extended[115], 1200);
    manip->close();
}

TEST(AudioManipStream, AGapToTheOverlayIsFilledFromTheSource)
{
    auto source = memoryWith(ramp(400, 1000));
    auto manip = IPtr<AudioManipStream>::adopt(new AudioManipStream(source));
    ASSERT_NE(manip->openAccess(1), nullptr);
    manip->setPosition(100);
    manip->write(10, ramp(10, -10).data());
    // The overlay is one contiguous range, so this second write also pulls in frames 110 to 149.
    // They must carry the source's values 1110 to 1149; left unfilled, they would hide the source
    // there.
    manip->setPosition(150);
    manip->write(10, ramp(10, -50).data());
    EXPECT_EQ(manip->getOverlayFirst(), 100);
    EXPECT_EQ(manip->getOverlayLast(), 159);
    const std::vector<int16_t> out = readAt(*manip, 100, 60);
    EXPECT_EQ(out[9], -1);
    EXPECT_EQ(out[10], 1110);
    EXPECT_EQ(out[49], 1149);
    EXPECT_EQ(out[50], -50);
    manip->close();
}

TEST(AudioManipStream, AWriteTooFarFromTheOverlayIsRefusedAndKeepsIt)
{
    auto source = memoryWith(ramp(400, 1000));
    auto manip = IPtr<AudioManipStream>::adopt(new AudioManipStream(source));
    ASSERT_NE(manip->openAccess(1), nullptr);
    manip->setPosition(100);
    ASSERT_EQ(manip->write(10, ramp(10, -10).data()), 10);
    const std::vector<int16_t> frames = ramp(10, 7);
    // Reaching any of these would mean filling an enormous gap, and for the last one position plus
    // 10 frames even exceeds int64_t. The refusal is kStreamFailure, not the 0 the memory stream
    // answers.
    for (const int64_t far : {int64_t(1) << 32, int64_t(1) << 62, INT64_MAX - 5}) {
        SCOPED_TRACE(far);
        manip->setPosition(far);
        EXPECT_EQ(manip->write(10, frames.data()), kStreamFailure);
        EXPECT_EQ(manip->getOverlayFirst(), 100);
        EXPECT_EQ(manip->getOverlayLast(), 109);
    }
    EXPECT_EQ(readAt(*manip, 95, 20)[5], -10);
    manip->close();
}

TEST(AudioManipStream, OpensNestAndAClosedOverlayRefuses)
{
    auto source = memoryWith(ramp(50));
    auto manip = IPtr<AudioManipStream>::adopt(new AudioManipStream(source));
    int16_t frame = 0;
    EXPECT_EQ(manip->read(1, &frame), kStreamFailure);
    // Answers the stream itself but does not open the overlay, so the write after it still fails.
    EXPECT_EQ(manip->openWriteAccess(0), manip.get());
    EXPECT_EQ(manip->write(1, &frame), kStreamFailure);
    // Opens are counted: after two opens and one close the overlay is still usable, and only the
    // second close ends it.
    manip->openAccess(1);
    manip->openAccess(1);
    manip->close();
    EXPECT_EQ(manip->setPosition(3), 3);
    EXPECT_EQ(manip->read(1, &frame), 1);
    // Frame 3 of a ramp that starts at 1 is 4; nothing was written to the overlay, so it comes
    // from the source.
    EXPECT_EQ(frame, 4);
    manip->close();
    EXPECT_EQ(manip->setPosition(3), -1);
    EXPECT_FALSE(manip->isMarked());
    // The channel and frame counts are still answered after the last close, here with the source's
    // values.
    EXPECT_EQ(manip->getChannelCount(), 1);
    EXPECT_EQ(manip->getFrameCount(), 50);
}

} // namespace
} // namespace vorn
