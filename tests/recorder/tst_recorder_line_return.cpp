// The recorder's acquisition when its line goes away and comes back, on
// virtual time: every period of the gap is recorded with the drop marker of
// the slots rather than a value, the record file stays open, the user is told
// once per loss and once per return, and a device server's stalled connection
// is told apart from one silent controller.
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "core/texts.h"
#include "device/record_file.h"
#include "recorder/logic/recorder_acquisition.h"
#include "recorder_rig.h"
#include "support/pluggable_lines.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

const QString kAdapter = QStringLiteral("/dev/ttyUSB0");
const QString kServer = QStringLiteral("tcp://127.0.0.1:4001");

// Keeps every line-lost and line-back text so tests can count the notices.
class LineNotes : public NotingRecorderView {
  public:
    void ShowLineLost(const QString& text) override { lost << text; }
    void ShowLineBack(const QString& text) override { back << text; }
    QStringList lost, back;
};

// Controllers B at address 1 and C at address 2 in slots 1 and 2, sampled
// every second at 9600 7E1 ASCII; every closed record kept with its time.
struct RecorderReturnRig {
    VirtualClock clock;
    // The bus runs on the rig's virtual clock, and the pluggable lines lead to it, so unplug and
    // plugIn cut and restore the path to both controllers.
    std::shared_ptr<sim::Bus> bus = std::make_shared<sim::Bus>(clock);
    PluggableLines lines{clock, bus};
    std::unique_ptr<AppState> state;
    std::unique_ptr<ReplyGathering> replies;
    RecorderState rec;
    LineNotes view;
    NotingChart chart{rec, clock};
    std::unique_ptr<RecorderAcquisition> acq;
    struct Closed {
        std::int64_t atMs;
        RecordSample sample;
    };
    std::vector<Closed> records;
    int fileStops = 0;

    explicit RecorderReturnRig(const QString& device) {
        PortDirectory ports;
        // Port 1 is mapped to the given device name: a serial adapter or a device server address,
        // which is what the tests set side by side.
        ports.set(1, device);
        state = std::make_unique<AppState>(clock, lines, ports);
        state->Com = ComSetting{1, 9600, 7, 1, 1, false};
        replies = std::make_unique<ReplyGathering>(*state);
        bus->addDevice('B', 1);
        bus->addDevice('C', 2);
        view.addresses[0] = 1;
        view.addresses[1] = 2;
        acq = std::make_unique<RecorderAcquisition>(*state, *replies, rec, view, chart);
        // Every closed 25-byte record is decoded and stamped with the virtual time at which it
        // closed.
        acq->onSampleRecord = [this](const std::array<std::uint8_t, 25>& r) {
            records.push_back({clock.nowMs(), DecodeRecordSample(r)});
        };
        acq->onRecordFileStop = [this] { ++fileStops; };
        // Acquisition starts in the constructor, so time advanced by a test is already being
        // recorded.
        acq->StartBtClick();
    }
    bool hasValue(const Closed& c, int slot) const {
        // A slot has a value unless it holds the drop marker.
        return c.sample.value[std::size_t(slot)] != RecordErrorValue;
    }
    void silence(std::uint8_t address, bool on) {
        // Faults are cleared first, so silence(a, true) leaves exactly one default fault and
        // silence(a, false) leaves none.
        bus->find(address)->faults().clear();
        if (on)
            bus->find(address)->faults().push_back(sim::Fault{});
    }
};

} // namespace

