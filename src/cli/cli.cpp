/*
 * Decides whether a start is headless and runs the subcommand it names. run(argc, argv) sets up a
 * console application and quiet logging. dispatch matches the first argument to one of the Run
 * functions, and run(args, out, err) then checks that standard output took everything, turning any
 * write failure into ExitOutput. Help and version are answered here without going to any
 * subcommand.
 */
#include "cli/cli.h"

#include "cli/command_setup.h"
#include "cli/monitor_command.h"
#include "cli/par_command.h"
#include "cli/protocol_commands.h"
#include "cli/rampsoak_command.h"
#include "cli/rec_command.h"
#include "cli/record_command.h"
#include "cli/register_command.h"
#include "cli/transfer_command.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zu::cli {

namespace {

// The top-level help, with the exit status table from ExitStatusHelp appended, so it matches the
// one each subcommand prints.
QString TopHelp() {
    return QStringLiteral(
               "Usage: zucomm                      start the window\n"
               "       zucomm SUBCOMMAND [options] work from a terminal, no display needed\n"
               "\n"
               "Subcommands:\n"
               "  monitor  poll up to four controllers as the monitor window does and print one\n"
               "           line per status cycle and controller, and errors as they happen\n"
               "  read     read 1..8 holding registers of one controller (function 03)\n"
               "  write    write one register of one controller (function 06), echo checked\n"
               "  upload   read a controller's whole parameter memory into a .par backup\n"
               "  download write a .par backup into one controller, or all (--all)\n"
               "  par      show a parameter backup (.par) by name, or compare two\n"
               "  rec      show a recording's (.rec) header, or print its records as CSV\n"
               "  rampsoak read a controller's ramp/soak program into a .r$s file, write one\n"
               "           into a controller, or show one as a table\n"
               "  scan     find the controllers on the line and the setting each answers in\n"
               "  set-protocol  give a controller a new address and line setting\n"
               "  record   sample the process value of up to ten controllers at a fixed\n"
               "           period, as the recorder window does, one line per cycle\n"
               "\n"
               "Every subcommand but par and rec takes --port PORT, --line LINE and --trace:\n"
               "  PORT  COM1..COM12 (the port directory: detected ports, then\n"
               "        ~/.config/zucomm/ports.conf), a device path (/dev/ttyUSB0, /dev/pts/3,\n"
               "        /dev/serial/by-id/...), a serial device server tcp://host:port, or sim,\n"
               "        the built-in simulated line with controllers of families A, B and C\n"
               "        at addresses 1, 2 and 3\n"
               "  LINE  baud,data bits,parity,stop bits,format, e.g. 9600,7,E,1,ASCII or\n"
               "        19200,8,N,1,RTU; default: SETDT.$$$ in the current directory, else\n"
               "        9600,7,E,1,ASCII\n"
               "  --trace  print every frame sent and received on standard error as it goes,\n"
               "           with what it means or what is wrong with it\n"
               "\n"
               "'zucomm SUBCOMMAND --help' explains the options of each subcommand.\n"
               "\n"
               "Examples:\n"
               "  zucomm monitor --port sim --address 1 --address 2 --address 3 --seconds 10\n"
               "  zucomm read --port /dev/ttyUSB0 --line 19200,8,N,1,RTU --address 1 \\\n"
               "              --register 0x4700 --count 4\n"
               "  zucomm write --port COM3 --address 2 --register 0x4701 --value 1234\n"
               "\n") +
           ExitStatusHelp();
}

} // namespace

// A start is headless when the first argument is a word (a subcommand, or an unknown word that
// dispatch then rejects) or one of --help, -h and --version. With no argument, or with any other
// argument starting with a dash, main starts the window.
bool IsCommandLine(int argc, char** argv) {
    // A null argv[1] is treated like a missing argument.
    if (argc < 2 || !argv[1])
        return false;
    const char* a = argv[1];
    return a[0] != '-' || std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 ||
           std::strcmp(a, "--version") == 0;
}

