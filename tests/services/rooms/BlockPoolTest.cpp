/*
 * Exercises the per-thread block cache behind BlockPool. A freed block must be reused for its size
 * without a trip to the system, Trim must release large blocks and keep small ones, and a block
 * freed on a foreign thread must return to its owner's cache. AllocationCount::Total and
 * CachedOnThisThread make this visible. Since the cache belongs to a thread, the tests choose with
 * care which thread allocates, frees and counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "services/rooms/AllocationCount.h"
#include "services/rooms/BlockPool.h"

namespace bs::test {
namespace {

TEST(BlockPool, EverySizeGetsAWholeAlignedBlockAndAFreedOneServesTheNextRequestOfItsSize) {
    // The sizes sit around the edges: zero must still give a block, 32 and 33 are neighbours, and
    // 32 KiB is the largest size for which reuse is checked.
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{24}, size_t{32}, size_t{33}, size_t{88}, size_t{1400},
          size_t{16 * 1024 + 4}, size_t{32 * 1024}, size_t{32 * 1024 + 1}, size_t{200 * 1024}}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<uint8_t*>(BlockPool::Allocate(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, 0xab, size);  // the whole size is ours (the sanitizer build checks)
        BlockPool::Free(p);
        // Read after the free, so the difference covers only the second request.
        const uint64_t system = AllocationCount::Total();
        void* again = BlockPool::Allocate(size);
        if (size <= 32 * 1024) {
            EXPECT_EQ(again, p) << "a freed block waits for the next request of its size";
            EXPECT_EQ(AllocationCount::Total(), system) << "no trip to the system for it";
        }
        BlockPool::Free(again);
    }
    // Freeing null must do nothing, as with the standard free.
    BlockPool::Free(nullptr);
}

TEST(BlockPool, TrimGivesBackTheLargeBlocksAPeerLeftAndKeepsTheSmallOnesTheRelayReuses) {
    // A thread of its own keeps blocks that other tests freed on the main thread out of these
    // counts.
    std::thread([] {
        // What a peer that held many unfinished long packets leaves behind, and the small
        // blocks of ordinary traffic.
        constexpr size_t kLarge = 16 * 1024, kSmall = 64, kEach = 200;
        // All blocks are held at once before any is freed. Freeing inside the first loop would
        // hand the same block out again and leave far fewer than 200 in the cache.
        std::vector<void*> blocks;
        for (size_t i = 0; i < kEach; ++i) {
            blocks.push_back(BlockPool::Allocate(kLarge));
            blocks.push_back(BlockPool::Allocate(kSmall));
        }
        for (void* p : blocks) BlockPool::Free(p);
        ASSERT_EQ(BlockPool::CachedOnThisThread(kLarge), kEach);
        ASSERT_EQ(BlockPool::CachedOnThisThread(kSmall), kEach);

        // Trim returns the number of bytes released. The large blocks make up 200 * 16384 =
        // 3276800 bytes, and if 10 of them stayed, the result would be 190 * 16384 = 3112960. The
        // small ones come to only 12800 bytes and must all stay.
        const size_t given = BlockPool::Trim();
        EXPECT_LE(BlockPool::CachedOnThisThread(kLarge) * kLarge, BlockPool::kTrimKeep);
        EXPECT_EQ(given, (kEach - BlockPool::CachedOnThisThread(kLarge)) * kLarge);
        EXPECT_EQ(BlockPool::CachedOnThisThread(kSmall), kEach);
        // What stayed still serves.
        void* again = BlockPool::Allocate(kLarge);
        EXPECT_NE(again, nullptr);
        BlockPool::Free(again);
    }).join();
}

TEST(BlockPool, ABlockFreedOnAnotherThreadGoesBackToItsOwnerAndOutlivesIt) {
    constexpr size_t kBlocks = 64, kSize = 100;
    std::vector<void*> made;
    size_t cachedAfter = 0;
    uint64_t systemDuringReuse = 0;
    std::thread owner([&] {
        std::vector<void*> mine;
        for (size_t i = 0; i < kBlocks; ++i) mine.push_back(BlockPool::Allocate(kSize));
        made = mine;
    });
    // The join makes the owner's write to the list visible here, so no lock is needed.
    owner.join();
    for (void* p : made) BlockPool::Free(p);  // freed after their thread ended

    // The next thread takes the ended thread's cache, with the blocks given back to it.
    std::thread next([&] {
        const uint64_t before = AllocationCount::Total();
        std::vector<void*> again;
        for (size_t i = 0; i < kBlocks; ++i) again.push_back(BlockPool::Allocate(kSize));
        systemDuringReuse = AllocationCount::Total() - before;
        for (void* p : again) BlockPool::Free(p);
        cachedAfter = BlockPool::CachedOnThisThread(kSize);
    });
    next.join();
    EXPECT_EQ(systemDuringReuse, 0u) << "the returned blocks were used again";
    // At least 64, since the cache may hold further blocks of this size.
    EXPECT_GE(cachedAfter, kBlocks);
}

TEST(BlockPool, ThreadsFreeingEachOthersBlocksWhileTheyAllocateLoseNone) {
    // Each thread makes batches of blocks for the next one round, which checks and frees them
    // while their maker goes on allocating: the return lists under contention.
    constexpr int kThreads = 4, kRounds = 300, kPerRound = 32;
    struct Mailbox {
        std::mutex mutex;
        std::vector<std::vector<void*>> batches;
    };
    // The vector gets its full size at once and must not grow later, because a mailbox holds a
    // mutex and cannot be moved.
    std::vector<Mailbox> boxes(kThreads);
    std::atomic<int> wrong{0};
    std::latch start(kThreads), done(kThreads);
    // The batches are swapped out under the lock and freed after it is released, so the maker is
    // not held up while blocks go back.
    auto take = [&](int t) {
        std::vector<std::vector<void*>> got;
        {
            std::lock_guard lock(boxes[t].mutex);
            got.swap(boxes[t].batches);
        }
        // Batches come from the previous thread in the ring. Adding kThreads keeps the value from
        // going negative: for thread 0 it gives (0 + 3) % 4 = 3.
        const uint32_t maker = static_cast<uint32_t>((t + kThreads - 1) % kThreads);
        for (auto& batch : got)
            for (void* p : batch) {
                // Written by its maker and never handed to anyone else since.
                if (*static_cast<uint32_t*>(p) >> 16 != maker) ++wrong;
                BlockPool::Free(p);
            }
    };
    std::vector<std::thread> threads;
    // The thread number is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // All threads start together, so that they really compete.
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) {
                std::vector<void*> made;
                for (int i = 0; i < kPerRound; ++i) {
                    // Sizes run from 16 to 16 + 40 * 31 = 1256 bytes, which spreads the load over
                    // many block sizes. The mark holds the thread in the upper 16 bits and the
                    // round in the lower ones: thread 2 in round 5 writes 0x00020005, and shifting
                    // right by 16 gives 2 again. A block given to two threads at once could carry
                    // the wrong number.
                    auto* p = static_cast<uint32_t*>(BlockPool::Allocate(16 + 40 * static_cast<size_t>(i)));
                    *p = static_cast<uint32_t>(t) << 16 | static_cast<uint32_t>(r);
                    made.push_back(p);
                }
                {
                    std::lock_guard lock(boxes[(t + 1) % kThreads].mutex);
                    boxes[(t + 1) % kThreads].batches.push_back(std::move(made));
                }
                take(t);
            }
            // Past this point all threads have posted their last batch. Without the wait, a batch
            // could arrive after the final take and remain unchecked and unfreed.
            done.arrive_and_wait();
            take(t);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace bs::test
