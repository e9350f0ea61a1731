/*
 * Runs the rampsoak subcommand, which moves a ramp/soak program between a .r$s file and one
 * controller, or prints a file as a table. RunRampSoak picks the verb: help, show (file only, no
 * port), or read/write, which go to Transfer. Transfer parses the options and, for a write, loads
 * the file before any link is opened. It then drives a TransferRun. The run's attach callback
 * builds RampSoakTransfers on the engine and hooks them in, and unhooks them when it gets a null
 * engine. ProgramProgress gathers what the transfers report; the run's two lambdas start the
 * transfer and then poll those results until the run is ended.
 */
#include "cli/rampsoak_command.h"

#include "cli/transfer_run.h"
#include "core/texts.h"
#include "device/ramp_soak_program.h"
#include "monitor/logic/monitor_engine.h"
#include "rampsoak/logic/ramp_soak_curve.h"
#include "rampsoak/logic/ramp_soak_table.h"
#include "rampsoak/logic/ramp_soak_transfers.h"

#include <memory>

namespace zu::cli {

namespace {

// The caller prints this to standard output for --help and to standard error, with a usage status,
// for any verb it does not know.
QString RampSoakHelp() {
    return QStringLiteral(
        "Usage: zucomm rampsoak read  --port PORT --address N --out FILE.r$s [--line LINE]\n"
        "       zucomm rampsoak write --port PORT --address N [--line LINE] FILE.r$s\n"
        "       zucomm rampsoak show FILE.r$s\n"
        "\n"
        "read:  the ramp/soak program of a family-B or C controller (\"Read Setting\" of the\n"
        "       ramp/soak window: 256 reads of its parameter memory, then 256 of its\n"
        "       ramp/soak memory) into a .r$s file, replaced atomically.\n"
        "write: a .r$s file into a controller (\"Write\": its 153 registers, each echo\n"
        "       checked); a register the controller keeps refusing stops it (status 6).\n"
        "show:  the program in a .r$s file as the window's table, with its chain of\n"
        "       patterns and the total program time.\n"
        "Progress goes to standard error. Exit status as the other subcommands; 2 also\n"
        "when a file cannot be read or fails its checks. Quote the file names: a shell\n"
        "takes the $s of .r$s for a variable ('kiln.r$s').\n");
}

// Turns the std::string texts of the logic layer into QString, read as UTF-8 as
// QString::fromStdString does.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// What the transfers show, kept for the command to print.
class ProgramProgress : public RampSoakTransferView {
  public:
    // Progress captions and positions are drawn on the error stream, so standard output keeps only
    // the result line.
    explicit ProgramProgress(QTextStream& err) : line_(err) {}
    // read and written count the completion reports. The finish lambdas in Transfer treat zero as
    // not yet done and keep the run going.
    int read = 0, written = 0;
    // note keeps the text of the last programRead. stopped keeps the last transferStopped text,
    // and any non-empty value means the transfer ended before its end.
    std::string note, stopped;
    void showTransferProgress(bool shown, const std::string& caption) override {
        line_.show(shown, caption);
    }
    void setTransferProgress(int position) override { line_.set(position); }
    void programRead(const std::string& n) override {
        ++read;
        note = n;
    }
    void programWritten() override { ++written; }
    void transferStopped(const std::string& text) override { stopped = text; }

