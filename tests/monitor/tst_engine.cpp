// The polling engine against the simulated controllers and a scripted line:
// frames on the wire in order, and what the window is asked to show.
#include "engine_rig.h"

#include "core/texts.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

// Lets QTest carry a std::vector<std::string> as a data column, so firstConnect_data can hand a
// whole expected request sequence to each row.
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestEngine : public QObject {
    Q_OBJECT
  private slots:
    void firstConnect_data();
    void firstConnect();
    void secondSlotIdentifiedWhenReached();
    void cycleOrderAndProgramKind();
    void decisionPointInsertsParameterReads();
    void fourTimeoutsDropSlot_data();
    void fourTimeoutsDropSlot();
    void droppedSlotLeavesOthersPolling();
    void identificationExceptionOr77GivesFamilyA_data();
    void identificationExceptionOr77GivesFamilyA();
    void exceptionLimit_data();
    void exceptionLimit();
    void haltedAfterForeignAddress();
    void exitWaitsForFrameInFlight();
    void twoQueuedWritesSendOnlyTheLast();
    void writeEchoDiffers_data();
    void writeEchoDiffers();
    void unlockBeforeHiddenAdjustReads();
    void lockCommandReplyAcceptedWhateverItHolds();
    void writeExceptionLimit();
    void portThatCannotBeOpened();
    void lineLostWhilePolling();
    void unknownFamilyDoesNotStall();
    void rtuSpacingWithTwoSlots();
    void clearCountersAndSelection();
};

// Each row sets the controller family and the framing (ASCII or RTU). The expected list depends
// only on the family, so both framings must produce the same requests in the same order. In each
// list the first request is identification and the second is kind 1 for that family.
void TestEngine::firstConnect_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<bool>("rtu");
    QTest::addColumn<std::vector<std::string>>("expected");
    // Each string reads as the address, the function, the register and the count, in hex. It has
    // the same form as "01 03 4700 0002".
    const std::vector<std::string> a = {"01 67 0012 0003", "01 03 470F 0002", "01 03 4728 0004",
                                        "01 03 4700 0002", "01 03 4718 0008", "01 03 4700 0002",
                                        "01 03 471C 0003", "01 03 4733 0001", "01 03 4731 0001",
                                        "01 03 4710 0008", "01 03 4718 0008", "01 03 4708 0008",
                                        "01 03 4701 0007"};
    const std::vector<std::string> b = {"01 67 0012 0003", "01 03 4724 0002", "01 03 4717 0004",
                                        "01 03 4700 0004", "01 03 4728 0008", "01 03 4700 0004",
                                        "01 03 4723 0007", "01 03 4751 0001", "01 03 4720 0008",
                                        "01 03 4710 0008", "01 03 4718 0008", "01 03 4708 0008",
                                        "01 03 4701 0007"};
    const std::vector<std::string> c = {"01 67 0012 0003", "01 03 4751 0001", "01 03 471A 0006",
                                        "01 03 4700 0004", "01 03 4728 0008", "01 03 4700 0004",
                                        "01 03 4723 0006", "01 03 4751 0001", "01 03 4720 0008",
                                        "01 03 4710 0008", "01 03 4718 0008", "01 03 4708 0008",
                                        "01 03 4701 0007"};
    QTest::newRow("A ascii") << 'A' << false << a;
    QTest::newRow("A rtu") << 'A' << true << a;
    QTest::newRow("B ascii") << 'B' << false << b;
    QTest::newRow("B rtu") << 'B' << true << b;
    QTest::newRow("C ascii") << 'C' << false << c;
    QTest::newRow("C rtu") << 'C' << true << c;
}

