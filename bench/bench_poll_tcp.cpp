// The poll cycle through a serial device server in real time: the monitor
// engine on a TCP connection over loopback to zusim --tcp --wire-time with
// four controllers at 38400 RTU, as bench_poll_pty does through a pty. Then
// the same with a server that drops the connection every few seconds: the
// time from each return of the line (the back-off at its lowest step, 1 s) to
// the first good reply after it.
//   bench_poll_tcp [SECONDS] [DROPS]   (default 60 and 5)
#include "core/line_return.h"
#include "core/tcp_serial_line.h"
#include "poll_bound.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <numeric>

using namespace zu;
using namespace zu::test;

namespace {

constexpr int kTurnaroundMs = 5;
const QStringList kDevices{"--device", "A:1", "--device", "B:2",
                           "--device", "C:3", "--device", "B:4"};

// zusim as a device server on a free loopback port; empty when it did not start.
QString StartServer(QProcess& sim, const QStringList& extra) {
    const QString zusim = QCoreApplication::applicationDirPath() + "/../sim/zusim";
    sim.start(zusim, QStringList{"--tcp", "127.0.0.1:0", "--line", "38400,8,N,1,RTU", "--wire-time",
                                 "--turnaround", QString::number(kTurnaroundMs)}
                         << kDevices << extra);
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// When the engine told of each loss and each return.
class TimedView : public RecordingMonitorView {
  public:
    explicit TimedView(Clock& clock) : clock_(clock) { keepLog = false; }
    void showLineWaiting(const std::string& message) override {
        RecordingMonitorView::showLineWaiting(message);
        lostAt.push_back(clock_.nowMs());
    }
    void showLineBack() override {
        RecordingMonitorView::showLineBack();
        backAt.push_back(clock_.nowMs());
    }
    std::vector<std::int64_t> lostAt, backAt;

  private:
    Clock& clock_;
};

struct Polling {
    std::unique_ptr<Clock> clock = makeRealClock();
    std::vector<WireFrame> wire, rx;
    bench::TappedLines lines{
        *clock,
        [this](const QString& device) { return std::make_unique<TcpSerialLine>(device, *clock); },
        &wire, &rx};
    std::unique_ptr<AppState> state;
    TimedView view{*clock};
    std::unique_ptr<MonitorEngine> engine;

    explicit Polling(const QString& device) {
        PortDirectory ports;
        ports.set(7, device);
        state = std::make_unique<AppState>(*clock, lines, ports);
        state->Com = ComSetting{7, 38400, 8, 1, 0, true};
        state->ScaleWidth = 808;
        engine = std::make_unique<MonitorEngine>(*state, view);
        engine->FormShow();
        engine->ComAddr0Change(0, {1, 2, 3, 4});
        for (int i = 0; i < 4; ++i)
            engine->RunBt0Click(i);
    }
    ~Polling() { engine->FormClose(); }
    void runFor(std::int64_t ms) {
        QEventLoop loop;
        clock->callAfter(ms, [&] { loop.quit(); });
        loop.exec();
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const int drops = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const LineSettings line{38400, 8, LineParity::None, 1};

    // 1. The poll cycle against its wire-time bound.
    QProcess steady;
    const QString device = StartServer(steady, {});
    if (device.isEmpty()) {
        std::fprintf(stderr, "bench_poll_tcp: cannot start zusim --tcp\n");
        return 2;
    }
    bench::CycleFigures strict, whole;
    std::uint32_t errors = 0;
    {
        Polling p(device);
        p.runFor(5000); // settle
        const std::size_t from = p.wire.size();
        p.runFor(std::int64_t(seconds) * 1000);
        strict =
            bench::MeasureCycles(p.wire, p.rx, true, line, kTurnaroundMs, 20.0, 1, 0x4728, from);
        whole =
            bench::MeasureCycles(p.wire, p.rx, true, line, kTurnaroundMs, 21.0, 1, 0x4728, from);
        for (int i = 0; i < 4; ++i)
            errors += p.view.column[std::size_t(i)].errCount;
    }
    steady.terminate();
    steady.waitForFinished(3000);
    std::printf("bench_poll_tcp: four slots (A, B, C, B), RTU 38400 8N1 over TCP loopback to zusim "
                "--tcp --wire-time, %d s\n",
                seconds);
    if (strict.cycles == 0) {
        std::printf("no complete cycle measured\n");
        return 1;
    }
    std::printf("cycles %d  frames/cycle %.1f  cycle %.1f ms  bound %.1f ms  ratio %.4f "
                "(with 21 ms spacing %.4f)  errors %u\n",
                strict.cycles, strict.frames / strict.cycles, strict.measuredMs / strict.cycles,
                strict.boundMs / strict.cycles, strict.ratio(), whole.ratio(), errors);

    // 2. The connection dropped every 3 s and taken at once again: from each
    // loss, through the back-off's lowest step, to the first good reply.
    QProcess dropping;
    const QString droppingDevice = StartServer(dropping, {"--drop-after", "3"});
    if (droppingDevice.isEmpty()) {
        std::fprintf(stderr, "bench_poll_tcp: cannot start zusim --tcp --drop-after\n");
        return 2;
    }
    std::vector<double> returns;
    {
        Polling p(droppingDevice);
        p.runFor(std::int64_t(drops) * 4200 + 1500);
        for (std::size_t i = 0; i < p.view.lostAt.size() && i < p.view.backAt.size(); ++i) {
            returns.push_back(double(p.view.backAt[i] - p.view.lostAt[i]));
        }
        std::printf("drops %zu, told lost %zu times and back %zu times\n", returns.size(),
                    p.view.lostAt.size(), p.view.backAt.size());
    }
    dropping.terminate();
    dropping.waitForFinished(3000);
    if (returns.empty()) {
        std::printf("no return measured\n");
        return 1;
    }
    std::sort(returns.begin(), returns.end());
    const double mean = std::accumulate(returns.begin(), returns.end(), 0.0) / returns.size();
    // The server listens on at once: the line is back as soon as it is lost.
    std::printf("line back to first good reply: mean %.1f ms, max %.1f ms (target under 2000 "
                "ms; %lld ms of it the back-off's lowest step)\n",
                mean, returns.back(), static_cast<long long>(LineReturn::FirstDelayMs));
    return 0;
}
