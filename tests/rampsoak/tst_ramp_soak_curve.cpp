// The ramp/soak curve: the chain walk, its scaling into 560 x 95 pixels, the
// pens (green first runs, navy repetitions, grey once the chain runs round,
// olive after "Prog End") and the bounds that keep a cyclic chain finite.
// The segments are worked out here by hand from the rules.
#include "rampsoak/logic/ramp_soak_curve.h"
#include "ui/chart_image.h"

#include <QtTest>

using namespace zu;

Q_DECLARE_METATYPE(zu::RampSoakProgram)

namespace {

struct Step {
    int pattern, step, setValue, minutes;
};

RampSoakProgram Program(int start, std::initializer_list<Step> steps,
                        std::initializer_list<std::array<int, 4>> patterns) {
    RampSoakProgram p;
    p.StartPattern = start;
    p.PatternLink.fill(8);
    for (const auto& [pattern, maxStep, loops, link] : patterns) {
        p.PatternMaxStep[pattern] = maxStep;
        p.PatternLoopCount[pattern] = loops;
        p.PatternLink[pattern] = link;
    }
    for (const Step& s : steps) {
        p.StepSetValue[8 * s.pattern + s.step] = s.setValue;
        p.StepTime[8 * s.pattern + s.step] = s.minutes;
    }
    return p;
}

QString Describe(const std::vector<CurveSegment>& segments) {
    QStringList out;
    for (const CurveSegment& s : segments) {
        const char* pen = s.colour == CurveGreen   ? "green"
                          : s.colour == CurveNavy  ? "navy"
                          : s.colour == CurveGrey  ? "grey"
                          : s.colour == CurveOlive ? "olive"
                                                   : "?";
        out << QStringLiteral("%1,%2-%3,%4 %5").arg(s.x1).arg(s.y1).arg(s.x2).arg(s.y2).arg(pen);
    }
    return out.join(" | ");
}

} // namespace

class TestRampSoakCurve : public QObject {
    Q_OBJECT
  private slots:
    void cycleZeroOneZero() {
        // Pattern 0 runs twice (loop 1) and links to 1, which links back: the
        // walk stops at 0, the end point. Span 1000 > 90: y = (1000 - v) / 12
        // + 2; total 60 <= 530: x = 8 t.
        const RampSoakProgram p = Program(0, {{0, 0, 1000, 10}, {0, 1, 500, 10}, {1, 0, 0, 20}},
                                          {{0, 1, 1, 1}, {1, 0, 0, 0}});
        const RampSoakChain chain = WalkRampSoakChain(p);
        QCOMPARE(chain.patterns, (std::vector<int>{0, 1}));
        QCOMPARE(chain.endPoint, 0);
        QCOMPARE(chain.totalMinutes, std::int64_t(60));
        QCOMPARE(chain.highest, 1000);
        QCOMPARE(chain.lowest, 0);
        const RampSoakCurve curve = BuildRampSoakCurve(p);
        QVERIFY(curve.shown);
        QCOMPARE(Describe(curve.segments),
                 QStringLiteral("0,2-80,2 green | 80,2-160,43 green | 160,43-240,2 navy | "
                                "240,2-320,43 navy | 320,43-480,85 green | 480,85-560,2 grey"));
    }

    void progEndEndsInAnOliveLine() {
        // 2 -> 4 -> Prog End; pattern 4 runs three times. Total 30 + 3 x 20 =
        // 90: x = 5 t. Span 100 > 90: y = (300 - v) / 2 + 2.
        const RampSoakProgram p =
            Program(2, {{2, 0, 300, 30}, {4, 0, 200, 20}}, {{2, 0, 0, 4}, {4, 0, 2, 8}});
        const RampSoakCurve curve = BuildRampSoakCurve(p);
        QCOMPARE(WalkRampSoakChain(p).endPoint, 8);
        QCOMPARE(Describe(curve.segments),
                 QStringLiteral("0,2-150,2 green | 150,2-250,52 green | 250,52-350,52 navy | "
                                "350,52-450,52 navy | 450,52-558,52 olive"));
    }

    void selfLinkedPatternTurnsGreyAtOnce() {
        // 3 -> 3: the start is the end point, so its next run is already the
        // second arrival.
        const RampSoakProgram p = Program(3, {{3, 0, 100, 265}}, {{3, 0, 0, 3}});
        QCOMPARE(Describe(BuildRampSoakCurve(p).segments),
                 QStringLiteral("0,2-530,2 green | 530,2-1060,2 grey"));
    }

