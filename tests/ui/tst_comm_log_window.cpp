// The communication log window offscreen: frames appear as they are logged
// (at the next refresh), errors in red, the filters, pause and catching up,
// following the newest unless scrolled up, clear, and "Save as...".
#include "ui/comm_log_window.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace zu;

namespace {

// Every frame is on COM1 with the device "sim", and the bytes are copied up to strlen. A received
// frame with "" as bytes is what the window shows as a time-out, and request names the sent frame
// that a reply answers.
LoggedFrame Frame(FrameDirection d, const char* ascii, const char* request = "") {
    LoggedFrame f;
    f.direction = d;
    f.com = 1;
    f.device = QStringLiteral("sim");
    f.bytes.assign(ascii, ascii + std::strlen(ascii));
    f.request.assign(request, request + std::strlen(request));
    return f;
}

// Read1 asks address 1 and Read2 asks address 2, which is what the address filter below tells
// apart.
const char* Read1 = ":010347000002B3\r\n";
const char* Read2 = ":020347000002B2\r\n";
// Two registers answering Read1, 0x0102 and 0xFF9C, which the Meaning column shows as 258 and
// -100.
const char* Reply1 = ":0103040102FF9C5A\r\n";

} // namespace

class TestCommLogWindow : public QObject {
    Q_OBJECT

    VirtualClock clock{QTime(10, 0, 0, 5)};
    std::unique_ptr<CommLog> log;
    ScriptedDialogs dialogs;
    std::unique_ptr<CommLogWindow> w;

    QString cell(int row, int column) const {
        return w->model().data(w->model().index(row, column), Qt::DisplayRole).toString();
    }
    // The window pulls new frames from the log only on this timer, so adding to the log alone
    // leaves the row count unchanged.
    void refresh() { clock.advance(CommLogWindow::RefreshMs); }

  private slots:
    // Each test gets a fresh clock at 10:00:00.005, which is the time every row shows. It also
    // gets one Read1 logged before the window exists, so each test starts with one row. The log
    // must exist before the window, since the window is given *log.
    void init() {
        clock = VirtualClock(QTime(10, 0, 0, 5));
        log = std::make_unique<CommLog>(clock);
        dialogs.clear();
        log->add(Frame(FrameDirection::Sent, Read1));
        w = std::make_unique<CommLogWindow>(*log, clock, dialogs);
        w->resize(700, 300);
        w->show();
    }
    // The window goes first because it holds a reference to the log.
    void cleanup() {
        w.reset();
        log.reset();
    }

