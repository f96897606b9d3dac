#pragma once

#include <array>
#include <atomic>

// The two peak cells that cross from the audio thread to the editor's meters: the largest
// absolute sample of the last block before (input) and after (output) processing.
struct MeterLevels
{
    enum Cell { input = 0, output = 1 };

    float load (int cell) const noexcept              { return cells[(size_t) cell].load (std::memory_order_relaxed); }
    void store (int cell, float peak) noexcept        { cells[(size_t) cell].store (peak, std::memory_order_relaxed); }

    std::array<std::atomic<float>, 2> cells { { 0.0f, 0.0f } };
};