void TestEngine::firstConnect() {
    QFETCH(char, family);
    QFETCH(bool, rtu);
    QFETCH(std::vector<std::string>, expected);
    Rig rig(rtu, Via::Sim, 19200);
    rig.device(family, 1);
    // Connecting slot 0 sends identification at once, before any virtual time passes, and gives
    // the port to the monitor.
    rig.engine->RunBt0Click(0);
    QCOMPARE(rig.app.PortOwner, int(PortMonitor));
    QCOMPARE(rig.wire.size(), std::size_t(1)); // identification goes out at once
    QVERIFY(RunChecked(rig, 20000));
    // Only the first expected.size() requests are compared. Both sides are joined into one string,
    // so a failure prints the whole sequence instead of the first differing element.
    const auto got = Strings(rig.reqs(), expected.size());
    QCOMPARE(Join(got), Join(expected));
    QCOMPARE(rig.engine->model().deviceSlots[0].Family, std::uint8_t(family));
    QCOMPARE(rig.engine->state(), MonitorEngine::State::Polling);
    QVERIFY(rig.view.column[0].connected);
    QVERIFY(rig.view.column[0].highlighted);
    QVERIFY(rig.view.timer1);
    QVERIFY(rig.view.enabled[MonitorMenu::FILE1]);
    QVERIFY(rig.view.checked[MonitorMenu::SETTING1]);
    QCOMPARE(rig.view.column[0].errCount, 0u);
    // Passes only if a value read from the simulated device reached the window. The column starts
    // at "0".
    QVERIFY(rig.view.column[0].pv != "0"); // the simulated PV reached the column
}

void TestEngine::secondSlotIdentifiedWhenReached() {
    // Slots 0 to 3 get addresses 1, 2, 1 and 1. Only slots 0 and 1 are connected, so the other two
    // entries have no effect here.
    Rig rig(false, Via::Sim);
    rig.device('A', 1);
    rig.device('B', 2);
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(4)); // identification, kind 1, kind 2, kind 3 of slot 0
    const std::size_t before = rig.wire.size();
    // Connecting a second slot while the first is polling sends nothing at once. Its
    // identification waits until the scheduler reaches it.
    rig.engine->RunBt0Click(1);
    QCOMPARE(rig.wire.size(), before); // nothing at once
    QVERIFY(rig.runFrames(12));
    const auto r = Strings(rig.reqs(before), 12);
    // The kind-3 pass of slot 0 ended; the scheduler reaches slot 1 in kind 4.
    const auto id = std::find(r.begin(), r.end(), "02 67 0012 0003");
    QVERIFY2(id != r.end(), qPrintable(Join(r)));
    QCOMPARE(*(id + 1), std::string("02 03 4724 0002")); // kind 1 of family B
    QCOMPARE(*(id + 2), std::string("01 03 4728 0004")); // kind 2 starts again at slot 0
    QCOMPARE(*(id + 3), std::string("02 03 4717 0004")); // and then slot 1 is polled
    QCOMPARE(rig.engine->model().deviceSlots[1].Family, std::uint8_t('B'));
}

// Uses two family B devices on a scripted RTU bus. Only the device at address 2 answers 0x472B
// with 1. It should then read as running a program and get one extra read at the end of each
// cycle.
void TestEngine::cycleOrderAndProgramKind() {
    Rig rig(true, Via::Script, 38400);
    FakeBus fb;
    fb.rtu = true;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    fb.devices[2] = {'B', {{0x4729, 1}, {0x4717, 0x21}, {0x472B, 1}}}; // runs a program
    rig.responder = fb.responder();
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    rig.engine->RunBt0Click(1);
    QVERIFY(rig.runFrames(60));
    // Find a steady cycle: from one kind 2 of slot 0 to the next.
    const auto r = Strings(rig.reqs(), 200);
    // Collects the index of every kind-2 read of slot 0. Each index marks the start of a cycle.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i] == "01 03 4717 0004")
            starts.push_back(i);
    QVERIFY(starts.size() >= 4);
    // Takes the third cycle, so start-up passes and identification are left out; this needs at
    // least four starts. Example: with starts at 5, 18, 31 and 44, the cycle is r[31] to r[43],
    // which is 13 requests.
    const std::vector<std::string> cycle(r.begin() + long(starts[2]), r.begin() + long(starts[3]));
    // Within one kind, slot 0 is asked first and slot 1 next. The final read goes only to the slot
    // whose ProgramRunning is 1.
    const std::vector<std::string> expected = {
        "01 03 4717 0004", "02 03 4717 0004", "01 03 4700 0004", "02 03 4700 0004",
        "01 03 4728 0008", "02 03 4728 0008", "01 03 4700 0004", "02 03 4700 0004",
        "01 03 4723 0007", "02 03 4723 0007", "01 03 4751 0001", "02 03 4751 0001",
        "02 03 4762 0005"};
    QCOMPARE(Join(cycle), Join(expected));
    QCOMPARE(rig.engine->model().deviceSlots[1].ProgramRunning, std::uint16_t(1));
    QCOMPARE(rig.engine->model().deviceSlots[0].ProgramRunning, std::uint16_t(0));
}

