/*
 * Runs the record subcommand: it samples the process value of up to RecSlots controllers with the
 * recorder window's acquisition and prints one line per cycle. It checks the addresses, period,
 * duration and output files before any link opens. It then runs RecorderAcquisition with a
 * headless view and a chart that does nothing, inside a QEventLoop. onSampleRecord decodes each
 * closed record into closed and appends it to the .rec and CSV files. onCycleClosed prints a line
 * from closed. onStopped, the Ctrl-C watch and the optional timer all end through endWith, where
 * the first call sets the exit status. After the loop the acquisition is closed before the files.
 */
#include "cli/record_command.h"

#include "cli/command_setup.h"
#include "cli/signal_watch.h"
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "device/record_file.h"
#include "recorder/logic/recorder_acquisition.h"
#include "recorder/logic/recorder_state.h"

#include <QEventLoop>
#include <QTextStream>

namespace zu::cli {

namespace {

// One year in seconds, 31,536,000, is the largest --seconds accepted.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;
// The recorder's SampleTime spin box goes no further.
constexpr int kMaxPeriod = 3600;

// The recorder window's face without a window: the address boxes and the
// period come from the options, error texts go to standard error.
class HeadlessRecorderView : public RecorderView {
  public:
    // The addresses and period are fixed for the whole run. Only non-empty error texts reach
    // errorLine.
    HeadlessRecorderView(const std::array<int, RecSlots>& addresses, int sampleTime,
                         std::function<void(const QString&)> errorLine)
        : addresses_(addresses), sampleTime_(sampleTime), errorLine_(std::move(errorLine)) {}
    void ShowAcquiring(bool) override {}
    void SetErrMess(const QString& text) override {
        if (!text.isEmpty())
            errorLine_(text);
    }
    void SetLoopCnt(const QString&) override {}
    void PaintAddressBox(int, RecAddressColour) override {}
    void SetControlEnabled(RecControl, bool) override {}
    // Keeps the last message. After a start or stop, a non-empty message is read as a port failure
    // and not as dropped addresses.
    void ShowMessage(const QString& text) override { message = text; }
    // Slots beyond the given addresses hold 0, because the array is zero-filled before parsing.
    int ComAddr(int slot) const override { return addresses_[std::size_t(slot)]; }
    int SampleTime() const override { return sampleTime_; }
    QString message;

  private:
    std::array<int, RecSlots> addresses_;
    int sampleTime_;
    std::function<void(const QString&)> errorLine_;
};

// There is nothing to draw: the lines are printed from the records.
class NoChart : public RecorderChartLink {
  public:
    void StoreChartValue(int) override {}
    void StoreChartTime(int, int, int, int) override {}
    void PlotLatest() override {}
    void DrawChartFrame() override {}
    void ClearChartValue(int, int) override {}
    void StoreChartError(int) override {}
};

QString TimeText(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

int RunRecord(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("record"),
         QStringLiteral("--port PORT --address N [--address M]... [--period SECONDS|0.5] "
                        "[--seconds S] [--line LINE]"),
         QStringLiteral(
             "Samples the process value of up to ten controllers at a fixed period with the "
             "recorder window's own acquisition (register 0x4700 of each, one after the "
             "other). One line is printed per completed cycle, the time of day and each "
             "address with its value in tenths shown with one decimal:\n"
             "  12:00:03.125 1=25.3 7=-4.2 9=Err\n"
             "Errors go to standard error with the recorder's texts as they happen,\n"
             "  12:00:04.200 DEVICE  3Received data time out error\n"
             "and the third failure of an address since the start drops it for good (Err). "
             "A line lost after controllers have answered (an adapter pulled out, a device "
             "server's connection dropped) is tried again after 1 s, then less often up to every "
             "10 s; meanwhile every cycle is recorded with Err for every address, and recording "
             "goes on when the line answers. "
             "Runs until S seconds have passed or Ctrl-C; ends with status 4 when every "
             "address was dropped, 3 when the port fails or the line is lost before any "
             "controller answered.\n"
             "With --out every cycle is also appended to a .rec file as it closes, each "
             "record on the disc before the next cycle; a file that cannot be written is "
             "reported once on standard error and recording goes on (the status is then 7). "
             "With --csv the same records go to a CSV file as they close (record number, "
             "time of day with the millisecond byte, each address's value in degrees).\n\n"
             "Example: zucomm record --port sim --address 1 --address 2 --period 0.5 "
             "--seconds 10")});
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Modbus address 1..247 of a controller; give it up to ten times."),
        QStringLiteral("N"));
    const QCommandLineOption period(
        QStringLiteral("period"),
        QStringLiteral("Seconds between cycles, 1..3600, or 0.5 (default: 1)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Stop after S seconds (decimals allowed); "
                                                    "without it, run until Ctrl-C."),
                                     QStringLiteral("S"));
    const QCommandLineOption outFile(
        QStringLiteral("out"),
        QStringLiteral("Also write the recording to this .rec file (replaced if it exists)."),
        QStringLiteral("FILE.rec"));
    const QCommandLineOption csvFile(
        QStringLiteral("csv"),
        QStringLiteral("Also write the recording as CSV to this file (replaced if it exists)."),
        QStringLiteral("FILE.csv"));
    for (const QCommandLineOption* o : {&address, &period, &seconds, &outFile, &csvFile})
        cmd.parser().addOption(*o);
    if (auto done = cmd.parse(args, out, err))
        return *done;
    QCommandLineParser& p = cmd.parser();

