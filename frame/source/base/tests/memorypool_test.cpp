// Tests of the pooled allocators: block allocator reuse, splitting and merging, chunk and
// recycle pools, object blocks and aligned memory, single-threaded and under contention.
#include "base/memorypool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Checks the allocators by the addresses they hand out and by what stays in the memory behind
// them. For the block allocator the tests also read the header in front of a payload, which shows
// how pieces are split, merged and marked free. Tests with threads mostly fill each piece with a
// value of the owning thread, look at it again before the free and count mismatches in an atomic
// that is read after the joins. The object block allocator's threaded test compares slot addresses
// instead. The last test takes items from the shared pools and hands them back.
struct Header
{
    uint32_t tag;
    uint32_t size;
    uint8_t inUse;
};

// Copies the fields one by one from fixed offsets (tag at 0, size at 4, in-use byte at 8), so
// neither the padding of Header nor the alignment of the source matters. The result is a snapshot:
// call it again after an allocate or free that may have changed the piece. The pointer must be the
// start of a payload.
Header headerOf(const void* payload)
{
    const auto* bytes = static_cast<const uint8_t*>(payload) - FBlockAllocator::kHeaderSize;
    Header header;
    std::memcpy(&header.tag, bytes, 4);
    std::memcpy(&header.size, bytes + 4, 4);
    header.inUse = bytes[8];
    return header;
}

bool isAligned(const void* pointer, size_t alignment) { return reinterpret_cast<uintptr_t>(pointer) % alignment == 0; }

TEST(FBlockAllocator, RefusesEmptyNegativeAndUnrepresentableSizes)
{
    FBlockAllocator allocator(0x30000);
    // The two large sizes leave at most 11 bytes below the int32_t limit, and a piece needs its
    // header on top of the payload.
    for (int32_t n : {0, -1, -100, INT32_MAX, INT32_MAX - 11})
        EXPECT_EQ(allocator.allocate(n), nullptr) << n;
    // A refused request must not leave an unused block behind.
    EXPECT_EQ(allocator.countBlocks(), 0);
}

TEST(FBlockAllocator, FirstAllocationMakesOneBlockWithATaggedHeader)
{
    FBlockAllocator allocator(0x30000);
    void* piece = allocator.allocate(100);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(allocator.countBlocks(), 1);
    EXPECT_EQ(allocator.getBlockSize(), 0x30000);
    const Header header = headerOf(piece);
    EXPECT_EQ(header.tag, FBlockAllocator::kPieceTag);
    EXPECT_EQ(header.size, 100u);
    EXPECT_EQ(header.inUse, 1);
    EXPECT_TRUE(isAligned(piece, FBlockAllocator::kAlignment));
    // A new block is zero-filled.
    const auto* bytes = static_cast<const uint8_t*>(piece);
    EXPECT_TRUE(std::all_of(bytes, bytes + 100, [](uint8_t b) { return b == 0; }));
}

TEST(FBlockAllocator, LargeRequestDoublesTheBlockSizeAndKeepsIt)
{
    FBlockAllocator allocator(0x30000);
    // 0x20000 is less than the block size of 0x30000, yet the size still doubles, so growth starts
    // before a request reaches the full block size.
    void* piece = allocator.allocate(0x20000);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(allocator.getBlockSize(), 0x60000);
    EXPECT_EQ(allocator.countBlocks(), 1);
    std::memset(piece, 0xAB, 0x20000);
    // The next block that is needed has the doubled size too.
    ASSERT_NE(allocator.allocate(0x30000), nullptr);
    // A request of 0x30000, half of the present block size, does not double it again.
    EXPECT_EQ(allocator.getBlockSize(), 0x60000);
}

TEST(FBlockAllocator, TinyBlockSizeStillHoldsTheRequest)
{
    // Doubling alone would leave 0 at 0 and push -5 further down, so these sizes need another way
    // up to the 40 bytes plus header.
    for (int32_t blockSize : {0, 1, 16, -5}) {
        FBlockAllocator allocator(blockSize);
        void* piece = allocator.allocate(40);
        ASSERT_NE(piece, nullptr) << blockSize;
        std::memset(piece, 0x11, 40);
        EXPECT_GE(allocator.getBlockSize(), 40 + FBlockAllocator::kHeaderSize);
    }
}

