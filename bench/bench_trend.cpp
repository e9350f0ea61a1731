// The monitor's trend chart drawn into the widget's image at W = 1920: one
// second's update once the ring is full (sampling four slots, then the
// newest point with its one-pixel scroll) and a full drawing of the whole
// ring (what a view change, a selection change or a rescale costs).
// Targets: one second's update < 0.2 ms, full drawing < 2 ms.
//   bench_trend [ROUNDS]   (default 200)
#include "bench/timings.h"
#include "monitor/logic/trend_chart.h"
#include "tests/monitor/trend_fakes.h"
#include "ui/chart_image.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zu;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    const int W = 1920;
    const TrendGeometry g = TrendGeometry::ForWidth(W);

    MonitorModel model;
    for (DeviceSlot& s : model.deviceSlots)
        s.connected = true;
    model.SelectedSlot = 0;
    test::FakeTrendView view;
    ChartImage image;
    image.resize(g.backWidth, g.backHeight);
    image.show();
    TrendChart chart(model, image, view);
    chart.SetGeometry(W);

    // A kiln warming slowly with some noise, a little different per slot.
    int second = 0;
    auto sampleAll = [&] {
        for (int i = 0; i < SlotCount; ++i) {
            DeviceSlot& s = model.deviceSlots[std::size_t(i)];
            s.PvValue = 250 + second / 4 + 30 * i + int(20 * std::sin(second / 37.0 + i));
            ++s.PvReadings;
        }
        ++second;
        chart.Timer1Timer();
    };
    // Two rings' worth, view off: the rings are full and wrapped.
    for (int k = 0; k < 2 * g.samplesShown; ++k)
        sampleAll();
    chart.RECORD1Click();

    const std::vector<double> full = bench::Timings(rounds, [&] {
        chart.DrawImePaint();
        (void)image.image(); // the painter finishes
    });

    // One Timer1 tick a second on the scrolling chart (now and then one
    // rescales: the 99th percentile shows those).
    const std::vector<double> tick = bench::Timings(rounds * 20, [&] {
        sampleAll();
        (void)image.image();
    });

    const double fm = bench::Median(full), tm = bench::Median(tick);
    std::printf("trend W=%d, %d samples across, 4 slots sampled\n", W, g.samplesShown);
    std::printf("full drawing:      median %.3f ms, best %.3f ms (target < 2 ms) %s\n", fm,
                *std::min_element(full.begin(), full.end()), fm < 2 ? "ok" : "OVER");
    std::printf("one second update: median %.4f ms, 99%% %.4f ms (target < 0.2 ms) %s\n", tm,
                bench::Percentile99(tick), tm < 0.2 ? "ok" : "OVER");
    return fm < 2 && tm < 0.2 ? 0 : 1;
}