  private:
    ProgressLine line_;
};

// CannotOpen gets its own text; every other status that is not Ok is reported as a length or
// content error.
QString FileProblem(const QString& path, RampSoakFileStatus status) {
    return QStringLiteral("%1: %2").arg(path, status == RampSoakFileStatus::CannotOpen
                                                  ? text::FileCannotOpen
                                                  : text::FileLengthOrContentError);
}

// The minutes are padded to two digits, so 135 gives "2:15" and 65 gives "1:05".
QString HoursMinutes(std::int64_t minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The chain as the controller runs it and the time of one pass.
QString ChainLine(const RampSoakProgram& p) {
    // The walk gives the patterns in the order the controller runs them, where the chain ends, and
    // the minutes of one pass.
    const RampSoakChain chain = WalkRampSoakChain(p);
    QStringList steps;
    for (int pattern : chain.patterns)
        steps << Q(RampSoakLinkText(pattern));
    // A chain that does not end at RampSoakProgEnd loops back to endPoint. The total time is then
    // for one round, and the suffix says so.
    const bool ends = chain.endPoint == RampSoakProgEnd;
    steps << (ends ? Q(RampSoakLinkText(RampSoakProgEnd))
                   : QStringLiteral("back to ") + Q(RampSoakLinkText(chain.endPoint)));
    return QStringLiteral("chain: %1\ntotal program time: %2 (h:mm)%3\n")
        .arg(steps.join(QStringLiteral(" -> ")), HoursMinutes(chain.totalMinutes),
             ends ? QString() : QStringLiteral(" a round, repeated until stopped"));
}

void PrintTable(const RampSoakProgram& p, QTextStream& out) {
    out << QString::fromLatin1(text::StartPattern) << ": " << Q(RampSoakLinkText(p.StartPattern))
        << '\n';
    // Row 0 holds the column headings and column 0 the row headings. The headings column is 15
    // characters wide and each value column 10, so the columns line up.
    for (int row = 0; row < RampSoakTableRows; ++row) {
        QString line = Q(RampSoakHeadingText(0, row)).leftJustified(15);
        for (int col = 1; col < RampSoakTableColumns; ++col)
            line += Q(row == 0 ? RampSoakHeadingText(col, 0) : RampSoakCellText(p, col, row))
                        .rightJustified(10);
        out << line << '\n';
    }
    out << ChainLine(p);
}

// The ramp/soak transfers on the run's engine, for as long as it is there.
struct ProgramTransfers {
    // Filled by LoadRampSoakFile before a write; after a read, SaveRampSoakFile writes it to the
    // file.
    RampSoakProgram program;
    ProgramProgress progress;
    std::unique_ptr<RampSoakTransfers> transfers;
    // The engine the hooks were set on, kept so they can be cleared on it when the run detaches.
    MonitorEngine* engine = nullptr;

    explicit ProgramTransfers(QTextStream& err) : progress(err) {}
    // A non-null engine builds the transfers from its model and the parameter image and installs
    // them as its ramp/soak hooks. A null engine means detach: the hooks are cleared before the
    // transfers are destroyed, so the engine is not left pointing at them.
    TransferRun::Attach attach() {
        return [this](MonitorEngine* e, ParameterTransfers* parameters) {
            if (e) {
                transfers = std::make_unique<RampSoakTransfers>(e->model(), parameters->image,
                                                                program, progress);
                e->setRampSoakHooks(transfers.get());
                engine = e;
                return;
            }
            if (engine)
                engine->setRampSoakHooks(nullptr);
            transfers.reset();
            engine = nullptr;
        };
    }
    // Started, or the run ended with why not.
    bool started(RampSoakStart result, TransferRun& run) {
        if (result == RampSoakStart::Started)
            return true;
        // Any result other than Started ends the run as refused, with the start result's own text.
        run.end(ExitRefused, Q(RampSoakStartText(result)));
        return false;
    }
    // A transfer that stopped before its end ends the run.
    bool stoppedEarly(TransferRun& run) {
        // An empty stopped text means no early stop was reported.
        if (progress.stopped.empty())
            return false;
        run.end(ExitRefused, Q(progress.stopped));
        return true;
    }
};

// Read and write share this path. A read needs --out, and a write needs exactly one positional
// file.
int Transfer(const QString& verb, const QStringList& args, QTextStream& out, QTextStream& err) {
    const bool read = verb == QLatin1String("read");
    CommandParser cmd(
        {QStringLiteral("rampsoak ") + verb,
         read ? QStringLiteral("--port PORT --address N --out FILE.r$s [--line LINE]")
              : QStringLiteral("--port PORT --address N [--line LINE] FILE.r$s"),
         read ? QStringLiteral("Reads the ramp/soak program of one family-B or C controller "
                               "(\"Read Setting\" in the ramp/soak window) into a .r$s file, "
                               "replacing it atomically. Progress goes to standard error.\n\n"
                               "Example: zucomm rampsoak read --port COM3 --address 2 --out "
                               "'kiln.r$s'")
              : QStringLiteral("Writes the ramp/soak program of a .r$s file into one family-B "
                               "or C controller (\"Write\" in the ramp/soak window: 153 "
                               "registers, each echo checked). Progress goes to standard "
                               "error.\n\n"
                               "Example: zucomm rampsoak write --port COM3 --address 5 'kiln.r$s'"),
         read ? 0 : 1});
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Modbus address 1..247 (default: 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption outFile(QStringLiteral("out"), QStringLiteral("The .r$s file."),
                                     QStringLiteral("FILE"));
    cmd.parser().addOption(address);
    if (read)
        cmd.parser().addOption(outFile);
    else
        cmd.parser().addPositionalArgument(QStringLiteral("FILE.r$s"),
                                           QStringLiteral("The program."));
    if (auto done = cmd.parse(args, out, err))
        return *done;
    if (read && !cmd.parser().isSet(outFile))
        return cmd.fail(err, ExitUsage, QStringLiteral("--out FILE.r$s is missing"));
    if (!read && cmd.parser().positionalArguments().size() != 1)
        return cmd.fail(err, ExitUsage, QStringLiteral("one FILE.r$s is needed"));
    TransferRun run(cmd, err);
    // A non-empty result is the exit status of an invalid --address; on success the address is
    // stored in run.address.
    if (auto bad = AddressOption(cmd, address, err, &run.address))
        return *bad;
    ProgramTransfers t(err);
    const QString path =
        read ? cmd.parser().value(outFile) : cmd.parser().positionalArguments().at(0);
    // The file is checked before the port is opened, so a bad file fails with a usage status and
    // the line is never touched.
    if (!read) {
        if (const RampSoakFileStatus s = LoadRampSoakFile(path, &t.program);
            s != RampSoakFileStatus::Ok)
            return cmd.fail(err, ExitUsage, FileProblem(path, s));
    }
    int code = ExitUsage;
    const auto link = cmd.link(err, &code);
    if (!link)
        return code;
    ParameterProgress parameters(err);
    // Prints the result line, then ends the run as OK only if standard output took it; otherwise
    // it ends with ExitOutput and the stream's problem.
    const auto finish = [&](const QString& line) {
        out << line << '\n';
        const QString problem = OutputProblem(out);
        run.end(problem.isEmpty() ? ExitOk : ExitOutput, problem);
    };
    if (read)
        return run.run(
            *link, parameters,
            [&](ParameterTransfers&, const DeviceSlot&) {
                return t.started(t.transfers->StartRead(), run);
            },
            [&](ParameterTransfers&) {
                // An early stop is checked before the count, so a stop text ends the run as
                // refused even if a program was also reported.
                if (t.stoppedEarly(run))
                    return true;
                // Returning false keeps the run going until the read reports its program.
                if (!t.progress.read)
                    return false;
                // The note goes to standard error before the file is saved.
                if (!t.progress.note.empty())
                    err << "zucomm rampsoak read: note: " << Q(t.progress.note) << '\n';
                // A failed save ends the run with ExitOutput and gives the path, the fixed text
                // and the reason from SaveRampSoakFile.
                if (QString why; !SaveRampSoakFile(path, t.program, &why)) {
                    run.end(ExitOutput,
                            QStringLiteral("%1: %2 (%3)").arg(path, text::FailToSaveFile, why));
                    return true;
                }
                finish(
                    QStringLiteral("program of address %1 saved to %2").arg(run.address).arg(path));
                return true;
            },
            t.attach());
    // The write path works the same way but waits for programWritten, and its result line gives
    // RampSoakWriteCount registers.
    return run.run(
        *link, parameters,
        [&](ParameterTransfers&, const DeviceSlot&) {
            return t.started(t.transfers->StartWrite(), run);
        },
        [&](ParameterTransfers&) {
            if (t.stoppedEarly(run))
                return true;
            if (!t.progress.written)
                return false;
            finish(QStringLiteral("%1 written to address %2 (%3 registers)")
                       .arg(path)
                       .arg(run.address)
                       .arg(RampSoakWriteCount));
            return true;
        },
        t.attach());
}

} // namespace

int RunRampSoak(const QStringList& args, QTextStream& out, QTextStream& err) {
    // args[0] is "rampsoak". A missing verb gives an empty string, which falls through to the
    // usage text on standard error.
    const QString verb = args.value(1);
    if (verb == QLatin1String("--help") || verb == QLatin1String("-h")) {
        out << RampSoakHelp();
        out.flush();
        return ExitOk;
    }
    // show needs exactly one file after the verb; with more or fewer arguments it falls through to
    // the usage text and status.
    if (verb == QLatin1String("show") && args.size() == 3) {
        RampSoakProgram program;
        if (const RampSoakFileStatus s = LoadRampSoakFile(args[2], &program);
            s != RampSoakFileStatus::Ok) {
            err << "zucomm rampsoak: " << FileProblem(args[2], s) << '\n';
            err.flush();
            return ExitUsage;
        }
        PrintTable(program, out);
        // A failed write to standard output turns a good table into ExitOutput.
        const QString problem = OutputProblem(out);
        if (!problem.isEmpty()) {
            err << "zucomm rampsoak: " << problem << '\n';
            err.flush();
            return ExitOutput;
        }
        return ExitOk;
    }
    if (verb == QLatin1String("read") || verb == QLatin1String("write")) {
        // The parser gets the command name first and the options after it, in the form a program's
        // own argument list has.
        QStringList rest = args.mid(2);
        rest.prepend(QStringLiteral("zucomm rampsoak ") + verb);
        return Transfer(verb, rest, out, err);
    }
    err << RampSoakHelp();
    err.flush();
    return ExitUsage;
}

} // namespace zu::cli
