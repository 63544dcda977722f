// The byte ring driven by a fixed random sequence of writes, overwrites, fills, peeks, reads and
// clears, checked after each step against a plain double-ended queue of the same bytes.
#include "collect/cmringbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace vorn {
namespace {

TEST(CmRingBufferAtRandom, ContentsFollowAPlainQueue)
{
    // The standard fixes the sequence of this generator for a given seed, and the plain modulo
    // keeps library-dependent distributions out, so a failing step comes back in the next run.
    std::mt19937 random(4806);
    const uint32_t capacities[] = {1, 2, 7, 16, 61};
    for (uint32_t capacity : capacities) {
        SCOPED_TRACE(capacity);
        IPtr<CmRingBuffer> ring = IPtr<CmRingBuffer>::adopt(new CmRingBuffer(capacity));
        std::deque<uint8_t> plain;
        // Runs on over the steps and wraps from 255 to 0. Neighbouring bytes therefore differ, and
        // a lost or swapped byte shows up in the comparison.
        uint8_t next = 0;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(step);
            // Reaches from 0 to twice the capacity plus 2. For capacity 7 that is 0 to 16, which
            // covers empty requests, fitting ones and ones larger than the whole ring.
            const uint32_t count = uint32_t(random() % (2 * capacity + 3));
            std::vector<uint8_t> bytes(count);
            for (uint8_t& b : bytes)
                b = ++next;
            // The room is worked out from the queue and not asked of the ring, so a wrong free
            // space in the ring cannot hide itself.
            const uint32_t room = capacity - uint32_t(plain.size());
            switch (random() % 7) {
            case 0:
            case 1: {
                const uint32_t fits = std::min(count, room);
                ASSERT_EQ(ring->write(bytes.data(), count), fits);
                plain.insert(plain.end(), bytes.begin(), bytes.begin() + fits);
                break;
            }
            case 2: {
                // An overwriting write answers the full count even above the capacity. The queue
                // takes the bytes too and then drops from the front until the capacity is met.
                ASSERT_EQ(ring->write(bytes.data(), count, true), count);
                plain.insert(plain.end(), bytes.begin(), bytes.end());
                while (plain.size() > capacity)
                    plain.pop_front();
                break;
            }
            case 3: {
                const uint8_t byte = ++next;
                const uint32_t fits = std::min(count, room);
                ASSERT_EQ(ring->fill(byte, count), fits);
                plain.insert(plain.end(), fits, byte);
                break;
            }
            case 4: {
                // Goes up to one past the capacity, so offsets at and behind the fill count occur
                // as well.
                const uint32_t offset = uint32_t(random() % (capacity + 2));
                // The extra byte guards the end: it must still hold 0xEE if nothing was written
                // past the answered count. It also keeps the vector from being empty when count is
                // 0.
                std::vector<uint8_t> out(count + 1, 0xEE);
                // The offset is tested first because the unsigned subtraction would wrap round for
                // an offset beyond the contents.
                const uint32_t there = offset < plain.size() ? std::min<uint32_t>(count, uint32_t(plain.size()) - offset) : 0;
                ASSERT_EQ(ring->peek(out.data(), offset, count), there);
                for (uint32_t i = 0; i < there; ++i)
                    ASSERT_EQ(out[i], plain[offset + i]) << "byte " << i;
                EXPECT_EQ(out[there], 0xEE);
                break;
            }
            case 5: {
                std::vector<uint8_t> out(count + 1, 0xEE);
                const uint32_t there = std::min<uint32_t>(count, uint32_t(plain.size()));
                ASSERT_EQ(ring->read(out.data(), count), there);
                for (uint32_t i = 0; i < there; ++i) {
                    ASSERT_EQ(out[i], plain.front()) << "byte " << i;
                    // Reading consumes, so the queue loses its front byte in step, whereas the
                    // peek above leaves it alone.
                    plain.pop_front();
                }
                EXPECT_EQ(out[there], 0xEE);
                break;
            }
            default:
                // Clearing happens in one of eight visits to this branch, about one step in 56, so
                // that the ring has time to fill up and wrap between two clears.
                if (random() % 8 == 0) {
                    ring->clear();
                    plain.clear();
                }
                break;
            }
            ASSERT_EQ(ring->getFillCount(), uint32_t(plain.size()));
            ASSERT_EQ(ring->getFreeSpace(), capacity - uint32_t(plain.size()));
            ASSERT_EQ(ring->getCapacity(), capacity);
        }
        // A copy holds the same bytes in the same order.
        IPtr<CmRingBuffer> copy = IPtr<CmRingBuffer>::adopt(new CmRingBuffer(*ring));
        // Asks for one byte more than is held, so the copy must also stop at the right fill count.
        std::vector<uint8_t> out(plain.size() + 1, 0xEE);
        ASSERT_EQ(copy->read(out.data(), uint32_t(out.size())), uint32_t(plain.size()));
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    }
}

} // namespace
} // namespace vorn
