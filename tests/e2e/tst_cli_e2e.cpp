// The real zucomm binary from a terminal: read, write and monitor against
// zusim on a pseudo-terminal (ASCII and RTU) and against the built-in
// simulated line; exit codes, printed values and error texts. When mbpoll is
// installed, it reads and writes the same zusim registers as a second opinion.
#include "device/record_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {

// Outcome of one child run. code stays -1 when the program never started, was killed or ended by a
// signal, so any such run fails a QCOMPARE against a real exit code.
struct Ran {
    int code = -1;
    QString out;
    QString err;
};

// Set by ctest. When it is empty the two paths below become "/src/app/zucomm" and "/sim/zusim",
// which initTestCase rejects before any test runs.
QString BuildDir() {
    return qEnvironmentVariable("ZUCOMM_BUILD_DIR");
}
QString ZucommPath() {
    return BuildDir() + QStringLiteral("/src/app/zucomm");
}
QString ZusimPath() {
    return BuildDir() + QStringLiteral("/sim/zusim");
}

// Every wait is bounded; a child that overstays is killed.
Ran RunProgram(const QString& program, const QStringList& args, const QString& dir,
               const QProcessEnvironment& env, int timeoutMs = 30000,
               const QString& stdoutFile = QString()) {
    // A fresh QProcess per call: nothing carries over between runs except the working directory
    // and the environment passed in.
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    // With a file given, standard output goes there and readAllStandardOutput later returns
    // nothing, so r.out stays empty. resultsToAFullDiscFail uses this with /dev/full.
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start();
    Ran r;
    // A program that never starts gives code -1 and an error text naming it, so a missing binary
    // shows up as a failed comparison rather than a hang.
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("could not start ") + program;
        return r;
    }
    // On time-out the child is killed and given 5 s more to be reaped. The "killed after N ms: "
    // prefix then sits in front of whatever it wrote to standard error.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("killed after %1 ms: ").arg(timeoutMs);
    }
    // Only a normal exit reports its exit code; a kill after a time-out reads as a crash and gives
    // -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Appended, so a time-out note written above stays in front of the child's own error text.
    r.err += QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// zusim on a pty (or a loopback TCP port), stopped when the object goes.
class Zusim {
  public:
    // path_ is zusim's first output line, not the link argument, and it must be a /dev/ path. So
    // path() names the pty device, while tests that need the stable name keep the link themselves.
    bool start(const QStringList& args, const QString& link) {
        return launch(QStringList(args) << QStringLiteral("--link") << link) &&
               path_.startsWith(QLatin1String("/dev/"));
    }
    // As a serial device server on a free loopback port; path() is its tcp:// device.
    bool startTcp(const QStringList& args) {
        return launch(QStringList(args)
                      << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0")) &&
               path_.startsWith(QLatin1String("tcp://127.0.0.1:"));
    }
    // A test that fails midway still stops its zusim, so no simulator outlives the test function
    // that made it.
    ~Zusim() { stop(); }
    // Safe to call twice: a process that already ended is left alone.
    // monitorWaitsForAPtyWhoseFarEndClosedUntilCtrlC calls it early and the destructor calls it
    // again.
    void stop() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        // SIGTERM first so zusim can end on its own; kill only after 5 s without an exit.
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    const QString& path() const { return path_; }

  private:
    // Returns true once zusim has started, even if no line came; start and startTcp judge the
    // printed path themselves.
    bool launch(const QStringList& args) {
        proc_.setProgram(ZusimPath());
        proc_.setArguments(args);
        proc_.start();
        if (!proc_.waitForStarted(10000))
            return false;
        // The first line is what to open; the link exists by then.
        QByteArray first;
        // At most 100 waits of 100 ms, about 10 s, gathering output until a newline arrives.
        for (int i = 0; i < 100 && !first.contains('\n'); ++i) {
            // Stops early only when nothing arrived and zusim is no longer running; a live zusim
            // that is slow to print gets the full time.
            if (!proc_.waitForReadyRead(100) && proc_.state() != QProcess::Running)
                break;
            first += proc_.readAllStandardOutput();
        }
        path_ = QString::fromLocal8Bit(first).trimmed();
        return true;
    }
    QProcess proc_;
    QString path_;
};

// A zucomm run watched line by line while it goes on: waits are bounded, and
// a run that overstays is killed.
class Running {
  public:
    // Runs in the given directory and environment, like RunProgram, but returns at once so the
    // test can act on the far end while zucomm keeps going.
    Running(const QStringList& args, const QString& dir, const QProcessEnvironment& env) {
        proc_.setProgram(ZucommPath());
        proc_.setArguments(args);
        proc_.setWorkingDirectory(dir);
        proc_.setProcessEnvironment(env);
        proc_.start();
        // The result is not checked here; a run that never starts simply never shows the awaited
        // text, and finish then reports -1.
        proc_.waitForStarted(10000);
    }
    // Kill outright, without SIGTERM, so a failed test never waits on a run that would go on for
    // its full --seconds.
    ~Running() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    // Standard output so far, once it contains `what` (or after timeoutMs).
    const QString& waitFor(const QString& what, int timeoutMs) {
        // The timer bounds the whole wait, not each read.
        QElapsedTimer t;
        t.start();
        while (!out_.contains(what) && t.elapsed() < timeoutMs &&
               proc_.state() == QProcess::Running) {
            // Short waits of 50 ms keep the elapsed-time check current.
            proc_.waitForReadyRead(50);
            out_ += QString::fromLocal8Bit(proc_.readAllStandardOutput());
        }
        // out_ keeps growing across calls: each wait sees everything printed since the start, not
        // only new output.
        return out_;
    }
    // Waits for the end (SIGTERM first when `stop`), then collects the rest.
    Ran finish(bool stop, int timeoutMs) {
        // stop=true stands for Ctrl-C. stop=false waits for the run to end by its own --seconds.
        if (stop)
            proc_.terminate();
        Ran r;
        // A run that overstays is killed, and "killed: " is put in front of its error text so the
        // comparison on r.err shows it.
        if (!proc_.waitForFinished(timeoutMs)) {
            proc_.kill();
            proc_.waitForFinished(5000);
            r.err = QStringLiteral("killed: ");
        }
        r.code = proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
        // Output already taken by waitFor lives in out_, so the result holds the whole of standard
        // output in order.
        r.out = out_ + QString::fromLocal8Bit(proc_.readAllStandardOutput());
        r.err += QString::fromLocal8Bit(proc_.readAllStandardError());
        return r;
    }
    // Used to prove the monitor is still waiting after its line was lost, rather than having given
    // up.
    bool running() const { return proc_.state() == QProcess::Running; }

  private:
    QProcess proc_;
    QString out_;
};

// The lines "line=lost ..." and "line=back" of a monitor run alternate,
// beginning with a loss; returns how many losses there were (-1 when not).
int AlternatingLossesAndReturns(const QString& out) {
    // Matches only " line=lost" or " line=back" with a leading space, so these words inside other
    // text do not count.
    static const QRegularExpression event(QStringLiteral(" line=(lost|back)"));
    int losses = 0;
    // The first event must be a loss; for example "back" first gives -1 at once.
    QString expected = QStringLiteral("lost");
    for (auto it = event.globalMatch(out); it.hasNext();) {
        const QString what = it.next().captured(1);
        // Any repeat breaks the alternation: lost, lost gives -1. Worked cases: lost, back, lost
        // gives 2; no events at all gives 0.
        if (what != expected)
            return -1;
        // Only losses are counted; a final loss with no return is still accepted.
        losses += what == QLatin1String("lost");
        expected = what == QLatin1String("lost") ? QStringLiteral("back") : QStringLiteral("lost");
    }
    // Zero also means the run never lost its line, so callers that expect a loss check for at
    // least 1.
    return losses;
}

// Lines "HH:MM:SS.mmm address=N family=F PV=.. SV=.." of a monitor run, by address.
QMultiMap<int, QRegularExpressionMatch> StatusLines(const QString& out) {
    // Anchored per line through MultilineOption: captures 1 to 4 are address, family, PV and SV.
    // PV and SV are either a quoted text with spaces, such as "Input error", or one token without
    // spaces. A family outside A, B, C and ? makes the line not count.
    static const QRegularExpression line(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d address=(\\d+) family=([ABC?]) "
                       "PV=(\"[^\"]*\"|\\S+) SV=(\"[^\"]*\"|\\S+)$"),
        QRegularExpression::MultilineOption);
    // Keyed by address, so count(a) tells how many status lines address a got during the run.
    QMultiMap<int, QRegularExpressionMatch> byAddress;
    auto it = line.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        // toInt on a capture of digits only, so no error case arises here.
        byAddress.insert(m.captured(1).toInt(), m);
    }
    return byAddress;
}