class TestRecorderLineReturn : public QObject {
    Q_OBJECT
  private slots:
    void gapIsRecordedWithTheDropMarker_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("USB adapter") << kAdapter;
        QTest::newRow("device server") << kServer;
    }
    void gapIsRecordedWithTheDropMarker() {
        QFETCH(QString, device);
        RecorderReturnRig rig(device);
        rig.clock.advance(5000);
        QVERIFY(rig.records.size() >= 4);
        for (const auto& r : rig.records)
            QVERIFY(rig.hasValue(r, 0) && rig.hasValue(r, 1));

        rig.lines.unplug();
        const std::int64_t lostAt = rig.clock.nowMs();
        const std::size_t before = rig.records.size();
        rig.clock.advance(8000);
        // 8 s without the line gives one lost notice, no message box, continued acquisition, an
        // open file and a port still owned by the recorder.
        QCOMPARE(rig.view.lost.size(), 1);
        QVERIFY2(rig.view.lost[0].endsWith(" (recording goes on, Err until the line answers)"),
                 qPrintable(rig.view.lost[0]));
        QVERIFY(rig.view.messages.isEmpty()); // no box that would still stand afterwards
        QVERIFY(rig.rec.RecAcquiring);
        QCOMPARE(rig.fileStops, 0); // the file stays open
        QCOMPARE(rig.state->PortOwner, int(PortRecorder));
        // One record a period, with the marker for both slots, none invented.
        const std::size_t gap = rig.records.size() - before;
        // At one record per second, 8 s gives 7 to 9 records.
        QVERIFY2(gap >= 7 && gap <= 9, qPrintable(QString::number(gap)));
        // The record closed around the unplug is not checked. Only those after it must be markers
        // one second apart.
        for (std::size_t i = before + 1; i < rig.records.size(); ++i) {
            QVERIFY(!rig.hasValue(rig.records[i], 0));
            QVERIFY(!rig.hasValue(rig.records[i], 1));
            QCOMPARE(rig.records[i].atMs - rig.records[i - 1].atMs, std::int64_t(1000));
        }
        // The address boxes show no drop: the devices are not at fault.
        QVERIFY(rig.view.boxes[0] != RecAddressColour::Red);
        QVERIFY(rig.view.boxes[1] != RecAddressColour::Red);

        rig.lines.plugIn();
        // Waits up to 12 s for the single back notice. Five more seconds then show that neither
        // notice is repeated.
        QVERIFY(rig.clock.advanceUntil([&] { return rig.view.back.size() == 1; }, 12000));
        QCOMPARE(rig.view.back[0], QString::fromLatin1(text::RecLineBack));
        rig.clock.advance(5000);
        QCOMPARE(rig.view.lost.size(), 1);
        QCOMPARE(rig.view.back.size(), 1);
        const auto& tail = rig.records.back();
        QVERIFY(rig.hasValue(tail, 0) && rig.hasValue(tail, 1));
        QVERIFY(rig.rec.RecFailedAt[0] == -1 && rig.rec.RecFailedAt[1] == -1);
        // Tried after 1, 2 and 4 s: the back-off rose while the line was away.
        QVERIFY(rig.lines.tries.size() >= 4);
        QCOMPARE(rig.lines.tries[1] - lostAt, std::int64_t(1000));
        QCOMPARE(rig.lines.tries[2] - rig.lines.tries[1], std::int64_t(2000));
    }

    void stopWhileWaitingClosesTheFileAndTheWait() {
        RecorderReturnRig rig(kServer);
        rig.clock.advance(3000);
        rig.lines.unplug();
        rig.clock.advance(2500);
        // Stop while the line is awaited closes the file once and frees the port. Plugging in
        // afterwards brings no further tries or records.
        QVERIFY(rig.acq->WaitingForLine());
        rig.acq->StartBtClick(); // Stop
        QVERIFY(!rig.rec.RecAcquiring);
        QCOMPARE(rig.fileStops, 1);
        QCOMPARE(rig.state->PortOwner, int(PortFree));
        const std::size_t tries = rig.lines.tries.size(), records = rig.records.size();
        rig.lines.plugIn();
        rig.clock.advance(30000);
        QCOMPARE(rig.lines.tries.size(), tries);
        QCOMPARE(rig.records.size(), records);
    }

    void stalledDeviceServerConnectionIsTakenAsLost() {
        RecorderReturnRig rig(kServer);
        rig.clock.advance(3000);
        // Both controllers go silent behind a device server, which is taken as the connection
        // being lost, not as two faulty devices.
        rig.silence(1, true);
        rig.silence(2, true);
        rig.clock.advance(12000);
        QCOMPARE(rig.view.lost.size(), 1);
        QVERIFY2(rig.view.lost[0].startsWith(QString::fromLatin1(text::LineSilent).arg(kServer)),
                 qPrintable(rig.view.lost[0]));
        // No slot is dropped, and the notice text is LineSilent filled with the server's name.
        QVERIFY(rig.rec.RecAddress[0] == 1 && rig.rec.RecAddress[1] == 2); // nobody dropped
        QVERIFY(rig.view.boxes[0] != RecAddressColour::Red);
        rig.silence(1, false);
        rig.silence(2, false);
        // After the faults are cleared, the back notice comes within 25 s and the records carry
        // values again.
        QVERIFY(rig.clock.advanceUntil([&] { return rig.view.back.size() == 1; }, 25000));
        rig.clock.advance(4000);
        const auto& tail = rig.records.back();
        QVERIFY(rig.hasValue(tail, 0) && rig.hasValue(tail, 1));
        QCOMPARE(rig.view.lost.size(), 1);
    }

    void silentControllerOnASerialLineIsDroppedAsBefore() {
        RecorderReturnRig rig(kAdapter);
        rig.clock.advance(3000);
        rig.silence(1, true);
        rig.silence(2, true);
        rig.clock.advance(12000);
        // On a serial line, the same silence drops both controllers instead: no lost notice, both
        // boxes red, and acquisition stops.
        QVERIFY(rig.view.lost.isEmpty());
        QCOMPARE(rig.view.boxes[0], RecAddressColour::Red);
        QCOMPARE(rig.view.boxes[1], RecAddressColour::Red);
        QVERIFY(!rig.rec.RecAcquiring);
    }

    void oneSilentControllerBehindADeviceServerIsDropped() {
        RecorderReturnRig rig(kServer);
        rig.clock.advance(3000);
        // Only one controller is silent behind the server, so only its slot is dropped. Slot 0
        // keeps recording values while slot 1 records the marker.
        rig.silence(2, true);
        rig.clock.advance(10000);
        QVERIFY(rig.view.lost.isEmpty());
        QCOMPARE(rig.view.boxes[1], RecAddressColour::Red);
        QVERIFY(rig.rec.RecFailedAt[1] != -1);
        QCOMPARE(rig.rec.RecFailedAt[0], -1);
        const auto& tail = rig.records.back();
        QVERIFY(rig.hasValue(tail, 0));
        QVERIFY(!rig.hasValue(tail, 1));
    }
};

QTEST_GUILESS_MAIN(TestRecorderLineReturn)
#include "tst_recorder_line_return.moc"
