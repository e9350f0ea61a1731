// The monitor engine when its line goes away and comes back, on virtual time:
// an adapter pulled out and plugged in again, a device server whose
// connection stalls, silence after the return. The slots are kept, the line
// is tried again with a rising back-off, the user is told once per loss and
// once per return, and a write is never sent twice.
#include "core/app_state.h"
#include "core/line_return.h"
#include "core/texts.h"
#include "monitor/logic/monitor_engine.h"
#include "monitor/logic/recording_monitor_view.h"
#include "support/pluggable_lines.h"

#include <QtTest>
#include <set>

using namespace zu;
using namespace zu::test;

namespace {

const QString kAdapter = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
const QString kServer = QStringLiteral("tcp://127.0.0.1:4001");

// Families B and C at addresses 1 and 2 in slots 0 and 1, 9600 7E1 ASCII, on COM1.
struct ReturnRig {
    VirtualClock clock;
    std::shared_ptr<sim::Bus> bus = std::make_shared<sim::Bus>(clock);
    PluggableLines lines{clock, bus};
    std::unique_ptr<AppState> app;
    RecordingMonitorView view;
    std::unique_ptr<MonitorEngine> engine;

    explicit ReturnRig(const QString& device) {
        PortDirectory ports;
        ports.set(1, device);
        app = std::make_unique<AppState>(clock, lines, ports);
        app->ScaleWidth = 808;
        app->Com = ComSetting{1, 9600, 7, 1, 1, false};
        view.keepLog = true;
        bus->addDevice('B', 1);
        bus->addDevice('C', 2);
        engine = std::make_unique<MonitorEngine>(*app, view);
        engine->FormShow();
        engine->ComAddr0Change(0, {1, 2, 1, 1});
    }
    void connectBoth() {
        engine->RunBt0Click(0);
        engine->RunBt0Click(1);
    }
    // Runs virtual time with the engine's invariant checked after every event.
    bool run(std::int64_t ms) {
        const std::int64_t end = clock.nowMs() + ms;
        do {
            clock.advance(std::min<std::int64_t>(5, end - clock.nowMs()));
            if (!engine->consistent())
                return false;
        } while (clock.nowMs() < end);
        return true;
    }
    bool runUntil(const std::function<bool()>& pred, std::int64_t maxMs) {
        return clock.advanceUntil(pred, maxMs) && engine->consistent();
    }
    bool polling() const {
        const MonitorModel& m = engine->model();
        return m.deviceSlots[0].Family == 'B' && m.deviceSlots[1].Family == 'C' &&
               view.column[0].errCount == 0 && view.column[1].errCount == 0;
    }
    std::vector<Req> sentFrom(std::size_t from) const {
        std::vector<Req> out;
        for (std::size_t i = from; i < lines.sent.size(); ++i)
            out.push_back(Decode(lines.sent[i].bytes, false));
        return out;
    }
    int writesSent() const {
        int n = 0;
        for (const Req& r : sentFrom(0))
            n += r.function == 0x06;
        return n;
    }
    void silence(bool on) {
        for (std::size_t i = 0; i < bus->size(); ++i) {
            bus->at(i).faults().clear();
            if (on)
                bus->at(i).faults().push_back(sim::Fault{});
        }
    }
    bool bothConnected() const {
        return engine->model().deviceSlots[0].connected &&
               engine->model().deviceSlots[1].connected && engine->ConnectedCount() == 2;
    }
};

} // namespace

class TestEngineLineReturn : public QObject {
    Q_OBJECT
  private slots:
    void lostLineIsWaitedForAndPollingResumes_data();
    void lostLineIsWaitedForAndPollingResumes();
    void writeInFlightIsNotSentAgain();
    void writeQueuedWhileWaitingGoesOutOnce_data();
    void writeQueuedWhileWaitingGoesOutOnce();
    void silenceTakenAsTheLinesOnlyBehindADeviceServer_data();
    void silenceTakenAsTheLinesOnlyBehindADeviceServer();
    void oneSilentControllerBehindADeviceServerIsDropped();
    void silenceAfterTheReturnKeepsWaiting();
    void cancellingEverySlotStopsTheWaiting();
    void closingTheWindowStopsTheWaiting();
};

void TestEngineLineReturn::lostLineIsWaitedForAndPollingResumes_data() {
    QTest::addColumn<QString>("device");
    QTest::newRow("USB adapter") << kAdapter;
    QTest::newRow("device server") << kServer;
}

