// The trend chart without a window: sampling into the rings, the automatic
// scale and grid, the full drawing and the one-segment update with its
// one-pixel scroll, drawn on a recording canvas; and the rings fed by the
// polling engine from the simulated controllers on virtual time.
#include "engine_rig.h"
#include "monitor/logic/trend_chart.h"
#include "support/pluggable_lines.h"
#include "support/recording_canvas.h"
#include "trend_fakes.h"

#include <QtTest>
#include <algorithm>
#include <random>

using namespace zu;
using namespace zu::test;

namespace {

constexpr Rgb White{255, 255, 255};

// Slot 0 connected and selected; the chart at width W.
struct Fixture {
    MonitorModel model;
    RecordingCanvas canvas;
    FakeTrendView view;
    TrendChart chart{model, canvas, view};
    TrendGeometry g;

    explicit Fixture(int W = 798) {
        model.SelectedSlot = 0;
        model.deviceSlots[0].connected = true;
        model.deviceSlots[0].Family = 'C';
        chart.SetGeometry(W);
        g = chart.geometry();
    }
    // A PV reply of the slot, as the status display decodes it.
    void reply(int pv, std::uint16_t errorCode = 0, int slot = 0) {
        DeviceSlot& s = model.deviceSlots[std::size_t(slot)];
        s.PvValue = std::int16_t(std::uint16_t(pv));
        s.PvErrorCode = errorCode;
        ++s.PvReadings;
    }
    // One second: a PV reply, then Timer1.
    void tick(int pv) {
        reply(pv);
        chart.Timer1Timer();
    }
    // The curve: white solid lines inside the plot, in drawing order.
    std::vector<Op> curve(std::size_t from = 0) const {
        std::vector<Op> out;
        for (std::size_t i = from; i < canvas.ops.size(); ++i) {
            const Op& o = canvas.ops[i];
            if (o.kind == Op::Line && o.style == PenStyle::Solid && o.colour == White &&
                o.x1 > g.left && o.x1 <= g.right && o.y1 != g.base)
                out.push_back(o);
        }
        return out;
    }
    // Values of the grid labels of the last full drawing, in tenths.
    std::vector<int> gridLabels() const {
        std::vector<int> out;
        for (const Op& o : canvas.ops) {
            if (o.kind == Op::Fill)
                out.clear();
            if (o.kind == Op::Text && o.x1 == g.left - 32)
                out.push_back(int(std::lround(std::stod(o.text) * 10)));
        }
        return out;
    }
    std::vector<Op> since(std::size_t from, Op::Kind kind) const {
        std::vector<Op> out;
        for (std::size_t i = from; i < canvas.ops.size(); ++i)
            if (canvas.ops[i].kind == kind)
                out.push_back(canvas.ops[i]);
        return out;
    }
};

} // namespace

class TestTrendChart : public QObject {
    Q_OBJECT

  private slots:
    void geometry_data();
    void geometry();
    void constantPvDrawsAtHalfTheBaseLine();
    void divideModeGrid_data();
    void divideModeGrid();
    void ringFillsTheWidthBeforeItScrolls();
    void fullDrawingAfterWrappingStartsAtTheOldestSample();
    void timeMarkersEverySixtySamples();
    void newestPointLeavingTheBandRedrawsInFull();
    void rangeShrinkRedraws_data();
    void rangeShrinkRedraws();
    void sampleCounterContinuesAt120();
    void statusCodesAndUnreadPvAreGaps();
    void neverDrawsOutsideItsArea();
    void viewSwitching();
    void noSlotLeftStopsTimer1();
    void engineFeedsTheRingsFromTheSimulatedLine();
    void lostLineLeavesGapsUntilTheControllerAnswers();
    void slowPollKeepsItsReadings();
};

