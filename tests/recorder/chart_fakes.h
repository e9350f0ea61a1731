/*
 * A RecorderChartView test double that draws nothing and instead keeps what the recorder chart
 * sent it in public fields, for a test to read afterwards. The three getters answer from other
 * public fields, which a test can set beforehand to script what the chart reads back.
 */
#pragma once
// A chart view that notes what the recorder chart did (and the recording
// canvas it draws on).
#include "recorder/logic/recorder_chart.h"
#include "support/recording_canvas.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace zu::test {

class RecordingView : public RecorderChartView {
  public:
    std::array<std::string, RecSlots> pv;
    // Counts writes per slot, so a test can tell that a box was written again with the same text.
    std::array<int, RecSlots> pvWrites{};
    std::string maxShown, minShown, time;
    std::string maxText = "100", minText = "0";
    int switchedToAuto = 0;
    bool editsEnabled = false;
    // By default slot 0 reads address 1 and every other slot reads 0.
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
