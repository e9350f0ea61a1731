#pragma once
// A chart canvas and a chart view that note what the recorder chart did.
#include "core/chart_canvas.h"
#include "recorder/logic/recorder_chart.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace zu::test {

struct Op {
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
    int curveSegments() const {
        int n = 0;
        for (const Op& o : ops)
            n += o.kind == Op::Line && o.width == 2;
        return n;
    }
};

class RecordingView : public RecorderChartView {
  public:
    std::array<std::string, RecSlots> pv;
    std::array<int, RecSlots> pvWrites{};
    std::string maxShown, minShown, time;
    std::string maxText = "100", minText = "0";
    int switchedToAuto = 0;
    bool editsEnabled = false;
    std::array<int, RecSlots> addresses{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::map<int, RecAddressColour> boxes;

    void showSlotValue(int slot, const std::string& text) override {
        pv[slot] = text;
        ++pvWrites[slot];
    }
    void showScale(const std::string& maxT, const std::string& minT) override {
        maxShown = maxT;
        minShown = minT;
    }
    void switchDisplayToAuto() override { ++switchedToAuto; }
    void enableScaleEdits(bool enabled) override { editsEnabled = enabled; }
    void showPlottedTime(const std::string& text) override { time = text; }
    void colourAddressBox(int slot, RecAddressColour colour) override { boxes[slot] = colour; }
    std::string maxScaleText() const override { return maxText; }
    std::string minScaleText() const override { return minText; }
    int addressBoxValue(int slot) const override { return addresses[slot]; }
};

} // namespace zu::test