namespace {

// Returns the exit code of the chosen subcommand. args[0] is the program and args[1] the
// subcommand; "help" is accepted as a word here besides the two dash forms.
int dispatch(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(1);
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h") ||
        sub == QLatin1String("help")) {
        out << TopHelp();
        out.flush();
        return ExitOk;
    }
    if (sub == QLatin1String("--version")) {
        out << "zucomm " << ZUCOMM_VERSION << '\n';
        out.flush();
        return ExitOk;
    }
    // Each subcommand parses "zucomm <sub>" and the rest.
    QStringList rest = args.mid(2);
    // For zucomm read --port sim the parser gets ["zucomm read", "--port", "sim"], so its errors
    // and help name the subcommand.
    rest.prepend(QStringLiteral("zucomm ") + sub);
    if (sub == QLatin1String("read"))
        return RunRead(rest, out, err);
    if (sub == QLatin1String("write"))
        return RunWrite(rest, out, err);
    if (sub == QLatin1String("monitor"))
        return RunMonitor(rest, out, err);
    if (sub == QLatin1String("upload"))
        return RunUpload(rest, out, err);
    if (sub == QLatin1String("download"))
        return RunDownload(rest, out, err);
    // par, rec and rampsoak get args.mid(1) instead, whose first element is the bare subcommand
    // name, e.g. ["par", "a.par"].
    if (sub == QLatin1String("par"))
        return RunPar(args.mid(1), out, err);
    if (sub == QLatin1String("rec"))
        return RunRec(args.mid(1), out, err);
    if (sub == QLatin1String("rampsoak"))
        return RunRampSoak(args.mid(1), out, err);
    if (sub == QLatin1String("scan"))
        return RunScan(rest, out, err);
    if (sub == QLatin1String("set-protocol"))
        return RunSetProtocol(rest, out, err);
    if (sub == QLatin1String("record"))
        return RunRecord(rest, out, err);
    // Every unmatched word ends here with ExitUsage, after the list of known subcommands.
    err << "zucomm: unknown subcommand \"" << sub
        << "\"; the subcommands are monitor, read, write, upload, download, par, rec, rampsoak, "
           "scan, set-protocol and record. Try 'zucomm "
           "--help'.\n";
    err.flush();
    return ExitUsage;
}

} // namespace

// Wraps dispatch with a final check of standard output, so a subcommand whose results could not be
// written still fails, whatever code it returned.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const int code = dispatch(args, out, err);
    // Results that never arrived are no success, whatever the device said.
    const QString problem = OutputProblem(out);
    if (problem.isEmpty() || code == ExitOutput) // the monitor told it already
        return code;
    // Only the subcommands in this list get their name in the message; help, version, par, rec and
    // unknown words print a plain "zucomm: ".
    const QString sub = args.value(1);
    const bool named = sub == QLatin1String("read") || sub == QLatin1String("write") ||
                       sub == QLatin1String("monitor") || sub == QLatin1String("upload") ||
                       sub == QLatin1String("download") || sub == QLatin1String("scan") ||
                       sub == QLatin1String("set-protocol") || sub == QLatin1String("record") ||
                       sub == QLatin1String("rampsoak");
    err << "zucomm" << (named ? QLatin1Char(' ') + sub : QString()) << ": " << problem << '\n';
    err.flush();
    // A write failure takes precedence over the subcommand's own code, even ExitOk or a device
    // error code.
    return ExitOutput;
}

// Creates a QCoreApplication only if none exists yet, because QCoreApplication::arguments() needs
// an instance; one made here is destroyed when run returns.
int run(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zucomm"));
    // Standard error carries the errors of the command only; QT_LOGGING_RULES
    // (e.g. "zucomm.*.debug=true") still turns the debug log on.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(QCoreApplication::arguments(), out, err);
}

} // namespace zu::cli