void TestEngineLineReturn::lostLineIsWaitedForAndPollingResumes() {
    QFETCH(QString, device);
    ReturnRig rig(device);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling() && rig.lines.sent.size() > 20; }, 30000));

    rig.lines.unplug();
    const std::int64_t lostAt = rig.clock.nowMs();
    const std::size_t sentBefore = rig.lines.sent.size();
    const std::size_t triesBefore = rig.lines.tries.size();
    QVERIFY(rig.run(0));
    QCOMPARE(rig.view.lineWaiting.size(), std::size_t(1));
    QVERIFY(rig.view.lineLost.empty());
    QVERIFY(rig.bothConnected());
    QCOMPARE(rig.engine->model().deviceSlots[0].address, std::uint16_t(1));
    QCOMPARE(rig.engine->model().deviceSlots[1].address, std::uint16_t(2));
    QVERIFY(!rig.engine->port().Open());
    QVERIFY(rig.engine->WaitingForLine());
    QCOMPARE(rig.app->PortOwner, int(PortMonitor)); // nobody else takes the line meanwhile

    // Tried again after 1, 2, 4, 8, then every 10 s; nothing is sent meanwhile.
    QVERIFY(rig.run(44000));
    std::vector<std::int64_t> gaps;
    std::int64_t last = lostAt;
    for (std::size_t i = triesBefore; i < rig.lines.tries.size(); ++i) {
        gaps.push_back(rig.lines.tries[i] - last);
        last = rig.lines.tries[i];
    }
    QCOMPARE(gaps, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 10000, 10000}));
    QCOMPARE(rig.lines.sent.size(), sentBefore);
    QCOMPARE(rig.view.lineWaiting.size(), std::size_t(1));
    QCOMPARE(rig.view.count("lineback"), 0);
    QVERIFY(rig.view.dropped.empty());

    // Plugged in: the next try finds it, and the same slots are polled on.
    rig.lines.plugIn();
    const std::int64_t pluggedAt = rig.clock.nowMs();
    QVERIFY(rig.runUntil([&] { return rig.view.count("lineback") == 1; }, 12000));
    QVERIFY(rig.clock.nowMs() - pluggedAt <= LineReturn::LongestDelayMs + 1000);
    QVERIFY(rig.run(10000));
    const std::vector<Req> after = rig.sentFrom(sentBefore);
    QVERIFY(after.size() > 8);
    std::set<int> addresses;
    for (const Req& r : after) {
        addresses.insert(r.address);
        QVERIFY2(r.function == 0x03, Describe(r).c_str()); // no new identification
    }
    QCOMPARE(addresses, (std::set<int>{1, 2}));
    QVERIFY(rig.bothConnected());
    QCOMPARE(rig.view.lineWaiting.size(), std::size_t(1));
    QCOMPARE(rig.view.count("lineback"), 1);
    QVERIFY(!rig.engine->LineLost());
    QVERIFY(rig.view.dropped.empty());
}

void TestEngineLineReturn::writeInFlightIsNotSentAgain() {
    ReturnRig rig(kAdapter);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    EngineRequests& q = rig.engine->requests();
    q.PendingRegister = 0x4701;
    q.PendingValue = 555;
    q.WritePending = true;
    QVERIFY(rig.runUntil(
        [&] { return !rig.lines.sent.empty() && rig.lines.sent.back().bytes.mid(3, 2) == "06"; },
        10000));
    // The device has done it, and its echo is on the way when the line breaks.
    QVERIFY(rig.clock.advanceUntil([&] { return rig.bus->find(1)->peek(0x4701) == 555; }, 100));
    QVERIFY(q.WritePending);
    rig.lines.unplug();
    QVERIFY(rig.run(0));
    QCOMPARE(rig.view.writeOutcomes, std::vector<std::string>{"unconfirmed"});
    QVERIFY(!q.WritePending);
    rig.lines.plugIn();
    QVERIFY(rig.runUntil([&] { return rig.view.count("lineback") == 1; }, 5000));
    // The panel is read back, to show what the device holds.
    QVERIFY(rig.runUntil([&] { return rig.engine->model().RequestKind >= 10; }, 15000));
    QVERIFY(rig.run(10000));
    QCOMPARE(rig.writesSent(), 1);
}

// A write queued while the line is away is kept, and goes out once a device
// has answered through it again. A device server that refuses the connection
// opens at once and fails a moment later: a write sent into it would never
// have left the PC, so it is not reported as unconfirmed either.
void TestEngineLineReturn::writeQueuedWhileWaitingGoesOutOnce_data() {
    QTest::addColumn<QString>("device");
    QTest::newRow("USB adapter unplugged") << kAdapter;
    QTest::newRow("device server refusing the connection") << kServer;
}

void TestEngineLineReturn::writeQueuedWhileWaitingGoesOutOnce() {
    QFETCH(QString, device);
    ReturnRig rig(device);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    rig.lines.refuseConnections(device == kServer);
    rig.lines.unplug();
    QVERIFY(rig.run(500));
    EngineRequests& q = rig.engine->requests();
    q.PendingRegister = 0x4701;
    q.PendingValue = 321;
    q.WritePending = true;
    const std::size_t triesBefore = rig.lines.tries.size();
    QVERIFY(rig.run(8000));
    QVERIFY(rig.lines.tries.size() >= triesBefore + 2); // failed more than once
    QVERIFY(rig.view.writeOutcomes.empty());
    QVERIFY(q.WritePending); // kept while the line is away
    rig.lines.plugIn();
    QVERIFY(rig.runUntil([&] { return !q.WritePending; }, 15000));
    QVERIFY(rig.run(10000));
    QCOMPARE(rig.writesSent(), 1);
    QCOMPARE(rig.bus->find(1)->peek(0x4701), std::uint16_t(321));
    QCOMPARE(rig.view.writeOutcomes, (std::vector<std::string>{"written", "readback"}));
}

