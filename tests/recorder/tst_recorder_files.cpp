// Record files from the recorder's side: arming SaveBt, writing each closed
// cycle, and replaying a file on the chart with the player, the slider and a
// typed record number, on the virtual clock. Files are made byte by byte
// here, so the replay is checked against the file layout, not our encoder.
#include "chart_fakes.h"
#include "recorder/logic/recorder_files.h"
#include "recorder_rig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

using namespace zu;
using namespace zu::test;

namespace {

// Answers the recorder's file dialogs and replay controls from queues that tests fill beforehand,
// and notes every call in public fields for later checks.
class FakeFileView : public RecorderFileView {
  public:
    FakeFileView(NotingRecorderView& view, RecordingView& chartView)
        : view_(view), chartView_(chartView) {}
    // Each dialog takes the next queued name. An empty queue gives an empty string, which the
    // recorder takes as a cancelled dialog: cancelledDialogLeavesSaveBtUp queues no name and stays
    // disarmed.
    QString ChooseSaveFile() override { return next(saveNames); }
    QString ChooseOpenFile() override { return next(openNames); }
    // Every question text is kept. Queued answers are used in order, and when none is left the
    // answer is false, i.e. Cancel.
    bool ConfirmOkCancel(const QString& text) override {
        questions << text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowFileMessage(const QString& text, const QString& caption) override {
        messages << caption + QStringLiteral(": ") + text;
    }
    void SetSaveBtDown(bool down) override { saveBtDown = down; }
    void SetRePlayBtDown(bool down) override { rePlayBtDown = down; }
    void ShowReplayMode(bool on) override { replayMode = on; }
    // Besides counting the calls, this blanks the chart view's value texts, so a test that reads
    // chartView.pv sees the clearing as it would on screen.
    void ClearSlotValues() override {
        ++valuesCleared;
        chartView_.pv.fill({});
    }
    // Writes the address into both the recorder view and the chart view so that loading a file
    // leaves them agreeing.
    void SetAddressBox(int slot, int address) override {
        view_.addresses[std::size_t(slot)] = address;
        chartView_.addresses[std::size_t(slot)] = address;
    }
    void SetSampleTime(int value) override { sampleTime = value; }
    void SetTrackBarMax(int max) override { trackMax = max; }
    void SetTrackBarPosition(int position) override { trackPos = position; }
    // Tests set trackPos directly to play the user dragging the slider before calling
    // TrackBarChange.
    int TrackBarPosition() const override { return trackPos; }
    // Returns whatever FilesRig::type last put into view_.loopCnt, so the replay reads the newly
    // typed text on the key-up.
    QString LoopCntText() const override { return view_.loopCnt; }

    QStringList saveNames, openNames, questions, messages;
    std::deque<bool> answers;
    bool saveBtDown = false, rePlayBtDown = false, replayMode = false;
    // The -1 starting values let a test tell "never set" from a real 0, as in loadShowsTheHeader,
    // which expects a sample time of 0.
    int valuesCleared = 0, sampleTime = -1, trackMax = -1, trackPos = 0;

  private:
    static QString next(QStringList& names) {
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    NotingRecorderView& view_;
    RecordingView& chartView_;
};

// The recorder's logic on the simulated line, with the real chart drawing on
// a noting canvas, at the chart width of a 1024-pixel window.
struct FilesRig : ProtocolLineRig {
    RecorderState rec;
    NotingRecorderView view;
    RecordingCanvas canvas;
    RecordingView chartView;
    // Members are built in declaration order, so rec, canvas and chartView must come before chart,
    // which keeps references to them.
    RecorderChart chart{rec, canvas, chartView};
    // Declared after view and chartView for the same reason: the fake holds references to both.
    FakeFileView files{view, chartView};
    std::unique_ptr<RecorderAcquisition> acq;
    std::unique_ptr<RecordSaving> saving;
    std::unique_ptr<RecorderReplay> replay;
    QTemporaryDir dir;

    // acq is built first because saving and replay take it by reference, and replay also takes
    // saving. FormShow runs only once all three exist.
    FilesRig() {
        state->Com = ComSetting{1, 9600, 7, 1, 1, false};
        chart.SetGeometry(1024);
        // Every chart slot starts at address 0, i.e. unused, so only the slots given to
        // setAddresses take part.
        chartView.addresses.fill(0);
        acq = std::make_unique<RecorderAcquisition>(*state, *replies, rec, view, chart);
        saving = std::make_unique<RecordSaving>(rec, view, files, *acq);
        replay = std::make_unique<RecorderReplay>(rec, view, files, chart, *acq, *saving);
        acq->FormShow();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Fills slots from 0 in the order given and writes each into both views. Slots past the list
    // keep what they held.
    void setAddresses(std::initializer_list<int> a) {
        int i = 0;
        for (int x : a) {
            view.addresses[std::size_t(i)] = x;
            chartView.addresses[std::size_t(i++)] = x;
        }
    }
    // Queues the file for the open dialog and presses RePlayBt. The button is left down only when
    // the file was accepted, so the result tells whether loading worked.
    bool load(const QString& file) {
        files.openNames << file;
        replay->RePlayBtClick(true);
        return files.rePlayBtDown;
    }
    // The text is set before the key-up is delivered, because the replay reads the text through
    // LoopCntText when it handles the key.
    void type(const QString& loopCnt, int key) {
        view.loopCnt = loopCnt;
        replay->LoopCntKeyUp(key);
    }
    // Plays to the end; the ring sample drawn by each tick is noted.
    void playToEnd(std::int64_t limitMs) {
        replay->PlayBtClick(PlayButton::Play);
        // The loop steps in 20 ms ticks and runs only while PlayState stays 0, i.e. still playing,
        // or until limitMs has passed.
        for (std::int64_t t = 0; t < limitMs && rec.PlayState == 0; t += 20)
            clock.advance(20);
    }
};

// Header and records as the file holds them; value(r, slot) is the raw word.
QByteArray RecBytes(std::array<std::uint8_t, 10> address, std::uint8_t sampleTime, int records,
                    const std::function<std::uint16_t(int, int)>& value) {
    QByteArray b;
    // Header of 12 bytes: the 10 slot addresses, the sample time and a zero byte.
    for (std::uint8_t a : address)
        b.append(char(a));
    b.append(char(sampleTime));
    b.append('\0');
    // Each record takes 25 bytes: ten big-endian words, then the record number read as seconds
    // (hours mod 24, minutes, seconds), the number mod 256 and 'Z'. For example, r = 3661 gives 1,
    // 1, 1, 77, 'Z'.
    for (int r = 0; r < records; ++r) {
        for (int s = 0; s < 10; ++s) {
            const std::uint16_t v = value(r, s);
            b.append(char(v >> 8));
            b.append(char(v & 0xFF));
        }
        b.append(char(r / 3600 % 24));
        b.append(char(r / 60 % 60));
        b.append(char(r % 60));
        b.append(char(r % 256));
        b.append('Z');
    }
    return b;
}

// Returns the path only when every byte was written. An empty result then makes the following load
// fail instead of reading a partial file.
QString Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Slot 0 reads its own record number in tenths.
std::uint16_t Count(int r, int s) {
    // The raw word equals the record number, so record r shows r tenths and the last of n records
    // shows TenthsText(n - 1).
    return s == 0 ? std::uint16_t(r) : 0;
}

} // namespace

class TestRecorderFiles : public QObject {
    Q_OBJECT
  private slots:
    // ---- arming and writing

    void armingANewFileAsksNothing() {
        FilesRig rig;
        rig.files.saveNames << rig.path("new.rec");
        rig.saving->SaveBtClick(true);
        QVERIFY(rig.rec.SaveArmed);
        QVERIFY(rig.files.saveBtDown);
        QVERIFY(rig.files.questions.isEmpty());
        // Only the file name is kept, not the directory part of the chosen path.
        QCOMPARE(rig.rec.RecFileName, QStringLiteral("new.rec"));
        // Clicked again it disarms.
        rig.saving->SaveBtClick(false);
        QVERIFY(!rig.rec.SaveArmed);
        QVERIFY(!rig.files.saveBtDown);
    }

    void armingAnExistingFileAsksToOverwrite_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK arms") << true;
        QTest::newRow("Cancel leaves it") << false;
    }
    void armingAnExistingFileAsksToOverwrite() {
        QFETCH(bool, ok);
        FilesRig rig;
        // Writing any byte makes the file exist, which is what triggers the overwrite question.
        // The question names only the file.
        const QString old = Write(rig.path("old.rec"), "x");
        rig.files.saveNames << old;
        rig.files.answers.push_back(ok);
        rig.saving->SaveBtClick(true);
        QCOMPARE(rig.files.questions, QStringList{QStringLiteral("Over write file : old.rec")});
        QCOMPARE(rig.rec.SaveArmed, ok);
        QCOMPARE(rig.files.saveBtDown, ok);
    }

    void cancelledDialogLeavesSaveBtUp() {
        FilesRig rig;
        // No save name is queued, so the dialog returns empty.
        rig.saving->SaveBtClick(true);
        QVERIFY(!rig.rec.SaveArmed);
        QVERIFY(!rig.files.saveBtDown);
    }

    void everyCycleIsAppended() {
        FilesRig rig;
        rig.bus->addDevice('B', 1);
        rig.bus->addDevice('C', 200);
        // Slot 1 gets address 0 and stays unused, while slot 2 polls the device at address 200.
        rig.setAddresses({1, 0, 200});
        rig.view.sampleTime = 2;
        rig.files.saveNames << rig.path("run.rec");
        rig.saving->SaveBtClick(true);
        rig.acq->StartBtClick();
        QVERIFY(rig.rec.RecAcquiring);
        rig.clock.advance(9000);
        rig.acq->StartBtClick();
        const int cycles = rig.rec.RecSampleCount;
        QVERIFY(cycles >= 4);

        QFile f(rig.path("run.rec"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // 12 header bytes plus 25 bytes for each closed cycle: nothing is written before or after
        // the records.
        QCOMPARE(b.size(), 12 + 25 * cycles);
        // 0xc8 is the address 200 of the third slot, and 02 is the sample time of 2 set above.
        QCOMPARE(b.left(12), QByteArray::fromHex("01 00 c8 00 00 00 00 00 00 00 02 00"));
        for (int r = 0; r < cycles; ++r) {
            const QByteArray rec = b.mid(12 + 25 * r, 25);
            QCOMPARE(rec.at(24), 'Z');
            // Bytes 2 and 3 hold the word of slot 1, whose address is 0.
            QCOMPARE(rec.mid(2, 2), QByteArray(2, '\0')); // slot 2 unused
            // Slot 0's device answers, so its word is never zero here.
            QVERIFY(rec.mid(0, 2) != QByteArray(2, '\0'));
        }
        QVERIFY(rig.files.messages.isEmpty());
    }

    void secondStartAsksToOverwriteAndCancelStaysStopped() {
        FilesRig rig;
        rig.bus->addDevice('B', 1);
        rig.setAddresses({1});
        rig.files.saveNames << rig.path("twice.rec");
        rig.saving->SaveBtClick(true);
        rig.acq->StartBtClick();
        rig.clock.advance(3000);
        rig.acq->StartBtClick();
        // The first start writes into the freshly chosen file without asking. Only a start that
        // would reuse a written file asks.
        QVERIFY(rig.files.questions.isEmpty());
        const qint64 firstSize = QFileInfo(rig.path("twice.rec")).size();
        QVERIFY(firstSize > 12);

        rig.acq->StartBtClick(); // no answer queued: Cancel
        QCOMPARE(rig.files.questions, QStringList{QStringLiteral("Over write file : twice.rec")});
        QVERIFY(!rig.rec.RecAcquiring);
        QVERIFY(!rig.rec.SaveArmed);
        QVERIFY(!rig.files.saveBtDown);
        QCOMPARE(QFileInfo(rig.path("twice.rec")).size(), firstSize);
        // Cancelling also leaves the port closed, so nothing goes on running behind the stopped
        // acquisition.
        QVERIFY(!rig.replies->ApdComPort1.Open());
    }

    void secondStartWithOkReplacesTheRecording() {
        FilesRig rig;
        rig.bus->addDevice('B', 1);
        rig.setAddresses({1});
        rig.files.saveNames << rig.path("again.rec");
        rig.saving->SaveBtClick(true);
        rig.acq->StartBtClick();
        rig.clock.advance(5000);
        rig.acq->StartBtClick();
        // OK is queued before the second start. The size check then matches only the second run's
        // cycles, which shows the file was replaced rather than appended.
        rig.files.answers.push_back(true);
        rig.acq->StartBtClick();
        rig.clock.advance(1500);
        rig.acq->StartBtClick();
        QCOMPARE(rig.files.questions.size(), 1);
        QCOMPARE(QFileInfo(rig.path("again.rec")).size(), 12 + 25 * rig.rec.RecSampleCount);
    }

    void aFileThatCannotBeWrittenIsToldOnceAndAcquisitionGoesOn() {
        // /dev/full exists but every write to it fails for lack of space, so the test needs it
        // present.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        FilesRig rig;
        rig.bus->addDevice('B', 1);
        rig.setAddresses({1});
        rig.files.saveNames << QStringLiteral("/dev/full");
        // The file exists, so the overwrite question comes up and is answered OK.
        rig.files.answers.push_back(true); // it exists: overwrite
        rig.saving->SaveBtClick(true);
        rig.acq->StartBtClick();
        rig.clock.advance(5000);
        QVERIFY(rig.rec.RecAcquiring);
        QVERIFY(rig.rec.RecSampleCount >= 4);
        // Many cycles fail to write, yet only one message box appears. The error text also names
        // the file.
        QCOMPARE(rig.files.messages.size(), 1);
        QVERIFY2(rig.files.messages[0].startsWith(QStringLiteral("Cannot write the record file")),
                 qPrintable(rig.files.messages[0]));
        QVERIFY(rig.view.errTexts.join('|').contains(QStringLiteral("/dev/full")));
    }

    // ---- loading

    void loadShowsTheHeader() {
        FilesRig rig;
        // Addresses 200 in slot 0 and 7 in slot 2, with slot 1 left at 0 and a sample time of 0 in
        // the header.
        std::array<std::uint8_t, 10> addr{200, 0, 7, 0, 0, 0, 0, 0, 0, 0};
        const QString f = Write(rig.path("h.rec"), RecBytes(addr, 0, 3, Count));
        QVERIFY(rig.load(f));
        QVERIFY(rig.files.replayMode);
        QCOMPARE(rig.view.addresses[0], 200);
        QCOMPARE(rig.view.addresses[2], 7);
        QCOMPARE(rig.view.addresses[1], 0);
        QCOMPARE(rig.rec.RecAddress[0], std::uint8_t(200));
        QCOMPARE(rig.files.sampleTime, 0);
        // In replay mode, the sampling time and SaveBt are disabled, the counter is reset and the
        // slider's maximum is the record count.
        QCOMPARE(rig.view.controls[RecControl::SampleTime], false);
        QCOMPARE(rig.view.controls[RecControl::SaveBt], false);
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 00000000"));
        QCOMPARE(rig.files.trackMax, 3);
        QCOMPARE(rig.files.valuesCleared, 1);
    }

    void recordCountAndWindows_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QList<int>>("windows");
        // Windows of 4096 records: 10000 records move the window start to 4096 and then to 8192.
        // Two stray bytes are less than a record and are not counted. A header alone gives zero
        // records.
        QTest::newRow("10000 records") << 10000 << 0 << QList<int>{0, 4096, 8192};
        QTest::newRow("two extra bytes") << 5 << 2 << QList<int>{0};
        QTest::newRow("header only") << 0 << 0 << QList<int>{0};
    }
    void recordCountAndWindows() {
        QFETCH(int, records);
        QFETCH(int, extra);
        QFETCH(QList<int>, windows);
        FilesRig rig;
        QByteArray b = RecBytes({1}, 1, records, Count);
        // The extra bytes come after the last full record, so they can never complete one.
        b.append(QByteArray(extra, '\x7f'));
        QVERIFY(rig.load(Write(rig.path("n.rec"), b)));
        QCOMPARE(rig.rec.ReplayTotal, records);
        QCOMPARE(rig.files.trackMax, records);
        QCOMPARE(int(rig.rec.ReplayWindow.records.size()), std::min(records, 4096));

        QList<int> seen{int(rig.rec.ReplayWindow.first)};
        int biggest = 0;
        rig.replay->PlayBtClick(PlayButton::Play);
        // One record is played per 20 ms tick, so (records + 5) ticks leave room to reach the end.
        for (int t = 0; t < (records + 5) * 20 && rig.rec.PlayState == 0; t += 20) {
            rig.clock.advance(20);
            if (seen.last() != int(rig.rec.ReplayWindow.first))
                seen << int(rig.rec.ReplayWindow.first);
            biggest = std::max(biggest, int(rig.rec.ReplayWindow.records.size()));
        }
        QCOMPARE(seen, windows);
        QVERIFY(biggest <= RecordWindowSize);
        // At the end of the replay, PlayState is 2, the count is back at 0, Play and RePlay are
        // enabled and Pause and Stop are disabled.
        QCOMPARE(rig.rec.PlayState, 2);
        QCOMPARE(rig.rec.RecSampleCount, 0);
        QVERIFY(!rig.rec.ReplayActive);
        QCOMPARE(rig.view.controls[RecControl::PlayBt], true);
        QCOMPARE(rig.view.controls[RecControl::PauseBt], false);
        QCOMPARE(rig.view.controls[RecControl::StopBt], false);
        QCOMPARE(rig.view.controls[RecControl::RePlayBt], true);
        if (records > 0) {
            // The counter shows the total, and the value shown is the last record's, records - 1
            // tenths.
            QCOMPARE(rig.view.loopCnt, RecorderAcquisition::LoopCountText(records));
            QCOMPARE(rig.chartView.pv[0], TenthsText(records - 1));
        } else {
            QCOMPARE(rig.canvas.curveSegments(), 0); // nothing played
        }
    }

    void valuesReplayAsRecorded() {
        FilesRig rig;
        // 0xFF9C is -100 as a signed word and shows as -10.0. 0x80A5 shows as Err. 250 shows as
        // 25.0.
        const QString f = Write(rig.path("v.rec"), RecBytes({1, 2}, 1, 4, [](int r, int s) {
                                    if (s == 0)
                                        return std::uint16_t(0xFF9C);
                                    if (s == 1)
                                        return std::uint16_t(r >= 2 ? 0x80A5 : 250);
                                    return std::uint16_t(0);
                                }));
        QVERIFY(rig.load(f));
        rig.playToEnd(1000);
        QCOMPARE(rig.chartView.pv[0], std::string("-10.0"));
        QCOMPARE(rig.chartView.pv[1], std::string("Err"));
        // The end of the replay takes the addresses back from the boxes.
        QCOMPARE(rig.rec.RecAddress[1], std::uint8_t(2));
        QCOMPARE(rig.rec.RecFailedAt[1], -1);
    }

    // A recording through a line that was lost for three cycles: markers,
    // then readings again. The curve goes on after the gap.
    void aGapInTheRecordingIsNotADrop() {
        FilesRig rig;
        const QString f = Write(rig.path("gap.rec"), RecBytes({1}, 1, 10, [](int r, int s) {
                                    if (s != 0)
                                        return std::uint16_t(0);
                                    // Records 3, 4 and 5 hold the marker, and every other record
                                    // reads 25.0.
                                    return std::uint16_t(r >= 3 && r <= 5 ? 0x80A5 : 250);
                                }));
        QVERIFY(rig.load(f));
        std::vector<std::string> shown;
        rig.replay->PlayBtClick(PlayButton::Play);
        for (int t = 0; t < 1000 && rig.rec.PlayState == 0; t += 20) {
            rig.clock.advance(20);
            shown.push_back(rig.chartView.pv[0]);
        }
        // The marker is shown as Err while the gap is played.
        QVERIFY(std::count(shown.begin(), shown.end(), "Err") > 0);
        QCOMPARE(shown.back(), std::string("25.0"));
        // Records 1, 2 and 6..9 each draw a segment; the gap draws none.
        QCOMPARE(rig.canvas.curveSegments(), 6);
    }

    // The line was away for the first records: the slot's range starts at its
    // first reading, whatever an earlier replay left.
    void aGapAtTheStartLeavesNoStaleRange() {
        FilesRig rig;
        // A range left from an earlier replay, wider than anything in the file.
        rig.rec.DeviceMax[0] = 9999;
        rig.rec.DeviceMin[0] = -9999;
        const QString f = Write(rig.path("late.rec"), RecBytes({1}, 1, 6, [](int r, int s) {
                                    if (s != 0)
                                        return std::uint16_t(0);
                                    // Records 0 to 2 hold the marker, then 253, 254 and 255.
                                    return std::uint16_t(r < 3 ? 0x80A5 : 250 + r);
                                }));
        QVERIFY(rig.load(f));
        rig.replay->PlayBtClick(PlayButton::Play);
        // Stops once five records (0 to 4) are played, so the readings seen are 253 and 254 and
        // the range is exactly those.
        for (int t = 0; t < 1000 && rig.rec.RecSampleCount < 5; t += 20)
            rig.clock.advance(20);
        QCOMPARE(rig.rec.DeviceMax[0], 254);
        QCOMPARE(rig.rec.DeviceMin[0], 253);
    }

    void unreadableFilesAreFileErrors_data() {
        QTest::addColumn<QByteArray>("bytes");
        // 11 bytes is one short of the 12-byte header. The empty row writes nothing, so the file
        // is missing.
        QTest::newRow("shorter than the header") << QByteArray(11, '\1');
        QTest::newRow("missing") << QByteArray();
    }
    void unreadableFilesAreFileErrors() {
        QFETCH(QByteArray, bytes);
        FilesRig rig;
        QString f = rig.path("bad.rec");
        if (!bytes.isEmpty())
            Write(f, bytes);
        QVERIFY(!rig.load(f));
        QCOMPARE(rig.files.messages,
                 QStringList{QStringLiteral("File Error: Can't perform one of the following file "
                                            "operations: Open, Seek, Read")});
        QVERIFY(!rig.files.replayMode);
        // A failed load leaves replay mode off and SaveBt enabled, with no records counted.
        QCOMPARE(rig.view.controls[RecControl::SaveBt], true);
        QCOMPARE(rig.rec.ReplayTotal, 0);
    }

    void enteringReplayClosesTheRecordFileAndDisarms() {
        FilesRig rig;
        rig.bus->addDevice('B', 1);
        rig.setAddresses({1});
        rig.files.saveNames << rig.path("w.rec");
        rig.saving->SaveBtClick(true);
        rig.acq->StartBtClick();
        rig.clock.advance(2000);
        rig.acq->StartBtClick();
        // Loading the file being recorded closes it and disarms saving before it is read.
        QVERIFY(rig.load(rig.path("w.rec")));
        QVERIFY(!rig.rec.SaveArmed);
        QVERIFY(!rig.files.saveBtDown);
        QVERIFY(!rig.saving->FileOpen());
        // Leaving replay mode gives the sampling time back.
        rig.replay->RePlayBtClick(false);
        QVERIFY(!rig.files.replayMode);
        QCOMPARE(rig.view.controls[RecControl::SampleTime], true);
        QCOMPARE(rig.view.controls[RecControl::SaveBt], true);
    }

    // ---- the player and jumps

    void pauseKeepsThePlaceAndStopGoesBackToZeroASecondLater() {
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("p.rec"), RecBytes({1}, 1, 500, Count))));
        rig.replay->PlayBtClick(PlayButton::Play);
        // The slider is disabled while playing.
        QCOMPARE(rig.view.controls[RecControl::TrackBar], false);
        // 100 ticks of 20 ms play exactly 100 records.
        rig.clock.advance(20 * 100);
        rig.replay->PlayBtClick(PlayButton::Pause);
        const int at = rig.rec.RecSampleCount;
        QCOMPARE(at, 100);
        QCOMPARE(rig.files.trackPos, 100);
        rig.clock.advance(5000);
        QCOMPARE(rig.rec.RecSampleCount, at); // paused
        rig.replay->PlayBtClick(PlayButton::Play);
        rig.clock.advance(20 * 10);
        QCOMPARE(rig.rec.RecSampleCount, at + 10);

