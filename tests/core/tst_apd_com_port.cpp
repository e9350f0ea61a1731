/*
 * Tests TApdComPort, which finds its device through PortDirectory by COM number, opens it through
 * a line factory, and reports received bytes and timer expiries to its owner through the OnTrigger
 * callback. The lines are ScriptedLine objects whose push() feeds bytes in. VirtualClock supplies
 * time, so events come only when a test runs the clock with runDue or advance. The tests fix the
 * default settings, open failures returned as values, and data events counting the bytes not yet
 * taken. They also cover the 55 ms tick of timer triggers and what happens when a handler closes
 * or destroys the port, or when the line is lost.
 */
#include "core/apd_com_port.h"
#include "core/port_directory.h"
#include "support/scripted_line.h"

#include <QtTest>

using namespace zu;
using zu::test::ScriptedLine;
using zu::test::ScriptedLineFactory;

namespace {

// Records one OnTrigger call as the handler saw it: the message, handle and data as passed, the
// clock time in ms, and the bytes read with GetChar.
struct Seen {
    std::uint16_t message, handle, data;
    std::int64_t at;
    QByteArray taken;
};

} // namespace

class TestApdComPort : public QObject {
    Q_OBJECT

    VirtualClock clock;
    ScriptedLineFactory lines;
    PortDirectory ports;
    // Rebuilt by makePort before each test. One test resets it from inside its own handler.
    std::unique_ptr<TApdComPort> port;
    QList<Seen> seen;
    int take = -1; // bytes the handler takes per data event; -1 all

    // The default handler records every event. For data events it reads take bytes, or all
    // announced bytes, so tests can leave bytes untaken.
    void makePort() {
        port = std::make_unique<TApdComPort>(clock, lines, ports);
        port->OnTrigger = [this](TApdComPort& p, std::uint16_t msg, std::uint16_t handle,
                                 std::uint16_t data) {
            Seen s{msg, handle, data, clock.nowMs(), {}};
            const int n =
                msg == MsgDataAvailable ? (take < 0 ? data : std::min<int>(take, data)) : 0;
            for (int i = 0; i < n; ++i)
                s.taken.append(char(p.GetChar()));
            seen << s;
        };
    }

  private slots:
    void init() {
        clock = VirtualClock();
        lines = ScriptedLineFactory();
        // COM1 maps to a device path and COM5 to sim. Every other number stays unmapped, which the
        // open-failure test relies on for COM3.
        ports = PortDirectory();
        ports.set(1, QStringLiteral("/dev/ttyUSB0"));
        ports.set(5, QStringLiteral("sim"));
        seen.clear();
        take = -1;
        makePort();
    }

    void startsWithDocumentedProperties() {
        QCOMPARE(port->ComNumber(), 0);
        QCOMPARE(port->Baud(), 19200);
        QCOMPARE(port->DataBits(), 8);
        QCOMPARE(port->StopBits(), 1);
        QCOMPARE(port->Parity(), LineParity::None);
        // COM 0 is unmapped, so a fresh port is closed at 19200 baud, 8 data bits, no parity and 1
        // stop bit.
        QVERIFY(!port->Open());
    }

