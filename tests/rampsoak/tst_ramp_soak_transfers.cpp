// "Read Setting" and "Write" of a ramp/soak program through the real monitor
// engine on the virtual clock, against the simulated controllers (which keep
// the program in their own registers) or a scripted line, asserted as frames
// on the wire; and every way a transfer can end before its end.
#include "monitor/engine_rig.h"
#include "monitor/logic/parameter_transfers.h"
#include "rampsoak/logic/ramp_soak_transfers.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// Records the monitor's own parameter-transfer outcomes. It is used only to show that a ramp/soak
// read or stop tells nothing through this path.
struct ParameterView : TransferView {
    std::vector<std::string> done, stopped;
    void showTransferProgress(bool, const std::string&) override {}
    void setTransferProgress(int) override {}
    void showUploadDone(const std::string& text) override { done.push_back(text); }
    void showTransferStopped(const std::string& text) override { stopped.push_back(text); }
};

// Records each ramp/soak outcome. Every progress value is appended, so tests can check both how
// many values came and which value came at a given reply.
struct ProgramView : RampSoakTransferView {
    std::vector<int> progress;
    bool shown = false;
    std::string caption;
    int read = 0, written = 0;
    std::string note;
    std::vector<std::string> stopped;
    void showTransferProgress(bool s, const std::string& c) override {
        shown = s;
        if (s)
            caption = c;
    }
    void setTransferProgress(int p) override { progress.push_back(p); }
    void programRead(const std::string& n) override {
        ++read;
        note = n;
    }
    void programWritten() override { ++written; }
    void transferStopped(const std::string& text) override { stopped.push_back(text); }
};

// A program with a value of its own in every field, in a controller's ranges.
RampSoakProgram Kiln() {
    // Each value stays inside a controller's ranges: max step 0-7, loop count 0-77, link 0-8, set
    // value -150 to 1749 tenths, time 0-900. Index 9 is made negative so its two's-complement
    // encoding is exercised, and the last time is set to the 900 maximum.
    RampSoakProgram p;
    p.StartPattern = 1;
    for (int i = 0; i < 8; ++i) {
        p.PatternMaxStep[i] = (i + 3) % 8;
        p.PatternLoopCount[i] = 11 * i;
        p.PatternLink[i] = (i + 2) % 9;
    }
    for (int k = 0; k < 64; ++k) {
        p.StepSetValue[k] = (k * 97) % 1900 - 150;
        p.StepTime[k] = (k * 53) % 901;
    }
    p.StepSetValue[9] = -255; // -25.5
    p.StepTime[63] = 900;
    return p;
}

// The registers a controller holds for a program, listed here from the
// register table rather than taken from the program's own write sequence.
std::vector<std::pair<int, int>> RegistersOf(const RampSoakProgram& p) {
    // Register layout: the start pattern is at 0x4767. Three blocks of 8 follow at 0x4768, 0x4770
    // and 0x4778. Then come 64 (set value, time) pairs from 0x4780. That makes 1 + 24 + 128 = 153
    // registers, one after another up to 0x47FF. Set values are masked to 16 bits: -255 becomes
    // 0xFF01 at 0x4780 + 2 x 9 = 0x4792.
    std::vector<std::pair<int, int>> r{{0x4767, p.StartPattern}};
    for (int i = 0; i < 8; ++i) {
        r.push_back({0x4768 + i, p.PatternMaxStep[i]});
        r.push_back({0x4770 + i, p.PatternLoopCount[i]});
        r.push_back({0x4778 + i, p.PatternLink[i]});
    }
    for (int k = 0; k < 64; ++k) {
        r.push_back({0x4780 + 2 * k, p.StepSetValue[k] & 0xFFFF});
        r.push_back({0x4781 + 2 * k, p.StepTime[k]});
    }
    return r;
}

