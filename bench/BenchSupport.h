// SPDX-License-Identifier: GPL-3.0-or-later
// What the in-process benchmarks share.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// The median of several runs, in milliseconds: a single run is at the mercy of
// whatever else the machine is doing.
template<typename Work> double MedianMs(Work work, int runs = 15)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}