void TestEngine::decisionPointInsertsParameterReads() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(30));
    // Steady: no refresh due, the cycle is kinds 2..7.
    QVERIFY(!rig.engine->requests().ParameterRefresh);
    // Waits until the last request sent is the kind-2 read. The refresh flag is then raised at a
    // known point of the cycle. The result of advanceUntil is not checked.
    rig.clock.advanceUntil([&] { return rig.req(rig.wire.size() - 1).reg == 0x4717; }, 10000);
    rig.engine->requests().ParameterRefresh = true;
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(12));
    const auto r = Strings(rig.reqs(from), 12);
    // The rest of the status cycle runs first. Then the five parameter reads (0x4720 to 0x4701)
    // are inserted, and kind 2 starts again.
    const std::vector<std::string> expected = {
        "01 03 4700 0004", "01 03 4728 0008", "01 03 4700 0004", "01 03 4723 0007",
        "01 03 4751 0001", "01 03 4720 0008", "01 03 4710 0008", "01 03 4718 0008",
        "01 03 4708 0008", "01 03 4701 0007", "01 03 4717 0004", "01 03 4700 0004"};
    QCOMPARE(Join(r), Join(expected));
    // Raising the refresh flag should have shown the yellow lamp for slot 0 at least once.
    QVERIFY(rig.view.count("lamp 0 yellow") >= 1);
}

void TestEngine::fourTimeoutsDropSlot_data() {
    QTest::addColumn<bool>("rtu");
    QTest::newRow("ascii") << false;
    QTest::newRow("rtu") << true;
}

void TestEngine::fourTimeoutsDropSlot() {
    QFETCH(bool, rtu);
    // Run once in ASCII and once in RTU, both at 9600, so both framings must keep the same retry
    // count.
    Rig rig(rtu, Via::Sim, 9600);
    sim::Device& d = rig.device('B', 1);
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(5));
    // From here the device stops answering. The frame already on the wire is the first one left
    // unanswered.
    d.faults().push_back({sim::FaultKind::Silence, 1, 0});
    const std::size_t from = rig.wire.size() - 1; // the frame now unanswered
    QVERIFY(RunChecked(rig, 10000));
    const auto r = rig.reqs(from);
    // The unanswered frame plus three retries gives four identical requests. After that, nothing
    // more is sent for this slot.
    QCOMPARE(r.size(), std::size_t(4));
    QCOMPARE(r[1], r[0]);
    QCOMPARE(r[3], r[0]);
    QCOMPARE(rig.view.errMessage, std::string(text::TimeoutError));
    // Dropping the only connected slot leaves none. The engine goes idle, closes the port and
    // hands it back. The window shows a timeout, the column shows four errors, and the timer and
    // file menu are turned off.
    QCOMPARE(rig.engine->ConnectedCount(), 0);
    QCOMPARE(rig.engine->state(), MonitorEngine::State::Idle);
    QVERIFY(!rig.engine->port().Open());
    QCOMPARE(rig.app.PortOwner, int(PortFree));
    QVERIFY(!rig.view.column[0].connected); // "Connect" again
    QVERIFY(!rig.view.timer1);
    QVERIFY(!rig.view.enabled[MonitorMenu::FILE1]);
    QCOMPARE(rig.view.column[0].errCount, 4u);
}

void TestEngine::droppedSlotLeavesOthersPolling() {
    Rig rig(false, Via::Sim);
    rig.device('B', 1);
    sim::Device& silent = rig.device('B', 2);
    rig.setAddresses({1, 2, 1, 1});
    // Slot 1 is connected first, so it is the selected slot when it goes silent.
    rig.engine->RunBt0Click(1); // selected
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(10));
    silent.faults().push_back({sim::FaultKind::Silence, 1, 0});
    QVERIFY(RunChecked(rig, 15000));
    // After slot 1 is dropped, the selection falls back to slot 0. Every later request must go to
    // address 1 alone.
    QCOMPARE(rig.engine->ConnectedCount(), 1);
    QCOMPARE(rig.engine->model().SelectedSlot, std::uint8_t(0));
    QVERIFY(rig.view.column[0].highlighted);
    QVERIFY(!rig.view.column[1].connected);
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(10));
    for (const Req& q : rig.reqs(from))
        QCOMPARE(q.address, 1);
}