    void scaling_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("endX");
        QTest::addColumn<int>("endY");
        // Step 1 goes to 0.0 in `minutes`; step 0 is at `top`.
        QTest::newRow("total 530: x = t") << 530 << 0 << 530 << 2;
        QTest::newRow("total 531: x = t / 2") << 531 << 0 << 265 << 2;
        QTest::newRow("total 1: x = 530 t") << 1 << 0 << 530 << 2;
        QTest::newRow("total 900: x = t / 2") << 900 << 0 << 450 << 2;
        QTest::newRow("total 10: x = 53 t") << 10 << 0 << 530 << 2;
        QTest::newRow("span 90: y = (high - v) + 2") << 10 << 90 << 530 << 92;
        QTest::newRow("span 91: y = (high - v) / 2 + 2") << 10 << 91 << 530 << 47;
        QTest::newRow("span 1: y = 90 (high - v) + 2") << 10 << 1 << 530 << 92;
    }
    void scaling() {
        QFETCH(int, minutes);
        QFETCH(int, top);
        QFETCH(int, endX);
        QFETCH(int, endY);
        // Step 0 at `top`, step 1 at 0.0 taking the time: the first segment
        // is flat at y 2 (step 0 takes no time), the curve ends at the second.
        const RampSoakProgram p = Program(0, {{0, 0, top, 0}, {0, 1, 0, minutes}}, {{0, 1, 0, 8}});
        const RampSoakCurve curve = BuildRampSoakCurve(p);
        QCOMPARE(curve.segments.size(), std::size_t(2));
        QCOMPARE(curve.segments[0].x2, endX);
        QCOMPARE(curve.segments[0].y2, endY);
        QCOMPARE(curve.segments[1].colour, CurveOlive);
    }

    void nothingToDraw_data() {
        QTest::addColumn<RampSoakProgram>("program");
        QTest::newRow("all zero") << RampSoakProgram{};
        QTest::newRow("times beyond the step count")
            << Program(0, {{0, 3, 100, 50}}, {{0, 2, 0, 8}});
        QTest::newRow("loops of nothing") << Program(0, {{0, 0, 100, 0}}, {{0, 0, 99, 0}});
    }
    void nothingToDraw() {
        QFETCH(RampSoakProgram, program);
        const RampSoakCurve curve = BuildRampSoakCurve(program);
        QVERIFY(!curve.shown);
        QVERIFY(curve.segments.empty());
    }

    void aCycleWithoutTimeEnds() {
        // 0 takes time, then 1 <-> 2 run round for ever without any: the walk
        // stops after 560 pattern runs, with nothing beyond pattern 0 drawn.
        const RampSoakProgram p =
            Program(0, {{0, 0, 100, 10}}, {{0, 0, 0, 1}, {1, 7, 99, 2}, {2, 7, 99, 1}});
        const RampSoakCurve curve = BuildRampSoakCurve(p);
        QCOMPARE(WalkRampSoakChain(p).endPoint, 1);
        QCOMPARE(curve.segments.size(), std::size_t(1));
        QCOMPARE(curve.segments[0].x2, 530);
    }

    void longestProgramStaysInsideTheBounds() {
        // Every pattern full, 99 loops, 15:00 steps, one chain through all
        // eight and back to the first: the first pass fits 530 pixels and the
        // grey repeat stops at the edge.
        RampSoakProgram p;
        for (int i = 0; i < 8; ++i) {
            p.PatternMaxStep[i] = 7;
            p.PatternLoopCount[i] = 99;
            p.PatternLink[i] = (i + 1) % 8;
        }
        for (int k = 0; k < 64; ++k) {
            p.StepSetValue[k] = k % 2 ? -10000 : 32767;
            p.StepTime[k] = 900;
        }
        const RampSoakChain chain = WalkRampSoakChain(p);
        QCOMPARE(chain.totalMinutes, std::int64_t(8) * 100 * 8 * 900);
        const RampSoakCurve curve = BuildRampSoakCurve(p);
        int maxY = 0;
        for (const CurveSegment& s : curve.segments) {
            QVERIFY(s.y2 >= 2 && s.y2 <= 92);
            maxY = std::max(maxY, s.y2);
            if (s.colour != CurveGrey)
                QVERIFY(s.x2 <= 530);
        }
        QCOMPARE(maxY, 42767 / 476 + 2); // the span divided by ceil(42767 / 90)
        QVERIFY(curve.segments.back().x2 >= 560);
        QCOMPARE(curve.segments.back().colour, CurveGrey);
    }

    void drawnIntoTheChartImage() {
        // Frame black, inside white, the flat green start, the olive tail.
        const RampSoakProgram p = Program(0, {{0, 0, 300, 30}}, {{0, 0, 0, 8}});
        ChartImage image;
        image.resize(RampSoakCurveWidth, RampSoakCurveHeight);
        image.show();
        DrawRampSoakCurve(BuildRampSoakCurve(p), image);
        const QImage& px = image.image();
        QCOMPARE(px.size(), QSize(560, 95));
        QCOMPARE(px.pixelColor(0, 50), QColor(0, 0, 0));
        QCOMPARE(px.pixelColor(559, 50), QColor(0, 0, 0));
        QCOMPARE(px.pixelColor(300, 94), QColor(0, 0, 0));
        QCOMPARE(px.pixelColor(300, 50), QColor(255, 255, 255));
        QCOMPARE(px.pixelColor(100, 2), QColor(0, 128, 0));
        QCOMPARE(px.pixelColor(540, 2), QColor(128, 128, 0));
    }
};

QTEST_MAIN(TestRampSoakCurve)
#include "tst_ramp_soak_curve.moc"
