// The recorder's acquisition answered by whatever the fuzzer sends: replies
// built for the request on the line (whole, cut, with a byte changed, a
// status code or an exception), any bytes in any chunking, both framings,
// time passing, Start/Stop, closing the window and a lost line (waited for
// and tried again while devices had answered). Checks the counts, the
// dropped slots, the line's owner and that nothing is charted from a status
// code.
#include "core/app_state.h"
#include "core/codec.h"
#include "core/reply_gathering.h"
#include "fuzz/fuzz_support.h"
#include "recorder/logic/recorder_acquisition.h"
#include "support/scripted_line.h"

using namespace zu;

namespace {

// Stands in for the recorder's window. `start` fills `addresses` and `sampleTime`, which the
// acquisition reads through `ComAddr` and `SampleTime`; only the count of messages shown is kept.
class FuzzView : public RecorderView {
  public:
    void ShowAcquiring(bool) override {}
    void SetErrMess(const QString&) override {}
    void SetLoopCnt(const QString&) override {}
    void PaintAddressBox(int, RecAddressColour) override {}
    void SetControlEnabled(RecControl, bool) override {}
    void ShowMessage(const QString&) override { ++messages; }
    int ComAddr(int slot) const override { return addresses[std::size_t(slot)]; }
    int SampleTime() const override { return sampleTime; }
    std::array<int, RecSlots> addresses{};
    int sampleTime = 0;
    int messages = 0;
};

// Checks each value the acquisition charts against the recorder state at that moment. The device
// index must be in range, its slot must still have an address, the value must not be a status code
// (high byte 0x80), and it must fit a signed 16-bit word.
class FuzzChart : public RecorderChartLink {
  public:
    explicit FuzzChart(const RecorderState& rec) : rec_(rec) {}
    void StoreChartValue(int value) override {
        FUZZ_CHECK(rec_.RecDeviceIndex >= 0 && rec_.RecDeviceIndex < RecSlots);
        FUZZ_CHECK(rec_.RecAddress[std::size_t(rec_.RecDeviceIndex)] != 0);
        // A status code (high byte 0x80) is never a reading.
        FUZZ_CHECK((std::uint16_t(value) >> 8) != 0x80);
        FUZZ_CHECK(value >= -32768 && value <= 32767);
        ++stored;
    }
    void StoreChartTime(int, int, int, int) override {}
    void PlotLatest() override {}
    void DrawChartFrame() override {}
    void ClearChartValue(int slot, int) override { FUZZ_CHECK(slot >= 0 && slot < RecSlots); }
    void StoreChartError(int slot) override { FUZZ_CHECK(slot >= 0 && slot < RecSlots); }
    int stored = 0;

