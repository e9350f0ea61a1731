// The monitor's polling engine writes every frame into the program's log:
// what the log says went out is what the line saw, in order, and every reply
// the line delivered is in the log beside the request it answers.
#include "engine_rig.h"

#include "device/frame_description.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

QByteArray Of(const std::vector<std::uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

} // namespace

class TestEngineLog : public QObject {
    Q_OBJECT
  private slots:
    void logMatchesTheWire_data() {
        QTest::addColumn<bool>("rtu");
        QTest::newRow("ascii") << false;
        QTest::newRow("rtu") << true;
    }
    void logMatchesTheWire() {
        QFETCH(bool, rtu);
        Rig rig(rtu, Via::Sim, 19200);
        rig.device('B', 1);
        rig.setAddresses({1, 9, 3, 4}); // nobody answers at 9
        rig.engine->RunBt0Click(0);
        rig.engine->RunBt0Click(1);
        rig.clock.advance(8000);
        const CommLog& log = rig.app.commLog();
        QVERIFY(log.size() > 20);

        QList<QByteArray> sent, delivered;
        QByteArray received;
        int timeouts = 0;
        for (std::size_t i = 0; i < log.size(); ++i) {
            const LoggedFrame& f = log.at(i);
            QCOMPARE(f.com, std::uint16_t(Via::Sim));
            QCOMPARE(f.rtu, rtu);
            if (f.direction == FrameDirection::Sent) {
                sent << Of(f.bytes);
                continue;
            }
            QCOMPARE(int(f.direction), int(FrameDirection::Received));
            QCOMPARE(Of(f.request), sent.last()); // the reply of the request before it
            received += Of(f.bytes);
            const FrameWords w = DescribeFrame(f);
            const int asked =
                rtu ? f.request[0] : QByteArray(Of(f.request).mid(1, 2)).toInt(nullptr, 16);
            QCOMPARE(w.address, asked);
            if (asked == 9) {
                QCOMPARE(w.text, QStringLiteral("no reply: time-out"));
                ++timeouts;
            } else {
                QVERIFY2(!w.error, qPrintable(LogLine(f)));
            }
        }
        for (const WireFrame& frame : rig.wire)
            delivered << frame.bytes;
        // A request still in flight has no reply logged yet.
        QCOMPARE(sent, delivered);
        QByteArray rx;
        for (const WireFrame& chunk : rig.rx)
            rx += chunk.bytes;
        QVERIFY(rx.startsWith(received));
        QCOMPARE(timeouts, 4); // then slot 2 is dropped
    }
};

QTEST_MAIN(TestEngineLog)
#include "tst_engine_log.moc"