void TestTrendChart::geometry_data() {
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("backWidth");
    QTest::addColumn<int>("backHeight");
    QTest::addColumn<int>("samples");
    QTest::newRow("798 as designed") << 798 << 34 << 745 << 222 << 775 << 246 << 711;
    QTest::newRow("1920") << 1920 << 83 << 1794 << 534 << 1865 << 594 << 1711;
}

void TestTrendChart::geometry() {
    QFETCH(int, W);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, base);
    QFETCH(int, backWidth);
    QFETCH(int, backHeight);
    QFETCH(int, samples);
    Fixture f(W);
    QCOMPARE(f.g.left, left);
    QCOMPARE(f.g.right, right);
    QCOMPARE(f.g.base, base);
    QCOMPARE(f.g.backWidth, backWidth);
    QCOMPARE(f.g.backHeight, backHeight);
    QCOMPARE(f.g.samplesShown, samples);
    QCOMPARE(int(f.chart.ring(0).samples.size()), samples);
}

// Range 0: the largest stretch, and the middle of the range (the value
// itself) at half the base line.
void TestTrendChart::constantPvDrawsAtHalfTheBaseLine() {
    Fixture f;
    for (int k = 0; k < 30; ++k)
        f.tick(253);
    f.chart.RECORD1Click();
    QVERIFY(f.chart.viewOn());
    QCOMPARE(f.chart.scale(), (ChartScale{10, false}));
    const std::vector<Op> c = f.curve();
    QCOMPARE(int(c.size()), 29); // sample 0 sits on the axis
    for (const Op& o : c) {
        QCOMPARE(o.y1, o.y2);
        QVERIFY2(std::abs(o.y1 - f.g.base / 2) <= 2, qPrintable(QString::number(o.y1)));
    }
    // grid lines 1.0 apart at factor 10, labelled around 25.3
    const std::vector<int> labels = f.gridLabels();
    QVERIFY(labels.size() >= 2);
    for (std::size_t i = 1; i < labels.size(); ++i)
        QCOMPARE(labels[i] - labels[i - 1], 10);
    QVERIFY(labels.front() <= 253 && labels.back() >= 253);
}

void TestTrendChart::divideModeGrid_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("apart"); // tenths between grid lines
    // plot height 222 - 30 = 192 pixels at W = 798
    QTest::newRow("factor 3: 10.0 apart") << 500 << 3 << 100;
    QTest::newRow("factor 30: 100.0 apart") << 5700 << 30 << 1000;
    QTest::newRow("factor 1: 10.0 apart") << 192 << 1 << 100;
    QTest::newRow("factor 6: 50.0 apart") << 1100 << 6 << 500;
    QTest::newRow("factor 41: 200.0 apart") << 7800 << 41 << 2000;
}

void TestTrendChart::divideModeGrid() {
    QFETCH(int, range);
    QFETCH(int, factor);
    QFETCH(int, apart);
    Fixture f;
    f.tick(0);
    f.tick(-1000);
    f.tick(-1000 + range);
    f.tick(-1000 + range / 2);
    f.chart.RECORD1Click();
    QCOMPARE(f.chart.scale(), (ChartScale{factor, true}));
    const std::vector<int> labels = f.gridLabels();
    QVERIFY(labels.size() >= 2);
    for (std::size_t i = 1; i < labels.size(); ++i)
        QCOMPARE(labels[i] - labels[i - 1], apart);
    // the whole range is on the plot: the highest near the top, the lowest
    // near the base line
    int high = f.g.base, low = 0;
    for (const Op& o : f.curve()) {
        high = std::min({high, o.y1, o.y2});
        low = std::max({low, o.y1, o.y2});
    }
    QVERIFY2(high > 0 && high < 30, qPrintable(QString::number(high)));
    QVERIFY2(low < f.g.base && low > f.g.base - 30, qPrintable(QString::number(low)));
}