// Members are built in declaration order. parameters therefore exists before transfers takes
// parameters.image, and program is owned here for reads to fill and writes to send.
struct ProgramRig {
    Rig rig;
    ParameterView parameterView;
    ProgramView view;
    ParameterTransfers parameters{rig.engine->model(), rig.view, parameterView};
    RampSoakProgram program;
    RampSoakTransfers transfers{rig.engine->model(), parameters.image, program, view};
    MonitorModel& model = rig.engine->model();
    EngineRequests& q = rig.engine->model().req;

    explicit ProgramRig(Via via) : rig(false, via) {
        rig.engine->setTransferHooks(&parameters);
        rig.engine->setRampSoakHooks(&transfers);
    }
    // The hooks are cleared in the destructor body, which runs before any member is destroyed. The
    // engine inside rig therefore never holds pointers to the already-destroyed transfers objects.
    ~ProgramRig() {
        rig.engine->setRampSoakHooks(nullptr);
        rig.engine->setTransferHooks(nullptr);
    }
    // Slots connected to the addresses, the first selected, identified.
    bool connect(std::array<std::uint16_t, 4> addresses, int count = 1) {
        // Sets the slot addresses, presses Run for each of the first count slots, then waits on
        // the virtual clock. The wait ends when slot 0 is identified as family B or C with
        // RequestKind 2, and for family B also has writes enabled.
        rig.setAddresses(addresses);
        for (int s = 0; s < count; ++s)
            rig.engine->RunBt0Click(s);
        return rig.clock.advanceUntil(
            [&] {
                const DeviceSlot& d = model.deviceSlots[0];
                return (d.Family == 'B' || d.Family == 'C') && model.RequestKind == 2 &&
                       (d.Family == 'C' || d.ComWriteEnabled == 1);
            },
            60000);
    }
    // Via::Script: one well-behaved controller at address 1 (writes enabled,
    // family C at Unlock All), whose answers bus.override may replace.
    FakeBus bus;
    // Puts one fake device at address 1, holding the one register value the comment above gives
    // for its family. Replies then come from the bus, unless bus.override returns frames of its
    // own.
    void scripted(char family) {
        FakeDevice d;
        d.family = family;
        d.regs = family == 'C' ? std::map<int, std::uint16_t>{{0x4751, 8 << 3}}
                               : std::map<int, std::uint16_t>{{0x4717, 1}};
        bus.devices[1] = d;
        rig.responder = bus.responder();
    }
    bool runUntil(const std::function<bool()>& done) {
        // A much longer bound than connect's 60000, since a whole transfer has to fit inside it.
        return rig.clock.advanceUntil(done, 1200000);
    }
    bool idle() const {
        // True only when no ramp/soak, bulk-read, write or unlock request flag is left set.
        return !q.RampSoakReadStart && !q.RampSoakReadActive && !q.RampSoakWriteActive &&
               !q.BulkReadStart && !q.BulkReadActive && !q.WritePending && !q.UnlockPending;
    }
};

// Counts requests with a given function code and register. In these tests 3 is a register read and
// 6 a single-register write.
int Count(const std::vector<Req>& reqs, int function, int reg) {
    return int(std::count_if(reqs.begin(), reqs.end(),
                             [&](const Req& r) { return r.function == function && r.reg == reg; }));
}

} // namespace

class TestRampSoakTransfers : public QObject {
    Q_OBJECT
  private slots:
    void readSetting_data() {
        QTest::addColumn<char>("family");
        QTest::newRow("family B") << 'B';
        QTest::newRow("family C") << 'C';
    }
    void readSetting() {
        QFETCH(char, family);
        ProgramRig t(Via::Sim);
        // The simulated controller is preloaded with Kiln's registers, so a read must give Kiln
        // back.
        sim::Device& dev = t.rig.device(family, 1);
        for (auto [reg, value] : RegistersOf(Kiln()))
            dev.poke(std::uint16_t(reg), std::uint16_t(value));
        QVERIFY(t.connect({1, 1, 1, 1}));
        const std::size_t from = t.rig.wire.size();
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::Started);
        QCOMPARE(t.view.caption, "Reading Now");
        QVERIFY(t.view.shown);
        QVERIFY(t.runUntil([&] { return t.view.read == 1; }));

