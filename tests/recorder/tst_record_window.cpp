// The recorder window offscreen on virtual time, recording the three built-in
// simulated controllers (COM1 = "sim": A, B, C at 1, 2, 3, 9600 7E1 ASCII):
// Start and Stop through the button, values in the boxes, curves in the
// chart's image, a dropped slot, and closing while acquiring.
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "core/texts.h"
#include "recorder/widgets/record_window.h"
#include "sim/lib/standard_line_factory.h"
#include "support/pluggable_lines.h"
#include "ui/chart_image.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zu;

namespace {

// Only port 1 is assigned, to the simulated line; portThatCannotOpen relies on port 5 being
// assigned to nothing.
PortDirectory Ports() {
    PortDirectory p;
    p.set(1, QString::fromLatin1(kSimulatedDevice));
    return p;
}

// Members are built in declaration order. The bus lambda uses clock, which is declared earlier and
// so already exists, and every later member takes the ones above it. On destruction the window
// goes first.
struct RecorderRig {
    VirtualClock clock;
    std::shared_ptr<sim::Bus> bus = [this] {
        auto b = std::make_shared<sim::Bus>(clock);
        sim::addBuiltInDevices(*b);
        return b;
    }();
    test::PluggableLines lines{clock, bus}; // the built-in line, which can be pulled out
    AppState app{clock, lines, Ports()};
    ReplyGathering replies{app};
    RecorderState rec;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPRecord> window;

    RecorderRig() {
        // The first field is the port number, 1, which Ports() maps to the simulated line.
        app.Com = ComSetting{1, 9600, 7, 1, 1, false};
        window = std::make_unique<TPRecord>(app, replies, rec, dialogs);
        window->resize(1024, 740);
        window->show();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Tries a line edit, then a push button, then a label. An unknown name returns a marker text
    // rather than dereferencing null, so a failing comparison shows the name.
    QString text(const QString& name) const {
        if (auto* e = find<QLineEdit>(name))
            return e->text();
        if (auto* b = find<QPushButton>(name))
            return b->text();
        if (auto* l = find<QLabel>(name))
            return l->text();
        return QStringLiteral("<no control %1>").arg(name);
    }
    // Fills ComAddr0, ComAddr1 and so on in list order; slots past the list keep their values.
    void setAddresses(std::initializer_list<int> a) {
        int i = 0;
        for (int v : a)
            find<QSpinBox>(QStringLiteral("ComAddr%1").arg(i++))->setValue(v);
    }
    // Checks pred, then advances virtual time 10 ms and processes events, until pred holds or
    // maxMs has passed. For example, 5000 ms allows at most 500 steps. The final pred is returned,
    // so a timeout gives false.
    bool runUntil(const std::function<bool()>& pred, std::int64_t maxMs) {
        const std::int64_t end = clock.nowMs() + maxMs;
        while (!pred() && clock.nowMs() < end) {
            clock.advance(10);
            QCoreApplication::processEvents();
        }
        return pred();
    }
    // Pixels of the chart image in a slot's curve colour.
    int pixelsOf(int slot) {
        const QImage& img = window->chartImage().image();
        const Rgb c = DeviceColour[slot];
        const QRgb want = qRgb(c.r, c.g, c.b);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
        return n;
    }
};

} // namespace

class TestRecordWindow : public QObject {
    Q_OBJECT
  private slots:
    void designValues() {
        RecorderRig rig;
        QCOMPARE(rig.window->windowTitle(), QStringLiteral("Recorder Program"));
        QCOMPARE(rig.find<QSpinBox>("ComAddr0")->value(), 1);
        QCOMPARE(rig.find<QSpinBox>("ComAddr9")->value(), 0);
        QCOMPARE(rig.find<QSpinBox>("SampleTime")->value(), 1);
        QCOMPARE(rig.text("LoopCnt"), QStringLiteral(" 00000000"));
        QCOMPARE(rig.text("DevicePL9"), QStringLiteral("Device 10"));
        QCOMPARE(rig.find<QComboBox>("DisplayMd")->currentText(), QStringLiteral("Auto"));
        QCOMPARE(rig.find<QComboBox>("BGColor")->currentText(), QStringLiteral("White"));
        QVERIFY(!rig.find<QLineEdit>("MaxScale")->isEnabled());
        QVERIFY(rig.find("PlayPL")->isHidden());
        // The chart is as wide as the window allows and 365/808 of that high.
        const QSize chart = rig.window->chartImage().size();
        QVERIFY(chart.width() > 600);
        // Keeps height within 3 pixels of width*365/795. For a width of 1000 that is about 459.1,
        // so a height from 457 to 462 passes.
        QVERIFY(qAbs(chart.height() * 795 - chart.width() * 365) < 795 * 3);
    }