// At W = 798 the ring holds 711 samples: the chart fills its width (the
// sample that fills the ring lands on the right edge) before the first
// one-pixel scroll.
void TestTrendChart::ringFillsTheWidthBeforeItScrolls() {
    Fixture f;
    f.chart.RECORD1Click();
    for (int k = 0; k <= 711; ++k)
        f.tick(250 + k % 7);
    QCOMPARE(f.canvas.count(Op::Copy), 0);
    QVERIFY(f.chart.ring(0).wrapped);
    const std::vector<Op> c = f.curve();
    QCOMPARE(c.back().x2, f.g.right);
    QCOMPARE(c.back().x1, f.g.right - 1);

    const std::size_t before = f.canvas.ops.size();
    f.tick(253);
    const std::vector<Op> copies = f.since(before, Op::Copy);
    QCOMPARE(int(copies.size()), 1);
    const Op& scroll = copies[0];
    QCOMPARE(scroll.x1, f.g.left + 2);
    QCOMPARE(scroll.x2, f.g.right + 5);
    QCOMPARE(scroll.y1, f.g.top);
    QCOMPARE(scroll.text, std::to_string(f.g.left + 1) + "," + std::to_string(f.g.top));
    // one segment, from the scrolled last point to the right edge
    const std::vector<Op> seg = f.curve(before);
    QCOMPARE(int(seg.size()), 1);
    QCOMPARE(seg[0].x1, f.g.right - 1);
    QCOMPARE(seg[0].x2, f.g.right);
    QCOMPARE(int(f.since(before, Op::Fill).size()), 0); // no full drawing
}

void TestTrendChart::fullDrawingAfterWrappingStartsAtTheOldestSample() {
    Fixture f;
    // a ramp: sample k reads k tenths; 811 samples leave 100..810 in the ring
    for (int k = 0; k <= 810; ++k)
        f.tick(k);
    f.chart.RECORD1Click();
    const std::vector<Op> c = f.curve();
    QCOMPARE(int(c.size()), 711);
    // the oldest (lowest) first at left + 1, the newest (highest) last at the right edge
    QCOMPARE(c.front().x1, f.g.left + 1);
    QCOMPARE(c.back().x2, f.g.right);
    for (std::size_t i = 1; i < c.size(); ++i)
        QVERIFY(c[i].y2 <= c[i - 1].y2);
    QVERIFY(c.front().y1 > c.back().y2 + 100);
    // between its recomputations (every 120 samples once wrapped, the last
    // at 720) the range only grows
    QCOMPARE(f.chart.ring(0).minimum, 10);
    QCOMPARE(f.chart.ring(0).maximum, 810);
}

void TestTrendChart::timeMarkersEverySixtySamples() {
    Fixture f;
    // 736 samples: the ring holds numbers 25..735; number 60 is the 36th
    // point (too close to the axis for its label), 120 the 96th
    for (int k = 0; k < 736; ++k)
        f.tick(250);
    f.chart.RECORD1Click();
    std::vector<int> dotted, labelled;
    for (const Op& o : f.canvas.ops) {
        if (o.kind == Op::Line && o.style == PenStyle::Dotted) {
            QCOMPARE(o.x1, o.x2);
            QCOMPARE(o.y2, f.g.base);
            dotted.push_back(o.x1 - f.g.left);
        }
        if (o.kind == Op::Text && o.x1 != f.g.left - 32) {
            QCOMPARE(o.text, std::string("25.0"));
            labelled.push_back(o.x1 + 33 - f.g.left);
        }
    }
    const std::vector<int> expected{36, 96, 156, 216, 276, 336, 396, 456, 516, 576, 636, 696};
    QCOMPARE(dotted, expected);
    QCOMPARE(labelled, std::vector<int>(expected.begin() + 1, expected.end()));

    // the newest point brings its own marker and label, the sign of a
    // value above -1.0 kept
    Fixture n;
    n.chart.RECORD1Click();
    for (int k = 0; k < 60; ++k)
        n.tick(-5);
    const std::size_t before = n.canvas.ops.size();
    n.tick(-5); // number 60
    const std::vector<Op> texts = n.since(before, Op::Text);
    QCOMPARE(int(texts.size()), 1);
    QCOMPARE(texts[0].text, std::string("-0.5"));
    QCOMPARE(texts[0].x1, n.g.left + 60 - 33);
    const std::vector<Op> lines = n.since(before, Op::Line);
    QCOMPARE(int(lines.size()), 2); // the segment and the dotted marker
    QCOMPARE(lines[1].style, PenStyle::Dotted);
    QCOMPARE(lines[1].x1, n.g.left + 60);
}