  private:
    const RecorderState& rec_;
};

// Frames a PDU as the line would carry it. RTU appends the CRC16 low byte first. ASCII writes ':'
// and hex pairs, then the LRC and CRLF; for bytes 01 03 04 00 19 00 00 the sum is 0x21, so the LRC
// is 0xDF.
QByteArray Frame(std::vector<std::uint8_t> pdu, bool rtu) {
    if (rtu) {
        const std::uint16_t crc = codec::Crc16(pdu.data(), pdu.size());
        pdu.push_back(std::uint8_t(crc & 0xFF));
        pdu.push_back(std::uint8_t(crc >> 8));
        return QByteArray(reinterpret_cast<const char*>(pdu.data()), int(pdu.size()));
    }
    unsigned sum = 0;
    std::string text = ":";
    for (std::uint8_t b : pdu) {
        sum += b;
        text += codec::ByteToHex(b);
    }
    text += codec::ByteToHex(int((0x100 - (sum & 0xFF)) & 0xFF));
    text += "\r\n";
    return QByteArray::fromStdString(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VirtualClock clock;
    test::ScriptedLineFactory lines;
    PortDirectory pd;
    pd.set(1, QStringLiteral("a"));
    AppState state(clock, lines, pd);
    FuzzInput in{data, size};
    // The first byte picks the framing: RTU at 38400 with 8 data bits, or ASCII at 9600 with 7
    // data bits and parity code 1.
    const bool rtu = in.byte() & 1;
    state.Com = rtu ? ComSetting{1, 38400, 8, 1, 0, true} : ComSetting{1, 9600, 7, 1, 1, false};
    ReplyGathering g(state);
    RecorderState rec;
    FuzzView view;
    FuzzChart chart(rec);
    RecorderAcquisition acq(state, g, rec, view, chart);
    int cycles = 0, lastCount = 0;
    // Closed cycles are counted here so `consistent` can compare them with the recorder's sample
    // count.
    acq.onCycleClosed = [&] { ++cycles; };

    // Each slot gets an address only when a byte's low two bits are zero, so about one slot in
    // four is used and a run may have none. About one open in sixteen fails with "busy". The cycle
    // count restarts only if no run was going before the click.
    auto start = [&] {
        for (auto& a : view.addresses)
            a = (in.byte() & 3) == 0 ? in.byte() : 0;
        view.sampleTime = in.byte() % 3;
        lines.nextOpenError = (in.byte() % 16 == 0) ? QStringLiteral("busy") : QString();
        const bool was = rec.RecAcquiring;
        acq.StartBtClick();
        if (!was)
            cycles = 0;
    };
    // Run after every step: the invariants the acquisition must keep, both while a run is going
    // and after it has stopped.
    auto consistent = [&] {
        FUZZ_CHECK(g.RecReceived().size() <= std::size_t(ReplyGathering::RecReceiveBufferSize));
        FUZZ_CHECK(rec.RecDeviceIndex >= 0 && rec.RecDeviceIndex <= RecSlots);
        // The element past the last slot must never be zero.
        FUZZ_CHECK(rec.RecAddress[RecSlots] != 0);
        for (int i = 0; i < RecSlots; ++i) {
            FUZZ_CHECK(rec.RecErrorCount[std::size_t(i)] >= 0 &&
                       rec.RecErrorCount[std::size_t(i)] < 3);
            // -1 marks a slot that never failed. A failed slot must have lost its address, at a
            // sample count no later than the current one.
            if (rec.RecFailedAt[std::size_t(i)] != -1) {
                FUZZ_CHECK(rec.RecAddress[std::size_t(i)] == 0); // dropped for good
                FUZZ_CHECK(rec.RecFailedAt[std::size_t(i)] <= rec.RecSampleCount);
            }
        }
        if (acq.WaitingForLine()) {
            // A lost line is waited for: the work and the line's owner stay,
            // the port is closed until the next try.
            FUZZ_CHECK(rec.RecAcquiring);
            FUZZ_CHECK(!g.ApdComPort1.Open());
        }
        if (rec.RecAcquiring) {
            FUZZ_CHECK(state.PortOwner == PortRecorder);
            FUZZ_CHECK(g.ApdComPort1.Open() || acq.WaitingForLine());
            FUZZ_CHECK(rec.RecSampleCount == cycles);
            FUZZ_CHECK(rec.RecSampleCount >= lastCount);
            FUZZ_CHECK(rec.RecDeviceIndex < RecSlots);
            FUZZ_CHECK(rec.RecAddress[std::size_t(rec.RecDeviceIndex)] != 0);
            lastCount = rec.RecSampleCount;
        } else {
            FUZZ_CHECK(state.PortOwner == PortFree);
            FUZZ_CHECK(!g.ApdComPort1.Open());
            FUZZ_CHECK(!acq.Timer1().enabled());
            lastCount = 0;
        }
    };

    start();
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        // A reply can only arrive while the port is open; `lines.last` is the line opened most
        // recently.
        test::ScriptedLine* line = g.ApdComPort1.Open() ? lines.last : nullptr;
        switch (op % 9) {
        case 0:
        case 1: { // a reply to the request on the line, perhaps spoiled
            // Without a polled slot there is no request to answer, so only raw bytes or time can
            // reach the line then.
            if (!line || !rec.RecAcquiring || rec.RecDeviceIndex >= RecSlots)
                break;
            const std::uint8_t a = rec.RecAddress[std::size_t(rec.RecDeviceIndex)];
            std::vector<std::uint8_t> pdu;
            // One reply in four is an exception, one in four a read whose first word is a status
            // code, and the other half a plain four-byte read.
            switch (in.byte() % 4) {
            case 0:
                pdu = {a, 0x83, in.byte()};
                break; // exception
            case 1:
                pdu = {a, 0x03, 0x04, 0x80, in.byte(), 0, 0};
                break; // status code
            default:
                pdu = {a, 0x03, 0x04, in.byte(), in.byte(), in.byte(), in.byte()};
                break;
            }
            QByteArray reply = Frame(pdu, rtu);
            // A reply always has at least three bytes plus framing, so the modulo never divides by
            // zero.
            if (op & 0x10)
                reply[in.byte() % reply.size()] = char(in.byte());
            // The cut lies anywhere from 0 to the whole reply. The first part arrives, then 0, 20,
            // 40 or 60 ms pass, and the rest goes to whichever line is open after that wait. If
            // handling the first part closed the port, the rest is dropped.
            const int cut = in.byte() % (reply.size() + 1);
            line->push(reply.left(cut));
            clock.advance(in.byte() % 4 * 20);
            if (g.ApdComPort1.Open())
                lines.last->push(reply.mid(cut));
            clock.runDue();
            break;
        }
        case 2: { // any bytes
            const QByteArray chunk = TakeChunk<QByteArray>(in, 160);
            if (line)
                line->push(chunk);
            clock.runDue();
            break;
        }
        case 3:
        case 4:
            // Up to 2040 ms pass without a reply, enough to reach the acquisition's timeouts.
            clock.advance(in.byte() * 8);
            break;
        case 5:
            acq.Timer1Timer();
            clock.runDue();
            break;
        case 6:
            if (line)
                line->breakLine();
            clock.runDue();
            break;
        case 7:
            acq.FormClose();
            break;
        default:
            start();
            break;
        }
        consistent();
    }
    // However the input ended, closing the window must release the port and close it.
    acq.FormClose();
    FUZZ_CHECK(state.PortOwner == PortFree);
    FUZZ_CHECK(!g.ApdComPort1.Open());
    return 0;
}