        // 256 reads of the parameter memory, then 256 of the ramp/soak memory,
        // nothing between them.
        const std::vector<Req> sent = t.rig.reqs(from);
        // Exactly 512 single-register reads of the same register: 256 of 0x474C, then 256 of
        // 0x474D.
        for (int i = 0; i < 512; ++i)
            QCOMPARE(sent.at(std::size_t(i)), (Req{1, 3, i < 256 ? 0x474C : 0x474D, 1}));
        QCOMPARE(t.program, Kiln());
        QVERIFY(t.view.note.empty());
        // 0 at the start, then one value per reply but the 256th.
        QCOMPARE(t.view.progress.size(), std::size_t(1 + 255 + 255 + 1));
        // Progress is replies x 1000 / 512, truncated. Index 255 follows reply 255: 255000 / 512 =
        // 498. Reply 256 adds no value, so index 256 follows reply 257: 257000 / 512 = 501.
        QCOMPARE(t.view.progress.at(255), 498); // after the 255th reply of the first half
        QCOMPARE(t.view.progress.at(256), 501); // after the 1st of the second
        QCOMPARE(t.view.progress.back(), 1000);
        QVERIFY(!t.view.shown);
        // The monitor's parameter image came along, without "Upload Done".
        QVERIFY(t.parameterView.done.empty());
        QCOMPARE(int(t.parameters.image.family()), int(family));
        QVERIFY(t.idle());
        // After the read, normal polling resumes, so the latest request is below the transfer
        // registers.
        QVERIFY(t.rig.runFrames(3));
        QVERIFY(t.rig.req(t.rig.wire.size() - 1).reg < 0x474C); // polling again
    }

    void writeSendsTheRegistersInOrder() {
        ProgramRig t(Via::Sim);
        sim::Device& dev = t.rig.device('C', 1);
        QVERIFY(t.connect({1, 1, 1, 1}));
        t.program = Kiln();
        const std::size_t from = t.rig.wire.size();
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::Started);
        QCOMPARE(t.view.caption, "Writing Now");
        QVERIFY(t.runUntil([&] { return t.view.written == 1; }));
        const std::vector<Req> sent = t.rig.reqs(from);
        // One write per register, 153 in total, each answered by a good echo from the simulator.
        QCOMPARE(int(std::count_if(sent.begin(), sent.end(),
                                   [](const Req& r) { return r.function == 6; })),
                 153);
        QCOMPARE(sent.front(), (Req{1, 6, 0x4767, 1}));
        QCOMPARE(sent.at(152), (Req{1, 6, 0x47FF, 900}));
        // Position 43 in the sequence is 0x4767 + 43 = 0x4792, the set value at index 9.
        QCOMPARE(sent.at(25 + 2 * 9), (Req{1, 6, 0x4792, 0xFF01})); // -25.5
        for (int n = 0; n < 153; ++n)
            QCOMPARE(sent.at(std::size_t(n)).reg, 0x4767 + n);
        for (auto [reg, value] : RegistersOf(Kiln()))
            QCOMPARE(int(dev.peek(std::uint16_t(reg))), value);
        // The value after n good echoes is n x 1000 / 153, truncated: 1000 / 153 = 6, and 152000 /
        // 153 = 993.
        QCOMPARE(t.view.progress.at(1), 1000 / 153);
        QCOMPARE(t.view.progress.at(152), 152 * 1000 / 153);
        QVERIFY(!t.view.shown);
        QVERIFY(t.idle());
    }

    // Writing and then reading gives the program back from the controller's
    // own registers.
    void writeThenReadGivesTheSameProgram() {
        // A family B device with nothing preloaded. After the write the table is cleared, so the
        // read has to fill it from the device itself.
        ProgramRig t(Via::Sim);
        t.rig.device('B', 1);
        QVERIFY(t.connect({1, 1, 1, 1}));
        t.program = Kiln();
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return t.view.written == 1; }));
        t.program = RampSoakProgram{};
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return t.view.read == 1; }));
        QCOMPARE(t.program, Kiln());
    }

    // An echo that differs is not counted: the same register goes again.
    void echoThatDiffersIsWrittenAgain() {
        ProgramRig t(Via::Script);
        t.scripted('C');
        int spoiled = 0;
        // Only the first write of 0x4770 (pattern 0's loop count, which Kiln sets to 0) gets an
        // echo whose value is one higher. Every later request gets the normal reply.
        t.bus.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
            if (r.function == 6 && r.reg == 0x4770 && spoiled++ == 0)
                return std::vector<Chunk>{
                    {20, Frame({1, 6, 0x47, 0x70, 0x00, std::uint8_t(r.operand + 1)}, false)}};
            return std::nullopt;
        };
        QVERIFY(t.connect({1, 1, 1, 1}));
        t.program = Kiln();
        const std::size_t from = t.rig.wire.size();
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return t.view.written == 1; }));
        const std::vector<Req> sent = t.rig.reqs(from);
        // 0x4770 is position 9 (0x4767 + 9). The same register is sent again at 10, and the
        // sequence moves on to 0x4771 only after a matching echo.
        QCOMPARE(sent.at(9), (Req{1, 6, 0x4770, 0}));
        QCOMPARE(sent.at(10), (Req{1, 6, 0x4770, 0})); // again, not the next register
        QCOMPARE(sent.at(11).reg, 0x4771);
        QCOMPARE(Count(sent, 6, 0x4770), 2);
        // The bad echo moved no progress: one value per good echo.
        QCOMPARE(t.view.progress.size(), std::size_t(153));
        QCOMPARE(int(std::count_if(sent.begin(), sent.end(),
                                   [](const Req& r) { return r.function == 6; })),
                 154);
    }

    // A controller that keeps refusing one register (a set value beyond its
    // limits): four tries, then the write stops and says where.
    void refusedRegisterStopsTheWrite() {
        // The simulated family B controller refuses the first set value (20000 tenths) every time.
        // The write stops after MaxStepWrites tries and never reaches 0x4781.
        ProgramRig t(Via::Sim);
        t.rig.device('B', 1);
        QVERIFY(t.connect({1, 1, 1, 1}));
        t.program = Kiln();
        t.program.StepSetValue[0] = 20000; // 2000.0: more than this controller takes
        const std::size_t from = t.rig.wire.size();
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return !t.view.stopped.empty(); }));
        QVERIFY(t.rig.runFrames(20));
        const std::vector<Req> sent = t.rig.reqs(from);
        QCOMPARE(Count(sent, 6, 0x4780), RampSoakTransfers::MaxStepWrites);
        QCOMPARE(Count(sent, 6, 0x4781), 0);
        // The message gives the register, the number of tries, and 25 (0x4780 - 0x4767), the count
        // of registers before it in the sequence.
        QCOMPARE(QString::fromStdString(t.view.stopped[0]),
                 QString::fromLatin1(text::RampSoakWriteRefused)
                     .arg("0x4780")
                     .arg(RampSoakTransfers::MaxStepWrites)
                     .arg(25));
        QVERIFY(!t.view.shown);
        QCOMPARE(t.view.written, 0);
        QVERIFY(t.idle());
        QVERIFY(t.rig.engine->consistent());
    }

    // Without a connected slot both starts give NoDevice, and a family 'A' slot gives NoProgram. A
    // download in progress gives TransferBusy. A pending lock command gives SecurityBusy for read
    // and write alike. None of these sets a flag or sends progress.
    void nothingStartsWithoutAControllerOrDuringATransfer() {
        ProgramRig t(Via::Sim);
        t.rig.device('A', 1);
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::NoDevice);
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::NoDevice);
        QVERIFY(t.idle());
        t.rig.setAddresses({1, 1, 1, 1});
        t.rig.engine->RunBt0Click(0);
        QVERIFY(
            t.rig.clock.advanceUntil([&] { return t.model.deviceSlots[0].Family == 'A'; }, 60000));
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::NoProgram);
        QVERIFY(t.idle());
        t.model.deviceSlots[0].Family = 'B';
        t.q.DownloadActive = true;
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::TransferBusy);
        QVERIFY(!t.q.RampSoakWriteActive);
        t.q.DownloadActive = false;
        t.q.LockCommandPending = true; // a key list open, or a key on its way
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::SecurityBusy);
        QCOMPARE(t.transfers.StartWrite(), RampSoakStart::SecurityBusy);
        QVERIFY(!t.q.RampSoakReadStart && !t.q.RampSoakWriteActive);
        QVERIFY(t.view.progress.empty());
    }

    // Every way the engine ends a transfer early: it is told, the flags are
    // clear and the engine goes on (or rests) as it should.
    void endedEarly_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("write");
        QTest::newRow("read: the controller falls silent") << "silent" << false;
        QTest::newRow("write: the controller falls silent") << "silent" << true;
        QTest::newRow("read: another controller selected") << "select" << false;
        QTest::newRow("write: another controller selected") << "select" << true;
        QTest::newRow("read: disconnected by the user") << "disconnect" << false;
        QTest::newRow("write: the selected slot's address changed") << "address" << true;
        QTest::newRow("write: the monitor closed") << "close" << true;
        QTest::newRow("read: the monitor shown again") << "show" << false;
    }
    // Two family C controllers, at addresses 1 and 2, are connected to two slots with slot 0
    // selected. The transfer runs for 30 frames (write) or 300 (read) so that it is mid-way when
    // the row's interruption is applied.
    void endedEarly() {
        QFETCH(QString, how);
        QFETCH(bool, write);
        ProgramRig t(Via::Sim);
        sim::Device& first = t.rig.device('C', 1);
        t.rig.device('C', 2);
        QVERIFY(t.connect({1, 2, 1, 1}, 2));
        t.program = Kiln();
        // A pointer to member picks StartRead or StartWrite, so one body serves both directions.
        const auto start = write ? &RampSoakTransfers::StartWrite : &RampSoakTransfers::StartRead;
        QCOMPARE((t.transfers.*start)(), RampSoakStart::Started);
        QVERIFY(t.rig.runFrames(write ? 30 : 300));
        // Each case ends the transfer a different way: controller 1 falls silent, slot 1 is
        // selected, slot 0 is disconnected, slot 0's address changes, the form closes, or the form
        // is shown again.
        if (how == "silent")
            first.faults().push_back({sim::FaultKind::Silence, 1, 0});
        else if (how == "select")
            t.rig.engine->Adr0LbClick(1);
        else if (how == "disconnect")
            t.rig.engine->RunBt0Click(0);
        else if (how == "address")
            t.rig.engine->ComAddr0Change(0, {2, 2, 1, 1});
        else if (how == "close")
            t.rig.engine->FormClose();
        else
            t.rig.engine->FormShow();
        // Each case must give exactly one stop message. Its first ten characters tell a write stop
        // from a read stop.
        QVERIFY(t.runUntil([&] { return !t.view.stopped.empty(); }));
        const std::size_t after = t.rig.wire.size();
        QCOMPARE(t.view.stopped.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(t.view.stopped[0]).left(10),
                 QString(write ? "Write stop" : "Read Setti"));
        QVERIFY(!t.view.shown);
        QVERIFY(t.idle());
        QVERIFY(t.parameterView.stopped.empty()); // told once, by the program's window
        // Nothing of the transfer goes to the other controller afterwards.
        t.rig.clock.advance(20000);
        // Only what was sent after the stop is checked: no ramp/soak write at or above 0x4767, and
        // no read of either transfer register.
        const std::vector<Req> later = t.rig.reqs(after);
        for (const Req& r : later) {
            QVERIFY2(!(r.function == 6 && r.reg >= 0x4767), Describe(r).c_str());
            QVERIFY2(!(r.function == 3 && (r.reg == 0x474C || r.reg == 0x474D)),
                     Describe(r).c_str());
        }
        QVERIFY(t.rig.engine->consistent());
        QCOMPARE(t.view.read + t.view.written, 0);
    }

    // The exception limit ends a read whose memory the controller refuses.
    void refusedReadsEndIt() {
        // 0x474C always answers 0x0101, and 0x474D always answers with an exception frame. The
        // read ends after 4 requests of 0x474D and leaves the program untouched.
        ProgramRig t(Via::Script);
        t.scripted('B');
        t.bus.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
            if (r.function == 3 && r.reg == 0x474D)
                return std::vector<Chunk>{{20, Frame({1, 0x83, 0x02}, false)}};
            if (r.function == 3 && r.reg == 0x474C)
                return std::vector<Chunk>{{20, Frame(ReadPdu(1, 3, {0x0101}), false)}};
            return std::nullopt;
        };
        QVERIFY(t.connect({1, 1, 1, 1}));
        const std::size_t from = t.rig.wire.size();
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return !t.view.stopped.empty(); }));
        QVERIFY(t.rig.runFrames(10));
        QCOMPARE(Count(t.rig.reqs(from), 3, 0x474D), 4);
        QCOMPARE(QString::fromStdString(t.view.stopped[0]),
                 QString::fromLatin1(text::RampSoakReadStopped));
        QVERIFY(t.idle());
        QCOMPARE(t.program, RampSoakProgram{});
    }

    // Out-of-range header bytes in the controller's memory are brought in
    // and said so; bytes that never came are said too.
    void oddMemoryIsToldAbout() {
        ProgramRig t(Via::Script);
        t.scripted('C');
        int index = 0, rsIndex = 0;
        t.bus.override = [&](const Req& r) -> std::optional<std::vector<Chunk>> {
            if (r.function == 3 && r.reg == 0x474C) {
                // Each reply carries the byte's index in the high byte and its value in the low
                // byte. Three bytes, at 231, 240 and 250, are given nonzero values.
                const int i = index++ % 256;
                const int v = i == 231 ? 9 : i == 240 ? 200 : i == 250 ? 77 : 0;
                return std::vector<Chunk>{
                    {20, Frame(ReadPdu(1, 3, {std::uint16_t(i << 8 | v)}), false)}};
            }
            if (r.function == 3 && r.reg == 0x474D) {
                const int i = std::min(rsIndex++, 253); // 254 and 255 never come
                // Every ramp/soak byte is 1, so the last complete pair read is 0x0101. Indices 254
                // and 255 are replaced by repeats of 253.
                return std::vector<Chunk>{
                    {20, Frame(ReadPdu(1, 3, {std::uint16_t(i << 8 | 1)}), false)}};
            }
            return std::nullopt;
        };
        QVERIFY(t.connect({1, 1, 1, 1}));
        QCOMPARE(t.transfers.StartRead(), RampSoakStart::Started);
        QVERIFY(t.runUntil([&] { return t.view.read == 1; }));
        // These fields show how the three planted values arrive. The note counts 2 header bytes
        // corrected and 2 bytes missing, joined by a newline.
        QCOMPARE(t.program.StartPattern, 7);
        QCOMPARE(t.program.PatternLoopCount[0], 200);
        QCOMPARE(t.program.PatternLink[2], 8);
        QCOMPARE(QString::fromStdString(t.view.note),
                 QString::fromLatin1(text::RampSoakHeaderCorrected).arg(2) + '\n' +
                     QString::fromLatin1(text::RampSoakBytesMissing).arg(2));
        QCOMPARE(t.program.StepSetValue[63], 0x0101); // bytes 252, 253 came
        QCOMPARE(t.program.StepTime[63], 0);          // 254, 255 read 0
    }
};

QTEST_GUILESS_MAIN(TestRampSoakTransfers)
#include "tst_ramp_soak_transfers.moc"
