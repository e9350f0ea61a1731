// Words for logged frames. The wire bytes were worked out by hand, LRC and
// CRC included, not by the program's codec; a reply is judged as the
// monitor's check judges it.
#include "device/frame_description.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using namespace zu;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without the terminating NUL, so an ASCII frame's "\r\n" ends up as its
// last two bytes, exactly as they would arrive on the line.
Bytes Ascii(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Spaces are removed before QByteArray::fromHex, which accepts either letter case, so "d0 bf" and
// "D0 BF" give the same two bytes.
Bytes Rtu(const char* spacedHex) {
    const QByteArray b = QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
    return {b.begin(), b.end()};
}

// Only direction, framing and bytes are set; every other LoggedFrame field keeps its default, so a
// row that needs more (notSent, time, port) sets it on the returned copy.
LoggedFrame Sent(bool rtu, Bytes bytes) {
    LoggedFrame f;
    f.direction = FrameDirection::Sent;
    f.rtu = rtu;
    f.bytes = std::move(bytes);
    return f;
}

// A received frame carries the request it answers because the words for a reply depend on it:
// register numbers, expected address, function, byte count and echo all come from the request.
// `end` says how reception stopped; the default Complete fits a whole frame, and cut-off rows pass
// Silence, TimedOut or Overflow.
LoggedFrame Reply(bool rtu, Bytes request, Bytes bytes, ReplyEnd end = ReplyEnd::Complete) {
    LoggedFrame f;
    f.direction = FrameDirection::Received;
    f.rtu = rtu;
    f.end = end;
    f.request = std::move(request);
    f.bytes = std::move(bytes);
    return f;
}

// The same read request in both framings, plus a write and an identification request, shared by
// several rows; the expected texts below say what each one asks.
const Bytes readA = Ascii(":010347000002B3\r\n");
const Bytes readR = Rtu("01 03 47 00 00 02 d0 bf");
const Bytes writeR = Rtu("01 06 47 01 00 64 cd 55");
const Bytes writeA = Ascii(":0106470100644D\r\n");
const Bytes identR = Rtu("05 67 00 12 00 03 d5 82");

} // namespace

// Lets LoggedFrame be a QTest data column and be taken back out with QFETCH; without it the
// addColumn call would not compile.
Q_DECLARE_METATYPE(LoggedFrame)

