#include "core/port_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zu;

class TestPortDirectory : public QObject {
    Q_OBJECT
  private slots:
    void defaultAssignment_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("expected"); // COM1.. in order
        // With no nodes, sim takes COM1 and COM2 to COM12 stay empty.
        QTest::newRow("nothing: sim is COM1") << QStringList{} << QStringList{"sim"};
        // Within a kind, nodes go by number, so ttyS2 precedes ttyS10. The kinds go ttyS, ttyUSB,
        // ttyACM, then any other name.
        QTest::newRow("uarts, then USB, then ACM, by number")
            << QStringList{"ttyUSB1", "ttyACM0", "ttyS10", "ttyUSB0", "ttyS2"}
            << QStringList{"/dev/ttyS2",   "/dev/ttyS10",  "/dev/ttyUSB0",
                           "/dev/ttyUSB1", "/dev/ttyACM0", "sim"};
        QTest::newRow("other names last") << QStringList{"rfcomm0", "ttyUSB0"}
                                          << QStringList{"/dev/ttyUSB0", "/dev/rfcomm0", "sim"};
    }
    void defaultAssignment() {
        QFETCH(QStringList, system);
        QFETCH(QStringList, expected);
        PortDirectory d;
        d.assignDefaults(system);
        // Every number past the expected list must be empty. 0 and 13 lie outside 1..12 and are
        // never present.
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(d.device(n), n <= expected.size() ? expected[n - 1] : QString());
        QVERIFY(!d.present(0));
        QVERIFY(!d.present(13));
    }

    void twelvePortsLeaveNoRoomForTheSimulatedLine() {
        QStringList names;
        // Fourteen nodes compete for twelve numbers: ttyUSB0 to ttyUSB11 fill them all, the last
        // two get none, and neither does sim.
        for (int i = 0; i < 14; ++i)
            names << QStringLiteral("ttyUSB%1").arg(i);
        PortDirectory d;
        d.assignDefaults(names);
        QCOMPARE(d.device(12), QStringLiteral("/dev/ttyUSB11"));
        for (int n = 1; n <= 12; ++n)
            QVERIFY(d.device(n) != QLatin1String("sim"));
    }

    void mapFileOverridesSingleNumbers() {
        PortDirectory d;
        d.assignDefaults({"ttyS0", "ttyUSB0"});
        // COM names match in any case, and spaces around the equals sign are trimmed. A # starts a
        // comment anywhere on a line, and an empty device leaves the number unmapped.
        d.applyMapText("# my bench\n"
                       "COM3=/dev/ttyUSB0\n"
                       "  com4 = /dev/serial/by-id/usb-FTDI_FT232R-if00-port0  # the long cable\n"
                       "COM5=sim\n"
                       "COM2=\n",
                       "ports.conf");
        // The defaults were COM1 ttyS0, COM2 ttyUSB0 and COM3 sim. The map changes only the
        // numbers it names.
        QCOMPARE(d.device(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(d.device(2), QString()); // left without a device
        QCOMPARE(d.device(3), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(d.device(4), QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
        QCOMPARE(d.device(5), QStringLiteral("sim"));
        QVERIFY(d.problems().isEmpty());
    }

    void badLinesAreReportedAndSkipped_data() {
        QTest::addColumn<QByteArray>("line");
        // Each row shows one way a line is refused: no equals sign, a number outside 1..12, a name
        // other than COMn, a device that is not an absolute path, or bytes that are not text.
        QTest::newRow("no equals") << QByteArray("COM3 /dev/ttyUSB0");
        QTest::newRow("COM0") << QByteArray("COM0=/dev/ttyUSB0");
        QTest::newRow("COM13") << QByteArray("COM13=/dev/ttyUSB0");
        QTest::newRow("not a COM name") << QByteArray("PORT1=/dev/ttyUSB0");
        QTest::newRow("relative device") << QByteArray("COM3=ttyUSB0");
        QTest::newRow("binary junk") << QByteArray("\x01\xff=\xfe", 4);
    }
    void badLinesAreReportedAndSkipped() {
        QFETCH(QByteArray, line);
        PortDirectory d;
        d.assignDefaults({"ttyS0"});
        // The bad line sits between two good ones, so its number can be checked in the message
        // while its neighbours still apply.
        const QByteArray text = "COM7=/dev/ttyACM3\n" + line + "\nCOM8=sim\n";
        d.applyMapText(std::string_view(text.constData(), std::size_t(text.size())), "ports.conf");
        QCOMPARE(d.problems().size(), 1);
        QVERIFY2(d.problems()[0].startsWith("ports.conf:2:"), qPrintable(d.problems()[0]));
        QCOMPARE(d.device(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(d.device(7), QStringLiteral("/dev/ttyACM3"));
        QCOMPARE(d.device(8), QStringLiteral("sim"));
    }

    void controlCharactersOfABadLineAreShownEscaped_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        // Control characters show as backslash-x with two upper-case hex digits, after UTF-8
        // decoding. So the two-byte C1 control shows as x9B, and the direction override as u202E.
        QTest::newRow("terminal colour codes")
            << QByteArray("COM3\x1b[31m=/dev/x") << "COM3\\x1B[31m=/dev/x";
        QTest::newRow("bell and backspace")
            << QByteArray("C\x07OM\x08\x08=1") << "C\\x07OM\\x08\\x08=1";
        // A carriage return does not split the line, so COM4=/dev/ok belongs to a bad COM3 line
        // and is not applied.
        QTest::newRow("carriage return inside")
            << QByteArray("COM3=x\rCOM4=/dev/ok") << "COM3=x\\x0DCOM4=/dev/ok";
        QTest::newRow("delete and C1 control")
            << QByteArray("COM99=\x7f\xc2\x9b") << "COM99=\\x7F\\x9B";
        QTest::newRow("right-to-left override")
            << QByteArray("COM0=\xe2\x80\xae/dev/x") << "COM0=\\u202E/dev/x";
        // A device path holding control codes is refused as a whole, and COM3 stays empty.
        QTest::newRow("device with control codes")
            << QByteArray("COM3=/dev/tty\x1b]0;pwned\x07") << "COM3=/dev/tty\\x1B]0;pwned\\x07";
    }
    void controlCharactersOfABadLineAreShownEscaped() {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        PortDirectory d;
        // The file name holds an escape character too and is escaped the same way in the prefix.
        d.applyMapText(std::string_view(line.constData(), std::size_t(line.size())),
                       "ports\x1b.conf");
        QCOMPARE(d.problems().size(), 1);
        const QString p = d.problems()[0];
        QVERIFY2(p.startsWith("ports\\x1B.conf:1: "), qPrintable(p));
        QVERIFY2(p.endsWith(": " + shown), qPrintable(p));
        // Every character of the message must be printable, which is what the escaping is for.
        for (const QChar c : p)
            QVERIFY2(c.isPrint(), qPrintable(p));
        QCOMPARE(d.device(3), QString());
    }

    void mapFileThatCannotBeReadWholeIsRefused() {
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath("zucomm")));
        QFile f(home.filePath("zucomm/ports.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray text = "COM5=/dev/ttyUSB9\n";
        // Comment lines up to just before 1 MiB, then a line across that mark.
        const QByteArray filler = "# " + QByteArray(97, '-') + "\n";
        while (text.size() + filler.size() < (1 << 20) - 10)
            text += filler;
        text += QByteArray((1 << 20) - 10 - text.size() - 1, '#') + "\n";
        QCOMPARE(text.size(), (1 << 20) - 10);
        // This 27-byte line starts 10 bytes before 1 MiB and ends past it, so a reader that
        // stopped at 1 MiB would keep a cut device path.
        text += "COM7=/dev/ttyUSB0123456789\n";
        QVERIFY(text.size() > (1 << 20));
        QCOMPARE(f.write(text), qint64(text.size()));
        f.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        // detect reads XDG_CONFIG_HOME/zucomm/ports.conf. The variable is unset right after, so
        // later tests see the default path.
        const PortDirectory d = PortDirectory::detect();
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(d.problems().size(), 1);
        QVERIFY2(d.problems()[0].startsWith(f.fileName() + ": larger than 1 MiB"),
                 qPrintable(d.problems()[0]));
        QVERIFY(!d.device(7).startsWith("/dev/ttyU"));         // not half of the line
        QVERIFY(d.device(5) != QLatin1String("/dev/ttyUSB9")); // nor the lines before it
    }

    void mapFileOfExactlyOneMebibyteIsRead() {
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath("zucomm")));
        QFile f(home.filePath("zucomm/ports.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray last = "COM7=/dev/ttyUSB5\n";
        // Padding plus the last line make the file exactly 1 MiB, and it is still read in full, so
        // only larger files are refused.
        f.write(QByteArray((1 << 20) - last.size() - 1, '#') + "\n" + last);
        f.close();
        QCOMPARE(f.size(), qint64(1 << 20));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const PortDirectory d = PortDirectory::detect();
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(d.problems(), QStringList());
        QCOMPARE(d.device(7), QStringLiteral("/dev/ttyUSB5"));
    }

    void legacyNodesWithoutAUartTakeNoNumber_data() {
        QTest::addColumn<QStringList>("types"); // name=type lines of the fake sysfs
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("expected"); // COM1.. in order
        // Type 0 marks a node with no UART, which is dropped before numbering, so sim moves up to
        // COM2.
        QTest::newRow("one 16550A among four legacy nodes: sim is COM2")
            << QStringList{"ttyS0=4", "ttyS1=0", "ttyS2=0", "ttyS3=0"}
            << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3"} << QStringList{"/dev/ttyS0", "sim"};
        QTest::newRow("no UART at all: sim is COM1")
            << QStringList{"ttyS0=0", "ttyS1=0"} << QStringList{"ttyS0", "ttyS1"}
            << QStringList{"sim"};
        // ttyUSB and ttyACM nodes are kept without any type file.
        QTest::newRow("USB and ACM adapters have no type and are kept")
            << QStringList{"ttyS0=0"} << QStringList{"ttyS0", "ttyUSB0", "ttyACM0"}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0", "sim"};
        QTest::newRow("a node whose type cannot be read is kept")
            << QStringList{} << QStringList{"ttyS5"} << QStringList{"/dev/ttyS5", "sim"};
    }
    void legacyNodesWithoutAUartTakeNoNumber() {
        QFETCH(QStringList, types);
        QFETCH(QStringList, system);
        QFETCH(QStringList, expected);
        QTemporaryDir sys;
        QVERIFY(sys.isValid());
        // Writes a name/type file for each entry in the temporary tree. Rows with no type entry
        // leave the node without a file.
        for (const QString& t : types) {
            const QString name = t.section('=', 0, 0);
            QVERIFY(QDir(sys.path()).mkpath(name));
            QFile f(sys.filePath(name + "/type"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(t.section('=', 1).toLatin1() + "\n");
        }
        PortDirectory d;
        // Filtering happens before assignDefaults, so dropped nodes take no number.
        d.assignDefaults(PortDirectory::withoutEmptyUartNodes(system, sys.path()));
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(d.device(n), n <= expected.size() ? expected[n - 1] : QString());
    }

    void simulatedPortAndAdapters_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<int>("simulated");
        QTest::addColumn<bool>("adapter");
        QTest::newRow("a UART only") << QStringList{"ttyS0"} << QByteArray() << 2 << false;
        // ttyS0 and ttyUSB0 take COM1 and COM2, so sim lands on COM3.
        QTest::newRow("a USB adapter")
            << QStringList{"ttyS0", "ttyUSB0"} << QByteArray() << 3 << true;
        QTest::newRow("an ACM adapter") << QStringList{"ttyACM0"} << QByteArray() << 2 << true;
        QTest::newRow("an adapter by id")
            << QStringList{} << QByteArray("COM4=/dev/serial/by-id/usb-FTDI-if00-port0") << 1
            << true;
        // COM1= empties sim's default number, and COM7=sim gives it another.
        QTest::newRow("sim mapped away")
            << QStringList{} << QByteArray("COM1=\nCOM7=sim") << 7 << false;
        // COM2= removes sim, so simulatedPort is 0.
        QTest::newRow("no sim") << QStringList{"ttyS0"} << QByteArray("COM2=") << 0 << false;
        QTest::newRow("a device server")
            << QStringList{} << QByteArray("COM7=tcp://10.0.0.50:4001") << 1 << true;
    }
    void simulatedPortAndAdapters() {
        QFETCH(QStringList, system);
        QFETCH(QByteArray, map);
        QFETCH(int, simulated);
        QFETCH(bool, adapter);
        PortDirectory d;
        d.assignDefaults(system);
        d.applyMapText(std::string_view(map.constData(), std::size_t(map.size())), "ports.conf");
        QCOMPARE(d.simulatedPort(), simulated);
        QCOMPARE(d.hasAdapter(), adapter);
    }

    void deviceServersInTheMap_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("shown"); // empty: the line is refused
        QTest::addColumn<QString>("why");
        // Accepted rows keep the device as written. shown() gives the host and port, with an IPv6
        // host kept in brackets.
        QTest::newRow("IPv4") << QByteArray("tcp://10.0.0.50:4001") << "10.0.0.50:4001"
                              << "";
        QTest::newRow("a name") << QByteArray("tcp://ds-kiln.plant.local:950")
                                << "ds-kiln.plant.local:950"
                                << "";
        QTest::newRow("IPv6 in brackets") << QByteArray("tcp://[fe80::1]:4001") << "[fe80::1]:4001"
                                          << "";
        // The scheme matches in any case, and 65535 is the highest port accepted.
        QTest::newRow("scheme in capitals")
            << QByteArray("TCP://127.0.0.1:65535") << "127.0.0.1:65535"
            << "";
        // Refused rows must name their reason: a missing port, a port that is not a number or lies
        // outside 1 to 65535, or a host that is empty, holds a slash, or is IPv6 without brackets.
        QTest::newRow("no port") << QByteArray("tcp://10.0.0.50") << ""
                                 << "TCP port is missing";
        QTest::newRow("port 0") << QByteArray("tcp://10.0.0.50:0") << ""
                                << "from 1 to 65535";
        QTest::newRow("port too high") << QByteArray("tcp://10.0.0.50:65536") << ""
                                       << "from 1 to 65535";
        QTest::newRow("port a word") << QByteArray("tcp://10.0.0.50:http") << ""
                                     << "from 1 to 65535";
        QTest::newRow("no host") << QByteArray("tcp://:4001") << ""
                                 << "host must be";
        QTest::newRow("a path in the host") << QByteArray("tcp://10.0.0.50/x:4001") << ""
                                            << "host must be";
        QTest::newRow("IPv6 without brackets") << QByteArray("tcp://fe80::1:4001") << ""
                                               << "host must be";
        // A scheme other than tcp falls under the path rule and is refused for not being an
        // absolute path.
        QTest::newRow("another scheme") << QByteArray("udp://10.0.0.50:4001") << ""
                                        << "absolute path";
    }
    void deviceServersInTheMap() {
        QFETCH(QByteArray, device);
        QFETCH(QString, shown);
        QFETCH(QString, why);
        PortDirectory d;
        const QByteArray text = "COM7=" + device + "\n";
        d.applyMapText(std::string_view(text.constData(), std::size_t(text.size())), "ports.conf");
        if (shown.isEmpty()) {
            QCOMPARE(d.device(7), QString());
            QCOMPARE(d.problems().size(), 1);
            QVERIFY2(d.problems()[0].contains(why), qPrintable(d.problems()[0]));
            return;
        }
        QVERIFY2(d.problems().isEmpty(), qPrintable(d.problems().join('\n')));
        // The device is stored exactly as written, capitals included, and both IsNetworkDevice and
        // ParseNetworkDevice accept it.
        QCOMPARE(d.device(7), QString::fromLatin1(device));
        QVERIFY(IsNetworkDevice(d.device(7)));
        const auto address = ParseNetworkDevice(d.device(7));
        QVERIFY(address);
        QCOMPARE(address->shown(), shown);
    }

    void mapFileFollowsXdgConfigHome() {
        // With XDG_CONFIG_HOME set, the map path is built under it. Once unset, the path ends in
        // .config/zucomm/ports.conf, which the second check matches by its end only.
        qputenv("XDG_CONFIG_HOME", "/tmp/zu-config");
        QCOMPARE(PortDirectory::mapFilePath(), QStringLiteral("/tmp/zu-config/zucomm/ports.conf"));
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(PortDirectory::mapFilePath().endsWith("/.config/zucomm/ports.conf"));
    }
};

QTEST_GUILESS_MAIN(TestPortDirectory)
#include "tst_port_directory.moc"
