// --trace: every subcommand that talks on a port prints each frame of the
// program's log on standard error as it goes, in the log's own lines, and
// only when asked.
#include "cli_run.h"

#include <QRegularExpression>
#include <QtTest>

using namespace zu;
using namespace zu::test;

// Each row runs a subcommand on the simulated port with --trace and picks the frame lines out of
// standard error. It then checks the first frame sent and that a received frame follows. Rows
// marked alsoPlain also run without --trace and must give the same results.
class TestCliTrace : public QObject {
    Q_OBJECT
  private slots:
    // firstFrame holds the text as the log prints it, so the \\r\\n in the literal is a backslash
    // followed by r and n, not a line end.
    void everyFrameOnStandardError_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstFrame"); // its start
        QTest::addColumn<bool>("alsoPlain");     // compared with a run without --trace
        QTest::newRow("read") << QStringList{"read", "--address", "1", "--register", "0x4700"}
                              << "sim > :010347000001B4\\r\\n  read 1 register from 0x4700 (PV) "
                                 "of address 1"
                              << true;
        QTest::newRow("write") << QStringList{"write",  "--address", "2",  "--register",
                                              "0x4701", "--value",   "250"}
                               << "sim > :0206470100FAB6\\r\\n  write 0x00FA (250) to 0x4701 (SV) "
                                  "to address 2"
                               << true;
        QTest::newRow("rtu read") << QStringList{"read",      "--line", "9600,8,N,1,RTU",
                                                 "--address", "9",      "--register",
                                                 "0x4700"}
                                  << "sim > 09 03 47 00 00 01 91 F6  read 1 register from 0x4700 "
                                     "(PV) of address 9"
                                  << true;
        // monitor and scan are checked only for their frames, not against a run without --trace.
        QTest::newRow("monitor") << QStringList{"monitor", "--address", "3", "--seconds", "0.5"}
                                 << "sim > :03670012000381\\r\\n  identification request to "
                                    "address 3"
                                 << false;
        // scan sets the line through its own options, and only the start of its first frame is
        // fixed.
        QTest::newRow("scan") << QStringList{"scan", "--addresses", "1-16", "--baud",
                                             "9600", "--parity",    "E",    "--bits",
                                             "7",    "--stop",      "1",    "--format",
                                             "ASCII"}
                              << "sim > :0103470100" << false;
    }
    void everyFrameOnStandardError() {
        QFETCH(QStringList, args);
        QFETCH(QString, firstFrame);
        QFETCH(bool, alsoPlain);
        QTemporaryDir dir; // no SETDT.$$$ around: 9600,7,E,1,ASCII
        const QString here = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The plain run happens only when its output will be compared. Otherwise plain keeps its
        // defaults and is never read.
        const CliRun plain = alsoPlain ? Zucomm(args + QStringList{"--port", "sim"}) : CliRun{};
        const CliRun traced = Zucomm(args + QStringList{"--port", "sim", "--trace"});
        QDir::setCurrent(here);

        // A frame line starts with a time given to the millisecond, the port name, and one of >, <
        // or ?.
        const QRegularExpression frameLine(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d sim [<>?] "));
        QStringList frames;
        for (const QString& line : traced.err.split(QLatin1Char('\n')))
            if (frameLine.match(line).hasMatch())
                frames << line.mid(13);
        QVERIFY2(frames.size() >= 2, qPrintable(traced.err));
        QVERIFY2(frames.first().startsWith(firstFrame), qPrintable(frames.first()));
        // The second frame must be one received from the sim.
        QVERIFY(frames.at(1).startsWith(QLatin1String("sim < ")));
        if (!alsoPlain)
            return;
        // The results and the exit status are those of the run without it.
        QCOMPARE(traced.code, plain.code);
        QCOMPARE(traced.out, plain.out);
        // Standard error of the plain run must not hold a single frame line.
        for (const QString& line : plain.err.split(QLatin1Char('\n')))
            QVERIFY2(!frameLine.match(line).hasMatch(), qPrintable(line));
    }
};

// Builds main without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestCliTrace)
#include "tst_cli_trace.moc"
