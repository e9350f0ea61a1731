/*
 * Sets up the subcommands that talk to a port. A CommandParser built from a subcommand's texts
 * carries the common --help, --port, --line and --trace options. parse() must run first and
 * settles help and option errors. Afterwards link() resolves the port, builds the clock, line
 * factory and AppState, picks and applies the line setting, and hooks up tracing, returning all of
 * it as one CommandLink.
 */
#include "cli/command_setup.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "device/frame_description.h"
#include "sim/lib/standard_line_factory.h"

#include <QFileInfo>
#include <QTextStream>

namespace zu::cli {

namespace {

// The line part of the word the PC uses without SETDT.$$$: 9600,7,E,1,ASCII.
constexpr std::int32_t kDefaultLineWord = 36;

} // namespace

// The codes listed here match the ExitCode values declared in cli_options.h.
QString ExitStatusHelp() {
    return QStringLiteral(
        "Exit status:\n"
        "  0  success\n"
        "  2  bad or missing option\n"
        "  3  port error: missing, in use, no permission, or lost while open\n"
        "  4  time-out: no complete reply (\"Received data time out error\")\n"
        "  5  bad reply: format, checksum, unexpected function or another address\n"
        "  6  refused: an exception reply, or a write echo that differs\n"
        "  7  output error: the results could not be written to standard output\n");
}

// Returns an empty string when the stream is fine. Flushing first sends any buffered text to the
// device, so a failure shows in status(). An empty error text or "Unknown error" adds nothing, so
// only the plain sentence is returned then.
QString OutputProblem(QTextStream& out) {
    out.flush();
    if (out.status() == QTextStream::Ok)
        return {};
    const QIODevice* device = out.device();
    const QString why = device ? device->errorString() : QString();
    return why.isEmpty() || why == QLatin1String("Unknown error")
               ? QStringLiteral("the results could not be written to standard output")
               : QStringLiteral("the results could not be written to standard output: %1").arg(why);
}

CommandParser::CommandParser(CommandText text)
    : text_(std::move(text)), help_({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit.")),
      port_(QStringLiteral("port"),
            QStringLiteral("The serial port: COM1..COM12 (as mapped by the port directory), a "
                           "device path (/dev/ttyUSB0, /dev/pts/3, /dev/serial/by-id/...), a "
                           "serial device server tcp://host:port, or sim (the built-in simulated "
                           "line: families A, B, C at addresses 1, 2, 3). Required."),
            QStringLiteral("PORT")),
      line_(QStringLiteral("line"),
            QStringLiteral("Line setting baud,data bits,parity,stop bits,format, e.g. "
                           "9600,7,E,1,ASCII or 19200,8,N,1,RTU (baud 2400..38400, parity N/E/O, "
                           "format ASCII/RTU). Default: SETDT.$$$ in the current directory, "
                           "else 9600,7,E,1,ASCII."),
            QStringLiteral("LINE")),
      trace_(QStringLiteral("trace"),
             QStringLiteral("Print every frame sent and received on standard error as it goes: "
                            "time, port, direction (> sent, < received, ? unasked), the frame as "
                            "the line carried it, and what it means or what is wrong with it.")) {
    // With ParseAsLongOptions a single-dash word such as -port is read as --port, not as a group
    // of one-letter options.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption(help_);
    parser_.addOption(port_);
    parser_.addOption(line_);
    parser_.addOption(trace_);
}

QString CommandParser::helpText() const {
    QString options = parser_.helpText();
    // Qt's first line names the executable; ours names the subcommand.
    const int cut = options.indexOf(QLatin1String("Options:"));
    options = cut >= 0 ? options.mid(cut) : options;
    return QStringLiteral("Usage: zucomm %1 %2\n\n%3\n\n%4\n%5")
        .arg(text_.name, text_.synopsis, text_.summary, options.trimmed(), ExitStatusHelp());
}

// Prints one "zucomm <name>: message" line and returns the code, so callers can write return
// fail(...).
int CommandParser::fail(QTextStream& err, int code, const QString& message) const {
    err << "zucomm " << text_.name << ": " << message << '\n';
    err.flush();
    return code;
}

// Returns nothing when the command may go on, or else the exit code to end with: ExitOk after
// help, ExitUsage after any option error. Help is answered before --port is required, so 'zucomm
// read --help' works without a port.
std::optional<int> CommandParser::parse(const QStringList& args, QTextStream& out,
                                        QTextStream& err) {
    if (!parser_.parse(args))
        return fail(err, ExitUsage,
                    parser_.errorText() +
                        QStringLiteral(" Try 'zucomm %1 --help'.").arg(text_.name));
    if (parser_.isSet(help_)) {
        out << helpText();
        out.flush();
        return ExitOk;
    }
    // value(text_.positionals) is the first argument beyond the allowed count, and it is the one
    // named in the message.
    if (parser_.positionalArguments().size() > text_.positionals)
        return fail(err, ExitUsage,
                    QStringLiteral("unexpected argument \"%1\". Try 'zucomm %2 --help'.")
                        .arg(parser_.positionalArguments().value(text_.positionals), text_.name));
    if (!parser_.isSet(port_))
        return fail(err, ExitUsage,
                    QStringLiteral("--port is missing: give COM1..COM12, a device path such as "
                                   "/dev/ttyUSB0, tcp://host:port, or sim"));
    if (parser_.values(port_).size() > 1)
        return fail(err, ExitUsage, QStringLiteral("--port given more than once"));
    if (parser_.isSet(line_)) {
        QString error;
        if (parser_.values(line_).size() > 1)
            return fail(err, ExitUsage, QStringLiteral("--line given more than once"));
        // --line is validated here, so line() can later parse it again without reporting errors.
        if (!ParseLineSpec(parser_.value(line_), &error))
            return fail(err, ExitUsage, error);
    }
    return std::nullopt;
}

// Expects parse() to have succeeded. On failure the error is printed, and *exitCode holds the
// ExitUsage or ExitPort that ResolvePort set.
std::optional<ResolvedPort> CommandParser::port(QTextStream& err, int* exitCode) {
    const QString text = parser_.value(port_);
    // Only numbered ports need the machine's port list and the user's map.
    PortDirectory detected;
    // For the other forms ResolvePort does not look at the directory, so it stays empty and
    // detection warnings appear only for COMn.
    if (ClassifyPort(text.trimmed()) == PortForm::Numbered) {
        detected = PortDirectory::detect();
        for (const QString& problem : detected.problems())
            err << "zucomm " << text_.name << ": warning: " << problem << '\n';
    }
    QString error;
    auto resolved = ResolvePort(text, detected, &error, exitCode);
    if (!resolved)
        fail(err, *exitCode, error);
    return resolved;
}

void CommandParser::trace(AppState& app, const ResolvedPort& port, QTextStream& err) const {
    if (!tracing())
        return;
    // The log dies with app, and the listener with it.
    app.commLog().listen([&err, name = port.shownName](const LoggedFrame& f) {
        err << LogLine(f, DescribeFrame(f), name) << '\n';
        err.flush();
    });
}

// The line comes from --line if given, else from the setting file read by LoadComSetting, else
// from the default word. A word that names no baud rate ends with ExitUsage.
std::optional<LineSpec> CommandParser::line(AppState& app, QTextStream& err, int* exitCode) {
    if (parser_.isSet(line_)) {
        QString error;
        return ParseLineSpec(parser_.value(line_), &error); // checked by parse()
    }
    QString unreadable;
    // When loading fails with an empty reason, the default word is used without a note.
    if (!app.LoadComSetting(&unreadable)) {
        if (!unreadable.isEmpty())
            err << "zucomm " << text_.name << ": note: " << unreadable
                << "; using 9600,7,E,1,ASCII\n";
        app.ComSettingWord = kDefaultLineWord;
    } else if (app.ComSettingWord == 0) {
        err << "zucomm " << text_.name
            << ": note: " << QFileInfo(app.settingFilePath).absoluteFilePath()
            << " holds no setting; using 2400,7,N,1,ASCII as the window would\n";
    }
    auto line = LineSpecOfWord(app.ComSettingWord);
    if (!line) {
        *exitCode = ExitUsage;
        fail(err, ExitUsage,
             QStringLiteral("%1 holds %2, which names no baud rate; give --line")
                 .arg(QFileInfo(app.settingFilePath).absoluteFilePath())
                 .arg(app.ComSettingWord));
    }
    return line;
}

CommandLink::CommandLink() = default;
CommandLink::CommandLink(CommandLink&&) noexcept = default;
CommandLink::~CommandLink() = default;

// The order matters. The port is resolved before anything is built, and the clock is made before
// the line factory and AppState that are given it. The line is chosen after AppState because it
// reads AppState's setting.
std::optional<CommandLink> CommandParser::link(QTextStream& err, int* exitCode) {
    auto port = this->port(err, exitCode);
    if (!port)
        return std::nullopt;
    CommandLink l;
    l.clock = makeRealClock();
    l.lines = std::make_unique<sim::StandardLineFactory>(*l.clock);
    l.app = std::make_unique<AppState>(*l.clock, *l.lines, port->directory);
    const auto line = this->line(*l.app, err, exitCode);
    if (!line)
        return std::nullopt;
    ApplyLineSpec(*l.app, *line, port->comNumber);
    trace(*l.app, *port, err);
    // port is moved only after trace has copied its shown name.
    l.port = std::move(*port);
    l.line = *line;
    return l;
}

} // namespace zu::cli
