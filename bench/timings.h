#pragma once
// What the drawing benchmarks measure with: the time one call takes, and the
// median and 99th percentile of a series of such times.
#include <algorithm>
#include <chrono>
#include <vector>

namespace zu::bench {

template <class F> double MillisecondsOf(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The times of `rounds` calls, one after the other.
template <class F> std::vector<double> Timings(int rounds, F&& f) {
    std::vector<double> out;
    for (int r = 0; r < rounds; ++r)
        out.push_back(MillisecondsOf(f));
    return out;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double Percentile99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() * 99 / 100];
}

} // namespace zu::bench
