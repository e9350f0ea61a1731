#pragma once
// The set-value curve of a program as the controller will run it, in the
// 560 x 95 picture ProgCurve: the chain of patterns from the start pattern,
// each pattern with its repetitions, scaled so that one pass of the chain
// fits 530 pixels and the set values 90. A chain that returns to a pattern it
// ran already is drawn on, in grey, until the right edge; one that ends in
// "Prog End" ends in an olive line. Plain geometry: the segments are computed
// apart from drawing them, and drawn through a ChartCanvas.
#include "core/chart_canvas.h"
#include "device/ramp_soak_program.h"

#include <cstdint>
#include <vector>

namespace zu {

inline constexpr int RampSoakCurveWidth = 560;
inline constexpr int RampSoakCurveHeight = 95;

inline constexpr Rgb CurveGreen{0, 128, 0};
inline constexpr Rgb CurveNavy{0, 0, 128};
inline constexpr Rgb CurveGrey{128, 128, 128};
inline constexpr Rgb CurveOlive{128, 128, 0};

// One walk of the chain from the start pattern, each pattern once.
struct RampSoakChain {
    std::vector<int> patterns;      // in the order they run
    int endPoint = RampSoakProgEnd; // where the walk stopped: a pattern run already, or 8
    std::int64_t totalMinutes = 0;  // every pattern with its repetitions, once
    int highest = 0;                // set values of the steps run, in tenths
    int lowest = 0;
};
// The program's header must be in range (ClampRampSoakHeader).
RampSoakChain WalkRampSoakChain(const RampSoakProgram& program);

struct CurveSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Rgb colour;
    bool operator==(const CurveSegment&) const = default;
};

struct RampSoakCurve {
    // The chain takes time: the picture is shown. Without, only its frame is
    // drawn.
    bool shown = false;
    std::vector<CurveSegment> segments; // pen width 2, the olive end line last
};
RampSoakCurve BuildRampSoakCurve(const RampSoakProgram& program);
// The white picture in a black frame, then the segments.
void DrawRampSoakCurve(const RampSoakCurve& curve, ChartCanvas& canvas);

} // namespace zu