    const QStringList given = p.values(address);
    if (given.isEmpty())
        return cmd.fail(err, ExitUsage, QStringLiteral("--address is missing"));
    if (given.size() > RecSlots)
        return cmd.fail(
            err, ExitUsage,
            QStringLiteral("at most %1 addresses, one per recorder slot").arg(RecSlots));
    // Zero-filled, so unused slots stay 0 both in the view and in the file header.
    std::array<int, RecSlots> addresses{};
    for (int i = 0; i < given.size(); ++i) {
        const auto a = ParseNumber(given[i], 1, 247);
        if (!a)
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--address must be 1..247, not \"%1\"").arg(given[i]));
        addresses[std::size_t(i)] = int(*a);
    }
    // sampleTime 0 stands for 0.5 s. Both "0.5" and "0" select it, and the header line prints it
    // as 0.5.
    int sampleTime = 1;
    if (p.isSet(period)) {
        const QString v = p.value(period).trimmed();
        const auto whole = ParseNumber(v, 1, kMaxPeriod);
        // A repeated --period is only accepted when it is 0.5 or 0; a whole number must be given
        // once.
        if (v == QLatin1String("0.5") || v == QLatin1String("0"))
            sampleTime = 0;
        else if (whole && p.values(period).size() == 1)
            sampleTime = int(*whole);
        else
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--period must be 0.5 or whole seconds 1..%1, not "
                                           "\"%2\"")
                                .arg(kMaxPeriod)
                                .arg(p.values(period).join(QLatin1Char(' '))));
    }
    // A record file's header keeps the period in one byte, 0..99 seconds.
    if ((p.isSet(outFile) || p.isSet(csvFile)) && sampleTime > RecFileMaxSampleTime)
        return cmd.fail(err, ExitUsage,
                        QStringLiteral("--period above %1 s cannot be kept in a record file")
                            .arg(RecFileMaxSampleTime));
    std::int64_t runMs = -1;
    if (p.isSet(seconds)) {
        bool ok = false;
        const double s = p.value(seconds).toDouble(&ok);
        if (!ok || !(s > 0) || s > kMaxSeconds || p.values(seconds).size() > 1)
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--seconds must be a number of seconds above 0, not "
                                           "\"%1\"")
                                .arg(p.values(seconds).join(QLatin1Char(' '))));
        // Rounded to the nearest millisecond: 1.5 gives 1500 and 2.0004 gives 2000. -1 means no
        // time limit.
        runMs = std::int64_t(s * 1000 + 0.5);
    }

    int code = ExitUsage;
    auto link = cmd.link(err, &code);
    if (!link)
        return code;
    Clock& clock = *link->clock;
    AppState& app = *link->app;
    ReplyGathering replies(app);
    RecorderState rec;

    QEventLoop loop;
    bool ended = false;
    int exitCode = ExitOk;
    QString endMessage;
    // Only the first call counts, so a Ctrl-C after the timer or after a stop cannot replace the
    // status or message already chosen.
    const auto endWith = [&](int c, const QString& why) {
        if (ended)
            return;
        ended = true;
        exitCode = c;
        endMessage = why;
        loop.quit();
    };
    // Error texts are printed at once, each after the time of day.
    HeadlessRecorderView view(addresses, sampleTime, [&](const QString& text) {
        err << TimeText(clock.timeOfDay()) << ' ' << text << '\n';
        err.flush();
    });
    NoChart chart;
    RecorderAcquisition acq(app, replies, rec, view, chart);
    RecFileHeader header;
    // Every slot goes into the header, unused ones as 0. Addresses 1..247 fit in one byte.
    for (int i = 0; i < RecSlots; ++i)
        header.address[std::size_t(i)] = std::uint8_t(addresses[std::size_t(i)]);
    // When a file is requested, the check above keeps the period within RecFileMaxSampleTime, so
    // it fits in one byte.
    header.sampleTime = std::uint8_t(sampleTime);
    RecordFileWriter file;
    RecordCsvWriter csv;
    bool fileFailed = false;
    // Marks the run as failed for its final status and prints the file's problem after the time of
    // day.
    const auto tell = [&](const RecFileProblem& problem) {
        fileFailed = true; // the acquisition goes on; that file is not written further
        err << TimeText(clock.timeOfDay()) << ' ' << QString::fromStdString(problem.line()) << '\n';
        err.flush();
    };
    // A file that cannot be created stops the command with ExitOutput before any sampling starts.
    if (p.isSet(outFile))
        if (const RecFileProblem problem = file.create(p.value(outFile), header))
            return cmd.fail(err, ExitOutput, QString::fromStdString(problem.line()));
    if (p.isSet(csvFile))
        if (const RecFileProblem problem = csv.create(p.value(csvFile), header))
            return cmd.fail(err, ExitOutput, QString::fromStdString(problem.line()));
    // Each file reports only its first problem; later failures of the same file are silent.
    bool outTold = false, csvTold = false;
    RecordSample closed; // the cycle just closed, as the files get it
    // Each record is decoded once and kept in closed, so the printed line shows the same values
    // the files got.
    acq.onSampleRecord = [&](const std::array<std::uint8_t, RecordSampleSize>& r) {
        const RecordSample sample = DecodeRecordSample(r);
        closed = sample;
        if (p.isSet(outFile))
            if (const RecFileProblem problem = file.append(sample); problem && !outTold) {
                outTold = true;
                tell(problem);
            }
        if (p.isSet(csvFile))
            if (const RecFileProblem problem = csv.append(sample); problem && !csvTold) {
                csvTold = true;
                tell(problem);
            }
    };
    // The line lists only the given addresses, in option order, each as address=value, for example
    // "12:00:03.125 1=25.3 7=-4.2 9=Err".
    acq.onCycleClosed = [&] {
        QString line = TimeText(clock.timeOfDay());
        for (int i = 0; i < given.size(); ++i) {
            const auto s = std::size_t(i);
            line += QLatin1Char(' ') + QString::number(addresses[s]) + QLatin1Char('=') +
                    QString::fromStdString(RecordValueText(closed.value[s]));
        }
        out << line << '\n';
        // A failed write to standard output ends the run with ExitOutput.
        if (const QString problem = OutputProblem(out); !problem.isEmpty())
            endWith(ExitOutput, problem);
    };
    // The acquisition stopped on its own. A message from the view means the port or line failed
    // (ExitPort); no message means every address was dropped (ExitTimeout).
    acq.onStopped = [&] {
        if (!view.message.isEmpty())
            endWith(ExitPort, PortOpenMessage(link->port, view.message));
        else
            endWith(ExitTimeout, QStringLiteral("every address was dropped"));
    };
    // Ctrl-C is a normal end, with status OK and no message.
    SignalWatch signalWatch([&](int) { endWith(ExitOk, {}); });

    QStringList shown;
    for (int i = 0; i < given.size(); ++i)
        shown << QString::number(addresses[std::size_t(i)]);
    // The line starts with '#' so it stands apart from the sample lines. If it cannot be written,
    // the command fails before sampling starts.
    out << "# zucomm record on " << link->port.shownName << ", " << FormatLineSpec(link->line)
        << ", address " << shown.join(QStringLiteral(", ")) << ", period "
        << (sampleTime == 0 ? QStringLiteral("0.5") : QString::number(sampleTime)) << " s\n";
    if (const QString problem = OutputProblem(out); !problem.isEmpty())
        return cmd.fail(err, ExitOutput, problem);

    // FormShow and StartBtClick act as opening the window and pressing Start. If acquisition is
    // not running afterwards and nothing ended the run, the port could not be opened.
    acq.FormShow();
    acq.StartBtClick();
    if (!rec.RecAcquiring && !ended)
        endWith(ExitPort, PortOpenMessage(link->port, view.message));
    TimerId stop = 0;
    // The timer is set only when --seconds gave a positive time.
    if (runMs > 0)
        stop = clock.callAfter(runMs, [&] { endWith(ExitOk, {}); });
    // A quit() before exec() does not stop a later exec(), so the loop is skipped when the run has
    // already ended.
    if (!ended)
        loop.exec();
    // Cancelled so the timer cannot fire after the locals it captures are gone.
    if (stop)
        clock.cancel(stop);
    acq.FormClose();
    file.close();
    csv.close();
    // cmd.fail prints the message; its return value is ignored because exitCode already holds the
    // status.
    if (!endMessage.isEmpty())
        cmd.fail(err, exitCode, endMessage);
    // A recording that did not reach its file is no success.
    return exitCode == ExitOk && fileFailed ? int(ExitOutput) : exitCode;
}

} // namespace zu::cli
