// zusim: simulated controllers on a pseudo-terminal, or on a TCP port of
// this host as a serial device server.
#include "core/clock.h"
#include "sim/lib/pty_server.h"
#include "sim/lib/sim_bus.h"
#include "sim/lib/tcp_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe: onSignal writes one byte into end 1, and a notifier on end 0 turns it into a quit of
// the event loop.
int signalPipe[2] = {-1, -1};

// Only writes, which a signal handler may do; the result is ignored because nothing useful can be
// done about a failure here.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

const char* kDescription =
    "Serves simulated temperature controllers (families A, B, C) on a pseudo-terminal.\n"
    "The first line of output is the path of the terminal to open.\n"
    "\n"
    "With --tcp 127.0.0.1:PORT they are served on that TCP port instead, as a serial\n"
    "device server serves its line (loopback addresses only; PORT 0 takes a free one);\n"
    "the first line of output is then the device to name, tcp://127.0.0.1:PORT. The\n"
    "newest connection takes the line. --drop-after closes each connection that many\n"
    "seconds after it was made, to try reconnection.\n"
    "\n"
    "A pty carries no parity or data bits: every frame counts as sent in the --line\n"
    "setting, and a controller answers only while its own setting is that one (after\n"
    "a change through register 0x470B it waits on the new setting).\n"
    "\n"
    "Faults (--fault NAME:ADDRESS[:every=N][:param=P], repeatable):\n"
    "  silence        the controller hears and answers nothing\n"
    "  bad-checksum   the reply's LRC or CRC is wrong\n"
    "  wrong-address  the reply names the next address\n"
    "  truncated      the reply stops half way\n"
    "  noise          three noise bytes go before the reply\n"
    "  slow           the reply comes param ms late (default 1500)\n"
    "  pv-status      the PV reads as status code 0x80nn, nn = param (default 3)\n"
    "  exception      the request is refused with exception code param (default 4)\n"
    "every=N spoils only every N-th answer.\n"
    "\n"
    "Family-C controllers start at level Unlock All with the keys 1111, 2222 and\n"
    "3333 enabled (levels Unlock All, Read All SV/AT, PV/SV).";

// Parses FAMILY:ADDRESS, so "c:7" gives family 'C' and address 7. The outputs are left untouched
// on failure.
bool parseDevice(const QString& text, char* family, int* address) {
    const QStringList parts = text.split(QLatin1Char(':'));
    // Exactly one colon, and a family of one letter.
    if (parts.size() != 2 || parts[0].size() != 1)
        return false;
    const QChar f = parts[0][0].toUpper();
    bool ok = false;
    const int a = parts[1].toInt(&ok);
    // The address must be 1..247, and the family, upper-cased first, must be A, B or C.
    if (!ok || a < 1 || a > 247 ||
        (f != QLatin1Char('A') && f != QLatin1Char('B') && f != QLatin1Char('C')))
        return false;
    *family = char(f.toLatin1());
    *address = a;
    return true;
}

} // namespace

