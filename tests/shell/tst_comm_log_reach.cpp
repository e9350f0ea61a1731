// The one communication log window is reached from the main window (PROGRAM
// > COMMUNICATION LOG, Ctrl+L) and from the monitor (VIEW > COMMUNICATION
// LOG, and Ctrl+L while VIEW is still disabled), and shows the frames the
// monitor's poll logs.
#include "core/app_state.h"
#include "monitor/logic/monitor_engine.h"
#include "monitor/widgets/monitor_window.h"
#include "shell/main_window.h"
#include "support/scripted_line.h"
#include "ui/comm_log_window.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QtTest>

using namespace zu;

class TestCommLogReach : public QObject {
    Q_OBJECT

    VirtualClock clock;
    test::ScriptedLineFactory lines;
    std::unique_ptr<AppState> state;
    ScriptedDialogs dialogs;

  private slots:
    void init() {
        PortDirectory pd;
        pd.set(1, "/dev/ttyUSB0");
        state = std::make_unique<AppState>(clock, lines, pd);
        state->Com = ComSetting{1, 9600, 7, 1, 1, false}; // COM1, 9600 7E1 ASCII
        dialogs.clear();
    }

    void fromTheMainWindow() {
        CommLogWindow log(state->commLog(), clock, dialogs);
        TMainForm form(*state, dialogs);
        auto* item = form.findChild<QAction*>("COMLOG1");
        QVERIFY(item);
        QVERIFY(!item->isEnabled()); // nothing to show yet
        form.setCommLogWindow(&log);
        QVERIFY(item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        item->trigger();
        QVERIFY(log.isVisible());
    }

    void fromTheMonitor() {
        CommLogWindow log(state->commLog(), clock, dialogs);
        TPMonitor monitor(*state, dialogs);
        auto* item = monitor.findChild<QAction*>("COMLOG1");
        QVERIFY(item);
        monitor.setCommLogWindow(&log);
        monitor.show();
        QVERIFY(!monitor.findChild<QMenu*>("VIEW1")->isEnabled()); // no slot selected yet
        monitor.findChild<QShortcut*>("ShowCommLog")->activated();
        QVERIFY(log.isVisible());
        log.hide();
        item->trigger();
        QVERIFY(log.isVisible());

        // What the poll sends is in the table at the next refresh.
        monitor.engine().RunBt0Click(0);
        clock.advance(CommLogWindow::RefreshMs);
        QVERIFY(log.model().rowCount() >= 1);
        QCOMPARE(log.model()
                     .data(log.model().index(0, CommLogModel::Meaning), Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("identification request to address 1"));
    }
};

QTEST_MAIN(TestCommLogReach)
#include "tst_comm_log_reach.moc"