void TestEngineLineReturn::silenceTakenAsTheLinesOnlyBehindADeviceServer_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("lineTakenAsLost");
    QTest::newRow("device server: a stalled connection") << kServer << true;
    QTest::newRow("USB adapter: the controllers went silent") << kAdapter << false;
}

void TestEngineLineReturn::silenceTakenAsTheLinesOnlyBehindADeviceServer() {
    QFETCH(QString, device);
    QFETCH(bool, lineTakenAsLost);
    ReturnRig rig(device);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    const std::size_t triesBefore = rig.lines.tries.size();
    rig.silence(true); // no RST, no data: only the time-outs notice
    QVERIFY(rig.run(30000));
    if (!lineTakenAsLost) {
        // A serial line's silence is the controllers': they are dropped.
        QCOMPARE(rig.view.dropped.size(), std::size_t(2));
        QVERIFY(rig.view.lineWaiting.empty());
        QCOMPARE(rig.engine->ConnectedCount(), 0);
        QCOMPARE(rig.app->PortOwner, int(PortFree));
        return;
    }
    QCOMPARE(
        rig.view.lineWaiting,
        std::vector<std::string>{QString::fromLatin1(text::LineSilent).arg(kServer).toStdString()});
    QVERIFY(rig.view.dropped.empty());
    QVERIFY(rig.bothConnected());
    QVERIFY(rig.lines.tries.size() > triesBefore); // the connection is made again
    rig.silence(false);
    QVERIFY(rig.runUntil([&] { return rig.view.count("lineback") == 1; }, 25000));
    QVERIFY(rig.run(5000));
    QVERIFY(rig.bothConnected());
    QCOMPARE(rig.view.lineWaiting.size(), std::size_t(1));
    QCOMPARE(rig.view.count("lineback"), 1);
}

void TestEngineLineReturn::oneSilentControllerBehindADeviceServerIsDropped() {
    ReturnRig rig(kServer);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    rig.bus->find(2)->faults().push_back(sim::Fault{});
    QVERIFY(rig.run(30000));
    QCOMPARE(rig.view.dropped.size(), std::size_t(1));
    QVERIFY2(rig.view.dropped[0].rfind("1 2: ", 0) == 0, rig.view.dropped[0].c_str());
    QVERIFY(rig.view.lineWaiting.empty());
    QCOMPARE(rig.engine->ConnectedCount(), 1);
    QVERIFY(rig.engine->port().Open());
}

void TestEngineLineReturn::silenceAfterTheReturnKeepsWaiting() {
    ReturnRig rig(kAdapter);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    rig.lines.unplug();
    rig.silence(true); // plugged in again, but the panel is still off
    rig.lines.plugIn();
    QVERIFY(rig.run(60000));
    QVERIFY(rig.lines.tries.size() >= 4); // opened, found silent, closed, tried again
    QVERIFY(rig.view.dropped.empty());
    QVERIFY(rig.bothConnected());
    QCOMPARE(rig.view.lineWaiting.size(), std::size_t(1));
    QCOMPARE(rig.view.count("lineback"), 0);
    rig.silence(false);
    QVERIFY(rig.runUntil([&] { return rig.view.count("lineback") == 1; }, 30000));
    QVERIFY(rig.run(5000));
    QVERIFY(rig.bothConnected());
    QCOMPARE(rig.view.count("lineback"), 1);
}

void TestEngineLineReturn::cancellingEverySlotStopsTheWaiting() {
    ReturnRig rig(kAdapter);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    rig.lines.unplug();
    QVERIFY(rig.run(1500));
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.engine->WaitingForLine()); // slot 1 still waits for it
    rig.engine->RunBt0Click(1);
    QVERIFY(!rig.engine->WaitingForLine());
    QVERIFY(!rig.engine->LineLost());
    QCOMPARE(rig.app->PortOwner, int(PortFree));
    const std::size_t tries = rig.lines.tries.size();
    rig.lines.plugIn();
    QVERIFY(rig.run(30000));
    QCOMPARE(rig.lines.tries.size(), tries);
}

void TestEngineLineReturn::closingTheWindowStopsTheWaiting() {
    ReturnRig rig(kServer);
    rig.connectBoth();
    QVERIFY(rig.runUntil([&] { return rig.polling(); }, 30000));
    rig.lines.unplug();
    QVERIFY(rig.run(1500));
    rig.engine->Close2Click();
    QCOMPARE(rig.view.closeCount, 1);
    QCOMPARE(rig.app->PortOwner, int(PortFree));
    const std::size_t tries = rig.lines.tries.size();
    rig.lines.plugIn();
    rig.clock.advance(30000);
    QCOMPARE(rig.lines.tries.size(), tries);
}

QTEST_GUILESS_MAIN(TestEngineLineReturn)
#include "tst_engine_line_return.moc"
