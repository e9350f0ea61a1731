// The controllers served on a loopback TCP port, as a serial device server
// serves its line: a raw client's request answered, loopback only, the
// newest client taking the line, and connections dropped on purpose.
#include "sim/lib/tcp_server.h"

#include <QTcpSocket>
#include <QtTest>

using namespace zu;
using namespace zu::sim;

namespace {

// Family B at address 1 on the PC's default line, 9600 7E1 ASCII.
struct Served {
    std::unique_ptr<Clock> clock = makeRealClock();
    Bus bus{*clock};
    TcpServer server{*clock, bus, LineSettings{9600, 7, LineParity::Even, 1}, false};
    Served() { bus.addDevice('B', 1); }
};

const QByteArray kReadSv(":010347010001B3\r\n"); // SV, register 0x4701

bool Connect(QTcpSocket& client, const TcpServer& server) {
    client.connectToHost(QHostAddress::LocalHost, server.port());
    return client.waitForConnected(5000);
}

// Everything the client receives until a frame ends (LF) or 5 s pass.
QByteArray Reply(QTcpSocket& client) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.endsWith('\n') && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        got += client.readAll();
        client.waitForReadyRead(20);
    }
    return got + client.readAll();
}

} // namespace

class TestTcpServer : public QObject {
    Q_OBJECT
  private slots:
    void answersARequest() {
        Served s;
        QString error;
        QVERIFY2(s.server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QCOMPARE(s.server.url(), QStringLiteral("tcp://127.0.0.1:%1").arg(s.server.port()));
        QTcpSocket client;
        QVERIFY(Connect(client, s.server));
        client.write(kReadSv);
        // SV 100.0 as the controller keeps it: 1000 = 0x03E8.
        QCOMPARE(Reply(client), QByteArray(":01030203E80F\r\n"));
        QCOMPARE(s.server.bytesIn(), qint64(kReadSv.size()));
    }

    void servesLoopbackOnly_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("any address") << "0.0.0.0";
        QTest::newRow("another host") << "10.0.0.50";
        QTest::newRow("IPv6 any") << "::";
    }
    void servesLoopbackOnly() {
        QFETCH(QString, host);
        Served s;
        QString error;
        QVERIFY(!s.server.listen(QHostAddress(host), 0, &error));
        QVERIFY2(error.contains("not a loopback address"), qPrintable(error));
    }

    void newestClientTakesTheLine() {
        Served s;
        QString error;
        QVERIFY(s.server.listen(QHostAddress::LocalHost, 0, &error));
        QTcpSocket first, second;
        QVERIFY(Connect(first, s.server));
        QTRY_VERIFY_WITH_TIMEOUT(s.server.hasClient(), 5000);
        QVERIFY(Connect(second, s.server));
        QTRY_COMPARE_WITH_TIMEOUT(s.server.accepted(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, 5000);
        second.write(kReadSv);
        QCOMPARE(Reply(second), QByteArray(":01030203E80F\r\n"));
    }

    void dropsEachConnectionAfterItsTime() {
        Served s;
        s.server.setDropAfterMs(300);
        QString error;
        QVERIFY(s.server.listen(QHostAddress::LocalHost, 0, &error));
        for (int round = 1; round <= 2; ++round) {
            QTcpSocket client;
            QVERIFY(Connect(client, s.server));
            client.write(kReadSv);
            QCOMPARE(Reply(client), QByteArray(":01030203E80F\r\n"));
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
            QCOMPARE(s.server.dropped(), round);
        }
        QCOMPARE(s.server.accepted(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTcpServer)
#include "tst_tcp_server.moc"
