/*
 * Runs the read and write subcommands, each of which sends one Modbus holding-register request to
 * one controller. TargetOf checks --address and --register for both commands. Transact opens the
 * link and the port, runs one RegisterTransaction inside a QEventLoop, closes the port and reports
 * any failure. RunRead sends function 03 for one or more registers, RunWrite sends function 06 for
 * one word, and both print through FormatRegisterLine. A caller sets outcome.exitCode to -1 before
 * Transact, which uses that value to tell whether the transaction already ended.
 */
#include "cli/register_command.h"

#include "cli/command_setup.h"
#include "cli/register_transaction.h"
#include "core/apd_com_port.h"
#include "core/app_state.h"
#include "core/codec.h"
#include "device/reply_check.h"

#include <QEventLoop>
#include <QTextStream>

namespace zu::cli {

namespace {

// The most registers a controller returns for one request.
constexpr int kMaxCount = MaxRegisterValues;

// Both commands add this option and the register option to their parsers, so TargetOf can read
// them by these same objects.
const QCommandLineOption kAddress(QStringLiteral("address"),
                                  QStringLiteral("Modbus address of the controller, 1..247."),
                                  QStringLiteral("N"));
const QCommandLineOption kRegister(QStringLiteral("register"),
                                   QStringLiteral("Register address, decimal or hex with 0x "
                                                  "(0x4700 = 18176), 0..0xFFFF."),
                                   QStringLiteral("R"));

// Only meaningful when TargetOf returns it; the defaults are always overwritten.
struct Target {
    int address = 1;
    std::uint16_t reg = 0;
};

// The status is set to ExitUsage on entry, because every failure here is a usage error. A missing
// or repeated option is reported before any value is parsed, --address first.
std::optional<Target> TargetOf(CommandParser& cmd, QTextStream& err, int* exitCode) {
    QCommandLineParser& p = cmd.parser();
    *exitCode = ExitUsage;
    for (const QCommandLineOption* o : {&kAddress, &kRegister}) {
        if (!p.isSet(*o)) {
            cmd.fail(err, ExitUsage, QStringLiteral("--%1 is missing").arg(o->names().first()));
            return std::nullopt;
        }
        if (p.values(*o).size() > 1) {
            cmd.fail(err, ExitUsage,
                     QStringLiteral("--%1 given more than once").arg(o->names().first()));
            return std::nullopt;
        }
    }
    Target t;
    const auto address = ParseNumber(p.value(kAddress), 1, 247);
    if (!address) {
        cmd.fail(err, ExitUsage,
                 QStringLiteral("--address must be 1..247, not \"%1\"").arg(p.value(kAddress)));
        return std::nullopt;
    }
    const auto reg = ParseNumber(p.value(kRegister), 0, 0xFFFF);
    if (!reg) {
        cmd.fail(err, ExitUsage,
                 QStringLiteral("--register must be 0..65535 or 0x0000..0xFFFF, not \"%1\"")
                     .arg(p.value(kRegister)));
        return std::nullopt;
    }
    t.address = int(*address);
    t.reg = std::uint16_t(*reg);
    return t;
}

// Opens the port, runs one request, and prints the failure if there is one.
int Transact(CommandParser& cmd, const TransactionRequest& request, QTextStream& err,
             TransactionOutcome* outcome) {
    int code = ExitUsage;
    const auto link = cmd.link(err, &code);
    if (!link)
        return code;
    // The port is built from the link's clock, lines and port directory, logs to the application's
    // log, and takes the application's Com settings.
    TApdComPort com(*link->clock, *link->lines, link->port.directory);
    com.setCommLog(&link->app->commLog());
    com.takeSetting(link->app->Com);
    const PortResult opened = com.setOpen(true);
    if (!opened)
        return cmd.fail(err, ExitPort, PortOpenMessage(link->port, opened.message));

    QEventLoop loop;
    RegisterTransaction transaction(com, link->line.rtu, link->line.baud);
    // The callback stores the outcome and quits the loop; it may run before start() returns.
    transaction.start(request, [&](TransactionOutcome o) {
        *outcome = std::move(o);
        loop.quit();
    });
    // The transaction always ends, by its reply, its time-out or a lost line;
    // when it ended inside start() the loop must not wait.
    if (outcome->exitCode == -1)
        loop.exec();
    // The port is closed before any failure is printed, whatever the outcome.
    com.setOpen(false);
    // A line lost on the way (a device server refusing the connection among
    // them) is told as a port that cannot be opened is.
    if (outcome->exitCode == ExitPort)
        return cmd.fail(err, ExitPort, PortOpenMessage(link->port, outcome->error));
    // Other failures print the error text and then the detail, if there is one. The status is
    // returned as it came.
    if (outcome->exitCode != ExitOk) {
        err << outcome->error << '\n';
        if (!outcome->detail.isEmpty())
            err << outcome->detail << '\n';
        err.flush();
    }
    return outcome->exitCode;
}

} // namespace

// The register and value are shown in hex as codec::WordHex renders them. A value of 0xFFFF prints
// 65535 and "signed -1".
QString FormatRegisterLine(std::uint16_t reg, std::uint16_t value) {
    const auto hex = [](std::uint16_t v) { return QString::fromStdString(codec::WordHex(v)); };
    return QStringLiteral("%1 = %2 (%3, signed %4)")
        .arg(hex(reg))
        .arg(value)
        .arg(hex(value))
        .arg(std::int16_t(value));
}

int RunRead(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("read"),
         QStringLiteral("--port PORT --address N --register R [--count C] [--line LINE]"),
         QStringLiteral("Reads C holding registers from R on (function 03), checks the "
                        "reply as the monitor does and prints one line per register: "
                        "its address in hex, the value in decimal and hex, and the "
                        "value as a signed 16-bit number. Errors go to standard error "
                        "with the monitor's text.\n\n"
                        "Example: zucomm read --port sim --address 2 --register 0x4700 "
                        "--count 2")});
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("Number of registers, 1..%1 (default 1).").arg(kMaxCount),
        QStringLiteral("C"), QStringLiteral("1"));
    cmd.parser().addOption(kAddress);
    cmd.parser().addOption(kRegister);
    cmd.parser().addOption(count);
    if (auto done = cmd.parse(args, out, err))
        return *done;
    int code = ExitUsage;
    const auto target = TargetOf(cmd, err, &code);
    if (!target)
        return code;
    // A repeated --count is rejected as well as one out of range.
    const auto n = ParseNumber(cmd.parser().value(count), 1, kMaxCount);
    if (!n || cmd.parser().values(count).size() > 1)
        return cmd.fail(err, ExitUsage,
                        QStringLiteral("--count must be 1..%1 (the most a controller answers at "
                                       "once), not \"%2\"")
                            .arg(kMaxCount)
                            .arg(cmd.parser().values(count).join(QLatin1Char(' '))));
    // The sum is done in int, so it cannot wrap: register 0xFFFE with count 3 reaches 0x10000 and
    // is refused.
    if (target->reg + *n - 1 > 0xFFFF)
        return cmd.fail(err, ExitUsage, QStringLiteral("--register plus --count runs past 0xFFFF"));

    TransactionOutcome outcome;
    // -1 marks the transaction as not yet ended; Transact checks it to decide whether to wait.
    outcome.exitCode = -1;
    const int result =
        Transact(cmd, {target->address, 0x03, target->reg, std::uint16_t(*n)}, err, &outcome);
    if (result != ExitOk)
        return result;
    // One line per returned word, with register numbers counting up from the start register.
    for (std::size_t i = 0; i < outcome.words.size(); ++i)
        out << FormatRegisterLine(std::uint16_t(target->reg + i), outcome.words[i]) << '\n';
    out.flush();
    return ExitOk;
}