void TestEngine::identificationExceptionOr77GivesFamilyA_data() {
    QTest::addColumn<bool>("rtu");
    QTest::addColumn<int>("function");
    // 0xE7 is the identification function 0x67 with the high bit set, which is the Modbus
    // exception form. 0x77 is a different function byte. Both replies must lead to family A.
    QTest::newRow("ascii E7") << false << 0xE7;
    QTest::newRow("rtu E7") << true << 0xE7;
    QTest::newRow("ascii 77") << false << 0x77;
    QTest::newRow("rtu 77") << true << 0x77;
}

void TestEngine::identificationExceptionOr77GivesFamilyA() {
    QFETCH(bool, rtu);
    QFETCH(int, function);
    Rig rig(rtu, Via::Script, 19200);
    FakeBus fb;
    fb.rtu = rtu;
    fb.devices[1] = {'B', {}};
    // Only identification replies are overridden. Returning nullopt lets FakeBus answer every
    // other request from its registers.
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        if (r.function != 0x67)
            return std::nullopt;
        return std::vector<Chunk>{{10, Frame({1, std::uint8_t(function), 0x01}, rtu)}};
    };
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(2, 5000));
    QVERIFY(RunChecked(rig, 0));
    // The second request is family A's kind-1 read, the same as a[1] in firstConnect_data. The odd
    // reply is therefore taken as an answer and does not count as an error.
    QCOMPARE(Describe(rig.req(1)), std::string("01 03 470F 0002"));
    QCOMPARE(rig.engine->model().deviceSlots[0].Family, std::uint8_t('A'));
    QCOMPARE(rig.view.layout.pictureA, true);
    QCOMPARE(rig.view.column[0].errCount, 0u);
}

// Codes 2 and 3 have their own texts. Code 6 falls to the generic text. The strings must match the
// engine's padded wording exactly.
void TestEngine::exceptionLimit_data() {
    QTest::addColumn<bool>("rtu");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii 2") << false << 2 << " Read error : illegal address  !!!";
    QTest::newRow("rtu 3") << true << 3 << " Read error : illegal data     !!!";
    QTest::newRow("rtu 6") << true << 6 << " Read error : Unknow Error     !!!";
}

void TestEngine::exceptionLimit() {
    QFETCH(bool, rtu);
    QFETCH(int, code);
    QFETCH(QString, text);
    Rig rig(rtu, Via::Script, 19200);
    FakeBus fb;
    fb.rtu = rtu;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    // Waits until the kind-4 read (0x4728) is the last one sent. The override is then in place
    // before the kind-6 read of 0x4723 goes out.
    rig.clock.advanceUntil([&] { return rig.req(rig.wire.size() - 1).reg == 0x4728; }, 10000);
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        if (r.reg != 0x4723)
            return std::nullopt;
        // 0x83 is the read function 0x03 with the high bit set. The reply carries the exception
        // code from the row.
        return std::vector<Chunk>{{10, Frame({1, 0x83, std::uint8_t(code)}, rtu)}};
    };
    const std::size_t from = rig.wire.size();
    QVERIFY(RunChecked(rig, 0));
    QVERIFY(rig.runFrames(8, 20000));
    const auto r = Strings(rig.reqs(from), 8);
    // kind 5, then kind 6 four times (the fourth exception passes the limit),
    // then the scheduler moves on to kind 7.
    const std::vector<std::string> expected = {"01 03 4700 0004", "01 03 4723 0007",
                                               "01 03 4723 0007", "01 03 4723 0007",
                                               "01 03 4723 0007", "01 03 4751 0001"};
    // Only the first six of the eight requests are checked against the expected order.
    QCOMPARE(Join({r.begin(), r.begin() + 6}), Join(expected));
    // Four error messages are shown, yet the read error count ends at 0 and the slot stays
    // connected. Unlike timeouts, exceptions over the limit move the scheduler on without dropping
    // the slot.
    QVERIFY(rig.view.count("err " + text.toStdString()) == 4);
    QCOMPARE(rig.engine->ReadErrorCount(), 0);
    QCOMPARE(rig.engine->ConnectedCount(), 1);
}

