#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The BIOS keyboard buffer: a ring of 16 words that holds at most 15 keys,
// each scan code << 8 | ASCII. A key arriving when it is full is dropped.
class BiosKeyboard {
public:
    static constexpr int kCapacity = 15;

    bool push(std::uint16_t code) {
        if (size() == kCapacity) return false;
        ring_[tail_] = code;
        tail_ = (tail_ + 1) % ring_.size();
        return true;
    }
    std::uint16_t pop() {
        const std::uint16_t code = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        return code;
    }
    bool empty() const { return head_ == tail_; }
    int size() const { return static_cast<int>((tail_ + ring_.size() - head_) % ring_.size()); }
    void clear() { head_ = tail_ = 0; }

    // Set by Ctrl-Break, cleared by whoever acts on it.
    bool ctrlBreak = false;

private:
    std::array<std::uint16_t, kCapacity + 1> ring_{};
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

}  // namespace pc
