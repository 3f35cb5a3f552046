// Where actions live. A run makes and drops dozens of them every frame (a flip-book of ten frames
// is fifty), all of a few small sizes, so they come from fixed blocks kept for reuse rather than
// from the general allocator, which spent more on them than the actions spent running.
//
// Under AddressSanitizer they are plain allocations again, so that a dangling action is caught.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "engine/Action.h"
#include "engine/ActionPool.h"

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kBlockBytes =
    96;  // every action of the engine's own fits, and four steps of a sequence
constexpr std::size_t kBlocksPerChunk = 256;

union Block {
    Block* next;  // while free
    alignas(std::max_align_t) unsigned char bytes[kBlockBytes];
};

// Blocks are never handed back to the system: an action may die after its thread's locals (a
// node kept in a static), and the pool stays as large as the busiest frame needed.
class Pool {
public:
    void* take() {
        if (!free_) grow();
        Block* b = free_;
        free_ = b->next;
        return b;
    }
    void give(void* p) {
        Block* b = static_cast<Block*>(p);
        b->next = free_;
        free_ = b;
    }

private:
    void grow() {
        chunks_.push_back(std::make_unique<Block[]>(kBlocksPerChunk));
        Block* chunk = chunks_.back().get();
        for (std::size_t i = 0; i < kBlocksPerChunk; ++i) give(&chunk[i]);
    }
    std::vector<std::unique_ptr<Block[]>> chunks_;
    Block* free_ = nullptr;
};

// One pool a thread, so that no lock is needed; a block freed on another thread joins that
// thread's pool, which is as good.
Pool& pool() {
    thread_local Pool* p = new Pool;
    return *p;
}

}  // namespace

void* takeActionMemory(std::size_t bytes) {
    if (!kPooled || bytes > kBlockBytes) return ::operator new(bytes);
    return pool().take();
}

void giveActionMemory(void* p, std::size_t bytes) {
    if (!p) return;
    if (!kPooled || bytes > kBlockBytes) return ::operator delete(p, bytes);
    pool().give(p);
}

void* Action::operator new(std::size_t bytes) { return takeActionMemory(bytes); }

void Action::operator delete(void* p, std::size_t bytes) { giveActionMemory(p, bytes); }

}  // namespace engine