void TestTrendChart::newestPointLeavingTheBandRedrawsInFull() {
    Fixture f;
    f.chart.RECORD1Click();
    for (int k = 0; k < 20; ++k)
        f.tick(250 + k % 3);
    const std::size_t fills = f.since(0, Op::Fill).size();
    f.tick(251); // inside the band: one segment
    QCOMPARE(f.since(0, Op::Fill).size(), fills);
    f.tick(400); // far above: the scale follows at once
    QCOMPARE(f.since(0, Op::Fill).size(), fills + 1);
    const std::vector<Op> c = f.curve();
    QVERIFY(c.back().y2 > 5);
}

void TestTrendChart::rangeShrinkRedraws_data() {
    QTest::addColumn<int>("spike");
    QTest::addColumn<bool>("redrawn");
    // range 200 in divide mode, factor 2: 100 pixels less
    QTest::newRow("shrinks by 100 px") << 450 << true;
    // range 5, factor 10: exactly 50 pixels is not more than 50
    QTest::newRow("shrinks by 50 px") << 255 << false;
}

void TestTrendChart::rangeShrinkRedraws() {
    QFETCH(int, spike);
    QFETCH(bool, redrawn);
    Fixture f;
    f.chart.RECORD1Click();
    f.tick(250);
    f.tick(spike); // position 1, overwritten by sample 712
    for (int k = 2; k < 720; ++k)
        f.tick(250);
    QCOMPARE(f.chart.ring(0).maximum, spike); // not recomputed yet
    const std::size_t before = f.canvas.ops.size();
    f.tick(250); // sample 720: the range is recomputed
    QCOMPARE(f.chart.ring(0).maximum, 250);
    QCOMPARE(!f.since(before, Op::Fill).empty(), redrawn);
    if (redrawn)
        QCOMPARE(f.chart.scale(), (ChartScale{10, false}));
}

void TestTrendChart::sampleCounterContinuesAt120() {
    Fixture f;
    for (int k = 0; k < 12000; ++k)
        f.tick(250);
    QCOMPARE(f.chart.ring(0).sampleCounter, 120);
    QCOMPARE(f.chart.ring(0).newestNumber, 11999);
    f.tick(250);
    QCOMPARE(f.chart.ring(0).newestNumber, 120);
}

// A sensor break (PV status 0x80nn) and a PV not yet read from the device
// behind the slot are no temperatures: gaps in the curve, out of the scale.
void TestTrendChart::statusCodesAndUnreadPvAreGaps() {
    Fixture f;
    f.model.deviceSlots[0].PvValue = 999; // left from before: not read since the ring started
    f.chart.Timer1Timer();
    f.tick(250);
    f.tick(260);
    f.reply(0x8003, 0x8003); // "No connect"
    f.chart.Timer1Timer();
    f.reply(0x8004, 0x8004);
    f.chart.Timer1Timer();
    f.tick(270);
    f.tick(265);
    const TrendRing& r = f.chart.ring(0);
    QCOMPARE(r.samples[0], NoReading);
    QCOMPARE(r.samples[3], NoReading);
    QCOMPARE(r.samples[4], NoReading);
    QCOMPARE(r.minimum, 250);
    QCOMPARE(r.maximum, 270);
    f.chart.RECORD1Click();
    const std::vector<Op> c = f.curve();
    // 250 -> 260 joined; the gap; 270 as a point, joined to 265
    QCOMPARE(int(c.size()), 4);
    QCOMPARE(c[1].x1, f.g.left + 1);
    QCOMPARE(c[1].x2, f.g.left + 2);
    QCOMPARE(c[2].x1, f.g.left + 5);
    QCOMPARE(c[2].x2, f.g.left + 6); // a single point
    QCOMPARE(c[3].x1, f.g.left + 5);
    QCOMPARE(c[3].x2, f.g.left + 6);
    for (const Op& o : c)
        QVERIFY(o.x2 != f.g.left + 3 && o.x2 != f.g.left + 4);
}

