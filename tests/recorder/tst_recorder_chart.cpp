/*
 * Exercises RecorderChart against recording fakes: a RecorderState it reads and updates, a
 * RecordingCanvas that logs every draw call as an Op, and a RecordingView that keeps what would
 * appear in the value, scale and time boxes. The Rig helper wires the three together at width 1024
 * and marks chosen slots as used. It drives whole acquisition cycles in a fixed order: store each
 * value, store the time, plot with CountIsNewest raised, then advance RecSampleCount. Each test
 * then inspects the logged Ops, the view's fields and the state's rings and ranges to check
 * geometry, scaling, curve drawing, scrolling, time lines, slot toggling, background colours and
 * range recomputation.
 */
#include "chart_fakes.h"
#include "recorder/logic/recorder_chart.h"

#include <QtTest>

#include <map>
#include <string>
#include <vector>

using namespace zu;
using namespace zu::test;

namespace {

// Colours compared against the fill, axis, grid and label Ops; Navy is what BGColorChange(4) is
// expected to produce.
const Rgb Black{0, 0, 0};
const Rgb White{255, 255, 255};
const Rgb Navy{0, 0, 128};

// A chart at W = 1024 with the given slots in use, acquiring.
struct Rig {
    RecorderState state;
    RecordingCanvas canvas;
    RecordingView view;
    // Declared after the three objects it takes, because members are constructed in declaration
    // order and the chart needs them to exist first.
    RecorderChart chart{state, canvas, view};

    // Slot s gets address s + 1, so every used slot has a nonzero address, which cycle() treats as
    // in use. view.addresses is zeroed first so unused slots show none. UpdateHasData runs after
    // the addresses are set so RecHasData reflects them, and RecAcquiring is raised last so the
    // rig behaves like live capture.
    explicit Rig(std::vector<int> used = {0}) {
        chart.SetGeometry(1024);
        view.addresses.fill(0);
        for (int s : used) {
            state.RecAddress[s] = static_cast<std::uint8_t>(s + 1);
            view.addresses[s] = s + 1;
        }
        state.UpdateHasData();
        state.RecAcquiring = true;
    }

    // One acquisition cycle: every used slot's value, the time, the plot.
    void cycle(const std::vector<int>& values, int second = 0) {
        // Slots with address zero are skipped. A slot past the end of values reuses the last
        // entry, so cycle({100}) feeds 100 to every used slot.
        for (int s = 0; s < RecSlots; ++s) {
            if (state.RecAddress[s] == 0)
                continue;
            state.RecDeviceIndex = s;
            chart.StoreChartValue(values[std::min<std::size_t>(s, values.size() - 1)]);
        }
        // Seconds fold into minutes: second 61 gives 12:1:1, and the hour stays 12.
        chart.StoreChartTime(12, second / 60 % 60, second % 60, 0);
        // CountIsNewest is set only for the duration of PlotLatest and is lowered straight after.
        state.CountIsNewest = true;
        chart.PlotLatest();
        state.CountIsNewest = false;
        // The count advances after plotting, so when starting from zero the cycle passed second k
        // is sample k.
        ++state.RecSampleCount;
    }

    // A horizontal line running from xL to xR + 20 counts as a grid line; the two axes have other
    // spans, as frameIsBackgroundAndTwoAxes shows.
    std::vector<int> gridYs() const {
        std::vector<int> ys;
        const ChartGeometry& g = chart.geometry();
        for (const Op& o : canvas.ops)
            if (o.kind == Op::Line && o.x1 == g.xL && o.x2 == g.xR + 20 && o.y1 == o.y2)
                ys.push_back(o.y1);
        return ys;
    }
};

} // namespace

// Each private slot is a QtTest case; a slot with the _data suffix supplies rows, and its namesake
// runs once for each row.
class TestRecorderChart : public QObject {
    Q_OBJECT
  private slots:
    // At W = 1024 the plot spans columns 44 to 956, so ChartWidth = 956 - 44 = 912.
    void geometryFollowsTheWindowWidth() {
        const ChartGeometry g = ChartGeometry::ForWidth(1024);
        QCOMPARE(g.xL, 44);
        QCOMPARE(g.xR, 956);
        QCOMPARE(g.ChartWidth, 912);
        QCOMPARE(g.yT, 6);
        QCOMPARE(g.yB, 437);
        QCOMPARE(g.cW, 1007);
        QCOMPARE(g.cH, 462);
    }

