#pragma once
// What the transfer subcommands share: one controller on the monitor's own
// engine, connected and polled until it is known, then a transfer of the
// monitor's (or the ramp/soak window's) logic run to its end, with its
// progress on standard error.
#include "cli/command_setup.h"
#include "cli/headless_monitor_view.h"
#include "monitor/logic/parameter_transfers.h"

#include <QEventLoop>
#include <QTextStream>
#include <functional>
#include <optional>
#include <string>

namespace zu {
class MonitorEngine;
}

namespace zu::cli {

// Progress on standard error: one updating line on a terminal, plain lines
// (every tenth) when piped.
class ProgressLine {
  public:
    explicit ProgressLine(QTextStream& err);
    void show(bool shown, const std::string& caption);
    void set(int position); // 0..1000

  private:
    QTextStream& err_;
    bool tty_;
    std::string caption_;
    bool printed_ = false;
    int last_ = -1;
};

// What the parameter transfers show, kept for the command to print.
class ParameterProgress : public TransferView {
  public:
    explicit ParameterProgress(QTextStream& err) : line_(err) {}
    std::string done, stopped;
    void showTransferProgress(bool shown, const std::string& caption) override {
        line_.show(shown, caption);
    }
    void setTransferProgress(int position) override { line_.set(position); }
    void showUploadDone(const std::string& text) override { done = text; }
    void showTransferStopped(const std::string& text) override { stopped = text; }

  private:
    ProgressLine line_;
};

// One controller on the monitor's engine, connected and read until its
// family, firmware and writing setting are known; then `start` runs, and the
// loop ends when `finished` says so.
struct TransferRun {
    TransferRun(CommandParser& c, QTextStream& e) : cmd(c), err(e) {}
    CommandParser& cmd;
    QTextStream& err;
    int address = 1;
    HeadlessMonitorView::Ending ending;
    QEventLoop loop;
    bool ended = false;

    void end(int code, const QString& message);

    // attach: called once the engine and its parameter transfers exist,
    // before anything is sent (further hooks go on here), and with null ones
    // before they go. start: called once the device is ready; returns false
    // to end at once (it has called end). finished: polled until it returns
    // true.
    using Attach = std::function<void(MonitorEngine*, ParameterTransfers*)>;
    int run(const CommandLink& link, TransferView& progress,
            const std::function<bool(ParameterTransfers&, const DeviceSlot&)>& start,
            const std::function<bool(ParameterTransfers&)>& finished, const Attach& attach = {});
};

// --address N, 1..247; a status when it is wrong (told on err).
std::optional<int> AddressOption(CommandParser& cmd, const QCommandLineOption& o, QTextStream& err,
                                 int* address);

} // namespace zu::cli
