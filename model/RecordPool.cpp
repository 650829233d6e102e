// Pools of fixed-size records for the drawing rings.
#include "RecordPool.h"

#include "PenLayer.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace brenvox {

namespace {

struct FreeRecord {
    FreeRecord* next;
};

// The start of every block, which is aligned to its size so that a record finds its block.
struct BlockHeader {
    uint64_t owner;     // the serial number of the thread that carves it
    BlockHeader* next;  // the thread's next block
    BlockHeader* older; // the block taken before it by any thread
};
constexpr std::size_t headerBytes = 64;
static_assert(sizeof(BlockHeader) <= headerBytes);

BlockHeader* blockOf(const void* record) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(record) &
                                          ~uintptr_t(RecordPool::blockBytes - 1));
}

// One thread's share of one pool. Plain values only, so that the storage stays usable to the
// thread's very end, after its flush has run (records freed then go to the shared list).
struct ThreadList {
    FreeRecord* head = nullptr;
    char* next = nullptr; // the rest of the current block
    char* end = nullptr;
    BlockHeader* first = nullptr; // the thread's blocks, in the order it took them
    BlockHeader* current = nullptr;
    std::size_t blocks = 0;
    std::size_t carved = 0;   // records carved since the blocks were last started again
    std::size_t ownFreed = 0; // of those, how many are on `head`
    bool foreign = false;     // `head` has held records of other threads
    bool ended = false;
};

// The serial number of the running thread, never 0 and never used again by another thread.
uint64_t threadSerial() {
    static std::atomic<uint64_t> last{0};
    thread_local const uint64_t serial = ++last;
    return serial;
}

} // namespace

// The records freed by threads that have ended, and the lock for them.
struct SharedFreeList {
    std::mutex lock;
    FreeRecord* head = nullptr;
};

namespace {

std::atomic<std::size_t> poolCount{0};

// Every block ever taken, newest first, so that blocks stay reachable from a global (a leak
// checker sees them in use) even when the thread that took them has ended.
std::mutex blocksLock;
BlockHeader* newestBlock = nullptr;
SharedFreeList* sharedLists[RecordPool::maxPools] = {};

ThreadList& threadList(std::size_t id);

// At a thread's end its freed records join the shared lists; its blocks stay where they are.
struct ThreadFlush {
    ThreadList* lists = nullptr;
    ~ThreadFlush() {
        if (!lists)
            return;
        for (std::size_t id = 0; id < RecordPool::maxPools; ++id) {
            ThreadList& list = lists[id];
            list.ended = true;
            if (!list.head)
                continue;
            FreeRecord* last = list.head;
            while (last->next)
                last = last->next;
            SharedFreeList& shared = *sharedLists[id];
            const std::lock_guard<std::mutex> guard(shared.lock);
            last->next = shared.head;
            shared.head = list.head;
            list.head = nullptr;
        }
    }
};

ThreadList& threadList(std::size_t id) {
    thread_local ThreadList lists[RecordPool::maxPools];
    thread_local bool registered = false;
    if (!registered) {
        registered = true;
        thread_local ThreadFlush flush;
        flush.lists = lists;
    }
    return lists[id];
}

// Starts carving again at the start of the thread's first block.
void startAgain(ThreadList& list, std::size_t size) {
    list.head = nullptr;
    list.carved = 0;
    list.ownFreed = 0;
    list.current = list.first;
    char* const block = reinterpret_cast<char*>(list.first);
    list.next = block + headerBytes;
    list.end = list.next + (RecordPool::blockBytes - headerBytes) / size * size;
}

} // namespace

RecordPool::RecordPool(std::size_t recordSize)
    : m_id(poolCount++)
    , m_size(recordSize)
    , m_shared(new SharedFreeList) { // never destroyed: threads may free records while statics go
    if (m_id >= maxPools || recordSize < sizeof(FreeRecord) || recordSize % 8 != 0)
        std::abort();
    sharedLists[m_id] = m_shared;
}

void* RecordPool::allocate() {
    ThreadList& list = threadList(m_id);
    if (list.head) {
        FreeRecord* record = list.head;
        list.head = record->next;
        if (!list.foreign)
            --list.ownFreed; // every record on the list is the thread's own
        return record;
    }
    if (list.next == list.end) {
        if (list.current && list.current->next) {
            // A block left empty when the thread started again.
            list.current = list.current->next;
        } else {
            // Records freed by threads that have ended come before a new block.
            if (!list.ended) {
                const std::lock_guard<std::mutex> guard(m_shared->lock);
                if (m_shared->head) {
                    FreeRecord* record = m_shared->head;
                    list.head = record->next;
                    m_shared->head = nullptr;
                    list.foreign = true;
                    return record;
                }
            }
            void* memory = std::aligned_alloc(blockBytes, blockBytes);
            if (!memory)
                throw std::bad_alloc();
            // A hint: without large pages, or where they are not given, the block has small ones.
            ::madvise(memory, blockBytes, MADV_HUGEPAGE);
            auto* block = new (memory) BlockHeader{threadSerial(), nullptr, nullptr};
            {
                const std::lock_guard<std::mutex> guard(blocksLock);
                block->older = newestBlock;
                newestBlock = block;
            }
            (list.current ? list.current->next : list.first) = block;
            list.current = block;
            ++list.blocks;
        }
        char* const block = reinterpret_cast<char*>(list.current);
        list.next = block + headerBytes;
        list.end = list.next + (blockBytes - headerBytes) / m_size * m_size;
    }
    void* record = list.next;
    list.next += m_size;
    ++list.carved;
    return record;
}

void RecordPool::release(void* pointer) noexcept {
    if (!pointer)
        return;
    auto* record = static_cast<FreeRecord*>(pointer);
    ThreadList& list = threadList(m_id);
    if (list.ended) {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        record->next = m_shared->head;
        m_shared->head = record;
        return;
    }
    record->next = list.head;
    list.head = record;
    if (blockOf(record)->owner != threadSerial()) {
        list.foreign = true;
        return;
    }
    ++list.ownFreed;
    if (!list.foreign && list.ownFreed == list.carved)
        startAgain(list, m_size);
}

std::size_t RecordPool::threadBlocks() const {
    return threadList(m_id).blocks;
}

namespace {

// Records follow each other in a block at their own size, which keeps their alignment (that of
// their pointers and doubles).
static_assert(sizeof(PathPoint) % 8 == 0 && alignof(PathPoint) == 8);
static_assert(sizeof(Path) % 8 == 0 && alignof(Path) == 8);

#if BRENVOX_RECORD_POOLS
RecordPool& pointPool() {
    static RecordPool* const pool = new RecordPool(sizeof(PathPoint));
    return *pool;
}
RecordPool& pathPool() {
    static RecordPool* const pool = new RecordPool(sizeof(Path));
    return *pool;
}
#endif

} // namespace

#if BRENVOX_RECORD_POOLS

void* allocatePointRecord() {
    return pointPool().allocate();
}
void freePointRecord(void* record) noexcept {
    pointPool().release(record);
}
void* allocatePathRecord() {
    return pathPool().allocate();
}
void freePathRecord(void* record) noexcept {
    pathPool().release(record);
}

#else

void* allocatePointRecord() {
    return ::operator new(sizeof(PathPoint));
}
void freePointRecord(void* record) noexcept {
    ::operator delete(record);
}
void* allocatePathRecord() {
    return ::operator new(sizeof(Path));
}
void freePathRecord(void* record) noexcept {
    ::operator delete(record);
}

#endif

} // namespace brenvox
