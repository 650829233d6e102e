// Where the records of the drawing rings come from: pools of fixed-size records.
#pragma once

#include "MemoryCheck.h"

#include <cstddef>
#include <cstdint>

// Stretch and path records are allocated one by one, a million of them for a large drawing, and
// mostly freed together. They come from pools (RecordPool below). Builds with a sanitizer
// allocate every record on its own instead, so that the sanitizer checks each one: a leaked,
// doubly freed or overrun record is reported as it would be without the pools.
#define BRENVOX_RECORD_POOLS (!BRENVOX_MEMORY_CHECKED)

namespace brenvox {

struct SharedFreeList;

// A pool of records of one size (a multiple of 8 bytes, at least 8), aligned to 8 bytes.
//
// Each thread carves records from large blocks of its own in the order it allocates them, so
// that a path's stretches, and paths read one after the other, lie side by side in memory, and
// keeps the records it frees for its next ones. When every record a thread carved is free again
// on that thread (a whole drawing was freed and nothing else of that thread lives) and it has
// never been handed records of other threads, it starts carving from the start of its first
// block again: the next drawing lies in memory as orderly as the first. A thread's freed records
// go to the other threads when it ends. Blocks are never returned to the system.
//
// Pools live as long as the program (construct them as statics that are never destroyed); at
// most `maxPools` exist.
class RecordPool {
public:
    static constexpr std::size_t maxPools = 16;
    // Blocks are the size of a large memory page: where the system offers such pages, a block
    // is one (a walk over a large drawing then needs few address translations).
    static constexpr std::size_t blockBytes = std::size_t(2) << 20;

    explicit RecordPool(std::size_t recordSize);
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // Storage for one record; throws std::bad_alloc when there is none.
    void* allocate();
    // Takes back what allocate gave (or null), from any thread.
    void release(void* record) noexcept;

    // How many blocks this thread has taken for the pool; for tests.
    std::size_t threadBlocks() const;

private:
    std::size_t m_id;
    std::size_t m_size;
    SharedFreeList* m_shared;
};

// Storage for one PathPoint or one Path from their pools (from the general allocator in builds
// with a sanitizer); throws std::bad_alloc when there is none. Freeing takes what the same kind's
// allocation gave (or null), from any thread.
void* allocatePointRecord();
void freePointRecord(void* record) noexcept;
void* allocatePathRecord();
void freePathRecord(void* record) noexcept;

} // namespace brenvox