// Whatever the PV (the extremes of a register, status codes, jumps), every
// operation stays on the paint box, the curve and its labels on the plot.
void TestTrendChart::neverDrawsOutsideItsArea() {
    Fixture f;
    f.chart.RECORD1Click();
    std::mt19937 random(17);
    std::uniform_int_distribution<int> word(0, 0xFFFF), pick(0, 9);
    int previous = 0;
    for (int k = 0; k < 2000; ++k) {
        int pv = previous;
        switch (pick(random)) {
        case 0:
            pv = word(random);
            break;
        case 1:
            pv = pick(random) < 5 ? 0x7FFF : 0x8000;
            break;
        case 2:
            pv = 0x8000 | (word(random) & 0x0F);
            break;
        default:
            pv = previous + pick(random) - 5;
        }
        previous = std::int16_t(std::uint16_t(pv));
        const bool status = (std::uint16_t(pv) >> 8) == 0x80;
        f.reply(pv, status ? std::uint16_t(pv) : 0);
        f.chart.Timer1Timer();
        if (k % 500 == 0)
            f.chart.DrawImePaint();
    }
    for (const Op& o : f.canvas.ops) {
        switch (o.kind) {
        case Op::Fill:
            QVERIFY(o.x1 >= 0 && o.y1 >= 0 && o.x2 <= f.g.backWidth && o.y2 <= f.g.backHeight);
            break;
        case Op::Line:
            QVERIFY(o.x1 >= 0 && o.x2 <= f.g.backWidth && o.y1 >= 0 && o.y2 <= f.g.backHeight);
            break;
        case Op::Text:
            QVERIFY2(o.x1 >= 0 && o.y1 >= 0 && o.y1 < f.g.backHeight, o.text.c_str());
            break;
        case Op::Copy:
            QVERIFY(o.x1 > f.g.left && o.x2 <= f.g.right + 5 && o.y2 <= f.g.base);
            break;
        }
    }
    for (const Op& o : f.curve())
        QVERIFY(o.y1 >= f.g.top && o.y1 <= f.g.base && o.y2 >= f.g.top && o.y2 <= f.g.base);
}

void TestTrendChart::viewSwitching() {
    Fixture f;
    for (int k = 0; k < 5; ++k)
        f.tick(250);
    QCOMPARE(f.canvas.count(Op::Fill), 0); // the view is off: nothing drawn
    f.chart.RECORD1Click();
    QCOMPARE(f.view.trendShown, 1);
    QVERIFY(f.model.PvRecordView);
    QCOMPARE(f.chart.drawnSlot(), 0);
    QCOMPARE(f.canvas.count(Op::Fill), 1);
    f.chart.RECORD1Click(); // on already: shown again, not drawn again
    QCOMPARE(f.canvas.count(Op::Fill), 1);
    f.chart.DrawImePaint();
    QCOMPARE(f.canvas.count(Op::Fill), 2);

    // selecting another slot draws it in full at the next sample
    f.model.deviceSlots[1].connected = true;
    f.model.SelectedSlot = 1;
    f.reply(300, 0, 1);
    f.tick(250);
    QCOMPARE(f.canvas.count(Op::Fill), 2); // one sample is not a curve yet
    f.reply(301, 0, 1);
    f.tick(250);
    QCOMPARE(f.canvas.count(Op::Fill), 3);
    QCOMPARE(f.chart.drawnSlot(), 1);

    // SETTING: the security box comes back for family C, not over the
    // factory fields in hidden mode
    f.model.deviceSlots[1].Family = 'C';
    f.chart.SETTING1Click();
    QVERIFY(!f.model.PvRecordView);
    QVERIFY(f.view.securityBox);
    f.chart.RECORD1Click();
    f.view.accessCode = true;
    f.chart.SETTING1Click();
    QVERIFY(!f.view.securityBox);
    f.model.deviceSlots[1].Family = 'B';
    f.view.accessCode = false;
    f.chart.SETTING1Click();
    QVERIFY(!f.view.securityBox);
    const int fills = f.canvas.count(Op::Fill);
    f.tick(250);
    f.chart.DrawImePaint();
    QCOMPARE(f.canvas.count(Op::Fill), fills); // the view is off
}

