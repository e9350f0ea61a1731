// The monitor window on controllers behind a serial device server, set up as
// a technician does it: COM7 mapped to tcp://127.0.0.1:PORT in ports.conf,
// the device server (zusim's, in this process) on this host, real time. The
// server drops the connection; the window says so in its status line, keeps
// its slots, and polls on once the connection is back.
// Set ZUCOMM_TCP_MONITOR_SHOTS to a folder to keep pictures of both states.
#include "core/app_state.h"
#include "core/clock.h"
#include "core/texts.h"
#include "monitor/widgets/monitor_window.h"
#include "sim/lib/standard_line_factory.h"
#include "sim/lib/tcp_server.h"
#include "ui/dialogs.h"
#include "ui/lamp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace zu;

namespace {

// Accepts an optional minus, an optional space, digits and an optional decimal part, so "- 12.5"
// and "235" pass but "12." fails. A label still at "0", an empty text and the "<no PV0>"
// placeholder from text() all count as no reading yet.
bool IsReading(const QString& s) {
    static const QRegularExpression number(QStringLiteral("^-? ?\\d+(\\.\\d+)?$"));
    return number.match(s).hasMatch() && s != QLatin1String("0");
}

} // namespace

class TestMonitorWindowTcp : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    // Members are built in declaration order, and bus_, server_ and lines_ all take *clock_, so
    // clock_ has to stay declared first.
    std::unique_ptr<Clock> clock_ = makeRealClock();
    sim::Bus bus_{*clock_};
    sim::TcpServer server_{*clock_, bus_, LineSettings{9600, 7, LineParity::Even, 1}, true};
    sim::StandardLineFactory lines_{*clock_};

    // Looks for a label first and then a line edit of that name. A missing widget yields "<no
    // NAME>", which fails IsReading and names the widget in a failed comparison.
    QString text(QWidget& w, const char* name) {
        if (auto* l = w.findChild<QLabel*>(QLatin1String(name)))
            return l->text();
        if (auto* e = w.findChild<QLineEdit*>(QLatin1String(name)))
            return e->text();
        return QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    // Does nothing unless the variable names a folder. A failed save fails the test.
    void shot(QWidget& w, const char* name) {
        if (const QString dir = qEnvironmentVariable("ZUCOMM_TCP_MONITOR_SHOTS"); !dir.isEmpty())
            QVERIFY(w.grab().save(QDir(dir).filePath(QLatin1String(name))));
    }

  private slots:
    // Port 0 lets the system pick a free port, and server_.url() then carries the real one.
    // XDG_CONFIG_HOME is pointed at the temporary folder after ports.conf is written there, so
    // PortDirectory::detect in the test reads this map.
    void initTestCase() {
        QVERIFY(config_.isValid());
        // Device family B answers at address 1 and family C at address 2. The window's second slot
        // is set to address 2 below.
        bus_.addDevice('B', 1);
        bus_.addDevice('C', 2);
        QString error;
        QVERIFY2(server_.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QVERIFY(QDir().mkpath(config_.filePath("zucomm")));
        QFile map(config_.filePath("zucomm/ports.conf"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(
            QStringLiteral("# the kiln's device server\nCOM7=%1\n").arg(server_.url()).toUtf8());
        map.close();
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void pollsThroughTheMappedDeviceServerAndGetsItBack() {
        const PortDirectory ports = PortDirectory::detect();
        QCOMPARE(ports.device(7), server_.url());
        AppState app(*clock_, lines_, ports);
        app.ScaleWidth = 808;
        app.Com = ComSetting{7, 9600, 7, 1, 1, false};
        ScriptedDialogs dialogs;
        TPMonitor window(app, dialogs);
        window.show();
        // Slot 1 is moved to address 2 so that it polls the C device.
        window.findChild<QSpinBox*>("ComAddr1")->setValue(2);
        QTest::mouseClick(window.findChild<QPushButton*>("RunBt0"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>("RunBt1"), Qt::LeftButton);
        // Real time is in use here, so the wait allows up to 15 seconds for both slots to show a
        // value.
        QTRY_VERIFY_WITH_TIMEOUT(IsReading(text(window, "PV0")) && IsReading(text(window, "PV1")),
                                 15000);
        QCOMPARE(app.PortOwner, int(PortMonitor));
        // Both slots share one accepted connection.
        QCOMPARE(server_.accepted(), 1);

        server_.dropClient(); // the box restarts, say
        QStatusBar* status = window.statusBar();
        QTRY_VERIFY_WITH_TIMEOUT(status->currentMessage().contains("closed the connection"), 5000);
        QCOMPARE(status->currentMessage(),
                 QStringLiteral("The device server at 127.0.0.1:%1 closed the connection "
                                "(restarted, or another program took the line?) (trying "
                                "again until it answers)")
                     .arg(server_.port()));
        // Both buttons still reading "Cancel" shows that the slots keep running through the
        // outage.
        QCOMPARE(window.findChild<QPushButton*>("RunBt0")->text(), QStringLiteral("Cancel"));
        QCOMPARE(window.findChild<QPushButton*>("RunBt1")->text(), QStringLiteral("Cancel"));
        QVERIFY(dialogs.messages().isEmpty()); // no box to click away
        // The readings stand, but the lamps say nobody answers now.
        QCOMPARE(window.findChild<Lamp*>("RunLED0")->brushColor(), QColor(128, 128, 128));
        QCOMPARE(window.findChild<Lamp*>("RunLED1")->brushColor(), QColor(128, 128, 128));
        shot(window, "monitor-line-lost.png");

        // The reconnect has to happen within 5 seconds. accepted() rising to 2 shows it came over
        // a fresh connection.
        QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(), QString::fromLatin1(text::LineBack),
                                  5000);
        QCOMPARE(server_.accepted(), 2);
        // ExecCnt0 changing after the reconnect is what shows that polling went on. Readings alone
        // could be the ones kept from before the drop.
        const QString before = text(window, "ExecCnt0");
        QTRY_VERIFY_WITH_TIMEOUT(text(window, "ExecCnt0") != before, 5000);
        QVERIFY(IsReading(text(window, "PV0")) && IsReading(text(window, "PV1")));
        QCOMPARE(text(window, "ErrCnt0"), QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<Lamp*>("RunLED1")->brushColor(),
                                  QColor(0, 255, 0), 5000);
        shot(window, "monitor-line-back.png");
        window.close();
        // Closing the window gives the port back.
        QCOMPARE(app.PortOwner, int(PortFree));
    }
};

QTEST_MAIN(TestMonitorWindowTcp)
#include "tst_monitor_window_tcp.moc"
