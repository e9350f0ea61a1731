// The serial port component through a serial device server: a TCP server of
// the test's own on this host stands in for the box. Bytes both ways (also
// those written while the connection is still being made), a refusal, the
// server closing the connection, and a connection that does not come.
#include "core/apd_com_port.h"
#include "core/port_directory.h"
#include "core/tcp_serial_line.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zu;

namespace {

class TcpLines : public LineFactory {
  public:
    explicit TcpLines(Clock& clock) : clock_(clock) {}
    std::unique_ptr<SerialLine> create(const QString& device) override {
        return std::make_unique<TcpSerialLine>(device, clock_);
    }

  private:
    Clock& clock_;
};

PortDirectory Com7(const QString& device) {
    PortDirectory d;
    d.set(7, device);
    return d;
}

// COM7 on the device, a real clock, and what the component hands over.
struct Rig {
    std::unique_ptr<Clock> clock = makeRealClock();
    TcpLines lines{*clock};
    PortDirectory ports;
    TApdComPort port;
    QByteArray received;
    QStringList lost;

    explicit Rig(const QString& device) : ports(Com7(device)), port(*clock, lines, ports) {
        port.OnTrigger = [this](TApdComPort& p, std::uint16_t message, std::uint16_t,
                                std::uint16_t data) {
            if (message == MsgDataAvailable)
                for (int i = 0; i < data; ++i)
                    received.append(char(p.GetChar()));
        };
        port.OnLineLost = [this](TApdComPort&, const QString& why) { lost << why; };
        port.setComNumber(7);
    }
};

QString Device(quint16 port) {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

} // namespace

class TestTcpSerialLine : public QObject {
    Q_OBJECT
  private slots:
    void bytesGoBothWays() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Rig rig(Device(server.serverPort()));
        QVERIFY(rig.port.setOpen(true));
        // Written at once, before the connection stands: they wait for it.
        const QByteArray request(":010347000001B4\r\n");
        QVERIFY(rig.port.PutBlock(request.constData(), std::uint16_t(request.size())));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* peer = server.nextPendingConnection();
        QByteArray atServer;
        QTRY_VERIFY_WITH_TIMEOUT((atServer += peer->readAll()) == request, 5000);
        const QByteArray reply(":0103020126D3\r\n");
        peer->write(reply.left(5));
        peer->flush();
        QTRY_COMPARE_WITH_TIMEOUT(rig.received, reply.left(5), 5000);
        peer->write(reply.mid(5));
        QTRY_COMPARE_WITH_TIMEOUT(rig.received, reply, 5000);
        // The line setting belongs to the device server: nothing of it travels.
        rig.port.setBaud(38400);
        QTest::qWait(50);
        QCOMPARE(peer->bytesAvailable(), qint64(0));
        QVERIFY(rig.lost.isEmpty());
        QCOMPARE(rig.port.deviceName(), Device(server.serverPort()));
    }

    void refusedConnectionIsALostLineSayingWhatToCheck() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 refusing = probe.serverPort();
        probe.close();
        Rig rig(Device(refusing));
        const PortResult opened = rig.port.setOpen(true);
        // Connecting does not wait: the refusal comes as a lost line.
        QVERIFY2(opened, qPrintable(opened.message));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lost.size(), 1, 5000);
        QCOMPARE(rig.lost[0], QStringLiteral("The device server at 127.0.0.1:%1 refused the "
                                             "connection. Is %1 the TCP port of its serial line, "
                                             "and is no other program connected to it?")
                                  .arg(refusing));
        QVERIFY(!rig.port.Open());
    }

    void serverClosingTheConnectionIsALostLine() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Rig rig(Device(server.serverPort()));
        QVERIFY(rig.port.setOpen(true));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* peer = server.nextPendingConnection();
        QTest::qWait(20);
        peer->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(rig.lost.size(), 1, 5000);
        QCOMPARE(rig.lost[0], QStringLiteral("The device server at 127.0.0.1:%1 closed the "
                                             "connection (restarted, or another program took "
                                             "the line?)")
                                  .arg(server.serverPort()));
        QVERIFY(!rig.port.Open());
        QTest::qWait(50);
        QCOMPARE(rig.lost.size(), 1); // told once
    }

    void connectionThatDoesNotComeIsGivenUp() {
        // On virtual time with no event handled, the connection never
        // completes: the line gives up after its connect time-out.
        VirtualClock clock;
        TcpSerialLine line(Device(9), clock);
        QStringList failed;
        line.failed = [&](const QString& why) { failed << why; };
        QString error;
        QVERIFY(line.open(LineSettings{}, &error));
        clock.advance(TcpSerialLine::ConnectTimeoutMs - 1);
        QVERIFY(failed.isEmpty());
        QVERIFY(line.write("request")); // kept for when it stands
        clock.advance(1);
        QCOMPARE(failed, QStringList{QStringLiteral(
                             "The device server at 127.0.0.1:9 did not answer within 3 s. Is it "
                             "switched on and reachable from this PC (address, cable, "
                             "firewall)?")});
        QVERIFY(!line.isOpen());
        QVERIFY(!line.write("x"));
    }

    void badDeviceIsRefusedAtOpen() {
        VirtualClock clock;
        TcpSerialLine line(QStringLiteral("tcp://10.0.0.50"), clock);
        QString error;
        QVERIFY(!line.open(LineSettings{}, &error));
        QVERIFY2(error.startsWith("tcp://10.0.0.50: the TCP port is missing"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTcpSerialLine)
#include "tst_tcp_serial_line.moc"
