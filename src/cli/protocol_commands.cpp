/*
 * Runs the scan and set-protocol subcommands. Each drives a protocol-window engine, DeviceScan or
 * ProtocolChange, on a shared AppState inside a local event loop. scan turns its options into
 * ScanFilters digits, opens the port itself with a standard line factory, and writes progress to
 * standard error and results to standard output. set-protocol builds a ProtocolChangeOrder from
 * the present and the new address and line, then reports the result. Both stop their loop from the
 * engine's onFinished callback and turn a port error, a missing answer or a failure into an exit
 * status.
 */
#include "cli/protocol_commands.h"

#include "cli/command_setup.h"
#include "cli/signal_watch.h"
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "core/texts.h"
#include "protocol/logic/protocol_change.h"
#include "protocol/logic/scan.h"
#include "sim/lib/standard_line_factory.h"

#include <QEventLoop>
#include <QTextStream>
#include <unistd.h>

namespace zu::cli {

namespace {

// A filter option's digit: its place in `values`, -1 when not given.
std::optional<int> Digit(CommandParser& cmd, const QCommandLineOption& o,
                         const QStringList& values) {
    if (!cmd.parser().isSet(o))
        return -1;
    // Case and surrounding blanks are ignored: --parity " e " gives 1, the place of "E" in {O, E,
    // N}.
    const qsizetype i = values.indexOf(cmd.parser().value(o).trimmed().toUpper());
    // A repeated option fails even when its first value is valid.
    if (i < 0 || cmd.parser().values(o).size() > 1)
        return std::nullopt;
    return int(i);
}

// "1-247" or "49-64": the range item whose addresses these are.
std::optional<int> AddressItem(const QString& text) {
    // Items 0 through ScanAddressRanges are each compared as "first-last" text. Only exact text
    // matches after trimming, so "1 - 16" or "01-16" is refused.
    for (int item = 0; item <= ScanAddressRanges; ++item) {
        const auto [first, last] = ScanAddressRange(item);
        if (text.trimmed() == QStringLiteral("%1-%2").arg(first).arg(last))
            return item;
    }
    return std::nullopt;
}

// Copies the parsed line setting, field by field, into the engine's DeviceLine.
DeviceLine DeviceLineOf(const LineSpec& l) {
    return DeviceLine{l.baud, l.dataBits, l.parityCode, l.stopBits, l.rtu};
}

} // namespace

int RunScan(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("scan"),
         QStringLiteral("--port PORT [--addresses 1-247|1-16|...|241-247] [--baud B] "
                        "[--parity N|E|O] [--bits 7|8] [--stop 1|2] [--format ASCII|RTU]"),
         QStringLiteral(
             "Finds the controllers on the line without knowing their settings: probes "
             "every address of the range under every line setting left open, as the "
             "protocol window's Auto Detect does, and prints each controller that answers "
             "as \"address=7 line=19200,8,N,1,RTU\". Progress and the time left go to "
             "standard error. Ctrl-C stops the scan and prints what was found. A "
             "controller set to one stop bit also answers a PC at two, and is listed "
             "under both. --line is not used.\n\n"
             "Exit status 0 when a controller was found, 4 when none answered.\n\n"
             "Example: zucomm scan --port sim --addresses 1-16 --baud 9600")});
    const QCommandLineOption addresses(QStringLiteral("addresses"),
                                       QStringLiteral("1-247 (default) or one range of "
                                                      "sixteen: 1-16, 17-32, ..., 241-247."),
                                       QStringLiteral("RANGE"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("9600, 19200, 38400, 4800 or 2400."),
                                  QStringLiteral("B"));
    const QCommandLineOption parity(QStringLiteral("parity"), QStringLiteral("O, E or N."),
                                    QStringLiteral("P"));
    const QCommandLineOption bits(QStringLiteral("bits"), QStringLiteral("7 or 8."),
                                  QStringLiteral("D"));
    const QCommandLineOption stop(QStringLiteral("stop"), QStringLiteral("1 or 2."),
                                  QStringLiteral("S"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("ASCII or RTU."),
                                    QStringLiteral("F"));
    for (const QCommandLineOption* o : {&addresses, &baud, &parity, &bits, &stop, &format})
        cmd.parser().addOption(*o);
    if (auto done = cmd.parse(args, out, err))
        return *done;
    // Options that are not given keep whatever ScanFilters starts with; only the given ones are
    // overwritten below.
    ScanFilters f;
    if (cmd.parser().isSet(addresses)) {
        const auto item = AddressItem(cmd.parser().value(addresses));
        if (!item)
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--addresses must be 1-247 or a range of sixteen "
                                           "(1-16, 17-32, ..., 225-240, 241-247), not \"%1\"")
                                .arg(cmd.parser().value(addresses)));
        f.addressRange = *item;
    }
    struct Dim {
        const QCommandLineOption* option;
        QStringList values;
        int* digit;
    };
    // Each option becomes its place in its own list, so --baud 4800 gives 3. A failure message
    // names the option and lists the allowed values.
    for (const Dim& d :
         {Dim{&baud, {"9600", "19200", "38400", "4800", "2400"}, &f.baud},
          Dim{&parity, {"O", "E", "N"}, &f.parity}, Dim{&bits, {"7", "8"}, &f.dataBits},
          Dim{&stop, {"1", "2"}, &f.stopBits}, Dim{&format, {"ASCII", "RTU"}, &f.framing}}) {
        const auto v = Digit(cmd, *d.option, d.values);
        if (!v)
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--%1 must be %2, not \"%3\"")
                                .arg(d.option->names().first(), d.values.join(QLatin1String(", ")),
                                     cmd.parser().values(*d.option).join(QLatin1Char(' '))));
        *d.digit = *v;
    }
    // By the list order above, framing 1 is RTU and dataBits 0 is 7 bits, so only the explicit
    // pair RTU with 7 data bits is refused. An open bit count (-1) with --format RTU passes.
    if (f.framing == 1 && f.dataBits == 0)
        return cmd.fail(err, ExitUsage, QStringLiteral("RTU needs 8 data bits"));

    int code = ExitUsage;
    // scan uses port() alone, not link(): --line is never read, and the AppState is built here
    // with a real clock.
    auto port = cmd.port(err, &code);
    if (!port)
        return code;
    auto clock = makeRealClock();
    sim::StandardLineFactory lines(*clock);
    AppState app(*clock, lines, port->directory);
    // Tracing is hooked up before the scan starts, so frames from the first probe are shown too.
    cmd.trace(app, *port, err);
    ReplyGathering replies(app);
    DeviceScan scan(app, replies);
    // Traced frames come between the progress lines: no line is redrawn then.
    const bool tty = isatty(STDERR_FILENO) == 1 && !cmd.tracing();
    QString shownSetting;
    QEventLoop loop;
    QString lost;
    // Ignored once scanning has stopped. On a terminal the line is redrawn with a carriage return
    // on every call; otherwise a line is written only when the setting changes.
    scan.onProgress = [&] {
        if (!scan.Scanning())
            return;
        const QString setting = ScanLineText(scan.ScanIndex());
        if (tty) {
            // The trailing blanks overwrite what is left of a longer previous progress line.
            err << '\r' << setting << "  address " << scan.ScanAddress() << "  " << scan.estimate()
                << "   ";
            err.flush();
        } else if (setting != shownSetting) {
            err << "probing " << setting << ", " << scan.estimate() << '\n';
            err.flush();
        }
        shownSetting = setting;
    };
    scan.onFound = [&](const ScanResult& r) {
        // Seventy blanks wipe the progress line, so a found controller does not share a terminal
        // line with the progress.
        if (tty)
            err << '\r' << QString(70, QLatin1Char(' ')) << '\r';
        out << "address=" << r.address << " line=" << ScanLineText(r.index) << '\n';
        out.flush();
    };
    // An empty why means the scan ended normally; any text is a port failure, reported after the
    // summary.
    scan.onFinished = [&](const QString& why) {
        lost = why;
        loop.quit();
    };
    // Ctrl-C only cancels the scan; the summary and the exit status below still follow once the
    // loop returns.
    SignalWatch watch([&](int) { scan.cancel(); });
    if (IsNetworkDevice(port->directory.device(port->comNumber)))
        err << "zucomm scan: note: a device server talks to its line in its own setting, "
               "whatever is tried here: a controller answers under every setting of its "
               "framing (ASCII or RTU)\n";
    // A port that will not open ends the command here with ExitPort, before the loop starts.
    if (PortResult r = scan.start(f, port->comNumber); !r)
        return cmd.fail(err, ExitPort, PortOpenMessage(*port, r.message));
    // Without a terminal, the first setting is announced with the full estimate, and shownSetting
    // is set so that onProgress does not repeat it.
    if (!tty)
        err << "probing " << ScanLineText(scan.ScanIndex()) << ", "
            << ScanEstimateText(scan.ScanProbeTotal(), 0) << '\n';
    shownSetting = ScanLineText(scan.ScanIndex());
    // Skipped when the scan is already over, because a quit that came before the loop ran would
    // not stop it.
    if (scan.Scanning())
        loop.exec();
    if (tty)
        err << '\r' << QString(70, QLatin1Char(' ')) << '\r';
    // The summary always goes to standard error, whatever the outcome, before a port failure is
    // reported.
    err << scan.text() << '\n';
    err.flush();
    if (!lost.isEmpty())
        return cmd.fail(err, ExitPort, PortOpenMessage(*port, lost));
    // Exit status 0 when at least one controller answered, otherwise ExitTimeout.
    return scan.ScanFoundCount() > 0 ? ExitOk : ExitTimeout;
}

