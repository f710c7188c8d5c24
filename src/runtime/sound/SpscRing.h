#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace rt {

// A bounded single-producer, single-consumer queue without locks: one thread
// pushes, one other thread peeks and pops. Full means full: push fails.
template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side.
    bool push(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
        items_[tail & (Capacity - 1)] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Producer side: as many of the items as fit; returns how many.
    std::size_t push(const T* items, std::size_t count) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t room = Capacity - (tail - head_.load(std::memory_order_acquire));
        const std::size_t n = count < room ? count : room;
        for (std::size_t i = 0; i < n; ++i) items_[(tail + i) & (Capacity - 1)] = items[i];
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer side: the oldest item, or nullptr when empty.
    const T* front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return nullptr;
        return &items_[head & (Capacity - 1)];
    }
    void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // Consumer side: up to max items into out; returns how many.
    std::size_t pop(T* out, std::size_t max) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t available = tail_.load(std::memory_order_acquire) - head;
        const std::size_t n = available < max ? available : max;
        for (std::size_t i = 0; i < n; ++i) out[i] = items_[(head + i) & (Capacity - 1)];
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    bool empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }
    static constexpr std::size_t capacity() { return Capacity; }

private:
    std::array<T, Capacity> items_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace rt
