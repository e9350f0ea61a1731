/*
 * Drives ReplyGathering through two scripted serial lines on a virtual clock, checking how replies
 * on the protocol port (COM1) and on the recorder port (COM2) are gathered and handed to their
 * handlers. For each test, init builds a fresh AppState and ReplyGathering, installs handlers that
 * count replies and snapshot what was gathered, then opens both ports and keeps the ScriptedLine
 * each open created. Tests push bytes with feed and advance the clock to bring on time-outs. In
 * ASCII mode a line end completes a reply. In RTU mode silence ends it, or, on the recorder port,
 * the length the read reply announces. Further tests cover the log, buffer limits, foreign timer
 * handles, missing handlers and requests sent from inside a handler.
 */
#include "core/app_state.h"
#include "core/codec.h"
#include "core/reply_gathering.h"
#include "support/scripted_line.h"

#include <QtTest>

using namespace zu;
using test::ScriptedLine;

namespace {

// Builds an RTU frame from the given bytes and appends their CRC-16, low byte first and then high
// byte.
QByteArray rtu(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    const std::uint16_t crc =
        codec::Crc16(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
    b.append(char(crc & 0xFF));
    b.append(char(crc >> 8));
    return b;
}

} // namespace

class TestReplyGathering : public QObject {
    Q_OBJECT

    VirtualClock clock;
    test::ScriptedLineFactory lines;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ReplyGathering> g;
    ScriptedLine* protocolLine = nullptr;
    ScriptedLine* recorderLine = nullptr;
    // These counters, and the snapshots below, are filled only by the handlers installed in init.
    int protocolReplies = 0;
    int sampleReplies = 0;
    QString rxAtReply;
    QByteArray recAtReply;
    int errorAtReply = -1;

    // A failed QVERIFY returns only from this helper and marks the test failed; the caller's code
    // still runs.
    void protocolRequest() { QVERIFY(g->SendProtocolRequest({'x'})); }
    void recorderRequest() { QVERIFY(g->SendSampleRequest({'x'})); }
    void feed(ScriptedLine* line, const QByteArray& bytes) {
        line->push(bytes);
        // runDue runs only work that is already due, so the pushed bytes are handled before the
        // next check without moving time on.
        clock.runDue();
    }
    QByteArray recorded() const {
        return QByteArray(reinterpret_cast<const char*>(g->RecReceived().data()),
                          qsizetype(g->RecReceived().size()));
    }

  private slots:
    // Runs before every test function, so each test gets a fresh clock, state and port pair.
    void init() {
        clock = VirtualClock();
        PortDirectory pd;
        pd.set(1, "/dev/ttyUSB0");
        pd.set(2, "/dev/ttyUSB1");
        state = std::make_unique<AppState>(clock, lines, pd);
        g = std::make_unique<ReplyGathering>(*state);
        protocolReplies = sampleReplies = 0;
        errorAtReply = -1;
        // The handlers copy the text, the recorded bytes and the error at the moment of handover,
        // so tests check what a handler saw rather than what later steps leave behind.
        g->ProtocolReplyHandler = [this] {
            ++protocolReplies;
            rxAtReply = g->ProtocolRxText();
        };
        g->HandleSampleReply = [this] {
            ++sampleReplies;
            recAtReply = recorded();
            errorAtReply = g->RecReplyError;
        };
        g->ApdComPortMain.setComNumber(1);
        QVERIFY(g->ApdComPortMain.setOpen(true));
        // lines.last is the line made by the most recent open, so it has to be read straight after
        // each setOpen, before the next port opens.
        protocolLine = lines.last;
        g->ApdComPort1.setComNumber(2);
        QVERIFY(g->ApdComPort1.setOpen(true));
        recorderLine = lines.last;
    }
    // Destroys the gatherer before the next init replaces the state it refers to.
    void cleanup() { g.reset(); }

