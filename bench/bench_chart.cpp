// The recorder chart drawn into the widget's image at W = 1920: a full
// rebuild of ten curves across the chart width (what every repaint, range
// growth and slot toggle costs) and one point once the chart scrolls (what
// every sampling cycle costs). Targets: rebuild < 5 ms, one point < 0.2 ms.
//   bench_chart [ROUNDS]   (default 200)
#include "bench/timings.h"
#include "recorder/logic/recorder_chart.h"
#include "ui/chart_image.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zu;

namespace {

class QuietView : public RecorderChartView {
  public:
    void showSlotValue(int, const std::string&) override {}
    void showScale(const std::string&, const std::string&) override {}
    void switchDisplayToAuto() override {}
    void enableScaleEdits(bool) override {}
    void showPlottedTime(const std::string&) override {}
    void colourAddressBox(int, RecAddressColour) override {}
    std::string maxScaleText() const override { return "100"; }
    std::string minScaleText() const override { return "0"; }
    int addressBoxValue(int slot) const override { return slot + 1; }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    const int W = 1920;
    const ChartGeometry g = ChartGeometry::ForWidth(W);

    RecorderState state;
    QuietView view;
    ChartImage image;
    image.resize(g.cW, g.cH);
    image.show();
    RecorderChart chart(state, image, view);
    chart.SetGeometry(W);

    // Ten slots, each a wave around its own level, over two chart widths
    // so the ring is full and the range covers the whole window.
    for (int s = 0; s < RecSlots; ++s)
        state.RecAddress[s] = static_cast<std::uint8_t>(s + 1);
    state.UpdateHasData();
    state.RecAcquiring = true;
    const int n = 2 * g.ChartWidth;
    auto value = [](int s, int k) {
        return 200 + 60 * s + int(50 * std::sin((k + 37 * s) / 25.0));
    };
    for (int k = 0; k < n; ++k) {
        state.RecSampleCount = k;
        for (int s = 0; s < RecSlots; ++s) {
            state.RecDeviceIndex = s;
            chart.StoreChartValue(value(s, k));
        }
        chart.StoreChartTime(k / 3600 % 24, k / 60 % 60, k % 60, 0);
    }
    state.RecSampleCount = n;

    const std::vector<double> rebuild = bench::Timings(rounds, [&] {
        chart.RecdImePaint();
        (void)image.image(); // the painter finishes
    });

    // One point per cycle on a scrolling chart, as acquisition plots it.
    std::vector<double> point;
    const int points = rounds * 20;
    for (int r = 0; r < points; ++r) {
        const int k = n + r;
        state.RecSampleCount = k;
        for (int s = 0; s < RecSlots; ++s) {
            state.RecDeviceIndex = s;
            chart.StoreChartValue(value(s, k));
        }
        chart.StoreChartTime(k / 3600 % 24, k / 60 % 60, k % 60, 0);
        point.push_back(bench::MillisecondsOf([&] {
            chart.PlotPoint(k);
            (void)image.image();
        }));
    }

    const double rb = bench::Median(rebuild), pp = bench::Median(point);
    const double pp99 = bench::Percentile99(point);
    std::printf("chart W=%d, %d points across, 10 curves\n", W, g.ChartWidth);
    std::printf("full rebuild: median %.3f ms, best %.3f ms (target < 5 ms) %s\n", rb,
                *std::min_element(rebuild.begin(), rebuild.end()), rb < 5 ? "ok" : "OVER");
    std::printf("one point:    median %.4f ms, 99%% %.4f ms (target < 0.2 ms) %s\n", pp, pp99,
                pp < 0.2 ? "ok" : "OVER");
    return rb < 5 && pp < 0.2 ? 0 : 1;
}