    void ringsAreSizedToTheChartWidth_data() {
        QTest::addColumn<int>("W");
        QTest::newRow("808") << 808;
        QTest::newRow("1024") << 1024;
        QTest::newRow("wider than 1800 points") << 2560;
    }
    void ringsAreSizedToTheChartWidth() {
        QFETCH(int, W);
        RecorderState state;
        RecordingCanvas canvas;
        RecordingView view;
        RecorderChart chart(state, canvas, view);
        chart.SetGeometry(W);
        // Each per-slot value ring and the time ring must hold exactly ChartWidth entries,
        // whatever the window width.
        const int w = ChartGeometry::ForWidth(W).ChartWidth;
        for (const auto& row : state.ChartRing)
            QCOMPARE(int(row.size()), w);
        QCOMPARE(int(state.TimeRing.size()), w);
        // The last point of a full ring lands inside it.
        state.RecDeviceIndex = 0;
        // A sample count of 2w - 1 wraps to index w - 1, the last cell, so the store must land
        // inside the ring rather than one past it.
        state.RecSampleCount = 2 * w - 1;
        chart.StoreChartValue(77);
        QCOMPARE(state.ChartRing[0][w - 1], 77);
    }

    void tenthsText_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("minus half") << -5 << "-0.5";
        QTest::newRow("25.3") << 253 << "25.3";
        QTest::newRow("zero") << 0 << "0.0";
        QTest::newRow("-12.0") << -120 << "-12.0";
        QTest::newRow("largest reading") << 32767 << "3276.7";
    }
    // TenthsText renders an integer in tenths with one decimal and keeps the minus sign when the
    // whole part is zero: -5 gives -0.5.
    void tenthsText() {
        QFETCH(int, v);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(TenthsText(v)), text);
    }

    void scaleTextIsInDisplayUnits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("tenths");
        QTest::newRow("whole") << "100" << true << 1000;
        QTest::newRow("decimal") << "12.5" << true << 125;
        QTest::newRow("negative") << "-3" << true << -30;
        QTest::newRow("blanks") << " 7 " << true << 70;
        QTest::newRow("second decimal rounds") << "1.25" << true << 13;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("trailing junk") << "10x" << false << 0;
        QTest::newRow("lone point") << "." << false << 0;
    }
    // ParseScaleText turns display units into tenths, trimming blanks and rounding the second
    // decimal, so 1.25 gives 13. Rejected text returns false, and t is compared only on success.
    void scaleTextIsInDisplayUnits() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, tenths);
        int t = 0;
        QCOMPARE(ParseScaleText(text.toStdString(), t), ok);
        if (ok)
            QCOMPARE(t, tenths);
    }

    // The frame is exactly three Ops: the white fill of the whole canvas, the value axis one pixel
    // below yB at y 438, and the vertical axis one pixel left of xL at x 43.
    void frameIsBackgroundAndTwoAxes() {
        Rig r;
        r.chart.DrawChartFrame();
        QCOMPARE(int(r.canvas.ops.size()), 3);
        const Op& fill = r.canvas.ops[0];
        QCOMPARE(fill.kind, Op::Fill);
        QCOMPARE(std::vector<int>({fill.x1, fill.y1, fill.x2, fill.y2}),
                 std::vector<int>({0, 0, 1007, 462}));
        QCOMPARE(fill.colour, White);
        const Op& valueAxis = r.canvas.ops[1];
        QCOMPARE(std::vector<int>({valueAxis.x1, valueAxis.y1, valueAxis.x2, valueAxis.y2}),
                 std::vector<int>({24, 438, 981, 438}));
        const Op& axis = r.canvas.ops[2];
        QCOMPARE(std::vector<int>({axis.x1, axis.y1, axis.x2, axis.y2}),
                 std::vector<int>({43, 8, 43, 457}));
        QCOMPARE(axis.colour, Black);
        QCOMPARE(axis.width, 1);
    }

    void gridStepFollowsTheScale_data() {
        QTest::addColumn<int>("hi");
        QTest::addColumn<bool>("divide");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("step");
        // 427 pixels of height: a span of 22 fits ten times over.
        QTest::newRow("factor 10") << 20 << false << 10 << 5;
        QTest::newRow("factor 5") << 75 << false << 5 << 10;
        QTest::newRow("factor 2") << 150 << false << 2 << 20;
        QTest::newRow("factor 1") << 300 << false << 1 << 50;
        QTest::newRow("divide by 3") << 1000 << true << 3 << 150;
    }
    void gridStepFollowsTheScale() {
        QFETCH(int, hi);
        QFETCH(bool, divide);
        QFETCH(int, factor);
        QFETCH(int, step);
        Rig r;
        r.state.DeviceMax[0] = hi;
        r.state.DeviceMin[0] = 0;
        r.chart.RebuildScale();
        QCOMPARE(r.state.DivideMode, divide);
        QCOMPARE(r.state.ScaleFactor, factor);
        QCOMPARE(r.chart.GridStep(), step);
        const std::vector<int> ys = r.gridYs();
        QVERIFY(ys.size() >= 3);
        // Grid spacing in pixels is step times factor, or step divided by factor in divide mode.
        // Every row gives 50: 5 × 10, 10 × 5, 20 × 2, 50 × 1 and 150 / 3.
        const int pixels = divide ? step / factor : step * factor;
        for (std::size_t i = 1; i < ys.size(); ++i)
            QCOMPARE(ys[i - 1] - ys[i], pixels);
        // Every label is a multiple of the step, left of the plot.
        int labels = 0;
        for (const Op& o : r.canvas.ops)
            if (o.kind == Op::Text) {
                int t = 0;
                QVERIFY(ParseScaleText(o.text, t));
                QCOMPARE(t % step, 0);
                // Scale labels start 30 pixels left of xL.
                QCOMPARE(o.x1, 44 - 30);
                ++labels;
            }
        QVERIFY(labels > 0);
    }

    void autoScaleCentresTheRangeAndShowsIt() {
        Rig r;
        r.state.DeviceMax[0] = 20;
        r.state.DeviceMin[0] = 0;
        r.chart.RebuildScale();
        // Centre 10 at yB / 2 = 218 pixels, ten pixels a tenth.
        QCOMPARE(r.state.ScaleOffset, 10 - 21);
        // The offset is the centre 10 minus 21 tenths, giving ScaleMin -11 and ScaleMax 31, shown
        // as -1.1 and 3.1; ValueToY(10) is then 437 - 210 = 227.
        QCOMPARE(r.state.ScaleMin, -11);
        QCOMPARE(r.state.ScaleMax, 31);
        QCOMPARE(QString::fromStdString(r.view.minShown), QString("-1.1"));
        QCOMPARE(QString::fromStdString(r.view.maxShown), QString("3.1"));
        QCOMPARE(r.chart.ValueToY(10), 437 - 21 * 10);
        // Rebuilding the scale restarts the curve at column 0.
        QCOMPARE(r.state.ChartX, 0);
    }

    void minusHalfShowsInItsBoxAndLabel() {
        Rig r;
        // Thirty cycles of zero and then thirty-one of -5, so the newest reading is minus half and
        // it must appear in both the box and a label in slot 0's colour.
        for (int k = 0; k <= 60; ++k)
            r.cycle({k < 30 ? 0 : -5}, k);
        QCOMPARE(QString::fromStdString(r.view.pv[0]), QString("-0.5"));
        bool label = false;
        for (const Op& o : r.canvas.ops)
            label =
                label || (o.kind == Op::Text && o.text == "-0.5" && o.colour == DeviceColour[0]);
        QVERIFY(label);
    }

    void fixedBoundsAreDisplayUnits() {
        Rig r;
        // Mode 1 fixes the scale and enables the bound edits. The typed 100 becomes 1000 tenths,
        // and the checks let ScaleMax round up to anything below 1200 as long as 0 and 1000 stay
        // inside.
        r.chart.DisplayMdChange(1);
        QVERIFY(!r.state.AutoScale);
        QVERIFY(r.view.editsEnabled);
        r.view.maxText = "100";
        r.view.minText = "0";
        r.state.DeviceMax[0] = 20000; // ignored: the scale is fixed
        r.chart.RebuildScale();
        QVERIFY(!r.state.AutoScale);
        QCOMPARE(r.view.switchedToAuto, 0);
        QVERIFY(r.state.ScaleMin <= 0);
        QVERIFY(r.state.ScaleMax >= 1000);
        QVERIFY(r.state.ScaleMax < 1200);
        QVERIFY(r.view.maxShown.empty()); // the boxes keep what was typed
    }

    void fixedBoundsStayOnThePlot_data() {
        QTest::addColumn<QString>("maxText");
        QTest::addColumn<QString>("minText");
        QTest::newRow("0 to 100") << "100"
                                  << "0";
        QTest::newRow("just over the height") << "43"
                                              << "0";
        QTest::newRow("-50 to 250") << "250"
                                    << "-50";
        QTest::newRow("narrow") << "12.5"
                                << "12";
    }
    // However the chart fits its grid, both typed bounds must map to rows between yT and yB.
    void fixedBoundsStayOnThePlot() {
        QFETCH(QString, maxText);
        QFETCH(QString, minText);
        Rig r;
        r.chart.DisplayMdChange(1);
        r.view.maxText = maxText.toStdString();
        r.view.minText = minText.toStdString();
        r.chart.RebuildScale();
        int hi = 0, lo = 0;
        QVERIFY(ParseScaleText(r.view.maxText, hi));
        QVERIFY(ParseScaleText(r.view.minText, lo));
        const int yT = r.chart.geometry().yT, yB = r.chart.geometry().yB;
        QVERIFY(r.chart.ValueToY(lo) <= yB);
        QVERIFY(r.chart.ValueToY(hi) >= yT);
    }

    void badFixedBoundsSwitchBackToAuto_data() {
        QTest::addColumn<QString>("maxText");
        QTest::addColumn<QString>("minText");
        QTest::newRow("max not a number") << "abc"
                                          << "0";
        QTest::newRow("min not a number") << "100"
                                          << "";
        QTest::newRow("max below min") << "10"
                                       << "20";
        QTest::newRow("max equal to min") << "12.5"
                                          << "12.5";
    }
    // Unparsable text, an empty box, or a max not above min each make RebuildScale fall back to
    // auto scale exactly once, disable the edits and scale from the data. DeviceMax 20 gives
    // factor 10, as in the factor-10 grid row.
    void badFixedBoundsSwitchBackToAuto() {
        QFETCH(QString, maxText);
        QFETCH(QString, minText);
        Rig r;
        r.chart.DisplayMdChange(1);
        r.view.maxText = maxText.toStdString();
        r.view.minText = minText.toStdString();
        r.state.DeviceMax[0] = 20;
        r.chart.RebuildScale();
        QVERIFY(r.state.AutoScale);
        QCOMPARE(r.view.switchedToAuto, 1);
        QVERIFY(!r.view.editsEnabled);
        QCOMPARE(r.state.ScaleFactor, 10); // the auto range of the data
    }

    // Changing the display mode updates AutoScale and the edit boxes but draws nothing until the
    // next rebuild.
    void displayModeTakesEffectAtTheNextRebuild() {
        Rig r;
        r.chart.DisplayMdChange(1);
        QVERIFY(r.canvas.ops.empty());
        r.chart.DisplayMdChange(0);
        QVERIFY(r.state.AutoScale);
        QVERIFY(!r.view.editsEnabled);
        QVERIFY(r.canvas.ops.empty());
    }

    // Slots 0 and 3 are used but no cycle has run. The repaint must draw the frame, grid, labels
    // and scale text, with no width-2 curve segment, no copy, and no write to a value box.
    void repaintBeforeAnySampleDrawsFrameScaleAndGridButNoCurve() {
        Rig r({0, 3});
        r.chart.RecdImePaint();
        QCOMPARE(r.canvas.ops[0].kind, Op::Fill);
        QVERIFY(r.gridYs().size() > 3);
        QVERIFY(r.canvas.count(Op::Text) > 0);
        QCOMPARE(r.canvas.curveSegments(), 0);
        QCOMPARE(r.canvas.count(Op::Copy), 0);
        QVERIFY(!r.view.maxShown.empty());
        QCOMPARE(r.view.pvWrites[0], 0);
    }

    // A single sample only records LastY. The second draws one segment from column 44 to 45 in the
    // slot's colour, shows the time without zero padding, and shows 100 tenths as 10.0.
    void firstSampleOnlySetsTheStartingPoint() {
        Rig r;
        r.cycle({100});
        QCOMPARE(r.canvas.curveSegments(), 0);
        QCOMPARE(r.state.LastY[0], r.chart.ValueToY(100));
        r.cycle({100}, 1);
        QCOMPARE(r.canvas.curveSegments(), 1);
        const Op& seg = r.canvas.ops.back();
        QCOMPARE(seg.x1, 44);
        QCOMPARE(seg.x2, 45);
        QCOMPARE(seg.colour, DeviceColour[0]);
        QCOMPARE(QString::fromStdString(r.view.time), QString("12:0:1"));
        QCOMPARE(QString::fromStdString(r.view.pv[0]), QString("10.0"));
    }

    void growingRangeRedrawsTheWholeChart() {
        Rig r;
        for (int k = 0; k < 10; ++k)
            r.cycle({100}, k);
        const int frames = r.canvas.count(Op::Fill);
        // A reading of 5000, far outside the current range, forces a full redraw, which shows up
        // as one more Fill.
        r.cycle({5000}, 10);
        QCOMPARE(r.canvas.count(Op::Fill), frames + 1);
        // Frame, grid, then the ten segments of samples 1..10 again.
        int segments = 0;
        // Walks back from the newest Op to the last Fill, counting width-2 lines, which are the
        // curve segments here.
        for (std::size_t i = r.canvas.ops.size(); i-- > 0 && r.canvas.ops[i].kind != Op::Fill;)
            segments += r.canvas.ops[i].kind == Op::Line && r.canvas.ops[i].width == 2;
        QCOMPARE(segments, 10);
        // ChartX ends at 10, the column of sample 10 after the replay.
        QCOMPARE(r.state.ChartX, 10);
    }

    void curvesAreClampedToThePlot() {
        Rig r;
        r.chart.DisplayMdChange(1);
        r.view.maxText = "10";
        r.view.minText = "0";
        // Fixed bounds of 0 to 10 display units; readings far above and below them must end their
        // segments at yT 6 and yB 437.
        r.cycle({50});
        r.cycle({30000}, 1);
        r.cycle({-30000}, 2);
        const auto& ops = r.canvas.ops;
        QCOMPARE(ops[ops.size() - 2].y2, 6);
        QCOMPARE(ops.back().y2, 437);
    }

    void chartScrollsAfterChartWidthPoints() {
        Rig r;
        const int w = 912;
        for (int k = 0; k <= w + 130; ++k)
            r.cycle({100}, k);
        // The first copy comes with the point that fills the width.
        int copies = 0, firstCopyAt = -1, segment = 0;
        for (const Op& o : r.canvas.ops) {
            if (o.kind == Op::Line && o.width == 2)
                ++segment;
            if (o.kind == Op::Copy) {
                if (firstCopyAt < 0)
                    firstCopyAt = segment;
                ++copies;
                QCOMPARE(std::vector<int>({o.x1, o.y1, o.x2, o.y2}),
                         std::vector<int>({45, 6, 971, 462}));
                // The Op's text is compared with 44,6, one column left of the source's x of 45 at
                // the same top of 6.
                QCOMPARE(QString::fromStdString(o.text), QString("44,6"));
            }
        }
        // The first copy follows segment 912, and each later sample from 913 to 1042 adds one
        // more, 131 copies in all; ChartX stays pinned at the last column, w - 1.
        QCOMPARE(firstCopyAt, w);
        QCOMPARE(copies, 130 + 1);
        QCOMPARE(r.state.ChartX, w - 1);
        QCOMPARE(r.canvas.ops.back().kind, Op::Copy);
    }

    void dottedTimeLineEverySixtyPointsAndItsLabelPastThirty() {
        Rig r;
        for (int k = 0; k <= 1000; ++k)
            r.cycle({100}, k);
        std::vector<int> dottedAt, labelAt;
        std::vector<std::string> labels;
        for (const Op& o : r.canvas.ops) {
            if (o.kind == Op::Line && o.style == PenStyle::Dotted) {
                QCOMPARE(o.x1, o.x2);
                QCOMPARE(o.y1, 6);
                QCOMPARE(o.y2, 437);
                QCOMPARE(o.colour, Black);
                QCOMPARE(o.width, 1);
                dottedAt.push_back(o.x1);
            }
            if (o.kind == Op::Text && o.y1 == 437 + 4) {
                labelAt.push_back(o.x1);
                labels.push_back(o.text);
            }
        }
        // Samples 60, 120 .. 1000: x = xL + k - 1 until the width fills,
        // then the last column.
        std::vector<int> expected;
        // Sample 60 lands at 44 + 59 = 103. From sample 912 on, the column is pinned at 44 + 911 =
        // 955, so sample 960 draws there.
        for (int k = 60; k <= 1000; k += 60)
            expected.push_back(44 + std::min(k - 1, 911));
        QCOMPARE(dottedAt, expected);
        QCOMPARE(int(labelAt.size()), int(expected.size()));
        // Each label sits 35 pixels left of its line and shows the minute of its sample: 12:1:0
        // for sample 60, up to 12:16:0 for sample 960.
        QCOMPARE(labelAt.front(), 44 + 59 - 35);
        QCOMPARE(labels.front(), std::string("12:1:0"));
        QCOMPARE(labels.back(), std::string("12:16:0"));
    }

    void timeLabelOnlyPastThirtyPoints() {
        Rig r;
        // After a redraw at sample 70 the chart starts over at ChartX 0,
        // so sample 120 comes at ChartX 50 and 60 is not drawn again.
        for (int k = 0; k <= 100; ++k)
            r.cycle({100}, k);
        r.canvas.ops.clear();
        r.state.RecSampleCount = 0; // a new start: sample 0 rebuilds
        for (int k = 0; k <= 60; ++k)
            r.cycle({100}, k);
        int dotted = 0, timeLabels = 0;
        for (const Op& o : r.canvas.ops) {
            dotted += o.kind == Op::Line && o.style == PenStyle::Dotted;
            // Time labels are the texts at y 441, four pixels below yB.
            timeLabels += o.kind == Op::Text && o.y1 == 441;
        }
        QCOMPARE(dotted, 1);
        QCOMPARE(timeLabels, 1); // ChartX 59

        // Sample 60 at ChartX 30 or below: the line but no label.
        Rig s;
        s.cycle({100}, 0);
        s.state.RecSampleCount = 30;
        s.cycle({100}, 30); // ChartX 0 -> 1
        for (int k = 31; k <= 60; ++k)
            s.cycle({100}, k);
        QCOMPARE(s.state.ChartX, 31);
        dotted = timeLabels = 0;
        for (const Op& o : s.canvas.ops) {
            dotted += o.kind == Op::Line && o.style == PenStyle::Dotted;
            timeLabels += o.kind == Op::Text && o.y1 == 441;
        }
        QCOMPARE(dotted, 1);
        QCOMPARE(timeLabels, 0); // drawn at ChartX 30
    }

    // Hiding slot 0 and then slot 2 clears RecHasData and redraws only the three frame Ops. With
    // nothing shown, later cycles write no value box and draw nothing.
    void hidingEverySlotLeavesOnlyTheFrame() {
        Rig r({0, 2});
        for (int k = 0; k < 20; ++k)
            r.cycle({100, 200, 300}, k);
        r.chart.DevicePL0Click(0);
        QCOMPARE(r.view.boxes[0], RecAddressColour::Silver);
        r.canvas.ops.clear();
        r.chart.DevicePL0Click(2);
        QCOMPARE(r.view.boxes[2], RecAddressColour::Silver);
        QVERIFY(!r.state.RecHasData);
        QCOMPARE(int(r.canvas.ops.size()), 3);
        QCOMPARE(r.canvas.ops[0].kind, Op::Fill);
        // The value boxes stop updating.
        const auto writes = r.view.pvWrites;
        r.cycle({111, 222, 333}, 20);
        QCOMPARE(r.view.pvWrites, writes);
        QCOMPARE(int(r.canvas.ops.size()), 3);
        // Shown again, the slot comes back with a redraw.
        r.chart.DevicePL0Click(2);
        QCOMPARE(r.view.boxes[2], RecAddressColour::White);
        QVERIFY(r.canvas.curveSegments() > 0);
    }

    // Slot 5 has no address, so the click neither toggles RecShown nor touches the boxes or the
    // canvas.
    void clickOnAnUnusedSlotDoesNothing() {
        Rig r({0});
        r.chart.DevicePL0Click(5);
        QVERIFY(r.state.RecShown[5]);
        QVERIFY(r.view.boxes.empty());
        QVERIFY(r.canvas.ops.empty());
    }

    // While idle, the click flips RecShown but draws nothing.
    void clickWhileIdleOnlyToggles() {
        Rig r({0});
        r.state.RecAcquiring = false;
        r.chart.DevicePL0Click(0);
        QVERIFY(!r.state.RecShown[0]);
        QVERIFY(r.canvas.ops.empty());
    }

    void clickDuringReplayJumps() {
        Rig r({0});
        r.state.RecAcquiring = false;
        int jumps = 0;
        // The first hook reports that a replay is in progress and the second counts jumps. Hiding
        // the only slot redraws just the frame with no jump; showing it again calls the jump hook
        // once.
        r.chart.setReplayHook([] { return true; }, [&] { ++jumps; });
        r.chart.DevicePL0Click(0); // hidden: nothing left to draw
        QCOMPARE(jumps, 0);
        QCOMPARE(int(r.canvas.ops.size()), 3);
        r.chart.DevicePL0Click(0);
        QCOMPARE(jumps, 1);
    }

    // A marker is a cycle without a reading: the slot's box says Err and its
    // curve has no segment there. A dropped slot has markers to the end; one
    // silent only while the line was lost is drawn again once readings come
    // back, whether live or played back from its file.
    void markerLeavesAGapInTheCurve_data() {
        QTest::addColumn<bool>("acquiring");
        QTest::newRow("acquiring") << true;
        QTest::newRow("replaying a record file") << false;
    }
    void markerLeavesAGapInTheCurve() {
        QFETCH(bool, acquiring);
        Rig r({0, 1});
        // Two cycles fill samples 0 and 1. The marker is then planted at sample 2 of slot 1, and
        // that point is plotted on its own.
        r.cycle({100, 100});
        r.cycle({100, 100}, 1);
        r.state.RecAcquiring = acquiring;
        r.state.ChartRing[1][2] = ChartErrorMarker;
        r.state.RecSampleCount = 2;
        r.canvas.ops.clear();
        r.chart.PlotPoint(2);
        QCOMPARE(QString::fromStdString(r.view.pv[1]), QString("Err"));
        // Address 2 is kept, so a marked cycle counts as a gap rather than a dropped slot.
        QCOMPARE(int(r.state.RecAddress[1]), 2);
        QCOMPARE(r.canvas.curveSegments(), 1); // slot 0's only
        r.canvas.ops.clear();
        r.state.RecSampleCount = 3;
        // Both slots draw a segment again at sample 3, and slot 1's box returns to a number.
        r.cycle({100, 100}, 3);
        QCOMPARE(QString::fromStdString(r.view.pv[1]), QString("10.0"));
        QCOMPARE(r.canvas.curveSegments(), 2);
    }

    // No reading in the first cycle: the range starts at the first reading,
    // not at what an earlier run left in it.
    void aGapInTheFirstCycleLeavesNoStaleRange() {
        Rig r({0, 1});
        r.state.DeviceMax[1] = 9999;
        r.state.DeviceMin[1] = -9999;
        // The first cycle is written by hand so that slot 1 gets StoreChartError in place of a
        // value. The stale ±9999 must not survive into the range built from 250 and 260.
        r.state.RecDeviceIndex = 0;
        r.chart.StoreChartValue(100);
        r.chart.StoreChartError(1);
        r.chart.StoreChartTime(12, 0, 0, 0);
        r.state.CountIsNewest = true;
        r.chart.PlotLatest();
        r.state.CountIsNewest = false;
        ++r.state.RecSampleCount;
        r.cycle({100, 250}, 1);
        r.cycle({100, 260}, 2);
        QCOMPARE(r.state.DeviceMax[1], 260);
        QCOMPARE(r.state.DeviceMin[1], 250);
    }

    void navyBackgroundTurnsAxesGridAndLabelsWhite() {
        Rig r;
        r.state.DeviceMax[0] = 20;
        r.cycle({20});
        r.cycle({0}, 1);
        r.canvas.ops.clear();
        // Item 4 gives Navy and a white foreground. Every width-1 line (the axes and grid) and
        // every label must follow, while curve segments are still drawn.
        r.chart.BGColorChange(4);
        QCOMPARE(r.state.BackColour, Navy);
        QCOMPARE(r.state.ForeColour, White);
        QCOMPARE(r.canvas.ops[0].colour, Navy);
        int foreOps = 0;
        for (const Op& o : r.canvas.ops) {
            if (o.kind == Op::Line && o.width == 1) {
                QCOMPARE(o.colour, White);
                ++foreOps;
            }
            if (o.kind == Op::Text)
                QCOMPARE(o.colour, White);
        }
        QVERIFY(foreOps > 3);
        QVERIFY(r.canvas.curveSegments() > 0);
    }

    void lightBackgroundsKeepBlack_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("whiteFore");
        QTest::newRow("black") << 0 << true;
        QTest::newRow("gray") << 7 << true;
        QTest::newRow("silver") << 8 << false;
        QTest::newRow("blue") << 12 << false;
        QTest::newRow("white") << 15 << false;
    }
    void lightBackgroundsKeepBlack() {
        QFETCH(int, item);
        QFETCH(bool, whiteFore);
        Rig r;
        r.state.RecHasData = false;
        // Items 0 and 7 take a white foreground, while items 8, 12 and 15 keep black. With
        // RecHasData off, only the frame is drawn.
        r.chart.BGColorChange(item);
        QCOMPARE(r.state.BackColour, StandardColour[item]);
        QCOMPARE(r.state.ForeColour, whiteFore ? White : Black);
        QCOMPARE(int(r.canvas.ops.size()), 3); // no data: the frame only
    }

    void rangeIsRecomputedEverySixtyPointsOnceTheRingIsFull() {
        Rig r({0, 1});
        const int w = 912;
        // Sets the slot and the count directly, then stores without plotting.
        auto store = [&](int slot, int p, int v) {
            r.state.RecDeviceIndex = slot;
            r.state.RecSampleCount = p;
            r.chart.StoreChartValue(v);
        };
        for (int p = 0; p < 960; ++p) {
            store(0, p, p == 1 ? 5000 : 100);
            store(1, p, p == 2 ? -5000 : -100);
        }
        // The spikes left the ring at 913 and 914, but the range only grows
        // between recomputations.
        QCOMPARE(r.state.DeviceMax[0], 5000);
        QCOMPARE(r.state.DeviceMin[1], -5000);
        // Sample 960 is the first multiple of 60 after the 912-wide ring has filled, so this store
        // rebuilds the ranges of all slots from the ring.
        store(0, 960, 120);
        QCOMPARE(r.state.DeviceMax[0], 120);
        QCOMPARE(r.state.DeviceMin[0], 100);
        QCOMPARE(r.state.DeviceMin[1], -100); // every slot, not only this one
        QCOMPARE(r.state.DeviceMax[1], -100);
        // Slot 1's range then grows again, from -100 to -90, through its own store.
        store(1, 960, -90);
        QCOMPARE(r.state.DeviceMax[1], -90);
        // No recomputation before the ring has filled, nor off the sixties.
        store(0, 961, 110);
        QCOMPARE(r.state.DeviceMax[0], 120);
        // Sample 600 is a multiple of 60, but the 912-wide ring is not yet full, so the 999 spike
        // stays in the range.
        Rig early({0});
        for (int p = 0; p <= 600; ++p) {
            early.state.RecDeviceIndex = 0;
            early.state.RecSampleCount = p;
            early.chart.StoreChartValue(p == 1 ? 999 : 1);
        }
        QCOMPARE(early.state.DeviceMax[0], 999);
        Q_UNUSED(w);
    }

    void firstSampleSetsTheRange() {
        Rig r({0});
        r.state.DeviceMax[0] = 9999;
        r.state.DeviceMin[0] = -9999;
        r.state.RecDeviceIndex = 0;
        r.state.RecSampleCount = 0;
        // Sample 0 resets the slot's range to its first value and discards the stale ±9999.
        r.chart.StoreChartValue(42);
        QCOMPARE(r.state.DeviceMax[0], 42);
        QCOMPARE(r.state.DeviceMin[0], 42);
    }

    void autoRangeLeavesOutHiddenAndDroppedSlots() {
        Rig r({0, 1, 2});
        // ScaleMax and ScaleMin start inverted so that any included slot widens them.
        r.state.ScaleMax = -32767;
        r.state.ScaleMin = 32767;
        r.state.DeviceMax = {10, 500, 900};
        r.state.DeviceMin = {0, -500, -900};
        r.state.RecShown[1] = false;
        r.state.RecFailedAt[2] = 7;
        // Slot 1 is hidden and slot 2 has a RecFailedAt entry, so only slot 0's 0 to 10 counts. A
        // second call finds nothing to widen and returns false, as does a call with AutoScale off.
        QVERIFY(r.chart.ExpandAutoRange());
        QCOMPARE(r.state.ScaleMax, 10);
        QCOMPARE(r.state.ScaleMin, 0);
        QVERIFY(!r.chart.ExpandAutoRange());
        r.state.AutoScale = false;
        r.state.RecShown[1] = true;
        QVERIFY(!r.chart.ExpandAutoRange());
    }

    void redrawLeavesTheNewestValuesInTheBoxes() {
        Rig r({0, 1});
        for (int k = 0; k < 50; ++k)
            r.cycle({k, -k}, k);
        r.state.ChartRing[1][10] = ChartErrorMarker; // no reading in that cycle
        const auto writes = r.view.pvWrites;
        // After 50 cycles the newest values are 49 and -49 tenths. The repaint writes each box
        // once more with them and shows the last time, while the marker at sample 10 leaves slot 1
        // in use.
        r.chart.RecdImePaint();
        QCOMPARE(QString::fromStdString(r.view.pv[0]), QString("4.9"));
        QCOMPARE(QString::fromStdString(r.view.pv[1]), QString("-4.9"));
        QCOMPARE(r.view.pvWrites[0], writes[0] + 1);
        QCOMPARE(QString::fromStdString(r.view.time), QString("12:0:49"));
        QCOMPARE(int(r.state.RecAddress[1]), 2); // while acquiring, a gap only
    }

    void redrawReplaysTheVisibleWindow() {
        Rig r;
        const int w = 912;
        for (int k = 0; k < w + 50; ++k)
            r.cycle({100 + k % 7}, k);
        r.canvas.ops.clear();
        // With w + 50 samples stored, the repaint must draw the newest window as w segments, leave
        // the sample count unchanged and end at the last column.
        r.chart.RecdImePaint();
        QCOMPARE(r.canvas.curveSegments(), w);
        QCOMPARE(r.state.RecSampleCount, w + 50);
        QCOMPARE(r.state.ChartX, w - 1);
    }
};

// Runs the test object without creating a GUI application; the moc include supplies the
// meta-object code for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestRecorderChart)
#include "tst_recorder_chart.moc"