TEST(FBlockAllocator, FreedLargePieceIsSplitForASmallRequest)
{
    FBlockAllocator allocator(0x30000);
    void* large = allocator.allocate(1000);
    // This piece stays in use, so the freed one in front of it cannot simply join the space that
    // follows.
    void* behind = allocator.allocate(16);
    ASSERT_NE(behind, nullptr);
    // The size is read from the header instead of taken as 1000, so the sums below also hold if
    // the allocator rounds a request up.
    const uint32_t largeSize = headerOf(large).size;
    allocator.free(large);
    EXPECT_EQ(headerOf(large).inUse, 0);

    void* small = allocator.allocate(300);
    EXPECT_EQ(small, large);
    EXPECT_EQ(headerOf(small).size, 300u);
    // The rest of the old piece follows as a free piece.
    void* rest = static_cast<uint8_t*>(small) + 300 + FBlockAllocator::kHeaderSize;
    const Header restHeader = headerOf(rest);
    EXPECT_EQ(restHeader.tag, FBlockAllocator::kPieceTag);
    // No byte is lost in the split: a piece of 1000 gives 300 to the request, and the remaining
    // 700 hold a new header and the free payload.
    EXPECT_EQ(restHeader.size, largeSize - 300 - FBlockAllocator::kHeaderSize);
    EXPECT_EQ(restHeader.inUse, 0);
    // ... and serves the next request that fits it.
    EXPECT_EQ(allocator.allocate(200), rest);
}

TEST(FBlockAllocator, FreedPieceTooSmallToSplitIsTakenWhole)
{
    FBlockAllocator allocator(0x30000);
    void* large = allocator.allocate(1000);
    ASSERT_NE(allocator.allocate(16), nullptr);
    const uint32_t largeSize = headerOf(large).size;
    allocator.free(large);
    // With 300 bytes asked of a piece of 1000 the rest was split off, but with 500 it is not. The
    // header then keeps the whole size, so the size in a header can be larger than what the caller
    // asked for.
    void* piece = allocator.allocate(500);
    EXPECT_EQ(piece, large);
    EXPECT_EQ(headerOf(piece).size, largeSize);
}

TEST(FBlockAllocator, TwoNeighbouringFreePiecesMergeForARequest)
{
    FBlockAllocator allocator(0x30000);
    void* first = allocator.allocate(40);
    void* second = allocator.allocate(50);
    ASSERT_NE(allocator.allocate(8), nullptr);
    // The header of the second piece becomes payload in a merge, so the sum is 40 + header + 50
    // when sizes are not rounded. The request of 90 fits neither piece alone and can be met here
    // only by joining them.
    const uint32_t merged = headerOf(first).size + FBlockAllocator::kHeaderSize + headerOf(second).size;
    allocator.free(first);
    allocator.free(second);
    void* piece = allocator.allocate(90);
    EXPECT_EQ(piece, first);
    EXPECT_EQ(headerOf(piece).size, merged);
    EXPECT_EQ(headerOf(piece).inUse, 1);
    // Writes over the place where the second header was, since all of the merged size now belongs
    // to the caller.
    std::memset(piece, 0x5A, merged);
}

TEST(FBlockAllocator, PieceInUseBetweenFreePiecesPreventsMerging)
{
    FBlockAllocator allocator(0x30000);
    void* first = allocator.allocate(40);
    // The free 40 and 50 bytes on both sides would be enough for the 90 asked for below, but
    // joining them would swallow this live piece.
    void* middle = allocator.allocate(8);
    void* third = allocator.allocate(50);
    ASSERT_NE(allocator.allocate(8), nullptr);
    allocator.free(first);
    allocator.free(third);
    void* piece = allocator.allocate(90);
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece, first);
    EXPECT_NE(piece, third);
    EXPECT_EQ(headerOf(middle).inUse, 1);
}

TEST(FBlockAllocator, FreeOfForeignPointersChangesNothing)
{
    FBlockAllocator allocator(0x30000);
    auto* piece = static_cast<uint8_t*>(allocator.allocate(100));
    ASSERT_NE(piece, nullptr);
    allocator.free(piece + 16);  // no tag in front of it
    int onStack = 0;
    allocator.free(&onStack);    // outside every block
    allocator.free(nullptr);
    EXPECT_EQ(headerOf(piece).inUse, 1);
    // Had one of the frees above released the piece, this request of the same size could get its
    // address again.
    EXPECT_NE(allocator.allocate(100), piece);
}