void TestTrendChart::noSlotLeftStopsTimer1() {
    Fixture f;
    f.tick(250);
    QVERIFY(f.view.timer);
    f.model.deviceSlots[0].connected = false;
    const int taken = f.chart.ring(0).sampleCounter;
    f.chart.Timer1Timer();
    QVERIFY(!f.view.timer);
    QCOMPARE(f.chart.ring(0).sampleCounter, taken);
}

// The engine restarts a ring when its slot connects and when the address of
// any connected slot changes; the rings take the PVs the poll decoded.
void TestTrendChart::engineFeedsTheRingsFromTheSimulatedLine() {
    Rig rig(false, Via::Sim);
    rig.device('B', 1);
    rig.device('C', 2);
    rig.device('A', 7);
    RecordingCanvas canvas;
    FakeTrendView view;
    TrendChart chart(rig.engine->model(), canvas, view);
    chart.SetGeometry(808);
    rig.engine->setTrendHooks(&chart);
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    rig.engine->RunBt0Click(1);
    auto seconds = [&](int n) {
        for (int i = 0; i < n; ++i) {
            QVERIFY(RunChecked(rig, 1000));
            chart.Timer1Timer();
        }
    };
    chart.Timer1Timer(); // at once: nothing read yet
    QCOMPARE(chart.ring(0).samples[0], NoReading);
    seconds(20);
    const MonitorModel& m = rig.engine->model();
    for (int slot : {0, 1}) {
        const TrendRing& r = chart.ring(slot);
        QCOMPARE(r.writePosition, 21);
        QCOMPARE(r.samples[20], m.deviceSlots[std::size_t(slot)].PvValue);
        QVERIFY(r.hasRange);
        // a plausible temperature from the simulated process, never a status code
        QVERIFY(r.minimum > -2000 && r.maximum < 20000);
    }

    // slot 1 (not selected) now asks address 7: its ring starts again, with
    // gaps until the family-A controller's PV is in
    rig.engine->ComAddr0Change(1, {1, 7, 1, 1});
    QCOMPARE(chart.ring(1).writePosition, 0);
    QCOMPARE(chart.ring(0).writePosition, 21);
    chart.Timer1Timer();
    QCOMPARE(chart.ring(1).samples[0], NoReading);
    seconds(15);
    QCOMPARE(chart.ring(1).samples[15], m.deviceSlots[1].PvValue);
    QCOMPARE(m.deviceSlots[1].Family, std::uint8_t('A'));
    QCOMPARE(chart.ring(0).writePosition, 37);

    // connecting again restarts it too
    rig.engine->RunBt0Click(1);
    rig.engine->RunBt0Click(1);
    QCOMPARE(chart.ring(1).writePosition, 0);
    rig.engine->setTrendHooks(nullptr);
}

