/*
 * Picks integer scale factors that fit a span of values into a pixel height, and rounds and
 * formats values for the charts.
 */
#include "core/chart_scale.h"

#include <algorithm>
#include <cstdlib>

namespace zu {

ChartScale FitScale(long long span, int height) {
    const long long h = height < 1 ? 1 : height;
    ChartScale s;
    // In the stretch case, span 25 in height 100 tries factors from 10 down and stops at 4, since
    // 25 x 4 = 100.
    if (span < h) {
        s.factor = 10;
        while (s.factor > 1 && span * s.factor > h)
            --s.factor;
        return s;
    }
    s.divide = true;
    // The smallest f with span / f <= h, found from its lower bound.
    long long f = span / h;
    if (f < 1)
        f = 1;
    while (f > 1 && span / (f - 1) <= h)
        --f;
    // For span 1000 and height 300, f starts at 3, but 1000 / 3 = 333 > 300, so f rises to 4.
    while (span / f > h)
        ++f;
    s.factor = int(f);
    return s;
}

ChartScale CoverScale(long long span, int height) {
    if (span < height)
        return {int(std::max(height / std::max(span, 1LL), 1LL)), false};
    return {int(std::max((span + height - 1) / std::max(height, 1), 1LL)), true};
}

int FloorToStep(int v, int step) {
    if (step <= 0)
        return v;
    int r = v / step * step;
    // Division truncates toward zero, so a negative v needs one more step down: -7 with step 5
    // gives -10.
    if (r > v)
        r -= step;
    return r;
}

std::string TenthsText(int v) {
    const long long a = std::llabs(static_cast<long long>(v));
    return (v < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

} // namespace zu