TEST(FBlockAllocator, LivePiecesNeverOverlapAndKeepTheirContents)
{
    FBlockAllocator allocator(4096);
    // The fixed seed gives the same sequence of sizes and frees in each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // Live pieces by address, each with its size and fill value. The address order lets a new
    // piece be compared with its direct neighbours only.
    std::map<uint8_t*, std::pair<int32_t, uint8_t>> live;
    uint8_t fill = 0;
    for (int32_t step = 0; step < 4000; ++step) {
        // About one step in three frees a random live piece, so the number of live pieces tends to
        // grow while holes of many sizes open between them.
        if (!live.empty() && random() % 3 == 0) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            const auto [size, value] = it->second;
            // The contents are compared just before the free, when the other allocations and frees
            // since the fill have had their chance to damage them.
            for (int32_t i = 0; i < size; ++i)
                ASSERT_EQ(it->first[i], value);
            allocator.free(it->first);
            live.erase(it);
            continue;
        }
        const int32_t size = 1 + int32_t(random() % 700);
        auto* piece = static_cast<uint8_t*>(allocator.allocate(size));
        ASSERT_NE(piece, nullptr);
        ASSERT_TRUE(isAligned(piece, FBlockAllocator::kAlignment));
        // Finds the first live piece at or above the new one. The new piece must end at or before
        // it, and the piece in front must end at or before the new start. A piece of 200 bytes at
        // 1000 needs its follower at 1200 or later. Two comparisons are enough because the older
        // pieces were already checked against each other.
        auto after = live.lower_bound(piece);
        if (after != live.end()) {
            ASSERT_LE(piece + size, after->first);
        }
        if (after != live.begin()) {
            auto before = std::prev(after);
            ASSERT_LE(before->first + before->second.first, piece);
        }
        // Wraps after 255, so pieces 256 allocations apart share a value. An overlap between those
        // shows in the address checks, not in the contents.
        ++fill;
        std::memset(piece, fill, size);
        live[piece] = {size, fill};
    }
}

TEST(FBlockAllocator, ThreadsAllocateAndFreeAtOnce)
{
    FBlockAllocator allocator(8192);
    std::vector<std::thread> threads;
    std::atomic<int32_t> damaged{0};
    for (int32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&allocator, &damaged, t] {
            // Each thread has its own seed and so its own repeatable sequence, though the way the
            // threads interleave still varies.
            std::mt19937 random(t);
            std::vector<std::pair<uint8_t*, int32_t>> mine;
            for (int32_t step = 0; step < 3000; ++step) {
                if (!mine.empty() && random() % 2 == 0) {
                    auto [piece, size] = mine.back();
                    mine.pop_back();
                    for (int32_t i = 0; i < size; ++i)
                        if (piece[i] != uint8_t(t + 1))
                            ++damaged;
                    allocator.free(piece);
                } else {
                    const int32_t size = 1 + int32_t(random() % 200);
                    auto* piece = static_cast<uint8_t*>(allocator.allocate(size));
                    // A null answer counts as damage, so a failed allocation reaches the check at
                    // the end through the same counter.
                    if (!piece) {
                        ++damaged;
                        continue;
                    }
                    // The value is t + 1 because a new block is zero-filled: with plain t, thread
                    // 0 could not tell its own bytes from untouched ones.
                    std::memset(piece, t + 1, size);
                    mine.emplace_back(piece, size);
                }
            }
            for (auto [piece, size] : mine)
                allocator.free(piece);
        });
    }
    // The threads use the allocator and the counter by reference, so they must end before the
    // result is read and these locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
}

TEST(FChunkPool, ItemsOfAChunkFollowInAddressOrder)
{
    FChunkPool pool(4, 24);
    std::vector<uint8_t*> items;
    for (int32_t i = 0; i < 4; ++i)
        items.push_back(static_cast<uint8_t*>(pool.allocate()));
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(items[i], items[i - 1] + 24);
    // The fifth item comes from a new chunk; all five can be written at once.
    auto* fifth = static_cast<uint8_t*>(pool.allocate());
    ASSERT_NE(fifth, nullptr);
    items.push_back(fifth);
    for (int32_t i = 0; i < 5; ++i)
        std::memset(items[i], i, 24);
    // Looks at the last byte of each item after all five are written. An item longer than its
    // spacing or placed over another would have had this byte overwritten.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(items[i][23], i);
}

TEST(FChunkPool, FreedItemIsHandedOutNext)
{
    FChunkPool pool(10, 104);
    void* first = pool.allocate();
    void* second = pool.allocate();
    pool.free(first);
    // Takes the freed item before a fresh one. It is in use again afterwards, so the next call
    // must not return it or the second item.
    EXPECT_EQ(pool.allocate(), first);
    EXPECT_NE(pool.allocate(), second);
    pool.free(nullptr);
}

