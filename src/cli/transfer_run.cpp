/*
 * Drives one transfer on a headless monitor engine. run builds the engine, view and transfers and
 * selects the address. It then polls every 50 ms until the first device slot is ready, calls
 * start, and keeps polling finished. end keeps only the first code and message and quits the loop;
 * afterwards run tears down and prints that message. ProgressLine shows positions 0..1000 as one
 * rewritten terminal line or as plain lines.
 */
#include "cli/transfer_run.h"

#include "cli/signal_watch.h"
#include "core/app_state.h"
#include "core/texts.h"
#include "monitor/logic/monitor_engine.h"

#include <unistd.h>

namespace zu::cli {

namespace {

constexpr int kDesignWidth = 808;
// Identification and the status values a transfer needs come within a few
// cycles; a device that gives none by then is not there.
constexpr std::int64_t kReadyWithinMs = 30000;
constexpr int kCheckEveryMs = 50;

} // namespace

ProgressLine::ProgressLine(QTextStream& err) : err_(err), tty_(isatty(STDERR_FILENO)) {}

// Hiding ends the rewritten terminal line with a newline, but only if set has printed on it.
void ProgressLine::show(bool shown, const std::string& caption) {
    if (shown)
        caption_ = caption;
    else if (tty_ && printed_)
        err_ << '\n';
    err_.flush();
}

// For example, position 537 gives 53 %. When piped, a line is written only when the tens digit
// changes; -1/10 truncates to 0, so 0..9 % print nothing.
void ProgressLine::set(int position) {
    const int percent = position / 10;
    if (tty_) {
        err_ << '\r' << QString::fromStdString(caption_) << ' ' << percent << " %";
        printed_ = true;
    } else if (percent / 10 != last_ / 10) {
        err_ << QString::fromStdString(caption_) << ' ' << percent << " %\n";
    }
    last_ = percent;
    err_.flush();
}

void TransferRun::end(int code, const QString& message) {
    // Only the first end counts; later codes and messages are dropped.
    if (ended)
        return;
    ended = true;
    ending = {code, message};
    loop.quit();
}

int TransferRun::run(const CommandLink& link, TransferView& progress,
                     const std::function<bool(ParameterTransfers&, const DeviceSlot&)>& start,
                     const std::function<bool(ParameterTransfers&)>& finished,
                     const Attach& attach) {
    Clock& clock = *link.clock;
    AppState& app = *link.app;
    app.ScaleWidth = kDesignWidth;
    HeadlessMonitorView view(clock, [](const QString&) {});
    view.onEnd = [&](const HeadlessMonitorView::Ending& e) { end(e.exitCode, e.message); };
    MonitorEngine engine(app, view);
    view.attach(engine);
    ParameterTransfers transfers(engine.model(), view, progress);
    engine.setTransferHooks(&transfers);
    if (attach)
        attach(&engine, &transfers);
    // A watched signal ends the run with ExitOk and no message, so the teardown below still runs.
    SignalWatch signalWatch([&](int) { end(ExitOk, {}); });

    engine.FormShow();
    engine.ComAddr0Change(-1, {std::uint16_t(address), 1, 1, 1});
    engine.RunBt0Click(0);
    const std::int64_t deadline = clock.nowMs() + kReadyWithinMs;
    bool started = false;
    TimerId check = 0;
    std::function<void()> tick = [&] {
        check = 0;
        const MonitorModel& m = engine.model();
        const DeviceSlot& s = m.deviceSlots[0];
        if (!started) {
            // Ready needs a connected slot with known family and firmware, with the engine's
            // request kind at KindStatusFirst; family 'C' skips the ComWriteEnabled check.
            const bool ready = s.connected && s.Family != FamilyUnknown && s.FirmwareVersion != 0 &&
                               m.RequestKind == regmap::KindStatusFirst &&
                               (s.Family == 'C' || s.ComWriteEnabled != 255);
            if (ready) {
                started = true;
                // A false start has already called end, so returning without rescheduling leaves
                // check at 0.
                if (!start(transfers, s))
                    return;
            } else if (clock.nowMs() > deadline) {
                end(ExitTimeout, QString::fromLatin1(text::TimeoutError));
                return;
            }
        } else if (finished(transfers)) {
            return;
        }
        if (!ended)
            check = clock.callAfter(kCheckEveryMs, tick);
    };
    check = clock.callAfter(kCheckEveryMs, tick);
    // end may already have run during setup, and its quit would not stop an exec entered
    // afterwards.
    if (!ended)
        loop.exec();
    // A tick still scheduled would run after the engine and transfers are gone.
    if (check)
        clock.cancel(check);
    engine.FormClose();
    if (attach)
        attach(nullptr, nullptr);
    engine.setTransferHooks(nullptr);
    // An empty message ends silently with its code; a port failure is worded by PortOpenMessage
    // with the port.
    if (!ending.message.isEmpty())
        cmd.fail(err, ending.exitCode,
                 ending.exitCode == ExitPort ? PortOpenMessage(link.port, ending.message)
                                             : ending.message);
    return ending.exitCode;
}

std::optional<int> AddressOption(CommandParser& cmd, const QCommandLineOption& o, QTextStream& err,
                                 int* address) {
    // For example, "0", "248" or "abc" give ExitUsage and leave *address unchanged.
    const auto a = ParseNumber(cmd.parser().value(o), 1, 247);
    if (!a)
        return cmd.fail(
            err, ExitUsage,
            QStringLiteral("--address must be 1..247, not \"%1\"").arg(cmd.parser().value(o)));
    *address = int(*a);
    return std::nullopt;
}

} // namespace zu::cli
