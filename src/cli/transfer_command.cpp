/*
 * Implements the upload and download subcommands. Each parses its options and checks the address,
 * and download also loads the backup, before the link is made, so usage and file errors never open
 * the port. Both then give TransferRun::run two callbacks: one starts the transfer once the
 * controller is ready, and one is polled until it decides the end. Upload saves the read image and
 * prints the done text; download copies the loaded image into the transfers. The first run.end
 * call sets the exit status.
 */
#include "cli/transfer_command.h"

#include "cli/transfer_run.h"
#include "core/texts.h"
#include "device/parameter_image.h"

namespace zu::cli {

// run.run blocks until the transfer ends, so the lambdas below may capture locals such as path and
// progress by reference.
int RunUpload(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("upload"),
         QStringLiteral("--port PORT --address N --out FILE.par [--line LINE]"),
         QStringLiteral("Reads the whole parameter memory of one controller (256 replies, as "
                        "PARAMETERS > UPLOAD in the monitor) and saves it as a .par backup, "
                        "replacing FILE.par atomically. Progress goes to standard error.\n\n"
                        "Example: zucomm upload --port COM3 --address 2 --out kiln2.par")});
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Modbus address 1..247 (default: 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption outFile(QStringLiteral("out"), QStringLiteral("The .par file."),
                                     QStringLiteral("FILE"));
    cmd.parser().addOption(address);
    cmd.parser().addOption(outFile);
    // A value means parse has ended the command itself, and that value is the exit code to return.
    if (auto done = cmd.parse(args, out, err))
        return *done;
    // Checked before the link is made, so a missing --out fails without opening the port.
    if (!cmd.parser().isSet(outFile))
        return cmd.fail(err, ExitUsage, QStringLiteral("--out FILE.par is missing"));
    TransferRun run(cmd, err);
    if (auto bad = AddressOption(cmd, address, err, &run.address))
        return *bad;
    // code starts as ExitUsage and is the status returned when link gives nothing.
    int code = ExitUsage;
    const auto link = cmd.link(err, &code);
    if (!link)
        return code;
    ParameterProgress progress(err);
    const QString path = cmd.parser().value(outFile);
    return run.run(
        *link, progress,
        [&](ParameterTransfers& t, const DeviceSlot&) {
            if (t.StartUpload(text::MenuUpload))
                return true;
            run.end(ExitRefused, QString::fromLatin1(text::EnableComWriteFirst));
            return false;
        },
        [&](ParameterTransfers& t) {
            // The stop text is checked first, so it wins even when done is also set, and it ends
            // as ExitTimeout.
            if (!progress.stopped.empty()) {
                run.end(ExitTimeout, QString::fromStdString(progress.stopped));
                return true;
            }
            // Neither text yet: false keeps TransferRun polling on its next tick.
            if (progress.done.empty())
                return false;
            // The file is saved before anything goes to out, so a failed save prints no done line
            // and exits with ExitOutput.
            if (!SaveParFile(path, t.image)) {
                run.end(ExitOutput, QStringLiteral("%1: %2").arg(path, text::FailToSaveFile));
                return true;
            }
            out << QString::fromStdString(progress.done) << '\n';
            // Writing the done line can itself fail; a non-empty OutputProblem text turns ExitOk
            // into ExitOutput and is printed as the error.
            const QString problem = OutputProblem(out);
            run.end(problem.isEmpty() ? ExitOk : ExitOutput, problem);
            return true;
        });
}

// Same flow as RunUpload, except the backup is read before the port is opened, and a stop ends as
// ExitRefused rather than ExitTimeout.
int RunDownload(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("download"),
         QStringLiteral("--port PORT --address N [--all] [--force] [--line LINE] FILE.par"),
         QStringLiteral(
             "Writes a .par backup into one controller register by register, in its family's "
             "order (as PARAMETERS > WRITE TO SELECTED DEVICE). With --all every controller on "
             "the line is written at once (broadcast, nobody answers; the controller at "
             "--address gives the family). A backup of another family is refused unless "
             "--force. Asks nothing.\n\n"
             "Example: zucomm download --port COM3 --address 5 kiln2.par"),
         1});
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Modbus address 1..247 (default: 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption all(QStringLiteral("all"),
                                 QStringLiteral("Write every controller on the line (broadcast)."));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Write a backup of another family too."));
    cmd.parser().addOption(address);
    cmd.parser().addOption(all);
    cmd.parser().addOption(force);
    cmd.parser().addPositionalArgument(QStringLiteral("FILE.par"), QStringLiteral("The backup."));
    if (auto done = cmd.parse(args, out, err))
        return *done;
    // For example, two paths or none give ExitUsage before any file is read.
    if (cmd.parser().positionalArguments().size() != 1)
        return cmd.fail(err, ExitUsage, QStringLiteral("one FILE.par is needed"));
    TransferRun run(cmd, err);
    if (auto bad = AddressOption(cmd, address, err, &run.address))
        return *bad;
    ParameterImage image;
    const QString path = cmd.parser().positionalArguments().at(0);
    // Every status other than Ok is reported the same way, as ExitUsage with the length-or-content
    // text.
    if (LoadParFile(path, &image) != ParFileStatus::Ok)
        return cmd.fail(err, ExitUsage,
                        QStringLiteral("%1: %2").arg(path, text::FileLengthOrContentError));
    int code = ExitUsage;
    const auto link = cmd.link(err, &code);
    if (!link)
        return code;
    ParameterProgress progress(err);
    const bool broadcast = cmd.parser().isSet(all);
    return run.run(
        *link, progress,
        [&](ParameterTransfers& t, const DeviceSlot& device) {
            // The image is copied in before the family check; a refused write ends the run, so
            // this copy is never sent.
            t.image = image;
            // device is the ready slot TransferRun passed in; a backup of another family stops
            // here unless --force was given.
            if (device.Family != image.family() && !cmd.parser().isSet(force)) {
                run.end(ExitRefused, QString::fromLatin1(text::DifferentModelConfirm) +
                                         QStringLiteral(" (no: give --force to write it)"));
                return false;
            }
            if (t.StartDownload(broadcast,
                                broadcast ? text::MenuWriteAll : text::MenuWriteSelected))
                return true;
            run.end(ExitRefused, QString::fromLatin1(text::EnableComWriteFirst));
            return false;
        },
        [&](ParameterTransfers& t) {
            // Polling continues while the transfers run; only after that are the stop text and the
            // success line decided.
            if (t.running())
                return false;
            if (!progress.stopped.empty()) {
                run.end(ExitRefused, QString::fromStdString(progress.stopped));
                return true;
            }
            out << path << " written" << (broadcast ? " to every controller" : "") << '\n';
            const QString problem = OutputProblem(out);
            run.end(problem.isEmpty() ? ExitOk : ExitOutput, problem);
            return true;
        });
}

} // namespace zu::cli