TEST(FChunkPool, SmallItemSizeIsRaisedToAPointer)
{
    FChunkPool pool(3, 1);
    // The raised size is both reported by the getter and used as the distance between items.
    EXPECT_EQ(pool.getItemSize(), int32_t(sizeof(void*)));
    auto* a = static_cast<uint8_t*>(pool.allocate());
    auto* b = static_cast<uint8_t*>(pool.allocate());
    EXPECT_EQ(b, a + sizeof(void*));
}

TEST(FChunkPool, NoItemsPerChunkAnswersNull)
{
    FChunkPool pool(0, 16);
    EXPECT_EQ(pool.allocate(), nullptr);
}

TEST(FChunkPool, ThreadsShareThePoolWithoutSharingItems)
{
    FChunkPool pool(50, 32);
    std::vector<std::thread> threads;
    std::atomic<int32_t> damaged{0};
    for (int32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t*> mine;
            for (int32_t round = 0; round < 200; ++round) {
                for (int32_t i = 0; i < 20; ++i) {
                    auto* item = static_cast<uint8_t*>(pool.allocate());
                    std::memset(item, t, 32);
                    mine.push_back(item);
                }
                // Checks only after all 20 items are taken, which gives other threads time to
                // write into an item that was handed out twice. Up to 120 items are out at once,
                // more than two chunks of 50.
                for (uint8_t* item : mine) {
                    if (item[0] != t || item[31] != t)
                        ++damaged;
                    pool.free(item);
                }
                mine.clear();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
}

TEST(FRecyclePool, KeepsAtMostTheMaximumAndReusesKeptItems)
{
    FRecyclePool pool(2000, 144);
    std::vector<void*> items;
    for (int32_t i = 0; i < 2001; ++i)
        items.push_back(pool.allocate());
    for (void* item : items)
        pool.free(item);
    // The 2,001st freed item went back to the heap.
    EXPECT_EQ(pool.countKept(), 2000);
    // The first 2,000 freed items are the ones kept. The test asks only that the next item is one
    // of them, not which one.
    const std::set<void*> kept(items.begin(), items.begin() + 2000);
    void* again = pool.allocate();
    EXPECT_EQ(kept.count(again), 1u);
    EXPECT_EQ(pool.countKept(), 1999);
    pool.free(again);
    pool.free(nullptr);
    EXPECT_EQ(pool.countKept(), 2000);
}

TEST(FRecyclePool, ThreadsAllocateAndFreeAtOnce)
{
    FRecyclePool pool(64, 48);
    std::vector<std::thread> threads;
    std::atomic<int32_t> damaged{0};
    for (int32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t round = 0; round < 2000; ++round) {
                auto* item = static_cast<uint8_t*>(pool.allocate());
                std::memset(item, t, 48);
                // Lets other threads run between the write and the check, so that an item given to
                // two threads is more likely to be noticed.
                std::this_thread::yield();
                if (item[0] != t || item[47] != t)
                    ++damaged;
                pool.free(item);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    // Allows the count to pass the maximum by one item for each of the six threads.
    EXPECT_LE(pool.countKept(), 64 + 6);
}

TEST(FObjectBlock, HandsOutFreshSlotsThenFreedOnes)
{
    FObjectBlock block(16);
    ASSERT_TRUE(block.isValid());
    auto* first = static_cast<uint8_t*>(block.take());
    auto* second = static_cast<uint8_t*>(block.take());
    EXPECT_EQ(second, first + 16);
    EXPECT_TRUE(block.contains(first));
    // The range is half open: the last byte of the last slot belongs to the block, the byte after
    // it does not.
    EXPECT_TRUE(block.contains(first + 16 * FObjectBlock::kSlotCount - 1));
    EXPECT_FALSE(block.contains(first + 16 * FObjectBlock::kSlotCount));
    block.giveBack(first);
    EXPECT_EQ(block.take(), first);
    EXPECT_FALSE(block.isFull());
}

TEST(FObjectBlock, IgnoresPointersThatAreNoHandedOutSlot)
{
    FObjectBlock block(16);
    auto* first = static_cast<uint8_t*>(block.take());
    block.giveBack(first + 3);       // inside a slot
    block.giveBack(first + 16 * 5);  // never handed out
    int outside = 0;
    block.giveBack(&outside);
    // A slot given back is taken before a fresh one, so if any of the three pointers had been
    // accepted, it would come out here instead of the second slot.
    EXPECT_EQ(block.take(), first + 16);
}

TEST(FObjectBlock, RepeatedFreesCannotOverflowTheStack)
{
    FObjectBlock block(8);
    void* slot = block.take();
    for (int32_t i = 0; i < 70000; ++i)
        block.giveBack(slot);
    EXPECT_EQ(block.take(), slot);
    // However often the slot was given back, it comes out once; the next take must give another
    // slot, or two owners would share it.
    EXPECT_NE(block.take(), slot);
}

TEST(FObjectBlockAllocator, AddsABlockWhenTheFirstIsFull)
{
    FObjectBlockAllocator allocator(8);
    EXPECT_EQ(allocator.countBlocks(), 1);
    void* first = allocator.allocate();
    // Starts at 1 because the first slot is already taken, so the loop ends with the block exactly
    // full and still no second one.
    for (int32_t i = 1; i < FObjectBlock::kSlotCount; ++i)
        ASSERT_NE(allocator.allocate(), nullptr);
    EXPECT_EQ(allocator.countBlocks(), 1);
    void* next = allocator.allocate();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(allocator.countBlocks(), 2);
    // A freed slot of the first block is used before the second block.
    allocator.free(first);
    EXPECT_EQ(allocator.allocate(), first);
}

TEST(FObjectBlockAllocator, ItemSizeOutOfRangeAnswersNull)
{
    for (int32_t size : {0, -1, 65536}) {
        FObjectBlockAllocator allocator(size);
        // These sizes pass the constructor, and the refusal shows when a slot is asked for.
        EXPECT_EQ(allocator.allocate(), nullptr) << size;
    }
}

TEST(FObjectBlockAllocator, ThreadsGetDistinctSlots)
{
    FObjectBlockAllocator allocator(24);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only to its own list and needs no
    // lock.
    std::vector<std::vector<void*>> taken(6);
    for (int32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < 3000; ++i) {
                void* slot = allocator.allocate();
                taken[t].push_back(slot);
                if (i % 3 == 0) {
                    // A freed slot may rightly go to another thread, so it must leave the list, or
                    // the comparison below would count it twice.
                    allocator.free(slot);
                    taken[t].pop_back();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<void*> all;
    size_t total = 0;
    for (auto& list : taken) {
        all.insert(list.begin(), list.end());
        total += list.size();
    }
    // Each thread keeps 2,000 of its 3,000 slots, 12,000 in all. The set is smaller than that if
    // two threads hold the same address, or if more than one answer was null.
    EXPECT_EQ(all.size(), total);
}

TEST(AllocAligned, AnswersAMultipleOfTheAlignmentWithRoomForTheSize)
{
    // 6 is not a power of two, so the alignment must be reached by a remainder and not by masking
    // bits: 4098 is a multiple of 6 but not of 4. Size 0 must also give a pointer that can be
    // freed.
    for (size_t alignment : {2u, 4u, 6u, 8u, 16u, 64u, 4096u}) {
        for (size_t size : {0u, 1u, 100u, 5000u}) {
            auto* memory = static_cast<uint8_t*>(allocAligned(size, alignment));
            ASSERT_NE(memory, nullptr) << alignment << " " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignment, 0u) << alignment;
            std::memset(memory, 0xCD, size);
            EXPECT_TRUE(freeAligned(memory));
        }
    }
}

TEST(AllocAligned, OddOrTooSmallAlignmentAnswersNull)
{
    for (size_t alignment : {0u, 1u, 3u, 17u})
        EXPECT_EQ(allocAligned(100, alignment), nullptr) << alignment;
    // Adding the alignment to this size wraps round to 11, so without a check a tiny allocation
    // would pass for a huge one.
    EXPECT_EQ(allocAligned(SIZE_MAX - 4, 16), nullptr);
    EXPECT_TRUE(freeAligned(nullptr));
}

TEST(GlobalPools, HaveTheirItemSizes)
{
    EXPECT_EQ(automationCurvePool().getItemSize(), 104);
    EXPECT_EQ(automationDataAllocator().getBlockSize(), 0x30000);
    void* event = playbackEventPool().allocate();
    void* midi = midiEventPool().allocate();
    ASSERT_NE(event, nullptr);
    ASSERT_NE(midi, nullptr);
    std::memset(event, 0, 144);
    std::memset(midi, 0, 184);
    // The pool is fetched by a new call, which must reach the same pool that handed out the item.
    playbackEventPool().free(event);
    midiEventPool().free(midi);
}

} // namespace
} // namespace vorn