void TestEngine::haltedAfterForeignAddress() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(10));
    // From here every reply comes from address 9. The reply is sized by the request's count, so
    // only the address is wrong.
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        return std::vector<Chunk>{
            {20, Frame(ReadPdu(9, 3, std::vector<std::uint16_t>(std::size_t(r.operand), 0x1111)),
                       false)}};
    };
    rig.settle();
    QVERIFY(rig.clock.advanceUntil(
        [&] { return rig.engine->state() == MonitorEngine::State::Halted; }, 5000));
    QCOMPARE(rig.view.errMessage, std::string(text::AddressNotCorrect));
    // Once halted, the engine sends nothing more but keeps the port open until the user
    // disconnects.
    const std::size_t sent = rig.wire.size();
    QVERIFY(RunChecked(rig, 10000));
    QCOMPARE(rig.wire.size(), sent); // halted: nothing more
    QVERIFY(rig.engine->port().Open());
    // Disconnect and connect again: polling starts over.
    fb.override = nullptr;
    rig.engine->RunBt0Click(0);
    QVERIFY(!rig.engine->port().Open());
    QCOMPARE(rig.app.PortOwner, int(PortFree));
    rig.engine->RunBt0Click(0);
    QCOMPARE(rig.engine->state(), MonitorEngine::State::Polling);
    QVERIFY(rig.runFrames(5));
    // After disconnecting and connecting again, the first request is a fresh identification, not a
    // continuation of the old cycle.
    QCOMPARE(Describe(rig.req(sent)), std::string("01 67 0012 0003"));
}

void TestEngine::exitWaitsForFrameInFlight() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    fb.devices[1] = {'B', {}};
    // A 200 ms turnaround keeps a reply in flight when the window is closed.
    fb.devices[1].turnaroundMs = 200;
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(3));
    QVERIFY(rig.engine->AwaitingReply());
    const std::size_t sent = rig.wire.size();
    // Closing is deferred while a reply is awaited. At +100 the window is still open and owns the
    // port. By +500 the reply has been handled, the port is freed and the state is Closed.
    rig.engine->Close2Click();
    QVERIFY(rig.engine->CloseRequested());
    QCOMPARE(rig.view.closeCount, 0);
    QVERIFY(rig.engine->port().Open());
    rig.clock.advance(100);
    QCOMPARE(rig.view.closeCount, 0);
    rig.clock.advance(400);
    QCOMPARE(rig.view.closeCount, 1);
    QVERIFY(!rig.engine->port().Open());
    QCOMPARE(rig.app.PortOwner, int(PortFree));
    QCOMPARE(rig.engine->state(), MonitorEngine::State::Closed);
    // After closing, no frame goes out, even after more time.
    rig.clock.advance(5000);
    QCOMPARE(rig.wire.size(), sent);
}

void TestEngine::twoQueuedWritesSendOnlyTheLast() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    QVERIFY(rig.engine->AwaitingReply());
    EngineRequests& q = rig.engine->requests();
    // Both writes are queued before the engine looks at the flags. The second pair of values
    // overwrites the first, so only one write can go out.
    q.PendingRegister = 0x4701;
    q.PendingValue = 300;
    q.WritePending = true;
    q.PendingRegister = 0x4706;
    q.PendingValue = 450;
    q.WritePending = true;
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(8));
    const auto r = rig.reqs(from);
    int writes = 0;
    for (const Req& x : r)
        writes += x.function == 6;
    QCOMPARE(writes, 1);
    // This write is the first request after the pending reply. 0x01C2 is 450, and 0x4701 never
    // appears.
    QCOMPARE(Describe(r[0]), std::string("01 06 4706 01C2"));
    QVERIFY(!q.WritePending);
    // A good echo asks for the parameters to be read back.
    QCOMPARE(fb.devices[1].regs[0x4706], std::uint16_t(450));
    // After the echo matches, the parameter read 0x4720 must appear in the requests that follow.
    const auto s = Strings(r, 20);
    QVERIFY(std::find(s.begin(), s.end(), "01 03 4720 0008") != s.end());
}

void TestEngine::writeEchoDiffers_data() {
    QTest::addColumn<bool>("rtu");
    QTest::addColumn<bool>("exception");
    // "clamped" rows echo a different value. "86" rows answer with an exception: 0x86 is the write
    // function 0x06 with the high bit set, carrying code 3.
    QTest::newRow("ascii clamped") << false << false;
    QTest::newRow("rtu clamped") << true << false;
    QTest::newRow("ascii 86") << false << true;
    QTest::newRow("rtu 86") << true << true;
}