    // Both ports write every request, reply, time-out and stray byte into
    // the program's log, with the port, the time and the request a reply answers.
    void framesGoToTheLog() {
        const CommLog& log = state->commLog();
        state->Com.RtuMode = false;
        const std::vector<std::uint8_t> ask{':', '0', '1', '\r', '\n'};
        QVERIFY(g->SendSampleRequest(ask));
        clock.advance(40);
        feed(recorderLine, ":010302006496\r\n");
        QVERIFY(g->SendSampleRequest(ask));
        clock.advance(2000); // no answer
        feed(recorderLine, "zz");
        protocolRequest();
        feed(protocolLine, ":0103\r\n");

        // Seven entries: sent and received for the answered sample request, sent and a timed-out
        // empty reply for the second one, the stray "zz", then sent and received on the protocol
        // port. Numbers run 1 to 7, and the first five are on COM2.
        QCOMPARE(log.size(), std::size_t(7));
        const auto bytes = [&](std::size_t i) {
            return QByteArray(reinterpret_cast<const char*>(log.at(i).bytes.data()),
                              qsizetype(log.at(i).bytes.size()));
        };
        const FrameDirection sent = FrameDirection::Sent, received = FrameDirection::Received;
        const std::vector<FrameDirection> directions{
            sent, received, sent, received, FrameDirection::Stray, sent, received};
        for (std::size_t i = 0; i < directions.size(); ++i) {
            QCOMPARE(int(log.at(i).direction), int(directions[i]));
            QCOMPARE(log.at(i).number, std::uint64_t(i + 1));
            QCOMPARE(log.at(i).com, std::uint16_t(i < 5 ? 2 : 1));
        }
        QCOMPARE(log.at(0).bytes, ask);
        QCOMPARE(log.at(0).device, QStringLiteral("/dev/ttyUSB1"));
        // The virtual clock starts at 12:00:00.000, so the reply fed 40 ms later is stamped
        // 12:00:00.040.
        QCOMPARE(log.at(0).time, QTime(12, 0, 0, 0));
        QCOMPARE(bytes(1), QByteArray(":010302006496\r\n"));
        QCOMPARE(log.at(1).request, ask);
        QCOMPARE(log.at(1).time, QTime(12, 0, 0, 40));
        QCOMPARE(int(log.at(1).end), int(ReplyEnd::Complete));
        QVERIFY(log.at(3).bytes.empty());
        QCOMPARE(int(log.at(3).end), int(ReplyEnd::TimedOut));
        QCOMPARE(bytes(4), QByteArray("zz"));
        QCOMPARE(bytes(6), QByteArray(":0103\r\n"));
        QCOMPARE(log.at(6).device, QStringLiteral("/dev/ttyUSB0"));
    }

