// The blocks actions live in (see ActionPool.cpp), for what an action owns besides itself: a
// sequence's list of steps comes from the same pool when it fits in a block.
#pragma once

#include <cstddef>
#include <new>

namespace engine {

// Memory for `bytes` bytes, from the pool when they fit in one of its blocks.
void* takeActionMemory(std::size_t bytes);
// Gives back what takeActionMemory(bytes) returned.
void giveActionMemory(void* p, std::size_t bytes);

// A standard allocator over the pool, for the containers inside actions.
template <class T>
struct ActionAllocator {
    using value_type = T;
    ActionAllocator() = default;
    template <class U>
    ActionAllocator(const ActionAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(takeActionMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { giveActionMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ActionAllocator<U>&) const {
        return true;
    }
};

}  // namespace engine