    void sampleTimeZeroShowsHalfASecond() {
        RecorderRig rig;
        auto* edit = rig.find<QLineEdit>("SampleEdit");
        QVERIFY(edit->isHidden());
        // A sample time of 0 swaps in a line edit showing 0.5.
        rig.find<QSpinBox>("SampleTime")->setValue(0);
        QVERIFY(!edit->isHidden());
        QCOMPARE(edit->text(), QStringLiteral("0.5"));
        rig.find<QSpinBox>("SampleTime")->setValue(2);
        QVERIFY(edit->isHidden());
    }

    void recordsThreeControllers() {
        RecorderRig rig;
        rig.setAddresses({1, 2, 3});
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QCOMPARE(rig.text("StartBt"), QStringLiteral("Stop"));
        QCOMPARE(rig.find<QFrame>("BackGndP")->palette().color(QPalette::Window),
                 QColor(255, 0, 0));
        QVERIFY(!rig.find<QSpinBox>("ComAddr0")->isEnabled());
        QVERIFY(!rig.find<QSpinBox>("SampleTime")->isEnabled());
        QCOMPARE(rig.app.PortOwner, int(PortRecorder));
        // Ninety samples must arrive within 200 s of virtual time.
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 90; }, 200 * 1000));
        QCOMPARE(rig.text("LoopCnt").left(1), QStringLiteral(" "));
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rig.text(QStringLiteral("PV%1").arg(i)).toDouble(&ok);
            QVERIFY2(ok, qPrintable(rig.text(QStringLiteral("PV%1").arg(i))));
        }
        // The three built-in controllers read alike: their curves lie on one
        // another, the last drawn on top, at least a pixel per sample.
        QVERIFY2(rig.pixelsOf(2) >= 80, qPrintable(QString::number(rig.pixelsOf(2))));
        QCOMPARE(rig.text("PV3"), QStringLiteral("0.0")); // every box is written, used or not
        QCOMPARE(rig.pixelsOf(3), 0);

        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QCOMPARE(rig.text("StartBt"), QStringLiteral("START"));
        QCOMPARE(rig.find<QFrame>("BackGndP")->palette().color(QPalette::Window),
                 QColor(0, 255, 0));
        QCOMPARE(rig.app.PortOwner, int(PortFree));
        QVERIFY(!rig.replies.ApdComPort1.Open());
        QVERIFY(rig.find<QSpinBox>("ComAddr0")->isEnabled());
    }

    // Address 9 has no simulated controller. Its slot is marked failed and shown red and Err,
    // while acquisition carries on for the others.
    void silentSlotIsDroppedAndShownRed() {
        RecorderRig rig;
        rig.setAddresses({1, 9}); // nobody at 9
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QVERIFY(rig.runUntil([&] { return rig.rec.RecFailedAt[1] != -1; }, 60 * 1000));
        QCOMPARE(rig.find<QSpinBox>("ComAddr1")->palette().color(QPalette::Base),
                 QColor(255, 0, 0));
        QVERIFY(rig.runUntil([&] { return rig.text("PV1") == QStringLiteral("Err"); }, 10000));
        QVERIFY(rig.rec.RecAcquiring); // slot 1 goes on
    }

    void hidingASlotTakesItsCurveOff() {
        RecorderRig rig;
        rig.setAddresses({1, 2});
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 20; }, 60 * 1000));
        QVERIFY(rig.pixelsOf(1) > 0);
        // Clicking the slot's device label hides it: the address box turns grey and its curve
        // leaves the image, while slot 0 stays drawn.
        QTest::mouseClick(rig.find<QLabel>("DevicePL1"), Qt::LeftButton);
        QCOMPARE(rig.find<QSpinBox>("ComAddr1")->palette().color(QPalette::Base),
                 QColor(192, 192, 192));
        QCOMPARE(rig.pixelsOf(1), 0);
        QVERIFY(rig.pixelsOf(0) > 0);
    }

    void navyBackground() {
        RecorderRig rig;
        rig.find<QComboBox>("BGColor")->setCurrentIndex(4); // Navy
        const QImage& img = rig.window->chartImage().image();
        // Row 20 at mid-width is expected to be background and not curve.
        QCOMPARE(QColor(img.pixel(img.width() / 2, 20)), QColor(0, 0, 128));
    }

    // Closing must stop acquisition and free the port, and the shared state must let a fresh
    // window on it start again at once.
    void closingWhileAcquiringStops() {
        RecorderRig rig;
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 2; }, 10000));
        rig.window->close();
        QCOMPARE(rig.app.PortOwner, int(PortFree));
        QVERIFY(!rig.replies.ApdComPort1.Open());
        QVERIFY(!rig.rec.RecAcquiring);
        // A new window on the same state starts cleanly.
        rig.window = std::make_unique<TPRecord>(rig.app, rig.replies, rig.rec, rig.dialogs);
        rig.window->show();
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QCOMPARE(rig.text("StartBt"), QStringLiteral("Stop"));
        QVERIFY(rig.rec.RecAcquiring);
    }

    // At the two screen sizes a technician has: the chart fills the width
    // above the controls and every control is inside the window. Set
    // ZUCOMM_RECORDER_SHOTS to a folder to keep the pictures.
    void fitsTheScreen_data() {
        // Each row runs fitsTheScreen once with the window set to that size.
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 740);
        QTest::newRow("1920x1080") << QSize(1920, 1050);
    }
    void fitsTheScreen() {
        QFETCH(QSize, screen);
        RecorderRig rig;
        rig.window->resize(screen);
        QCoreApplication::processEvents();
        rig.setAddresses({1, 2, 3});
        rig.find<QSpinBox>("SampleTime")->setValue(0);
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        // At a 0.5 s sample time, 200 samples need about 100 s of virtual time; up to 400 s is
        // allowed.
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 200; }, 400 * 1000));
        for (const char* name : {"ErrMess", "BGColor", "PV9", "ComAddr9", "ExitBt3"}) {
            QWidget* w = rig.find(QLatin1String(name));
            // Maps each widget's origin into window coordinates so its whole rectangle can be
            // checked against the window.
            const QRect r(w->mapTo(rig.window.get(), QPoint(0, 0)), w->size());
            QVERIFY2(rig.window->rect().contains(r), name);
        }
        // For example, at a width of 1024 the chart must be wider than 768 pixels.
        QVERIFY(rig.window->chartImage().width() > screen.width() * 3 / 4);
        QCOMPARE(rig.window->size(), screen); // nothing forces it wider or higher
        if (const QString dir = qEnvironmentVariable("ZUCOMM_RECORDER_SHOTS"); !dir.isEmpty())
            rig.window->grab().save(QStringLiteral("%1/recorder_%2x%3.png")
                                        .arg(dir)
                                        .arg(screen.width())
                                        .arg(screen.height()));
    }

    // The line pulled out and plugged back in while recording: the window says
    // so in ErrMess (no box), the boxes read Err for the gap, and the curves go
    // on afterwards. Set ZUCOMM_RECORDER_SHOTS to keep a picture of the gap.
    void aLostLineLeavesAGapAndRecordingGoesOn() {
        RecorderRig rig;
        rig.setAddresses({1, 2, 3});
        rig.find<QSpinBox>("SampleTime")->setValue(0);
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 120; }, 120 * 1000));
        // Unplugging the line must not stop recording or raise a box; the notice goes only to
        // ErrMess.
        rig.lines.unplug();
        QVERIFY(rig.runUntil([&] { return rig.text("PV1") == "Err"; }, 5000));
        // Lets 3 s more pass so the check sees the notice after it has settled.
        rig.runUntil([] { return false; }, 3000);
        // Beside the plotted time, which goes on: the notice stays while the line is away.
        QVERIFY2(rig.text("ErrMess").endsWith(
                     "The simulated adapter was unplugged. (recording goes on, Err until the "
                     "line answers)"),
                 qPrintable(rig.text("ErrMess")));
        QCOMPARE(rig.text("StartBt"), QStringLiteral("Stop"));
        rig.runUntil([] { return false; }, 20000);
        QVERIFY(rig.dialogs.messages().isEmpty());
        // Pixels counted before the line returns, so growth afterwards proves the curve is drawn
        // again.
        const int before = rig.pixelsOf(1);
        rig.lines.plugIn();
        QVERIFY(rig.runUntil(
            [&] { return rig.text("ErrMess") == QString::fromLatin1(text::RecLineBack); }, 15000));
        rig.runUntil([] { return false; }, 30000);
        QVERIFY2(!rig.text("ErrMess").contains("line"), qPrintable(rig.text("ErrMess")));
        QVERIFY(rig.text("PV1") != "Err");
        QVERIFY(rig.pixelsOf(1) > before); // drawn again
        for (int slot = 0; slot < 3; ++slot)
            QVERIFY(rig.rec.RecFailedAt[std::size_t(slot)] == -1);
        if (const QString dir = qEnvironmentVariable("ZUCOMM_RECORDER_SHOTS"); !dir.isEmpty())
            rig.window->grab().save(dir + QStringLiteral("/recorder_gap.png"));
    }

    // Record the built-in controllers into a file through SaveBt, replay it
    // with the player, export it as CSV. Set ZUCOMM_RECORDER_SHOTS to keep a
    // picture of replay mode.
    void recordReplayAndExport() {
        QTemporaryDir dir;
        const QString rec = dir.filePath(QStringLiteral("kiln.rec"));
        RecorderRig rig;
        rig.window->resize(1024, 740);
        rig.setAddresses({1, 2, 3});
        auto* save = rig.find<QToolButton>("SaveBt");
        auto* replay = rig.find<QToolButton>("RePlayBt");
        rig.dialogs.pushFileName(rec);
        QTest::mouseClick(save, Qt::LeftButton);
        // SaveBt is armed with its file name before Start, and both file buttons stay locked while
        // recording.
        QVERIFY(save->isChecked());
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QVERIFY(!save->isEnabled());
        QVERIFY(!replay->isEnabled());
        QVERIFY(rig.runUntil([&] { return rig.rec.RecSampleCount >= 150; }, 300 * 1000));
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        const int recorded = rig.rec.RecSampleCount;
        // The file has a 12-byte header and 25 bytes per sample. For example, 150 samples give
        // 3762 bytes.
        QCOMPARE(QFileInfo(rec).size(), 12 + 25 * recorded);

        rig.dialogs.pushFileName(rec);
        QTest::mouseClick(replay, Qt::LeftButton);
        QVERIFY(replay->isChecked());
        QVERIFY(!save->isChecked());
        QVERIFY(!save->isEnabled());
        QVERIFY(rig.find("PlayPL")->isVisible());
        QVERIFY(!rig.find("BackGndP")->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(rig.window->size(), QSize(1024, 740)); // the player fits a small screen
        // The track bar runs over one position per recorded sample, and no value is shown until
        // play starts.
        QCOMPARE(rig.find<QSlider>("TrackBar")->maximum(), recorded);
        QCOMPARE(rig.text("PV0"), QString());

        QTest::mouseClick(rig.find<QToolButton>("PlayBt"), Qt::LeftButton);
        QVERIFY(!rig.find<QToolButton>("PlayBt")->isEnabled());
        QVERIFY(rig.find<QToolButton>("PauseBt")->isEnabled());
        rig.runUntil([&] { return rig.rec.RecSampleCount >= 100; }, 10 * 1000);
        QTest::mouseClick(rig.find<QToolButton>("PauseBt"), Qt::LeftButton);
        // During replay RecSampleCount serves as the play position, which is why the track bar
        // stops at 100.
        QCOMPARE(rig.find<QSlider>("TrackBar")->value(), 100);
        QVERIFY(rig.pixelsOf(2) >= 60);
        bool ok = false;
        rig.text("PV2").toDouble(&ok);
        QVERIFY2(ok, qPrintable(rig.text("PV2")));
        if (const QString shots = qEnvironmentVariable("ZUCOMM_RECORDER_SHOTS"); !shots.isEmpty())
            rig.window->grab().save(shots + QStringLiteral("/recorder_replay.png"));

        // Typing a record number and Enter jumps there at once.
        auto* loopCnt = rig.find<QLineEdit>("LoopCnt");
        QVERIFY(loopCnt->isEnabled());
        loopCnt->setText(QStringLiteral(" 40"));
        QTest::keyClick(loopCnt, Qt::Key_Return);
        QCOMPARE(rig.rec.RecSampleCount, 40);
        QCOMPARE(rig.find<QSlider>("TrackBar")->value(), 40);

        // A name without an extension still produces kiln.csv, with one line more than the
        // records.
        rig.dialogs.pushFileName(dir.filePath(QStringLiteral("kiln")));
        QTest::mouseClick(rig.find<QToolButton>("ExportCsvBt"), Qt::LeftButton);
        QFile csv(dir.filePath(QStringLiteral("kiln.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count('\n'), recorded + 1);
        QCOMPARE(rig.dialogs.unscripted(), 0);

        // Stopping the player and releasing RePlayBt puts the window back into recording mode.
        QTest::mouseClick(rig.find<QToolButton>("StopBt"), Qt::LeftButton);
        QTest::mouseClick(replay, Qt::LeftButton);
        QVERIFY(!replay->isChecked());
        QVERIFY(!rig.find("PlayPL")->isVisible());
        QVERIFY(rig.find("BackGndP")->isVisible());
        QVERIFY(save->isEnabled());
    }

    void replayShowsTheFileHeader() {
        QTemporaryDir dir;
        // Builds a 12-byte header and two 25-byte records, the layout whose size
        // recordReplayAndExport checks.
        QByteArray b = QByteArray::fromHex("c8 00 00 00 00 00 00 00 00 00 00 00");
        b +=
            QByteArray::fromHex("ff9c 0000 0000 0000 0000 0000 0000 0000 0000 0000 0c 00 00 00 5a");
        b +=
            QByteArray::fromHex("ff9c 0000 0000 0000 0000 0000 0000 0000 0000 0000 0c 00 01 00 5a");
        QFile f(dir.filePath(QStringLiteral("h.rec")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(b) == b.size());
        f.close();
        RecorderRig rig;
        rig.dialogs.pushFileName(f.fileName());
        QTest::mouseClick(rig.find<QToolButton>("RePlayBt"), Qt::LeftButton);
        // Loading the file takes the address and sample time from its header. A zero sample time
        // locks the spin box and shows the line edit instead.
        QCOMPARE(rig.find<QSpinBox>("ComAddr0")->value(), 200);
        QCOMPARE(rig.find<QSpinBox>("SampleTime")->value(), 0);
        QVERIFY(!rig.find<QSpinBox>("SampleTime")->isEnabled());
        QVERIFY(rig.find("SampleEdit")->isVisible());
        QTest::mouseClick(rig.find<QToolButton>("PlayBt"), Qt::LeftButton);
        // Two records play quickly; this waits up to 1 s for PlayState to reach 2, after which
        // Play is usable again.
        rig.runUntil([&] { return rig.rec.PlayState == 2; }, 1000);
        QCOMPARE(rig.text("PV0"), QStringLiteral("-10.0"));
        QVERIFY(rig.find<QToolButton>("PlayBt")->isEnabled());
    }

    void portThatCannotOpen() {
        RecorderRig rig;
        // Port 5 is assigned to nothing in Ports(), so Start fails with one message naming COM5,
        // and the button and port owner are left as they were.
        rig.app.Com.ComPortNumber = 5; // assigned to nothing
        QTest::mouseClick(rig.find<QPushButton>("StartBt"), Qt::LeftButton);
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages().front().contains(QStringLiteral("COM5")));
        QCOMPARE(rig.text("StartBt"), QStringLiteral("START"));
        QCOMPARE(rig.app.PortOwner, int(PortFree));
    }
};

QTEST_MAIN(TestRecordWindow)
#include "tst_record_window.moc"
