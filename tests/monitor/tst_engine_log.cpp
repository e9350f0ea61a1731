// The monitor's polling engine writes every frame into the program's log:
// what the log says went out is what the line saw, in order, and every reply
// the line delivered is in the log beside the request it answers.
#include "engine_rig.h"

#include "device/frame_description.h"
#include "ui/comm_log_window.h"
#include "ui/dialogs.h"

#include <QCheckBox>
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
                QCOMPARE(w.text, QStringLiteral("no reply from address 9: time-out"));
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

    // The log window open beside a running poll: the newest frames come in
    // at its refresh, the time-outs in red. ZUCOMM_COMMLOG_SHOT names a PNG
    // to keep the picture in.
    void theWindowFollowsThePoll() {
        Rig rig(false, Via::Sim);
        rig.device('A', 1);
        rig.device('C', 3);
        rig.setAddresses({1, 9, 3, 4});
        ScriptedDialogs dialogs;
        CommLogWindow window(rig.app.commLog(), rig.clock, dialogs);
        window.resize(1100, 420);
        window.show();
        for (int i = 0; i < 3; ++i)
            rig.engine->RunBt0Click(i);
        rig.clock.advance(6000);
        const CommLogModel& model = window.model();
        QVERIFY(model.rowCount() > 40);
        QVERIFY(std::size_t(model.rowCount()) + 2 >= rig.app.commLog().size());
        QStringList red;
        const QStringList lines = model.lines();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, CommLogModel::Meaning), Qt::ForegroundRole).isValid())
                red << lines.at(row);
        QVERIFY2(red.size() == 4, qPrintable(red.join('\n'))); // address 9's four time-outs
        if (const QString shot = qEnvironmentVariable("ZUCOMM_COMMLOG_SHOT"); !shot.isEmpty()) {
            QVERIFY(window.grab().save(shot));
            window.findChild<QCheckBox*>("LogErrorsOnly")->setChecked(true);
            QVERIFY(window.grab().save(QString(shot).replace(".png", "_errors.png")));
        }
    }
};

QTEST_MAIN(TestEngineLog)
#include "tst_engine_log.moc"