int RunSetProtocol(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("set-protocol"),
         QStringLiteral("--port PORT --address N --line LINE --new-address M --new-line LINE "
                        "[--sync]"),
         QStringLiteral(
             "Gives the controller at address N, which runs LINE now, the address M and "
             "the setting of --new-line, as the protocol window's SET Modelue COM face "
             "does: register 0x470B is written in the present setting and its echo "
             "checked. With --sync the controller is then told, in its new setting, to "
             "pass the setting on to the extension devices after it (register 0x4722). "
             "The PC's own setting (SETDT.$$$) is not changed.\n\n"
             "Example: zucomm set-protocol --port sim --address 1 --line 9600,7,E,1,ASCII "
             "--new-address 5 --new-line 19200,8,N,1,RTU")});
    const QCommandLineOption address(
        QStringLiteral("address"), QStringLiteral("Present address, 1..247."), QStringLiteral("N"));
    const QCommandLineOption newAddress(
        QStringLiteral("new-address"), QStringLiteral("New address, 1..247."), QStringLiteral("M"));
    const QCommandLineOption newLine(QStringLiteral("new-line"),
                                     QStringLiteral("New setting, e.g. 19200,8,N,1,RTU."),
                                     QStringLiteral("LINE"));
    const QCommandLineOption sync(QStringLiteral("sync"),
                                  QStringLiteral("Also send the auto-synchronise command."));
    for (const QCommandLineOption* o : {&address, &newAddress, &newLine, &sync})
        cmd.parser().addOption(*o);
    if (auto done = cmd.parse(args, out, err))
        return *done;
    QCommandLineParser& p = cmd.parser();
    // --line is required here, because the change is written in the controller's present setting
    // rather than in one taken from SETDT.$$$ or the default.
    for (const char* name : {"address", "line", "new-address", "new-line"})
        if (!p.isSet(QLatin1String(name)))
            return cmd.fail(err, ExitUsage, QStringLiteral("--%1 is missing").arg(name));
    // Both addresses are checked before one shared message is given; 0 and 248..255 fall outside
    // the 1..247 range.
    const auto a = ParseNumber(p.value(address), 1, 247);
    const auto m = ParseNumber(p.value(newAddress), 1, 247);
    if (!a || !m)
        return cmd.fail(err, ExitUsage,
                        QStringLiteral("--address and --new-address must be 1..247 (0 is the "
                                       "broadcast, 248..255 are reserved)"));
    QString error;
    // The new setting is parsed before the port is opened, so a bad --new-line never reaches the
    // device.
    const auto next = ParseLineSpec(p.value(newLine), &error);
    if (!next)
        return cmd.fail(err, ExitUsage, QStringLiteral("--new-line: ") + error);
    int code = ExitUsage;
    auto link = cmd.link(err, &code);
    if (!link)
        return code;
    ReplyGathering replies(*link->app);
    ProtocolChange change(*link->app, replies);
    QEventLoop loop;
    QString portError;
    // Code 252 gets the changing and please-wait text; any other code gets the sync-success text.
    change.onUserMessage = [&](int c) {
        if (c == 252)
            err << text::ChangingProtocol << ' ' << text::PleaseWait << '\n';
        else
            err << text::AutoSyncSuccess << ". " << text::ConnectExtendDevice << '\n';
        err.flush();
    };
    bool over = false;
    // over lets the loop be skipped when start() has already finished the change, since a quit
    // that came before exec() would not stop the loop.
    change.onFinished = [&](const QString& e) {
        portError = e;
        over = true;
        loop.quit();
    };
    ProtocolChangeOrder o;
    o.port = link->port.comNumber;
    o.beforeAddress = int(*a);
    o.before = DeviceLineOf(link->line);
    o.afterAddress = int(*m);
    o.after = DeviceLineOf(*next);
    o.sync = p.isSet(sync);
    err << text::DeviceProtocolChanging << '\n';
    err.flush();
    change.start(o);
    if (!over)
        loop.exec();
    // A port error takes precedence over the change's own result and names the port as the user
    // gave it.
    if (!portError.isEmpty())
        return cmd.fail(err, ExitPort, PortOpenMessage(link->port, portError));
    // Only a success prints to standard output; every failure text goes to standard error.
    if (change.succeeded()) {
        out << change.text() << '\n';
        out.flush();
        return ExitOk;
    }
    err << change.text() << '\n';
    err.flush();
    // The failure kind is found by comparing texts: the timeout text gives ExitTimeout, and any
    // other failure text gives ExitBadReply.
    return change.text() == QLatin1String(text::TimeoutFailToChange) ? ExitTimeout : ExitBadReply;
}

} // namespace zu::cli