void TestEngine::writeEchoDiffers() {
    QFETCH(bool, rtu);
    QFETCH(bool, exception);
    Rig rig(rtu, Via::Script, 19200);
    FakeBus fb;
    fb.rtu = rtu;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        if (r.function != 6)
            return std::nullopt;
        if (exception)
            return std::vector<Chunk>{{10, Frame({1, 0x86, 0x03}, rtu)}};
        // The device stored a clamped value and echoes it.
        return std::vector<Chunk>{{10, Frame({1, 6, 0x47, 0x01, 0x03, 0xE8}, rtu)}};
    };
    EngineRequests& q = rig.engine->requests();
    q.PendingRegister = 0x4701;
    q.PendingValue = 2000;
    q.WritePending = true;
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(14, 20000));
    const auto s = Strings(rig.reqs(from), 14);
    const auto w = std::find(s.begin(), s.end(), "01 06 4701 07D0");
    QVERIFY(w != s.end());
    // In both rows the write is given up after one reply: one compare failure and one "notechoed"
    // entry. It is not resent, and the parameters are then read back.
    QCOMPARE(std::count(s.begin(), s.end(), "01 06 4701 07D0"), 1L); // not repeated
    QCOMPARE(rig.view.count(std::string("err ") + text::WriteCompareFail), 1);
    QCOMPARE(rig.view.count("notechoed"), 1);
    QVERIFY(!q.WritePending);
    QVERIFY(std::find(w, s.end(), "01 03 4720 0008") != s.end()); // read back
}

void TestEngine::unlockBeforeHiddenAdjustReads() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    // A family A device with 0x471D set to 1. Together with HiddenMode, this should make the
    // engine unlock before the parameter reads.
    fb.devices[1] = {'A', {{0x471D, 1}}};
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    rig.engine->requests().HiddenMode = true;
    rig.engine->requests().ParameterRefresh = true;
    QVERIFY(rig.runFrames(20));
    const auto s = Strings(rig.reqs(), 200);
    const auto k14 = std::find(s.begin(), s.end(), "01 03 4701 0007");
    QVERIFY(k14 != s.end());
    // The second pass of the last parameter read is used, because the flags are set only after the
    // first pass has run.
    const auto k14b = std::find(k14 + 1, s.end(), "01 03 4701 0007");
    QVERIFY(k14b != s.end());
    // The unlock write, with the exact value the test expects, must come right after that read and
    // right before the parameter reads start again.
    QCOMPARE(*(k14b + 1), std::string("01 06 471B 6C3E"));
    QCOMPARE(*(k14b + 2), std::string("01 03 4720 0008"));
    QVERIFY(rig.view.count("lamp 0 blue") >= 1);
}

void TestEngine::lockCommandReplyAcceptedWhateverItHolds() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    // 8 << 3 | 7 is 71, or 0x47, placed in the register read as kind 7.
    fb.devices[1] = {'C', {{0x4751, 8 << 3 | 7}}};
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        if (r.function != 6)
            return std::nullopt;
        // Every write is refused with exception code 4. Even so, the lock command below must not
        // be treated as failed.
        return std::vector<Chunk>{{10, Frame({1, 0x86, 0x04}, false)}}; // key refused
    };
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    EngineRequests& q = rig.engine->requests();
    q.PendingRegister = 0x106B;
    q.PendingValue = 0x1234;
    q.WritePending = true;
    q.LockCommandPending = true;
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(4));
    const auto s = Strings(rig.reqs(from), 4);
    const auto w = std::find(s.begin(), s.end(), "01 06 106B 1234");
    // Needs two requests after the write, so both dereferences stay inside the list.
    QVERIFY(w != s.end() && w + 2 < s.end());
    // Taken as the answer: no compare error, the device is identified again.
    QCOMPARE(*(w + 1), std::string("01 67 0012 0003"));
    QCOMPARE(*(w + 2), std::string("01 03 4751 0001"));
    QVERIFY(!q.LockCommandPending && !q.WritePending);
    QCOMPARE(rig.view.count(std::string("err ") + text::WriteCompareFail), 0);
    QCOMPARE(rig.view.column[0].errCount, 0u);
}

