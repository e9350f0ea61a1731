/*
 * Records each ChartCanvas call as one Op appended to ops, in the order of the calls, so a chart
 * test can replay or inspect what was drawn. count tallies the ops of one kind. curveSegments
 * tallies only Line ops drawn with width 2.
 */
#pragma once
// A chart canvas that notes every drawing operation, in order, for the chart
// tests to look at.
#include "core/chart_canvas.h"

#include <string>
#include <vector>

namespace zu::test {

struct Op {
    // Each kind fills only the fields its call carries and leaves the rest at their defaults: Fill
    // has no width and no text, Text leaves x2 and y2 at 0, and Copy has no colour.
    enum Kind { Fill, Line, Text, Copy } kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Rgb colour{};
    int width = 0;
    PenStyle style = PenStyle::Solid;
    std::string text;
};

class RecordingCanvas : public ChartCanvas {
  public:
    std::vector<Op> ops;
    void fillRect(int x1, int y1, int x2, int y2, Rgb brush) override {
        ops.push_back({Op::Fill, x1, y1, x2, y2, brush, 0, PenStyle::Solid, {}});
    }
    void line(int x1, int y1, int x2, int y2, Rgb pen, int width, PenStyle style) override {
        ops.push_back({Op::Line, x1, y1, x2, y2, pen, width, style, {}});
    }
    void text(int x, int y, const std::string& s, Rgb colour) override {
        ops.push_back({Op::Text, x, y, 0, 0, colour, 0, PenStyle::Solid, s});
    }
    // A copy has no colour, so its destination goes into text as "toX,toY": copying to (10, 20)
    // stores "10,20".
    void copyRect(int x1, int y1, int x2, int y2, int toX, int toY) override {
        ops.push_back({Op::Copy,
                       x1,
                       y1,
                       x2,
                       y2,
                       {},
                       0,
                       PenStyle::Solid,
                       std::to_string(toX) + "," + std::to_string(toY)});
    }
    int count(Op::Kind k) const {
        int n = 0;
        for (const Op& o : ops)
            n += o.kind == k;
        return n;
    }
    // Only a width of exactly 2 counts, so lines of width 1 or 3 are left out even though they are
    // Line ops.
    int curveSegments() const {
        int n = 0;
        for (const Op& o : ops)
            n += o.kind == Op::Line && o.width == 2;
        return n;
    }
};

} // namespace zu::test
