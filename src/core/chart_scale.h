#pragma once
// The vertical scale rules the strip charts share (the monitor's trend and
// the recorder's chart): how a span of values in tenths is fitted into a
// height in pixels, where a value lands on that scale, and how a value in
// tenths reads on a chart. Integer arithmetic, as the charts are drawn.
#include <algorithm>
#include <string>

namespace zu {

// Pixels per tenth (multiply) or tenths per pixel (divide); factor >= 1.
struct ChartScale {
    int factor = 1;
    bool divide = false;
    bool operator==(const ChartScale&) const = default;
};

// The automatic fit of a span into `height` pixels: a span below the height
// is stretched by the largest factor 10, 9 ... 1 that keeps span x factor
// within it; a larger span is divided by the smallest factor that brings
// span / factor (truncated) within it. A height below 1 counts as 1.
ChartScale FitScale(long long span, int height);

// A span that must stay whole on the plot (the recorder's typed bounds, a
// ramp/soak program): a span below the height is stretched by the
// rounded-down ratio, a larger one divided by the rounded-up ratio.
ChartScale CoverScale(long long span, int height);

// The highest and lowest of the values that are not `gap`; false (and hi, lo
// untouched) when every value is a gap.
template <typename Values, typename T> bool RangeOf(const Values& values, T gap, T& hi, T& lo) {
    bool any = false;
    for (T v : values) {
        if (v == gap)
            continue;
        hi = any ? std::max(hi, v) : v;
        lo = any ? std::min(lo, v) : v;
        any = true;
    }
    return any;
}

// How many pixels above `bottom` the value v lies (truncated toward zero).
inline long long ScaledPixels(long long v, long long bottom, const ChartScale& s) {
    const int f = s.factor > 0 ? s.factor : 1;
    return s.divide ? (v - bottom) / f : (v - bottom) * f;
}

// The largest multiple of step at or below v (step > 0), negative v included.
int FloorToStep(int v, int step);

// A value in tenths with one decimal: -5 gives "-0.5", 253 gives "25.3".
std::string TenthsText(int v);

} // namespace zu
