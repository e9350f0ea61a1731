// The ramp/soak window offscreen beside the monitor, on virtual time over the
// built-in simulated line (family C at address 3): opened from RAMP SOAK
// PROGRAM, read from the controller, edited cell by cell, written, read back,
// kept in files. Set ZUCOMM_RAMPSOAK_SHOTS to a folder to keep pictures.
#include "core/texts.h"
#include "monitor/logic/parameter_transfers.h"
#include "monitor/monitor_window_rig.h"
#include "monitor/widgets/monitor_window.h"
#include "rampsoak/widgets/ramp_soak_window.h"
#include "ui/chart_image.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// Builds the ramp/soak window on top of a full monitor rig. The window shares the monitor's
// ScriptedDialogs, so messages and file prompts from both land in one script. It is attached to
// the monitor's engine and transfer image and registered with the monitor window, which is how
// RAMP SOAK PROGRAM finds it. The destructor body runs before any member is destroyed, so the
// engine's ramp/soak hooks are cleared while the window still exists. After that, window is
// destroyed before monitor.
struct RampSoakRig {
    WindowRig monitor;
    std::unique_ptr<TRampSoak> window;

    RampSoakRig() {
        window = std::make_unique<TRampSoak>(monitor.dialogs);
        window->attachMonitor(monitor.window->engine(), monitor.window->transfers().image);
        monitor.window->setRampSoakWindow(window.get());
    }
    ~RampSoakRig() { monitor.window->engine().setRampSoakHooks(nullptr); }