// Parses the options, builds the bus and its controllers, starts either the TCP server or the pty,
// prints the device to open, then runs the event loop until SIGINT or SIGTERM.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zusim"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QString::fromLatin1(kDescription));
    cli.addHelpOption();
    QCommandLineOption link(QStringLiteral("link"),
                            QStringLiteral("Also make a symbolic link to the terminal at PATH."),
                            QStringLiteral("PATH"));
    QCommandLineOption line(QStringLiteral("line"),
                            QStringLiteral("Line setting of the controllers, "
                                           "BAUD,DATABITS,PARITY,STOPBITS,FRAMING "
                                           "(default 9600,7,E,1,ASCII; e.g. 38400,8,N,1,RTU)."),
                            QStringLiteral("SETTING"), QStringLiteral("9600,7,E,1,ASCII"));
    QCommandLineOption device(QStringLiteral("device"),
                              QStringLiteral("A controller FAMILY:ADDRESS, repeatable "
                                             "(default A:1, B:2, C:3)."),
                              QStringLiteral("FAMILY:ADDRESS"));
    QCommandLineOption wire(QStringLiteral("wire-time"),
                            QStringLiteral("Hand out every byte at its wire time at the baud rate, "
                                           "after the controller's turnaround."));
    QCommandLineOption turnaround(QStringLiteral("turnaround"),
                                  QStringLiteral("Turnaround of every controller in ms with "
                                                 "--wire-time (default 5)."),
                                  QStringLiteral("MS"), QStringLiteral("5"));
    QCommandLineOption fault(QStringLiteral("fault"),
                             QStringLiteral("Inject a fault, NAME:ADDRESS[:every=N][:param=P] "
                                            "(see above), repeatable."),
                             QStringLiteral("FAULT"));
    QCommandLineOption verbose(QStringLiteral("verbose"),
                               QStringLiteral("Log every request to standard error."));
    QCommandLineOption tcp(QStringLiteral("tcp"),
                           QStringLiteral("Serve on this loopback TCP address instead of a "
                                          "pseudo-terminal, e.g. 127.0.0.1:4001."),
                           QStringLiteral("HOST:PORT"));
    QCommandLineOption dropAfter(QStringLiteral("drop-after"),
                                 QStringLiteral("With --tcp: close each connection SECONDS after "
                                                "it was made (decimals allowed)."),
                                 QStringLiteral("SECONDS"));
    cli.addOptions({link, line, device, wire, turnaround, fault, verbose, tcp, dropAfter});
    cli.process(app);

    // Every configuration error prints one line on standard error and exits with status 2.
    auto fatal = [](const QString& why) {
        std::fprintf(stderr, "zusim: %s\n", qPrintable(why));
        return 2;
    };
    // The whole setting goes to each controller; only its line part goes to the server.
    const auto setting = zu::sim::parseSetting(cli.value(line).toStdString());
    if (!setting)
        return fatal(
            QStringLiteral("bad --line %1 (expected e.g. 9600,7,E,1,ASCII)").arg(cli.value(line)));
    bool ok = false;
    const int turnaroundMs = cli.value(turnaround).toInt(&ok);
    // A turnaround of 0 is allowed; negative or non-numeric values are refused.
    if (!ok || turnaroundMs < 0)
        return fatal(QStringLiteral("bad --turnaround %1").arg(cli.value(turnaround)));

    auto clock = zu::makeRealClock();
    zu::sim::Bus bus(*clock);
    QStringList devices = cli.values(device);
    if (devices.isEmpty())
        devices = {QStringLiteral("A:1"), QStringLiteral("B:2"), QStringLiteral("C:3")};
    // All controllers are added before any fault is parsed, so a fault can target any configured
    // address whatever the option order.
    for (const QString& d : devices) {
        char family = 0;
        int address = 0;
        if (!parseDevice(d, &family, &address))
            return fatal(QStringLiteral("bad --device %1 (expected e.g. C:7)").arg(d));
        // Every controller gets the --line setting and the same turnaround.
        bus.addDevice(family, std::uint8_t(address), *setting).setTurnaroundMs(turnaroundMs);
    }
    for (const QString& f : cli.values(fault)) {
        int address = 0;
        const auto parsed = zu::sim::parseFault(f.toStdString(), &address);
        // A fault is refused both when it does not parse and when its address names no configured
        // controller.
        zu::sim::Device* target = parsed ? bus.find(std::uint8_t(address)) : nullptr;
        if (!target)
            return fatal(QStringLiteral("bad --fault %1 (expected e.g. bad-checksum:2:every=3 "
                                        "for a configured address)")
                             .arg(f));
        target->faults().push_back(*parsed);
    }
    if (cli.isSet(verbose)) {
        // Logs each request the bus hands to a controller, marking address 0 as broadcast.
        bus.observer = [](const zu::sim::Device& d, const zu::sim::Request& r) {
            std::fprintf(stderr, "%c:%d function %02X register %04X value %04X%s\n", d.family(),
                         d.address(), r.function, r.reg, r.operand,
                         r.address == 0 ? " (broadcast)" : "");
        };
    }

    std::unique_ptr<zu::sim::PtyServer> pty;
    std::unique_ptr<zu::sim::TcpServer> tcpServer;
    QString error;
    QString served;
    const QString linkPath = cli.value(link);
    if (cli.isSet(tcp)) {
        // --link names the pty's slave, so it is refused with --tcp.
        if (!linkPath.isEmpty())
            return fatal(QStringLiteral("--link makes a pseudo-terminal's link; with --tcp there "
                                        "is none"));
        const QString where = cli.value(tcp);
        // The last colon separates the port, so "[::1]:4001" gives host "::1" once the brackets
        // go, and port 4001.
        const int colon = where.lastIndexOf(QLatin1Char(':'));
        const QHostAddress host(
            where.left(colon).remove(QLatin1Char('[')).remove(QLatin1Char(']')));
        const int port = colon > 0 ? where.mid(colon + 1).toInt(&ok) : -1;
        // colon <= 0 refuses a missing host such as ":4001"; port 0 is allowed and takes a free
        // port.
        if (colon <= 0 || !ok || port < 0 || port > 65535 || host.isNull())
            return fatal(QStringLiteral("bad --tcp %1 (expected e.g. 127.0.0.1:4001)").arg(where));
        tcpServer =
            std::make_unique<zu::sim::TcpServer>(*clock, bus, setting->line, cli.isSet(wire));
        if (cli.isSet(dropAfter)) {
            const double s = cli.value(dropAfter).toDouble(&ok);
            // !(s > 0) also refuses NaN; the upper bound is one day.
            if (!ok || !(s > 0) || s > 86400)
                return fatal(QStringLiteral("bad --drop-after %1").arg(cli.value(dropAfter)));
            // Rounds to the nearest millisecond: 0.0017 s gives 1.7 + 0.5, so 2 ms.
            tcpServer->setDropAfterMs(std::int64_t(s * 1000 + 0.5));
        }
        // listen refuses any host that is not a loopback address.
        if (!tcpServer->listen(host, std::uint16_t(port), &error))
            return fatal(error);
        served = tcpServer->url();
    } else {
        if (cli.isSet(dropAfter))
            return fatal(QStringLiteral("--drop-after needs --tcp"));
        pty = std::make_unique<zu::sim::PtyServer>(*clock, bus, setting->line, cli.isSet(wire));
        if (!pty->start(&error))
            return fatal(error);
        if (!linkPath.isEmpty()) {
            // Removes whatever is at the path first, since a link cannot be made over an existing
            // file.
            QFile::remove(linkPath);
            if (!QFile::link(pty->slavePath(), linkPath))
                return fatal(QStringLiteral("cannot make the link %1").arg(linkPath));
        }
        served = pty->slavePath();
    }
    // Flushed at once, so a program reading this output through a pipe gets the device before the
    // event loop starts.
    std::printf("%s\n", qPrintable(served));
    std::fflush(stdout);

    // Made only once a server runs; a failure exits before any signal handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return fatal(QStringLiteral("socketpair failed"));
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // SIGINT and SIGTERM both go through onSignal to the self-pipe, so the loop quits normally and
    // the cleanup below runs.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    const int rc = app.exec();
    // The pty is unplugged and the TCP server destroyed before the link is removed and while the
    // clock and bus still exist.
    if (pty)
        pty->unplug();
    tcpServer.reset();
    // The link would otherwise point at a slave device that no longer exists.
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return rc;
}
