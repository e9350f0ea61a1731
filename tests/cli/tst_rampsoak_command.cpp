// zucomm rampsoak show, and what read and write refuse before they touch a
// line. (Reading and writing a controller run end to end against zusim.)
#include "cli_run.h"
#include "device/ramp_soak_program.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zu;
using namespace zu::test;

// Each test runs zucomm through Zucomm and checks its exit code, standard output and standard
// error. Every refused file and every misuse must exit 2, while show and help exit 0.
class TestRampSoakCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Pattern 2 heats to 120.0 in 1:30 and holds 30 min, runs twice, then
    // pattern 5 cools to -25.5 in 15:00 and links back to 2.
    QString program() {
        // Steps are stored eight to a pattern, so pattern 2's steps start at index 16 and pattern
        // 5's at 40. Set values are in tenths, so 1200 prints as 120.0, and times are in minutes,
        // so 90 prints as 01:30.
        RampSoakProgram p;
        p.StartPattern = 2;
        // Link 8 prints as Prog End in the table, so every pattern except 2 and 5 ends the
        // program.
        p.PatternLink.fill(8);
        // A maximum step of 1 makes pattern 2 run steps 0 and 1, while pattern 5 keeps 0 and runs
        // only step 0. The loop count of 1 is the one repeat that makes pattern 2 run twice, as
        // the time total counts.
        p.PatternMaxStep[2] = 1;
        p.PatternLoopCount[2] = 1;
        p.PatternLink[2] = 5;
        p.PatternLink[5] = 2;
        p.StepSetValue[16] = 1200;
        p.StepTime[16] = 90;
        p.StepSetValue[17] = 1200;
        p.StepTime[17] = 30;
        p.StepSetValue[40] = -255;
        p.StepTime[40] = 900;
        const QString path = dir.filePath("kiln.r$s");
        // qFatal stops the whole run, since no test here can go on without the file.
        if (!SaveRampSoakFile(path, p))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

  private slots:
    void showPrintsTheTableAndTheTime() {
        const CliRun r = Zucomm({"rampsoak", "show", program()});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split('\n');
        QCOMPARE(lines.size(), 24); // start, 20 rows, chain, time, and the last line end
        QCOMPARE(lines[0], QString("Start Pattern: Pattern 2"));
        // Each pattern column is ten characters wide after a fifteen-character label column. So
        // the header and Step Max. rows are compared exactly, and later rows are compared after
        // simplified() collapses that padding.
        QCOMPARE(lines[1], QString(15, ' ') +
                               " Pattern 0 Pattern 1 Pattern 2 Pattern 3 Pattern 4 Pattern 5 "
                               "Pattern 6 Pattern 7");
        QCOMPARE(lines[2], QString("Step Max.               0         0         1         0"
                                   "         0         0         0         0"));
        // Rows 3 and 4 hold step 0 of every pattern, and each further step takes the next two
        // rows. The eight steps fill rows 3 to 18, which puts Loop Count on row 19.
        QCOMPARE(lines[3].simplified(), QString("Set Value 0 0.0 0.0 120.0 0.0 0.0 -25.5 0.0 0.0"));
        QCOMPARE(lines[4].simplified(),
                 QString("Execute Time 0 00:00 00:00 01:30 00:00 00:00 15:00 00:00 00:00"));
        QCOMPARE(lines[19].simplified(), QString("Loop Count 0 0 1 0 0 0 0 0"));
        QCOMPARE(lines[20].simplified(), QString("Link Pattern Prog End Prog End Pattern 5 Prog "
                                                 "End Prog End Pattern 2 Prog End Prog End"));
        // Pattern 5 links back to 2, so the chain closes on itself and the time line reports one
        // round repeated until stopped.
        QCOMPARE(lines[21], QString("chain: Pattern 2 -> Pattern 5 -> back to Pattern 2"));
        // (90 + 30) x 2 + 900 = 1140 minutes a round
        QCOMPARE(lines[22], QString("total program time: 19:00 (h:mm) a round, repeated until "
                                    "stopped"));
    }

    void filesThatAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        // good is 285 bytes with only the four bytes below set. The all-zero row of the same
        // length lacks them and is refused on that alone.
        QByteArray good(285, '\0');
        good[281] = char(0x55);
        good[282] = char(0xAA);
        good[283] = 0x12;
        good[284] = 0x34;
        // The row named link 9 changes only byte 16 of an otherwise accepted file, to a value one
        // past the 8 that the table shows as Prog End.
        QByteArray link9 = good;
        link9[16] = 9;
        // 284 bytes is one short of good's length. Every row expects the same message, whatever
        // the fault.
        QTest::newRow("284 bytes")
            << "short.r$s" << good.left(284) << "File data length or content error !";
        QTest::newRow("no marker")
            << "marker.r$s" << QByteArray(285, '\0') << "File data length or content error !";
        QTest::newRow("link 9") << "link.r$s" << link9 << "File data length or content error !";
    }
    void filesThatAreRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        const QString path = WriteFile(dir, name, content);
        const CliRun show = Zucomm({"rampsoak", "show", path});
        // Nothing may reach standard output: show prints no partial table for a refused file.
        QCOMPARE(show.code, 2);
        QCOMPARE(show.out, QString());
        QCOMPARE(show.err, "zucomm rampsoak: " + path + ": " + why + "\n");
        // write refuses it before it opens any port
        const CliRun write = Zucomm({"rampsoak", "write", "--port", "/dev/zucomm-none", path});
        QCOMPARE(write.code, 2);
        // Only the prefix differs from show's message, because write's messages name the verb.
        QCOMPARE(write.err, "zucomm rampsoak write: " + path + ": " + why + "\n");
    }

    void missingFile() {
        // Nothing is ever written to this path, so show fails when it opens the file.
        const QString path = dir.filePath("none.r$s");
        const CliRun r = Zucomm({"rampsoak", "show", path});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, "zucomm rampsoak: " + path +
                            ": Can't perform one of the following file operations: Open, Seek, "
                            "Read\n");
    }

    void badUse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        // Each row checks only a substring of standard error, so the usage text around it can
        // change freely.
        QTest::newRow("no verb") << QStringList{"rampsoak"} << "Usage: zucomm rampsoak read";
        QTest::newRow("unknown verb") << QStringList{"rampsoak", "copy"} << "Usage:";
        QTest::newRow("read without --out")
            << QStringList{"rampsoak", "read", "--port", "sim"} << "--out FILE.r$s is missing";
        QTest::newRow("write without a file")
            << QStringList{"rampsoak", "write", "--port", "sim"} << "one FILE.r$s is needed";
        // Address 0 lies below the accepted 1..247 range and is refused even with every other
        // argument present.
        QTest::newRow("address 0")
            << QStringList{"rampsoak", "read", "--port", "sim", "--address", "0", "--out", "x.r$s"}
            << "--address must be 1..247";
    }
    void badUse() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const CliRun r = Zucomm(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }

    void help() {
        // Help exits 0 and prints to standard output, unlike misuse, which exits 2 and writes to
        // standard error.
        const CliRun r = Zucomm({"rampsoak", "--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("zucomm rampsoak write --port PORT --address N"));
        const CliRun top = Zucomm({"--help"});
        QVERIFY(top.out.contains("rampsoak read a controller's ramp/soak program"));
    }
};

QTEST_GUILESS_MAIN(TestRampSoakCommand)
#include "tst_rampsoak_command.moc"