void TestEngine::writeExceptionLimit() {
    Rig rig(true, Via::Script, 38400);
    FakeBus fb;
    fb.rtu = true;
    fb.devices[1] = {'B', {{0x4729, 1}}};
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        if (r.function != 6)
            return std::nullopt;
        // The reply's function byte has its high bit set and carries code 3. The test expects the
        // engine to treat it as a write exception and to show ExceptionMessage(3).
        return std::vector<Chunk>{{5, Frame({1, 0xE8, 0x03}, true)}};
    };
    rig.responder = fb.responder();
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(20));
    EngineRequests& q = rig.engine->requests();
    q.PendingRegister = 0x4701;
    q.PendingValue = 100;
    q.WritePending = true;
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(8));
    const auto s = Strings(rig.reqs(from), 8);
    // 0x0064 is 100. The write is sent four times, then dropped. Four error messages are shown,
    // and the write error count is reset to 0.
    QCOMPARE(std::count(s.begin(), s.end(), "01 06 4701 0064"), 4L);
    QVERIFY(!q.WritePending); // abandoned after the fourth exception
    QCOMPARE(
        rig.view.count(std::string("err ") + text::WriteErrorPrefix + codec::ExceptionMessage(3)),
        4);
    QCOMPARE(rig.engine->WriteErrorCount(), 0);
}

void TestEngine::portThatCannotBeOpened() {
    // The port cannot be opened. The error text must contain the system's own message, and no
    // frame may go out.
    Rig rig(false, Via::Missing);
    rig.engine->RunBt0Click(0);
    QCOMPARE(rig.view.portErrors.size(), std::size_t(1));
    QVERIFY(rig.view.portErrors[0].find("No such file or directory") != std::string::npos);
    QCOMPARE(rig.app.PortOwner, int(PortFree));
    QVERIFY(!rig.engine->port().Open());
    QCOMPARE(rig.engine->ConnectedCount(), 0);
    QVERIFY(!rig.view.column[0].connected);
    QVERIFY(!rig.view.timer1);
    QVERIFY(!rig.view.enabled[MonitorMenu::FILE1]);
    QVERIFY(rig.wire.empty());
    // Running time afterwards must keep the engine consistent while it is idle.
    QVERIFY(RunChecked(rig, 5000));
    // Another try reports again; nothing was left behind by the first.
    rig.engine->RunBt0Click(0);
    QCOMPARE(rig.view.portErrors.size(), std::size_t(2));
}

// A line lost after devices answered is waited for (tst_engine_line_return);
// before that, polling stops and says why.
void TestEngine::lineLostWhilePolling() {
    Rig rig(false, Via::Sim);
    rig.device('B', 1);
    rig.device('C', 2);
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    rig.engine->RunBt0Click(1);
    // Both slots are connected while the first identification is still unanswered. The line is
    // then pulled before any device has answered.
    QCOMPARE(rig.wire.size(), std::size_t(1)); // unanswered yet
    QVERIFY(rig.lines.simLine);
    rig.lines.simLine->unplug();
    QVERIFY(RunChecked(rig, 5000));
    // Only one loss is reported. Both slots are dropped, the port is closed and freed, and the
    // timer stops.
    QCOMPARE(rig.view.lineLost.size(), std::size_t(1));
    QCOMPARE(rig.engine->ConnectedCount(), 0);
    QVERIFY(!rig.view.column[0].connected);
    QVERIFY(!rig.view.column[1].connected);
    QVERIFY(!rig.engine->port().Open());
    QCOMPARE(rig.app.PortOwner, int(PortFree));
    QVERIFY(!rig.view.timer1);
    // Plugged in again: connecting works as before.
    const std::size_t sent = rig.wire.size();
    // After the line is plugged back in, connecting again starts with identification. It neither
    // reports a second loss nor leaves errors in the column.
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.engine->port().Open());
    QVERIFY(rig.runFrames(8));
    QCOMPARE(Describe(rig.req(sent)), std::string("01 67 0012 0003"));
    QCOMPARE(rig.view.lineLost.size(), std::size_t(1));
    QCOMPARE(rig.view.column[0].errCount, 0u);
}