    void openFailuresAreValues_data() {
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("lineError");
        QTest::addColumn<QString>("mustMention");
        QTest::newRow("COM0") << 0 << QString() << "COM0";
        QTest::newRow("unmapped") << 3 << QString() << "COM3";
        QTest::newRow("device refuses") << 1 << "Permission denied on /dev/ttyUSB0"
                                        << "dialout";
    }
    void openFailuresAreValues() {
        QFETCH(int, com);
        QFETCH(QString, lineError);
        QFETCH(QString, mustMention);
        // nextOpenError makes the next line open fail with this text. The check only asks that the
        // port's message carries it through, so dialout must appear.
        lines.nextOpenError =
            lineError.isEmpty() ? QString() : lineError + ". Add your user to the dialout group";
        port->setComNumber(std::uint16_t(com));
        const PortResult r = port->setOpen(true);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(mustMention), qPrintable(r.message));
        QVERIFY(!port->Open());
        // A failed open leaves the port closed, and writes then fail as values too.
        QVERIFY(!port->PutBlock("x", 1).ok);
    }

    void opensTheMappedDeviceWithTheStoredSettings() {
        port->setComNumber(5);
        port->setBaud(9600);
        port->setDataBits(7);
        port->setParity(LineParity::Even);
        QVERIFY(port->setOpen(true).ok);
        QCOMPARE(lines.devices, QStringList{"sim"});
        // Stop bits were never set, so the default of 1 reaches the line along with the three
        // settings given.
        QCOMPARE(lines.last->settings, (LineSettings{9600, 7, LineParity::Even, 1}));
        QVERIFY(port->PutBlock(":01", 3).ok);
        QCOMPARE(lines.last->written, QList<QByteArray>{":01"});
    }

    void settingsChangedWhileOpenReachTheLine() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        // A setting changed after opening is applied to the open line at once, not only on the
        // next open.
        port->setBaud(38400);
        QCOMPARE(lines.last->settings.baud, 38400);
        port->setStopBits(2);
        QCOMPARE(lines.last->settings.stopBits, 2);
    }

    void chunksGiveOneEventEachWithTheUntakenCount() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        take = 1;
        lines.last->push("abc");
        // push only queues bytes on the line, and runDue lets the port deliver them as one event.
        // Both handle and data carry the count of waiting bytes, 3 here.
        clock.runDue();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].message, MsgDataAvailable);
        QCOMPARE(seen[0].data, 3);
        QCOMPARE(seen[0].handle, 3);
        QCOMPARE(seen[0].taken, QByteArray("a"));
        lines.last->push("de");
        clock.runDue();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].data, 4); // b, c still untaken, plus d, e
        QCOMPARE(seen[1].taken, QByteArray("b"));
    }

    void bytesArrivingDuringPutBlockWaitForTheEventLoop() {
        // A line that answers inside write: the owner's handler must not run
        // inside its own PutBlock.
        struct EchoLine : test::ScriptedLine {
            // Answers inside write by pushing the same bytes back, so data arrives while PutBlock
            // is still running.
            bool write(const QByteArray& b) override {
                test::ScriptedLine::write(b);
                push(b);
                return true;
            }
        };
        struct EchoFactory : LineFactory {
            std::unique_ptr<SerialLine> create(const QString&) override {
                return std::make_unique<EchoLine>();
            }
        } factory;
        TApdComPort echo(clock, factory, ports);
        bool inPut = false;
        QList<QByteArray> got;
        echo.OnTrigger = [&](TApdComPort& p, std::uint16_t, std::uint16_t, std::uint16_t data) {
            QVERIFY(!inPut);
            QByteArray b;
            for (int i = 0; i < data; ++i)
                b.append(char(p.GetChar()));
            got << b;
        };
        echo.setComNumber(1);
        QVERIFY(echo.setOpen(true).ok);
        inPut = true;
        QVERIFY(echo.PutBlock("hi", 2).ok);
        inPut = false;
        // The echoed bytes wait for the clock, and only runDue delivers them.
        QVERIFY(got.isEmpty());
        clock.runDue();
        QCOMPARE(got, QList<QByteArray>{"hi"});
    }

    void getCharStopsAtTheAnnouncedBytes() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        port->OnTrigger = [this](TApdComPort& p, std::uint16_t, std::uint16_t, std::uint16_t data) {
            Seen s{MsgDataAvailable, 0, data, clock.nowMs(), {}};
            // Reads three bytes past the two announced. Those extra reads return 0 instead of
            // taking later bytes.
            for (int i = 0; i < data + 3; ++i)
                s.taken.append(char(p.GetChar()));
            seen << s;
        };
        lines.last->push("xy");
        clock.runDue();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].taken, QByteArray("xy\0\0\0", 5));
    }

    void eventsWaitWhileAHandlerRuns() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        int depth = 0, maxDepth = 0;
        port->OnTrigger = [&](TApdComPort& p, std::uint16_t, std::uint16_t, std::uint16_t data) {
            maxDepth = std::max(maxDepth, ++depth);
            for (int i = 0; i < data; ++i)
                p.GetChar();
            // The runDue nested in the handler must not deliver these bytes at once, since that
            // would raise depth to 2. They arrive in the second outer runDue as a new event of 4
            // bytes.
            if (seen.isEmpty())
                lines.last->push("more"); // arrives while this handler runs
            clock.runDue();
            seen << Seen{MsgDataAvailable, 0, data, clock.nowMs(), {}};
            --depth;
        };
        lines.last->push("first");
        clock.runDue();
        clock.runDue();
        QCOMPARE(maxDepth, 1);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].data, 4);
    }

    void twoTickTriggerNeverFiresBefore110ms_data() {
        QTest::addColumn<int>("armAt");
        // Arming times on either side of 55 ms boundaries. A tick is 55 ms, so 2 ticks expire
        // after more than 110 ms and at most 165 ms, wherever in a tick the trigger was armed.
        for (int ms : {0, 1, 30, 54, 55, 109})
            QTest::newRow(qPrintable(QString::number(ms) + " ms")) << ms;
    }
    void twoTickTriggerNeverFiresBefore110ms() {
        QFETCH(int, armAt);
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        // AddTimerTrigger gives a nonzero handle. The trigger does nothing until SetTimerTrigger
        // arms it.
        const auto h = port->AddTimerTrigger();
        QVERIFY(h > 0);
        clock.advance(armAt);
        QVERIFY(port->SetTimerTrigger(h, 2, true).ok);
        clock.advance(500);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].message, MsgTimerExpired);
        QCOMPARE(seen[0].handle, h);
        // Expiry events carry the trigger's handle and zero data.
        QCOMPARE(seen[0].data, 0);
        const std::int64_t after = seen[0].at - armAt;
        QVERIFY2(after > 110 && after <= 165, qPrintable(QString::number(after)));
    }

    void rearmingRestartsSoATricklingReplyNeverTimesOut() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        const auto h = port->AddTimerTrigger();
        port->SetTimerTrigger(h, 2, true);
        // Each rearm comes after 100 ms, short of the 110 ms minimum, and starts the count again.
        // So ten rounds pass without an expiry, and only the last arming fires, within 200 ms.
        for (int i = 0; i < 10; ++i) {
            clock.advance(100);
            port->SetTimerTrigger(h, 2, true);
        }
        QVERIFY(seen.isEmpty());
        clock.advance(200);
        QCOMPARE(seen.size(), 1);
    }

    void zeroTicksKeepsTheLastCountAndDeactivateStops() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        const auto h = port->AddTimerTrigger();
        port->SetTimerTrigger(h, 18, true);
        port->SetTimerTrigger(h, 5, false); // stopping stores no count
        clock.advance(2000);
        QVERIFY(seen.isEmpty());
        port->SetTimerTrigger(h, 0, true); // 18 ticks kept: 990 < t <= 1045 ms
        // 990 ms is exactly 18 ticks and still too soon. 60 ms more passes 1045, the latest
        // possible expiry.
        clock.advance(990);
        QVERIFY(seen.isEmpty());
        clock.advance(60);
        QCOMPARE(seen.size(), 1);
    }

    void anExpiryWaitingForDeliveryIsDroppedByRearming() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        const auto h = port->AddTimerTrigger();
        port->OnTrigger = [&](TApdComPort& p, std::uint16_t msg, std::uint16_t handle,
                              std::uint16_t data) {
            seen << Seen{msg, handle, data, clock.nowMs(), {}};
            if (msg == MsgDataAvailable) {
                for (int i = 0; i < data; ++i)
                    p.GetChar();
                // Rearming from the data handler drops the expiry that came due in the same
                // instant.
                p.SetTimerTrigger(h, 2, true);
            }
        };
        // A byte and the expiry arrive in the same instant, the byte first.
        clock.callAfter(110, [&] { lines.last->push("z"); });
        port->SetTimerTrigger(h, 1, true); // due at 110 ms
        // Both come due at 110 ms. The second advance(0) runs anything still due at that time, yet
        // only the data event is recorded.
        clock.advance(110);
        clock.advance(0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].message, MsgDataAvailable);
    }

    // Handle 77 was never returned by AddTimerTrigger.
    void unknownHandleIsAFailure() { QVERIFY(!port->SetTimerTrigger(77, 2, true).ok); }

    void triggersSurviveReopeningAndNothingArrivesWhileClosed() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        const auto h = port->AddTimerTrigger();
        port->SetTimerTrigger(h, 2, true);
        lines.last->push("late");
        const int before = int(seen.size());
        // Closing also drops the bytes just pushed, so no data event arrives during the second
        // that follows.
        port->setOpen(false);
        clock.advance(1000);
        QCOMPARE(int(seen.size()), before); // the armed trigger died with the port
        QVERIFY(port->setOpen(true).ok);
        // The handle from before the close is still accepted after reopening; only its arming was
        // lost.
        QVERIFY(port->SetTimerTrigger(h, 2, true).ok);
        clock.advance(200);
        QCOMPARE(int(seen.size()), before + 1);
        QCOMPARE(seen.last().message, MsgTimerExpired);
        QCOMPARE(seen.last().handle, h);
    }

    void changingComNumberWhileOpenReopens() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        // Changing the number while open reopens on COM5's device, so the factory has now opened
        // both devices in order.
        QVERIFY(port->setComNumber(5).ok);
        QVERIFY(port->Open());
        QCOMPARE(lines.devices, (QStringList{"/dev/ttyUSB0", "sim"}));
    }

    void inputBufferOverrunsAt4096Bytes() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        // 5000 bytes arrive at once, but the single event announces only 4096.
        lines.last->push(QByteArray(5000, 'x'));
        clock.runDue();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].data, 4096);
    }

    void lostLineClosesThePortAndTellsTheOwnerOnce() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        QStringList told;
        // OnLineLost runs after the port has closed itself, so the handler already sees Open() as
        // false.
        port->OnLineLost = [&](TApdComPort& p, const QString& why) {
            QVERIFY(!p.Open());
            told << why;
        };
        const auto h = port->AddTimerTrigger();
        port->SetTimerTrigger(h, 2, true);
        lines.last->push("ab");
        const int before = int(seen.size());
        // The reason passed to breakLine reaches the owner unchanged and only once, even as the
        // clock runs on. Neither the bytes pushed before it nor the armed trigger are delivered.
        lines.last->breakLine("/dev/ttyUSB0 was disconnected");
        QVERIFY(!port->Open());
        clock.advance(1000);
        QCOMPARE(told, QStringList{"/dev/ttyUSB0 was disconnected"});
        QCOMPARE(int(seen.size()), before); // no expiry after the loss
        QVERIFY(!port->PutBlock("x", 1).ok);
        QVERIFY(port->setOpen(true).ok); // re-plugged
    }

    // An owner that closes the port from its reply handler does so inside the
    // line's own receive signal (QSerialPort and QTcpSocket go on touching
    // themselves after it returns): the line must outlive the signal.
    void closingInsideTheHandlerKeepsTheLineUntilItsSignalEnds() {
        // Sets the shared flag in its destructor, so the test can see when the port frees the
        // line.
        struct WatchedLine : ScriptedLine {
            explicit WatchedLine(bool& gone) : gone_(gone) {}
            ~WatchedLine() override { gone_ = true; }
            bool& gone_;
        };
        struct Factory : LineFactory {
            bool gone = false;
            WatchedLine* last = nullptr;
            std::unique_ptr<SerialLine> create(const QString&) override {
                auto line = std::make_unique<WatchedLine>(gone);
                last = line.get();
                return line;
            }
        } factory;
        TApdComPort p(clock, factory, ports);
        p.setComNumber(1);
        QVERIFY(p.setOpen(true).ok);
        int handled = 0;
        p.OnTrigger = [&](TApdComPort& port, std::uint16_t, std::uint16_t, std::uint16_t) {
            ++handled;
            // Closes the port while push, which called this handler, is still on the stack.
            port.setOpen(false);
        };
        factory.last->push("x");
        // The handler has already run by the time push returns, before any runDue.
        QCOMPARE(handled, 1);
        QVERIFY(!p.Open());
        QVERIFY(!factory.gone); // still alive as its signal unwinds
        // The line is freed on the next clock run, after the signal has unwound.
        clock.runDue();
        QVERIFY(factory.gone);
        QVERIFY(p.setOpen(true).ok); // and the port opens again
    }

    void destroyingThePortInsideItsHandlerIsSafe() {
        port->setComNumber(1);
        QVERIFY(port->setOpen(true).ok);
        port->OnTrigger = [this](TApdComPort&, std::uint16_t, std::uint16_t, std::uint16_t) {
            // Resets the unique_ptr from inside the port's own handler. The test only requires
            // that runDue returns and the pointer is left empty.
            port.reset();
        };
        lines.last->push("x");
        clock.runDue();
        QVERIFY(!port);
    }
};

QTEST_GUILESS_MAIN(TestApdComPort)
#include "tst_apd_com_port.moc"
