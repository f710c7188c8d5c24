#pragma once

#include <array>
#include <cstddef>

// A table indexed from 1 to N, as the show's tables are declared.
template <typename T, std::size_t N>
struct OneBased {
    std::array<T, N> items;

    constexpr T& operator[](std::size_t index) { return items[index - 1]; }
    constexpr const T& operator[](std::size_t index) const { return items[index - 1]; }
};