    void asciiReplyInChunks_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>(
            "completeAfter"); // chunk index after which the reply is complete; -1 never
        QTest::newRow("one chunk") << QList<QByteArray>{":010302006496\r\n"} << 0;
        QTest::newRow("three chunks") << QList<QByteArray>{":0103", "020064", "96\r\n"} << 2;
        QTest::newRow("CR, then LF in the next chunk")
            << QList<QByteArray>{":010302006496\r", "\n"} << 1;
        // The bytes after the LF keep the reply from counting as complete, so only the time-out
        // ends it.
        QTest::newRow("LF followed by more bytes")
            << QList<QByteArray>{":010302006496\r\nxx"} << -1;
        // A lone LF completes a reply even with no data before it.
        QTest::newRow("LF alone") << QList<QByteArray>{"\n"} << 0;
    }
    void asciiReplyInChunks() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, completeAfter);
        state->Com.RtuMode = false;
        protocolRequest();
        recorderRequest();
        QByteArray all;
        for (int i = 0; i < chunks.size(); ++i) {
            feed(protocolLine, chunks[i]);
            feed(recorderLine, chunks[i]);
            all += chunks[i];
            // For example, in "three chunks" completeAfter is 2, so the test expects 0 replies
            // after chunks 0 and 1 and 1 reply after chunk 2.
            const int expected = completeAfter >= 0 && i >= completeAfter ? 1 : 0;
            QCOMPARE(protocolReplies, expected);
            QCOMPARE(sampleReplies, expected);
            clock.advance(50); // less than a time-out between chunks
        }
        // The protocol text drops CR and LF: ":010302006496\r\n" becomes ":010302006496".
        QByteArray noLineEnds = all;
        noLineEnds.replace("\r", "").replace("\n", "");
        if (completeAfter >= 0) {
            QCOMPARE(rxAtReply, QString::fromLatin1(noLineEnds));
            QCOMPARE(recAtReply, all); // the recorder keeps CR and LF
            QCOMPARE(errorAtReply, 0);
            QVERIFY(!g->RecAwaitingReply);
            clock.advance(2000); // the timers stay disarmed
            QCOMPARE(protocolReplies, 1);
            QCOMPARE(sampleReplies, 1);
        } else {
            // Only the time-out ends it: the protocol window gets the text,
            // the recorder an error even though characters came.
            clock.advance(2000);
            QCOMPARE(protocolReplies, 1);
            QCOMPARE(rxAtReply, QString::fromLatin1(noLineEnds));
            QCOMPARE(sampleReplies, 1);
            // This is the same error the RTU row "nothing came" expects, here even though bytes
            // arrived.
            QCOMPARE(errorAtReply, 15);
            QCOMPARE(recAtReply, all);
        }
    }

    void rtuReadReplyCompletesAtItsLengthOnlyOnTheRecorderPort() {
        state->Com.RtuMode = true;
        // Address, function, byte count 2, two data bytes and two CRC bytes: 3 + 2 + 2 = 7 bytes
        // in all.
        const QByteArray reply = rtu({0x01, 0x03, 0x02, 0x00, 0x64}); // byte count 2: 7 bytes
        protocolRequest();
        recorderRequest();
        // The split falls after the byte count, so the expected length is known from the first
        // chunk. The recorder completes when the seventh byte arrives.
        feed(protocolLine, reply.left(3));
        feed(recorderLine, reply.left(3));
        feed(protocolLine, reply.mid(3));
        feed(recorderLine, reply.mid(3));
        QCOMPARE(sampleReplies, 1);
        QCOMPARE(errorAtReply, 0);
        QCOMPARE(recAtReply, reply);
        QCOMPARE(protocolReplies, 0); // handed over only after silence
        // Just short of two ticks of silence the protocol port has handed nothing over. After
        // three ticks in total it has.
        clock.advance(2 * TimerTickMs - 1);
        QCOMPARE(protocolReplies, 0);
        clock.advance(TimerTickMs + 1);
        QCOMPARE(protocolReplies, 1);
        // The RTU text is each byte in hex, the two CRC bytes included.
        QCOMPARE(rxAtReply, QString("0103020064") +
                                QString::fromStdString(codec::ByteToHex(std::uint8_t(reply[5]))) +
                                QString::fromStdString(codec::ByteToHex(std::uint8_t(reply[6]))));
    }

    void rtuTimeOutOnTheRecorderPort_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        // This frame carries no byte count for a length check, so only silence ends it. Error 0
        // because bytes came.
        QTest::newRow("exception reply ends by silence") << rtu({0x01, 0x83, 0x02}) << 0;
        QTest::newRow("nothing came") << QByteArray() << 15;
    }
    void rtuTimeOutOnTheRecorderPort() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        state->Com.RtuMode = true;
        // Two ticks of time-out, and three ticks of advance, so the reply is due exactly once.
        g->RecTimeoutTicks = 2;
        recorderRequest();
        if (!bytes.isEmpty())
            feed(recorderLine, bytes);
        QCOMPARE(sampleReplies, 0);
        clock.advance(3 * TimerTickMs);
        QCOMPARE(sampleReplies, 1);
        QCOMPARE(errorAtReply, error);
        QCOMPARE(recAtReply, bytes);
        QVERIFY(!g->RecAwaitingReply);
    }

    void chunksKeepTheTimeOutAway() {
        state->Com.RtuMode = true;
        protocolRequest();
        for (int i = 0; i < 10; ++i) {
            feed(protocolLine, QByteArray(1, char(i)));
            // Each byte restarts the time-out, so 100 ms gaps never end the reply. The extra 100
            // ms below makes 200 ms of silence, which does. The text is the hex of bytes 0 to 9.
            clock.advance(100); // under the 2-tick time-out each time
        }
        QCOMPARE(protocolReplies, 0);
        clock.advance(100);
        QCOMPARE(protocolReplies, 1);
        QCOMPARE(rxAtReply, QString("00010203040506070809"));
    }

    void foreignTimerHandleIsIgnored() {
        state->Com.RtuMode = false;
        // Extra triggers on both ports, armed below for one tick. When they fire, they must not
        // end replies that are waiting 30 ticks.
        const std::uint16_t otherMain = g->ApdComPortMain.AddTimerTrigger();
        const std::uint16_t otherRec = g->ApdComPort1.AddTimerTrigger();
        g->RecTimeoutTicks = 30;
        QVERIFY(g->SendProtocolRequest({'x'}, 30));
        recorderRequest();
        QVERIFY(g->ApdComPortMain.SetTimerTrigger(otherMain, 1, true));
        QVERIFY(g->ApdComPort1.SetTimerTrigger(otherRec, 1, true));
        clock.advance(500);
        QCOMPARE(protocolReplies, 0);
        QCOMPARE(sampleReplies, 0);
        QVERIFY(g->RecAwaitingReply);
        // Called directly as well, with a handle nobody armed.
        g->ApdComPortMainTrigger(MsgTimerExpired, 999, 0);
        g->ApdComPort1Trigger(MsgTimerExpired, 999, 0);
        // 12345 is not MsgTimerExpired, so even a handle that is armed is ignored here.
        g->ApdComPort1Trigger(12345, otherRec, 0); // other messages too
        QCOMPARE(protocolReplies + sampleReplies, 0);
        QVERIFY(g->RecAwaitingReply);
    }

    void bytesBeyondTheBufferAreDropped_data() {
        QTest::addColumn<bool>("rtuMode");
        QTest::newRow("ASCII") << false;
        QTest::newRow("RTU") << true;
    }
    void bytesBeyondTheBufferAreDropped() {
        QFETCH(bool, rtuMode);
        state->Com.RtuMode = rtuMode;
        recorderRequest();
        QByteArray flood;
        for (int i = 0; i < 250; ++i)
            flood.append(
                char(rtuMode ? (i == 1 ? 3 : 0xFF) : 'A' + i % 26)); // RTU: 0xFF+5 predicted
        feed(recorderLine, flood.left(120));
        feed(recorderLine, flood.mid(120));
        // 250 bytes arrive in two chunks, but only RecReceiveBufferSize are kept. The rest are
        // read from the port and dropped.
        QCOMPARE(int(g->RecReceived().size()), ReplyGathering::RecReceiveBufferSize);
        QCOMPARE(recorded(), flood.left(ReplyGathering::RecReceiveBufferSize));
        QCOMPARE(g->ApdComPort1.inputCount(), 0); // all taken from the port
        QCOMPARE(sampleReplies, 0);
        if (!rtuMode) {
            feed(recorderLine, "\r\n"); // the line end still ends the reply
            QCOMPARE(sampleReplies, 1);
            QCOMPARE(recAtReply, flood.left(ReplyGathering::RecReceiveBufferSize));
        } else {
            clock.advance(2000);
            QCOMPARE(sampleReplies, 1);
            QCOMPARE(errorAtReply, 0);
        }
    }

    void protocolTextStopsGrowing() {
        state->Com.RtuMode = true;
        protocolRequest();
        // 10000 bytes of 0xAB, whose hex text would far exceed ProtocolRxTextLimit characters.
        for (int i = 0; i < 10; ++i)
            feed(protocolLine, QByteArray(1000, char(0xAB)));
        QCOMPARE(g->ProtocolRxText().size(), ReplyGathering::ProtocolRxTextLimit);
        clock.advance(1000);
        QCOMPARE(protocolReplies, 1);
        QVERIFY(rxAtReply.startsWith("ABAB"));
        QCOMPARE(rxAtReply.size(), ReplyGathering::ProtocolRxTextLimit);

        // ASCII: the line ends do not count, the text still stops at the limit.
        state->Com.RtuMode = false;
        protocolRequest();
        for (int i = 0; i < 3; ++i)
            feed(protocolLine, QByteArray(700, 'a') + "\r");
        QCOMPARE(g->ProtocolRxText(), QString(ReplyGathering::ProtocolRxTextLimit, 'a'));
        feed(protocolLine, "\n"); // the line end still ends the reply
        QCOMPARE(protocolReplies, 2);
    }

    // With both handlers null, a completed reply must still clear the waiting state and a later
    // time-out must not fail.
    void withoutAReceiverNothingBreaks() {
        g->ProtocolReplyHandler = nullptr;
        g->HandleSampleReply = nullptr;
        state->Com.RtuMode = false;
        protocolRequest();
        recorderRequest();
        feed(protocolLine, "ok\r\n");
        feed(recorderLine, "ok\r\n");
        QCOMPARE(g->ProtocolRxText(), QString("ok"));
        QVERIFY(!g->RecAwaitingReply);
        clock.advance(2000);
    }

    // The handler sends the next request from inside itself, for three rounds in total.
    void replyHandlerMaySendTheNextRequest() {
        state->Com.RtuMode = false;
        int round = 0;
        g->ProtocolReplyHandler = [&] {
            ++protocolReplies;
            rxAtReply = g->ProtocolRxText();
            if (++round < 3)
                protocolRequest();
        };
        protocolRequest();
        for (int i = 0; i < 3; ++i)
            feed(protocolLine, QByteArray("r") + QByteArray::number(i) + "\r\n");
        QCOMPARE(protocolReplies, 3);
        QCOMPARE(rxAtReply, QString("r2"));
        // Three writes: the first request plus two sent by the handler in rounds 1 and 2.
        QCOMPARE(protocolLine->written.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestReplyGathering)
#include "tst_reply_gathering.moc"
