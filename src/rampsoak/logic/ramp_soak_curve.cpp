/*
 * Computes the ramp-soak curve in two passes. WalkRampSoakChain follows the pattern links once
 * from the start pattern, stopping at a repeated pattern or at a link out of range, and sums the
 * chain's minutes and its highest and lowest set values. BuildRampSoakCurve uses those totals to
 * scale the picture. It then walks the links again, emitting one segment for each timed step,
 * across every repetition of every pattern, and changes pen colour for repetitions and for a
 * second pass through the chain. DrawRampSoakCurve only paints the frame and the segments that
 * were computed.
 */
#include "rampsoak/logic/ramp_soak_curve.h"

#include "core/chart_scale.h"

#include <algorithm>
#include <array>

namespace zu {

namespace {

constexpr int kPlotHeight = RampSoakCurveHeight - 5; // 90
constexpr int kPlotWidth = RampSoakCurveWidth - 30;  // 530
constexpr int kTopMargin = 2;
// The olive end line stops two pixels inside the frame, whose right column is 559.
constexpr int kOliveEndX = 558;
// A chain that never reaches the right edge (steps without time in a cycle)
// stops after this many pattern runs.
constexpr int kMaxVisits = RampSoakCurveWidth;

// Steps are stored by pattern, then step: all steps of pattern 0 come first, then those of pattern
// 1, and so on.
std::size_t StepIndex(int pattern, int step) {
    return std::size_t(RampSoakStepsPerPattern * pattern + step);
}

} // namespace

RampSoakChain WalkRampSoakChain(const RampSoakProgram& p) {
    RampSoakChain chain;
    // Marks the patterns already walked, so a chain that links back on itself ends after one pass.
    std::array<bool, RampSoakPatterns> visited{};
    const int start = std::clamp(p.StartPattern, 0, RampSoakPatterns - 1);
    // Highest and lowest start from the start pattern's first set value, not from 0.
    chain.highest = chain.lowest = p.StepSetValue[StepIndex(start, 0)];
    int pattern = start;
    while (pattern >= 0 && pattern < RampSoakPatterns && !visited[std::size_t(pattern)]) {
        visited[std::size_t(pattern)] = true;
        chain.patterns.push_back(pattern);
        std::int64_t sum = 0;
        const int last =
            std::clamp(p.PatternMaxStep[std::size_t(pattern)], 0, RampSoakStepsPerPattern - 1);
        for (int s = 0; s <= last; ++s) {
            sum += p.StepTime[StepIndex(pattern, s)];
            const int v = p.StepSetValue[StepIndex(pattern, s)];
            chain.highest = std::max(chain.highest, v);
            chain.lowest = std::min(chain.lowest, v);
        }
        // Each pattern runs its loop count plus one times: steps worth 30 minutes with a loop
        // count of 2 add 90 minutes.
        chain.totalMinutes += (std::int64_t(p.PatternLoopCount[std::size_t(pattern)]) + 1) * sum;
        pattern = p.PatternLink[std::size_t(pattern)];
    }
    // The walk ends either at the pattern that would have been run twice or at a link out of
    // range, which is counted as Prog End.
    chain.endPoint = pattern >= 0 && pattern < RampSoakPatterns ? pattern : RampSoakProgEnd;
    return chain;
}

RampSoakCurve BuildRampSoakCurve(const RampSoakProgram& p) {
    RampSoakCurve curve;
    const RampSoakChain chain = WalkRampSoakChain(p);
    // A chain with no time gives an empty curve with shown left false.
    if (chain.totalMinutes <= 0)
        return curve;
    curve.shown = true;
    // At least 1, so a flat program, where every set value is equal, still has a scale.
    const int span = std::max(chain.highest - chain.lowest, 1);
    const ChartScale vertical = CoverScale(span, kPlotHeight),
                     horizontal = CoverScale(chain.totalMinutes, kPlotWidth);
    const auto yOf = [&](int v) {
        // Higher values are drawn nearer the top: the highest maps to y = 2, the lowest to about 2
        // + 90.
        return int(ScaledPixels(chain.highest - v, 0, vertical)) + kTopMargin;
    };

    int pattern = chain.patterns.front();
    int x = 0, y = yOf(p.StepSetValue[StepIndex(pattern, 0)]);
    std::int64_t elapsed = 0;
    Rgb pen = CurveGreen;
    bool grey = false;
    // If the chain links back to its own start, the start counts as the first arrival at the end
    // point.
    int arrivalsAtEnd = pattern == chain.endPoint ? 1 : 0;
    for (int visits = 1;; ++visits) {
        const int last =
            std::clamp(p.PatternMaxStep[std::size_t(pattern)], 0, RampSoakStepsPerPattern - 1);
        const int runs = p.PatternLoopCount[std::size_t(pattern)] + 1;
        for (int run = 0; run < runs; ++run) {
            // The first run of a pattern is green and its repetitions are navy; once the chain is
            // repeating, everything stays grey.
            if (run == 1 && !grey)
                pen = CurveNavy; // the repetitions
            for (int s = 0; s <= last; ++s) {
                const int time = p.StepTime[StepIndex(pattern, s)];
                // A step without time draws nothing; the curve jumps to its set value only as part
                // of the next timed step.
                if (time <= 0)
                    continue;
                elapsed += time;
                const int toX =
                    int(std::min<std::int64_t>(ScaledPixels(elapsed, 0, horizontal), 1 << 20));
                const int toY = yOf(p.StepSetValue[StepIndex(pattern, s)]);
                curve.segments.push_back({x, y, toX, toY, pen});
                x = toX;
                y = toY;
                // Reaching the right edge ends the curve here, without an olive line.
                if (x >= RampSoakCurveWidth)
                    return curve;
            }
        }
        const int next = p.PatternLink[std::size_t(pattern)];
        // A link out of range ends the curve; kMaxVisits bounds a cycle whose steps take no time.
        if (next < 0 || next >= RampSoakPatterns || visits >= kMaxVisits)
            break;
        pattern = next;
        // Chain 0→1→0: the end point is 0, the start counts as arrival 1 and the return to 0 is
        // arrival 2, so the second pass is grey.
        if (pattern == chain.endPoint && ++arrivalsAtEnd == 2)
            grey = true; // the chain runs round again
        pen = grey ? CurveGrey : CurveGreen;
    }
    // Only a chain that ends in Prog End, and has not reached the right edge, gets the olive line.
    if (chain.endPoint == RampSoakProgEnd)
        curve.segments.push_back({x, y, kOliveEndX, y, CurveOlive});
    return curve;
}

void DrawRampSoakCurve(const RampSoakCurve& curve, ChartCanvas& canvas) {
    constexpr Rgb white{255, 255, 255}, black{0, 0, 0};
    constexpr int r = RampSoakCurveWidth - 1, b = RampSoakCurveHeight - 1;
    canvas.fillRect(0, 0, RampSoakCurveWidth, RampSoakCurveHeight, white);
    canvas.line(0, 0, r, 0, black, 1, PenStyle::Solid);
    canvas.line(r, 0, r, b, black, 1, PenStyle::Solid);
    canvas.line(r, b, 0, b, black, 1, PenStyle::Solid);
    canvas.line(0, b, 0, 0, black, 1, PenStyle::Solid);
    for (const CurveSegment& s : curve.segments)
        canvas.line(s.x1, s.y1, s.x2, s.y2, s.colour, 2, PenStyle::Solid);
}

} // namespace zu