// While the line is lost nothing is read: the curve breaks off rather than
// drawing the last PV flat for the whole outage, and goes on once the
// controller answers again.
void TestTrendChart::lostLineLeavesGapsUntilTheControllerAnswers() {
    VirtualClock clock;
    auto bus = std::make_shared<sim::Bus>(clock);
    bus->addDevice('B', 1);
    PluggableLines lines(clock, bus);
    PortDirectory ports;
    ports.set(1, QStringLiteral("/dev/ttyUSB0"));
    AppState app(clock, lines, ports);
    app.ScaleWidth = 808;
    app.Com = ComSetting{1, 9600, 7, 1, 1, false};
    RecordingMonitorView monitorView;
    MonitorEngine engine(app, monitorView);
    RecordingCanvas canvas;
    FakeTrendView view;
    TrendChart chart(engine.model(), canvas, view);
    chart.SetGeometry(808);
    engine.setTrendHooks(&chart);
    engine.FormShow();
    engine.RunBt0Click(0);
    std::vector<bool> lostAt; // per sample: the line was lost when it was taken
    auto seconds = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000);
            chart.Timer1Timer();
            lostAt.push_back(engine.LineLost());
        }
    };
    seconds(10);
    const TrendRing& r = chart.ring(0);
    QCOMPARE(r.samples[9], engine.model().deviceSlots[0].PvValue);
    QVERIFY(r.samples[9] != NoReading);

    lines.unplug();
    seconds(20);
    QVERIFY(engine.LineLost());
    lines.plugIn();
    seconds(25);
    QVERIFY(!engine.LineLost());
    QCOMPARE(monitorView.count("lineback"), 1);

    int gaps = 0;
    for (std::size_t k = 0; k < lostAt.size(); ++k) {
        if (!lostAt[k])
            continue;
        QVERIFY2(r.samples[k] == NoReading, qPrintable(QString::number(k)));
        ++gaps;
    }
    QVERIFY(gaps >= 20);
    for (std::size_t k = lostAt.size() - 5; k < lostAt.size(); ++k)
        QVERIFY2(r.samples[k] != NoReading, qPrintable(QString::number(k)));
    engine.setTrendHooks(nullptr);
}

// At 1200 baud a status cycle of four controllers takes longer than the
// second between samples, so most samples find no new PV: they keep the
// last reading rather than turning a healthy line into gaps.
void TestTrendChart::slowPollKeepsItsReadings() {
    Rig rig(true, Via::Sim, 1200);
    for (int a = 1; a <= 4; ++a)
        rig.device('B', a);
    RecordingCanvas canvas;
    FakeTrendView view;
    TrendChart chart(rig.engine->model(), canvas, view);
    chart.SetGeometry(808);
    rig.engine->setTrendHooks(&chart);
    rig.setAddresses({1, 2, 3, 4});
    for (int slot = 0; slot < SlotCount; ++slot)
        rig.engine->RunBt0Click(slot);
    const MonitorModel& m = rig.engine->model();
    QVERIFY(rig.clock.advanceUntil(
        [&] {
            return std::all_of(m.deviceSlots.begin(), m.deviceSlots.end(),
                               [](const DeviceSlot& s) { return s.PvReadings > 0; });
        },
        30000));
    int unread = 0; // samples that found no new PV
    std::array<std::uint32_t, SlotCount> readings{};
    for (int slot = 0; slot < SlotCount; ++slot)
        readings[std::size_t(slot)] = m.deviceSlots[std::size_t(slot)].PvReadings;
    for (int k = 0; k < 30; ++k) {
        QVERIFY(RunChecked(rig, 1000));
        chart.Timer1Timer();
        for (int slot = 0; slot < SlotCount; ++slot) {
            const DeviceSlot& s = m.deviceSlots[std::size_t(slot)];
            unread += s.PvReadings == readings[std::size_t(slot)];
            readings[std::size_t(slot)] = s.PvReadings;
            QCOMPARE(chart.ring(slot).samples[std::size_t(k)], s.PvValue);
        }
    }
    QVERIFY2(unread > 30, qPrintable(QString::number(unread)));
    QCOMPARE(rig.engine->ConnectedCount(), 4);
    rig.engine->setTrendHooks(nullptr);
}

QTEST_MAIN(TestTrendChart)
#include "tst_trend_chart.moc"
