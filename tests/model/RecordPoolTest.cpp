// The record pools: distinct records, carving again once everything is free, other threads.
#include "model/RecordPool.h"
#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace brenvox {
namespace {

constexpr std::size_t recordSize = 72;

// Every record gets its own bytes: filled with its index, they still hold it when all are
// checked, and no two overlap.
void expectDistinct(const std::vector<void*>& records) {
    for (std::size_t i = 0; i < records.size(); ++i)
        std::memset(records[i], static_cast<int>(i % 251), recordSize);
    std::set<uintptr_t> starts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(records[i]);
        for (std::size_t k = 0; k < recordSize; ++k)
            ASSERT_EQ(bytes[k], i % 251) << "record " << i << " byte " << k;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(records[i]) % 8, 0u);
        starts.insert(reinterpret_cast<uintptr_t>(records[i]));
    }
    ASSERT_EQ(starts.size(), records.size());
    uintptr_t previous = 0;
    for (const uintptr_t start : starts) {
        if (previous != 0) {
            EXPECT_GE(start - previous, recordSize);
        }
        previous = start;
    }
}

std::vector<void*> allocateMany(RecordPool& pool, std::size_t count) {
    std::vector<void*> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(pool.allocate());
    return records;
}

// Enough records for several blocks.
const std::size_t manyRecords = 3 * RecordPool::blockBytes / recordSize;

TEST(RecordPool, RecordsAreDistinctAndReusedAfterFreeing) {
    static RecordPool& pool = *new RecordPool(recordSize);
    std::vector<void*> records = allocateMany(pool, manyRecords);
    expectDistinct(records);
    // Half of them freed, in a scattered order: the next records are those, and none that is
    // still in use.
    std::set<void*> freed;
    for (std::size_t i = 0; i < records.size(); i += 2) {
        pool.release(records[i]);
        freed.insert(records[i]);
    }
    const std::size_t blocks = pool.threadBlocks();
    std::vector<void*> again;
    for (std::size_t i = 0; i < freed.size(); ++i) {
        again.push_back(pool.allocate());
        EXPECT_TRUE(freed.count(again.back()) == 1);
    }
    EXPECT_EQ(pool.threadBlocks(), blocks);
    for (std::size_t i = 1; i < records.size(); i += 2)
        again.push_back(records[i]);
    expectDistinct(again);
    for (void* record : again)
        pool.release(record);
    pool.release(nullptr);
}

TEST(RecordPool, EverythingFreeStartsCarvingAgainInOrder) {
    static RecordPool& pool = *new RecordPool(recordSize);
    const std::vector<void*> first = allocateMany(pool, manyRecords);
    const std::size_t blocks = pool.threadBlocks();
    // Freed in reverse: the free records would be handed out last-freed first.
    for (auto it = first.rbegin(); it != first.rend(); ++it)
        pool.release(*it);
    const std::vector<void*> second = allocateMany(pool, manyRecords);
    EXPECT_EQ(second, first);
    EXPECT_EQ(pool.threadBlocks(), blocks);

    // One record still in use: the others are reused, that one never.
    for (std::size_t i = 1; i < second.size(); ++i)
        pool.release(second[i]);
    std::vector<void*> third = allocateMany(pool, manyRecords - 1);
    for (void* record : third)
        EXPECT_NE(record, second[0]);
    third.push_back(second[0]);
    expectDistinct(third);
    for (void* record : third)
        pool.release(record);
}

TEST(RecordPool, RecordsCrossThreads) {
    static RecordPool& pool = *new RecordPool(recordSize);
    std::vector<void*> mine = allocateMany(pool, 1000);
    // Another thread frees half of this thread's records and ends, leaving records of its own
    // freed as well: they come back to this thread once its block runs out, never twice.
    std::vector<void*> theirs;
    std::thread([&] {
        for (std::size_t i = 0; i < 500; ++i)
            pool.release(mine[i]);
        theirs = allocateMany(pool, 700);
        for (std::size_t i = 0; i < 600; ++i)
            pool.release(theirs[i]);
    }).join();
    std::vector<void*> live(mine.begin() + 500, mine.end());
    live.insert(live.end(), theirs.begin() + 600, theirs.end());
    const std::vector<void*> more = allocateMany(pool, manyRecords);
    live.insert(live.end(), more.begin(), more.end());
    expectDistinct(live);
    // Records of another thread were mixed in, so freeing everything here does not start this
    // thread's blocks again: the live records stay apart from anything allocated later.
    for (void* record : live)
        pool.release(record);
    std::vector<void*> after = allocateMany(pool, 2000);
    expectDistinct(after);
    for (void* record : after)
        pool.release(record);
}

// The records of a drawing come from the pools (or the general allocator with a sanitizer)
// through new and delete.
TEST(RecordPool, DrawingRecordsGoThroughNewAndDelete) {
    Path* path = makePath(0, 0, 1, 1);
    for (int i = 2; i < 5000; ++i)
        extendPath(*path, i, i % 7);
    EXPECT_TRUE(ringLinksSound(path->points));
    Path* copy = copyPath(path);
    freeRing(path);
    EXPECT_TRUE(ringLinksSound(copy->points));
    EXPECT_EQ(ringSize(copy->points), 4999u);
    EXPECT_EQ(copy->points->prev->end.x, 4999);
    freeRing(copy);
}

} // namespace
} // namespace brenvox