// Line settings read baud, data bits, parity, stop bits and frame format, in the same form zucomm
// takes after --line.
const QString kAsciiLine = QStringLiteral("9600,7,E,1,ASCII");
const QString kRtuLine = QStringLiteral("19200,8,N,1,RTU");

} // namespace

// Every test function is a private slot, run in declaration order. QTest pairs each foo with
// foo_data by name, wherever the two stand in the class.
class TestCliEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir work_; // current directory of every run (SETDT.$$$) and the config home
    // The system environment with the changes made in initTestCase, handed to every zucomm and
    // mbpoll run.
    QProcessEnvironment env_;
    // Counter behind nextLink, so every zusim in this test run gets a link name no earlier one
    // used.
    int linkCount_ = 0;

    // Runs in work_, so a SETDT.$$$ placed there by a test decides the default line of this run.
    Ran zucomm(const QStringList& args, int timeoutMs = 30000) {
        return RunProgram(ZucommPath(), args, work_.path(), env_, timeoutMs);
    }
    // First call gives <work>/tty1, then tty2 and so on, so a link a stopped zusim left behind
    // never clashes with a new one.
    QString nextLink() { return work_.filePath(QStringLiteral("tty%1").arg(++linkCount_)); }
    // Removing a file that is not there does nothing, so this is fine before any test has made
    // one.
    void clearSetting() { QFile::remove(work_.filePath(QStringLiteral("SETDT.$$$"))); }

  private slots:
    // Runs once before all tests; a failed QVERIFY here stops the whole run, so no test starts
    // against a missing binary.
    void initTestCase() {
        QVERIFY2(!BuildDir().isEmpty(), "ZUCOMM_BUILD_DIR is not set (run through ctest)");
        QVERIFY2(QFileInfo(ZucommPath()).isExecutable(),
                 qPrintable(ZucommPath() + " is not built"));
        QVERIFY2(QFileInfo(ZusimPath()).isExecutable(), qPrintable(ZusimPath() + " is not built"));
        QVERIFY(work_.isValid());
        // Starts from the caller's environment so PATH and the like still work for zusim, runuser
        // and mbpoll.
        env_ = QProcessEnvironment::systemEnvironment();
        // No user's port map, and no display: the command line needs none.
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), work_.filePath(QStringLiteral("config")));
        env_.remove(QStringLiteral("DISPLAY"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    // Before every test function, so a SETDT.$$$ left by one test cannot change the default line
    // of the next.
    void init() { clearSetting(); }

    // Each row runs the test once per frame format: 7-bit ASCII and 8-bit RTU.
    void writeThenReadOnAPty_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("ASCII") << kAsciiLine;
        QTest::newRow("RTU") << kRtuLine;
    }
    // One zusim serves write, read and read back, so the values written persist across separate
    // zucomm runs.
    void writeThenReadOnAPty() {
        QFETCH(QString, line);
        Zusim sim;
        QVERIFY(sim.start({"--line", line}, nextLink()));
        // Appended to each subcommand below; address 2 is one of zusim's devices when no --device
        // is given.
        const QStringList common{"--port", sim.path(), "--line", line, "--address", "2"};

        // 1234 is 0x04D2, and the reply line shows decimal, hex and the signed reading.
        const Ran w = zucomm(QStringList{"write"} << common << "--register"
                                                  << "0x4701"
                                                  << "--value"
                                                  << "1234");
        QCOMPARE(w.err, QString());
        QCOMPARE(w.code, 0);
        QCOMPARE(w.out, QStringLiteral("0x4701 = 1234 (0x04D2, signed 1234) written\n"));

        // A negative value: the register gets its 16-bit two's complement.
        const Ran neg = zucomm(QStringList{"write"} << common << "--register"
                                                    << "0x4709"
                                                    << "--value"
                                                    << "-50");
        QCOMPARE(neg.code, 0);

        // --count 2 reads 0x4700 and 0x4701; one line per register.
        const Ran r = zucomm(QStringList{"read"} << common << "--register"
                                                 << "0x4700"
                                                 << "--count"
                                                 << "2");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // SkipEmptyParts drops the empty piece after the final newline, leaving exactly the two
        // register lines.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // 0x4700 holds whatever zusim reads at the time, so only its shape is checked.
        QVERIFY2(QRegularExpression("^0x4700 = \\d+ \\(0x[0-9A-F]{4}, signed -?\\d+\\)$")
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        // The write above is what 0x4701 now holds.
        QCOMPARE(lines[1], QStringLiteral("0x4701 = 1234 (0x04D2, signed 1234)"));

        const Ran back = zucomm(QStringList{"read"} << common << "--register"
                                                    << "0x4709");
        // -50 comes back as 65536 - 50 = 65486, that is 0xFFCE, and the signed reading restores
        // -50.
        QCOMPARE(back.out, QStringLiteral("0x4709 = 65486 (0xFFCE, signed -50)\n"));
    }

    // Columns: the line setting, extra zusim arguments, zucomm arguments, the expected exit code,
    // and standard error in full. The test appends --port and --line to the arguments itself.
    void failuresOnAPty_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("zusimArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        // Without --address, so each row adds the address that matters to it.
        const QStringList read{"read", "--register", "0x4700"};
        // Every failure but the last is tried on both frame formats, giving row names like "RTU,
        // bad checksum".
        for (const QString& line : {kAsciiLine, kRtuLine}) {
            const QByteArray tag = line.endsWith("RTU") ? "RTU, " : "ASCII, ";
            // Address 9 is not among zusim's devices, so nothing replies: a time-out with exit
            // code 4.
            QTest::newRow(tag + "nobody at the address") << line << QStringList{}
                                                         << (QStringList(read) << "--address"
                                                                               << "9")
                                                         << 4 << "Received data time out error\n";
            // 0x0100 lies outside zusim's register map: the controller answers with an exception,
            // exit code 6.
            QTest::newRow(tag + "register outside the map")
                << line << QStringList{}
                << QStringList{"read", "--register", "0x0100", "--address", "2"} << 6
                << " Read error : illegal address  !!!\n";
            // Fault options take the kind and the address it applies to. Here address 2 answers
            // with a bad checksum, exit code 5.
            QTest::newRow(tag + "bad checksum") << line << QStringList{"--fault", "bad-checksum:2"}
                                                << (QStringList(read) << "--address"
                                                                      << "2")
                                                << 5 << "Received checksum error !!!\n";
            // A reply carrying another address is rejected like a bad checksum, also with exit
            // code 5.
            QTest::newRow(tag + "reply from another address")
                << line << QStringList{"--fault", "wrong-address:2"}
                << (QStringList(read) << "--address"
                                      << "2")
                << 5 << "Address not correct\n";
            // The silence fault makes a device that exists look absent; the result matches "nobody
            // at the address".
            QTest::newRow(tag + "controller silent") << line << QStringList{"--fault", "silence:1"}
                                                     << (QStringList(read) << "--address"
                                                                           << "1")
                                                     << 4 << "Received data time out error\n";
        }
        // ASCII only. 0x4700 is read-only: the write is refused with exception 2, and zucomm
        // prints two lines, the compare failure and the exception, then exits with 6.
        QTest::newRow("ASCII, write to a read-only register")
            << kAsciiLine << QStringList{}
            << QStringList{"write", "--register", "0x4700", "--value", "1", "--address", "2"} << 6
            << "Writing data compare fail !!!\nthe device refused the write: exception 2, illegal "
               "address  !!!\n";
    }
    void scanFindsAControllerOnAPtyOnlyAtItsBaud() {
        // The pty shows zusim the baud the scan sets, so the controller at
        // 19200 answers that probe alone; baud and framing are left open.
        Zusim sim;
        // One controller, family B at address 7, on RTU 19200.
        QVERIFY(sim.start({"--line", kRtuLine, "--device", "B:7"}, nextLink()));
        // Only parity, bits and stop are fixed, so the scan tries bauds and formats for addresses
        // 1 to 16. The 120 s limit leaves room for all those probes to time out.
        const Ran r = zucomm({"scan", "--port", sim.path(), "--addresses", "1-16", "--parity", "N",
                              "--bits", "8", "--stop", "1"},
                             120000);
        // Found controllers go to standard output, one line each, with the full line setting.
        QVERIFY2(r.out == QStringLiteral("address=7 line=19200,8,N,1,RTU\n"),
                 qPrintable(r.out + r.err));
        // Progress and the summary go to standard error; only the final summary line is checked.
        QVERIFY2(r.err.endsWith("Search Completed,Found 1 items\n"), qPrintable(r.err));
        QCOMPARE(r.code, 0);
    }

    // Device 2 is silent from the start, so every cycle line shows it as Err while address 1 gives
    // values.
    void recordPrintsACycleLinePerPeriodAndDropsASilentAddress() {
        Zusim sim;
        // Families B at 1 and C at 2, with address 2 made silent.
        QVERIFY(sim.start(
            {"--line", kRtuLine, "--device", "B:1", "--device", "C:2", "--fault", "silence:2"},
            nextLink()));
        QTemporaryDir dir;
        const QString rec = dir.filePath("run.rec");
        const QString csv = dir.filePath("run.csv");
        // Half-second cycles for 3.2 s; --out writes the binary record and --csv writes a CSV at
        // the same time.
        const Ran r = zucomm({"record", "--port", sim.path(), "--line", kRtuLine, "--address", "1",
                              "--address", "2", "--period", "0.5", "--seconds", "3.2", "--out", rec,
                              "--csv", csv});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At least the header line and two cycles.
        QVERIFY2(lines.size() >= 3, qPrintable(r.out + r.err));
        QVERIFY(lines[0].startsWith("# zucomm record on "));
        // Address 2 holds the cycle back until its third time-out drops it.
        const QRegularExpression cycle(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} 1=-?\\d+\\.\\d 2=Err$"));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(cycle.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        // Exactly three time-out texts for device 2: none are printed after the drop.
        QCOMPARE(r.err.count(QStringLiteral(" DEVICE  2Received data time out error\n")), 3);

        // The file holds what was printed, cycle for cycle.
        zu::RecordFileReader file;
        // open returns a problem value that is empty on success, hence the negation.
        QVERIFY(!file.open(rec));
        // The header has three address slots: 1 and 2 as asked, the unused third slot 0.
        QCOMPARE(int(file.header().address[0]), 1);
        QCOMPARE(int(file.header().address[1]), 2);
        QCOMPARE(int(file.header().address[2]), 0);
        // sampleTime 0 for this run, with a period of 0.5 s.
        QCOMPARE(int(file.header().sampleTime), 0);
        // One record per cycle line, the header line not counted.
        QCOMPARE(file.recordCount(), std::int64_t(lines.size() - 1));
        // read(0) starts at the first record; here the window holds every record, as the next line
        // checks.
        const zu::RecordWindow w = file.read(0);
        QCOMPARE(std::int64_t(w.records.size()), file.recordCount());
        for (int i = 1; i < lines.size(); ++i) {
            const zu::RecordSample& s = w.records[std::size_t(i - 1)];
            // From "12:00:00.500 1=25.3 2=Err", section 1 by space is "1=25.3" and the part after
            // '=' is "25.3".
            const QString value = lines[i].section(' ', 1, 1).section('=', 1);
            // The raw slot value is tenths in 16-bit two's complement: raw 253 prints as 25.3, and
            // raw 0xFFCE as -5.0.
            QCOMPARE(QString::number(std::int16_t(s.value[0]) / 10.0, 'f', 1), value);
            // The Err of device 2 is stored as the record error value, not as a number.
            QCOMPARE(s.value[1], zu::RecordErrorValue);
            // The unused third slot stays 0 in every record.
            QCOMPARE(s.value[2], std::uint16_t(0));
            QVERIFY(s.hour < 24 && s.minute < 60 && s.second < 60);
        }

        // The CSV written while recording is the CSV of the file.
        QFile written(csv);
        // Read only after the run ended, so the whole CSV is on disc.
        QVERIFY(written.open(QIODevice::ReadOnly));
        // rec csv converts the binary file to CSV on standard output.
        const Ran converted = zucomm({"rec", "csv", rec});
        QCOMPARE(converted.code, 0);
        // Byte for byte: the live CSV and the converted one must not differ even in formatting.
        QCOMPARE(QString::fromLatin1(written.readAll()), converted.out);
        // One line per record plus one more beside the records.
        QCOMPARE(converted.out.count('\n'), int(file.recordCount()) + 1);
    }

    // A recording killed outright keeps every record but the one being
    // written: each reaches the disc before the next cycle.
    void recordKilledMidwayLeavesAReadableFile() {
        // A separate directory, so the killed run leaves nothing in work_.
        QTemporaryDir dir;
        const QString rec = dir.filePath("killed.rec");
        QProcess p;
        p.setProgram(ZucommPath());
        // No --seconds: the recording would go on until killed. "sim" is the built-in line, so no
        // zusim is needed.
        p.setArguments({"record", "--port", "sim", "--address", "1", "--address", "2", "--period",
                        "0.5", "--out", rec});
        p.setProcessEnvironment(env_);
        // No working directory is set here, so the run uses the test's own.
        p.start();
        QVERIFY(p.waitForStarted(10000));
        // Until a few records are on the disc, then kill -9 whatever it is doing.
        QElapsedTimer waited;
        // At most 20 s of polling for the file to grow.
        waited.start();
        // 12 + 25 * 4 = 112 bytes: the 12-byte header and four 25-byte records.
        while (QFileInfo(rec).size() < 12 + 25 * 4 && waited.elapsed() < 20000)
            QTest::qWait(37);
        // 613 ms more, a span that is not a multiple of the 0.5 s period, so the kill tends to
        // land somewhere inside a cycle rather than at its edge.
        QTest::qWait(613);
        // SIGKILL: zucomm gets no chance to flush or close the file.
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        // A kill reads as a crash exit, which shows the run did not end on its own.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        QFile f(rec);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Whatever the kill cut, the four records waited for above are still there.
        QVERIFY2(bytes.size() >= 12 + 25 * 4, qPrintable(QString::number(bytes.size())));
        // Header bytes 1 and 2 are the addresses recorded; the other ten bytes are zero.
        QCOMPARE(bytes.left(12), QByteArray::fromHex("01 02 00 00 00 00 00 00 00 00 00 00"));
        // Whole records only. For example, 150 bytes gives (150 - 12) / 25 = 5 with 13 bytes left
        // over from the cut record.
        const int whole = int((bytes.size() - 12) / 25);
        zu::RecordFileReader reader;
        // The reader still opens a file whose tail was cut mid-record.
        QVERIFY(!reader.open(rec));
        // The reader counts the same whole records, ignoring a partial one at the end.
        QCOMPARE(reader.recordCount(), std::int64_t(whole));
        const zu::RecordWindow w = reader.read(0);
        // The window reports no problem: a torn tail is not an error.
        QVERIFY(!w.problem);
        QCOMPARE(int(w.records.size()), whole);
        for (int i = 0; i < whole; ++i) {
            // The last byte of each 25-byte record is 'Z'; every whole record has it.
            QCOMPARE(bytes.at(12 + 25 * i + 24), 'Z');
            const zu::RecordSample& s = w.records[std::size_t(i)];
            // Plausible clock fields show the records are not garbage.
            QVERIFY(s.hour < 24 && s.minute < 60 && s.second < 60);
            // The built-in controllers read room temperature, give or take.
            for (int slot : {0, 1})
                QVERIFY2(std::abs(std::int16_t(s.value[std::size_t(slot)])) < 2000,
                         qPrintable(QString::number(s.value[std::size_t(slot)])));
        }
        // rec show reads the killed file too, and its output mentions the record count.
        const Ran shown = zucomm({"rec", "show", rec});
        QCOMPARE(shown.code, 0);
        QVERIFY2(shown.out.contains(QString::number(whole)), qPrintable(shown.out));
    }

    // The folder does not exist, so the record file cannot be created.
    void recordToAFileThatCannotBeCreated() {
        const Ran r = zucomm({"record", "--port", "sim", "--address", "1", "--seconds", "1",
                              "--out", "/nonexistent-folder/run.rec"});
        // Exit code 7, the same code used for results that cannot be written to standard output.
        QCOMPARE(r.code, 7);
        QVERIFY2(r.err.contains("/nonexistent-folder/run.rec"), qPrintable(r.err));
    }

    // One controller, family B at address 7, on RTU 19200.
    void setProtocolMovesAControllerOnAPty() {
        Zusim sim;
        QVERIFY(sim.start({"--line", kRtuLine, "--device", "B:7"}, nextLink()));
        // Moves the controller to address 12 on the ASCII line; success prints one line on
        // standard output.
        Ran r = zucomm({"set-protocol", "--port", sim.path(), "--address", "7", "--line", kRtuLine,
                        "--new-address", "12", "--new-line", kAsciiLine});
        QCOMPARE(r.out, QStringLiteral("SET Protocol Success\n"));
        QCOMPARE(r.code, 0);
        // The controller now answers only at its new address and setting.
        r = zucomm({"read", "--port", sim.path(), "--line", kAsciiLine, "--address", "12",
                    "--register", "0x4701"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("0x4701 = "));
        // Same request as before, but address 7 on RTU no longer answers, so nothing comes back:
        // exit code 4 and a timeout text as the last error line.
        r = zucomm({"set-protocol", "--port", sim.path(), "--address", "7", "--line", kRtuLine,
                    "--new-address", "8", "--new-line", kRtuLine});
        QCOMPARE(r.err.trimmed().split('\n').last(),
                 QStringLiteral("Timeout error,Fail to changed"));
        QCOMPARE(r.code, 4);
    }

    // Each row's zucomm arguments get --port and --line added here; args is a fresh copy from
    // QFETCH, so the append does not reach other rows.
    void failuresOnAPty() {
        QFETCH(QString, line);
        QFETCH(QStringList, zusimArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        Zusim sim;
        QVERIFY(sim.start(QStringList{"--line", line} << zusimArgs, nextLink()));
        // The zusim and zucomm sides share the row's line setting, so only the fault makes the run
        // fail.
        const Ran r = zucomm(args << "--port" << sim.path() << "--line" << line);
        // Standard error must match in full, not only contain the text.
        QCOMPARE(r.err, err);
        QCOMPARE(r.code, code);
        // A failed read prints nothing on standard output.
        QCOMPARE(r.out, QString());
    }

    void lineSettingFromSetdtAndPortFromTheMap() {
        // SETDT.$$$ says RTU at 19200 (946 = COM3, 19200, 8N1, RTU); the port map
        // puts COM5 on the pty.
        Zusim sim;
        // Kept because the port map names the link, not zusim's /dev path.
        const QString link = nextLink();
        QVERIFY(sim.start({"--line", kRtuLine, "--device", "C:7"}, link));
        // SETDT.$$$ in work_, the working directory of zucomm runs.
        QFile setting(work_.filePath("SETDT.$$$"));
        QVERIFY(setting.open(QIODevice::WriteOnly));
        // Three digits, no newline; the existing comment above gives their meaning.
        setting.write("946");
        setting.close();
        // The config home is <work>/config, set in initTestCase, so the map lives at
        // <work>/config/zucomm/ports.conf.
        QDir().mkpath(work_.filePath("config/zucomm"));
        QFile map(work_.filePath("config/zucomm/ports.conf"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        // One entry "COM5=<link>": the name the command line uses is mapped to a device path.
        map.write(QStringLiteral("COM5=%1\n").arg(link).toLocal8Bit());
        map.close();
        // No --line: the setting comes from SETDT.$$$, and COM5 is resolved through the map.
        const Ran r = zucomm({"read", "--port", "COM5", "--address", "7", "--register", "0x4701"});
        // Removed before any check, so a failed comparison cannot leave the map for later tests.
        QFile::remove(map.fileName());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // Family C at address 7 holds 1000 in 0x4701.
        QCOMPARE(r.out, QStringLiteral("0x4701 = 1000 (0x03E8, signed 1000)\n"));
        // The ASCII default without SETDT.$$$ does not reach the RTU controller.
        clearSetting();
        // The link given straight as --port, with no SETDT.$$$: the default is 9600,7,E,1,ASCII,
        // which the RTU controller does not answer.
        const Ran ascii =
            zucomm({"read", "--port", link, "--address", "7", "--register", "0x4701"});
        // Exit code 4, a time-out.
        QCOMPARE(ascii.code, 4);
    }

    // "sim" as the port needs neither zusim nor a pty.
    void builtInSimulatedLine() {
        // Addresses 1 to 3 answer, each holding 1000 at 0x4701.
        for (int address : {1, 2, 3}) {
            const Ran r = zucomm({"read", "--port", "sim", "--address", QString::number(address),
                                  "--register", "0x4701"});
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, QStringLiteral("0x4701 = 1000 (0x03E8, signed 1000)\n"));
        }
        // Values may be given in hex: 0x01F4 is 500.
        const Ran w = zucomm({"write", "--port", "sim", "--address", "3", "--register", "0x4701",
                              "--value", "0x01F4"});
        QCOMPARE(w.code, 0);
        QCOMPARE(w.out, QStringLiteral("0x4701 = 500 (0x01F4, signed 500) written\n"));
        // Address 4 is not among the built-in controllers: a time-out, exit code 4.
        const Ran t = zucomm({"read", "--port", "sim", "--address", "4", "--register", "0x4701"});
        QCOMPARE(t.code, 4);
        QCOMPARE(t.err, QStringLiteral("Received data time out error\n"));
        // The built-in controllers speak 9600,7,E,1,ASCII only.
        const Ran rtu = zucomm({"read", "--port", "sim", "--line", kRtuLine, "--address", "1",
                                "--register", "0x4701"});
        // Same time-out code, because the frame format does not match.
        QCOMPARE(rtu.code, 4);
    }

    void monitorOnAPty_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("ASCII") << kAsciiLine;
        QTest::newRow("RTU") << kRtuLine;
    }
    // Runs once per frame format, using zusim's default devices at addresses 1 to 3.
    void monitorOnAPty() {
        QFETCH(QString, line);
        Zusim sim;
        // No --device, so zusim provides its default controllers at addresses 1 to 3.
        QVERIFY(sim.start({"--line", line}, nextLink()));
        // A value written by one command is what the monitor shows: SV 123.4.
        QCOMPARE(zucomm({"write", "--port", sim.path(), "--line", line, "--address", "2",
                         "--register", "0x4701", "--value", "1234"})
                     .code,
                 0);
        // Four seconds of polling three addresses.
        const Ran r = zucomm({"monitor", "--port", sim.path(), "--line", line, "--address", "1",
                              "--address", "2", "--address", "3", "--seconds", "4"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("# zucomm monitor on " + sim.path()), qPrintable(r.out));
        // The header line starts with "# zucomm monitor on <path>", and only status lines are
        // taken apart here.
        const auto lines = StatusLines(r.out);
        // zusim's default devices are families A, B and C at addresses 1, 2 and 3.
        const QMap<int, QString> family{{1, "A"}, {2, "B"}, {3, "C"}};
        // SV is shown in tenths: 1234 written at address 2 reads 123.4, while untouched devices
        // show 100.0.
        const QMap<int, QString> sv{{1, "100.0"}, {2, "123.4"}, {3, "100.0"}};
        for (int a : {1, 2, 3}) {
            QVERIFY2(lines.count(a) >= 2, qPrintable(r.out));
            for (const auto& m : lines.values(a)) {
                QCOMPARE(m.captured(2), family[a]);
                QCOMPARE(m.captured(4), sv[a]);
                // PV may be quoted and may carry a sign with a space, as in "- 12.3" or 25.0,
                // always with one decimal.
                QVERIFY2(
                    QRegularExpression("^\"?-? ?\\d+\\.\\d\"?$").match(m.captured(3)).hasMatch(),
                    qPrintable(m.captured(0)));
            }
        }
        // No status line was replaced by an error line.
        QVERIFY(!r.out.contains("error="));
    }

    // No --line on either side, so zusim and zucomm both run at their default setting.
    void monitorShowsThePvErrorText() {
        Zusim sim;
        // The pv-status fault makes device 4 report a PV status; with param=4 the monitor shows
        // "Input error".
        QVERIFY(sim.start({"--device", "B:4", "--fault", "pv-status:4:param=4"}, nextLink()));
        // Status lines must appear at all, which needs the two default settings to match.
        const Ran r = zucomm({"monitor", "--port", sim.path(), "--address", "4", "--seconds", "3"});
        QCOMPARE(r.code, 0);
        const auto lines = StatusLines(r.out);
        QVERIFY2(!lines.isEmpty(), qPrintable(r.out));
        // Every line shows the quoted text in place of a number.
        for (const auto& m : lines)
            QCOMPARE(m.captured(3), QStringLiteral("\"Input error\""));
    }

    // The built-in line, with no zusim.
    void monitorOnTheBuiltInLine() {
        const Ran r = zucomm({"monitor", "--port", "sim", "--address", "1", "--address", "2",
                              "--address", "3", "--seconds", "4"});
        QCOMPARE(r.code, 0);
        const auto lines = StatusLines(r.out);
        for (int a : {1, 2, 3}) {
            QVERIFY2(lines.count(a) >= 2, qPrintable(r.out));
            // The family letter follows the address: 'A' + 2 - 1 gives 'B' for address 2.
            QCOMPARE(lines.value(a).captured(2), QString(QChar('A' + a - 1)));
            QCOMPARE(lines.value(a).captured(4), QStringLiteral("100.0"));
        }
    }

    // Only address 9, which the built-in line lacks.
    void monitorDropsASilentAddress() {
        // RunProgram's limit is also 30 s, so the monitor must end on its own after the drop; if
        // it were killed at the limit the code would be -1.
        const Ran r = zucomm({"monitor", "--port", "sim", "--address", "9", "--seconds", "30"});
        // Exit code 4 once no address is left to poll.
        QCOMPARE(r.code, 4);
        // Four time-out lines for the address, then it is dropped.
        QCOMPARE(r.out.count("address=9 error=\"Received data time out error\""), 4);
        // The drop itself is an output line.
        QVERIFY(r.out.contains("address=9 dropped="));
        QVERIFY2(r.err.contains("no controller answers any more"), qPrintable(r.err));
        // Error lines do not match the status-line pattern, so none are found.
        QVERIFY(StatusLines(r.out).isEmpty());
    }

    // Columns: arguments, exit code, and the start of the single error line.
    void portProblemsAreOneLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("start");
        // Exit code 3 for port problems; the text names the missing device.
        QTest::newRow("read, no such device")
            << QStringList{"read",       "--port", "/dev/zucomm-missing", "--address", "1",
                           "--register", "1"}
            << 3 << "zucomm read: /dev/zucomm-missing does not exist";
        // Only the prefix is fixed for monitor, since the rest of its wording is not checked.
        QTest::newRow("monitor, no such device")
            << QStringList{"monitor", "--port", "/dev/zucomm-missing", "--seconds", "5"} << 3
            << "zucomm monitor: ";
        // A COM name that the port map does not assign; no map exists in this run.
        QTest::newRow("COM9 without a device")
            << QStringList{"write",      "--port", "COM9",    "--address", "1",
                           "--register", "1",      "--value", "1"}
            << 3 << "zucomm write: COM9 is not assigned";
        // Exit code 2 for usage errors, such as a missing --port.
        QTest::newRow("no port") << QStringList{"read", "--address", "1", "--register", "1"} << 2
                                 << "zucomm read: --port is missing";
        // "adress" is misspelled on purpose: an unknown option is a usage error.
        QTest::newRow("bad option") << QStringList{"monitor", "--port", "sim", "--adress", "1"} << 2
                                    << "zucomm monitor: Unknown option 'adress'";
        // X is no parity letter; the message says which field is wrong.
        QTest::newRow("bad line") << QStringList{"read", "--port", "sim", "--line",
                                                 "9600,7,X,1,ASCII"}
                                  << 2 << "zucomm read: --line: parity must be N, E or O";
        // Without a subcommand name the prefix is "zucomm:".
        QTest::newRow("unknown subcommand")
            << QStringList{"sweep"} << 2 << "zucomm: unknown subcommand \"sweep\"";
    }
    // Every problem in the table above is reported on exactly one line of standard error.
    void portProblemsAreOneLine() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, start);
        const Ran r = zucomm(args);
        QCOMPARE(r.code, code);
        // startsWith, so rows can leave the tail of a message open.
        QVERIFY2(r.err.startsWith(start), qPrintable(r.err));
        // Exactly one newline: one line, with no second line of detail.
        QCOMPARE(r.err.count('\n'), 1);
    }

    // zusim with no arguments; the pty is then closed to the user zucomm runs as.
    void portWithoutPermission() {
        Zusim sim;
        // Default line and devices, so --line below is the ASCII setting.
        QVERIFY(sim.start({}, nextLink()));
        // Owner read and write only: closed to everyone else.
        QVERIFY(
            QFile::setPermissions(sim.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Exit code 3 is expected before any request is sent, so the address and register are
        // placeholders.
        QStringList args{"read",      "--port", sim.path(),   "--line", kAsciiLine,
                         "--address", "1",      "--register", "1"};
        QString program = ZucommPath();
        // Root can open the device whatever its mode, so the run is made as the user nobody
        // through runuser, which puts its own options in front of the zucomm command.
        if (::geteuid() == 0) {
            // Root opens any device: ask as a user who does not own the terminal.
            program = QStandardPaths::findExecutable("runuser");
            if (program.isEmpty())
                QSKIP("running as root without runuser");
            // "--" ends runuser's own options; zucomm's arguments follow unchanged.
            args = QStringList{"-u", "nobody", "--", ZucommPath()} << args;
        } else if (QFileInfo(sim.path()).ownerId() == ::geteuid()) {
            // As the owner, even the owner's rights are removed, so the open fails for this user
            // too.
            QVERIFY(QFile::setPermissions(sim.path(), QFileDevice::Permissions{}));
        }
        // Working directory "/" so no SETDT.$$$ applies and the user nobody can enter it.
        const Ran r = RunProgram(program, args, QStringLiteral("/"), env_);
        // Exit code 3, as for other port problems.
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.startsWith("zucomm read: Permission denied on " + sim.path()),
                 qPrintable(r.err));
        // One line only, like the other port errors.
        QCOMPARE(r.err.count('\n'), 1);
    }

    // Each row writes results to standard output: one read, one write, and a monitor run.
    void resultsToAFullDiscFail_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("read") << QStringList{"read", "--port",     "sim",   "--address",
                                             "1",    "--register", "0x4701"};
        QTest::newRow("write") << QStringList{"write",      "--port", "sim",     "--address", "1",
                                              "--register", "0x4701", "--value", "1000"};
        QTest::newRow("monitor") << QStringList{"monitor", "--port",    "sim", "--address",
                                                "1",       "--seconds", "20"};
    }
    // Standard output goes to /dev/full, where every write fails with "No space left on device".
    void resultsToAFullDiscFail() {
        QFETCH(QStringList, args);
        // The 15 s limit is shorter than the monitor's 20 s, so the monitor row must stop on the
        // failed write or it is killed and reports -1.
        const Ran r =
            RunProgram(ZucommPath(), args, work_.path(), env_, 15000, QStringLiteral("/dev/full"));
        // The message names the subcommand from args[0] and carries the system's error text.
        QCOMPARE(r.err, "zucomm " + args[0] +
                            ": the results could not be written to standard output: No space "
                            "left on device\n");
        // Exit code 7, the same as a record file that cannot be created.
        QCOMPARE(r.code, 7);
    }

    // The far end of the pty goes away under a running monitor, and only SIGTERM ends the run.
    void monitorWaitsForAPtyWhoseFarEndClosedUntilCtrlC() {
        Zusim sim;
        QVERIFY(sim.start({}, nextLink()));
        // --seconds 30 is longer than the test lasts, so only the SIGTERM below ends it.
        Running monitor({"monitor", "--port", sim.path(), "--address", "1", "--seconds", "30"},
                        work_.path(), env_);
        // On failure, waitFor with 0 returns what was collected without waiting more.
        QVERIFY2(monitor.waitFor("family=A", 10000).contains("family=A"),
                 qPrintable(monitor.waitFor("family=A", 0)));
        // Stopping zusim closes the far end of the pty the monitor has open.
        sim.stop(); // the program at the far end goes
        // One " line=lost" line is expected within 10 s.
        const QString out = monitor.waitFor(" line=lost", 10000);
        // The loss line carries a time stamp and a quoted reason; capture 1 is the reason.
        static const QRegularExpression lost(
            QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} line=lost reason=\"([^\"]*)\"\n"));
        const auto m = lost.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // The reason names the device and says its far end was closed.
        QVERIFY2(m.captured(1).startsWith(sim.path() + " was closed at its far end"),
                 qPrintable(m.captured(1)));
        // The reason is worded for people rather than naming a system call.
        QVERIFY2(!m.captured(1).contains("ioctl"), qPrintable(m.captured(1)));
        // It waits for the line, trying again, until Ctrl-C (SIGTERM) ends it.
        QTest::qWait(2500);
        // Still running 2.5 s later: losing the line does not end the monitor.
        QVERIFY(monitor.running());
        // SIGTERM counts as a normal end: exit code 0 and nothing on standard error.
        const Ran r = monitor.finish(true, 10000);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // One loss only, no matter how many tries failed afterwards; with zusim gone, no return.
        QCOMPARE(r.out.count(" line=lost"), 1);
        QVERIFY(!r.out.contains(" line=back"));
    }

    void monitorThroughADeviceServer_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("ASCII") << kAsciiLine;
        QTest::newRow("RTU") << kRtuLine;
    }
    // The same monitor run as on a pty, through zusim as a TCP device server.
    void monitorThroughADeviceServer() {
        QFETCH(QString, line);
        Zusim sim;
        // No --device, so zusim's default controllers A, B and C sit at addresses 1 to 3.
        QVERIFY(sim.startTcp({"--line", line}));
        const Ran r = zucomm({"monitor", "--port", sim.path(), "--line", line, "--address", "1",
                              "--address", "2", "--address", "3", "--seconds", "3"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The header names the device and the line setting, separated by ", ".
        QVERIFY2(r.out.startsWith("# zucomm monitor on " + sim.path() + ", " + line),
                 qPrintable(r.out));
        // Each address gets at least two status lines in 3 s.
        const auto lines = StatusLines(r.out);
        for (int a : {1, 2, 3}) {
            QVERIFY2(lines.count(a) >= 2, qPrintable(r.out));
            QCOMPARE(lines.value(a).captured(2), QString(QChar('A' + a - 1)));
            QCOMPARE(lines.value(a).captured(4), QStringLiteral("100.0"));
        }
        QVERIFY(!r.out.contains("error="));
    }

    // A scan through a device server: baud and framing are fixed, since the server speaks to its
    // line in its own setting.
    void scanThroughADeviceServerSaysWhatItCannotTell() {
        Zusim sim;
        QVERIFY(sim.startTcp({}));
        // Everything is given, so the scan has only the addresses 1 to 16 to try.
        const Ran r = zucomm({"scan", "--port", sim.path(), "--addresses", "1-16", "--baud", "9600",
                              "--parity", "E", "--bits", "7", "--stop", "1", "--format", "ASCII"},
                             60000);
        // The first text on standard error is a note that the server's own setting cannot be
        // probed.
        QVERIFY2(r.err.startsWith("zucomm scan: note: a device server talks to its line in its "
                                  "own setting"),
                 qPrintable(r.err));
        // The three default controllers, each reported with the setting that was asked for.
        QCOMPARE(r.out, QStringLiteral("address=1 line=9600,7,E,1,ASCII\n"
                                       "address=2 line=9600,7,E,1,ASCII\n"
                                       "address=3 line=9600,7,E,1,ASCII\n"));
        QCOMPARE(r.code, 0);
    }

    // A port that was free a moment ago and is closed now, so connecting to it is refused.
    void refusedDeviceServerIsAPortError() {
        // Listening on port 0 makes the system choose a free port.
        QTcpServer probe; // a port that was free a moment ago, and refuses now
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Read before close, while the port is known.
        const quint16 port = probe.serverPort();
        const QString device = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
        // Closed again: connections to this port are now refused, unless another program happens
        // to take it in between.
        probe.close();
        // A register number of 1: the run must fail at connecting, before any request.
        const Ran r = zucomm({"read", "--port", device, "--address", "1", "--register", "1"});
        QCOMPARE(r.code, 3);
        // Both %1 are replaced by the same port number, once in the address and once in the
        // question.
        QCOMPARE(r.err, QStringLiteral("zucomm read: The device server at 127.0.0.1:%1 refused "
                                       "the connection. Is %1 the TCP port of its serial line, "
                                       "and is no other program connected to it?\n")
                            .arg(port));
        // monitor exits with the same code 3, without polling.
        const Ran m = zucomm({"monitor", "--port", device, "--seconds", "5"});
        QCOMPARE(m.code, 3);
        QVERIFY2(m.err.contains("refused the connection"), qPrintable(m.err));
    }

    // A device server that drops its connection every 2 s: the monitor says
    // so once per loss and once per return, and polls the same controllers on.
    void monitorGetsADroppedConnectionBack() {
        // --drop-after 2 makes zusim close its connection every 2 s; over 7 s there are several
        // losses.
        Zusim sim;
        // Families B at 1 and C at 2.
        QVERIFY(sim.startTcp(
            {"--device", "B:1", "--device", "C:2", "--wire-time", "--drop-after", "2"}));
        // Seven seconds with two addresses.
        const Ran r = zucomm({"monitor", "--port", sim.path(), "--address", "1", "--address", "2",
                              "--seconds", "7"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // The losses and returns alternate, starting with a loss, and there is at least one.
        const int losses = AlternatingLossesAndReturns(r.out);
        QVERIFY2(losses >= 1, qPrintable(r.out));
        QVERIFY2(r.out.contains("reason=\"The device server at 127.0.0.1:"), qPrintable(r.out));
        QVERIFY2(r.out.contains(" closed the connection"), qPrintable(r.out));
        // Only the part after the first return is checked, so status lines from before the loss do
        // not count.
        const QString afterBack = r.out.mid(r.out.indexOf(" line=back"));
        // After a return, both controllers are polled again with their own families.
        const auto lines = StatusLines(afterBack);
        QVERIFY2(lines.count(1) >= 1 && lines.count(2) >= 1, qPrintable(r.out));
        QCOMPARE(lines.value(1).captured(2), QStringLiteral("B"));
        QCOMPARE(lines.value(2).captured(2), QStringLiteral("C"));
        // A lost connection is not a controller error: no address is dropped and no error line
        // appears.
        QVERIFY(!r.out.contains("dropped="));
        QVERIFY(!r.out.contains("error="));
    }

    // zusim stopped and started again at the same link path, as an adapter
    // pulled out and plugged back in under its /dev/serial/by-id name.
    void monitorGetsAPtyBackAtTheSameLink() {
        // One link for both zusims, so the monitor can open the same name again.
        const QString link = nextLink();
        // Held through unique_ptr so it can be destroyed and replaced while the monitor keeps
        // running.
        auto sim = std::make_unique<Zusim>();
        QVERIFY(sim->start({"--device", "B:1", "--device", "C:2"}, link));
        Running monitor(
            {"monitor", "--port", link, "--address", "1", "--address", "2", "--seconds", "20"},
            work_.path(), env_);
        QVERIFY(monitor.waitFor("family=C", 10000).contains("family=C"));
        // Destroying it stops zusim, which closes the far end and removes the device behind the
        // link.
        sim.reset();
        // The monitor notices the loss within 10 s.
        QVERIFY(monitor.waitFor(" line=lost", 10000).contains(" line=lost"));
        QTest::qWait(1500); // away for a while: tries fail meanwhile
        // A new zusim at the same link, with the same devices.
        sim = std::make_unique<Zusim>();
        QVERIFY(sim->start({"--device", "B:1", "--device", "C:2"}, link));
        // The monitor finds the link again and reports the return within 15 s.
        QVERIFY(monitor.waitFor(" line=back", 15000).contains(" line=back"));
        // Waits for text that never comes: this simply gathers 2.5 s more output after the return.
        const QString out = monitor.waitFor("NO SUCH TEXT", 2500);
        const Ran r = monitor.finish(true, 10000);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // Exactly one loss, followed by one return.
        QCOMPARE(AlternatingLossesAndReturns(r.out), 1);
        // After the return both addresses have status lines; the monitor did not drop them.
        const auto lines = StatusLines(out.mid(out.indexOf(" line=back")));
        QVERIFY2(lines.count(1) >= 1 && lines.count(2) >= 1, qPrintable(out));
        QVERIFY(!r.out.contains("dropped="));
    }

    // The recorder's file through a loss and a return: values, then the drop
    // marker of both slots for the gap, then values again.
    void recordMarksTheGap_data() {
        // true runs the test through a device server that drops its connection; false through a
        // pty that goes away and comes back.
        QTest::addColumn<bool>("tcp");
        QTest::newRow("device server dropping its connection") << true;
        QTest::newRow("pty gone and back at the same link") << false;
    }
    // Each variant must produce a record file with values, a gap marked as errors in both slots,
    // and values again.
    void recordMarksTheGap() {
        QFETCH(bool, tcp);
        QTemporaryDir dir;
        const QString rec = dir.filePath("gap.rec");
        // Families B at 1 and C at 2, shared by the first and any later zusim.
        const QStringList devices{"--device", "B:1", "--device", "C:2", "--wire-time"};
        // Held through unique_ptr so the pty variant can replace it.
        auto sim = std::make_unique<Zusim>();
        const QString link = nextLink();
        // The TCP variant drops its connection every 2.2 s; the pty variant uses the link so the
        // name survives a restart.
        QVERIFY(tcp ? sim->startTcp(QStringList(devices) << "--drop-after"
                                                         << "2.2")
                    : sim->start(devices, link));
        // The TCP run lasts 5.5 s and the pty run 10 s, leaving room for the 3.2 s of waits below.
        Running record({"record", "--port", tcp ? sim->path() : link, "--address", "1", "--address",
                        "2", "--period", "0.5", "--seconds", tcp ? "5.5" : "10", "--out", rec},
                       work_.path(), env_);
        // The pty variant makes its own gap: after the first cycle line, 1.2 s of values, 2 s with
        // no zusim, then a new zusim at the same link.
        if (!tcp) {
            QVERIFY(record.waitFor(" 1=", 10000).contains(" 1="));
            QTest::qWait(1200);
            // Destroying zusim removes the device behind the link; the recorder then writes Err.
            sim.reset();
            QTest::qWait(2000);
            // Back at the same link, so the recorder finds its line again.
            sim = std::make_unique<Zusim>();
            QVERIFY(sim->start(devices, link));
        }
        // Waits for the run to end on its own --seconds, up to 30 s.
        const Ran r = record.finish(false, 30000);
        QCOMPARE(r.code, 0);
        // Told once per loss and once per return, in turn, on standard error.
        static const QRegularExpression told(
            QStringLiteral("(recording goes on, Err until the line answers\\)|The line is back: "
                           "recording goes on)\n"));
        // Each message found becomes "lost" or "back", in the order printed.
        QStringList said;
        // Messages are matched only on standard error, whose order of losses and returns is
        // checked.
        for (auto it = told.globalMatch(r.err); it.hasNext();)
            said << (it.next().captured(1).startsWith("The line") ? "back" : "lost");
        // At least one loss and one return, the loss first.
        QVERIFY2(said.size() >= 2 && said[0] == "lost" && said[1] == "back", qPrintable(r.err));
        // No two neighbouring messages are the same, so losses and returns alternate.
        for (int i = 1; i < said.size(); ++i)
            QVERIFY2(said[i] != said[i - 1], qPrintable(r.err));

        zu::RecordFileReader file;
        QVERIFY(!file.open(rec));
        const zu::RecordWindow w = file.read(0);
        QCOMPARE(std::int64_t(w.records.size()), file.recordCount());
        QCOMPARE(file.recordCount(), std::int64_t(r.out.count('\n') - 1)); // a line a record
        // Values (V), the marker in both slots (G), and at the edges a cycle
        // the loss or the return cut in two (P).
        QString shape;
        // One letter per record from how many of the two slots hold the error value: 0 gives V, 2
        // gives G, 1 gives P.
        for (const zu::RecordSample& s : w.records) {
            const int marked =
                (s.value[0] == zu::RecordErrorValue) + (s.value[1] == zu::RecordErrorValue);
            shape += QLatin1Char(marked == 0 ? 'V' : marked == 2 ? 'G' : 'P');
        }
        // For example "VVVPGGGGVVV" matches. The TCP pattern is left open at the end because the
        // server keeps dropping every 2.2 s and a second gap may begin before the 5.5 s are up.
        const QRegularExpression expected(tcp ? QStringLiteral("^V+P?G+P?V+")
                                              : QStringLiteral("^V+P?G+P?V+$"));
        QVERIFY2(expected.match(shape).hasMatch(), qPrintable(shape));
        // At least one printed cycle shows both addresses as Err.
        QVERIFY(r.out.contains(QRegularExpression(" 1=Err 2=Err\n")));
    }

    // A SETDT.$$$ that cannot be read is noted on standard error and the default line is used.
    void settingFileWithoutReadPermissionIsNoted() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Other users may enter and list the directory, so the user nobody reaches the file and
        // fails only on the file itself.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        // Written into the run's own working directory, so zucomm finds it there.
        QFile setting(dir.filePath("SETDT.$$$"));
        QVERIFY(setting.open(QIODevice::WriteOnly));
        // The same value as in lineSettingFromSetdtAndPortFromTheMap.
        setting.write("946"); // RTU: the built-in line would not answer
        setting.close();
        // No permissions at all, even for the owner.
        QVERIFY(QFile::setPermissions(setting.fileName(), QFileDevice::Permissions{}));
        QStringList args{"read", "--port", "sim", "--address", "2", "--register", "0x4701"};
        QString program = ZucommPath();
        // Root reads any file, so the run is made as nobody; otherwise the file is closed even to
        // its owner.
        if (::geteuid() == 0) {
            // Root reads any file: ask as a user who does not own it.
            program = QStandardPaths::findExecutable("runuser");
            if (program.isEmpty())
                QSKIP("running as root without runuser");
            args = QStringList{"-u", "nobody", "--", ZucommPath()} << args;
        }
        // The working directory is the one holding the unreadable file.
        const Ran r = RunProgram(program, args, dir.path(), env_);
        // The note names the file, the reason and the line it falls back to.
        QCOMPARE(r.err, "zucomm read: note: " + setting.fileName() +
                            " cannot be read (Permission denied); using 9600,7,E,1,ASCII\n");
        // The read succeeds on the default ASCII line: the note is not an error.
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("0x4701 = 1000 (0x03E8, signed 1000)\n"));
    }

    // Backing up one controller and cloning it onto another through ptys:
    // upload, par show, download, upload again; par diff finds nothing.
    void cloneAControllerThroughPtys() {
        // A setting not used elsewhere, given on both sides.
        const QString line = QStringLiteral("38400,8,N,1,RTU");
        // Two zusims on separate ptys: the source at address 1, the target at address 4, both
        // family B.
        Zusim source, target;
        QVERIFY(source.start({"--line", line, "--device", "B:1"}, nextLink()));
        QVERIFY(target.start({"--line", line, "--device", "B:4"}, nextLink()));
        const Ran w = zucomm({"write", "--port", source.path(), "--line", line, "--address", "1",
                              "--register", "0x4701", "--value", "555"});
        QCOMPARE(w.code, 0);
        // Both files in work_, deleted with it.
        const QString a = work_.filePath("source.par"), b = work_.filePath("target.par");
        // Up to 60 s for an upload, which reads many registers.
        const Ran up = zucomm(
            {"upload", "--port", source.path(), "--line", line, "--address", "1", "--out", a},
            60000);
        QCOMPARE(up.code, 0);
        QCOMPARE(up.out, QString("ZUB V1.52 parameters successful upload into buffer\n"));
        QVERIFY(up.err.contains("UPLOAD 90 %"));
        // An upload file is 260 bytes.
        QCOMPARE(QFileInfo(a).size(), qint64(260));
        const Ran show = zucomm({"par", "show", a});
        QCOMPARE(show.code, 0);
        // The 555 written before shows as 55.5, in tenths.
        QVERIFY2(show.out.contains("0x4701 SV = 55.5\n"), qPrintable(show.out));

        // A file compared with itself is the same: exit code 0.
        const Ran other = zucomm({"par", "diff", a, a});
        QCOMPARE(other.code, 0);
        // The file is a positional argument; there is no --out for download.
        const Ran down = zucomm(
            {"download", "--port", target.path(), "--line", line, "--address", "4", a}, 60000);
        // Progress goes to standard error.
        QCOMPARE(down.err.contains("WRITE TO SELECTED DEVICE"), true);
        QCOMPARE(down.code, 0);
        const Ran sv = zucomm({"read", "--port", target.path(), "--line", line, "--address", "4",
                               "--register", "0x4701"});
        QCOMPARE(sv.err, QString());
        // The value came over from the source: 555 is 0x022B.
        QCOMPARE(sv.out, QString("0x4701 = 555 (0x022B, signed 555)\n"));
        const Ran again = zucomm(
            {"upload", "--port", target.path(), "--line", line, "--address", "4", "--out", b},
            60000);
        QCOMPARE(again.code, 0);
        // Exit code 0 when the two files do not differ, so the clone is complete.
        const Ran diff = zucomm({"par", "diff", a, b});
        QVERIFY2(diff.code == 0, qPrintable(diff.out));
    }

    // A schedule pushed into a family-C controller and read back from it:
    // the file that comes back is the one that went in, byte for byte.
    void rampSoakWriteThenReadThroughAPty() {
        // The same 38400 RTU setting as the clone test.
        const QString line = QStringLiteral("38400,8,N,1,RTU");
        Zusim sim;
        QVERIFY(sim.start({"--line", line, "--device", "C:7"}, nextLink()));
        // Laid out by hand: step counts, loop counts, links, 64 steps of set
        // value and time (high byte first), the start pattern, the marker.
        QByteArray program;
        // 8 step counts: 0, 3, 6, 1, 4, 7, 2, 5.
        for (int p = 0; p < 8; ++p)
            program += char((p * 3) % 8);
        // 8 loop counts: 0, 12, 24 and so on up to 84.
        for (int p = 0; p < 8; ++p)
            program += char(p * 12);
        // 8 links: 1 for the first pattern, 8 for the others.
        for (int p = 0; p < 8; ++p)
            program += char(p == 0 ? 1 : 8);
        // 64 steps of 4 bytes each, 256 bytes in all.
        for (int k = 0; k < 64; ++k) {
            // Step 1 is set to -255 so a negative value is checked later; the others spread over
            // -500 to 1999. For example, k = 2 gives 226 - 500 = -274 and minutes 74.
            const int sv = k == 1 ? -255 : (k * 113) % 2500 - 500, minutes = (k * 37) % 901;
            // High byte first: -255 is 0xFF01, so it is stored as 0xFF then 0x01.
            program += char((sv >> 8) & 0xFF);
            program += char(sv & 0xFF);
            // Minutes never pass 900, so the high byte is 0 to 3.
            program += char(minutes >> 8);
            program += char(minutes & 0xFF);
        }
        // The last five bytes of the file, stored as given.
        program += QByteArray::fromHex("0355AA1234");
        // 8 + 8 + 8 + 256 + 5 = 285 bytes.
        QCOMPARE(program.size(), 285);
        // Both files in work_; "$" in the name is an ordinary character here.
        const QString sent = work_.filePath("schedule.r$s"), back = work_.filePath("back.r$s");
        QFile f(sent);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        f.close();

        // The file is a positional argument.
        const Ran write = zucomm(
            {"rampsoak", "write", "--port", sim.path(), "--line", line, "--address", "7", sent},
            60000);
        QCOMPARE(write.code, 0);
        // The count of registers written is stated on standard output.
        QCOMPARE(write.out, sent + " written to address 7 (153 registers)\n");
        QVERIFY(write.err.contains("Writing Now 90 %"));
        // Register 0x4782 is read back to check step 1's value on its own.
        const Ran sv = zucomm({"read", "--port", sim.path(), "--line", line, "--address", "7",
                               "--register", "0x4782"});
        // 65281 = 0xFF01, signed -255: the negative value survived the write.
        QCOMPARE(sv.out, QString("0x4782 = 65281 (0xFF01, signed -255)\n")); // step 1: -25.5
        const Ran read = zucomm({"rampsoak", "read", "--port", sim.path(), "--line", line,
                                 "--address", "7", "--out", back},
                                60000);
        QCOMPARE(read.code, 0);
        QCOMPARE(read.out, "program of address 7 saved to " + back + "\n");
        QFile b(back);
        QVERIFY(b.open(QIODevice::ReadOnly));
        // Read back, the whole file equals what was sent, byte for byte.
        QCOMPARE(b.readAll(), program);
        const Ran show = zucomm({"rampsoak", "show", back});
        QCOMPARE(show.code, 0);
        // show decodes the read-back file; the chain line is one of its outputs.
        QVERIFY2(show.out.contains("chain: Pattern 3 -> Prog End\n"), qPrintable(show.out));
    }

    // Exit code 0 for top-level help, help per subcommand, and the version.
    void helpAndVersion() {
        const Ran top = zucomm({"--help"});
        QCOMPARE(top.code, 0);
        // Top-level help mentions the main subcommands, the common options and the exit codes.
        for (const char* word : {"monitor", "read", "write", "--port", "--line", "Exit status"})
            QVERIFY2(top.out.contains(word), word);
        // Each subcommand's help starts with its own usage line.
        for (const char* sub : {"monitor", "read", "write"}) {
            const Ran h = zucomm({sub, "--help"});
            QCOMPARE(h.code, 0);
            QVERIFY(h.out.startsWith(QStringLiteral("Usage: zucomm ") + sub));
        }
        // The version line starts with the program name.
        const Ran v = zucomm({"--version"});
        QCOMPARE(v.code, 0);
        QVERIFY(v.out.startsWith("zucomm "));
    }

    // Skipped where mbpoll is not installed.
    void agreesWithMbpoll() {
        const QString mbpoll = QStandardPaths::findExecutable("mbpoll");
        // QSKIP ends the test here, and it counts as skipped, not failed.
        if (mbpoll.isEmpty())
            QSKIP("mbpoll is not installed");
        Zusim sim;
        const QString link = nextLink();
        // Family B at address 1 on RTU 19200.
        QVERIFY(sim.start({"--line", kRtuLine, "--device", "B:1"}, link));
        // mbpoll counts references from 1: 0x4708 is reference 18185.
        const QStringList mb{"-m", "rtu",  "-a", "1", "-b", "19200",
                             "-P", "none", "-t", "4", "-1", "-q"};
        // Reads eight registers from reference 18185; the pty is the last argument.
        const Ran theirs = RunProgram(mbpoll,
                                      QStringList(mb) << "-r"
                                                      << "18185"
                                                      << "-c"
                                                      << "8" << link,
                                      work_.path(), env_);
        QCOMPARE(theirs.code, 0);
        const Ran ours = zucomm({"read", "--port", link, "--line", kRtuLine, "--address", "1",
                                 "--register", "0x4708", "--count", "8"});
        QCOMPARE(ours.code, 0);
        QStringList theirValues, ourValues;
        static const QRegularExpression mbLine("^\\[(\\d+)\\]:\\s+(-?\\d+)",
                                               QRegularExpression::MultilineOption);
        for (auto it = mbLine.globalMatch(theirs.out); it.hasNext();) {
            // mbpoll's "[18185]: 1000" becomes "18184=1000", a zero-based decimal address.
            const auto m = it.next();
            theirValues
                << QStringLiteral("%1=%2").arg(m.captured(1).toInt() - 1).arg(m.captured(2));
        }
        // Only the unsigned value after "=" is taken from zucomm's lines.
        static const QRegularExpression ourLine("^0x([0-9A-F]{4}) = (\\d+) ",
                                                QRegularExpression::MultilineOption);
        // zucomm's "0x4708 = 1000 (...)" becomes "18184=1000", the hex address converted to
        // decimal.
        for (auto it = ourLine.globalMatch(ours.out); it.hasNext();) {
            // Both lists now use the same form, so they compare directly.
            const auto m = it.next();
            ourValues
                << QStringLiteral("%1=%2").arg(m.captured(1).toInt(nullptr, 16)).arg(m.captured(2));
        }
        // zucomm gave all eight registers.
        QCOMPARE(ourValues.size(), 8);
        // Same addresses and values, in the same order.
        QCOMPARE(ourValues, theirValues);

        // Each side writes, the other reads it back.
        QCOMPARE(RunProgram(mbpoll,
                            QStringList(mb) << "-r"
                                            << "18178" << link << "777",
                            work_.path(), env_)
                     .code,
                 0);
        // mbpoll's write of 777 to reference 18178, which is 0x4701 + 1, reads back through zucomm
        // as 0x0309.
        QCOMPARE(zucomm({"read", "--port", link, "--line", kRtuLine, "--address", "1", "--register",
                         "0x4701"})
                     .out,
                 QStringLiteral("0x4701 = 777 (0x0309, signed 777)\n"));
        // Then the other way round: zucomm writes 555.
        QCOMPARE(zucomm({"write", "--port", link, "--line", kRtuLine, "--address", "1",
                         "--register", "0x4701", "--value", "555"})
                     .code,
                 0);
        // Without a value after the device, mbpoll reads instead of writing.
        const Ran check = RunProgram(mbpoll,
                                     QStringList(mb) << "-r"
                                                     << "18178" << link,
                                     work_.path(), env_);
        // mbpoll sees the 555 zucomm wrote.
        QVERIFY2(check.out.contains(QRegularExpression("\\[18178\\]:\\s+555")),
                 qPrintable(check.out));
    }
};

// A main with no GUI application, matching the command line's need for no display.
QTEST_GUILESS_MAIN(TestCliEndToEnd)
#include "tst_cli_e2e.moc"
