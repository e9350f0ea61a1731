// The recorder's acquisition over ApdComPort1 on a simulated line of up to ten
// controllers, on virtual time: the requests on the wire, the cycle, the
// failure count per slot since Start, what the window and the chart were
// asked to show.
#include "core/codec.h"
#include "core/texts.h"
#include "recorder_rig.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// Builds the ASCII request the recorder is expected to send to one address: a colon, the address
// as two hex digits, the fixed body 0347000002, the LRC as two hex digits, then CR LF.
QByteArray AsciiRequest(int address) {
    // The LRC is the two's complement of the byte sum. The body bytes 03, 47, 00, 00 and 02 add up
    // to 0x4C, so the LRC is 0xB4 minus the address, taken mod 256. Address 1 gives 0xB3. Address
    // 200 gives (0xB4 - 0xC8) & 0xFF = 0xEC. Both match the rows of requestFrames_data.
    const int lrc = (0xB4 - address) & 0xFF;
    // The width 2 with '0' fill turns address 1 into "01". The toUpper call then makes every hex
    // digit upper case, so the result matches the literal frames byte for byte.
    return QStringLiteral(":%1%2%3\r\n")
        .arg(address, 2, 16, QLatin1Char('0'))
        .arg(QStringLiteral("0347000002"))
        .arg(lrc, 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// Builds the binary form of the same request: address, function 03, start 0x4700 and count 2,
// followed by a two-byte CRC.
QByteArray RtuRequest(int address) {
    std::uint8_t f[8] = {std::uint8_t(address), 0x03, 0x47, 0x00, 0x00, 0x02, 0, 0};
    // The CRC covers only the first six bytes. The two zero bytes at the end are placeholders that
    // the next two lines overwrite.
    const std::uint16_t crc = codec::Crc16(f, 6);
    // The CRC is stored low byte first. For address 1 this gives the trailing D0 BF expected in
    // requestFrames_data.
    f[6] = std::uint8_t(crc & 0xFF);
    f[7] = std::uint8_t(crc >> 8);
    return QByteArray(reinterpret_cast<const char*>(f), 8);
}

// A reading that does not drift while the test runs.
void HoldPv(sim::Device& d, Clock& clock, double tenths) {
    // The time constant is set first so the process barely moves over the few seconds of virtual
    // time a test runs. The value is then pinned at the current virtual time.
    d.process().setTimeConstantMs(1e15);
    d.process().setValue(clock.nowMs(), tenths);
}

} // namespace

// Each private slot is a test that QTEST_GUILESS_MAIN runs, and a slot ending in _data supplies
// the rows for the slot of the same name. Every test builds its own RecorderRig, so no state
// carries from one test to the next.
class TestRecorderAcquisition : public QObject {
    Q_OBJECT
  private slots:
    // The rows give the exact bytes expected for one address in each framing. The two ASCII LRCs
    // follow the rule traced in AsciiRequest.
    void requestFrames_data() {
        QTest::addColumn<bool>("rtu");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("RTU address 1") << true << 1 << Hex("01 03 47 00 00 02 D0 BF");
        QTest::newRow("ASCII address 1, LRC B3") << false << 1 << QByteArray(":010347000002B3\r\n");
        QTest::newRow("ASCII address 200, LRC EC")
            << false << 200 << QByteArray(":C80347000002EC\r\n");
    }
    // A single Start with one used slot must put exactly one request on the wire. The recorder's
    // send buffer must hold the same bytes, and the line must run at the default 9600 baud.
    void requestFrames() {
        QFETCH(bool, rtu);
        QFETCH(int, address);
        QFETCH(QByteArray, frame);
        RecorderRig rig(rtu);
        rig.view.addresses[0] = address;
        // The first request goes out during the click itself, before any timer tick, which is why
        // the wire is checked without advancing the clock.
        rig.acq->StartBtClick();
        QCOMPARE(rig.wire().size(), std::size_t(1));
        QCOMPARE(rig.wire()[0], frame);
        QCOMPARE(Bytes(rig.acq->RecSendBuffer()), frame);
        QCOMPARE(rig.frames()[0].line.baud, 9600);
    }

    // Expected reply time-out in ticks per baud rate: 3 at 4800, and 2 at both 9600 and 38400.
    void rtuTimeoutTicksFollowBaud_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ticks");
        QTest::newRow("4800: 3") << 4800 << 3;
        QTest::newRow("9600: 2") << 9600 << 2;
        QTest::newRow("38400: 2") << 38400 << 2;
    }
    // Only the tick count chosen at Start is checked; no reply is needed for it.
    void rtuTimeoutTicksFollowBaud() {
        QFETCH(int, baud);
        QFETCH(int, ticks);
        RecorderRig rig(true, baud);
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        QCOMPARE(rig.replies->RecTimeoutTicks, ticks);
    }

    // When all ten slots hold address 0, Start finds nothing to ask. No request appears even after
    // 5 s, acquisition is off, the port is closed and free, and the timer is stopped. The only
    // view operation is "look lime", and no message box is shown.
    void allAddressesZeroRunsOnlyTheStopSequence() {
        RecorderRig rig;
        // A controller sits at address 1, which shows that the idle result comes from the empty
        // slots and not from a missing device.
        rig.bus->addDevice('B', 1);
        rig.acq->StartBtClick();
        rig.clock.advance(5000);
        QVERIFY(rig.wire().empty());
        QVERIFY(!rig.rec.RecAcquiring);
        QCOMPARE(rig.view.ops, QStringList{QStringLiteral("look lime")});
        QCOMPARE(rig.view.messages, QStringList{});
        QVERIFY(!rig.replies->ApdComPort1.Open());
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        QVERIFY(!rig.acq->Timer1().enabled());
    }

    // Start shows the acquiring look, hands the port to the recorder and draws the chart frame
    // once. A second click on the same button stops everything and unlocks the controls again.
    void startShowsAcquiringAndLocksControls() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        // Hiding slot 4 makes its box silver while used slot 0 turns white. AutoScale is off so
        // that the scale boxes come back enabled at stop.
        rig.rec.RecShown[4] = false;
        rig.rec.AutoScale = false;
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        QVERIFY(rig.rec.RecAcquiring);
        QCOMPARE(rig.view.acquiringLook, std::vector<bool>{true});
        QCOMPARE(rig.state->PortOwner, int(PortRecorder));
        QCOMPARE(rig.chart.frames, 1);
        QVERIFY(rig.view.boxes[0] == RecAddressColour::White);
        QVERIFY(rig.view.boxes[4] == RecAddressColour::Silver);
        // Every one of these seven controls must be locked while acquiring.
        for (RecControl c : {RecControl::SaveBt, RecControl::RePlayBt, RecControl::SampleTime,
                             RecControl::ComAddrPL, RecControl::DisplayMd, RecControl::MaxScale,
                             RecControl::MinScale})
            QCOMPARE(rig.view.controls[c], false);
        // acquiringLook keeps every change in order, so a start followed by a stop reads true,
        // false.
        rig.acq->StartBtClick();
        QCOMPARE(rig.view.acquiringLook, (std::vector<bool>{true, false}));
        for (RecControl c : {RecControl::SaveBt, RecControl::RePlayBt, RecControl::SampleTime,
                             RecControl::ComAddrPL, RecControl::DisplayMd, RecControl::MaxScale,
                             RecControl::MinScale})
            QCOMPARE(rig.view.controls[c], true);
        QVERIFY(!rig.replies->ApdComPort1.Open());
        QCOMPARE(rig.state->PortOwner, int(PortFree));
    }

    // With AutoScale on, stopping unlocks DisplayMd but leaves MaxScale and MinScale disabled,
    // unlike the previous test.
    void autoScaleKeepsScaleBoxesDisabledAtStop() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.rec.AutoScale = true;
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        rig.acq->StartBtClick();
        QCOMPARE(rig.view.controls[RecControl::MaxScale], false);
        QCOMPARE(rig.view.controls[RecControl::MinScale], false);
        QCOMPARE(rig.view.controls[RecControl::DisplayMd], true);
    }

    // Only slots 2 and 6 are used, holding addresses 3 and 7. Each cycle asks them in slot order,
    // so Start plus the ticks at 1 s and 2 s make 3 cycles: 3 × 2 = 6 requests and 3 records.
    void onlyUsedSlotsAreAskedAndRecorded() {
        RecorderRig rig;
        HoldPv(rig.bus->addDevice('B', 3), rig.clock, 215);
        // A negative value checks that the record keeps a signed 16-bit reading.
        HoldPv(rig.bus->addDevice('C', 7), rig.clock, -42);
        rig.view.addresses[2] = 3;
        rig.view.addresses[6] = 7;
        rig.acq->StartBtClick();
        rig.clock.advance(2500); // the cycle at Start and the ticks at 1 s and 2 s
        QCOMPARE(rig.wire().size(), std::size_t(6));
        for (std::size_t i = 0; i < 6; i += 2) {
            QCOMPARE(rig.wire()[i], AsciiRequest(3));
            QCOMPARE(rig.wire()[i + 1], AsciiRequest(7));
        }
        QCOMPARE(rig.records.size(), std::size_t(3));
        for (const auto& r : rig.records) {
            // Every unused slot keeps zero in both of its bytes.
            for (int slot : {0, 1, 3, 4, 5, 7, 8, 9}) {
                QCOMPARE(int(r[2 * slot]), 0);
                QCOMPARE(int(r[2 * slot + 1]), 0);
            }
            // The sensor ripples by about a tenth either way.
            QVERIFY(std::abs(std::int16_t(r[4] << 8 | r[5]) - 215) <= 2);
            QVERIFY(std::abs(std::int16_t(r[12] << 8 | r[13]) + 42) <= 2);
            // Byte 24 must hold 'Z' in every record.
            QCOMPARE(int(r[24]), int('Z'));
        }
        // The chart gets one value per answered slot per cycle, in the order asked: 2 × 3 = 6.
        // Each charted value must equal the value stored in the record.
        QCOMPARE(rig.chart.values.size(), std::size_t(6));
        QCOMPARE(rig.chart.values[0].slot, 2);
        QCOMPARE(rig.chart.values[0].value,
                 int(std::int16_t(rig.records[0][4] << 8 | rig.records[0][5])));
        QCOMPARE(rig.chart.values[1].slot, 6);
        QCOMPARE(rig.chart.values[1].value,
                 int(std::int16_t(rig.records[0][12] << 8 | rig.records[0][13])));
        // The third value opens the second cycle and carries sample 1, so samples are counted from
        // 0.
        QCOMPARE(rig.chart.values[2].sample, 1);
        // The slots before the first used one are zeroed ahead of each next sample.
        QCOMPARE(rig.chart.clears.size(), std::size_t(6));
        QCOMPARE(rig.chart.clears[0], std::make_pair(0, 1));
        QCOMPARE(rig.chart.clears[1], std::make_pair(1, 1));
        QCOMPARE(rig.chart.clears[2], std::make_pair(0, 2));
        // There is one plot per closed cycle.
        QCOMPARE(rig.chart.plots, 3);
        QVERIFY(rig.chart.newestWhilePlotting);
        QVERIFY(!rig.rec.CountIsNewest);
    }

    // The cycle's time stamp goes into record bytes 20 to 23 as hour, minute, second and
    // millisecond. The chart receives the same four numbers.
    void cycleTimeStampGoesToRecordAndChart() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        rig.clock.advance(900);
        QCOMPARE(rig.records.size(), std::size_t(1));
        const auto& r = rig.records[0];
        // The expected time counts from 12:00:00.000 plus the virtual milliseconds at which the
        // value was charted.
        const QTime t = QTime(12, 0, 0, 0).addMSecs(int(rig.chart.values[0].atMs));
        QCOMPARE(int(r[20]), t.hour());
        QCOMPARE(int(r[21]), t.minute());
        QCOMPARE(int(r[22]), t.second());
        // A millisecond count of up to 999 does not fit in one byte, so only its low 8 bits are
        // kept. For example, 300 ms is stored as 44.
        QCOMPARE(int(r[23]), t.msec() % 256);
        QCOMPARE(rig.chart.times.size(), std::size_t(1));
        QCOMPARE(rig.chart.times[0], (std::array<int, 4>{r[20], r[21], r[22], r[23]}));
    }

    // Ten controllers of all three families, at addresses from 1 to 247, are asked in slot order
    // within one cycle. The record and the chart then agree slot by slot, the loop counter reads
    // one, and no error text appears.
    void tenControllersOfEveryFamilyInOneCycle() {
        RecorderRig rig;
        const char families[] = {'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C', 'B'};
        const int addresses[] = {1, 2, 5, 9, 17, 33, 100, 150, 200, 247};
        for (int i = 0; i < RecSlots; ++i) {
            // The values 100, 110, …, 190 are all different, so a value landing in the wrong slot
            // would be caught.
            HoldPv(rig.bus->addDevice(families[i], std::uint8_t(addresses[i])), rig.clock,
                   100 + 10 * i);
            rig.view.addresses[std::size_t(i)] = addresses[i];
        }
        rig.acq->StartBtClick();
        rig.clock.advance(950);
        QCOMPARE(rig.wire().size(), std::size_t(10));
        for (int i = 0; i < RecSlots; ++i)
            QCOMPARE(rig.wire()[std::size_t(i)], AsciiRequest(addresses[i]));
        QCOMPARE(rig.records.size(), std::size_t(1));
        QCOMPARE(rig.chart.values.size(), std::size_t(10));
        for (int i = 0; i < RecSlots; ++i) {
            const auto& r = rig.records[0];
            const int inRecord = std::int16_t(r[2 * i] << 8 | r[2 * i + 1]);
            QCOMPARE(rig.chart.values[std::size_t(i)].slot, i);
            QCOMPARE(rig.chart.values[std::size_t(i)].value, inRecord);
        }
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 0000001"));
        QVERIFY(rig.view.errTexts.isEmpty());
    }

    // Failures are counted per slot from Start, and a good reply in between does not reset the
    // count. The third failure drops the slot: its address and count return to 0, its box turns
    // red, and acquisition goes on with the other slot.
    void failuresCountSinceStartNotInARow() {
        RecorderRig rig;
        sim::Device& bad = rig.bus->addDevice('B', 1);
        rig.bus->addDevice('B', 2);
        rig.view.addresses[0] = 1;
        rig.view.addresses[1] = 2;
        bad.faults().push_back({sim::FaultKind::Silence, 1, 0});
        rig.acq->StartBtClick();
        rig.clock.advance(1900); // fails at Start and at the tick of 1 s
        QCOMPARE(rig.rec.RecErrorCount[0], 2);
        // The message is "DEVICE", the slot number with padding, and then the fault text.
        QCOMPARE(rig.view.errMess, QStringLiteral("DEVICE  1Received data time out error"));
        bad.faults().clear();
        rig.clock.advance(1000); // 2 s: answers, slot 2 too, the cycle closes
        QCOMPARE(rig.records.size(), std::size_t(1));
        // The cycle stays on slot 1 while it fails, so the first record only closes once slot 1
        // answers at 2 s.
        QCOMPARE(rig.rec.RecErrorCount[0], 2); // a good reply does not forgive
        bad.faults().push_back({sim::FaultKind::Silence, 1, 0});
        rig.clock.advance(1000); // 3 s: the third failure drops slot 1
        QCOMPARE(rig.rec.RecAddress[0], 0);
        QCOMPARE(rig.rec.RecErrorCount[0], 0);
        QCOMPARE(rig.rec.RecFailedAt[0], 1);
        QVERIFY(rig.view.boxes[0] == RecAddressColour::Red);
        QVERIFY(rig.rec.RecAcquiring);
        // Record 0 closed with a good value. Every later record carries 0x80 0xA5 in the dropped
        // slot's two bytes.
        rig.clock.advance(2000);
        // Slot 2 carries on alone; slot 1 is marked in every record after.
        QCOMPARE(rig.wire().back(), AsciiRequest(2));
        QVERIFY(rig.records.size() >= 3);
        for (std::size_t i = 1; i < rig.records.size(); ++i) {
            QCOMPARE(int(rig.records[i][0]), 0x80);
            QCOMPARE(int(rig.records[i][1]), 0xA5);
        }
        const auto frames = rig.wire();
        // Address 1 is asked exactly four times, at Start and at 1 s, 2 s and 3 s, and never after
        // it is dropped.
        QCOMPARE(std::count(frames.begin(), frames.end(), AsciiRequest(1)), 4);
    }

    // A lone slot that never answers is asked three times, at Start, 1 s and 2 s, and its third
    // failure drops it. With no used slot left, onStopped runs once, the port and the timer are
    // released, and nothing more is sent over the following 5 s.
    void droppingTheOnlySlotStopsAcquisition() {
        RecorderRig rig;
        rig.bus->addDevice('B', 4).faults().push_back({sim::FaultKind::Silence, 1, 0});
        rig.view.addresses[3] = 4;
        int stopped = 0;
        rig.acq->onStopped = [&] { ++stopped; };
        rig.acq->StartBtClick();
        rig.clock.advance(2950);
        QCOMPARE(rig.wire().size(), std::size_t(3));
        QVERIFY(!rig.rec.RecAcquiring);
        QCOMPARE(stopped, 1);
        QCOMPARE(rig.records.size(), std::size_t(1)); // the cycle was closed first
        // The closed cycle still writes a record in which slot 3's bytes 6 and 7 carry the drop
        // marker.
        QCOMPARE(int(rig.records[0][6]), 0x80);
        QCOMPARE(int(rig.records[0][7]), 0xA5);
        QCOMPARE(rig.view.acquiringLook, (std::vector<bool>{true, false}));
        QVERIFY(!rig.replies->ApdComPort1.Open());
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        QVERIFY(!rig.acq->Timer1().enabled());
        rig.clock.advance(5000);
        QCOMPARE(rig.wire().size(), std::size_t(3));
    }

    // Each row gives the framing, the fault kind, its parameter and the one text expected in the
    // error list.
    void replyFaults_data() {
        QTest::addColumn<bool>("rtu");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII bad LRC") << false << int(sim::FaultKind::BadChecksum) << 0
                                       << QStringLiteral("DEVICE  1Received checksum error !!!");
        QTest::newRow("RTU bad CRC") << true << int(sim::FaultKind::BadChecksum) << 0
                                     << QStringLiteral("DEVICE  1Received checksum error !!!");
        QTest::newRow("ASCII other address")
            << false << int(sim::FaultKind::WrongAddress) << 0
            << QStringLiteral("DEVICE  1 Received data does not match");
        QTest::newRow("ASCII noise before ':'")
            << false << int(sim::FaultKind::Noise) << 0
            << QStringLiteral("DEVICE  1 Received data does not match");
        QTest::newRow("ASCII 0x8002") << false << int(sim::FaultKind::PvStatus) << 2
                                      << QStringLiteral("DEVICE  1 Input unstable or Device fail");
        QTest::newRow("RTU 0x8002") << true << int(sim::FaultKind::PvStatus) << 2
                                    << QStringLiteral("DEVICE  1 Input unstable or Device fail");
        QTest::newRow("ASCII exception 3") << false << int(sim::FaultKind::Exception) << 3
                                           << QStringLiteral("DEVICE  1illegal data     !!!");
        QTest::newRow("ASCII silence") << false << int(sim::FaultKind::Silence) << 0
                                       << QStringLiteral("DEVICE  1Received data time out error");
        QTest::newRow("RTU silence") << true << int(sim::FaultKind::Silence) << 0
                                     << QStringLiteral("DEVICE  1Received data time out error");
    }
    // A single faulty reply to the first request shows its text once, sets the slot's count to 1,
    // and charts and records nothing. It leaves the slot index at 0, so the tick at 1 s resends
    // the identical bytes.
    void replyFaults() {
        QFETCH(bool, rtu);
        QFETCH(int, fault);
        QFETCH(int, param);
        QFETCH(QString, text);
        RecorderRig rig(rtu);
        // In RTU the device is made with rtuDevice at 9600 to match the rig's line; in ASCII it is
        // added to the bus directly.
        sim::Device& d = rtu ? rig.rtuDevice('C', 1, 9600) : rig.bus->addDevice('C', 1);
        d.faults().push_back({sim::FaultKind(fault), 1, param});
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        // 990 ms lies just before the first tick, so only the Start request has gone out. The
        // later 20 ms crosses the tick at 1000 ms.
        rig.clock.advance(990);
        QCOMPARE(rig.view.errTexts, QStringList{text});
        QCOMPARE(rig.rec.RecErrorCount[0], 1);
        QVERIFY(rig.chart.values.empty()); // nothing charted from a failed reply
        QVERIFY(rig.records.empty());
        QCOMPARE(rig.rec.RecDeviceIndex, 0); // the next tick asks the same slot
        rig.clock.advance(20);
        QCOMPARE(rig.wire().size(), std::size_t(2));
        QCOMPARE(rig.wire()[1], rig.wire()[0]);
    }

    // Exception codes 1 to 4 and 11 to 14 each have their own text. Codes 7 and 0 have none and
    // fall to the "Unknow Error" text.
    void rtuExceptionCompletesByTimeOut_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("DEVICE  1illegal function !!!");
        QTest::newRow("2") << 2 << QStringLiteral("DEVICE  1illegal address  !!!");
        QTest::newRow("3") << 3 << QStringLiteral("DEVICE  1illegal data     !!!");
        QTest::newRow("4") << 4 << QStringLiteral("DEVICE  1illegal command  !!!");
        QTest::newRow("11") << 11 << QStringLiteral("DEVICE  1illegal frame    !!!");
        QTest::newRow("12") << 12 << QStringLiteral("DEVICE  1too few data     !!!");
        QTest::newRow("13") << 13 << QStringLiteral("DEVICE  1too many data    !!!");
        QTest::newRow("14") << 14 << QStringLiteral("DEVICE  1illegal ASCII    !!!");
        QTest::newRow("7 unknown") << 7 << QStringLiteral("DEVICE  1Unknow Error     !!!");
        QTest::newRow("0 unknown") << 0 << QStringLiteral("DEVICE  1Unknow Error     !!!");
    }
    // At 100 ms the exception reply has arrived but the time-out has not yet handed it over, so no
    // text is shown. By 200 ms the text is there and still nothing has been charted.
    void rtuExceptionCompletesByTimeOut() {
        QFETCH(int, code);
        QFETCH(QString, text);
        RecorderRig rig(true, 9600);
        rig.rtuDevice('B', 1, 9600).faults().push_back({sim::FaultKind::Exception, 1, code});
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        // Request 8 and reply 5 characters at 9600 8N1 take about 10 ms; the
        // reply is handed over only by the time-out of 2 ticks after it.
        rig.clock.advance(100);
        QVERIFY(rig.view.errTexts.isEmpty());
        rig.clock.advance(100);
        QCOMPARE(rig.view.errTexts, QStringList{text});
        QVERIFY(rig.chart.values.empty());
    }

    // The status reply counts as a failure every time. While slot 0 fails, the cycle never moves
    // on to slot 1.
    void statusCodeIsNeverCharted() {
        RecorderRig rig;
        sim::Device& d = rig.bus->addDevice('B', 1);
        rig.bus->addDevice('B', 2);
        d.faults().push_back({sim::FaultKind::PvStatus, 1, 2});
        rig.view.addresses[0] = 1;
        rig.view.addresses[1] = 2;
        rig.acq->StartBtClick();
        // Slot 0 fails at Start, 1 s and 2 s and is dropped at the third failure; address 2 is
        // then asked first at 3 s.
        rig.clock.advance(3500); // dropped at the tick of 2 s, slot 2 asked at 3 s
        QCOMPARE(rig.rec.RecAddress[0], 0);
        QVERIFY(rig.rec.RecAcquiring);
        for (const auto& v : rig.chart.values)
            QCOMPARE(v.slot, 1);
        // Charted slot numbers count from 0, so slot 1 here is address 2. It is charted once, in
        // the only cycle that closes.
        QCOMPARE(rig.chart.values.size(), std::size_t(1)); // slot 2 once slot 1 was dropped
        QCOMPARE(rig.records.size(), std::size_t(1));
        QCOMPARE(int(rig.records[0][0]), 0x80);
        QCOMPARE(int(rig.records[0][1]), 0xA5);
        // The dropped slot's value box reads "Err" from its first closed cycle on.
        QCOMPARE(rig.chart.errors, (std::vector<std::pair<int, int>>{{0, 0}}));
    }

    // SampleTime 0 means a 500 ms period; any other value n means n × 1000 ms.
    void period_data() {
        QTest::addColumn<int>("sampleTime");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("0 is half a second") << 0 << 500;
        QTest::newRow("1 s") << 1 << 1000;
        QTest::newRow("3 s") << 3 << 3000;
    }
    // The timer interval must equal the period. Advancing by 4.5 periods gives requests at 0, p,
    // 2p, 3p and 4p, so five frames. With p = 500 the clock moves 2250 ms and the frames fall at 0
    // to 2000 ms.
    void period() {
        QFETCH(int, sampleTime);
        QFETCH(int, periodMs);
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        rig.view.sampleTime = sampleTime;
        rig.acq->StartBtClick();
        QCOMPARE(rig.acq->Timer1().interval(), std::int64_t(periodMs));
        rig.clock.advance(4 * periodMs + periodMs / 2);
        QCOMPARE(rig.frames().size(), std::size_t(5));
        for (std::size_t i = 0; i < 5; ++i)
            QCOMPARE(rig.frames()[i].atMs, std::int64_t(i) * periodMs);
    }

    // The loop counter reads " 00000000" at Start, then " 0000001" and " 0000002" after each
    // cycle. loopTexts keeps every text shown, in order.
    void loopCountTexts() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 00000000"));
        rig.clock.advance(900);
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 0000001"));
        rig.clock.advance(1000);
        QCOMPARE(rig.view.loopTexts,
                 (QStringList{QStringLiteral(" 00000000"), QStringLiteral(" 0000001"),
                              QStringLiteral(" 0000002")}));
        // LoopCountText writes an eight-digit number after one leading space.
        QCOMPARE(RecorderAcquisition::LoopCountText(12345678), QStringLiteral(" 12345678"));
    }

    // A port number with nothing behind it makes Start show one message and stay idle: the port is
    // free, the timer is off, the look is back to not acquiring, ComAddrPL is unlocked, and the
    // record file is stopped. Nothing is sent for 3 s afterwards.
    void portThatCannotOpenLeavesAcquisitionIdle() {
        RecorderRig rig;
        rig.state->Com.ComPortNumber = 5; // assigned to nothing
        rig.view.addresses[0] = 1;
        bool fileStopped = false;
        rig.acq->onRecordFileStop = [&] { fileStopped = true; };
        rig.acq->StartBtClick();
        QCOMPARE(rig.view.messages.size(), 1);
        QVERIFY(!rig.view.messages[0].isEmpty());
        QVERIFY(!rig.rec.RecAcquiring);
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        QVERIFY(!rig.acq->Timer1().enabled());
        QCOMPARE(rig.view.acquiringLook.back(), false);
        QCOMPARE(rig.view.controls[RecControl::ComAddrPL], true);
        QVERIFY(fileStopped);
        rig.clock.advance(3000);
        QVERIFY(rig.wire().empty());
        // With the port put right, Start works again.
        rig.state->Com.ComPortNumber = 1;
        // Once the port number is valid and a device is present, a second Start sends its first
        // request at once.
        rig.bus->addDevice('B', 1);
        rig.acq->StartBtClick();
        QVERIFY(rig.rec.RecAcquiring);
        QCOMPARE(rig.wire().size(), std::size_t(1));
    }

    // Lost after devices answered, the line is waited for (tst_recorder_line_return).
    void lineLostBeforeAnyReplyStopsAndTellsOnce() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        int stopped = 0;
        rig.acq->onStopped = [&] { ++stopped; };
        rig.acq->StartBtClick();
        rig.clock.advance(5);
        RecordingLine::last->unplug(); // the first request is on its way, unanswered
        rig.clock.advance(5000);
        QCOMPARE(rig.view.messages.size(), 1);
        QCOMPARE(stopped, 1);
        QVERIFY(!rig.rec.RecAcquiring);
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        QVERIFY(!rig.replies->RecAwaitingReply);
        QVERIFY(!rig.acq->Timer1().enabled());
        QCOMPARE(rig.view.acquiringLook.back(), false);
        QCOMPARE(rig.wire().size(), std::size_t(1));
        // A fresh Start opens the line again.
        rig.acq->StartBtClick();
        QVERIFY(rig.rec.RecAcquiring);
        QCOMPARE(rig.wire().size(), std::size_t(2));
    }

    // Closing the window while a request is in flight stops acquisition, stops the record file,
    // closes and frees the port, and drops the pending reply.
    void closingTheWindowWhileAcquiringStops() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        bool fileStopped = false;
        rig.acq->onRecordFileStop = [&] { fileStopped = true; };
        rig.acq->StartBtClick();
        rig.clock.advance(1010); // a request is in flight
        rig.acq->FormClose();
        QVERIFY(!rig.rec.RecAcquiring);
        QVERIFY(fileStopped);
        QVERIFY(!rig.replies->ApdComPort1.Open());
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        QVERIFY(!rig.replies->RecAwaitingReply);
        rig.clock.advance(5000);
        // Only the requests at Start and at 1 s were ever sent; neither the late reply nor the
        // timer adds another.
        QCOMPARE(rig.wire().size(), std::size_t(2));
    }

    // When onRecordFileStart returns false, Start gives up before taking the port: nothing is sent
    // and the port stays free.
    void declinedRecordFileDoesNotStart() {
        RecorderRig rig;
        rig.bus->addDevice('B', 1);
        rig.view.addresses[0] = 1;
        rig.acq->onRecordFileStart = [] { return false; };
        rig.acq->StartBtClick();
        QVERIFY(!rig.rec.RecAcquiring);
        QVERIFY(rig.wire().empty());
        QCOMPARE(rig.state->PortOwner, int(PortFree));
    }

    // At 38400 baud, ten RTU controllers are all asked within one cycle. Each request leaves more
    // than 20 ms and at most 22 ms after the previous slot's value reached the chart.
    void rtuRequestsAreSpacedByMoreThan20ms() {
        RecorderRig rig(true, 38400);
        for (int a = 1; a <= RecSlots; ++a) {
            // The address mod 3 picks the family, so the three families alternate along the line.
            rig.rtuDevice(a % 3 == 0 ? 'A' : a % 3 == 1 ? 'B' : 'C', std::uint8_t(a), 38400);
            rig.view.addresses[std::size_t(a - 1)] = a;
        }
        rig.acq->StartBtClick();
        rig.clock.advance(900);
        QCOMPARE(rig.wire().size(), std::size_t(10));
        QCOMPARE(rig.chart.values.size(), std::size_t(10));
        for (int i = 0; i < RecSlots; ++i)
            QCOMPARE(rig.wire()[std::size_t(i)], RtuRequest(i + 1));
        for (std::size_t i = 1; i < 10; ++i) {
            // The gap runs from the previous slot's charted time to the send time of the next
            // frame. QVERIFY2 prints the gap if the check fails.
            const std::int64_t gap = rig.frames()[i].atMs - rig.chart.values[i - 1].atMs;
            QVERIFY2(gap > 20 && gap <= 22, qPrintable(QString::number(gap)));
        }
        QCOMPARE(rig.records.size(), std::size_t(1));
    }

    // A tick that arrives inside the gap after a reply sends nothing extra. The second request
    // still goes out once the gap ends, and then the cycle closes.
    void tickDuringTheRtuGapSendsNothing() {
        RecorderRig rig(true, 38400);
        rig.rtuDevice('B', 1, 38400);
        rig.rtuDevice('B', 2, 38400);
        rig.view.addresses[0] = 1;
        rig.view.addresses[1] = 2;
        rig.acq->StartBtClick();
        // advanceUntil stops as soon as the first value is charted and fails the test if that
        // takes more than 500 ms.
        QVERIFY(rig.clock.advanceUntil([&] { return !rig.chart.values.empty(); }, 500));
        rig.acq->Timer1Timer(); // the window's tick, inside the gap
        QCOMPARE(rig.wire().size(), std::size_t(1));
        rig.clock.advance(30);
        QCOMPARE(rig.wire().size(), std::size_t(2));
        // No more requests appear because the cycle has closed and the next tick is due only at 1
        // s.
        rig.clock.advance(200);
        QCOMPARE(rig.wire().size(), std::size_t(2));
        QCOMPARE(rig.records.size(), std::size_t(1));
    }

    // Codes 15, 30, 32 and 33 give the same texts seen in replyFaults; any other code, such as 5,
    // gives "Unknow Error". The slot number is written as given, so 10 fills the padding.
    void sampleErrorTexts_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("15") << 10 << 15 << QStringLiteral("DEVICE  10Received data time out error");
        QTest::newRow("30") << 2 << 30 << QStringLiteral("DEVICE  2 Received data does not match");
        QTest::newRow("32") << 3 << 32 << QStringLiteral("DEVICE  3Received checksum error !!!");
        QTest::newRow("33") << 4 << 33 << QStringLiteral("DEVICE  4 Input unstable or Device fail");
        QTest::newRow("5") << 5 << 5 << QStringLiteral("DEVICE  5Unknow Error     !!!");
    }
    void sampleErrorTexts() {
        QFETCH(int, slot);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(RecorderAcquisition::SampleErrorText(slot, code), text);
    }

    // Before any reply, 400 '0' bytes are fed to the line with no LF among them. The received
    // buffer must stop at 100 bytes, and the time-out reports the slot as a lost reply.
    void overlongReplyKeepsTheFirstHundredBytes() {
        RecorderRig rig;
        rig.view.addresses[0] = 1;
        rig.acq->StartBtClick();
        // No controller: the line answers with a flood the size of four replies
        // that never ends in LF; the time-out ends it as a lost reply.
        RecordingLine::last->bus().transmit(std::vector<std::uint8_t>(400, '0'),
                                            sim::defaultSetting(), rig.bus->nowUs());
        rig.clock.advance(1500);
        QCOMPARE(rig.replies->RecReceived().size(), std::size_t(100));
        QCOMPARE(rig.view.errTexts,
                 QStringList{QStringLiteral("DEVICE  1Received data time out error")});
    }
};

// The test runs under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecorderAcquisition)
#include "tst_recorder_acquisition.moc"
