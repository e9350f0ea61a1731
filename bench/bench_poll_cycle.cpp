// Poll-cycle efficiency on virtual time: four controllers on the simulated
// line, the status cycle measured against its wire-time bound.
#include "poll_bound.h"

#include <algorithm>
#include <chrono>

using namespace zu;
using namespace zu::test;

namespace {

struct Case {
    const char* name;
    bool rtu;
    int baud;
};

struct Figures {
    double ratio = 0;
    double frameMs = 0; // a frame's share of the cycle
    double cpuMs = 0;   // real time the 150 simulated seconds took
    std::size_t logged = 0;
};

// withLog false: the port logs nothing, to see what the communication log costs.
Figures Run(const Case& c, bool withLog, bool report) {
    const auto start = std::chrono::steady_clock::now();
    Rig rig(c.rtu, Via::Sim, c.baud);
    if (!withLog)
        rig.engine->port().setCommLog(nullptr);
    const char families[4] = {'A', 'B', 'C', 'B'};
    for (int i = 0; i < 4; ++i)
        rig.device(families[i], i + 1);
    rig.setAddresses({1, 2, 3, 4});
    rig.view.keepLog = false;
    for (int i = 0; i < 4; ++i)
        rig.engine->RunBt0Click(i);
    rig.clock.advance(30000); // identification and first read-backs done
    const std::size_t from = rig.wire.size();
    rig.clock.advance(120000);
    const LineSettings line = c.rtu ? LineSettings{c.baud, 8, LineParity::None, 1}
                                    : LineSettings{9600, 7, LineParity::Even, 1};
    const int turnaround = rig.bus->at(0).turnaroundMs();
    const auto strict = bench::MeasureCycles(rig.wire, rig.rx, c.rtu, line, turnaround,
                                             c.rtu ? 20.0 : 0.0, 1, 0x4728, from);
    const auto whole = bench::MeasureCycles(rig.wire, rig.rx, c.rtu, line, turnaround,
                                            c.rtu ? 21.0 : 0.0, 1, 0x4728, from);
    const double cpuMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const Figures figures{strict.ratio(), strict.measuredMs / strict.frames, cpuMs,
                          std::size_t(rig.app.commLog().lastNumber())};
    if (!report)
        return figures;
    std::printf("%-22s cycles %4d  frames/cycle %5.1f  cycle %7.1f ms  bound %7.1f ms  "
                "ratio %.4f",
                c.name, strict.cycles, strict.frames / strict.cycles,
                strict.measuredMs / strict.cycles, strict.boundMs / strict.cycles, strict.ratio());
    if (c.rtu)
        std::printf("  (spacing 20 ms; with 21 ms, the least whole-ms wait over 20: %.4f)",
                    whole.ratio());
    std::printf("  errors %u %u %u %u\n", rig.view.column[0].errCount, rig.view.column[1].errCount,
                rig.view.column[2].errCount, rig.view.column[3].errCount);
    return figures;
}

// The log must not slow the poll: the cycle ratio with it and without it, and
// the processor time it adds per frame logged.
void RunWithAndWithoutLog(const Case& c) {
    const Figures on = Run(c, true, true);
    // Processor times are noisy: the best of three runs each way.
    double onMs = on.cpuMs, offMs = 1e300, offRatio = 0;
    for (int i = 0; i < 3; ++i) {
        const Figures off = Run(c, false, false);
        offMs = std::min(offMs, off.cpuMs);
        offRatio = off.ratio;
        if (i > 0)
            onMs = std::min(onMs, Run(c, true, false).cpuMs);
    }
    const double usPerFrame = 1000.0 * (onMs - offMs) / double(on.logged);
    std::printf("%-22s communication log: ratio %.4f with it, %.4f without (moved %.3f%%); "
                "%zu frames logged, %.2f us of processor time each, %.4f%% of a frame's time\n",
                c.name, on.ratio, offRatio, 100.0 * (on.ratio - offRatio) / offRatio, on.logged,
                usPerFrame, 100.0 * usPerFrame / (1000.0 * on.frameMs));
}

// One frame into the log as a reply transaction puts it there, on the real
// clock (whose time of day costs more than the virtual one), with the ring full.
void LogAddCost() {
    const std::unique_ptr<Clock> clock = makeRealClock();
    CommLog log(*clock);
    const std::vector<std::uint8_t> request{':', '0', '1', '0', '3', '4', '7',  '0', '0',
                                            '0', '0', '0', '4', 'B', '1', '\r', '\n'};
    const QString device = QStringLiteral("/dev/ttyUSB0");
    constexpr int n = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        LoggedFrame f;
        f.com = 3;
        f.device = device;
        f.direction = FrameDirection::Received;
        f.bytes = request;
        f.request = request;
        log.add(std::move(f));
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("CommLog::add on the real clock, ring of %zu full: %.2f us per frame\n",
                log.capacity(), us / n);
}

} // namespace

int main() {
    std::printf("bench_poll_cycle: four slots (A, B, C, B) on the simulated line, virtual time, "
                "120 s steady state\n");
    RunWithAndWithoutLog({"ASCII 9600 7E1", false, 9600});
    RunWithAndWithoutLog({"RTU 38400 8N1", true, 38400});
    RunWithAndWithoutLog({"RTU 9600 8N1", true, 9600});
    LogAddCost();
    return 0;
}