void TestEngine::unknownFamilyDoesNotStall() {
    Rig rig(false, Via::Script);
    FakeBus fb;
    fb.devices[1] = {'B', {{0x4729, 1}, {0x4700, 250}, {0x4725, 1}}};
    fb.devices[2] = {'B', {}};
    fb.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
        // Address 2 answers identification with data that matches no known family.
        if (r.address == 2 && r.function == 0x67) // not one of our families
            return std::vector<Chunk>{{10, Frame(ReadPdu(2, 0x67, {5, 9, 0}), false)}};
        return std::nullopt;
    };
    rig.responder = fb.responder();
    // The unknown device sits in slot 0 and is selected. The known one at address 1 sits in slot
    // 1.
    rig.setAddresses({2, 1, 1, 1});
    rig.engine->RunBt0Click(0); // the unknown device, selected
    rig.engine->RunBt0Click(1);
    QVERIFY(RunChecked(rig, 30000));
    // The unknown slot still counts as connected. Polling of the other slot must not stall behind
    // it.
    QCOMPARE(rig.engine->model().deviceSlots[0].Family, FamilyUnknown);
    QCOMPARE(rig.engine->ConnectedCount(), 2);
    // The known device gets its whole status cycle, the unknown one only
    // identification requests.
    const auto s = Strings(rig.reqs(), 100000);
    for (const char* f : {"01 03 4717 0004", "01 03 4700 0004", "01 03 4728 0008",
                          "01 03 4723 0007", "01 03 4751 0001"})
        QVERIFY2(std::count(s.begin(), s.end(), f) > 10, f);
    // Every request to address 2 is identification. The rfind(…, 0) call tests the prefix.
    for (const auto& x : s)
        if (x.rfind("02", 0) == 0)
            QCOMPARE(x, std::string("02 67 0012 0003"));
    // Column 1 belongs to the known device at address 1, so its PV must have been updated.
    QVERIFY(rig.view.column[1].pv != "0");
}

void TestEngine::rtuSpacingWithTwoSlots() {
    Rig rig(true, Via::Sim, 38400);
    rig.device('B', 1);
    rig.device('B', 2);
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    QVERIFY(rig.runFrames(12));
    // One slot: the next frame follows the reply at once.
    auto gapAfterReply = [&](std::size_t frame) {
        std::int64_t lastRx = -1;
        for (const auto& c : rig.rx)
            if (c.atMs <= rig.wire[frame].atMs)
                lastRx = c.atMs;
        return rig.wire[frame].atMs - lastRx;
    };
    // With one RTU slot, the next request follows the reply in under 20.
    QVERIFY(gapAfterReply(rig.wire.size() - 1) < 20);
    rig.engine->RunBt0Click(1);
    // Adding 1 skips the first frame after slot 1 is connected, so only frames sent while both
    // slots are polled are checked.
    const std::size_t from = rig.wire.size() + 1;
    QVERIFY(rig.runFrames(40));
    for (std::size_t i = from; i < rig.wire.size(); ++i)
        QVERIFY2(gapAfterReply(i) > 20, qPrintable(QString::number(i)));
    QVERIFY(RunChecked(rig, 1000));
}

void TestEngine::clearCountersAndSelection() {
    Rig rig(false, Via::Sim);
    rig.device('B', 1);
    sim::Device& c = rig.device('C', 2);
    rig.setAddresses({1, 2, 1, 1});
    rig.engine->RunBt0Click(0);
    rig.engine->RunBt0Click(1);
    QVERIFY(rig.runFrames(20));
    // Corrupted checksums from the device at address 2 build up errors in column 1.
    c.faults().push_back({sim::FaultKind::BadChecksum, 2, 0});
    QVERIFY(rig.runFrames(20));
    QVERIFY(rig.view.column[1].errCount > 0);
    // The fault is removed before clearing, so no new errors arrive between the clear and the
    // checks.
    c.faults().clear();
    // Clearing slot 1 resets only that column's counters. It also sets the error line to NoError
    // in green, while slot 0 keeps its counts.
    rig.engine->ClrBt0MouseDown(1);
    QCOMPARE(rig.view.column[1].errCount, 0u);
    QCOMPARE(rig.view.column[1].execCount, 0u);
    QVERIFY(rig.view.column[0].execCount > 0); // only that slot
    QCOMPARE(rig.view.errMessage, std::string(text::NoError));
    QCOMPARE(rig.view.errColour, Colour::Green);
    // Selecting slot 1 identifies it again and reads its parameters.
    rig.engine->Adr0LbClick(1);
    QVERIFY(rig.view.column[1].highlighted);
    QVERIFY(!rig.view.column[0].highlighted);
    const std::size_t from = rig.wire.size();
    QVERIFY(rig.runFrames(3));
    // The reply in flight is handled, then slot 1 is identified again.
    QCOMPARE(Join(Strings(rig.reqs(from), 2)), QString("02 67 0012 0003 | 02 03 4751 0001"));
    // Slot 1 holds family C, so the family A picture is not shown.
    QCOMPARE(rig.view.layout.pictureA, false);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication and runs every slot of TestEngine, so no display is
// needed.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