        rig.replay->PlayBtClick(PlayButton::Stop);
        QCOMPARE(rig.rec.RecSampleCount, 0);
        // Stop first writes " 00000000". The slider then moves back to 0 and writes its own text,
        // which is the last one.
        QCOMPARE(rig.view.loopTexts.at(rig.view.loopTexts.size() - 2), QStringLiteral(" 00000000"));
        QCOMPARE(rig.view.loopCnt, RecorderAcquisition::LoopCountText(0)); // the slider's move
        QCOMPARE(rig.files.trackPos, 0);
        // The redraw at record 0 waits one second. Nothing is drawn at 999 ms, and at 1000 ms the
        // chart is filled first and then redrawn.
        QVERIFY(rig.rec.JumpPending);
        const std::size_t before = rig.canvas.ops.size();
        rig.clock.advance(999);
        QCOMPARE(rig.canvas.ops.size(), before);
        rig.clock.advance(1);
        QVERIFY(!rig.rec.JumpPending);
        QVERIFY(rig.canvas.ops.size() > before); // redrawn at record 0
        QCOMPARE(rig.canvas.ops[before].kind, Op::Fill);
    }

    void typedNumberJumpsAfterTwoSecondsEnterAtOnce() {
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("j.rec"), RecBytes({1}, 1, 300, Count))));
        rig.replay->PlayBtClick(PlayButton::Play);
        // 200 ms of play is 10 records, which stay shown while paused.
        rig.clock.advance(200);
        rig.replay->PlayBtClick(PlayButton::Pause);

        rig.type(QStringLiteral(" 5"), Qt::Key_5);
        rig.clock.advance(500);
        rig.type(QStringLiteral(" 50"), Qt::Key_0);
        // At 1999 ms after the first key nothing has happened yet. The second key did not restart
        // the two-second wait, and the jump then uses the text as it is when the wait ends.
        rig.clock.advance(1499);
        QCOMPARE(rig.rec.RecSampleCount, 10); // 2 s after the first key, not yet
        rig.clock.advance(1);
        QCOMPARE(rig.rec.RecSampleCount, 50);
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 0000050"));
        QCOMPARE(rig.files.trackPos, 50);
        // Jumping to 50 shows record 49, the fiftieth record.
        QCOMPARE(rig.chartView.pv[0], TenthsText(49));
        // Still paused: no tick plays on.
        rig.clock.advance(5000);
        QCOMPARE(rig.rec.RecSampleCount, 50);

        // Return jumps at once, clears any pending jump and leaves the paused timer off.
        rig.type(QStringLiteral(" 120"), Qt::Key_Return);
        QCOMPARE(rig.rec.RecSampleCount, 120);
        QCOMPARE(rig.chartView.pv[0], TenthsText(119));
        QVERIFY(!rig.rec.JumpPending);
        QVERIFY(!rig.acq->Timer1().enabled());
    }

    void jumpToTheLastRecordAndPastIt_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        // The total itself is a valid target. Numbers above it or below zero give 0, with no
        // message. Leading zeros still parse.
        QTest::newRow("the total") << QStringLiteral(" 300") << 300;
        QTest::newRow("above the total") << QStringLiteral(" 301") << 0;
        QTest::newRow("negative") << QStringLiteral(" -4") << 0;
        QTest::newRow("leading zeros") << QStringLiteral(" 0000007") << 7;
    }
    void jumpToTheLastRecordAndPastIt() {
        QFETCH(QString, typed);
        QFETCH(int, count);
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("t.rec"), RecBytes({1}, 1, 300, Count))));
        rig.type(typed, Qt::Key_Enter);
        QCOMPARE(rig.rec.RecSampleCount, count);
        QCOMPARE(rig.view.loopCnt, RecorderAcquisition::LoopCountText(count));
        QCOMPARE(rig.files.trackPos, count);
        QVERIFY(rig.view.messages.isEmpty());
    }

    void jumpWindowStartsOneChartWidthBefore() {
        FilesRig rig;
        // The chart width follows from the 1024-pixel geometry set in the rig.
        const int width = rig.chart.geometry().ChartWidth;
        QVERIFY(rig.load(Write(rig.path("w.rec"), RecBytes({1}, 1, 9000, Count))));
        rig.type(QStringLiteral(" 8000"), Qt::Key_Return);
        // The window starts one chart width before the target, so the ring can be filled with the
        // records leading up to it.
        QCOMPARE(int(rig.rec.ReplayWindow.first), 8000 - width);
        // The ring holds the chart width of records before the target.
        QCOMPARE(rig.rec.ChartRing[0][std::size_t(7999 % width)], 7999);
        QCOMPARE(rig.rec.ChartRing[0][std::size_t((8000 - width) % width)], 8000 - width);
        QCOMPARE(rig.rec.DeviceMin[0], 8000 - width);
        QCOMPARE(rig.rec.DeviceMax[0], 7999);
    }

    void lettersFailTheJumpAndLaterJumpsStillWork() {
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("l.rec"), RecBytes({1}, 1, 100, Count))));
        rig.type(QStringLiteral("abc"), Qt::Key_C);
        // Text that is not a number gives a message once the two seconds pass, and no jump is left
        // pending.
        rig.clock.advance(2000);
        QCOMPARE(rig.view.messages,
                 QStringList{QStringLiteral("'abc' is not a valid integer value")});
        QVERIFY(!rig.rec.JumpPending);
        QCOMPARE(rig.rec.RecSampleCount, 0);

        rig.type(QStringLiteral(" 40"), Qt::Key_0);
        rig.clock.advance(2000);
        QCOMPARE(rig.rec.RecSampleCount, 40);
        rig.files.trackPos = 70; // the user drags the slider
        // A slider move updates the counter text at once, and the jump follows within one second.
        rig.replay->TrackBarChange(70);
        QCOMPARE(rig.view.loopCnt, QStringLiteral(" 0000070"));
        rig.clock.advance(1000);
        QCOMPARE(rig.rec.RecSampleCount, 70);
    }

    void slidersAndTypingAreIgnoredWhilePlaying() {
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("i.rec"), RecBytes({1}, 1, 300, Count))));
        rig.replay->PlayBtClick(PlayButton::Play);
        // While playing, both the typed Return and the slider move are ignored.
        rig.type(QStringLiteral(" 250"), Qt::Key_Return);
        rig.replay->TrackBarChange(200);
        QVERIFY(!rig.rec.JumpPending);
        rig.clock.advance(100);
        // 100 ms from record 0 plays five ticks.
        QCOMPARE(rig.rec.RecSampleCount, 5);
    }

    void aFileCutShortWhileReplayingStopsCleanly() {
        FilesRig rig;
        const QString f = Write(rig.path("cut.rec"), RecBytes({1}, 1, 5000, Count));
        QVERIFY(rig.load(f));
        QCOMPARE(rig.rec.ReplayTotal, 5000);
        // Cut after load to 4100 full records plus 7 bytes, so reading fails partway through the
        // window that holds record 4090.
        QVERIFY(QFile::resize(f, 12 + 25 * 4100 + 7));
        rig.type(QStringLiteral(" 4090"), Qt::Key_Return);
        QCOMPARE(rig.rec.RecSampleCount, 4090);
        rig.playToEnd(5000);
        QCOMPARE(rig.rec.PlayState, 2);
        // The total and the slider's maximum are corrected to the records actually read, and the
        // last value shown is record 4099's.
        QCOMPARE(rig.rec.ReplayTotal, 4100);
        QCOMPARE(rig.files.trackMax, 4100);
        QCOMPARE(rig.chartView.pv[0], TenthsText(4099));
        QVERIFY2(rig.view.errTexts.join('|').contains(QStringLiteral("File Error")),
                 qPrintable(rig.view.errTexts.join('|')));
    }

    void closingTheWindowEndsTheReplayButKeepsTheArmedFile() {
        FilesRig rig;
        QVERIFY(rig.load(Write(rig.path("c.rec"), RecBytes({1}, 1, 300, Count))));
        rig.replay->PlayBtClick(PlayButton::Play);
        rig.clock.advance(200);
        // Closing the window ends the replay and stops its timer.
        rig.replay->FormClose();
        QCOMPARE(rig.rec.PlayState, 2);
        QVERIFY(!rig.rec.ReplayActive);
        QVERIFY(!rig.acq->Timer1().enabled());
    }

    // ---- the round trip

    void recordedMinuteReplaysAsRecorded() {
        FilesRig rig;
        for (int a : {1, 2, 3})
            rig.bus->addDevice(a == 2 ? 'C' : 'B', std::uint8_t(a)).process().setValue(0, 100 * a);
        rig.setAddresses({1, 2, 3});
        rig.files.saveNames << rig.path("minute.rec");
        rig.saving->SaveBtClick(true);

        std::vector<std::array<std::string, 3>> shown;
        // Notes the three shown values each time a cycle closes during acquisition.
        rig.acq->onCycleClosed = [&] {
            shown.push_back({rig.chartView.pv[0], rig.chartView.pv[1], rig.chartView.pv[2]});
        };
        rig.acq->StartBtClick();
        rig.clock.advance(60 * 1000);
        rig.acq->StartBtClick();
        const std::vector<Op> recorded = rig.canvas.ops;
        QVERIFY(shown.size() >= 60);
        QVERIFY(shown.front() != shown.back()); // the values moved during the minute

        QVERIFY(rig.load(rig.path("minute.rec")));
        rig.canvas.ops.clear();
        std::vector<std::array<std::string, 3>> replayed;
        rig.replay->PlayBtClick(PlayButton::Play);
        int last = 0;
        for (int t = 0; t < 10000 && rig.rec.PlayState == 0; t += 20) {
            rig.clock.advance(20);
            // Once playing ends, RecSampleCount is reset, so ReplayTotal is used instead so that
            // the last record is still noted.
            const int now = rig.rec.PlayState == 0 ? rig.rec.RecSampleCount : rig.rec.ReplayTotal;
            if (now != last)
                replayed.push_back({rig.chartView.pv[0], rig.chartView.pv[1], rig.chartView.pv[2]});
            last = now;
        }
        QCOMPARE(replayed, shown);
        // Drawn the same: every curve segment where the acquisition put it.
        auto curve = [](const std::vector<Op>& ops) {
            // Only width-2 lines are compared as curve segments, each by its end points and
            // colour.
            std::vector<std::array<int, 7>> out;
            for (const Op& o : ops)
                if (o.kind == Op::Line && o.width == 2)
                    out.push_back({o.x1, o.y1, o.x2, o.y2, o.colour.r, o.colour.g, o.colour.b});
            return out;
        };
        QCOMPARE(curve(rig.canvas.ops), curve(recorded));

        // The CSV says the same.
        QVERIFY(!ExportRecordCsv(rig.path("minute.rec"), rig.path("minute.csv")));
        QFile csv(rig.path("minute.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines =
            QString::fromLatin1(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        // One header line, then one line per record.
        QCOMPARE(lines.size(), int(shown.size()) + 1);
        for (std::size_t r = 0; r < shown.size(); ++r) {
            const QStringList cells = lines[int(r) + 1].split(',');
            // Each line has five cells: the record number in cell 0, and the three slot values
            // from cell 2 on.
            QCOMPARE(cells.size(), 5);
            QCOMPARE(cells[0], QString::number(r));
            if (r == 0)
                continue; // the first sample only sets the curves' starting points
            for (int s = 0; s < 3; ++s)
                QCOMPARE(cells[s + 2].toStdString(), shown[r][std::size_t(s)]);
        }
    }
};

QTEST_MAIN(TestRecorderFiles)
#include "tst_recorder_files.moc"