class TestFrameDescription : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives a frame, the exact words expected, whether it counts as an error, and the
    // address it is filed under: 0 for a broadcast and -1 for a stray frame that answers no
    // request.
    void words_data() {
        QTest::addColumn<LoggedFrame>("frame");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("address");

        // requests
        QTest::newRow("ascii read")
            << Sent(false, readA) << "read 2 registers from 0x4700 (PV) of address 1" << false << 1;
        // The same read in RTU framing must give the same words as the ASCII row above, so the
        // description does not depend on the framing.
        QTest::newRow("rtu read") << Sent(true, readR)
                                  << "read 2 registers from 0x4700 (PV) of address 1" << false << 1;
        QTest::newRow("rtu write")
            << Sent(true, writeR) << "write 0x0064 (100) to 0x4701 (SV) to address 1" << false << 1;
        // Address 0 in the frame is described as every address and filed under 0, which the log
        // filter keeps apart from real devices.
        QTest::newRow("broadcast write")
            << Sent(false, Ascii(":0006470B0102A5\r\n"))
            << "write 0x0102 (258) to 0x470B to every address (broadcast)" << false << 0;
        QTest::newRow("identification")
            << Sent(true, identR) << "identification request to address 5" << false << 5;
        // A function with no words of its own is named by its number alone, still without an
        // error.
        QTest::newRow("other function") << Sent(true, Rtu("01 10 47 00 00 01 15 7d"))
                                        << "function 10 to address 1" << false << 1;
        // The frame itself is sound; only the notSent flag adds the refusal to the words and marks
        // the row as an error.
        LoggedFrame refused = Sent(false, readA);
        refused.notSent = true;
        QTest::newRow("not sent")
            << refused
            << "read 2 registers from 0x4700 (PV) of address 1; not sent: the port refused it"
            << true << 1;

        // replies
        QTest::newRow("ascii read reply")
            << Reply(false, readA, Ascii(":0103040102FF9C5A\r\n"))
            << "0x4700 = 0x0102 (258), 0x4701 = 0xFF9C (-100)" << false << 1;
        // The reply carries only a byte count and data, so the register numbers 0x4700 and 0x4701
        // come from the request; 0xFF9C is shown as hex and also as a signed value, -100.
        QTest::newRow("rtu read reply")
            << Reply(true, readR, Rtu("01 03 04 01 02 ff 9c 1b 96"))
            << "0x4700 = 0x0102 (258), 0x4701 = 0xFF9C (-100)" << false << 1;
        QTest::newRow("identification reply")
            << Reply(true, identR, Rtu("05 67 06 00 02 00 01 01 04 3c 3d"))
            << "identification: family B (0x0002 0x0001 0x0104)" << false << 5;
        // With an identification request, a reply with function 77 is taken as family A, not as an
        // error.
        QTest::newRow("identification 77")
            << Reply(false, Ascii(":01670012000383\r\n"), Ascii(":01770088\r\n"))
            << "identification: family A (function 77)" << false << 1;
        // The same E7 reply counts as family A with no error when it answers an identification
        // request, but as exception 1 with an error when it answers a read: the request decides.
        QTest::newRow("identification by exception")
            << Reply(false, Ascii(":01670012000383\r\n"), Ascii(":01E70117\r\n"))
            << "identification: family A (function E7, code 1)" << false << 1;
        QTest::newRow("exception E7 to a read")
            << Reply(false, readA, Ascii(":01E70117\r\n"))
            << "exception 1: illegal function (function E7)" << true << 1;
        // An echo identical to the write is the expected answer; below, a single data byte 0x65
        // instead of 0x64 makes it an error.
        QTest::newRow("write echo")
            << Reply(true, writeR, writeR) << "echo of the write" << false << 1;
        QTest::newRow("echo differs") << Reply(true, writeR, Rtu("01 06 47 01 00 65 0c 95"))
                                      << "echo differs from the write" << true << 1;
        // Exception replies carry the function with its high bit set, so a read's 03 shows as 83;
        // codes 1 to 4 each get their own name.
        QTest::newRow("exception 1 rtu")
            << Reply(true, readR, Rtu("01 83 01 80 f0"))
            << "exception 1: illegal function (function 83)" << true << 1;
        QTest::newRow("exception 2 rtu")
            << Reply(true, readR, Rtu("01 83 02 c0 f1"))
            << "exception 2: illegal address (function 83)" << true << 1;
        QTest::newRow("exception 3 ascii")
            << Reply(false, readA, Ascii(":01830379\r\n"))
            << "exception 3: illegal data (function 83)" << true << 1;
        QTest::newRow("exception 4 ascii")
            << Reply(false, readA, Ascii(":01830478\r\n"))
            << "exception 4: illegal command (function 83)" << true << 1;
        QTest::newRow("exception to a write")
            << Reply(false, writeA, Ascii(":01860277\r\n"))
            << "exception 2: illegal address (function 86)" << true << 1;
        // The last LRC digit is off by one; the text gives the value the received content should
        // have had, 5A.
        QTest::newRow("bad lrc") << Reply(false, readA, Ascii(":0103040102FF9C5B\r\n"))
                                 << "LRC check failed (expected 5A)" << true << 1;
        // As with the LRC, the text gives the CRC computed over the received content, high byte
        // first, 1B 96.
        QTest::newRow("bad crc") << Reply(true, readR, Rtu("01 03 04 01 02 ff 9c 1b 97"))
                                 << "CRC check failed (expected 1B 96)" << true << 1;
        // Silence after 6 bytes: the CRC check over them fails, and the cut note compares them
        // with a full reply's 9 bytes, 3 of header plus the byte count 4 plus 2 of CRC.
        QTest::newRow("truncated rtu")
            << Reply(true, readR, Rtu("01 03 04 01 02 ff"), ReplyEnd::Silence)
            << "CRC check failed (expected 32 D8); cut: 6 of 9 bytes" << true << 1;
        // Here the last two bytes form a sound CRC over the first five, so the cut shows up only
        // in the content: the byte count promises 4 data bytes but only 2 are present, giving a
        // format error rather than a CRC error.
        QTest::newRow("cut rtu with a sound crc")
            << Reply(true, readR, Rtu("01 03 04 01 02 d8 14"), ReplyEnd::Silence)
            << "format error: cut, 2 data bytes of 4" << true << 1;
        // An ASCII frame without CR LF is a format error, and the time-out that ended it is named
        // after it.
        QTest::newRow("truncated ascii")
            << Reply(false, readA, Ascii(":010304"), ReplyEnd::TimedOut)
            << "format error: no CR LF at the end; cut off by the time-out" << true << 1;
        // The request asks for 2 registers, so 4 data bytes are expected; a byte count of 2 is
        // refused even though the LRC fits.
        QTest::newRow("byte count") << Reply(false, readA, Ascii(":0103020102F7\r\n"))
                                    << "format error: byte count 2 where 4 were asked" << true << 1;
        // Characters are counted from 0 at the colon, so in ":01030G" the 'G' is character 6.
        QTest::newRow("not hex") << Reply(false, readA, Ascii(":01030G0102FF9C5A\r\n"))
                                 << "format error: character 6 is no hex digit" << true << 1;
        // Lower-case hex is refused although its digits are valid; the first one, 'f' in
        // ":0103040102ff", is character 11 when counted from the colon as 0.
        QTest::newRow("lower-case hex")
            << Reply(false, readA, Ascii(":0103040102ff9c5a\r\n"))
            << "format error: lower-case hex at character 11" << true << 1;
        QTest::newRow("no colon") << Reply(false, readA, Ascii("0103040102FF9C5A\r\n"))
                                  << "format error: no ':' at the start" << true << 1;
        // With no bytes at all, the words name the request's address.
        QTest::newRow("time-out") << Reply(true, readR, {}, ReplyEnd::TimedOut)
                                  << "no reply from address 1: time-out" << true << 1;
        QTest::newRow("overflow") << Reply(true, readR, Bytes(100, 0x55), ReplyEnd::Overflow)
                                  << "reply longer than 100 bytes: dropped" << true << 1;
        // A reply from another address is an error but stays filed under the requested address 1,
        // not under 2.
        QTest::newRow("other address") << Reply(false, readA, Ascii(":0203040102FF9C59\r\n"))
                                       << "reply from address 2, not 1" << true << 1;
        // A read answered with write function 06 is reported by function number only.
        QTest::newRow("unexpected function") << Reply(true, readR, Rtu("01 06 47 01 00 64 cd 55"))
                                             << "unexpected function 06" << true << 1;
        // A stray frame has no request, so it is filed under -1 and described only by its byte
        // count.
        LoggedFrame stray;
        stray.direction = FrameDirection::Stray;
        stray.bytes = Bytes{0x00, 0xff, 0x13};
        QTest::newRow("stray") << stray << "3 bytes while no reply was awaited" << true << -1;
    }
    // Each row checks all three fields of FrameWords that DescribeFrame returns.
    void words() {
        QFETCH(LoggedFrame, frame);
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(int, address);
        const FrameWords w = DescribeFrame(frame);
        QCOMPARE(w.text, text);
        QCOMPARE(w.error, error);
        QCOMPARE(w.address, address);
    }

    // ASCII frames are shown as their characters and RTU frames as spaced upper-case hex; in the
    // C++ literals "\\r" is a backslash followed by 'r', not a CR.
    void frameText_data() {
        QTest::addColumn<LoggedFrame>("frame");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << Sent(false, readA) << ":010347000002B3\\r\\n";
        QTest::newRow("rtu") << Sent(true, readR) << "01 03 47 00 00 02 D0 BF";
        // Control and high bytes become \xNN, and so does the backslash itself (\x5C), so a shown
        // "\r" can only have come from a CR.
        QTest::newRow("noise in ascii")
            << Sent(false, Bytes{':', 0x07, 'A', '\\', 0xC8}) << ":\\x07A\\x5C\\xC8";
    }
    void frameText() {
        QFETCH(LoggedFrame, frame);
        QFETCH(QString, text);
        QCOMPARE(FrameText(frame), text);
    }

    // The one-argument form describes the frame itself and names the port as COM plus its number
    // with the device in brackets; the three-argument form takes words already made and a label
    // that replaces the port. Times print as hh:mm:ss.zzz, so 9:5:7 and 42 ms give "09:05:07.042";
    // '<' marks a received frame, here with no frame text because no bytes came, and '>' a sent
    // one.
    void logLine() {
        LoggedFrame f = Reply(true, readR, {}, ReplyEnd::TimedOut);
        f.time = QTime(9, 5, 7, 42);
        f.com = 3;
        f.device = QStringLiteral("/dev/ttyUSB0");
        QCOMPARE(LogLine(f), QStringLiteral("09:05:07.042 COM3 (/dev/ttyUSB0) <   ERROR no reply "
                                            "from address 1: time-out"));
        f = Sent(false, readA);
        f.time = QTime(23, 59, 59, 999);
        QCOMPARE(LogLine(f, DescribeFrame(f), QStringLiteral("sim")),
                 QStringLiteral("23:59:59.999 sim > :010347000002B3\\r\\n  read 2 registers from "
                                "0x4700 (PV) of address 1"));
    }

    // Address -1 lets any address pass; `passing` is the concatenated texts of the words that
    // pass. No word is filed under 0, so a broadcast filter passes none of these four.
    void filter_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("errorsOnly");
        QTest::addColumn<QString>("passing");
        QTest::newRow("all") << -1 << false << "abcd";
        QTest::newRow("address 1") << 1 << false << "ab";
        QTest::newRow("errors") << -1 << true << "bd";
        QTest::newRow("errors of 2") << 2 << true << "d";
        QTest::newRow("broadcasts") << 0 << false << "";
    }
    void filter() {
        QFETCH(int, address);
        QFETCH(bool, errorsOnly);
        QFETCH(QString, passing);
        const std::vector<FrameWords> words{
            {"a", false, 1}, {"b", true, 1}, {"c", false, 2}, {"d", true, 2}};
        const LogFilter f{address, errorsOnly};
        QString passed;
        for (const FrameWords& w : words)
            if (f.passes(w))
                passed += w.text;
        QCOMPARE(passed, passing);
    }

    // Every line is written followed by "\n", the last one too; a path in a folder that does not
    // exist makes SaveLogLines return false and fill `why`.
    void savedAtomically() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        QString why;
        QVERIFY(SaveLogLines(path, {"one", "two"}, &why));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one\ntwo\n"));
        f.close();
        QVERIFY(!SaveLogLines(dir.filePath("no/such/folder/log.txt"), {"x"}, &why));
        QVERIFY(!why.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestFrameDescription)
#include "tst_frame_description.moc"
