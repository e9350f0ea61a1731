/*
 * Runs the monitor subcommand. It checks the addresses and the run time, builds the shared link,
 * then drives MonitorEngine through a HeadlessMonitorView inside a local event loop. Every printed
 * line is checked for a write failure. The view's endings, the signal watch and the --seconds
 * timer all go through one endWith lambda, so whichever comes first sets the exit status and stops
 * the loop. After the loop, the timer is cancelled, the engine is closed and any ending message
 * goes to standard error.
 */
#include "cli/monitor_command.h"

#include "cli/command_setup.h"
#include "cli/headless_monitor_view.h"
#include "cli/signal_watch.h"
#include "core/app_state.h"
#include "monitor/logic/monitor_engine.h"

#include <QEventLoop>
#include <QTextStream>

namespace zu::cli {

namespace {

// The window lays its fonts out on this width; the lines carry no fonts.
constexpr int kDesignWidth = 808;
// --seconds up to a year.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;

} // namespace

int RunMonitor(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("monitor"),
         QStringLiteral("--port PORT [--address N]... [--seconds S] [--line LINE]"),
         QStringLiteral(
             "Polls up to four controllers with the monitor window's own engine: each address is "
             "identified, then its status is read cycle after cycle. One line is printed per "
             "completed status cycle and controller:\n"
             "  12:00:03.125 address=1 family=A PV=25.3 SV=100.0\n"
             "with PV and SV as the monitor shows them (decimals as the device reports them; "
             "\"- 20.0\" for a negative value; the PV error text such as \"Input error\" in place "
             "of a reading). Errors are printed as they happen,\n"
             "  12:00:04.200 address=2 error=\"Received data time out error\"\n"
             "and a controller that misses four replies in a row is dropped. A line lost after "
             "controllers have answered (an adapter pulled out, a device server's connection "
             "dropped) is tried again after 1 s, then less often up to every 10 s, and polling "
             "goes on when it answers:\n"
             "  12:00:05.000 line=lost reason=\"/dev/ttyUSB0 was disconnected (adapter "
             "unplugged?)\"\n"
             "  12:00:09.012 line=back\n"
             "Runs until S seconds have passed or Ctrl-C; ends with status 4 when no controller "
             "is left, 3 when the port fails or is lost before any controller answered, 5 on a "
             "reply from another address (the engine halts).\n\n"
             "Example: zucomm monitor --port sim --address 1 --address 2 --address 3 --seconds "
             "10")});
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Modbus address 1..247 of a controller; give "
                                                    "it up to four times (default: 1)."),
                                     QStringLiteral("N"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Stop after S seconds (decimals allowed); "
                                                    "without it, run until Ctrl-C."),
                                     QStringLiteral("S"));
    cmd.parser().addOption(address);
    cmd.parser().addOption(seconds);
    if (auto done = cmd.parse(args, out, err))
        return *done;

    // Without --address, the monitor polls address 1 in slot 0 only.
    QStringList given = cmd.parser().values(address);
    if (given.isEmpty())
        given << QStringLiteral("1");
    // Each address takes one slot, so a fifth --address fails with ExitUsage before any port is
    // opened.
    if (given.size() > SlotCount)
        return cmd.fail(
            err, ExitUsage,
            QStringLiteral("at most %1 addresses, one per monitor slot").arg(SlotCount));
    // Slots past the given addresses keep address 1, but only the first given.size() slots are
    // started below.
    std::array<std::uint16_t, SlotCount> addresses{1, 1, 1, 1};
    for (int i = 0; i < given.size(); ++i) {
        const auto a = ParseNumber(given[i], 1, 247);
        if (!a)
            return cmd.fail(err, ExitUsage,
                            QStringLiteral("--address must be 1..247, not \"%1\"").arg(given[i]));
        addresses[std::size_t(i)] = std::uint16_t(*a);
    }
    std::int64_t runMs = -1;
    if (cmd.parser().isSet(seconds)) {
        bool ok = false;
        const double s = cmd.parser().value(seconds).toDouble(&ok);
        // A repeated --seconds is refused. The test is written as !(s > 0) so that a NaN, for
        // which every comparison is false, is refused as well.
        if (!ok || !(s > 0) || s > kMaxSeconds || cmd.parser().values(seconds).size() > 1)
            return cmd.fail(
                err, ExitUsage,
                QStringLiteral("--seconds must be a number of seconds above 0, not \"%1\"")
                    .arg(cmd.parser().values(seconds).join(QLatin1Char(' '))));
        // Rounded to the nearest millisecond: 2.0004 s gives 2000 ms and 0.0006 s gives 1 ms.
        runMs = std::int64_t(s * 1000 + 0.5);
    }

    // link() sets code when it fails; otherwise the value is not used.
    int code = ExitUsage;
    const auto link = cmd.link(err, &code);
    if (!link)
        return code;
    Clock& clock = *link->clock;
    AppState& app = *link->app;
    app.ScaleWidth = kDesignWidth;

    QEventLoop loop;
    bool ended = false;
    HeadlessMonitorView::Ending ending;
    // The ended flag keeps a second caller from overwriting the first ending. Endings that arrive
    // before loop.exec() starts, such as a port error during FormShow or RunBt0Click, are caught
    // by the ended checks below rather than by quit().
    const auto endWith = [&](const HeadlessMonitorView::Ending& e) {
        if (ended)
            return;
        ended = true;
        ending = e;
        loop.quit();
    };
    // OutputProblem flushes every line, so a full disc or a closed pipe is noticed at the line
    // that failed and ends the monitor with ExitOutput.
    HeadlessMonitorView view(clock, [&](const QString& text) {
        out << text << '\n';
        // Polling on with nobody to read the lines helps no one.
        if (const QString problem = OutputProblem(out); !problem.isEmpty())
            endWith({ExitOutput, problem});
    });
    // The view's endings share endWith with the write check, the signal and the timer, so only one
    // of them can set the status.
    view.onEnd = endWith;
    MonitorEngine engine(app, view);
    // Attached after the engine is built, because the view reads the engine's model for each
    // slot's address and family.
    view.attach(engine);
    // Ctrl-C ends with ExitOk and no message, just like the --seconds timer.
    SignalWatch signalWatch([&](int) { endWith({ExitOk, {}}); });

    QStringList shown;
    for (int i = 0; i < given.size(); ++i)
        shown << QString::number(addresses[std::size_t(i)]);
    // The header is checked for a write problem before the engine touches the port, so a failure
    // here returns at once with ExitOutput.
    out << "# zucomm monitor on " << link->port.shownName << ", " << FormatLineSpec(link->line)
        << ", address " << shown.join(QStringLiteral(", ")) << '\n';
    if (const QString problem = OutputProblem(out); !problem.isEmpty())
        return cmd.fail(err, ExitOutput, problem);

    // The engine is shown, given all four addresses and started one slot at a time. Starting stops
    // as soon as one start has ended the monitor, for example when the port fails to open.
    engine.FormShow();
    engine.ComAddr0Change(-1, addresses);
    for (int i = 0; i < given.size() && !ended; ++i)
        engine.RunBt0Click(i);
    TimerId stop = 0;
    // Without --seconds no timer is set, and only Ctrl-C, a write failure or an engine ending
    // stops the loop.
    if (runMs > 0)
        stop = clock.callAfter(runMs, [&] { endWith({ExitOk, {}}); });
    if (!ended)
        loop.exec();
    // The timer's lambda refers to this function's locals, so it must not fire after the return.
    if (stop)
        clock.cancel(stop);
    // Reached on every path that started the engine, whether the loop ran or an early ending
    // skipped it.
    engine.FormClose();

    // A device path given by the user is named as given, not as COM1.
    if (!ending.message.isEmpty())
        cmd.fail(err, ending.exitCode,
                 ending.exitCode == ExitPort ? PortOpenMessage(link->port, ending.message)
                                             : ending.message);
    // Ctrl-C and the timer give ExitOk with an empty message, so nothing reaches standard error.
    return ending.exitCode;
}

} // namespace zu::cli