int RunWrite(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandParser cmd(
        {QStringLiteral("write"),
         QStringLiteral("--port PORT --address N --register R --value V [--line LINE]"),
         QStringLiteral("Writes V into register R (function 06) and checks that the "
                        "device echoes the request unchanged, as the monitor does; a "
                        "device that refuses or clamps the value gives \"Writing data "
                        "compare fail !!!\". Protected registers may need the unlock "
                        "word 0x6C3E written first (0x471B on family A, 0x472A on B "
                        "and C).\n\n"
                        "Example: zucomm write --port sim --address 2 --register 0x4701 "
                        "--value 1234")});
    const QCommandLineOption value(
        QStringLiteral("value"),
        QStringLiteral("The value: 0..65535, -32768..-1 (sent as two's "
                       "complement), or hex with 0x. Values in tenths "
                       "(temperatures) are given in tenths: 25.0 is 250."),
        QStringLiteral("V"));
    cmd.parser().addOption(kAddress);
    cmd.parser().addOption(kRegister);
    cmd.parser().addOption(value);
    if (auto done = cmd.parse(args, out, err))
        return *done;
    int code = ExitUsage;
    const auto target = TargetOf(cmd, err, &code);
    if (!target)
        return code;
    if (!cmd.parser().isSet(value))
        return cmd.fail(err, ExitUsage, QStringLiteral("--value is missing"));
    // Negative values are accepted so a signed word can be given directly.
    const auto v = ParseNumber(cmd.parser().value(value), -32768, 65535);
    if (!v || cmd.parser().values(value).size() > 1)
        return cmd.fail(
            err, ExitUsage,
            QStringLiteral("--value must be -32768..65535 or 0x0000..0xFFFF, not \"%1\"")
                .arg(cmd.parser().values(value).join(QLatin1Char(' '))));
    // The mask gives the two's-complement word: -1 becomes 0xFFFF and -32768 becomes 0x8000, while
    // 0..65535 stay unchanged.
    const auto word = std::uint16_t(*v & 0xFFFF);

    TransactionOutcome outcome;
    outcome.exitCode = -1;
    const int result = Transact(cmd, {target->address, 0x06, target->reg, word}, err, &outcome);
    if (result != ExitOk)
        return result;
    // The line shows the word that was sent, in the same form a read prints.
    out << FormatRegisterLine(target->reg, word) << " written\n";
    out.flush();
    return ExitOk;
}

} // namespace zu::cli