    // Looks a widget up by objectName anywhere under the window and gives null when there is none.
    template <class T = QWidget> T* find(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QTableWidget* table() const { return find<QTableWidget>("ProgTable"); }
    // Uses 1-based grid coordinates in which row 0 and column 0 are the headers. For example,
    // cell(1, 0) is the first horizontal header ("Pattern 0"), cell(0, 17) is the seventeenth
    // vertical header ("Execute Time 7"), and cell(1, 2) is body item (1, 0).
    QString cell(int col, int row) const {
        if (row == 0)
            return table()->horizontalHeaderItem(col - 1)->text();
        if (col == 0)
            return table()->verticalHeaderItem(row - 1)->text();
        return table()->item(row - 1, col - 1)->text();
    }
    // Takes the same coordinates as cell, but for body cells only. It clicks the centre of the
    // item's rectangle on the viewport, so the table's own mouse handling selects the cell.
    void click(int col, int row) {
        QTableWidget* t = table();
        const QRect r = t->visualItemRect(t->item(row - 1, col - 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }
    void press(const char* name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    // Selecting everything first makes the typed text replace the old value rather than add to it.
    // Return commits the text to the cell.
    void type(const QString& text) {
        auto* e = find<QLineEdit>("SPEdit");
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // While a transfer runs, ReadSBt is disabled and the progress bar is shown, so both must be
    // back before the window counts as idle.
    bool idle() const { return find("ReadSBt")->isEnabled() && find("UpLoadBarP")->isHidden(); }
    // The monitor polling the family-C controller at address 3, and this
    // window opened from its menu.
    void connectAndOpen() {
        monitor.show();
        monitor.find<QSpinBox>("ComAddr0")->setValue(3);
        QTest::mouseClick(monitor.find("RunBt0"), Qt::LeftButton);
        QVERIFY(monitor.runUntil([&] { return monitor.action("RampSoakprogram1")->isEnabled(); },
                                 30000));
        monitor.action("RampSoakprogram1")->trigger();
        QCoreApplication::processEvents();
    }
    // Allows up to ten minutes of virtual time, enough for a whole read or write of the program.
    bool run(const std::function<bool()>& done) { return monitor.runUntil(done, 600000); }
    void shot(const char* name) {
        if (const QString dir = qEnvironmentVariable("ZUCOMM_RAMPSOAK_SHOTS"); !dir.isEmpty())
            window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }
};

// An unreadable or missing file gives an empty array, so it compares as size 0 instead of failing
// here.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRampSoakWindow : public QObject {
    Q_OBJECT
  private slots:
    // Checks the window as built, before any controller is connected: its captions, which buttons
    // need a loaded program, the combo contents and the panels that start hidden.
    void asItOpensFirst() {
        RampSoakRig rig;
        TRampSoak& w = *rig.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Ramp Soak programer"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w.isModal());
        const std::pair<const char*, const char*> captions[] = {
            {"RetBt", "Back"},          {"WrBt", "Write"},           {"ReadFBt", "Read File"},
            {"SaveFBt", "Save to ..."}, {"ReadSBt", "Read Setting"}, {"EditPBt", "Edit"},
            {"POKBt", "Enter"}};
        for (auto [name, caption] : captions)
            QCOMPARE(rig.find<QPushButton>(name)->text(), QString::fromLatin1(caption));
        QCOMPARE(rig.find<QLabel>("StartPLB")->text(), QStringLiteral("Start Pattern"));
        QCOMPARE(rig.find<QGroupBox>("EditBox")->title(), QStringLiteral("Edit Page"));
        QCOMPARE(rig.find<QLabel>("TimeMinLb")->text(), QStringLiteral("Minute"));
        // These stay disabled until a program has been read or loaded.
        for (const char* off : {"WrBt", "SaveFBt", "EditPBt", "ProgStart"})
            QVERIFY2(!rig.find(off)->isEnabled(), off);
        for (const char* on : {"RetBt", "ReadFBt", "ReadSBt"})
            QVERIFY2(rig.find(on)->isEnabled(), on);
        // Item 7 reading "Pattern 7" means the start combo holds at least eight patterns.
        QCOMPARE(rig.find<QComboBox>("ProgStart")->itemText(7), QStringLiteral("Pattern 7"));
        QCOMPARE(rig.find<QComboBox>("StepLink")->itemText(8), QStringLiteral("Prog End"));
        // Sixteen entries cover hours 0 to 15; index 15 is what later gives "15:00".
        QCOMPARE(rig.find<QComboBox>("TimeHour")->count(), 16);
        QCOMPARE(rig.find<QSpinBox>("TimeMin")->maximum(), 59);
        QCOMPARE(rig.find<QProgressBar>("UpLoadBarP")->maximum(), 1000);
        w.show();
        QCoreApplication::processEvents();
        QVERIFY(rig.find("EditBox")->isHidden());
        QVERIFY(rig.find("ProgCurve")->isHidden());
        QVERIFY(rig.find("UpLoadBarP")->isHidden());
        QCOMPARE(rig.cell(1, 0), QStringLiteral("Pattern 0"));
        QCOMPARE(rig.cell(0, 17), QStringLiteral("Execute Time 7"));
        QCOMPARE(rig.cell(1, 2), QString());
        // The whole table shows without scrolling.
        QTableWidget* t = rig.table();
        // Item (18, 7) is the bottom-right body cell: 19 rows by 8 pattern columns.
        QVERIFY(t->viewport()->rect().contains(t->visualItemRect(t->item(18, 7))));
        QVERIFY(rig.find("ProgCurve")->width() == 560 && rig.find("ProgCurve")->height() == 95);
    }

    // The whole round on the built-in line: read the factory program, edit
    // it, write it, read it back, save it; the file comes back the same.
    void readEditWriteReadAndSave() {
        QTemporaryDir dir;
        RampSoakRig rig;
        rig.connectAndOpen();
        QVERIFY(rig.window->isVisible());
        rig.press("ReadSBt");
        QVERIFY(!rig.find("ReadSBt")->isEnabled());
        QVERIFY(!rig.find("ReadFBt")->isEnabled());
        QCOMPARE(rig.find<QLabel>("UpLoadLabelP")->text(), QStringLiteral("Reading Now"));
        QVERIFY(rig.find("UpLoadBarP")->isVisible());
        QVERIFY(rig.run([&] { return rig.idle(); }));
        QCOMPARE(rig.monitor.dialogs.shown().size(), 0); // no "Upload Done"
        // The controller's factory program: pattern 0 heats, holds, cools.
        QCOMPARE(rig.cell(1, 1), QStringLiteral("3"));
        QCOMPARE(rig.cell(1, 2), QStringLiteral("100.0"));
        QCOMPARE(rig.cell(1, 3), QStringLiteral("00:10"));
        QCOMPARE(rig.cell(1, 8), QStringLiteral("50.0"));
        QCOMPARE(rig.cell(1, 19), QStringLiteral("Prog End"));
        QVERIFY(rig.find("ProgCurve")->isVisible());
        for (const char* on : {"WrBt", "SaveFBt", "EditPBt", "ProgStart", "ReadFBt"})
            QVERIFY2(rig.find(on)->isEnabled(), on);
        rig.shot("rampsoak_read.png");

        // Pattern 0 step 1 to 175.5 over 1:45, a fifth step, a loop, and
        // pattern 0 linked to pattern 1, which cools to -25.5 in 15:00.
        rig.click(1, 4);
        rig.press("EditPBt");
        QVERIFY(rig.find("EditBox")->isVisible());
        QVERIFY(rig.find("SPEdit")->isVisible());
        QCOMPARE(rig.find<QLabel>("StepLinkLb")->text(), QStringLiteral("Set Value "));
        QCOMPARE(rig.find<QLineEdit>("SPEdit")->text(), QStringLiteral("150.0"));
        rig.type(QStringLiteral("175.5"));
        QCOMPARE(rig.cell(1, 4), QStringLiteral("175.5"));
        rig.click(1, 5);
        QVERIFY(rig.find("TimeHour")->isVisible());
        QVERIFY(rig.find("SPEdit")->isHidden());
        // Hour and minute changes reach the cell at once, without Enter; the step count and link
        // combos need POKBt.
        rig.find<QComboBox>("TimeHour")->setCurrentIndex(1);
        rig.find<QSpinBox>("TimeMin")->setValue(45);
        QCOMPARE(rig.cell(1, 5), QStringLiteral("01:45"));
        rig.click(1, 1);
        // Index 4 on the step count gives PatternMaxStep 4, which turns on step 4 in rows 10 and
        // 11.
        rig.find<QComboBox>("MaxStep")->setCurrentIndex(4);
        rig.press("POKBt");
        rig.click(1, 10);
        rig.type(QStringLiteral("80"));
        rig.click(1, 11);
        rig.find<QComboBox>("TimeHour")->setCurrentIndex(0);
        rig.find<QSpinBox>("TimeMin")->setValue(5);
        rig.click(1, 18);
        rig.type(QStringLiteral("2"));
        rig.click(1, 19);
        rig.find<QComboBox>("StepLink")->setCurrentIndex(1);
        rig.press("POKBt");
        QCOMPARE(rig.cell(1, 19), QStringLiteral("Pattern 1"));
        // Column 2 is pattern 1. Its step 0 lands at index 8 of the step arrays, so pattern p's
        // step s is at p*8+s.
        rig.click(2, 2);
        rig.type(QStringLiteral("-25.5"));
        rig.click(2, 3);
        rig.find<QComboBox>("TimeHour")->setCurrentIndex(15);
        QCOMPARE(rig.cell(2, 3), QStringLiteral("15:00"));
        // At 15 hours, the longest time the hour combo offers, minutes cannot be added.
        QVERIFY(!rig.find("TimeMin")->isEnabled());
        QCoreApplication::processEvents();
        rig.shot("rampsoak_editing.png");
        const RampSoakProgram edited = rig.window->editor().program();
        // Set values are kept in tenths and times in minutes. For example, 175.5 becomes 1755,
        // 1:45 becomes 105, -25.5 becomes -255 and 15:00 becomes 900.
        QCOMPARE(edited.StepSetValue[1], 1755);
        QCOMPARE(edited.StepTime[1], 105);
        QCOMPARE(edited.PatternMaxStep[0], 4);
        QCOMPARE(edited.StepSetValue[4], 800);
        QCOMPARE(edited.StepTime[4], 5);
        QCOMPARE(edited.PatternLoopCount[0], 2);
        QCOMPARE(edited.PatternLink[0], 1);
        QCOMPARE(edited.StepSetValue[8], -255);
        QCOMPARE(edited.StepTime[8], 900);

        rig.press("WrBt");
        QCOMPARE(rig.find<QLabel>("UpLoadLabelP")->text(), QStringLiteral("Writing Now"));
        // During a write only the transfer controls are locked; Edit stays available.
        QVERIFY(rig.find("EditPBt")->isEnabled());
        QVERIFY(!rig.find("WrBt")->isEnabled());
        QVERIFY(rig.run([&] { return rig.idle(); }));
        QVERIFY(rig.monitor.dialogs.messages().isEmpty());

        // Saved, then read back from the controller over a different program.
        const QString first = dir.filePath("edited.r$s");
        rig.monitor.dialogs.pushFileName(first);
        rig.press("SaveFBt");
        QCOMPARE(FileBytes(first).size(), 285);
        // Blanking the editor first means the values seen after the read can only have come from
        // the controller.
        rig.window->editor().ProgramLoaded(RampSoakProgram{});
        QCOMPARE(rig.cell(1, 2), QStringLiteral("0.0"));
        rig.press("ReadSBt");
        QVERIFY(rig.run([&] { return rig.idle(); }));
        QCOMPARE(rig.window->editor().program(), edited);
        QCOMPARE(rig.cell(2, 2), QStringLiteral("-25.5"));
        // Forces a repaint so the picture taken next shows the curve of the read-back program.
        rig.window->curve().update();
        QCoreApplication::processEvents();
        rig.shot("rampsoak_written_and_read_back.png");
        // An upper-case extension and a second save must give a byte-for-byte identical file.
        const QString second = dir.filePath("again.R$S");
        rig.monitor.dialogs.pushFileName(second);
        rig.press("SaveFBt");
        QCOMPARE(FileBytes(second), FileBytes(first));
        // No dialog was asked for that the script did not expect.
        QCOMPARE(rig.monitor.dialogs.unscripted(), 0);
    }

    void filesThatAreRefused() {
        QTemporaryDir dir;
        RampSoakRig rig;
        rig.window->show();
        RampSoakProgram p;
        p.PatternMaxStep[0] = 1;
        p.StepTime[0] = 30;
        const QString good = dir.filePath("good.r$s");
        QVERIFY(SaveRampSoakFile(good, p));
        QFile cut(dir.filePath("cut.r$s"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Drops the last byte of the 285-byte file.
        cut.write(FileBytes(good).left(284));
        cut.close();
        QByteArray badMarker = FileBytes(good);
        // Keeps the length but replaces the file's final byte.
        badMarker[284] = 0x35;
        QFile marker(dir.filePath("marker.r$s"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write(badMarker);
        marker.close();

        ScriptedDialogs& d = rig.monitor.dialogs;
        for (const QString& path : {cut.fileName(), marker.fileName()}) {
            d.clear();
            d.pushFileName(path);
            // The true answers the OkCancel error box; the error is the second dialog shown.
            d.pushAnswer(true);
            rig.press("ReadFBt");
            QCOMPARE(d.shown().size(), 2);
            QCOMPARE(d.shown()[1].text, QStringLiteral("File data length or content error !"));
            QCOMPARE(d.shown()[1].caption, QStringLiteral("Data Error"));
            QCOMPARE(int(d.shown()[1].kind), int(ScriptedDialogs::Kind::OkCancel));
            QVERIFY(!rig.find("WrBt")->isEnabled()); // nothing loaded
        }
        d.clear();
        d.pushFileName(dir.filePath("missing.r$s"));
        d.pushAnswer(true);
        rig.press("ReadFBt");
        QCOMPARE(d.shown()[1].text,
                 QStringLiteral("Can't perform one of the following file operations: Open, "
                                "Seek, Read"));
        QCOMPARE(d.shown()[1].caption, QStringLiteral("File Error"));

        d.clear();
        d.pushFileName(good);
        rig.press("ReadFBt");
        QVERIFY(rig.find("WrBt")->isEnabled());
        QCOMPARE(rig.cell(1, 3), QStringLiteral("00:30"));
        QVERIFY(rig.find("ProgCurve")->isVisible());

        // Overwriting asks first; Cancel leaves the file as it was.
        rig.window->editor().program().StepTime[0] = 45;
        d.pushFileName(good);
        // Refusing the overwrite prompt must leave the step time saved earlier, 30, on disk.
        d.pushAnswer(false);
        rig.press("SaveFBt");
        QCOMPARE(d.shown().back().text, QStringLiteral("Over write file : good.r$s"));
        RampSoakProgram back;
        QCOMPARE(int(LoadRampSoakFile(good, &back)), int(RampSoakFileStatus::Ok));
        QCOMPARE(back.StepTime[0], 30);
        // A folder that is not there: told, nothing written.
        const QString nowhere = dir.filePath("no/such/folder/kiln.r$s");
        d.pushFileName(nowhere);
        rig.press("SaveFBt");
        // ...with what the system said of it
        QVERIFY2(
            d.shown().back().text.startsWith(nowhere + QStringLiteral(": Fail to save file (")),
            qPrintable(d.shown().back().text));
        // The prefix ": Fail to save file (" is 21 characters, so this demands at least two more
        // characters after it, which is the system's reason.
        QVERIFY(d.shown().back().text.size() > nowhere.size() + 22);
        QCOMPARE(d.shown().back().caption, QStringLiteral("File Error"));
        QVERIFY(!QFile::exists(nowhere));
        QCOMPARE(d.unscripted(), 0);
    }

    // The controller disconnected in the monitor half way through a read:
    // the window is told, its buttons come back, the bar goes.
    void aReadCutShortGivesTheButtonsBack() {
        RampSoakRig rig;
        rig.connectAndOpen();
        rig.press("ReadSBt");
        // Waits until the bar passes 300 of its 1000, so the read is under way but not finished.
        QVERIFY(rig.run([&] { return rig.find<QProgressBar>("UpLoadBarP")->value() > 300; }));
        rig.shot("rampsoak_reading.png");
        // A second click on RunBt0 disconnects the monitor. The window must be idle at once,
        // without any further virtual time passing.
        QTest::mouseClick(rig.monitor.find("RunBt0"), Qt::LeftButton);
        QVERIFY(rig.idle());
        QCOMPARE(rig.monitor.dialogs.messages(),
                 QStringList{QString::fromLatin1(text::RampSoakReadStopped)});
        QVERIFY(!rig.find("WrBt")->isEnabled()); // nothing was ever read
        // With no device connected, Read Setting refuses at once and reports why.
        rig.press("ReadSBt");                    // and with nothing connected it does not start
        QCOMPARE(rig.monitor.dialogs.messages().back(),
                 QString::fromLatin1(text::RampSoakNoDevice));
        QVERIFY(rig.idle());
    }
};

QTEST_MAIN(TestRampSoakWindow)
#include "tst_ramp_soak_window.moc"