    void framesAppearAtTheNextRefresh() {
        QCOMPARE(w->model().rowCount(), 1); // what was logged before it opened
        log->add(Frame(FrameDirection::Received, Reply1, Read1));
        log->add(Frame(FrameDirection::Sent, Read2));
        log->add(Frame(FrameDirection::Received, "", Read2)); // time-out
        QCOMPARE(w->model().rowCount(), 1);                   // the poll never waits for the table
        refresh();
        QCOMPARE(w->model().rowCount(), 4);
        // The Time column shows the clock's time when the frame was logged, with milliseconds.
        QCOMPARE(cell(0, CommLogModel::Time), QStringLiteral("10:00:00.005"));
        QCOMPARE(cell(0, CommLogModel::Port), QStringLiteral("COM1"));
        QCOMPARE(cell(0, CommLogModel::Direction), QStringLiteral(">"));
        // CR and LF are shown as the escapes \r\n, not as line breaks.
        QCOMPARE(cell(0, CommLogModel::Frame), QStringLiteral(":010347000002B3\\r\\n"));
        QCOMPARE(cell(1, CommLogModel::Direction), QStringLiteral("<"));
        // The reply is read against its request: Read1 starts at 0x4700, so the second register is
        // 0x4701, and 0xFF9C is taken as signed.
        QCOMPARE(cell(1, CommLogModel::Meaning),
                 QStringLiteral("0x4700 = 0x0102 (258), 0x4701 = 0xFF9C (-100)"));
        QCOMPARE(cell(3, CommLogModel::Meaning),
                 QStringLiteral("no reply from address 2: time-out"));
        const QModelIndex error = w->model().index(3, CommLogModel::Meaning);
        // Only error rows get a red foreground; the other rows return an invalid value, so the
        // view's default colour is used.
        QCOMPARE(w->model().data(error, Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
        QVERIFY(!w->model().data(w->model().index(1, 0), Qt::ForegroundRole).isValid());
        // The label reads as the shown count of the total count.
        QCOMPARE(w->findChild<QLabel*>("LogCount")->text(), QStringLiteral("4 of 4 frames"));
    }

    // Rows are Read1, Reply1, Read2 and address 2's time-out, so address 2 leaves 2 rows and
    // errors only leaves 1. Filters act at once, without a refresh. An address of -1 means every
    // address.
    void filtersByAddressAndErrors() {
        log->add(Frame(FrameDirection::Received, Reply1, Read1));
        log->add(Frame(FrameDirection::Sent, Read2));
        log->add(Frame(FrameDirection::Received, "", Read2));
        refresh();
        auto* address = w->findChild<QSpinBox*>("LogAddress");
        auto* errors = w->findChild<QCheckBox*>("LogErrorsOnly");
        address->setValue(2);
        QCOMPARE(w->model().rowCount(), 2);
        QCOMPARE(cell(0, CommLogModel::Frame), QStringLiteral(":020347000002B2\\r\\n"));
        errors->setChecked(true);
        QCOMPARE(w->model().rowCount(), 1);
        log->add(Frame(FrameDirection::Received, "", Read1)); // an error of address 1
        refresh();
        QCOMPARE(w->model().rowCount(), 1);
        address->setValue(-1);
        QCOMPARE(w->model().rowCount(), 2);
        errors->setChecked(false);
        QCOMPARE(w->model().rowCount(), 5);
    }

    // Each click toggles pause. While paused, a refresh adds no rows, and unpausing catches up
    // without waiting for one.
    void pauseHoldsTheTableStill() {
        auto* pause = w->findChild<QToolButton*>("PauseLog");
        QTest::mouseClick(pause, Qt::LeftButton);
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        QCOMPARE(w->model().rowCount(), 1);
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(w->model().rowCount(), 2); // caught up at once
    }

    void followsTheNewestUnlessScrolledUp() {
        // The view needs its real height before the scroll bar gets a maximum above 0.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* table = w->findChild<QTableView*>("LogTable");
        for (int i = 0; i < 200; ++i)
            log->add(Frame(FrameDirection::Sent, Read1));
        refresh();
        QScrollBar* bar = table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(0); // the user scrolls up to read
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        // 1 row from init, 200 added, then 1 more.
        QCOMPARE(w->model().rowCount(), 202);
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum()); // and back down: followed again
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A log holding 5 frames: of 12 added, the table shows only the 5 the log keeps.
    void theTableKeepsNoMoreThanTheLog() {
        CommLog small(clock, 5);
        CommLogWindow window(small, clock, dialogs);
        window.show();
        for (int i = 0; i < 12; ++i)
            small.add(Frame(FrameDirection::Sent, Read1));
        refresh();
        QCOMPARE(window.model().rowCount(), 5);
    }

    // Clear empties the log itself as well as the table, and frames logged afterwards still
    // appear.
    void clearForgetsEverything() {
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        QTest::mouseClick(w->findChild<QToolButton*>("ClearLog"), Qt::LeftButton);
        QCOMPARE(w->model().rowCount(), 0);
        QCOMPARE(log->size(), std::size_t(0));
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        QCOMPARE(w->model().rowCount(), 1);
    }

    // With address 1, the file holds only Read1 and address 1's time-out. The name "trace" is
    // saved as trace.txt, and error lines carry "ERROR" in place of the frame.
    void saveAsWritesTheLinesShown() {
        log->add(Frame(FrameDirection::Received, "", Read1));
        log->add(Frame(FrameDirection::Sent, Read2));
        refresh();
        w->findChild<QSpinBox*>("LogAddress")->setValue(1);
        QTemporaryDir dir;
        dialogs.pushFileName(dir.filePath("trace"));
        QTest::mouseClick(w->findChild<QToolButton*>("SaveLog"), Qt::LeftButton);
        QFile f(dir.filePath("trace.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(
            f.readAll(),
            QByteArray("10:00:00.005 COM1 (sim) > :010347000002B3\\r\\n  read 2 registers "
                       "from 0x4700 (PV) of address 1\n"
                       "10:00:00.005 COM1 (sim) <   ERROR no reply from address 1: time-out\n"));
        f.close();

        // An existing file is replaced only after OK; Cancel keeps it.
        dialogs.pushFileName(dir.filePath("trace.txt"));
        // Answering the overwrite prompt with Cancel, so the file must keep its 2 lines.
        dialogs.pushAnswer(false);
        QTest::mouseClick(w->findChild<QToolButton*>("SaveLog"), Qt::LeftButton);
        QCOMPARE(dialogs.shown().last().text, QStringLiteral("Over write file : trace.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count('\n'), 2);
        QCOMPARE(dialogs.unscripted(), 0);
    }

    // The folder does not exist, so the write fails. The failure is reported in exactly one
    // message, shown under the caption "File Error".
    void aFailedSaveIsTold() {
        QTemporaryDir dir;
        dialogs.pushFileName(dir.filePath("no/such/folder/trace.txt"));
        QTest::mouseClick(w->findChild<QToolButton*>("SaveLog"), Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages().first().startsWith(
                     QStringLiteral("The log could not be written to ")),
                 qPrintable(dialogs.messages().first()));
        QCOMPARE(dialogs.shown().last().caption, QStringLiteral("File Error"));
    }
};

QTEST_MAIN(TestCommLogWindow)
#include "tst_comm_log_window.moc"
